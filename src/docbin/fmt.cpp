/*
 * Translates stored modifiers and style names into the model's properties. `apply_char` and
 * `apply_para` each take one modifier, switch on its code and change the matching property,
 * leaving it alone when the operand is too short. `stylesheet` drives them: for each named slot it
 * gathers the chain of base styles, replays their modifier lists from the root down to the slot
 * itself, and then settles the id, name and outline level with `style_id` and `heading_level`.
 */
#include "docbin/fmt.h"

#include "base/ascii.h"
#include "docbin/stsh.h"
#include "doc/style/style_sheet.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::docbin::fmt {
namespace {

using doc::Highlight;
using doc::Underline;

// Indexed by color codes 1 to 16; entry 0 just fills the place, as `apply_char` turns code 0 into
// the automatic color.
constexpr std::array<doc::Rgb, 17> COLORS = {{
    {0, 0, 0},       {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255},
    {255, 0, 0},     {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},
    {128, 0, 128},   {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192},
}};

// In the same code order as COLORS, except that 0 means no highlight here.
constexpr std::array<Highlight, 17> HIGHLIGHTS = {
    Highlight::None,   Highlight::Black,     Highlight::Blue,  Highlight::Turquoise, Highlight::BrightGreen,
    Highlight::Pink,   Highlight::Red,       Highlight::Yellow, Highlight::White,    Highlight::DarkBlue,
    Highlight::Teal,   Highlight::Green,     Highlight::Violet, Highlight::DarkRed,  Highlight::DarkYellow,
    Highlight::Gray50, Highlight::Gray25,
};

// Several codes share one style, such as 4 and 20 for Dotted; `apply_char` takes codes past the
// end as Single.
constexpr std::array<Underline, 28> UNDERLINES = {
    Underline::None,   Underline::Single, Underline::Words,  Underline::Double,     Underline::Dotted,
    Underline::Single, Underline::Thick,  Underline::Dash,   Underline::Single,     Underline::DotDash,
    Underline::DotDotDash, Underline::Wave, Underline::Single, Underline::Single,   Underline::Single,
    Underline::Single, Underline::Single, Underline::Single, Underline::Single,     Underline::Single,
    Underline::Dotted, Underline::Single, Underline::Single, Underline::Thick,      Underline::Dash,
    Underline::DotDash, Underline::DotDotDash, Underline::DoubleWave,
};

// The outline level that means "body text" in the model.
constexpr uint8_t BODY_TEXT_LEVEL = 9;

// Little-endian, and the sign comes from the cast: FF FF gives -1. The caller must have checked
// that two bytes are there.
int16_t i16(std::span<const uint8_t> operand) { return static_cast<int16_t>(operand[0] | (operand[1] << 8)); }
uint16_t u16(std::span<const uint8_t> operand) { return static_cast<uint16_t>(operand[0] | (operand[1] << 8)); }

// 0 sets false, 0x80 keeps, 0x81 inverts the base value (unset counts as
// false), anything else sets true.
void toggle(std::optional<bool>& field, uint8_t operand, const std::optional<bool>& base) {
  if (operand == 0x80) return;
  if (operand == 0) field = false;
  else if (operand == 0x81) field = !base.value_or(false);
  else field = true;
}

// 0, 0x80 and 0x81 keep; anything else sets true. These never set false.
void flag(std::optional<bool>& field, uint8_t operand) {
  if (operand != 0 && operand != 0x80 && operand != 0x81) field = true;
}

// The stored unit is a twentieth of a point: 720 gives 36.0.
float twips(int16_t value, float lo, float hi) { return std::clamp(static_cast<float>(value) / 20.0f, lo, hi); }

doc::Align align_of(uint8_t value) {
  switch (value) {
    case 1: return doc::Align::Center;
    case 2: return doc::Align::Right;
    case 3: return doc::Align::Justify;
    case 4: return doc::Align::Distribute;
    default: return doc::Align::Left;
  }
}

bool is_space(char32_t c) { return unicode::is_white_space(c); }

// Scans forward twice, as UTF-8 is decoded from the front: `end` moves past each character that is
// not a space, so inner spaces stay and a name of spaces comes out empty.
std::string_view trimmed(std::string_view name) {
  size_t start = 0;
  while (start < name.size()) {
    const auto d = unicode::decode_utf8(name, start);
    if (!is_space(d.cp)) break;
    start += d.len;
  }
  size_t end = start;
  for (size_t at = start; at < name.size();) {
    const auto d = unicode::decode_utf8(name, at);
    at += d.len;
    if (!is_space(d.cp)) end = at;
  }
  return name.substr(start, end - start);
}

}  // namespace

// Toggles read `base`, not `props`, so the same inversion twice in one list gives the same result:
// with bold true in the base, 0x81 leaves it false both times. Where two modifiers set the same
// property, as 0x2A42 and 0x6870 do for the color, the one applied later wins.
void apply_char(doc::CharProps& props, const Sprm& sprm, const doc::CharProps& base,
                std::span<const std::string> fonts) {
  const auto operand = sprm.operand;
  if (operand.empty()) return;
  const uint8_t byte = operand[0];
  switch (sprm.op) {
    case 0x0835: toggle(props.bold, byte, base.bold); return;
    case 0x0836: toggle(props.italic, byte, base.italic); return;
    case 0x0837: toggle(props.strike, byte, base.strike); return;
    case 0x083A: toggle(props.small_caps, byte, base.small_caps); return;
    case 0x083B: toggle(props.caps, byte, base.caps); return;
    case 0x083C: toggle(props.hidden, byte, base.hidden); return;
    case 0x2A0C:
      if (byte < HIGHLIGHTS.size()) props.highlight = HIGHLIGHTS[byte];
      return;
    case 0x2A3E: props.underline = byte < UNDERLINES.size() ? UNDERLINES[byte] : Underline::Single; return;
    case 0x2A42:
      if (byte == 0) props.color = doc::TextColor::automatic();
      else if (byte < COLORS.size()) props.color = doc::TextColor::of(COLORS[byte]);
      return;
    case 0x4845: {
      if (operand.size() < 2) return;
      const int16_t value = i16(operand);
      // The sign alone picks the position; the amount is dropped.
      props.vert_align = value > 0 ? doc::VertAlign::Superscript
                         : value < 0 ? doc::VertAlign::Subscript
                                     : doc::VertAlign::Baseline;
      return;
    }
    case 0x4A43:
      if (operand.size() < 2) return;
      // Sizes are stored in half points: 21 gives 10.5.
      props.size = std::clamp(static_cast<float>(u16(operand)) / 2.0f, 1.0f, 1638.0f);
      return;
    case 0x4A4F: {
      if (operand.size() < 2) return;
      const size_t number = u16(operand);
      // A number without a font name keeps the font already set.
      if (number < fonts.size()) props.font = fonts[number];
      return;
    }
    case 0x6870:
      if (operand.size() < 3) return;
      props.color = doc::TextColor::of(doc::Rgb{operand[0], operand[1], operand[2]});
      return;
    default: return;
  }
}

// Modifiers must come in list order, since a later one overwrites what an earlier one set. The
// three flags differ: they can be turned on here but not off again.
void apply_para(doc::ParaProps& props, const Sprm& sprm) {
  const auto operand = sprm.operand;
  if (operand.empty()) return;
  const uint8_t byte = operand[0];
  const bool wide = operand.size() >= 2;
  switch (sprm.op) {
    case 0x2403:
    case 0x2461: props.align = align_of(byte); return;
    case 0x2405: flag(props.keep_lines, byte); return;
    case 0x2406: flag(props.keep_next, byte); return;
    case 0x2407: flag(props.page_break_before, byte); return;
    // 0 to 8 are outline levels; 9 is body text in the file as in the
    // model, so it stays 9 rather than becoming a ninth-level heading.
    case 0x2640: props.outline_level = std::min(byte, BODY_TEXT_LEVEL); return;
    case 0x4455:
      // Stored in hundredths of a character: 250 gives 2.5.
      if (wide) props.indent_right_chars = static_cast<float>(i16(operand)) / 100.0f;
      return;
    case 0x4456:
      if (wide) props.indent_left_chars = static_cast<float>(i16(operand)) / 100.0f;
      return;
    case 0x4457:
      if (wide) props.indent_first_chars = static_cast<float>(i16(operand)) / 100.0f;
      return;
    case 0x6412: {
      if (!wide) return;
      const int16_t line = i16(operand);
      // A second word of 1 marks a multiple in 240ths: 360 gives 1.5. With another second word, or
      // an operand too short to hold one, the value is a height in twentieths of a point.
      if (operand.size() >= 4 && i16(operand.subspan(2)) == 1) {
        const float factor = std::abs(static_cast<float>(line)) / 240.0f;
        props.line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Multiple, std::clamp(factor, 0.06f, 132.0f)};
      } else if (line < 0) {
        // A negative value is an exact height: -240 gives 12 points. The sign is changed after the
        // conversion to float, so -32768 cannot overflow.
        const float points = -static_cast<float>(line) / 20.0f;
        props.line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, std::clamp(points, 0.7f, 1584.0f)};
      } else {
        // Zero and above is a minimum height: 240 gives at least 12 points.
        props.line_spacing =
            doc::LineSpacing{doc::LineSpacing::Rule::AtLeast, std::min(static_cast<float>(line) / 20.0f, 1584.0f)};
      }
      return;
    }
    case 0x840E:
    case 0x845D:
      if (wide) props.indent_right = twips(i16(operand), -1000.0f, 1000.0f);
      return;
    case 0x840F:
    case 0x845E:
      if (wide) props.indent_left = twips(i16(operand), -1000.0f, 1000.0f);
      return;
    case 0x8411:
    case 0x8460:
      if (wide) props.indent_first = twips(i16(operand), -1000.0f, 1000.0f);
      return;
    case 0xA413:
      // Spacing below zero becomes 0, while the indents above may be negative.
      if (wide) props.space_before = twips(i16(operand), 0.0f, 3168.0f);
      return;
    case 0xA414:
      if (wide) props.space_after = twips(i16(operand), 0.0f, 3168.0f);
      return;
    default: return;
  }
}

std::string style_id(std::string_view name) {
  const std::string_view trim = trimmed(name);
  if (trim.empty()) return {};
  const std::string lower = ascii::to_lower(trim);
  if (lower == "title") return "Title";
  if (lower == "normal") return "Normal";
  if (lower == "subtitle") return "Subtitle";
  if (lower == "default paragraph font") return "Default Paragraph Font";
  static constexpr std::array<std::string_view, 7> FAMILY = {
      "quote", "body text", "body text 2", "body text 3", "body text indent", "body text indent 2", "body text indent 3",
  };
  // These names get a capital on the first letter and are lower case after it: "Body Text 2"
  // becomes "Body text 2". The arithmetic needs each entry of FAMILY to start with a letter from a
  // to z.
  if (std::ranges::find(FAMILY, lower) != FAMILY.end()) {
    std::string out = lower;
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
  }
  std::string out;
  bool upper = true;
  for (size_t at = 0; at < trim.size();) {
    const auto d = unicode::decode_utf8(trim, at);
    // Changes the first character and those right after a space; the rest is copied as stored. So
    // "list bullet" gives "List Bullet", while "HEADING 1" stays as it is.
    if (upper) unicode::append_upper(out, d.cp);
    else out.append(trim.substr(at, d.len));
    upper = d.cp == U' ';
    at += d.len;
  }
  return out;
}

uint8_t heading_level(std::string_view name) {
  const std::string lower = ascii::to_lower(trimmed(name));
  constexpr std::string_view PREFIX = "heading ";
  if (!lower.starts_with(PREFIX) || lower.size() == PREFIX.size()) return 0;
  std::string_view rest = std::string_view(lower).substr(PREFIX.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return 0;
  unsigned value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Stopping above 255 keeps a long run of digits from overflowing; "heading 12" passes here and
    // is turned down by the range check below.
    if (value > 255) return 0;
  }
  return value >= 1 && value <= 9 ? static_cast<uint8_t>(value) : 0;
}

doc::StyleSheet stylesheet(std::span<const stsh::RawStyle> raw, std::span<const std::string> fonts) {
  doc::StyleSheet sheet = doc::StyleSheet::empty();
  // Clears what the new sheet may carry, so that its styles come from the file's slots alone.
  sheet.styles.clear();
  sheet.default_chr = doc::CharProps{};
  sheet.default_para = doc::ParaProps{};
  if (!fonts.empty()) sheet.default_chr.font = fonts[0];
  sheet.default_chr.size = 10.0f;
  sheet.default_para_present = true;

  constexpr size_t MAX_CHAIN = 16;
  auto named = [&](size_t index) { return index < raw.size() && !raw[index].name.empty(); };
  for (size_t slot = 0; slot < raw.size(); ++slot) {
    const stsh::RawStyle& r = raw[slot];
    // A skipped slot leaves no gap in the sheet, so a style's place there can differ from its slot
    // number. Bases are therefore looked up by slot in `raw` but recorded by id.
    if (r.name.empty()) continue;
    doc::Style style;
    style.id = style_id(r.name);
    // A name of spaces only is no name: a style without an id could be
    // neither referred to nor written.
    if (style.id.empty()) continue;
    switch (r.kind) {
      case 2: style.kind = doc::StyleKind::Character; break;
      case 3: style.kind = doc::StyleKind::Table; break;
      case 4: style.kind = doc::StyleKind::Numbering; break;
      default: style.kind = doc::StyleKind::Paragraph; break;
    }
    if (r.base != stsh::NO_STYLE && r.base != slot && named(r.base)) style.based_on = style_id(raw[r.base].name);

    std::vector<size_t> chain{slot};
    // Collects the slot and at most 15 bases above it. The search in the chain ends a loop such as
    // 3, 5, 3; a base that is out of range or has no name ends it too.
    for (size_t at = slot; chain.size() < MAX_CHAIN;) {
      const size_t base = raw[at].base;
      if (base == stsh::NO_STYLE || base == at || !named(base) || std::ranges::find(chain, base) != chain.end()) break;
      chain.push_back(base);
      at = base;
    }
    // Root first, so that a style's own modifiers overwrite those it inherits.
    std::ranges::reverse(chain);
    for (const size_t index : chain) {
      // Keeps what the bases gave, for the toggles to invert: under a bold base, 0x81 in the
      // derived style turns bold off. It is taken anew for each style in the chain.
      const doc::CharProps before = style.chr;
      SprmCursor chars(raw[index].chr);
      for (Sprm sprm; chars.next(sprm);) {
        if (sprm.group() == SprmGroup::Character) apply_char(style.chr, sprm, before, fonts);
      }
      SprmCursor paras(raw[index].para);
      for (Sprm sprm; paras.next(sprm);) {
        if (sprm.group() == SprmGroup::Paragraph) apply_para(style.para, sprm);
      }
    }
    // Outline levels count from 0, so "heading 1" gets 0. A level already set by modifiers in the
    // chain is kept.
    if (style.kind == doc::StyleKind::Paragraph && !style.para.outline_level) {
      if (const uint8_t level = heading_level(r.name); level > 0) style.para.outline_level = static_cast<uint8_t>(level - 1);
    }
    const std::string lower = ascii::to_lower(trimmed(r.name));
    // The name can differ from the id: "heading +2" has the id "Heading +2" but the name "Heading
    // 2", and "body text" has the id "Body text" but the name "Body Text".
    if (const uint8_t level = heading_level(lower); level > 0) style.name = "Heading " + std::to_string(level);
    else if (lower == "body text") style.name = "Body Text";
    else style.name = style_id(r.name);
    sheet.styles.push_back(std::move(style));
  }
  return sheet;
}

}  // namespace brivel::docbin::fmt
