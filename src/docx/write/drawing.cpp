// The drawing writer: pictures, chart and diagram drawings, shapes, groups
// and drawing canvases, each as a `w:drawing` frame (`wp:inline` in the
// line, `wp:anchor` floating) around its DrawingML body.
//
// Every length goes from points to EMU the same way: clamped to the range
// of its attribute (not a number gives 0), times 12,700, rounded halves away
// from zero. What cannot be written (a picture whose media has no bytes, a
// chart or diagram without anything to write it from) is left out and said
// in the save's report.

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/object/shape_outline.h"
#include "docx/kept_frame.h"
#include "docx/package/package.h"
#include "docx/effect_extent.h"
#include "docx/units.h"
#include "docx/uris.h"
#include "docx/write/embed.h"
#include "docx/write/rels.h"
#include "docx/write/shape.h"
#include "docx/write/story.h"
#include "docx/xml/element.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <span>
#include <string>
#include <utility>

namespace brivel::docx::write {

namespace {

// In EMU this is 182,880,000 (200 inches) and the distance limit below is 20,116,800 (22 inches),
// so clamped lengths still fit a signed 32-bit attribute.
constexpr float MAX_EXTENT = 14'400.0f;
constexpr float MAX_DIST = 1'584.0f;
// Names the extension entry in which group_run puts a canvas's turn and flips; a canvas with
// neither is written without it.
constexpr std::string_view CANVAS_XFRM_URI = "urn:brivel:canvas-xfrm";

// The NaN test has to come before the clamp: std::clamp hands NaN through, and casting NaN to an
// integer is undefined. Infinities need no test, as they land on lo or hi. The product is taken in
// double because a float cannot hold every whole number up to 182,880,000. For example 1.5 points
// gives 19050.
std::string emu_in(float points, float lo, float hi) {
  if (std::isnan(points)) return "0";
  const double v = std::round(static_cast<double>(std::clamp(points, lo, hi)) * 12'700.0);
  return std::to_string(static_cast<int64_t>(v));
}

// Brings a rotation into [0, 360), and gives 0 for NaN or infinity. fmod keeps the sign, so 450
// becomes 90 and -90 becomes 270 after the addition.
float normalized_rot(float rot) {
  if (!std::isfinite(rot)) return 0.0f;
  float r = std::fmod(rot, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360.0f, which lies outside the range; it
  // is folded to 0 here.
  return r >= 0.0f && r < 360.0f ? r : 0.0f;
}

// Anchors that have no horizontal meaning, such as Line or TopMargin, fall to the column.
std::string_view h_rel(doc::Anchor a) {
  using A = doc::Anchor;
  switch (a) {
    case A::Margin: return "margin";
    case A::Page: return "page";
    case A::LeftMargin: return "leftMargin";
    case A::RightMargin: return "rightMargin";
    case A::InsideMargin: return "insideMargin";
    case A::OutsideMargin: return "outsideMargin";
    case A::Character: return "character";
    default: return "column";
  }
}

// The vertical twin of h_rel: Character, LeftMargin, RightMargin and the rest without a vertical
// word fall to the paragraph.
std::string_view v_rel(doc::Anchor a) {
  using A = doc::Anchor;
  switch (a) {
    case A::Margin: return "margin";
    case A::Page: return "page";
    case A::TopMargin: return "topMargin";
    case A::BottomMargin: return "bottomMargin";
    case A::InsideMargin: return "insideMargin";
    case A::OutsideMargin: return "outsideMargin";
    case A::Line: return "line";
    default: return "paragraph";
  }
}

// Start and End are the only values whose word depends on the axis. The words serve both wp:align
// and the mso-position styles of vml_of, so a change here reaches both kinds of markup.
std::string_view align_word(doc::FloatAlign a, bool horizontal) {
  switch (a) {
    case doc::FloatAlign::Start: return horizontal ? "left" : "top";
    case doc::FloatAlign::Center: return "center";
    case doc::FloatAlign::End: return horizontal ? "right" : "bottom";
    case doc::FloatAlign::Inside: return "inside";
    case doc::FloatAlign::Outside: return "outside";
  }
  // Reached only by a value outside the enum, since each named case returns.
  return "center";
}

std::string_view wrap_text_word(doc::WrapText t) {
  switch (t) {
    case doc::WrapText::Left: return "left";
    case doc::WrapText::Right: return "right";
    case doc::WrapText::Largest: return "largest";
    // Leaves the switch to share the return below with values outside the enum.
    case doc::WrapText::BothSides: break;
  }
  return "bothSides";
}

// Writes one axis of a floating frame's place.
void position(W& w, std::string_view element, std::string_view rel, const std::optional<doc::FloatAlign>& align,
              float offset, bool horizontal) {
  w.open(element, {{"relativeFrom", rel}});
  // Exactly one of the two children is written: a set alignment wins and the offset is then
  // ignored. Offsets may be negative, so the lower bound is -MAX_EXTENT and not 0 as it is for
  // sizes.
  if (align) w.leaf("wp:align", {}, align_word(*align, horizontal));
  else w.leaf("wp:posOffset", {}, emu_in(offset, -MAX_EXTENT, MAX_EXTENT));
  w.close(element);
}

// Writes the outline text follows in tight and through wrapping. Fewer than three points enclose
// no area, so a missing or too short polygon gives way to a square covering the whole frame,
// marked as not edited.
void wrap_polygon(W& w, const doc::Float& fl) {
  using P = doc::wrap::Point;
  const doc::wrap::WrapPolygon* poly = fl.wrap_polygon ? &**fl.wrap_polygon : nullptr;
  // Corners in the polygon's own units, relative to the frame, so the one square fits a frame of
  // any size.
  static const std::vector<P> SQUARE = {{0, 0}, {0, 21600}, {21600, 21600}, {21600, 0}};
  const bool usable = poly && poly->points.size() > 2;
  const std::vector<P>& points = usable ? poly->points : SQUARE;
  w.open("wp:wrapPolygon", {{"edited", usable && poly->edited ? "1" : "0"}});
  for (size_t k = 0; k < points.size(); ++k) {
    const std::string x = std::to_string(points[k].x), y = std::to_string(points[k].y);
    // The first point opens the path and the others continue it: the square gives one wp:start and
    // three wp:lineTo. Its first point is not repeated at the end.
    w.empty(k == 0 ? "wp:start" : "wp:lineTo", {{"x", x}, {"y", y}});
  }
  w.close("wp:wrapPolygon");
}

// Must make the same choice as drawing_open, because the closing tags are written from this name
// long after the frame was opened.
std::string_view frame_name(const doc::Float& fl) { return fl.wrap == doc::Wrap::Inline ? "wp:inline" : "wp:anchor"; }

// The name the file gave the drawing, else the one made up for it.
std::string name_of(const doc::Float& fl, std::string made) {
  if (fl.kept && !(*fl.kept)->name.empty()) return (*fl.kept)->name;
  return made;
}

}  // namespace

// Opens the frame and writes its children up to wp:docPr, then leaves it open. The caller adds the
// graphic and closes the element by frame_name. The children stand in the order the schema
// demands: position, extent, effect extent, wrapping, properties.
void Writer::drawing_open(W& w, const doc::Float& fl, float width, float height, std::string_view id,
                          std::string_view name, std::string_view descr) {
  const std::string cx = emu_in(width, 0, MAX_EXTENT), cy = emu_in(height, 0, MAX_EXTENT);
  const bool inline_ = fl.wrap == doc::Wrap::Inline;
  // An inline frame has no position, no stacking order and no distances of its own, so the
  // distances are written as zeros and next_z is not advanced.
  if (inline_) {
    w.open("wp:inline", {{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}});
  } else {
    // Left and right share the single distance the model holds; top and bottom have their own.
    const std::string t = emu_in(fl.dist_top, 0, MAX_DIST), b = emu_in(fl.dist_bottom, 0, MAX_DIST),
                      lr = emu_in(fl.dist, 0, MAX_DIST);
    // Raised before use, so each later floating frame gets a higher relativeHeight than those
    // before it and document order becomes stacking order.
    const std::string z = std::to_string(++next_z);
    w.open("wp:anchor", {{"distT", t},
                         {"distB", b},
                         {"distL", lr},
                         {"distR", lr},
                         {"simplePos", "0"},
                         {"relativeHeight", z},
                         {"behindDoc", fl.wrap == doc::Wrap::BehindText ? "1" : "0"},
                         {"locked", "0"},
                         {"layoutInCell", "1"},
                         {"allowOverlap", "1"}});
    // Required by the schema even though simplePos is 0 above, which makes readers use positionH
    // and positionV instead.
    w.empty("wp:simplePos", {{"x", "0"}, {"y", "0"}});
    position(w, "wp:positionH", h_rel(fl.h_rel), fl.h_align, fl.x, true);
    position(w, "wp:positionV", v_rel(fl.v_rel), fl.v_align, fl.y, false);
  }
  w.empty("wp:extent", {{"cx", cx}, {"cy", cy}});

  // The file's effect extents hold the room a turned frame needs as well.
  const std::array<int64_t, 4> e = effect_extent_emu(fl.effect, fl.rot, width, height);
  // The four values come in the order left, top, right, bottom.
  const std::string l = units::n(e[0]), t = units::n(e[1]), r = units::n(e[2]), b = units::n(e[3]);
  w.empty("wp:effectExtent", {{"l", l}, {"t", t}, {"r", r}, {"b", b}});

  // An inline frame takes no wrapping element. BehindText and InFrontOfText both write wrapNone;
  // what tells them apart is behindDoc on the anchor.
  switch (fl.wrap) {
    case doc::Wrap::Inline: break;
    case doc::Wrap::Square: w.empty("wp:wrapSquare", {{"wrapText", wrap_text_word(fl.wrap_text)}}); break;
    case doc::Wrap::Tight:
    case doc::Wrap::Through: {
      const std::string_view el = fl.wrap == doc::Wrap::Tight ? "wp:wrapTight" : "wp:wrapThrough";
      w.open(el, {{"wrapText", wrap_text_word(fl.wrap_text)}});
      wrap_polygon(w, fl);
      w.close(el);
      break;
    }
    case doc::Wrap::TopAndBottom: w.empty("wp:wrapTopAndBottom"); break;
    case doc::Wrap::BehindText:
    case doc::Wrap::InFrontOfText: w.empty("wp:wrapNone"); break;
  }
  story::nv_props(w, "wp:docPr", id, name, descr, fl);
}

// Writes a picture's body, both for a picture standing alone and for a member of a group or
// canvas. A lone picture passes 0, 0 and its frame's name; a member passes its place in the group
// and no name, and is then called after its media file unless it kept a name.
void Writer::pic(W& w, const doc::InlineObject& object, std::string_view file, float x, float y, PartRels& rels,
                 std::string_view frame_name) {
  const auto* p = object.as<doc::InlineObject::Image>();
  if (!p) return;
  const std::string rid = rels.add(uri::REL_IMAGE, "media/" + std::string(file), false);
  // Noted here because a reference to the media has just been written. model_drawing, whose output
  // is only a model, takes the note back.
  media_used.insert(p->media);
  w.open("pic:pic");
  w.open("pic:nvPicPr");
  story::nv_props(w, "pic:cNvPr", "0", name_of(p->float_, std::string(frame_name.empty() ? file : frame_name)), p->alt,
                  p->float_);
  w.open("pic:cNvPicPr");
  w.empty("a:picLocks", {{"noChangeAspect", "1"}, {"noChangeArrowheads", "1"}});
  w.close("pic:cNvPicPr");
  w.close("pic:nvPicPr");
  w.open("pic:blipFill");
  // The grayscale effect is a child of the blip, so the element is written open only when there is
  // one.
  if (p->grayscale) {
    w.open("a:blip", {{"r:embed", rid}});
    w.empty("a:grayscl");
    w.close("a:blip");
  } else {
    w.empty("a:blip", {{"r:embed", rid}});
  }
  // Crops are fractions of the picture's side, written in thousandths of a percent: 0.25 becomes
  // 25000. An uncropped picture gets no a:srcRect. If one side is above 0, all four are written,
  // with negative or non-finite ones as 0.
  if (std::any_of(p->crop.begin(), p->crop.end(), [](float v) { return v > 0; })) {
    std::array<std::string, 4> v;
    for (size_t k = 0; k < 4; ++k) {
      const float f = std::isfinite(p->crop[k]) ? std::clamp(p->crop[k], 0.0f, 1.0f) : 0.0f;
      v[k] = std::to_string(static_cast<int64_t>(std::round(f * 100'000.0f)));
    }
    w.empty("a:srcRect", {{"l", v[0]}, {"t", v[1]}, {"r", v[2]}, {"b", v[3]}});
  }
  // Stretches what the crop leaves over the whole frame.
  w.open("a:stretch");
  w.empty("a:fillRect");
  w.close("a:stretch");
  w.close("pic:blipFill");
  w.open("pic:spPr", {{"bwMode", "auto"}});
  story::xfrm(w, x, y, p->w, p->h, normalized_rot(p->float_.rot), p->float_.flip_h, p->float_.flip_v);
  // A name that is not a preset's form (from a JSON document) cuts nothing.
  const bool preset = !p->geometry.empty() && p->geometry.size() <= 64 &&
                      std::all_of(p->geometry.begin(), p->geometry.end(),
                                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  // The geometry element is always written; without a usable preset name the picture is a plain
  // rectangle.
  w.open("a:prstGeom", {{"prst", preset ? p->geometry : std::string("rect")}});
  // Adjustments belong to the preset they were made for, so they are dropped together with a
  // refused name. The empty list stands in their place.
  if (!preset || p->geometry_adj.empty()) {
    w.empty("a:avLst");
  } else {
    w.open("a:avLst");
    for (const doc::PresetAdj& a : p->geometry_adj) w.empty("a:gd", {{"name", a.name}, {"fmla", a.formula}});
    w.close("a:avLst");
  }
  w.close("a:prstGeom");
  // Without a border no a:ln is written at all. The width is held to 0 to 100 points, a non-finite
  // one counting as 0: 0.75 points becomes 9525.
  if (p->border) {
    const float width = std::isfinite(p->border_width) ? std::clamp(p->border_width, 0.0f, 100.0f) : 0.0f;
    w.open("a:ln", {{"w", std::to_string(static_cast<int64_t>(std::round(width * 12'700.0f)))}});
    w.open("a:solidFill");
    w.empty("a:srgbClr", {{"val", p->border->hex()}});
    w.close("a:solidFill");
    w.close("a:ln");
  }
  // The schema puts effects after the outline in the shape properties, so this stays below the
  // border.
  story::effect_list(w, p->effects);
  w.close("pic:spPr");
  w.close("pic:pic");
}

// Hands out the next drawing id as text, counting up from what the document says is free.
std::string Writer::fresh_drawing_id() {
  if (!drawing_ids_started) {
    drawing_ids_started = true;
    const auto next = doc.next_shape_id();
    // One less than the free id, because the increment below runs on this first call too: with 7
    // free, 6 is stored and 7 and then 8 are returned. Without a free id the counter starts at its
    // maximum.
    next_drawing_id = next ? *next - 1 : UINT32_MAX;
  }
  // At the maximum the counter stays put rather than wrapping round to 0.
  if (next_drawing_id != UINT32_MAX) ++next_drawing_id;
  return std::to_string(next_drawing_id);
}

// Keeps the id a shape already has, so that it survives a save. An id of 0 means none, and when
// two shapes hold the same id the first one written keeps it while the later gets a fresh one.
std::string Writer::shape_docpr(uint32_t id) {
  if (id == 0 || used_shape_ids.contains(id)) return fresh_drawing_id();
  used_shape_ids.insert(id);
  return std::to_string(id);
}

// Opens the revision marks, the run and the drawing, in that nesting. Pairs with
// drawing_run_close, which undoes them in reverse; both need the same props.
void Writer::drawing_run_open(W& w, const doc::CharProps& props) {
  rev_open(w, props);
  w.open("w:r");
  rpr(w, props);
  w.open("w:drawing");
}

void Writer::drawing_run_close(W& w, const doc::Float& fl, const doc::CharProps& props) {
  // drawing_open left the frame element open, so it is closed here before the drawing around it.
  w.close(frame_name(fl));
  w.close("w:drawing");
  w.close("w:r");
  rev_close(w, props);
}

namespace {

// VML of a changed shape for programs that do not read the choice: its
// outline kind, size, placement, paint and text; empty for a kind VML's
// simple shapes cannot show.
std::string vml_of(const doc::obj::Shape& s, std::span<const std::string> boxes, uint32_t z);

}  // namespace

// Decides what stands beside the drawing for older readers. The result names the file's own
// fallback when the object still matches its print, or the object itself when new VML can be made
// for it, or nothing. An object whose file gave no fallback gets nothing here.
Writer::Fallback Writer::fallback_for(const doc::InlineObject& object, const doc::Float& fl) {
  if (!fl.kept || (*fl.kept)->fallback_xml.empty()) return {};
  const doc::FrameKept& kept = **fl.kept;
  // The text of the object's story goes into the print, so the comparison is made with the text as
  // it is now.
  const auto story = printed_story(object);
  const std::string text = story ? doc.plain_text(doc::StoryRef::part(*story)) : std::string();
  // A print of 0 never counts as a match, whatever the object's print is.
  if (kept.print != 0 && kept.print == frame_print(object, text)) return {&kept, nullptr, &object};
  // A changed canvas gets the fallback made for every canvas.
  if (const auto* g = object.as<doc::InlineObject::Group>(); g && g->canvas) return {};
  // This call only asks whether the shape's kind has a VML form. The markup itself is made in
  // choice_run_close, once the text box's content has been captured.
  if (const auto* s = object.as<doc::InlineObject::Shape>(); s && !vml_of(*s, {}, 0).empty())
    return {nullptr, &object, &object};
  // The file had a fallback that no longer fits and none can be made, so the drawing goes out
  // alone and the loss is counted.
  ++stale_fallbacks;
  return {};
}

// Without a fallback this is a plain drawing run. Otherwise the drawing goes inside an mc:Choice,
// and choice_run_close must later be called with the same fallback so that the tags match.
void Writer::choice_run_open(W& w, const Fallback& fallback, std::string_view requires_, const doc::CharProps& props) {
  if (!fallback.any()) {
    drawing_run_open(w, props);
    return;
  }
  rev_open(w, props);
  w.open("w:r");
  rpr(w, props);
  w.open("mc:AlternateContent");
  // Kept markup brings along the requirement its file stated; the caller's word serves when it
  // stated none.
  if (fallback.kept && !fallback.kept->requires_.empty()) requires_ = fallback.kept->requires_;
  w.open("mc:Choice", {{"Requires", requires_}});
  w.open("w:drawing");
  // From here until choice_run_close, text box content written for the choice is also collected in
  // captured_boxes, so that the fallback can show the same text.
  captured_boxes.clear();
  box_capture = &captured_boxes;
}

// Closes the choice and tries fallbacks in turn: the kept markup with the current text, VML made
// from a shape, then a canvas's own group. The first that works is written.
void Writer::choice_run_close(W& w, const Fallback& fallback, const doc::Float& fl, const doc::CharProps& props,
                              PartRels& rels, std::span<const std::optional<std::string>> member_boxes) {
  if (!fallback.any()) {
    drawing_run_close(w, fl, props);
    return;
  }
  // Capturing ends with the choice; the steps below only read what was collected.
  box_capture = nullptr;
  w.close(frame_name(fl));
  w.close("w:drawing");
  w.close("mc:Choice");
  // The fallback shows the text boxes' text as the choice now has it; one
  // whose boxes do not match the choice's is left out rather than shown
  // with other text.
  std::optional<std::string> markup;
  if (fallback.kept) markup = with_box_contents(fallback.kept->fallback_xml, captured_boxes);
  if (!markup)
    if (const auto* s = fallback.object->as<doc::InlineObject::Shape>()) {
      markup = vml_of(*s, captured_boxes, next_z);
      // An empty result means the shape has no VML form or more than one box was captured. It is
      // reset so that no empty mc:Fallback is written.
      if (markup->empty()) markup.reset();
    }
  if (markup) {
    w.open("mc:Fallback");
    w.raw(*markup);
    w.close("mc:Fallback");
  } else if (const auto* g = fallback.object->as<doc::InlineObject::Group>(); g && g->canvas) {
    canvas_fallback(w, *fallback.object, rels, member_boxes);
  } else {
    // Nothing could be made, so the alternate content holds its choice alone.
    ++stale_fallbacks;
  }
  // The list is shared by all drawings of this writer, so one drawing's text must not remain for
  // the next.
  captured_boxes.clear();
  w.close("mc:AlternateContent");
  w.close("w:r");
  rev_close(w, props);
}

// Returns the markup of a shape's text box content, or nothing when the shape has no story, the
// story is not a text box part, or the budget refuses it. Its blocks are written one level deeper
// than the shape, with relationships going to the part that holds the shape.
std::optional<std::string> Writer::box_content(const doc::obj::Shape& shape, PartRels& rels, uint32_t depth) {
  if (!shape.story) return std::nullopt;
  const auto it = doc.parts.find(*shape.story);
  // Entering the budget is the last test on purpose: it takes a place on the stack, which an
  // earlier failure would leave behind.
  if (it == doc.parts.end() || it->second.kind != doc::PartKind::TextBox || !box_budget.enter(*shape.story))
    return std::nullopt;
  W inner;
  // Only the blocks' own markup may be in the result, since callers paste it inside w:txbxContent.
  inner.buf.clear();
  // A box in a note is not the note's text: the note's own mark stays
  // outside it, where the note's paragraph holds it.
  const std::optional<std::string_view> mark = std::exchange(note_mark, std::nullopt);
  blocks(inner, it->second.blocks, rels, false, depth + 1);
  note_mark = mark;
  // Gives back the place taken by box_budget.enter, after the nested blocks are done.
  box_budget.stack.pop_back();
  return std::move(inner.buf);
}

namespace {

// A VML length in whole points, as the fallback's style attribute wants it.
std::string vml_pt(float points) {
  // Halves round away from zero: 12.5 gives 13pt. The canvas group's outer size uses this;
  // positions and shape sizes use vml_pt_exact.
  const float v = std::isfinite(points) ? std::clamp(points, -MAX_EXTENT, MAX_EXTENT) : 0.0f;
  return std::to_string(static_cast<int64_t>(std::lround(v))) + "pt";
}

std::string vml_coord(float points) {
  const float v = std::isfinite(points) ? std::clamp(points, -MAX_EXTENT, MAX_EXTENT) : 0.0f;
  return std::to_string(static_cast<int64_t>(std::lround(v * 100.0f)));
}

// VML has its own words where h_rel uses DrawingML's: char for character, inner and outer for
// inside and outside. Where h_rel says column, this says text.
std::string_view vml_h_rel(doc::Anchor a) {
  using A = doc::Anchor;
  switch (a) {
    case A::Margin: return "margin";
    case A::Page: return "page";
    case A::Character: return "char";
    case A::LeftMargin: return "left-margin-area";
    case A::RightMargin: return "right-margin-area";
    case A::InsideMargin: return "inner-margin-area";
    case A::OutsideMargin: return "outer-margin-area";
    default: return "text";
  }
}

// As vml_h_rel, for the vertical axis; where v_rel says paragraph, this says text.
std::string_view vml_v_rel(doc::Anchor a) {
  using A = doc::Anchor;
  switch (a) {
    case A::Margin: return "margin";
    case A::Page: return "page";
    case A::Line: return "line";
    case A::TopMargin: return "top-margin-area";
    case A::BottomMargin: return "bottom-margin-area";
    case A::InsideMargin: return "inner-margin-area";
    case A::OutsideMargin: return "outer-margin-area";
    default: return "text";
  }
}

// Two decimals, so 12.5 points gives 12.50pt and fractions of a point are not lost as they are in
// vml_pt.
std::string vml_pt_exact(float points) {
  const float v = std::isfinite(points) ? std::clamp(points, -MAX_EXTENT, MAX_EXTENT) : 0.0f;
  return fmt::format("{:.2f}pt", v);
}

// Builds a whole w:pict for one shape. It returns an empty string, which callers take as "no
// fallback", for kinds outside the list below and for more than one text box, as a shape here can
// show only one.
std::string vml_of(const doc::obj::Shape& s, std::span<const std::string> boxes, uint32_t z) {
  using K = doc::ShapeKind;
  const bool line = s.kind == K::Line || s.kind == K::StraightConnector;
  const std::string_view el = line                            ? "v:line"
                              : s.kind == K::Ellipse          ? "v:oval"
                              : s.kind == K::RoundedRectangle ? "v:roundrect"
                              : s.kind == K::Rectangle || s.kind == K::TextBox ? "v:rect"
                                                                               : "";
  if (el.empty() || boxes.size() > 1) return {};
  const doc::Float& fl = s.float_;
  std::string style;
  if (fl.wrap != doc::Wrap::Inline) {
    // The offsets are written even if an alignment follows further down.
    style = "position:absolute;margin-left:" + vml_pt_exact(fl.x) + ";margin-top:" + vml_pt_exact(fl.y) + ";";
    const bool behind = fl.wrap == doc::Wrap::BehindText;
    // VML puts a shape behind the text by a negative z-index: with z at 5, a shape behind the text
    // gets -5.
    style += "z-index:" + std::string(behind ? "-" : "") + std::to_string(z) + ";";
  }
  // A line has its size in the from and to attributes instead.
  if (!line) style += "width:" + vml_pt_exact(s.w) + ";height:" + vml_pt_exact(s.h);
  const float rot = normalized_rot(fl.rot);
  // Rounded to whole degrees, so 22.6 becomes 23; an unturned shape gets no rotation at all.
  if (rot != 0) style += fmt::format(";rotation:{:.0f}", rot);
  if (fl.flip_h || fl.flip_v) style += std::string(";flip:") + (fl.flip_h ? "x" : "") + (fl.flip_h && fl.flip_v ? " " : "") +
                                       (fl.flip_v ? "y" : "");
  if (fl.wrap != doc::Wrap::Inline) {
    if (fl.h_align) style += ";mso-position-horizontal:" + std::string(align_word(*fl.h_align, true));
    style += ";mso-position-horizontal-relative:" + std::string(vml_h_rel(fl.h_rel));
    if (fl.v_align) style += ";mso-position-vertical:" + std::string(align_word(*fl.v_align, false));
    style += ";mso-position-vertical-relative:" + std::string(vml_v_rel(fl.v_rel));
  }
  // An inline line has neither position nor size in its style, so its first entry would begin with
  // a semicolon: ";flip:x" becomes "flip:x".
  if (!style.empty() && style.front() == ';') style.erase(0, 1);
  W w;
  w.buf.clear();
  std::vector<xml::AttrPair> a{{"style", style}};
  // Declared outside the branches that fill them because the attribute pairs refer to their text,
  // which has to be alive until the element is opened below.
  std::string from, to, fill, stroke, weight;
  if (line) {
    // The line runs from corner to corner of its box, turned by the flips.
    const std::string x0 = vml_pt_exact(0), y0 = vml_pt_exact(0), x1 = vml_pt_exact(s.w), y1 = vml_pt_exact(s.h);
    from = (fl.flip_h ? x1 : x0) + "," + (fl.flip_v ? y1 : y0);
    to = (fl.flip_h ? x0 : x1) + "," + (fl.flip_v ? y0 : y1);
    a.emplace_back("from", from);
    a.emplace_back("to", to);
  }
  // VML fills and strokes a shape unless told otherwise, so a missing fill or stroke has to be
  // denied in so many words. A line is never filled.
  if (s.fill && !line) {
    fill = "#" + s.fill->hex();
    a.emplace_back("fillcolor", fill);
  } else {
    a.emplace_back("filled", "f");
  }
  if (s.stroke) {
    stroke = "#" + s.stroke->hex();
    weight = fmt::format("{:.2f}pt", std::isfinite(s.stroke_width) ? std::clamp(s.stroke_width, 0.0f, 100.0f) : 0.0f);
    a.emplace_back("strokecolor", stroke);
    a.emplace_back("strokeweight", weight);
  } else {
    a.emplace_back("stroked", "f");
  }
  w.open("w:pict");
  w.open(el, a);
  // VML gets the block arrowhead whatever head the model has; only its presence at each end is
  // carried over.
  if (line && (s.extra.arrow_start || s.extra.arrow_end)) {
    std::vector<xml::AttrPair> ends;
    if (s.extra.arrow_start) ends.emplace_back("startarrow", "block");
    if (s.extra.arrow_end) ends.emplace_back("endarrow", "block");
    w.empty("v:stroke", ends);
  }
  if (!boxes.empty()) {
    w.open("v:textbox");
    w.open("w:txbxContent");
    // Already finished markup from the choice, so it goes in raw and is not escaped again.
    w.raw(boxes.front());
    w.close("w:txbxContent");
    w.close("v:textbox");
  }
  // Inline shapes and those behind or in front of the text need no wrapping element.
  switch (fl.wrap) {
    case doc::Wrap::Square: w.empty("w10:wrap", {{"type", "square"}}); break;
    case doc::Wrap::Tight: w.empty("w10:wrap", {{"type", "tight"}}); break;
    case doc::Wrap::Through: w.empty("w10:wrap", {{"type", "through"}}); break;
    case doc::Wrap::TopAndBottom: w.empty("w10:wrap", {{"type", "topAndBottom"}}); break;
    default: break;
  }
  w.close(el);
  w.close("w:pict");
  return std::move(w.buf);
}

}  // namespace

// Programs that do not know drawing canvases read this instead: a VML group
// of the canvas's size, in the canvas's own coordinates (hundredths of a
// point), holding the canvas's background and outline when it has them,
// then every member the choice holds: a shape as its plain outline (a text
// box with its text), a picture as an image shape. Word writes the same
// pair; a canvas written bare makes some readers refuse the whole file.
void Writer::canvas_fallback(W& w, const doc::InlineObject& canvas, PartRels& rels,
                             std::span<const std::optional<std::string>> member_boxes) {
  using IO = doc::InlineObject;
  const auto* group = canvas.as<IO::Group>();
  if (!group) return;
  const doc::obj::Group& g = *group;
  // The attribute values live here until their element is written.
  std::deque<std::string> values;
  // Stores a value and returns a view of it. The container must stay a deque: its elements do not
  // move when more are added, while a growing vector would move its strings and leave earlier
  // views dangling.
  const auto keep = [&](std::string v) -> std::string_view { return values.emplace_back(std::move(v)); };
  // Adds the fill and stroke attributes by the same rules as vml_of, including the explicit "f"
  // for a missing one.
  const auto paint = [&](std::vector<xml::AttrPair>& a, const std::optional<doc::Rgb>& fill,
                        const std::optional<doc::Rgb>& stroke, float stroke_width) {
    if (fill) a.emplace_back("fillcolor", keep("#" + fill->hex()));
    else a.emplace_back("filled", "f");
    if (stroke) {
      a.emplace_back("strokecolor", keep("#" + stroke->hex()));
      a.emplace_back("strokeweight", keep(fmt::format(
                                         "{:.2f}pt", std::isfinite(stroke_width) ? std::clamp(stroke_width, 0.0f, 100.0f) : 0.0f)));
    } else {
      a.emplace_back("stroked", "f");
    }
  };
  // The numbers carry no unit, which makes them coordinates of the group, scaled by its coordsize.
  const auto box_style = [&](float x, float y, float width, float height) {
    return keep("position:absolute;left:" + vml_coord(x) + ";top:" + vml_coord(y) + ";width:" + vml_coord(width) +
           ";height:" + vml_coord(height));
  };
  w.open("mc:Fallback");
  w.open("w:pict");
  // The style gives the size on the page and coordsize the units inside: a canvas 300 by 200
  // points with the same inner size gets 300pt by 200pt and 30000,20000.
  const std::string style = "width:" + vml_pt(g.w) + ";height:" + vml_pt(g.h);
  const std::string size = vml_coord(g.ch_w) + "," + vml_coord(g.ch_h);
  // The members go first to their own writer: a canvas with none writes
  // its group as an empty element, as a file read back writes it again.
  W body;
  body.buf.clear();
  // Written ahead of the members so that it lies behind them.
  if (g.canvas && (g.canvas->fill || g.canvas->stroke)) {
    std::vector<xml::AttrPair> a{{"style", box_style(0, 0, g.ch_w, g.ch_h)}};
    paint(a, g.canvas->fill, g.canvas->stroke, g.canvas->stroke_width);
    body.empty("v:rect", a);
  }
  // The same limit as in group_run, so both go through the same members and index k finds the
  // right entry of member_boxes.
  const size_t kept = std::min(g.children.size(), doc::GROUP_RECTS_MAX_MEMBERS);
  for (size_t k = 0; k < kept; ++k) {
    const doc::GroupChild& c = g.children[k];
    if (const auto* p = c.obj->as<IO::Image>()) {
      // The same picture part the choice shows, cropped alike.
      const auto file = media_files.find(p->media);
      const auto bytes = doc.media.find(p->media);
      // Passed over without being counted, because group_run has already counted it as left out.
      if (file == media_files.end() || bytes == doc.media.end() || !bytes->second) continue;
      std::vector<xml::AttrPair> image{{"r:id", keep(rels.add(uri::REL_IMAGE, "media/" + file->second, false))}};
      const std::string_view crop_names[4] = {"cropleft", "croptop", "cropright", "cropbottom"};
      // VML counts crops in 65,536ths, marked by an f: 0.25 becomes 16384f. Sides without a crop
      // are not mentioned.
      for (size_t e = 0; e < 4; ++e) {
        const float f = std::isfinite(p->crop[e]) ? std::clamp(p->crop[e], 0.0f, 1.0f) : 0.0f;
        if (f > 0) image.emplace_back(crop_names[e], keep(std::to_string(std::lround(f * 65'536.0f)) + "f"));
      }
      std::vector<xml::AttrPair> a{{"style", box_style(c.x, c.y, p->w, p->h)}, {"stroked", "f"}};
      if (!p->alt.empty()) a.emplace_back("alt", p->alt);
      body.open("v:shape", a);
      body.empty("v:imagedata", image);
      body.close("v:shape");
      continue;
    }
    const auto* s = c.obj->as<IO::Shape>();
    // Members that are neither picture nor shape are skipped; group_run has counted these too.
    if (!s) continue;
    using K = doc::ShapeKind;
    // Elbow and curved connectors count as lines here and are drawn straight, unlike in vml_of,
    // which refuses them.
    const bool line = s->kind == K::Line || s->kind == K::StraightConnector || s->kind == K::ElbowConnector ||
                      s->kind == K::CurvedConnector;
    std::vector<xml::AttrPair> a;
    if (line) {
      // A line at 10,20 that is 30 wide and 40 high goes from 1000,2000 to 4000,6000.
      a.emplace_back("from", keep(vml_coord(c.x) + "," + vml_coord(c.y)));
      a.emplace_back("to", keep(vml_coord(c.x + s->w) + "," + vml_coord(c.y + s->h)));
    } else {
      a.emplace_back("style", box_style(c.x, c.y, s->w, s->h));
    }
    paint(a, line ? std::nullopt : s->fill, s->stroke, s->stroke_width);
    // Kinds without a simple VML element become rectangles, so the member still shows its place
    // and text.
    const std::string_view el = line                            ? "v:line"
                                : s->kind == K::Ellipse         ? "v:oval"
                                : s->kind == K::RoundedRectangle ? "v:roundrect"
                                                                 : "v:rect";
    // The list may be shorter than the members; an index past its end counts as a member without
    // text.
    const std::optional<std::string>* box = k < member_boxes.size() ? &member_boxes[k] : nullptr;
    if (line || !box || !*box) {
      body.empty(el, a);
      continue;
    }
    body.open(el, a);
    body.open("v:textbox");
    body.open("w:txbxContent");
    body.raw(**box);
    body.close("w:txbxContent");
    body.close("v:textbox");
    body.close(el);
  }
  if (body.buf.empty()) {
    w.empty("v:group", {{"style", style}, {"coordsize", size}});
  } else {
    w.open("v:group", {{"style", style}, {"coordsize", size}});
    w.raw(body.buf);
    w.close("v:group");
  }
  w.close("w:pict");
  w.close("mc:Fallback");
}

namespace {

// What bounding a chart's data for the file left out, said for the save.
std::optional<std::string> cut_chart(const doc::ChartSpec& given, const doc::ChartSpec& kept) {
  // The given chart's point count is its longest list, whether categories or the values of a
  // series: 10 categories with a series of 12 values count as 12 points. Nothing is reported when
  // both the series and the points fit in what was kept.
  size_t points = given.categories.size(), values = 0;
  for (const doc::ChartSeries& s : given.series) {
    points = std::max(points, s.values.size());
    values += s.values.size();
  }
  const size_t kept_points = kept.categories.size();
  if (given.series.size() <= kept.series.size() && points <= kept_points) return std::nullopt;
  return fmt::format(
      "docx: a chart of {} series and {} values is written with its first {} series of {} points (at most {} series "
      "and {} values in all); the rest is left out",
      given.series.size(), values, kept.series.size(), kept_points, doc::ChartSpec::MAX_SERIES,
      doc::ChartSpec::MAX_VALUES);
}

// The same for a SmartArt diagram's items.
std::optional<std::string> cut_smart_art(const doc::SmartArtSpec& given, const doc::SmartArtSpec& kept) {
  if (given.items.size() <= kept.items.size()) return std::nullopt;
  return fmt::format("docx: a SmartArt diagram of {} items is written with its first {}; the rest is left out",
                     given.items.size(), kept.items.size());
}

// Follows directly on drawing_open, whose last child is wp:docPr. The frame properties element has
// to stand between that and a:graphic.
void graphic_open(W& w, std::string_view ns) {
  w.empty("wp:cNvGraphicFramePr");
  w.open("a:graphic");
  w.open("a:graphicData", {{"uri", ns}});
}

void graphic_close(W& w) {
  w.close("a:graphicData");
  w.close("a:graphic");
}

}  // namespace

// Writes the picture as if new into a buffer of its own and parses it back, so that picture_run
// can take changed parts from the tree. Relationships go to a scratch list and the id is "0", so
// neither is fit for the file. The stacking counter is restored unless advance_z is set.
std::optional<El> Writer::model_drawing(const doc::InlineObject& object, std::string_view file, bool advance_z) {
  const auto* p = object.as<doc::InlineObject::Image>();
  if (!p) return std::nullopt;
  const uint32_t z = next_z;
  const bool used = media_used.contains(p->media);
  PartRels scratch;
  W w;
  w.buf.clear();
  // The fragment is parsed on its own, so its root has to declare the namespaces.
  w.open("w:drawing", xml::body_ns());
  drawing_open(w, p->float_, p->w, p->h, "0", name_of(p->float_, "Picture"), p->alt);
  graphic_open(w, uri::NS_PIC);
  pic(w, object, file, 0, 0, scratch);
  graphic_close(w);
  w.close(frame_name(p->float_));
  w.close("w:drawing");
  // With the placement unchanged the new stacking number is not needed, and the next drawing may
  // take it.
  if (!advance_z) next_z = z;
  // Erased only if it was not there before, or an earlier real use of the same media would be
  // forgotten.
  if (!used) media_used.erase(p->media);
  auto parsed = xml::parse(w.buf);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Tells whether kept markup still shows the picture's present bytes. One matching image is enough
// when the markup refers to several. Linked images and other kinds of relationship are passed
// over.
bool Writer::kept_picture_current(const doc::Embedded& kept, const doc::obj::Image& image) const {
  const auto bytes = doc.media.find(image.media);
  if (bytes == doc.media.end() || !bytes->second) return false;
  bool any = false;
  for (const doc::EmbeddedRef& r : kept.rels) {
    if (r.external || !package::rel_is(r.rel_type, uri::REL_IMAGE)) continue;
    any = true;
    if (embed->holds_bytes(r.rel_target, bytes->second)) return true;
  }
  // Markup with no embedded image at all has nothing to compare, so it counts as current.
  return !any;
}

// Tries the kept markup first and then writes the picture from the model. A false return means
// that nothing was written to the output.
bool Writer::picture_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels) {
  const auto* p = object.as<doc::InlineObject::Image>();
  if (!p) return false;
  // Kept markup may also be of another form. Only a drawing has its crop and changed parts carried
  // over from the model.
  const bool kept_drawing = p->embedded && (*p->embedded)->xml.starts_with("<w:drawing");
  const auto file = media_files.find(p->media);
  const auto bytes = doc.media.find(p->media);
  // Needs all three: a file name given to the media, an entry in the document and actual bytes
  // behind it.
  const bool have_bytes = file != media_files.end() && bytes != doc.media.end() && bytes->second;
  // A picture whose bytes were changed (a pixel edit, Change Picture) keeps
  // the rest of its kept formatting: its references point at the new bytes.
  const bool changed = p->embedded && kept_drawing && !kept_picture_current(**p->embedded, *p);
  if (changed && !have_bytes) {
    // Nothing to point at: written below from the model, or left out.
  } else if (p->embedded) {
    // Holds pointers into the picture, the media file table and later the model, all of which must
    // outlive the embedded_xml call.
    KeptResize resize{p->float_, p->w, p->h, p->alt, kept_drawing ? &p->crop : nullptr};
    if (changed) resize.picture_file = &file->second;
    // What a command changed since the file was read is written from the
    // model, not from the markup the file gave.
    std::optional<El> model;
    if (kept_drawing) {
      resize.drawing = true;
      // Compares the picture with the prints taken of its parts, one flag for each part.
      resize.changed = changed_parts(*p, (**p->embedded).prints);
      if (std::any_of(resize.changed.begin(), resize.changed.end(), [](bool c) { return c; })) {
        // A changed placement is taken from the model with its new stacking number, so only then
        // does the counter stay advanced.
        const bool placement = resize.changed[static_cast<size_t>(PicturePart::Placement)];
        model = model_drawing(object, file != media_files.end() ? std::string_view(file->second) : "image", placement);
        // Without a model there is nothing to take changed parts from, so none is marked and the
        // kept markup stands.
        if (!model) resize.changed = {};
      }
      resize.model = model ? &*model : nullptr;
    }
    if (auto markup = embedded_xml(**p->embedded, rels, resize)) {
      // pic is not run for the real output on this path, so the use of the new media is noted
      // here.
      if (changed) media_used.insert(p->media);
      rev_open(w, props);
      w.open("w:r");
      rpr(w, props);
      w.raw(*markup);
      w.close("w:r");
      rev_close(w, props);
      return true;
    }
  }
  // Also reached when the kept markup could not be written; without bytes there is then nothing
  // left to show.
  if (!have_bytes) return false;
  drawing_run_open(w, props);
  const std::string id = fresh_drawing_id();
  const std::string name = name_of(p->float_, "Picture " + id);
  drawing_open(w, p->float_, p->w, p->h, id, name, p->alt);
  graphic_open(w, uri::NS_PIC);
  pic(w, object, file->second, 0, 0, rels, name);
  graphic_close(w);
  drawing_run_close(w, p->float_, props);
  return true;
}

// Chooses between writing the file's VML back and writing a drawing. The VML path is only for
// shapes read as VML alone whose print still matches.
bool Writer::shape_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels,
                       uint32_t depth) {
  const auto* s = object.as<doc::InlineObject::Shape>();
  if (!s) return false;
  const Fallback fallback = fallback_for(object, s->float_);
  if (fallback.kept && fallback.kept->alone) {
    // Read as VML alone and unchanged: written back as it was read, with
    // the text box's content as it is now.
    std::vector<std::string> boxes;
    if (auto content = box_content(*s, rels, depth)) boxes.push_back(std::move(*content));
    if (auto markup = with_box_contents(fallback.kept->fallback_xml, boxes)) {
      rev_open(w, props);
      w.open("w:r");
      rpr(w, props);
      w.raw(*markup);
      w.close("w:r");
      rev_close(w, props);
      return true;
    }
    // The kept VML no longer fits its text box, so the shape becomes a drawing, beside new VML if
    // its kind has one and otherwise alone and counted.
    if (!vml_of(*s, {}, 0).empty())
      return shape_run_drawing(w, object, Fallback{nullptr, &object, &object}, props, rels, depth);
    ++stale_fallbacks;
    return shape_run_drawing(w, object, Fallback{}, props, rels, depth);
  }
  return shape_run_drawing(w, object, fallback, props, rels, depth);
}

// Writes the shape as a drawing, with the fallback shape_run chose.
bool Writer::shape_run_drawing(W& w, const doc::InlineObject& object, const Fallback& fallback,
                               const doc::CharProps& props, PartRels& rels, uint32_t depth) {
  const auto* s = object.as<doc::InlineObject::Shape>();
  choice_run_open(w, fallback, "wps", props);
  const std::string id = shape_docpr(s->extra.id);
  const doc::Freeform* free = s->freeform ? &**s->freeform : nullptr;
  // An ink drawing's name says its tool, which the freeform holds.
  const std::string name = free && free->ink ? story::shape_name(s->kind, free, id)
                                             : name_of(s->float_, story::shape_name(s->kind, free, id));
  // A copy, because the effect extents and the wrap polygon are filled in below for writing only
  // and the document must not change.
  doc::Float fl = s->float_;
  const std::array<float, 4> need = s->effects.extent();
  // Each side gets the larger of the stored room and what the effects need: stored 2 with a need
  // of 5 gives 5, stored 8 stays 8. A need that is not finite leaves the stored value alone.
  for (size_t k = 0; k < 4; ++k) {
    const float stored = std::isfinite(fl.effect[k]) ? fl.effect[k] : 0.0f;
    fl.effect[k] = std::isfinite(need[k]) ? std::max(stored, need[k]) : fl.effect[k];
  }
  // A tight wrap without a polygon follows the shape's own outline. If the kind has none,
  // wrap_polygon falls back to the square.
  if ((fl.wrap == doc::Wrap::Tight || fl.wrap == doc::Wrap::Through) && !fl.wrap_polygon)
    if (const auto outline = doc::wrap::shape_outline(s->kind, s->w, s->h))
      if (auto poly = doc::wrap::WrapPolygon::from_unit(*outline, false))
        fl.wrap_polygon = Arc<doc::wrap::WrapPolygon>::make(std::move(*poly));
  drawing_open(w, fl, s->w, s->h, id, name, fl.alt.text);
  graphic_open(w, uri::NS_WPS);
  wsp(w, object, std::nullopt, 0, 0, rels, depth);
  graphic_close(w);
  choice_run_close(w, fallback, fl, props, rels);
  return true;
}

// Writes a group or a canvas with its members. The two differ in their outer elements, in where
// turn and size are said, and in how the fallback is made.
bool Writer::group_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels,
                       uint32_t depth) {
  using IO = doc::InlineObject;
  const auto* g = object.as<IO::Group>();
  if (!g) return false;
  const bool canvas = g->canvas.has_value();
  const Fallback fallback = fallback_for(object, g->float_);
  // choice_run_open would write a bare drawing for an empty fallback, so the canvas opens its
  // choice by hand. The same condition closes it at the end, and the two must stay alike.
  if (canvas && !fallback.kept) {
    // The canvas goes inside a choice that names what it requires, with a
    // VML fallback beside it (canvas_fallback).
    rev_open(w, props);
    w.open("w:r");
    rpr(w, props);
    w.open("mc:AlternateContent");
    w.open("mc:Choice", {{"Requires", "wpc"}});
    w.open("w:drawing");
  } else {
    choice_run_open(w, fallback, "wpg", props);
  }
  const std::string id = fresh_drawing_id();
  drawing_open(w, g->float_, g->w, g->h, id, name_of(g->float_, (g->canvas ? "Canvas " : "Group ") + id),
               g->float_.alt.text);
  graphic_open(w, canvas ? uri::NS_WPC : uri::NS_WPG);
  if (canvas) {
    w.open("wpc:wpc");
    w.open("wpc:bg");
    story::solid_fill(w, g->canvas->fill);
    w.close("wpc:bg");
    w.open("wpc:whole");
    // The width is said also without a border, which a reader then keeps
    // for the border drawn later.
    w.open("a:ln", {{"w", units::emu(std::clamp(g->canvas->stroke_width, 0.0f, 100.0f))}});
    story::solid_fill(w, g->canvas->stroke);
    w.close("a:ln");
    w.close("wpc:whole");
  } else {
    w.open("wpg:wgp");
    w.empty("wpg:cNvGrpSpPr");
    w.open("wpg:grpSpPr");
    // The pairs refer to the text in attrs, which therefore stays in scope until the element is
    // opened.
    std::vector<xml::AttrPair> spin;
    const auto attrs = story::spin_attrs(normalized_rot(g->float_.rot), g->float_.flip_h, g->float_.flip_v);
    for (const auto& [n, v] : attrs) spin.emplace_back(n, v);
    w.open("a:xfrm", spin);
    // The outer size and the size of the members' coordinate space are separate: a group 200 wide
    // over a space 100 wide shows its members at twice their size.
    const std::string gw = emu_in(g->w, 0, MAX_EXTENT), gh = emu_in(g->h, 0, MAX_EXTENT);
    const std::string cw = emu_in(g->ch_w, 0, MAX_EXTENT), ch = emu_in(g->ch_h, 0, MAX_EXTENT);
    w.empty("a:off", {{"x", "0"}, {"y", "0"}});
    w.empty("a:ext", {{"cx", gw}, {"cy", gh}});
    w.empty("a:chOff", {{"x", "0"}, {"y", "0"}});
    w.empty("a:chExt", {{"cx", cw}, {"cy", ch}});
    w.close("a:xfrm");
    w.close("wpg:grpSpPr");
  }
  // Members past the limit are left out, and said so.
  const size_t kept = std::min(g->children.size(), doc::GROUP_RECTS_MAX_MEMBERS);
  left_out_drawings += g->children.size() - kept;
  // Kept apart by member for a canvas only, since canvas_fallback has to put each text back at its
  // own member.
  std::vector<std::optional<std::string>> member_boxes(canvas ? kept : 0);
  for (size_t k = 0; k < kept; ++k) {
    const doc::GroupChild& c = g->children[k];
    if (const auto* p = c.obj->as<IO::Image>()) {
      const auto file = media_files.find(p->media);
      const auto bytes = doc.media.find(p->media);
      if (file != media_files.end() && bytes != doc.media.end() && bytes->second)
        pic(w, *c.obj, file->second, c.x, c.y, rels);
      else ++left_out_drawings;
    } else if (const auto* s = c.obj->as<IO::Shape>()) {
      const std::string sid = shape_docpr(s->extra.id);
      // A canvas's fallback shows each text box's text beside its member.
      std::vector<std::string> boxes;
      // Capturing is turned to a list for this member alone, which shows whose text it is; the
      // outer target is put back right after the shape is written.
      std::vector<std::string>* outer = std::exchange(box_capture, &boxes);
      wsp(w, *c.obj, sid, c.x, c.y, rels, depth);
      box_capture = outer;
      // Copied before the next step moves the strings out of the list.
      if (canvas && !boxes.empty()) member_boxes[k] = boxes.front();
      // A choice in progress still receives the texts, in member order, for with_box_contents to
      // put into the kept fallback.
      if (outer) outer->insert(outer->end(), std::make_move_iterator(boxes.begin()), std::make_move_iterator(boxes.end()));
    } else {
      // A member that is neither picture nor shape, such as a nested group, has no writer here and
      // is counted.
      ++left_out_drawings;
    }
  }
  if (canvas) {
    const float rot = normalized_rot(g->float_.rot);
    // The canvas element has no transform of its own, so a turn or flip goes into an extension
    // under CANVAS_XFRM_URI. The extension list has to follow the members.
    if (rot != 0 || g->float_.flip_h || g->float_.flip_v) {
      w.open("wpc:extLst");
      w.open("a:ext", {{"uri", CANVAS_XFRM_URI}});
      story::xfrm_spin_only(w, rot, g->float_.flip_h, g->float_.flip_v);
      w.close("a:ext");
      w.close("wpc:extLst");
    }
    w.close("wpc:wpc");
  } else {
    w.close("wpg:wgp");
  }
  graphic_close(w);
  // The fallback comes after the member loop because it needs the texts gathered there.
  if (canvas && !fallback.kept) {
    w.close(frame_name(g->float_));
    w.close("w:drawing");
    w.close("mc:Choice");
    canvas_fallback(w, object, rels, member_boxes);
    w.close("mc:AlternateContent");
    w.close("w:r");
    rev_close(w, props);
  } else {
    // The member texts go along in case the kept fallback no longer matches and a canvas's group
    // has to be made after all.
    choice_run_close(w, fallback, g->float_, props, rels, member_boxes);
  }
  return true;
}

// Gets the graphic's markup first and opens the run only once there is some, so a false return
// leaves the output untouched.
bool Writer::graphic_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels) {
  const auto* g = object.as<doc::InlineObject::Graphic>();
  if (!g) return false;
  const doc::Graphic& graphic = *g->graphic;
  std::string frame;
  // Chart data comes before anything else, even when kept markup is there too; a diagram with its
  // own data is likewise written from that data.
  if (graphic.chart) {
    // Written from its data, bounded as a chart read from a file is. A
    // chart read with its data was read from just the part its data writes,
    // so writing it again from the data, not from the kept markup, gives
    // the same part and the same frame whether it was read or made.
    const doc::ChartSpec spec = doc::ChartSpec::sanitized(**graphic.chart);
    if (const auto cut = cut_chart(**graphic.chart, spec)) warnings.push_back(*cut);
    frame = chart_graphic(spec, rels);
  } else if (graphic.embedded && !graphic.smart_art) {
    // Kept markup, with the parts it reaches, goes back as it was read.
    if (auto markup = embedded_xml(**graphic.embedded, rels, std::nullopt)) frame = std::move(*markup);
  } else if (graphic.smart_art) {
    const doc::SmartArtSpec spec = doc::SmartArtSpec::sanitized(**graphic.smart_art);
    if (const auto cut = cut_smart_art(**graphic.smart_art, spec)) warnings.push_back(*cut);
    frame = smart_art_graphic(spec, g->w, g->h, rels);
    // The warning gives the reason; the frame itself is left for the emptiness test below.
    if (!smart_art_parts) warnings.emplace_back("docx: a SmartArt diagram without its part writers can't be written; left out");
  }
  // Covers all the branches: no source for the graphic, kept markup that could not be written, or
  // a diagram that gave no frame.
  if (frame.empty()) return false;
  drawing_run_open(w, props);
  const std::string id = fresh_drawing_id();
  const std::string name = name_of(g->float_, (graphic.kind == doc::GraphicKind::Diagram ? "Diagram " : "Chart ") + id);
  drawing_open(w, g->float_, g->w, g->h, id, name, g->alt);
  // Written by hand because the frame already brings its own a:graphic, which graphic_open would
  // open a second time.
  w.empty("wp:cNvGraphicFramePr");
  w.raw(frame);
  drawing_run_close(w, g->float_, props);
  return true;
}

}  // namespace brivel::docx::write
