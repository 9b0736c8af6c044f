// Putting floating objects in place: moving an object to a point of a page
// and anchoring it in the text there, the two searches that choose that
// text, undoing alignment, and the position, nudge, move-with-text and
// bounds commands.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "json/codec.h"
#include "layout/page/hit.h"
#include "layout/page/placed.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brivel::engine::cmd::objects {
namespace {

// So much of a moved object stays on its page on every side.
constexpr float KEEP_ON_PAGE = 12;
// Page heights count at most this much when a corner is kept on the page.
constexpr float PAGE_HEIGHT_LIMIT = 4000;
// A paragraph beginning this little below a point still counts as above it.
constexpr float ABOVE_SLACK = 0.5F;
constexpr std::string_view NO_OBJECT = "no picture or shape selected";

float clamp_offset(float v) { return std::clamp(v, -OFFSET_LIMIT, OFFSET_LIMIT); }

// Marks the document changed so that the next layout sees the edit.
void touch(Session& session) {
  ++session.changes;
  session.dirty = true;
}

// Names the frames that are fixed to the sheet or its margins; every other value, Paragraph among
// them, counts as moving with the text. An anchor kind added later therefore lands on the moving
// side until it is listed here.
bool follows_text(doc::Anchor v_rel) {
  switch (v_rel) {
    case doc::Anchor::Margin:
    case doc::Anchor::Page:
    case doc::Anchor::TopMargin:
    case doc::Anchor::BottomMargin:
    case doc::Anchor::InsideMargin:
    case doc::Anchor::OutsideMargin:
      return false;
    default:
      return true;
  }
}

}  // namespace

// Turns an empty selection into a not_available error, so a command can pass the call through TRY
// and go on with a real object.
CmdResult<ObjRef> first_selected(const Session& session) {
  auto first = selected(session);
  if (!first) return std::unexpected(CmdError::not_available(std::string(NO_OBJECT)));
  return std::move(*first);
}

// The holder travels with the pointer drawn from it: keep the Pages value alive for as long as
// `doc`, or anything reached through it, is in use. Without a layout `doc` is not filled in, which
// `placed` tests for.
Pages pages_of(Session& session) {
  Pages out;
  out.holder = session.layout();
  if (out.holder) out.doc = out.holder->doc_layout();
  return out;
}

// A missing layout and an object the layout does not know give the same NOT_LAID_OUT failure.
// `preferred` is the page handed to the lookup: the caret's page for an object as it stands, the
// target page once it has been moved.
CmdResult<layout::page::ObjectHit> placed(const Pages& pages, const doc::Pos& pos, size_t preferred) {
  if (!pages.doc) return std::unexpected(CmdError::failed(std::string(NOT_LAID_OUT)));
  auto hit = pages.doc->object(pos, preferred);
  if (!hit) return std::unexpected(CmdError::failed(std::string(NOT_LAID_OUT)));
  return *hit;
}

// The depth limit comes first and holds for the body too; `anchor_paragraph` and `nearest_line`
// skip deeper paths by the same limit of 3. Other stories need an entry in `parts` of header or
// footer kind, so an unknown id answers false.
bool movable_story(const doc::Document& document, const doc::Pos& pos) {
  if (pos.path.size() > 3) return false;
  if (pos.story.is_body()) return true;
  auto it = document.parts.find(pos.story.id);
  return it != document.parts.end() &&
         (it->second.kind == doc::PartKind::Header || it->second.kind == doc::PartKind::Footer);
}

// Looks the object up in the document again, so the reply shows its state after the edits. If the
// paragraph or the object is not found at `pos`, a default json::Value comes back instead of an
// error.
json::Value read_back(const Session& session, const doc::Pos& pos) {
  const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
  auto hit = para ? para->object_at(pos.off) : std::nullopt;
  return hit ? json::to_value(*hit->first) : json::Value();
}

// The alternatives that carry `float_` are chosen at compile time; the others give null, which
// callers have to test. The pointer leads into `object` itself, so it must not outlive it or a
// change of the variant's alternative.
doc::Float* placement_of(doc::InlineObject& object) {
  return std::visit(
      [](auto& k) -> doc::Float* {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, doc::InlineObject::Image> || std::is_same_v<K, doc::InlineObject::Graphic> ||
                      std::is_same_v<K, Shape> || std::is_same_v<K, Group>)
          return &k.float_;
        else
          return nullptr;
      },
      object.value);
}

const doc::Float* placement_of(const doc::InlineObject& object) {
  return placement_of(const_cast<doc::InlineObject&>(object));  // NOLINT: the same field, read only
}

// For an object without a placement `edit` is not called, yet the result of edit_obj is still
// returned. Success therefore does not prove that a placement was changed.
[[nodiscard]] CmdResult<doc::InlineObject> edit_float(Session& session, const doc::Pos& pos,
                                                      const std::function<void(doc::Float&)>& edit) {
  return edit_obj(session, pos, [&](doc::InlineObject& object) {
    if (doc::Float* f = placement_of(object)) edit(*f);
  });
}

// Collects the story's paragraphs that begin on the page and walks them from last to first, taking
// the first whose start is at or above the point. With starts at 100, 200 and 300 and a point at
// 250, 300 fails and 200 is chosen; at 199.6 the slack still lets 200 through. The answer is empty
// when the page does not exist or no paragraph begins there, and `move_object` then turns to
// `nearest_line`.
std::optional<doc::Path> anchor_paragraph(const doc::Document& document, const layout::page::PageList& pages,
                                          size_t page, float x, float y, doc::StoryRef story) {
  if (page >= pages.size()) return std::nullopt;
  const layout::page::Page& p = pages[page];
  // How far along the way lines follow each other a page point lies: down
  // the page in upright text; leftwards in text turned a quarter clockwise,
  // whose lines stack right to left; rightwards in text turned the other way.
  const auto along = [](uint8_t turn, float px, float py) { return turn == 0 ? py : turn == 1 ? -px : px; };
  struct Piece {
    const layout::page::ItemPath* path;
    float start;  // where the paragraph begins, as `along` measures
    float point;  // where the object's corner lies, the same way
  };
  std::vector<Piece> pieces;
  auto collect = [&](const std::vector<layout::page::Placed>& items) {
    for (const layout::page::Placed& item : items) {
      const auto* lines = std::get_if<layout::page::Lines>(&item.item);
      if (!lines || lines->story != story || lines->path.size() > 3 || lines->first_line != 0) continue;
      // Start and point are measured by the turn of this very piece, so the two are comparable
      // even where a page mixes directions. In text with turn 1, lines at x 500 and 480 measure
      // -500 and -480, rising in reading order; a point at x 490 measures -490 and falls to the
      // first.
      pieces.push_back({&lines->path, along(lines->turn, lines->origin.x, lines->origin.y), along(lines->turn, x, y)});
    }
  };
  if (story.is_body()) {
    collect(p.items);
  } else {
    collect(p.header_items);
    collect(p.footer_items);
  }
  if (pieces.empty()) return std::nullopt;
  // The search relies on the order of the page's items and does not sort. Going backwards makes
  // the later paragraph win when several start above the point.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    if (it->start <= it->point + ABOVE_SLACK) return seen_first(document, story, it->path->path());
  }
  // The point lies above every start, so the first paragraph takes the object, which will then
  // have a negative offset.
  return seen_first(document, story, pieces.front().path->path());
}

// Serves pages on which no paragraph begins, such as one filled by the middle of a long paragraph.
// It returns the start of a line, so the offset may lie well inside the paragraph.
std::optional<doc::Pos> nearest_line(const layout::page::PageList& pages, size_t page, float y, doc::StoryRef story) {
  if (page >= pages.size()) return std::nullopt;
  const layout::page::LineHit* best = nullptr;
  float best_distance = 0;
  // `best` points into this vector, so it has to stay in scope until the result is built.
  const std::vector<layout::page::LineHit> lines = layout::page::page_lines(pages[page], story);
  for (const layout::page::LineHit& line : lines) {
    if (line.piece->path.size() > 3) continue;
    // Zero inside the line, otherwise the gap to its nearer edge. With lines at 100 to 112 and 120
    // to 132, y = 115 gives 3 and 5, so the upper one wins; on a tie the strict comparison below
    // keeps the earlier line.
    const float distance = line.top > y ? line.top - y : std::max(y - line.bottom, 0.0F);
    if (!best || distance < best_distance) {
      best = &line;
      best_distance = distance;
    }
  }
  if (!best) return std::nullopt;
  const auto& laid = best->piece->layout->lines;
  if (best->line >= laid.size()) return std::nullopt;
  return doc::Pos{story, best->piece->path, laid[best->line].start};
}

// Takes x and y as page coordinates of the object's top left corner. The anchor is chosen from the
// present layout, the object is carried there, its placement is reset to a known frame, and the
// final offsets are written once that frame's origin is known. The returned position replaces
// `pos`, which may no longer hold the object.
[[nodiscard]] CmdResult<doc::Pos> move_object(Session& session, const doc::Pos& pos, std::optional<size_t> page,
                                              float x, float y, float w, float h) {
  if (!movable_story(session.doc, pos))
    return std::unexpected(CmdError::not_available("only objects in the body text, headers and footers can be moved"));
  const Pages pages = pages_of(session);
  // This lookup runs even when a page is given, so an object that is not laid out ends the command
  // before anything has been edited.
  const layout::page::ObjectHit hit = TRY(placed(pages, pos, session.caret_page));
  const size_t target = page.value_or(hit.page);
  if (target >= pages.doc->pages.size()) return std::unexpected(CmdError::bad_params(fmt::format("no page {}", target)));
  const layout::page::Page& on = pages.doc->pages[target];

  // The lower bound first, the upper last: where they cross the upper wins.
  const float cx = std::min(std::max(x, KEEP_ON_PAGE - w), on.w - KEEP_ON_PAGE);
  // On a page 800 high an object 100 high may go from -88 to 788: y = -200 becomes -88 and y = 900
  // becomes 788, leaving 12 in view either way.
  const float cy = std::min(std::max(y, KEEP_ON_PAGE - h), std::min(on.h, PAGE_HEIGHT_LIMIT) - KEEP_ON_PAGE);

  doc::Pos anchor;
  // Tells which frame the offsets will count from. When `nearest_line` supplies the anchor, no
  // paragraph begins on the target page, so the page itself serves as the frame.
  bool paragraph_frame = false;
  if (auto path = anchor_paragraph(session.doc, pages.doc->pages, target, cx, cy, pos.story)) {
    anchor = doc::Pos{pos.story, std::move(*path), 0};
    paragraph_frame = true;
  } else if (auto line = nearest_line(pages.doc->pages, target, cy, pos.story)) {
    anchor = std::move(*line);
  } else {
    return std::unexpected(CmdError::bad_params("no text on that page to anchor to"));
  }

  doc::Pos at = pos;
  // An object stays where it is in the paragraph the reader sees it in.
  if (!(paragraph_frame && anchor.path == seen_first(session.doc, pos.story, pos.path))) {
    const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
    auto there = para ? para->object_at(pos.off) : std::nullopt;
    if (!there) return std::unexpected(CmdError::failed("object vanished"));
    // The copy is taken before the deletion because `there` refers to the object inside the
    // paragraph that is about to change.
    doc::InlineObject copy = *there->first;
    doc::Pos after = pos;
    after.off += ANCHOR_LEN;
    if (auto r = session.doc.delete_range(pos, after); !r) return std::unexpected(CmdError::from(r.error()));
    // Taking the anchor out moved what followed it in its paragraph.
    if (anchor.story == pos.story && anchor.path == pos.path && anchor.off > pos.off)
      anchor.off = anchor.off >= ANCHOR_LEN ? anchor.off - ANCHOR_LEN : 0;
    // The shift above matters for anchors from `nearest_line`; one from `anchor_paragraph` has
    // offset 0, which cannot exceed `pos.off`. Clamping follows the deletion so that it judges the
    // text the object will be inserted into.
    at = session.doc.clamp(anchor);
    if (auto r = session.doc.insert_object(at, std::move(copy), doc::CharProps{}); !r)
      return std::unexpected(CmdError::from(r.error()));
  }

  const doc::Anchor h_rel = paragraph_frame ? doc::Anchor::Column : doc::Anchor::Page;
  const doc::Anchor v_rel = paragraph_frame ? doc::Anchor::Paragraph : doc::Anchor::Page;
  // The first of two edits: it sets the frame with zero offsets, so that the frame can be measured
  // before the real offsets are known. Inline objects become square-wrapped because they need a
  // floating placement, and alignments go because the position is now given by offsets.
  TRY(edit_float(session, at, [&](doc::Float& f) {
    if (f.wrap == doc::Wrap::Inline) f.wrap = doc::Wrap::Square;
    f.h_rel = h_rel;
    f.v_rel = v_rel;
    f.h_align.reset();
    f.v_align.reset();
    f.x = 0;
    f.y = 0;
  }));

  // In the page frame the origin is the page corner, so cx and cy already are the offsets and no
  // second layout is needed.
  geom::Point origin{0, 0};
  if (paragraph_frame) {
    // Without this the layout asked for next could still be the one from before the object moved,
    // and the origin would belong to the old anchor.
    touch(session);
    const Pages again = pages_of(session);
    origin = TRY(placed(again, at, target)).anchor;
  }
  // A corner wanted at (200, 300) with the frame's origin at (72, 250) is stored as the offsets
  // 128 and 50.
  TRY(edit_float(session, at, [&](doc::Float& f) {
    f.x = clamp_offset(cx - origin.x);
    f.y = clamp_offset(cy - origin.y);
  }));
  return at;
}

// Replaces an alignment by the offset that keeps the object where it is laid out now, each axis on
// its own: a rect at x 300 with its anchor at x 72 gives 228. An axis without alignment keeps its
// frame and offset. With nothing aligned it returns before asking for a layout or making an edit.
[[nodiscard]] CmdResult<void> unalign(Session& session) {
  const ObjRef first = TRY(first_selected(session));
  const doc::Float* f = placement_of(first.second);
  if (!f || (!f->h_align && !f->v_align)) return {};
  const Pages pages = pages_of(session);
  const layout::page::ObjectHit hit = TRY(placed(pages, first.first, session.caret_page));
  TRY(edit_float(session, first.first, [&](doc::Float& g) {
    if (g.h_align) {
      g.h_align.reset();
      g.h_rel = doc::Anchor::Column;
      g.x = clamp_offset(hit.rect.x - hit.anchor.x);
    }
    if (g.v_align) {
      g.v_align.reset();
      g.v_rel = doc::Anchor::Paragraph;
      g.y = clamp_offset(hit.rect.y - hit.anchor.y);
    }
  }));
  return {};
}

// Offsets count from the margins, and the free space is the text area less the object. On a page
// 612 wide with margins of 72, no gutter and an object 100 wide, 368 is left: left gives 0, centre
// 184, right 368. An object larger than the area makes the space negative, so it hangs out on the
// left when set right. A given x or y overrides the preset on its own axis.
[[nodiscard]] CmdResult<json::Value> arrange_position(Session& session, const json::Value& params) {
  const std::string_view preset = p::str(params, "preset").value_or("middleCenter");
  const std::optional<float> given_x = p::f32(params, "x");
  const std::optional<float> given_y = p::f32(params, "y");
  const doc::SectionProps s = sect(session);
  const ObjRef first = TRY(first_selected(session));
  const auto [w, h] = obj_size(first.second);
  const float aw = std::max(s.page_w - s.margin_left - s.margin_right - s.gutter, MIN_TEXT_WIDTH) - w;
  const float ah = std::max(s.page_h - s.margin_top - s.margin_bottom, MIN_TEXT_WIDTH) - h;
  // A name with neither ending is centred, so an unknown preset acts as the middle instead of
  // failing; the same holds for the vertical part on the next line.
  float x = preset.ends_with("Left") ? 0 : preset.ends_with("Right") ? aw : aw / 2;
  float y = preset.starts_with("top") ? 0 : preset.starts_with("bottom") ? ah : ah / 2;
  if (given_x) x = *given_x;
  if (given_y) y = *given_y;
  const doc::InlineObject changed = TRY(edit_float(session, first.first, [&](doc::Float& f) {
    const bool was_inline = f.wrap == doc::Wrap::Inline;
    if (was_inline) f.wrap = doc::Wrap::Square;
    f.h_rel = doc::Anchor::Margin;
    f.v_rel = doc::Anchor::Margin;
    f.h_align.reset();
    f.v_align.reset();
    f.x = x;
    f.y = y;
    // The standard distance is for objects that have just begun to float and have none; one that
    // floated before keeps its own, even zero.
    if (was_inline && f.dist == 0) f.dist = FLOAT_DIST;
  }));
  return object_result(changed);
}

// Alignments are turned into offsets first, so that the step is added to where the object is seen.
// The selection is then read again, because `unalign` may have edited the object.
[[nodiscard]] CmdResult<json::Value> arrange_nudge(Session& session, const json::Value& params) {
  const float dx = clamp_offset(p::f32(params, "dx").value_or(0));
  const float dy = clamp_offset(p::f32(params, "dy").value_or(0));
  TRY(unalign(session));
  const ObjRef first = TRY(first_selected(session));
  const doc::InlineObject changed = TRY(edit_float(session, first.first, [&](doc::Float& f) {
    // Both the step and the sum are limited, so repeated nudges stop at OFFSET_LIMIT instead of
    // growing without end.
    f.x = clamp_offset(f.x + dx);
    f.y = clamp_offset(f.y + dy);
  }));
  return object_result(changed);
}

// Changes the vertical frame and recomputes the offset from the layout, so the object stays at its
// height on the page; the horizontal placement is left alone. With the object at y 340 and its
// anchor at y 300, moving with the text stores 40 and standing on the page stores 340.
[[nodiscard]] CmdResult<json::Value> arrange_move_with_text(Session& session, const json::Value& params) {
  const bool value = p::boolean(params, "value").value_or(true);
  const ObjRef first = TRY(first_selected(session));
  const doc::Float* f = placement_of(first.second);
  if (!f || follows_text(f->v_rel) == value) {
    // Nothing to change: no undo step either.
    session.unchanged = true;
    return object_result(first.second);
  }
  const Pages pages = pages_of(session);
  const layout::page::ObjectHit hit = TRY(placed(pages, first.first, session.caret_page));
  const doc::InlineObject changed = TRY(edit_float(session, first.first, [&](doc::Float& g) {
    if (value) {
      g.v_rel = doc::Anchor::Paragraph;
      g.y = clamp_offset(hit.rect.y - hit.anchor.y);
    } else {
      g.v_rel = doc::Anchor::Page;
      g.y = clamp_offset(hit.rect.y);
    }
    // Cleared in both directions, since the height is now held by the offset just written.
    g.v_align.reset();
  }));
  return object_result(changed);
}

// Resizes first and moves second, since `move_object` needs the new size to keep a corner on the
// page. Size and position are each optional, but x without y is refused before any edit.
[[nodiscard]] CmdResult<json::Value> arrange_bounds(Session& session, const json::Value& params) {
  const ObjRef first = TRY(first_selected(session));
  doc::Pos pos = first.first;
  const auto [w, h] = obj_size(first.second);
  const std::optional<float> x = p::f32(params, "x");
  const std::optional<float> y = p::f32(params, "y");
  if (x.has_value() != y.has_value()) return std::unexpected(CmdError::bad_params("`x` and `y` go together"));
  const auto* shape = std::get_if<Shape>(&first.second.value);
  // A shape with a story of its own has a separate minimum side.
  const float least = shape && shape->story ? MIN_BOX_SIDE : MIN_SIDE;
  // The limits also apply when no width is given, so an object narrower than the minimum is
  // widened even by a call that just moves it.
  const float nw = std::min(std::max(p::f32(params, "width").value_or(w), least), SIDE_LIMIT);
  const float nh = std::min(std::max(p::f32(params, "height").value_or(h), least), SIDE_LIMIT);
  if (nw != w || nh != h) {
    const ObjRef again = TRY(first_selected(session));
    TRY(edit_obj(session, again.first, [&](doc::InlineObject& object) {
      std::visit(
          [&](auto& k) {
            using K = std::remove_cvref_t<decltype(k)>;
            if constexpr (std::is_same_v<K, doc::InlineObject::Image> ||
                          std::is_same_v<K, doc::InlineObject::Graphic> || std::is_same_v<K, Shape>) {
              k.w = nw;
              k.h = nh;
            } else if constexpr (std::is_same_v<K, Group>) {
              k.w = nw;
              k.h = nh;
              // With a canvas ch_w and ch_h follow the new size, keeping them equal to w and h; a
              // group without one keeps its former values.
              if (k.canvas) {
                k.ch_w = nw;
                k.ch_h = nh;
              }
            }
          },
          object.value);
    }));
  }
  if (x) {
    std::optional<size_t> page;
    // The number is used as an index into the pages, so 0 is the first. Without it the object
    // stays on the page where it is laid out.
    if (auto n = p::u64(params, "page")) page = static_cast<size_t>(*n);
    pos = TRY(move_object(session, pos, page, *x, *y, nw, nh));
  }
  // The move may have put the object in another paragraph, so the selection is set anew around its
  // anchor.
  doc::Pos end = pos;
  end.off += ANCHOR_LEN;
  session.sel = Selection{pos, end};
  return json::Value::object({{"object", read_back(session, pos)}, {"pos", pos_json(pos)}});
}

}  // namespace brivel::engine::cmd::objects
