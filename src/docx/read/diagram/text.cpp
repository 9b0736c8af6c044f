// The text of diagram shapes: lines wrapped by a character-count width
// (so that what writes a diagram can predict the breaks exactly), centred
// as a block in the shape's text box.

#include "docx/read/diagram/diagram.h"

#include "docx/read/drawing_color.h"
#include "docx/units.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::docx::read::diagram {

namespace {

constexpr float CHAR_WIDTH = 0.55f;
constexpr float LINE_HEIGHT = 1.2f;
constexpr double SIDE_INSET = 91'440;
constexpr double END_INSET = 45'720;

// White space as Unicode defines it, answered without a library call for
// the ASCII characters nearly every text consists of.
bool white(char32_t c) { return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : unicode::is_white_space(c); }

// Counts decoded characters, not bytes, so that accented letters are not measured as wider than
// plain ones.
size_t char_count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += unicode::decode_utf8(s, i).len) ++n;
  return n;
}

std::string_view trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    const auto d = unicode::decode_utf8(s, b);
    if (!white(d.cp)) break;
    b += d.len;
  }
  size_t e = s.size();
  while (e > b) {
    // The end is walked back a whole character at a time, because white space beyond ASCII takes
    // several bytes and must not be cut in the middle. The bound at b covers text that is all
    // blank.
    const auto d = unicode::decode_utf8_before(s, e);
    if (!white(d.cp)) break;
    e -= d.len;
  }
  return s.substr(b, e - b);
}

float text_point(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<float>(std::clamp(v, -MAX_COORD, MAX_COORD));
}

double inset(const El* body, std::string_view name, double fallback) {
  const auto text = body ? body->attr(name) : std::nullopt;
  const auto v = text ? units::int_of(*text) : std::nullopt;
  // A negative inset becomes 0, while a missing or unreadable one takes the fallback.
  return v ? std::clamp(static_cast<double>(*v), 0.0, MAX_EMU) : fallback;
}

float font_scale(const El* body) {
  const El* fit = body ? body->child("a:normAutofit") : nullptr;
  const auto text = fit ? fit->attr("fontScale") : std::nullopt;
  if (!text) return 1;
  const auto v = units::int_of(*text);
  if (!v) return 1;
  // The scale is in 100,000ths: 62,500 gives 0.625. It may only shrink the text, and not below a
  // tenth, so a zero or negative value cannot make it vanish.
  const double s = static_cast<double>(*v) / 100'000;
  return s > 1 ? 1.0f : static_cast<float>(std::max(s, 0.1));
}

doc::TextAlign align_of(const El& p) {
  const El* pr = p.child("a:pPr");
  const std::string_view a = pr ? pr->attr("algn").value_or("") : "";
  // Justified and distributed text is set to the left, as each line is placed as a whole. A
  // missing or unknown value centres it.
  if (a == "l" || a == "just" || a == "dist") return doc::TextAlign::Left;
  if (a == "r") return doc::TextAlign::Right;
  return doc::TextAlign::Center;
}

}  // namespace

float text_width(std::string_view text, float size) {
  return static_cast<float>(char_count(text)) * size * CHAR_WIDTH;
}

// Fills lines greedily. At size 10 a character is 5.5 wide, so in a width of 40 "alpha beta" needs
// 27.5 + 5.5 + 22 = 55 and breaks into two lines.
std::vector<std::string> wrap(std::string_view text, float size, float width, size_t max_lines) {
  std::vector<std::string> lines;
  if (max_lines == 0) return lines;
  // Without a positive size and width there is nothing to measure against, so the whole text
  // becomes one line, its runs of white space still reduced to single blanks.
  const bool limited = size > 0 && width > 0;
  const float blank = CHAR_WIDTH * size;
  std::string line;
  float line_w = 0;
  size_t i = 0;
  while (i < text.size()) {
    // The next word: a run of characters that are not white space.
    while (i < text.size()) {
      const auto d = unicode::decode_utf8(text, i);
      if (!white(d.cp)) break;
      i += d.len;
    }
    if (i >= text.size()) break;
    const size_t start = i;
    size_t chars = 0;
    while (i < text.size()) {
      const auto d = unicode::decode_utf8(text, i);
      if (white(d.cp)) break;
      i += d.len;
      ++chars;
    }
    const std::string_view word = text.substr(start, i - start);
    // Multiplied in the same order as in text_width, so that a word measures the same in both;
    // regrouping could change the last bit and move a break.
    const float word_w = (static_cast<float>(chars) * size) * CHAR_WIDTH;
    // A word that starts a line is taken without a width test, so one wider than the box gets a
    // line of its own and the loop still advances.
    if (line.empty()) {
      line = word;
      line_w = word_w;
    } else if (limited && line_w + blank + word_w > width) {
      lines.push_back(std::move(line));
      // Returning here drops the current word and the rest of the text.
      if (lines.size() >= max_lines) return lines;
      line = word;
      line_w = word_w;
    } else {
      line += ' ';
      line += word;
      line_w = line_w + blank + word_w;
    }
  }
  if (!line.empty() && lines.size() < max_lines) lines.push_back(std::move(line));
  return lines;
}

std::string clean_text(std::string_view text) {
  // Most texts hold no control character: they are kept as they are. In
  // UTF-8 a C1 character is 0xC2 then 0x80..0x9F, and 0xC2 is never read as
  // a continuation byte, so these bytes find exactly what the loop replaces.
  bool clean = true;
  // Looks at bytes without decoding and stops at the first control character; only then is the
  // text rebuilt below.
  for (size_t i = 0; i < text.size() && clean; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    clean = b >= 0x20 && b != 0x7F &&
            !(b == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) <= 0x9F &&
              static_cast<uint8_t>(text[i + 1]) >= 0x80);
  }
  if (clean) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // Rebuilds by character, so a two-byte C1 control becomes one blank and other characters are
  // copied with all their bytes.
  for (size_t i = 0; i < text.size();) {
    const auto d = unicode::decode_utf8(text, i);
    if (d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F))
      out.push_back(' ');
    else
      out.append(text.substr(i, d.len));
    i += d.len;
  }
  return out;
}

const El* run_text(const El& run) { return run.child("a:t"); }

void text(const El& sp, Xf t, Box box, std::span<const Rgb> theme, float fitted, bool filled,
          std::vector<GraphicItem>& out) {
  const El *body_el = nullptr, *tx_xfrm = nullptr, *style = nullptr;
  for (const El& c : sp.els()) {
    if (!body_el && c.name == "dsp:txBody") body_el = &c;
    if (!tx_xfrm && c.name == "dsp:txXfrm") tx_xfrm = &c;
    if (!style && c.name == "dsp:style") style = &c;
  }
  // Without a text body nothing is added; shape() calls this for each shape it draws, with or
  // without text.
  if (!body_el) return;
  const El* body = body_el->child("a:bodyPr");
  const float scale = font_scale(body);

  Box tb;
  if (const auto b = tx_xfrm ? xfrm_box(*tx_xfrm) : std::nullopt) {
    // A text box of its own is used as it stands; the insets apply only when the box is derived
    // from the shape's.
    tb = *b;
  } else {
    const double l = inset(body, "lIns", SIDE_INSET), r = inset(body, "rIns", SIDE_INSET);
    const double tp = inset(body, "tIns", END_INSET), bt = inset(body, "bIns", END_INSET);
    // The defaults take 7.2 points off each side and 3.6 off top and bottom before scaling. Insets
    // larger than the shape leave a size of 0, not a negative one.
    tb = {box.x + l, box.y + tp, std::max(box.cx - l - r, 0.0), std::max(box.cy - tp - bt, 0.0)};
  }
  const double x1 = tb.x * t.sx + t.ox, y1 = tb.y * t.sy + t.oy;
  const double x2 = (tb.x + tb.cx) * t.sx + t.ox, y2 = (tb.y + tb.cy) * t.sy + t.oy;
  const float left = text_point(std::min(x1, x2)), top = text_point(std::min(y1, y2));
  const float width = text_point(std::abs(x2 - x1)), height = text_point(std::abs(y2 - y1));

  // Default colours by theme slot: the second on a filled shape, the first otherwise, with white
  // and black when the theme is too short. A fontRef colour replaces this, and a run's own fill
  // replaces both.
  Rgb shape_colour = filled ? (theme.size() > 1 ? theme[1] : Rgb{255, 255, 255})
                            : (theme.empty() ? Rgb{0, 0, 0} : theme[0]);
  if (style)
    if (const El* font_ref = style->child("a:fontRef"))
      if (const auto c = drawing_color::color(*font_ref, theme)) shape_colour = *c;

  // The room left under MAX_ITEMS, counted after the shape's own item. It is tested before
  // subtracting, since the unsigned difference would wrap around.
  const size_t budget = out.size() >= MAX_ITEMS ? 0 : MAX_ITEMS - out.size();
  std::vector<Line> lines;
  for (const El& p : body_el->children("a:p")) {
    if (lines.size() >= budget) break;
    std::string joined;
    const El* first = nullptr;
    for (const El& r : p.children("a:r"))
      if (const El* te = run_text(r)) {
        // The element's own texts, as El::text joins them, without a copy.
        for (const Node& node : te->nodes)
          if (const std::string* t = node.text()) joined += *t;
        // The first run with a text element supplies size, colour, weight and font for the whole
        // paragraph, because a line carries only one format.
        if (!first) first = &r;
      }
    // Cleaning comes before trimming, so control characters at the ends turn into blanks and are
    // trimmed away too.
    const std::string cleaned = clean_text(joined);
    const std::string_view para = trim(cleaned);
    // An empty paragraph adds no line and so takes no height in the block.
    if (para.empty()) continue;

    Line proto;
    proto.size = 18;
    proto.color = shape_colour;
    if (const El* rpr = first ? first->child("a:rPr") : nullptr) {
      // Sizes are in hundredths of a point: 2,400 is 24. The clamp applies to the size as read, so
      // the scaling below may still take it under 1.
      if (const auto sz = rpr->attr("sz"))
        if (const auto v = units::int_of(*sz))
          proto.size = static_cast<float>(std::clamp(static_cast<double>(*v) / 100, 1.0, 400.0));
      if (const El* fill = rpr->child("a:solidFill"))
        if (const auto c = drawing_color::color(*fill, theme)) proto.color = *c;
      const auto b = rpr->attr("b");
      proto.bold = b && (*b == "true" || *b == "1");
      // A typeface beginning with "+" refers to a theme font and is no font name, so the font
      // stays unset.
      if (const El* latin = rpr->child("a:latin"))
        if (const auto face = latin->attr("typeface"); face && !face->empty() && !face->starts_with('+'))
          proto.font = std::string(*face);
    }
    proto.align = align_of(p);
    // The size must shrink with the drawing before wrapping, because the width given to wrap is
    // already fitted. 24 points with scale 0.5 and fitted 0.5 wrap and draw at 6.
    proto.size = proto.size * scale * fitted;
    // Each paragraph may use only what earlier ones left of the budget.
    for (std::string& s : wrap(para, proto.size, width, budget - lines.size())) {
      Line line = proto;
      line.text = std::move(s);
      lines.push_back(std::move(line));
    }
  }
  if (lines.empty()) return;

  float block = 0;
  for (const Line& l : lines) block += LINE_HEIGHT * l.size;
  // Centres the block on the height: two 10 point lines are 24 high, so in a height of 60 they
  // start 18 below the top. A block taller than the box gives a negative offset and sticks out
  // equally above and below.
  float y = top + (height - block) / 2;
  for (Line& l : lines) {
    const float lh = LINE_HEIGHT * l.size;
    out.emplace_back(doc::item::Text{{left, y, width, lh}, std::move(l.text), l.size, l.color, l.bold, l.align,
                                     std::move(l.font)});
    y += lh;
  }
}

// ---------------------------------------------------- diagram data helpers

std::vector<std::string> scheme_accents(doc::SmartArtColors colors) {
  if (colors == doc::SmartArtColors::Colorful) {
    std::vector<std::string> all;
    for (int k = 1; k <= 6; ++k) all.push_back("accent" + std::to_string(k));
    return all;
  }
  // The accent number is the enumerator's value plus one, so the order of the enumerators in
  // SmartArtColors matters here.
  return {"accent" + std::to_string(static_cast<int>(colors) + 1)};
}

uint8_t hierarchy_depth(std::span<const doc::SmartArtItem> items) {
  uint8_t depth = 0;
  for (const auto& item : items) depth = std::max(depth, item.level);
  return depth;
}

std::vector<float> node_centres(std::span<const double> x, std::span<const double> w, double unit,
                                std::span<const size_t> nodes) {
  std::vector<float> out;
  out.reserve(nodes.size());
  for (const size_t k : nodes) {
    // Positions are used as given, while widths are counted in units: x 10, width 2 and unit 30
    // give a centre of 40.
    const double left = k < x.size() ? x[k] : 0, span = k < w.size() ? w[k] : 1;
    out.push_back(static_cast<float>(left + span * unit * 0.5));
  }
  return out;
}

std::optional<std::vector<doc::SmartArtItem>> items_of_points(
    std::span<const std::pair<const El*, std::optional<uint8_t>>> points) {
  std::vector<doc::SmartArtItem> items;
  items.reserve(points.size());
  for (const auto& [pt, level] : points) {
    const El* t = pt ? pt->child("dgm:t") : nullptr;
    const El* p = t ? t->child("a:p") : nullptr;
    // One incomplete point gives up the whole list, so a caller never gets items with gaps. A
    // paragraph without runs is complete and yields an empty text.
    if (!p || !level) return std::nullopt;
    std::string text;
    for (const El& r : p->children("a:r"))
      if (const El* te = run_text(r)) text += te->text();
    items.push_back({std::move(text), *level});
  }
  return items;
}

}  // namespace brivel::docx::read::diagram
