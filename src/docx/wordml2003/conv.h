#pragma once
// Conv: the state of one Word 2003 conversion, shared by the package
// assembly, the element rewriting and the pictures.

#include "docx/wordml2003/wordml2003.h"
#include "docx/write/rels.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brivel::docx::wordml2003 {

// Part numbers of the relationship collectors.
inline constexpr size_t PART_MAIN = 0;
inline constexpr size_t PART_FOOTNOTES = 1;
inline constexpr size_t PART_ENDNOTES = 2;
inline constexpr size_t PART_COMMENTS = 3;
inline constexpr size_t PART_FIRST_HEADER = 4;

struct Conv {
  /// One collector per part that can own relationships, by part number.
  std::vector<write::PartRels> rels = std::vector<write::PartRels>(4);
  std::vector<Node> footnotes;
  std::vector<Node> endnotes;
  std::vector<Node> comments;
  /// Headers and footers in the order met, with their file names.
  std::vector<std::pair<std::string, El>> headers;
  /// A picture's name to its target under "word/".
  std::map<std::string, std::string, std::less<>> media;
  PartMap parts;
  int64_t next_note = 1;
  /// Headers and footers made.
  uint32_t stories = 0;
  /// Headers and footers left out past MAX_STORIES.
  uint64_t stories_left_out = 0;
  /// Places where the parser cut content past the XML depth limit.
  uint64_t cut = 0;

  /// Stores an XML part: the declaration line and the element.
  void put(const std::string& name, const El& el);
  /// Stores the relationships part of "word/{file}" when its collector holds any.
  void put_rels(std::string_view file, size_t part);

  /// The children of an element, each element child rewritten.
  std::vector<Node> kids(const El& el, size_t part, uint32_t depth);
  /// One element rewritten: zero, one or several nodes.
  std::vector<Node> node(const El& el, size_t part, uint32_t depth);
  El hyperlink(const El& el, size_t part, uint32_t depth);
  El section(const El& el, size_t part, uint32_t depth);
  std::vector<Node> annotation(const El& el, size_t part, uint32_t depth);
  /// Gives a `v:imagedata` that names a stored picture its relationship.
  void link_picture(const El& source, El& out, size_t part);

  /// Decodes every embedded picture into a media part.
  [[nodiscard]] std::expected<void, DocxError> collect_media(const El& el, uint32_t depth, uint64_t& picture_bytes);

 private:
  std::vector<Node> note(const El& el, size_t part, uint32_t depth);
};

}  // namespace brivel::docx::wordml2003
