#include "engine/io/io.h"
#include "engine/io/page_pdf.h"
#include "engine/io/page_png.h"

#include "base/ascii.h"
#include "base/signatures.h"
#include "docbin/read.h"
#include "docx/chart_spec/chart_spec.h"
#include "docx/crypt/decrypt.h"
#include "docx/crypt/encrypt.h"
#include "docx/docx.h"
#include "docx/embedded_fonts.h"
#include "docx/flat/flat.h"
#include "docx/flavor.h"
#include "docx/smart_art/smart_art.h"
#include "docx/write/write.h"
#include "doc/document/document_file_gaps.h"
#include "engine/io/io_ext.h"
#include "engine/io/local_images.h"
#include "engine/io/safe_save.h"
#include "fonts/font_db.h"
#include "fonts/user_font.h"
#include "formats/formats.h"
#include "formats/latex/latex_reader.h"
#include "formats/markdown/markdown_reader.h"
#include "formats/odt/odt.h"
#include "formats/rtf/rtf_reader.h"
#include "formats/txt.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel::engine::io {
namespace {

// Whether the bytes are a password-encrypted Word package: a compound file
// holding an encrypted package, not any compound file, so that a binary
// Word file is told apart.
bool is_encrypted(std::span<const uint8_t> bytes) { return docx::crypt::is_encrypted(bytes); }

std::string system_message(std::string_view path, int code) {
  return fmt::format("{}: {}", path, std::strerror(code));
}

// Group members nested deeper than this are not looked into for drawings.
constexpr uint32_t MAX_GROUP_DEPTH = 64;

// Whether a chart or diagram (itself or a group member) holds its data but
// no drawing of it.
bool lacks_drawing(const doc::InlineObject& object, uint32_t depth) {
  if (const auto* g = object.as<doc::InlineObject::Graphic>())
    return g->graphic->items.empty() && (g->graphic->chart || g->graphic->smart_art);
  if (const auto* group = object.as<doc::InlineObject::Group>(); group && depth < MAX_GROUP_DEPTH)
    return std::ranges::any_of(group->children,
                               [&](const doc::GroupChild& c) { return lacks_drawing(*c.obj, depth + 1); });
  return false;
}

// Draws such a chart or diagram from its data, at the drawing's own size
// (the object's when it has none), the way the Word reader draws the parts
// it reads; the data itself stays as it was given.
void draw_from_data(doc::InlineObject& object, std::span<const doc::Rgb> theme, uint32_t depth) {
  if (auto* group = object.as<doc::InlineObject::Group>()) {
    if (depth < MAX_GROUP_DEPTH)
      for (doc::GroupChild& c : group->children)
        if (lacks_drawing(*c.obj, depth + 1)) draw_from_data(*c.obj, theme, depth + 1);
    return;
  }
  auto* g = object.as<doc::InlineObject::Graphic>();
  if (!g || !lacks_drawing(object, depth)) return;
  doc::Graphic drawn = *g->graphic;
  const auto usable = [](float v) { return std::isfinite(v) && v > 0; };
  if (!usable(drawn.w) || !usable(drawn.h)) {
    drawn.w = usable(g->w) ? g->w : 0;
    drawn.h = usable(g->h) ? g->h : 0;
  }
  if (drawn.chart)
    drawn.items = docx::chart_spec::chart_items(doc::ChartSpec::sanitized(**drawn.chart), theme, drawn.w, drawn.h);
  else
    drawn.items =
        docx::smart_art::smart_art_items(doc::SmartArtSpec::sanitized(**drawn.smart_art), theme, drawn.w, drawn.h);
  g->graphic = Arc<doc::Graphic>::make(std::move(drawn));
}

// Makes every successful open end with a paragraph to put the caret in,
// and with a drawing for every chart and diagram that came as data alone
// (a JSON document file, for one, carries no drawings).
Opened finish(doc::Document document, bool encrypted) {
  document.ensure_nonempty();
  const std::vector<doc::Rgb> theme = document.settings.theme_colors;
  document.objects_mut([](const doc::InlineObject& object) { return lacks_drawing(object, 0); },
                       [&](doc::InlineObject& object) { draw_from_data(object, theme, 0); });
  return Opened{std::move(document), encrypted, {}};
}

std::string plural(size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// What the Word reader passed over, said to the user rather than dropped
// without a word: "{name}: 2 pictures and drawings, 1 equation not read".
std::vector<std::string> passed_over(std::string_view name, const docx::ReadReport& report) {
  if (report.empty()) return {};
  std::vector<std::string> parts;
  if (report.drawings) parts.push_back(plural(report.drawings, "picture or drawing", "pictures and drawings"));
  if (report.equations) parts.push_back(plural(report.equations, "equation", "equations"));
  std::vector<std::string> lines;
  if (!parts.empty()) {
    std::string what = parts[0];
    for (size_t k = 1; k < parts.size(); ++k) what += ", " + parts[k];
    lines.push_back(fmt::format("{}: {} not read", name, what));
  }
  if (report.unrecognised_drawings)
    lines.push_back(fmt::format("{}: {} of a kind that is not read left out", name,
                                plural(report.unrecognised_drawings, "drawing", "drawings")));
  if (report.missing_pictures)
    lines.push_back(fmt::format("{}: {} left out: their bytes are missing from the package or only linked", name,
                                plural(report.missing_pictures, "picture", "pictures")));
  for (std::string_view warning : report.warnings) {
    if (warning.starts_with("docx: ")) warning.remove_prefix(6);
    lines.push_back(fmt::format("{}: {}", name, warning));
  }
  return lines;
}

// The faces a Word file embeds join the font database as added fonts do,
// so that the document is laid out in its own faces; a face the database
// has already (the same file opened again) is not added twice.
void add_embedded_fonts(std::string_view name, const doc::Document& document, std::vector<std::string>& warnings) {
  std::vector<std::string> notes;
  for (docx::EmbeddedFont& font : docx::embedded_fonts(document, notes)) {
    std::string file = font.part.substr(font.part.rfind('/') + 1);
    if (const size_t dot = file.rfind('.'); dot != std::string::npos) file = file.substr(0, dot);
    file += ".ttf";
    auto installed = fonts::FontDb::global().install_font(file, font.bytes);
    if (!installed && installed.error().kind != fonts::UserFontError::Kind::AlreadyAvailable)
      notes.push_back(fmt::format("the embedded font \"{}\" is not used: {}", font.family, installed.error().text()));
  }
  for (const std::string& note : notes) warnings.push_back(fmt::format("{}: {}", name, note));
}

// A Word package, plain or encrypted; `message` shapes a failure.
[[nodiscard]] std::expected<Opened, std::string> read_word(std::string_view name, std::span<const uint8_t> bytes,
                                             std::optional<std::string_view> password, bool encrypted,
                                             std::string (*message)(std::string_view name, const std::string& error)) {
  docx::ReadReport report;
  auto read = docx::read_with_password(bytes, password, &report);
  if (!read) return std::unexpected(message(name, read.error().to_string()));
  Opened opened = finish(std::move(*read), encrypted);
  opened.warnings = passed_over(name, report);
  add_embedded_fonts(name, opened.doc, opened.warnings);
  return opened;
}

// A refusal names the file, as every reader's does.
std::string named_message(std::string_view name, const std::string& error) { return fmt::format("{}: {}", name, error); }

// A Word XML file (Flat OPC or Word 2003 XML), with what the reader passed over.
[[nodiscard]] std::expected<Opened, std::string> read_word_xml(std::string_view name, std::span<const uint8_t> bytes) {
  docx::ReadReport report;
  auto read = docx::read_xml(bytes, &report);
  if (!read) return std::unexpected(named_message(name, read.error().to_string()));
  Opened opened = finish(std::move(*read), false);
  opened.warnings = passed_over(name, report);
  add_embedded_fonts(name, opened.doc, opened.warnings);
  return opened;
}

// A Word 97-2003 file, with what the reader passed over or read in part.
[[nodiscard]] std::expected<Opened, std::string> read_doc(std::string_view name, std::span<const uint8_t> bytes) {
  docbin::ReadReport report;
  auto read = docbin::read(bytes, &report);
  if (!read) return std::unexpected(fmt::format("{}: {}", name, read.error().to_string()));
  Opened opened = finish(std::move(*read), false);
  for (const std::string& line : report.lines()) opened.warnings.push_back(fmt::format("{}: {}", name, line));
  return opened;
}

// An OpenDocument text package, with what the reader passed over.
[[nodiscard]] std::expected<Opened, std::string> read_odt(std::string_view name, std::span<const uint8_t> bytes) {
  formats::odt::ReadReport report;
  auto read = formats::odt::import(bytes, &report);
  if (!read) return std::unexpected(fmt::format("{}: {}", name, read.error()));
  Opened opened = finish(std::move(*read), false);
  for (const std::string& line : report.lines()) opened.warnings.push_back(fmt::format("{}: {}", name, line));
  return opened;
}

// An RTF document, with what the reader passed over. The reader's messages
// name the file, as the budget's refusal must.
[[nodiscard]] std::expected<Opened, std::string> read_rtf(std::string_view name, std::span<const uint8_t> bytes) {
  formats::rtf::ReadReport report;
  auto read = formats::rtf::import(bytes, &report);
  if (!read) return std::unexpected(fmt::format("{}: {}", name, read.error()));
  Opened opened = finish(std::move(*read), false);
  for (const std::string& line : report.lines()) opened.warnings.push_back(fmt::format("{}: {}", name, line));
  return opened;
}

// A LaTeX source, with what the reader passed over (it never fails).
[[nodiscard]] Opened read_latex(std::string_view name, std::span<const uint8_t> bytes) {
  formats::latex::ReadReport report;
  Opened opened = finish(formats::latex::import(bytes, &report), false);
  for (const std::string& line : report.lines()) opened.warnings.push_back(fmt::format("{}: {}", name, line));
  return opened;
}

// A Markdown file, with the pictures it names but does not hold.
[[nodiscard]] std::expected<Opened, std::string> read_markdown(std::string_view name, std::span<const uint8_t> bytes) {
  formats::markdown::ReadReport report;
  auto read = formats::markdown::read(bytes, {}, &report);
  if (!read) return std::unexpected(fmt::format("{}: {}", name, read.error()));
  Opened opened = finish(std::move(*read), false);
  for (const std::string& line : report.lines()) opened.warnings.push_back(fmt::format("{}: {}", name, line));
  return opened;
}

std::string content_message(std::string_view name, const std::string& error) {
  return fmt::format("{}: not a document Brivel can open ({})", name, error);
}

[[nodiscard]] std::expected<Opened, std::string> read_word_with_password(std::string_view name, std::span<const uint8_t> bytes,
                                                           std::optional<std::string_view> password) {
  return read_word(name, bytes, password, true, named_message);
}

// The whole file, read only after its kind and size have been checked.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> read_file(const FileAccess& access,
                                                                       const std::string& path) {
  auto opened = access.open_regular(path);
  if (!opened) return std::unexpected(std::move(opened).error().text);
  if (auto refusal = size_refusal(path, opened->size)) return std::unexpected(std::move(*refusal));
  auto bytes = read_all(*opened, MAX_FILE_SIZE);
  if (!bytes) {
    if (bytes.error() == EFBIG) return std::unexpected(*size_refusal(path, MAX_FILE_SIZE + 1));
    return std::unexpected(system_message(path, bytes.error()));
  }
  return std::move(*bytes);
}

[[nodiscard]] std::expected<Opened, std::string> open_text(std::string_view name, std::span<const uint8_t> bytes) {
  if (auto refusal = text_refusal(name, bytes)) return std::unexpected(std::move(*refusal));
  return finish(formats::txt::import(bytes), false);
}

// The JSON document file holds neither the picture store nor the kept
// package parts, nor the markup that pictures and graphics keep from a DOCX
// file; the user hears what the save leaves out.
std::vector<std::string> json_warnings(std::string_view name, const doc::Document& document) {
  const doc::DocumentFileGaps gaps = doc::document_file_gaps(document);
  if (gaps.empty()) return {};
  std::vector<std::string> parts;
  if (gaps.pictures) parts.push_back(plural(gaps.pictures, "picture", "pictures"));
  if (gaps.kept_parts) parts.push_back(plural(gaps.kept_parts, "kept package part", "kept package parts"));
  if (gaps.kept_objects) parts.push_back(plural(gaps.kept_objects, "object's kept markup", "objects' kept markup"));
  std::string what = parts[0];
  for (size_t k = 1; k < parts.size(); ++k) what += (k + 1 == parts.size() ? " and " : ", ") + parts[k];
  return {fmt::format("{}: {} not written: the JSON document file does not hold pictures or kept package parts", name, what)};
}

// Encrypts Word package bytes with the password; the plain package is
// wiped once it is encrypted or the encryption failed.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> encrypt(std::string_view name, std::vector<uint8_t> bytes,
                                                                       std::string_view password) {
  auto encrypted = docx::crypt::encrypt_with_spin_count(bytes, password, docx::crypt::DEFAULT_SPIN_COUNT);
  docx::crypt::wipe(bytes.data(), bytes.capacity());
  if (!encrypted) return std::unexpected(fmt::format("{}: {}", name, encrypted.error().to_string()));
  return std::move(*encrypted);
}

// A Word package of the flavor its extension names; what the package can't
// hold is said in the warnings.
[[nodiscard]] std::expected<SavedBytes, std::string> save_word(std::string_view name, const doc::Document& document,
                                                 docx::Flavor flavor) {
  docx::write::WriteReport report;
  auto written = docx::write::write_as(document, flavor, &report);
  if (!written) return std::unexpected(fmt::format("{}: {}", name, written.error().to_string()));
  std::vector<std::string> warnings;
  for (std::string_view warning : report.warnings) {
    if (warning.starts_with("docx: ")) warning.remove_prefix(6);
    warnings.push_back(fmt::format("{}: {}", name, warning));
  }
  return SavedBytes{std::move(*written), std::move(warnings)};
}

// A Flat OPC file of the parts a Word package would hold, with what they can't hold.
[[nodiscard]] std::expected<SavedBytes, std::string> save_word_xml(std::string_view name, const doc::Document& document) {
  docx::write::WriteReport report;
  auto written = docx::flat::write(document, &report);
  if (!written) return std::unexpected(fmt::format("{}: {}", name, written.error().to_string()));
  std::vector<std::string> warnings;
  for (std::string_view warning : report.warnings) {
    if (warning.starts_with("docx: ")) warning.remove_prefix(6);
    warnings.push_back(fmt::format("{}: {}", name, warning));
  }
  return SavedBytes{std::vector<uint8_t>(written->begin(), written->end()), std::move(warnings)};
}

// What an export to a text format leaves out, said rather than dropped
// without a word.
std::vector<std::string> text_format_warnings(std::string_view name, std::string_view ext,
                                              const doc::Document& document, std::optional<bool> markup) {
  const auto joined = [](const std::vector<std::string>& items) {
    std::string what = items[0];
    for (size_t k = 1; k < items.size(); ++k) what += (k + 1 == items.size() ? " and " : ", ") + items[k];
    return what;
  };
  std::vector<std::string> warnings;
  const std::vector<std::string> items =
      formats::left_out(ext, document, formats::ExportOptions{markup.value_or(false)});
  if (!items.empty()) {
    warnings.push_back(fmt::format("{}: {} not written: this writer writes only the body", name, joined(items)));
  }
  const std::vector<std::string> simpler = formats::simplified(ext, document);
  if (!simpler.empty()) warnings.push_back(fmt::format("{}: written in a simpler form: {}", name, joined(simpler)));
  return warnings;
}

}  // namespace

std::string extension(std::string_view name) {
  const size_t separator = name.find_last_of("/\\");
  const std::string_view last = separator == std::string_view::npos ? name : name.substr(separator + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  return ascii::to_lower(last.substr(dot + 1));
}

std::optional<std::string> size_refusal(std::string_view path, uint64_t size) {
  if (size > MAX_FILE_SIZE) return fmt::format("{}: file is larger than 2 GB", path);
  return std::nullopt;
}

std::optional<std::string> text_refusal(std::string_view name, std::span<const uint8_t> bytes) {
  if (bytes.size() > MAX_TEXT_FILE_SIZE) {
    return fmt::format("{}: plain-text files larger than {} MB are not opened", name, MAX_TEXT_FILE_SIZE >> 20);
  }
  // Line feeds, and carriage returns not followed by one (UTF-16 text has
  // the same bytes beside zeros).
  uint64_t lines = 1;
  for (size_t k = 0; k < bytes.size(); ++k) {
    const uint8_t b = bytes[k];
    if (b == '\n' || (b == '\r' && (k + 1 == bytes.size() || bytes[k + 1] != '\n'))) ++lines;
  }
  if (lines > MAX_TEXT_LINES) {
    return fmt::format("{}: plain-text files of more than {} lines are not opened", name, MAX_TEXT_LINES);
  }
  return std::nullopt;
}

std::string decode_text(std::span<const uint8_t> bytes) { return formats::txt::decode(bytes); }

namespace {

// A JSON document file does not carry picture bytes. Opened from a path,
// the pictures its objects name but the store lacks are looked for beside
// it, through the same loader as an HTML file's pictures: only files inside
// the document's own folder, each and all together within a budget.
void load_pictures_beside(doc::Document& document, const FileAccess& access, const std::string& path) {
  std::vector<std::string> names;
  document.objects_mut(
      [&](const doc::InlineObject& object) {
        if (const auto* image = object.as<doc::InlineObject::Image>();
            image && !image->media.empty() && !document.media.contains(image->media))
          names.push_back(image->media);
        return false;
      },
      [](doc::InlineObject&) {});
  if (names.empty()) return;
  LocalImages images = LocalImages::for_file(access, path);
  for (const std::string& name : names)
    if (auto bytes = images.load(name)) document.media.insert_or_assign(name, std::move(*bytes));
}

}  // namespace

std::expected<Opened, std::string> open_path_with(const std::string& path, std::optional<std::string_view> password) {
  return open_path_with(FileAccess(), path, password);
}

std::expected<Opened, std::string> open_path_with(const FileAccess& access, const std::string& path,
                                                  std::optional<std::string_view> password) {
  auto bytes = read_file(access, path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  const std::string ext = extension(path);
  if (ext == "htm" || ext == "html" || ext == "xhtml") {
    const io_ext::Format* format = io_ext::find(ext);
    if (!format || !format->read_html) return std::unexpected(io_ext::not_supported(path, "HTML files"));
    LocalImages images = LocalImages::for_file(access, path);
    std::vector<std::string> notes;
    auto read = format->read_html(*bytes, images, notes);
    if (!read) return std::unexpected(fmt::format("{}: {}", path, read.error()));
    Opened opened = finish(std::move(*read), false);
    for (const std::string& note : notes) opened.warnings.push_back(fmt::format("{}: {}", path, note));
    return opened;
  }
  auto opened = open_bytes_with(path, *bytes, password);
  if (opened && ext == "json") load_pictures_beside(opened->doc, access, path);
  return opened;
}

std::expected<doc::Document, std::string> open_path(const std::string& path) {
  auto opened = open_path_with(path, std::nullopt);
  if (!opened) return std::unexpected(std::move(opened).error());
  return std::move(opened->doc);
}

std::expected<Opened, std::string> open_bytes_with(std::string_view name, std::span<const uint8_t> bytes,
                                                   std::optional<std::string_view> password) {
  const std::string ext = extension(name);
  if (ext.empty()) return open_by_content(name, ext, bytes, password);
  if (docx::Flavor::from_ext(ext) && is_encrypted(bytes)) return read_word_with_password(name, bytes, password);
  // Word packages are read here rather than through the format table, so
  // that what the reader passes over reaches the warnings.
  if (docx::Flavor::from_ext(ext)) return read_word(name, bytes, std::nullopt, false, named_message);
  if (ext == "xml") return read_word_xml(name, bytes);
  if (ext == "doc" || ext == "dot") {
    // Other programs save RTF and Word packages under the old extension, and
    // Word opens them: read such a file as what it is.
    if (signatures::is_zip_package(bytes) || signatures::is_rtf(bytes) || is_encrypted(bytes)) {
      return open_by_content(name, ext, bytes, password);
    }
    return read_doc(name, bytes);
  }
  if (ext == "odt") return read_odt(name, bytes);
  if (ext == "txt" || ext == "text") return open_text(name, bytes);
  if (ext == "rtf") return read_rtf(name, bytes);
  if (ext == "tex" || ext == "ltx" || ext == "latex") return read_latex(name, bytes);
  if (ext == "md" || ext == "markdown") return read_markdown(name, bytes);
  if (ext == "json") {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto read = doc::read_document_file(text);
    if (!read) return std::unexpected(fmt::format("{}: {}", name, read.error().to_string()));
    return finish(std::move(*read), false);
  }
  if (auto answered = io_ext::open(name, ext, bytes)) {
    if (!*answered) return std::unexpected(std::move(*answered).error());
    return finish(std::move(**answered), false);
  }
  return open_by_content(name, ext, bytes, password);
}

std::expected<doc::Document, std::string> open_bytes(std::string_view name, std::span<const uint8_t> bytes) {
  auto opened = open_bytes_with(name, bytes, std::nullopt);
  if (!opened) return std::unexpected(std::move(opened).error());
  return std::move(opened->doc);
}

std::expected<Opened, std::string> open_by_content(std::string_view name, std::string_view ext,
                                                   std::span<const uint8_t> bytes,
                                                   std::optional<std::string_view> password) {
  if (signatures::is_compound_file(bytes)) {
    if (is_encrypted(bytes)) return read_word_with_password(name, bytes, password);
    return read_doc(name, bytes);
  }
  if (signatures::is_zip_package(bytes)) {
    // A package that names itself OpenDocument text is no Word package.
    if (formats::odt::is_text_package(bytes)) return read_odt(name, bytes);
    return read_word(name, bytes, std::nullopt, false, content_message);
  }
  if (signatures::is_rtf(bytes)) return read_rtf(name, bytes);
  if (formats::txt::is_text(bytes)) return open_text(name, bytes);
  if (!ext.empty()) {
    return std::unexpected(fmt::format("{}: unsupported format `.{}` (not a document or text file)", name, ext));
  }
  return std::unexpected(fmt::format("{}: not a document or text file Brivel can open", name));
}

bool can_encrypt(std::string_view name) { return docx::Flavor::from_ext(extension(name)).has_value(); }

std::expected<Saved, std::string> save_path_with(const std::string& path, const doc::Document& document,
                                                 std::optional<std::string_view> password,
                                                 std::optional<bool> markup) {
  return save_path_with(FileAccess(), path, document, password, markup);
}

std::expected<Saved, std::string> save_path_with(const FileAccess& access, const std::string& path,
                                                 const doc::Document& document,
                                                 std::optional<std::string_view> password,
                                                 std::optional<bool> markup) {
  // A path that may not be written is refused before the document is
  // turned into bytes.
  if (access.confined()) {
    if (auto place = access.place_for_write(path); !place) return std::unexpected(std::move(place).error().text);
  }
  // A PDF (never encrypted) goes to the file as it is made: a long
  // document's file is not held whole.
  if (extension(path) == "pdf") return save_pdf(access, path, document, markup.value_or(false));
  auto produced = save_bytes_with(path, document, password, markup);
  if (!produced) return std::unexpected(std::move(produced).error());
  if (auto wrote = access.write(path, produced->bytes); !wrote) return std::unexpected(std::move(wrote).error());
  return Saved{std::move(produced->warnings)};
}

std::expected<Saved, std::string> save_path(const std::string& path, const doc::Document& document) {
  return save_path_with(path, document, std::nullopt, std::nullopt);
}

std::expected<SavedBytes, std::string> save_bytes_with(std::string_view name, const doc::Document& document,
                                                       std::optional<std::string_view> password,
                                                       std::optional<bool> markup) {
  // Only Word packages carry a password. Every other format is an export,
  // written as `file.exportPdf` writes it: a session's password (the one an
  // encrypted document was opened with) does not stop a copy as PDF or
  // text. A password asked for a save to such a format is refused where it
  // is asked (`file.save`, `file.saveAs`).
  auto produced = save_bytes_opts(name, document, markup);
  if (!produced) return std::unexpected(std::move(produced).error());
  if (password && can_encrypt(name)) {
    auto encrypted = encrypt(name, std::move(produced->bytes), *password);
    if (!encrypted) return std::unexpected(std::move(encrypted).error());
    produced->bytes = std::move(*encrypted);
  }
  return produced;
}

std::expected<SavedBytes, std::string> save_bytes_opts(std::string_view name, const doc::Document& document,
                                                       std::optional<bool> markup) {
  const std::string ext = extension(name);
  if (ext == "txt" || ext == "text") {
    auto written = io_ext::save(ext, document, markup);
    if (!*written) return std::unexpected(std::move(*written).error());
    return SavedBytes{std::move(**written), text_format_warnings(name, ext, document, markup)};
  }
  if (ext == "json") {
    // Nothing is saved that would not open again.
    auto text = doc::write_readable_document_file(document);
    if (!text) return std::unexpected(fmt::format("{}: {}", name, text.error().to_string()));
    return SavedBytes{std::vector<uint8_t>(text->begin(), text->end()), json_warnings(name, document)};
  }
  if (const auto flavor = docx::Flavor::from_ext(ext)) return save_word(name, document, *flavor);
  if (ext == "xml") return save_word_xml(name, document);
  if (ext == "pdf") return pdf_bytes(document, markup.value_or(false));
  if (ext == "png") return page_png(document, 0, PNG_SAVE_SCALE, markup.value_or(false));
  if (auto written = io_ext::save(ext, document, markup)) {
    if (!*written) return std::unexpected(std::move(*written).error());
    return SavedBytes{std::move(**written), text_format_warnings(name, ext, document, markup)};
  }
  return std::unexpected(fmt::format("{}: can't save as `.{}`", name, ext));
}

}  // namespace brivel::engine::io
