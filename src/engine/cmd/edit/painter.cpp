// The format painter: the character formatting after the start of the
// selection and its paragraph's formatting (unless the selection lies
// inside one paragraph), picked once and painted on the selection or on
// the word at the caret.

#include "engine/cmd/edit/edit.h"

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"

#include <utility>
#include <vector>

namespace brivel::engine::cmd::edit {
namespace {

// Whether both ends lie in one paragraph as the reader sees it: the
// paragraphs deleted breaks join read as one.
bool in_one_seen_para(const doc::Document& document, const doc::Pos& start, const doc::Pos& end) {
  return start.story == end.story && document.para(start.story, start.path) && document.para(end.story, end.path) &&
         seen_first(document, start.story, start.path) == seen_first(document, end.story, end.path);
}

// Lays the picked paragraph formatting on every paragraph of the seen
// paragraphs from `start` to `end` (the ones accepting leaves among them);
// each keeps the changes recorded on it, which tracking goes by.
[[nodiscard]] CmdResult<void> paint_paras(Session& session, const doc::Pos& start, const doc::Pos& end,
                                          const doc::ParaProps& picked) {
  const std::vector<doc::Path> paths = seen_range_paths(session.doc, start, end);
  auto done = session.doc.format_paragraphs(start.story, paths, [&](doc::ParaProps& props) {
    doc::ParaProps painted = picked.formatting();
    painted.fmt_change = std::move(props.fmt_change);
    painted.num_change = std::move(props.num_change);
    props = std::move(painted);
  });
  if (!done) return std::unexpected(CmdError::from(done.error()));
  return {};
}

}  // namespace

void painter_pick(Session& session) {
  const auto [start, end] = session.sel.ordered();
  Painter picked;
  // Nothing at the position: empty formatting, which painting then lays on.
  picked.para.emplace();
  if (session.doc.para(start.story, start.path)) {
    // The run holding the character the reader sees right after the
    // offset (deleted text passed over); at the end (or without runs) the
    // paragraph mark.
    const doc::Pos at = past_unseen(session.doc, start, Toward::After);
    const doc::Paragraph* para = session.doc.para(at.story, at.path);
    const doc::CharProps* chars = para->mark.get();
    uint64_t run_end = 0;
    for (const doc::Run& run : para->runs) {
      run_end += run.len;
      if (run_end > at.off) {
        chars = run.props.get();
        break;
      }
    }
    picked.chars = *chars;
    // A few characters picked inside one paragraph carry their own
    // formatting, not their paragraph's: painting them onto a list item
    // must not take its bullet away. A caret, or a selection across
    // paragraphs, picks the paragraph too, as the reader sees it: the
    // properties its first shows, without the changes recorded on them.
    if (start != end && in_one_seen_para(session.doc, start, end)) {
      picked.para.reset();
    } else {
      picked.para = seen_props(session.doc, start.story, start.path)->formatting();
    }
  }
  picked.sticky = false;
  session.painter = std::move(picked);
}

CmdResult<json::Value> painter(Session& session, const json::Value& params) {
  if (session.painter) {
    session.painter.reset();
    return json::Value::object({{"active", json::Value(false)}});
  }
  painter_pick(session);
  session.painter->sticky = p::boolean(params, "sticky").value_or(false);
  return json::Value::object({{"active", json::Value(true)}});
}

CmdResult<json::Value> copy_format(Session& session, const json::Value&) {
  painter_pick(session);
  return sel_result(session);
}

CmdResult<json::Value> paste_format(Session& session, const json::Value&) {
  if (!session.painter) return std::unexpected(CmdError::failed("no formatting copied"));
  const doc::CharProps chars = session.painter->chars;
  const std::optional<doc::ParaProps> para = session.painter->para;
  const bool sticky = session.painter->sticky;
  const auto [start, end] = session.sel.ordered();

  if (start != end) {
    // The selection takes the picked formatting but keeps its own link (a
    // link is not formatting) and its own revision marks: tracking records
    // the paint as a formatting change, and inserted or deleted text stays so.
    auto formatted = session.doc.format_range(start, end, [&](doc::CharProps& props) {
      doc::CharProps painted = chars.formatting();
      painted.link = std::move(props.link);
      painted.ins = props.ins;
      painted.del = props.del;
      painted.fmt_change = std::move(props.fmt_change);
      props = std::move(painted);
    });
    if (!formatted) return std::unexpected(CmdError::from(formatted.error()));
    // Within one paragraph only the characters are painted, unless the
    // selection begins at the paragraph's start.
    const bool at_start = past_unseen(session.doc, start, Toward::Before) ==
                          doc::Pos{start.story, seen_first(session.doc, start.story, start.path), 0};
    if (para && !(in_one_seen_para(session.doc, start, end) && !at_start)) {
      if (auto paras = paint_paras(session, start, end, *para); !paras) return std::unexpected(std::move(paras).error());
    }
  } else {
    const doc::Pos& caret = session.sel.focus;
    if (session.doc.para(caret.story, caret.path)) {
      // The word a reader sees at the caret, with the space after it.
      const auto [from, to] = seen_word(session.doc, caret, true);
      const doc::CharProps painted = chars.formatting();
      auto formatted = session.doc.format_range(from, to, [&](doc::CharProps& props) {
        props = props.cleared();
        props.overlay(painted);
      });
      if (!formatted) return std::unexpected(CmdError::from(formatted.error()));
    }
    if (para) {
      if (auto paras = paint_paras(session, caret, caret, *para); !paras) return std::unexpected(std::move(paras).error());
    }
  }
  if (!sticky) session.painter.reset();
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::edit
