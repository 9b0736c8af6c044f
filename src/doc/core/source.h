#pragma once
// Source: one entry of the document's bibliography, which citations name by
// its tag. Every field is text, the empty text meaning "not given"; nothing
// is parsed or checked (a year is text, not a number), and tags are not
// made unique here.

#include <string>

#include "json/fwd.h"

namespace brivel::doc {

struct Source {
  /// The identifier that citations refer to.
  std::string tag;
  /// The type of source, a short lower-case word ("book", "article", ...).
  std::string kind;
  /// The authors, several separated by ";".
  std::string author;
  std::string title;
  std::string year;
  std::string publisher;
  std::string city;
  std::string journal;
  std::string volume;
  std::string pages;
  std::string url;
  /// The editors, several separated by ";".
  std::string editor;
  std::string edition;
  std::string issue;
  std::string month;
  std::string day;
  /// When the source was accessed.
  std::string accessed;
  std::string doi;

  friend bool operator==(const Source&, const Source&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Source)
