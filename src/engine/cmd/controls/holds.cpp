// What controls that hold text only may hold once a command is done.
//
// A table, a break or pasted paragraphs reach the caret through many
// commands (tables, quick tables, files, objects, blank pages, section
// breaks, equations, fields that build paragraphs...). Rather than ask
// each of them, the command engine compares the document after a command
// with the one before it: a control that holds text only and now holds a
// table it did not, or a single-line control that now holds more
// paragraphs than it did, refuses the command, which is rolled back.

#include "engine/cmd/controls/controls.h"
#include "engine/cmd/controls/internal.h"

#include "doc/block/block_list.h"
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/object/markers.h"
#include "engine/session.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brivel::engine::cmd::controls {
namespace {

using namespace detail;
using doc::ContentControl;
using doc::ControlRange;

// What one control that holds text only takes up, and what tells it from
// the other controls of its story.
struct Held {
  std::optional<int64_t> id;
  std::string tag;
  std::string title;
  size_t kind = 0;
  // Among the controls of its story without an id and with the same tag,
  // title and kind: the n-th of them.
  size_t ordinal = 0;
  size_t paragraphs = 0;
  size_t tables = 0;
  bool one_line = false;
  bool picture = false;

  bool same_control(const Held& other) const {
    if (id || other.id) return id == other.id;
    return kind == other.kind && tag == other.tag && title == other.title && ordinal == other.ordinal;
  }
};

// The paragraphs from the control's start anchor to its end anchor, and
// the tables among them: a paragraph deeper than the shallower anchor
// lies in a table, one table for each distinct path down to that depth.
void measure(const doc::Document& d, const ControlRange& r, Held& held) {
  const std::vector<doc::Path> paths = d.paths_between(r.start, r.end);
  held.paragraphs = paths.size();
  const size_t depth = std::min(r.start.path.size(), r.end.path.size());
  std::optional<std::vector<uint32_t>> last_table;
  for (const doc::Path& path : paths) {
    if (path.size() <= depth) continue;
    std::vector<uint32_t> table;
    table.reserve(depth + 1);
    for (size_t k = 0; k <= depth && k < path.size(); ++k) table.push_back(path[k]);
    if (last_table && *last_table == table) continue;
    ++held.tables;
    last_table = std::move(table);
  }
}

// The controls of the story that hold text only, measured; with
// `overfull_only`, only those that hold what they cannot.
std::vector<Held> text_only_controls(const doc::Document& d, doc::StoryRef story, bool overfull_only) {
  std::vector<Held> out;
  std::vector<Held> without_id;
  for (const ControlRange& r : d.control_ranges(story)) {
    const ContentControl& c = r.control;
    if (!holds_value_only(c.kind)) continue;
    // A picture control takes no typing, so no Enter either: it holds one
    // paragraph as a single-line control does.
    const bool picture = c.kind.is<doc::ControlKind::Picture>();
    Held held{c.id, c.tag, c.title, c.kind.value.index(), 0, 0, 0, single_line(c.kind) || picture, picture};
    if (!held.id) {
      held.ordinal = static_cast<size_t>(std::count_if(without_id.begin(), without_id.end(), [&](const Held& h) {
        return h.kind == held.kind && h.tag == held.tag && h.title == held.title;
      }));
      without_id.push_back(held);
    }
    measure(d, r, held);
    const bool overfull = held.tables > 0 || (held.one_line && held.paragraphs > 1);
    if (overfull || !overfull_only) out.push_back(std::move(held));
  }
  return out;
}

bool same_blocks(const doc::BlockList& a, const doc::BlockList& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (!Arc<doc::Block>::ptr_eq(a[k], b[k])) return false;
  }
  return true;
}

}  // namespace

CmdResult<void> check_still_holds(Session& session, const doc::Document& before) {
  if (doc::obj::live_control_starts() == 0) return {};
  const doc::Document& d = session.doc;
  for (const doc::StoryRef story : d.story_refs()) {
    const doc::BlockList* now = d.story(story);
    if (!now) continue;
    const doc::BlockList* was = before.story(story);
    // A story the command left alone shares every block with the one before.
    if (was && same_blocks(*now, *was)) continue;
    if (!d.story_has_controls(story)) continue;
    const std::vector<Held> overfull = text_only_controls(d, story, true);
    if (overfull.empty()) continue;
    const std::vector<Held> earlier = was ? text_only_controls(before, story, false) : std::vector<Held>{};
    for (const Held& held : overfull) {
      const auto match =
          std::find_if(earlier.begin(), earlier.end(), [&](const Held& h) { return h.same_control(held); });
      // A control the command brought in (an inserted file's, say) holds
      // what it came with.
      if (match == earlier.end()) continue;
      if (held.tables > match->tables) return std::unexpected(locked(session, std::string(NO_TABLE)));
      if (held.one_line && held.paragraphs > 1 && held.paragraphs > match->paragraphs) {
        return std::unexpected(locked(session, std::string(held.picture ? HOLDS_PICTURE : ONE_LINE)));
      }
    }
  }
  return {};
}

}  // namespace brivel::engine::cmd::controls
