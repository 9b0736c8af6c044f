// Find and replace: the search of one story for the session's Find what
// text, and the six commands that select, list and replace its matches.
//
// A story is searched unit by unit: a paragraph, or, when the pattern can
// match a paragraph mark, a run of sibling paragraphs joined by marks
// (U+000D, or U+001D after a paragraph that ends a section). Text in a
// tracked deletion is left out and cuts the unit into stretches that no
// match crosses; assertions still see the whole unit.

#include "engine/cmd/edit/edit.h"

#include "engine/cmd/find_pattern/find_pattern.h"
#include "engine/cmd/find_pattern/regex.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <span>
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

// One search unit: its paragraphs, its search text (the paragraph's own
// text when that is all of it, else `buffer`), the breaks that end its
// stretches and the map from the search text back to the paragraphs. The
// buffers are reused from unit to unit.
struct Unit {
  std::span<const doc::Path> paths;
  std::string_view text;
  std::string buffer;
  std::vector<size_t> breaks;
  std::vector<Segment> segments;
};

bool siblings(const doc::Path& a, const doc::Path& b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t k = 0; k + 1 < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return uint64_t{b.last()} == uint64_t{a.last()} + 1;
}

// Whether the paragraph's search text is its whole text: no deleted run
// and runs covering the text.
bool whole_text(const doc::Paragraph& para) {
  uint64_t off = 0;
  for (const doc::Run& run : para.runs) {
    if (run.len != 0 && run.props.del) return false;
    off += run.len;
  }
  return off >= para.text.size();
}

void build_text(const doc::Document& document, doc::StoryRef story, Unit& unit) {
  unit.buffer.clear();
  unit.breaks.clear();
  unit.segments.clear();
  if (unit.paths.size() == 1) {
    // A paragraph on its own is searched in place.
    const doc::Paragraph* para = document.para(story, unit.paths[0]);
    if (para && whole_text(*para)) {
      unit.text = para->text;
      if (!para->text.empty()) unit.segments.push_back(Segment{0, 0, 0, para->text.size(), false});
      unit.breaks.push_back(unit.text.size());
      return;
    }
  }
  bool gap = false;
  auto append = [&](size_t para, uint64_t para_off, std::string_view piece, bool mark) {
    if (gap) unit.breaks.push_back(unit.buffer.size());
    gap = false;
    Segment* last = unit.segments.empty() ? nullptr : &unit.segments.back();
    if (!mark && last && !last->mark && last->para == para && last->para_off + last->len == para_off &&
        last->at + last->len == unit.buffer.size()) {
      last->len += piece.size();
    } else {
      unit.segments.push_back(Segment{unit.buffer.size(), para, para_off, piece.size(), mark});
    }
    unit.buffer += piece;
  };
  for (size_t k = 0; k < unit.paths.size(); ++k) {
    const doc::Paragraph* para = document.para(story, unit.paths[k]);
    if (!para) {
      unit.breaks.push_back(unit.buffer.size());
      continue;
    }
    uint64_t off = 0;
    for (const doc::Run& run : para->runs) {
      if (run.len == 0) continue;
      const uint64_t end = std::min<uint64_t>(off + run.len, para->text.size());
      if (run.props.del) gap = true;
      else if (end > off) append(k, off, std::string_view(para->text).substr(off, end - off), false);
      off += run.len;
    }
    if (k + 1 < unit.paths.size()) append(k, para->text.size(), para->section ? "\x1D" : "\r", true);
  }
  unit.breaks.push_back(unit.buffer.size());
  unit.text = unit.buffer;
}

std::optional<doc::Pos> map_start(const Unit& unit, doc::StoryRef story, size_t s) {
  auto it = std::upper_bound(unit.segments.begin(), unit.segments.end(), s,
                             [](size_t v, const Segment& seg) { return v < seg.at; });
  if (it == unit.segments.begin()) return std::nullopt;
  const Segment& seg = *std::prev(it);
  if (s >= seg.at + seg.len) return std::nullopt;
  const uint64_t off = seg.mark ? seg.para_off : seg.para_off + (s - seg.at);
  return doc::Pos{story, unit.paths[seg.para], off};
}

std::optional<doc::Pos> map_end(const Unit& unit, doc::StoryRef story, size_t e) {
  // The last segment that starts before e.
  auto it = std::lower_bound(unit.segments.begin(), unit.segments.end(), e,
                             [](const Segment& seg, size_t v) { return seg.at < v; });
  if (it == unit.segments.begin()) return std::nullopt;
  const Segment& seg = *std::prev(it);
  if (e > seg.at + seg.len) return std::nullopt;
  const doc::Path& path = unit.paths[seg.para];
  if (seg.mark) return doc::Pos{story, path.with_last(path.last() + 1), 0};
  return doc::Pos{story, path, seg.para_off + (e - seg.at)};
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
  if (const json::Value* v = params.get("text"); v && v->is_string()) session.find.text = v->string_value();
  if (const json::Value* v = params.get("with"); v && v->is_string()) session.find.with = v->string_value();
  for (size_t k = 0; k < std::size(OPTION_KEYS); ++k)
    if (const json::Value* v = params.get(OPTION_KEYS[k]); v && v->is_bool())
      *option_field(session.find.options, k) = v->bool_value();
}

bool has_text(const json::Value& params) {
  const json::Value* v = params.is_object() ? params.get("text") : nullptr;
  return v && v->is_string();
}

json::Value hit_list(std::span<const std::pair<doc::Pos, doc::Pos>> hits) {
  json::Array list;
  for (size_t k = 0; k < hits.size() && k < LIST_LIMIT; ++k)
    list.push_back(json::Value::object(
        {{"end", doc::pos_to_value(hits[k].second)}, {"start", doc::pos_to_value(hits[k].first)}}));
  return json::Value(std::move(list));
}

std::vector<std::pair<doc::Pos, doc::Pos>> pairs_of(std::vector<Found>&& found) {
  std::vector<std::pair<doc::Pos, doc::Pos>> out;
  out.reserve(found.size());
  for (Found& f : found) out.emplace_back(std::move(f.start), std::move(f.end));
  return out;
}

void select(Session& session, const std::pair<doc::Pos, doc::Pos>& hit) {
  session.sel = Selection{hit.first, hit.second};
}

json::Value count_only(const Session& session) {
  return json::Value::object({{"count", json::Value(session.find.hits.size())}});
}

// The shared body of Find Next (+1) and Find Previous (-1) after the
// options were read.
[[nodiscard]] CmdResult<json::Value> step_from_search(Session& session, int direction) {
  auto found = search(session, session.sel.focus.story);
  if (!found) return std::unexpected(found.error());
  session.find.hits = std::move(*found);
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

CmdResult<std::vector<Found>> search_full(Session& session, doc::StoryRef story, bool replacements) {
  std::vector<Found> found;
  const FindState& state = session.find;
  if (state.text.empty()) return found;
  auto compiled = fp::compile(state.text, state.options);
  if (!compiled) return std::unexpected(CmdError::bad_params(compiled.error()));
  auto regex = fp::Regex::build(*compiled);
  if (!regex) return std::unexpected(CmdError::bad_params(fmt::format("bad pattern: {}", regex.error())));
  std::vector<fp::Piece> pieces;
  if (replacements) pieces = fp::parse_replace(state.with, state.options);

  const std::vector<doc::Path> paths = session.doc.para_paths(story);
  std::vector<std::optional<std::string_view>> groups;
  Unit unit;
  fp::RegexMatch m;
  for (size_t first = 0; first < paths.size();) {
    size_t next = first + 1;
    if (compiled->spans_paragraphs)
      while (next < paths.size() && siblings(paths[next - 1], paths[next])) ++next;
    unit.paths = std::span<const doc::Path>(paths).subspan(first, next - first);
    first = next;
    build_text(session.doc, story, unit);
    const std::string_view text = unit.text;

    size_t stretch_start = 0;
    for (size_t stretch_end : unit.breaks) {
      size_t at = stretch_start;
      while (at < stretch_end) {
        auto matched = regex->find_into(text, at, stretch_end, m);
        if (!matched) return std::unexpected(CmdError::bad_params(fmt::format("bad pattern: {}", matched.error())));
        if (!*matched) break;
        if (m.end <= m.start) {
          // An empty match is no match: go on one character further.
          at = m.start + (m.start < text.size() ? unicode::decode_utf8(text, m.start).len : 1);
          continue;
        }
        at = m.end;
        auto start = map_start(unit, story, m.start);
        auto end = map_end(unit, story, m.end);
        if (!start || !end) continue;
        Found f{std::move(*start), std::move(*end), std::nullopt};
        if (replacements) {
          groups.clear();
          for (const auto& g : m.groups)
            groups.push_back(g ? std::optional<std::string_view>(text.substr(g->first, g->second - g->first))
                               : std::nullopt);
          f.replacement = fp::expand(pieces, text.substr(m.start, m.end - m.start), groups, session.clipboard_text);
        }
        found.push_back(std::move(f));
        if (found.size() >= MATCH_LIMIT) return found;
      }
      stretch_start = stretch_end;
    }
  }
  return found;
}

CmdResult<std::vector<std::pair<doc::Pos, doc::Pos>>> search(Session& session, doc::StoryRef story) {
  auto found = search_full(session, story, false);
  if (!found) return std::unexpected(found.error());
  return pairs_of(std::move(*found));
}

CmdResult<json::Value> find(Session& session, const json::Value& params) {
  read_opts(session, params);
  if (!has_text(params)) {
    session.view.nav_pane = true;
    session.request_ui(json::Value::object({{"open", json::Value("find")}}));
    return count_only(session);
  }
  auto hits = search(session, session.sel.focus.story);
  if (!hits) return std::unexpected(hits.error());
  session.find.hits = std::move(*hits);
  const auto& list = session.find.hits;
  if (!list.empty()) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& h) { return h.first >= session.sel.focus; });
    select(session, it == list.end() ? list.front() : *it);
  }
  return json::Value::object({{"count", json::Value(list.size())}, {"matches", hit_list(list)}});
}

CmdResult<json::Value> advanced_find(Session& session, const json::Value& params) {
  const bool has_highlight = params.is_object() && params.get("highlight");
  if (!has_text(params) && !has_highlight) {
    session.request_ui(json::Value::object({{"open", json::Value("find")}}));
    return count_only(session);
  }
  read_opts(session, params);
  std::string in = "main";
  if (const json::Value* v = params.get("in"); v && v->is_string()) in = v->string_value();
  const auto [sel_start, sel_end] = session.sel.ordered();
  doc::StoryRef story = doc::StoryRef::body();
  if (in == "selection") {
    if (sel_start == sel_end) return std::unexpected(CmdError::bad_params("`in: selection` needs a selection"));
    story = sel_start.story;
  } else if (in != "main") {
    return std::unexpected(CmdError::bad_params(fmt::format("`in` is main or selection, not `{}`", in)));
  }
  if (const json::Value* v = params.get("highlight"); v && v->is_bool()) session.find.highlight = v->bool_value();
  auto hits = search(session, story);
  if (!hits) return std::unexpected(hits.error());
  if (in == "selection")
    std::erase_if(*hits, [&](const auto& h) { return h.first < sel_start || h.second > sel_end; });
  session.find.hits = std::move(*hits);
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

CmdResult<json::Value> replace(Session& session, const json::Value& params) {
  read_opts(session, params);
  auto found = search_full(session, session.sel.focus.story, true);
  if (!found) return std::unexpected(found.error());
  const auto [start, end] = session.sel.ordered();
  auto it = std::find_if(found->begin(), found->end(), [&](const Found& f) { return f.start == start && f.end == end; });
  bool changed = false;
  if (it != found->end()) {
    if (auto r = insert_text(session, it->replacement.value_or(""), false); !r) return std::unexpected(r.error());
    changed = true;
  }
  (void)step_from_search(session, +1);
  auto remaining = search(session, session.sel.focus.story);
  if (!remaining) return std::unexpected(remaining.error());
  if (!changed) session.unchanged = true;
  return json::Value::object({{"remaining", json::Value(remaining->size())}});
}

CmdResult<json::Value> replace_all(Session& session, const json::Value& params) {
  read_opts(session, params);
  // Every match is found before anything changes, so a pattern the engine
  // refuses leaves the document as it was.
  auto found = search_full(session, session.sel.focus.story, true);
  if (!found) return std::unexpected(found.error());
  const bool tracked = session.doc.settings.track_changes;
  for (auto it = found->rbegin(); it != found->rend(); ++it) {
    const std::string text = it->replacement.value_or("");
    if (tracked) {
      session.sel = Selection{it->start, it->end};
      if (auto r = insert_text(session, text, false); !r) return std::unexpected(r.error());
      continue;
    }
    doc::CharProps props;
    if (const doc::Paragraph* para = session.doc.para(it->start.story, it->start.path)) {
      props = para->mark;
      for (const doc::RunRange& run : para->run_ranges())
        if (run.range.end > it->start.off) {
          props = *run.props;
          break;
        }
    }
    auto at = session.doc.delete_range(it->start, it->end);
    if (!at) return std::unexpected(CmdError::from(at.error()));
    doc::Pos pos = *at;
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
  }
  session.message = fmt::format("All done. We made {} replacements.", found->size());
  if (found->empty()) session.unchanged = true;
  return json::Value::object({{"replaced", json::Value(found->size())}});
}

}  // namespace brivel::engine::cmd::edit
