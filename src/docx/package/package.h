#pragma once
// Package: an OPC package (a DOCX, DOCM, DOTX or DOTM file) opened from its
// ZIP bytes into a map of part names to bytes, with its relationships and
// content types read on demand.
//
// How this works: `Package::open` reads the archive once and decompresses
// every part under three limits (entries, bytes per part, bytes in all),
// refusing a bomb by its budget rather than by running out of memory: too
// many entries or bytes in all refuse the file, while one part past its
// limit is only left out unread (the reader refuses the file when that part
// is the main document, and says what is lost otherwise). Part
// names are the entry names without leading "/", checked against the
// part-name rules (`package::part_name_ok`); an entry that breaks them is
// skipped with a warning, so no later step can be led outside the package
// by a name. Relationship targets are resolved against the source part's
// folder and never climb above the package root.

#include "docx/error.h"
#include "docx/xml/element.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::docx {

namespace xml {
struct Leniency;
}

namespace package {
/// More entries than this in the archive's directory (directories included) fail.
inline constexpr size_t MAX_ENTRIES = 20'000;
/// The most bytes one part may declare or decompress to.
inline constexpr uint64_t MAX_PART_BYTES = 256ull << 20;
/// The most decompressed bytes all kept parts may hold together.
inline constexpr uint64_t MAX_PACKAGE_BYTES = 512ull << 20;
/// The room a part's buffer starts with at most, whatever it declares.
inline constexpr uint64_t INITIAL_PART_BUFFER = 16ull << 20;

/// The bytes of one part, read or to be written, never changed once made.
/// They are shared rather than copied: a part read from a file can become
/// a picture of the document, and a picture of the document a part to
/// write, each holding the same buffer (the document's picture store uses
/// the same shared type).
class PartBytes {
 public:
  using Shared = std::shared_ptr<const std::vector<uint8_t>>;

  PartBytes() = default;
  /// Takes the bytes over without copying them.
  PartBytes(std::vector<uint8_t> bytes)  // NOLINT: owned bytes convert
      : m_bytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}
  /// Shares a buffer; none reads as no bytes.
  PartBytes(Shared bytes) : m_bytes(std::move(bytes)) {}  // NOLINT: shared bytes convert

  const uint8_t* data() const { return m_bytes ? m_bytes->data() : nullptr; }
  size_t size() const { return m_bytes ? m_bytes->size() : 0; }
  bool empty() const { return size() == 0; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  std::span<const uint8_t> span() const { return {data(), size()}; }
  /// The buffer itself, for a holder that keeps it past this part; never
  /// null (no bytes give an empty buffer).
  Shared shared() const;

  /// Equal bytes.
  friend bool operator==(const PartBytes& a, const PartBytes& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  Shared m_bytes;
};
}  // namespace package

/// One relationship of a part.
struct Rel {
  std::string id;
  /// The relationship type URI ("" when absent).
  std::string rel_type;
  /// Internal: the resolved part name. External: the target text unchanged.
  std::string target;
  bool external = false;
  friend bool operator==(const Rel&, const Rel&) = default;
};

/// The relationships of one part, in document order.
struct Rels {
  std::vector<Rel> list;

  /// Appends a relationship and indexes its id (the first of an id wins).
  void add(Rel rel);
  /// The first relationship with exactly this id: through the index while
  /// the list holds just what `add` put there, else by searching the list.
  const Rel* by_id(std::string_view id) const;
  /// The first relationship whose type is `rel_type` (`package::rel_is`).
  const Rel* by_type(std::string_view rel_type) const;

 private:
  struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Id to the position of its first relationship, for the first
  // `m_indexed` relationships of the list.
  std::unordered_map<std::string, uint32_t, IdHash, std::equal_to<>> m_first;
  size_t m_indexed = 0;
};

class Package {
 public:
  /// Part name to bytes, ordered by byte-wise comparison of the names.
  std::map<std::string, package::PartBytes, std::less<>> parts;
  /// Part name to why its entry could not be read (bad compressed data, a
  /// checksum mismatch, ...): such a part is left out of `parts`, and a
  /// reader that needs it says it is damaged rather than missing.
  std::map<std::string, std::string, std::less<>> damaged;
  /// A part left out for its size: the size its entry declares, and
  /// whether it showed itself too large only while it was decompressed (it
  /// declared less than it holds).
  struct TooLarge {
    uint64_t declared = 0;
    bool by_decompressing = false;
  };
  /// Part name to why it is too large: such a part is left out of `parts`
  /// (its bytes never held), and a reader that needs it says so; only the
  /// main document too large refuses the file.
  std::map<std::string, TooLarge, std::less<>> too_large;
  /// What opening the package left out and the read must say ("docx:
  /// ..."): a Flat OPC part whose data does not decode, an entry whose name
  /// is damaged.
  std::vector<std::string> warnings;

  /// Reads a ZIP package. Fails with DocxError::Zip when the archive cannot
  /// be read, DocxError::Limit for too many entries or too many bytes in
  /// all; a single part past the part size limit is left out (`too_large`).
  [[nodiscard]] static std::expected<Package, DocxError> open(std::span<const uint8_t> bytes);

  /// The bytes of a part: by exact name (leading "/" ignored), else by the
  /// first name equal ignoring ASCII case.
  std::optional<std::span<const uint8_t>> get(std::string_view name) const;
  /// The same part as `get` finds, as its shared bytes; null when absent.
  const package::PartBytes* find(std::string_view name) const;
  /// Why a part that `get` does not find could not be read, when it is in
  /// the archive: DocxError::DamagedPart when damaged, DocxError::Limit
  /// ("part {} declares {} bytes", "part {} decompresses past the size
  /// limit") when too large; nothing when it is readable or absent.
  std::optional<DocxError> damage(std::string_view name) const;
  /// A part parsed as XML; nothing when absent; the error of `damage` when
  /// its entry could not be read, the parse error when it is not
  /// well-formed.
  /// What the parse read past (a cut, a document type declaration) goes
  /// into `noted` when one is given.
  [[nodiscard]] std::expected<std::optional<El>, DocxError> xml(std::string_view name,
                                                               xml::Leniency* noted = nullptr) const;
  /// The relationships of a part ("" for the package itself): none when it
  /// has no relationships part; the error of `xml` when that part is
  /// damaged or not well-formed.
  [[nodiscard]] std::expected<Rels, DocxError> read_rels(std::string_view source,
                                                         xml::Leniency* noted = nullptr) const;
  /// The relationships of a part as `read_rels` gives them. Never fails: an
  /// unreadable relationships part gives none, with a warning.
  Rels rels(std::string_view source) const;
};

/// The content types of a package's parts.
struct ContentTypes {
  /// Part name (no leading "/", ASCII-lowercased) to content type.
  std::map<std::string, std::string, std::less<>> overrides;
  /// Extension (ASCII-lowercased) to content type.
  std::map<std::string, std::string, std::less<>> defaults;

  /// Reads "[Content_Types].xml". Never fails: an unreadable part gives
  /// empty maps, with a warning.
  static ContentTypes read(const Package& package);
  /// The content type of a part: its override, else its extension's default.
  std::optional<std::string_view> of(std::string_view part_name) const;
};

namespace package {

/// A relationship target resolved against a folder into a part name: the
/// fragment dropped, "." and empty segments skipped, ".." never climbing
/// above the root, an absolute target taken from the root.
std::string resolve(std::string_view folder, std::string_view target);
/// Whether two relationship types name the same type: equal, or equal in
/// their last path segment (so Strict and transitional types match).
bool rel_is(std::string_view a, std::string_view b);
/// The target text of a relationship from part `from` to part `to`.
std::string relative(std::string_view from, std::string_view to);
/// The relationships part of a source part ("word/_rels/document.xml.rels";
/// "_rels/.rels" for the package).
std::string rels_part_name(std::string_view source);

/// A size as a person reads it: "260 MiB", "12 KiB", "300 bytes".
std::string size_text(uint64_t bytes);

/// Whether a part name (without leading "/") may be read or written: not
/// empty, no "\", no control characters, no empty, "." or ".." segments, no
/// percent-encoded "/", "\" or ".".
bool part_name_ok(std::string_view name);

/// One part to write: its name (no leading "/") and its bytes.
using Entry = std::pair<std::string, PartBytes>;

/// The parts as a ZIP archive, in list order: pictures (png, jpg, jpeg, gif,
/// webp) stored, everything else deflated at level 6, every entry dated
/// 1980-01-01 00:00. Fails with DocxError::Zip for a name that breaks the
/// part-name rules or occurs twice.
[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> zip_entries(std::span<const Entry> entries);

}  // namespace package
}  // namespace brivel::docx
