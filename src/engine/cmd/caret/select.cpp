// Selections: the whole story, a given range, the word, sentence, paragraph
// or line around the caret, found text, and a selection of whole units
// extended towards a position.
#include <fmt/format.h>

#include <algorithm>

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/caret/steps.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"

namespace brivel::engine::cmd::caret {
namespace {

[[nodiscard]] CmdResult<json::Value> select_unit(Session& session, Unit unit) {
  const doc::Pos focus = session.sel.focus;
  if (session.doc.para(focus.story, focus.path)) {
    auto [start, end] = unit_range(session, focus, unit);
    session.sel = Selection{std::move(start), std::move(end)};
  }
  return sel_result(session);
}

// A position parameter, clamped; "bad `{name}`" when missing, and what is
// wrong with it, by the member's path, when unreadable.
[[nodiscard]] CmdResult<doc::Pos> pos_param(const Session& session, const json::Value& params, std::string_view name) {
  const json::Value* given = p::get(params, name);
  if (!given) return std::unexpected(CmdError::bad_params(fmt::format("bad `{}`", name)));
  std::optional<doc::Pos> pos = parse_pos(*given);
  if (!pos) return std::unexpected(pos_error(name, *given));
  return session.doc.clamp(*pos);
}

// Whether the paragraph holds what a reader does not see: deleted text,
// or the marker of a bookmark, a comment or an editable region.
bool holds_unseen(const doc::Paragraph& para) {
  return std::ranges::any_of(para.runs, [](const doc::Run& run) { return run.len != 0 && run.props->del; }) ||
         std::ranges::any_of(para.objects, [](const doc::InlineObject& o) { return unseen_mark(o); });
}

// Offers `take` every match of `needle` in the paragraph a reader sees
// ending with the one at `end` (its end): the text of the paragraphs
// deleted breaks join to it, without deleted text and without the markers
// a reader does not see. True when `take` took one.
template <typename Take>
bool found_in_seen_para(const doc::Document& document, const doc::Pos& end, std::string_view needle, Take& take) {
  const doc::Paragraph* para = document.para(end.story, end.path);
  if (!para) return false;
  if (!holds_unseen(*para) && seen_first(document, end.story, end.path) == end.path) {
    const std::string_view hay = para->text;
    for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + needle.size())) {
      if (take(doc::Pos{end.story, end.path, at}, doc::Pos{end.story, end.path, at + needle.size()})) return true;
    }
    return false;
  }
  const SeenText seen(document, end);
  const std::string& all = seen.text();
  // The seen text without the markers, with where each byte stands in it.
  std::string hay;
  std::vector<uint64_t> from;
  for (uint64_t v = 0; v < all.size();) {
    if (all.compare(v, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0) {
      const SeenText::At at = seen.start_of(v);
      const doc::Paragraph* holder = document.para(end.story, seen.paths()[at.para]);
      const auto object = holder ? holder->object_at(at.off) : std::nullopt;
      if (object && unseen_mark(*object->first)) {
        v += doc::OBJECT_ANCHOR.size();
        continue;
      }
    }
    hay.push_back(all[v]);
    from.push_back(v++);
  }
  auto pos = [&](const SeenText::At& at) { return doc::Pos{end.story, seen.paths()[at.para], at.off}; };
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) {
    if (take(pos(seen.start_of(from[at])), pos(seen.end_of(from[at + needle.size() - 1] + 1)))) return true;
  }
  return false;
}

}  // namespace

[[nodiscard]] CmdResult<json::Value> select_all(Session& session, const json::Value&) {
  const doc::StoryRef story = session.sel.focus.story;
  session.sel = Selection{session.doc.start_of(story), session.doc.end_of(story)};
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> select_range(Session& session, const json::Value& params) {
  doc::Pos anchor = TRY(pos_param(session, params, "anchor"));
  doc::Pos focus = TRY(pos_param(session, params, "focus"));
  session.sel = Selection{std::move(anchor), std::move(focus)};
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> select_word(Session& session, const json::Value&) {
  return select_unit(session, Unit::Word);
}

[[nodiscard]] CmdResult<json::Value> select_sentence(Session& session, const json::Value&) {
  return select_unit(session, Unit::Sentence);
}

[[nodiscard]] CmdResult<json::Value> select_paragraph(Session& session, const json::Value&) {
  return select_unit(session, Unit::Paragraph);
}

[[nodiscard]] CmdResult<json::Value> drag_unit(Session& session, const json::Value& params) {
  const std::optional<std::string_view> name = p::str(params, "unit");
  Unit unit;
  if (name == "word") {
    unit = Unit::Word;
  } else if (name == "sentence") {
    unit = Unit::Sentence;
  } else if (name == "paragraph") {
    unit = Unit::Paragraph;
  } else {
    return std::unexpected(CmdError::bad_params("`unit` must be word, sentence or paragraph"));
  }
  const doc::Pos pos = TRY(pos_param(session, params, "pos"));
  const doc::Pos start = TRY(pos_param(session, params, "start"));
  const doc::Pos end = TRY(pos_param(session, params, "end"));
  const doc::Pos& lo = end < start ? end : start;
  const doc::Pos& hi = end < start ? start : end;
  if (pos.story != lo.story || lo.story != hi.story) return sel_result(session);
  const auto [unit_start, unit_end] = unit_range(session, pos, unit);
  if (pos < lo) {
    session.sel = Selection{hi, std::min(unit_start, lo)};
  } else {
    session.sel = Selection{lo, std::max(unit_end, hi)};
  }
  session.goal_x.reset();
  session.typing.reset();
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> select_line(Session& session, const json::Value&) {
  const std::shared_ptr<const PageLayout> layout = session.layout_to(session.sel.focus);
  if (!layout) return std::unexpected(CmdError::not_available(fmt::format("select.line: {}", NO_PAGE_LAYOUT)));
  if (auto bounds = layout->line_bounds(session.sel.focus, session.caret_page)) {
    session.sel = Selection{std::move(bounds->first), std::move(bounds->second)};
  }
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> select_text(Session& session, const json::Value& params) {
  const std::string_view text = TRY(p::req_str(params, "text"));
  if (text.empty()) return std::unexpected(CmdError::bad_params("`text` is empty"));
  // Counted from 1; anything unusable, and 0, mean the first.
  const uint64_t occurrence = std::max<uint64_t>(p::u64(params, "occurrence").value_or(1), 1);
  const doc::StoryRef story = story_param(session, params);
  const doc::Document& document = session.doc;

  // The story's paragraphs as a reader sees them, one by one in reading
  // order, stopping at the match asked for; matches never cross a
  // paragraph's end.
  uint64_t seen = 0;
  auto take = [&](const doc::Pos& start, const doc::Pos& end) {
    if (++seen != occurrence) return false;
    session.sel = Selection{start, end};
    return true;
  };
  std::optional<doc::Path> path = document.start_of(story).path;
  for (; path; path = document.next_para(story, *path)) {
    const doc::Paragraph* para = document.para(story, *path);
    if (!para || in_unseen_table(document, story, *path)) continue;
    // A paragraph a deleted break joins to the next one is read with it.
    if (para->mark->del && joined_to_next(document, story, *path)) continue;
    if (found_in_seen_para(document, doc::Pos{story, *path, para->text.size()}, text, take)) return sel_result(session);
  }
  return std::unexpected(CmdError::failed(fmt::format("`{}` not found", text)));
}

[[nodiscard]] CmdResult<json::Value> select_collapse(Session& session, const json::Value& params) {
  const auto [start, end] = session.sel.ordered();
  session.sel = Selection::caret(p::boolean(params, "end") == true ? end : start);
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::caret
