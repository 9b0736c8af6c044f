/*
 * Opens a compound file held in memory and reads streams from it by path or entry index. Opening
 * goes through `parse`, which checks the header, collects the FAT, loads the directory, and then
 * loads the mini stream and its FAT, whose place is known only from the root entry. After that,
 * lookups go through `m_entries`, and reads follow a list of sector ids that `chain` builds from
 * `m_fat` or `m_mini_fat`. The tables are filled once and reading changes none of them. Stream
 * bytes are copied out of the caller's memory.
 */
#include "docx/cfb/cfb_reader.h"

#include "base/bytes.h"
#include "base/signatures.h"
#include "docx/xml/utf8.h"

#include "base/try.h"

#include <algorithm>

namespace brivel::docx::cfb {
namespace {

// Ids above this are markers, not sectors. `chain` stops at END_OF_CHAIN and refuses the others.
constexpr uint32_t MAX_REG_SECT = 0xFFFFFFFA;
constexpr uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr uint32_t FREE_SECT = 0xFFFFFFFF;
constexpr uint32_t NO_STREAM = 0xFFFFFFFF;
constexpr size_t HEADER_DIFAT = 109;
constexpr size_t MINI_SECTOR = 64;
constexpr size_t DIR_ENTRY = 128;

std::unexpected<CfbError> fail(std::string text) { return std::unexpected(CfbError{std::move(text)}); }

// The caller makes sure that four bytes exist at `at`. Bytes are widened before the shift, since a
// byte shifted by 24 as a signed int could reach the sign bit.
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

uint64_t le64(std::span<const uint8_t> b, size_t at) { return le32(b, at) | (uint64_t{le32(b, at + 4)} << 32); }

// Changes a to z and leaves other units alone, so names that differ in the case of any other
// letter count as different.
char16_t upper(char16_t u) { return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - u'a' + u'A') : u; }

bool same_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (upper(a[k]) != upper(b[k])) return false;
  }
  return true;
}

// Nothing fails here: a byte that fits none of the multi-byte cases becomes one unit of its own
// value. The `k + n` tests keep the reads of following bytes inside the string.
std::u16string units_of(std::string_view utf8) {
  std::u16string out;
  // Path components are compared as UTF-16; decode enough UTF-8 for names.
  for (size_t k = 0; k < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[k]);
    char32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0 && k + 3 < utf8.size()) {
      cp = ((c & 0x07u) << 18) | ((utf8[k + 1] & 0x3Fu) << 12) | ((utf8[k + 2] & 0x3Fu) << 6) | (utf8[k + 3] & 0x3Fu);
      len = 4;
    } else if (c >= 0xE0 && k + 2 < utf8.size()) {
      cp = ((c & 0x0Fu) << 12) | ((utf8[k + 1] & 0x3Fu) << 6) | (utf8[k + 2] & 0x3Fu);
      len = 3;
    } else if (c >= 0xC0 && k + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | (utf8[k + 1] & 0x3Fu);
      len = 2;
    }
    // Code points past 0xFFFF need a surrogate pair: 0x1F600 becomes 0xD83D, 0xDE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    k += len;
  }
  return out;
}

}  // namespace

// A reader is handed out only after `parse` succeeds, so the other methods can rely on a root at
// index 0 and on the ranges checked there.
std::expected<CfbReader, CfbError> CfbReader::open(std::span<const uint8_t> bytes) {
  CfbReader reader(bytes);
  if (auto ok = reader.parse(); !ok) return std::unexpected(std::move(ok).error());
  return reader;
}

std::expected<void, CfbError> CfbReader::parse() {
  const std::span<const uint8_t> b = m_bytes;
  if (b.size() < 512) return fail("the file is shorter than a compound-file header");
  if (!signatures::is_compound_file(b)) return fail("no compound-file signature");
  ByteReader header(b, Endian::Little, 24);
  const auto fields = header.fields<uint16_t, uint16_t, uint16_t, uint16_t, uint16_t>();
  // The five fields end at byte 34, inside the 512 bytes checked above, so the result is used
  // without a test.
  const auto [minor, major, byte_order, sector_shift, mini_shift] = *fields;
  (void)minor;
  if (byte_order != 0xFFFE) return fail("bad byte-order mark");
  if (major == 3) {
    if (sector_shift != 9) return fail("version 3 needs 512-byte sectors");
  } else if (major == 4) {
    if (sector_shift != 12) return fail("version 4 needs 4096-byte sectors");
  } else {
    return fail("unsupported version " + std::to_string(major));
  }
  if (mini_shift != 6) return fail("mini sectors must be 64 bytes");
  m_version = major;
  m_sector_size = size_t{1} << sector_shift;
  const uint32_t fat_sectors = le32(b, 44);
  const uint32_t first_dir = le32(b, 48);
  m_mini_cutoff = le32(b, 56);
  const uint32_t first_mini_fat = le32(b, 60);
  const uint32_t first_difat = le32(b, 68);
  const uint32_t difat_sectors = le32(b, 72);
  if (m_mini_cutoff != 4096) return fail("the mini-stream cutoff isn't 4096");
  // A version 4 header sector is 4096 bytes, more than the first size check covers. Without this
  // the subtraction below would wrap.
  if (b.size() < m_sector_size) return fail("the header sector is cut short");
  // A last sector cut short still counts; reads check what they take from it.
  m_sector_count = (b.size() - m_sector_size + m_sector_size - 1) / m_sector_size;
  // The sector count is rounded up: 1300 bytes with 512-byte sectors give two, the second holding
  // 276 bytes. Holding the claimed count to it also bounds the `reserve` below by the file's real
  // size.
  if (fat_sectors > m_sector_count) return fail("the FAT claims more sectors than the file has");
  if (difat_sectors > m_sector_count) return fail("the DIFAT claims more sectors than the file has");

  // Sector 0 starts after the header sector, hence the + 1. The id must be below `m_sector_count`,
  // or `b.size() - at` would wrap. The last sector may come back short, so callers check its size.
  const auto sector = [&](uint32_t id) -> std::span<const uint8_t> {
    const size_t at = (size_t{id} + 1) * m_sector_size;
    return b.subspan(at, std::min(m_sector_size, b.size() - at));
  };

  // The FAT's own sectors: 109 in the header, then the DIFAT chain.
  std::vector<uint32_t> fat_ids;
  fat_ids.reserve(fat_sectors);
  for (size_t k = 0; k < HEADER_DIFAT && fat_ids.size() < fat_sectors; ++k) fat_ids.push_back(le32(b, 76 + 4 * k));
  // Shared by the DIFAT and FAT loops, so a sector can't serve as both or be listed twice.
  std::vector<bool> seen(m_sector_count, false);
  uint32_t difat = first_difat;
  // The last id of a DIFAT sector links to the next one, which leaves 127 FAT ids in a 512-byte
  // sector and 1023 in a 4096-byte one.
  const size_t per_difat = m_sector_size / 4 - 1;
  for (size_t read = 0; fat_ids.size() < fat_sectors; ++read) {
    if (difat == END_OF_CHAIN || difat == FREE_SECT || read >= difat_sectors) {
      return fail("the DIFAT lists fewer FAT sectors than the header claims");
    }
    if (difat >= m_sector_count) return fail("a DIFAT sector lies outside the file");
    if (seen[difat]) return fail("the DIFAT chain loops");
    seen[difat] = true;
    const auto s = sector(difat);
    if (s.size() < m_sector_size) return fail("a DIFAT sector is cut short");
    for (size_t k = 0; k < per_difat && fat_ids.size() < fat_sectors; ++k) fat_ids.push_back(le32(s, 4 * k));
    difat = le32(s, 4 * per_difat);
  }
  m_fat.reserve(fat_ids.size() * (m_sector_size / 4));
  // A sector's id is its index in `m_fat`, so the FAT sectors must be joined in the order they are
  // listed.
  for (uint32_t id : fat_ids) {
    if (id >= m_sector_count) return fail("a FAT sector lies outside the file");
    if (seen[id]) return fail("a FAT sector is listed twice");
    seen[id] = true;
    const auto s = sector(id);
    if (s.size() < m_sector_size) return fail("a FAT sector is cut short");
    for (size_t k = 0; k < m_sector_size / 4; ++k) m_fat.push_back(le32(s, 4 * k));
  }

  // The directory.
  const std::vector<uint32_t> dir_chain = TRY(chain(first_dir, m_fat, m_sector_count, "directory"));
  if (dir_chain.empty()) return fail("the directory is empty");
  // Checked before the directory is copied. A sector holds 4 entries in version 3 and 32 in
  // version 4.
  if (dir_chain.size() * (m_sector_size / DIR_ENTRY) > MAX_DIR_ENTRIES) return fail("the directory is too large");
  std::vector<uint8_t> dir;
  dir.reserve(dir_chain.size() * m_sector_size);
  for (uint32_t id : dir_chain) {
    const auto s = sector(id);
    if (s.size() < m_sector_size) return fail("a directory sector is cut short");
    dir.insert(dir.end(), s.begin(), s.end());
  }
  // This must come before the mini stream is read, because it puts the root into `m_entries[0]`.
  TRY(read_directory(dir));

  // The mini stream and its FAT.
  const DirEntry& root = m_entries[0];
  m_mini_size = root.size;
  if (m_mini_size > 0) {
    m_mini_chain = TRY(chain(root.start, m_fat, m_sector_count, "mini stream"));
    // `read_entry` indexes `m_mini_chain` by offset within the mini stream, and this check keeps
    // that index in range.
    if (m_mini_chain.size() * m_sector_size < m_mini_size) return fail("the mini stream is shorter than its size");
    std::vector<uint32_t> mini_fat_chain = TRY(chain(first_mini_fat, m_fat, m_sector_count, "mini FAT"));
    for (uint32_t id : mini_fat_chain) {
      const auto s = sector(id);
      if (s.size() < m_sector_size) return fail("a mini FAT sector is cut short");
      for (size_t k = 0; k < m_sector_size / 4; ++k) m_mini_fat.push_back(le32(s, 4 * k));
    }
  }
  return {};
}

// Follows `table` from `start` and returns the ids in order: with 0→2, 2→1 and 1→end, a start of 0
// gives 0, 2, 1. A start of END_OF_CHAIN gives an empty list. Ids must lie below both the table's
// size and `limit`, and since none may repeat, the walk ends. `what` names the chain in errors.
std::expected<std::vector<uint32_t>, CfbError> CfbReader::chain(uint32_t start, std::span<const uint32_t> table,
                                                                size_t limit, std::string_view what) const {
  std::vector<uint32_t> out;
  std::vector<bool> seen(std::min(table.size(), limit), false);
  for (uint32_t at = start; at != END_OF_CHAIN;) {
    if (at > MAX_REG_SECT || at >= table.size() || at >= limit) {
      return fail(std::string(what) + " chain points outside the file");
    }
    if (seen[at]) return fail(std::string(what) + " chain loops");
    seen[at] = true;
    out.push_back(at);
    at = table[at];
  }
  return out;
}

// Decodes all slots first, then copies those reachable from the root into `m_entries`. Indices
// there follow the order of the visit, not the slot numbers, so links are translated through
// `index_of`.
std::expected<void, CfbError> CfbReader::read_directory(std::span<const uint8_t> dir) {
  const size_t count = dir.size() / DIR_ENTRY;
  struct Raw {
    std::u16string units;
    uint8_t type;
    uint32_t left, right, child, start;
    uint64_t size;
  };
  std::vector<Raw> raw(count);
  for (size_t k = 0; k < count; ++k) {
    const std::span<const uint8_t> e = dir.subspan(k * DIR_ENTRY, DIR_ENTRY);
    Raw& r = raw[k];
    const uint16_t name_bytes = static_cast<uint16_t>(e[64] | (e[65] << 8));
    // The stored length is in bytes and counts the terminator: 10 bytes mean 4 units. A length
    // outside 2 to 64 gives an empty name.
    const size_t units = name_bytes >= 2 && name_bytes <= 64 ? name_bytes / 2 - 1 : 0;
    for (size_t u = 0; u < units; ++u) r.units.push_back(static_cast<char16_t>(e[2 * u] | (e[2 * u + 1] << 8)));
    r.type = e[66];
    r.left = le32(e, 68);
    r.right = le32(e, 72);
    r.child = le32(e, 76);
    r.start = le32(e, 116);
    // Version 3 writers may leave junk in the high half of the size.
    r.size = m_version == 3 ? le32(e, 120) : le64(e, 120);
  }
  if (count == 0 || raw[0].type != static_cast<uint8_t>(EntryType::Root)) {
    return fail("the directory has no root entry");
  }

  // Maps a slot to its index in `m_entries`. NO_STREAM means not reached yet, so the map is also
  // the visited mark.
  std::vector<uint32_t> index_of(count, NO_STREAM);
  index_of[0] = 0;
  const auto make = [&](const Raw& r, std::optional<uint32_t> parent) {
    DirEntry entry;
    entry.units = r.units;
    std::vector<uint8_t> le;
    for (char16_t u : r.units) {
      le.push_back(static_cast<uint8_t>(u));
      le.push_back(static_cast<uint8_t>(u >> 8));
    }
    entry.name = xml::utf16_to_utf8(le, false);
    entry.type = static_cast<EntryType>(r.type);
    entry.start = r.start;
    entry.size = r.size;
    entry.parent = parent;
    return entry;
  };
  m_entries.push_back(make(raw[0], std::nullopt));

  // Storages to visit, each with its depth; their children are the nodes of
  // the sibling tree under the child link.
  std::vector<std::pair<uint32_t, size_t>> storages{{0, 0}};
  while (!storages.empty()) {
    const auto [raw_storage, depth] = storages.back();
    storages.pop_back();
    const uint32_t storage = index_of[raw_storage];
    std::vector<uint32_t> nodes;
    if (raw[raw_storage].child != NO_STREAM) nodes.push_back(raw[raw_storage].child);
    while (!nodes.empty()) {
      const uint32_t at = nodes.back();
      nodes.pop_back();
      if (at >= count) return fail("a directory link points outside the directory");
      // Since an entry is accepted once, looping sibling or child links end here. The root is
      // marked beforehand, so a link back to it fails too.
      if (index_of[at] != NO_STREAM) return fail("a directory entry is reached twice");
      const Raw& r = raw[at];
      if (r.type != static_cast<uint8_t>(EntryType::Storage) && r.type != static_cast<uint8_t>(EntryType::Stream)) {
        return fail("a directory link points to an unused entry");
      }
      index_of[at] = static_cast<uint32_t>(m_entries.size());
      // The parent is reached by index because the `push_back` below may move the entries.
      m_entries[storage].children.push_back(index_of[at]);
      m_entries.push_back(make(r, storage));
      // Siblings belong to the same storage, so they join this node list, while a storage's own
      // child waits in `storages` with a greater depth. The children end up in visiting order, not
      // sorted.
      if (r.left != NO_STREAM) nodes.push_back(r.left);
      if (r.right != NO_STREAM) nodes.push_back(r.right);
      if (r.type == static_cast<uint8_t>(EntryType::Storage)) {
        if (depth + 1 > MAX_DEPTH) return fail("storages are nested too deeply");
        storages.emplace_back(at, depth + 1);
      }
    }
  }
  return {};
}

// Goes down one path part at a time, scanning the children in turn; the first match wins. An empty
// path, or one of slashes alone, gives the root. A part below a stream finds nothing, as streams
// have no children.
std::optional<uint32_t> CfbReader::find(std::string_view path) const {
  uint32_t at = 0;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const std::u16string units = units_of(part);
    std::optional<uint32_t> next;
    for (uint32_t child : m_entries[at].children) {
      if (same_name(m_entries[child].units, units)) {
        next = child;
        break;
      }
    }
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

bool CfbReader::is_stream(std::string_view path) const {
  const auto at = find(path);
  return at && m_entries[*at].type == EntryType::Stream;
}

std::expected<std::vector<uint8_t>, CfbError> CfbReader::read(std::string_view path, uint64_t limit) const {
  const auto at = find(path);
  if (!at) return fail("no stream named " + std::string(path));
  return read_entry(*at, limit);
}

std::expected<std::vector<uint8_t>, CfbError> CfbReader::read_entry(uint32_t index, uint64_t limit) const {
  if (index >= m_entries.size() || m_entries[index].type != EntryType::Stream) return fail("not a stream");
  const DirEntry& entry = m_entries[index];
  // One byte past the limit shows the caller that the stream is longer: a 25-byte stream with
  // limit 10 gives 11 bytes. The largest limit is kept as it is, since adding 1 would wrap to 0.
  const uint64_t want = std::min<uint64_t>(entry.size, limit == UINT64_MAX ? limit : limit + 1);
  // Refused before memory is reserved for a size that the file can't hold.
  if (want > m_bytes.size()) return fail("stream " + entry.name + " is longer than the file");
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(want));
  if (want == 0) return out;
  const std::string what = "stream " + entry.name;
  // The stream's full size decides where it lives, not `want`: a 5000-byte stream read with limit
  // 100 is still in regular sectors.
  if (entry.size < m_mini_cutoff) {
    const size_t mini_sectors = static_cast<size_t>((m_mini_size + MINI_SECTOR - 1) / MINI_SECTOR);
    const std::vector<uint32_t> ids = TRY(chain(entry.start, m_mini_fat, mini_sectors, what));
    for (uint32_t id : ids) {
      if (out.size() >= want) break;
      // The offset is within the mini stream and is mapped through its chain. In version 3, mini
      // sector 9 is at offset 576, which is byte 64 of the chain's second sector.
      const uint64_t offset = uint64_t{id} * MINI_SECTOR;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(MINI_SECTOR, want - out.size()));
      // A mini sector never straddles sectors: 64 divides the sector size.
      const uint32_t sector = m_mini_chain[static_cast<size_t>(offset / m_sector_size)];
      const size_t at = (size_t{sector} + 1) * m_sector_size + static_cast<size_t>(offset % m_sector_size);
      if (at + take > m_bytes.size()) return fail(what + " is cut short");
      out.insert(out.end(), m_bytes.begin() + at, m_bytes.begin() + at + take);
    }
  } else {
    const std::vector<uint32_t> ids = TRY(chain(entry.start, m_fat, m_sector_count, what));
    for (uint32_t id : ids) {
      if (out.size() >= want) break;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(m_sector_size, want - out.size()));
      const size_t at = (size_t{id} + 1) * m_sector_size;
      // The file's last sector may be partial, so the bytes taken are checked, not the whole
      // sector.
      if (at + take > m_bytes.size()) return fail(what + " is cut short");
      out.insert(out.end(), m_bytes.begin() + at, m_bytes.begin() + at + take);
    }
  }
  // The chain ended before giving the bytes that the entry's size promises.
  if (out.size() < want) return fail(what + " is shorter than its size");
  return out;
}

}  // namespace brivel::docx::cfb
