// Fields in the walk: hyperlinks into linked text, other fields into field
// objects with their code and result, nesting, marks inside results, stray
// and unterminated fields, and refused link targets.
#include "docbin/field.h"

#include "walk_helper.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;

constexpr std::string_view ANCHOR = "\xEF\xBF\xBC";

TEST(DocbinField, HyperlinkTargets) {
  struct Case {
    const char* instruction;
    std::optional<std::string> target;
  };
  const std::vector<Case> cases = {
      {"HYPERLINK \"http://a.example/\"", "http://a.example/"},
      {"hyperlink http://a.example/", "http://a.example/"},
      {"HYPERLINK \\l \"top\"", "#top"},
      {"HYPERLINK \"http://a.example/\" \\l \"part\"", "#part"},
      {"HYPERLINK \\l \"first\" \\l \"second\"", "#second"},
      {"HYPERLINK \"http://a.example/\" \\l", "http://a.example/"},  // no word after \l
      {"HYPERLINK \\o \"tip\" http://b.example/", "http://b.example/"},
      {"HYPERLINK \\m x \\t frame http://c.example/", "http://c.example/"},
      {"HYPERLINK \\n x", ""},
      {"HYPERLINK \"http://a b.example/\"", "http://a"},  // cut at the space
      {"HYPERLINK one two", "one"},
      {"HYPERLINK\t\"x\"", "x"},
      {"HYPERLINK", std::nullopt},
      {"Hyperlink x", std::nullopt},
      {"PAGE", std::nullopt},
      {"HYPERLINKx", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(field::hyperlink_target(c.instruction), c.target) << c.instruction;
  EXPECT_EQ(field::trim(" \t\xE3\x80\x80PAGE \\* MERGEFORMAT\xC2\xA0 "), "PAGE \\* MERGEFORMAT");
  EXPECT_EQ(field::trim("   "), "");
}

// The one paragraph of a walk.
const doc::Paragraph& only(const Walked& w) {
  EXPECT_EQ(w.paragraphs.size(), 1u);
  return w.paragraphs.back().paragraph;
}

TEST(DocbinField, FieldsInTheWalk) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
    // The field object made, as (instruction, result); none for no object.
    std::optional<std::pair<std::string, std::string>> field;
    // The link of the first run, when the text is linked.
    std::optional<std::string> link;
  };
  const std::string a(ANCHOR);
  const std::vector<Case> cases = {
      {"PAGE with result 3", "\x13PAGE\x14" "3\x15\r", a, std::pair{"PAGE", "3"}, {}},
      {"code trimmed, no result", "x\x13  TOC \\o \x15y\r", "x" + a + "y", std::pair{"TOC \\o", ""}, {}},
      {"link to a location", "\x13 HYPERLINK \\l \"top\" \x14" "Back\x15\r", "Back", {}, "#top"},
      {"address and location", "\x13HYPERLINK \"http://e.example/\" \\l \"s\"\x14go\x15\r", "go", {}, "#s"},
      {"HYPERLINK alone", "\x13HYPERLINK\x14t\x15\r", a, std::pair{"HYPERLINK", "t"}, {}},
      {"mixed case", "\x13Hyperlink x\x14t\x15\r", a, std::pair{"Hyperlink x", "t"}, {}},
      {"only spaces after", "\x13HYPERLINK   \x14t\x15\r", a, std::pair{"HYPERLINK", "t"}, {}},
      {"quoted address with a space", "\x13HYPERLINK \"http://a b/\"\x14t\x15\r", "t", {}, "http://a"},
      {"nested field in the result", "\x13HYPERLINK \\l x\x14" "a\x13PAGE\x14" "2\x15" "b\x15\r", "aPAGE2b", {}, "#x"},
      {"nested field in the code", "\x13IF \x13PAGE\x14" "1\x15=1 \x14yes\x15\r", a, std::pair{"IF PAGE1=1", "yes"}, {}},
      {"nested separator opens nothing", "\x13QUOTE \x13" "A\x14" "B\x15\x15\r", a, std::pair{"QUOTE AB", ""}, {}},
      {"stray field end", "a\x15" "b\x14" "c\r", "abc", {}, {}},
      {"unterminated field", "a\x13PAGE\x14" "3\r", "a", {}, {}},
      {"javascript link keeps its text", "\x13HYPERLINK \"javascript:alert(1)\"\x14" "click\x15\r", "click", {}, {}},
      {"empty target keeps its text", "\x13HYPERLINK \\n x\x14t\x15\r", "t", {}, {}},
      {"a link without result adds nothing", "a\x13HYPERLINK \"http://e.example/\"\x15" "b\r", "ab", {}, {}},
  };
  for (const Case& c : cases) {
    const Walked w = walk_of(DocPlan{c.text});
    ASSERT_FALSE(w.paragraphs.empty()) << c.what;
    const doc::Paragraph& p = w.paragraphs[0].paragraph;
    EXPECT_EQ(p.text, c.shown) << c.what;
    if (c.field) {
      ASSERT_EQ(p.objects.size(), 1u) << c.what;
      const auto* f = std::get_if<doc::obj::Field>(&p.objects[0].value);
      ASSERT_NE(f, nullptr) << c.what;
      EXPECT_EQ(f->instr, c.field->first) << c.what;
      EXPECT_EQ(f->result, c.field->second) << c.what;
      EXPECT_FALSE(f->locked);
      EXPECT_FALSE(f->code);
    } else {
      EXPECT_TRUE(p.objects.empty()) << c.what;
    }
    ASSERT_FALSE(p.runs.empty()) << c.what;
    EXPECT_EQ(p.runs[0].props->link, c.link) << c.what;
  }

  const Walked unsafe = walk_of(DocPlan{"\x13HYPERLINK \"javascript:alert(1)\"\x14" "click\x15\r"});
  EXPECT_EQ(unsafe.tally.unsafe_links, 1u);
  EXPECT_EQ(walk_of(DocPlan{"\x13HYPERLINK \\n x\x14t\x15\r"}).tally.unsafe_links, 0u);
  EXPECT_EQ(walk_of(DocPlan{"a\x13PAGE\x14" "3\r"}).tally.unterminated_fields, 1u);
}

TEST(DocbinField, LinkedRunsKeepTheirFormatting) {
  // "\x13HYPERLINK x\x14" then "ab" plain and "cd" bold, "\x15\r".
  DocPlan plan{"\x13HYPERLINK x\x14" "abcd\x15\r"};
  plan.chpx = chpx_page({TEXT_AT, TEXT_AT + 15, TEXT_AT + 17, TEXT_AT + 20}, {Bytes{}, Bytes{0x35, 0x08, 0x01}, Bytes{}});
  const Walked w = walk_of(plan);
  const doc::Paragraph& p = only(w);
  EXPECT_EQ(p.text, "abcd");
  ASSERT_EQ(p.runs.size(), 2u);
  EXPECT_EQ(p.runs[0].len, 2u);
  EXPECT_EQ(p.runs[0].props->link, "x");
  EXPECT_FALSE(p.runs[0].props->bold);
  EXPECT_EQ(p.runs[1].props->link, "x");
  EXPECT_EQ(p.runs[1].props->bold, true);
}

TEST(DocbinField, FieldDataInTheCodeIsNoPicture) {
  // The hyperlink's code holds a 0x01 marked as field data (as files
  // written by word processors do); a 0x01 elsewhere is a picture.
  DocPlan plan{"\x13HYPERLINK x\x01\x14" "ab\x15\x01\r"};
  plan.chpx = chpx_page({TEXT_AT, TEXT_AT + 12, TEXT_AT + 13, TEXT_AT + 19}, {Bytes{}, Bytes{0x06, 0x08, 0x01}, Bytes{}});
  const Walked w = walk_of(plan);
  EXPECT_EQ(w.tally.pictures, 1u);
  const doc::Paragraph& p = only(w);
  EXPECT_EQ(p.text, "ab");
  EXPECT_EQ(p.runs.at(0).props->link, "x");
}

TEST(DocbinField, ResultSpanningParagraphsLandsWhereItEnds) {
  // The paragraph mark inside the result ends the first paragraph; the
  // field's output goes to the paragraph in which its end lies.
  const Walked w = walk_of(DocPlan{"a\x13PAGE\x14" "1\r2\x15" "b\r"});
  ASSERT_EQ(texts(w), (std::vector<std::string>{"a", std::string(ANCHOR) + "b"}));
  const auto* f = std::get_if<doc::obj::Field>(&w.paragraphs[1].paragraph.objects.at(0).value);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->result, "12");
  // Bookmarks inside a field go to the paragraph as they come.
  const std::vector<std::pair<uint32_t, notes::Mark>> marks = {{7, {notes::Mark::Kind::Start, "in"}}};
  const Walked m = walk_of(DocPlan{"\x13HYPERLINK \\l t\x14" "xy\x15\r"}, 0, NO_CP, {}, marks);
  const doc::Paragraph& p = m.paragraphs.at(0).paragraph;
  EXPECT_EQ(p.text, std::string(ANCHOR) + "xy");
  EXPECT_TRUE(std::holds_alternative<doc::obj::BookmarkStart>(p.objects.at(0).value));
  EXPECT_EQ(p.runs.back().props->link, "#t");
}

}  // namespace
}  // namespace brivel::docbin
