#pragma once
// Parsing a whole XML part into an El tree.
//
// UTF-16 input (by its byte-order mark) is decoded first, a UTF-8 byte-order
// mark is skipped, and an encoding named in the XML declaration is never
// consulted. Names are normalised through the namespace tables (NsScope);
// character data between two tags, with its references and CDATA sections,
// becomes one text node. Parsing stops as soon as the root element closes.
// Open elements at the end of the input are closed. Elements nested past
// MAX_OPEN_ELEMENTS are cut (see below), never followed.

#include "docx/error.h"
#include "docx/uris.h"
#include "docx/xml/element.h"
#include "docx/xml/flat.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::docx::xml {

/// More elements than this (start and empty tags counted) fail with
/// DocxError::Limit "too many XML elements".
inline constexpr size_t MAX_ELEMENTS = 8'000'000;
/// An element that would open while this many elements are open is not
/// read, nor anything inside it: an empty element named CUT_ELEMENT stands
/// in its place (a name no document can hold, so readers that look for it
/// know content was cut there, and all others pass it over).
inline constexpr size_t MAX_OPEN_ELEMENTS = 256;
inline constexpr std::string_view CUT_ELEMENT = "#cut";

/// How many elements the parses of the calling thread have cut at the
/// nesting limit so far: a reader compares it before and after a part to
/// learn whether the part lost anything.
uint64_t cuts_in_this_thread();

/// What a parse read past that a strict reader would refuse and that
/// costs or passes over something, so that the reader can say it: the
/// tree is built all the same.
struct Leniency {
  /// The input ended with elements open (cut short between elements, in
  /// text, or inside a tag, which then counts as the end): whatever stood
  /// after the cut is not there.
  bool cut = false;
  /// The innermost element open at the cut, by its normalised name.
  std::string open_element;
  /// Where the cut is: " at line {}, column {}".
  std::string cut_place;
  /// A document type declaration was passed over (its entities are never
  /// expanded).
  bool doctype = false;
  /// References to entities XML does not define (those a document type
  /// declares, or none), each read as nothing.
  size_t unknown_entities = 0;
  /// Attributes whose prefix the part does not declare, read by their local
  /// name alone: "element attribute" by normalised names ("v:rect b"), each
  /// once, the first MAX_UNDECLARED of them. Nothing is lost where the
  /// reader reads the attribute; markup kept to be written again would
  /// change, so keeping it says so.
  std::vector<std::string> undeclared_attributes;
  static constexpr size_t MAX_UNDECLARED = 16;

  bool any() const { return cut || doctype || unknown_entities > 0; }
  /// The cut as a fault: "the part ends with the element w:t open at line
  /// 3, column 12".
  std::string cut_fault() const;
};

/// The root element of `bytes`, with `extra` (prefix, URI) pairs consulted
/// before the built-in namespace tables. Fails with DocxError::Limit or
/// DocxError::Xml; never returns a partial tree.
[[nodiscard]] std::expected<El, DocxError> parse_ns(std::string_view bytes, std::span<const uri::NsPair> extra);

/// `parse_ns`, noting what it read past in `noted`.
[[nodiscard]] std::expected<El, DocxError> parse_noting(std::string_view bytes, Leniency& noted,
                                                        std::span<const uri::NsPair> extra = {});

namespace detail {
/// `parse_ns` with another element limit, so tests can reach it cheaply.
[[nodiscard]] std::expected<El, DocxError> parse_ns_limited(std::string_view bytes,
                                                            std::span<const uri::NsPair> extra, size_t max_elements);
}  // namespace detail

/// A part read piece by piece, so that its whole tree is never held: the
/// root's start tag first, then each child of the root, and each child of
/// the root's first child named `container` in its place, as soon as it
/// closes. Text directly inside the root or the container is dropped. The
/// limits and the lenient structure are those of `parse_ns`; an error ends
/// the reading.
class SplitParser {
 public:
  /// An element of the part and whether it stood in the container (else in the root).
  struct Piece {
    /// The element as a tree (built by `next`, or by `tree` after `next_flat`).
    El el;
    /// The element as items.
    Flat flat;
    bool in_container = false;
  };

  /// `bytes` must outlive the parser.
  SplitParser(std::string_view bytes, std::span<const uri::NsPair> extra, std::string_view container,
              size_t max_elements = MAX_ELEMENTS);
  SplitParser(const SplitParser&) = delete;
  SplitParser& operator=(const SplitParser&) = delete;
  ~SplitParser();

  /// The root element without children; reads up to its start tag. Fails
  /// with DocxError::Xml or DocxError::Limit.
  [[nodiscard]] std::expected<El, DocxError> root();
  /// The next piece, null once the root has closed or the input ended. It
  /// stays valid until the next call, which builds the next piece in its
  /// storage (the caller may move the element out). Fails with
  /// DocxError::Xml or DocxError::Limit.
  [[nodiscard]] std::expected<Piece*, DocxError> next();
  /// As `next`, without building the piece's tree: only its items are
  /// there until `tree` is called.
  [[nodiscard]] std::expected<Piece*, DocxError> next_flat();
  /// The tree of the piece `next_flat` gave last, built on the first call
  /// (and valid as long as the piece).
  El& tree();
  /// What the parse has read past so far (all of it once the part ended).
  const Leniency& leniency() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

/// `parse_ns` without extra pairs.
[[nodiscard]] inline std::expected<El, DocxError> parse(std::string_view bytes) { return parse_ns(bytes, {}); }
[[nodiscard]] inline std::expected<El, DocxError> parse(std::span<const uint8_t> bytes) {
  return parse_ns(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), {});
}

}  // namespace brivel::docx::xml
