#pragma once
// The kinds of part a Word package holds, one row each: the relationship
// type that names the part, its content type, the name the writer gives it
// where that name is fixed, and what a document goes without when the part
// is missing. The writer, the reader's messages, the Word 2003 conversion
// and Flat OPC all take these from here.
//
// Also the content type a part takes when "[Content_Types].xml" does not
// name it: a part written again must carry the type readers expect of it,
// also when the package it came from lost its content-types part or holds
// a cut one.

#include <span>
#include <string>
#include <string_view>

namespace brivel::docx {
struct ContentTypes;
}

namespace brivel::docx::package {

/// One kind of part.
struct PartKind {
  /// The last segment of the relationship type ("styles"): readers match
  /// types by it, so Strict and transitional types are one kind.
  std::string_view word;
  /// The relationship type the writer writes.
  std::string_view rel_type;
  /// The part's content type; empty where its extension decides (a picture).
  std::string_view content_type;
  /// Whether the relationship alone tells the content type of a part it
  /// names (a custom XML item may be of any XML type, so its package's
  /// types decide).
  bool implies_type = true;
  /// The part's name where the writer fixes it ("word/styles.xml"); empty
  /// when the writer names such parts itself (headers) or writes none.
  std::string_view fixed_name;
  /// What the document goes without when the part is missing ("styles not
  /// read: text keeps its direct formatting"); empty when that is said
  /// elsewhere or nothing is lost.
  std::string_view lost;
};

/// The kinds the writer writes, by name.
enum class Kind : unsigned char {
  MainDocument,
  Styles,
  Numbering,
  Settings,
  Theme,
  Footnotes,
  Endnotes,
  Comments,
  CommentsExtended,
  Header,
  Footer,
  CustomXml,
  CustomXmlProps,
  CoreProperties,
  ExtendedProperties,
  CustomProperties,
  VbaProject,
};

/// The row of a kind the writer writes.
const PartKind& part_kind(Kind kind);
/// Every row.
std::span<const PartKind> part_kinds();
/// The row whose relationship type is `rel_type` (by its last segment);
/// null for a type no row holds.
const PartKind* kind_of(std::string_view rel_type);
/// The target of the relationship from `source` to a kind with a fixed
/// name ("styles.xml" from "word/document.xml"; from the package, "" as
/// `source`, the name itself).
std::string fixed_target(Kind kind, std::string_view source = "word/document.xml");

/// The content type of a picture with the file extension `ext` (any
/// case); empty when the extension names no picture type known here.
std::string_view picture_content_type(std::string_view ext);

/// The content type that a relationship of type `rel_type` implies for its
/// target, or, when the type says nothing certain, the one the part name's
/// extension implies; empty when neither does.
std::string_view implied_content_type(std::string_view rel_type, std::string_view part_name);

/// The type a kept part is written with: the content-types part's Override
/// for it; else what its relationship implies; else the Default of its
/// extension; else what its extension implies; else
/// "application/octet-stream". An Override or Default of
/// "application/octet-stream" counts as none.
std::string kept_content_type(const ContentTypes& types, std::string_view rel_type, std::string_view part_name);

}  // namespace brivel::docx::package
