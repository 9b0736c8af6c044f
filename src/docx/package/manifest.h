#pragma once
// EmbeddedManifest: the part names, content types and relationships of a kept
// object tree, as a line-oriented text carried in the document's kept parts.
//
//   P <tab> part name <tab> content type
//   R <tab> source part <tab> Id <tab> Type <tab> Target <tab> E|I
//
// Writing leaves out records whose fields are empty or hold a tab, line feed
// or carriage return; parsing never fails and ignores what it cannot use.

#include "docx/package/package.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx {

struct EmbeddedPart {
  std::string content_type;
  /// Relationships in the order they were added.
  std::vector<Rel> rels;
  friend bool operator==(const EmbeddedPart&, const EmbeddedPart&) = default;
};

struct EmbeddedManifest {
  /// Parsing keeps at most this many parts ...
  static constexpr size_t MAX_PARTS = 4'096;
  /// ... and at most this many relationships per part.
  static constexpr size_t MAX_RELS_PER_PART = 1'024;

  /// Part name to part, in byte-wise order of the names.
  std::map<std::string, EmbeddedPart, std::less<>> parts;

  /// The text form; empty for an empty manifest.
  std::vector<uint8_t> to_bytes() const;
  /// Reads the text form (invalid UTF-8 replaced, CR LF accepted).
  static EmbeddedManifest parse(std::span<const uint8_t> bytes);

  friend bool operator==(const EmbeddedManifest&, const EmbeddedManifest&) = default;
};

namespace package {
/// Whether a text may stand in a manifest field: not empty, no tab, line
/// feed or carriage return.
bool manifest_field_ok(std::string_view text);
}  // namespace package

}  // namespace brivel::docx
