// The rules shared by the review commands.
#include "engine/cmd/review/rules.h"

#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"
#include "layout/para/proofing.h"

#include <algorithm>

namespace brivel::engine::cmd::review {
namespace {

using doc::InlineObject;

std::optional<uint32_t> comment_marker(const InlineObject& o) {
  if (const auto* start = o.as<InlineObject::CommentStart>()) return start->id;
  if (const auto* end = o.as<InlineObject::CommentEnd>()) return end->id;
  return std::nullopt;
}

std::vector<proof::Issue> session_issues(const Session& session, const doc::Paragraph& para) {
  const Prefs& prefs = session.prefs;
  const layout::para::ProofOptions options{prefs.mark_grammar, {prefs.ignore_uppercase, prefs.ignore_numbers,
                                                                prefs.ignore_internet}};
  const auto runs = layout::para::proof_runs(*session.doc.styles, para);
  return layout::para::paragraph_issues(para, runs, options);
}

}  // namespace

std::optional<uint32_t> comment_at_caret(const Session& session) {
  const doc::Pos& caret = session.sel.focus;
  const doc::Paragraph* para = session.doc.para_at(caret);
  if (!para) return std::nullopt;
  std::vector<uint32_t> open;
  std::optional<uint32_t> first;
  for (uint64_t off : para->object_offsets()) {
    const auto object = para->object_at(off);
    if (!object) continue;
    const InlineObject& o = *object->first;
    const auto id = comment_marker(o);
    if (!id) continue;
    if (!first) first = id;
    if (off > caret.off) continue;
    if (o.is<InlineObject::CommentStart>()) {
      open.push_back(*id);
    } else {
      std::erase(open, *id);
    }
  }
  if (!open.empty()) return open.back();
  return first;
}

std::vector<uint32_t> direct_replies(const doc::CommentMap& comments, uint32_t id) {
  std::vector<uint32_t> out;
  for (const auto& [reply, comment] : comments) {
    if (comment.parent == id) out.push_back(reply);
  }
  return out;
}

std::vector<uint64_t> remove_anchors(const doc::Paragraph& para, std::span<const uint32_t> ids) {
  std::vector<uint64_t> out;
  for (uint64_t off : para.object_offsets()) {
    const auto object = para.object_at(off);
    if (!object) continue;
    const auto id = comment_marker(*object->first);
    if (id && std::find(ids.begin(), ids.end(), *id) != ids.end()) out.push_back(off);
  }
  return out;
}

doc::BlockList comment_blocks(std::string_view text) {
  doc::BlockList blocks;
  size_t from = 0;
  while (blocks.size() < MAX_COMMENT_PARAGRAPHS) {
    const size_t stop = text.find('\n', from);
    std::string_view line = text.substr(from, stop == std::string_view::npos ? std::string_view::npos : stop - from);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    blocks.push_back(doc::para_block(doc::Paragraph::with_text(line, doc::CharProps{})));
    if (stop == std::string_view::npos) break;
    from = stop + 1;
  }
  return blocks;
}

json::Value list_comments(const doc::Document& doc, std::span<const CommentEntry> comments) {
  // The records and their parts are found in flat copies of the two maps,
  // made in one pass over each: a search from the root for every comment
  // meets a cache miss at nearly every level of a long document's maps.
  std::vector<std::pair<uint32_t, const doc::Comment*>> records;
  records.reserve(doc.comments.size());
  for (const auto& [id, comment] : doc.comments) records.emplace_back(id, &comment);
  std::vector<std::pair<uint32_t, const doc::BlockList*>> parts;
  parts.reserve(doc.parts.size());
  for (const auto& [id, part] : doc.parts) parts.emplace_back(id, &part.blocks);
  const auto find = [](const auto& flat, uint32_t id) -> decltype(flat.front().second) {
    const auto it = std::lower_bound(flat.begin(), flat.end(), id,
                                     [](const auto& entry, uint32_t key) { return entry.first < key; });
    return it != flat.end() && it->first == id ? it->second : nullptr;
  };
  // Each listed comment's record, its part's blocks and the first of them.
  // Reaching a part's first block takes several reads, each waiting on
  // the one before, and the records and parts of a long document lie all
  // over memory: found in a short pass of their own, the reads for many
  // comments are under way at once, instead of one comment's at a time
  // between the building of results.
  struct Found {
    const doc::Comment* comment = nullptr;
    const doc::BlockList* blocks = nullptr;
    const doc::Block* first = nullptr;
  };
  std::vector<Found> found(comments.size());
  for (size_t i = 0; i < comments.size(); ++i) {
    const doc::Comment* comment = find(records, comments[i].id);
    found[i].comment = comment;
    if (comment) found[i].blocks = find(parts, comment->part);
  }
  for (Found& f : found) {
    if (f.blocks && !f.blocks->empty()) f.first = f.blocks->front().get();
  }
  // The records' and first blocks' contents are asked for a few comments
  // ahead of the one being listed.
  constexpr size_t AHEAD = 8;
  const auto ask_ahead = [&](size_t i) {
    if (i >= found.size()) return;
    const Found& f = found[i];
    if (f.comment) {
      __builtin_prefetch(f.comment->date.data());
      __builtin_prefetch(f.comment->author.data());
    }
    if (f.first) {
      __builtin_prefetch(f.first);
      __builtin_prefetch(reinterpret_cast<const char*>(f.first) + 64);
    }
  };
  for (size_t i = 0; i < AHEAD; ++i) ask_ahead(i);
  json::Array out;
  out.reserve(comments.size());
  for (size_t i = 0; i < comments.size(); ++i) {
    ask_ahead(i + AHEAD);
    const CommentEntry& entry = comments[i];
    if (!found[i].comment) continue;
    const doc::Comment& comment = *found[i].comment;
    // The story's plain text without its last line feed, and then without
    // the one the comment's last paragraph ends with.
    std::string text;
    if (const doc::BlockList* blocks = found[i].blocks) doc::text_of(*blocks, text, 0);
    for (int k = 0; k < 2 && !text.empty() && text.back() == '\n'; ++k) text.pop_back();
    out.push_back(json::Value::object({
        {"anchor", entry.anchor ? pos_json(*entry.anchor) : json::Value()},
        {"author", comment.author},
        {"date", comment.date},
        {"id", entry.id},
        {"parent", comment.parent ? json::Value(*comment.parent) : json::Value()},
        {"resolved", comment.resolved},
        {"text", std::move(text)},
    }));
  }
  return json::Value(std::move(out));
}

std::vector<doc::Pos> comment_anchors(std::span<const CommentEntry> comments) {
  std::vector<doc::Pos> out;
  for (const CommentEntry& entry : comments) {
    if (entry.anchor) out.push_back(*entry.anchor);
  }
  return out;
}

std::optional<doc::Pos> next_anchor(std::span<const doc::Pos> anchors, const doc::Pos& caret, bool forward) {
  if (anchors.empty()) return std::nullopt;
  if (forward) {
    for (const doc::Pos& anchor : anchors) {
      if (anchor > caret) return anchor;
    }
    return anchors.front();
  }
  for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
    if (*it < caret) return *it;
  }
  return anchors.back();
}

json::Value list_changes(std::span<const json::Value> changes) {
  json::Value out = json::Value::array();
  for (const json::Value& change : changes) out.push(change);
  return out;
}

std::vector<ChangeSegment> change_segments(const doc::Paragraph& para, uint64_t start, uint64_t end) {
  std::vector<ChangeSegment> out;
  for (const doc::RunRange& run : para.run_ranges()) {
    if (!(run.range.start < end && start < run.range.end)) continue;
    out.push_back(ChangeSegment{std::max(run.range.start, start), std::min(run.range.end, end),
                                run.props->ins.has_value(), run.props->del.has_value(),
                                run.props->fmt_change.has_value()});
  }
  return out;
}

std::vector<IssueEntry> para_issues(const Session& session, doc::StoryRef story, const doc::Path& path,
                                    const Checker& checker) {
  const doc::Paragraph* para = session.doc.para(story, path);
  if (!para) return {};
  std::vector<proof::Issue> issues = checker ? checker(*para) : session_issues(session, *para);
  std::stable_sort(issues.begin(), issues.end(), [](const proof::Issue& a, const proof::Issue& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<IssueEntry> out;
  out.reserve(issues.size());
  for (proof::Issue& issue : issues) {
    const doc::Pos start{story, path, issue.start};
    const doc::Pos end{story, path, issue.end};
    out.push_back(IssueEntry{start, end, std::move(issue)});
  }
  return out;
}

std::optional<IssueEntry> issue_at(const Session& session, const doc::Pos& pos, const Checker& checker) {
  for (IssueEntry& entry : para_issues(session, pos.story, pos.path, checker)) {
    if (entry.start.off <= pos.off && entry.end.off >= pos.off) return std::move(entry);
  }
  return std::nullopt;
}

std::vector<std::string> story_texts(const doc::Document& doc, std::span<const doc::StoryRef> stories) {
  std::vector<std::string> out;
  out.reserve(stories.size());
  for (const doc::StoryRef story : stories) out.push_back(doc.plain_text(story));
  return out;
}

}  // namespace brivel::engine::cmd::review
