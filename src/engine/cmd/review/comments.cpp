// The comment commands: adding a comment to the selection, answering,
// editing, resolving, deleting, walking and listing comments.
#include "engine/cmd/review/review.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/review/rules.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace brivel::engine::cmd::review {
namespace {

using doc::InlineObject;

CmdError id_required() { return CmdError::bad_params("`id` required"); }
CmdError no_such_comment() { return CmdError::bad_params("no such comment"); }

// The comment's text as one paragraph: a line feed stays a line break in it.
[[nodiscard]] CmdResult<uint32_t> add_text_part(doc::Document& doc, std::string_view text) {
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text(text, doc::CharProps{})));
  auto part = doc.add_part(doc::PartKind::Comment, std::move(blocks));
  if (!part) return std::unexpected(CmdError::from(part.error()));
  return *part;
}

[[nodiscard]] CmdResult<uint32_t> new_id(const doc::CommentMap& comments) {
  if (const auto id = next_comment_id(comments)) return *id;
  return std::unexpected(CmdError::failed("every comment id is in use"));
}

doc::Comment new_record(const Session& session, uint32_t part, std::optional<uint32_t> parent) {
  doc::Comment comment;
  comment.author = session.user_name;
  comment.initials = session.user_initials();
  comment.date = session.now_iso();
  comment.parent = parent;
  comment.part = part;
  comment.resolved = false;
  return comment;
}

// Tables nested deeper than this are not searched, as the model's list of
// paragraph paths leaves them out.
constexpr size_t MAX_SEARCH_DEPTH = 16;

// Visits the paragraphs holding objects in reading order, table cells
// included, with their paths, until the visitor returns false (the walk
// then returns false). Only blocks that can hold objects are looked at: a
// list notes where those are, so that stretches of a long story without
// any are stepped over whole; a path is made only for a paragraph the
// visitor sees. With `from` and `to`, only the blocks of that index range
// of the list (not of the tables in it) are looked at.
bool paras_with_objects(const doc::BlockList& blocks, doc::Path& path, size_t depth,
                        const std::function<bool(const doc::Path&, const doc::Paragraph&)>& visit, size_t from = 0,
                        size_t to = SIZE_MAX) {
  const size_t end = std::min(to, blocks.size());
  for (size_t k = blocks.next_with_objects(from); k < end; k = blocks.next_with_objects(k + 1)) {
    const doc::Block& block = *blocks[k];
    bool go = true;
    path.indices.push_back(static_cast<uint32_t>(k));
    if (const doc::Paragraph* para = block.para()) {
      if (!para->objects.empty()) go = visit(path, *para);
    } else if (const doc::Table* table = block.table(); table && depth < MAX_SEARCH_DEPTH) {
      for (size_t r = 0; go && r < table->rows.size(); ++r) {
        path.indices.push_back(static_cast<uint32_t>(r));
        for (size_t c = 0; go && c < table->rows[r].cells.size(); ++c) {
          path.indices.push_back(static_cast<uint32_t>(c));
          go = paras_with_objects(table->rows[r].cells[c].blocks, path, depth + 1, visit);
          path.indices.pop_back();
        }
        path.indices.pop_back();
      }
    }
    path.indices.pop_back();
    if (!go) return false;
  }
  return true;
}

// The comment starts of one paragraph in text order (the n-th anchor of
// the text anchors the n-th object), until the visitor returns false.
bool para_comment_starts(const doc::Path& path, const doc::Paragraph& para,
                         const std::function<bool(const doc::Path&, uint64_t, uint32_t)>& visit) {
  const std::string_view text(para.text);
  size_t n = 0;
  for (size_t off = text.find(doc::OBJECT_ANCHOR); off != std::string_view::npos && n < para.objects.size();
       off = text.find(doc::OBJECT_ANCHOR, off + doc::OBJECT_ANCHOR.size()), ++n) {
    if (const auto* start = para.objects[n].as<InlineObject::CommentStart>()) {
      if (!visit(path, off, start->id)) return false;
    }
  }
  return true;
}

// Visits the comment starts of the body's paragraphs in reading order with
// their offsets, until the visitor returns false (the walk then returns
// false); with `from` and `to` only those within that range of top-level
// blocks. The body's list notes the anchors of its own paragraphs in
// every checked chunk: there only the chunk's tables are looked into, and
// no paragraph is read.
bool comment_starts(const doc::Document& doc, const std::function<bool(const doc::Path&, uint64_t, uint32_t)>& visit,
                    size_t from = 0, size_t to = SIZE_MAX) {
  const doc::BlockList& body = doc.body;
  const size_t end = std::min(to, body.size());
  const auto in_para = [&](const doc::Path& path, const doc::Paragraph& para) {
    return para_comment_starts(path, para, visit);
  };
  doc::Path walk;
  doc::Path top{0};
  // The first table that can hold comment anchors at or after where it
  // was last asked for: still the first one at or after a later chunk's
  // start when it lies there or beyond. Asking again for every chunk would
  // pass over all the chunks after it each time, which grows with the
  // square of a long body. Tables without any are not read at all.
  size_t table = 0;
  bool have_table = false;
  for (size_t k = from < end ? body.chunk_holding(from) : body.chunk_count(); k < body.chunk_count(); ++k) {
    const doc::BlockList::ChunkView view = body.chunk(k);
    if (view.start >= end) break;
    const size_t lo = std::max(from, view.start);
    const size_t hi = std::min(end, view.start + view.size);
    if (view.stamp == 0) {
      if (!paras_with_objects(body, walk, 0, in_para, lo, hi)) return false;
      continue;
    }
    auto anchor = std::lower_bound(view.comments.begin(), view.comments.end(), lo - view.start,
                                   [](const doc::BlockList::CommentAnchor& a, size_t off) { return a.block < off; });
    if (!have_table || table < lo) {
      table = body.next_commented_table(lo);
      have_table = true;
    }
    for (;;) {
      const size_t at_anchor =
          anchor != view.comments.end() && view.start + anchor->block < hi ? view.start + anchor->block : SIZE_MAX;
      const size_t at_table = table < hi ? table : SIZE_MAX;
      if (at_anchor == SIZE_MAX && at_table == SIZE_MAX) break;
      if (at_table < at_anchor) {
        if (!paras_with_objects(body, walk, 0, in_para, at_table, at_table + 1)) return false;
        table = body.next_commented_table(at_table + 1);
        continue;
      }
      if (anchor->start) {
        top.indices[0] = static_cast<uint32_t>(at_anchor);
        if (!visit(top, anchor->off, anchor->id)) return false;
      }
      ++anchor;
    }
  }
  return true;
}

// The last comment start of the body within the top-level blocks before
// `to` that `keep` accepts. Searches a chunk of the body's list at a time
// from the end, so that only the chunks up to the one that has it are
// looked at.
std::optional<doc::Pos> last_comment_start(const doc::Document& doc, size_t to,
                                           const std::function<bool(const doc::Path&, uint64_t)>& keep) {
  const doc::BlockList& body = doc.body;
  to = std::min(to, body.size());
  if (to == 0) return std::nullopt;
  std::optional<doc::Pos> found;
  for (size_t k = body.chunk_holding(to - 1) + 1; k-- > 0 && !found;) {
    const doc::BlockList::ChunkView chunk = body.chunk(k);
    comment_starts(doc, [&](const doc::Path& path, uint64_t off, uint32_t) {
      if (!keep(path, off)) return false;
      if (found) {
        found->path = path;
        found->off = off;
      } else {
        found = doc::Pos{doc::StoryRef::body(), path, off};
      }
      return true;
    }, chunk.start, std::min(chunk.start + chunk.size, to));
  }
  return found;
}

// A set of comment ids asked about once per anchor and per record. Ids
// are mostly given out one after the other, so a dense set is a bit per
// id from the lowest to the highest, answered without a search whatever
// its size; a sparse one (a few ids far apart) is searched in its sorted
// list.
class IdSet {
 public:
  /// `sorted` ascends (repeats allowed) and must outlive the set.
  explicit IdSet(std::span<const uint32_t> sorted) : m_sorted(sorted) {
    if (sorted.empty()) return;
    m_low = sorted.front();
    const uint64_t range = uint64_t{sorted.back()} - m_low + 1;
    // At most a machine word of bits per id.
    if (range > 64 * uint64_t{sorted.size()}) return;
    m_bits.assign(static_cast<size_t>((range + 63) / 64), 0);
    for (const uint32_t id : sorted) {
      const uint64_t at = uint64_t{id} - m_low;
      m_bits[at / 64] |= uint64_t{1} << (at % 64);
    }
  }
  bool contains(uint32_t id) const {
    if (m_bits.empty()) return std::binary_search(m_sorted.begin(), m_sorted.end(), id);
    if (id < m_low) return false;
    const uint64_t at = uint64_t{id} - m_low;
    return at / 64 < m_bits.size() && (m_bits[at / 64] >> (at % 64) & 1) != 0;
  }

 private:
  std::span<const uint32_t> m_sorted;
  uint32_t m_low = 0;
  std::vector<uint64_t> m_bits;  // empty: search m_sorted
};

// The offsets of the paragraph's comment anchors whose id is in the set
// ("all" lists every comment, so a linear search per anchor would grow
// with the square of the comments).
std::vector<uint64_t> anchors_of(const doc::Paragraph& para, const IdSet& ids) {
  std::vector<uint64_t> out;
  for (uint64_t off : para.object_offsets()) {
    const auto object = para.object_at(off);
    if (!object) continue;
    const InlineObject& o = *object->first;
    std::optional<uint32_t> id;
    if (const auto* start = o.as<InlineObject::CommentStart>()) id = start->id;
    if (const auto* end = o.as<InlineObject::CommentEnd>()) id = end->id;
    if (id && ids.contains(*id)) out.push_back(off);
  }
  return out;
}

// The paragraph without its anchors at `offsets` (ascending), the last
// one removed first.
[[nodiscard]] CmdResult<void> remove_at(doc::Paragraph& para, std::span<const uint64_t> offsets) {
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
    auto removed = para.delete_range(*it, *it + doc::OBJECT_ANCHOR.size());
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
  }
  return {};
}

// The paragraph without its anchors at `offsets` (ascending), exactly as
// copying it and removing them with remove_at gives it, but without
// copying the objects those anchors hold: a comment's start and end are
// most of a commented paragraph's objects, and each object is a large
// record.
[[nodiscard]] CmdResult<doc::Paragraph> without_anchors(const doc::Paragraph& from,
                                                        std::span<const uint64_t> offsets) {
  const std::string_view text(from.text);
  const auto is_anchor = [&](uint64_t off) {
    return off <= text.size() && text.size() - off >= doc::OBJECT_ANCHOR.size() &&
           text.substr(off, doc::OBJECT_ANCHOR.size()) == doc::OBJECT_ANCHOR;
  };
  if (!std::ranges::all_of(offsets, is_anchor)) {
    doc::Paragraph para = from;
    TRY(remove_at(para, offsets));
    return para;
  }
  doc::Paragraph para;
  para.text = from.text;
  para.runs = from.runs;
  para.props = from.props;
  para.mark = from.mark;
  para.section = from.section;
  para.rev = from.rev;
  // Without objects, removing an anchor changes the text, the runs and the
  // mark just as it does with them.
  TRY(remove_at(para, offsets));
  // Removing the n-th anchor drops the n-th object when there is one; the
  // anchors go from the last, so that is every object whose anchor goes.
  // Objects beyond the anchors stay.
  size_t n = 0;
  auto gone = offsets.begin();
  for (size_t off = text.find(doc::OBJECT_ANCHOR); off != std::string_view::npos && n < from.objects.size();
       off = text.find(doc::OBJECT_ANCHOR, off + doc::OBJECT_ANCHOR.size()), ++n) {
    while (gone != offsets.end() && *gone < off) ++gone;
    if (gone != offsets.end() && *gone == off) continue;
    para.objects.push_back(from.objects[n]);
  }
  for (; n < from.objects.size(); ++n) para.objects.push_back(from.objects[n]);
  return para;
}

// Removes the anchors of the listed comments (sorted ids) from the paths'
// paragraphs of one story.
[[nodiscard]] CmdResult<void> remove_path_anchors(doc::Document& doc, doc::StoryRef story,
                                                  std::span<const doc::Path> marked, const IdSet& ids) {
  for (const doc::Path& path : marked) {
    const doc::Paragraph* seen = doc.para(story, path);
    if (!seen) continue;
    const std::vector<uint64_t> offsets = anchors_of(*seen, ids);
    if (offsets.empty()) continue;
    auto para = doc.para_mut(story, path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    TRY(remove_at(**para, offsets));
  }
  return {};
}

// Removes the anchors of the listed comments (sorted ids) from every
// paragraph of one story.
[[nodiscard]] CmdResult<void> remove_story_anchors(doc::Document& doc, doc::StoryRef story, const IdSet& ids) {
  const doc::BlockList* blocks = doc.story(story);
  if (!blocks) return {};
  std::vector<doc::Path> marked;
  doc::Path walk;
  paras_with_objects(*blocks, walk, 0, [&](const doc::Path& path, const doc::Paragraph& para) {
    if (!anchors_of(para, ids).empty()) marked.push_back(path);
    return true;
  });
  return remove_path_anchors(doc, story, marked, ids);
}

// The same for the body, whose list notes the comment anchors of its own
// paragraphs in every checked chunk: those paragraphs are found without
// reading any other, and put back changed all at once, so that a chunk
// shared with the undo step is copied once and looked at again only where
// it changed.
[[nodiscard]] CmdResult<void> remove_body_anchors(doc::Document& doc, const IdSet& ids) {
  const doc::BlockList& body = doc.body;
  std::vector<doc::Path> marked;
  const auto mark = [&](const doc::Path& path, const doc::Paragraph& para) {
    if (!anchors_of(para, ids).empty()) marked.push_back(path);
    return true;
  };
  // The paragraphs to change, each with its anchors' offsets.
  struct Target {
    size_t index = 0;
    const doc::Block* block = nullptr;
    size_t first = 0;  // its offsets in `offsets`
    size_t last = 0;
  };
  std::vector<Target> targets;
  std::vector<uint64_t> offsets;
  doc::Path walk;
  // The first table that can hold comment anchors at or after a block
  // already passed, as in comment_starts.
  size_t table = 0;
  bool have_table = false;
  for (size_t k = 0; k < body.chunk_count(); ++k) {
    const doc::BlockList::ChunkView view = body.chunk(k);
    const size_t end = view.start + view.size;
    if (view.stamp == 0) {
      paras_with_objects(body, walk, 0, mark, view.start, end);
      continue;
    }
    if (!have_table || table < view.start) {
      table = body.next_commented_table(view.start);
      have_table = true;
    }
    for (; table < end; table = body.next_commented_table(table + 1)) {
      paras_with_objects(body, walk, 0, mark, table, table + 1);
    }
    for (auto a = view.comments.begin(); a != view.comments.end();) {
      const uint16_t block = a->block;
      const size_t first = offsets.size();
      for (; a != view.comments.end() && a->block == block; ++a) {
        if (ids.contains(a->id)) offsets.push_back(a->off);
      }
      if (offsets.size() > first) {
        targets.push_back(Target{view.start + block, view.blocks[block].get(), first, offsets.size()});
      }
    }
  }
  // Each paragraph is copied but for the anchors' objects; the records of
  // the paragraphs a few targets ahead, then their text and runs, and then the
  // formats their runs share, are asked for early, as the paragraphs of a
  // long body lie all over memory. Copying a paragraph counts one more
  // holder of each of its formats, and joining its runs once an anchor
  // has gone compares them.
  constexpr size_t RECORD_AHEAD = 6;
  constexpr size_t CONTENTS_AHEAD = 4;
  constexpr size_t FORMATS_AHEAD = 2;
  const auto ask_for_record = [&](size_t t) {
    if (t >= targets.size()) return;
    fetch_line(targets[t].block);
    fetch_line(reinterpret_cast<const char*>(targets[t].block) + 64);
  };
  const auto ask_for_contents = [&](size_t t) {
    if (t >= targets.size()) return;
    const doc::Paragraph* para = targets[t].block->para();
    fetch_line(para->text.data());
    fetch_line(para->runs.data());
  };
  const auto ask_for_formats = [&](size_t t) {
    if (t >= targets.size()) return;
    const doc::Paragraph* para = targets[t].block->para();
    para->props.prefetch_count();
    for (const doc::Run& run : para->runs) {
      fetch_line(run.props.get());
      run.props.prefetch_count();
    }
  };
  for (size_t t = 0; t < RECORD_AHEAD; ++t) ask_for_record(t);
  for (size_t t = 0; t < CONTENTS_AHEAD; ++t) ask_for_contents(t);
  for (size_t t = 0; t < FORMATS_AHEAD; ++t) ask_for_formats(t);
  std::vector<std::pair<size_t, Arc<doc::Block>>> changed;
  changed.reserve(targets.size());
  for (size_t t = 0; t < targets.size(); ++t) {
    ask_for_record(t + RECORD_AHEAD);
    ask_for_contents(t + CONTENTS_AHEAD);
    ask_for_formats(t + FORMATS_AHEAD);
    const Target& target = targets[t];
    doc::Paragraph para =
        TRY(without_anchors(*target.block->para(), std::span(offsets).subspan(target.first, target.last - target.first)));
    changed.emplace_back(target.index, doc::para_block(std::move(para)));
  }
  doc.body.replace_at(std::move(changed));
  return remove_path_anchors(doc, doc::StoryRef::body(), marked, ids);
}

}  // namespace

IdParam read_comment_id(const json::Value& params) {
  const json::Value* value = p::get(params, "id");
  if (!value || !value->is_number()) return {};
  constexpr double LIMIT = 4294967296.0;
  switch (value->kind()) {
    case json::Value::Kind::Unsigned:
      if (value->u64_value() <= std::numeric_limits<uint32_t>::max()) {
        return {static_cast<uint32_t>(value->u64_value()), false};
      }
      return {std::nullopt, true};
    case json::Value::Kind::Float: {
      const double d = value->f64_value();
      if (d >= 0 && d < LIMIT) return {static_cast<uint32_t>(d), false};
      return {std::nullopt, true};
    }
    default:
      return {std::nullopt, true};
  }
}

std::optional<uint32_t> next_comment_id(const doc::CommentMap& comments) {
  if (comments.empty()) return 0;
  const uint32_t highest = comments.rbegin()->first;
  if (highest != std::numeric_limits<uint32_t>::max()) return highest + 1;
  // The highest id is the largest there is: one more would wrap to 0 and
  // overwrite that comment, so the lowest free id is taken instead.
  uint32_t expected = 0;
  for (const auto& entry : comments) {
    if (entry.first != expected) return expected;
    if (expected == std::numeric_limits<uint32_t>::max()) break;
    ++expected;
  }
  return std::nullopt;
}

std::vector<CommentEntry> comment_list(const doc::Document& doc) {
  std::vector<CommentEntry> out;
  std::vector<uint32_t> anchored;
  const doc::StoryRef body = doc::StoryRef::body();
  comment_starts(doc, [&](const doc::Path& path, uint64_t off, uint32_t id) {
    out.push_back(CommentEntry{id, doc::Pos{body, path, off}});
    anchored.push_back(id);
    return true;
  });
  std::sort(anchored.begin(), anchored.end());
  for (const auto& entry : doc.comments) {
    if (!std::binary_search(anchored.begin(), anchored.end(), entry.first)) {
      out.push_back(CommentEntry{entry.first, std::nullopt});
    }
  }
  return out;
}

CmdResult<json::Value> new_comment(Session& session, const json::Value& params) {
  const std::string_view text = p::str(params, "text").value_or("");
  auto [start, end] = session.sel.ordered();
  // A caret comments on the word a reader sees there.
  if (start == end) std::tie(start, end) = seen_word(session.doc, start, false);
  // A comment's anchors never go inside a check box, which holds only its
  // symbol.
  std::tie(start, end) = controls::beside_check_boxes(session, start, end);
  const uint32_t part = TRY(add_text_part(session.doc, text));
  const uint32_t id = TRY(new_id(session.doc.comments));
  session.doc.comments[id] = new_record(session, part, std::nullopt);
  // The end goes in first, so that the start stays where it was when both
  // lie in one paragraph.
  auto placed = session.doc.insert_object(end, InlineObject(InlineObject::CommentEnd{id}), doc::CharProps{});
  if (!placed) return std::unexpected(CmdError::from(placed.error()));
  placed = session.doc.insert_object(start, InlineObject(InlineObject::CommentStart{id}), doc::CharProps{});
  if (!placed) return std::unexpected(CmdError::from(placed.error()));
  session.view.comments_pane = true;
  return json::Value::object({{"id", id}, {"story", part}});
}

CmdResult<json::Value> reply(Session& session, const json::Value& params) {
  const IdParam id = read_comment_id(params);
  if (!id.id) return std::unexpected(id_required());
  if (!session.doc.comments.contains(*id.id)) return std::unexpected(no_such_comment());
  const std::string_view text = TRY(p::req_str(params, "text"));
  const uint32_t part = TRY(add_text_part(session.doc, text));
  const uint32_t new_id_value = TRY(new_id(session.doc.comments));
  session.doc.comments[new_id_value] = new_record(session, part, *id.id);
  return json::Value::object({{"id", new_id_value}});
}

CmdResult<json::Value> edit_comment(Session& session, const json::Value& params) {
  const IdParam id = read_comment_id(params);
  if (!id.id) return std::unexpected(id_required());
  const std::string_view text = TRY(p::req_str(params, "text"));
  const auto it = session.doc.comments.find(*id.id);
  if (it == session.doc.comments.end()) return std::unexpected(no_such_comment());
  auto stored = session.doc.set_story(doc::StoryRef::part(it->second.part), comment_blocks(text));
  if (!stored) return std::unexpected(CmdError::from(stored.error()));
  return json::Value::object({{"id", *id.id}});
}

CmdResult<json::Value> delete_comment(Session& session, const json::Value& params) {
  doc::Document& doc = session.doc;
  // Both maps as flat lists, from which the records and the comment parts
  // they name are found.
  const CommentMemo::MapsRead& read = session.comment_memo.maps(doc);
  const std::vector<std::pair<uint32_t, uint32_t>>& records = read.records;  // id, part
  const std::vector<CommentMemo::PartRead>& parts = read.parts;
  std::vector<uint32_t> ids;
  if (p::boolean(params, "all").value_or(false)) {
    ids.reserve(records.size());
    for (const auto& record : records) ids.push_back(record.first);
  } else {
    const IdParam given = read_comment_id(params);
    if (given.invalid) return std::unexpected(id_required());
    std::optional<uint32_t> id = given.id;
    if (!id) id = comment_at_caret(session);
    if (!id) return std::unexpected(CmdError::bad_params("no comment here"));
    ids.push_back(*id);
    for (uint32_t answer : direct_replies(doc.comments, *id)) ids.push_back(answer);
  }
  // All of them come from the map in ascending order.
  std::vector<uint32_t> sorted = ids;
  if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
  const IdSet gone(sorted);
  // The records go, and the comment parts they name with them. The maps
  // are shared with the undo step, so only the entries kept are copied.
  std::vector<uint32_t> owned;
  size_t picked = 0;
  for (const auto& [id, part] : records) {
    if (gone.contains(id)) {
      owned.push_back(part);
      ++picked;
    }
  }
  // When every record goes, the map is emptied without another walk.
  if (picked == records.size()) {
    doc.comments.clear();
  } else {
    doc.comments.erase_if([&](const auto& entry) { return gone.contains(entry.first); });
  }
  if (!std::is_sorted(owned.begin(), owned.end())) std::sort(owned.begin(), owned.end());
  const IdSet owned_parts(owned);
  const auto part_goes = [&](const CommentMemo::PartRead& part) {
    return part.comment && owned_parts.contains(part.number);
  };
  const auto parts_gone = static_cast<size_t>(std::count_if(parts.begin(), parts.end(), part_goes));
  if (parts_gone == parts.size()) {
    doc.parts.clear();
  } else if (parts_gone > 0) {
    // The parts kept, from the flat list instead of another walk.
    doc::PartMap::Map kept;
    for (const CommentMemo::PartRead& part : parts) {
      if (!part_goes(part)) kept.emplace_hint(kept.end(), *part.entry);
    }
    doc.parts = std::move(kept);
  }
  // Anchors go in every story left: a comment made in a header, a note or a
  // text box would otherwise leave marks naming a comment that no longer
  // exists.
  TRY(remove_body_anchors(doc, gone));
  for (const doc::StoryRef story : doc.story_refs()) {
    if (!story.is_body()) TRY(remove_story_anchors(doc, story, gone));
  }
  session.clamp_selection();
  json::Array deleted;
  deleted.reserve(ids.size());
  for (uint32_t id : ids) deleted.emplace_back(id);
  return json::Value::object({{"deleted", json::Value(std::move(deleted))}});
}

CmdResult<json::Value> resolve_comment(Session& session, const json::Value& params) {
  const IdParam given = read_comment_id(params);
  if (given.invalid) return std::unexpected(id_required());
  std::optional<uint32_t> id = given.id;
  if (!id) id = comment_at_caret(session);
  if (!id) return std::unexpected(id_required());
  if (!session.doc.comments.contains(*id)) return std::unexpected(no_such_comment());
  doc::Comment& comment = session.doc.comments.mut().at(*id);
  const std::optional<bool> value = p::boolean(params, "value");
  comment.resolved = value ? *value : !comment.resolved;
  return sel_result(session);
}

CmdResult<json::Value> nav_comment(Session& session, int direction) {
  // The anchors in reading order, as the listing gives them: forwards the
  // first one after the caret, else the first; backwards the last one
  // before it, else the last. The search starts at the caret's top-level
  // block and stops at the first anchor that answers.
  const doc::Document& doc = session.doc;
  const doc::Pos& caret = session.sel.focus;
  const doc::StoryRef body = doc::StoryRef::body();
  const bool in_body = caret.story == body;
  const size_t top = in_body && !caret.path.empty() ? caret.path[0] : 0;
  // Where an anchor lies against the caret; every story follows the body.
  const auto order = [&](const doc::Path& path, uint64_t off) {
    if (!in_body) return std::strong_ordering::less;
    if (const auto c = path <=> caret.path; c != 0) return c;
    return off <=> caret.off;
  };
  std::optional<doc::Pos> hit;
  if (direction >= 1) {
    const auto first_where = [&](size_t from, bool after) {
      comment_starts(doc, [&](const doc::Path& path, uint64_t off, uint32_t) {
        if (after && order(path, off) <= 0) return true;
        hit = doc::Pos{body, path, off};
        return false;
      }, from);
    };
    if (in_body) first_where(top, true);
    if (!hit) first_where(0, false);
  } else {
    // Nothing after the caret's top-level block lies before the caret.
    if (in_body) hit = last_comment_start(doc, top + 1, [&](const doc::Path& path, uint64_t off) {
      return order(path, off) < 0;
    });
    if (!hit) hit = last_comment_start(doc, SIZE_MAX, [](const doc::Path&, uint64_t) { return true; });
  }
  if (hit) session.sel = Selection::caret(*hit);
  return sel_result(session);
}

CmdResult<json::Value> list_comments(Session& session, const json::Value&) {
  if (const json::Value* kept = session.comment_memo.find(session.doc)) return *kept;
  // As comment_list gathers them, without a path made for each anchor of
  // a top-level paragraph.
  std::vector<ListedAnchor> anchors;
  std::vector<doc::Pos> positions;
  const doc::StoryRef body = doc::StoryRef::body();
  comment_starts(session.doc, [&](const doc::Path& path, uint64_t off, uint32_t id) {
    if (path.size() == 1) {
      anchors.push_back(ListedAnchor{id, ListedAnchor::TOP, path[0], off});
    } else {
      anchors.push_back(ListedAnchor{id, static_cast<uint32_t>(positions.size()), 0, off});
      positions.push_back(doc::Pos{body, path, off});
    }
    return true;
  });
  json::Value listing = list_all_comments(session.doc, anchors, positions);
  session.comment_memo.keep(session.doc, listing);
  return listing;
}

}  // namespace brivel::engine::cmd::review
