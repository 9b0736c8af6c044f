// The WordArt table, inserting WordArt and its warp.

#include "engine/cmd/wordart/wordart.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/graphics/text_effects.h"
#include "doc/graphics/text_warp.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/text_edit.h"
#include "engine/cmd/wordart/handlers.h"
#include "engine/p.h"
#include "engine/session.h"
#include "fonts/shape.h"
#include "fonts/word.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::engine::cmd::wordart {
namespace {

constexpr std::string_view STYLES_GROUP = "Shape Format › WordArt Styles";

// The rows must match the handlers' parameters, as the schema strings are plain text that nothing
// here compares with the code. Five rows carry RECORDED; transform is marked
// outside(Untracked::Objects) and edits the shape in place.
const std::array<CommandSpec, 6> SPECS = {{
    {"insert.wordArt", "WordArt", "Insert › Text", "",
     R"~({"text"?: string, "style"?: WordArt style id (see format.textEffects), "transform"?: "textArchUp"|"textArchDown"|"textCircle"|"textWave1"|… (a DrawingML preset text warp)})~",
     always, insert, true, RECORDED},
    {"format.textEffects", "Text Effects", "Home › Font", "",
     R"~({"style"?: "solid"|"outlined"|"hollow"|"gradient"|"shadowed"|"glowing"|"reflected"|"sunset", "clear"?: bool, "fill"?: "RRGGBB"|"none" (hollow)|{"color": "RRGGBB", "transparency"?: %}|{"gradient": ["RRGGBB", …], "angle"?: deg}|null (the run's colour), "outline"?: "RRGGBB"|"none"|{"color"?: "RRGGBB"|null, "width"?: pt, "transparency"?: %}|null, "shadow"?: preset|{"color"?, "transparency"?, "blur"?, "distance"?, "angle"?}|null, "glow"?: pt|{"color"?, "size"?, "transparency"?}|null, "reflection"?: bool|{"transparency"?: %, "size"?: %, "distance"?: pt}|null}  (an omitted key is left as it is; with a shape selected or the caret in a text box, the box's whole text))~",
     always, text_effects, true, RECORDED},
    {"wordArt.style", "WordArt Styles", STYLES_GROUP, "",
     R"~({"style": "solid"|"outlined"|"hollow"|"gradient"|"shadowed"|"glowing"|"reflected"|"sunset"})~", always, style,
     true, RECORDED},
    {"wordArt.textFill", "Text Fill", STYLES_GROUP, "",
     R"~({"fill": "RRGGBB"|"none"|{"gradient": ["RRGGBB", …], "angle"?: deg}|null})~", always, text_fill, true, RECORDED},
    {"wordArt.textOutline", "Text Outline", STYLES_GROUP, "",
     R"~({"color"?: "RRGGBB"|null, "width"?: pt} or {"outline": "none"|null})~", always, text_outline, true, RECORDED},
    {"wordArt.transform", "Transform", STYLES_GROUP, "",
     R"~({"preset": "textArchUp"|"textArchDown"|"textCircle"|"textWave1"|"textSlantUp"|"textSlantDown"|"textInflate"|"textDeflate"|"textChevron"|"textChevronInverted"|"textTriangle"|"textTriangleInverted"|… (any DrawingML preset text warp)|"none", "adj"?: n (the preset's adjust value)})~",
     always, transform, true, outside(Untracked::Objects)},
}};

constexpr std::string_view DEFAULT_TEXT = "Your text here";
constexpr size_t TEXT_LIMIT = 1000;
constexpr std::string_view DEFAULT_STYLE = "solid";
constexpr float ART_SIZE = 36;
// Added once to the measured text width, in points, before the box width is limited.
constexpr double SIDE_ALLOWANCE = 24;
constexpr float MIN_WIDTH = 72;
constexpr float FALLBACK_WIDTH = 468;
constexpr float PLAIN_HEIGHT = 55.8F;
constexpr float WARPED_HEIGHT = 89.28F;
constexpr float MIN_HEIGHT = 18;
constexpr float MAX_HEIGHT = 2000;
// Keeps the adjust value far inside the range of int64_t, since converting a larger double would
// be undefined.
constexpr double ADJ_INPUT_LIMIT = 1e12;
// How far an object's start lies before the position that follows it; warp_target steps back by
// this amount.
constexpr uint64_t ANCHOR_LEN = 3;

// Covers the C0 controls, delete and the C1 controls, by code point and not by byte.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The text as given, without control characters (tabs and line breaks
// too), cut to its first 1000 characters; the placeholder when nothing but
// white space is left. Surrounding blanks are kept: they are the user's.
std::string art_text(std::optional<std::string_view> given) {
  const std::string_view source = given.value_or(DEFAULT_TEXT);
  std::string out;
  size_t kept = 0;
  bool blank = true;
  // Walks code points and copies their original bytes, so the cut at the limit never splits a
  // UTF-8 sequence.
  for (auto [cp, off, len] : unicode::Utf8Chars(source)) {
    // Skipped before the limit is tested, so control characters do not count towards the 1000.
    if (is_control(cp)) continue;
    if (kept == TEXT_LIMIT) break;
    out.append(source.substr(off, len));
    ++kept;
    if (!unicode::is_white_space(cp)) blank = false;
  }
  if (blank) return std::string(DEFAULT_TEXT);
  return out;
}

// Room between the margins of the first section, at least the minimum
// width (a non-number counts as too narrow).
float available_width(const doc::Document& document) {
  const auto sections = document.sections();
  if (sections.empty()) return FALLBACK_WIDTH;
  const doc::SectionProps& s = *sections.front().second;
  // A page 612 wide with margins of 72 and no gutter leaves 468. Margins wider than the page give
  // a negative room, which becomes the minimum of 72.
  const float room = s.page_w - s.margin_left - s.margin_right - s.gutter;
  return room > MIN_WIDTH ? room : MIN_WIDTH;
}

// A circle gets a square box and an arch one half as high as it is wide, so a width of 468 gives
// 468 or 234. The other warps and plain text have fixed heights.
float box_height(const std::optional<doc::TextWarp>& warp, float w) {
  float h = PLAIN_HEIGHT;
  if (warp) {
    if (warp->preset == "textCircle") h = w;
    else if (warp->preset == "textArchUp" || warp->preset == "textArchDown") h = w * 0.5F;
    else h = WARPED_HEIGHT;
  }
  // The upper limit matters for a circle or arch on a very wide page, where the height follows the
  // width.
  return std::min(MAX_HEIGHT, std::max(MIN_HEIGHT, h));
}

// Links the shape to its text by the story's id, so the story must be added to the document first.
doc::InlineObject art_shape(uint32_t story, float w, float h, std::optional<doc::TextWarp> warp) {
  doc::InlineObject::Shape shape;
  shape.kind = doc::ShapeKind::TextBox;
  shape.w = w;
  shape.h = h;
  shape.story = story;
  shape.extra.warp = std::move(warp);
  doc::Float& f = shape.float_;
  // In front of the text, the box takes no room in the lines. It is centred between the margins
  // and placed vertically from the paragraph that holds its anchor.
  f.wrap = doc::Wrap::InFrontOfText;
  f.h_rel = doc::Anchor::Margin;
  f.v_rel = doc::Anchor::Paragraph;
  f.h_align = doc::FloatAlign::Center;
  return shape;
}

// The shape a warp goes on: the one selected object when it is a shape,
// else the shape showing the story that holds the caret.
std::optional<doc::Pos> warp_target(const Session& session) {
  if (auto sel = objects::object_selection(session)) {
    // A selected object of another kind does not end the search; the story holding the selection's
    // focus is tried next.
    if (std::holds_alternative<doc::InlineObject::Shape>(sel->second->value)) return sel->first;
  }
  // Just the focus is looked at, so a range works too. That matters after insert, which leaves the
  // new text selected: transform still finds its shape.
  const doc::StoryRef story = session.sel.focus.story;
  if (story.is_body()) return std::nullopt;
  auto after = session.doc.text_box_anchor(story.id);
  // Guards the subtraction below, which would otherwise go under zero. A story without an anchor
  // has no shape to warp.
  if (!after || after->off < ANCHOR_LEN) return std::nullopt;
  doc::Pos anchor = *after;
  anchor.off -= ANCHOR_LEN;
  return anchor;
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// Measures the text as one line, in the unit of size. With 2000 units per em and size 36 the scale
// is 0.018, so advances adding up to 10000 units give 180.
double text_width(std::string_view text, std::string_view font, float size) {
  const fonts::word::Resolved resolved = fonts::word::resolve(font, true, false);
  const fonts::FontFace& face = *resolved.face;
  // The lower bound of 1 avoids dividing by zero for a face that reports no units per em.
  const double scale = static_cast<double>(size) / std::max(face.units_per_em, 1.0);
  double units = 0;
  // The advances come from shaped glyphs, so substitutions and spacing made by the shaper are part
  // of the width.
  for (const fonts::ShapedGlyph& g : fonts::shape(face, text, {})) units += g.x_advance;
  return units * scale;
}

// Everything that can be refused by name is checked before the document changes, so an unknown
// style or warp leaves it as it was. After that the order is fixed: add the story, clear the
// selection, place the shape, select its text.
CmdResult<json::Value> insert(Session& session, const json::Value& params) {
  const std::string text = art_text(p::str(params, "text"));
  const std::string_view style_id = p::str(params, "style").value_or(DEFAULT_STYLE);
  auto effects = doc::wordart::art_style(style_id, session.doc.settings.theme_colors);
  if (!effects) return std::unexpected(CmdError::bad_params(fmt::format("unknown WordArt style `{}`", style_id)));
  std::optional<doc::TextWarp> warp;
  // A missing "transform" and "none" both give a plain box.
  if (auto name = p::str(params, "transform"); name && *name != "none") {
    warp = doc::TextWarp::make(*name);
    if (!warp) return std::unexpected(CmdError::bad_params(fmt::format("unknown text warp `{}`", *name)));
  }

  // Measures with the document's default font, or the theme's minor font when none is set, because
  // the new run names no font itself.
  const doc::CharProps& defaults = session.doc.styles->default_chr;
  const std::string_view font = defaults.font ? std::string_view(*defaults.font)
                                              : std::string_view(session.doc.settings.minor_font);
  const double measured = text_width(text, font, ART_SIZE);
  // A measured width of 180 gives 204, one of 20 gives the minimum of 72, and one of 900 is cut to
  // the available room. That room is at least 72 itself, so the result is never narrower.
  const float w = std::min(available_width(session.doc),
                           std::max(MIN_WIDTH, static_cast<float>(measured + SIDE_ALLOWANCE)));
  const float h = box_height(warp, w);

  doc::CharProps props;
  // Must be the size text_width was called with, or the box would not fit its text.
  props.size = ART_SIZE;
  props.bold = true;
  props.text_effects = std::move(*effects);
  doc::Paragraph para = doc::Paragraph::with_text(text, std::move(props));
  para.props.make_mut().align = doc::Align::Center;
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(std::move(para)));
  // Done before the shape is built, since the shape stores the id returned here.
  auto story = session.doc.add_part(doc::PartKind::TextBox, std::move(blocks));
  if (!story) return std::unexpected(CmdError::from(story.error()));

  // The anchor takes the formatting typing would have had here, read
  // before the selection goes.
  const doc::CharProps typing = inserted_props(session);
  const doc::Pos at = TRY(delete_for_insert(session));
  // The warp is moved away here, which is possible because box_height has already read it.
  auto placed = session.doc.insert_object(at, art_shape(*story, w, h, std::move(warp)), typing);
  if (!placed) return std::unexpected(CmdError::from(placed.error()));

  const doc::StoryRef ref = doc::StoryRef::part(*story);
  // Selects the whole new text, so that typing next replaces it.
  session.sel = Selection{session.doc.start_of(ref), session.doc.end_of(ref)};
  return json::Value::object({{"story", json::Value(*story)}});
}

// Sets, replaces or removes the warp of an existing shape. The shape keeps its size; box_height is
// used on insertion only.
CmdResult<json::Value> transform(Session& session, const json::Value& params) {
  const std::string_view name = TRY(p::req_str(params, "preset"));
  std::optional<doc::TextWarp> warp;
  // With "none" the warp stays empty, and storing it below removes the one the shape had. An "adj"
  // is then ignored.
  if (name != "none") {
    warp = doc::TextWarp::make(name);
    if (!warp) return std::unexpected(CmdError::bad_params(fmt::format("unknown text warp `{}`", name)));
    if (const json::Value* adj = p::get(params, "adj"); adj && adj->is_number()) {
      const double value = std::clamp(*adj->as_f64(), -ADJ_INPUT_LIMIT, ADJ_INPUT_LIMIT);
      // The fraction is cut off towards zero: 12.9 becomes 12 and -12.9 becomes -12.
      warp->set_adj("adj", static_cast<int64_t>(std::trunc(value)));
    }
  }

  constexpr std::string_view NO_SHAPE = "select a shape or WordArt first";
  const std::optional<doc::Pos> at = warp_target(session);
  // Tested after the preset, so an unknown name is reported even when no shape is selected.
  if (!at) return std::unexpected(CmdError::not_available(std::string(NO_SHAPE)));
  auto para = session.doc.para_mut(at->story, at->path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  // warp_target gives only a position, so the object is fetched again for writing and its kind
  // checked before use.
  auto hit = (*para)->object_at_mut(at->off);
  auto* shape = hit ? std::get_if<doc::InlineObject::Shape>(&hit->first->value) : nullptr;
  if (!shape) return std::unexpected(CmdError::not_available(std::string(NO_SHAPE)));
  // Copied and not moved, because the answer still reads the warp. The shape is changed directly,
  // so the paragraph's rev is renewed by hand right after.
  shape->extra.warp = warp;
  (*para)->rev = doc::para::next_rev();
  // The answer is the preset's name, or null when the warp was removed.
  return json::Value::object({{"transform", warp ? json::Value(warp->preset) : json::Value()}});
}

}  // namespace brivel::engine::cmd::wordart
