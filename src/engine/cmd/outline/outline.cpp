// The outline module's table, its shared operations and the Outline view
// commands; the upkeep after every command is in upkeep.cpp.

#include "engine/cmd/outline/outline.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/outline/outline.h"

#include <algorithm>
#include <array>
#include <limits>

namespace brivel::engine::cmd::outline {
namespace {

using layout::outline::BODY_LEVEL;
using layout::outline::OutlineView;

constexpr std::string_view ONLY_IN_OUTLINE = "only in Outline view";

// Body text must therefore carry a level number above 9, which also makes it sort below every
// heading.
bool is_heading(uint8_t level) { return level <= 9; }

// The end of block h's extent: the first later block of its level or
// higher, or the end of the body; h + 1 for body text.
size_t extent_end(std::span<const uint8_t> levels, size_t h) { return layout::outline::subtree_end(levels, h); }

using layout::outline::has_children;

// "block" when it is a JSON non-negative integer.
std::optional<uint64_t> block_param(const json::Value& params) {
  // A negative number, a fraction or a string also gives nothing, and the callers then go by the
  // selection as if no block had been named.
  if (!params.is_object()) return std::nullopt;
  const json::Value* block = p::get(params, "block");
  return block ? block->as_u64() : std::nullopt;
}

// Drops the text hash stored beside each index. The ordered set lets the commands treat a
// heading's extent as a range of indices.
std::set<size_t> collapsed_set(const Session& session) {
  std::set<size_t> out;
  for (const auto& item : session.view.outline.collapsed) out.insert(item.first);
  return out;
}

// The headings expand, collapse and toggle act on.
std::vector<size_t> targets(const Session& session, const json::Value& params, std::span<const uint8_t> levels) {
  const size_t n = levels.size();
  // A named block settles the matter: if it is body text or past the end, the result is empty and
  // the selection is not consulted.
  if (const std::optional<uint64_t> block = block_param(params)) {
    if (*block < n && is_heading(levels[*block])) return {static_cast<size_t>(*block)};
    return {};
  }
  const auto blocks = selected_blocks(session);
  if (!blocks || n == 0) return {};
  const auto [first, last] = *blocks;
  std::vector<size_t> out;
  // A selection over blocks 2 to 5 with headings at 2 and 4 gives 2 and 4. The upper end is capped
  // at the last block that has a level.
  for (size_t i = first; i <= std::min(last, n - 1); ++i) {
    if (is_heading(levels[i])) out.push_back(i);
  }
  if (!out.empty()) return out;
  // A caret in body text acts on the heading the text belongs to.
  for (size_t i = std::min(first, n - 1) + 1; i-- > 0;) {
    if (is_heading(levels[i])) return {i};
  }
  return {};
}

// Turns a shown level into collapsed headings so that single headings can
// be opened; the shown level becomes 0.
std::set<size_t> settle_show_level(Session& session, std::span<const uint8_t> levels) {
  std::set<size_t> set = collapsed_set(session);
  const uint8_t shown = session.view.outline.show_level;
  if (shown < 1 || shown > 9) return set;
  // Must be worked out while the shown level is still set, since the level is what hides these
  // blocks.
  const layout::outline::HiddenBlocks hid = hidden_blocks(session, levels);
  for (size_t i = 0; i < levels.size(); ++i) {
    // A heading that is itself out of sight needs no entry, as the heading above it will cover it.
    if (!is_heading(levels[i]) || levels[i] > shown || hid[i]) continue;
    const size_t end = extent_end(levels, i);
    // Nothing lies under this heading, so there is nothing to collapse.
    if (end == i + 1) continue;
    bool all_hidden = true;
    // The heading counts as collapsed only if its whole extent is hidden. With levels 1, 2, body,
    // 2 and blocks 1 to 3 hidden, heading 0 goes in; if block 1 were shown, heading 0 would stay
    // open.
    for (size_t j = i + 1; j < end && all_hidden; ++j) all_hidden = hid[j] != 0;
    if (all_hidden) set.insert(i);
  }
  // The level is gone from the view now, but the set is not stored yet. The caller has to pass it
  // to `set_collapsed`, or the blocks the level hid would reappear.
  session.view.outline.show_level = 0;
  return set;
}

// Shows what a working set would hide before it is stored. The rest of the view stays at its
// defaults, so the session's own view plays no part.
layout::outline::HiddenBlocks hidden_by(std::span<const uint8_t> levels, const std::set<size_t>& set) {
  OutlineView view;
  view.collapsed = set;
  return layout::outline::HiddenBlocks(levels, view);
}

// `OneLevel` opens or folds one step at a time; `Full` handles the target heading in one go.
enum class Depth : uint8_t { OneLevel, Full };

[[nodiscard]] CmdResult<json::Value> expand_with(Session& session, const json::Value& params, Depth depth) {
  // A copy, not a reference: `levels` hands out the session's memo, and `set_collapsed` goes back
  // to that memo for text hashes while this is in use.
  const std::vector<uint8_t> lv = levels(session);
  const std::vector<size_t> tg = targets(session, params, lv);
  std::set<size_t> set = settle_show_level(session, lv);
  // Targets come in document order, and each works on the set as the ones before it left it.
  for (size_t t : tg) {
    if (depth == Depth::Full) {
      // Drops the heading and every collapsed one in its extent. For heading 2 with extent end 7,
      // the set 1, 2, 5, 8 becomes 1, 8.
      set.erase(set.lower_bound(t), set.lower_bound(extent_end(lv, t)));
      continue;
    }
    // Opening the heading itself is the one step; headings collapsed inside it stay folded until
    // the next call.
    if (set.erase(t) > 0) continue;
    // Open the highest collapsed, shown headings inside.
    const layout::outline::HiddenBlocks hid = hidden_by(lv, set);
    const size_t end = extent_end(lv, t);
    std::vector<size_t> candidates;
    uint8_t best = std::numeric_limits<uint8_t>::max();
    for (auto it = set.upper_bound(t); it != set.end() && *it < end; ++it) {
      // This one lies inside another collapsed heading, so opening it would show nothing yet.
      if (hid[*it]) continue;
      candidates.push_back(*it);
      best = std::min(best, lv[*it]);
    }
    for (size_t c : candidates) {
      // A smaller number is a higher level. If the collapsed headings in view have levels 2, 3 and
      // 3, this call opens the level 2 one and leaves the others for later.
      if (lv[c] == best) set.erase(c);
    }
  }
  // Stored even when there were no targets, because settling may already have cleared the shown
  // level.
  set_collapsed(session, set);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> collapse_with(Session& session, const json::Value& params, Depth depth) {
  const std::vector<uint8_t> lv = levels(session);
  const std::vector<size_t> tg = targets(session, params, lv);
  std::set<size_t> set = settle_show_level(session, lv);
  for (size_t t : tg) {
    // A heading with nothing below it never enters the set, since folding it would hide nothing.
    if (!has_children(lv, t)) continue;
    // Only the target is added. Headings inside keep their own state and are found as they were
    // when the target is opened one level.
    if (depth == Depth::Full) {
      set.insert(t);
      continue;
    }
    if (set.contains(t)) continue;
    // Fold the deepest open, shown headings inside first.
    const layout::outline::HiddenBlocks hid = hidden_by(lv, set);
    const size_t end = extent_end(lv, t);
    std::vector<size_t> candidates;
    uint8_t deepest = 0;
    for (size_t j = t + 1; j < end; ++j) {
      // Leaves what can be folded with a visible effect: it has content, is not folded yet and is
      // in view.
      if (!has_children(lv, j) || set.contains(j) || hid[j]) continue;
      candidates.push_back(j);
      deepest = std::max(deepest, lv[j]);
    }
    // With nothing left to fold inside, the target folds itself. Take a level 1 heading holding a
    // level 2 and a level 3 heading, each with text: the first call folds level 3, the second
    // level 2 and the third the heading.
    if (candidates.empty()) {
      set.insert(t);
      continue;
    }
    for (size_t c : candidates) {
      if (lv[c] == deepest) set.insert(c);
    }
  }
  set_collapsed(session, set);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> expand(Session& session, const json::Value& params) {
  return expand_with(session, params, Depth::OneLevel);
}

[[nodiscard]] CmdResult<json::Value> collapse(Session& session, const json::Value& params) {
  return collapse_with(session, params, Depth::OneLevel);
}

[[nodiscard]] CmdResult<json::Value> toggle(Session& session, const json::Value& params) {
  // Only the first target decides, by the stored list before settling.
  const std::vector<size_t> tg = targets(session, params, levels(session));
  const auto& stored = session.view.outline.collapsed;
  // A heading whose content is hidden just by the shown level is not in the stored list, so it
  // counts as closed to this test and takes the collapse path. So does a call without targets.
  const bool open = !tg.empty() && std::any_of(stored.begin(), stored.end(),
                                               [&](const auto& item) { return item.first == tg.front(); });
  return open ? expand_with(session, params, Depth::Full) : collapse_with(session, params, Depth::Full);
}

// Selects a block together with all that belongs to it. A named block goes before the selection,
// and one past the end is an error here, where expand and collapse merely do nothing.
[[nodiscard]] CmdResult<json::Value> select_subtree(Session& session, const json::Value& params) {
  const std::vector<uint8_t> lv = levels(session);
  std::optional<uint64_t> h = block_param(params);
  if (!h) {
    if (const auto blocks = selected_blocks(session)) h = blocks->first;
  }
  if (!h) return std::unexpected(CmdError::failed("put the caret in the body text"));
  if (*h >= lv.size()) return std::unexpected(CmdError::bad_params("`block` is past the end of the document"));
  // The extent's end is exclusive and at least h + 1, so the last block is never before h. For
  // body text it is h, and the selection covers that block alone.
  const size_t e = extent_end(lv, static_cast<size_t>(*h)) - 1;
  session.sel = Selection{session.doc.clamp(doc::Pos::body(static_cast<uint32_t>(*h), 0)), block_end(session.doc, e)};
  session.goal_x.reset();
  return sel_result(session);
}

json::Value show_level_result(uint8_t level) {
  return json::Value::object({{"showLevel", json::Value(static_cast<unsigned>(level))}});
}

// A shown level and single collapsed headings replace each other: the list is emptied here, and
// `settle_show_level` turns a level back into a list. Level 0 shows everything.
json::Value show_level(Session& session, uint8_t level) {
  session.view.outline.show_level = level;
  session.view.outline.collapsed.clear();
  return show_level_result(level);
}

[[nodiscard]] CmdResult<json::Value> show_level_param(Session& session, const json::Value& params) {
  const json::Value* level = p::get(params, "level");
  if (!level) return std::unexpected(CmdError::bad_params("`level` is required: 1\u20139 or \"all\""));
  // The number 0 is refused although it is the stored form of "all"; callers have to use the word,
  // in upper or lower case.
  if (const std::optional<uint64_t> n = level->as_u64(); n && *n >= 1 && *n <= 9) {
    return show_level(session, static_cast<uint8_t>(*n));
  }
  if (const std::string* text = level->as_string(); text && ascii::iequals(*text, "all")) {
    return show_level(session, 0);
  }
  return std::unexpected(CmdError::bad_params("`level` must be 1\u20139 or \"all\""));
}

// Gives each level a function of its own with the signature the command table needs, as those rows
// take no parameters.
template <uint8_t Level>
[[nodiscard]] CmdResult<json::Value> show_level_n(Session& session, const json::Value&) {
  return show_level(session, Level);
}

[[nodiscard]] CmdResult<json::Value> first_line_only(Session& session, const json::Value& params) {
  bool& flag = session.view.outline.first_line_only;
  const std::optional<bool> value = p::boolean(params, "value");
  flag = value ? *value : !flag;
  return json::Value::object({{"value", json::Value(flag)}});
}

[[nodiscard]] CmdResult<json::Value> show_formatting(Session& session, const json::Value& params) {
  bool& hide = session.view.outline.hide_formatting;
  const std::optional<bool> value = p::boolean(params, "value");
  // The view stores the opposite of what the command speaks of, so a given value is negated on the
  // way in and the reply on the way out. Without a value the flag flips.
  hide = value ? !*value : !hide;
  return json::Value::object({{"value", json::Value(!hide)}});
}

// Sets one level on all the selected paragraphs; no level means body text.
[[nodiscard]] CmdResult<json::Value> set_levels(Session& session, std::optional<uint8_t> level) {
  // The selection widened to whole paragraphs as the reader sees them:
  // paragraphs joined by deleted breaks take the level together, so that
  // the one accepting leaves has it. A paragraph the selection ends at the
  // start of is in.
  const auto [start, end] = para::seen_selection(session);
  std::vector<doc::Path> paths = session.doc.paths_between(start, end);
  if (paths.empty()) return std::unexpected(CmdError::failed("select paragraphs to change their level"));
  // This comes after the test for an empty selection, so when it removes every path the command
  // succeeds without a change.
  std::erase_if(paths, [&](const doc::Path& path) { return in_unseen_table(session.doc, start.story, path); });
  for (const doc::Path& path : paths) TRY(para::set_heading(session, start.story, path, level));
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> promote_to_heading1(Session& session, const json::Value&) {
  return set_levels(session, uint8_t{1});
}

[[nodiscard]] CmdResult<json::Value> demote_to_body(Session& session, const json::Value&) {
  return set_levels(session, std::nullopt);
}

// Serves both as the command's parameter text in the table and as the tail of its error messages.
constexpr std::string_view LEVEL_PARAMS = R"~({"level": 1-9 | "body"})~";

// The level messages end with the parameter text (which has a hyphen where
// the message has an en dash).
std::string with_params(std::string_view message) { return std::string(message) + std::string(LEVEL_PARAMS); }

[[nodiscard]] CmdResult<json::Value> level(Session& session, const json::Value& params) {
  const json::Value* level = p::get(params, "level");
  if (!level) return std::unexpected(CmdError::bad_params(with_params("`level` is required: ")));
  if (const std::optional<uint64_t> n = level->as_u64(); n && *n >= 1 && *n <= 9) {
    return set_levels(session, static_cast<uint8_t>(*n));
  }
  if (const std::string* text = level->as_string(); text && ascii::iequals(*text, "body")) {
    return set_levels(session, std::nullopt);
  }
  return std::unexpected(
      CmdError::bad_params(with_params("`level` must be 1\u20139 or \"body\": ")));
}

// The four commands that run a paragraph command join its undo step to
// their own, so that one undo takes the whole change back.
template <const char* Id>
[[nodiscard]] CmdResult<json::Value> run_para(Session& session, const json::Value&) {
  // Has to be set before the call, because it is the nested run whose undo step is to be joined.
  session.join_next = true;
  return session.run(Id, json::Value::object());
}

// Named arrays, because a string literal can't be a template argument; `run_para` needs an object
// with static storage.
constexpr char PARA_PROMOTE[] = "para.promote";
constexpr char PARA_DEMOTE[] = "para.demote";
constexpr char PARA_MOVE_UP[] = "para.moveUp";
constexpr char PARA_MOVE_DOWN[] = "para.moveDown";

[[nodiscard]] CmdResult<json::Value> close(Session& session, const json::Value&) {
  return session.run("view.printLayout", json::Value::object());
}

[[nodiscard]] CmdResult<json::Value> state(Session& session, const json::Value&) {
  const std::vector<uint8_t>& lv = levels(session);
  const std::vector<uint8_t> hid = hidden(session, lv);
  // The arrays are built in place: a report of every block is as long as
  // the document.
  json::Value level_list = json::Value::array();
  json::Value shown = json::Value::array();
  // These references point into the two JSON values, so the values must not be moved until the
  // loop has filled them.
  json::Array& level_items = *level_list.as_array();
  json::Array& shown_items = *shown.as_array();
  level_items.reserve(lv.size());
  // A zero in `hid` marks a shown block, so the count of zeros is the exact size needed.
  shown_items.reserve(static_cast<size_t>(std::count(hid.begin(), hid.end(), uint8_t{0})));
  for (size_t i = 0; i < lv.size(); ++i) {
    level_items.emplace_back(static_cast<unsigned>(lv[i]));
    // "levels" has an entry for each block, while "shown" lists indices: flags 0, 1, 0 give 0 and
    // 2.
    if (!hid[i]) shown_items.emplace_back(static_cast<uint64_t>(i));
  }
  json::Value collapsed = json::Value::array();
  for (const auto& item : session.view.outline.collapsed) collapsed.push(json::Value(static_cast<uint64_t>(item.first)));
  const OutlineState& record = session.view.outline;
  // Members are moved in: Value::object copies its members, and these two
  // arrays are as long as the document.
  json::Value out = json::Value::object({
      {"collapsed", std::move(collapsed)},
      {"firstLineOnly", json::Value(record.first_line_only)},
      {"showFormatting", json::Value(!record.hide_formatting)},
      {"showLevel", json::Value(static_cast<unsigned>(record.show_level))},
  });
  out.set("levels", std::move(level_list));
  out.set("shown", std::move(shown));
  return out;
}

constexpr std::string_view TOOLS = "Outlining \u203a Outline Tools";
constexpr std::string_view BLOCK_PARAMS = R"~({"block"?: body paragraph index (default: the selection)})~";

// The rows that set levels or move paragraphs can run in every view and are marked `RECORDED`.
// Those that fold, select or change the display need Outline view, while "outline.state" can be
// asked for anywhere. The array size has to follow the rows, since a size too large would leave
// empty commands at the end.
const std::array<CommandSpec, 26> SPECS = {{
    {"outline.promoteToHeading1", "Promote to Heading 1", TOOLS, "", "{}", always, promote_to_heading1, true, RECORDED},
    {"outline.promote", "Promote", TOOLS, "", "{}", always, run_para<PARA_PROMOTE>, true, RECORDED},
    {"outline.demote", "Demote", TOOLS, "", "{}", always, run_para<PARA_DEMOTE>, true, RECORDED},
    {"outline.demoteToBody", "Demote to Body Text", TOOLS, "", "{}", always, demote_to_body, true, RECORDED},
    {"outline.level", "Outline Level", TOOLS, "", LEVEL_PARAMS, always, level, true, RECORDED},
    {"outline.moveUp", "Move Up", TOOLS, "", "{}", always, run_para<PARA_MOVE_UP>, true, RECORDED},
    {"outline.moveDown", "Move Down", TOOLS, "", "{}", always, run_para<PARA_MOVE_DOWN>, true, RECORDED},
    {"outline.expand", "Expand", TOOLS, "Alt+Shift+=", BLOCK_PARAMS, in_outline, expand, false},
    {"outline.collapse", "Collapse", TOOLS, "Alt+Shift+-", BLOCK_PARAMS, in_outline, collapse, false},
    {"outline.toggle", "Expand or Collapse Heading", TOOLS, "", BLOCK_PARAMS, in_outline, toggle, false},
    {"outline.selectSubtree", "Select Heading and Content", TOOLS, "", BLOCK_PARAMS, in_outline, select_subtree,
     false},
    {"outline.showLevel", "Show Level", TOOLS, "", R"~({"level": 1-9 | "all"})~", in_outline, show_level_param,
     false},
    {"outline.showLevel1", "Show Level 1", TOOLS, "Alt+Shift+1", "{}", in_outline, show_level_n<1>, false},
    {"outline.showLevel2", "Show Level 2", TOOLS, "Alt+Shift+2", "{}", in_outline, show_level_n<2>, false},
    {"outline.showLevel3", "Show Level 3", TOOLS, "Alt+Shift+3", "{}", in_outline, show_level_n<3>, false},
    {"outline.showLevel4", "Show Level 4", TOOLS, "Alt+Shift+4", "{}", in_outline, show_level_n<4>, false},
    {"outline.showLevel5", "Show Level 5", TOOLS, "Alt+Shift+5", "{}", in_outline, show_level_n<5>, false},
    {"outline.showLevel6", "Show Level 6", TOOLS, "Alt+Shift+6", "{}", in_outline, show_level_n<6>, false},
    {"outline.showLevel7", "Show Level 7", TOOLS, "Alt+Shift+7", "{}", in_outline, show_level_n<7>, false},
    {"outline.showLevel8", "Show Level 8", TOOLS, "Alt+Shift+8", "{}", in_outline, show_level_n<8>, false},
    {"outline.showLevel9", "Show Level 9", TOOLS, "Alt+Shift+9", "{}", in_outline, show_level_n<9>, false},
    {"outline.showAll", "Show All Levels", TOOLS, "Alt+Shift+A", "{}", in_outline, show_level_n<0>, false},
    {"outline.firstLineOnly", "Show First Line Only", TOOLS, "", R"~({"value"?: bool})~", in_outline,
     first_line_only, false},
    {"outline.showFormatting", "Show Text Formatting", TOOLS, "", R"~({"value"?: bool})~", in_outline,
     show_formatting, false},
    {"outline.close", "Close Outline View", "Outlining \u203a Close", "", "{}", in_outline, close, false},
    {"outline.state", "Outline State", "Outlining", "", "{}", always, state, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// An availability test for the command table: nothing means the command may run, and a text is the
// reason it may not.
std::optional<std::string_view> in_outline(const Session& session) {
  if (session.view.mode == ViewMode::Outline) return std::nullopt;
  return ONLY_IN_OUTLINE;
}

// The first and last body block the selection touches, both inclusive, or nothing when either end
// lies outside the body.
std::optional<std::pair<size_t, size_t>> selected_blocks(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (!start.story.is_body() || !end.story.is_body() || start.path.empty() || end.path.empty()) return std::nullopt;
  // The first path element is the top-level block, so a position nested deeper counts for the
  // block that contains it.
  const size_t first = start.path[0];
  size_t last = end.path[0];
  // A selection that stops right at the start of a later block doesn't take that block in: from
  // block 2 to offset 0 of block 5 gives 2 to 4. An end nested deeper in a block keeps it.
  if (last > first && end.off == 0 && end.path.size() == 1) last -= 1;
  return std::pair{first, last};
}

// For a paragraph this is the end of its text. Other blocks have no such offset, so the start of
// the next block is used, and `clamp` brings it back into the document after the last one.
doc::Pos block_end(const doc::Document& document, size_t i) {
  if (i < document.body.size()) {
    if (const doc::Paragraph* para = document.body[i]->para()) {
      return doc::Pos::body(static_cast<uint32_t>(i), para->text.size());
    }
  }
  // The sum is made in 64 bits and capped, so the cast to 32 bits can't wrap round to an early
  // block.
  const uint64_t next = std::min<uint64_t>(uint64_t{i} + 1, std::numeric_limits<uint32_t>::max());
  return document.clamp(doc::Pos::body(static_cast<uint32_t>(next), 0));
}

std::optional<uint64_t> text_hash(Session& session, size_t i) { return session.outline_memo.hash(session.doc, i); }

// The reference belongs to the session's memo. Callers that go on to alter the session's view copy
// it first.
const std::vector<uint8_t>& levels(Session& session) { return session.outline_memo.levels(session.doc); }

std::vector<uint8_t> hidden(Session& session, std::span<const uint8_t> levels) {
  return layout::outline::hidden(levels, session.view.outline.view());
}

layout::outline::HiddenBlocks hidden_blocks(const Session& session, std::span<const uint8_t> levels) {
  return layout::outline::HiddenBlocks(levels, session.view.outline.view());
}

// Stores each heading with a hash of its text, in ascending order of index. An index that has no
// hash is dropped.
void set_collapsed(Session& session, const std::set<size_t>& indices) {
  std::vector<std::pair<size_t, uint64_t>> out;
  out.reserve(indices.size());
  for (size_t i : indices) {
    if (const std::optional<uint64_t> hash = text_hash(session, i)) out.emplace_back(i, *hash);
  }
  session.view.outline.collapsed = std::move(out);
}

// Makes a body position visible in Outline view by opening the headings that hide it; with
// `as_caret` it also sees that the caret has a place to be drawn. In other views, and for
// positions outside the body, it does nothing.
void reveal(Session& session, const doc::Pos& at, bool as_caret) {
  if (session.view.mode != ViewMode::Outline || !at.story.is_body() || at.path.empty()) return;
  const size_t block = at.path[0];
  const std::vector<uint8_t> lv = levels(session);
  if (block >= lv.size()) return;
  if (hidden_blocks(session, lv)[block]) {
    // The block may be hidden by the shown level rather than by a collapsed heading. Settling
    // turns the level into headings, so that just the ones in the way are opened.
    std::set<size_t> set = settle_show_level(session, lv);
    // Only a collapsed heading whose content holds the block hides it.
    for (auto it = set.begin(); it != set.end() && *it < block;) {
      // `erase` returns the next entry, which keeps the walk valid. For block 6 and the set 1, 4,
      // 8, with extents ending at 9, 6 and 9, heading 1 is opened, 4 stays since its content ends
      // before the block, and 8 ends the loop.
      it = block < extent_end(lv, *it) ? set.erase(it) : std::next(it);
    }
    set_collapsed(session, set);
  }
  if (!as_caret || !session.view.outline.first_line_only) return;
  const std::shared_ptr<const PageLayout> layout = session.layout();
  // If the layout has no place for the caret there, as on a line beyond the first, the first-line
  // display is turned off. The layout is asked for after the headings are opened, since a folded
  // block would have no place either.
  if (layout && !layout->caret_on(at, session.caret_page)) session.view.outline.first_line_only = false;
}

}  // namespace brivel::engine::cmd::outline
