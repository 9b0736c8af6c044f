#include "docx/package/package.h"
#include "base/ascii.h"
#include "docx/zip/zip_writer.h"

#include <array>

namespace brivel::docx::package {

namespace {

// Pictures are compressed already; deflating them again only costs time.
bool stored_uncompressed(std::string_view name) {
  static constexpr std::array<std::string_view, 5> STORED = {".png", ".jpg", ".jpeg", ".gif", ".webp"};
  for (const std::string_view ext : STORED) {
    if (name.size() < ext.size()) continue;
    if (ascii::iequals(name.substr(name.size() - ext.size()), ext)) return true;
  }
  return false;
}

constexpr int DEFLATE_LEVEL = 6;

}  // namespace

std::expected<std::vector<uint8_t>, DocxError> zip_entries(std::span<const Entry> entries) {
  zip::ZipWriter writer;
  // Room for every entry at its largest (stored ones as they are, deflated
  // ones at deflate's worst case) and its records up front keeps the
  // archive from being copied as it grows, pictures and all; room never
  // written to costs no memory.
  constexpr size_t RECORDS_PER_ENTRY = 128;
  size_t room = 64;
  for (const auto& [name, bytes] : entries) {
    const size_t n = bytes.size();
    room += RECORDS_PER_ENTRY + 2 * name.size() + (stored_uncompressed(name) ? n : n + n / 8 + 64);
  }
  writer.reserve(room);
  for (const auto& [name, bytes] : entries) {
    if (!part_name_ok(name)) return std::unexpected(DocxError::zip("unsafe part name " + name));
    const auto compression = stored_uncompressed(name) ? zip::Compression::Stored : zip::Compression::Deflated;
    auto added = writer.add(name, bytes.span(), compression, DEFLATE_LEVEL);
    if (!added) return std::unexpected(added.error());
  }
  return std::move(writer).finish();
}

}  // namespace brivel::docx::package
