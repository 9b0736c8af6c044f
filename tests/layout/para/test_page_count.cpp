/*
 * Checks how many pages paginate makes of small documents, and what size those pages are. The
 * helpers build paragraphs of a fixed 20 point height, so the expected counts follow from
 * arithmetic on the page area. The tests then vary one thing at a time: the number of paragraphs,
 * the page breaks, or the way the second section starts. The last test reads the line texts, which
 * paginate returns only on request.
 */
#include "layout/para/page_count.h"

#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brivel::layout {
namespace {

// Runs during static initialization, so the variable is set before any test lays out text. The
// first test asserts that setenv succeeded.
const bool PAGES_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

// A paragraph of one line 20 points high, with no space around it.
doc::Paragraph line(std::string_view text) {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 20};
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  return p;
}

doc::Document lines(size_t count, std::string_view text = "a line") {
  doc::Document d;
  // The body is emptied first so that it holds exactly count paragraphs, and none at all for 0.
  d.body.clear();
  for (size_t i = 0; i < count; ++i) d.body.push_back(doc::para_block(line(text)));
  return d;
}

TEST(Paginate, LinesFillThePageArea) {
  ASSERT_TRUE(PAGES_WITHOUT_SYSTEM_FONTS);
  // 792 - 2 × 72 = 648 points: 32 lines of 20 on a page.
  struct Case {
    size_t paragraphs;
    size_t pages;
  };
  // 32 lines take 640 of the 648 points; a 33rd would need 660 and goes to page 2. An empty body
  // still gives one page.
  const Case cases[] = {{0, 1}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
  for (const Case& c : cases) {
    const Pagination p = paginate(lines(c.paragraphs));
    EXPECT_EQ(p.pages.size(), c.pages) << c.paragraphs;
    EXPECT_EQ(p.pages[0], (PageSize{612, 792})) << c.paragraphs;
  }
}

TEST(Paginate, BreaksStartPages) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    size_t pages;
  };
  // A hex escape takes in every hex digit after it, so the text right after \x0C must not begin
  // with 0-9 or a-f.
  const Case cases[] = {
      {"a page break inside a paragraph", {"one\x0Ctwo"}, 2},
      {"a paragraph ending with a page break keeps its end on the page", {"one\x0C", "two"}, 2},
      {"a page break at the very end leaves an empty page", {"one", "two\x0C"}, 2},
      {"a line break does not", {"one\ntwo"}, 1},
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.body.clear();
    for (const std::string& t : c.texts) d.body.push_back(doc::para_block(line(t)));
    EXPECT_EQ(paginate(d).pages.size(), c.pages) << c.name;
  }
  doc::Document before = lines(3);
  before.body[1].make_mut().para()->props.make_mut().page_break_before = true;
  EXPECT_EQ(paginate(before).pages.size(), 2u);
  // The break before the second paragraph is still set, so the count stays 2 rather than falling
  // to 1.
  before.body[0].make_mut().para()->props.make_mut().page_break_before = true;  // at the top of the first page: nothing to do
  EXPECT_EQ(paginate(before).pages.size(), 2u);
}

TEST(Paginate, SectionStarts) {
  struct Case {
    doc::SectionStart start;
    bool same_paper;
    size_t pages;
  };
  const Case cases[] = {
      // A continuous section goes on on the page of the section before it,
      // unless its paper is of another size.
      {doc::SectionStart::Continuous, true, 1},
      {doc::SectionStart::Continuous, false, 2},
      {doc::SectionStart::NextPage, false, 2},
      {doc::SectionStart::EvenPage, false, 2},
      {doc::SectionStart::OddPage, false, 3},  // page 2 would be even: a blank page comes first
  };
  for (const Case& c : cases) {
    doc::Document d = lines(2);
    doc::SectionProps first;
    first.page_w = 500;
    first.page_h = 700;
    // The first paragraph carries the properties of the section it ends; the second paragraph
    // falls under last_section.
    d.body[0].make_mut().para()->section = first;
    d.last_section.start = c.start;
    if (c.same_paper) {
      d.last_section.page_w = 500;
      d.last_section.page_h = 700;
    }
    const Pagination p = paginate(d);
    ASSERT_EQ(p.pages.size(), c.pages) << static_cast<int>(c.start);
    EXPECT_EQ(p.pages[0], (PageSize{500, 700}));
    // Without same_paper the last section keeps its default 612 by 792 page. In the OddPage case
    // this is page 3, after the blank one.
    const PageSize last = c.same_paper ? PageSize{500, 700} : PageSize{612, 792};
    EXPECT_EQ(p.pages.back(), last);
  }
}

TEST(Paginate, KeepsLineTextsWhenAsked) {
  const doc::Document d = lines(2, "some words");
  EXPECT_TRUE(paginate(d).lines.empty());
  EXPECT_EQ(paginate(d, LineTexts::Keep).lines, (std::vector<std::string>{"some words", "some words"}));
}

}  // namespace
}  // namespace brivel::layout
