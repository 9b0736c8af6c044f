// The rules shared by the review commands.
#include "engine/cmd/review/rules.h"

#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/session.h"
#include "json/number_text.h"
#include "json/writer.h"
#include "layout/para/proofing.h"

#include <algorithm>
#include <array>

namespace brivel::engine::cmd::review {
namespace {

using namespace std::string_view_literals;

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

namespace {

// The `at` of a comment listed without an anchor.
constexpr uint32_t NO_ANCHOR = ListedAnchor::TOP - 1;

template <typename Flat>
auto find_in(const Flat& flat, uint32_t id) -> decltype(flat.front().second) {
  const auto it =
      std::lower_bound(flat.begin(), flat.end(), id, [](const auto& entry, uint32_t key) { return entry.first < key; });
  return it != flat.end() && it->first == id ? it->second : nullptr;
}

// The anchor's position as positions are written: {"off", "path",
// "story"}, built directly for a top-level paragraph of the body.
json::Value anchor_json(const ListedAnchor& anchor, std::span<const doc::Pos> positions) {
  if (anchor.at != ListedAnchor::TOP) return pos_json(positions[anchor.at]);
  json::Array path;
  path.reserve(1);
  path.emplace_back(anchor.block);
  std::vector<json::Object::value_type> members;
  members.reserve(3);
  members.emplace_back("off", anchor.off);
  members.emplace_back("path", std::move(path));
  members.emplace_back("story", "body");
  return json::Value(json::Object(json::Object::Sorted{}, std::move(members)));
}

// Visits the comments of `listed` (anchors, then comments without one)
// that have a record, in order, with their record and text, the records
// and the parts looked up in flat copies of the two maps sorted by id.
template <typename Visit>
void each_listed(std::span<const ListedAnchor> listed,
                 std::span<const std::pair<uint32_t, const doc::Comment*>> records,
                 std::span<const std::pair<uint32_t, const doc::BlockList*>> parts, Visit&& visit) {
  // The records, parts and blocks of a long document lie all over memory,
  // and reaching a comment's text takes several reads, each waiting on the
  // one before. The comments are listed a few dozen at a time: each step of
  // those reads is taken for all of them before the next, so that the
  // reads of different comments are under way at once, and their entries
  // are then made from what is in cache.
  constexpr size_t BATCH = 32;
  std::array<const doc::Comment*, BATCH> comment{};
  std::array<const doc::BlockList*, BATCH> blocks{};
  std::array<const doc::Block*, BATCH> first{};
  std::string text;
  for (size_t from = 0; from < listed.size(); from += BATCH) {
    const size_t n = std::min(BATCH, listed.size() - from);
    for (size_t i = 0; i < n; ++i) {
      comment[i] = find_in(records, listed[from + i].id);
      if (!comment[i]) continue;
      // The record from its start to its part number.
      const char* at = reinterpret_cast<const char*>(comment[i]);
      fetch_line(at);
      fetch_line(at + 64);
      fetch_line(at + sizeof(doc::Comment) - 1);
    }
    for (size_t i = 0; i < n; ++i) {
      blocks[i] = comment[i] ? find_in(parts, comment[i]->part) : nullptr;
      if (blocks[i]) fetch_line(blocks[i]);
      if (comment[i]) {
        fetch_line(comment[i]->date.data());
        fetch_line(comment[i]->author.data());
      }
    }
    doc::BlockList::front_blocks(std::span(blocks).first(n), std::span(first).first(n));
    for (size_t i = 0; i < n; ++i) {
      if (!first[i]) continue;
      if (const doc::Paragraph* para = first[i]->para()) fetch_line(para->text.data());
    }
    for (size_t i = 0; i < n; ++i) {
      if (!comment[i]) continue;
      // The story's plain text without its last line feed, and then without
      // the one the comment's last paragraph ends with.
      text.clear();
      if (blocks[i]) doc::text_of(*blocks[i], text, 0);
      for (int k = 0; k < 2 && !text.empty() && text.back() == '\n'; ++k) text.pop_back();
      visit(listed[from + i], *comment[i], std::string_view(text));
    }
  }
}

// The listing as a tree of values.
json::Value listing_tree(std::span<const ListedAnchor> listed, std::span<const doc::Pos> positions,
                         std::span<const std::pair<uint32_t, const doc::Comment*>> records,
                         std::span<const std::pair<uint32_t, const doc::BlockList*>> parts) {
  json::Array out;
  out.reserve(listed.size());
  each_listed(listed, records, parts, [&](const ListedAnchor& entry, const doc::Comment& record, std::string_view text) {
    std::vector<json::Object::value_type> members;
    members.reserve(7);
    members.emplace_back("anchor", entry.at == NO_ANCHOR ? json::Value() : anchor_json(entry, positions));
    members.emplace_back("author", std::string_view(record.author));
    members.emplace_back("date", std::string_view(record.date));
    members.emplace_back("id", entry.id);
    members.emplace_back("parent", record.parent ? json::Value(*record.parent) : json::Value());
    members.emplace_back("resolved", record.resolved);
    members.emplace_back("text", text);
    out.emplace_back(json::Object(json::Object::Sorted{}, std::move(members)));
  });
  return json::Value(std::move(out));
}

// The listing written as the compact text of listing_tree's value: each
// entry's members in ascending key order, strings, numbers and positions
// by the writer's own rules. Nothing when a piece did not keep what it was
// given (a string that is not UTF-8), so that the tree can keep it as it is.
std::optional<json::Value> listing_text(std::span<const ListedAnchor> listed, std::span<const doc::Pos> positions,
                                        std::span<const std::pair<uint32_t, const doc::Comment*>> records,
                                        std::span<const std::pair<uint32_t, const doc::BlockList*>> parts) {
  std::string out;
  out += '[';
  bool exact = true;
  bool first = true;
  size_t depth = 1;  // the array
  size_t written = 0;
  out.reserve(listed.size() < 32 ? 160 * listed.size() + 2 : 32 * 160);
  const auto string = [&](std::string_view s) {
    if (!json::append_escaped(out, s)) exact = false;
  };
  each_listed(listed, records, parts, [&](const ListedAnchor& entry, const doc::Comment& record, std::string_view text) {
    out += first ? "{\"anchor\":"sv : ",{\"anchor\":"sv;
    first = false;
    // array, entry
    depth = std::max<size_t>(depth, 2);
    if (entry.at == NO_ANCHOR) {
      out += "null"sv;
    } else if (entry.at == ListedAnchor::TOP) {
      out += "{\"off\":"sv;
      json::append_u64(out, entry.off);
      out += ",\"path\":["sv;
      json::append_u64(out, entry.block);
      out += "],\"story\":\"body\"}"sv;
      // array, entry, anchor, path
      depth = std::max<size_t>(depth, 4);
    } else {
      json::Writer w(out, json::Writer::Style::Compact);
      w.value(pos_json(positions[entry.at]));
      if (!w.exact()) exact = false;
      depth = std::max(depth, 2 + w.deepest());
    }
    out += ",\"author\":"sv;
    string(record.author);
    out += ",\"date\":"sv;
    string(record.date);
    out += ",\"id\":"sv;
    json::append_u64(out, entry.id);
    out += ",\"parent\":"sv;
    if (record.parent) json::append_u64(out, *record.parent);
    else out += "null"sv;
    out += record.resolved ? ",\"resolved\":true"sv : ",\"resolved\":false"sv;
    out += ",\"text\":"sv;
    string(text);
    out += '}';
    // The whole text's room, from what the first few dozen entries took,
    // so that it is not copied again and again as it grows.
    if (++written == 32 && listed.size() > written) out.reserve(out.size() / written * listed.size() * 9 / 8);
  });
  out += ']';
  return json::Value::from_written(std::move(out), depth, exact);
}

// The listing of `listed`. It is mostly passed on as text: written as
// such, it is one block instead of a tree of four blocks per comment.
json::Value listing(std::span<const ListedAnchor> listed, std::span<const doc::Pos> positions,
                    std::span<const std::pair<uint32_t, const doc::Comment*>> records,
                    std::span<const std::pair<uint32_t, const doc::BlockList*>> parts) {
  if (auto written = listing_text(listed, positions, records, parts)) return std::move(*written);
  return listing_tree(listed, positions, records, parts);
}

// The document's parts in a flat copy sorted by id, and its comment
// records likewise, from one walk of each map side by side.
void flat_maps(const doc::Document& doc, std::vector<std::pair<uint32_t, const doc::Comment*>>& records,
               std::vector<std::pair<uint32_t, const doc::BlockList*>>& parts) {
  const doc::CommentMap::Map& comments = doc.comments;
  const doc::PartMap::Map& all_parts = doc.parts;
  records.reserve(comments.size());
  parts.reserve(all_parts.size());
  walk_side_by_side(
      comments, all_parts, [&](const auto& c) { records.emplace_back(c.first, &c.second); },
      [&](const auto& p) { parts.emplace_back(p.first, &p.second.blocks); });
}

}  // namespace

json::Value list_comments(const doc::Document& doc, std::span<const CommentEntry> comments) {
  std::vector<std::pair<uint32_t, const doc::Comment*>> records;
  std::vector<std::pair<uint32_t, const doc::BlockList*>> parts;
  flat_maps(doc, records, parts);
  std::vector<ListedAnchor> listed;
  std::vector<doc::Pos> positions;
  listed.reserve(comments.size());
  for (const CommentEntry& entry : comments) {
    if (!entry.anchor) {
      listed.push_back(ListedAnchor{entry.id, NO_ANCHOR, 0, 0});
    } else if (entry.anchor->story.is_body() && entry.anchor->path.size() == 1) {
      listed.push_back(ListedAnchor{entry.id, ListedAnchor::TOP, entry.anchor->path[0], entry.anchor->off});
    } else {
      listed.push_back(ListedAnchor{entry.id, static_cast<uint32_t>(positions.size()), 0, entry.anchor->off});
      positions.push_back(*entry.anchor);
    }
  }
  return listing(listed, positions, records, parts);
}

json::Value list_all_comments(const doc::Document& doc, std::span<const ListedAnchor> anchors,
                              std::span<const doc::Pos> positions) {
  std::vector<std::pair<uint32_t, const doc::Comment*>> records;
  std::vector<std::pair<uint32_t, const doc::BlockList*>> parts;
  flat_maps(doc, records, parts);
  std::vector<uint32_t> anchored;
  anchored.reserve(anchors.size());
  for (const ListedAnchor& anchor : anchors) anchored.push_back(anchor.id);
  std::sort(anchored.begin(), anchored.end());
  std::vector<ListedAnchor> listed(anchors.begin(), anchors.end());
  // The records ascend by id, as do the anchored ids now: one pass finds
  // the comments without an anchor.
  auto a = anchored.begin();
  for (const auto& [id, comment] : records) {
    while (a != anchored.end() && *a < id) ++a;
    if (a == anchored.end() || *a != id) listed.push_back(ListedAnchor{id, NO_ANCHOR, 0, 0});
  }
  return listing(listed, positions, records, parts);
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
  // What a reader sees is checked: a word with deleted text inside it
  // reads without it. The findings are put back on the paragraph, each
  // range running from its first seen byte to just after its last.
  const SeenPara seen(*para);
  std::vector<proof::Issue> issues = checker ? checker(seen.para()) : session_issues(session, seen.para());
  // A finding that runs past the text stays past it, so that it names no
  // text and nothing is replaced in its name.
  const uint64_t seen_length = seen.para().text.size();
  const auto stored = [&](uint64_t v, bool end) {
    if (v > seen_length) return para->text.size() + (v - seen_length);
    return end ? seen.end_of(v) : seen.start_of(v);
  };
  for (proof::Issue& issue : issues) {
    const uint64_t start = stored(issue.start, false);
    issue.end = issue.end > issue.start ? stored(issue.end, true) : start;
    issue.start = start;
  }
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
