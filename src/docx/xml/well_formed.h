#pragma once
// A strict test of whether bytes are a well-formed XML document.
//
// The tree parser is lenient on purpose (it closes what a cut part leaves
// open, skips malformed attributes, replaces bad UTF-8 in values), so a part
// it reads may still be one that no other program accepts. A part carried
// byte for byte into a file we write must pass this test instead: one root
// element, every element closed by an end tag of its name, attributes quoted
// and unique, references that resolve, only characters
// XML may hold, in UTF-8 or in UTF-16 after its byte-order mark, an XML
// declaration exactly as XML allows it, no document type declaration (a
// package part may not hold one), and every prefix declared where it is used.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::docx::xml {

/// Nothing when `bytes` are a well-formed XML document;
/// otherwise the first fault, ending "at line {}, column {}" where it is
/// known ("unclosed element w:p at line 3, column 12").
std::optional<std::string> well_formed_error(std::span<const uint8_t> bytes);

/// The same test for a piece of markup kept from a part and written into
/// one again (one or more elements with text between them): nothing when it
/// is well-formed, else the first fault without its place. Its prefixes are
/// not checked: the part it goes into declares them.
std::optional<std::string> markup_error(std::string_view markup);

/// Whether a part is XML by its content type ("...xml", "...+xml") or, when
/// the type is empty or a generic binary type, by its name ending ".xml" or
/// ".rels".
bool is_xml_part(std::string_view name, std::string_view content_type);

}  // namespace brivel::docx::xml
