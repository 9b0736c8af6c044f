// The drawing part of a SmartArt diagram: the layout's shapes with one text
// size for the whole diagram, written as positioned preset shapes; and the
// same drawing as graphic items for our own display.

#include "docx/smart_art/smart_art.h"

#include "docx/read/diagram/diagram.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::docx::smart_art {

namespace {

constexpr float MAX_SIDE = 20'000.0f;
constexpr float BASE_SIZE = 24.0f;
constexpr float SMALLEST_SIZE = 5.0f;
constexpr float CHARACTER_WIDTH = 0.55f;
constexpr float LINE_HEIGHT = 1.2f;
constexpr size_t MAX_LINES = 10'000;
constexpr double EMU_PER_POINT = 12'700;
constexpr double MAX_EMU = 1e9;
// The drawing's shapes are numbered after every number of the data part.
constexpr uint64_t FIRST_SHAPE_ID = 65'536;

// ASCII is settled here without a table lookup: the space and the control characters from tab to
// carriage return. The rest is left to the Unicode test.
bool white(char32_t c) { return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : unicode::is_white_space(c); }

// Whether every word of `text` is at most `width` wide at `size`.
bool words_fit(std::string_view text, float size, float width) {
  // This counts code points, not bytes, so an accented letter in UTF-8 weighs the same as a plain
  // one. The width is an estimate of 0.55 of the size per character: ten characters at size 24
  // need 132 points.
  size_t chars = 0;
  auto fits = [&] { return (static_cast<float>(chars) * size) * CHARACTER_WIDTH <= width; };
  for (size_t i = 0; i < text.size();) {
    const auto d = unicode::decode_utf8(text, i);
    i += d.len;
    if (white(d.cp)) {
      if (!fits()) return false;
      chars = 0;
    } else {
      ++chars;
    }
  }
  // The last word has no white space after it to trigger the test in the loop, so it is tested
  // here.
  return fits();
}

// A size fits when no single word is wider than the text box and the wrapped lines of the
// paragraphs, added up, are no taller than it. Bulleted paragraphs are measured at their own
// smaller size, the same one shapes_xml writes for them.
bool fits(const Sh& shape, float size, float bullet) {
  const float width = shape.text_box[2];
  float height = 0;
  for (const Para& p : shape.paragraphs) {
    const float z = p.bullet ? bullet : size;
    if (!words_fit(p.text, z, width)) return false;
    const size_t lines = read::diagram::wrap(p.text, z, width, MAX_LINES).size();
    // An empty paragraph still takes up one line. Two lines at size 24 come to 57.6 points.
    height += (z * static_cast<float>(std::max<size_t>(lines, 1))) * LINE_HEIGHT;
  }
  return height <= shape.text_box[3];
}

// A position: not finite counts as 0; clamped to ±1e9 EMU.
std::string pos(float points) {
  // This test has to come first, because clamping does not remove a NaN and converting one to an
  // integer is undefined.
  if (!std::isfinite(points)) return "0";
  const double e = std::clamp(std::round(static_cast<double>(points) * EMU_PER_POINT), -MAX_EMU, MAX_EMU);
  return std::to_string(static_cast<int64_t>(e));
}

// An extent or a line width: negative or not finite counts as 0; at most
// 1e9 EMU.
std::string ext(float points) {
  if (!std::isfinite(points) || points < 0) return "0";
  const double e = std::min(std::round(static_cast<double>(points) * EMU_PER_POINT), MAX_EMU);
  return std::to_string(static_cast<int64_t>(e));
}

std::string accent_name(int n) { return "accent" + std::to_string(std::clamp(n, 1, 6)); }

void paragraph(W& w, const Para& p, float size, std::string_view text_colour) {
  // Font sizes are written in hundredths of a point, so 10.5 becomes 1050.
  const std::string sz = std::to_string(static_cast<int64_t>(std::round(100.0f * size)));
  w.raw("<a:p>");
  w.open("a:pPr", {{"lvl", p.bullet ? "1" : "0"}, {"algn", p.bullet ? "l" : "ctr"}});
  // Automatic bullets are switched off because paras() has already put the bullet character into
  // the text; otherwise a reader could show two.
  w.raw("<a:buNone/></a:pPr>");
  if (p.text.empty()) {
    w.empty("a:endParaRPr", {{"lang", "en-US"}, {"sz", sz}});
  } else {
    w.raw("<a:r>");
    w.open("a:rPr", {{"lang", "en-US"}, {"sz", sz}});
    w.raw("<a:solidFill>");
    w.empty("a:schemeClr", {{"val", text_colour}});
    w.raw("</a:solidFill></a:rPr>");
    w.leaf("a:t", {}, p.text);
    w.raw("</a:r>");
  }
  w.raw("</a:p>");
}

void shape_xml(W& w, const Sh& s, size_t index, float size, float bullet) {
  const std::string_view text_colour = s.dark_text ? "tx1" : "lt1";
  w.open("dsp:sp", {{"modelId", model_id(FIRST_SHAPE_ID + index)}});
  w.raw("<dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr>");
  std::vector<xml::AttrPair> spin;
  std::string rot;
  if (s.rotation != 0) {
    // The remainder keeps the sign of the rotation, so a negative angle is moved up by one turn:
    // -90 becomes 270 and is written as 16200000.
    float r = std::fmod(s.rotation, 360.0f);
    if (r < 0) r += 360.0f;
    rot = std::to_string(static_cast<int64_t>(std::round(static_cast<double>(r) * 60'000)));
    spin.emplace_back("rot", rot);
  }
  if (s.flip_h) spin.emplace_back("flipH", "1");
  w.open("a:xfrm", spin);
  w.empty("a:off", {{"x", pos(s.box[0])}, {"y", pos(s.box[1])}});
  w.empty("a:ext", {{"cx", ext(s.box[2])}, {"cy", ext(s.box[3])}});
  w.close("a:xfrm");
  w.open("a:prstGeom", {{"prst", s.geometry}});
  if (s.adjust) {
    w.open("a:avLst");
    w.empty("a:gd", {{"name", "adj"}, {"fmla", "val " + std::to_string(*s.adjust)}});
    w.close("a:avLst");
  } else {
    // An empty list leaves the preset geometry at its built-in proportions.
    w.empty("a:avLst");
  }
  w.close("a:prstGeom");
  // The fill has to come after the geometry and before the line, since the schema fixes the order
  // of these children.
  paint(w, s.fill, s.fill_alpha);
  if (s.line.kind != Paint::Kind::None && s.line_width > 0) {
    w.open("a:ln", {{"w", ext(s.line_width)}});
    paint(w, s.line, std::nullopt);
    w.close("a:ln");
  } else {
    // The absence of a line is spelled out, because the style below refers to a theme line that
    // would otherwise be drawn.
    w.raw("<a:ln><a:noFill/></a:ln>");
  }
  w.raw("</dsp:spPr><dsp:style><a:lnRef idx=\"2\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:lnRef><a:fillRef "
        "idx=\"1\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:fillRef><a:effectRef idx=\"0\"><a:scrgbClr r=\"0\" "
        "g=\"0\" b=\"0\"/></a:effectRef><a:fontRef idx=\"minor\">");
  w.empty("a:schemeClr", {{"val", text_colour}});
  w.raw("</a:fontRef></dsp:style>");
  // Connectors and arrows carry no paragraphs and so get neither a text body nor a text frame.
  if (!s.paragraphs.empty()) {
    // The insets are zero because the layout has already set the text box in from the shape's
    // edges, and autofit is off because text_size has already chosen the size.
    w.raw("<dsp:txBody><a:bodyPr spcFirstLastPara=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"0\" tIns=\"0\" "
          "rIns=\"0\" bIns=\"0\" numCol=\"1\" spcCol=\"0\" anchor=\"ctr\" anchorCtr=\"0\"><a:noAutofit/></a:bodyPr>"
          "<a:lstStyle/>");
    for (const Para& p : s.paragraphs) paragraph(w, p, p.bullet ? bullet : size, text_colour);
    w.raw("</dsp:txBody><dsp:txXfrm>");
    w.empty("a:off", {{"x", pos(s.text_box[0])}, {"y", pos(s.text_box[1])}});
    w.empty("a:ext", {{"cx", ext(s.text_box[2])}, {"cy", ext(s.text_box[3])}});
    w.raw("</dsp:txXfrm>");
  }
  w.close("dsp:sp");
}

float side(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, MAX_SIDE) : 0.0f; }

}  // namespace

std::vector<Sh> shapes(const doc::SmartArtSpec& spec, float width, float height) {
  const float W = side(width), H = side(height);
  // A side that is not finite or is negative has become 0 by now, so it ends here too. The layouts
  // can therefore divide by values derived from the sides, and they have at least one item to work
  // on.
  if (W < 1 || H < 1 || spec.items.empty()) return {};
  using doc::SmartArtLayout;
  switch (spec.layout) {
    case SmartArtLayout::BasicList: return layouts::basic_list(spec, W, H);
    case SmartArtLayout::Process: return layouts::process(spec, W, H);
    case SmartArtLayout::Cycle: return layouts::cycle(spec, W, H);
    case SmartArtLayout::Hierarchy: return layouts::hierarchy(spec, W, H);
    case SmartArtLayout::Pyramid: return layouts::pyramid(spec, W, H);
    case SmartArtLayout::Radial: return layouts::radial(spec, W, H);
    case SmartArtLayout::Matrix: return layouts::matrix(spec, W, H);
    case SmartArtLayout::Venn: return layouts::venn(spec, W, H);
  }
  // This is reached only by a layout value outside the cases above.
  return {};
}

// Four fifths of the size, rounded to the nearest half point: 24 gives 19.2, which becomes 19.
float bullet_size(float size) { return std::round(size * 0.8f * 2) * 0.5f; }

// Tries sizes from 24 downwards in half points and takes the first at which every shape with text
// fits, so the fullest shape decides for the whole diagram. The smallest size is returned without
// a test, so text may still overflow at 5. A list without any text gives 24.
float text_size(std::span<const Sh> list) {
  for (float s = BASE_SIZE; s > SMALLEST_SIZE; s -= 0.5f) {
    const float b = bullet_size(s);
    bool ok = true;
    for (const Sh& shape : list)
      if (!shape.paragraphs.empty() && !fits(shape, s, b)) {
        ok = false;
        break;
      }
    if (ok) return s;
  }
  return SMALLEST_SIZE;
}

// The opacity applies only to accent and tinted paints; the other two ignore it. Both modifiers
// have to be nested inside the colour element they change.
void paint(W& w, const Paint& p, std::optional<int> alpha) {
  switch (p.kind) {
    case Paint::Kind::None: w.raw("<a:noFill/>"); return;
    case Paint::Kind::Light: w.raw("<a:solidFill><a:schemeClr val=\"lt1\"/></a:solidFill>"); return;
    case Paint::Kind::Accent:
      w.raw("<a:solidFill>");
      if (alpha) {
        w.open("a:schemeClr", {{"val", accent_name(p.accent)}});
        w.empty("a:alpha", {{"val", std::to_string(*alpha)}});
        w.close("a:schemeClr");
      } else {
        w.empty("a:schemeClr", {{"val", accent_name(p.accent)}});
      }
      w.raw("</a:solidFill>");
      return;
    case Paint::Kind::Tinted:
      w.raw("<a:solidFill>");
      w.open("a:schemeClr", {{"val", accent_name(p.accent)}});
      w.empty("a:tint", {{"val", std::to_string(p.tint)}});
      if (alpha) w.empty("a:alpha", {{"val", std::to_string(*alpha)}});
      w.raw("</a:schemeClr></a:solidFill>");
      return;
  }
}

std::string drawing_xml(const doc::SmartArtSpec& spec, float width, float height) {
  return shapes_xml(shapes(spec, width, height));
}

// The sizes are settled over the whole list before anything is written, because each shape needs
// the common result.
std::string shapes_xml(std::span<const Sh> list) {
  const float size = text_size(list), bullet = bullet_size(size);
  W w;
  w.buf.reserve(512 + list.size() * 1'500);
  w.open("dsp:drawing", {{"xmlns:dgm", uri::NS_DGM}, {"xmlns:dsp", uri::NS_DSP}, {"xmlns:a", uri::NS_A}});
  w.raw("<dsp:spTree><dsp:nvGrpSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr><dsp:grpSpPr/>");
  for (size_t i = 0; i < list.size(); ++i) shape_xml(w, list[i], i, size, bullet);
  w.raw("</dsp:spTree></dsp:drawing>");
  // The explicit move is needed: a member of a local object is not moved on return by itself, and
  // the text would be copied.
  return std::move(w.buf);
}

std::vector<doc::GraphicItem> smart_art_items(const doc::SmartArtSpec& spec, std::span<const doc::Rgb> theme,
                                              float width, float height) {
  // The items are made by writing the drawing and reading it back, so the display goes through the
  // same reader as a drawing part and follows the same text that drawing_xml returns.
  const std::string xml = drawing_xml(spec, width, height);
  const auto root = xml::parse(xml);
  if (!root) return {};
  // The written shapes refer to no images, so the resolver can answer every request with nothing.
  const read::diagram::ImageResolver none = [](std::string_view) { return std::optional<std::string>{}; };
  return read::diagram::diagram_items(*root, theme, width, height, none);
}

}  // namespace brivel::docx::smart_art
