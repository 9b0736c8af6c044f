// The character walk: characters into paragraphs and runs, formatting from
// the pages and the piece's modifier, paragraph styles, list references,
// field results, and a whole file through `read`.
#include "docbin/fib.h"
#include "docbin/fkp.h"
#include "docbin/fmt.h"
#include "docbin/piece.h"
#include "docbin/read.h"
#include "docbin/stsh.h"
#include "docbin/walk.h"

#include "doc_builder.h"
#include "walk_helper.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "docx/docx.h"
#include "docx/flavor.h"
#include "docx/write/write.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;

// Builds small binary documents from a DocPlan and checks the paragraphs, runs and properties that
// come out. The first four tests go through walk_of, which parses the tables and walks a CP range;
// the last two send a whole file through read_with, because they also resolve properties against
// the document's style sheet. A plan's property pages list file offsets counted from TEXT_AT, one
// more offset than there are entries, so changing a text means moving the offsets with it. The
// tests share no state and can run in any order.
TEST(DocbinWalk, CharactersIntoParagraphs) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> paragraphs;
  };
  // The dropped controls need an explicit length because the text holds a zero byte. The count of
  // 15 takes in the literal's 14 characters and its terminating zero, which is dropped too.
  const std::vector<Case> cases = {
      {"two paragraphs", "ab\rc", {"ab", "c"}},
      {"breaks and hyphens", "a\x0B" "b\x1E" "c\x1F" "d", {"a\nb\xE2\x80\x91" "c\xC2\xAD" "d"}},
      {"dropped controls", std::string("a\x0A\x05\x00\x03\x04\x06\x0F\x10\x11\x12\x16\x1D" "b", 15), {"ab"}},
      {"page and column breaks, tab", "a\x0C" "b\x0E" "c\td", {"a\x0C" "b\x0E" "c\td"}},
      {"cp1252", "caf\xE9 \x80 \x93q\x94", {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"}},
      {"a link keeps its result text", "a\x13 HYPERLINK \"x\" \x14link\x15 b", {"alink b"}},
      {"another field is one object", "\x13 IF \x13 PAGE \x14" "1\x15 = 1 \x14yes\x15", {"\xEF\xBF\xBC"}},
      {"field without a separator", "a\x13 TOC \x15" "b", {"a\xEF\xBF\xBC" "b"}},
      {"empty lines", "\r\r", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(walk_of(DocPlan{c.text})), c.paragraphs) << c.what;

  // The characters have CPs 0 to 3. The first paragraph ends one past its mark at CP 2, hence 3;
  // the second has no mark and is closed by the end of the text at 4, so its paragraph and mark
  // properties stay empty.
  const Walked two = walk_of(DocPlan{"ab\rc"});
  ASSERT_EQ(two.paragraphs.size(), 2u);
  EXPECT_EQ(two.paragraphs[0].end_cp, 3u);
  EXPECT_EQ(two.paragraphs[1].end_cp, 4u);
  EXPECT_TRUE(two.paragraphs[1].paragraph.props->is_empty());
  EXPECT_TRUE(two.paragraphs[1].paragraph.mark->is_empty());

  // A cell mark ends a paragraph as a return does, and only it sets cell_end. The literal is split
  // because b is a hex digit and would join the escape.
  const Walked cell = walk_of(DocPlan{"a\x07" "b\r"});
  ASSERT_EQ(cell.paragraphs.size(), 2u);
  EXPECT_TRUE(cell.paragraphs[0].row().cell_end);
  EXPECT_FALSE(cell.paragraphs[1].row().cell_end);

  // Ranges: part of the text, and a start at the last CP.
  EXPECT_EQ(texts(walk_of(DocPlan{"ab\rcd\re"}, 3, 6)), (std::vector<std::string>{"cd"}));
  // CP 4 is the end of this four-character text, so nothing is left to walk and no empty paragraph
  // is made. The same holds when start and end are equal.
  EXPECT_TRUE(walk_of(DocPlan{"ab\rc"}, 4).paragraphs.empty());
  EXPECT_TRUE(walk_of(DocPlan{"ab\rc"}, 2, 2).paragraphs.empty());
}

TEST(DocbinWalk, UnicodePieces) {
  DocPlan plan;
  plan.unicode = true;
  // The surrogate pair before the return becomes one character, while the lone low surrogate after
  // it becomes U+FFFD and the walk goes on to the z.
  plan.text16 = u"Ελληνικά 日本 \xD83D\xDE00\r\xDC00z";
  EXPECT_EQ(texts(walk_of(plan)), (std::vector<std::string>{"Ελληνικά 日本 😀", "\xEF\xBF\xBDz"}));
}

TEST(DocbinWalk, RunsFromPagesAndPieceModifiers) {
  // "aaBBcc\r": CHPX runs by file offset: plain, bold, plain.
  DocPlan plan{"aabbcc\r"};
  // Four offsets bound three entries, and the last range covers the mark as well. The size operand
  // 28 is in half points, giving 14. The third entry turns italic off explicitly, so the run holds
  // false instead of being unset.
  plan.chpx = chpx_page({TEXT_AT, TEXT_AT + 2, TEXT_AT + 4, TEXT_AT + 7},
                        {Bytes{}, Bytes{0x35, 0x08, 0x01, 0x43, 0x4A, 28, 0}, Bytes{0x36, 0x08, 0x00}});
  const Walked w = walk_of(plan);
  ASSERT_EQ(w.paragraphs.size(), 1u);
  const doc::Paragraph& p = w.paragraphs[0].paragraph;
  ASSERT_EQ(p.runs.size(), 3u);
  EXPECT_EQ(p.runs[0].len, 2u);
  EXPECT_TRUE(p.runs[0].props->is_empty());
  EXPECT_EQ(p.runs[1].props->bold, true);
  EXPECT_EQ(p.runs[1].props->size, 14.0f);
  EXPECT_EQ(p.runs[2].props->italic, false);
  // The mark takes the CHPX at its own offset.
  EXPECT_EQ(p.mark->italic, false);

  // Equal neighbours merge even from different CHPX entries.
  DocPlan merged{"abcd\r"};
  merged.chpx = chpx_page({TEXT_AT, TEXT_AT + 2, TEXT_AT + 5}, {Bytes{0x35, 0x08, 0x01}, Bytes{0x35, 0x08, 0x01}});
  EXPECT_EQ(walk_of(merged).paragraphs[0].paragraph.runs.size(), 1u);

  // A short piece modifier (bold) applies to the text but not to the mark.
  DocPlan prm{"ab\r"};
  // Bit 0 clear selects the short form, the next seven bits name the modifier and the high byte is
  // its operand: 85 with operand 1 packs to 0x01AA.
  prm.prm = static_cast<uint16_t>((1 << 8) | (85 << 1));
  const Walked bold = walk_of(prm);
  EXPECT_EQ(bold.paragraphs[0].paragraph.runs[0].props->bold, true);
  EXPECT_FALSE(bold.paragraphs[0].paragraph.mark->bold);
  // One that stands for no known modifier changes nothing.
  prm.prm = static_cast<uint16_t>((1 << 8) | (84 << 1));
  EXPECT_TRUE(walk_of(prm).paragraphs[0].paragraph.runs[0].props->is_empty());
  // A listed modifier: its character modifiers apply, others are skipped.
  DocPlan listed{"ab\r"};
  listed.prcs = {Bytes{0x03, 0x24, 0x01, 0x36, 0x08, 0x01}};
  // Bit 0 set selects the listed form and the remaining bits are an index, so 1 means entry 0 of
  // prcs. That entry starts with a paragraph modifier, which must be stepped over by its right
  // length for the italic one to be found.
  listed.prm = 1;
  const Walked listed_walk = walk_of(listed);
  const auto& props = *listed_walk.paragraphs[0].paragraph.runs[0].props;
  EXPECT_EQ(props.italic, true);
  EXPECT_FALSE(props.bold);
}

TEST(DocbinWalk, ParagraphStylesListsAndModifiers) {
  DocPlan plan{"one\rtwo\rthree\rfour\r"};
  plan.styles = style_sheet({{u"Normal"}, {u"heading 2", 1, 0, {}, {}}});
  // The offsets follow the paragraph lengths with their marks: 4, 4, 6 and 5 bytes add up to 19.
  // The number that opens each PapxRun is its style slot, and the modifiers follow it.
  plan.papx = papx_page({TEXT_AT, TEXT_AT + 4, TEXT_AT + 8, TEXT_AT + 14, TEXT_AT + 19},
                        {PapxRun{1, Bytes{0x61, 0x24, 0x01}},
                         PapxRun{0, Bytes{0x0B, 0x46, 0xFD, 0xFF, 0x0A, 0x26, 12}},
                         PapxRun{0, Bytes{0x0B, 0x46, 0xFF, 0x07}},
                         PapxRun{9, Bytes{0x0A, 0x26, 2, 0x0B, 0x46, 0x02, 0x00, 0x40, 0x26, 0x09}}});
  const Walked w = walk_of(plan);
  ASSERT_EQ(w.paragraphs.size(), 4u);
  const doc::ParaProps& first = *w.paragraphs[0].paragraph.props;
  EXPECT_EQ(first.style, "Heading 2");
  EXPECT_EQ(first.align, doc::Align::Center);
  const doc::ParaProps& second = *w.paragraphs[1].paragraph.props;
  EXPECT_EQ(second.style, "Normal");
  // The list operand 0xFFFD is -3 as a signed 16-bit number and gives list 3. The level operand 12
  // is brought down to 8, the deepest of nine levels counted from 0.
  EXPECT_EQ(second.numbering, (doc::NumRef{3, 8}));
  EXPECT_FALSE(w.paragraphs[2].paragraph.props->numbering);  // 2047: no list
  const doc::ParaProps& fourth = *w.paragraphs[3].paragraph.props;
  EXPECT_FALSE(fourth.style);  // a style index past the slots
  // An unusable style slot costs only the style: the modifiers beside it still apply. Here the
  // level comes before the list, the reverse of the second paragraph, and both orders work.
  EXPECT_EQ(fourth.numbering, (doc::NumRef{2, 2}));
  EXPECT_EQ(fourth.outline_level, 9);
}

TEST(DocbinWalk, RunsNameTheirCharacterStyle) {
  // Slots: Normal, a bold character style, a paragraph style, an italic
  // character style based on the bold one, and Default Paragraph Font.
  DocPlan plan{"abcdefgh\r"};
  // The third value is the slot a style is based on, with 0xFFF for none. Loud names slot 1, so it
  // takes bold from Strong and adds italic itself.
  plan.styles = style_sheet({{u"Normal"},
                             {u"Strong", 2, 0xFFF, {}, {0x35, 0x08, 0x01}},
                             {u"Quote", 1, 0, {}, {0x36, 0x08, 0x01}},
                             {u"Loud", 2, 1, {}, {0x36, 0x08, 0x01}},
                             {u"Default Paragraph Font", 2}});
  const auto istd = [](uint8_t n) { return Bytes{0x30, 0x4A, n, 0}; };
  // The style modifier goes first and the toggle after it. Operand 0x81 means the opposite of the
  // style's value: bold under Strong becomes false, italic, which Strong leaves unset, becomes
  // true.
  const auto with = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // One character per case, in this order.
  struct Case {
    const char* what;
    Bytes chpx;
    std::optional<std::string> style;
    // These are the values stored on the run itself, where unset means the style decides. The
    // shown values below are what remains after the style chain is applied.
    std::optional<bool> bold;
    std::optional<bool> italic;
    bool shown_bold;
    bool shown_italic;
  };
  const std::optional<bool> unset;
  const std::vector<Case> cases = {
      {"a character style", istd(1), "Strong", unset, unset, true, false},
      {"its chain comes with it", istd(3), "Loud", unset, unset, true, true},
      {"a toggle reverses the style's value", with(istd(1), {0x35, 0x08, 0x81}), "Strong", false, unset, false, false},
      {"and a value from the style's chain", with(istd(3), {0x35, 0x08, 0x81}), "Loud", false, unset, false, true},
      {"a toggle the style leaves unset sets it", with(istd(1), {0x36, 0x08, 0x81}), "Strong", unset, true, true, true},
      {"a paragraph style is no run style", istd(2), std::nullopt, unset, unset, false, false},
      {"the default run style is not named", istd(4), std::nullopt, unset, unset, false, false},
      {"a slot past the sheet", istd(40), std::nullopt, unset, unset, false, false},
  };
  std::vector<uint32_t> fcs;
  std::vector<Bytes> grpprls;
  for (size_t k = 0; k < cases.size(); ++k) {
    fcs.push_back(TEXT_AT + static_cast<uint32_t>(k));
    grpprls.push_back(cases[k].chpx);
  }
  // The mark's run.
  fcs.push_back(TEXT_AT + 8);
  // Eight characters and the mark make nine entries, so a tenth offset is needed to close the last
  // one.
  fcs.push_back(TEXT_AT + 9);
  grpprls.push_back({});
  plan.chpx = chpx_page(fcs, grpprls);
  auto read = read_with(doc_file(plan), ReadLimits{}, nullptr);
  ASSERT_TRUE(read) << read.error().to_string();
  const auto& p = std::get<doc::Paragraph>(read->body.at(0)->value);
  // Equal neighbours share a run: find each character's.
  const auto props_at = [&](size_t offset) -> const doc::CharProps& {
    // Adds up run lengths until the offset falls inside one. The last three cases all leave the
    // properties empty, so f, g and h share a run and a run index could not stand for a case
    // index.
    size_t start = 0;
    for (const doc::Run& run : p.runs) {
      if (offset < start + run.len) return *run.props;
      start += run.len;
    }
    ADD_FAILURE() << "no run at " << offset;
    return *p.runs.back().props;
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    const doc::CharProps& props = props_at(k);
    EXPECT_EQ(props.style, c.style);
    EXPECT_EQ(props.bold, c.bold);
    EXPECT_EQ(props.italic, c.italic);
    // What the run shows once its style is resolved, as a reader of the
    // document sees it.
    const doc::ResolvedChar shown = read->styles->resolve_char(std::nullopt, props);
    EXPECT_EQ(shown.bold, c.shown_bold);
    EXPECT_EQ(shown.italic, c.shown_italic);
  }
}

TEST(DocbinWalk, WholeFileWithStylesAndFonts) {
  DocPlan plan{"Title text\rbody\r"};
  plan.font_table = fonts({u"Times New Roman", u"Arial"});
  // Normal picks font slot 1, Arial. The heading sets only bold and gets Arial through its base,
  // while the text's own modifier picks slot 0, which is why the title run has to store Times New
  // Roman.
  plan.styles = style_sheet({{u"Normal", 1, 0xFFF, {}, {0x4F, 0x4A, 1, 0}}, {u"heading 1", 1, 0, {}, {0x35, 0x08, 0x01}}});
  plan.papx = papx_page({TEXT_AT, TEXT_AT + 11, TEXT_AT + 16}, {PapxRun{1, {}}, PapxRun{0, Bytes{0x40, 0x26, 0x09}}});
  plan.chpx = chpx_page({TEXT_AT, TEXT_AT + 16}, {Bytes{0x4F, 0x4A, 0x00, 0x00}});
  ReadReport report;
  auto read = read_with(doc_file(plan), ReadLimits{}, &report);
  ASSERT_TRUE(read) << read.error().to_string();
  const doc::Document& d = *read;
  ASSERT_EQ(d.body.size(), 2u);
  const auto& title = std::get<doc::Paragraph>(d.body[0]->value);
  EXPECT_EQ(title.text, "Title text");
  EXPECT_EQ(title.props->style, "Heading 1");
  EXPECT_EQ(title.runs[0].props->font, "Times New Roman");
  const doc::Style* heading = d.styles->get("Heading 1");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->para.outline_level, 0);
  EXPECT_EQ(heading->chr.font, "Arial");
  EXPECT_EQ(d.styles->default_chr.font, "Times New Roman");
  EXPECT_EQ(report.paragraphs_made, 2u);

  // Body text (outline level 9) stays body text when written: only the
  // heading paragraph is an outline level below 9 in the written file.
  auto written = docx::write::write_as(d, docx::Flavor::Document);
  ASSERT_TRUE(written);
  auto again = docx::read::read(*written);
  ASSERT_TRUE(again);
  const auto& body = std::get<doc::Paragraph>(again->body[1]->value);
  EXPECT_EQ(body.props->outline_level, 9);
  // The stored 9 survives the round trip, yet it resolves to no outline level at all. The
  // heading's level 0 comes from its style.
  EXPECT_FALSE(again->styles->resolve_para(*body.props).outline_level);
  const auto& heading_again = std::get<doc::Paragraph>(again->body[0]->value);
  EXPECT_EQ(again->styles->resolve_para(*heading_again.props).outline_level, 0);
}

}  // namespace
}  // namespace brivel::docbin
