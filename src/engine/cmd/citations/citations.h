#pragma once
// The citations module: bibliography sources, citations in twelve built-in
// styles, bibliographies, tables of figures and of authorities, and
// cross-references.
//
// How it works
// ------------
// A citation is a simple field "CITATION {tag}" (or "CITATION {tag} \p
// {pages}") whose result is the citation text of the source with that tag
// in the session's citation style. The session keeps the style by name;
// every text builder looks the name up again in the fixed table of styles
// and falls back to its first row (APA).
//
// A generated list (bibliography, table of captions, table of authorities,
// index) is a simple field in a top-level body paragraph followed by entry
// paragraphs styled "ListEntry"; an update removes exactly that run of
// entries and writes the new ones in its place. Page numbers come from the
// session's layout.
//
// A cross-reference is a REF or PAGEREF field naming a bookmark: a user
// bookmark, or a "_Ref" bookmark put around the heading or caption it
// points to. Its result is computed when it is inserted.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/command.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct Source;
}  // namespace brivel::doc

namespace brivel::engine::cmd::citations {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

// ------------------------------------------------------------- styles

/// How a citation in the text is written.
enum class FormKind : uint8_t { AuthorDate, AuthorPage, Numeric };

struct CiteForm {
  FormKind kind = FormKind::AuthorDate;
  /// Author-date: between the author part and the year.
  std::string_view year_sep;
  /// Before the pages; a numeric style without one never shows pages.
  std::optional<std::string_view> page_prefix;
  /// Numeric: around the number.
  std::string_view open_bracket;
  std::string_view close_bracket;
};

/// How a bibliography entry writes its author list. Name format codes:
/// 0 "Last, First", 1 "First Last", 2 "Last, F. M.", 3 "F. M. Last",
/// 4 "Last F. M.", 5 "LAST, First", 6 "LAST F M"; any other code is 0.
struct NameRules {
  /// Between names of a list of three or more, before the last.
  std::string_view sep;
  /// Between the two names of a two-name list.
  std::string_view pair;
  /// Before the last name of a list of three or more.
  std::string_view final;
  /// Appended when the list was cut.
  std::string_view et_al;
  /// The most names shown; 0 shows all.
  uint32_t max = 0;
  uint8_t first_format = 0;
  uint8_t other_format = 0;
};

/// The order of a bibliography.
enum class BibOrder : uint8_t { Author, Title, Cited };

struct CiteStyle {
  /// The name as listed and stored.
  std::string_view name;
  /// Lower-case keys of the lenient lookup; the second may be empty.
  std::array<std::string_view, 2> aliases;
  CiteForm form;
  NameRules names;
  /// The word between two authors in a citation.
  std::string_view conj;
  /// Entry templates: "⟦ ⟧" enclose optional pieces, "{name}" are values.
  /// `article` serves sources with a journal, `book` every other.
  std::string_view book;
  std::string_view article;
  /// The default title of a bibliography.
  std::string_view heading;
  /// From this many authors on a citation names only the first (below 3
  /// counts as 2).
  uint32_t et_al_from = 3;
  BibOrder order = BibOrder::Author;
};

/// The twelve built-in styles; the first is the fallback.
std::span<const CiteStyle> styles();

/// The style with this name: the name trimmed and compared ignoring ASCII
/// case, else the longest alias that begins the name's key (its ASCII
/// letters and digits, lowered, a final "xsl" dropped), the later of two
/// equally long ones; nothing when no alias fits.
const CiteStyle* find_style(std::string_view name);
/// find_style, else the first row.
const CiteStyle& style_or_first(std::string_view name);

/// One author: last name and given names.
struct Author {
  std::string last;
  std::string first;

  friend bool operator==(const Author&, const Author&) = default;
};

/// The authors of a source's author text: names separated by ";", each
/// "Last, First" or "First ... Last"; empty names are dropped.
std::vector<Author> authors(std::string_view text);
/// The first character of each word of the given names, unchanged, joined
/// by ". " with a final "." (with dots) or by " ".
std::string initials(std::string_view given, bool dots);
/// One name in a name format code (see NameRules).
std::string name(uint8_t code, std::string_view last, std::string_view first);
/// The names part of a bibliography entry.
std::string name_list(const NameRules& rules, const std::vector<Author>& list);
/// The sort key of the author order: the first author's last name, else
/// the title, lower-cased.
std::string author_key(const doc::Source& source);

// ---------------------------------------------------------------- text

/// The citation text of a source in a style (found by name, else the
/// first), with its number in the bibliography order and its pages.
std::string cite(const doc::Source& source, std::string_view style, uint64_t number, std::string_view pages);
/// The bibliography entry of a source.
std::string entry(const doc::Source& source, std::string_view style, uint64_t number);
/// Appends `text`, dropping its leading "." when `out` already ends with one.
void push_text(std::string& out, std::string_view text);
/// The type code of a source in a GB/T 7714 entry ("M", "J/OL", "EB/OL").
std::string type_code(const doc::Source& source);

/// What a citation field names.
struct CitationRef {
  std::string tag;
  std::string pages;

  friend bool operator==(const CitationRef&, const CitationRef&) = default;
};
/// The tag and pages of a citation field's instruction: its first word is
/// exactly "CITATION" and a second word, the tag, follows; the pages stand
/// between the first "\p" and the next. Nothing for any other instruction.
std::optional<CitationRef> citation_ref(std::string_view instr);
/// The citation instruction of a tag and pages.
std::string citation_instr(std::string_view tag, std::string_view pages);

/// The indexes into the document's sources in bibliography order: with no
/// citation in the body, every source; otherwise the cited ones, in the
/// order of first citation (Cited) or sorted stably by author or title.
std::vector<size_t> bib_order(const doc::Document& document, BibOrder order);

// ------------------------------------------------------ generated lists

/// One entry of a generated list.
struct Entry {
  std::string text;
  /// Hanging indents (36 pt).
  bool hanging = false;

  friend bool operator==(const Entry&, const Entry&) = default;
};

/// Rebuilds every generated list of the top-level body paragraphs and
/// adds the "ListEntry" style when missing; marks the session changed.
[[nodiscard]] CmdResult<void> update_generated(Session& session);
/// Adds the "ListEntry" style of generated entries when the document has
/// none; whether it did.
bool ensure_entry_style(doc::Document& document);
/// Replaces the selection with a list paragraph (the title as a heading,
/// then the field) and updates every list. Fails with "lists go in the
/// main text" outside the body or in a table.
[[nodiscard]] CmdResult<void> generated_list(Session& session, std::string_view instr, std::string_view title);
/// Recomputes the result of every citation field of the body whose tag
/// names a source.
[[nodiscard]] CmdResult<void> refresh_citations(Session& session);
/// refresh_citations, then update_generated.
[[nodiscard]] CmdResult<void> update_citations(Session& session);
/// The entries of the bibliography, table of captions or table of
/// authorities that the instruction names.
std::vector<Entry> entries_for(Session& session, std::string_view instr);

// ----------------------------------------------------- cross-references

/// A place a cross-reference can point to: its text and where it starts.
using Target = std::pair<std::string, doc::Pos>;
/// The targets of a kind: "bookmark", "figure", "table", "equation", and
/// headings for anything else.
std::vector<Target> ref_targets(const doc::Document& document, std::string_view kind);

/// The reference bookmark of a target paragraph, and where a new one's end
/// was put (nothing when an existing bookmark was reused).
struct RefBookmark {
  std::string name;
  std::optional<uint64_t> cut;
};
/// Finds or puts the "_Ref" bookmark around the paragraph at `target`: up
/// to its first ":" for a number reference, else to its end.
[[nodiscard]] CmdResult<RefBookmark> ref_bookmark(doc::Document& document, const doc::Pos& target, bool number);
/// The page number shown on the page of a position; 1 when it is not laid
/// out.
uint32_t page_of(Session& session, const doc::Pos& pos);

// ------------------------------------------------------------ handlers

[[nodiscard]] CmdResult<json::Value> sources(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> citation(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> cross_ref(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::citations
