/*
 * Collects a document's embedded font faces as usable font files, working from the parts kept in
 * `doc.kept_parts`. The record of document-level parts gives the font table's name, the manifest
 * gives that table's relationships, and the table's XML ties each family to relationship ids and
 * keys. Each face is looked up through these, copied and unscrambled. If the table or its manifest
 * entry is absent, the result is empty without a warning.
 */
#include "docx/embedded_fonts.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "docx/package/manifest.h"
#include "docx/xml/element.h"
#include "docx/xml/parse.h"

#include <array>
#include <optional>

namespace brivel::docx {

namespace {

constexpr std::string_view DOCUMENT_PARTS_KEY = "brivel:document.parts";
constexpr std::string_view MANIFEST_KEY = "brivel:embedded.parts";
constexpr std::string_view EMBED_ELEMENTS[] = {"w:embedRegular", "w:embedBold", "w:embedItalic", "w:embedBoldItalic"};
constexpr size_t SCRAMBLED_BYTES = 32;

// The view borrows the kept bytes, so it is valid only as long as they are; a null pointer reads
// as empty text.
std::string_view text_of(const doc::Bytes& bytes) {
  return bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string_view();
}

// The part name of the kept font table, from the record of kept
// document-level parts ("type <tab> part" lines).
std::optional<std::string> font_table_part(const doc::Document& doc) {
  const auto it = doc.kept_parts.find(DOCUMENT_PARTS_KEY);
  if (it == doc.kept_parts.end()) return std::nullopt;
  const std::string_view text = text_of(it->second);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const size_t tab = line.find('\t');
    // Only the end of the type is compared, so whatever URI precedes "/fontTable" is accepted. The
    // first matching line wins.
    if (tab != std::string_view::npos && line.substr(0, tab).ends_with("/fontTable")) return std::string(line.substr(tab + 1));
    start = end + 1;
  }
  return std::nullopt;
}

// The 16 key bytes of a GUID, in the order they are applied.
std::optional<std::array<uint8_t, 16>> key_bytes(std::string_view key) {
  std::string hex;
  for (const char c : key) {
    // Braces and hyphens are dropped wherever they stand; what counts is that exactly 32
    // hexadecimal digits remain.
    if (c == '{' || c == '}' || c == '-') continue;
    if (!ascii::hex_value(c)) return std::nullopt;
    hex.push_back(c);
  }
  if (hex.size() != 32) return std::nullopt;
  std::array<uint8_t, 16> out{};
  // The last pair of digits is the first key byte.
  for (size_t i = 0; i < 16; ++i) {
    // For i = 0 this is 30, the last pair of digits; for i = 15 it is 0, the first. A key ending
    // in "1F" therefore gives 0x1F as its first byte.
    const size_t at = 30 - 2 * i;
    out[i] = static_cast<uint8_t>(*ascii::hex_value(hex[at]) << 4 | *ascii::hex_value(hex[at + 1]));
  }
  return out;
}

}  // namespace

bool unscramble_font(std::span<uint8_t> font, std::string_view key) {
  const auto bytes = key_bytes(key);
  // Both checks come before the first write, so a refused font is left untouched.
  if (!bytes || font.size() < SCRAMBLED_BYTES) return false;
  // The 16 key bytes are used twice: bytes 0 to 15 of the font, then 16 to 31, meet the same
  // sequence.
  for (size_t i = 0; i < SCRAMBLED_BYTES; ++i) font[i] ^= (*bytes)[i % bytes->size()];
  return true;
}

std::vector<EmbeddedFont> embedded_fonts(const doc::Document& doc, std::vector<std::string>& warnings) {
  std::vector<EmbeddedFont> out;
  const auto table_name = font_table_part(doc);
  if (!table_name) return out;
  const auto table = doc.kept_parts.find(*table_name);
  const auto manifest_bytes = doc.kept_parts.find(MANIFEST_KEY);
  if (table == doc.kept_parts.end() || !table->second || manifest_bytes == doc.kept_parts.end() ||
      !manifest_bytes->second)
    return out;
  const EmbeddedManifest manifest = EmbeddedManifest::parse(*manifest_bytes->second);
  // Relationship ids have meaning only within the part that owns them, so the ids in the font
  // table are resolved against its own manifest entry.
  const auto entry = manifest.parts.find(*table_name);
  if (entry == manifest.parts.end()) return out;
  const auto root = xml::parse(*table->second);
  if (!root) {
    warnings.push_back("docx: the font table can't be read; its embedded fonts are not used");
    return out;
  }
  for (const El& font : root->children("w:font")) {
    const std::string family(font.attr("w:name").value_or(""));
    for (const std::string_view slot : EMBED_ELEMENTS) {
      const El* embed = font.child(slot);
      if (!embed) continue;
      const auto id = embed->attr("r:id");
      const Rel* rel = nullptr;
      // External relationships are passed over because their target is not a part of the package.
      // `rel` stays null when the id is absent or unknown, which the lookup below treats as a
      // missing face.
      for (const Rel& r : entry->second.rels)
        if (id && r.id == *id && !r.external) rel = &r;
      const auto bytes = rel ? doc.kept_parts.find(rel->target) : doc.kept_parts.end();
      if (bytes == doc.kept_parts.end() || !bytes->second) {
        warnings.push_back("docx: an embedded face of \"" + family + "\" is missing from the file; it is not used");
        continue;
      }
      if (bytes->second->size() > MAX_EMBEDDED_FONT_BYTES) {
        warnings.push_back("docx: an embedded face of \"" + family + "\" is too large to use");
        continue;
      }
      // Tested only once a further face has passed the checks above, so a table with exactly 64
      // usable faces gives no warning. The faces gathered so far are still returned.
      if (out.size() == MAX_EMBEDDED_FONTS) {
        warnings.push_back("docx: more than " + std::to_string(MAX_EMBEDDED_FONTS) +
                           " embedded faces; the rest are not used");
        return out;
      }
      // The bytes are copied because unscrambling works in place, and the kept part must stay as
      // it was in the file.
      EmbeddedFont face{family, rel->target, *bytes->second};
      // A face without a key is stored as it is.
      if (const auto key = embed->attr("w:fontKey"); key && !unscramble_font(face.bytes, *key)) {
        warnings.push_back("docx: an embedded face of \"" + family + "\" has an unreadable key; it is not used");
        continue;
      }
      out.push_back(std::move(face));
    }
  }
  return out;
}

}  // namespace brivel::docx
