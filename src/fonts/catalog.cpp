// The catalog of the system font folders, and loading a catalogued family.

#include "fonts/db_impl.h"
#include "base/ascii.h"
#include "fonts/font_db.h"
#include "base/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace brivel::fonts::fontdb {

namespace {

// What a catalog entry needs: the names, the code page bits for the East Asian test, and the named
// instances.
constexpr uint32_t NAME = make_tag("name");
constexpr uint32_t OS2 = make_tag("OS/2");
constexpr uint32_t FVAR = make_tag("fvar");

bool font_extension(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const size_t dot = name.rfind('.');
  // A name that is only an extension, such as ".ttf", has its dot at 0 and doesn't count as a font
  // file.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  return ascii::iequals(ext, "ttf") || ascii::iequals(ext, "otf") || ascii::iequals(ext, "ttc") || ascii::iequals(ext, "otc");
}

// Positioned reads from an open file.
ReadAt file_reader(std::ifstream& in) {
  return [&in](uint64_t offset, std::span<uint8_t> out) {
    // A read past the end leaves the stream in a failed state, and later seeks would fail too.
    // Clearing it first lets the same reader go on after a failed probe.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) return false;
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return in.gcount() == static_cast<std::streamsize>(out.size());
  };
}

// The lengths come from the file: a table directory may claim 65,535 tables
// or a table a megabyte. Its last byte is read first, so nothing larger than
// the file is allocated (a collection repeats the claim for each face).
std::optional<std::vector<uint8_t>> read_bytes(const ReadAt& read_at, uint64_t offset, size_t len) {
  // One byte needs no probe, since the read below fails just as cheaply.
  if (len > 1) {
    uint8_t last = 0;
    if (!read_at(offset + (len - 1), std::span<uint8_t>(&last, 1))) return std::nullopt;
  }
  std::vector<uint8_t> bytes(len);
  if (!read_at(offset, bytes)) return std::nullopt;
  return bytes;
}

// Font files are big-endian: 0x1234 is written as 0x12, then 0x34.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v >> 16));
  put16(out, static_cast<uint16_t>(v));
}

// The `Found` records of one face at a file offset, or nothing.
std::optional<std::vector<Found>> face_at(const ReadAt& read_at, uint32_t offset) {
  // A face starts with 12 bytes holding the table count at 4, then has 16 bytes per table: tag,
  // checksum, offset, length. The 16-bit count keeps the records below 1 MB.
  const auto header = read_bytes(read_at, offset, 12);
  if (!header) return std::nullopt;
  const size_t count = sfnt::u16(*header, 4);
  const auto records = read_bytes(read_at, uint64_t{offset} + 12, 16 * count);
  if (!records) return std::nullopt;
  const auto record_of = [&](uint32_t tag) -> std::optional<sfnt::TableRecord> {
    for (size_t i = 0; i < count; ++i) {
      if (sfnt::u32(*records, 16 * i) == tag)
        return sfnt::TableRecord{tag, sfnt::u32(*records, 16 * i + 8), sfnt::u32(*records, 16 * i + 12)};
    }
    return std::nullopt;
  };
  const auto name = record_of(NAME);
  // Without names there is nothing to catalog, so a missing or oversized `name` drops the face.
  // The other two tables are optional and are passed over in those cases, but a read that fails
  // drops the face.
  if (!name || name->length > MAX_CATALOG_TABLE_BYTES) return std::nullopt;

  struct Table {
    uint32_t tag;
    std::vector<uint8_t> bytes;
  };
  std::vector<Table> tables;
  // `name` is added after these two, which puts the tags in the ascending byte order an sfnt
  // directory has: "OS/2", "fvar", "name".
  for (uint32_t tag : {OS2, FVAR}) {
    const auto rec = record_of(tag);
    if (!rec || rec->length > MAX_CATALOG_TABLE_BYTES) continue;
    auto bytes = read_bytes(read_at, rec->offset, rec->length);
    if (!bytes) return std::nullopt;
    tables.push_back({tag, std::move(*bytes)});
  }
  auto name_bytes = read_bytes(read_at, name->offset, name->length);
  if (!name_bytes) return std::nullopt;
  tables.push_back({NAME, std::move(*name_bytes)});

  // A minimal font of just these tables, for the same name reading that
  // loaded faces get.
  std::vector<uint8_t> font;
  put32(font, 0x00010000);
  put16(font, static_cast<uint16_t>(tables.size()));
  put16(font, 0);
  put16(font, 0);
  put16(font, 0);
  // Table data begins after the header and the records: at 60 for three tables. Each table is
  // padded to 4 bytes, so a 78-byte one at 60 puts the next at 140. The padding written below must
  // follow the same rounding.
  uint32_t at = static_cast<uint32_t>(12 + 16 * tables.size());
  for (const Table& t : tables) {
    put32(font, t.tag);
    put32(font, 0);
    put32(font, at);
    put32(font, static_cast<uint32_t>(t.bytes.size()));
    at += static_cast<uint32_t>((t.bytes.size() + 3) & ~size_t{3});
  }
  for (const Table& t : tables) {
    font.insert(font.end(), t.bytes.begin(), t.bytes.end());
    font.resize((font.size() + 3) & ~size_t{3}, 0);
  }
  // The built font has one face, so the index is 0 even for a later face of a collection. The
  // catalog doesn't keep the index. `cmap` isn't copied either, so the East Asian flag rests on
  // the OS/2 code pages alone.
  const auto parsed = sfnt::Font::open(font, 0);
  if (!parsed) return std::nullopt;
  return font_faces(*parsed, 0);
}

}  // namespace

std::optional<std::vector<uint32_t>> catalog_face_offsets(const ReadAt& read_at) {
  const auto header = read_bytes(read_at, 0, 12);
  if (!header) return std::nullopt;
  // A plain font is one face at offset 0. Nothing is returned only when the header can't be read;
  // a collection whose offset list is cut short gives an empty list instead.
  if (sfnt::u32(*header, 0) != sfnt::TTCF) return std::vector<uint32_t>{0};
  const uint32_t count = std::min(sfnt::u32(*header, 8), MAX_CATALOGED_FACES);
  const auto list = read_bytes(read_at, 12, 4 * size_t{count});
  if (!list) return std::vector<uint32_t>{};
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < count; ++i) offsets.push_back(sfnt::u32(*list, 4 * size_t{i}));
  return offsets;
}

// A face that can't be read is skipped, so one bad face doesn't hide the others of its collection.
std::vector<Found> file_face_names(const ReadAt& read_at, std::span<const uint32_t> offsets) {
  std::vector<Found> out;
  for (uint32_t offset : offsets)
    if (auto found = face_at(read_at, offset))
      for (Found& f : *found) out.push_back(std::move(f));
  return out;
}

void FontDb::ensure_catalog() {
  // Threads that arrive during the first scan wait for it to end, so each caller finds a filled
  // catalog on return.
  std::call_once(m_impl->catalog_ready, [this] { scan_font_dirs(); });
}

size_t FontDb::scan_font_dirs() {
  // Entries are gathered here without a lock and moved into place at the end, so lookups aren't
  // held up by the disk walk.
  std::vector<CatalogEntry> entries;
  std::vector<std::filesystem::path> stack(m_impl->dirs.begin(), m_impl->dirs.end());
  std::set<std::filesystem::path> visited;
  while (!stack.empty()) {
    const std::filesystem::path dir = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    // Links are followed below, so a folder can be reached twice or contain itself. Comparing
    // resolved paths ends such loops; when resolving fails, the path as given stands in.
    std::filesystem::path canonical = std::filesystem::canonical(dir, ec);
    if (ec) canonical = dir;
    if (!visited.insert(canonical).second) continue;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) continue;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::filesystem::path path = it->path();
      std::error_code stat_ec;
      const bool is_dir = std::filesystem::is_directory(path, stat_ec);  // follows links
      if (!stat_ec && is_dir) {
        stack.push_back(path);
        continue;
      }
      if (!font_extension(path)) continue;
      std::ifstream in(path, std::ios::binary);
      if (!in) continue;
      const ReadAt read_at = file_reader(in);
      const auto offsets = catalog_face_offsets(read_at);
      if (!offsets) continue;
      for (Found& f : file_face_names(read_at, *offsets)) {
        entries.push_back(CatalogEntry{std::move(f.family), std::move(f.style), std::move(f.legacy_family),
                                       std::move(f.names), path, f.east_asian});
      }
    }
  }
  const size_t count = entries.size();
  if (log::enabled()) log::write(log::Level::Debug, "brivel_fonts::fontdb", fmt::format("cataloged {} system font faces", count));
  {
    std::unique_lock write(m_impl->catalog_lock);
    m_impl->catalog = std::move(entries);
  }
  // Raised after the new catalog is in place, so whoever sees the new number and then takes the
  // lock finds entries at least that new.
  m_impl->catalog_version.fetch_add(1, std::memory_order_acq_rel);
  return count;
}

void FontDb::load_cataloged(std::string_view family) {
  // Held to the end, so two threads asking for the same family don't both load it: the second
  // waits, then finds the face in the check below.
  std::lock_guard load(m_impl->load_lock);
  {
    std::shared_lock read(m_impl->faces_lock);
    for (const SharedFace& f : m_impl->faces)
      if (f->named(family)) return;
  }
  ensure_catalog();
  std::vector<std::filesystem::path> paths;
  {
    std::shared_lock read(m_impl->catalog_lock);
    // These views point into the catalog's strings and are valid only under this read lock. Two
    // passes are needed because a legacy name leads to the whole family: "Foo Light" may match one
    // entry of "Foo", and then every file of "Foo" is taken.
    std::vector<std::string_view> families;
    for (const CatalogEntry& e : m_impl->catalog)
      if (ascii::iequals(e.family, family) || ascii::iequals(e.legacy_family, family)) families.push_back(e.family);
    for (const CatalogEntry& e : m_impl->catalog)
      if (std::any_of(families.begin(), families.end(), [&](std::string_view f) { return ascii::iequals(e.family, f); }))
        paths.push_back(e.path);
  }
  // Component by component, each compared by its bytes.
  std::sort(paths.begin(), paths.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const auto& x, const auto& y) { return x.native() < y.native(); });
  });
  // A file has an entry for each face or named instance, so its path can repeat; sorting has put
  // the copies side by side. It also makes the load order independent of the order the folders
  // were walked in.
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

  std::vector<std::vector<uint8_t>> files;
  for (const std::filesystem::path& path : paths) {
    // A file in a font folder is outside input: one huge file must not
    // exhaust memory on the first lookup of its family.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > MAX_CATALOGED_FILE_BYTES) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken is skipped, not loaded with zeros at its end.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) continue;
    files.push_back(std::move(bytes));
  }
  add_fonts(std::move(files));
}

}  // namespace brivel::fonts::fontdb
