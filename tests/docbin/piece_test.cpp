// The piece table and the formatted disk pages: sizes checked against the
// Clx and the table stream, the characters of 8-bit and UTF-16 pieces, and
// the lookups of character and paragraph formatting by file offset.
#include "docbin/fkp.h"
#include "docbin/piece.h"

#include "doc_builder.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;

// Success comes back as "(parsed)", so a case table can hold accepted and refused input in one
// message column.
std::string parse_error(const Bytes& table, uint32_t fc, uint32_t lcb) {
  auto parsed = PieceTable::parse(table, fc, lcb);
  return parsed ? "(parsed)" : parsed.error().to_string();
}
// Treats the whole buffer as the Clx: offset 0, length equal to its size. Cases that need a wrong
// offset or length call the three-argument form.
std::string parse_error(const Bytes& clx_bytes) {
  return parse_error(clx_bytes, 0, static_cast<uint32_t>(clx_bytes.size()));
}

// A PlcPcd item of `m` bytes (its contents zero).
Bytes pcdt_of(uint32_t m) {
  // The item is a type byte of 2, a 32-bit length and then the contents, so the result is 5 + m
  // bytes long. The length starts at offset 1, which is where a caller can overwrite it to make it
  // disagree with the contents.
  Bytes b{2};
  add32(b, m);
  b.resize(b.size() + m, 0);
  return b;
}

TEST(DocbinPieceTable, ClxItemsAndTheirSizes) {
  // The modifier item comes before the piece table item, so the parser has to keep it and step
  // over it to reach the pieces.
  Bytes prc_then_pcdt = clx({{5, 0x400, true}}, {Bytes(10, 0x11)});
  auto both = PieceTable::parse(prc_then_pcdt, 0, static_cast<uint32_t>(prc_then_pcdt.size()));
  ASSERT_TRUE(both);
  ASSERT_EQ(both->prcs().size(), 1u);
  EXPECT_EQ(both->prcs()[0], Bytes(10, 0x11));
  EXPECT_EQ(both->pieces().size(), 1u);

  // A complete Prc: type 1, a 16-bit length of 2 and two bytes. The Clx ends exactly after it, so
  // the walk runs out of items without meeting a Pcdt.
  Bytes only_prc{1};
  add16(only_prc, 2);
  add(only_prc, {0x35, 0x08});
  // One byte of the two-byte length is there; the Pcdt below has two of its four length bytes.
  // Both are cut inside the length field itself, which has its own message.
  Bytes cut_prc{1, 0x05};
  Bytes cut_pcdt{2, 0x10, 0x00};
  // The length reads 0x00FF, 255 bytes, while a single byte follows.
  Bytes prc_running_past{1, 0xFF, 0x00, 0x00};
  Bytes outside = pcdt_of(16);
  // The length now claims 17 bytes where 16 follow, so the PlcPcd would end one byte past the Clx.
  put32(outside, 1, 17);

  struct Case {
    const char* what;
    Bytes clx;
    std::string message;
  };
  // A table of n pieces has n + 1 boundaries of 4 bytes and n descriptors of 8, or 12n + 4 bytes
  // in all. So 16 bytes hold one piece and 4 bytes hold none, while 17 and 3 fit no n and are
  // refused.
  const std::vector<Case> cases = {
      {"only a Prc", only_prc, "malformed document: Clx ends before the Pcdt"},
      {"a Prc running past the Clx", prc_running_past, "malformed document: Clx ends before the Pcdt"},
      {"item 0x05", Bytes{0x05, 0, 0, 0, 0}, "malformed document: unexpected Clx item 0x05"},
      {"a Prc cut short", cut_prc, "malformed document: truncated Prc"},
      {"a Pcdt cut short", cut_pcdt, "malformed document: truncated Pcdt"},
      {"a PlcPcd past the Clx", outside, "malformed document: PlcPcd is outside the Clx"},
      {"PlcPcd of 17 bytes", pcdt_of(17), "malformed document: PlcPcd is 17 bytes"},
      {"PlcPcd of 3 bytes", pcdt_of(3), "malformed document: PlcPcd is 3 bytes"},
      {"PlcPcd of 16 bytes", pcdt_of(16), "(parsed)"},
      {"PlcPcd of 4 bytes: no pieces", pcdt_of(4), "(parsed)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.clx), c.message) << c.what;

  EXPECT_EQ(parse_error(Bytes(8, 0), 0, 0), "malformed document: empty Clx");
  // The range 4+5 ends at 9, one byte past the 8-byte stream.
  EXPECT_EQ(parse_error(Bytes(8, 2), 4, 5), "malformed document: Clx at 4+5 is outside the Table stream");
  // Offsets near the top of 32 bits do not wrap around.
  EXPECT_EQ(parse_error(Bytes(8, 2), 0xFFFFFFFF, 2), "malformed document: Clx at 4294967295+2 is outside the Table stream");
  // The 9 is the full item: a type byte, four length bytes and the four bytes of the one boundary.
  EXPECT_EQ(PieceTable::parse(pcdt_of(4), 0, 9)->pieces().size(), 0u);
}

TEST(DocbinPieceTable, TooManyPiecesIsALimit) {
  // 12 * 1,000,001 + 4 = 12,000,016 bytes is one piece too many; 12,000,004 bytes below is exactly
  // 1,000,000 pieces and still parses.
  const Bytes big = pcdt_of(12'000'016);
  EXPECT_EQ(parse_error(big), "limit exceeded: piece table has 1000001 pieces");
  const Bytes most = pcdt_of(12'000'004);
  EXPECT_EQ(parse_error(most), "(parsed)");
}

TEST(DocbinPieceTable, BoundariesNeverDecrease) {
  // The second piece claims to end at 5, before its start at 10. Its end is raised to 10, which
  // leaves it empty, so position 10 belongs to piece 2 and not to piece 1. The last boundary, 20,
  // is exclusive and lies in no piece.
  Bytes b = clx({{10, 0, true}, {5, 0, true}, {20, 0x100, true}});
  auto table = PieceTable::parse(b, 0, static_cast<uint32_t>(b.size()));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->cps(), (std::vector<uint32_t>{0, 10, 10, 20}));
  EXPECT_EQ(table->piece_of(10), 2u);
  EXPECT_EQ(table->piece_of(9), 0u);
  EXPECT_FALSE(table->piece_of(20));
}

TEST(DocbinPieceTable, CharactersOfEightBitAndUtf16Pieces) {
  Bytes word(0x300, 0);
  // 8-bit piece at 0x100: 'A', 0x80, 0x81, 0x9F.
  word[0x100] = 'A';
  word[0x101] = 0x80;
  word[0x102] = 0x81;
  word[0x103] = 0x9F;
  // UTF-16 piece at 0x200: a lone low surrogate, a pair, 'z', then a high
  // surrogate ending the piece and a low one starting the next.
  const std::vector<char16_t> units = {0xDC00, 0xD83D, 0xDE00, u'z', 0xD83D, 0xDE00};
  // Each unit takes two bytes, so unit k is at 0x200 + 2k: the pair is at 0x202 and 0x204, and 'z'
  // at 0x206.
  for (size_t k = 0; k < units.size(); ++k) put16(word, 0x200 + 2 * k, units[k]);
  Bytes b = clx({{4, 0x100, true}, {9, 0x200, false}, {10, 0x208, false}}, {}, 0);
  auto table = PieceTable::parse(b, 0, static_cast<uint32_t>(b.size()));
  ASSERT_TRUE(table);

  struct Case {
    uint32_t cp;
    bool found;
    char32_t c;
    uint32_t covers;
  };
  // The 8-bit bytes are read as Windows-1252: 0x80 gives U+20AC and 0x9F gives U+0178, while 0x81,
  // which has no character there, keeps its value. The pair at 5 covers two positions, so a reader
  // steps from 5 to 7. The high surrogate at 8 is the last unit of its piece and becomes U+FFFD,
  // since a pair is not joined across a piece end.
  const std::vector<Case> cases = {
      {0, true, U'A', 1},     {1, true, 0x20AC, 1}, {2, true, 0x0081, 1}, {3, true, 0x0178, 1},
      {4, true, 0xFFFD, 1},   {5, true, 0x1F600, 2}, {7, true, U'z', 1},   {8, true, 0xFFFD, 1},
      {9, true, 0xFFFD, 1},   {10, false, 0, 1},
  };
  for (const Case& c : cases) {
    const CharAt at = table->char_at(word, c.cp);
    EXPECT_EQ(at.found, c.found) << c.cp;
    if (c.found) {
      EXPECT_EQ(static_cast<uint32_t>(at.c), static_cast<uint32_t>(c.c)) << c.cp;
      EXPECT_EQ(at.covers, c.covers) << c.cp;
    } else {
      // Position 10 is past the last boundary, so there is no later piece to go on with.
      EXPECT_EQ(at.next, NO_CP) << c.cp;
    }
  }
  // Text beyond the stream: nothing, try the next piece.
  const CharAt short_stream = table->char_at(std::span<const uint8_t>(word).first(0x201), 5);
  // The stream was cut to 0x201 bytes and position 5 needs the unit at 0x202. The answer names 9,
  // the end of this piece, so that a reader can carry on from there.
  EXPECT_FALSE(short_stream.found);
  EXPECT_EQ(short_stream.next, 9u);

  // A CP before the first boundary names that boundary.
  Bytes late = clx({{8, 0x100, true}}, {}, 3);
  auto later = PieceTable::parse(late, 0, static_cast<uint32_t>(late.size()));
  const CharAt before = later->char_at(word, 1);
  EXPECT_FALSE(before.found);
  EXPECT_EQ(before.next, 3u);
}

TEST(DocbinPieceTable, FileOffsetsAndPieceModifiers) {
  // The low bit of a modifier picks its form. When clear, the next seven bits are a property
  // number and the high byte its value, here 85 and 0x2B. When set, the remaining bits index the
  // Prc list, here 1 and then 5, with only two Prcs present.
  Bytes b = clx({{4, 0x100, true, 0}, {8, 0x200, false, (0x2B << 8) | (85 << 1)}, {9, 0x300, false, (1 << 1) | 1},
                 {10, 0x400, false, (5 << 1) | 1}},
                {Bytes{0x35, 0x08, 0x01}, Bytes{0x36, 0x08, 0x01}});
  auto table = PieceTable::parse(b, 0, static_cast<uint32_t>(b.size()));
  ASSERT_TRUE(table);
  // An 8-bit piece advances one byte per position, 0x100 + 2; a UTF-16 piece advances two, 0x200 +
  // 2 * (5 - 4). Position 10 is the end of the table and has no offset.
  EXPECT_EQ(table->fc_of_cp(2), 0x102u);
  EXPECT_EQ(table->fc_of_cp(5), 0x202u);
  EXPECT_FALSE(table->fc_of_cp(10));

  EXPECT_EQ(table->piece_prm(0).kind, PiecePrm::Kind::None);
  const PiecePrm small = table->piece_prm(4);
  EXPECT_EQ(small.kind, PiecePrm::Kind::Short);
  EXPECT_EQ(small.isprm, 85);
  EXPECT_EQ(small.value, 0x2B);
  const PiecePrm listed = table->piece_prm(8);
  ASSERT_EQ(listed.kind, PiecePrm::Kind::List);
  ASSERT_NE(listed.grpprl, nullptr);
  EXPECT_EQ(*listed.grpprl, (Bytes{0x36, 0x08, 0x01}));
  // Index 5 names no Prc, so callers must be ready for a null list.
  EXPECT_EQ(table->piece_prm(9).grpprl, nullptr);
}

// --- bin tables and pages

Bytes bin_table(std::initializer_list<uint32_t> fcs, std::initializer_list<uint32_t> pages) {
  // n + 1 file offsets come first and then n page numbers, 8n + 4 bytes together. Entry i maps the
  // offsets from fcs[i] up to fcs[i + 1].
  Bytes b;
  for (uint32_t fc : fcs) add32(b, fc);
  for (uint32_t page : pages) add32(b, page);
  return b;
}

TEST(DocbinBins, TableSizes) {
  const Bytes table(64, 0);
  // Unlike the piece table, an uneven size is no error: 11 bytes are too few for one entry's 12,
  // and 3 are too few even for the closing offset, so both give no pages.
  EXPECT_TRUE(Bins::parse(table, 0, 11)->pages().empty());
  EXPECT_TRUE(Bins::parse(table, 0, 3)->pages().empty());
  auto outside = Bins::parse(table, 60, 12);
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().to_string(), "malformed document: bin table outside the Table stream");
  // 8 * 100,001 + 4 bytes is one entry over the limit; 800,004 bytes is exactly 100,000 entries.
  const Bytes big(800'012, 0);
  EXPECT_EQ(Bins::parse(big, 0, 800'012).error().to_string(), "limit exceeded: bin table has 100001 entries");
  EXPECT_EQ(Bins::parse(big, 0, 800'004)->pages().size(), 100'000u);
  // The page numbers keep their low 22 bits.
  const Bytes masked = bin_table({0, 10}, {0xFFC00001});
  EXPECT_EQ(Bins::parse(masked, 0, 12)->pages()[0], 1u);
}

TEST(DocbinBins, CharacterPageLookups) {
  Bytes word(3 * 512, 0);
  const Bytes page = chpx_page({100, 110, 120, 130}, {Bytes{0x35, 0x08, 0x01}, Bytes{}, Bytes{0x36, 0x08, 0x01}});
  std::copy(page.begin(), page.end(), word.begin() + 512);
  Bytes page_past = chpx_page({200, 210}, {Bytes{0x35, 0x08, 0x01}});
  // A page number counts 512-byte pages from the start of the stream, so 1 and 2 are at bytes 512
  // and 1024, and 9 would start at 4608, past the 1536 bytes of `word`.
  const Bytes table = bin_table({100, 200, 300, 400}, {1, 2, 9});
  std::copy(page_past.begin(), page_past.end(), word.begin() + 1024);
  Bytes crun_zero = page_past;
  // The last byte of a page is its run count.
  crun_zero[511] = 0;
  Bytes crun_255 = page_past;
  crun_255[511] = 255;
  auto bins = Bins::parse(table, 0, static_cast<uint32_t>(table.size()));
  ASSERT_TRUE(bins);

  struct Case {
    uint32_t fc;
    Bytes grpprl;
  };
  // Offset 110 falls in a run stored without properties, which looks the same to the caller as 99,
  // before the table, and 400, its exclusive end.
  for (const Case& c : std::vector<Case>{{99, {}},
                                         {100, {0x35, 0x08, 0x01}},
                                         {109, {0x35, 0x08, 0x01}},
                                         {110, {}},
                                         {125, {0x36, 0x08, 0x01}},
                                         {150, {0x36, 0x08, 0x01}},  // past the last run: the last run
                                         {205, {0x35, 0x08, 0x01}},
                                         {350, {}},  // its page lies past the stream
                                         {400, {}}}) {
    const auto got = bins->chpx(word, c.fc);
    EXPECT_EQ(Bytes(got.begin(), got.end()), c.grpprl) << c.fc;
  }
  // Every offset of a run's range gives the run's answer, also in a page
  // whose run starts are out of order.
  Bytes unsorted = chpx_page({200, 230, 210, 260}, {Bytes{0x35, 0x08, 0x01}, Bytes{0x36, 0x08, 0x01}, Bytes{}});
  // A caller may keep one run's answer for the whole range from `from` up to `to`, so the range
  // must contain the offset asked for and no offset inside it may give another answer. Starting at
  // 90 and ending at 419 also covers offsets outside the table, and the bound of 420 keeps the
  // inner loop short where a range is wide.
  for (const Bytes* second : {&page_past, &unsorted}) {
    std::copy(second->begin(), second->end(), word.begin() + 1024);
    for (uint32_t fc = 90; fc < 420; ++fc) {
      const ChpxRun run = bins->chpx_run(word, fc);
      EXPECT_LE(run.from, fc);
      EXPECT_GT(run.to, fc);
      for (uint64_t other = run.from; other < run.to && other < 420; ++other) {
        const auto got = bins->chpx(word, static_cast<uint32_t>(other));
        ASSERT_EQ(Bytes(got.begin(), got.end()), Bytes(run.grpprl.begin(), run.grpprl.end())) << fc << " " << other;
      }
    }
  }
  std::copy(crun_zero.begin(), crun_zero.end(), word.begin() + 1024);
  EXPECT_TRUE(bins->chpx(word, 205).empty());
  // 255 runs would need 256 offsets of 4 bytes, 1024 bytes in a page of 512.
  std::copy(crun_255.begin(), crun_255.end(), word.begin() + 1024);
  (void)bins->chpx(word, 205);  // read within the page, whatever it finds
}

TEST(DocbinBins, ParagraphPageLookups) {
  Bytes word(2 * 512, 0);
  Bytes page = papx_page({100, 110, 120}, {PapxRun{3, Bytes{0x03, 0x24, 0x01}}, PapxRun{7, {}}});
  std::copy(page.begin(), page.end(), word.begin() + 512);
  const Bytes table = bin_table({100, 200}, {1});
  auto bins = Bins::parse(table, 0, static_cast<uint32_t>(table.size()));
  ASSERT_TRUE(bins);
  const Papx first = bins->papx(word, 105);
  EXPECT_EQ(first.istd, 3);
  // Two bytes of istd and three of properties make five, and the run is stored in whole 16-bit
  // words, so a zero padding byte comes back as the fourth.
  EXPECT_EQ(Bytes(first.grpprl.begin(), first.grpprl.end()), (Bytes{0x03, 0x24, 0x01, 0x00}));
  EXPECT_EQ(bins->papx(word, 115).istd, 7);
  EXPECT_EQ(bins->papx(word, 99).istd, 0);

  // The other stored form: a count byte of words, less one.
  Bytes odd(512, 0);
  put32(odd, 0, 100);
  put32(odd, 4, 110);
  // Positions inside a page are stored halved, so 100 here points at byte 200. This byte follows
  // the two run offsets, which take bytes 0 to 7.
  odd[8] = 200 / 2;
  odd[200] = 2;  // 2 * 2 - 1 = 3 bytes: istd 5 and one byte
  put16(odd, 201, 5);
  odd[203] = 0x99;
  odd[511] = 1;
  std::copy(odd.begin(), odd.end(), word.begin() + 512);
  const Papx other = bins->papx(word, 100);
  EXPECT_EQ(other.istd, 5);
  EXPECT_EQ(Bytes(other.grpprl.begin(), other.grpprl.end()), (Bytes{0x99}));

  // A run count too large for the page gives nothing.
  word[1023] = 200;
  // 200 runs need 201 offsets, 804 bytes, more than the page has. The result is the default istd
  // of 0, not the 5 read from the same page above.
  EXPECT_EQ(bins->papx(word, 100).istd, 0);
}

}  // namespace
}  // namespace brivel::docbin
