#pragma once
// What the JSON document file leaves out of a document: the bytes of the
// picture store, the package parts kept for writing back, and the markup
// that pictures and graphics keep from a DOCX file (Embedded). The file
// format stays as it is; a save to it counts these so that it can tell the
// user what was not written instead of dropping it silently.

#include <cstddef>

namespace brivel::doc {

class Document;

struct DocumentFileGaps {
  /// Pictures in the picture store.
  size_t pictures = 0;
  /// Package parts kept for writing back.
  size_t kept_parts = 0;
  /// Pictures and graphics (group members included, in every story) that
  /// hold markup kept from a DOCX file.
  size_t kept_objects = 0;

  /// Nothing would be left out.
  bool empty() const { return pictures == 0 && kept_parts == 0 && kept_objects == 0; }
  friend bool operator==(const DocumentFileGaps&, const DocumentFileGaps&) = default;
};

DocumentFileGaps document_file_gaps(const Document& doc);

}  // namespace brivel::doc
