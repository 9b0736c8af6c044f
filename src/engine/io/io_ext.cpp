/*
 * Looks up a file extension in one constant table and runs the reader or writer found in its row.
 * Small adapters give the format libraries a common signature, turning each library's own failure
 * into a plain string and moving the result out. The open and save functions both go through find
 * and answer in two layers: an empty optional means the table has nothing to run for that
 * extension, while the expected inside it carries the result or a failure message. HTML read
 * together with its pictures has its own entry in the row, which open does not use.
 */
#include "engine/io/io_ext.h"

#include "engine/io/page_pdf.h"
#include "engine/io/page_png.h"

#include "doc/document/document.h"
#include "docbin/read.h"
#include "docx/docx.h"
#include "docx/flat/flat.h"
#include "engine/io/local_images.h"
#include "formats/formats.h"
#include "formats/html/html_reader.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace brivel::engine::io_ext {
namespace {

// --- the readers and writers built so far

[[nodiscard]] std::expected<doc::Document, std::string> read_word(std::span<const uint8_t> bytes) {
  // The Reader signature has no room for a password, so the package is read without one here; a
  // caller holding a password has to reach docx another way.
  auto read = docx::read_with_password(bytes, std::nullopt);
  if (!read) return std::unexpected(read.error().to_string());
  return std::move(*read);
}

[[nodiscard]] std::expected<doc::Document, std::string> read_doc(std::span<const uint8_t> bytes) {
  auto read = docbin::read(bytes);
  if (!read) return std::unexpected(read.error().to_string());
  return std::move(*read);
}

[[nodiscard]] std::expected<doc::Document, std::string> read_word_xml(std::span<const uint8_t> bytes) {
  auto read = docx::read_xml(bytes);
  if (!read) return std::unexpected(read.error().to_string());
  return std::move(*read);
}

[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> write_word_xml(const doc::Document& document,
                                                                              std::optional<bool>) {
  auto written = docx::flat::write(document);
  if (!written) return std::unexpected(written.error().to_string());
  // Copied element by element, because the table's writers return a byte vector. The markup flag
  // has no name above since it is not passed on.
  return std::vector<uint8_t>(written->begin(), written->end());
}

// The text formats answer through their own dispatch, by extension.
template <const std::string_view& EXT>
[[nodiscard]] std::expected<doc::Document, std::string> read_formats(std::span<const uint8_t> bytes) {
  // EXT is fixed by the table row, not taken from the file name: .htm and .xhtml files are
  // imported as "html", .markdown files as "md". The message is built here from EXT alone, so it
  // does not name the file.
  auto read = formats::import(EXT, bytes);
  if (!read) return std::unexpected(fmt::format("opening .{} files isn't supported yet", EXT));
  return std::move(*read);
}

template <const std::string_view& EXT>
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> write_formats(const doc::Document& document,
                                                                             std::optional<bool> markup) {
  // An unset markup counts as false.
  auto written = formats::export_with(EXT, document, formats::ExportOptions{markup.value_or(false)});
  if (!written) return std::unexpected(fmt::format("can't save as `.{}`", EXT));
  return std::move(*written);
}

// These are passed as template arguments by reference, so each has to be a named object with
// static storage; a string literal or a local variable would not compile. Each instantiation is
// then a plain function whose address fits the table's pointers.
constexpr std::string_view TXT = "txt";
constexpr std::string_view HTML = "html";
constexpr std::string_view ODT = "odt";
constexpr std::string_view LATEX = "tex";
constexpr std::string_view RTF = "rtf";
constexpr std::string_view MARKDOWN = "md";

// An HTML file opened from a path: its pictures load from its own folder
// (LocalImages keeps them there and within its limits); a picture that
// does not load leaves its alternative text, and the user hears how many.
[[nodiscard]] std::expected<doc::Document, std::string> read_html_beside(std::span<const uint8_t> bytes,
                                                                         io::LocalImages& images,
                                                                         std::vector<std::string>& notes) {
  formats::html::ReadReport report;
  // The loader is the caller's object, captured by reference, so the pictures of this read draw on
  // the budget and cache it already has.
  auto read = formats::html::read(
      bytes, [&images](std::string_view source) { return images.load(source); }, formats::html::ReadLimits{},
      &report);
  // Runs before the result is looked at, so the notes are appended even when the read failed; what
  // the vector already held stays in front.
  for (std::string& note : formats::html::report_notes(report)) notes.push_back(std::move(note));
  return read;
}

[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> write_png(const doc::Document& document,
                                                                         std::optional<bool> markup) {
  // Index 0 means that only the first page is saved: a ten-page document still gives one image.
  // The return type holds bytes alone, so warnings such as a reduced scale are dropped here.
  auto png = io::page_png(document, 0, io::PNG_SAVE_SCALE, markup.value_or(false));
  if (!png) return std::unexpected(std::move(png).error());
  return std::move(png->bytes);
}

// Only for callers of the table alone: io::save_bytes_opts asks pdf_bytes
// (and page_png) itself so that the export's warnings reach the save result.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> write_pdf(const doc::Document& document,
                                                                         std::optional<bool> markup) {
  auto written = io::pdf_bytes(document, markup.value_or(false));
  if (!written) return std::unexpected(std::move(written).error());
  return std::move(written->bytes);
}

// --- the table: one row per format

constexpr std::array<std::string_view, 2> DOC_EXTS = {"doc", "dot"};
// The rows keep spans into these arrays, not copies, so the arrays must live as long as the table.
// Entries must be lower case and without the dot, because find compares them exactly, and an
// extension listed in two rows would reach only the earlier one.
constexpr std::array<std::string_view, 1> XML_EXTS = {"xml"};
constexpr std::array<std::string_view, 4> WORD_EXTS = {"docx", "docm", "dotx", "dotm"};
constexpr std::array<std::string_view, 2> MARKDOWN_EXTS = {"md", "markdown"};
constexpr std::array<std::string_view, 2> TEXT_EXTS = {"txt", "text"};
constexpr std::array<std::string_view, 3> HTML_EXTS = {"htm", "html", "xhtml"};
constexpr std::array<std::string_view, 3> LATEX_EXTS = {"tex", "ltx", "latex"};
constexpr std::array<std::string_view, 1> RTF_EXTS = {"rtf"};
constexpr std::array<std::string_view, 1> ODT_EXTS = {"odt"};
constexpr std::array<std::string_view, 1> PNG_EXTS = {"png"};
constexpr std::array<std::string_view, 1> PDF_EXTS = {"pdf"};

// FIXME: each format's issue fills its reader and writer here: the binary
// Word reader, the Word package writer and the LaTeX reader.
const std::array<Format, 11> FORMATS = {{
    {DOC_EXTS, "Word 97-2003 documents", read_doc},
    {XML_EXTS, "Word XML documents", read_word_xml, write_word_xml},
    {WORD_EXTS, "Word documents", read_word},
    {MARKDOWN_EXTS, "Markdown files", read_formats<MARKDOWN>, write_formats<MARKDOWN>},
    {TEXT_EXTS, "text files", read_formats<TXT>, write_formats<TXT>},
    {HTML_EXTS, "HTML files", read_formats<HTML>, write_formats<HTML>, read_html_beside},
    {LATEX_EXTS, "LaTeX files", read_formats<LATEX>, write_formats<LATEX>},
    {RTF_EXTS, "RTF documents", read_formats<RTF>, write_formats<RTF>},
    {ODT_EXTS, "OpenDocument text files", read_formats<ODT>, write_formats<ODT>},
    {PNG_EXTS, "PNG images", nullptr, write_png, nullptr, true},
    {PDF_EXTS, "PDF files", nullptr, write_pdf, nullptr, true},
}};

}  // namespace

// A linear scan with exact comparison: "docx" finds its row, "DOCX" and ".docx" find nothing, so
// callers must normalise first. The pointer leads into the static table; it stays valid and must
// not be freed.
const Format* find(std::string_view extension) {
  for (const Format& format : FORMATS) {
    if (std::ranges::find(format.extensions, extension) != format.extensions.end()) return &format;
  }
  return nullptr;
}

std::string not_supported(std::string_view name, std::string_view label) {
  return fmt::format("{}: opening {} isn't supported yet", name, label);
}

std::optional<std::expected<doc::Document, std::string>> open(std::string_view name, std::string_view extension,
                                                              std::span<const uint8_t> bytes) {
  const Format* format = find(extension);
  // For "png" a row exists but is output_only, so the answer is the same empty optional as for an
  // unknown extension. This test must come before the one for a null reader, or the caller would
  // get an error message instead of the chance to judge the content.
  if (!format || format->output_only) return std::nullopt;
  if (!format->read) return std::unexpected(not_supported(name, format->label));
  // The reader's message is passed on as it is, without the name in front that the refusal above
  // adds. An HTML row also runs its plain reader here, so no LocalImages is involved.
  return format->read(bytes);
}

std::optional<std::expected<std::vector<uint8_t>, std::string>> save(std::string_view extension,
                                                                     const doc::Document& document,
                                                                     std::optional<bool> markup) {
  const Format* format = find(extension);
  // A row without a writer gives the same answer as no row: "docx" and "zzz" both return an empty
  // optional, and the caller has to produce the message.
  if (!format || !format->write) return std::nullopt;
  return format->write(document, markup);
}

// Tests only for emptiness, not whether the bytes form a PNG. The vector is taken by value so that
// a good image is moved through, not copied.
std::expected<std::vector<uint8_t>, std::string> checked_png(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected(std::string("the page image could not be encoded as PNG"));
  return bytes;
}

}  // namespace brivel::engine::io_ext
