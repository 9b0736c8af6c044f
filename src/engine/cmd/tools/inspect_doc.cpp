#include "engine/cmd/tools/inspect_doc.h"

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/text/paragraph.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <string>
#include <vector>

namespace brivel::engine::cmd::tools {
namespace {

bool hidden(const doc::Run& run) { return run.props->hidden == true; }

bool has_hidden(const doc::Paragraph& para) { return std::any_of(para.runs.begin(), para.runs.end(), hidden); }

bool tracked(const doc::Run& run) { return run.props->ins || run.props->del; }

bool header_or_footer(const doc::Part& part) {
  return part.kind == doc::PartKind::Header || part.kind == doc::PartKind::Footer;
}

// Every story: the body, then the parts by number. Hidden text is personal
// wherever it is, so the inspector looks in headers, notes, comments and
// text boxes too.
std::vector<doc::StoryRef> every_story(const doc::Document& document) { return document.story_refs(); }

// Visits the paragraphs of a block list in reading order, cells included,
// as deep as the document's own paragraph walk goes, until `visit` says
// stop; true when it did.
template <typename Visit>
bool each_paragraph(const doc::BlockList& blocks, Visit&& visit, uint32_t depth = 0) {
  if (depth > doc::MAX_WALK_DEPTH) return false;
  for (const Arc<doc::Block>& block : blocks) {
    if (const doc::Paragraph* para = block->para()) {
      if (visit(*para)) return true;
    } else if (const doc::Table* table = block->table()) {
      for (const doc::Row& row : table->rows) {
        for (const doc::Cell& cell : row.cells) {
          if (each_paragraph(cell.blocks, visit, depth + 1)) return true;
        }
      }
    }
  }
  return false;
}

bool any_hidden(const doc::Document& document) {
  for (const doc::StoryRef story : every_story(document)) {
    const doc::BlockList* blocks = document.story(story);
    if (blocks && each_paragraph(*blocks, has_hidden)) return true;
  }
  return false;
}

uint64_t paragraphs_with_revisions(const doc::Document& document) {
  uint64_t count = 0;
  each_paragraph(document.body, [&](const doc::Paragraph& para) {
    if (std::any_of(para.runs.begin(), para.runs.end(), tracked)) ++count;
    return false;
  });
  return count;
}

json::Value report(const doc::Document& document) {
  const bool hidden_text = any_hidden(document);
  const uint64_t headers = static_cast<uint64_t>(std::count_if(
      document.parts.begin(), document.parts.end(), [](const auto& entry) { return header_or_footer(entry.second); }));
  return json::Value::object({
      {"comments", json::Value(static_cast<uint64_t>(document.comments.size()))},
      {"headers", json::Value(headers)},
      {"hiddenText", json::Value(hidden_text)},
      {"properties", json::Value(!document.core.creator.empty() || !document.core.last_modified_by.empty())},
      {"revisions", json::Value(paragraphs_with_revisions(document))},
  });
}

// Deletes the hidden runs of every story, last range first in each
// paragraph. Direct: never a tracked change.
[[nodiscard]] CmdResult<void> remove_hidden(doc::Document& document) {
  for (const doc::StoryRef story : every_story(document)) {
    for (const doc::Path& path : document.para_paths(story)) {
      const doc::Paragraph* seen = document.para(story, path);
      if (!seen || !has_hidden(*seen)) continue;
      std::vector<doc::ByteRange> ranges;
      // Runs read from a file may claim more text than there is; only the
      // text there is can go.
      const uint64_t size = seen->text.size();
      for (const doc::RunRange& run : seen->run_ranges()) {
        const doc::ByteRange range{std::min(run.range.start, size), std::min(run.range.end, size)};
        if (run.props->hidden == true && range.end > range.start) ranges.push_back(range);
      }
      auto para = document.para_mut(story, path);
      if (!para) return std::unexpected(CmdError::from(para.error()));
      for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        auto deleted = (*para)->delete_range(it->start, it->end);
        if (!deleted) return std::unexpected(CmdError::from(deleted.error()));
      }
    }
  }
  return {};
}

void clear_properties(doc::CoreProps& core) {
  core.subject.clear();
  core.creator.clear();
  core.keywords.clear();
  core.description.clear();
  core.category.clear();
  core.last_modified_by.clear();
  core.created.clear();
  core.modified.clear();
  core.revision = 0;
}

void remove_header_parts(doc::Document& document) {
  document.parts.erase_if([](const auto& entry) { return header_or_footer(entry.second); });
}

[[nodiscard]] CmdResult<void> delegate(Session& session, std::string_view id, json::Value params) {
  TRY(session.run(id, params));
  return {};
}

}  // namespace

CmdResult<json::Value> inspect_doc(Session& session, const json::Value& params) {
  json::Value removed = json::Value::array();
  std::vector<std::string> names;
  if (const json::Value* list = p::get(params, "remove"); list && list->is_array()) {
    for (const json::Value& item : *list->as_array()) {
      if (!item.is_string()) continue;
      names.push_back(item.string_value());
      removed.push(item);
    }
  }
  json::Value found = report(session.doc);
  for (const std::string& name : names) {
    if (name == "hidden") {
      TRY(remove_hidden(session.doc));
    } else if (name == "headers") {
      TRY(delegate(session, "insert.removeHeader", json::Value::object()));
      TRY(delegate(session, "insert.removeFooter", json::Value::object()));
      // Unlinked parts would still be saved with their text, and the
      // inspector counts parts: what no section shows any more goes.
      remove_header_parts(session.doc);
    } else if (name == "comments") {
      TRY(delegate(session, "review.deleteComment", json::Value::object({{"all", json::Value(true)}})));
    } else if (name == "revisions") {
      TRY(delegate(session, "review.acceptAll", json::Value::object()));
    } else if (name == "properties") {
      clear_properties(session.doc.core);
    }
  }
  session.clamp_selection();
  return json::Value::object({{"found", std::move(found)}, {"removed", std::move(removed)}});
}

}  // namespace brivel::engine::cmd::tools
