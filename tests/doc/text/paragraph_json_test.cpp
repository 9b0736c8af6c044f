// JSON of paragraphs and runs: what is written, what is required, and that
// nothing is repaired on reading.
#include "doc/text/paragraph.h"
#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

// Reads in two stages, first the whole text into a content tree and then the tree into T. A
// failure of either stage is returned as it is. T cannot be deduced and must be named by the
// caller.
template <typename T>
json::Result<T> read_buffered(std::string_view text) {
  json::Reader r(text);
  auto c = r.parse_content();
  if (!c) return std::unexpected(c.error());
  return json::from_content<T>(*c);
}

TEST(ParagraphJson, WrittenMembers) {
  // Text and runs are written even when empty, while the other members are left out as long as
  // they are unset.
  EXPECT_EQ(json::to_compact(Paragraph()), R"({"text":"","runs":[]})");
  Paragraph p = Paragraph::with_text("ab", CharProps{});
  EXPECT_EQ(json::to_compact(p), R"({"text":"ab","runs":[{"len":2}]})");
  p.mark.make_mut().bold = true;
  p.props.make_mut().style = "H";
  p.section = SectionProps{};
  p.section->page_w = 500;
  // The section is serialised alone and spliced into the expectation, so only its first members
  // are fixed here and later ones can change without touching this test.
  const std::string section = json::to_compact(*p.section);
  ASSERT_TRUE(section.starts_with(R"({"start":"nextPage","pageW":500.0,"pageH":792.0,)")) << section;
  const std::string before_section =
      R"({"text":"ab","runs":[{"len":2}],"props":{"style":"H"},"mark":{"bold":true},"section":)";
  EXPECT_EQ(json::to_compact(p), before_section + section + "}");
  // The value form sorts its keys by name, unlike the direct writer, which puts text first.
  EXPECT_EQ(json::to_value(p).to_compact(),
            R"({"mark":{"bold":true},"props":{"style":"H"},"runs":[{"len":2}],"section":)" +
                json::to_value(*p.section).to_compact() + R"(,"text":"ab"})");
  auto back = read_buffered<Paragraph>(json::to_pretty(p));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, p);
  // The stamp is not part of the JSON: the copy read back is equal but has a stamp of its own.
  EXPECT_NE(back->rev, p.rev);
}

TEST(ParagraphJson, ReadingKeepsWhatWasWritten) {
  // An unknown member is skipped, and null counts as no section. Three bytes of text with no runs
  // are accepted as they stand.
  auto p = read_buffered<Paragraph>(R"({"runs": [], "text": "abc", "note": [1, {}], "section": null})");
  ASSERT_TRUE(p) << p.error().to_string();
  EXPECT_EQ(p->text, "abc");
  EXPECT_TRUE(p->runs.empty());
  EXPECT_FALSE(p->section);
  // Paragraphs and runs may also be arrays, matched by position, with trailing members left out.
  auto arr = read_buffered<Paragraph>(R"(["x", [[5, {"bold": true}]]])");
  ASSERT_TRUE(arr) << arr.error().to_string();
  ASSERT_EQ(arr->runs.size(), 1u);
  EXPECT_EQ(arr->runs[0].len, 5u);  // not repaired
  EXPECT_TRUE(arr->runs[0].props->bold);

  // The messages are compared word for word, so rewording one in the reader breaks a row. Surplus
  // array elements are an error, unlike unknown object members.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"runs": []})", "missing field `text`"},
      {R"({"text": ""})", "missing field `runs`"},
      {R"({"text": "", "text": "", "runs": []})", "duplicate field `text`"},
      {R"({"text": "", "runs": [{"props": {}}]})", "missing field `len`"},
      {R"({"text": 1, "runs": []})", "invalid type: integer `1`, expected a string"},
      {R"(["", [], {}, {}, [], null, 7])", "invalid length 7, expected 6 elements in sequence"},
      {R"({"text": "", "runs": [[1, {}, 3]]})", "invalid length 3, expected 2 elements in sequence"},
  };
  for (const auto& c : cases) {
    auto r = read_buffered<Paragraph>(c.text);
    // An accepted input turns into "ok", which matches none of the messages.
    EXPECT_EQ(r ? std::string("ok") : r.error().message(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace brivel::doc
