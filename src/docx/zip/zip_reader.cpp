#include "docx/zip/zip_reader.h"

#include "base/allocator.h"
#include "base/bytes.h"
#include "docx/xml/utf8.h"
#include "docx/zip/crc32.h"
#include "unicode/unicode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <memory>

namespace brivel::docx::zip {

namespace {

constexpr uint32_t SIG_LOCAL = 0x04034b50;
constexpr uint32_t SIG_CENTRAL = 0x02014b50;
constexpr uint32_t SIG_END = 0x06054b50;
constexpr uint32_t SIG_END64 = 0x06064b50;
constexpr uint32_t SIG_END64_LOCATOR = 0x07064b50;

constexpr size_t END_SIZE = 22;
constexpr size_t END64_LOCATOR_SIZE = 20;
constexpr size_t END64_SIZE = 56;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;
constexpr size_t MAX_COMMENT = 0xFFFF;

constexpr uint16_t FLAG_UTF8 = 0x0800;
constexpr uint16_t ZIP64_EXTRA = 0x0001;
// The piece of output inflated at a time before it is appended.
constexpr uint64_t MIN_INFLATE_CHUNK = 4 * 1024;
constexpr uint64_t MAX_INFLATE_CHUNK = 256 * 1024;

DocxError zip_error(std::string message) { return DocxError::zip(std::move(message)); }

// The archive's numbers are little-endian; every read goes through the
// bounded cursor, so a record cut short is an error, never a read past the end.
ByteReader cursor(std::span<const uint8_t> bytes, size_t pos) { return ByteReader(bytes, Endian::Little, pos); }

// The four bytes at `pos` (nothing when they lie outside `bytes`).
std::optional<uint32_t> read_u32_at(std::span<const uint8_t> bytes, size_t pos) { return cursor(bytes, pos).u32(); }

// The offset of the end-of-central-directory record: the last signature
// within the largest comment's reach of the end.
std::optional<size_t> find_end_record(std::span<const uint8_t> bytes) {
  if (bytes.size() < END_SIZE) return std::nullopt;
  const size_t last = bytes.size() - END_SIZE;
  const size_t first = last > MAX_COMMENT ? last - MAX_COMMENT : 0;
  for (size_t pos = last + 1; pos-- > first;) {
    if (bytes[pos] == 0x50 && read_u32_at(bytes, pos) == SIG_END) return pos;
  }
  return std::nullopt;
}

struct Directory {
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

[[nodiscard]] std::expected<Directory, DocxError> read_end_records(std::span<const uint8_t> bytes, size_t end_pos) {
  // find_end_record found the whole record, so this cannot come up short.
  const auto end = cursor(bytes, end_pos + 4).fields<uint16_t, uint16_t, uint16_t, uint16_t, uint32_t, uint32_t>();
  if (!end) return std::unexpected(zip_error("no end of central directory record"));
  const auto [disk, cd_disk, count_here, count, size, offset] = *end;
  Directory dir{count, size, offset};
  const bool wants64 = count == 0xFFFF || count_here == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF;
  if (wants64 && end_pos >= END64_LOCATOR_SIZE &&
      read_u32_at(bytes, end_pos - END64_LOCATOR_SIZE) == SIG_END64_LOCATOR) {
    // The locator lies before the end record, so it is whole too.
    const auto locator = cursor(bytes, end_pos - END64_LOCATOR_SIZE + 4).fields<uint32_t, uint64_t, uint32_t>();
    if (!locator) return std::unexpected(zip_error("the ZIP64 end record is missing or damaged"));
    const auto [end64_disk, end64_offset, disks] = *locator;
    if (end64_disk != 0 || disks > 1) return std::unexpected(zip_error("multi-disk archives are not supported"));
    // signature, record size, versions made by and needed, this disk, the
    // directory's disk, entries on this disk, entries, size, offset
    const auto end64 = end64_offset > bytes.size() || bytes.size() - end64_offset < END64_SIZE
                           ? std::nullopt
                           : cursor(bytes, static_cast<size_t>(end64_offset))
                                 .fields<uint32_t, uint64_t, uint16_t, uint16_t, uint32_t, uint32_t, uint64_t,
                                         uint64_t, uint64_t, uint64_t>();
    if (!end64 || std::get<0>(*end64) != SIG_END64)
      return std::unexpected(zip_error("the ZIP64 end record is missing or damaged"));
    const auto [signature, record_size, made_by, needed, disk64, cd_disk64, count_here64, count64, size64,
                offset64] = *end64;
    dir.count = count64;
    dir.size = size64;
    dir.offset = offset64;
    if (disk64 != 0 || cd_disk64 != 0) return std::unexpected(zip_error("multi-disk archives are not supported"));
    return dir;
  }
  if (disk != 0 || cd_disk != 0 || count_here != count)
    return std::unexpected(zip_error("multi-disk archives are not supported"));
  return dir;
}

// Applies the ZIP64 extended-information field: each value present only
// when its 32-bit field is saturated, in this order.
bool apply_zip64_extra(std::span<const uint8_t> extra, Entry& entry, bool size32, bool csize32, bool offset32) {
  ByteReader c = cursor(extra, 0);
  while (const auto header = c.fields<uint16_t, uint16_t>()) {
    const auto [id, len] = *header;
    const auto body = c.take(len);
    if (!body) return false;
    if (id != ZIP64_EXTRA) continue;
    ByteReader field = cursor(*body, 0);
    for (const auto& [present, value] : {std::pair{size32, &entry.size}, std::pair{csize32, &entry.compressed_size},
                                         std::pair{offset32, &entry.local_offset}}) {
      if (!present) continue;
      const auto read = field.u64();
      if (!read) return false;
      *value = *read;
    }
    return true;
  }
  return !(size32 || csize32 || offset32);
}

}  // namespace

std::expected<ZipReader, DocxError> ZipReader::open(std::span<const uint8_t> bytes) {
  const auto end_pos = find_end_record(bytes);
  if (!end_pos) return std::unexpected(zip_error("no end of central directory record"));
  const auto dir = read_end_records(bytes, *end_pos);
  if (!dir) return std::unexpected(dir.error());
  if (dir->offset > bytes.size() || bytes.size() - dir->offset < dir->size)
    return std::unexpected(zip_error("the central directory lies outside the file"));

  ZipReader reader(bytes);
  // Each record takes at least 46 bytes, which bounds what a forged count can reserve.
  reader.m_entries.reserve(static_cast<size_t>(std::min<uint64_t>(dir->count, dir->size / CENTRAL_SIZE)));
  const size_t cd_end = static_cast<size_t>(dir->offset + dir->size);
  // Bounded by the directory's end: a record running past it is damaged.
  ByteReader c = cursor(bytes.first(cd_end), static_cast<size_t>(dir->offset));
  for (uint64_t i = 0; i < dir->count; ++i) {
    const auto damaged = [i] {
      return std::unexpected(zip_error("central directory record " + std::to_string(i) + " is damaged"));
    };
    // signature, versions made by and needed, flags, method, time and date,
    // CRC, sizes, the lengths of name, extra field and comment, disk,
    // internal and external attributes, local header offset
    const auto record = c.fields<uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint32_t, uint32_t>();
    if (!record || std::get<0>(*record) != SIG_CENTRAL) return damaged();
    const auto [signature, made_by, needed, flags, method, time_date, crc, csize, size, name_len, extra_len,
                comment_len, disk, internal, external, offset] = *record;
    const auto name = c.take(name_len);
    const auto extra = c.take(extra_len);
    if (!name || !extra || !c.skip(comment_len)) return damaged();
    Entry entry;
    entry.flags = flags;
    entry.method = method;
    entry.crc32 = crc;
    entry.compressed_size = csize;
    entry.size = size;
    entry.local_offset = offset;
    entry.raw_name = *name;
    if (!apply_zip64_extra(*extra, entry, size == 0xFFFFFFFF, csize == 0xFFFFFFFF, offset == 0xFFFFFFFF))
      return std::unexpected(zip_error("central directory record " + std::to_string(i) + " has a damaged ZIP64 field"));
    if (entry.flags & FLAG_UTF8) {
      entry.name = xml::lossy(std::string_view(reinterpret_cast<const char*>(name->data()), name->size()));
    } else {
      entry.name = cp437_to_utf8(*name);
    }
    reader.m_entries.push_back(std::move(entry));
  }
  return reader;
}

std::expected<EntryData, DocxError> ZipReader::locate(size_t index) const {
  const Entry& entry = m_entries.at(index);
  if (entry.encrypted()) return std::unexpected(zip_error("the entry is encrypted"));
  if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATED)
    return std::unexpected(zip_error("unsupported compression method " + std::to_string(entry.method)));
  if (entry.local_offset > m_bytes.size() || m_bytes.size() - entry.local_offset < LOCAL_SIZE ||
      read_u32_at(m_bytes, static_cast<size_t>(entry.local_offset)) != SIG_LOCAL)
    return std::unexpected(zip_error("bad local file header"));
  // The header's 30 bytes lie inside the data, checked above; the name and
  // extra field lengths end it.
  const auto lengths = cursor(m_bytes, static_cast<size_t>(entry.local_offset) + 26).fields<uint16_t, uint16_t>();
  if (!lengths) return std::unexpected(zip_error("bad local file header"));
  const auto [name_len, extra_len] = *lengths;
  const uint64_t data_start = entry.local_offset + LOCAL_SIZE + name_len + extra_len;
  if (data_start > m_bytes.size() || m_bytes.size() - data_start < entry.compressed_size)
    return std::unexpected(zip_error("the entry's data runs past the end of the file"));
  // The name lies before the data start, inside the file, checked above.
  if (entry.method == METHOD_STORED && entry.compressed_size != entry.size)
    return std::unexpected(zip_error("a stored entry's sizes differ"));
  EntryData data;
  data.compressed = m_bytes.subspan(static_cast<size_t>(data_start), static_cast<size_t>(entry.compressed_size));
  data.method = entry.method;
  data.crc32 = entry.crc32;
  data.size = entry.size;
  data.local_name = m_bytes.subspan(static_cast<size_t>(entry.local_offset) + LOCAL_SIZE, name_len);
  return data;
}

std::expected<std::vector<uint8_t>, DocxError> ZipReader::read(const EntryData& data, uint64_t max_out,
                                                               uint64_t initial) {
  std::vector<uint8_t> out;
  if (data.method == METHOD_STORED) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(data.compressed.size(), max_out));
    out.assign(data.compressed.begin(), data.compressed.begin() + static_cast<std::ptrdiff_t>(n));
    if (n == max_out) return out;  // at the budget: returned unchecked
  } else {
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::unexpected(zip_error("cannot start the decompressor"));
    struct End {
      z_stream* zs;
      ~End() { inflateEnd(zs); }
    } end_guard{&zs};

    // Inflate into a small hot buffer and append from there: the result is
    // never zero-filled first, and memory is touched once.
    out.reserve(static_cast<size_t>(std::min(initial, max_out)));
    advise_huge_pages(out.data(), out.capacity());
    // Sized by the declaration (a small part needs a small buffer), left
    // uninitialised since inflate writes before anything reads.
    const uint64_t declared_room = data.size < UINT64_MAX ? data.size + 1 : data.size;
    const size_t chunk_size = static_cast<size_t>(
        std::min(std::clamp<uint64_t>(declared_room, MIN_INFLATE_CHUNK, MAX_INFLATE_CHUNK), max_out));
    const std::unique_ptr<uint8_t[]> chunk(new uint8_t[chunk_size]);
    const uint8_t* in = data.compressed.data();
    size_t in_left = data.compressed.size();
    for (;;) {
      if (zs.avail_in == 0 && in_left > 0) {
        const size_t piece = std::min<size_t>(in_left, UINT_MAX);
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = static_cast<uInt>(piece);
        in += piece;
        in_left -= piece;
      }
      zs.next_out = chunk.get();
      zs.avail_out = static_cast<uInt>(chunk_size);
      const int ret = inflate(&zs, Z_NO_FLUSH);
      if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
        return std::unexpected(zip_error(std::string("bad compressed data: ") + (zs.msg ? zs.msg : "inflate failed")));
      const size_t got = chunk_size - zs.avail_out;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(got, max_out - out.size()));
      if (out.size() + take > out.capacity()) {
        out.reserve(static_cast<size_t>(detail::grown_capacity(out.capacity(), out.size() + take, data.size, max_out)));
        advise_huge_pages(out.data(), out.capacity());
      }
      out.insert(out.end(), chunk.get(), chunk.get() + take);
      if (out.size() >= max_out) return out;  // at the budget: returned unchecked
      if (ret == Z_STREAM_END) break;
      if (got == 0 && zs.avail_in == 0 && in_left == 0)
        return std::unexpected(zip_error("the compressed data ends early"));
    }
  }
  if (out.size() != data.size)
    return std::unexpected(zip_error("the entry holds " + std::to_string(out.size()) + " bytes, not the " +
                                     std::to_string(data.size) + " it declares"));
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  if (crc32(out) != data.crc32) return std::unexpected(zip_error("CRC mismatch"));
#endif
  // A fuzzing build takes any checksum: a mutated entry would almost never
  // match its own, and the readers behind the archive would go untried.
  return out;
}

uint64_t detail::grown_capacity(uint64_t capacity, uint64_t needed, uint64_t declared, uint64_t max_out) {
  // Double, or, once the output has outgrown the starting room, trust the
  // declared size: either way the budget bounds the buffer.
  uint64_t grown = std::max<uint64_t>(capacity > UINT64_MAX / 2 ? UINT64_MAX : capacity * 2, 64 * 1024);
  if (declared < UINT64_MAX && declared + 1 > grown) {
    grown = declared + 1;
  } else if (grown > max_out / 2) {
    // Doubling past half the budget goes straight to the whole budget:
    // stopping just short of it (2^n for a budget of 2^n + 1) would copy
    // the whole buffer once more for one byte, holding both copies at once.
    grown = max_out;
  }
  return std::min(std::max(grown, needed), max_out);
}

std::string cp437_to_utf8(std::span<const uint8_t> bytes) {
  static constexpr std::array<char16_t, 128> HIGH = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
  };
  std::string out;
  out.reserve(bytes.size());
  for (const uint8_t b : bytes) {
    if (b < 0x80) out.push_back(static_cast<char>(b));
    else unicode::append_utf8(out, HIGH[b - 0x80]);
  }
  return out;
}

}  // namespace brivel::docx::zip
