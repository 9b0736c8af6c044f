#pragma once
// The opaque kind of inline objects: foreign markup kept only to be written
// back, with the plain text it stands for.

#include <string>

namespace brivel::doc::obj {

struct Opaque {
  /// The dialect of `xml`: "docx" for WordprocessingML run content.
  std::string format;
  /// The markup, byte for byte.
  std::string xml;
  /// What the markup contributes to plain text and what layout shows.
  std::string text;

  friend bool operator==(const Opaque&, const Opaque&) = default;
};

}  // namespace brivel::doc::obj
