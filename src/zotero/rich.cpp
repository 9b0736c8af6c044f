/*
 * Turns citation text from Zotero into a document fragment that carries the caller's base
 * properties plus the text's own emphasis. The entry point, fragment, picks the route: RTF and
 * HTML are imported into a temporary document that from_doc reduces to paragraphs, and other text
 * goes to plain. RTF that cannot be read falls back to plain text, while too many paragraphs or a
 * failed insertion comes back as an error.
 */
#include "zotero/rich.h"

#include "base/log.h"
#include "doc/document/document.h"
#include "doc/text/link.h"
#include "doc/text/paragraph.h"
#include "formats/html/html_reader.h"
#include "formats/rtf/rtf_reader.h"
#include "unicode/unicode.h"

#include <fmt/core.h>

namespace brivel::zotero::rich {
namespace {

constexpr std::string_view TARGET = "brivel_zotero::rich";

std::string too_long() {
  return fmt::format("Zotero's citation text has more than {} paragraphs", MAX_PARAGRAPHS);
}

bool blank(const doc::Paragraph& p) {
  for (size_t pos = 0; pos < p.text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(p.text, pos);
    pos += d.len;
    if (!unicode::is_white_space(d.cp)) return false;
  }
  return true;
}

// The base properties with the emphasis of a run of Zotero's text.
doc::CharProps taken_over(const doc::CharProps& base, const doc::CharProps& run) {
  // A property set in the run replaces the base's, and an unset one leaves the base's in place.
  // Whatever else the run carries is dropped, so the inserted text keeps the look of its
  // surroundings as given by base.
  doc::CharProps out = base;
  if (run.bold) out.bold = run.bold;
  if (run.italic) out.italic = run.italic;
  if (run.underline) out.underline = run.underline;
  if (run.strike) out.strike = run.strike;
  if (run.small_caps) out.small_caps = run.small_caps;
  if (run.caps) out.caps = run.caps;
  if (run.vert_align) out.vert_align = run.vert_align;
  // A link from the peer becomes live in the document: only the targets a
  // reader may follow safely.
  if (run.link && doc::link::is_safe_href(*run.link)) out.link = run.link;
  return out;
}

}  // namespace

// Gives at least one paragraph, even for empty text. The text "a\r\nb\n" gives "a", "b" and an
// empty last paragraph, which fragment later removes.
std::expected<std::vector<doc::Paragraph>, std::string> plain(std::string_view text, const doc::CharProps& base) {
  std::vector<doc::Paragraph> out;
  size_t start = 0;
  for (;;) {
    if (out.size() == MAX_PARAGRAPHS) return std::unexpected(too_long());
    const size_t newline = text.find('\n', start);
    std::string_view line =
        text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(doc::Paragraph::with_text(line, base));
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return out;
}

std::expected<std::vector<doc::Paragraph>, std::string> from_doc(const doc::Document& document,
                                                               const doc::CharProps& base) {
  // Counts every top-level block, including those skipped below for not being paragraphs.
  if (document.body.size() > MAX_PARAGRAPHS) return std::unexpected(too_long());
  std::vector<doc::Paragraph> out;
  for (const Arc<doc::Block>& block : document.body) {
    const auto* source = std::get_if<doc::Paragraph>(&block->value);
    if (!source) continue;
    doc::Paragraph p;
    p.mark = doc::CharPropsRef(base);
    for (const doc::RunRange& run : source->run_ranges()) {
      if (run.range.start >= source->text.size()) break;
      // A run's range may reach past the text, so its end is clamped before the bytes are copied.
      const uint64_t end = std::min<uint64_t>(run.range.end, source->text.size());
      std::string piece(std::string_view(source->text).substr(run.range.start, end - run.range.start));
      // Pictures, fields and other anchored objects are left out.
      for (size_t at = piece.find(doc::OBJECT_ANCHOR); at != std::string::npos;
           at = piece.find(doc::OBJECT_ANCHOR, at)) {
        // The search resumes at the same offset because the following bytes slide into the gap;
        // stepping forward would miss an anchor directly after this one.
        piece.erase(at, doc::OBJECT_ANCHOR.size());
      }
      if (piece.empty()) continue;
      const doc::CharPropsRef props(taken_over(base, *run.props));
      if (auto inserted = p.insert_text(p.text.size(), piece, props); !inserted) {
        return std::unexpected(inserted.error().to_string());
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

[[nodiscard]] std::expected<doc::Fragment, std::string> fragment(std::string_view text, bool rich,
                                                                 const doc::CharProps& base) {
  const std::string_view trimmed = unicode::trim_start(text);
  std::expected<std::vector<doc::Paragraph>, std::string> paragraphs;
  // RTF is tested before HTML because its text may also contain a '<'. Without the rich flag,
  // markup of either kind is inserted literally.
  if (rich && trimmed.size() > 4 && trimmed.starts_with("{\\rtf")) {
    auto read = formats::rtf::import(trimmed);
    if (read) {
      paragraphs = from_doc(*read, base);
    } else {
      if (log::enabled()) {
        log::write(log::Level::Warn, TARGET,
                   fmt::format("Zotero sent RTF we could not read ({}); inserting it as text", read.error()));
      }
      paragraphs = plain(text, base);
    }
  } else if (rich && trimmed.find('<') != std::string_view::npos) {
    paragraphs = from_doc(formats::html::import(text), base);
  } else {
    paragraphs = plain(text, base);
  }
  if (!paragraphs) return std::unexpected(paragraphs.error());
  std::vector<doc::Paragraph>& list = *paragraphs;
  // The fragment is given at least one paragraph, even when the import yielded none. Blank
  // paragraphs are then dropped from the end only, so "A", "", "B", "" keeps its first three.
  if (list.empty()) list.emplace_back();
  while (list.size() > 1 && blank(list.back())) list.pop_back();

  doc::Fragment out;
  out.blocks.reserve(list.size());
  for (doc::Paragraph& p : list) out.blocks.emplace_back(std::move(p));
  return out;
}

}  // namespace brivel::zotero::rich
