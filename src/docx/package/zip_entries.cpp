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
  // Stored entries (pictures, the bulk of a package that has any) go in as
  // they are: room for them and every entry's records up front keeps the
  // archive from being copied as it grows.
  constexpr size_t RECORDS_PER_ENTRY = 128;
  size_t room = 64;
  for (const auto& [name, bytes] : entries)
    room += RECORDS_PER_ENTRY + 2 * name.size() + (stored_uncompressed(name) ? bytes.size() : 0);
  writer.reserve(room);
  for (const auto& [name, bytes] : entries) {
    if (!part_name_ok(name)) return std::unexpected(DocxError::zip("unsafe part name " + name));
    const auto compression = stored_uncompressed(name) ? zip::Compression::Stored : zip::Compression::Deflated;
    auto added = writer.add(name, bytes, compression, DEFLATE_LEVEL);
    if (!added) return std::unexpected(added.error());
  }
  return std::move(writer).finish();
}

}  // namespace brivel::docx::package
