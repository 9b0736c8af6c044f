// Enclosed characters: one full-width character or up to two half-width
// characters in a circle, square, triangle or diamond, stored as a field
// whose instruction is an EQ overstrike.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/text/eq.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

namespace brivel::engine::cmd::format {
namespace {

// The byte length of ANCHOR. It is both compared and added to positions, so the two constants must
// change together.
constexpr uint64_t ANCHOR_BYTES = 3;
constexpr std::string_view ANCHOR = "\xEF\xBF\xBC";

// What enclose() will replace: the range from start to end, the characters to put in the shape,
// and the formatting the new content takes. `existing` is set only when the range is the anchor of
// an enclosure already there.
struct EncloseTarget {
  doc::Pos start;
  doc::Pos end;
  std::string text;
  doc::CharProps props;
  std::optional<doc::eq::Enclosure> existing;
};

// The enclosure anchored at `off`, when that is an enclosure field.
std::optional<doc::eq::Enclosure> enclosure_at(const doc::Paragraph& para, uint64_t off) {
  // Comparing the bytes first also covers an offset past the end or inside a character: the first
  // anchor byte is a UTF-8 lead byte, so a match cannot begin midway through another character.
  if (off + ANCHOR_BYTES > para.text.size() || std::string_view(para.text).substr(off, ANCHOR_BYTES) != ANCHOR) {
    return std::nullopt;
  }
  const auto found = para.object_at(off);
  if (!found) return std::nullopt;
  // Other objects share the same anchor text, so the object must be a field and its instruction
  // must parse as an enclosure.
  const auto* field = found->first->as<doc::InlineObject::Field>();
  if (!field) return std::nullopt;
  return doc::eq::Enclosure::parse(field->instr);
}

EncloseTarget existing_target(const doc::Pos& at, const doc::Paragraph& para, doc::eq::Enclosure e) {
  doc::Pos end = at;
  // The anchor is the enclosure's whole footprint in the paragraph text, so the range ends 3 bytes
  // on: an anchor at 10 gives 10 to 13.
  end.off += ANCHOR_BYTES;
  // The run holding the anchor (the mark without one).
  return EncloseTarget{at, end, e.text, para.props_at(at.off + 1), std::move(e)};
}

// Finds what to enclose without changing anything. A caret looks for an enclosure it touches; a
// selection is either exactly one enclosure or plain characters that must fit in one.
[[nodiscard]] CmdResult<EncloseTarget> enclose_target(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (start.story != end.story || start.path != end.path) {
    return std::unexpected(CmdError::failed("select characters within one paragraph"));
  }
  const doc::Paragraph* para = session.doc.para(start.story, start.path);
  if (!para) return std::unexpected(CmdError::failed("no paragraph at the selection"));
  const std::string& text = para->text;
  if (start.off == end.off) {
    const uint64_t off = start.off;
    // The anchor before the caret is tried first, so between two adjacent enclosures the left one
    // is taken. The lower bound keeps the subtraction below from wrapping around zero.
    if (off >= ANCHOR_BYTES && off <= text.size() && para->is_boundary(off)) {
      doc::Pos before = start;
      before.off = off - ANCHOR_BYTES;
      if (auto e = enclosure_at(*para, before.off)) return existing_target(before, *para, std::move(*e));
    }
    if (auto e = enclosure_at(*para, off)) return existing_target(start, *para, std::move(*e));
    return std::unexpected(CmdError::failed("select the characters to enclose"));
  }
  if (end.off > text.size() || !para->is_boundary(start.off) || !para->is_boundary(end.off)) {
    return std::unexpected(CmdError::failed("bad selection"));
  }
  // Three bytes can also be an ordinary full-width character; enclosure_at then finds nothing and
  // the selection is treated as text.
  if (end.off - start.off == ANCHOR_BYTES) {
    if (auto e = enclosure_at(*para, start.off)) return existing_target(start, *para, std::move(*e));
  }
  const std::string selected = text.substr(start.off, end.off - start.off);
  if (!doc::eq::fits_enclosure(selected)) {
    return std::unexpected(CmdError::failed("select one full-width character or up to two half-width characters"));
  }
  // The formatting is that of the first selected character: props_at is asked at the offset where
  // that character ends, so that a run starting exactly at the selection is the one found.
  const uint64_t first_end = para->next_boundary(start.off);
  return EncloseTarget{start, end, selected, para->props_at(first_end), std::nullopt};
}

}  // namespace

// Parameters are checked in full before the document is touched. A null shape turns an existing
// enclosure back into plain text, while a missing one is an error.
CmdResult<json::Value> enclose(Session& session, const json::Value& params) {
  const json::Value* shape_param = p::get(params, "shape");
  if (!shape_param) {
    return std::unexpected(
        CmdError::bad_params("`shape` is required: circle, square, triangle, diamond, or null to remove"));
  }
  std::optional<doc::eq::EncloseShape> shape;
  if (!shape_param->is_null()) {
    const std::string* name = shape_param->as_string();
    if (name) shape = doc::eq::parse_shape(*name);
    if (!shape) return std::unexpected(CmdError::bad_params("shape: circle|square|triangle|diamond|null"));
  }
  std::optional<doc::eq::EncloseStyle> style;
  if (const json::Value* s = p::get(params, "style")) {
    const std::string* name = s->as_string();
    if (name) style = doc::eq::parse_style(*name);
    if (!style) return std::unexpected(CmdError::bad_params("style: shrink|enlarge"));
  }
  std::optional<std::string> text;
  // "text" is read only along with a shape; when removing, it is ignored and the enclosed
  // characters themselves are restored.
  if (shape) {
    if (auto given = p::str(params, "text")) {
      if (!doc::eq::fits_enclosure(*given)) {
        return std::unexpected(
            CmdError::bad_params("text: one full-width character or up to two half-width characters"));
      }
      text = std::string(*given);
    }
  }

  // A check box's symbol is its value, never enclosed; enclosed text goes
  // beside the box.
  controls::leave_check_boxes(session);
  auto found = enclose_target(session);
  EncloseTarget t;
  if (found) {
    t = std::move(*found);
    // Given text replaces what was selected or enclosed, while the range and formatting found stay
    // in use.
    if (text) t.text = *text;
  } else if (text && session.sel.is_collapsed()) {
    // With a bare caret and given text there is nothing to replace: start and end coincide and the
    // new field takes the formatting typing would have.
    t = EncloseTarget{session.sel.focus, session.sel.focus, *text, session.typing_props(), std::nullopt};
  } else {
    return std::unexpected(std::move(found).error());
  }
  if (!shape && !t.existing) return std::unexpected(CmdError::failed("no enclosed characters at the selection"));

  // delete_selection works on the session's selection, so the target range has to be selected
  // first. For a caret beside an enclosure this widens the selection to its anchor.
  session.sel = Selection{t.start, t.end};
  auto deleted = delete_selection(session);
  if (!deleted) return std::unexpected(std::move(deleted).error());
  const doc::Pos at = std::move(*deleted);

  // Starts as the insertion point only to have a value; both branches overwrite it.
  std::expected<doc::Pos, doc::DocError> after = at;
  if (!shape) {
    after = session.doc.insert_text(at, t.text, t.props);
  } else {
    doc::eq::Enclosure e;
    e.text = t.text;
    e.shape = *shape;
    // A named style wins, then the style of the enclosure being replaced, then Shrink. Changing
    // just the shape therefore keeps an enlarged enclosure enlarged.
    e.style = style ? *style : t.existing ? t.existing->style : doc::eq::EncloseStyle::Shrink;
    doc::InlineObject::Field field;
    field.instr = e.instr();
    field.result = e.text;
    after = session.doc.insert_object(at, doc::InlineObject(std::move(field)), t.props);
  }
  if (!after) return std::unexpected(CmdError::from(after.error()));
  // The new content ends up selected, so the command can be run again on it at once, for example
  // to change its shape or remove it.
  session.sel = Selection{at, *after};
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::format
