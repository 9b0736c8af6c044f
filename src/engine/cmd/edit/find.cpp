// Find and replace: the search of one story for the session's Find what
// text, and the six commands that select, list and replace its matches.
//
// A story is searched as a reader sees it, unit by unit: a paragraph, or,
// when the pattern can match a paragraph mark, a run of sibling paragraphs
// joined by marks (U+000D, or U+001D after a paragraph that ends a
// section). What a reader does not see is left out and joins the text on
// both sides of it: text in a tracked deletion, the markers of bookmarks,
// comments and editable regions, a deleted paragraph break (whose
// paragraph reads on into the next one) and a table deleted whole.

#include "engine/cmd/edit/edit.h"

#include "doc/document/lookup.h"
#include "engine/cmd/find_pattern/find_pattern.h"
#include "engine/cmd/find_pattern/regex.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "engine/p.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <span>
#include <utility>
#include <fmt/format.h>

namespace brivel::engine::cmd::edit {
namespace {

namespace fp = find_pattern;

// One piece of a unit's search text: text of one paragraph, or its mark.
struct Segment {
  size_t at = 0;
  size_t para = 0;  // index into the unit's paths
  uint64_t para_off = 0;
  uint64_t len = 0;
  bool mark = false;
};

// What a search knows of one paragraph: the paragraph, its text, whether
// its search text is known to be its whole text and whether it ends a
// section.
using ParaInfo = SearchMemo::Para;

// The entry for a paragraph the memo does not know.
ParaInfo info_of(const doc::Paragraph& para) { return ParaInfo{&para, para.text, false, static_cast<bool>(para.section)}; }

// One search unit: its paragraphs, its search text (the paragraph's own
// text when that is all of it, else `buffer`), the breaks that end its
// stretches and the map from the search text back to the paragraphs. The
// buffers are reused from unit to unit.
struct Unit {
  std::span<const doc::Path> paths;
  std::span<const ParaInfo> paras;
  std::string_view text;
  std::string buffer;
  std::vector<size_t> breaks;
  std::vector<Segment> segments;
};

// The paragraphs of a story in reading order, handed over unit by unit:
// each paragraph alone, or with `join` each run of sibling paragraphs (the
// paragraph blocks between two tables or the ends of a block list)
// together. Tables nested deeper than the document's paragraph walk goes
// are left out, as there. The buffers are reused from unit to unit.
struct UnitWalk {
  const doc::Document* document = nullptr;
  doc::StoryRef story;
  bool join = false;
  // The first `count` entries are the unit being gathered.
  std::vector<doc::Path> paths;
  std::vector<ParaInfo> paras;
  size_t count = 0;
};

// Hands the gathered unit over; false when the search is to stop.
template <typename OnUnit>
bool flush_unit(UnitWalk& walk, OnUnit& on_unit) {
  if (walk.count == 0) return true;
  const size_t n = std::exchange(walk.count, 0);
  return on_unit(std::span<const doc::Path>(walk.paths.data(), n), std::span<const ParaInfo>(walk.paras.data(), n));
}

// Adds the paragraph at `prefix` to the unit being gathered; false when
// the search is to stop.
template <typename OnUnit>
bool add_para(UnitWalk& walk, const doc::Path& prefix, const ParaInfo& para, OnUnit& on_unit) {
  // Assigned over the entries of earlier units, whose paths keep their
  // storage.
  if (walk.count == walk.paths.size()) {
    walk.paths.push_back(prefix);
    walk.paras.push_back(para);
  } else {
    walk.paths[walk.count] = prefix;
    walk.paras[walk.count] = para;
  }
  ++walk.count;
  // A paragraph whose deleted break joins it to the next one reads on
  // into it.
  const bool joined = para.para && para.para->mark->del && joined_to_next(*walk.document, walk.story, prefix);
  return walk.join || joined || flush_unit(walk, on_unit);
}

template <typename OnUnit>
bool walk_units(const doc::BlockList& blocks, doc::Path& prefix, uint32_t depth, UnitWalk& walk, OnUnit& on_unit);

// A table ends the unit before it; its cells are walked in order.
template <typename OnUnit>
bool walk_table(const doc::Table& table, doc::Path& prefix, uint32_t depth, UnitWalk& walk, OnUnit& on_unit) {
  if (!flush_unit(walk, on_unit)) return false;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < table.rows[r].cells.size(); ++c) {
      prefix.push(static_cast<uint32_t>(r));
      prefix.push(static_cast<uint32_t>(c));
      const bool go = walk_units(table.rows[r].cells[c].blocks, prefix, depth + 1, walk, on_unit);
      prefix.pop();
      prefix.pop();
      if (!go) return false;
    }
  }
  return true;
}

template <typename OnUnit>
bool walk_units(const doc::BlockList& blocks, doc::Path& prefix, uint32_t depth, UnitWalk& walk, OnUnit& on_unit) {
  if (depth > doc::MAX_WALK_DEPTH) return true;
  uint32_t index = 0;
  for (const Arc<doc::Block>& block : blocks) {
    prefix.push(index++);
    bool go = true;
    // A table deleted whole is not there for a reader: the paragraphs
    // around it read as neighbours.
    if (const doc::Paragraph* para = block->para()) go = add_para(walk, prefix, info_of(*para), on_unit);
    else if (const doc::Table* table = block->table(); table && !unseen_table(*block))
      go = walk_table(*table, prefix, depth, walk, on_unit);
    prefix.pop();
    if (!go) return false;
  }
  return flush_unit(walk, on_unit);
}

// Whether the paragraph's search text is its whole text: no deleted run,
// no marker a reader does not see, and runs covering the text.
bool whole_text(const doc::Paragraph& para) {
  if (std::ranges::any_of(para.objects, [](const doc::InlineObject& o) { return unseen_mark(o); })) return false;
  uint64_t off = 0;
  for (const doc::Run& run : para.runs) {
    if (run.len != 0 && run.props->del) return false;
    off += run.len;
  }
  return off >= para.text.size();
}

// The memo's entry for a checked chunk, made when missing or taken over
// from the previous search's memo.
const SearchMemo::Chunk& known_chunk(const doc::BlockList::ChunkView& view, SearchMemo& before, SearchMemo& now) {
  auto [it, added] = now.chunks.try_emplace(view.stamp);
  if (!added) return it->second;
  if (auto old = before.chunks.find(view.stamp); old != before.chunks.end()) {
    it->second = std::move(old->second);
    return it->second;
  }
  SearchMemo::Chunk& chunk = it->second;
  chunk.paras.resize(view.size);
  for (size_t off = 0; off < view.size; ++off) {
    if (const doc::Paragraph* para = view.blocks[off]->para()) {
      chunk.paras[off] = info_of(*para);
      chunk.paras[off].whole = whole_text(*para);
    }
  }
  return chunk;
}

// How many paragraphs ahead of the search their texts are fetched.
constexpr size_t PREFETCH_AHEAD = 8;

// Asks for the cache lines of `size` bytes at `at`, at most `lines` of
// them. Only a hint: the memory is never read, so it may be gone.
void prefetch_bytes(const void* at, size_t size, size_t lines) {
  constexpr size_t LINE = 64;
  const char* p = static_cast<const char*>(at);
  for (size_t k = 0; k < lines && k * LINE < size; ++k) __builtin_prefetch(p + k * LINE);
}

// Asks for the first two cache lines of a text.
void prefetch_text(std::string_view text) { prefetch_bytes(text.data(), text.size(), 2); }

// Walks a story. With a memo, the checked chunks of its top-level list are
// walked through what the memo knows of them: a paragraph whose search text
// is its whole text is then searched without looking at its runs, which is
// most of the cost of a search of a long document.
template <typename OnUnit>
void walk_story(const doc::BlockList& blocks, SearchMemo* memo, UnitWalk& walk, OnUnit& on_unit) {
  doc::Path prefix;
  if (!memo) {
    walk_units(blocks, prefix, 0, walk, on_unit);
    return;
  }
  SearchMemo now;
  for (size_t k = 0; k < blocks.chunk_count(); ++k) {
    const doc::BlockList::ChunkView view = blocks.chunk(k);
    const SearchMemo::Chunk* known = view.stamp != 0 ? &known_chunk(view, *memo, now) : nullptr;
    for (size_t off = 0; off < view.size; ++off) {
      prefix.push(static_cast<uint32_t>(view.start + off));
      bool go = true;
      // The texts of a long story lie all over memory: the texts a few
      // paragraphs ahead are fetched while this one is searched.
      if (known && off + PREFETCH_AHEAD < view.size) prefetch_text(known->paras[off + PREFETCH_AHEAD].text);
      const doc::Paragraph* para = known ? known->paras[off].para : view.blocks[off]->para();
      if (para) go = add_para(walk, prefix, known ? known->paras[off] : info_of(*para), on_unit);
      else if (const doc::Table* table = view.blocks[off]->table(); table && !unseen_table(*view.blocks[off]))
        go = walk_table(*table, prefix, 0, walk, on_unit);
      prefix.pop();
      if (!go) {
        *memo = std::move(now);
        return;
      }
    }
  }
  flush_unit(walk, on_unit);
  *memo = std::move(now);
}

// Hands over the text a reader sees in the paragraph, piece by piece: each
// piece stored in one stretch of its text, with the offset it starts at.
// Deleted text and the markers a reader does not see are left out.
template <typename Take>
void append_seen(const doc::Paragraph& para, Take&& take) {
  const SeenPara seen(para);
  const doc::Paragraph& shown = seen.para();
  const std::string_view text = shown.text;
  std::vector<uint64_t> marks;
  if (!shown.objects.empty()) {
    const std::vector<uint64_t> offsets = shown.object_offsets();
    for (size_t n = 0; n < offsets.size() && n < shown.objects.size(); ++n)
      if (unseen_mark(shown.objects[n])) marks.push_back(offsets[n]);
  }
  size_t next_mark = 0;
  for (uint64_t v = 0; v < text.size();) {
    if (next_mark < marks.size() && marks[next_mark] == v) {
      v += doc::OBJECT_ANCHOR.size();
      ++next_mark;
      continue;
    }
    const uint64_t stop = next_mark < marks.size() ? marks[next_mark] : text.size();
    const uint64_t stored = seen.start_of(v);
    uint64_t w = v + 1;
    while (w < stop && seen.start_of(w) == stored + (w - v)) ++w;
    take(stored, text.substr(v, w - v));
    v = w;
  }
}

void build_text(Unit& unit) {
  unit.buffer.clear();
  unit.breaks.clear();
  unit.segments.clear();
  if (unit.paras.size() == 1) {
    // A paragraph on its own is searched in place.
    const ParaInfo& only = unit.paras[0];
    if (only.para && (only.whole || whole_text(*only.para))) {
      unit.text = only.text;
      if (!only.text.empty()) unit.segments.push_back(Segment{0, 0, 0, only.text.size(), false});
      unit.breaks.push_back(unit.text.size());
      return;
    }
  }
  auto append = [&](size_t para, uint64_t para_off, std::string_view piece, bool mark) {
    Segment* last = unit.segments.empty() ? nullptr : &unit.segments.back();
    if (!mark && last && !last->mark && last->para == para && last->para_off + last->len == para_off &&
        last->at + last->len == unit.buffer.size()) {
      last->len += piece.size();
    } else {
      unit.segments.push_back(Segment{unit.buffer.size(), para, para_off, piece.size(), mark});
    }
    unit.buffer += piece;
  };
  for (size_t k = 0; k < unit.paras.size(); ++k) {
    const ParaInfo& info = unit.paras[k];
    const doc::Paragraph* para = info.para;
    if (!para) {
      unit.breaks.push_back(unit.buffer.size());
      continue;
    }
    if (info.whole) {
      // The runs would hand over the whole text piece by piece.
      if (!info.text.empty()) append(k, 0, info.text, false);
    } else {
      append_seen(*para, [&](uint64_t stored, std::string_view piece) { append(k, stored, piece, false); });
    }
    // A deleted break joins the paragraph to the next one of the unit:
    // nothing stands between them.
    if (k + 1 < unit.paras.size() && !para->mark->del)
      append(k, info.text.size(), info.section ? "\x1D" : "\r", true);
  }
  unit.breaks.push_back(unit.buffer.size());
  unit.text = unit.buffer;
}

// Where a match end falls: a paragraph of the unit (its index into the
// unit's paths) and a byte offset into its text, or, after its mark, the
// start of the paragraph after it.
struct Spot {
  size_t para = 0;
  uint64_t off = 0;
  bool next = false;
};

// The spot of a match's start in the search text; none when it maps to no
// character.
std::optional<Spot> locate_start(const Unit& unit, size_t s) {
  auto it = std::upper_bound(unit.segments.begin(), unit.segments.end(), s,
                             [](size_t v, const Segment& seg) { return v < seg.at; });
  if (it == unit.segments.begin()) return std::nullopt;
  const Segment& seg = *std::prev(it);
  if (s >= seg.at + seg.len) return std::nullopt;
  return Spot{seg.para, seg.mark ? seg.para_off : seg.para_off + (s - seg.at), false};
}

// The same for a match's end: after a mark, the start of the next
// paragraph.
std::optional<Spot> locate_end(const Unit& unit, size_t e) {
  // The last segment that starts before e.
  auto it = std::lower_bound(unit.segments.begin(), unit.segments.end(), e,
                             [](const Segment& seg, size_t v) { return seg.at < v; });
  if (it == unit.segments.begin()) return std::nullopt;
  const Segment& seg = *std::prev(it);
  if (e > seg.at + seg.len) return std::nullopt;
  if (seg.mark) return Spot{seg.para, 0, true};
  return Spot{seg.para, seg.para_off + (e - seg.at), false};
}

// The path of a spot's paragraph, assigned over `out` (which keeps its
// storage). A spot after a mark is in the unit's next paragraph, which a
// table deleted whole may stand before.
void spot_path(const Unit& unit, const Spot& spot, doc::Path& out) {
  const size_t k = spot.next && spot.para + 1 < unit.paths.size() ? spot.para + 1 : spot.para;
  out = unit.paths[k];
  if (spot.next && k == spot.para && !out.empty()) out.indices.back() = out.last() + 1;
}

// A match's start and end as positions, assigned over `start` and `end`;
// false when either maps to no character.
bool map_match(const Unit& unit, doc::StoryRef story, const fp::RegexMatch& m, doc::Pos& start, doc::Pos& end) {
  const std::optional<Spot> s = locate_start(unit, m.start);
  const std::optional<Spot> e = locate_end(unit, m.end);
  if (!s || !e) return false;
  start.story = story;
  spot_path(unit, *s, start.path);
  start.off = s->off;
  end.story = story;
  spot_path(unit, *e, end.path);
  end.off = e->off;
  return true;
}

const char* const OPTION_KEYS[] = {"matchCase", "wholeWord", "matchPrefix", "matchSuffix", "ignorePunct",
                                   "ignoreSpace", "wildcards", "regex", "special"};

bool* option_field(fp::Options& o, size_t k) {
  bool* const fields[] = {&o.match_case,   &o.whole_word,   &o.match_prefix, &o.match_suffix, &o.ignore_punct,
                          &o.ignore_space, &o.wildcards,    &o.regex,        &o.special};
  return fields[k];
}

void read_opts(Session& session, const json::Value& params) {
  if (!params.is_object()) return;
  if (const json::Value* v = p::get(params, "text"); v && v->is_string()) session.find.text = v->string_value();
  if (const json::Value* v = p::get(params, "with"); v && v->is_string()) session.find.with = v->string_value();
  for (size_t k = 0; k < std::size(OPTION_KEYS); ++k)
    if (const json::Value* v = p::get(params, OPTION_KEYS[k]); v && v->is_bool())
      *option_field(session.find.options, k) = v->bool_value();
}

bool has_text(const json::Value& params) {
  const json::Value* v = p::get(params, "text");
  return v && v->is_string();
}

json::Value hit_list(std::span<const std::pair<doc::Pos, doc::Pos>> hits) {
  json::Array list;
  for (size_t k = 0; k < hits.size() && k < LIST_LIMIT; ++k)
    list.push_back(json::Value::object(
        {{"end", doc::pos_to_value(hits[k].second)}, {"start", doc::pos_to_value(hits[k].first)}}));
  return json::Value(std::move(list));
}

void select(Session& session, const std::pair<doc::Pos, doc::Pos>& hit) {
  session.sel = Selection{hit.first, hit.second};
}

json::Value count_only(const Session& session) {
  return json::Value::object({{"count", json::Value(session.find.hits.size())}});
}

[[nodiscard]] CmdResult<void> search_hits(Session& session, doc::StoryRef story);

// The shared body of Find Next (+1) and Find Previous (-1) after the
// options were read.
[[nodiscard]] CmdResult<json::Value> step_from_search(Session& session, int direction) {
  if (auto searched = search_hits(session, session.sel.focus.story); !searched)
    return std::unexpected(searched.error());
  const auto& hits = session.find.hits;
  if (hits.empty()) return std::unexpected(CmdError::failed("no matches"));
  const auto [start, end] = session.sel.ordered();
  size_t index = 0;
  if (direction > 0) {
    auto it = std::find_if(hits.begin(), hits.end(), [&](const auto& h) { return h.first >= end; });
    index = it == hits.end() ? 0 : static_cast<size_t>(it - hits.begin());
  } else {
    auto it = std::find_if(hits.rbegin(), hits.rend(), [&](const auto& h) { return h.second <= start; });
    index = it == hits.rend() ? hits.size() - 1 : static_cast<size_t>(hits.rend() - it - 1);
  }
  select(session, hits[index]);
  return json::Value::object({{"count", json::Value(hits.size())}, {"index", json::Value(index)}});
}

}  // namespace

namespace {

// One match of a search: its ends as an index into the search's table of
// paths and a byte offset, and its replacement as a piece of the search's
// replacement text.
struct Match {
  uint32_t start_path = 0;
  uint32_t end_path = 0;
  uint64_t start_off = 0;
  uint64_t end_off = 0;
  size_t with_at = 0;
  size_t with_len = 0;
  // The match lies in one paragraph and its replacement holds no paragraph
  // break or object anchor: it can be made in that paragraph's text alone.
  bool in_para = false;
};

// The matches of one story in document order, with the table of the paths
// their ends refer to: each path once, in document order, so two ends are
// in the same paragraph exactly when their indices are equal. The paths
// lie end to end in one array (path k is indices[starts[k], starts[k + 1])).
struct Matches {
  doc::StoryRef story;
  std::vector<uint32_t> indices;
  std::vector<uint32_t> starts{0};
  // The paragraph of each path as the search saw it (null where it was not
  // looked at); valid only until the document changes.
  std::vector<const doc::Paragraph*> paras;
  std::vector<Match> list;
  std::string with;

  std::span<const uint32_t> path_span(uint32_t k) const {
    return std::span<const uint32_t>(indices).subspan(starts[k], starts[k + 1] - starts[k]);
  }
  // Path k assigned over `out` (which keeps its storage).
  void path_into(uint32_t k, doc::Path& out) const {
    const std::span<const uint32_t> span = path_span(k);
    out.indices.assign(span.begin(), span.end());
  }
  // The index of `path` (of paragraph `para`), added after the others
  // unless it is the last.
  uint32_t add_path(const doc::Path& path, const doc::Paragraph* para) {
    const size_t count = starts.size() - 1;
    if (count == 0 || !std::ranges::equal(path_span(static_cast<uint32_t>(count - 1)), path.indices)) {
      indices.insert(indices.end(), path.indices.begin(), path.indices.end());
      starts.push_back(static_cast<uint32_t>(indices.size()));
      paras.push_back(para);
    }
    return static_cast<uint32_t>(starts.size() - 2);
  }
  doc::Pos pos(uint32_t path, uint64_t off) const {
    doc::Pos out{story, {}, off};
    path_into(path, out.path);
    return out;
  }
  doc::Pos start(const Match& m) const { return pos(m.start_path, m.start_off); }
  doc::Pos end(const Match& m) const { return pos(m.end_path, m.end_off); }
  std::string_view replacement(const Match& m) const { return std::string_view(with).substr(m.with_at, m.with_len); }
  // Whether the match runs exactly from `a` to `b`.
  bool spans(const Match& m, const doc::Pos& a, const doc::Pos& b) const {
    return a.story == story && b.story == story && a.off == m.start_off && b.off == m.end_off &&
           std::ranges::equal(a.path.indices, path_span(m.start_path)) &&
           std::ranges::equal(b.path.indices, path_span(m.end_path));
  }
};

// The session's Find what text made ready to run.
struct Prepared {
  fp::Compiled compiled;
  fp::Regex regex;
};

[[nodiscard]] CmdResult<Prepared> prepare(const FindState& state) {
  auto compiled = fp::compile(state.text, state.options);
  if (!compiled) return std::unexpected(CmdError::bad_params(compiled.error()));
  auto regex = fp::Regex::build(*compiled);
  if (!regex) return std::unexpected(CmdError::bad_params(fmt::format("bad pattern: {}", regex.error())));
  return Prepared{std::move(*compiled), std::move(*regex)};
}

// Searches one story, calling `take(unit, match)` for every match that is
// not empty, in document order; `take` answers whether it kept the match
// (it maps to characters of the story). Stops after MATCH_LIMIT kept ones.
template <typename Take>
[[nodiscard]] CmdResult<void> scan(const doc::Document& document, doc::StoryRef story, const Prepared& prepared,
                                   SearchMemo* memo, Take&& take) {
  const doc::BlockList* blocks = document.story(story);
  if (!blocks) return {};
  UnitWalk walk;
  walk.document = &document;
  walk.story = story;
  walk.join = prepared.compiled.spans_paragraphs;
  Unit unit;
  fp::RegexMatch m;
  size_t kept = 0;
  std::optional<CmdError> failure;
  auto on_unit = [&](std::span<const doc::Path> paths, std::span<const ParaInfo> paras) {
    unit.paths = paths;
    unit.paras = paras;
    build_text(unit);
    const std::string_view text = unit.text;
    size_t stretch_start = 0;
    for (size_t stretch_end : unit.breaks) {
      size_t at = stretch_start;
      while (at < stretch_end) {
        auto matched = prepared.regex.find_into(text, at, stretch_end, m);
        if (!matched) {
          failure = CmdError::bad_params(fmt::format("bad pattern: {}", matched.error()));
          return false;
        }
        if (!*matched) break;
        if (m.end <= m.start) {
          // An empty match is no match: go on one character further.
          at = m.start + (m.start < text.size() ? unicode::decode_utf8(text, m.start).len : 1);
          continue;
        }
        at = m.end;
        if (take(unit, m) && ++kept >= MATCH_LIMIT) return false;
      }
      stretch_start = stretch_end;
    }
    return true;
  };
  walk_story(*blocks, memo, walk, on_unit);
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

// Fills the session's list of matches; a search that fails leaves the
// list as it was. The list is filled over the storage of the one before
// the last, so that searching the same story again allocates little.
[[nodiscard]] CmdResult<void> search_hits(Session& session, doc::StoryRef story) {
  FindState& state = session.find;
  std::vector<std::pair<doc::Pos, doc::Pos>>& out = state.spare;
  size_t n = 0;
  if (!state.text.empty()) {
    auto prepared = prepare(state);
    if (!prepared) return std::unexpected(prepared.error());
    auto scanned = scan(session.doc, story, *prepared, &state.memo, [&](const Unit& unit, const fp::RegexMatch& m) {
      if (n == out.size()) out.emplace_back();
      auto& [start, end] = out[n];
      if (!map_match(unit, story, m, start, end)) return false;
      ++n;
      return true;
    });
    if (!scanned) return std::unexpected(scanned.error());
  }
  out.resize(n);
  std::swap(state.hits, out);
  return {};
}

// Whether a replacement can be made inside its paragraph's text alone:
// without paragraph breaks or object anchors.
bool plain_replacement(std::string_view text) {
  return text.find('\r') == std::string_view::npos && text.find("\xE2\x80\xA9") == std::string_view::npos &&
         text.find(doc::OBJECT_ANCHOR) == std::string_view::npos;
}

// Searches one story as `search_hits` does, into a compact list: each
// match refers to its paragraphs by index into one table of paths, and its
// replacement (when asked for) is a piece of one shared text, so that a
// search of a long document allocates nothing of its own for each match.
[[nodiscard]] CmdResult<Matches> search_matches(Session& session, doc::StoryRef story, bool replacements) {
  Matches out;
  out.story = story;
  const FindState& state = session.find;
  if (state.text.empty()) return out;
  auto prepared = prepare(state);
  if (!prepared) return std::unexpected(prepared.error());
  std::vector<fp::Piece> pieces;
  if (replacements) pieces = fp::parse_replace(state.with, state.options);
  // A Replace with text of text alone is the same for every match: it is
  // expanded and checked once, and every match refers to that one copy.
  const bool fixed = replacements && std::ranges::all_of(pieces, [](const fp::Piece& piece) {
                       return piece.kind == fp::Piece::Kind::Text;
                     });
  bool fixed_plain = false;
  if (fixed) {
    out.with = fp::expand(pieces, {}, {}, session.clipboard_text);
    fixed_plain = plain_replacement(out.with);
  }
  std::vector<std::optional<std::string_view>> groups;
  doc::Path next;
  auto path_index = [&](const Unit& unit, const Spot& spot) {
    const doc::Path* path = &unit.paths[spot.para];
    if (spot.next) {
      spot_path(unit, spot, next);
      path = &next;
    }
    return out.add_path(*path, spot.next ? nullptr : unit.paras[spot.para].para);
  };
  auto scanned = scan(session.doc, story, *prepared, &session.find.memo, [&](const Unit& unit, const fp::RegexMatch& m) {
    const std::optional<Spot> s = locate_start(unit, m.start);
    const std::optional<Spot> e = locate_end(unit, m.end);
    if (!s || !e) return false;
    Match match;
    match.start_path = path_index(unit, *s);
    match.start_off = s->off;
    match.end_path = path_index(unit, *e);
    match.end_off = e->off;
    if (fixed) {
      match.with_len = out.with.size();
      match.in_para = match.start_path == match.end_path && fixed_plain;
      out.list.push_back(match);
      return true;
    }
    if (replacements) {
      const std::string_view text = unit.text;
      groups.clear();
      for (const auto& g : m.groups)
        groups.push_back(g ? std::optional<std::string_view>(text.substr(g->first, g->second - g->first))
                           : std::nullopt);
      match.with_at = out.with.size();
      out.with += fp::expand(pieces, text.substr(m.start, m.end - m.start), groups, session.clipboard_text);
      match.with_len = out.with.size() - match.with_at;
    }
    match.in_para = match.start_path == match.end_path && plain_replacement(out.replacement(match));
    out.list.push_back(match);
    return true;
  });
  if (!scanned) return std::unexpected(scanned.error());
  return out;
}

}  // namespace

CmdResult<std::vector<Found>> search_full(Session& session, doc::StoryRef story, bool replacements) {
  auto matches = search_matches(session, story, replacements);
  if (!matches) return std::unexpected(matches.error());
  std::vector<Found> found;
  found.reserve(matches->list.size());
  for (const Match& m : matches->list) {
    std::optional<std::string> replacement;
    if (replacements) replacement.emplace(matches->replacement(m));
    found.push_back(Found{matches->start(m), matches->end(m), std::move(replacement)});
  }
  return found;
}

CmdResult<std::vector<std::pair<doc::Pos, doc::Pos>>> search(Session& session, doc::StoryRef story) {
  auto matches = search_matches(session, story, false);
  if (!matches) return std::unexpected(matches.error());
  std::vector<std::pair<doc::Pos, doc::Pos>> out;
  out.reserve(matches->list.size());
  for (const Match& m : matches->list) out.emplace_back(matches->start(m), matches->end(m));
  return out;
}

CmdResult<json::Value> find(Session& session, const json::Value& params) {
  read_opts(session, params);
  if (!has_text(params)) {
    session.view.nav_pane = true;
    session.request_ui(json::Value::object({{"open", json::Value("find")}}));
    return count_only(session);
  }
  if (auto searched = search_hits(session, session.sel.focus.story); !searched)
    return std::unexpected(searched.error());
  const auto& list = session.find.hits;
  if (!list.empty()) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& h) { return h.first >= session.sel.focus; });
    select(session, it == list.end() ? list.front() : *it);
  }
  return json::Value::object({{"count", json::Value(list.size())}, {"matches", hit_list(list)}});
}

CmdResult<json::Value> advanced_find(Session& session, const json::Value& params) {
  const bool has_highlight = params.is_object() && p::get(params, "highlight");
  if (!has_text(params) && !has_highlight) {
    session.request_ui(json::Value::object({{"open", json::Value("find")}}));
    return count_only(session);
  }
  read_opts(session, params);
  std::string in = "main";
  if (const json::Value* v = p::get(params, "in"); v && v->is_string()) in = v->string_value();
  const auto [sel_start, sel_end] = session.sel.ordered();
  doc::StoryRef story = doc::StoryRef::body();
  if (in == "selection") {
    if (sel_start == sel_end) return std::unexpected(CmdError::bad_params("`in: selection` needs a selection"));
    story = sel_start.story;
  } else if (in != "main") {
    return std::unexpected(CmdError::bad_params(fmt::format("`in` is main or selection, not `{}`", in)));
  }
  if (const json::Value* v = p::get(params, "highlight"); v && v->is_bool()) session.find.highlight = v->bool_value();
  if (auto searched = search_hits(session, story); !searched) return std::unexpected(searched.error());
  if (in == "selection")
    std::erase_if(session.find.hits, [&](const auto& h) { return h.first < sel_start || h.second > sel_end; });
  return json::Value::object({{"count", json::Value(session.find.hits.size())},
                              {"highlight", json::Value(session.find.highlight)},
                              {"matches", hit_list(session.find.hits)}});
}

CmdResult<json::Value> find_next(Session& session, const json::Value& params) {
  read_opts(session, params);
  return step_from_search(session, +1);
}

CmdResult<json::Value> find_previous(Session& session, const json::Value& params) {
  read_opts(session, params);
  return step_from_search(session, -1);
}

namespace {

// The stretches of start..end (in order, one story) between the markers a
// reader does not see there, in document order; the range itself when it
// holds none. Replacing a match deletes these alone, so that a bookmark,
// a comment's range or an editable region the match runs across keeps
// its markers, which end up just after the replacement.
std::vector<std::pair<doc::Pos, doc::Pos>> text_stretches(const doc::Document& document, const doc::Pos& start,
                                                          const doc::Pos& end) {
  std::vector<std::pair<doc::Pos, doc::Pos>> out;
  doc::Pos from = start;
  for (const doc::Path& path : document.paths_between(start, end)) {
    const doc::Paragraph* para = document.para(start.story, path);
    if (!para || para->objects.empty()) continue;
    const std::vector<uint64_t> offsets = para->object_offsets();
    for (size_t n = 0; n < offsets.size() && n < para->objects.size(); ++n) {
      const doc::Pos at{start.story, path, offsets[n]};
      if (!unseen_mark(para->objects[n]) || at < from) continue;
      const doc::Pos past{start.story, path, offsets[n] + doc::OBJECT_ANCHOR.size()};
      if (end < past) break;
      if (from < at) out.emplace_back(from, at);
      from = past;
    }
  }
  if (from < end) out.emplace_back(from, end);
  return out;
}

// Replaces start..end by `text` as pasted text (tracked when tracking is
// on), keeping the markers a reader does not see in the range: the
// stretches after the first are deleted, the first is replaced.
[[nodiscard]] CmdResult<void> replace_keeping_marks(Session& session, const doc::Pos& start, const doc::Pos& end,
                                                   std::string_view text) {
  const std::vector<std::pair<doc::Pos, doc::Pos>> stretches = text_stretches(session.doc, start, end);
  for (size_t k = stretches.size(); k-- > 1;) {
    session.sel = Selection{stretches[k].first, stretches[k].second};
    if (auto deleted = delete_selection(session); !deleted) return std::unexpected(std::move(deleted).error());
  }
  session.sel = stretches.empty() ? Selection{start, end} : Selection{stretches[0].first, stretches[0].second};
  return insert_text(session, text, false);
}

}  // namespace

CmdResult<json::Value> replace(Session& session, const json::Value& params) {
  read_opts(session, params);
  auto found = search_matches(session, session.sel.focus.story, true);
  if (!found) return std::unexpected(found.error());
  const auto [start, end] = session.sel.ordered();
  auto it = std::find_if(found->list.begin(), found->list.end(),
                         [&](const Match& m) { return found->spans(m, start, end); });
  bool changed = false;
  if (it != found->list.end()) {
    session.typing.reset();
    if (auto r = replace_keeping_marks(session, found->start(*it), found->end(*it), found->replacement(*it)); !r)
      return std::unexpected(r.error());
    changed = true;
  }
  (void)step_from_search(session, +1);
  auto remaining = search_matches(session, session.sel.focus.story, false);
  if (!remaining) return std::unexpected(remaining.error());
  if (!changed) session.unchanged = true;
  json::Value result = json::Value::object({{"remaining", json::Value(remaining->list.size())}});
  // Nothing found is said, so that it does not pass for a replacement.
  if (found->list.empty()) result.set("message", json::Value("no matches"));
  return result;
}

namespace {

// The formatting a replacement takes: that of the first matched character.
const doc::CharProps& first_char_props(const doc::Paragraph& para, uint64_t off) {
  uint64_t end = 0;
  for (const doc::Run& run : para.runs) {
    end += run.len;
    if (end > off) return *run.props;
  }
  return para.mark;
}

// One replacement the slow way: the range deleted, then the text inserted
// piece by piece, a paragraph break at every U+000D or U+2029.
[[nodiscard]] CmdResult<void> replace_one(Session& session, const doc::Pos& start, const doc::Pos& end,
                                          std::string_view text) {
  doc::CharProps props;
  if (const doc::Paragraph* para = session.doc.para(start.story, start.path))
    props = first_char_props(*para, start.off);
  // The markers a reader does not see stay: only the text between them
  // goes, from the last stretch to the first.
  doc::Pos pos = start;
  const std::vector<std::pair<doc::Pos, doc::Pos>> stretches = text_stretches(session.doc, start, end);
  for (size_t k = stretches.size(); k-- > 0;) {
    auto at = session.doc.delete_range(stretches[k].first, stretches[k].second);
    if (!at) return std::unexpected(CmdError::from(at.error()));
    if (k == 0) pos = *at;
  }
  size_t from = 0;
  bool first = true;
  while (true) {
    const size_t cut = std::min(text.find('\r', from), text.find("\xE2\x80\xA9", from));
    const std::string_view piece = std::string_view(text).substr(from, cut == std::string::npos ? cut : cut - from);
    if (!first) {
      auto split = session.doc.split_paragraph(pos);
      if (!split) return std::unexpected(CmdError::from(split.error()));
      pos = *split;
    }
    first = false;
    if (!piece.empty()) {
      auto after = session.doc.insert_text(pos, piece, props);
      if (!after) return std::unexpected(CmdError::from(after.error()));
      pos = *after;
    }
    if (cut == std::string::npos) break;
    from = cut + (text[cut] == '\r' ? 1 : 3);
  }
  return {};
}

// Whether a paragraph is plain enough for `rewrite`: no objects (whose
// anchors a deletion may have to keep) and runs covering its text exactly.
bool plain_paragraph(const doc::Paragraph& para) {
  if (!para.objects.empty() || para.text.find(doc::OBJECT_ANCHOR) != std::string::npos) return false;
  uint64_t total = 0;
  for (const doc::Run& run : para.runs) total += run.len;
  return total == para.text.size();
}

// A run of a rewritten paragraph: its length and the run of the paragraph
// before the rewrite whose formatting it takes (NO_RUN: the mark's).
struct RunPiece {
  uint64_t len = 0;
  size_t from = 0;
};
constexpr size_t NO_RUN = static_cast<size_t>(-1);

// The index of the run holding the byte at `off`, NO_RUN when none does.
size_t run_holding(const doc::Paragraph& para, uint64_t off) {
  uint64_t end = 0;
  for (size_t k = 0; k < para.runs.size(); ++k) {
    end += para.runs[k].len;
    if (end > off) return k;
  }
  return NO_RUN;
}

// Buffers `rewrite` reuses from paragraph to paragraph.
struct RewriteScratch {
  std::string text;
  std::vector<RunPiece> pieces;
};

// Makes the replacements found[first..last) of one plain paragraph in one
// pass. Every byte keeps its formatting and every replacement takes that
// of its first matched character, so the text and runs come out as the
// deletions and insertions one by one (last to first) would leave them;
// the mark too, which a deletion of all the text sets from its first run.
// The runs are laid out by index first: when each run of the paragraph
// stays one run, only lengths change and no formatting is copied.
void rewrite(doc::Paragraph& para, const Matches& matches, std::span<const Match> found, RewriteScratch& scratch) {
  std::string& text = scratch.text;
  std::vector<RunPiece>& pieces = scratch.pieces;
  text.clear();
  pieces.clear();
  auto props_of = [&](size_t k) -> const doc::CharProps& { return k == NO_RUN ? *para.mark : *para.runs[k].props; };
  auto add_run = [&](uint64_t len, size_t from) {
    if (len == 0) return;
    if (!pieces.empty() && (pieces.back().from == from || props_of(pieces.back().from) == props_of(from)))
      pieces.back().len += len;
    else
      pieces.push_back(RunPiece{len, from});
  };
  // The original runs, walked once as the copied stretches advance.
  size_t run = 0;
  uint64_t run_start = 0;
  auto copy = [&](uint64_t from, uint64_t to) {
    text.append(para.text, from, to - from);
    while (from < to) {
      while (run_start + para.runs[run].len <= from) run_start += para.runs[run++].len;
      const uint64_t end = std::min(to, run_start + para.runs[run].len);
      add_run(end - from, run);
      from = end;
    }
  };
  uint64_t at = 0;
  for (const Match& m : found) {
    copy(at, m.start_off);
    const std::string_view with = matches.replacement(m);
    text.append(with);
    add_run(with.size(), run_holding(para, m.start_off));
    at = m.end_off;
  }
  copy(at, para.text.size());
  // All the text was deleted at the first replacement's turn: it started
  // the paragraph and nothing is left after it.
  const Match& front = found.front();
  std::optional<doc::CharProps> mark;
  if (front.start_off == 0 && text.size() == front.with_len)
    for (const doc::Run& r : para.runs)
      if (r.len != 0) {
        mark = para.emptied_mark(*r.props);
        break;
      }
  bool in_place = pieces.size() == para.runs.size();
  for (size_t k = 0; in_place && k < pieces.size(); ++k) in_place = pieces[k].from == k;
  if (in_place) {
    for (size_t k = 0; k < pieces.size(); ++k) para.runs[k].len = pieces[k].len;
  } else {
    std::vector<doc::Run> runs;
    runs.reserve(pieces.size());
    for (const RunPiece& piece : pieces) runs.push_back(doc::Run{piece.len, props_of(piece.from)});
    para.runs = std::move(runs);
  }
  para.text.assign(text);
  if (mark) para.mark = std::move(*mark);
  para.rev = doc::para::next_rev();
}

}  // namespace

CmdResult<json::Value> replace_all(Session& session, const json::Value& params) {
  read_opts(session, params);
  // Every match is found before anything changes, so a pattern the engine
  // refuses leaves the document as it was.
  auto searched = search_matches(session, session.sel.focus.story, true);
  if (!searched) return std::unexpected(searched.error());
  const Matches& matches = *searched;
  const std::vector<Match>& found = matches.list;
  const bool tracked = session.doc.settings.track_changes;
  RewriteScratch scratch;
  doc::Path path;
  // Last to first, so that earlier matches keep their positions; the
  // matches of one paragraph together when they allow it.
  for (size_t end = found.size(); end > 0;) {
    const Match& last = found[end - 1];
    // Every paragraph changed is copied first (an undo step shares it):
    // the paragraphs a few matches ahead are fetched meanwhile.
    if (end > PREFETCH_AHEAD)
      if (const doc::Paragraph* ahead = matches.paras[found[end - 1 - PREFETCH_AHEAD].start_path])
        prefetch_bytes(ahead, sizeof(doc::Paragraph), 16);
    if (tracked) {
      // A replacement takes the formatting of the first character it
      // replaces, as the untracked one does, never the one set at the caret
      // for typing nor that of the text before it.
      const doc::Pos start = matches.start(last);
      const doc::Paragraph* para = session.doc.para(start.story, start.path);
      if (para) {
        session.typing = first_char_props(*para, start.off);
      } else {
        session.typing.reset();
      }
      if (auto r = replace_keeping_marks(session, start, matches.end(last), matches.replacement(last)); !r)
        return std::unexpected(r.error());
      --end;
      continue;
    }
    size_t first = end - 1;
    if (last.in_para) {
      while (first > 0 && found[first - 1].in_para && found[first - 1].start_path == last.start_path) --first;
      // Taken for changing at once: the slow way below changes it too.
      matches.path_into(last.start_path, path);
      auto para = session.doc.para_mut(matches.story, path);
      if (para && plain_paragraph(**para)) {
        rewrite(**para, matches, std::span<const Match>(found).subspan(first, end - first), scratch);
        end = first;
        continue;
      }
    }
    for (size_t k = end; k-- > first;)
      if (auto r = replace_one(session, matches.start(found[k]), matches.end(found[k]), matches.replacement(found[k]));
          !r)
        return std::unexpected(r.error());
    end = first;
  }
  // The last replacement's formatting is no choice of the user's for what
  // they type next.
  if (tracked) session.typing.reset();
  session.message = fmt::format("All done. We made {} replacements.", found.size());
  json::Value result = json::Value::object({{"replaced", json::Value(found.size())}});
  if (found.empty()) {
    session.unchanged = true;
    // Replacing nothing is said in the answer too, so that it does not
    // pass for a success without a word.
    result.set("message", json::Value(session.message));
  }
  return result;
}

}  // namespace brivel::engine::cmd::edit
