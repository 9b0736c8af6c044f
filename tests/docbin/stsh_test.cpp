// The font table, the style sheet's slots, the style sheet built from them,
// and the style ids and heading levels of stored names.
#include "docbin/fmt.h"
#include "docbin/stsh.h"

#include "doc_builder.h"
#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;

TEST(DocbinFonts, BothFormsAndSingleByteNames) {
  const Bytes extended = fonts({u"Times New Roman", u"Symbol", u"Arial"});
  EXPECT_EQ(stsh::fonts(extended, 0, static_cast<uint32_t>(extended.size())),
            (std::vector<std::string>{"Times New Roman", "Symbol", "Arial"}));
  // Outside the stream, or too short: no fonts.
  EXPECT_TRUE(stsh::fonts(extended, 1, static_cast<uint32_t>(extended.size())).empty());
  EXPECT_TRUE(stsh::fonts(extended, 0, 1).empty());
  EXPECT_TRUE(stsh::fonts(extended, 0, 3).empty());
  // Cut inside the second entry: the first whole, the second clipped.
  const auto cut = stsh::fonts(extended, 0, 6 + 2 + 72 + 2 + 39 + 7);
  EXPECT_EQ(cut, (std::vector<std::string>{"Times New Roman", "Sym"}));

  // The short form, with extra bytes after each entry; a name stored in
  // single bytes (its UTF-16 reading is control characters only) is read
  // again as Windows-1252; an entry of only the fixed part has no name.
  Bytes short_form;
  add16(short_form, 2);
  add16(short_form, 2);  // cbExtra
  auto entry = [&](const Bytes& name) {
    Bytes e(39, 0);
    e.insert(e.end(), name.begin(), name.end());
    short_form.push_back(static_cast<uint8_t>(e.size()));
    short_form.insert(short_form.end(), e.begin(), e.end());
    add(short_form, {0xEE, 0xEE});
  };
  entry({'A', 0, 'b', 0, 0, 0});
  entry({});
  EXPECT_EQ(stsh::fonts(short_form, 0, static_cast<uint32_t>(short_form.size())), (std::vector<std::string>{"Ab", ""}));

  // Units 0x0009 and 0x000A read as controls only: the bytes are read again.
  Bytes single(39, 0);
  add(single, {0x09, 0x00, 0x0A, 0x00, 0x00, 0x00});
  Bytes table;
  add16(table, 1);
  add16(table, 0);
  table.push_back(static_cast<uint8_t>(single.size()));
  table.insert(table.end(), single.begin(), single.end());
  EXPECT_EQ(stsh::fonts(table, 0, static_cast<uint32_t>(table.size())), (std::vector<std::string>{"\t"}));
  Bytes euro(39, 0);
  add(euro, {0x01, 0x80, 0x81, 0x00});  // unit 0x8001 is not a control: kept as UTF-16
  Bytes table2;
  add16(table2, 1);
  add16(table2, 0);
  table2.push_back(static_cast<uint8_t>(euro.size()));
  table2.insert(table2.end(), euro.begin(), euro.end());
  EXPECT_EQ(stsh::fonts(table2, 0, static_cast<uint32_t>(table2.size())), (std::vector<std::string>{"\xE8\x80\x81\xC2\x81"}));
}

TEST(DocbinStyleSlots, BaseSizesEmptySlotsAndShortTables) {
  const std::vector<StyleSlot> slots = {
      {u"Normal", 1, 0xFFF, {0x03, 0x24, 0x01}, {0x35, 0x08, 0x01}},
      {u"", 0, 0, {}, {}, true},
      {u"Emphasis", 2, 0xFFF, {}, {0x36, 0x08, 0x01}},
  };
  for (const uint16_t base : {uint16_t{18}, uint16_t{10}}) {
    const Bytes bytes = style_sheet(slots, base);
    auto raw = stsh::parse(bytes, 0, static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), 3u) << base;
    EXPECT_EQ((*raw)[0].name, "Normal");
    EXPECT_EQ((*raw)[0].kind, 1);
    EXPECT_EQ((*raw)[0].base, stsh::NO_STYLE);
    EXPECT_EQ((*raw)[0].para, (Bytes{0x03, 0x24, 0x01}));
    EXPECT_EQ((*raw)[0].chr, (Bytes{0x35, 0x08, 0x01}));
    EXPECT_EQ((*raw)[1], stsh::RawStyle{});
    EXPECT_EQ((*raw)[2].kind, 2);
    EXPECT_EQ((*raw)[2].chr, (Bytes{0x36, 0x08, 0x01}));
    EXPECT_TRUE((*raw)[2].para.empty());
  }
  // Any other stored base size reads as 10.
  Bytes other = style_sheet(slots, 10);
  put16(other, 4, 12);
  EXPECT_EQ((*stsh::parse(other, 0, static_cast<uint32_t>(other.size())))[2].name, "Emphasis");

  // More slots claimed than present: only those that fit.
  Bytes claimed = style_sheet(slots);
  put16(claimed, 2, 65535);
  EXPECT_EQ(stsh::parse(claimed, 0, static_cast<uint32_t>(claimed.size()))->size(), 3u);
  // Outside the stream fails; short or empty headers give no slots.
  EXPECT_EQ(stsh::parse(claimed, 2, static_cast<uint32_t>(claimed.size())).error().to_string(),
            "malformed document: STSH outside the Table stream");
  EXPECT_TRUE(stsh::parse(claimed, 0, 3)->empty());
  Bytes small_header = claimed;
  put16(small_header, 0, 3);
  EXPECT_TRUE(stsh::parse(small_header, 0, static_cast<uint32_t>(small_header.size()))->empty());
  // A style cut inside its name keeps no name.
  const Bytes bytes = style_sheet({slots[0]});
  auto cut = stsh::parse(bytes, 0, static_cast<uint32_t>(2 + 18 + 2 + 18 + 4));
  ASSERT_EQ(cut->size(), 1u);
  EXPECT_EQ((*cut)[0].name, "");
}

TEST(DocbinStyleNames, IdsAndHeadingLevels) {
  struct Case {
    std::string_view name;
    std::string id;
  };
  for (const Case& c : std::vector<Case>{{"normal", "Normal"},
                                         {"TITLE", "Title"},
                                         {"subtitle", "Subtitle"},
                                         {"Default Paragraph Font", "Default Paragraph Font"},
                                         {"body text", "Body text"},
                                         {"BODY TEXT 2", "Body text 2"},
                                         {"Body Text Indent 3", "Body text indent 3"},
                                         {"quote", "Quote"},
                                         {"list paragraph", "List Paragraph"},
                                         {" heading 3 ", "Heading 3"},
                                         {"table  of figures", "Table  Of Figures"},
                                         {"ßig ärger", "SSig Ärger"},
                                         {"   ", ""},
                                         {"x-ray", "X-ray"}}) {
    EXPECT_EQ(fmt::style_id(c.name), c.id) << c.name;
  }
  struct Level {
    std::string_view name;
    uint8_t level;
  };
  for (const Level& l : std::vector<Level>{{"heading 1", 1}, {" Heading 9 ", 9}, {"heading +2", 2}, {"heading 0", 0},
                                           {"heading 10", 0}, {"heading -1", 0}, {"heading ", 0}, {"heading", 0},
                                           {"heading 256", 0}, {"heading 2a", 0}, {"Title", 0}}) {
    EXPECT_EQ(fmt::heading_level(l.name), l.level) << l.name;
  }
}

TEST(DocbinStyleSheet, ChainsNamesAndLevels) {
  const std::vector<StyleSlot> slots = {
      /*0*/ {u"Normal", 1, 0xFFF, {}, {0x35, 0x08, 0x01, 0x43, 0x4A, 24, 0}},
      /*1*/ {u" heading 3 ", 1, 0, {}, {0x36, 0x08, 0x01}},
      /*2*/ {u"heading 3", 2, 0xFFF, {}, {}},
      /*3*/ {u"Child", 1, 1, {0x40, 0x26, 0x01}, {0x35, 0x08, 0x81}},
      /*4*/ {u"Loop A", 1, 5, {}, {0x37, 0x08, 0x01}},
      /*5*/ {u"Loop B", 1, 4, {}, {0x3B, 0x08, 0x01}},
      /*6*/ {u"Self", 1, 6, {}, {}},
      /*7*/ {u"", 0, 0, {}, {}, true},
      /*8*/ {u"body text", 1, 0xFFF, {0x40, 0x26, 0x09}, {}},
      /*9*/ {u"Orphan", 1, 7, {}, {0x81, 0x08, 0x01}},
      /*10*/ {u"  ", 1, 0xFFF, {}, {}},
  };
  const Bytes bytes = style_sheet(slots);
  const auto raw = *stsh::parse(bytes, 0, static_cast<uint32_t>(bytes.size()));
  const std::vector<std::string> fonts = {"Cambria", "Arial"};
  const doc::StyleSheet sheet = fmt::stylesheet(raw, fonts);

  EXPECT_EQ(sheet.default_chr.font, "Cambria");
  EXPECT_EQ(sheet.default_chr.size, 10.0f);
  EXPECT_TRUE(sheet.default_para_present);
  ASSERT_EQ(sheet.styles.size(), 9u);  // the empty slot and the blank name make none

  const doc::Style& heading = sheet.styles[1];
  EXPECT_EQ(heading.id, "Heading 3");
  EXPECT_EQ(heading.name, "Heading 3");
  EXPECT_EQ(heading.based_on, "Normal");
  EXPECT_EQ(heading.para.outline_level, 2);
  EXPECT_EQ(heading.chr.bold, true);  // from Normal
  EXPECT_EQ(heading.chr.italic, true);
  EXPECT_EQ(heading.chr.size, 12.0f);

  const doc::Style& character = sheet.styles[2];
  EXPECT_EQ(character.kind, doc::StyleKind::Character);
  EXPECT_FALSE(character.para.outline_level);

  const doc::Style& child = sheet.styles[3];
  EXPECT_EQ(child.chr.bold, false);  // 0x81 inverts what its ancestors set
  EXPECT_EQ(child.para.outline_level, 1);  // its own level wins over the name
  EXPECT_EQ(child.chr.italic, true);

  // Cycles end before the repeat; basedOn still names the base.
  EXPECT_EQ(sheet.styles[4].based_on, "Loop B");
  EXPECT_EQ(sheet.styles[4].chr.caps, true);
  EXPECT_EQ(sheet.styles[4].chr.strike, true);
  EXPECT_FALSE(sheet.styles[6].based_on);

  const doc::Style& body = sheet.styles[7];
  EXPECT_EQ(body.id, "Body text");
  EXPECT_EQ(body.name, "Body Text");
  EXPECT_EQ(body.para.outline_level, 9);  // body text, not a heading

  // A base slot that is empty names no base.
  EXPECT_FALSE(sheet.styles[8].based_on);
}

}  // namespace
}  // namespace brivel::docbin
