/*
 * Builds the archive by appending to one buffer: each add() writes a local header and the entry's
 * data at the end and keeps a note of what was written, and finish() turns those notes into the
 * central directory and the end records. Offsets are positions in that buffer, so bytes already
 * written must not move. finish() gives the buffer away and works only on an rvalue, so it comes
 * last. Values too large for their classic field are written there as all ones and in full in a
 * ZIP64 record.
 */
#include "docx/zip/zip_writer.h"

#include "docx/zip/crc32.h"

#include <zlib.h>

#include <climits>
#include <limits>

namespace brivel::docx::zip {

namespace {

constexpr uint32_t SIG_LOCAL = 0x04034b50;
constexpr uint32_t SIG_CENTRAL = 0x02014b50;
constexpr uint32_t SIG_END = 0x06054b50;
constexpr uint32_t SIG_END64 = 0x06064b50;
constexpr uint32_t SIG_END64_LOCATOR = 0x07064b50;

// The date packs years since 1980, month and day as (0 << 9) | (1 << 5) | 1 = 0x21; an all-zero
// date would have month 0 and day 0.
constexpr uint16_t DOS_DATE_1980_01_01 = 0x0021;
constexpr uint16_t DOS_TIME_MIDNIGHT = 0;
constexpr uint16_t FLAG_UTF8 = 0x0800;
constexpr uint16_t VERSION_DEFAULT = 20;  // 2.0: deflate
constexpr uint16_t VERSION_ZIP64 = 45;    // 4.5: ZIP64 records
constexpr uint16_t MADE_BY_UNIX = 3 << 8;
constexpr uint32_t EXTERNAL_ATTRS = 0100644u << 16;  // a regular file, rw-r--r--
constexpr uint64_t MAX32 = 0xFFFFFFFF;
constexpr uint16_t MAX16 = 0xFFFF;

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_bytes(std::vector<uint8_t>& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

// 0xFFFFFFFF itself counts as too large, because in these fields it tells a reader to look in the
// ZIP64 record. The size and offset tests below use >= for the same reason.
uint32_t clamp32(uint64_t v) { return v >= MAX32 ? 0xFFFFFFFF : static_cast<uint32_t>(v); }

bool ascii_only(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Negative window bits make zlib write a raw deflate stream without its own header and checksum,
// which is the form a ZIP entry holds.
[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> deflate_raw(std::span<const uint8_t> data, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::unexpected(DocxError::zip("cannot start the compressor"));
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())));
  const uint8_t* in = data.data();
  size_t in_left = data.size();
  size_t produced = 0;
  int ret = Z_OK;
  // zlib counts its buffers in 32-bit uInt, so input and output are handed over in pieces of at
  // most UINT_MAX bytes. Z_FINISH is passed once the last piece has been handed over, even while
  // zlib is still reading it; empty input gets it on the first turn and still yields a valid
  // stream.
  do {
    if (zs.avail_in == 0 && in_left > 0) {
      const size_t chunk = std::min<size_t>(in_left, UINT_MAX);
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(chunk);
      in += chunk;
      in_left -= chunk;
    }
    // deflate can't go on without output room; the + 64 makes the buffer grow even from size zero.
    if (produced == out.size()) out.resize(out.size() * 2 + 64);
    const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    ret = deflate(&zs, in_left == 0 ? Z_FINISH : Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (ret == Z_STREAM_ERROR) break;
  } while (ret != Z_STREAM_END);
  deflateEnd(&zs);
  if (ret != Z_STREAM_END) return std::unexpected(DocxError::zip("the compressor failed"));
  out.resize(produced);
  return out;
}

}  // namespace

ZipWriter::ZipWriter() = default;

std::expected<void, DocxError> ZipWriter::add(std::string_view name, std::span<const uint8_t> data,
                                              Compression compression, int level) {
  // Every failure returns before the first byte is put, so a failed add leaves the archive as it
  // was and the name free.
  if (name.empty()) return std::unexpected(DocxError::zip("an entry has an empty name"));
  if (name.size() > MAX16) return std::unexpected(DocxError::zip("the entry name is too long"));
  if (m_names.contains(name))
    return std::unexpected(DocxError::zip("duplicate entry name " + std::string(name)));

  // `stored` views either the caller's data or `packed`, so `packed` has to live until the data is
  // appended.
  std::vector<uint8_t> packed;
  std::span<const uint8_t> stored = data;
  uint16_t method = 0;
  if (compression == Compression::Deflated) {
    auto deflated = deflate_raw(data, level);
    if (!deflated) return std::unexpected(deflated.error());
    packed = std::move(*deflated);
    stored = packed;
    method = 8;
  }

  Central entry;
  entry.name = std::string(name);
  entry.method = method;
  entry.flags = ascii_only(name) ? 0 : FLAG_UTF8;
  entry.crc32 = crc32(data);
  entry.compressed_size = stored.size();
  entry.size = data.size();
  // Taken before the header is written, so that it points at the header's signature.
  entry.local_offset = m_out.size();

  // The local header moves both sizes to the ZIP64 field as soon as one is too large, so that
  // field has one fixed form: 4 bytes of id and length plus two 8-byte sizes, 20 in all.
  const bool sizes64 = entry.size >= MAX32 || entry.compressed_size >= MAX32;
  put32(m_out, SIG_LOCAL);
  put16(m_out, sizes64 ? VERSION_ZIP64 : VERSION_DEFAULT);
  put16(m_out, entry.flags);
  put16(m_out, entry.method);
  put16(m_out, DOS_TIME_MIDNIGHT);
  put16(m_out, DOS_DATE_1980_01_01);
  put32(m_out, entry.crc32);
  put32(m_out, sizes64 ? 0xFFFFFFFF : static_cast<uint32_t>(entry.compressed_size));
  put32(m_out, sizes64 ? 0xFFFFFFFF : static_cast<uint32_t>(entry.size));
  put16(m_out, static_cast<uint16_t>(name.size()));
  put16(m_out, sizes64 ? 20 : 0);
  put_bytes(m_out, name);
  if (sizes64) {
    put16(m_out, 0x0001);
    put16(m_out, 16);
    put64(m_out, entry.size);
    put64(m_out, entry.compressed_size);
  }
  m_out.insert(m_out.end(), stored.begin(), stored.end());
  // The name is copied into the set before `entry` is moved from.
  m_names.insert(entry.name);
  m_central.push_back(std::move(entry));
  return {};
}

std::vector<uint8_t> ZipWriter::finish() && {
  const uint64_t cd_offset = m_out.size();
  for (const Central& e : m_central) {
    const bool size64 = e.size >= MAX32;
    const bool csize64 = e.compressed_size >= MAX32;
    const bool offset64 = e.local_offset >= MAX32;
    // Here only the values that are too large go into the ZIP64 field, in the fixed order size,
    // compressed size, offset. A small entry that starts past 4 GiB has an extra_len of 8 and a
    // whole field of 12 bytes.
    const uint16_t extra_len = static_cast<uint16_t>((size64 + csize64 + offset64) * 8);
    const bool zip64 = extra_len > 0;
    put32(m_out, SIG_CENTRAL);
    put16(m_out, MADE_BY_UNIX | (zip64 ? VERSION_ZIP64 : VERSION_DEFAULT));
    put16(m_out, zip64 ? VERSION_ZIP64 : VERSION_DEFAULT);
    put16(m_out, e.flags);
    put16(m_out, e.method);
    put16(m_out, DOS_TIME_MIDNIGHT);
    put16(m_out, DOS_DATE_1980_01_01);
    put32(m_out, e.crc32);
    put32(m_out, clamp32(e.compressed_size));
    put32(m_out, clamp32(e.size));
    put16(m_out, static_cast<uint16_t>(e.name.size()));
    put16(m_out, zip64 ? static_cast<uint16_t>(extra_len + 4) : 0);
    put16(m_out, 0);  // comment
    put16(m_out, 0);  // disk
    put16(m_out, 0);  // internal attributes
    put32(m_out, EXTERNAL_ATTRS);
    put32(m_out, clamp32(e.local_offset));
    put_bytes(m_out, e.name);
    if (zip64) {
      put16(m_out, 0x0001);
      put16(m_out, extra_len);
      if (size64) put64(m_out, e.size);
      if (csize64) put64(m_out, e.compressed_size);
      if (offset64) put64(m_out, e.local_offset);
    }
  }
  const uint64_t cd_size = m_out.size() - cd_offset;
  const uint64_t count = m_central.size();
  if (count >= MAX16 || cd_size >= MAX32 || cd_offset >= MAX32) {
    const uint64_t end64_offset = m_out.size();
    put32(m_out, SIG_END64);
    // The fields after this one take 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes.
    put64(m_out, 44);  // size of the rest of this record
    put16(m_out, MADE_BY_UNIX | VERSION_ZIP64);
    put16(m_out, VERSION_ZIP64);
    put32(m_out, 0);  // this disk
    put32(m_out, 0);  // disk of the directory
    put64(m_out, count);
    put64(m_out, count);
    put64(m_out, cd_size);
    put64(m_out, cd_offset);
    put32(m_out, SIG_END64_LOCATOR);
    put32(m_out, 0);
    // The locator stands right before the classic end record, where a reader looks for it, and
    // leads back to the ZIP64 record.
    put64(m_out, end64_offset);
    put32(m_out, 1);  // disks in all
  }
  put32(m_out, SIG_END);
  put16(m_out, 0);
  put16(m_out, 0);
  put16(m_out, count >= MAX16 ? MAX16 : static_cast<uint16_t>(count));
  put16(m_out, count >= MAX16 ? MAX16 : static_cast<uint16_t>(count));
  put32(m_out, clamp32(cd_size));
  put32(m_out, clamp32(cd_offset));
  put16(m_out, 0);
  // A member isn't moved implicitly on return; without std::move the whole archive would be
  // copied.
  return std::move(m_out);
}

}  // namespace brivel::docx::zip
