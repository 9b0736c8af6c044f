#pragma once
// The RTF writer: a document as 7-bit RTF 1.x, printed from its flow.
//
// The body is written first into a buffer of its own while the fonts,
// colours and list definitions it uses are collected; then the header
// (font, colour and style tables, lists, information group, page setup)
// is written and the body appended, so the tables hold exactly what the
// body uses. Every character outside printable ASCII is a `\u` word with
// a "?" fallback. Pictures are written as PNG or JPEG (others re-encoded
// as PNG), tables as RTF rows with single borders on every cell, tables
// in cells as nested tables (\itap, \nestcell, \nestrow).

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::rtf {

/// Pictures in other formats than PNG and JPEG are decoded within these
/// limits before they are written again as PNG; larger ones are left out.
inline constexpr uint32_t MAX_REENCODED_SIDE = 16'384;
inline constexpr uint64_t MAX_REENCODED_BYTES = 256ull << 20;

/// The document as RTF text (ASCII only). Never fails: a picture that
/// cannot be written is left out (see left_out).
std::string export_doc(const doc::Document& document);
/// The flow as RTF, with `default_font` as font 0 and the page size and
/// margins of `page`.
std::string export_flow(const model::Flow& flow, std::string_view default_font, const doc::SectionProps& page);

/// What export_doc leaves out beyond what every text format does, for the
/// user: pictures it cannot write and drawings known only by their
/// description. Empty when nothing.
std::vector<std::string> left_out(const doc::Document& document);

/// The text escaped for RTF: braces and backslashes after a backslash,
/// tabs, line and page breaks as words, other control characters dropped,
/// everything beyond printable ASCII as `\u` words with a "?" fallback.
std::string esc(std::string_view text);

}  // namespace brivel::formats::rtf
