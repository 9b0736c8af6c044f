// The lasso (picking objects by a loop of page points, then moving,
// deleting or recolouring them) and the eraser.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/draw/draw_state.h"
#include "engine/cmd/draw/ink.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brivel::engine::cmd::draw {
namespace {

using Shape = doc::InlineObject::Shape;
using ink_shape::InkPoint;

// A loop is tested with about this many of its points, a drawing with
// about this many of its own.
constexpr size_t LOOP_POINTS = 512;
constexpr size_t SAMPLES = 64;
constexpr float STEP_LIMIT = 10000.0F;
// Offsets after a move stay within this many points, as every step of an
// object's placement does, so that repeated moves cannot carry it away.
constexpr float OFFSET_LIMIT = 4000.0F;
// The number of text offsets one object takes up. delete_object removes this many from the
// object's position and pulls selection ends back by the same amount, so both uses must stay in
// step.
constexpr uint64_t ANCHOR_LEN = 3;

constexpr std::string_view NOTHING_LASSOED = "nothing is selected with the lasso";

// A loop of page points and its vertical extent: a point above or below it
// crosses no edge, and one right of every vertex crosses none either.
class Loop {
 public:
  // Needs at least one point, since the extent starts from the first; lasso_pick refuses loops of
  // fewer than three before it builds one. The argument has been moved from by then, so the body
  // reads m_points.
  explicit Loop(std::vector<InkPoint> points) : m_points(std::move(points)) {
    m_top = m_bottom = m_points[0][1];
    m_right = m_points[0][0];
    for (const InkPoint& p : m_points) {
      m_top = std::min(m_top, p[1]);
      m_bottom = std::max(m_bottom, p[1]);
      m_right = std::max(m_right, p[0]);
    }
  }

  // The even-odd rule: an odd number of edges crosses the ray toward +x.
  bool inside(float px, float py) const {
    // At the bottom edge no vertex lies beyond py, so the full test would find no crossing there
    // either. The margin of 1 on the right leaves points close to that edge to the full test.
    if (py < m_top || py >= m_bottom || px > m_right + 1) return false;
    const size_t n = m_points.size();
    bool in = false;
    // j trails i and starts at the last point, so the edge from the last point back to the first
    // is tested too and the loop need not repeat its first point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const float xi = m_points[i][0];
      const float yi = m_points[i][1];
      const float xj = m_points[j][0];
      const float yj = m_points[j][1];
      // A vertex exactly at py counts as not beyond it, so a ray through a shared vertex is not
      // counted twice, and yj - yi cannot be zero once the first test has passed. In the square
      // (0,0), (10,0), (10,10), (0,10), the point (5,5) crosses only the edge at x = 10 and is
      // inside.
      if ((yi > py) != (yj > py) && px < xi + (py - yi) * (xj - xi) / (yj - yi)) in = !in;
    }
    return in;
  }

 private:
  std::vector<InkPoint> m_points;
  float m_top = 0;
  float m_bottom = 0;
  float m_right = 0;
};

size_t ceil_div(size_t a, size_t b) { return (a + b - 1) / b; }

// Points into the object itself, so a write through the result changes the object, and the pointer
// holds only while the object keeps its value. Null means a kind that has no float placement.
doc::Float* placement(doc::InlineObject& object) {
  return std::visit(
      [](auto& k) -> doc::Float* {
        using K = std::remove_cvref_t<decltype(k)>;
        // The test is made at compile time, so kinds without a float_ member still compile in this
        // visitor.
        if constexpr (std::is_same_v<K, doc::InlineObject::Image> || std::is_same_v<K, doc::InlineObject::Graphic> ||
                      std::is_same_v<K, Shape> || std::is_same_v<K, doc::InlineObject::Group>)
          return &k.float_;
        else
          return nullptr;
      },
      object.value);
}

// At least 60 % of the drawing's sampled points, as drawn on the page, lie
// inside the loop.
bool ink_inside(const Loop& loop, const doc::Freeform& ink, const layout::page::Object& item) {
  const geom::Rect& r = item.rect;
  // The paths are placed in the item's rect first; its flips and its turn are applied to each
  // sampled point further down.
  const auto paths = ink.placed(r.x, r.y, r.w, r.h);
  size_t count = 0;
  for (const auto& path : paths) count += path.first.size();
  if (count == 0) return false;
  // Rounding the step up keeps the samples at SAMPLES or fewer: 65 points give a step of 2 and 33
  // samples.
  const size_t step = count <= SAMPLES ? 1 : ceil_div(count, SAMPLES);
  float theta = 0;
  const float rot = item.spin.degrees;
  if (std::isfinite(rot)) {
    // fmod keeps the sign, so -450 becomes -90 and then 270. A tiny negative angle can round to
    // exactly 360 after the addition; the range test below then leaves theta at 0, as it also
    // stays for a rotation that is not finite.
    float m = std::fmod(rot, 360.0F);
    if (m < 0) m += 360.0F;
    if (m >= 0 && m < 360.0F) theta = m * std::numbers::pi_v<float> / 180.0F;
  }
  const float fh = item.spin.flip_h ? -1.0F : 1.0F;
  const float fv = item.spin.flip_v ? -1.0F : 1.0F;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float cx = r.x + r.w / 2;
  const float cy = r.y + r.h / 2;
  size_t taken = 0;
  size_t in = 0;
  size_t k = 0;
  for (const auto& path : paths) {
    for (const doc::FreePoint& p : path.first) {
      // k runs on across the paths instead of starting again for each, so many short strokes are
      // thinned at the same rate as one long stroke.
      if (k++ % step != 0) continue;
      const float dx = p[0] - cx;
      const float dy = p[1] - cy;
      // The flips act first, in the drawing's own axes, and the turn about the centre follows. At
      // 90 degrees a point 10 to the right of the centre lands at cy + 10, and with flip_h set at
      // cy - 10.
      const float x = cx + fh * c * dx - fv * s * dy;
      const float y = cy + fh * s * dx + fv * c * dy;
      ++taken;
      if (loop.inside(x, y)) ++in;
    }
  }
  // The share is compared in whole numbers: of 64 samples 39 are enough (390 against 384) and 38
  // are not (380).
  return taken > 0 && in * 10 >= taken * 6;
}

// Replaces the stored selection only at the end, so each error return here leaves the former one
// in place. A loop that catches nothing is no error but clears the selection.
[[nodiscard]] CmdResult<json::Value> lasso_pick(Session& session, const json::Value& params) {
  const LaidPage laid = TRY(page_param(session, params));
  std::vector<InkPoint> given = TRY(points_param(params, laid.max_x, laid.max_y));
  if (given.size() > LOOP_POINTS) {
    // Keeps every k-th point: 1000 points give k = 2 and 500 kept, and 513 give 257. Thinning
    // therefore cannot bring a long loop below the three points required next.
    const size_t k = ceil_div(given.size(), LOOP_POINTS);
    std::vector<InkPoint> thinned;
    for (size_t i = 0; i < given.size(); i += k) thinned.push_back(given[i]);
    given = std::move(thinned);
  }
  if (given.size() < 3) return std::unexpected(CmdError::bad_params("a lasso loop needs at least three points"));
  const Loop loop(std::move(given));

  std::vector<doc::Pos> picked;
  const bool hide_ink = session.view.hide_ink;
  for (const layout::page::Placed& placed : laid.layout->pages[laid.page].items) {
    const auto* item = layout::page::item_as<layout::page::Object>(placed);
    if (!item) continue;
    // The layout item only says where its object stands in the document, so the object is looked
    // up again and the item skipped if nothing is found there.
    const doc::Paragraph* para = session.doc.para(item->story, item->path);
    auto hit = para ? para->object_at(item->offset) : std::nullopt;
    if (!hit) continue;
    const doc::InlineObject& object = *hit->first;
    bool chosen = false;
    // Ink is judged by its sampled points and other objects by the centre of their box. Ink is
    // tested first so that hidden ink is passed over instead of falling through to the centre
    // test.
    if (const doc::Freeform* ink = ink_of(object)) {
      chosen = !hide_ink && ink_inside(loop, *ink, *item);
    } else if (objects::is_object(object)) {
      chosen = loop.inside(item->rect.x + item->rect.w / 2, item->rect.y + item->rect.h / 2);
    }
    if (!chosen) continue;
    doc::Pos pos{item->story, item->path, item->offset};
    // An object with more than one item on the page is listed once, or later commands would act on
    // it twice.
    if (std::find(picked.begin(), picked.end(), pos) == picked.end()) picked.push_back(std::move(pos));
  }

  json::Value selected = json::Value::array();
  // The reply and the count are taken before picked is moved into the selection below.
  for (const doc::Pos& pos : picked) selected.push(pos_json(pos));
  const size_t count = picked.size();
  DrawState& draw = session.view.draw;
  if (picked.empty()) draw.lasso_selection.reset();
  else draw.lasso_selection = LassoSelection{std::move(picked), laid.page, session.changes};
  return json::Value::object(
      {{"page", json::Value(laid.page)}, {"count", json::Value(count)}, {"selected", std::move(selected)}});
}

// The object at a lassoed position, in its paragraph opened for writing.
[[nodiscard]] CmdResult<std::pair<doc::Paragraph*, doc::InlineObject*>> lassoed(Session& session,
                                                                                 const doc::Pos& pos) {
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  auto hit = (*para)->object_at_mut(pos.off);
  // Finding no object at the offset is not an error: the pointer comes back null and the callers
  // skip that position.
  return std::pair{*para, hit ? hit->first : nullptr};
}

}  // namespace

bool lasso_valid(const Session& session) {
  const std::optional<LassoSelection>& lasso = session.view.draw.lasso_selection;
  return lasso && lasso->stamp == session.changes && !lasso->positions.empty();
}

// Lets the selection outlive the change made by the calling command. It becomes valid again only
// when session.changes has gone up by exactly one; until then lasso_valid refuses it.
void refresh_lasso(Session& session) {
  if (auto& lasso = session.view.draw.lasso_selection) lasso->stamp = session.changes + 1;
}

CmdResult<void> delete_object(Session& session, const doc::Pos& pos) {
  doc::Pos after = pos;
  after.off += ANCHOR_LEN;
  if (auto r = session.doc.delete_range(pos, after); !r) return std::unexpected(CmdError::from(r.error()));
  // Ends behind the object in the same paragraph move back, but not past its place: with the
  // object at 10, an end at 20 goes to 17 and one at 12 to 10. The inner min keeps the unsigned
  // subtraction from wrapping for ends below 3.
  for (doc::Pos* end : {&session.sel.anchor, &session.sel.focus}) {
    if (end->story == pos.story && end->path == pos.path && end->off > pos.off)
      end->off = std::max(end->off - std::min(end->off, ANCHOR_LEN), pos.off);
  }
  return {};
}

CmdResult<json::Value> lasso(Session& session, const json::Value& params) {
  // Clearing wins over points given in the same call. With neither, the call only switches the
  // drawing mode and leaves a stored selection alone.
  if (p::boolean(params, "clear") == true) {
    session.view.draw.lasso_selection.reset();
    return json::Value::object({{"selected", json::Value::array()}, {"count", json::Value(0)}});
  }
  if (p::get(params, "points")) return lasso_pick(session, params);
  session.view.draw.mode = DrawMode{DrawMode::Kind::Lasso};
  return session.view.draw.to_value();
}

CmdResult<json::Value> lasso_move(Session& session, const json::Value& params) {
  if (!lasso_valid(session)) return std::unexpected(CmdError::failed(std::string(NOTHING_LASSOED)));
  const float dx = std::clamp(TRY(p::req_f32(params, "dx")), -STEP_LIMIT, STEP_LIMIT);
  const float dy = std::clamp(TRY(p::req_f32(params, "dy")), -STEP_LIMIT, STEP_LIMIT);
  size_t moved = 0;
  const std::vector<doc::Pos> positions = session.view.draw.lasso_selection->positions;
  for (const doc::Pos& pos : positions) {
    const auto [para, object] = TRY(lassoed(session, pos));
    if (!object || !objects::is_object(*object)) continue;
    doc::Float* f = placement(*object);
    // An inline object stands in the text, so it is skipped and not counted as moved.
    if (!f || f->wrap == doc::Wrap::Inline) continue;
    // Each axis is handled by itself: one with an alignment set keeps its offset while the other
    // still moves. An x of 3990 moved by 50 stops at 4000.
    if (!f->h_align) f->x = std::clamp(f->x + dx, -OFFSET_LIMIT, OFFSET_LIMIT);
    if (!f->v_align) f->y = std::clamp(f->y + dy, -OFFSET_LIMIT, OFFSET_LIMIT);
    // The object was changed through a pointer into the paragraph, so the paragraph's rev has to
    // be renewed by hand.
    para->rev = doc::para::next_rev();
    ++moved;
  }
  if (moved == 0) return std::unexpected(CmdError::failed("nothing selected can be moved"));
  refresh_lasso(session);
  return json::Value::object({{"moved", json::Value(moved)}});
}

CmdResult<json::Value> lasso_delete(Session& session, const json::Value&) {
  if (!lasso_valid(session)) return std::unexpected(CmdError::failed(std::string(NOTHING_LASSOED)));
  std::vector<doc::Pos> positions = session.view.draw.lasso_selection->positions;
  // Dropped whatever happens below.
  session.view.draw.lasso_selection.reset();
  // The backward walk below relies on this order, and unique on equal positions being neighbours.
  // With objects at 5 and 20 in one paragraph, deleting the first one first would move the other
  // to 17.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  size_t deleted = 0;
  // From the last, so that no deletion shifts a position still to come.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    const doc::Paragraph* para = session.doc.para(it->story, it->path);
    // delete_object removes a fixed length without looking at what is there, so a position that no
    // longer holds an object must not reach it.
    if (!para || !para->object_at(it->off)) continue;
    TRY(delete_object(session, *it));
    ++deleted;
  }
  if (deleted == 0) return std::unexpected(CmdError::failed("nothing selected to delete"));
  return json::Value::object({{"deleted", json::Value(deleted)}});
}

CmdResult<json::Value> lasso_color(Session& session, const json::Value& params) {
  if (!lasso_valid(session)) return std::unexpected(CmdError::failed(std::string(NOTHING_LASSOED)));
  const std::string_view text = TRY(p::req_str(params, "color"));
  // Parsed before the loop, so a malformed colour is refused with the document unchanged.
  const std::optional<doc::Rgb> color = doc::Rgb::parse(text);
  if (!color) return std::unexpected(CmdError::bad_params("`color` is RRGGBB"));
  size_t recolored = 0;
  const std::vector<doc::Pos> positions = session.view.draw.lasso_selection->positions;
  for (const doc::Pos& pos : positions) {
    const auto [para, object] = TRY(lassoed(session, pos));
    // Only the Shape kind is recoloured here; other lassoed objects are skipped and left out of
    // the count.
    auto* shape = object ? std::get_if<Shape>(&object->value) : nullptr;
    if (!shape) continue;
    shape->stroke = *color;
    para->rev = doc::para::next_rev();
    ++recolored;
  }
  if (recolored == 0) return std::unexpected(CmdError::failed("nothing selected has an outline to recolour"));
  refresh_lasso(session);
  return json::Value::object({{"recolored", json::Value(recolored)}, {"color", json::Value(color->hex())}});
}

CmdResult<json::Value> erase(Session& session, const json::Value& params) {
  const LaidPage laid = TRY(page_param(session, params));
  const float x = TRY(p::req_f32(params, "x"));
  const float y = TRY(p::req_f32(params, "y"));
  const std::optional<doc::Pos> hit = ink_at(session, laid.page, x, y);
  if (!hit) return std::unexpected(CmdError::failed("no ink stroke there"));
  // Takes away the whole object that ink_at found, in the same way as lasso_delete. The reply
  // gives the position it had before the deletion.
  TRY(delete_object(session, *hit));
  return json::Value::object({{"erased", pos_json(*hit)}});
}

}  // namespace brivel::engine::cmd::draw
