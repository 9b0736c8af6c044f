/*
 * Builds a version 3 compound file in memory from a tree of storages and streams. The create and
 * reserve calls add nodes to `m_nodes`, where `walk` finds the parent storage and a node's index
 * is its identity. `finish` then numbers the directory entries, counts the sectors of all regions,
 * and fixes where each region starts before it writes anything. The regions lie in the order FAT,
 * DIFAT, directory, mini FAT, mini stream, large streams. Since they are laid out without gaps,
 * the chains are runs of consecutive ids.
 */
#include "docx/cfb/cfb_writer.h"

#include "base/signatures.h"
#include "base/try.h"

#include <algorithm>
#include <cstring>

namespace brivel::docx::cfb {
namespace {

constexpr size_t SECTOR = 512;
constexpr size_t MINI_SECTOR = 64;
constexpr size_t MINI_CUTOFF = 4096;
constexpr size_t DIR_ENTRY = 128;
constexpr size_t HEADER_DIFAT = 109;
constexpr size_t PER_SECTOR = SECTOR / 4;
constexpr uint32_t DIF_SECT = 0xFFFFFFFC;
constexpr uint32_t FAT_SECT = 0xFFFFFFFD;
constexpr uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr uint32_t FREE_SECT = 0xFFFFFFFF;
constexpr uint32_t NO_STREAM = 0xFFFFFFFF;
constexpr uint32_t MAX_REG_SECT = 0xFFFFFFFA;
// With the terminator this makes 32 units, which fill the 64 name bytes of a directory entry.
constexpr size_t MAX_NAME_UNITS = 31;

std::unexpected<CfbError> fail(std::string text) { return std::unexpected(CfbError{std::move(text)}); }

void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

char16_t upper(char16_t u) { return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - u'a' + u'A') : u; }

// The order of names within a storage: shorter first, then by upper-cased units.
bool name_less(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t k = 0; k < a.size(); ++k) {
    if (upper(a[k]) != upper(b[k])) return upper(a[k]) < upper(b[k]);
  }
  return false;
}

// Built on `name_less`, so the check for taken names and the sort order of the directory tree
// agree on which names are equal.
bool same_name(const std::u16string& a, const std::u16string& b) { return !name_less(a, b) && !name_less(b, a); }

[[nodiscard]] std::expected<std::u16string, CfbError> units_of(std::string_view utf8) {
  std::u16string out;
  for (size_t k = 0; k < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[k]);
    char32_t cp = c;
    size_t len = 1;
    if (c >= 0x80) {
      len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
      // A length of 0 marks a byte that can't start a character. The second test stops a sequence
      // that runs past the end.
      if (len == 0 || k + len > utf8.size()) return fail("a name isn't valid UTF-8");
      // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
      // For C3 A9 that gives 3, and adding the next six bits gives 0xE9.
      cp = c & (0x7F >> len);
      for (size_t j = 1; j < len; ++j) cp = (cp << 6) | (static_cast<uint8_t>(utf8[k + j]) & 0x3Fu);
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    k += len;
  }
  if (out.empty()) return fail("a name is empty");
  // The limit counts UTF-16 units, so a character stored as a surrogate pair takes two of the 31.
  if (out.size() > MAX_NAME_UNITS) return fail("a name is longer than 31 characters");
  for (char16_t u : out) {
    if (u == u'/' || u == u'\\' || u == u':' || u == u'!') return fail("a name holds a character names can't hold");
  }
  return out;
}

// Rounds up: 65 bytes in units of 64 take 2, and 0 bytes take none.
size_t sectors_for(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit; }

}  // namespace

// The root is node 0, where `walk` starts and which `finish` writes as the first directory entry.
CfbWriter::CfbWriter() {
  Node root;
  root.name = u"Root Entry";
  root.storage = true;
  m_nodes.push_back(std::move(root));
}

// Resolves all parts but the last and returns the index of the storage that is to hold it. The
// last part is converted into `*last` but not looked up, so callers check for a clash themselves.
// With `create_missing`, storages made for earlier parts stay even if a later part fails.
std::expected<size_t, CfbError> CfbWriter::walk(std::string_view path, bool create_missing, std::u16string* last) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (!part.empty()) parts.push_back(part);
  }
  if (parts.empty()) return fail("the path names no entry");
  size_t at = 0;
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    const std::u16string name = TRY(units_of(parts[k]));
    // This reference is used only before a node is added, since `push_back` may move the nodes.
    // The parent is indexed afresh afterwards.
    const auto& children = m_nodes[at].children;
    const auto found = std::find_if(children.begin(), children.end(),
                                    [&](size_t child) { return same_name(m_nodes[child].name, name); });
    if (found != children.end()) {
      if (!m_nodes[*found].storage) return fail("a stream is in the way of a storage");
      at = *found;
      continue;
    }
    if (!create_missing) return fail("a storage on the path doesn't exist");
    Node storage;
    storage.name = name;
    storage.storage = true;
    m_nodes.push_back(std::move(storage));
    m_nodes[at].children.push_back(m_nodes.size() - 1);
    at = m_nodes.size() - 1;
  }
  *last = TRY(units_of(parts.back()));
  return at;
}

// Makes missing parents as well. A storage that already exists counts as success, but a stream of
// the same name is an error.
std::expected<void, CfbError> CfbWriter::create_storage(std::string_view path) {
  std::u16string name;
  const size_t parent = TRY(walk(path, true, &name));
  for (size_t child : m_nodes[parent].children) {
    if (same_name(m_nodes[child].name, name)) {
      if (m_nodes[child].storage) return {};
      return fail("a stream is in the way of a storage");
    }
  }
  Node storage;
  storage.name = std::move(name);
  storage.storage = true;
  m_nodes.push_back(std::move(storage));
  m_nodes[parent].children.push_back(m_nodes.size() - 1);
  return {};
}

std::expected<void, CfbError> CfbWriter::create_stream(std::string_view path, std::span<const uint8_t> bytes) {
  return create_stream(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Takes over the buffer without copying it. The buffer is given up even when the path is refused.
std::expected<void, CfbError> CfbWriter::create_stream(std::string_view path, std::vector<uint8_t>&& bytes) {
  Node stream;
  stream.data = std::move(bytes);
  return add_stream(path, std::move(stream));
}

// Adds a stream with a size but no bytes. The number returned is its index in the `offsets` that
// `finish` fills, and it advances only on success, so failed calls leave no gaps.
std::expected<size_t, CfbError> CfbWriter::reserve_stream(std::string_view path, size_t size) {
  Node stream;
  stream.reserved_size = size;
  stream.reserved = m_reserved;
  TRY(add_stream(path, std::move(stream)));
  return m_reserved++;
}

// Unlike `create_storage`, this needs the parent storage to exist, and a name held by either kind
// of entry is refused.
std::expected<void, CfbError> CfbWriter::add_stream(std::string_view path, Node&& stream) {
  std::u16string name;
  const size_t parent = TRY(walk(path, false, &name));
  for (size_t child : m_nodes[parent].children) {
    if (same_name(m_nodes[child].name, name)) return fail("the name is taken");
  }
  stream.name = std::move(name);
  m_nodes.push_back(std::move(stream));
  m_nodes[parent].children.push_back(m_nodes.size() - 1);
  return {};
}

std::expected<std::vector<uint8_t>, CfbError> CfbWriter::finish(std::vector<size_t>* offsets) const {
  // Directory order: the root, then each storage's children depth first.
  std::vector<size_t> order;
  std::vector<uint32_t> dir_id(m_nodes.size(), NO_STREAM);
  std::vector<size_t> todo{0};
  while (!todo.empty()) {
    const size_t at = todo.back();
    todo.pop_back();
    // The position in `order` is the directory slot, and the tree links written later use it.
    dir_id[at] = static_cast<uint32_t>(order.size());
    order.push_back(at);
    const auto& children = m_nodes[at].children;
    // Pushed in reverse so that the first child added is taken off the stack first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
  }

  // Sector counts of each region.
  size_t mini_sectors = 0;
  size_t big_sectors = 0;
  for (const Node& node : m_nodes) {
    if (node.storage) continue;
    // Version 3 keeps stream sizes below 2 GB.
    if (node.size() >= 0x80000000u) return fail("a stream is 2 GB or larger");
    if (node.size() < MINI_CUTOFF) {
      mini_sectors += sectors_for(node.size(), MINI_SECTOR);
    } else {
      big_sectors += sectors_for(node.size(), SECTOR);
    }
  }
  const size_t dir_sectors = sectors_for(order.size() * DIR_ENTRY, SECTOR);
  const size_t mini_fat_sectors = sectors_for(mini_sectors * 4, SECTOR);
  const size_t mini_stream_sectors = sectors_for(mini_sectors * MINI_SECTOR, SECTOR);
  const size_t others = dir_sectors + mini_fat_sectors + mini_stream_sectors + big_sectors;
  // The FAT must also cover its own sectors and the DIFAT's, so its size is raised until it fits.
  // With 1000 other sectors, 7 FAT sectors give 896 entries, too few, while 8 give 1024 for the
  // 1008 needed. From the 110th FAT sector on, DIFAT sectors are needed too.
  size_t fat_sectors = 1;
  size_t difat_sectors = 0;
  for (;;) {
    difat_sectors = fat_sectors > HEADER_DIFAT ? sectors_for(fat_sectors - HEADER_DIFAT, PER_SECTOR - 1) : 0;
    if (fat_sectors * PER_SECTOR >= others + fat_sectors + difat_sectors) break;
    ++fat_sectors;
  }
  const size_t total = others + fat_sectors + difat_sectors;
  if (total >= MAX_REG_SECT) return fail("the file would be too large");

  // The FAT starts at sector 0, so its size is the id of the next region. An empty region shares
  // its start with the one after it.
  const size_t first_difat = fat_sectors;
  const size_t first_dir = first_difat + difat_sectors;
  const size_t first_mini_fat = first_dir + dir_sectors;
  const size_t first_mini_stream = first_mini_fat + mini_fat_sectors;
  const size_t first_big = first_mini_stream + mini_stream_sectors;

  std::vector<uint32_t> fat(fat_sectors * PER_SECTOR, FREE_SECT);
  // Chains consecutive sectors: `link(4, 3)` sets 4→5, 5→6 and 6→end. A count of 0 writes nothing.
  const auto link = [&](size_t first, size_t count) {
    for (size_t k = 0; k < count; ++k) {
      fat[first + k] = k + 1 < count ? static_cast<uint32_t>(first + k + 1) : END_OF_CHAIN;
    }
  };
  // FAT and DIFAT sectors get markers instead of links, since they are found through the header
  // and the DIFAT.
  for (size_t k = 0; k < fat_sectors; ++k) fat[k] = FAT_SECT;
  for (size_t k = 0; k < difat_sectors; ++k) fat[first_difat + k] = DIF_SECT;
  link(first_dir, dir_sectors);
  link(first_mini_fat, mini_fat_sectors);
  link(first_mini_stream, mini_stream_sectors);

  // The zero fill also serves as padding after short data, as name terminators and as the contents
  // of reserved streams.
  std::vector<uint8_t> out((1 + total) * SECTOR, 0);
  const auto sector_at = [](size_t id) { return (id + 1) * SECTOR; };

  // Stream data, and where each stream starts.
  std::vector<uint32_t> start(m_nodes.size(), END_OF_CHAIN);
  std::vector<uint32_t> mini_fat(mini_fat_sectors * PER_SECTOR, FREE_SECT);
  size_t next_mini = 0;
  size_t next_big = first_big;
  // A reserved stream of size 0 keeps offset 0, because the loop skips empty streams.
  if (offsets) offsets->assign(m_reserved, 0);
  for (size_t n : order) {
    const Node& node = m_nodes[n];
    if (node.storage || node.size() == 0) continue;
    size_t at = 0;
    if (node.size() < MINI_CUTOFF) {
      const size_t count = sectors_for(node.size(), MINI_SECTOR);
      start[n] = static_cast<uint32_t>(next_mini);
      for (size_t k = 0; k < count; ++k) {
        mini_fat[next_mini + k] = k + 1 < count ? static_cast<uint32_t>(next_mini + k + 1) : END_OF_CHAIN;
      }
      // The mini stream's sectors are consecutive in the file, so a mini sector's place is plain
      // arithmetic and a small stream is one unbroken run of bytes.
      at = sector_at(first_mini_stream) + next_mini * MINI_SECTOR;
      next_mini += count;
    } else {
      const size_t count = sectors_for(node.size(), SECTOR);
      start[n] = static_cast<uint32_t>(next_big);
      link(next_big, count);
      at = sector_at(next_big);
      next_big += count;
    }
    // A reserved stream has its file offset reported and its bytes left zero. Other streams are
    // copied in.
    if (node.reserved != NOT_RESERVED) {
      if (offsets) (*offsets)[node.reserved] = at;
    } else {
      std::memcpy(out.data() + at, node.data.data(), node.data.size());
    }
  }

  // The directory, each storage's children as a balanced tree.
  std::vector<uint32_t> left(m_nodes.size(), NO_STREAM), right(m_nodes.size(), NO_STREAM),
      child(m_nodes.size(), NO_STREAM);
  for (size_t n = 0; n < m_nodes.size(); ++n) {
    if (!m_nodes[n].storage || m_nodes[n].children.empty()) continue;
    std::vector<size_t> sorted = m_nodes[n].children;
    std::sort(sorted.begin(), sorted.end(),
              [&](size_t a, size_t b) { return name_less(m_nodes[a].name, m_nodes[b].name); });
    // Each range's middle is its subtree's root.
    const auto build = [&](auto&& self, size_t lo, size_t hi) -> uint32_t {
      // The range is half open, and an empty one gives no link. Of three sorted names the second
      // becomes the root, with the first on its left and the third on its right. Halving keeps the
      // tree shallow.
      if (lo >= hi) return NO_STREAM;
      const size_t mid = lo + (hi - lo) / 2;
      const size_t node = sorted[mid];
      left[node] = self(self, lo, mid);
      right[node] = self(self, mid + 1, hi);
      return dir_id[node];
    };
    child[n] = build(build, 0, sorted.size());
  }
  for (size_t slot = 0; slot < dir_sectors * (SECTOR / DIR_ENTRY); ++slot) {
    const size_t at = sector_at(first_dir) + slot * DIR_ENTRY;
    // Slots left over in the last directory sector need explicit empty links, since a zero would
    // point to entry 0, the root.
    if (slot >= order.size()) {
      put32(out, at + 68, NO_STREAM);
      put32(out, at + 72, NO_STREAM);
      put32(out, at + 76, NO_STREAM);
      continue;
    }
    const size_t n = order[slot];
    const Node& node = m_nodes[n];
    for (size_t k = 0; k < node.name.size(); ++k) put16(out, at + 2 * k, node.name[k]);
    // The length is in bytes and counts the terminator: "Root Entry" has 10 units and gives 22.
    put16(out, at + 64, static_cast<uint16_t>((node.name.size() + 1) * 2));
    out[at + 66] = n == 0 ? 5 : node.storage ? 1 : 2;
    out[at + 67] = 1;  // black
    put32(out, at + 68, left[n]);
    put32(out, at + 72, right[n]);
    put32(out, at + 76, child[n]);
    // The root entry carries the start and size of the mini stream. The size counts whole mini
    // sectors, so streams of 10 and 70 bytes make it 192.
    if (n == 0) {
      put32(out, at + 116, mini_sectors ? static_cast<uint32_t>(first_mini_stream) : END_OF_CHAIN);
      put32(out, at + 120, static_cast<uint32_t>(mini_sectors * MINI_SECTOR));
    } else if (!node.storage) {
      put32(out, at + 116, start[n]);
      put32(out, at + 120, static_cast<uint32_t>(node.size()));
    }
  }

  // The mini FAT, the FAT and the DIFAT.
  for (size_t k = 0; k < mini_fat.size(); ++k) put32(out, sector_at(first_mini_fat) + 4 * (k % PER_SECTOR) + SECTOR * (k / PER_SECTOR), mini_fat[k]);
  // The FAT fills the sectors from 0 on: entry 200 is slot 72 of sector 1, at byte 1312.
  for (size_t k = 0; k < fat.size(); ++k) put32(out, sector_at(k / PER_SECTOR) + 4 * (k % PER_SECTOR), fat[k]);
  for (size_t d = 0; d < difat_sectors; ++d) {
    const size_t at = sector_at(first_difat + d);
    for (size_t k = 0; k < PER_SECTOR - 1; ++k) {
      // A FAT sector's id equals its index, so the index itself is stored. The header covers 0 to
      // 108, the first DIFAT sector starts at 109 and the second at 236.
      const size_t fat_index = HEADER_DIFAT + d * (PER_SECTOR - 1) + k;
      put32(out, at + 4 * k, fat_index < fat_sectors ? static_cast<uint32_t>(fat_index) : FREE_SECT);
    }
    put32(out, at + 4 * (PER_SECTOR - 1), d + 1 < difat_sectors ? static_cast<uint32_t>(first_difat + d + 1) : END_OF_CHAIN);
  }

  // The header.
  std::copy(signatures::COMPOUND_FILE.begin(), signatures::COMPOUND_FILE.end(), out.begin());
  // The fields from here on have fixed offsets. The shifts 9 and 6 stand for the 512-byte and
  // 64-byte sectors used above and must change with those constants.
  put16(out, 24, 0x003E);
  put16(out, 26, 3);
  put16(out, 28, 0xFFFE);
  put16(out, 30, 9);
  put16(out, 32, 6);
  put32(out, 40, 0);
  put32(out, 44, static_cast<uint32_t>(fat_sectors));
  put32(out, 48, static_cast<uint32_t>(first_dir));
  put32(out, 52, 0);
  put32(out, 56, MINI_CUTOFF);
  put32(out, 60, mini_fat_sectors ? static_cast<uint32_t>(first_mini_fat) : END_OF_CHAIN);
  put32(out, 64, static_cast<uint32_t>(mini_fat_sectors));
  put32(out, 68, difat_sectors ? static_cast<uint32_t>(first_difat) : END_OF_CHAIN);
  put32(out, 72, static_cast<uint32_t>(difat_sectors));
  // Unused places are marked free, because a zero would name sector 0.
  for (size_t k = 0; k < HEADER_DIFAT; ++k) put32(out, 76 + 4 * k, k < fat_sectors ? static_cast<uint32_t>(k) : FREE_SECT);
  return out;
}

}  // namespace brivel::docx::cfb
