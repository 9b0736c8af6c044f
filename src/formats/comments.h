#pragma once
// The comment list that text exports end with when the markup is printed.
//
// HTML, Markdown and plain text have no place for review comments, so with
// the markup asked for, the document's comments follow the exported
// content as a numbered list: each entry names its author, quotes the
// passage of the body it is anchored to, gives its text and lists the
// replies of its thread. Comments anchored in the body come first, in the
// order of their first start marker, then the others by id. Every
// collection is bounded: 64 ranges open at once, quotes of 200 characters
// (then "…"), threads walked 64 steps up, 200 replies, 5,000 entries.

#include "doc/fwd.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::formats::comments {

/// One entry of the list.
struct Note {
  /// The author, "Author" when blank.
  std::string author;
  /// The commented passage, white space collapsed, at most 200 characters
  /// and "…"; empty when the comment marks no passage of the body.
  std::string quote;
  /// The comment's own text, white space collapsed.
  std::string text;
  /// (author, text) of the answers in the thread, by ascending id.
  std::vector<std::pair<std::string, std::string>> replies;

  friend bool operator==(const Note&, const Note&) = default;
};

inline constexpr size_t MAX_OPEN = 64;
inline constexpr size_t MAX_QUOTE = 200;
inline constexpr uint32_t MAX_THREAD_STEPS = 64;
inline constexpr size_t MAX_REPLIES = 200;
inline constexpr size_t MAX_NOTES = 5000;

/// The entries of the document's comments; empty when it has none.
std::vector<Note> notes(const doc::Document& document);

/// `bytes` with the comment list added in the form of the (normalised)
/// extension: "md"/"markdown", "htm"/"html"/"xhtml" (only when the bytes
/// are valid UTF-8) or "txt"/"text"; unchanged for other extensions or a
/// document without comments.
std::vector<uint8_t> append(std::vector<uint8_t> bytes, std::string_view extension, const doc::Document& document);

/// Whether `append` has a form for the (normalised) extension.
bool has_list_form(std::string_view extension);

/// The author trimmed of white space, or "Author" when nothing is left.
std::string author(std::string_view author);

/// The plain text of the comment part `part`, white space collapsed; empty
/// when there is no such part.
std::string text_of(const doc::Document& document, uint32_t part);

}  // namespace brivel::formats::comments
