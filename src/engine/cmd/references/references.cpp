/*
 * Publishes the module's command table and defines three small text helpers that its other code
 * shares. Each row of the table ties a command id and its menu place to a handler that takes the
 * session and the parameters, and specs() hands out a read-only view of the rows. Most rows name
 * their handler directly, while the caption and F9 commands go through wrappers kept here. The
 * helpers hold no state; read_unsigned is the strict number reader beneath the level, range and
 * bookmark-number parsing.
 */
#include "engine/cmd/references/references.h"

#include "base/try.h"
#include "engine/cmd/fields/fields.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/support.h"
#include "engine/cmd/text_edit.h"
#include "unicode/unicode.h"

#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::references {
namespace {

[[nodiscard]] CmdResult<json::Value> caption_handler(Session& session, const json::Value& params) {
  return caption(session, params);
}

// F9: every field brought up to date, then the selected fields show their
// results.
[[nodiscard]] CmdResult<json::Value> update_fields_handler(Session& session, const json::Value&) {
  // The results must be fresh before they are shown. TRY returns on the first error, so a failed
  // update leaves the selected fields' display as it was.
  TRY(update_fields(session));
  TRY(fields::show_results(session));
  return sel_result(session);
}

// The array size is written out, so it has to grow with each new row: one row too many does not
// compile, and a size set too high leaves a blank spec at the end.
const std::array<CommandSpec, 11> SPECS = {{
    {"references.toc", "Table of Contents", "References › Table of Contents", "",
     R"~({"levels"?: 1-9, "title"?: string, "pageNumbers"?: bool, "rightAlign"?: bool, "tabLeader"?: "dot|hyphen|underscore|none", "hyperlinks"?: bool, "headingStyles"?: bool, "outlineLevels"?: bool, "tcFields"?: bool, "styleLevels"?: {style name: 1-9}} (replaces an existing table; {} updates it))~",
     always, insert_toc, true, refused("inserting a table of contents")},
    {"references.updateToc", "Update Table", "References › Table of Contents", "", "{}", always, update_toc, true, refused("updating a table of contents")},
    {"references.removeToc", "Remove Table of Contents", "References › Table of Contents", "", "{}", always,
     remove_toc, true, refused("removing a table of contents")},
    {"references.addText", "Add Text", "References › Table of Contents", "",
     R"~({"level": 0 (do not show) | 1-9})~", always, add_text, true, RECORDED},
    {"references.footnote", "Insert Footnote", "References › Footnotes", "Mod+Alt+F",
     R"~({"text"?: string, "mark"?: string (a custom mark instead of the number)})~", always, footnote, true, RECORDED},
    {"references.endnote", "Insert Endnote", "References › Footnotes", "Mod+Alt+D",
     R"~({"text"?: string, "mark"?: string (a custom mark instead of the number)})~", always, endnote, true, RECORDED},
    {"references.convertNotes", "Convert Notes", "References › Footnotes", "",
     R"~({"to": "endnote" (footnotes become endnotes) | "footnote" (endnotes become footnotes) | "swap"})~", always,
     convert_notes, true, refused("converting notes")},
    {"references.nextFootnote", "Next Footnote", "References › Footnotes", "", "{}", always, next_footnote, false},
    {"references.notes", "Show Notes", "References › Footnotes", "", "{}", always, notes, false},
    {"references.caption", "Insert Caption", "References › Captions", "",
     R"~({"label"?: "Figure|Table|Equation|any label", "text"?: string, "position"?: "below|above", "excludeLabel"?: bool, "format"?: "ARABIC|alphabetic|ALPHABETIC|roman|ROMAN", "chapter"?: heading level 1-9, "separator"?: "-|.|:|—|–"})~",
     always, caption_handler, true, refused("inserting a caption")},
    {"references.updateFields", "Update Field", "References", "F9", "{}", always, update_fields_handler, true, RECORDED},
}};

}  // namespace

// The span points into the constant array above, so it stays valid for the whole run and nothing
// is copied.
std::span<const CommandSpec> specs() { return SPECS; }

std::optional<uint64_t> read_unsigned(std::string_view text, uint64_t max) {
  // One plus sign is dropped. A lone "+" then counts as empty, and "++5" fails in the loop at its
  // second sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so the value can't wrap. With max 255, after "25" a 6 is refused
    // because 25 > (255 - 6) / 10 = 24, while a 5 passes and gives 255. The subtraction is
    // unsigned, so max has to be at least 9.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string quoted(std::string_view text) { return unicode::debug_quoted(text); }

// Works byte by byte and without the locale. The bytes of non-ASCII UTF-8 characters lie outside a
// to z, so they pass through and the length stays the same.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace brivel::engine::cmd::references
