// The compressed word list: reading it and its five errors, hyphenation
// masks, exact lookups, the compiled-in list against the generator's
// selection from the installed Debian packages, and the one log record of
// a list that cannot be read.

#include "proof/dictionary.h"

#include "base/log.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace p = brivel::proof;
using p::dict::Dictionary;

namespace {

// Builds the compressed input for the tests. Negative window bits select raw deflate, with no zlib
// header or checksum around the data, and that is the form from_bytes() is given here.
std::vector<uint8_t> deflated(std::string_view data) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound() gives the worst-case size once the stream is set up, so one deflate() call with
  // Z_FINISH has room to end the stream and must return Z_STREAM_END.
  std::vector<uint8_t> out(deflateBound(&zs, data.size()) + 16);
  // zlib's input pointer is not const by default, but deflate() only reads through it.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer to the bytes really written. Without this, unused space would follow the
  // stream, and the test that drops its last two bytes would remove padding instead of data.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Success becomes the text "ok", so an input that is wrongly accepted shows up as a plain mismatch
// with the expected message.
std::string error_of(std::span<const uint8_t> bytes) {
  auto read = Dictionary::from_bytes(bytes);
  return read ? "ok" : read.error().message;
}

// After the header line, each entry is one byte giving the length of the prefix shared with the
// line before, then the rest up to a newline. The length counts bytes of the hyphenated line: 6
// takes all of "aa-ron", and 5 takes "ca-f" plus the first byte of "é".
TEST(Dictionary, ReadsFrontCodedLines) {
  // "aaron", "aaron's" (prefix 5 bytes), "café" and "cafés": the shared
  // prefix of the last one ends inside "é".
  const std::string data = std::string("TWHYPH1\n") + '\0' + "aa-ron\n" + '\6' + "'s\n" + '\0' + "ca-f\xC3\xA9\n" +
                           '\5' + "\xA9s\n";
  auto read = Dictionary::from_bytes(deflated(data));
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->size(), 4u);
  EXPECT_EQ(read->word(1), "aaron's");
  EXPECT_EQ(read->word(3), "caf\xC3\xA9s");
  // Bit n of the mask stands for a hyphenation point after n characters, so "aa-ron" gives bit 2.
  // "aaron's" has the same bit because the hyphen came along with its prefix.
  EXPECT_EQ(read->get("aaron"), uint64_t{1} << 2);
  EXPECT_EQ(read->get("aaron's"), uint64_t{1} << 2);
  EXPECT_EQ(read->get("caf\xC3\xA9"), uint64_t{1} << 2);
  // Lookups are exact: a capital, a mere beginning of a word or an empty string finds nothing.
  EXPECT_FALSE(read->get("Aaron"));
  EXPECT_FALSE(read->get("aaro"));
  EXPECT_FALSE(read->get(""));

  // A header with no entries is a valid, empty list and not a truncated one.
  auto empty = Dictionary::from_bytes(deflated("TWHYPH1\n"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_FALSE(empty->get("a"));
}

TEST(Dictionary, FiveErrors) {
  const std::string magic = "TWHYPH1\n";
  struct Case {
    std::vector<uint8_t> bytes;
    std::string want;
  };
  // Dropping two bytes leaves a stream that starts well but never reaches its end, which must read
  // as an inflate error and not as a short list.
  std::vector<uint8_t> cut = deflated(magic + '\0' + "word\n");
  cut.resize(cut.size() - 2);
  // The bits of 0xFF ask for deflate block type 3, which is reserved. A header without its newline
  // is bad, and so is a prefix longer than the previous line: 3 after "ab", or 1 on the first
  // line. An entry that lacks its newline is truncated.
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF}, "hyphenation dictionary: inflate failed: invalid block type"},
      {{}, "hyphenation dictionary: inflate failed: unexpected end of data"},
      {cut, "hyphenation dictionary: inflate failed: unexpected end of data"},
      {deflated("TWHYPH1"), "hyphenation dictionary: bad header"},
      {deflated("TWHYPH2\n"), "hyphenation dictionary: bad header"},
      {deflated(magic + '\0'), "hyphenation dictionary: truncated"},
      {deflated(magic + '\0' + "word"), "hyphenation dictionary: truncated"},
      {deflated(magic + '\0' + "ab\n" + '\3' + "c\n"), "hyphenation dictionary: bad prefix"},
      {deflated(magic + '\1' + "a\n"), "hyphenation dictionary: bad prefix"},
      {deflated(magic + '\0' + "caf\xC3\n"), "hyphenation dictionary: bad utf-8"},
      // The prefix ends inside a character and the rest does not finish it.
      {deflated(magic + '\0' + "caf\xC3\xA9\n" + '\4' + "s\n"), "hyphenation dictionary: bad utf-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.want) << c.want;
}

TEST(Dictionary, ParseHyphenated) {
  struct Case {
    std::string_view line;
    std::string_view word;
    uint64_t mask;
  };
  // A hyphen at the start sets no bit, a doubled one sets a single bit, and one at the end sets
  // the bit for the full length. Positions count characters and not bytes: the point after the
  // two-byte "é" is bit 1.
  const Case cases[] = {
      {"aa-ron-i-cal", "aaronical", (1u << 2) | (1u << 5) | (1u << 6)},
      {"-ab--c", "abc", 1u << 2},
      {"abc-", "abc", 1u << 3},
      {"\xC3\xA9-t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 1u << 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    const auto [word, mask] = p::dict::parse_hyphenated(c.line);
    EXPECT_EQ(word, c.word) << c.line;
    EXPECT_EQ(mask, c.mask) << c.line;
  }
  // Points after the 63rd character are dropped.
  const std::string long_line = std::string(63, 'a') + "-" + std::string(5, 'b') + "-c";
  // The first hyphen follows 63 characters and takes the top bit of the 64-bit mask. The second
  // follows 68 and has no bit, yet all 63 + 5 + 1 = 69 letters stay in the word.
  const auto [word, mask] = p::dict::parse_hyphenated(long_line);
  EXPECT_EQ(word.size(), 69u);
  EXPECT_EQ(mask, uint64_t{1} << 63);
}

TEST(Dictionary, CompiledInList) {
  const Dictionary& en = Dictionary::en_us();
  // Every call must hand out the same object, so references to it can be compared and kept.
  EXPECT_EQ(&en, &Dictionary::en_us());
  // The exact count has to be changed together with the compiled-in data.
  EXPECT_EQ(en.size(), 130924u);
  // Hyphenation points as the patterns give them.
  EXPECT_EQ(en.get("aaronic"), (uint64_t{1} << 2) | (uint64_t{1} << 5));
  EXPECT_EQ(en.get("hyphenation"), (uint64_t{1} << 2) | (uint64_t{1} << 6));
  EXPECT_TRUE(en.get("aaron"));
  EXPECT_FALSE(en.get("Aaron"));
  // Byte order: accented words sort after every ASCII continuation.
  for (size_t i = 1; i < en.size(); ++i) ASSERT_LT(en.word(i - 1), en.word(i)) << i;
  for (std::string_view w : {"abb\xC3\xA9", "adi\xC3\xB3s", "zygote"}) EXPECT_TRUE(en.get(w)) << w;
  // The literal is split because "b" and "e" are hexadecimal digits and would otherwise be read as
  // part of the \x escape.
  EXPECT_EQ(en.word(en.size() - 1), "\xC3\xBC" "bermenschen");
  EXPECT_TRUE(en.get("\xC3\xBC" "bermenschen"));
}

TEST(Dictionary, BrokenBlobIsLoggedOnceAndEmpty) {
  // Static storage lets the lambda use the list without capturing it. It also outlives one run of
  // the test, hence the clear() before use.
  static std::vector<std::string> records;
  records.clear();
  const auto previous = brivel::log::set_sink([](brivel::log::Level level, std::string_view target, std::string_view message) {
    if (level == brivel::log::Level::Error)
      records.push_back(std::string(target) + " " + std::string(message));
  });
  const std::vector<uint8_t> broken = deflated("TWHYPH1");
  const Dictionary read = p::dict::read_or_log(broken);
  // The earlier sink goes back before the checks, so a failing check cannot leave this one
  // installed for other tests.
  brivel::log::set_sink(previous);
  EXPECT_EQ(read.size(), 0u);
  EXPECT_EQ(records, (std::vector<std::string>{"brivel_proof::hyphen hyphenation dictionary: bad header"}));
}

// The compiled-in list is what scripts/proof-data selects from the installed
// Debian packages, hyphens included.
TEST(Dictionary, MatchesTheGeneratorsSelection) {
  // Without every one of these files the script's output cannot be compared, so the test is
  // skipped and not failed.
  for (const char* needed : {"/usr/share/dict/american-english-large", "/usr/share/hyphen/hyph_en_US.dic",
                             "/usr/lib/python3/dist-packages/pyphen/__init__.py", "/usr/bin/python3"})
    if (!std::filesystem::exists(needed))
      GTEST_SKIP() << needed << " is missing (Debian's wamerican-large, hyphen-en-us and python3-pyphen)";
  const std::string command = "/usr/bin/python3 " BRIVEL_SOURCE_DIR "/scripts/proof-data --lines";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string lines;
  char buffer[1 << 16];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) lines.append(buffer, n);
  // pclose() waits for the script and returns its status. Output from a script that failed could
  // be cut short, so nothing is compared unless the status is 0.
  ASSERT_EQ(pclose(pipe), 0);
  const Dictionary& en = Dictionary::en_us();
  size_t index = 0, mismatches = 0;
  for (size_t at = 0; at < lines.size();) {
    const size_t feed = lines.find('\n', at);
    const auto [word, mask] = p::dict::parse_hyphenated(std::string_view(lines).substr(at, feed - at));
    at = feed + 1;
    // The bound is tested first, so surplus lines from the script count as mismatches and never
    // index past the list. A word and its mask must both agree at the same position.
    if (index >= en.size() || en.word(index) != word || en.points(index) != mask) {
      // Only the first five differences are printed, but all are counted, since one missing word
      // shifts every later line.
      if (++mismatches <= 5) ADD_FAILURE() << "line " << index << ": " << word;
    }
    ++index;
  }
  // Catches a compiled-in list that is longer than the script's output, which the loop alone would
  // not notice.
  EXPECT_EQ(index, en.size());
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
