// The format painter: the character formatting after the start of the
// selection and its paragraph's formatting (unless the selection lies
// inside one paragraph), picked once and painted on the selection or on
// the word at the caret.

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"

#include <utility>

namespace brivel::engine::cmd::edit {

void painter_pick(Session& session) {
  const auto [start, end] = session.sel.ordered();
  Painter picked;
  // Nothing at the position: empty formatting, which painting then lays on.
  picked.para.emplace();
  if (const doc::Paragraph* para = session.doc.para(start.story, start.path)) {
    // The run holding the character right after the offset; at the end (or
    // without runs) the paragraph mark.
    const doc::CharProps* chars = para->mark.get();
    uint64_t run_end = 0;
    for (const doc::Run& run : para->runs) {
      run_end += run.len;
      if (run_end > start.off) {
        chars = run.props.get();
        break;
      }
    }
    picked.chars = *chars;
    // A few characters picked inside one paragraph carry their own
    // formatting, not their paragraph's: painting them onto a list item
    // must not take its bullet away. A caret, or a selection across
    // paragraphs, picks the paragraph too.
    const bool inside_one = start != end && start.story == end.story && start.path == end.path;
    if (inside_one) {
      picked.para.reset();
    } else {
      picked.para = para->props;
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
    if (para && !(start.story == end.story && start.path == end.path && start.off != 0)) {
      auto paras = session.doc.format_paragraphs(start, end, [&](doc::ParaProps& props) { props = *para; });
      if (!paras) return std::unexpected(CmdError::from(paras.error()));
    }
  } else {
    const doc::Pos& caret = session.sel.focus;
    if (const doc::Paragraph* target = session.doc.para(caret.story, caret.path)) {
      const doc::ByteRange word = target->word_at(caret.off);
      doc::Pos from = caret;
      doc::Pos to = caret;
      from.off = word.start;
      to.off = word.end;
      const doc::CharProps painted = chars.formatting();
      auto formatted = session.doc.format_range(from, to, [&](doc::CharProps& props) {
        props = props.cleared();
        props.overlay(painted);
      });
      if (!formatted) return std::unexpected(CmdError::from(formatted.error()));
    }
    if (para) {
      auto paras = session.doc.format_paragraphs(caret, caret, [&](doc::ParaProps& props) { props = *para; });
      if (!paras) return std::unexpected(CmdError::from(paras.error()));
    }
  }
  if (!sticky) session.painter.reset();
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::edit
