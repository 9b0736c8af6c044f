#pragma once
// The references module: tables of contents, footnotes and endnotes, and
// captions with their sequence fields.
//
// How it works
// ------------
// A table of contents is one simple TOC field in a body paragraph (its
// result stays empty) followed by entry paragraphs styled "TOC1" to "TOC9".
// Regenerating it gathers the headings, outline-level paragraphs, listed
// styles and TC fields the instruction asks for, puts a hidden "_Toc"
// bookmark around each heading when entries link, and lays the document out
// twice: once without entries and once with them in place, so that the page
// numbers written are those of the document as it ends up.
//
// A caption is a "Caption" paragraph holding a label, an optional STYLEREF
// chapter field, a SEQ field and a text; update_seq renumbers every SEQ and
// STYLEREF field of the body in reading order.
//
// A note is a footnote or endnote part whose one paragraph starts with its
// own reference mark, and a reference mark in the text pointing to it.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "doc/object/markers.h"
#include "engine/command.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::references {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

// ----------------------------------------------------------- notes

/// Inserts a footnote or endnote at the selection (which it replaces);
/// returns {"id": the new part's number} and leaves the caret at the end
/// of the note's text. Fails, changing nothing, when the selection is in a
/// header, footer, note or comment.
[[nodiscard]] CmdResult<json::Value> note(Session& session, const json::Value& params, doc::NoteKind kind);
/// Reads and sets the footnote and endnote options (for the document or the
/// selection's sections); returns the options in force at the caret.
[[nodiscard]] CmdResult<json::Value> note_options(Session& session, const json::Value& params);

// ------------------------------------------------ table of contents

/// A level range (lo, hi), 1 <= lo <= hi <= 9.
using LevelRange = std::pair<uint8_t, uint8_t>;

/// The instruction of the first simple TOC field without a `c` switch
/// among the objects; nothing when there is none.
std::optional<std::string> toc_field(const std::vector<doc::InlineObject>& objects);
/// (field paragraph, last entry paragraph) of the body's first table of
/// contents, as body block indices; nothing when there is none.
std::optional<std::pair<size_t, size_t>> toc_range(const doc::BlockList& body);
/// The TOC instruction that the parameters of "references.toc" ask for.
std::string toc_instr(const json::Value& params);
/// A range such as "1-3" (or "4" for 4-4); nothing when unreadable.
std::optional<LevelRange> level_range(std::string_view text);
/// The tab-leader code of a name: none 0, dot 1, hyphen 2, underscore 3,
/// middleDot 4; anything else is dot.
uint8_t leader(std::string_view name);
/// The level 1 to 9 that the paragraph's own style id "Heading<n>" names.
std::optional<uint8_t> heading_style_level(const doc::Paragraph& para);
/// Turns the body's first complex TOC field (outermost, unlocked, outside
/// tables) into a simple one that ends its paragraph, dropping its old
/// result; does nothing when the body already has a simple one.
[[nodiscard]] CmdResult<void> range_toc_to_field(Session& session);
/// The code that keeps the table's present leader.
inline constexpr uint8_t KEEP_LEADER = 255;
/// Writes the body's table of contents entries afresh (see above); a body
/// without a table is left alone.
[[nodiscard]] CmdResult<void> regenerate_toc(Session& session, uint8_t leader_code);
/// "references.toc": inserts, replaces or updates the table of contents.
[[nodiscard]] CmdResult<json::Value> insert_toc(Session& session, const json::Value& params);

// --------------------------------------------------------- captions

/// "references.caption": a numbered caption paragraph after (or before)
/// the caret's top-level block; the caret ends at its end.
[[nodiscard]] CmdResult<json::Value> caption(Session& session, const json::Value& params);
/// One simple field of the body: its paragraph and its index among the
/// paragraph's objects.
struct BodyField {
  doc::Path path;
  size_t index = 0;
};
/// New results for simple fields of the body: by paragraph, (object
/// index, result) pairs.
using FieldResults = std::vector<std::pair<doc::Path, std::vector<std::pair<size_t, std::string>>>>;
/// Gives the fields their new results. With change tracking on, a new
/// result is recorded: the field as it was stays, deleted, and the updated
/// one goes in beside it (replace_object); a field already deleted keeps
/// its result. Fails with the model's error for a paragraph that is gone.
[[nodiscard]] CmdResult<void> set_field_results(Session& session, FieldResults changed);
/// Renumbers the SEQ and STYLEREF simple fields of the body: all of them,
/// or only the one named (numbered as an update of all would number it).
[[nodiscard]] CmdResult<void> update_seq(Session& session, const BodyField* only = nullptr);
/// The format word a SEQ instruction gets for a caption number format.
std::string_view seq_format(std::string_view name);
/// The text a body bookmark marks, up to the end of the paragraph it
/// starts in; nothing for an unknown name.
std::optional<std::string> bookmark_text(const doc::Document& document, std::string_view name);
/// The same for the bookmark of that name whose start is at `start`, for
/// callers that already hold the document's bookmark list.
std::optional<std::string> bookmark_text_at(const doc::Document& document, std::string_view name,
                                            const doc::Pos& start);

// ------------------------------------------------------ field update

/// Updates every field (F9): renumbers SEQ fields, gives the unlocked
/// simple fields of the body new results (REF, PAGEREF, dates, TITLE,
/// AUTHOR, NUMWORDS), refreshes citations and generated lists and
/// regenerates the table of contents; stops at the first error.
/// With change tracking on, simple fields are updated as recorded changes,
/// and a step whose generated content would change is refused.
[[nodiscard]] CmdResult<void> update_fields(Session& session);
/// Gives the one simple field anchored at `at` the result an update of all
/// fields would give it, leaving every other field as it is; nothing for a
/// field outside the body, as an update of all leaves those too.
[[nodiscard]] CmdResult<void> update_field(Session& session, const doc::Pos& at);

}  // namespace brivel::engine::cmd::references
