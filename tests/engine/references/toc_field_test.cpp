// The table of contents field: its instruction, level ranges, leaders,
// heading levels, finding the table and turning a read complex field into
// the simple one.

#include "engine/cmd/references/references.h"
#include "references_support.h"

#include "doc/table/table.h"

namespace brivel::engine {
namespace {

using namespace refs_test;
namespace refs = cmd::references;

TEST(TocField, InstructionFromParameters) {
  struct Case {
    std::string_view params;
    std::string_view want;
  };
  // A number for "levels" is cut to a whole one and limited to 1 to 9, so 0 gives "1-1" and 1e300
  // gives "1-9"; a negative number or a string falls back to 3. Switches that are not real
  // booleans keep their defaults. Turning page numbers off writes \n and leaves out the \p that
  // "rightAlign": false would otherwise add. Style levels are stricter: 12 becomes 9 and 0 becomes
  // 1, but -1, 1.5 and "2" drop the style. Quotes, commas and backslashes are taken out of names,
  // as they would break the quoted list.
  const Case cases[] = {
      {"{}", R"(TOC \o "1-3" \h \z \u)"},
      {"[]", R"(TOC \o "1-3" \h \z \u)"},
      {"null", R"(TOC \o "1-3" \h \z \u)"},
      {R"({"levels": 0})", R"(TOC \o "1-1" \h \z \u)"},
      {R"({"levels": 12})", R"(TOC \o "1-9" \h \z \u)"},
      {R"({"levels": 2.9})", R"(TOC \o "1-2" \h \z \u)"},
      {R"({"levels": -4})", R"(TOC \o "1-3" \h \z \u)"},
      {R"({"levels": "5"})", R"(TOC \o "1-3" \h \z \u)"},
      {R"({"levels": 1e300})", R"(TOC \o "1-9" \h \z \u)"},
      {R"({"headingStyles": false, "hyperlinks": false, "outlineLevels": false})", R"(TOC \z)"},
      {R"({"headingStyles": 0, "hyperlinks": "no"})", R"(TOC \o "1-3" \h \z \u)"},
      {R"({"tcFields": true, "levels": 4})", R"(TOC \o "1-4" \h \z \u \f \l "1-4")"},
      {R"({"pageNumbers": false, "rightAlign": false})", R"(TOC \o "1-3" \h \z \u \n "1-3")"},
      {R"({"rightAlign": false})", R"(TOC \o "1-3" \h \z \u \p " ")"},
      {R"({"styleLevels": {"Sub": 12, "Appendix": 1}})", R"(TOC \o "1-3" \h \z \u \t "Appendix,1,Sub,9")"},
      {R"({"styleLevels": {" A\"p,p\\x ": 0, "": 2, "  ": 3, "B": -1, "C": 1.5, "D": "2"}})",
       R"(TOC \o "1-3" \h \z \u \t "Appx,1")"},
      {R"({"styleLevels": {}})", R"(TOC \o "1-3" \h \z \u)"},
      {R"({"styleLevels": ["A", 1]})", R"(TOC \o "1-3" \h \z \u)"},
  };
  for (const Case& c : cases) EXPECT_EQ(refs::toc_instr(params(c.params)), c.want) << c.params;
}

TEST(TocField, StyleLevelsTakeTheFirst64KeysInByteOrder) {
  // 70 members: "s00" … "s69". Only s00 … s63 are looked at; s00 … s09 are
  // dropped (level not a number) and make no room for later ones.
  std::string text = "{";
  for (int k = 0; k < 70; ++k) {
    // The zero padding makes byte order agree with number order; unpadded, "s10" would sort before
    // "s2" and other keys would fall inside the first 64.
    text += std::string(k ? "," : "") + "\"s" + (k < 10 ? "0" : "") + std::to_string(k) + "\": " + (k < 10 ? "\"x\"" : "2");
  }
  text += "}";
  const std::string instr = refs::toc_instr(params(R"({"styleLevels": )" + text + "}"));
  // The opening quote in the pattern shows that s10 starts the list, and the closing quote in the
  // next one that s63 ends it.
  EXPECT_NE(instr.find("\"s10,2,"), std::string::npos) << instr;
  EXPECT_NE(instr.find(",s63,2\""), std::string::npos) << instr;
  EXPECT_EQ(instr.find("s64"), std::string::npos) << instr;
  EXPECT_EQ(instr.find("s09"), std::string::npos) << instr;

  // A name is cut to 64 characters before it is trimmed.
  const std::string long_name = std::string(63, 'n') + " tail";
  const std::string cut = refs::toc_instr(params(R"({"styleLevels": {")" + long_name + R"(": 1}})"));
  EXPECT_NE(cut.find("\\t \"" + std::string(63, 'n') + ",1\""), std::string::npos) << cut;
}

TEST(TocField, LevelRanges) {
  using R = std::optional<refs::LevelRange>;
  // Ends are limited to 1 to 9 and put in order, so "0-0" is 1 to 1 and "5-2" is 2 to 5. A single
  // number is both ends, and a third part is ignored. A number must fit in a byte before it is
  // limited: 255 becomes 9, but 256 makes the range unreadable. "-3" has no first number, so it
  // gives no range. The last case shows that wider Unicode spaces are trimmed like plain ones.
  const std::pair<std::string_view, R> cases[] = {
      {" 2 - 7 ", R({2, 7})}, {"0-0", R({1, 1})}, {"5-2", R({2, 5})}, {"4", R({4, 4})},  {"1-2-9", R({1, 2})},
      {"+1-+12", R({1, 9})},  {"1-255", R({1, 9})}, {"-3", R()},       {"300", R()},      {"1-256", R()},
      {"", R()},              {"+", R()},         {"1-", R()},        {"a-3", R()},      {"1 2", R()},
      {"1\u00a0-\u30003", R({1, 3})},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refs::level_range(text), want) << text;
}

TEST(TocField, LeaderNames) {
  // Names must match exactly, including case and spaces, and anything else means the dot.
  // regenerate_toc takes the same numbers as its leader argument.
  const std::pair<std::string_view, uint8_t> cases[] = {
      {"none", 0},       {"dot", 1}, {"hyphen", 2}, {"underscore", 3}, {"middleDot", 4},
      {"Hyphen", 1},     {"", 1},    {"dash", 1},   {"middledot", 1},  {" none", 1},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(refs::leader(name), want) << name;
}

TEST(TocField, HeadingLevelFromTheParagraphsOwnStyleId) {
  // One digit from 1 to 9 must end the id, directly after "Heading" or after a single space or
  // plus sign. "Heading10" is therefore no heading, not level 1.
  const std::pair<std::string_view, std::optional<uint8_t>> cases[] = {
      {"Heading1", 1},        {"Heading 3", 3},       {"Heading+2", 2},       {"Heading9", 9},
      {"Heading", std::nullopt}, {"Heading0", std::nullopt}, {"Heading10", std::nullopt},
      {"heading1", std::nullopt}, {"Heading1a", std::nullopt}, {"", std::nullopt}, {"Title", std::nullopt},
  };
  for (const auto& [style, want] : cases) {
    EXPECT_EQ(refs::heading_style_level(make_para({"x", std::string(style)})), want) << style;
  }
}

TEST(TocField, FindsTheFirstTableOfContents) {
  Session s = session_of({{"figures", ""}, {"toc", ""}, {"a", "TOC2"}, {"b", "TOC1"}, {"c", "TOCHeading"},
                          {"d", "TOC1"}});
  add_field(s, 0, "TOC \\h \\c \"Figure\"");
  // The \c switch makes the first field a table of figures. The TOC styles further down do not
  // count either, since only a field makes a table of contents.
  EXPECT_EQ(refs::toc_range(s.doc.body), std::nullopt);
  add_field(s, 1, " toc \\o \"1-3\" ");
  // The field name matches in lower case and after leading blanks, while the instruction comes
  // back as it was written.
  EXPECT_EQ(refs::toc_field(body_para(s, 1).objects), " toc \\o \"1-3\" ");
  // Both ends are inclusive: the field paragraph 1 and the entries 2 and 3. The title style at 4
  // ends the run, so the TOC1 paragraph at 5 is not taken for an entry.
  EXPECT_EQ(refs::toc_range(s.doc.body), (std::pair<size_t, size_t>{1, 3}));

  Session last = session_of({{"x", ""}, {"toc", ""}});
  add_field(last, 1, "TOC");
  // A table without entries covers just its field paragraph, so the two ends are equal.
  EXPECT_EQ(refs::toc_range(last.doc.body), (std::pair<size_t, size_t>{1, 1}));
}

// A complex field from start to end, in one paragraph of its own.
doc::Paragraph complex_field(std::string instr, bool locked, std::string result = "old entry") {
  // Start and end are separate objects with the result as plain text between them. Each object
  // adds its anchor to the text, so the insert offset is read from the text size anew each time.
  doc::Paragraph p;
  MUST(p.insert_object(0, doc::obj::FieldStart{std::move(instr), locked}, doc::CharPropsRef()));
  MUST(p.insert_text(p.text.size(), result, doc::CharPropsRef()));
  MUST(p.insert_object(p.text.size(), doc::obj::FieldEnd{}, doc::CharPropsRef()));
  return p;
}

TEST(TocField, ConvertsTheFirstConvertibleComplexField) {
  Session s = session_of({{"intro", ""}});
  // Locked, then nested in another field, then in a table cell, then the one.
  s.doc.body.push_back(doc::para_block(complex_field("TOC \\o", true)));
  doc::Paragraph outer;
  MUST(outer.insert_object(0, doc::obj::FieldStart{"IF 1 = 1", false}, doc::CharPropsRef()));
  doc::Paragraph inner = complex_field("TOC \\o", false);
  // The inner field lands between the start and end of the IF field, which is what makes it
  // nested.
  outer.append(std::move(inner));
  MUST(outer.insert_object(outer.text.size(), doc::obj::FieldEnd{}, doc::CharPropsRef()));
  s.doc.body.push_back(doc::para_block(std::move(outer)));
  doc::Table table;
  table.rows.resize(1);
  table.rows[0].cells.resize(1);
  table.rows[0].cells[0].blocks.push_back(doc::para_block(complex_field("TOC \\o", false)));
  s.doc.body.push_back(doc::make_block(doc::Block(std::move(table))));
  doc::Paragraph taken = complex_field("  TOC \\o \"1-2\" \\h  ", false);
  // This text lies after the field's end, so it is no part of the result and must survive the
  // conversion.
  MUST(taken.insert_text(taken.text.size(), " after", doc::CharPropsRef()));
  s.doc.body.push_back(doc::para_block(std::move(taken)));
  s.doc.body.push_back(doc::para_block(make_para({"end", ""})));

  ASSERT_TRUE(refs::range_toc_to_field(s));
  // The simple field takes over the trimmed instruction and an empty result; the old result text
  // is gone from the paragraph.
  EXPECT_EQ(fields_of(body_para(s, 4)), "TOC \\o \"1-2\" \\h=");
  EXPECT_EQ(body_para(s, 4).text, std::string(doc::OBJECT_ANCHOR));
  // What followed the field moves to a paragraph of its own, so the field paragraph holds nothing
  // else and "end" shifts from block 5 to 6.
  EXPECT_EQ(body_para(s, 5).text, " after");
  EXPECT_EQ(body_para(s, 1).objects.size(), 2u) << "the locked field stays";
  // Once a simple one exists there is nothing more to convert.
  const std::string before = doc_json(s);
  // True means that nothing failed, not that something was converted.
  ASSERT_TRUE(refs::range_toc_to_field(s));
  EXPECT_EQ(doc_json(s), before);
}

}  // namespace
}  // namespace brivel::engine
