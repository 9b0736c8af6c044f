#pragma once
// Embedded: the markup of an object kept from a DOCX story part (its XML as
// read, written out as a standalone text whose start tag declares the
// namespaces it uses) and copies of the relationships that the markup
// refers to, so that the DOCX writer can write the object back unchanged.
// Pictures and graphics hold it shared.
//
// Only the DOCX reader makes it and only the DOCX writer reads it; the
// package parts that its internal relationships point to are kept in the
// document's kept parts. It has no JSON form: a document written to the
// JSON document file and read back has none (see `unsaved_in_document_file`
// in doc/graphics/graphic.h for how a save reports that).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brivel::doc {

/// One relationship copied from the source part.
struct EmbeddedRef {
  /// The id the markup uses.
  std::string rel_id;
  /// The relationship type URI.
  std::string rel_type;
  std::string rel_target;
  /// The target lies outside the package.
  bool external = false;

  friend bool operator==(const EmbeddedRef&, const EmbeddedRef&) = default;
};

struct Embedded {
  /// A markup longer than this is not kept.
  static constexpr size_t MAX_XML = 1'048'576;

  /// UTF-8 XML text.
  std::string xml;
  /// In the order the reader collected them.
  std::vector<EmbeddedRef> rels;
  /// Prints of the object's parts as they were when the markup was read;
  /// the writer writes a part whose print has changed from the model
  /// rather than from the markup. Empty: none taken.
  std::vector<uint64_t> prints = {};

  /// Byte-wise markup, relationships and prints in order.
  friend bool operator==(const Embedded&, const Embedded&) = default;
};

}  // namespace brivel::doc
