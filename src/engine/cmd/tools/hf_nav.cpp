#include "engine/cmd/tools/hf_nav.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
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

// The runs of a story formatted exactly as a reference, in reading order
// (table cells included, as deep as the paragraph walk goes): how many, and
// where the first begins and the last ends. The story is walked once, with
// one path kept up to date, so a long story costs no list of its paths.
struct SimilarRuns {
  explicit SimilarRuns(doc::CharPropsRef reference) : reference(std::move(reference)) {}

  void walk(const doc::BlockList& blocks, uint32_t depth) {
    if (depth > doc::MAX_WALK_DEPTH) return;
    uint32_t index = 0;
    for (const Arc<doc::Block>& block : blocks) {
      path.push_back(index++);
      if (const doc::Paragraph* para = block->para()) {
        paragraph(*para);
      } else if (const doc::Table* table = block->table()) {
        for (uint32_t r = 0; r < table->rows.size(); ++r) {
          for (uint32_t c = 0; c < table->rows[r].cells.size(); ++c) {
            path.push_back(r);
            path.push_back(c);
            walk(table->rows[r].cells[c].blocks, depth + 1);
            path.resize(path.size() - 2);
          }
        }
      }
      path.pop_back();
    }
  }

  void paragraph(const doc::Paragraph& para) {
    uint64_t at = 0;
    for (const doc::Run& run : para.runs) {
      const uint64_t end = at + run.len < at ? UINT64_MAX : at + run.len;
      if (run.props == reference) {
        if (matches++ == 0) {
          first = path;
          first_off = at;
        }
        // The vector keeps its storage from one match to the next.
        last.assign(path.begin(), path.end());
        last_off = end;
      }
      at = end;
    }
  }

  const doc::CharPropsRef reference;
  std::vector<uint32_t> path;
  uint64_t matches = 0;
  std::vector<uint32_t> first;
  uint64_t first_off = 0;
  std::vector<uint32_t> last;
  uint64_t last_off = 0;
};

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
  SimilarRuns similar(reference);
  if (const doc::BlockList* blocks = d.story(start.story)) similar.walk(*blocks, 0);
  if (similar.matches > 0) {
    session.sel = Selection{doc::Pos{start.story, doc::Path(similar.first), similar.first_off},
                            doc::Pos{start.story, doc::Path(similar.last), similar.last_off}};
  }
  return json::Value::object({{"runs", json::Value(similar.matches)}});
}

}  // namespace brivel::engine::cmd::tools
