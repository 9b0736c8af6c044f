#pragma once
// Reading Markdown.
//
// How it works
// ------------
// The text is cut into lines (a UTF-8 mark skipped, every trailing "\r"
// dropped, leading tabs expanded to columns of four) and the block reader
// tries, line by line and in a fixed order, each construct: blank line,
// indented code or paragraph continuation, setext underline, "#" heading,
// rule, fence, "> " quote, pipe table, list item, and else paragraph text.
// Quotes and list items read their own lines again one level deeper (as
// views of the same lines, so depth costs no copies); from 32 levels on
// their content is kept as plain text, its lines joined without their
// indentation, and the report says so. A paragraph's lines
// are joined (soft breaks become spaces, hard ones line feeds) and handed
// to the inline reader.
//
// The inline reader scans the text once into nodes (text, finished
// inlines, runs of "*", "_" and "~~"), pairs the runs into emphasis with
// the usual delimiter stack, and turns the nodes into the flow's inlines.
// Links are inline only ("[text](target 'title')"), autolinks need angle
// brackets, and the only HTML read is "<br>" and the empty anchor
// "<a id=…></a>"; everything else stays visible as text. Pictures come only
// from "data:" URIs: a file or address is never opened, its alternative
// text stands in. Bracket matching is bounded by a budget of work per text
// so that unmatched brackets can't make the scan quadratic: after one "["
// without its "]" no further link is recognised in that text.
//
// The reader never fails on its own; `read` refuses a file of more than
// MAX_SOURCE_BYTES and a text that would make more than a million
// paragraphs.

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::formats::markdown {

/// The longest Markdown file `read` opens, in bytes.
inline constexpr size_t MAX_SOURCE_BYTES = size_t{256} << 20;

/// Bounds of one read against hostile files.
struct ReadLimits {
  /// Bytes of the file; a longer one is refused.
  size_t source_bytes = MAX_SOURCE_BYTES;
  /// Paragraphs and table cells the flow may hold; past this the read stops.
  size_t max_paragraphs = 1'000'000;
  /// Bytes one picture may have; a "data:" picture is refused on its
  /// payload's length before it is decoded.
  uint64_t picture_bytes = uint64_t{256} << 20;
  /// Bytes all pictures of one read may have together.
  uint64_t picture_budget = uint64_t{1} << 30;
};

/// What a read passed over.
struct ReadReport {
  /// The text made more paragraphs and cells than the limit.
  bool over_budget = false;
  /// List items and quotes nested too deep to be read as such, whose lines
  /// were joined into one plain paragraph.
  size_t nested_too_deep = 0;
  /// Pictures left as their alternative text: named by a file or an address
  /// (never opened), not a picture, or past the picture limits.
  size_t pictures_not_loaded = 0;

  /// What the report says for the user, one line each; empty when nothing
  /// was passed over.
  std::vector<std::string> lines() const;
};

/// The flow of a Markdown text; never fails, and holds at least one block.
model::Flow parse(std::string_view text);
/// `parse` within the limits; `report` (when given) says what was passed
/// over. Past the paragraph limit the flow stops where the limit was met.
model::Flow parse_with(std::string_view text, const ReadLimits& limits, ReadReport* report = nullptr);
/// The document of a Markdown text.
doc::Document import(std::string_view text);
/// The document of a Markdown file's bytes (decoded as plain text is), or
/// "documents of more than {n} paragraphs are not opened", or "Markdown
/// texts of more than {n} MiB are not opened"; `report` (when
/// given) says what was passed over.
[[nodiscard]] std::expected<doc::Document, std::string> read(std::span<const uint8_t> bytes,
                                                             const ReadLimits& limits = {},
                                                             ReadReport* report = nullptr);

// --- the block reader's pieces

/// A list item's marker.
struct ListMarker {
  /// Bytes of the marker: 1 for a bullet, the digits and the delimiter.
  uint32_t width = 1;
  /// The bullet ("-", "+", "*") or the delimiter after the digits (".", ")").
  char marker = '-';
  /// The number of an ordered marker; 1 for a bullet.
  uint32_t start = 1;
  bool ordered = false;
};

/// The blocks of these lines (tabs already expanded), nested `depth` quotes
/// and items deep, lists found in them at `level`.
std::vector<model::FBlock> parse_blocks(std::span<const std::string> lines, uint32_t depth, uint8_t level);
/// The marker at the start of a line trimmed at the start; a marker must be
/// followed by a space or the end of the line.
std::optional<ListMarker> list_marker(std::string_view trimmed);
/// A code fence at the start of a trimmed line: its character and length.
std::optional<std::pair<char, size_t>> fence(std::string_view trimmed);
/// A "#" heading: its level and text (closing "#"s removed when a space
/// comes before them).
std::optional<std::pair<uint8_t, std::string>> atx_heading(std::string_view trimmed);
/// Whether the line starts a block that ends a lazy continuation.
bool interrupts(std::string_view line);
/// A paragraph's text from its lines: soft breaks become spaces, two
/// trailing spaces or a trailing backslash a line feed.
std::string join_lines(std::span<const std::string> lines);
/// The line with the tabs of its leading white space expanded to columns of
/// four; other tabs stay.
std::string expand_tabs(std::string_view line);
/// The cell texts of a table row, trimmed; "\|" is a pipe inside a cell and
/// so is a pipe inside backticks.
std::vector<std::string> split_row(std::string_view line);
/// The alignments of a table's alignment row ("|:-|:-:|-:|"), or nothing
/// when the line is no such row.
std::optional<std::vector<std::optional<doc::Align>>> align_row(std::string_view line);

// --- the inline reader's pieces

/// The inlines of one paragraph's text, formatted on top of `base`;
/// `depth` counts the quotes, items and link texts around it.
std::vector<model::Inline> parse_inlines(std::string_view text, const model::Fmt& base, uint32_t depth);
/// The text with every backslash before ASCII punctuation removed.
std::string unescape(std::string_view text);
/// The value of an attribute of a tag's text (name compared without case,
/// white space required before it), or nothing.
std::optional<std::string> tag_attr(std::string_view tag, std::string_view name);

}  // namespace brivel::formats::markdown
