// The reader's tokens, groups and destinations: the signature, how bytes,
// escapes and \u become characters, the font, colour, style and list
// tables, the information group and the nesting limit.
#include "rtf_helpers.h"

#include "support/files.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reader_test {

using namespace rtf_test;

TEST(RtfSignature, AcceptedAfterAsciiWhiteSpaceOnly) {
  struct Case {
    std::string input;
    bool accepted;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", false, ""},
      {" \t\r\n", false, ""},
      {"{rtf1 x}", false, ""},
      {"{\\rt", false, ""},
      {"\xEF\xBB\xBF{\\rtf1 x}", false, ""},
      {"\v{\\rtf1 x}", false, ""},
      {"  \r\n\f\t{\\rtf1 x}", true, "x"},
      {"{\\rtf1}", true, ""},
      {"{\\rtf1 word}", true, "word"},
      {"{\\RTF1 x}", false, ""},
  };
  for (const Case& c : cases) {
    const auto flow = rtf::parse(c.input);
    ASSERT_EQ(flow.has_value(), c.accepted) << c.input;
    if (!flow) {
      EXPECT_EQ(flow.error(), "not an RTF document (it doesn't start with {\\rtf)");
      continue;
    }
    ASSERT_EQ(flow->blocks.size(), 1u) << c.input;
    EXPECT_EQ(texts(*flow), c.text) << c.input;
    EXPECT_EQ(flow->meta, model::Meta{});
  }
}

TEST(RtfText, BytesEscapesAndUnicode) {
  struct Case {
    std::string body;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"\\'e9", "\u00e9"},
      {"\\'80", "\u20ac"},
      {"\\'81", "\u0081"},
      {"\\'9f", "\u0178"},
      {"caf\xE9", "caf\u00e9"},
      {"\x80 \x8D", "\u20ac \u008d"},
      // UTF-8 bytes are Windows-1252 too, whatever the header says.
      {"\\ansicpg65001 \xC3\xA9", "\u00c3\u00a9"},
      {"\\'E9\\'+9x", "\u00e9\tx"},
      {"\\'g1", "g1"},
      {"\\'4", "4"},
      {"\\u8364?", "\u20ac"},
      {"\\u8364 ?x", "\u20acx"},
      {"\\uc0\\u8364?", "\u20ac?"},
      {"\\uc2\\u8364\\'80\\'81x", "\u20acx"},
      {"\\uc2\\u8364 ab", "\u20ac"},
      {"\\uc9\\u8364 abcdefghijk", "\u20acijk"},
      {"\\u-10179?\\u-8704?", "\U0001F600"},
      {"\\u55357?\\u56832?", "\U0001F600"},
      {"\\u-10179?x", "x"},
      {"\\u-8704?", "\ufffd"},
      {"\\u-10179?\\u-10179?\\u-8704?", "\U0001F600"},
      {"\\u-10179?\\u65?\\u-8704?", "A\ufffd"},
      {"\\u65601?", "A"},
      // Special words, symbols and words count as fallback characters.
      {"\\u8364\\emdash x", "\u20acx"},
      {"\\u8364\\{x", "\u20acx"},
      {"\\u8364\\b x", "\u20acx"},
      {"\\{\\}\\\\\\~\\_\\-", "{}\\\u00a0\u2011\u00ad"},
      {"a\\|b\\:c\\1d\\\x80" "e", "abcde"},
      {"tab\there", "tab\there"},
      {"l\ncr\rlf", "lcrlf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(body(c.body)), c.text) << c.body;
  }
  // A NUL inside the body is passed over like a line end.
  EXPECT_EQ(texts(read(std::string("{\\rtf1 a\0b}", 11))), "ab");
}

TEST(RtfTokens, WordsGroupsAndRawBytes) {
  struct Case {
    std::string input;
    std::string text;
  };
  const std::vector<Case> cases = {
      // Text after the final brace, and a stray brace, are still read.
      {"{\\rtf1 a}b", "ab"},
      {"{\\rtf1 a}}b}", "ab"},
      {"{\\rtf1 {\\*\\unknown skipped}kept}", "kept"},
      {"{\\rtf1 {\\unknown shown}}", "shown"},
      {"{\\rtf1 {\\*\\b starred}x}", "x"},
      {"{\\rtf1 {\\b\\*\\unknown not at start}}", "not at start"},
      {"{\\rtf1 {\\*\r\n\\unknown across line ends}x}", "x"},
      {"{\\rtf1 {\\*\\bin0 \\unknown after bin}x}", "x"},
      {"{\\rtf1 \\bin3 abcdef}", "def"},
      {"{\\rtf1 \\bin-3 abc}", "abc"},
      {"{\\rtf1 \\bin99 abc}", ""},
      {"{\\rtf1 \\bin abc}", "abc"},
      // A word's name stops at 32 letters and its parameter at 10 digits.
      {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefgh x}", "gh x"},
      {"{\\rtf1 \\b12345678901 x}", "1 x"},
      {"{\\rtf1 \\b- x}", "- x"},
      {"{\\rtf1 a\\", "a"},
      {"{\\rtf1 \\par\\par x}", "||x"},
      {"{\\rtf1 a\\\nb}", "a|b"},
      {"{\\rtf1 {\\header head}{\\footnote note}body}", "body"},
      {"{\\rtf1 {\\revtime x}{\\revtim y}}", "y"},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(read(c.input)), c.text) << c.input;

  const model::Flow bold = read("{\\rtf1 \\b12345678901 x}");
  EXPECT_TRUE(fmt_of(bold, "x").bold);
}

TEST(RtfTokens, SixHundredNestedGroups) {
  // 512 states are kept; deeper groups share the state of the 512th.
  std::string input = "{\\rtf1 ";
  for (int k = 1; k < 600; ++k) input += '{';
  input += "\\b a";
  for (int k = 0; k < 88; ++k) input += '}';
  input += "b}c";
  const model::Flow flow = read(input);
  const auto all = runs(first(flow));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].text, "ab");
  EXPECT_TRUE(all[0].fmt.bold);
  EXPECT_EQ(all[1].text, "c");
  EXPECT_FALSE(all[1].fmt.bold);
}

TEST(RtfTables, FontColourAndStyleTables) {
  const model::Flow flow = read(
      "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern Courier New;}{\\f2 Georgia}"
      "{\\f3{\\*\\panose 0000}Times{\\*\\falt Tms};}{\\f4 ;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red300;\\blue-5;}"
      "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\*\\cs2 Strong;}{\\s3 Title}}"
      "{\\f0 a}{\\f1 b}{\\f2 c}{\\f3 d}{\\f4\\f0 e}{\\f9 f}{\\cf1 g}{\\cf2 h}{\\cf3 i}{\\cf0 j}{\\cf4 k}\\par"
      "\\pard\\s1 Head\\par\\pard\\s3 Named\\par\\pard\\s2 Char\\par}");
  EXPECT_EQ(fmt_of(flow, "a").font, "Arial");
  EXPECT_TRUE(fmt_of(flow, "b").code);
  EXPECT_FALSE(fmt_of(flow, "b").font);
  EXPECT_EQ(fmt_of(flow, "c").font, "Georgia");
  EXPECT_EQ(fmt_of(flow, "d").font, "Times");
  EXPECT_EQ(fmt_of(flow, "e").font, "Arial");
  EXPECT_FALSE(fmt_of(flow, "f").font);
  EXPECT_EQ(fmt_of(flow, "g").color, (brivel::doc::Rgb{255, 0, 0}));
  EXPECT_EQ(fmt_of(flow, "h").color, (brivel::doc::Rgb{255, 0, 0}));
  EXPECT_EQ(fmt_of(flow, "i").color, (brivel::doc::Rgb{0, 0, 0}));
  EXPECT_FALSE(fmt_of(flow, "j").color);
  EXPECT_FALSE(fmt_of(flow, "k").color);
  ASSERT_EQ(flow.blocks.size(), 4u);
  EXPECT_EQ(flow.blocks[1].para()->kind, model::ParaKind::Heading);
  EXPECT_EQ(flow.blocks[2].para()->kind, model::ParaKind::Title);
  EXPECT_EQ(flow.blocks[3].para()->kind, model::ParaKind::Normal);
  EXPECT_EQ(texts(flow), "abcdefghijk|Head|Named|Char");
}

TEST(RtfTables, ListTablesGiveTheKindOfEachLevel) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
      "{\\listlevel\\levelnfc23}{\\listlevel\\levelnfc255}{\\listlevel\\levelnfcn4}{\\listname ;}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid99\\ls2}}";
  struct Case {
    std::string words;
    std::optional<model::ListInfo> list;
    // The label template of the item's level; none for a bullet and where
    // the list table does not define the level.
    std::optional<std::string> text;
  };
  // Items of a level the list table defines belong to the flow's list 1.
  const std::vector<Case> cases = {
      {"\\ls1\\ilvl0", model::ListInfo{true, 0, 1u, brivel::doc::NumFormat::Decimal, 1}, "."},
      {"\\ls1\\ilvl1", model::ListInfo{false, 1, std::nullopt, std::nullopt, 1}, std::nullopt},
      // \levelnfc255: no number and no bullet, the level's text alone.
      {"\\ls1\\ilvl2", model::ListInfo{false, 2, std::nullopt, brivel::doc::NumFormat::None, 1}, ""},
      {"\\ls1\\ilvl3", model::ListInfo{true, 3, 1u, brivel::doc::NumFormat::LowerLetter, 1}, "%4."},
      {"\\ls1\\ilvl4", model::ListInfo{false, 4}, std::nullopt},
      {"\\ls1\\ilvl20", model::ListInfo{false, 8}, std::nullopt},
      {"\\ls2", model::ListInfo{false, 0}, std::nullopt},
      {"\\ls5", model::ListInfo{false, 0}, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const model::Flow flow = read("{\\rtf1" + lists + "\\pard" + c.words + " item\\par}");
    EXPECT_EQ(first(flow).list, c.list) << c.words;
    if (c.list) {
      EXPECT_EQ(flow.level_text(*c.list), c.text) << c.words;
    }
  }
  // A legal level numbers in decimal whatever its own format.
  const model::Flow legal = read(
      "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levellegal1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
      "\\listid3}}{\\*\\listoverridetable{\\listoverride\\listid3\\ls1}}\\pard\\ls1 item\\par}");
  const model::ListInfo legal_item{true, 0, 1u, brivel::doc::NumFormat::Decimal, 1};
  EXPECT_EQ(first(legal).list, legal_item);
  ASSERT_NE(legal.level_of(legal_item), nullptr);
  EXPECT_TRUE(legal.level_of(legal_item)->legal);
  EXPECT_EQ(legal.level_text(legal_item), "%1.");
  // Without a list table every list paragraph is bulleted.
  EXPECT_EQ(first(body("\\pard\\ls1\\ilvl2 x\\par")).list, (model::ListInfo{false, 2}));
}

// Word restarts a list through another override of the same list: its
// \lfolevel groups, one per level from level 0, restart a level with
// \listoverridestartat the first time one of the override's items is at
// that level or above it. The overrides share the list's counts, and all
// their items belong to one flow list.
TEST(RtfTables, OverridesRestartLevelsOfTheListTheyShare) {
  const std::string head =
      "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'01.;}}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls2}"
      "{\\listoverride\\listid7\\listoverridecount2{\\lfolevel}{\\lfolevel\\listoverridestartat\\levelstartat9}\\ls3}"
      "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat20}\\ls4}}";
  struct Case {
    const char* items;
    std::vector<uint32_t> numbers;
  };
  const Case cases[] = {
      // Restarted at 5, once: the override's next item counts on.
      {"\\ls1\\ilvl0|\\ls1\\ilvl0|\\ls2\\ilvl0|\\ls2\\ilvl0|\\ls1\\ilvl0", {1, 2, 5, 6, 7}},
      // Level 1 restarted at 9 under the level-0 count, which goes on.
      {"\\ls1\\ilvl0|\\ls1\\ilvl1|\\ls3\\ilvl1|\\ls3\\ilvl0|\\ls1\\ilvl1", {1, 1, 9, 2, 1}},
      // An override of level 0 waits while its items are deeper.
      {"\\ls1\\ilvl0|\\ls4\\ilvl1|\\ls4\\ilvl1|\\ls4\\ilvl0|\\ls4\\ilvl0", {1, 1, 2, 20, 21}},
  };
  for (const Case& c : cases) {
    std::string body;
    for (std::string_view rest = c.items; !rest.empty();) {
      const size_t bar = rest.find('|');
      body += "\\pard" + std::string(rest.substr(0, bar)) + " item\\par";
      rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    const model::Flow flow = read(head + body + "}");
    std::vector<uint32_t> numbers;
    for (const model::FBlock& block : flow.blocks) {
      const model::Para* para = block.para();
      ASSERT_TRUE(para && para->list) << c.items;
      EXPECT_EQ(para->list->list, 1u) << c.items;
      numbers.push_back(para->list->number.value_or(0));
    }
    EXPECT_EQ(numbers, c.numbers) << c.items;
  }
}

TEST(RtfInfo, MetadataAndCreationTime) {
  const model::Flow flow = read(
      "{\\rtf1{\\info{\\title  Spaced\\u8364? title }{\\author An\\'e9 Author}{\\subject S}{\\keywords k1 k2}"
      "{\\doccomm About}{\\operator op}{\\company co}"
      "{\\creatim\\yr2024\\mo2\\dy30\\hr25\\min61}{\\revtim\\yr1999\\mo1\\dy1\\hr1\\min1}}"
      "Body\\par}");
  EXPECT_EQ(flow.meta.title, "Spaced\u20ac title");
  EXPECT_EQ(flow.meta.author, "An\u00e9 Author");
  EXPECT_EQ(flow.meta.subject, "S");
  EXPECT_EQ(flow.meta.keywords, "k1 k2");
  EXPECT_EQ(flow.meta.description, "About");
  // 30 February is no date: the month's last day stands for it.
  EXPECT_EQ(flow.meta.created, "2024-02-29T23:59:00Z");
  EXPECT_EQ(texts(flow), "Body");

  struct Case {
    std::string creatim;
    std::string created;
  };
  const std::vector<Case> cases = {
      {"\\yr2023\\mo2\\dy30", "2023-02-28T00:00:00Z"},
      {"\\yr1900\\mo2\\dy29", "1900-02-28T00:00:00Z"},
      {"\\yr2000\\mo2\\dy29\\hr7\\min5", "2000-02-29T07:05:00Z"},
      {"\\yr2024\\mo0\\dy0", "2024-01-01T00:00:00Z"},
      {"\\yr2024\\mo13\\dy31", "2024-12-31T00:00:00Z"},
      {"\\yr2024\\mo4\\dy31", "2024-04-30T00:00:00Z"},
      {"\\yr12\\mo5\\dy6", "0012-05-06T00:00:00Z"},
      {"\\yr99999\\mo5\\dy6", "9999-05-06T00:00:00Z"},
      {"\\mo5\\dy6", ""},
      {"\\yr0", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read("{\\rtf1{\\info{\\creatim" + c.creatim + "}}}").meta.created, c.created) << c.creatim;
  }
}

TEST(RtfInfo, WordsOutsideTheInformationGroupAreBodyText) {
  const model::Flow flow = read("{\\rtf1{\\title Not a title}{\\author Nobody}\\par{\\creatim\\yr2020 x}}");
  EXPECT_EQ(flow.meta, model::Meta{});
  EXPECT_EQ(texts(flow), "Not a titleNobody|x");
  // \title directly in \info's own group is not deeper than it.
  EXPECT_EQ(read("{\\rtf1{\\info\\title T}}").meta.title, "");
}

// Groups that hold a stand-in for something the reader reads itself: the
// stand-in is passed over, so that each thing is read once.
TEST(RtfDestinations, FallbacksBesideWhatTheyStandForAreReadOnce) {
  const std::vector<uint8_t> png = brivel::test::png_bytes(brivel::test::Pixels::filled(2, 2, 0xFF0000FF));
  std::string hex;
  for (const uint8_t b : png) {
    constexpr std::string_view HEX = "0123456789abcdef";
    hex += HEX[b >> 4];
    hex += HEX[b & 15];
  }
  const std::string nested = "\\pard\\intbl outer\\cell\\pard\\intbl\\itap2 n1\\nestcell{\\nonesttables n1 n2\\par}n2\\nestcell"
                             "{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\nestrow}{\\nonesttables\\par}"
                             "\\pard\\intbl\\itap1\\cell\\row\\pard after\\par";
  struct Case {
    std::string what;
    std::string body;
    std::string texts;
    size_t images;
  };
  const std::vector<Case> cases = {
      {"nested table", nested, "[outer;[n1;n2]+]|after", 0},
      {"nested table, starred fallback", "\\pard\\intbl\\itap2 a\\nestcell{\\*\\nonesttables a\\par}\\itap1\\cell\\row",
       "[[a]+]", 0},
      {"picture and its metafile twin",
       "{\\*\\shppict{\\pict\\pngblip " + hex + "}}{\\nonshppict{\\pict\\pngblip " + hex + "}}x\\par", "x", 1},
      {"ANSI and Unicode forms", "{\\upr{caf\\'e9 ansi}{\\*\\ud{caf\\u233? wide}}}\\par", "caf\u00e9 wide", 0},
      {"Unicode form first", "{\\upr{\\*\\ud{wide}}{ansi}} x\\par", "wide x", 0},
      {"Unicode form unstarred", "{\\upr{ansi}{\\ud{wide}}}\\par", "wide", 0},
      {"list label", "\\pard\\ls1{\\listtext\\pard\\plain 1.\\tab}item\\par", "item", 0},
      {"old list label", "\\pard{\\pntext\\f1 \\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb \\'b7}}item\\par", "item", 0},
      {"field result", "{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\"}{\\fldrslt shown}}\\par", "shown", 0},
      {"field without result", "{\\field{\\*\\fldinst PAGE}}x\\par", "x", 0},
      {"shape and its drawing twin",
       "{\\shp{\\*\\shpinst{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt in box}}{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbxtext old box}}}}x\\par",
       "x", 0},
  };
  for (const Case& c : cases) {
    const model::Flow flow = body(c.body);
    EXPECT_EQ(texts(flow), c.texts) << c.what;
    size_t images = 0;
    for (const model::FBlock& block : flow.blocks) {
      if (const model::Para* para = block.para()) {
        for (const model::Inline& item : para->inlines) images += item.as<model::Inline::Image>() != nullptr;
      }
    }
    EXPECT_EQ(images, c.images) << c.what;
  }
  // In the information group the title's Unicode form is the one kept.
  EXPECT_EQ(read("{\\rtf1{\\info{\\upr{\\title Cafe}{\\*\\ud{\\title Caf\\u233?}}}}x}").meta.title, "Caf\u00e9");
  const model::Flow both = read("{\\rtf1{\\info{\\upr{\\author A}{\\*\\ud{\\author B}}}{\\title T}}x}");
  EXPECT_EQ(both.meta.author, "B");
  EXPECT_EQ(both.meta.title, "T");
}

// The \uc count is group state: set in a group around the text (the \ud
// form of a \upr text, the information group, the document, a body group),
// it holds in the groups nested there, whatever their destination, so each
// text is read once and whole. LibreOffice's readings of the fixtures
// (data/uc/make_uc.py) are the expectations.
TEST(RtfUnicodeCount, InheritedByNestedGroupsAsLibreOfficeReadsThem) {
  for (const std::string name : {"upr_ud_uc0", "info_uc0", "info_uc2", "doc_uc2"}) {
    const model::Flow flow = read(brivel::test::read_file(brivel::test::data_path("uc/" + name + ".rtf")));
    std::string got = "title: " + flow.meta.title + "\nauthor: " + flow.meta.author + "\nsubject: " +
                      flow.meta.subject + "\n";
    for (const model::FBlock& block : flow.blocks) got += "body: " + block.para()->text() + "\n";
    EXPECT_EQ(got, brivel::test::read_file(brivel::test::data_path("uc/" + name + ".lo.txt"))) << name;
  }
}

TEST(RtfUnicodeCount, EveryDestinationTakesTheCountOfItsGroup) {
  struct Case {
    std::string what;
    std::string rtf;
    std::string texts;
    std::string title;
  };
  const std::string test = "\\u1058\\u1077\\u1089\\u1090";
  const std::vector<Case> cases = {
      {"\\ud with \\uc0 in the information group", "{\\info{\\upr{\\title ansi}{\\*\\ud\\uc0{\\title " + test + "}}}}x",
       "x", "\u0422\u0435\u0441\u0442"},
      {"\\uc0 after \\upr in the information group", "{\\info{\\upr\\uc0{\\title ansi}{\\*\\ud{\\title " + test + "}}}}x",
       "x", "\u0422\u0435\u0441\u0442"},
      {"\\uc2 in \\info", "{\\info\\uc2{\\title \\u1058\\'d2\\'d2\\u1077??}}x", "x", "\u0422\u0435"},
      {"\\uc0 after \\upr in the body", "{\\upr\\uc0{ansi}{\\*\\ud{" + test + " wide}}} x",
       "\u0422\u0435\u0441\u0442wide x", ""},
      {"\\uc0 in \\ud in the body", "{\\upr{ansi}{\\*\\ud\\uc0{{\\b " + test + "}}}}", "\u0422\u0435\u0441\u0442", ""},
      {"\\uc2 around \\upr in the body", "{\\uc2{\\upr{ansi}{\\*\\ud{\\u1048\\'c8\\'c8\\u1074\\'e2\\'e2 both}}}}",
       "\u0418\u0432 both", ""},
      {"\\uc0 around a bookmark", "{\\uc0{\\*\\bkmkstart \\u1058\\u1077}x}", "x", ""},
      {"\\uc0 around a field instruction",
       "{\\uc0{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\\u1058\\u1077\"}{\\fldrslt link}}}", "link", ""},
  };
  for (const Case& c : cases) {
    const model::Flow flow = read("{\\rtf1 " + c.rtf + "\\par}");
    EXPECT_EQ(texts(flow), c.texts) << c.what;
    EXPECT_EQ(flow.meta.title, c.title) << c.what;
  }
  // The bookmark's name and the link's target are read whole too.
  const model::Flow marked = read("{\\rtf1{\\uc0{\\*\\bkmkstart \\u1058\\u1077}x}\\par}");
  const auto* mark = first(marked).inlines.empty() ? nullptr : first(marked).inlines[0].as<model::Inline::Bookmark>();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->name, "\u0422\u0435");
  const model::Flow linked =
      read("{\\rtf1{\\uc0{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\\u1058\\u1077\"}{\\fldrslt link}}}\\par}");
  EXPECT_EQ(fmt_of(linked, "link").link, "https://example.com/\u0422\u0435");
}

TEST(RtfReport, SaysWhatItPassedOver) {
  rtf::ReadReport report;
  const auto flow = rtf::parse(
      "{\\rtf1{\\header h}{\\footerl f}{\\footnote n}{\\*\\annotation c}{\\object o}{\\pict\\wmetafile8 0102}"
      "{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 01}}x}",
      &report);
  ASSERT_TRUE(flow);
  EXPECT_EQ(report.lines(), (std::vector<std::string>{
                                "2 headers and footers, 1 footnote or endnote, 1 comment and 1 embedded object or "
                                "drawing not read",
                                "2 pictures left out: only PNG and JPEG pictures are read from RTF"}));
  rtf::ReadReport clean;
  ASSERT_TRUE(rtf::parse("{\\rtf1 x}", &clean));
  EXPECT_TRUE(clean.lines().empty());
  // A table inside a table cell is read as a table, and nothing is said;
  // one nested deeper than tables are kept is read as paragraphs of the
  // deepest cell kept, and said.
  rtf::ReadReport nested;
  ASSERT_TRUE(rtf::parse("{\\rtf1\\trowd\\cellx2000\\pard\\intbl\\itap2 a\\nestcell b\\nestcell"
                         "{\\*\\nesttableprops\\trowd\\cellx900\\cellx1800\\nestrow}\\intbl\\itap1 c\\cell\\row}",
                         &nested));
  EXPECT_TRUE(nested.lines().empty());
  rtf::ReadReport deep;
  const auto too_deep = rtf::parse("{\\rtf1\\pard\\intbl\\itap9 a\\nestcell b\\nestcell"
                                   "{\\*\\nesttableprops\\trowd\\cellx900\\cellx1800\\nestrow}\\intbl\\itap1 c\\cell\\row}",
                                   &deep);
  ASSERT_TRUE(too_deep);
  EXPECT_EQ(texts(*too_deep), "[[[[[[[[a+b]]]]]]]+c]");
  EXPECT_EQ(deep.lines(), std::vector<std::string>{
                              "2 cells of tables nested more than 8 deep read as paragraphs of the enclosing cell"});
}

TEST(RtfBudget, ParagraphsBeyondTheBudgetAreRefused) {
  std::string input = "{\\rtf1 ";
  for (uint64_t k = 0; k <= rtf::MAX_PARAGRAPHS; ++k) input += "\\par";
  const auto over = rtf::parse(input);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "documents of more than 1000000 paragraphs are not opened");
  input.resize(input.size() - 8);
  const auto under = rtf::parse(input + "}");
  ASSERT_TRUE(under);
  EXPECT_EQ(under->blocks.size(), rtf::MAX_PARAGRAPHS - 1);
}

}  // namespace reader_test
