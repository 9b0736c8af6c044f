#pragma once
// flat: Word documents as one XML file.
//
// How this works. Two kinds of file are read. A Flat OPC file is a
// `pkg:package` element holding every part of a package in turn, XML parts
// inline and binary parts as Base64; `unpack` walks it event by event with
// the pull parser, cutting each inline part out of the input verbatim (the
// namespace declarations in scope moved onto its root) and decoding the
// Base64 ones, under the same limits as a ZIP package. A Word 2003 XML file
// (root `w:wordDocument`) goes to the converter (docx/wordml2003), which
// builds the parts of an ordinary package. Either way `read_xml` hands the
// package to the DOCX reader. `write` goes the other way: the parts the
// package writer makes, as one Flat OPC file; XML parts go inline only when
// they stand as one well-formed element, so that no part can close the
// element that holds it and smuggle in parts of its own.

#include "docx/docx.h"
#include "docx/error.h"
#include "docx/package/package.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace brivel::doc {
class Document;
}

namespace brivel::docx::write {
struct WriteReport;
}

namespace brivel::docx {

/// Reads a Word XML file (Flat OPC or Word 2003 XML) into a document. Fails
/// with DocxError::Limit above 1 GiB of input, DocxError::NotWordXml for a
/// file of neither kind, or the error of the step that failed. What the
/// read passed over is added to `report` when one is given.
[[nodiscard]] std::expected<doc::Document, DocxError> read_xml(std::span<const uint8_t> bytes,
                                                               ReadReport* report = nullptr);

namespace flat {

/// The Flat OPC namespace.
inline constexpr std::string_view NS_PKG = "http://schemas.microsoft.com/office/2006/xmlPackage";
/// The namespace of Word 2003 XML documents.
inline constexpr std::string_view NS_WORDML_2003 = "http://schemas.microsoft.com/office/word/2003/wordml";

/// The most bytes of input `read_xml` takes.
inline constexpr uint64_t MAX_INPUT_BYTES = 1ull << 30;
/// The most parts of a Flat OPC file (the limit of ZIP packages).
inline constexpr size_t MAX_PARTS = package::MAX_ENTRIES;
/// The most Base64 characters of one part: the Base64 length of the largest part.
inline constexpr size_t MAX_BASE64_CHARS = 357'913'944;
/// The most events looked at while searching for the root element.
inline constexpr size_t MAX_SNIFF_EVENTS = 10'000;
/// The most namespace declarations of one element carried onto inline parts.
inline constexpr size_t MAX_SCOPE_DECLS = 256;

enum class XmlKind : uint8_t { FlatOpc, Word2003, Neither };

/// Which kind of Word XML file `bytes` is, by its root element.
XmlKind sniff_xml(std::span<const uint8_t> bytes);

/// The package a Flat OPC file holds; "[Content_Types].xml" is made from the
/// parts' content types when the file has none. Fails with DocxError::Xml
/// (malformed XML, Base64 that is not UTF-8 or does not decode),
/// DocxError::NotWord (another root, no parts) or DocxError::Limit.
[[nodiscard]] std::expected<Package, DocxError> unpack(std::span<const uint8_t> bytes);

/// The document as a Flat OPC file (UTF-8), built from the parts of a plain
/// Word package; fails only when the package writer fails. What the package
/// writer left out is added to `report`.
[[nodiscard]] std::expected<std::string, DocxError> write(const doc::Document& doc,
                                                          write::WriteReport* report = nullptr);

/// Whether the bytes of a part of this content type may be written inline:
/// the text to write (declaration, byte-order mark and leading white space
/// removed) when they form one well-formed element with nothing but white
/// space after it; nothing otherwise.
std::optional<std::string_view> inline_text(std::span<const uint8_t> bytes, std::string_view content_type);

}  // namespace flat
}  // namespace brivel::docx
