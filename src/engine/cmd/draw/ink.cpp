// Ink strokes: reading page points, drawing a stroke, anchoring it in the
// text it was drawn over, finding ink on laid-out pages, the eraser's hit
// test and the drawing order.

#include "engine/cmd/draw/ink.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/draw/draw_state.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace brivel::engine::cmd::draw {
namespace {

using Shape = doc::InlineObject::Shape;

constexpr size_t POINTS_READ = 5000;
// Bounds the y of a stroke's points on a very tall page; the page width has no such cap.
constexpr float PAGE_HEIGHT_LIMIT = 100000.0F;
// Checked for each page by itself, before a new stroke goes in.
constexpr size_t STROKES_PER_PAGE = 2000;
// Pen widths in points; a new stroke's width is clamped between these two before its box is
// computed.
constexpr float LEAST_WIDTH = 0.25F;
constexpr float MOST_WIDTH = 72.0F;
// The eraser reaches this far beyond half the pen's width, points.
constexpr float HIT_SLACK = 3.0F;
// Used when the stored width is not finite; it equals the reach of a 1 point pen, 0.5 + 3.
constexpr float UNKNOWN_TOLERANCE = 3.5F;
// How far the insertion of one object moves the text offsets behind it.
constexpr uint64_t ANCHOR_LEN = 3;

// The check comes after the narrowing because a finite double such as 1e300 does not fit a float.
std::optional<float> finite_f32(const json::Value& v) {
  auto d = v.as_f64();
  if (!d) return std::nullopt;
  const auto f = static_cast<float>(*d);
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

// Looks objects up by anchor offset, remembering the last paragraph's
// anchors: the items of one paragraph's floats follow each other on a page,
// and a page may hold thousands of strokes in a few paragraphs.
class AnchorLookup {
 public:
  explicit AnchorLookup(const doc::Document& document) : m_doc(document) {}

  // The object anchored exactly at `off`, or null. The offsets are read again only when the
  // paragraph pointer changes, so the document must not be edited while a lookup is in use.
  const doc::InlineObject* at(const doc::StoryRef& story, const doc::Path& path, uint64_t off) {
    const doc::Paragraph* para = m_doc.para(story, path);
    if (!para) return nullptr;
    if (para != m_para) {
      m_para = para;
      m_offsets = para->object_offsets();
    }
    // Needs ascending offsets that run parallel to para->objects. With offsets 0, 3 and 10,
    // looking for 3 gives objects[1], while looking for 5 stops at 10 and is refused.
    const auto it = std::lower_bound(m_offsets.begin(), m_offsets.end(), off);
    if (it == m_offsets.end() || *it != off) return nullptr;
    const auto n = static_cast<size_t>(it - m_offsets.begin());
    return n < para->objects.size() ? &para->objects[n] : nullptr;
  }

 private:
  const doc::Document& m_doc;
  const doc::Paragraph* m_para = nullptr;
  std::vector<uint64_t> m_offsets;
};

// The page's body items that place an anchored object.
template <typename Visit>
void each_object_item(const layout::page::Page& page, Visit&& visit) {
  for (const layout::page::Placed& item : page.items) {
    if (const auto* o = layout::page::item_as<layout::page::Object>(item)) visit(*o);
  }
}

}  // namespace

const doc::Freeform* ink_of(const doc::InlineObject& object) {
  const auto* shape = object.as<Shape>();
  if (!shape || !shape->freeform || !(*shape->freeform)->ink) return nullptr;
  return shape->freeform->get();
}

CmdResult<LaidPage> page_param(Session& session, const json::Value& params) {
  const std::optional<uint64_t> page = p::u64(params, "page");
  if (!page) return std::unexpected(CmdError::bad_params("`page` (0-based) is required"));
  LaidPage out;
  out.holder = session.layout();
  out.layout = out.holder ? out.holder->doc_layout() : nullptr;
  // Without a layout the count is 0, so the check below then refuses every page number.
  const size_t count = out.layout ? out.layout->pages.size() : 0;
  if (*page >= count) return std::unexpected(CmdError::bad_params(fmt::format("no page {}", *page)));
  out.page = static_cast<size_t>(*page);
  const layout::page::Page& on = out.layout->pages[out.page];
  // A size that is not finite becomes 0 and then at least 1, so the upper bounds never fall below
  // the 0 that points_param clamps from; std::clamp requires that.
  const float w = std::isfinite(on.w) ? on.w : 0;
  const float h = std::isfinite(on.h) ? on.h : 0;
  out.max_x = std::max(w, 1.0F);
  out.max_y = std::min(std::max(h, 1.0F), PAGE_HEIGHT_LIMIT);
  return out;
}

CmdResult<std::vector<ink_shape::InkPoint>> points_param(const json::Value& params, float max_x, float max_y) {
  const json::Value* points = p::get(params, "points");
  const json::Array* list = points ? points->as_array() : nullptr;
  if (!list) return std::unexpected(CmdError::bad_params("`points` ([[x, y], …]) is required"));
  std::vector<ink_shape::InkPoint> out;
  // Limits the elements looked at, not the points kept: 6000 elements with 100 unusable among the
  // first 5000 give 4900 points.
  const size_t n = std::min(list->size(), POINTS_READ);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const json::Array* pair = (*list)[i].as_array();
    // A malformed element is skipped without failing the request, and values after the second are
    // ignored.
    if (!pair || pair->size() < 2) continue;
    const std::optional<float> x = finite_f32((*pair)[0]);
    const std::optional<float> y = finite_f32((*pair)[1]);
    if (!x || !y) continue;
    // Points off the page are pulled to its edge, not dropped: x = -5 becomes 0.
    out.push_back({std::clamp(*x, 0.0F, max_x), std::clamp(*y, 0.0F, max_y)});
  }
  return out;
}

uint32_t next_order(const Session& session) {
  uint32_t largest = 0;
  bool any = false;
  for (const auto& block : session.doc.body) {
    doc::edit::each_para(*block, 0, [&](const doc::Paragraph& para) {
      for (const doc::InlineObject& object : para.objects) {
        const doc::Freeform* ink = ink_of(object);
        if (!ink || !ink->order) continue;
        largest = std::max(largest, *ink->order);
        any = true;
      }
    });
  }
  if (!any) return 1;
  // At the maximum the number repeats and does not wrap to 0, which would put the newest stroke
  // first in replay order.
  return largest == std::numeric_limits<uint32_t>::max() ? largest : largest + 1;
}

// A paragraph anchor takes two passes: insert with zero offsets, lay out again, then store the
// distance from where the anchor landed. A page anchor needs no measuring, since its offsets are
// the page coordinates themselves.
CmdResult<doc::Pos> place(Session& session, const LaidPage& laid, doc::InlineObject object, float x, float y,
                          geom::Point anchor) {
  const doc::StoryRef body = doc::StoryRef::body();
  doc::Pos at;
  bool paragraph_frame = false;
  // The paragraph is looked for at `anchor`, while (x, y) is the corner of the box; the two differ
  // for a stroke that runs up or left from its first point.
  if (auto path = objects::anchor_paragraph(session.doc, laid.layout->pages, laid.page, anchor.x, anchor.y, body)) {
    at = doc::Pos{body, std::move(*path), 0};
    paragraph_frame = true;
  } else if (auto line = objects::nearest_line(laid.layout->pages, laid.page, anchor.y, body)) {
    at = std::move(*line);
  } else {
    return std::unexpected(CmdError::bad_params("no text on that page to anchor to"));
  }

  // Only a Shape has its frame and offsets set, here and at the end; another kind of object is
  // inserted as it came.
  if (auto* shape = std::get_if<Shape>(&object.value)) {
    doc::Float& f = shape->float_;
    f.h_rel = paragraph_frame ? doc::Anchor::Column : doc::Anchor::Page;
    f.v_rel = paragraph_frame ? doc::Anchor::Paragraph : doc::Anchor::Page;
    f.x = paragraph_frame ? 0 : x;
    f.y = paragraph_frame ? 0 : y;
  }
  // Under tracking the stroke goes in as an insertion, which Reject All
  // takes away.
  doc::CharProps props;
  if (session.doc.settings.track_changes) props.ins = new_revision(session, doc::RevisionKind::Insert);
  if (auto r = session.doc.insert_object(at, std::move(object), props); !r)
    return std::unexpected(CmdError::from(r.error()));
  // The selection stays on the same text.
  for (doc::Pos* end : {&session.sel.anchor, &session.sel.focus}) {
    // An end exactly at the insertion point stays in front of the object. After an insertion at 0,
    // offset 5 becomes 8 and offset 0 stays.
    if (end->story == at.story && end->path == at.path && end->off > at.off) end->off += ANCHOR_LEN;
  }

  if (paragraph_frame) {
    // Measured against the layout of the document holding the stroke.
    ++session.changes;
    session.dirty = true;
    // Asked for only after the insertion is counted as a change; the layout in `laid` was made
    // before the object existed and cannot tell where it lies.
    const std::shared_ptr<const PageLayout> again = session.layout();
    const layout::page::DocLayout* pages = again ? again->doc_layout() : nullptr;
    auto hit = pages ? pages->object(at, laid.page) : std::nullopt;
    if (!hit) return std::unexpected(CmdError::failed("the stroke isn't laid out"));
    // For a box wanted at x = 150 whose anchor measures 72, the stored offset is 78.
    x -= hit->anchor.x;
    y -= hit->anchor.y;
  }
  // The offsets are written straight into the object, so the paragraph's rev has to be renewed by
  // hand afterwards.
  auto para = session.doc.para_mut(at.story, at.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  if (auto placed = (*para)->object_at_mut(at.off)) {
    if (auto* shape = std::get_if<Shape>(&placed->first->value)) {
      shape->float_.x = x;
      shape->float_.y = y;
    }
  }
  (*para)->rev = doc::para::next_rev();
  return at;
}

// The layout must belong to the document as it is now: items carry only story, path and offset,
// and after an edit these could name another object or none.
std::vector<PlacedInk> ink_on(const Session& session, const layout::page::DocLayout& layout, size_t page) {
  std::vector<PlacedInk> out;
  if (page >= layout.pages.size()) return out;
  AnchorLookup lookup(session.doc);
  each_object_item(layout.pages[page], [&](const layout::page::Object& item) {
    const doc::InlineObject* object = lookup.at(item.story, item.path, item.offset);
    if (!object || !ink_of(*object)) return;
    // A non-null ink_of has already proved that the object is a Shape with a freeform, so neither
    // is checked again.
    const Shape& shape = *object->as<Shape>();
    out.push_back(PlacedInk{doc::Pos{item.story, item.path, item.offset}, item.spin.degrees, item.spin.flip_h,
                            item.spin.flip_v, *shape.freeform, item.rect, shape.stroke, shape.stroke_width});
  });
  return out;
}

// Leaves the ink as it is and carries the point back into the ink's unrotated, unflipped box,
// where the freeform can measure its distance.
std::optional<doc::Pos> ink_at(Session& session, size_t page, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y) || session.view.hide_ink) return std::nullopt;
  const std::shared_ptr<const PageLayout> laid = session.layout();
  const layout::page::DocLayout* pages = laid ? laid->doc_layout() : nullptr;
  if (!pages) return std::nullopt;
  const std::vector<PlacedInk> inks = ink_on(session, *pages, page);
  // Walks backwards so that the ink placed last is tried first.
  for (auto it = inks.rbegin(); it != inks.rend(); ++it) {
    const PlacedInk& ink = *it;
    float theta = 0;
    if (std::isfinite(ink.rot)) {
      // std::fmod keeps the sign, so -90 stays -90 and becomes 270. A tiny negative angle can
      // round to exactly 360 when 360 is added; the range check then leaves theta at 0, which is
      // the same direction.
      float r = std::fmod(ink.rot, 360.0F);
      if (r < 0) r += 360.0F;
      if (r >= 0 && r < 360.0F) theta = r * std::numbers::pi_v<float> / 180.0F;
    }
    const float fh = ink.flip_h ? -1.0F : 1.0F;
    const float fv = ink.flip_v ? -1.0F : 1.0F;
    const float cx = ink.rect.x + ink.rect.w / 2;
    const float cy = ink.rect.y + ink.rect.h / 2;
    const float dx = x - cx;
    const float dy = y - cy;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // The inverse rotation about the box centre, followed by the flips as factors of -1. At 90
    // degrees c is 0 and s is 1, so a point 10 below the centre maps to 10 right of it.
    const float qx = cx + fh * (c * dx + s * dy);
    const float qy = cy + fv * (c * dy - s * dx);
    // A 12 point highlighter is hit up to 6 + 3 = 9 points from its line; a negative width counts
    // as 0 and leaves 3.
    const float tolerance = std::isfinite(ink.stroke_width)
                                ? std::min(MOST_WIDTH, std::max(0.0F, ink.stroke_width)) * 0.5F + HIT_SLACK
                                : UNKNOWN_TOLERANCE;
    // Ink for which no distance comes back is passed over, and the search goes on below it.
    auto d = ink.freeform->distance(ink.rect.x, ink.rect.y, ink.rect.w, ink.rect.h, qx, qy);
    if (d && *d <= tolerance) return ink.pos;
  }
  return std::nullopt;
}

std::vector<std::pair<size_t, PlacedInk>> strokes_in_drawing_order(Session& session) {
  std::vector<std::pair<size_t, PlacedInk>> out;
  if (session.view.hide_ink) return out;
  const std::shared_ptr<const PageLayout> laid = session.layout();
  const layout::page::DocLayout* pages = laid ? laid->doc_layout() : nullptr;
  if (!pages) return out;
  for (size_t page = 0; page < pages->pages.size(); ++page) {
    for (PlacedInk& ink : ink_on(session, *pages, page)) out.emplace_back(page, std::move(ink));
  }
  // Stability matters: strokes with equal or no numbers keep the order they were collected in, by
  // page and then by item.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.second.freeform->order.value_or(0) < b.second.freeform->order.value_or(0);
  });
  return out;
}

// The parameters and the page's stroke count are checked before place() makes the first change to
// the document, so a refused request adds nothing.
CmdResult<json::Value> stroke(Session& session, const json::Value& params) {
  const LaidPage laid = TRY(page_param(session, params));
  const DrawState& draw = session.view.draw;
  // An explicit `tool` wins, then the active pen tool; with select, lasso or eraser active the
  // plain pen draws.
  doc::InkTool tool = draw.mode.kind == DrawMode::Kind::Pen ? draw.mode.tool : doc::InkTool::Pen;
  if (auto name = p::str(params, "tool")) {
    auto parsed = doc::parse_ink_tool(*name);
    if (!parsed) return std::unexpected(CmdError::bad_params("`tool` is pen, pencil or highlighter"));
    tool = *parsed;
  }
  // A copy, so a colour or width in the request holds for this stroke and leaves the tool's
  // settings alone.
  PenSettings settings = settings_of(session.view.draw, tool);
  if (auto text = p::str(params, "color")) {
    auto color = doc::Rgb::parse(*text);
    if (!color) return std::unexpected(CmdError::bad_params("`color` is RRGGBB"));
    settings.color = *color;
  }
  if (auto width = p::f32(params, "width")) settings.width = *width;
  std::vector<ink_shape::InkPoint> points = TRY(points_param(params, laid.max_x, laid.max_y));
  if (points.empty()) return std::unexpected(CmdError::bad_params("`points` has no usable point"));
  // Counts ink from the layout even while Hide Ink is on.
  if (ink_on(session, *laid.layout, laid.page).size() >= STROKES_PER_PAGE)
    return std::unexpected(
        CmdError::failed(fmt::format("page {} already has {} ink strokes", laid.page, STROKES_PER_PAGE)));

  const float width = std::clamp(settings.width, LEAST_WIDTH, MOST_WIDTH);
  float x0 = points[0][0];
  float y0 = points[0][1];
  float x1 = x0;
  float y1 = y0;
  for (const auto& pt : points) {
    x0 = std::min(x0, pt[0]);
    y0 = std::min(y0, pt[1]);
    x1 = std::max(x1, pt[0]);
    y1 = std::max(y1, pt[1]);
  }
  // The box reaches half the pen's width beyond the outermost points, so that the line's thickness
  // fits inside. Points from x = 100 to 160 with width 2 give ox = 99 and bw = 62.
  const float ox = x0 - width / 2;
  const float oy = y0 - width / 2;
  // The floor of 1 keeps a box for a single dot drawn with a thin pen: width 0.25 would otherwise
  // give a box of 0.25.
  const float bw = std::max(x1 - x0 + width, 1.0F);
  const float bh = std::max(y1 - y0 + width, 1.0F);
  const geom::Point anchor{points[0][0], points[0][1]};
  std::vector<doc::FreePoint> relative;
  relative.reserve(points.size());
  // The freeform's points count from the corner of its box, so moving the object later needs no
  // change to them.
  for (const auto& pt : points) relative.push_back({pt[0] - ox, pt[1] - oy});

  doc::Freeform ink = doc::Freeform::ink_stroke(tool, bw, bh, std::move(relative));
  ink.order = next_order(session);
  Shape shape;
  shape.kind = doc::ShapeKind::Freeform;
  shape.w = bw;
  shape.h = bh;
  shape.stroke = settings.color;
  shape.stroke_width = width;
  shape.freeform = Arc<doc::Freeform>(std::move(ink));
  // A highlighter goes behind the text so that its broad stroke does not cover the words.
  shape.float_.wrap = tool == doc::InkTool::Highlighter ? doc::Wrap::BehindText : doc::Wrap::InFrontOfText;
  shape.float_.wrap_text = doc::WrapText::BothSides;
  const doc::Pos pos = TRY(place(session, laid, doc::InlineObject(std::move(shape)), ox, oy, anchor));

  std::optional<std::string_view> shape_name;
  // Conversion finds the stroke by its position, so it has to follow place(). An error in it fails
  // the whole command, while a stroke that resembles no shape just stays ink.
  if (session.view.draw.ink_to_shape && tool != doc::InkTool::Highlighter) shape_name = TRY(convert_at(session, pos));
  // `rect` is the box of the stroke as drawn, in page coordinates, even when a shape has replaced
  // it; `shape` is null when nothing was converted.
  return json::Value::object({
      {"pos", pos_json(pos)},
      {"page", json::Value(laid.page)},
      {"rect", json::Value::array({json::Value(ox), json::Value(oy), json::Value(bw), json::Value(bh)})},
      {"shape", shape_name ? json::Value(*shape_name) : json::Value()},
  });
}

}  // namespace brivel::engine::cmd::draw
