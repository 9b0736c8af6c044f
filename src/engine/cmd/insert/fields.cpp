// The date and time, fields and symbols: insert.dateTime, insert.field with
// its date, time and page shortcuts, and insert.symbol.

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/insert/date_picture.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/references.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

namespace brivel::engine::cmd::insert {
namespace {

constexpr std::string_view DEFAULT_PICTURE = "M/d/yyyy";
constexpr std::string_view TIME_PICTURE = "h:mm am/pm";
constexpr size_t MAX_INSTR_BYTES = 4096;
constexpr size_t MAX_SYMBOL_CHARS = 64;
constexpr size_t MAX_FONT_BYTES = 256;

// Anchors a simple field at the selection, which it replaces, in the
// typing properties; the caret ends after it.
[[nodiscard]] CmdResult<void> put_field(Session& session, std::string instr, std::string result) {
  const doc::CharProps props = content_props(session);
  const doc::Pos at = TRY(delete_for_insert(session));
  doc::InlineObject::Field made;
  made.instr = std::move(instr);
  made.result = std::move(result);
  auto after = session.doc.insert_object(at, std::move(made), props);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection::caret(*after);
  return {};
}

}  // namespace

CmdResult<json::Value> date_time(Session& session, const json::Value& params) {
  const std::string_view picture = p::str(params, "format").value_or(DEFAULT_PICTURE);
  const bool update = p::boolean(params, "update").value_or(false);
  if (update) {
    // The picture stands quoted in the field's instruction, where a
    // quotation mark of its own would end it early.
    if (picture.find('"') != std::string_view::npos) {
      return std::unexpected(CmdError::bad_params("a date field's format can't contain a quotation mark"));
    }
    TRY(put_field(session, fmt::format("DATE \\@ \"{}\"", picture), format_date(session, picture)));
    return sel_result(session);
  }
  const std::string text = format_date(session, picture);
  if (text.empty() && session.sel.is_collapsed()) {
    session.unchanged = true;
    return sel_result(session);
  }
  TRY(insert_text(session, text, true));
  return sel_result(session);
}

CmdResult<json::Value> field(Session& session, const json::Value& params) {
  const std::string_view instr = unicode::trim(TRY(p::req_str(params, "instr")));
  if (instr.empty() || instr.size() > MAX_INSTR_BYTES) return std::unexpected(CmdError::bad_params("bad field code"));
  const std::string_view result = p::str(params, "result").value_or("");
  TRY(put_field(session, std::string(instr), std::string(result)));
  // The new field shows its result at once; a failing update leaves the
  // inserted field as it is. Only the new field is updated: the others
  // keep the results they show until the user updates them, and a
  // tracked insertion changes nothing beside what it inserts. No field's
  // result is ever read from a file or the network (INCLUDETEXT,
  // INCLUDEPICTURE, LINK and DDE keep what they hold).
  doc::Pos at = session.sel.focus;
  if (at.off >= doc::OBJECT_ANCHOR.size()) {
    at.off -= doc::OBJECT_ANCHOR.size();
    (void)references::update_field(session, at);
  }
  return sel_result(session);
}

// The shortcuts give insert.field's handler their instruction; the date and
// the time come with the result the field update gives them, so that the
// field never shows empty before an update.
CmdResult<json::Value> date_field(Session& session, const json::Value&) {
  return field(session, json::Value::object({{"instr", json::Value("DATE")},
                                             {"result", json::Value(format_date(session, DEFAULT_PICTURE))}}));
}

CmdResult<json::Value> time_field(Session& session, const json::Value&) {
  return field(session, json::Value::object({{"instr", json::Value("TIME")},
                                             {"result", json::Value(format_date(session, TIME_PICTURE))}}));
}

CmdResult<json::Value> page_field(Session& session, const json::Value&) {
  return field(session, json::Value::object({{"instr", json::Value("PAGE")}}));
}

CmdResult<json::Value> symbol(Session& session, const json::Value& params) {
  const std::string_view text = TRY(p::req_str(params, "char"));
  const size_t chars = unicode::count_chars(text);
  if (chars == 0 || chars > MAX_SYMBOL_CHARS) return std::unexpected(CmdError::bad_params("char: 1–64 characters"));
  const std::string_view font = unicode::trim(p::str(params, "font").value_or(""));
  if (font.empty()) {
    TRY(insert_text(session, text, true));
    return sel_result(session);
  }
  if (font.size() > MAX_FONT_BYTES) return std::unexpected(CmdError::bad_params("font: a family name"));

  // The symbol's font is for the symbol only: what is typed next takes the
  // properties in force before it, whether typing succeeded or not.
  const doc::CharProps before = session.typing_props();
  doc::CharProps face;
  face.font = std::string(font);
  session.typing = before.overlaid(face);
  const CmdResult<void> typed = insert_text(session, text, true);
  session.typing = before;
  TRY(typed);
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::insert
