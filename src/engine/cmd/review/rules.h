#pragma once
// The small rules the review commands share: which comment the caret is
// in, which replies a deletion takes along, how edited comment text becomes
// paragraphs, how comments are listed and visited, which pieces of a
// paragraph a resolution touches, where proofing issues lie, and the texts
// a word count reads. None of them fails.

#include "doc/block/block_list.h"
#include "doc/core/comment.h"
#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/fwd.h"
#include "json/value.h"
#include "proof/proof.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::review {

/// Asks the processor for the cache line holding `at`; a hint only,
/// nothing is read. An instruction of its own on x86-64, as g++ 12 drops
/// __builtin_prefetch as dead code where it sits under a branch.
inline void fetch_line(const void* at) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm volatile("prefetcht0 (%0)" : : "r"(at));
#else
  __builtin_prefetch(at);
#endif
}

/// Visits the entries of two maps in their orders, one of each in turn.
/// Walking a map reads one node after the other, each waiting on the one
/// before, and a long document's nodes lie all over memory: with the two
/// walks side by side the reads of both are under way at once.
template <typename A, typename B, typename OnA, typename OnB>
void walk_side_by_side(const A& a, const B& b, OnA&& on_a, OnB&& on_b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() || j != b.end()) {
    if (i != a.end()) on_a(*i++);
    if (j != b.end()) on_b(*j++);
  }
}

/// The most paragraphs edited comment text becomes.
inline constexpr size_t MAX_COMMENT_PARAGRAPHS = 10'000;

/// One comment of a listing: anchored comments carry the position of their
/// start.
struct CommentEntry {
  uint32_t id = 0;
  std::optional<doc::Pos> anchor;
  friend bool operator==(const CommentEntry&, const CommentEntry&) = default;
};

/// A byte range of one paragraph with the tracked changes of the run that
/// covers it.
struct ChangeSegment {
  uint64_t start = 0;
  uint64_t end = 0;
  bool inserted = false;
  bool deleted = false;
  bool formatted = false;
  friend bool operator==(const ChangeSegment&, const ChangeSegment&) = default;
};

/// A proofing finding placed in the document.
struct IssueEntry {
  doc::Pos start;
  doc::Pos end;
  proof::Issue issue;
  friend bool operator==(const IssueEntry&, const IssueEntry&) = default;
};

/// The findings of one paragraph, sorted by start, then end.
using Checker = std::function<std::vector<proof::Issue>(const doc::Paragraph&)>;

/// The comment at the caret: the innermost one opened before it (an anchor
/// at the caret counts) and not closed, else the first comment marker of
/// the caret's paragraph.
std::optional<uint32_t> comment_at_caret(const Session& session);

/// The direct replies of a comment, in ascending id.
std::vector<uint32_t> direct_replies(const doc::CommentMap& comments, uint32_t id);

/// The offsets of the comment start and end anchors of the paragraph that
/// belong to one of the comments, in text order.
std::vector<uint64_t> remove_anchors(const doc::Paragraph& para, std::span<const uint32_t> ids);

/// Edited comment text as paragraphs: one per line ("\n"; carriage returns
/// at a line's end dropped), at most MAX_COMMENT_PARAGRAPHS.
doc::BlockList comment_blocks(std::string_view text);

/// The comments of the list that the document has, as JSON objects.
json::Value list_comments(const doc::Document& doc, std::span<const CommentEntry> comments);

/// A comment start as a listing gathers it: in a top-level paragraph of
/// the body, its block index and offset; anywhere else, the index of its
/// position in a list of positions beside it.
struct ListedAnchor {
  /// `at` of an anchor in a top-level paragraph of the body.
  static constexpr uint32_t TOP = UINT32_MAX;
  uint32_t id = 0;
  uint32_t at = TOP;
  uint32_t block = 0;
  uint64_t off = 0;
};

/// The document's comments as JSON objects: those anchored at `anchors`
/// (in their order; an anchor of a comment without a record is left out),
/// then every other comment by id, without an anchor. `positions` holds
/// the positions of the anchors not in a top-level paragraph. The same
/// objects as list_comments gives for the same list.
json::Value list_all_comments(const doc::Document& doc, std::span<const ListedAnchor> anchors,
                              std::span<const doc::Pos> positions);

/// The anchors of the listed comments that have one, in list order.
std::vector<doc::Pos> comment_anchors(std::span<const CommentEntry> comments);
/// The anchor after (or before) the caret, wrapping round; none without
/// anchors. An anchor at the caret counts as passed.
std::optional<doc::Pos> next_anchor(std::span<const doc::Pos> anchors, const doc::Pos& caret, bool forward);

/// The listed changes as one JSON array.
json::Value list_changes(std::span<const json::Value> changes);

/// The runs of the paragraph overlapping [start, end), each cut to the
/// range, with their tracked insertion, deletion and formatting.
std::vector<ChangeSegment> change_segments(const doc::Paragraph& para, uint64_t start, uint64_t end);

/// The proofing findings of a paragraph (none when the path leads to no
/// paragraph), by the session's proofing options or the given checker.
std::vector<IssueEntry> para_issues(const Session& session, doc::StoryRef story, const doc::Path& path,
                                    const Checker& checker = nullptr);
/// The first finding of the position's paragraph that holds the position
/// (both ends count).
std::optional<IssueEntry> issue_at(const Session& session, const doc::Pos& pos, const Checker& checker = nullptr);

/// The plain text of each story, in order.
std::vector<std::string> story_texts(const doc::Document& doc, std::span<const doc::StoryRef> stories);

}  // namespace brivel::engine::cmd::review
