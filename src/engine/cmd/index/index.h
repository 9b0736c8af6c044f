#pragma once
// The index module: marking index entries (XE fields) and the index that
// an INDEX field's paragraph heads.
//
// How it works
// ------------
// An index entry is a hidden simple field "XE" placed right after the
// words it indexes; its first argument is the entry, levels joined by ":".
// The index is one body paragraph holding an INDEX field followed by
// entry paragraphs styled "ListEntry". A rebuild removes exactly that run
// of entries, reads every XE field of the body into nodes keyed by the
// lower-cased entry path, and writes one paragraph per line in key order:
// indented (one line per node) or run-in (subentries joined onto their main
// entry's line), with optional letter headings. An index of two or more
// columns is set in a continuous section of its own.

#include "doc/fwd.h"
#include "doc/props/char_props.h"
#include "doc/section/section_props.h"
#include "engine/command.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::index {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// The leader code that keeps the index's present tab leader.
inline constexpr uint8_t KEEP_LEADER = 255;

// ----------------------------------------------------------- entries

/// An entry text made fit for an XE instruction: printable ASCII but the
/// double quote, and everything from U+00A0; at most 200 characters, then
/// trimmed.
std::string clean(std::string_view text);
/// "references.markEntry": one XE field at the selection, or with "all" one
/// in every body paragraph holding the word.
[[nodiscard]] CmdResult<json::Value> mark_entry(Session& session, const json::Value& params);

// ---------------------------------------------------------- building

/// One page reference of an index heading.
struct PageRef {
  std::string text;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const PageRef&, const PageRef&) = default;
};

/// One heading of the index being built.
struct Node {
  /// The levels as first written.
  std::vector<std::string> display;
  std::vector<PageRef> pages;
  /// "See" references, without duplicates.
  std::vector<std::string> see;
};

/// A node's key: its lower-cased levels; a prefix sorts first.
using Key = std::vector<std::string>;

/// One text of a line with its formatting.
using Piece = std::pair<std::string, doc::CharProps>;

/// The levels of an XE entry: split at ":", trimmed, empty ones dropped, at
/// most nine.
std::vector<std::string> entry_path(std::string_view entry);
/// Appends a node's page references (after `separator`) and its "See"
/// references.
void refs(std::vector<Piece>& pieces, const Node& node, std::string_view separator);
/// The index of the first top-level body paragraph holding an INDEX field,
/// with that field's instruction.
std::optional<std::pair<size_t, std::string>> index_field(const doc::BlockList& body);
/// The XE fields of the body read into nodes.
std::map<Key, Node> collect(Session& session);
/// The lines (level, pieces) of the index an instruction asks for.
std::vector<std::pair<uint32_t, std::vector<Piece>>> lines(const std::map<Key, Node>& nodes, std::string_view instr);
/// Rebuilds the index whose INDEX field the body block holds, replacing
/// the "ListEntry" paragraphs right after it; a block without one is left
/// alone. `leader` is a tab-leader code (none 0 to middle dot 4) or
/// KEEP_LEADER.
[[nodiscard]] CmdResult<void> rebuild(Session& session, size_t block, uint8_t leader);
/// Sets the index at block t with n lines in c columns: a continuous
/// section of its own for two or more, the single section again for one.
[[nodiscard]] CmdResult<void> columns(Session& session, size_t t, size_t n, uint32_t c,
                                      const std::optional<doc::SectionProps>& kept);

// ---------------------------------------------------------- commands

/// The INDEX instruction the parameters of "references.index" ask for.
std::string index_instr(const json::Value& params);
/// "references.index": inserts an index at the caret, or gives the existing
/// one the new settings, and rebuilds it.
[[nodiscard]] CmdResult<json::Value> insert_index(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::index
