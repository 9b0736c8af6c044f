#include "engine/cmd/tools/hf_nav.h"

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace brivel::engine::cmd::tools {
namespace {

// The header and footer stories of the sections in the order a user steps
// through them; a story shared by several sections stands where it first
// appears.
std::vector<uint32_t> header_footer_stories(const doc::Document& d) {
  std::vector<uint32_t> out;
  std::unordered_set<uint32_t> seen;
  for (const auto& [last, section] : d.sections()) {
    for (const doc::HeaderSet* set : {&section->headers, &section->footers}) {
      for (const std::optional<uint32_t>& id : {set->default_, set->first, set->even}) {
        if (id && seen.insert(*id).second) out.push_back(*id);
      }
    }
  }
  return out;
}

}  // namespace

CmdResult<json::Value> hf_nav(Session& session, int step) {
  const doc::StoryRef story = session.sel.focus.story;
  if (story.is_body()) return std::unexpected(CmdError::not_available("edit a header or footer first"));
  const std::vector<uint32_t> stories = header_footer_stories(session.doc);
  uint32_t chosen = story.id;
  if (!stories.empty()) {
    const auto found = std::find(stories.begin(), stories.end(), story.id);
    const int64_t current = found == stories.end() ? 0 : found - stories.begin();
    const int64_t count = static_cast<int64_t>(stories.size());
    chosen = stories[static_cast<size_t>(((current + step) % count + count) % count)];
  }
  session.sel = Selection::caret(session.doc.start_of(doc::StoryRef::part(chosen)));
  return sel_result(session);
}

CmdResult<json::Value> hf_next(Session& session, const json::Value&) { return hf_nav(session, 1); }

CmdResult<json::Value> hf_previous(Session& session, const json::Value&) { return hf_nav(session, -1); }

CmdResult<json::Value> select_similar(Session& session, const json::Value&) {
  const doc::Document& d = session.doc;
  const doc::Pos start = session.sel.ordered().first;
  // The run's own properties, not resolved through styles: two runs that
  // look alike through different routes are different formatting here.
  doc::CharPropsRef reference;
  if (const doc::Paragraph* para = d.para(start.story, start.path)) {
    reference = para->mark;
    if (start.off < para->text.size()) {
      uint64_t end = 0;
      for (const doc::Run& run : para->runs) {
        end += run.len;
        if (end > start.off) {
          reference = run.props;
          break;
        }
      }
    }
  }
  uint64_t matches = 0;
  std::optional<doc::Pos> first;
  doc::Pos last;
  for (const doc::Path& path : d.para_paths(start.story)) {
    const doc::Paragraph* para = d.para(start.story, path);
    if (!para) continue;
    for (const doc::RunRange& run : para->run_ranges()) {
      if (run.props != &*reference && !(*run.props == *reference)) continue;
      ++matches;
      if (!first) first = doc::Pos{start.story, path, run.range.start};
      last = doc::Pos{start.story, path, run.range.end};
    }
  }
  if (first) session.sel = Selection{std::move(*first), std::move(last)};
  return json::Value::object({{"runs", json::Value(matches)}});
}

}  // namespace brivel::engine::cmd::tools
