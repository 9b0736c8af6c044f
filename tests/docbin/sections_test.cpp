// Sections and headers of Word 97-2003 files: each section's page setup
// from its modifiers, the section and header tables with their damage, and
// whole files whose sections end at a page-break mark and carry their
// headers and footers.
#include "docbin/read.h"
#include "docbin/sections.h"

#include "doc_builder.h"
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;

// Four bytes: the opcode, then a two-byte operand. A negative value has to be cast to uint16_t by
// the caller, as the top margin of -1440 is further down.
Bytes sprm16(uint16_t op, uint16_t value) {
  Bytes b;
  add16(b, op);
  add16(b, value);
  return b;
}
// Three bytes, with an operand of one. A modifier's operand size follows from the top three bits
// of its opcode, so 0x30xx takes one byte and 0xB0xx, 0x90xx and 0x50xx take two; with the wrong
// helper the reader would lose its place in the rest of the list.
Bytes sprm8(uint16_t op, uint8_t value) {
  Bytes b;
  add16(b, op);
  b.push_back(value);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(DocbinSections, ModifiersGivePageSetup) {
  struct Case {
    const char* what;
    Bytes grpprl;
    float page_w, page_h;
    bool landscape;
  };
  // Sizes are stored in twips, 20 to a point: 15840 / 20 = 792 and 12240 / 20 = 612. The results
  // are held between 7.2 and 1584 points. Without a usable orientation the page is landscape when
  // it is wider than tall, judged after the limits are applied; orientation 1 or 2 decides by
  // itself, whatever the size says.
  const Case cases[] = {
      {"nothing: Letter portrait", {}, 612, 792, false},
      {"wide size without orientation is landscape", cat({sprm16(0xB01F, 15840), sprm16(0xB020, 12240)}), 792, 612, true},
      {"orientation 1 holds over the size",
       cat({sprm16(0xB01F, 15840), sprm16(0xB020, 12240), sprm8(0x301D, 1)}), 792, 612, false},
      {"orientation 2 on a tall page", sprm8(0x301D, 2), 612, 792, true},
      {"other orientation values change nothing", cat({sprm16(0xB01F, 15840), sprm16(0xB020, 12240), sprm8(0x301D, 7)}),
       792, 612, true},
      {"width 0 is held at 7.2", sprm16(0xB01F, 0), 7.2f, 792, false},
      {"width 31680 is held at 1584", sprm16(0xB01F, 31680), 1584, 792, true},
      {"negative height is held at 7.2 (then wider than tall)", sprm16(0xB020, 0x8000), 612, 7.2f, true},
  };
  for (const Case& c : cases) {
    // The props start from the defaults for each list, so a case that sets just the width still
    // expects the Letter height of 792.
    const doc::SectionProps p = sections::section_props(c.grpprl);
    EXPECT_FLOAT_EQ(p.page_w, c.page_w) << c.what;
    EXPECT_FLOAT_EQ(p.page_h, c.page_h) << c.what;
    EXPECT_EQ(p.landscape, c.landscape) << c.what;
  }
}

TEST(DocbinSections, ColumnsMarginsAndBreaks) {
  struct Columns {
    uint16_t operand;
    uint32_t count;
  };
  // The operand is one less than the column count, and the count is capped at 44: 43 gives 44, and
  // so does 100. 0xFFFF guards the addition, since 0xFFFF + 1 kept in 16 bits would wrap to 0
  // columns.
  for (const Columns& c : {Columns{0, 1}, Columns{1, 2}, Columns{43, 44}, Columns{100, 44}, Columns{0xFFFF, 44}})
    EXPECT_EQ(sections::section_props(sprm16(0x500B, c.operand)).columns.count, c.count) << c.operand;

  const doc::SectionProps p = sections::section_props(
      cat({sprm16(0x9023, static_cast<uint16_t>(-1440)), sprm16(0x9024, 2880), sprm16(0xB021, 31680),
           sprm16(0xB022, 720), sprm16(0xB017, 360), sprm16(0xB018, 0xFFFF), sprm16(0xB025, 288), sprm8(0x300A, 1)}));
  // Distances are signed and do not go below 0: -1440 gives 0, not 72. The footer's 0xFFFF is read
  // as -1 and also gives 0; taken as unsigned it would be a huge distance.
  EXPECT_FLOAT_EQ(p.margin_top, 0);
  EXPECT_FLOAT_EQ(p.margin_bottom, 144);
  EXPECT_FLOAT_EQ(p.margin_left, 1584);
  EXPECT_FLOAT_EQ(p.margin_right, 36);
  EXPECT_FLOAT_EQ(p.header, 18);
  EXPECT_FLOAT_EQ(p.footer, 0);
  EXPECT_FLOAT_EQ(p.gutter, 14.4f);
  EXPECT_TRUE(p.title_page);
  // No modifier in the list sets the column spacing, so 36 is the default.
  EXPECT_FLOAT_EQ(p.columns.space, 36);

  struct Break {
    uint8_t code;
    doc::SectionStart start;
  };
  // Codes 0 to 4 each have a start of their own. An unknown code such as 9 falls back to NextPage,
  // the same as code 2.
  for (const Break& b : {Break{0, doc::SectionStart::Continuous}, Break{1, doc::SectionStart::NextColumn},
                         Break{2, doc::SectionStart::NextPage}, Break{3, doc::SectionStart::EvenPage},
                         Break{4, doc::SectionStart::OddPage}, Break{9, doc::SectionStart::NextPage}})
    EXPECT_EQ(sections::section_props(sprm8(0x3009, b.code)).start, b.start) << int{b.code};

  // A modifier cut short ends the list: what came before still holds.
  Bytes cut = sprm8(0x300A, 1);
  // One byte is only half an opcode, so the reader has to notice the end of the list before it
  // reads the second half.
  cut.push_back(0x23);
  EXPECT_TRUE(sections::section_props(cut).title_page);
}

// A section table of `ends`.size() - 1 sections with these SEPX offsets.
Bytes plcf_sed(const std::vector<uint32_t>& ends, const std::vector<uint32_t>& sepx) {
  // All positions come first, 4 bytes each, then one 12-byte entry per section, which makes 4 + 16
  // n bytes: two sections take 3 * 4 + 2 * 12 = 36. The caller must pass one more position than
  // offsets, as nothing here checks it.
  Bytes b;
  for (uint32_t cp : ends) add32(b, cp);
  for (uint32_t fc : sepx) {
    // The SEPX offset sits two bytes into the entry; the other fields are left zero.
    add16(b, 0);
    add32(b, fc);
    add16(b, 0);
    add32(b, 0);
  }
  return b;
}

std::vector<uint32_t> entries_at(size_t entry, uint32_t fc, uint32_t lcb) {
  // Room for 93 pairs of offset and length. The index counts single values, not pairs: 12 is pair
  // 6, the section table, and 22 is pair 11, the header table. sectioned_file names the same two
  // by pair number.
  std::vector<uint32_t> e(2 * 93, 0);
  e[entry] = fc;
  e[entry + 1] = lcb;
  return e;
}

TEST(DocbinSections, SectionTableAndItsDamage) {
  // The WordDocument stream: a SEPX of a landscape page at 8, one whose
  // size runs past the stream at 40, and one of size 1 at 60.
  Bytes word(64, 0);
  const Bytes landscape = cat({sprm16(0xB01F, 15840), sprm16(0xB020, 12240)});
  // A SEPX is a two-byte size followed by that many bytes of modifiers, so the list itself starts
  // at 10.
  put16(word, 8, static_cast<uint16_t>(landscape.size()));
  std::copy(landscape.begin(), landscape.end(), word.begin() + 10);
  // 40 + 2 + 200 is far beyond the 64 bytes of the stream.
  put16(word, 40, 200);
  put16(word, 60, 1);

  // The positions 0, 5, 9 bound two sections, and each section's end is the position after its
  // own: 5, then 9.
  const Bytes two = plcf_sed({0, 5, 9}, {8, 0xFFFFFFFF});
  auto sections = sections::parse(word, two, entries_at(12, 0, static_cast<uint32_t>(two.size())));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].end, 5u);
  EXPECT_EQ(sections[1].end, 9u);
  EXPECT_TRUE(sections[0].props.landscape);
  EXPECT_EQ(sections[1].props, doc::SectionProps{}) << "fcSepx 0xFFFFFFFF keeps the defaults";

  struct Damaged {
    const char* what;
    uint32_t sepx;
  };
  for (const Damaged& d : {Damaged{"size past the stream", 40}, Damaged{"size below 2", 60},
                           Damaged{"offset + 2 past the stream", 63}}) {
    // A damaged SEPX costs the section its page setup but not its place in the list. The last
    // offset, 63, leaves one byte where the size needs two.
    const Bytes one = plcf_sed({0, 5}, {d.sepx});
    auto read = sections::parse(word, one, entries_at(12, 0, static_cast<uint32_t>(one.size())));
    ASSERT_EQ(read.size(), 1u) << d.what;
    EXPECT_EQ(read[0].props, doc::SectionProps{}) << d.what;
  }

  struct NoTable {
    const char* what;
    std::vector<uint32_t> entries;
  };
  // Here the table itself cannot be used, so no sections come back at all. The table is 36 bytes,
  // so at offset 8 it would end at 44. 0xFFFFFFF0 + 36 wraps to 20 in 32 bits and would look valid
  // if the sum were not taken wider. Thirteen entries hold the offset at 12 but not the length at
  // 13.
  const NoTable none[] = {
      {"lcb 24 is not 4 + 16 n", entries_at(12, 0, 24)},
      {"lcb 4 holds no section", entries_at(12, 0, 4)},
      {"lcb below 4", entries_at(12, 0, 2)},
      {"past the table", entries_at(12, 8, static_cast<uint32_t>(two.size()))},
      {"offset near 2^32", entries_at(12, 0xFFFFFFF0u, 36)},
      {"too few entries", std::vector<uint32_t>(13, 0)},
  };
  for (const NoTable& n : none) EXPECT_TRUE(sections::parse(word, two, n.entries).empty()) << n.what;

  // At most 1024 sections are read from a table of 1025.
  std::vector<uint32_t> ends(1026), sepx(1025, 0xFFFFFFFF);
  // 1026 rising positions bound 1025 sections, one over the cap. Their offsets are 0xFFFFFFFF, so
  // the contents of the WordDocument stream play no part.
  for (size_t k = 0; k < ends.size(); ++k) ends[k] = static_cast<uint32_t>(k);
  const Bytes many = plcf_sed(ends, sepx);
  EXPECT_EQ(sections::parse(word, many, entries_at(12, 0, static_cast<uint32_t>(many.size()))).size(), 1024u);
}

TEST(DocbinSections, HeaderStories) {
  using Stories = std::vector<std::pair<uint32_t, uint32_t>>;
  // The extra amount shortens the declared length and leaves the bytes alone. Three positions take
  // 12 bytes; declared as 10 they give two whole positions, hence one story.
  auto stories = [](const std::vector<uint32_t>& cps, uint32_t lcb_extra = 0) {
    Bytes b;
    for (uint32_t cp : cps) add32(b, cp);
    return sections::header_stories(b, entries_at(22, 0, static_cast<uint32_t>(b.size()) - lcb_extra));
  };
  EXPECT_EQ(stories({0, 3, 3, 7}), (Stories{{0, 3}, {3, 3}, {3, 7}}));
  // The end is raised to the start, so 5 to 2 becomes {5, 5}. The next story still starts at the
  // stored 2.
  EXPECT_EQ(stories({0, 5, 2, 9}), (Stories{{0, 5}, {5, 5}, {2, 9}})) << "backwards positions give an empty story";
  EXPECT_TRUE(stories({4}).empty());
  EXPECT_EQ(stories({0, 3, 7}, 2), (Stories{{0, 3}})) << "a length not a multiple of 4 reads whole positions";
  Bytes four(16, 0);
  // 8 + 12 = 20 passes the 16 bytes that are there. The next line has entry 22 but no entry 23 for
  // the length.
  EXPECT_TRUE(sections::header_stories(four, entries_at(22, 8, 12)).empty()) << "past the table";
  EXPECT_TRUE(sections::header_stories(four, std::vector<uint32_t>(23, 0)).empty());

  std::vector<uint32_t> many(7000);
  for (size_t k = 0; k < many.size(); ++k) many[k] = static_cast<uint32_t>(k);
  // 7000 positions would give 6999 stories. The cap is 6 separators plus 6 stories for each of
  // 1024 sections: 6 + 6144 = 6150.
  EXPECT_EQ(stories(many).size(), 6150u);
}

// A file of `main` followed by the header document `headers`, with the
// section table of `ends` (each section's SEPX from `setups`) and the
// header table of `header_cps`.
Bytes sectioned_file(const std::string& main, const std::string& headers, const std::vector<uint32_t>& ends,
                     const std::vector<Bytes>& setups, const std::vector<uint32_t>& header_cps) {
  DocPlan plan{main + headers};
  // The streams are built twice. This first pass only measures the WordDocument stream, because
  // the SEPX offsets go into the section table before the SEPX bytes are appended. It relies on
  // the pairs and FIB values added below leaving that stream's length unchanged.
  const size_t word_size = doc_streams(plan).word->size();
  Bytes sepx_area;
  std::vector<uint32_t> fcs;
  for (const Bytes& setup : setups) {
    fcs.push_back(static_cast<uint32_t>(word_size + sepx_area.size()));
    add16(sepx_area, static_cast<uint16_t>(setup.size()));
    sepx_area.insert(sepx_area.end(), setup.begin(), setup.end());
  }
  plan.pairs.emplace_back(6, plcf_sed(ends, fcs));
  if (!header_cps.empty()) {
    Bytes hdd;
    for (uint32_t cp : header_cps) add32(hdd, cp);
    plan.pairs.emplace_back(11, hdd);
  }
  // The lengths are counted in characters, so the texts passed in must take one byte per
  // character.
  plan.fib_values = {{76, static_cast<uint32_t>(main.size())}, {84, static_cast<uint32_t>(headers.size())}};
  Streams s = doc_streams(plan);
  // Appended straight at the measured end, which makes the offsets in fcs true.
  s.word->insert(s.word->end(), sepx_area.begin(), sepx_area.end());
  return compound(s);
}

std::string part_text(const doc::Document& d, std::optional<uint32_t> id) {
  // An id that was never set and an id without a part give different texts, so a failure shows
  // which of the two happened.
  if (!id) return "(unset)";
  auto found = d.parts.find(*id);
  if (found == d.parts.end()) return "(missing)";
  std::string out;
  for (const auto& block : found->second.blocks) {
    if (const auto* p = std::get_if<doc::Paragraph>(&block->value)) out += p->text + "|";
  }
  return out;
}

TEST(DocbinSections, TwoSectionsWithHeadersAndFooters) {
  // As LibreOffice writes it: the first section's last character is the
  // page-break mark, with the next section's text right after it.
  const std::string main = "Portrait page text.\x0cLandscape page text.\r";
  // Nineteen characters and the page-break mark: a section's end lies just after its mark.
  const uint32_t first_end = 20;
  const std::string headers = "H1\rF1\rH2\rFirst\r\r";
  // Six separators, then section 0: odd header [0,3), odd footer [3,6);
  // section 1: odd header [6,9), first-page header [9,15); then the
  // closing mark.
  const std::vector<uint32_t> cps = {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 6, 6, 6, 6, 9, 9, 9, 15, 15, 16};
  const Bytes landscape = cat({sprm16(0xB01F, 15840), sprm16(0xB020, 12240), sprm8(0x300A, 1)});
  ReadReport report;
  auto read = read_with(sectioned_file(main, headers, {0, first_end, static_cast<uint32_t>(main.size())},
                                       {sprm8(0x3009, 2), landscape}, cps),
                        ReadLimits{}, &report);
  ASSERT_TRUE(read) << read.error().to_string();
  const doc::Document& d = *read;
  ASSERT_EQ(d.sections().size(), 2u);
  const auto* first = std::get_if<doc::Paragraph>(&d.body[0]->value);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "Portrait page text.") << "the section mark is not kept as a page break";
  // A section that is not the last hangs on its closing paragraph; the last one is kept in
  // last_section.
  ASSERT_TRUE(first->section);
  EXPECT_FALSE(first->section->landscape);
  EXPECT_EQ(part_text(d, first->section->headers.default_), "H1|");
  EXPECT_EQ(part_text(d, first->section->footers.default_), "F1|");
  EXPECT_EQ(part_text(d, first->section->headers.first), "(unset)") << "an empty story makes no part";
  EXPECT_TRUE(d.last_section.landscape);
  EXPECT_FLOAT_EQ(d.last_section.page_w, 792);
  EXPECT_TRUE(d.last_section.title_page);
  EXPECT_EQ(part_text(d, d.last_section.headers.default_), "H2|");
  EXPECT_EQ(part_text(d, d.last_section.headers.first), "First|");
  EXPECT_EQ(part_text(d, d.last_section.footers.default_), "(unset)");
  EXPECT_EQ(d.parts.size(), 4u);
  EXPECT_TRUE(report.lines().empty()) << report.lines()[0];
}

TEST(DocbinSections, PageBreaksAndLostSections) {
  // A page break that ends no section stays in its paragraph; the last
  // section's own end is an ordinary paragraph mark.
  const std::string main = "a\x0c" "b\rc\x0c";
  // The section ends at 4, after the paragraph mark, so the page break at 1 closes nothing. The
  // literal is split because b would be read as another hex digit of the escape.
  auto read = docbin::read(sectioned_file(main, "", {0, 4, 6}, {{}, {}}, {}));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->sections().size(), 2u);
  const auto* first = std::get_if<doc::Paragraph>(&read->body[0]->value);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "a\x0c" "b");
  EXPECT_TRUE(first->section);

  // A section ending inside a paragraph has nowhere to go: it is left out
  // and said so.
  ReadReport report;
  // Position 2 lies between b and c, while the paragraph runs to 4.
  auto lost = read_with(sectioned_file("abc\rdef\r", "", {0, 2, 8}, {{}, {}}, {}), ReadLimits{}, &report);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->sections().size(), 1u);
  EXPECT_EQ(report.sections, 1u);
  EXPECT_EQ(report.lines(), std::vector<std::string>{"the page setup of 1 section not read"});

  // Without a section table the default page setup stays.
  auto plain = docbin::read(doc_file(DocPlan{"x\r"}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->last_section, doc::SectionProps{});
}

}  // namespace
}  // namespace brivel::docbin
