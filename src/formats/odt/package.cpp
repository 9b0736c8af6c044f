// The package: entries by exact name within their caps, the mimetype
// check, the metadata, and the order in which the parts are read.
#include "formats/odt/odt.h"

#include "doc/document/document.h"
#include "docx/xml/utf8.h"
#include "docx/zip/zip_reader.h"
#include "formats/model/to_doc.h"
#include "formats/odt/body.h"
#include "formats/odt/meta.h"
#include "formats/odt/styles.h"
#include "formats/odt/walk.h"

#include <fmt/format.h>

#include <memory>
#include <unordered_map>

namespace brivel::formats::odt {

namespace zip = docx::zip;

namespace {

constexpr std::string_view TEXT_MIMETYPE = "application/vnd.oasis.opendocument.text";

std::string too_large(std::string_view name) {
  return fmt::format("{} is too large (over the limit of {} MiB)", name, MAX_ENTRY_BYTES >> 20);
}

class Package {
 public:
  Package(zip::ZipReader reader, uint64_t picture_budget) : m_zip(std::move(reader)), m_budget(picture_budget) {
    const auto& entries = m_zip.entries();
    m_index.reserve(entries.size());
    // The first entry of a name is the one found, as a lookup from the
    // start would find it.
    for (size_t i = 0; i < entries.size(); ++i) m_index.emplace(entries[i].name, i);
  }

  bool has(const std::string& name) const { return m_index.contains(name); }

  // The entry's bytes, or nothing when it is absent, recorded or found to
  // be over the cap, encrypted or unreadable.
  std::optional<std::vector<uint8_t>> read(const std::string& name) const {
    auto bytes = read_entry(name);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
  }

  // The entry's bytes, or why there are none: a part the document cannot do
  // without is named for what is wrong with it, not reported missing.
  std::expected<std::vector<uint8_t>, std::string> read_entry(const std::string& name) const {
    const auto found = m_index.find(name);
    if (found == m_index.end()) return std::unexpected(fmt::format("{} is missing", name));
    if (m_zip.entries()[found->second].size > MAX_ENTRY_BYTES) return std::unexpected(too_large(name));
    const auto located = m_zip.locate(found->second);
    if (!located) return std::unexpected(fmt::format("{} is damaged ({})", name, located.error().detail()));
    // One byte past the cap tells a recorded size that lied.
    auto bytes = zip::ZipReader::read(*located, MAX_ENTRY_BYTES + 1, std::min<uint64_t>(located->size, MAX_ENTRY_BYTES));
    if (!bytes) return std::unexpected(fmt::format("{} is damaged ({})", name, bytes.error().detail()));
    if (bytes->size() > MAX_ENTRY_BYTES) return std::unexpected(too_large(name));
    return std::move(*bytes);
  }

  // A picture, within the document's running total: once the total is
  // passed, this and every later picture are refused.
  std::optional<model::Bytes> picture(std::string_view name) {
    auto bytes = read(std::string(name));
    if (!bytes) return std::nullopt;
    m_pictures += bytes->size();
    if (m_pictures > m_budget) return std::nullopt;
    return std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
  }

 private:
  zip::ZipReader m_zip;
  std::unordered_map<std::string, size_t> m_index;
  uint64_t m_budget;
  uint64_t m_pictures = 0;
};

std::string_view as_text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The mimetype with invalid UTF-8 repaired and white space trimmed.
std::string mimetype_text(const std::vector<uint8_t>& bytes) { return std::string(trim(docx::xml::lossy(as_text(bytes)))); }

std::string plural(uint64_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

std::vector<std::string> ReadReport::lines() const {
  std::vector<std::string> parts;
  if (notes) parts.push_back(plural(notes, "footnote or endnote", "footnotes and endnotes"));
  if (comments) parts.push_back(plural(comments, "comment", "comments"));
  if (text_boxes) parts.push_back(plural(text_boxes, "text box", "text boxes"));
  if (forms) parts.push_back(plural(forms, "form", "forms"));
  if (tracked_changes) parts.push_back(plural(tracked_changes, "tracked change", "tracked changes"));
  if (pictures) parts.push_back(plural(pictures, "picture", "pictures"));
  std::vector<std::string> out;
  if (!parts.empty()) {
    std::string what = parts[0];
    for (size_t k = 1; k < parts.size(); ++k) what += (k + 1 == parts.size() ? " and " : ", ") + parts[k];
    out.push_back(what + " not read");
  }
  if (over_limits) {
    out.push_back(plural(over_limits, "element", "elements") +
                  " past the reader's limits (nesting, lists, tables, cells or rows) left out");
  }
  if (spaces_cut) {
    out.push_back(plural(spaces_cut, "run", "runs") + fmt::format(" of spaces shortened to one space (more than {} spaces in all)", MAX_EXPANDED_SPACES));
  }
  if (cut_off)
    out.push_back(cut_off_fault.empty() ? "content.xml is malformed: the text after the fault is not read"
                                        : "content.xml is malformed XML (" + cut_off_fault +
                                              "): the text after the fault is not read");
  out.insert(out.end(), unreadable_parts.begin(), unreadable_parts.end());
  return out;
}

bool is_text_package(std::span<const uint8_t> bytes) {
  auto reader = zip::ZipReader::open(bytes);
  if (!reader) return false;
  const Package package(std::move(*reader), MAX_PICTURE_BYTES);
  const auto mimetype = package.read("mimetype");
  return mimetype && mimetype_text(*mimetype).starts_with(TEXT_MIMETYPE);
}

std::expected<model::Flow, std::string> parse(std::span<const uint8_t> bytes, ReadReport* report) {
  return detail::parse_with_budget(bytes, report, detail::Budgets{});
}

std::expected<model::Flow, std::string> detail::parse_with_budget(std::span<const uint8_t> bytes, ReadReport* report,
                                                                  Budgets budgets) {
  auto reader = zip::ZipReader::open(bytes);
  if (!reader) return std::unexpected(fmt::format("ODT: not a valid package ({})", reader.error().detail()));
  Package package(std::move(*reader), budgets.picture_bytes);
  if (package.has("mimetype")) {
    // A mimetype that cannot be read says nothing about the type: the
    // message names the damage, not an empty type.
    const auto mimetype = package.read_entry("mimetype");
    if (!mimetype) return std::unexpected("ODT: " + mimetype.error());
    const std::string text = mimetype_text(*mimetype);
    if (!text.starts_with(TEXT_MIMETYPE)) return std::unexpected(fmt::format("ODT: not a text document ({})", text));
  }
  const auto content = package.read_entry("content.xml");
  if (!content) return std::unexpected("ODT: " + content.error());

  ReadReport local_report;
  ReadReport& passed = report ? *report : local_report;

  // A part that is there but cannot be read, or breaks off at malformed
  // XML, is said with what the document goes without.
  Styles styles;
  if (package.has("styles.xml")) {
    if (const auto part = package.read_entry("styles.xml"); !part)
      passed.unreadable_parts.push_back(part.error() + ": styles not read: text keeps its direct formatting");
    else if (const auto fault = styles.read(as_text(*part), false))
      passed.unreadable_parts.push_back("styles.xml is malformed XML (" + *fault +
                                        "): the styles after the fault not read: their text keeps its direct "
                                        "formatting");
  }
  (void)styles.read(as_text(*content), true);

  model::Flow flow;
  if (package.has("meta.xml")) {
    std::string fault;
    if (const auto part = package.read_entry("meta.xml"); !part)
      passed.unreadable_parts.push_back(part.error() + ": document properties (title, author, dates) not read");
    else if (flow.meta = read_meta(as_text(*part), &fault); !fault.empty())
      passed.unreadable_parts.push_back("meta.xml is malformed XML (" + fault +
                                        "): the document properties after the fault not read");
  }
  Body body(styles, [&package](std::string_view name) { return package.picture(name); }, passed, budgets.paragraphs);
  const bool whole = walk(as_text(*content), body, &passed.cut_off_fault);
  if (body.over_budget()) {
    return std::unexpected(
        fmt::format("documents of more than {} paragraphs are not opened", budgets.paragraphs));
  }
  passed.cut_off = !whole;
  flow.blocks = body.finish();
  flow.lists = body.take_lists();
  flow.page = styles.page();
  return flow;
}

std::expected<doc::Document, std::string> import(std::span<const uint8_t> bytes, ReadReport* report) {
  auto flow = parse(bytes, report);
  if (!flow) return std::unexpected(std::move(flow).error());
  return model::to_doc(*flow);
}

}  // namespace brivel::formats::odt
