#pragma once
// The paste module: the paste primitive every paste goes through, and
// Paste Special with the adoption of documents read from other formats.

#include "doc/block/block.h"
#include "doc/edit/fragment.h"
#include "engine/command.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::engine::cmd::paste {

/// The module's one row, "edit.pasteSpecial".
std::span<const CommandSpec> specs();

/// Inserts the fragment at the selection (replacing it; tracked as an
/// insertion, or as the end of a pending move, when tracking is on); the
/// caret ends after the pasted content. Returns the lines that say what
/// was left out (note references where notes can't go).
[[nodiscard]] CmdResult<std::vector<std::string>> insert(Session& session, doc::Fragment fragment);

/// Calls `visit` on every paragraph of the block, tables descended (each
/// cell block unshared first), up to 64 levels deep.
void each_para(doc::Block& block, uint32_t depth, const std::function<void(doc::Paragraph&)>& visit);

/// Makes every run of the fragment an insertion under `revision` (any
/// deletion or recorded formatting it carried dropped) and leaves its
/// paragraph marks unmarked: which of them are new is only known once the
/// fragment is in place (`mark_inserted_breaks`).
void mark_inserted(doc::Fragment& fragment, uint32_t revision);
/// Marks as insertions the paragraph marks an insertion made between `at`
/// and `end`, when both lie in the same block list.
void mark_inserted_breaks(doc::Document& doc, const doc::Pos& at, const doc::Pos& end, uint32_t revision);

/// The paste formats in their fixed order.
inline constexpr std::string_view FORMAT_IDS[] = {"formatted", "rtf", "html", "text"};

/// The content of a format: a text, or nothing when the format has none
/// ("formatted" gives an empty text when the clipboard can be pasted).
std::optional<std::string> source(const Session& session, const json::Value& params, std::string_view format);
/// The ids of the formats whose source is present, in table order.
std::vector<std::string_view> available(const Session& session, const json::Value& params);
/// [{"id", "label"}] for each id (an unknown id is its own label).
json::Value formats_json(std::span<const std::string_view> ids);

/// Turns a document read from pasted content into a fragment that fits the
/// session's document, to which it adds the pictures, list definitions and
/// missing styles the fragment needs. The lists of `own_lists` (ids of the
/// pasted document) are the session document's own: their text continues
/// them instead of starting lists of its own.
doc::Fragment adopt(Session& session, doc::Document pasted, std::span<const uint32_t> own_lists = {});

}  // namespace brivel::engine::cmd::paste
