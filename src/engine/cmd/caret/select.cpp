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

// Offers `take` every match of `needle` in the paragraph at `at` (offset
// 0), read without the markers of bookmarks, comments and editable
// regions, which take no room in the text. True when `take` took one.
template <typename Take>
bool found_in_para(const doc::Paragraph& para, const doc::Pos& at, std::string_view needle, Take& take) {
  // The text without the markers, with where each byte is stored.
  std::string hay;
  std::vector<uint64_t> from;
  const bool marked = std::ranges::any_of(para.objects, [](const doc::InlineObject& o) { return unseen_mark(o); });
  if (marked) {
    std::vector<uint64_t> marks;
    const std::vector<uint64_t> offsets = para.object_offsets();
    for (size_t n = 0; n < offsets.size() && n < para.objects.size(); ++n)
      if (unseen_mark(para.objects[n])) marks.push_back(offsets[n]);
    size_t next = 0;
    for (uint64_t k = 0; k < para.text.size();) {
      if (next < marks.size() && marks[next] == k) {
        k += doc::OBJECT_ANCHOR.size();
        ++next;
        continue;
      }
      hay.push_back(para.text[k]);
      from.push_back(k++);
    }
  }
  const std::string_view text = marked ? std::string_view(hay) : std::string_view(para.text);
  auto stored = [&](size_t v) { return marked ? from[v] : v; };
  for (size_t k = text.find(needle); k != std::string_view::npos; k = text.find(needle, k + needle.size())) {
    if (take(doc::Pos{at.story, at.path, stored(k)}, doc::Pos{at.story, at.path, stored(k + needle.size() - 1) + 1}))
      return true;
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

  // The story's paragraphs one by one in reading order, stopping at the
  // match asked for; matches never cross a paragraph's end. Deleted text
  // is found too, so that it can be selected for an answer.
  uint64_t seen = 0;
  auto take = [&](const doc::Pos& start, const doc::Pos& end) {
    if (++seen != occurrence) return false;
    session.sel = Selection{start, end};
    return true;
  };
  std::optional<doc::Path> path = document.start_of(story).path;
  for (; path; path = document.next_para(story, *path)) {
    const doc::Paragraph* para = document.para(story, *path);
    if (!para) continue;
    if (found_in_para(*para, doc::Pos{story, *path, 0}, text, take)) return sel_result(session);
  }
  return std::unexpected(CmdError::failed(fmt::format("`{}` not found", text)));
}

[[nodiscard]] CmdResult<json::Value> select_collapse(Session& session, const json::Value& params) {
  const auto [start, end] = session.sel.ordered();
  session.sel = Selection::caret(p::boolean(params, "end") == true ? end : start);
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::caret
