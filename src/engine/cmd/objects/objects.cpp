// The object selection, the availability tests, the edit step and the
// module's command rows.

#include "engine/cmd/objects/objects.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/session.h"

#include <algorithm>
#include <array>

namespace brivel::engine::cmd::objects {
namespace {

// Reasons that more than one availability test returns. A test hands its reason back as a
// string_view, so the text must outlive the call; string literals do.
constexpr std::string_view SELECT_OBJECT = "select a picture or shape first";
constexpr std::string_view GRAPHIC_FIXED = "charts and diagrams can't be moved or resized yet";
constexpr std::string_view SELECT_SHAPE = "select a shape first";
constexpr std::string_view SELECT_TEXT_BOX = "select a text box first";

constexpr std::string_view SHAPE_STYLES = "Shape Format › Shape Styles";
constexpr std::string_view SELECT_MENU = "Home › Editing › Select";
constexpr std::string_view SHAPE_TEXT = "Shape Format › Text";
constexpr std::string_view ARRANGE = "Layout › Arrange";
constexpr std::string_view PICTURE_SIZE = "Picture Format › Size";
constexpr std::string_view ADJUST = "Picture Format › Adjust";
constexpr std::string_view PICTURE_STYLES = "Picture Format › Picture Styles";

// The object table, in its order.
const std::array<CommandSpec, 39> SPECS = {{
    {"picture.size", "Size", PICTURE_SIZE, "", R"~({"width"?: pt, "height"?: pt, "lockAspect"?: bool, "scale"?: percent})~",
     has_sizable, picture_size, true, outside(Untracked::Objects)},
    {"picture.crop", "Crop", PICTURE_SIZE, "", R"~({"left"?, "top"?, "right"?, "bottom"? (fractions 0–0.45)})~",
     has_picture, picture_crop, true, outside(Untracked::Objects)},
    {"picture.altText", "Alt Text", "Picture Format › Accessibility", "",
     R"~({"text": string, "title"?: string, "decorative"?: bool})~", has_picture, picture_alt_text, true, outside(Untracked::Objects)},
    {"object.altText", "Alt Text", "Shape Format › Accessibility", "",
     R"~({"text"?: string, "title"?: string, "decorative"?: bool} (the selected picture, shape, text box, group or chart))~",
     has_object, object_alt_text, true, outside(Untracked::Objects)},
    {"picture.corrections", "Corrections", ADJUST, "",
     R"~({"brightness"?: -100..100, "contrast"?: -100..100, "sharpen"?: -100..100})~", has_picture,
     picture_corrections, true, outside(Untracked::Objects)},
    {"picture.color", "Color", ADJUST, "",
     R"~({"mode": "grayscale|sepia|washout|blackAndWhite|saturation|tint", "saturation"?: 0..400})~", has_picture,
     picture_color, true, outside(Untracked::Objects)},
    {"picture.iconColor", "Icon Color", ADJUST, "", R"~({"color": "RRGGBB"})~", has_picture, picture_icon_color,
     true, outside(Untracked::Objects)},
    {"picture.effects", "Artistic Effects", ADJUST, "", R"~({"effect": "blur|sharpen|invert|posterize|pixelate"})~",
     has_picture, picture_effects, true, outside(Untracked::Objects)},
    {"picture.transparency", "Transparency", ADJUST, "", R"~({"percent": 0..100})~", has_picture,
     picture_transparency, true, outside(Untracked::Objects)},
    {"picture.removeBackground", "Remove Background", ADJUST, "", R"~({"tolerance"?: 0..255})~", has_picture,
     picture_remove_background, true, outside(Untracked::Objects)},
    {"picture.compress", "Compress Pictures", ADJUST, "", R"~({"maxPixels"?: n})~", has_picture, picture_compress,
     true, outside(Untracked::Objects)},
    {"picture.reset", "Reset Picture", ADJUST, "", "{}", has_picture, picture_reset, true, outside(Untracked::Objects)},
    {"picture.change", "Change Picture", ADJUST, "", R"~({"path"?: string, "data"?: base64})~", has_picture,
     picture_change, true, outside(Untracked::Objects)},
    {"picture.style", "Picture Styles", PICTURE_STYLES, "",
     R"~({"style": "simpleFrame|thickFrame|rounded|softEdge|shadow"})~", has_picture, picture_style, true, outside(Untracked::Objects)},
    {"picture.border", "Picture Border", PICTURE_STYLES, "", R"~({"color"?: "RRGGBB", "width"?: px})~", has_picture,
     picture_border, true, outside(Untracked::Objects)},
    {"arrange.rotate", "Rotate", ARRANGE, "",
     R"~({"direction": "right|left|flipVertical|flipHorizontal"}  (turns 90° or mirrors the selected picture, shape or text box; its pixels are kept))~",
     has_movable, arrange_rotate, true, outside(Untracked::Objects)},
    {"arrange.rotation", "Rotation", ARRANGE, "",
     R"~({"degrees": number, "flipH"?: bool, "flipV"?: bool}  (the exact angle, clockwise, of the selected picture, shape or text box; normalised to 0–360))~",
     has_movable, arrange_rotation, true, outside(Untracked::Objects)},
    {"arrange.wrap", "Wrap Text", ARRANGE, "",
     R"~({"wrap": "inline|square|tight|through|topAndBottom|behindText|inFrontOfText"})~", has_movable, arrange_wrap,
     true, outside(Untracked::Objects)},
    {"arrange.wrapText", "Wrap Text Sides", ARRANGE, "",
     R"~({"side": "bothSides|left|right|largest"}  (the sides of the selected Square, Tight or Through object text flows on; largest: the wider side, line by line))~",
     has_movable, arrange_wrap_text, true, outside(Untracked::Objects)},
    {"arrange.moveWithText", "Move with Text", "Layout › Arrange › Wrap Text", "",
     R"~({"value": bool}  (true: Move with Text, the floating object's vertical position follows its paragraph; false: Fix Position on Page. It stays where it is))~",
     has_floating, arrange_move_with_text, true, outside(Untracked::Objects)},
    {"arrange.position", "Position", ARRANGE, "",
     R"~({"preset"?: "topLeft|topCenter|topRight|middleLeft|middleCenter|middleRight|bottomLeft|bottomCenter|bottomRight", "x"?: pt, "y"?: pt})~",
     has_movable, arrange_position, true, outside(Untracked::Objects)},
    {"arrange.bringForward", "Bring Forward", ARRANGE, "", "{}", has_movable, arrange_bring_forward, true, outside(Untracked::Objects)},
    {"arrange.sendBackward", "Send Backward", ARRANGE, "", "{}", has_movable, arrange_send_backward, true, outside(Untracked::Objects)},
    {"arrange.align", "Align", ARRANGE, "", R"~({"value": "left|center|right"})~", has_movable, arrange_align, true, outside(Untracked::Objects)},
    {"arrange.selectionPane", "Selection Pane", "Layout › Arrange", "", "{}", always, selection_pane, false},
    {"arrange.bounds", "Move or Resize", ARRANGE, "",
     R"~({"width"?: pt, "height"?: pt, "x"?: pt, "y"?: pt, "page"?: n}  (x/y: the top-left on page `page` (0-based, default its page); moving an inline object floats it))~",
     has_movable, arrange_bounds, true, outside(Untracked::Objects)},
    {"arrange.nudge", "Nudge", ARRANGE, "", R"~({"dx"?: pt, "dy"?: pt})~", has_floating, arrange_nudge, true, outside(Untracked::Objects)},
    {"arrange.group", "Group", ARRANGE, "",
     R"~({}  (groups the selected pictures, shapes and text boxes: the selected one plus those added with select.addObject))~",
     can_group, arrange_group, true, outside(Untracked::Objects)},
    {"arrange.ungroup", "Ungroup", ARRANGE, "", "{}", has_group, arrange_ungroup, true, outside(Untracked::Objects)},
    {"select.addObject", "Add Object to Selection", SELECT_MENU, "",
     R"~({"pos"?: Pos, "index"?: n, "objects"?: [Pos | n]}  (n: its Selection Pane index; with no object selected yet, the first one becomes the selection))~",
     always, add_object, false},
    {"select.objects", "Select Objects", SELECT_MENU, "", R"~({"index"?: n})~", always, select_objects, false},
    {"shape.fill", "Shape Fill", SHAPE_STYLES, "",
     R"~({"color": "RRGGBB" | null}  (a selected drawing canvas: its background))~", has_shape_or_canvas, shape_fill,
     true, outside(Untracked::Objects)},
    {"shape.outline", "Shape Outline", SHAPE_STYLES, "",
     R"~({"color": "RRGGBB" | null, "width"?: pt}  (a selected drawing canvas: its border))~", has_shape_or_canvas,
     shape_outline, true, outside(Untracked::Objects)},
    {"shape.effects", "Shape Effects", SHAPE_STYLES, "",
     R"~({"shadow"?: preset|{"preset"?, "color"?: "RRGGBB", "transparency"?: %, "blur"?: pt, "distance"?: pt, "angle"?: deg}|null, "glow"?: pt|{"color"?: "RRGGBB", "size"?: pt, "transparency"?: %}|null, "softEdge"?: pt|null}  (shadow presets: offsetBottomRight, offsetBottom, offsetBottomLeft, offsetRight, offsetCenter, offsetLeft, offsetTopRight, offsetTop, offsetTopLeft; an omitted key is left as it is; applies to every shape in the selection))~",
     has_shape, shape_effects, true, outside(Untracked::Objects)},
    {"shape.change", "Change Shape", "Shape Format › Insert Shapes", "", R"~({"kind": string})~", has_shape,
     shape_change, true, outside(Untracked::Objects)},
    {"shape.textDirection", "Text Direction", SHAPE_TEXT, "",
     R"~({"dir": "horz|vert|vert270|wordArtVert"}  (horizontal, rotate all text 90°, 270°, stacked; the selected text box or the one the caret is in))~",
     has_text_box, shape_text_direction, true, outside(Untracked::Objects)},
    {"shape.alignText", "Align Text", SHAPE_TEXT, "",
     R"~({"anchor": "t|ctr|b"}  (top, middle, bottom of the box: for turned text, from the side its lines start on))~",
     has_text_box, shape_align_text, true, outside(Untracked::Objects)},
    {"shape.link", "Create Link", SHAPE_TEXT, "",
     R"~({"target": Pos | n}  (the empty text box the selected box's text continues in: its position, or its Selection Pane index))~",
     can_link, shape_link, true, outside(Untracked::Objects)},
    {"shape.breakLink", "Break Link", SHAPE_TEXT, "",
     R"~({}  (the text stops at the end of the selected box; the boxes after it go back to their own text))~",
     has_linked_text_box, shape_break_link, true, outside(Untracked::Objects)},
}};

// Null stands for two cases, the body, which is not kept among the parts, and an id with no entry.
// The pointer leads into the document's own map, so it must not be held across an edit that could
// remove the part.
const doc::Part* part_of(const doc::Document& document, doc::StoryRef story) {
  if (story.is_body()) return nullptr;
  auto it = document.parts.find(story.id);
  return it == document.parts.end() ? nullptr : &it->second;
}

// Gives the live object instead of a copy, so the pointer is good only while the paragraph's
// objects stay put. A missing paragraph, an offset with no object and an object of a kind
// is_object rejects all come back as null, which lets callers test a stale position in one step.
const doc::InlineObject* object_there(const doc::Document& document, const doc::Pos& pos) {
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  if (!para) return nullptr;
  auto hit = para->object_at(pos.off);
  if (!hit || !is_object(*hit->first)) return nullptr;
  return hit->first;
}

// Inline is the one wrap that keeps an object in the line, so behind text and in front of text
// count as floating too.
bool floats(const doc::Float& f) { return f.wrap != doc::Wrap::Inline; }

// The text-box part a selected shape carries, when it exists as one.
std::optional<uint32_t> box_story(const doc::Document& document, const doc::InlineObject& object) {
  // The story id on the shape is not proof enough. The part must exist and be of the TextBox kind,
  // otherwise the shape is treated as one without text and text_box_target goes on to look at the
  // caret's story.
  const auto* shape = std::get_if<doc::InlineObject::Shape>(&object.value);
  if (!shape || !shape->story) return std::nullopt;
  auto it = document.parts.find(*shape->story);
  if (it == document.parts.end() || it->second.kind != doc::PartKind::TextBox) return std::nullopt;
  return *shape->story;
}

// Joins the two lookups for callers that need the box's settings and not its anchor. Null means
// that no text box is targeted.
const doc::Part* target_part(const Session& session) {
  auto target = text_box_target(session);
  if (!target) return nullptr;
  return part_of(session.doc, doc::StoryRef::part(target->second));
}

// Visits the objects of a block list in reading order (table cells
// descended, as deep as the paragraph walk goes) with the path of their
// paragraph in `prefix` (restored on return) and the anchor's offset. A
// paragraph without objects is passed over without reading its text, and
// nothing is looked up again by path, so a long body costs one pass over
// its blocks. Returns true as soon as `visit` does.
template <typename Visit>
bool walk_objects_in(const doc::BlockList& blocks, doc::Path& prefix, uint32_t depth, Visit& visit) {
  // The body is depth 0 and each nested table adds one, so blocks at exactly MAX_WALK_DEPTH are
  // still visited. Deeper ones are skipped with false, not true, because true would end the whole
  // walk and lose the objects after the deep table.
  if (depth > doc::MAX_WALK_DEPTH) return false;
  uint32_t i = 0;
  for (const auto& block : blocks) {
    // The index goes on before the block is examined, so the prefix already names this block when
    // a visitor sees it. For a table in block 4, the first paragraph of the cell in row 1, column
    // 2 gets the path 4, 1, 2, 0.
    prefix.push(i++);
    bool stop = false;
    if (const doc::Paragraph* para = block->para()) {
      if (!para->objects.empty()) {
        // The k-th anchor of the text holds the k-th object.
        const std::string_view text(para->text);
        // Counts anchors of every kind, including objects that is_object rejects, because the
        // pairing is by order. With anchors at 0 and 5 where the first holds some other kind, k
        // must still reach 1 so that offset 5 is matched with the second object.
        size_t k = 0;
        // Ends at whichever runs out first, the anchors or the objects, so a surplus anchor in the
        // text cannot index past the list. The search resumes a whole anchor further on, since
        // offsets count bytes and the anchor is several bytes long.
        for (size_t at = text.find(doc::OBJECT_ANCHOR);
             at != std::string_view::npos && k < para->objects.size() && !stop;
             at = text.find(doc::OBJECT_ANCHOR, at + ANCHOR_LEN), ++k) {
          const doc::InlineObject& object = para->objects[k];
          // The visitor sees the path read-only because the walk goes on using the same one. A
          // visitor that wants to keep the position has to copy the path, as its contents change
          // with the next push or pop.
          if (is_object(object)) stop = visit(std::as_const(prefix), uint64_t{at}, object);
        }
      }
    } else if (const doc::Table* table = block->table()) {
      // Both loops test stop, so a hit in one cell leaves the remaining cells and rows unread.
      for (uint32_t r = 0; r < table->rows.size() && !stop; ++r) {
        for (uint32_t c = 0; c < table->rows[r].cells.size() && !stop; ++c) {
          prefix.push(r);
          prefix.push(c);
          stop = walk_objects_in(table->rows[r].cells[c].blocks, prefix, depth + 1, visit);
          // Takes off the column, then the row. This runs after a hit as well, so the prefix is
          // back at the table's own path before the block index is popped below.
          prefix.pop();
          prefix.pop();
        }
      }
    }
    // Must come before the early return: a caller further up pops its own entries and relies on
    // this level having removed exactly what it added.
    prefix.pop();
    if (stop) return true;
  }
  return false;
}

// Starts at the body, so objects anchored inside text boxes or other parts are not reached and
// have no Selection Pane index. Whether the walk was stopped is not reported; a visitor leaves its
// result in variables it captured by reference.
template <typename Visit>
void walk_body_objects(const doc::Document& document, Visit visit) {
  doc::Path prefix;
  walk_objects_in(document.body, prefix, 0, visit);
}

}  // namespace

// The view is over an array with static storage, so it stays valid for as long as the program
// runs.
std::span<const CommandSpec> specs() { return SPECS; }

// Decides which inline content the whole module treats as selectable. obj_size lists the same four
// kinds separately, so a kind added here needs its size added there, or it will report (0, 0).
bool is_object(const doc::InlineObject& object) {
  const auto& v = object.value;
  return std::holds_alternative<doc::InlineObject::Image>(v) || std::holds_alternative<doc::InlineObject::Graphic>(v) ||
         std::holds_alternative<doc::InlineObject::Shape>(v) || std::holds_alternative<doc::InlineObject::Group>(v);
}

std::vector<ObjRef> selected_all(const Session& session, size_t limit) {
  std::vector<ObjRef> out;
  auto [start, end] = session.sel.ordered();
  const bool caret = start == end;
  // One object at most beside a caret, whatever the caller asked for. It also means that for a
  // caret, take returning true is the same as having found the object.
  if (caret) limit = std::min<size_t>(limit, 1);
  // Needed because take adds an object before it compares the count with the limit; with a limit
  // of 0 it would still hand out one.
  if (limit == 0) return out;
  std::vector<doc::Path> paths;
  // Paths stay empty when the two ends lie in different stories, since no run of paragraphs
  // connects them; the loop below then does nothing and the result is empty.
  if (caret) {
    paths.push_back(start.path);
  } else if (start.story == end.story) {
    paths = session.doc.paths_between(start, end);
  }
  for (const doc::Path& path : paths) {
    const doc::Paragraph* para = session.doc.para(start.story, path);
    if (!para) continue;
    std::vector<uint64_t> offsets = para->object_offsets();
    // True means the limit is reached and the caller should return, not merely that something was
    // added. An offset holding another kind gives false and adds nothing, so the search moves on
    // to the next anchor.
    auto take = [&](uint64_t o) {
      auto hit = para->object_at(o);
      if (!hit || !is_object(*hit->first)) return false;
      out.emplace_back(doc::Pos{start.story, path, o}, *hit->first);
      return out.size() >= limit;
    };
    // Adding the anchor length to the offset, rather than taking it from the caret, avoids
    // wrapping below zero for a caret at the start of the paragraph. With three-byte anchors at 0
    // and 3 and the caret at 3, the object at 0 is taken.
    if (caret) {
      // The anchor just before the caret wins over the one just after.
      for (uint64_t o : offsets)
        if (o + ANCHOR_LEN == start.off && take(o)) return out;
      // Reached when no anchor ends at the caret, or when the one that does holds a kind that is
      // not selectable. A caret at 0 before a picture at 0 finds it here.
      for (uint64_t o : offsets)
        if (o == start.off && take(o)) return out;
      continue;
    }
    // The end checks apply only in the first and last paragraph, and both apply when these are the
    // same one. A selection from 3 to 9 in one paragraph takes anchors at 3 and 6 but leaves one
    // at 9. Paragraphs in between are taken whole.
    for (uint64_t o : offsets) {
      if (path == start.path && o < start.off) continue;
      if (path == end.path && o >= end.off) continue;
      if (take(o)) return out;
    }
  }
  return out;
}

std::optional<ObjRef> selected(const Session& session) {
  // A limit of 1 ends the search at the first hit, so testing a command's availability over a long
  // selection does not copy its other objects.
  auto all = selected_all(session, 1);
  if (all.empty()) return std::nullopt;
  return std::move(all.front());
}

std::optional<std::pair<doc::Pos, const doc::InlineObject*>> object_selection(const Session& session) {
  auto [start, end] = session.sel.ordered();
  // Stricter than selected, which also accepts a caret beside the object or a longer range. For an
  // anchor at 12 of three bytes the selection must run from 12 to 15; a caret fails because its
  // two ends are equal.
  if (start.story != end.story || start.path != end.path || end.off != start.off + ANCHOR_LEN) return std::nullopt;
  const doc::InlineObject* object = object_there(session.doc, start);
  if (!object) return std::nullopt;
  return std::pair{start, object};
}

// The object that is itself selected comes first and the added ones follow in the order they were
// added. Without that first object the added ones are ignored, even if the session still lists
// some.
std::vector<doc::Pos> picked_objects(const Session& session) {
  std::vector<doc::Pos> out;
  auto first = object_selection(session);
  if (!first) return out;
  out.push_back(first->first);
  for (const doc::Pos& pos : session.selected_objects) {
    // Also catches the main object when it was added a second time, so a command working through
    // the list does not handle it twice and can_group does not count it as two.
    if (std::find(out.begin(), out.end(), pos) != out.end()) continue;
    // An edit since the object was added may have removed its paragraph or anchor. Such positions
    // are passed over here, while the session's own list is left unchanged.
    if (!object_there(session.doc, pos)) continue;
    out.push_back(pos);
  }
  return out;
}

std::vector<ObjRef> all_objects(const doc::Document& document) {
  std::vector<ObjRef> out;
  // The visitor answers false throughout, so the walk runs to the end of the body. Each entry
  // carries a full copy of its object, which makes object_at_index the cheaper choice when one
  // anchor is wanted.
  walk_body_objects(document, [&](const doc::Path& path, uint64_t off, const doc::InlineObject& object) {
    out.emplace_back(doc::Pos{doc::StoryRef::body(), path, off}, object);
    return false;
  });
  return out;
}

std::optional<doc::Pos> object_at_index(const doc::Document& document, size_t index) {
  std::optional<doc::Pos> found;
  size_t n = 0;
  walk_body_objects(document, [&](const doc::Path& path, uint64_t off, const doc::InlineObject&) {
    // Lets the first `index` objects go by and stops at the next. For index 2 the counter passes
    // at 0 and 1 and the third object is taken. If the body has too few objects, the result stays
    // empty.
    if (n++ < index) return false;
    found = doc::Pos{doc::StoryRef::body(), path, off};
    return true;
  });
  return found;
}

std::pair<float, float> obj_size(const doc::InlineObject& object) {
  return std::visit(
      [](const auto& k) -> std::pair<float, float> {
        using K = std::remove_cvref_t<decltype(k)>;
        // Chosen at compile time, so w and h are named only for the kinds listed and the other
        // kinds need no such members.
        if constexpr (std::is_same_v<K, doc::InlineObject::Image> || std::is_same_v<K, doc::InlineObject::Graphic> ||
                      std::is_same_v<K, doc::InlineObject::Shape> || std::is_same_v<K, doc::InlineObject::Group>)
          return {k.w, k.h};
        else
          return {0.0F, 0.0F};
      },
      object.value);
}

// Two routes to a text box: a selected shape that carries one, or else the box the text
// selection's focus is in. The shape wins when both apply. Either way the id returned belongs to a
// part that exists.
std::optional<std::pair<doc::Pos, uint32_t>> text_box_target(const Session& session) {
  if (auto first = selected(session)) {
    if (auto id = box_story(session.doc, first->second)) return std::pair{first->first, *id};
  }
  // Also reached when the selected object has no text box, for instance a picture within the text
  // of a box; the surrounding box is then the target.
  const doc::StoryRef story = session.sel.focus.story;
  const doc::Part* part = part_of(session.doc, story);
  if (!part || part->kind != doc::PartKind::TextBox) return std::nullopt;
  auto after = session.doc.text_box_anchor(story.id);
  // The lookup gives the position just after the anchor, while callers need the anchor itself.
  // Offsets are unsigned, so one smaller than an anchor is refused before the subtraction below; a
  // result of 15 with a three-byte anchor becomes 12.
  if (!after || after->off < ANCHOR_LEN) return std::nullopt;
  doc::Pos anchor = *after;
  anchor.off -= ANCHOR_LEN;
  return std::pair{anchor, story.id};
}

std::optional<std::string_view> has_object(const Session& session) {
  if (selected(session)) return std::nullopt;
  return SELECT_OBJECT;
}

// Judges the first selected object alone. A range that begins with a shape and goes on to a
// picture is therefore refused.
std::optional<std::string_view> has_picture(const Session& session) {
  auto first = selected(session);
  if (first && std::holds_alternative<doc::InlineObject::Image>(first->second.value)) return std::nullopt;
  return "select a picture first";
}

// Pictures, shapes and groups pass whether they are inline or floating; commands that need a
// floating object use has_floating.
std::optional<std::string_view> has_movable(const Session& session) {
  auto first = selected(session);
  if (!first) return SELECT_OBJECT;
  if (std::holds_alternative<doc::InlineObject::Graphic>(first->second.value)) return GRAPHIC_FIXED;
  return std::nullopt;
}

std::optional<std::string_view> has_sizable(const Session& session) {
  auto first = selected(session);
  if (first) {
    if (const auto* g = std::get_if<doc::InlineObject::Graphic>(&first->second.value)) {
      // The exception to the rule for graphics: a chart or SmartArt can be sized even though
      // has_movable refuses it. Other graphics are refused here, and the remaining cases,
      // including nothing selected, are left to has_movable.
      if (g->graphic->chart || g->graphic->smart_art) return std::nullopt;
      return GRAPHIC_FIXED;
    }
  }
  return has_movable(session);
}

std::optional<std::string_view> has_floating(const Session& session) {
  auto first = selected(session);
  if (first) {
    const auto& v = first->second.value;
    // Comes before the wrap checks so that a graphic gets the reason that fits it, instead of
    // being told to select a floating object.
    if (std::holds_alternative<doc::InlineObject::Graphic>(v)) return GRAPHIC_FIXED;
    if (const auto* k = std::get_if<doc::InlineObject::Image>(&v); k && floats(k->float_)) return std::nullopt;
    if (const auto* k = std::get_if<doc::InlineObject::Shape>(&v); k && floats(k->float_)) return std::nullopt;
    if (const auto* k = std::get_if<doc::InlineObject::Group>(&v); k && floats(k->float_)) return std::nullopt;
  }
  // Covers an inline object as well as an empty selection; giving the object another wrap makes
  // the command available.
  return "select a floating picture or shape first";
}

std::optional<std::string_view> has_shape(const Session& session) {
  auto first = selected(session);
  if (first && std::holds_alternative<doc::InlineObject::Shape>(first->second.value)) return std::nullopt;
  return SELECT_SHAPE;
}

std::optional<std::string_view> has_shape_or_canvas(const Session& session) {
  auto first = selected(session);
  if (first) {
    const auto& v = first->second.value;
    if (std::holds_alternative<doc::InlineObject::Shape>(v)) return std::nullopt;
    // A drawing canvas is a group with its canvas mark set. Ordinary groups have no fill or
    // outline of their own here and fall through to the refusal.
    if (const auto* g = std::get_if<doc::InlineObject::Group>(&v); g && g->canvas) return std::nullopt;
  }
  return SELECT_SHAPE;
}

std::optional<std::string_view> has_group(const Session& session) {
  auto first = selected(session);
  if (first) {
    if (const auto* g = std::get_if<doc::InlineObject::Group>(&first->second.value)) {
      // A canvas is a group too, so it has to be caught before groups are accepted; it gets its
      // own reason because selecting a group would be misleading advice.
      if (g->canvas) return "a drawing canvas can't be ungrouped";
      return std::nullopt;
    }
  }
  return "select a group first";
}

std::optional<std::string_view> can_group(const Session& session) {
  // Counts the filtered list, so stale or repeated entries do not make up the number. A range
  // dragged across two pictures counts as none, because the list starts from a selection that
  // covers exactly one anchor.
  if (picked_objects(session).size() >= 2) return std::nullopt;
  return "select two or more pictures or shapes first (Shift+click)";
}

std::optional<std::string_view> has_text_box(const Session& session) {
  // Passes with the caret inside a box as well as with the box selected as an object, since
  // text_box_target accepts both.
  if (text_box_target(session)) return std::nullopt;
  return SELECT_TEXT_BOX;
}

std::optional<std::string_view> can_link(const Session& session) {
  auto target = text_box_target(session);
  if (!target) return SELECT_TEXT_BOX;
  const doc::Part* part = part_of(session.doc, doc::StoryRef::part(target->second));
  // Looks at the onward link only: a box has one successor, so an existing link must be broken
  // before another is made.
  if (part && part->body.next) return "this text box is already linked: break the link first";
  return std::nullopt;
}

std::optional<std::string_view> has_linked_text_box(const Session& session) {
  const doc::Part* part = target_part(session);
  // Reads the same link field as can_link with the opposite answer, so for a given text box
  // exactly one of the two commands is available.
  if (part && part->body.next) return std::nullopt;
  return "select a text box linked to another first";
}

[[nodiscard]] CmdResult<doc::InlineObject> edit_obj(Session& session, const doc::Pos& pos,
                                      const std::function<void(doc::InlineObject&)>& edit) {
  // A failed lookup returns before the edit runs, and its error is passed on as a command error.
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  // Unlike object_there this does not check the kind, so the edit can be handed other inline
  // content and must test the type before changing it.
  auto hit = (*para)->object_at_mut(pos.off);
  if (!hit) return std::unexpected(CmdError::failed("object vanished"));
  edit(*hit->first);
  // Taken after the edit, so the caller gets the new state, and as a copy, so nothing points into
  // the paragraph once this returns.
  doc::InlineObject copy = *hit->first;
  (*para)->rev = doc::para::next_rev();
  return copy;
}

}  // namespace brivel::engine::cmd::objects
