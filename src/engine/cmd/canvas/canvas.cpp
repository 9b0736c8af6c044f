// Drawing canvases: the five commands and add_member.

#include "engine/cmd/canvas/canvas.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace brivel::engine::cmd::canvas {
namespace {

using Group = doc::InlineObject::Group;

constexpr std::string_view SELECT_CANVAS = "select a drawing canvas first";
constexpr std::string_view CANVAS_GROUP = "Shape Format › Drawing Canvas";
constexpr size_t MAX_MEMBERS = 1000;
// Lengths are in points. A frame keeps at least 9 on each side, whereas a member may shrink to 1.
constexpr float MIN_FRAME = 9;
constexpr float MAX_SIDE = 4000;
constexpr float MIN_MEMBER = 1;
constexpr float MAX_OFFSET = 4000;
constexpr uint64_t ANCHOR_LEN = 3;

// std::clamp would let a NaN through, so values that aren't finite become 0 before the limits
// apply: a NaN member side ends as 1, a NaN offset as 0.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0; }
float frame_side(float v) { return std::clamp(finite_or_zero(v), MIN_FRAME, MAX_SIDE); }
float member_side(float v) { return std::clamp(finite_or_zero(v), MIN_MEMBER, MAX_SIDE); }
float offset(float v) { return std::clamp(finite_or_zero(v), -MAX_OFFSET, MAX_OFFSET); }

// A returned text is the reason the command is unavailable; nullopt means it may run. Stories
// outside the body are refused only when their part is a text box.
std::optional<std::string_view> not_in_text_box(const Session& session) {
  const doc::StoryRef story = session.sel.focus.story;
  if (!story.is_body()) {
    auto it = session.doc.parts.find(story.id);
    if (it != session.doc.parts.end() && it->second.kind == doc::PartKind::TextBox)
      return "a drawing canvas can't go inside a text box";
  }
  return std::nullopt;
}

bool is_canvas(const doc::InlineObject& object) {
  const auto* g = std::get_if<Group>(&object.value);
  return g && g->canvas;
}

std::optional<std::string_view> has_canvas(const Session& session) {
  auto sel = objects::object_selection(session);
  if (sel && is_canvas(*sel->second)) return std::nullopt;
  return SELECT_CANVAS;
}

// Makes the same test as has_canvas but reports a CmdError, so a handler doesn't depend on that
// check having run before it.
[[nodiscard]] CmdResult<doc::Pos> canvas_pos(const Session& session) {
  auto sel = objects::object_selection(session);
  if (!sel || !is_canvas(*sel->second)) return std::unexpected(CmdError::not_available(std::string(SELECT_CANVAS)));
  return sel->first;
}

// w and h of a member with a box.
std::pair<float*, float*> member_box(doc::InlineObject& object) {
  // The pointers lead into the object itself, so callers resize it by writing through them. Both
  // are null or neither is, which is why callers test only the first.
  return std::visit(
      [](auto& k) -> std::pair<float*, float*> {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, doc::InlineObject::Image> || std::is_same_v<K, doc::InlineObject::Graphic> ||
                      std::is_same_v<K, doc::InlineObject::Shape> || std::is_same_v<K, Group>)
          return {&k.w, &k.h};
        else
          return {nullptr, nullptr};
      },
      object.value);
}

// A nested canvas shows its members at their own size too.
void follow_frame(doc::InlineObject& object) {
  // Setting the inner size to the frame's keeps the inner scale at 1. A plain group is left alone,
  // so its ch_w and ch_h stay while its frame changes.
  if (auto* g = std::get_if<Group>(&object.value); g && g->canvas) {
    g->ch_w = g->w;
    g->ch_h = g->h;
  }
}

struct Bounds {
  float x0, y0, x1, y1;
};

// The smallest box around all members, in canvas coordinates, or nothing when there is no object
// among them. Members at (10, 20) sized 30 x 40 and at (-5, 50) sized 10 x 10 give x from -5 to 40
// and y from 20 to 60.
std::optional<Bounds> bounds(const Group& canvas) {
  std::optional<Bounds> out;
  for (const doc::GroupChild& child : canvas.children) {
    if (!objects::is_object(*child.obj)) continue;
    auto [w, h] = objects::obj_size(*child.obj);
    const float x = finite_or_zero(child.x), y = finite_or_zero(child.y);
    const float x1 = x + finite_or_zero(w), y1 = y + finite_or_zero(h);
    if (!out) {
      // The first member sets the box, so the canvas's own corner at (0, 0) isn't counted as part
      // of the drawing.
      out = Bounds{x, y, x1, y1};
      continue;
    }
    out->x0 = std::min(out->x0, x);
    out->y0 = std::min(out->y0, y);
    out->x1 = std::max(out->x1, x1);
    out->y1 = std::max(out->y1, y1);
  }
  return out;
}

// Writes frame and inner size together; they have to stay equal for members to show at their own
// size.
void set_frame(Group& canvas, float w, float h) {
  canvas.w = canvas.ch_w = frame_side(w);
  canvas.h = canvas.ch_h = frame_side(h);
}

json::Value result(const doc::InlineObject& object) {
  return json::Value::object({{"object", json::to_value(object)}});
}

// Opens the canvas at pos for change, applies `edit` and stamps the
// paragraph.
template <typename F>
[[nodiscard]] CmdResult<json::Value> edit_canvas(Session& session, const doc::Pos& pos, F&& edit) {
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::failed(para.error().to_string()));
  auto hit = (*para)->object_at_mut(pos.off);
  if (!hit) return std::unexpected(CmdError::failed("object vanished"));
  auto* canvas = std::get_if<Group>(&hit->first->value);
  if (!canvas || !canvas->canvas) return std::unexpected(CmdError::not_available(std::string(SELECT_CANVAS)));
  // A failing edit returns here, before the paragraph gets its new revision, so an edit must make
  // its checks before it changes the canvas.
  TRY(edit(*canvas));
  (*para)->rev = doc::para::next_rev();
  return result(*hit->first);
}

std::optional<doc::Rgb> colour_param(const json::Value& params, std::string_view key) {
  auto text = p::str(params, key);
  if (!text) return std::nullopt;
  return doc::Rgb::parse(*text);
}

[[nodiscard]] CmdResult<json::Value> insert_canvas(Session& session, const json::Value& params) {
  // A missing, non-numeric or non-finite side takes the default, but a finite one out of range is
  // clamped: 5 becomes 9 and 10000 becomes 4000.
  auto side = [&](std::string_view key, float fallback) {
    const json::Value* v = p::get(params, key);
    if (!v || !v->is_number()) return fallback;
    const auto f = static_cast<float>(*v->as_f64());
    return std::isfinite(f) ? frame_side(f) : fallback;
  };
  const float w = side("width", 432);
  const float h = side("height", 216);
  const auto fill = colour_param(params, "fill");
  const auto outline = colour_param(params, "outline");

  // Read while the selection still stands, since the next step deletes it.
  const doc::CharProps props = inserted_props(session);
  doc::Pos at = TRY(delete_for_insert(session));
  Group canvas;
  canvas.w = canvas.ch_w = w;
  canvas.h = canvas.ch_h = h;
  canvas.canvas = doc::CanvasStyle{fill, outline, 0.75F};
  auto after = session.doc.insert_object(at, doc::InlineObject(std::move(canvas)), props);
  if (!after) return std::unexpected(CmdError::failed(after.error().to_string()));
  // The selection spans just the new object, which is how the other canvas commands and add_member
  // find it.
  session.sel = Selection{at, *after};
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> fit(Session& session, const json::Value&) {
  const doc::Pos pos = TRY(canvas_pos(session));
  // With the drawing's box from (-5, 20) to (40, 60), every member moves by (+5, -20) and the
  // frame becomes 45 x 40. A canvas without objects keeps its size, and a drawing narrower than 9
  // still gets a frame of 9.
  return edit_canvas(session, pos, [](Group& canvas) -> CmdResult<void> {
    float w = canvas.w, h = canvas.h;
    if (auto b = bounds(canvas)) {
      for (doc::GroupChild& child : canvas.children) {
        child.x = offset(child.x - b->x0);
        child.y = offset(child.y - b->y0);
      }
      w = b->x1 - b->x0;
      h = b->y1 - b->y0;
    }
    set_frame(canvas, w, h);
    return {};
  });
}

[[nodiscard]] CmdResult<json::Value> expand(Session& session, const json::Value& params) {
  const float by = std::clamp(p::f32(params, "by").value_or(36), 0.0F, MAX_SIDE);
  const doc::Pos pos = TRY(canvas_pos(session));
  return edit_canvas(session, pos, [by](Group& canvas) -> CmdResult<void> {
    auto b = bounds(canvas);
    // A canvas 100 wide grown by 36 would be 136, but a member reaching to 150 makes it 150. A
    // negative `by` was raised to 0 above, so it can't shrink the frame.
    const float w = std::max(canvas.w + by, b ? b->x1 : 0.0F);
    const float h = std::max(canvas.h + by, b ? b->y1 : 0.0F);
    set_frame(canvas, w, h);
    return {};
  });
}

[[nodiscard]] CmdResult<json::Value> scale(Session& session, const json::Value& params) {
  const float factor = TRY(p::req_f32(params, "factor"));
  // Written as a negated range so that NaN, for which both comparisons are false, is rejected as
  // well.
  if (!(factor >= 0.1F && factor <= 10.0F))
    return std::unexpected(CmdError::bad_params("`factor` must be between 0.1 and 10"));
  const doc::Pos pos = TRY(canvas_pos(session));
  return edit_canvas(session, pos, [factor](Group& canvas) -> CmdResult<void> {
    // Offsets and sizes take the same factor, so the layout keeps its proportions about the
    // top-left corner until a limit is hit. With factor 2, a member at x 10 and 30 wide moves to
    // 20 and becomes 60 wide. A member without a box only moves.
    for (doc::GroupChild& child : canvas.children) {
      child.x = offset(child.x * factor);
      child.y = offset(child.y * factor);
      auto [w, h] = member_box(*child.obj);
      if (!w) continue;
      *w = member_side(*w * factor);
      *h = member_side(*h * factor);
      follow_frame(*child.obj);
    }
    set_frame(canvas, canvas.w * factor, canvas.h * factor);
    return {};
  });
}

// JSON has no form for NaN or infinity, so such a value is listed as null.
json::Value number_or_null(float v) { return std::isfinite(v) ? json::Value(static_cast<double>(v)) : json::Value(); }

[[nodiscard]] CmdResult<json::Value> member(Session& session, const json::Value& params) {
  const doc::Pos pos = TRY(canvas_pos(session));
  const auto index = p::u64(params, "index");
  if (!index) {
    // Only a listing: nothing changes, so no undo step is left.
    auto sel = objects::object_selection(session);
    if (!sel || !is_canvas(*sel->second)) return std::unexpected(CmdError::not_available(std::string(SELECT_CANVAS)));
    json::Value list = json::Value::array();
    const auto& canvas = std::get<Group>(sel->second->value);
    for (size_t i = 0; i < canvas.children.size(); ++i) {
      const doc::GroupChild& child = canvas.children[i];
      auto [w, h] = objects::obj_size(*child.obj);
      list.push(json::Value::object({{"index", json::Value(static_cast<uint64_t>(i))},
                                     {"x", number_or_null(child.x)},
                                     {"y", number_or_null(child.y)},
                                     {"width", number_or_null(w)},
                                     {"height", number_or_null(h)}}));
    }
    session.unchanged = true;
    return json::Value::object({{"members", std::move(list)}});
  }
  const auto x = p::f32(params, "x");
  const auto y = p::f32(params, "y");
  const auto width = p::f32(params, "width");
  const auto height = p::f32(params, "height");
  const bool remove = p::boolean(params, "delete").value_or(false);
  // `delete` wins over the other parameters, and whatever is omitted keeps its value. The index is
  // checked before any change, which also covers an empty canvas.
  return edit_canvas(session, pos, [&](Group& canvas) -> CmdResult<void> {
    if (*index >= canvas.children.size())
      return std::unexpected(
          CmdError::bad_params(fmt::format("no member {} (the canvas has {})", *index, canvas.children.size())));
    if (remove) {
      // The members behind the removed one move down by one, so indexes listed earlier no longer
      // fit them.
      canvas.children.erase(canvas.children.begin() + static_cast<std::ptrdiff_t>(*index));
    } else {
      doc::GroupChild& child = canvas.children[*index];
      if (x) child.x = offset(*x);
      if (y) child.y = offset(*y);
      auto [w, h] = member_box(*child.obj);
      // An omitted side also passes through member_side, so a stored size outside the limits is
      // brought into range here.
      if (w) {
        *w = member_side(width.value_or(*w));
        *h = member_side(height.value_or(*h));
        follow_frame(*child.obj);
      }
    }
    // The frame doesn't follow the members here; this only puts its own size within the limits and
    // sets the inner size to match.
    set_frame(canvas, canvas.w, canvas.h);
    return {};
  });
}

// Inserting needs only a place outside text boxes, while the other four commands need a selected
// canvas.
const std::array<CommandSpec, 5> SPECS = {{
    {"insert.canvas", "Drawing Canvas", "Insert › Illustrations", "",
     R"~({"width"?: pt (default 432 = 6"), "height"?: pt (default 216 = 3"), "fill"?: "RRGGBB", "outline"?: "RRGGBB"}  (in line with text at the caret; it stays selected, so the next Pictures, Shapes or Text Box goes inside it))~",
     not_in_text_box, insert_canvas, true, RECORDED},
    {"canvas.fit", "Fit", CANVAS_GROUP, "",
     R"~({}  (shrinks the selected canvas's frame to its drawing: the members move to its top-left corner))~",
     has_canvas, fit, true, outside(Untracked::Objects)},
    {"canvas.expand", "Expand", CANVAS_GROUP, "",
     R"~({"by"?: pt (default 36)}  (grows the frame right and down; at least enough to show every member))~",
     has_canvas, expand, true, outside(Untracked::Objects)},
    {"canvas.scale", "Scale Drawing", CANVAS_GROUP, "",
     R"~({"factor": number (0.1–10)}  (scales the frame and every member together))~", has_canvas, scale, true, outside(Untracked::Objects)},
    {"canvas.member", "Canvas Member", CANVAS_GROUP, "",
     R"~({"index": n, "x"?: pt, "y"?: pt, "width"?: pt, "height"?: pt, "delete"?: bool}  (moves, resizes or removes member `index` of the selected canvas; x/y from the canvas's top-left; with no change, returns the members))~",
     has_canvas, member, true, outside(Untracked::Objects)},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// An empty optional isn't a failure: it says that no canvas is selected and nothing was changed,
// so the caller has to place the object itself. Otherwise the result is the new member's index.
[[nodiscard]] CmdResult<std::optional<uint64_t>> add_member(Session& session, doc::InlineObject object) {
  auto sel = objects::object_selection(session);
  if (!sel || !is_canvas(*sel->second)) return std::optional<uint64_t>{};
  // Copied out because edit_canvas finds the object anew through the position; the pointer in
  // `sel` isn't used once the document is opened for change.
  const doc::Pos pos = sel->first;
  if (std::get<Group>(sel->second->value).children.size() >= MAX_MEMBERS)
    return std::unexpected(CmdError::failed("the drawing canvas is full"));
  // The edit below writes through member_box's pointers without testing them, so is_object must
  // accept only kinds that have a box there.
  if (!objects::is_object(object)) return std::unexpected(CmdError::bad_params("not a picture or shape"));

  uint64_t n = 0;
  TRY(edit_canvas(session, pos, [&](Group& canvas) -> CmdResult<void> {
    const float cw = canvas.w, ch = canvas.h;
    auto [pw, ph] = member_box(object);
    const float w0 = *pw, h0 = *ph;
    // Shrinks the object to fit and keeps its proportions, but never enlarges it. In a canvas of
    // 432 x 216, a picture of 864 x 216 gets k = 0.5 and becomes 432 x 108. The inner max avoids a
    // division by zero.
    const float k = std::min({1.0F, cw / std::max(w0, 1.0F), ch / std::max(h0, 1.0F)});
    const float w = std::max(k * w0, 1.0F), h = std::max(k * h0, 1.0F);
    *pw = w;
    *ph = h;
    // Members do not float: their place is their offset. The alternative
    // text an insert command gave the object stays with it.
    std::visit(
        [](auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          // Chosen by the presence of the field rather than by type, so kinds without float_
          // compile too and are left untouched.
          if constexpr (requires { kind.float_; }) {
            doc::para::AltText alt = std::move(kind.float_.alt);
            kind.float_ = doc::Float{};
            kind.float_.alt = std::move(alt);
          }
          (void)sizeof(K);
        },
        object.value);
    // Read before the append, when the count equals the index the new member will get.
    n = canvas.children.size();
    // New members are centred and then stepped 12 points right and down so that they don't hide
    // each other, starting over after six. The third member (n = 2), 100 wide in a canvas of 432,
    // lands at 24 + 166 = 190. The outer min keeps it inside the frame, so one as wide as the
    // canvas sits at 0.
    const float step = 12.0F * static_cast<float>(n % 6);
    const float x = std::min(std::max(cw - w, 0.0F), std::max(step + (cw - w) / 2, 0.0F));
    const float y = std::min(std::max(ch - h, 0.0F), std::max(step + (ch - h) / 2, 0.0F));
    canvas.children.emplace_back(x, y, std::move(object));
    set_frame(canvas, canvas.w, canvas.h);
    return {};
  }));
  // edit_canvas stamps only the paragraph, so the session's change count and dirty flag are raised
  // here, and only after the edit succeeded.
  ++session.changes;
  session.dirty = true;
  return std::optional<uint64_t>{n};
}

}  // namespace brivel::engine::cmd::canvas
