// Opening a Word 97-2003 file: the compound file, its streams and the Fib,
// each refusal with its message, and the caps on sizes.
#include "docbin/read.h"
#include "docbin/fib.h"

#include "doc_builder.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "docx/cfb/cfb_reader.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;

// A successful read comes back as "(read)", so a test expecting a refusal shows plainly when there
// was none.
std::string failure(const Bytes& file, const ReadLimits& limits = {}) {
  auto read = read_with(file, limits, nullptr);
  if (read) return "(read)";
  return read.error().to_string();
}

// Each paragraph is closed with "|", so empty paragraphs stay visible: "a||" is "a" and then an
// empty one. Blocks of other kinds add nothing to the string.
std::string body_text(const doc::Document& d) {
  std::string out;
  for (const auto& block : d.body) {
    if (const auto* p = std::get_if<doc::Paragraph>(&block->value)) out += p->text + "|";
  }
  return out;
}

// A WordDocument stream with only its Fib changed by `change`.
Bytes with_fib(void (*change)(Bytes&)) {
  // The stream is patched before the compound file is built around it, so offsets used in `change`
  // count from the start of WordDocument. As `change` is a plain function pointer, the lambdas
  // passed in cannot capture.
  Streams s = doc_streams(DocPlan{"ab\rc"});
  change(*s.word);
  return compound(s);
}

TEST(DocbinRead, RefusesWithItsMessage) {
  struct Case {
    const char* what;
    Bytes file;
    std::string message;
  };
  Streams no_word;
  no_word.table0 = Bytes(10, 0);
  // Bit 0x01 of byte 11 marks encryption. With the table stream gone as well, the expected message
  // shows that encryption is reported first.
  Streams encrypted_no_table = doc_streams(DocPlan{"ab"});
  (*encrypted_no_table.word)[11] |= 0x01;
  encrypted_no_table.table0.reset();
  // The piece table is pair 33, so a Fib with only 30 pairs cannot name one.
  Streams thirty_pairs = doc_streams(DocPlan{"ab"});
  thirty_pairs.word = fib(30, 0x0050);
  // The count of pairs is stored at offset 152. A stream of 151 bytes is refused for its size,
  // while one of exactly 152 passes that check but ends where the count should start, and reads as
  // having no pairs.
  Streams short_stream;
  short_stream.word = Bytes(151, 0);
  Streams at_152;
  at_152.word = fib(0);
  at_152.word->resize(152);
  Streams truncated;
  truncated.word = fib(0x5D);
  // The pairs start at 154 and take 8 bytes each, so this leaves the last of the 0x5D pairs one
  // byte short.
  truncated.word->resize(154 + 8 * 0x5D - 1);
  const std::vector<Case> cases = {
      {"not a compound file", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a Word document (compound file): "},
      {"no WordDocument stream", compound(no_word), "not a Word 97-2003 document: no WordDocument stream"},
      {"Word 95", with_fib([](Bytes& w) { put16(w, 0, 0xA5DC); }),
       "not a Word 97-2003 document: Word 6.0/95 format, only Word 97-2003 is supported"},
      {"wrong magic", with_fib([](Bytes& w) { put16(w, 0, 0x1234); }),
       "not a Word 97-2003 document: magic 0x1234, expected 0xA5EC"},
      {"csw", with_fib([](Bytes& w) { put16(w, 32, 13); }), "not a Word 97-2003 document: csw is 0x000D"},
      {"cslw", with_fib([](Bytes& w) { put16(w, 62, 0x1A); }), "not a Word 97-2003 document: cslw is 0x001A"},
      {"counts past the cap, a negative one not lowering the sum", with_fib([](Bytes& w) {
         // The negative count is taken as zero: 99,999,990 + 6 + 0 + 5 = 100,000,001. Had it been
         // added as -5, the sum would be 99,999,996 and the claim would slip under the cap.
         put32(w, 76, 99'999'990);
         put32(w, 80, 6);
         put32(w, 84, 0xFFFFFFFB);  // -5
         put32(w, 104, 5);
       }),
       "limit exceeded: document claims 100000001 characters"},
      {"stream of 151 bytes", compound(short_stream), "not a Word 97-2003 document: WordDocument stream is 151 bytes"},
      {"stream of exactly 152 bytes", compound(at_152), "not a Word 97-2003 document: empty RgFcLcb"},
      {"no pairs", with_fib([](Bytes& w) { put16(w, 152, 0); }), "not a Word 97-2003 document: empty RgFcLcb"},
      {"too few pairs for the version", with_fib([](Bytes& w) { put16(w, 152, 0x5C); }),
       "not a Word 97-2003 document: cbRgFcLcb is 0x005C for nFib 0x00C1"},
      {"pairs cut short", compound(truncated), "not a Word 97-2003 document: truncated RgFcLcb"},
      {"encrypted with no table stream", compound(encrypted_no_table),
       "encrypted or password-protected .doc files are not supported"},
      {"an unknown version with 30 pairs", compound(thirty_pairs), "malformed document: the FIB has no piece table (Clx)"},
      {"an unknown version with 0x5C pairs and no Clx", with_fib([](Bytes& w) {
         // The same 0x5C pairs that are too few for version 0x00C1 are accepted for a version
         // without a known minimum. The read then gets as far as pair 33, whose zero length counts
         // as no piece table.
         put16(w, 2, 0x00C2);
         put16(w, 152, 0x5C);
         set_pair(w, 33, 0, 0);
       }),
       "malformed document: the FIB has no piece table (Clx)"},
  };
  for (const Case& c : cases) {
    const std::string got = failure(c.file);
    EXPECT_TRUE(got.starts_with(c.message)) << c.what << ": " << got;
    // A message ending in ": " is only a prefix, as the compound file reader adds its own reason
    // after it. The others must match to the last character.
    if (!c.message.ends_with(": ")) {
      EXPECT_EQ(got, c.message) << c.what;
    }
  }
}

TEST(DocbinFib, PairsCountsAndStoryBases) {
  Bytes word = fib(0x5D);
  set_pair(word, 33, 0x1234, 0x56);
  put32(word, 76, 100);
  put32(word, 80, 0xFFFFFFFF);  // negative: none
  put32(word, 84, 20);
  put32(word, 92, 3);
  put32(word, 96, 4);
  put32(word, 100, 5);
  put32(word, 104, 6);
  // Sets both flags of the byte at once, 0x01 for encryption and 0x02 for the choice of table
  // stream. Parsing only reports the encryption; refusing such a file is left to the read.
  word[11] = 0x03;
  const auto parsed = Fib::parse(word);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->entries.size(), 2u * 0x5D);
  // Pair n is kept as two entries, the offset at 2n and the length at 2n + 1, so pair 33 is at 66
  // and 67.
  EXPECT_EQ(parsed->entries[66], 0x1234u);
  EXPECT_EQ(parsed->entries[67], 0x56u);
  EXPECT_EQ(parsed->fc(33), 0x1234u);
  EXPECT_EQ(parsed->lcb(33), 0x56u);
  EXPECT_TRUE(parsed->has(0x5C));
  // Pairs are numbered from 0, so 0x5C is the last of 0x5D. Asking for the length of an absent
  // pair gives 0, which lets callers treat it like an empty one.
  EXPECT_FALSE(parsed->has(0x5D));
  EXPECT_EQ(parsed->lcb(0x5D), 0u);
  EXPECT_TRUE(parsed->encrypted);
  EXPECT_TRUE(parsed->which_table);
  EXPECT_EQ(parsed->ccp_ftn, 0u);

  // Each base is the sum of the counts of the stories before it: headers start at 100 + 0,
  // comments at 100 + 20, endnotes at 120 + 3, text boxes at 123 + 4 and header text boxes at 127
  // + 5. The count of 6 at offset 104 belongs to the last story and moves no base.
  const StoryBases bases = story_bases(*parsed);
  EXPECT_EQ(bases.footnotes, 100u);
  EXPECT_EQ(bases.headers, 100u);
  EXPECT_EQ(bases.comments, 120u);
  EXPECT_EQ(bases.endnotes, 123u);
  EXPECT_EQ(bases.text_boxes, 127u);
  EXPECT_EQ(bases.header_text_boxes, 132u);

  // Each sum holds at the top of 32 bits instead of wrapping.
  Fib large;
  // 0xFFFFFFF0 + 0x20 would wrap to 0x10 and place the headers near the start of the text. The sum
  // stays at 0xFFFFFFFF instead, and adding the header count of 1 leaves it there.
  large.ccp_text = 0xFFFFFFF0;
  large.ccp_ftn = 0x20;
  large.ccp_hdd = 1;
  EXPECT_EQ(story_bases(large).headers, 0xFFFFFFFFu);
  EXPECT_EQ(story_bases(large).header_text_boxes, 0xFFFFFFFFu);
}

TEST(DocbinRead, TableStreamByFlagOrTheOtherName) {
  struct Case {
    const char* what;
    bool which;
    bool in_0;
    bool in_1;
  };
  // The last two rows set the flag against the only stream present; the reader then falls back to
  // the other name.
  for (const Case& c : {Case{"flag clear, 0Table", false, true, false}, Case{"flag set, 1Table", true, false, true},
                        Case{"flag set, only 0Table", true, true, false},
                        Case{"flag clear, only 1Table", false, false, true}}) {
    Streams s = doc_streams(DocPlan{"ab\rc"});
    // Bit 0x02 of byte 11 asks for 1Table; when clear, 0Table is meant.
    if (c.which) (*s.word)[11] |= 0x02;
    Bytes table = *s.table0;
    s.table0.reset();
    if (c.in_0) s.table0 = table;
    if (c.in_1) s.table1 = table;
    auto read = docbin::read(compound(s));
    ASSERT_TRUE(read) << c.what << ": " << read.error().to_string();
    EXPECT_EQ(body_text(*read), "ab|c|") << c.what;
  }
  // The flag picks between two present streams.
  Streams s = doc_streams(DocPlan{"ab\rc"});
  (*s.word)[11] |= 0x02;
  s.table1 = s.table0;
  // Three bytes cannot hold the piece table, so the read succeeds only if the flag led it to
  // 1Table.
  s.table0 = Bytes{1, 2, 3};
  EXPECT_TRUE(docbin::read(compound(s)));
}

TEST(DocbinRead, NoTableStreamIsEmptyAndTheClxIsOutsideIt) {
  Streams s = doc_streams(DocPlan{"ab"});
  // This plan's table stream holds nothing but the Clx, so the stream's size is also the length
  // that the message must quote.
  const uint32_t lcb = static_cast<uint32_t>(s.table0->size());
  s.table0.reset();
  EXPECT_EQ(failure(compound(s)), "malformed document: Clx at 0+" + std::to_string(lcb) + " is outside the Table stream");
}

TEST(DocbinRead, StreamsAreCappedOneByteOverTheLimit) {
  // The cap is lowered here; the reader's own is 0x40000000 bytes, read
  // through a limit of one byte more in the same way.
  Streams s = doc_streams(DocPlan{"ab"});
  const size_t size = s.word->size();
  // The limit is inclusive: a stream of `size` bytes fails under size - 1 and is read under
  // `size`.
  EXPECT_EQ(failure(compound(s), ReadLimits{size - 1, MAX_PARAGRAPHS}),
            "limit exceeded: WordDocument stream is " + std::to_string(size) + " bytes");
  EXPECT_EQ(failure(compound(s), ReadLimits{size, MAX_PARAGRAPHS}), "(read)");

  Streams t = doc_streams(DocPlan{"ab"});
  // The table stream is padded to one byte over while WordDocument stays exactly at the limit, so
  // the refusal can only come from the table stream. The Data stream below is set up the same way.
  t.table0->resize(size + 1, 0);
  EXPECT_EQ(failure(compound(t), ReadLimits{size, MAX_PARAGRAPHS}),
            "limit exceeded: Table stream is " + std::to_string(size + 1) + " bytes");
  Streams d = doc_streams(DocPlan{"ab"});
  d.data = Bytes(size + 1, 0);
  EXPECT_EQ(failure(compound(d), ReadLimits{size, MAX_PARAGRAPHS}),
            "limit exceeded: Data stream is " + std::to_string(size + 1) + " bytes");
  EXPECT_EQ(MAX_STREAM_BYTES, 0x40000000u);
}

TEST(DocbinRead, FatLoopIsRefusedByTheCompoundFileReader) {
  // A WordDocument stream of regular sectors whose second sector links back
  // to its first.
  DocPlan plan{std::string(6000, 'x')};
  // 6000 characters put the stream above the 4096-byte cutoff of compound files, so its sectors
  // are chained in the FAT and not in the mini FAT.
  Bytes file = doc_file(plan);
  auto cfb = docx::cfb::CfbReader::open(file);
  ASSERT_TRUE(cfb);
  const auto index = cfb->find("/WordDocument");
  ASSERT_TRUE(index);
  const uint32_t start = cfb->entries()[*index].start;
  // Byte 76 of the header holds the sector number of the first FAT sector, in little-endian order.
  const uint32_t fat_sector = static_cast<uint32_t>(file[76] | (file[77] << 8) | (file[78] << 16) | (file[79] << 24));
  // Sector n starts at 512 * (n + 1) because the header fills the first 512 bytes, and each FAT
  // entry takes 4 bytes. Writing `start` into the entry of sector start + 1 makes the chain go
  // round between the two. This relies on the stream's first two sectors being adjacent and on
  // start + 1 being below 128, the number of entries in one FAT sector.
  put32(file, 512 * (size_t{fat_sector} + 1) + 4 * (size_t{start} + 1), start);
  EXPECT_EQ(failure(file), "not a Word document (compound file): stream WordDocument chain loops");
}

TEST(DocbinRead, ParagraphBudgetStopsBeforeTheParagraphPastIt) {
  // 1,000,001 paragraph marks ask for one paragraph more than a file may make.
  DocPlan plan{std::string(1'000'001, '\r')};
  ReadReport report;
  auto read = read_with(doc_file(plan), ReadLimits{}, &report);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "limit exceeded: more than 1000000 paragraphs");
  // The count stays at the budget, so the check comes before a paragraph is made and not after.
  EXPECT_EQ(report.paragraphs_made, 1'000'000u);

  // At the budget itself, and with a lowered one.
  DocPlan exact{std::string(1'000'000, '\r')};
  EXPECT_TRUE(read_with(doc_file(exact), ReadLimits{}, nullptr));
  // Three marks and a final "d" without one make four paragraphs, so text left open at the end
  // also counts against the budget of 3.
  DocPlan small{"a\rb\rc\rd"};
  ReadReport few;
  EXPECT_EQ(read_with(doc_file(small), ReadLimits{MAX_STREAM_BYTES, 3}, &few).error().to_string(),
            "limit exceeded: more than 3 paragraphs");
  EXPECT_EQ(few.paragraphs_made, 3u);
}

// With no characters there is no mark to close a paragraph, yet the body still gets one, so it is
// not left without blocks.
TEST(DocbinRead, EmptyMainTextGivesOneEmptyParagraph) {
  auto read = docbin::read(doc_file(DocPlan{""}));
  ASSERT_TRUE(read);
  EXPECT_EQ(body_text(*read), "|");
}

TEST(DocbinRead, ReportSaysWhatWasPassedOver) {
  ReadReport report;
  report.pictures_and_drawings = 2;
  report.comments = 1;
  report.sections = 1;
  report.unterminated_fields = 1;
  report.unsafe_links = 2;
  report.nested_tables = 1;
  report.list_paragraphs = 1;
  // Content that was not read shares the first line, and the other counts have a line each. The
  // wording follows the number, "1 comment" against "2 pictures", and counts left at zero are not
  // mentioned.
  const std::vector<std::string> expected = {"2 pictures and drawings, 1 comment, the page setup of 1 section not read",
                                             "1 field without an end left out with its text",
                                             "2 links to an unsafe target kept as plain text",
                                             "1 table holding a nested table read as its paragraphs",
                                             "1 list paragraph shown without its list labels"};
  EXPECT_EQ(report.lines(), expected);
  EXPECT_TRUE(ReadReport{}.lines().empty());

  // Picture and drawing characters of the text are counted, and so is a
  // field left open at the end; a finished field is read.
  DocPlan plan{std::string("a\x01") + "\x08\x13 PAGE \x14" + "1\x15\r\x13 open\r"};
  ReadReport counted;
  auto read = read_with(doc_file(plan), ReadLimits{}, &counted);
  ASSERT_TRUE(read);
  EXPECT_EQ(counted.pictures_and_drawings, 2u);
  EXPECT_EQ(counted.unterminated_fields, 1u);
  // The expected text has one U+FFFC, the bytes EF BF BC, after the "a", and the stored field
  // result "1" does not appear. The second paragraph is empty because the unfinished field takes
  // its text with it.
  EXPECT_EQ(body_text(*read), "a\xEF\xBF\xBC||");
  // A list paragraph naming a list the file lacks is counted.
  DocPlan listed{"item\r"};
  // The run covers five bytes, the four letters of "item" and the paragraph mark, so the list
  // property applies to the whole paragraph.
  listed.papx = papx_page({TEXT_AT, TEXT_AT + 5}, {PapxRun{0, Bytes{0x0B, 0x46, 0x01, 0x00}}});
  ReadReport unlisted;
  ASSERT_TRUE(read_with(doc_file(listed), ReadLimits{}, &unlisted));
  EXPECT_EQ(unlisted.list_paragraphs, 1u);
}

// A text-box story ends with a closing paragraph mark of its own, as a
// header's does: it is no paragraph of the box. A box's own empty last
// paragraph, before that mark, stays.
TEST(DocbinRead, TextBoxStoriesEndWithoutTheirClosingMark) {
  struct Case {
    std::string story;
    std::string paragraphs;
  };
  // The last paragraph is dropped only if it is empty and not the only one. "A\r\r\r" splits into
  // "A" and two empty paragraphs and loses one of them; "\r" has a single empty paragraph and
  // keeps it; "A\r" ends in a paragraph with text and keeps that too.
  const std::vector<Case> cases = {
      {"Inside the text box\r\r", "Inside the text box|"},
      {"A\rB\r\r", "A|B|"},
      {"A\r\r\r", "A||"},
      {"\r\r", "|"},
      {"\r", "|"},
      // A story without the closing mark loses nothing.
      {"A\r", "A|"},
      {"A", "A|"},
  };
  for (const Case& c : cases) {
    const std::string main = "x\r";
    DocPlan plan{main + c.story};
    Bytes stories;
    // Two entries need three boundaries: the box's text from 0 to its size, and a closing entry
    // one position long. Positions count from the start of the text-box story, not of the
    // document.
    for (uint32_t cp : {0u, static_cast<uint32_t>(c.story.size()), static_cast<uint32_t>(c.story.size()) + 1}) add32(stories, cp);
    for (int32_t lid : {5, 0}) {
      Bytes entry(22, 0);
      // The value at byte 14 of the 22-byte entry is 5 for the real box and 0 for the closing one,
      // and just one part is expected from the two.
      put32(entry, 14, static_cast<uint32_t>(lid));
      stories.insert(stories.end(), entry.begin(), entry.end());
    }
    plan.pairs.emplace_back(PAIR_TEXTBOX_STORIES, stories);
    // The value at 76 is the length of the main text and the one at 100 that of the text-box
    // story. The stories between them have no characters, so the box's text starts right after
    // "x\r", at position 2.
    plan.fib_values = {{76, static_cast<uint32_t>(main.size())}, {100, static_cast<uint32_t>(c.story.size())}};
    auto read = docbin::read(doc_file(plan));
    ASSERT_TRUE(read) << read.error().to_string();
    ASSERT_EQ(read->parts.size(), 1u) << c.story;
    const doc::Part& part = read->parts.begin()->second;
    EXPECT_EQ(part.kind, doc::PartKind::TextBox);
    std::string texts;
    for (const auto& block : part.blocks) {
      if (const auto* p = std::get_if<doc::Paragraph>(&block->value)) texts += p->text + "|";
    }
    EXPECT_EQ(texts, c.paragraphs) << c.story;
    // The box's text follows the main text in the same character stream, so this shows that the
    // body stops at the main text's count.
    EXPECT_EQ(body_text(*read), "x|");
  }
}

}  // namespace
}  // namespace brivel::docbin
