// Grouping floating objects into one group object and taking groups apart
// again, each member kept where it was shown on the page.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "json/codec.h"
#include "layout/page/placed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace brivel::engine::cmd::objects {
namespace {

// Joins the selected floating objects into one group and splits a group into floating objects.
// Both directions go through shown_members, which works the group's own turn and mirroring into
// its members' boxes and spins. Grouping takes boxes from the page layout, flattens groups among
// the picked objects, and stores members relative to a common frame. Ungrouping adds the members'
// boxes to the group's stored offsets. Either way the old anchors are deleted and new objects
// inserted in their place, so what is needed from the old ones is copied first.
constexpr std::string_view KEPT_MEMBERS =
    "this group holds members that can't be taken apart (a group inside it, or more than 1000 members)";

// A NaN or infinite coordinate counts as 0, so that it can't spread through the sums and bounds
// built from it.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0F; }

bool shown_kind(const doc::InlineObject& object) {
  const auto& v = object.value;
  return std::holds_alternative<doc::InlineObject::Image>(v) ||
         std::holds_alternative<doc::InlineObject::Graphic>(v) || std::holds_alternative<doc::InlineObject::Shape>(v);
}

// A group whose members would not all come out of shown_members: groups
// inside it, members of other kinds, or more than 1000 members. Taking it
// apart or into a new group would lose them. Ungrouping passes one whose
// members are all of other kinds, which it then reports as empty.
enum class Use { Group, Ungroup };
// A group with exactly the limit of members passes. Mixed members are refused for both uses,
// members all of other kinds for grouping alone, and an empty group for neither.
bool keeps_members_back(const Group& group, Use use) {
  if (group.children.size() > doc::GROUP_RECTS_MAX_MEMBERS) return true;
  bool shown = false;
  bool other = false;
  for (const doc::GroupChild& child : group.children) {
    if (std::holds_alternative<Group>(child.obj->value)) return true;
    if (shown_kind(*child.obj)) {
      shown = true;
    } else {
      other = true;
    }
  }
  return other && (shown || use == Use::Group);
}

// Kinds other than the four named here are left unchanged.
void set_size(doc::InlineObject& object, float w, float h) {
  std::visit(
      [&](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, doc::InlineObject::Image> || std::is_same_v<K, doc::InlineObject::Graphic> ||
                      std::is_same_v<K, doc::InlineObject::Shape> || std::is_same_v<K, Group>) {
          k.w = w;
          k.h = h;
        }
      },
      object.value);
}

// A shape that carries text has a story and needs the larger minimum.
float least_side(const doc::InlineObject& object) {
  const auto* shape = std::get_if<doc::InlineObject::Shape>(&object.value);
  return shape && shape->story ? MIN_BOX_SIDE : MIN_SIDE;
}

// Selects exactly the object's anchor: for an offset of 12 the selection runs from 12 to 15.
void select_anchor(Session& session, const doc::Pos& pos) {
  doc::Pos end = pos;
  end.off += ANCHOR_LEN;
  session.sel = Selection{pos, end};
}

}  // namespace

// The returned boxes are in the coordinates of `box`: page coordinates when grouping, the group's
// own corner when ungrouping. They are the boxes before turning, with the turn given apart in the
// spin. An object that isn't a group gives an empty list.
std::vector<ShownMember> shown_members(const doc::InlineObject& object, const geom::Rect& box) {
  std::vector<ShownMember> out;
  const auto* group = std::get_if<Group>(&object.value);
  if (!group) return out;
  const geom::Spin spin = group->float_.spin();
  const float x = finite_or_zero(box.x);
  const float y = finite_or_zero(box.y);
  const float w = finite_or_zero(box.w);
  const float h = finite_or_zero(box.h);
  const float cx = x + w / 2;
  const float cy = y + h / 2;
  const double theta = static_cast<double>(spin.degrees) * std::numbers::pi / 180.0;
  const auto cos_t = static_cast<float>(std::cos(theta));
  const auto sin_t = static_cast<float>(std::sin(theta));
  const float fx = spin.flip_h ? -1.0F : 1.0F;
  const float fy = spin.flip_v ? -1.0F : 1.0F;
  // A mirrored group turns its members the other way.
  const bool one_flip = spin.flip_h != spin.flip_v;
  for (const auto& [rect, member] : object.group_rects(x, y, w, h)) {
    // Members are turned about the group's centre, so the offset is taken from centre to centre.
    const float dx = rect.x + rect.w / 2 - cx;
    const float dy = rect.y + rect.h / 2 - cy;
    // The offset is mirrored first and then turned. In a group turned 90 degrees, a member 40 to
    // the right of the centre lands 40 below it; if the group is flipped horizontally too, it
    // lands 40 above.
    const float ncx = cx + fx * cos_t * dx - fy * sin_t * dy;
    const float ncy = cy + fx * sin_t * dx + fy * cos_t * dy;
    const doc::Float* own = placement_of(*member);
    const geom::Spin mine = own ? own->spin() : geom::Spin{};
    // In a group turned 30 degrees and flipped one way, a member turned 20 shows at 10. Two flips
    // amount to a half turn and keep the member's sense, so its angle is then added.
    const float turn = spin.degrees + (one_flip ? -mine.degrees : mine.degrees);
    // Only the centre moves; width and height stay. Flips cancel in pairs: a flipped member of a
    // group flipped the same way comes out unflipped.
    out.push_back(ShownMember{
        geom::Rect{ncx - rect.w / 2, ncy - rect.h / 2, rect.w, rect.h},
        geom::Spin::make(turn, spin.flip_h != mine.flip_h, spin.flip_v != mine.flip_v), *member});
  }
  return out;
}

// The checks on story, kind, wrap, layout and page all come before the first deletion, so a
// refused selection leaves the document as it was.
[[nodiscard]] CmdResult<json::Value> arrange_group(Session& session, const json::Value&) {
  std::vector<doc::Pos> picked = picked_objects(session);
  if (picked.size() < 2) return std::unexpected(CmdError::not_available("select two or more pictures or shapes first"));
  // Document order matters below: the first object gives the story, page, placement and insertion
  // point, and the deletions run backwards through the list.
  std::sort(picked.begin(), picked.end());
  const doc::StoryRef story = picked.front().story;
  for (const doc::Pos& pos : picked) {
    if (pos.story != story)
      return std::unexpected(
          CmdError::not_available("objects in different stories (body, header, footer) can't be grouped"));
  }
  const auto laid = session.layout();
  const layout::page::DocLayout* doc_layout = laid ? laid->doc_layout() : nullptr;
  struct Kept {
    doc::InlineObject object;
    layout::page::ObjectHit hit;
  };
  std::vector<Kept> kept;
  for (const doc::Pos& pos : picked) {
    if (!movable_story(session.doc, pos))
      return std::unexpected(CmdError::not_available(
          "only objects in the body text, headers and footers (not in tables) can be grouped"));
    const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
    auto there = para ? para->object_at(pos.off) : std::nullopt;
    if (!there) return std::unexpected(CmdError::failed("object vanished"));
    const doc::InlineObject& object = *there->first;
    constexpr std::string_view IN_LINE =
        "objects in line with text can't be grouped: choose a text wrapping for them first";
    if (std::holds_alternative<doc::InlineObject::Graphic>(object.value))
      return std::unexpected(CmdError::not_available("charts and diagrams can't be moved or resized yet"));
    if (const auto* g = std::get_if<Group>(&object.value)) {
      if (g->canvas) return std::unexpected(CmdError::not_available("a drawing canvas can't be grouped"));
      if (keeps_members_back(*g, Use::Group)) return std::unexpected(CmdError::not_available(std::string(KEPT_MEMBERS)));
    }
    const doc::Float* f = placement_of(object);
    if (!f) return std::unexpected(CmdError::not_available(std::string(IN_LINE)));
    if (f->wrap == doc::Wrap::Inline) return std::unexpected(CmdError::not_available(std::string(IN_LINE)));
    std::optional<layout::page::ObjectHit> hit;
    if (doc_layout) hit = doc_layout->object(pos, session.caret_page);
    if (!hit) return std::unexpected(CmdError::failed(std::string(NOT_LAID_OUT)));
    // Copies the object, since the original leaves the document further down.
    kept.push_back({object, *hit});
  }
  const size_t page = kept.front().hit.page;
  for (const Kept& k : kept) {
    if (k.hit.page != page) return std::unexpected(CmdError::not_available("objects on different pages can't be grouped"));
  }

  std::vector<ShownMember> shown;
  for (const Kept& k : kept) {
    if (std::holds_alternative<Group>(k.object.value)) {
      // Members of a picked group join the new one directly, so no group ends up inside another.
      // Their boxes start from where the old group is laid out on the page.
      for (ShownMember& m : shown_members(k.object, k.hit.rect)) shown.push_back(std::move(m));
    } else {
      shown.push_back(ShownMember{k.hit.rect, k.hit.spin, k.object});
    }
  }

  // The bounds start inside out, so the first member sets all four.
  constexpr float BIG = std::numeric_limits<float>::max();
  float min_x = BIG;
  float min_y = BIG;
  float max_x = -BIG;
  float max_y = -BIG;
  for (const ShownMember& m : shown) {
    const float w = std::isfinite(m.box.w) && m.box.w > 0 ? m.box.w : 0;
    const float h = std::isfinite(m.box.h) && m.box.h > 0 ? m.box.h : 0;
    const float x = finite_or_zero(m.box.x);
    const float y = finite_or_zero(m.box.y);
    const double theta = static_cast<double>(geom::normalize_degrees(m.spin.degrees)) * std::numbers::pi / 180.0;
    const auto c = static_cast<float>(std::fabs(std::cos(theta)));
    const auto s = static_cast<float>(std::fabs(std::sin(theta)));
    // Size of the upright box around the turned member, about the same centre. A 100 by 40 member
    // turned 90 degrees takes 40 by 100, which starts 30 further right and 30 higher.
    const float ew = w * c + h * s;
    const float eh = w * s + h * c;
    const float ex = x + (w - ew) / 2;
    const float ey = y + (h - eh) / 2;
    min_x = std::min(min_x, ex);
    min_y = std::min(min_y, ey);
    max_x = std::max(max_x, ex + ew);
    max_y = std::max(max_y, ey + eh);
  }
  // At least 1 point, so that the group never has a side of zero.
  const float frame_w = std::clamp(max_x - min_x, 1.0F, SIDE_LIMIT);
  const float frame_h = std::clamp(max_y - min_y, 1.0F, SIDE_LIMIT);

  Group group;
  for (ShownMember& m : shown) {
    doc::InlineObject member = std::move(m.object);
    // The shown size can differ from the stored one, for instance for a member of a scaled group.
    set_size(member, m.box.w, m.box.h);
    if (doc::Float* f = placement_of(member)) {
      // Inside a group the child entry holds the position, so the old wrap, anchors and offsets
      // are dropped; the alternative text and the shown spin stay.
      doc::Float fresh;
      fresh.alt = f->alt;
      fresh.set_spin(m.spin);
      *f = std::move(fresh);
    }
    // The offset is that of the unturned box and can be negative: the 100 by 40 member above, if
    // it sets the left edge, gets x -30.
    group.children.emplace_back(m.box.x - min_x, m.box.y - min_y, std::move(member));
  }
  // The members' coordinate space equals the group's size, so they are stored at a scale of one.
  group.w = group.ch_w = frame_w;
  group.h = group.ch_h = frame_h;
  // The group wraps and anchors like the first object. Its spin is cleared because the members
  // carry theirs already, and the alternative text described that one object.
  group.float_ = *placement_of(kept.front().object);
  group.float_.alt = {};
  group.float_.rot = 0;
  group.float_.flip_h = false;
  group.float_.flip_v = false;

  // Last to first, so that a deletion doesn't shift anchors still to be deleted: with anchors at
  // 10 and 20, removing 20 to 23 leaves 10 valid.
  for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
    doc::Pos after = *it;
    after.off += ANCHOR_LEN;
    if (auto r = session.doc.delete_range(*it, after); !r) return std::unexpected(CmdError::from(r.error()));
  }
  doc::Pos at = session.doc.clamp(picked.front());
  if (auto r = session.doc.insert_object(at, doc::InlineObject(std::move(group)), doc::CharProps{}); !r)
    return std::unexpected(CmdError::from(r.error()));
  ++session.changes;
  session.dirty = true;
  // The placement copied from the first object still holds that object's offsets, so the group is
  // moved to the corner of the common frame. The position returned replaces the old one from here
  // on.
  at = TRY(move_object(session, at, page, min_x, min_y, frame_w, frame_h));
  // These positions named anchors that are gone now.
  session.selected_objects.clear();
  select_anchor(session, at);
  return json::Value::object({{"object", read_back(session, at)}, {"pos", pos_json(at)}});
}

[[nodiscard]] CmdResult<json::Value> arrange_ungroup(Session& session, const json::Value&) {
  auto first = selected(session);
  if (!first || !std::holds_alternative<Group>(first->second.value))
    return std::unexpected(CmdError::not_available("select a group first"));
  doc::Pos pos = first->first;
  if (keeps_members_back(std::get<Group>(first->second.value), Use::Ungroup))
    return std::unexpected(CmdError::not_available(std::string(KEPT_MEMBERS)));
  // The members' offsets are counted from the group's stored x and y, so a floating group has its
  // alignment undone first, and an inline one is moved to where it is laid out.
  if (placement_of(first->second)->wrap != doc::Wrap::Inline) {
    TRY(unalign(session));
  } else {
    if (!movable_story(session.doc, pos))
      return std::unexpected(CmdError::not_available(
          "only groups in the body text, headers and footers can be ungrouped in line with text"));
    const layout::page::ObjectHit hit = TRY(placed(pages_of(session), pos, session.caret_page));
    const auto [w, h] = obj_size(first->second);
    pos = TRY(move_object(session, pos, hit.page, hit.rect.x, hit.rect.y, w, h));
  }
  // The steps above may have changed the group and its position, so it is read again instead of
  // using the copy in `first`.
  const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
  auto there = para ? para->object_at(pos.off) : std::nullopt;
  const Group* group = there ? std::get_if<Group>(&there->first->value) : nullptr;
  if (!group) return std::unexpected(CmdError::failed("object vanished"));
  // Copied, because `group` points into the document and the group is deleted below.
  const doc::Float placement = group->float_;
  // With the box at 0, 0 the members come out relative to the group's corner, ready to be added to
  // its offsets.
  std::vector<ShownMember> shown = shown_members(*there->first, geom::Rect{0, 0, group->w, group->h});
  // Reached by a group without members, and by one whose members are all of other kinds.
  if (shown.empty()) return std::unexpected(CmdError::failed("the group is empty"));

  std::vector<doc::InlineObject> members;
  for (ShownMember& m : shown) {
    const float least = least_side(m.object);
    geom::Rect box = m.box;
    // Too small a member grows about its centre.
    if (box.w < least) {
      // A member 2 wide at x 10 with a least side of 4 becomes 4 wide at x 9, its centre still at
      // 11.
      box.x -= (least - box.w) / 2;
      box.w = least;
    }
    if (box.h < least) {
      box.y -= (least - box.h) / 2;
      box.h = least;
    }
    doc::InlineObject member = std::move(m.object);
    set_size(member, box.w, box.h);
    if (doc::Float* f = placement_of(member)) {
      // Each member takes over the group's wrap, anchors and distances but keeps its own
      // alternative text.
      doc::Float free = placement;
      free.alt = f->alt;
      // With the group at 100 and the member's box at 30, x becomes 130; sums beyond the limit
      // stop at it.
      free.x = std::clamp(placement.x + box.x, -OFFSET_LIMIT, OFFSET_LIMIT);
      free.y = std::clamp(placement.y + box.y, -OFFSET_LIMIT, OFFSET_LIMIT);
      free.set_spin(m.spin);
      *f = std::move(free);
    }
    members.push_back(std::move(member));
  }

  doc::Pos after = pos;
  after.off += ANCHOR_LEN;
  if (auto r = session.doc.delete_range(pos, after); !r) return std::unexpected(CmdError::from(r.error()));
  doc::Pos at = session.doc.clamp(pos);
  std::vector<doc::Pos> placed_at;
  for (doc::InlineObject& member : members) {
    // Noted before inserting, as the returned position is where the next member goes. Later
    // members go in after earlier ones, so the noted positions stay valid.
    placed_at.push_back(at);
    auto r = session.doc.insert_object(at, std::move(member), doc::CharProps{});
    if (!r) return std::unexpected(CmdError::from(r.error()));
    at = *r;
  }
  select_anchor(session, placed_at.front());
  // The first member is the selection and the others are listed beside it. There is at least one,
  // as an empty list was refused above; with just one, this clears the list.
  session.selected_objects.assign(placed_at.begin() + 1, placed_at.end());
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::objects
