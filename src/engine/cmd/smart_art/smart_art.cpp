// The SmartArt table, the readers of its parameters, inserting a diagram,
// the Text Pane switch and the seven editing commands.

#include "engine/cmd/smart_art/smart_art.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/smart_art/smart_art.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace brivel::engine::cmd::smart_art {
namespace {

constexpr std::string_view CREATE = "SmartArt Design › Create Graphic";
// These lists only word the refusals and hints. Which ids are accepted is decided by the
// doc::*_from_id lookups, and the table below spells the ids out again, so a new layout or colour
// has to be added in each place.
constexpr std::string_view LAYOUT_LIST = "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn";
constexpr std::string_view COLORS_LIST = "accent1|accent2|accent3|accent4|accent5|accent6|colorful";
constexpr std::string_view ITEMS_SHAPE =
    R"~([string | {"text": string, "level"?: 0-7}] (a string's leading tabs are its level))~";

// Sizes are in points, as the table's hints say. Both limits apply to width and height alike, and
// the least side is also the floor for text_width.
constexpr float MIN_SIDE = 36;
constexpr float MAX_SIDE = 2000;
constexpr float DEFAULT_W = 432;
constexpr float DEFAULT_H = 252;

// Declared ahead because the table takes the handlers' addresses before their bodies appear.
// insert and has_smart_art are not here since they live outside this unnamed namespace.
[[nodiscard]] CmdResult<json::Value> items_cmd(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> text_pane(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> add_shape(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> promote(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> demote(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> layout_cmd(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> colors_cmd(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> reset(Session& session, const json::Value& params);

// Each row ties a command id to its availability check and its handler. Inserting and the Text
// Pane switch are always available, while the other seven need has_smart_art and go through edit.
// The array size is written out, so adding a row means raising the 9 or the table does not
// compile.
const std::array<CommandSpec, 9> SPECS = {{
    {"insert.smartArt", "SmartArt", "Insert › Illustrations", "",
     R"~({"layout"?: "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn", "items"?: [string | {"text": string, "level"?: 0-7}], "colors"?: "accent1…accent6|colorful", "width"?: pt, "height"?: pt} (no items: sample items for the layout))~",
     always, insert, true, RECORDED},
    {"smartArt.items", "Edit Items", CREATE, "",
     R"~({"items": [string | {"text": string, "level"?: 0-7}]} (replaces the outline))~", has_smart_art, items_cmd,
     true, outside(Untracked::Objects)},
    {"smartArt.textPane", "Text Pane", CREATE, "", R"~({"value"?: bool} (no value: show or hide the Text Pane))~",
     always, text_pane, false},
    {"smartArt.addShape", "Add Shape", CREATE, "",
     R"~({"after"?: item index (default: the last), "text"?: string, "below"?: bool (a sub-item instead of the next item)})~",
     has_smart_art, add_shape, true, outside(Untracked::Objects)},
    {"smartArt.promote", "Promote", CREATE, "",
     R"~({"index"?: item index (default: the last)} (the item and the items under it move up a level))~",
     has_smart_art, promote, true, outside(Untracked::Objects)},
    {"smartArt.demote", "Demote", CREATE, "",
     R"~({"index"?: item index (default: the last)} (the item and the items under it move down a level))~",
     has_smart_art, demote, true, outside(Untracked::Objects)},
    {"smartArt.layout", "Change Layout", "SmartArt Design › Layouts", "",
     R"~({"layout": "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn"})~", has_smart_art, layout_cmd,
     true, outside(Untracked::Objects)},
    {"smartArt.colors", "Change Colors", "SmartArt Design › SmartArt Styles", "",
     R"~({"variant": "accent1|accent2|accent3|accent4|accent5|accent6|colorful"})~", has_smart_art, colors_cmd,
     true, outside(Untracked::Objects)},
    {"smartArt.reset", "Reset Graphic", "SmartArt Design › Reset", "",
     R"~({} (back to the default colours; the items and layout stay))~", has_smart_art, reset, true, outside(Untracked::Objects)},
}};

CmdError bad(std::string message) { return CmdError::bad_params(std::move(message)); }

// The width between the margins of the body's first section, at least the
// least side; the caret's own section plays no part.
float text_width(const doc::Document& document) {
  const auto sections = document.sections();
  if (sections.empty()) return DEFAULT_W;
  const doc::SectionProps& s = *sections.front().second;
  // A page 300 wide with margins of 72 and no gutter leaves 156, so an insert at the default width
  // of 432 is cut to 156.
  const float room = s.page_w - s.margin_left - s.margin_right - s.gutter;
  // Wide margins can make the room negative, which ends up as MIN_SIDE. Because the test is
  // written this way round, a NaN also falls to MIN_SIDE, where std::max(room, MIN_SIDE) would
  // pass it on.
  return room >= MIN_SIDE ? room : MIN_SIDE;
}

// Out-of-range sizes are pulled in rather than refused: a width of 10 becomes 36 and one of 5000
// becomes 2000.
float side(const json::Value& params, std::string_view key, float fallback) {
  return std::clamp(p::f32(params, key).value_or(fallback), MIN_SIDE, MAX_SIDE);
}

// Gives null for an object of another kind. The pointer is borrowed from the object's Arc, so it
// must not outlive the graphic held there.
const doc::Graphic* graphic_of(const doc::InlineObject& object) {
  const auto* g = std::get_if<doc::InlineObject::Graphic>(&object.value);
  return g ? g->graphic.get() : nullptr;
}

// An item index from `key`: missing or null is the last item; a number
// not below zero its integer part; anything else is refused.
[[nodiscard]] CmdResult<std::optional<uint64_t>> item_index(const json::Value& params, std::string_view key) {
  const json::Value* v = p::get(params, key);
  // The empty optional is a success, not an error. It leaves the choice to the caller, and both
  // add_shape and target then take the last item.
  if (!v || v->is_null()) return std::nullopt;
  if (auto n = p::u64(params, key)) return n;
  return std::unexpected(bad(fmt::format("`{}`: an item index (0 is the first)", key)));
}

// The end of item i's subtree: the first later item at its level or above.
size_t subtree_end(const std::vector<doc::SmartArtItem>& items, size_t i) {
  // Items are a flat list in which nesting shows only through levels. For levels 0,1,2,1,0 and i =
  // 1, the scan passes the 2, stops at the next 1 and returns 3; for i = 0 it returns 4. i must be
  // a valid index.
  size_t e = i + 1;
  while (e < items.size() && items[e].level > items[i].level) ++e;
  return e;
}

using Change = std::function<CmdResult<void>(doc::SmartArtSpec&)>;

// The step every editing command shares: copy the selected diagram's data,
// change the copy, draw it at the object's size and put the new graphic in
// place of the old one.
[[nodiscard]] CmdResult<json::Value> edit(Session& session, const Change& change) {
  const auto first = objects::selected(session);
  const doc::Graphic* graphic = first ? graphic_of(first->second) : nullptr;
  // These checks repeat has_smart_art in substance, so edit does not depend on the table's check
  // having run before it.
  if (!graphic) return std::unexpected(CmdError::not_available("select a SmartArt graphic first"));
  if (!graphic->smart_art) return std::unexpected(CmdError::not_available("this SmartArt graphic can't be edited"));
  // Work goes on in a copy, so when change refuses, TRY returns before anything in the document
  // has been touched.
  doc::SmartArtSpec copy = **graphic->smart_art;
  TRY(change(copy));
  // std::get cannot throw here, since graphic_of has already found this alternative. The size
  // comes from the object, so an edit keeps the place's width and height.
  const auto& object = std::get<doc::InlineObject::Graphic>(first->second.value);
  doc::Graphic fresh = smart_art_graphic(std::move(copy), session.doc.settings.theme_colors, object.w, object.h);
  // Built from fresh rather than from copy, which has been moved from. The caller therefore sees
  // the data as sanitized and stored. It has to come before the next line moves fresh away.
  json::Value result = json::Value::object({{"smartArt", json::to_value(**fresh.smart_art)}});
  Arc<doc::Graphic> shared(std::move(fresh));
  auto changed = objects::edit_obj(session, first->first, [&](doc::InlineObject& o) {
    if (auto* g = std::get_if<doc::InlineObject::Graphic>(&o.value)) g->graphic = shared;
  });
  if (!changed) return std::unexpected(std::move(changed).error());
  return result;
}

[[nodiscard]] CmdResult<json::Value> items_cmd(Session& session, const json::Value& params) {
  const json::Value* value = p::get(params, "items");
  if (!value) return std::unexpected(bad(fmt::format("`items` is required: {}", ITEMS_SHAPE)));
  // The list is read in full before edit starts, so a malformed one is refused before the
  // selection is looked at. The lambda moves items out, which relies on edit calling it no more
  // than once.
  auto items = TRY(items_of(*value));
  return edit(session, [&](doc::SmartArtSpec& spec) -> CmdResult<void> {
    spec.items = std::move(items);
    return {};
  });
}

[[nodiscard]] CmdResult<json::Value> text_pane(Session& session, const json::Value& params) {
  // A reference into the session's view, so the assignments below change the state directly; no
  // document or selection is involved. The reply carries the state after the change.
  bool& pane = session.view.smart_art_pane;
  if (auto value = p::boolean(params, "value")) pane = *value;
  else pane = !pane;
  return json::Value::object({{"value", json::Value(pane)}});
}

[[nodiscard]] CmdResult<json::Value> add_shape(Session& session, const json::Value& params) {
  const auto after = TRY(item_index(params, "after"));
  const std::string text = doc::smart_art::clean_text(p::str(params, "text").value_or(""));
  const bool below = p::boolean(params, "below").value_or(false);
  return edit(session, [&](doc::SmartArtSpec& spec) -> CmdResult<void> {
    auto& items = spec.items;
    const size_t n = items.size();
    // A full outline is refused here, whereas items_of cuts a list that is too long to the limit.
    if (n >= doc::SmartArtSpec::MAX_ITEMS) {
      return std::unexpected(
          CmdError::failed(fmt::format("a SmartArt graphic holds at most {} items", doc::SmartArtSpec::MAX_ITEMS)));
    }
    // With no item to stand next to, `after` and `below` are ignored. Returning here also keeps n
    // - 1 below from wrapping around.
    if (n == 0) {
      items.push_back(doc::SmartArtItem{text, 0});
      return {};
    }
    // An index past the end means the last item, unlike promote and demote, where target refuses
    // it. The minimum is taken in 64 bits, before the cast could shorten a large number.
    const size_t a = after ? static_cast<size_t>(std::min<uint64_t>(*after, n - 1)) : n - 1;
    const uint8_t level = items[a].level;
    if (below) {
      // Under an item already at MAX_LEVEL the new one cannot go deeper, so it gets the same level
      // and becomes the next item.
      const auto deeper = static_cast<uint8_t>(std::min<int>(level + 1, doc::SmartArtSpec::MAX_LEVEL));
      // Goes directly after item a, ahead of any sub-items it has. With levels 0,1,1,0 and `after`
      // 0, the new item lands at index 1 with level 1.
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(a + 1), doc::SmartArtItem{text, deeper});
    } else {
      // Skips the whole subtree, because inserting at a + 1 would hand item a's sub-items to the
      // new one. With levels 0,1,1,0 and `after` 0, it lands at index 3 with level 0.
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(subtree_end(items, a)), doc::SmartArtItem{text, level});
    }
    return {};
  });
}

// The item a promote or demote acts on: the given index or the last one.
[[nodiscard]] CmdResult<size_t> target(const std::vector<doc::SmartArtItem>& items, std::optional<uint64_t> index) {
  // Must come first: on an empty list both uses of size() - 1 below would wrap around to a huge
  // number.
  if (items.empty()) return std::unexpected(CmdError::failed("the graphic has no items"));
  if (!index) return items.size() - 1;
  if (*index > items.size() - 1) {
    return std::unexpected(bad(fmt::format("no item {}: the graphic has {} items", *index, items.size())));
  }
  return static_cast<size_t>(*index);
}

[[nodiscard]] CmdResult<json::Value> promote(Session& session, const json::Value& params) {
  const auto index = TRY(item_index(params, "index"));
  return edit(session, [&](doc::SmartArtSpec& spec) -> CmdResult<void> {
    auto& items = spec.items;
    const size_t i = TRY(target(items, index));
    // Checking item i alone is enough to keep the unsigned levels from wrapping, since everything
    // in its subtree is deeper than it is.
    if (items[i].level == 0) return std::unexpected(CmdError::failed("this item is already at the top level"));
    // The end is fixed before any level changes, as subtree_end compares against item i's own
    // level. Promoting index 1 in levels 0,1,2,1 gives 0,0,1,1, so the former sibling at index 3
    // now sits under the promoted item.
    const size_t e = subtree_end(items, i);
    for (size_t k = i; k < e; ++k) --items[k].level;
    return {};
  });
}

[[nodiscard]] CmdResult<json::Value> demote(Session& session, const json::Value& params) {
  const auto index = TRY(item_index(params, "index"));
  return edit(session, [&](doc::SmartArtSpec& spec) -> CmdResult<void> {
    auto& items = spec.items;
    const size_t i = TRY(target(items, index));
    const size_t e = subtree_end(items, i);
    // The deepest item of the subtree sets the limit, because all of it moves down together and
    // none may pass MAX_LEVEL.
    uint8_t deepest = 0;
    for (size_t k = i; k < e; ++k) deepest = std::max(deepest, items[k].level);
    // An item whose predecessor is shallower is its parent's first sub-item, and moving it down
    // would skip a level. In levels 0,1,1 index 1 is refused for this, while index 2 gives 0,1,2.
    // A deeper predecessor is fine: index 2 in 0,1,0 gives 0,1,1.
    if (i == 0 || items[i - 1].level < items[i].level || deepest >= doc::SmartArtSpec::MAX_LEVEL) {
      return std::unexpected(
          CmdError::failed("this item can't go down a level (it needs an item before it at its level)"));
    }
    for (size_t k = i; k < e; ++k) ++items[k].level;
    return {};
  });
}

[[nodiscard]] CmdResult<json::Value> layout_cmd(Session& session, const json::Value& params) {
  const auto layout = TRY(layout_of(params));
  // The shared reader treats a missing layout as no choice, which suits insert; this command has
  // nothing to do without one, so it refuses.
  if (!layout) return std::unexpected(bad(fmt::format("`layout` is required: {}", LAYOUT_LIST)));
  return edit(session, [&](doc::SmartArtSpec& spec) -> CmdResult<void> {
    spec.layout = *layout;
    return {};
  });
}

[[nodiscard]] CmdResult<json::Value> colors_cmd(Session& session, const json::Value& params) {
  const auto colors = TRY(colors_of(params));
  if (!colors) return std::unexpected(bad(fmt::format("`variant` is required: {}", COLORS_LIST)));
  return edit(session, [&](doc::SmartArtSpec& spec) -> CmdResult<void> {
    spec.colors = *colors;
    return {};
  });
}

// Only the colour choice is put back; edit then draws the same items and layout again. The
// parameters are not read.
[[nodiscard]] CmdResult<json::Value> reset(Session& session, const json::Value&) {
  return edit(session, [](doc::SmartArtSpec& spec) -> CmdResult<void> {
    spec.colors = doc::SmartArtColors::Accent1;
    return {};
  });
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// An empty result means the command is available; otherwise the text is the reason it is not. The
// texts are string literals, so the returned view stays valid.
std::optional<std::string_view> has_smart_art(const Session& session) {
  const auto first = objects::selected(session);
  const doc::Graphic* graphic = first ? graphic_of(first->second) : nullptr;
  if (!graphic) return "select a SmartArt graphic first";
  if (graphic->smart_art) return std::nullopt;
  // A diagram that carries no editable data gets its own reason. Any other graphic is answered as
  // if nothing suitable were selected.
  if (graphic->kind == doc::GraphicKind::Diagram) {
    return "this SmartArt was made in another program: Brivel shows it but can't edit it";
  }
  return "select a SmartArt graphic first";
}

doc::Graphic smart_art_graphic(doc::SmartArtSpec spec, std::span<const doc::Rgb> theme, float w, float h) {
  // Sanitizing comes before drawing so that the shapes and the stored data agree. The spec is
  // moved into the graphic last, after the drawing has read it.
  spec.sanitize();
  doc::Graphic graphic;
  graphic.kind = doc::GraphicKind::Diagram;
  graphic.items = docx::smart_art::smart_art_items(spec, theme, w, h);
  graphic.w = w;
  graphic.h = h;
  graphic.smart_art = Arc<doc::SmartArtSpec>(std::move(spec));
  return graphic;
}

void redraw(doc::InlineObject& object, std::span<const doc::Rgb> theme) {
  auto* g = std::get_if<doc::InlineObject::Graphic>(&object.value);
  // Without SmartArt data there is nothing to draw from, so the existing drawing is left as it is.
  if (!g || !g->graphic->smart_art) return;
  // Puts a new graphic in place instead of changing the shared one. The data is copied from the
  // old graphic, and the size is the object's own w and h.
  g->graphic = Arc<doc::Graphic>(smart_art_graphic(**g->graphic->smart_art, theme, g->w, g->h));
}

[[nodiscard]] CmdResult<std::vector<doc::SmartArtItem>> items_of(const json::Value& value) {
  const json::Array* array = value.as_array();
  const auto not_a_list = [] { return std::unexpected(bad(fmt::format("`items`: {}", ITEMS_SHAPE))); };
  if (!array) return not_a_list();
  std::vector<doc::SmartArtItem> items;
  // Elements past MAX_ITEMS are dropped without an error and are not even checked for their type.
  const size_t count = std::min(array->size(), doc::SmartArtSpec::MAX_ITEMS);
  items.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const json::Value& element = (*array)[i];
    doc::SmartArtItem item;
    if (const std::string* s = element.as_string()) {
      size_t tabs = 0;
      while (tabs < s->size() && (*s)[tabs] == '\t') ++tabs;
      // The limit is applied before the cast, as 256 tabs would otherwise wrap to level 0. A
      // string starting with two tabs gets level 2.
      item.level = static_cast<uint8_t>(std::min<size_t>(tabs, doc::SmartArtSpec::MAX_LEVEL));
      item.text = doc::smart_art::clean_text(*s);
    } else if (element.is_object()) {
      // A value that is neither a string nor null is kept as its JSON text, so the number 12
      // becomes "12". Missing or null leaves the item's initial text.
      const json::Value* text = element.get("text");
      if (text && text->is_string()) item.text = doc::smart_art::clean_text(*text->as_string());
      else if (text && !text->is_null()) item.text = doc::smart_art::clean_text(text->to_compact());
      if (const json::Value* level = element.get("level"); level && level->is_number()) {
        const double n = *level->as_f64();
        // Truncated and limited while still a double, because casting an out-of-range double to
        // uint8_t is undefined. 2.9 gives 2 and -1 gives 0.
        item.level = n < 0 ? 0 : static_cast<uint8_t>(std::min<double>(std::trunc(n), doc::SmartArtSpec::MAX_LEVEL));
      }
    } else {
      // One element of the wrong type refuses the whole list, including the items already read.
      return not_a_list();
    }
    items.push_back(std::move(item));
  }
  if (items.empty()) return std::unexpected(bad("`items` needs at least one item"));
  return items;
}

// Three outcomes: an empty optional when no layout is given, the layout for a known id, and an
// error for anything else. The caller decides whether an empty one is acceptable.
[[nodiscard]] CmdResult<std::optional<doc::SmartArtLayout>> layout_of(const json::Value& params) {
  const json::Value* v = p::get(params, "layout");
  if (!v || v->is_null()) return std::nullopt;
  if (const std::string* s = v->as_string()) {
    if (auto layout = doc::smart_art_layout_from_id(*s)) return layout;
    return std::unexpected(
        bad(fmt::format("unknown layout `{}`: {}", doc::smart_art::clean_text(*s), LAYOUT_LIST)));
  }
  return std::unexpected(bad(fmt::format("`layout`: {}", LAYOUT_LIST)));
}

[[nodiscard]] CmdResult<std::optional<doc::SmartArtColors>> colors_of(const json::Value& params) {
  const json::Value* v = p::get(params, "variant");
  // One reader serves two commands: smartArt.colors names the parameter `variant`, insert.smartArt
  // names it `colors`. The second name is tried only when the first is not found.
  if (!v) v = p::get(params, "colors");
  if (!v || v->is_null()) return std::nullopt;
  if (const std::string* s = v->as_string()) {
    if (auto colors = doc::smart_art_colors_from_id(*s)) return colors;
    return std::unexpected(
        bad(fmt::format("unknown colours `{}`: {}", doc::smart_art::clean_text(*s), COLORS_LIST)));
  }
  return std::unexpected(bad(fmt::format("`variant`: {}", COLORS_LIST)));
}

[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params) {
  const auto layout = TRY(layout_of(params));
  // Starts from the sample for the chosen layout, so without `items` the sample's own items stay.
  // Every parameter that can be refused this way is read before insert_graphic touches the
  // document.
  doc::SmartArtSpec spec = doc::SmartArtSpec::sample(layout.value_or(doc::SmartArtLayout::BasicList));
  if (const json::Value* items = p::get(params, "items"); items && !items->is_null()) {
    spec.items = TRY(items_of(*items));
  }
  if (const auto colors = TRY(colors_of(params))) spec.colors = *colors;

  // Only the width is held to the text width; the height is limited by the fixed bounds alone. The
  // reply reports these final sizes, which may differ from the ones asked for.
  const float w = std::min(side(params, "width", DEFAULT_W), text_width(session.doc));
  const float h = side(params, "height", DEFAULT_H);
  doc::Graphic graphic = smart_art_graphic(std::move(spec), session.doc.settings.theme_colors, w, h);
  // Taken before the graphic is moved into insert_graphic, and read from it because spec has
  // already been moved away.
  json::Value result = json::Value::object(
      {{"smartArt", json::to_value(**graphic.smart_art)}, {"width", json::Value(w)}, {"height", json::Value(h)}});
  TRY(insert_graphic(session, std::move(graphic), w, h));
  return result;
}

CmdResult<void> insert_graphic(Session& session, doc::Graphic graphic, float w, float h) {
  // Read while the selection still stands, because the next line deletes it and gives back the
  // position to insert at.
  const doc::CharProps typing = inserted_props(session);
  const doc::Pos at = TRY(delete_for_insert(session));
  doc::InlineObject::Graphic object;
  object.w = w;
  object.h = h;
  object.graphic = Arc<doc::Graphic>(std::move(graphic));
  auto after = session.doc.insert_object(at, std::move(object), typing);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  // Makes the selection span the new object, from the insert position to the one just after it.
  session.sel = Selection{at, *after};
  return {};
}

}  // namespace brivel::engine::cmd::smart_art
