// Compound files: what the writer makes reads back, version 4 files read,
// and every structural fault of a file is refused by name, never followed.
#include "docx/cfb/cfb_reader.h"
#include "docx/cfb/cfb_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx::cfb {
namespace cfb_tests {

// Writes compound files, reads them back and damages them on purpose to check the exact error
// text. Streams are filled by pattern, whose seed gives each one different bytes, so a mix-up
// between streams shows. Two fixtures supply known layouts: small_file comes from CfbWriter with
// 512-byte sectors, and version4_file is laid out by hand. The fault table patches fixed offsets
// in small_file and passes the result to error_of, so a change to the writer's sector order or to
// the fixture's streams moves every one of those offsets.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t k = 0; k < size; ++k) out[k] = static_cast<uint8_t>(k * 13 + seed);
  return out;
}

// Low byte first, as compound files store their numbers: 110 becomes 6E 00 00 00. The caller must
// leave four bytes of room at the offset, since nothing is checked.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Stream "A" of 100 bytes (mini stream) and "B" of 5000 bytes: FAT in
// sector 0, directory in 1 (root, A, B), mini FAT in 2, the mini stream in
// 3, B in 4 to 13.
std::vector<uint8_t> small_file() {
  // A stays under the 4096-byte cutoff and takes two 64-byte mini sectors. B is over it and takes
  // ten sectors, 5120 bytes, of which the last 120 are padding. With the header the file has 15
  // blocks of 512 bytes.
  CfbWriter writer;
  EXPECT_TRUE(writer.create_stream("A", pattern(100, 1)));
  EXPECT_TRUE(writer.create_stream("B", pattern(5000, 2)));
  return *writer.finish();
}

// The header fills the first 512 bytes, so sector n starts at (n + 1) * 512: sector 0 at 512 and
// sector 1 at 1024.
constexpr size_t FAT_AT = 512;
constexpr size_t DIR_AT = 1024;

// Gives the first error met, from opening or else from reading the stream, and an empty text when
// there is none. Without a stream name only opening is tested. A read may return one byte more
// than its limit, and the limit used here still leaves room for that in 64 bits.
std::string error_of(const std::vector<uint8_t>& file, std::string_view stream = "") {
  const auto reader = CfbReader::open(file);
  if (!reader) return reader.error().text;
  if (stream.empty()) return "";
  const auto bytes = reader->read(stream, UINT64_MAX - 1);
  return bytes ? "" : bytes.error().text;
}

// A version-4 file made by hand: 4096-byte sectors; FAT in sector 0, the
// directory in 1, mini FAT in 2, mini stream in 3, "Big" (5000 bytes) in 4
// and 5, "small" (70 bytes) in mini sectors 0 and 1, both in storage "S".
std::vector<uint8_t> version4_file() {
  constexpr size_t S = 4096;
  // One block for the header and six for sectors 0 to 5. The zero fill also supplies the name
  // terminators and the type of unused directory entries.
  std::vector<uint8_t> b(7 * S, 0);
  const uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(sig), std::end(sig), b.begin());
  set16(b, 24, 0x3E);
  set16(b, 26, 4);
  set16(b, 28, 0xFFFE);
  set16(b, 30, 12);
  set16(b, 32, 6);
  set32(b, 40, 1);
  set32(b, 44, 1);
  set32(b, 48, 1);
  set32(b, 56, 4096);
  set32(b, 60, 2);
  set32(b, 64, 1);
  set32(b, 68, 0xFFFFFFFE);
  // The header has room for 109 FAT sector numbers, filling it up to byte 512. Slot 0 lists sector
  // 0 and the rest are marked free, since a zero there would list sector 0 again.
  for (size_t k = 0; k < 109; ++k) set32(b, 76 + 4 * k, k == 0 ? 0 : 0xFFFFFFFF);
  const auto sector = [&](size_t id) { return (id + 1) * S; };
  for (size_t k = 0; k < S / 4; ++k) set32(b, sector(0) + 4 * k, 0xFFFFFFFF);
  // The FAT marks its own sector, then the directory, mini FAT and mini stream are chains of one
  // sector each. Sector 4 leads to 5, which ends the chain of Big.
  set32(b, sector(0) + 0, 0xFFFFFFFD);
  set32(b, sector(0) + 4, 0xFFFFFFFE);
  set32(b, sector(0) + 8, 0xFFFFFFFE);
  set32(b, sector(0) + 12, 0xFFFFFFFE);
  set32(b, sector(0) + 16, 5);
  set32(b, sector(0) + 20, 0xFFFFFFFE);
  for (size_t k = 0; k < S / 4; ++k) set32(b, sector(2) + 4 * k, 0xFFFFFFFF);
  // The 70 bytes of the small stream need a second mini sector for their last 6, so mini sector 0
  // leads to 1.
  set32(b, sector(2) + 0, 1);
  set32(b, sector(2) + 4, 0xFFFFFFFE);
  const auto entry = [&](size_t index, std::u16string_view name, uint8_t type, uint32_t left, uint32_t right,
                         uint32_t child, uint32_t start, uint64_t size) {
    const size_t at = sector(1) + index * 128;
    for (size_t k = 0; k < name.size(); ++k) set16(b, at + 2 * k, name[k]);
    // The length is in bytes and counts the terminating zero: Big gives (3 + 1) * 2 = 8.
    set16(b, at + 64, static_cast<uint16_t>((name.size() + 1) * 2));
    b[at + 66] = type;
    b[at + 67] = 1;
    set32(b, at + 68, left);
    set32(b, at + 72, right);
    set32(b, at + 76, child);
    set32(b, at + 116, start);
    set32(b, at + 120, static_cast<uint32_t>(size));
    set32(b, at + 124, static_cast<uint32_t>(size >> 32));
  };
  constexpr uint32_t NONE = 0xFFFFFFFF;
  // The root's start and size describe the mini stream: sector 3, and 128 bytes for two mini
  // sectors.
  entry(0, u"Root Entry", 5, NONE, NONE, 1, 3, 128);
  entry(1, u"S", 1, NONE, NONE, 2, 0, 0);
  // Big hangs on the left of small because shorter names sort first in a compound-file directory.
  entry(2, u"small", 2, 3, NONE, NONE, 0, 70);
  entry(3, u"Big", 2, NONE, NONE, NONE, 4, 5000);
  // The sector holds 32 entries. Links in the 28 unused ones are set to none, as zero would point
  // at the root.
  for (size_t k = 4; k < S / 128; ++k) {
    set32(b, sector(1) + k * 128 + 68, NONE);
    set32(b, sector(1) + k * 128 + 72, NONE);
    set32(b, sector(1) + k * 128 + 76, NONE);
  }
  const auto small = pattern(70, 5), big = pattern(5000, 6);
  std::copy(small.begin(), small.end(), b.begin() + static_cast<std::ptrdiff_t>(sector(3)));
  std::copy(big.begin(), big.end(), b.begin() + static_cast<std::ptrdiff_t>(sector(4)));
  return b;
}

}  // namespace cfb_tests

using namespace cfb_tests;

TEST(Cfb, WrittenFilesReadBackWithEveryStream) {
  CfbWriter writer;
  // The sizes sit on both sides of the 64-byte mini sector and of the 4096-byte cutoff, where a
  // stream moves from the mini stream to sectors of its own.
  const size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 100000};
  for (size_t k = 0; k < std::size(sizes); ++k) {
    ASSERT_TRUE(writer.create_stream("/s" + std::to_string(k), pattern(sizes[k], static_cast<uint8_t>(k))));
  }
  // One call makes the whole chain of storages. A stream gets no such help: its parent storage has
  // to exist, as the refusal of the missing path below shows.
  ASSERT_TRUE(writer.create_storage("/\x06" "Deep/er/still"));
  ASSERT_TRUE(writer.create_stream("/\x06" "Deep/er/still/leaf", pattern(10, 9)));
  ASSERT_TRUE(writer.create_storage("/\x06" "Deep/er"));  // already there
  EXPECT_EQ(writer.create_stream("/s0", pattern(1, 1)).error().text, "the name is taken");
  // Names are compared without regard to case, so this clashes with s0.
  EXPECT_EQ(writer.create_stream("/S0", pattern(1, 1)).error().text, "the name is taken");
  EXPECT_EQ(writer.create_stream("/missing/x", pattern(1, 1)).error().text, "a storage on the path doesn't exist");
  EXPECT_EQ(writer.create_storage("/s1/x").error().text, "a stream is in the way of a storage");
  // A name field holds 64 bytes, which is 31 characters and the terminator. The refused calls
  // leave the writer usable, and finish still succeeds.
  EXPECT_FALSE(writer.create_stream("/" + std::string(32, 'n'), pattern(1, 1)));
  const auto file = writer.finish();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size() % 512, 0u);
  const auto reader = CfbReader::open(*file);
  ASSERT_TRUE(reader) << reader.error().text;
  EXPECT_EQ(reader->version(), 3);
  for (size_t k = 0; k < std::size(sizes); ++k) {
    const auto bytes = reader->read("/s" + std::to_string(k), UINT64_MAX - 1);
    ASSERT_TRUE(bytes) << k << " " << bytes.error().text;
    EXPECT_EQ(*bytes, pattern(sizes[k], static_cast<uint8_t>(k))) << k;
  }
  // Lookup ignores case, takes a path without the leading slash and treats a doubled slash as one.
  EXPECT_TRUE(reader->is_stream("\x06" "deep//ER/Still/LEAF"));
  EXPECT_FALSE(reader->is_stream("/\x06" "Deep/er"));
  EXPECT_FALSE(reader->find("/nothing"));
  // Reads stop one byte past the limit.
  EXPECT_EQ(reader->read("/s8", 1000)->size(), 1001u);
  // This stream is exactly as long as the limit and comes back whole, so a result longer than the
  // limit is how a caller learns that there was more.
  EXPECT_EQ(reader->read("/s2", 63)->size(), 63u);
}

TEST(Cfb, ReservedStreamsAreFilledInPlace) {
  // Reserved streams, small (mini stream) and large, among ordinary ones:
  // bytes written at the offsets `finish` gives read back as the streams.
  CfbWriter writer;
  ASSERT_TRUE(writer.create_stream("/before", pattern(100, 1)));
  const auto small = writer.reserve_stream("/small", 200);
  ASSERT_TRUE(writer.create_storage("/dir"));
  const auto big = writer.reserve_stream("/dir/big", 10000);
  const auto empty = writer.reserve_stream("/empty", 0);
  ASSERT_TRUE(writer.create_stream("/after", pattern(5000, 2)));
  ASSERT_TRUE(small && big && empty);
  // The result is the reservation's number, not a file offset. It indexes the offsets that finish
  // fills in, and ordinary streams don't use up numbers.
  EXPECT_EQ(*small, 0u);
  EXPECT_EQ(*big, 1u);
  EXPECT_EQ(writer.reserve_stream("/small", 1).error().text, "the name is taken");
  std::vector<size_t> offsets;
  auto file = writer.finish(&offsets);
  ASSERT_TRUE(file);
  ASSERT_EQ(offsets.size(), 3u);
  const auto small_bytes = pattern(200, 3), big_bytes = pattern(10000, 4);
  // A plain copy works because a reserved stream lies in one unbroken stretch of the file, in the
  // mini stream too. The reads of the two ordinary streams show that the copies didn't spill over.
  std::copy(small_bytes.begin(), small_bytes.end(), file->begin() + static_cast<std::ptrdiff_t>(offsets[0]));
  std::copy(big_bytes.begin(), big_bytes.end(), file->begin() + static_cast<std::ptrdiff_t>(offsets[1]));
  const auto reader = CfbReader::open(*file);
  ASSERT_TRUE(reader) << reader.error().text;
  EXPECT_EQ(*reader->read("/small", 1 << 20), small_bytes);
  EXPECT_EQ(*reader->read("/dir/big", 1 << 20), big_bytes);
  EXPECT_EQ(reader->read("/empty", 1 << 20)->size(), 0u);
  EXPECT_EQ(*reader->read("/before", 1 << 20), pattern(100, 1));
  EXPECT_EQ(*reader->read("/after", 1 << 20), pattern(5000, 2));

  // Version 3 sizes are below 2 GB; a larger stream is refused before
  // anything is allocated.
  CfbWriter huge;
  // This is exactly 2 GB, the first size refused. The reservation is accepted and the error comes
  // from finish.
  ASSERT_TRUE(huge.reserve_stream("/huge", size_t{0x80000000}));
  EXPECT_EQ(huge.finish().error().text, "a stream is 2 GB or larger");
}

TEST(Cfb, AFatBeyondTheHeaderUsesDifatSectors) {
  // More than 109 FAT sectors: a stream of 8 MB.
  CfbWriter writer;
  // 8 MB is 16384 sectors, and a FAT sector maps 128 of them, so the data alone needs 128 FAT
  // sectors.
  const auto big = pattern(8 << 20, 3);
  ASSERT_TRUE(writer.create_stream("/big", big));
  ASSERT_TRUE(writer.create_stream("/small", pattern(10, 4)));
  auto file = writer.finish();
  ASSERT_TRUE(file);
  const auto reader = CfbReader::open(*file);
  ASSERT_TRUE(reader) << reader.error().text;
  EXPECT_EQ(*reader->read("/big", UINT64_MAX - 1), big);
  EXPECT_EQ(*reader->read("/small", 100), pattern(10, 4));
  const uint32_t first_difat = (*file)[68] | ((*file)[69] << 8) | ((*file)[70] << 16) | ((*file)[71] << 24);
  ASSERT_NE(first_difat, 0xFFFFFFFEu);
  // A DIFAT whose chain comes back to itself.
  set32(*file, 44, 109 + 127 + 1);
  set32(*file, 72, 2);
  set32(*file, (first_difat + 1) * 512 + 508, first_difat);
  EXPECT_EQ(error_of(*file), "the DIFAT chain loops");
}

TEST(Cfb, Version4FilesRead) {
  const auto file = version4_file();
  const auto reader = CfbReader::open(file);
  ASSERT_TRUE(reader) << reader.error().text;
  EXPECT_EQ(reader->version(), 4);
  EXPECT_EQ(*reader->read("/S/small", 1000), pattern(70, 5));
  EXPECT_EQ(*reader->read("/S/Big", 10000), pattern(5000, 6));
  // find gives an index into the entries, and an entry's name is the last part of the path only.
  EXPECT_EQ(reader->entries()[*reader->find("/S/Big")].name, "Big");
}

TEST(Cfb, StructuralFaultsAreRefusedByName) {
  struct Case {
    std::string name;
    void (*patch)(std::vector<uint8_t>&);
    std::string stream;
    std::string error;
  };
  // Directory entry n starts at DIR_AT + n * 128. Some patches must get past an earlier check: the
  // short DIFAT case enlarges the file so that 110 FAT sectors are plausible. Sizes matter as
  // well: cutting 200 bytes removes B's 120 bytes of padding and 80 of its data, and a size of
  // 6000 exceeds the 5120 bytes its chain holds.
  const Case cases[] = {
      {"short", [](std::vector<uint8_t>& b) { b.resize(100); }, "", "the file is shorter than a compound-file header"},
      {"signature", [](std::vector<uint8_t>& b) { b[0] = 0; }, "", "no compound-file signature"},
      {"version", [](std::vector<uint8_t>& b) { set16(b, 26, 5); }, "", "unsupported version 5"},
      {"byte order", [](std::vector<uint8_t>& b) { set16(b, 28, 0xFEFF); }, "", "bad byte-order mark"},
      {"sector size", [](std::vector<uint8_t>& b) { set16(b, 30, 12); }, "", "version 3 needs 512-byte sectors"},
      {"mini size", [](std::vector<uint8_t>& b) { set16(b, 32, 7); }, "", "mini sectors must be 64 bytes"},
      {"cutoff", [](std::vector<uint8_t>& b) { set32(b, 56, 100); }, "", "the mini-stream cutoff isn't 4096"},
      {"fat count", [](std::vector<uint8_t>& b) { set32(b, 44, 1000); }, "", "the FAT claims more sectors than the file has"},
      {"fat sector outside", [](std::vector<uint8_t>& b) { set32(b, 76, 500); }, "", "a FAT sector lies outside the file"},
      {"fat sector twice", [](std::vector<uint8_t>& b) { set32(b, 44, 2); set32(b, 80, 0); }, "", "a FAT sector is listed twice"},
      {"difat short", [](std::vector<uint8_t>& b) { set32(b, 44, 110); b.resize(200 * 512); }, "",
       "the DIFAT lists fewer FAT sectors than the header claims"},
      {"directory outside", [](std::vector<uint8_t>& b) { set32(b, 48, 77); }, "", "directory chain points outside the file"},
      {"directory loops", [](std::vector<uint8_t>& b) { set32(b, FAT_AT + 4, 1); }, "", "directory chain loops"},
      {"no root", [](std::vector<uint8_t>& b) { b[DIR_AT + 66] = 1; }, "", "the directory has no root entry"},
      {"child outside", [](std::vector<uint8_t>& b) { set32(b, DIR_AT + 76, 100); }, "",
       "a directory link points outside the directory"},
      {"child unused", [](std::vector<uint8_t>& b) { set32(b, DIR_AT + 76, 3); }, "", "a directory link points to an unused entry"},
      {"sibling loop", [](std::vector<uint8_t>& b) {
         // Entry 1 links to itself and entry 2 links to entry 1, so the loop is met whichever of
         // the two the root names as its child.
         set32(b, DIR_AT + 128 + 68, 1);
         set32(b, DIR_AT + 2 * 128 + 68, 1);
       }, "", "a directory entry is reached twice"},
      {"root as child", [](std::vector<uint8_t>& b) { set32(b, DIR_AT + 2 * 128 + 72, 0); }, "",
       "a directory entry is reached twice"},
      {"stream loops", [](std::vector<uint8_t>& b) { set32(b, FAT_AT + 4 * 13, 4); }, "B", "stream B chain loops"},
      {"stream outside", [](std::vector<uint8_t>& b) { set32(b, FAT_AT + 4 * 4, 9999); }, "B",
       "stream B chain points outside the file"},
      {"stream free", [](std::vector<uint8_t>& b) { set32(b, FAT_AT + 4 * 4, 0xFFFFFFFF); }, "B",
       "stream B chain points outside the file"},
      {"stream short", [](std::vector<uint8_t>& b) { set32(b, DIR_AT + 2 * 128 + 120, 6000); }, "B",
       "stream B is shorter than its size"},
      {"file cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 200); }, "B", "stream B is cut short"},
      {"mini outside", [](std::vector<uint8_t>& b) { set32(b, DIR_AT + 128 + 116, 50); }, "A",
       "stream A chain points outside the file"},
      {"mini loops", [](std::vector<uint8_t>& b) { set32(b, 3 * 512 + 4, 0); }, "A", "stream A chain loops"},
      {"mini stream short", [](std::vector<uint8_t>& b) { set32(b, DIR_AT + 120, 4096); }, "",
       "the mini stream is shorter than its size"},
  };
  // The undamaged file has to open and read first, otherwise an error below could not be put down
  // to its patch.
  ASSERT_EQ(error_of(small_file(), "A"), "");
  ASSERT_EQ(error_of(small_file(), "B"), "");
  for (const Case& c : cases) {
    // Each case starts from a new file, so patches never add up.
    std::vector<uint8_t> file = small_file();
    c.patch(file);
    EXPECT_EQ(error_of(file, c.stream), c.error) << c.name;
  }
}

}  // namespace brivel::docx::cfb
