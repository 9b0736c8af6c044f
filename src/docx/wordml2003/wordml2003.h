#pragma once
// wordml2003: Word 2003 XML documents turned into the parts of an ordinary
// Word package, which the DOCX reader then reads like any other.
//
// How this works. The file is parsed whole into an El tree, with the Word
// 2003 namespace under the prefix "w" and its auxiliary-hint and annotation
// namespaces under "wx" and "aml". The conversion is a tree rewrite, not a
// reading into the model: pictures are decoded first into media parts
// (pictures.cpp); the body, styles and lists are then rewritten element by
// element (rewrite.cpp), renaming most and rebuilding the constructs whose
// structure differs (number formats, list references, hyperlinks, sections
// with their headers and footers, inline notes, annotations); the package
// is assembled last (convert.cpp) with its relationships and content
// types. Markup with no counterpart is dropped without a message; an
// invalid picture is skipped with a warning "wordml2003: ..." under the
// target "brivel_docx::wordml2003".

#include "docx/error.h"
#include "docx/xml/element.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::wordml2003 {

/// The logging target of the conversion's warnings.
inline constexpr std::string_view LOG_TARGET = "brivel_docx::wordml2003";

inline constexpr std::string_view NS_WORDML = "http://schemas.microsoft.com/office/word/2003/wordml";
inline constexpr std::string_view NS_AUX_HINT = "http://schemas.microsoft.com/office/word/2003/auxHint";
inline constexpr std::string_view NS_AML = "http://schemas.microsoft.com/aml/2001/core";

/// Levels below which the rewrite and the picture search stop.
inline constexpr uint32_t MAX_DEPTH = 256;
/// Headers and footers made at most (each is a part of its own). Notes and
/// comments have no count of their own: each kind goes into one part, so
/// they take memory in step with the file, and the DOCX reader's budget
/// for stories bounds what they become.
inline constexpr uint32_t MAX_STORIES = 50'000;
/// Distinct pictures stored at most.
inline constexpr size_t MAX_PICTURES = 4'096;
/// The most Base64 characters of one picture (white space removed).
inline constexpr size_t MAX_PICTURE_BASE64 = 357'913'943;
/// The most decoded bytes of all pictures together.
inline constexpr uint64_t MAX_PICTURE_BYTES = 512ull << 20;

/// Part name to bytes, names in ascending byte order.
using PartMap = std::map<std::string, std::vector<uint8_t>, std::less<>>;

/// The parts of the package the document converts to. Fails with the
/// parser's DocxError::Xml or DocxError::Limit, DocxError::NotWord ("root
/// element is ...") for another root, or DocxError::Limit for pictures past
/// their limits. No partial package is returned.
[[nodiscard]] std::expected<PartMap, DocxError> convert(std::span<const uint8_t> bytes);
/// The same; what the conversion had to leave out is added to `warnings`
/// ("wordml2003: ...").
[[nodiscard]] std::expected<PartMap, DocxError> convert(std::span<const uint8_t> bytes,
                                                        std::vector<std::string>& warnings);

/// Whether a name is kept by its prefix (a name without one always is).
bool keep(std::string_view name);
/// The modern spelling of a name: a few fixed renames, else "w:" names lose
/// their hyphens, each letter after one upper-cased.
std::string rename(std::string_view name);
/// The element's attributes that `keep` accepts, renamed, in order.
std::vector<Attr> attrs(const El& el);
/// An element with the single attribute "w:val".
El val_el(std::string_view name, std::string_view value);
/// A list reference (`w:listPr`'s children) as `w:numPr`.
El list_pr(const El& list_pr);
/// The `w:numFmt` value of a `w:nfc` value.
std::string_view number_format(std::optional<std::string_view> nfc);
/// The extension a picture is stored with: by its signature, else by its
/// name, else "bin".
std::string picture_ext(std::span<const uint8_t> bytes, std::string_view name);

}  // namespace brivel::docx::wordml2003
