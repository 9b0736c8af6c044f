// The ZIP facility: writing and reading back, fixtures from other programs
// (ZIP64, data descriptors), damaged directories, damaged entries, and the
// output budget that refuses bombs.

#include "docx/zip/zip_reader.h"
#include "docx/zip/zip_writer.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>

namespace brivel::docx {
namespace {

using test::bytes_of;
using test::RawZip;
using test::text_of;

// Builds archives in memory or loads fixtures, opens them through the reader, and compares each
// entry's content or the exact error text. Opening checks the end record and the central
// directory, while an entry's local header and data are checked later, when it is located and
// read, so the damage tests fall into these two groups. The helpers turn success and failure alike
// into strings, which lets tables of cases hold one expected value each. The last tests leave
// archives aside: they give the reader hand-made entry data and call its buffer growth rule
// directly, to bound the memory an entry can claim.
zip::ZipReader open_ok(std::span<const uint8_t> archive) {
  auto reader = zip::ZipReader::open(archive);
  EXPECT_TRUE(reader) << (reader ? "" : reader.error().to_string());
  return std::move(*reader);
}

// The entry's content, or "error: " and the facility's text.
std::string content(const zip::ZipReader& reader, size_t index, uint64_t budget = 1 << 20) {
  // Locating and reading can each fail. Both failures get the same prefix, so an expected string
  // need not say which step refused the entry.
  auto data = reader.locate(index);
  if (!data) return "error: " + data.error().detail();
  auto bytes = zip::ZipReader::read(*data, budget, 0);
  if (!bytes) return "error: " + bytes.error().detail();
  return text_of(*bytes);
}

// A successful open gives "opened", so a case that wrongly passes shows up as a plain string
// mismatch.
std::string open_error(std::span<const uint8_t> archive) {
  auto reader = zip::ZipReader::open(archive);
  return reader ? "opened" : reader.error().to_string();
}

TEST(Zip, WrittenEntriesReadBack) {
  const std::string big(100'000, 'x');
  zip::ZipWriter writer;
  ASSERT_TRUE(writer.add("a.txt", bytes_of("stored"), zip::Compression::Stored));
  ASSERT_TRUE(writer.add("dir/b.xml", bytes_of(big), zip::Compression::Deflated));
  ASSERT_TRUE(writer.add("empty", {}, zip::Compression::Deflated));
  ASSERT_TRUE(writer.add("caf\xC3\xA9.xml", bytes_of("utf-8 name"), zip::Compression::Deflated));
  const auto archive = std::move(writer).finish();

  const auto reader = open_ok(archive);
  ASSERT_EQ(reader.entries().size(), 4u);
  EXPECT_EQ(reader.entries()[0].name, "a.txt");
  EXPECT_EQ(reader.entries()[0].method, zip::METHOD_STORED);
  EXPECT_EQ(reader.entries()[1].method, zip::METHOD_DEFLATED);
  // 100,000 equal bytes shrink to far less than this, so the bound fails if the data was merely
  // stored under the deflate method number.
  EXPECT_LT(reader.entries()[1].compressed_size, 1000u);
  EXPECT_EQ(reader.entries()[3].name, "caf\xC3\xA9.xml");
  EXPECT_EQ(reader.entries()[3].flags & 0x0800, 0x0800);  // the UTF-8 flag on non-ASCII names
  EXPECT_EQ(reader.entries()[0].flags & 0x0800, 0);
  EXPECT_EQ(content(reader, 0), "stored");
  EXPECT_EQ(content(reader, 1), big);
  EXPECT_EQ(content(reader, 2), "");
  EXPECT_EQ(content(reader, 3), "utf-8 name");

  // Every entry is dated 1980-01-01 00:00 (time 0, date 0x0021) in its local header.
  EXPECT_EQ(archive[10], 0);
  EXPECT_EQ(archive[11], 0);
  // The date packs the years since 1980, the month and the day as year << 9 | month << 5 | day, so
  // 0 << 9 | 1 << 5 | 1 is 0x21, low byte first.
  EXPECT_EQ(archive[12], 0x21);
  EXPECT_EQ(archive[13], 0);
}

TEST(Zip, WriterRefusesRepeatedAndEmptyNames) {
  zip::ZipWriter writer;
  ASSERT_TRUE(writer.add("a", bytes_of("1"), zip::Compression::Stored));
  const auto again = writer.add("a", bytes_of("2"), zip::Compression::Stored);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "not a valid zip package: duplicate entry name a");
  EXPECT_FALSE(writer.add("", bytes_of("3"), zip::Compression::Stored));
  // A ZIP name's length is a 16-bit field, so 70,000 bytes can't be recorded (the limit is
  // 65,535).
  EXPECT_FALSE(writer.add(std::string(70'000, 'n'), bytes_of("4"), zip::Compression::Stored));
}

TEST(Zip, ManyEntriesGetZip64EndRecords) {
  zip::ZipWriter writer;
  // The ordinary end record counts entries in 16 bits and 0xFFFF there points to the ZIP64 record.
  // With the extra entry below the archive holds 65,537, which only the ZIP64 count can express.
  const size_t count = 65'536;
  for (size_t i = 0; i < count; ++i)
    ASSERT_TRUE(writer.add("e" + std::to_string(i), {}, zip::Compression::Stored));
  ASSERT_TRUE(writer.add("last.txt", bytes_of("the end"), zip::Compression::Deflated));
  const auto archive = std::move(writer).finish();
  const auto reader = open_ok(archive);
  ASSERT_EQ(reader.entries().size(), count + 1);
  EXPECT_EQ(reader.entries()[65'535].name, "e65535");
  // The last entry lies beyond what a 16-bit count reaches: a count cut to 16 bits would be 1 and
  // lose it.
  EXPECT_EQ(content(reader, count), "the end");
}

TEST(Zip, Zip64ArchiveMadeByInfoZip) {
  const auto archive = test::read_file(test::data_path("zip64.zip"));
  ASSERT_FALSE(archive.empty());
  const auto reader = open_ok(archive);
  ASSERT_EQ(reader.entries().size(), 2u);
  EXPECT_EQ(reader.entries()[0].name, "zip64_a.txt");
  EXPECT_EQ(reader.entries()[0].method, zip::METHOD_STORED);
  EXPECT_EQ(reader.entries()[1].method, zip::METHOD_DEFLATED);
  EXPECT_EQ(content(reader, 0), "stored text\n");
  EXPECT_EQ(content(reader, 1), "<a>deflated deflated deflated deflated</a>\n");
}

TEST(Zip, EntriesWithDataDescriptorsMadeByPython) {
  const auto archive = test::read_file(test::data_path("descriptor.zip"));
  const auto reader = open_ok(archive);
  ASSERT_EQ(reader.entries().size(), 2u);
  // Bit 3 says that the CRC and sizes follow the data in a descriptor. The local header may then
  // hold zeros, and the central directory is where the sizes can be found before reading.
  EXPECT_EQ(reader.entries()[0].flags & 0x0008, 0x0008);
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "<w:document/>";
  EXPECT_EQ(content(reader, 0), expected);
  EXPECT_EQ(content(reader, 1), "streamed");
}

TEST(Zip, CodePage437NamesWithoutTheUtf8Flag) {
  RawZip raw;
  raw.stored("caf\x82 \xE1.xml", "x");
  const auto archive = raw.build();
  const auto reader = open_ok(archive);
  // In code page 437 byte 0x82 is é and 0xE1 is ß. Each becomes two bytes of UTF-8.
  EXPECT_EQ(reader.entries()[0].name, "caf\xC3\xA9 \xC3\x9F.xml");
  // The upper half of the table includes bytes that become two or three: 0xFF is the no-break
  // space U+00A0 and 0x9E is U+20A7.
  EXPECT_EQ(zip::cp437_to_utf8(bytes_of("\xFF\x9E")), "\xC2\xA0\xE2\x82\xA7");
}

// A valid archive of two entries, and where its records lie.
struct Sample {
  std::vector<uint8_t> bytes;
  // The end record is 22 bytes when it carries no archive comment, which holds for the archives
  // built here.
  size_t end_record() const { return bytes.size() - 22; }
  size_t directory() const {
    // The directory's offset is a little-endian 32-bit field 16 bytes into the end record. The top
    // byte is widened before its shift, since shifting it as an int could reach the sign bit.
    const size_t at = end_record() + 16;
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | size_t{bytes[at + 3]} << 24;
  }
};

Sample sample() {
  RawZip raw;
  raw.stored("a.txt", "alpha").deflated("b.xml", "<b>beta beta beta</b>");
  return {raw.build()};
}

TEST(Zip, DamagedDirectories) {
  struct Case {
    const char* what;
    std::function<void(Sample&)> damage;
    const char* error;
  };
  // Within the end record, byte 4 begins the disk number, 8 and 10 the two entry counts, 12 the
  // directory's size and 16 its offset. Setting the highest byte of a field to 0x7F makes it far
  // larger than the file. The forged count is 0xFFFE, one below the value that calls for ZIP64,
  // and reading must stop at record 2, the first that isn't there.
  const Case cases[] = {
      {"nothing at all", [](Sample& s) { s.bytes.clear(); }, "not a valid zip package: no end of central directory record"},
      {"not a zip", [](Sample& s) { s.bytes = bytes_of("PK\3\4 and then nothing useful at all"); },
       "not a valid zip package: no end of central directory record"},
      {"cut in half", [](Sample& s) { s.bytes.resize(s.bytes.size() / 2); },
       "not a valid zip package: no end of central directory record"},
      {"directory offset past the end", [](Sample& s) { s.bytes[s.end_record() + 19] = 0x7F; },
       "not a valid zip package: the central directory lies outside the file"},
      {"directory size past the end", [](Sample& s) { s.bytes[s.end_record() + 15] = 0x7F; },
       "not a valid zip package: the central directory lies outside the file"},
      {"first record's signature broken", [](Sample& s) { s.bytes[s.directory()] = 'X'; },
       "not a valid zip package: central directory record 0 is damaged"},
      {"one more entry claimed than present",
       [](Sample& s) { s.bytes[s.end_record() + 8] = 3, s.bytes[s.end_record() + 10] = 3; },
       "not a valid zip package: central directory record 2 is damaged"},
      {"a forged huge count", [](Sample& s) { s.bytes[s.end_record() + 8] = 0xFE, s.bytes[s.end_record() + 9] = 0xFF,
                                               s.bytes[s.end_record() + 10] = 0xFE, s.bytes[s.end_record() + 11] = 0xFF; },
       "not a valid zip package: central directory record 2 is damaged"},
      {"name length past the directory", [](Sample& s) { s.bytes[s.directory() + 29] = 0x7F; },
       "not a valid zip package: central directory record 0 is damaged"},
      {"split over disks", [](Sample& s) { s.bytes[s.end_record() + 4] = 1; },
       "not a valid zip package: multi-disk archives are not supported"},
      {"a ZIP64 locator pointing nowhere",
       [](Sample& s) {
         // An offset of 0xFFFFFFFF means that the real one is in the ZIP64 end record, which makes
         // the reader look for the locator.
         s.bytes[s.end_record() + 16] = s.bytes[s.end_record() + 17] = s.bytes[s.end_record() + 18] =
             s.bytes[s.end_record() + 19] = 0xFF;
         // The locator is its signature, a disk number, the 64-bit offset of the ZIP64 end record
         // and the number of disks. The offset here is 0xFFF0, or 65,520, far past the end of this
         // small archive.
         const uint8_t locator[20] = {0x50, 0x4b, 0x06, 0x07, 0, 0, 0, 0, 0xF0, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
         // A locator must stand directly before the end record to be found.
         s.bytes.insert(s.bytes.begin() + static_cast<std::ptrdiff_t>(s.end_record()), locator, locator + 20);
       },
       "not a valid zip package: the ZIP64 end record is missing or damaged"},
  };
  for (const Case& c : cases) {
    Sample s = sample();
    // Shows that the sample opens before the damage, so the error below comes from the damage
    // alone.
    ASSERT_EQ(open_error(s.bytes), "opened");
    c.damage(s);
    EXPECT_EQ(open_error(s.bytes), c.error) << c.what;
  }
}

TEST(Zip, DamagedEntries) {
  const std::string text = "some text some text some text";
  const auto deflated = test::raw_deflate(bytes_of(text));
  // Makes a sound entry whose size and CRC describe the uncompressed text. A case then changes one
  // field, so nothing else can cause its error.
  auto item = [&](uint16_t method) {
    RawZip::Item it;
    it.name = "x";
    it.method = method;
    it.data = method == 8 ? deflated : bytes_of(text);
    it.size = text.size();
    it.crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    return it;
  };
  struct Case {
    const char* what;
    std::function<void(RawZip::Item&)> change;
    const char* result;
  };
  const Case cases[] = {
      {"sound stored", [](RawZip::Item&) {}, "some text some text some text"},
      {"encrypted", [](RawZip::Item& it) { it.flags = 1; }, "error: the entry is encrypted"},
      {"an unknown method", [](RawZip::Item& it) { it.method = 12; }, "error: unsupported compression method 12"},
      {"a wrong CRC", [](RawZip::Item& it) { it.crc ^= 1; },
       test::CRC_CHECKED ? "error: CRC mismatch" : "some text some text some text"},
      {"stored sizes differ", [](RawZip::Item& it) { it.size -= 1; }, "error: a stored entry's sizes differ"},
  };
  for (const Case& c : cases) {
    RawZip raw;
    raw.add(item(0));
    // The change has to come after the item is added and before the archive is built, so that the
    // headers are written from the damaged values.
    c.change(raw.last());
    const auto archive = raw.build();
    EXPECT_EQ(content(open_ok(archive), 0), c.result) << c.what;
  }

  // The text is 29 bytes, so a size raised by 5 declares 34. Bytes of 0xFF begin a deflate stream
  // with block type 3, which the format reserves.
  const Case deflate_cases[] = {
      {"sound deflated", [](RawZip::Item&) {}, "some text some text some text"},
      {"a declared size too large", [](RawZip::Item& it) { it.size += 5; },
       "error: the entry holds 29 bytes, not the 34 it declares"},
      {"cut short", [](RawZip::Item& it) { it.data.resize(it.data.size() / 2); },
       "error: the compressed data ends early"},
      {"garbage", [](RawZip::Item& it) { it.data.assign(12, 0xFF); }, "error: bad compressed data: invalid block type"},
  };
  for (const Case& c : deflate_cases) {
    RawZip raw;
    raw.add(item(8));
    c.change(raw.last());
    const auto archive = raw.build();
    EXPECT_EQ(content(open_ok(archive), 0), c.result) << c.what;
  }

  // Local headers are checked against the file.
  RawZip raw;
  raw.stored("a", "alpha");
  auto archive = raw.build();
  // The first entry's local header begins the file. The directory is untouched, so the archive
  // still opens and the error appears only when the entry is located.
  archive[0] = 'X';
  EXPECT_EQ(content(open_ok(archive), 0), "error: bad local file header");
  auto long_claim = raw.build();
  // A directory record has 46 fixed bytes before its name, so a one-letter name makes 47. The 22
  // are the end record.
  const size_t directory = long_claim.size() - 22 - 47;  // one record with a one-letter name
  long_claim[directory + 23] = 0x7F;                      // compressed size 0x7F000005
  EXPECT_EQ(content(open_ok(long_claim), 0), "error: the entry's data runs past the end of the file");
}

TEST(Zip, TheOutputBudgetStopsABombEarly) {
  // 256 MiB of zeros, which deflate packs about a thousand to one. The bound below makes sure the
  // input is small beside its output.
  const uint64_t total = 1ull << 28;
  const auto [bomb, crc] = test::deflated_zeros(total);
  ASSERT_LT(bomb.size(), 4u << 20);
  zip::EntryData data;
  data.compressed = bomb;
  data.method = zip::METHOD_DEFLATED;
  data.crc32 = crc;
  data.size = total;

  // One byte more than a limit of 1 MiB: a result of the full budget tells the caller that the
  // limit was passed, while an entry of exactly 1 MiB would stay below it.
  const uint64_t budget = (1 << 20) + 1;
  const auto out = zip::ZipReader::read(data, budget, 16 << 20);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), budget);  // exactly the budget: the caller knows it was exceeded
  // The third argument, 16 MiB, is above the budget, yet the buffer must not be reserved beyond
  // the budget.
  EXPECT_LE(out->capacity(), budget);

  // Stored data is cut at the budget the same way.
  const std::string plain(100, 'p');
  zip::EntryData stored{std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()),
                        zip::METHOD_STORED, 0, 100, {}};
  EXPECT_EQ(zip::ZipReader::read(stored, 10, 0)->size(), 10u);
}

TEST(Zip, AnEntryPastItsBudgetIsCopiedAtMostOnceNearTheBudget) {
  // An entry that declares little and inflates past the budget: its buffer
  // grows chunk by chunk until the budget stops it. Each growth holds the
  // old and the new buffer at once; near the budget that must not come to
  // twice the budget (a budget of 2^n + 1 after a buffer of 2^n did).
  struct Case {
    uint64_t budget, declared;
  };
  const Case cases[] = {{(1ull << 20) + 1, 100}, {(256ull << 20) + 1, 300'000}, {(1ull << 20) + 1, 0}, {100'001, 10}};
  for (const auto& c : cases) {
    // The modelled buffer starts one byte larger than the declared size, within the budget: 101
    // bytes for a declared 100. No memory is allocated, so the 256 MiB case costs only arithmetic.
    uint64_t capacity = std::min<uint64_t>(c.declared + 1, c.budget);
    uint64_t size = 0, peak = 0;
    while (size < c.budget) {
      // Output arrives in steps of at most 4096 bytes, and the last step is cut to land exactly on
      // the budget.
      const uint64_t needed = std::min<uint64_t>(size + 4096, c.budget);
      if (needed > capacity) {
        const uint64_t grown = zip::detail::grown_capacity(capacity, needed, c.declared, c.budget);
        // A growth below what is needed would overrun the buffer, and one above the budget would
        // defeat the limit.
        ASSERT_GE(grown, needed);
        ASSERT_LE(grown, c.budget);
        peak = std::max(peak, capacity + grown);
        capacity = grown;
      }
      size = needed;
    }
    // For a budget of 1,048,577 the peak may reach 1,572,866. Growing from 1,048,576 to the budget
    // at the end would hold 2,097,153 and fail.
    EXPECT_LE(peak, c.budget + c.budget / 2 + 1) << "budget " << c.budget;
  }
  // An honest declaration is taken as it is, not rounded up to the budget.
  EXPECT_EQ(zip::detail::grown_capacity(64 * 1024, 64 * 1024 + 1, 200'000, 1'000'001), 200'001u);
  // Growth has a floor of 64 KiB: a declared size of 10 would otherwise give 11 bytes and bring
  // another growth almost at once.
  EXPECT_EQ(zip::detail::grown_capacity(0, 1, 10, 1'000'001), 64u * 1024);
}

}  // namespace
}  // namespace brivel::docx
