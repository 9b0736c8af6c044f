#pragma once
// OpenDocument text (.odt): read into the flow and written from it.
//
// How it works
// ------------
// Reading opens the ZIP package, checks its "mimetype" (a prefix test, so
// templates and master documents pass), reads the styles of "styles.xml"
// and "content.xml" (styles.h) with the page layout of the master page the
// text starts on, the six metadata texts of "meta.xml", and
// walks the office:text content of "content.xml" into flow blocks
// (body.h). Every part goes through one event walk (walk.h) over the
// shared pull parser; no tree of the XML is built. Apart from the three
// refusals `parse` lists, nothing in a package fails the read: damaged
// parts, unknown elements and oversized entries lose content instead.
//
// Writing turns the document's flow into a small ODF 1.3 package
// (writer.h): every character format and paragraph attribute set the body
// uses becomes an automatic style of "content.xml", "styles.xml" holds a
// fixed set of named styles and one page layout, and the pictures are
// stored beside them.

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brivel::formats::odt {

/// What a read passed over, for the user: the reader keeps going past it.
struct ReadReport {
  /// Footnotes, endnotes and comments whose text was left out.
  uint64_t notes = 0;
  uint64_t comments = 0;
  /// Text boxes, forms and recorded tracked changes left out.
  uint64_t text_boxes = 0;
  uint64_t forms = 0;
  uint64_t tracked_changes = 0;
  /// Pictures that could not be fetched or recognised.
  uint64_t pictures = 0;
  /// Elements, lists, tables, cells or rows past the reader's limits.
  uint64_t over_limits = 0;
  /// Runs of spaces ("text:s") shortened to one space once the document's
  /// spaces written that way reached MAX_EXPANDED_SPACES.
  uint64_t spaces_cut = 0;
  /// "content.xml" ended at malformed XML; what came before was kept.
  bool cut_off = false;
  /// The parser's description of that fault ("unclosed tag at line 3,
  /// column 7").
  std::string cut_off_fault;
  /// Parts passed over, whole or after a fault, because they cannot be
  /// read: each names the part, what is wrong with it and what is lost
  /// ("styles.xml is damaged (CRC mismatch): styles not read: text keeps
  /// its direct formatting").
  std::vector<std::string> unreadable_parts;

  /// The lines to show, each without the file name ("2 footnotes or
  /// endnotes, 1 comment not read"); empty when nothing was passed over.
  std::vector<std::string> lines() const;
};

/// One package entry read at most (a larger one counts as missing), and
/// all pictures of one document together; a total equal to it still passes.
inline constexpr uint64_t MAX_ENTRY_BYTES = 256ULL << 20;
inline constexpr uint64_t MAX_PICTURE_BYTES = 256ULL << 20;

/// The spaces all "text:s" elements of a document may stand for together: a
/// few bytes of markup name up to a thousand spaces, so without a total a
/// small package could fill gigabytes.
inline constexpr uint64_t MAX_EXPANDED_SPACES = 16ULL << 20;

/// The paragraphs (cells included) a document may hold; past it the read
/// fails rather than building a document no one can edit.
inline constexpr uint64_t MAX_PARAGRAPHS = 1'000'000;

/// The package as a flow, or "ODT: not a valid package (…)", "ODT: not a
/// text document (…)", "ODT: content.xml is missing", or the paragraph
/// budget's message. `report`, when given, learns what was passed over.
[[nodiscard]] std::expected<model::Flow, std::string> parse(std::span<const uint8_t> bytes,
                                                           ReadReport* report = nullptr);
/// `parse`, then the flow as a new document.
[[nodiscard]] std::expected<doc::Document, std::string> import(std::span<const uint8_t> bytes,
                                                              ReadReport* report = nullptr);

/// The document as an ODT package, or "ODT: …" with the ZIP writer's
/// message. The document is only read.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> export_doc(const doc::Document& document);

namespace detail {
/// The budgets of one read, smaller in tests.
struct Budgets {
  uint64_t picture_bytes = MAX_PICTURE_BYTES;
  uint64_t paragraphs = MAX_PARAGRAPHS;
};
/// `parse` within other budgets, so that they can be tried on small input.
[[nodiscard]] std::expected<model::Flow, std::string> parse_with_budget(std::span<const uint8_t> bytes,
                                                                       ReadReport* report, Budgets budgets);
}  // namespace detail

/// Whether a package's "mimetype" entry names a text document (template
/// and master document included); false when it has none or is no ZIP.
bool is_text_package(std::span<const uint8_t> bytes);

}  // namespace brivel::formats::odt
