// The session's kept layout and its key, the output layouts made afresh,
// the pages of the selection and PDF printing of a given plan.

#include "nav/nav_support.h"
#include "nav/stand_in_layout.h"

#include "engine/session.h"
#include "engine/page_layouter.h"
#include "layout/page/placed.h"
#include "layout/para/para_layout.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

TEST(SessionLayout, KeptLayoutFollowsItsKey) {
  struct Case {
    const char* name;
    std::function<void(Session&)> before;
    std::function<void(Session&)> change;
    bool afresh;
  };
  const auto none = [](Session&) {};
  const auto web = [](Session& x) { x.view.mode = ViewMode::Web; };
  const auto outline = [](Session& x) { x.view.mode = ViewMode::Outline; };
  // Some inputs count only in a certain state, so they appear twice. Adding 100 to the web width
  // leaves the print layout alone but makes a new one in web view, and the outline level matters
  // only in outline view.
  const Case cases[] = {
      {"nothing", none, none, false},
      {"web width in print view", none, [](Session& x) { x.view.web_width += 100; }, false},
      {"marks alone", none, [](Session& x) { x.view.marks = !x.view.marks; }, false},
      {"field codes alone", none, [](Session& x) { x.view.field_codes = !x.view.field_codes; }, false},
      {"show markup", none, [](Session& x) { x.view.show_markup = false; }, true},
      {"deletions hidden", none, [](Session& x) { x.prefs.tracking.delete_mark = "hidden"; }, true},
      {"balloons for revisions", none, [](Session& x) { x.prefs.tracking.balloons = "revisions"; }, true},
      {"balloons for revisions beside the comments pane", [](Session& x) { x.view.comments_pane = true; },
       [](Session& x) { x.prefs.tracking.balloons = "revisions"; }, false},
      {"proofing", none, [](Session& x) { x.view.proofing = !x.view.proofing; }, true},
      {"a change (undo moves it too)", none, [](Session& x) { ++x.changes; }, true},
      {"web view", none, web, true},
      {"web width in web view", web, [](Session& x) { x.view.web_width += 100; }, true},
      {"outline view", none, outline, true},
      {"outline level shown", outline, [](Session& x) { x.view.outline.show_level = 2; }, true},
      {"outline state outside outline view", none, [](Session& x) { x.view.outline.show_level = 2; }, false},
  };
  for (const Case& c : cases) {
    Session s{nav_test::paras({"abc", "def"})};
    auto layouter = test::lay_out_with_stand_in(s);
    c.before(s);
    const auto kept = s.layout();
    EXPECT_EQ(s.layout(), kept) << c.name;
    // Read after the first layout, so that only work caused by `change` is counted below.
    const size_t layouts = layouter->layouts;
    c.change(s);
    // This call is what makes the new layout, so it has to come before the counter is compared.
    // The counter then shows that a fresh result cost exactly one layout and a kept one none.
    EXPECT_EQ(s.layout() != kept, c.afresh) << c.name;
    EXPECT_EQ(layouter->layouts, layouts + (c.afresh ? 1 : 0)) << c.name;
  }
  Session s{nav_test::paras({"abc"})};
  auto layouter = test::lay_out_with_stand_in(s);
  // relayout drops the kept layout and empties the layouter's cache.
  const auto kept = s.layout();
  // Taken after the first layout, so that the difference of one belongs to relayout alone.
  const size_t clears = layouter->clears;
  s.relayout();
  EXPECT_NE(s.layout(), kept);
  EXPECT_EQ(layouter->clears, clears + 1);
}

TEST(SessionLayout, PrintPdfWritesThePlannedPages) {
  doc::Document d = nav_test::paras({"one"});
  doc::Paragraph second = doc::Paragraph::with_text("two", {});
  // The break puts "two" on a second page, which is why the planner is told of 2 pages.
  second.props.make_mut().page_break_before = true;
  d.body.push_back(doc::para_block(std::move(second)));
  Session s{std::move(d)};
  size_t seen_pages = 0;
  // A two-page document cannot give page 9, so the later {0, 0} must have come from the call to
  // the planner.
  std::pair<size_t, size_t> seen_selection{9, 9};
  const PrintPlanner planner = [&](const json::Value&, size_t pages, std::pair<size_t, size_t> selection)
      -> CmdResult<PrintPlan> {
    seen_pages = pages;
    seen_selection = selection;
    // Page numbers in a plan count from 0 and may repeat in any order: this one prints the second
    // page, the first, then the second again.
    return PrintPlan{{1, 0, 1}, 2, 1};
  };
  auto printed = s.print_pdf(json::Value::object(), planner);
  ASSERT_TRUE(printed) << printed.error().to_string();
  EXPECT_EQ(seen_pages, 2u);
  EXPECT_EQ(seen_selection, (std::pair<size_t, size_t>{0, 0}));
  EXPECT_TRUE(printed->bytes.starts_with("%PDF-1.7"));
  EXPECT_EQ(printed->plan.pages, (std::vector<uint32_t>{1, 0, 1}));
  size_t count = 0;
  // The space that ends the search text keeps the page tree's "/Type /Pages" out of the count. A
  // repeated page gets its own page object, so the plan {1, 0, 1} gives 3.
  for (size_t at = 0; (at = printed->bytes.find("/Type /Page ", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 3u);

  // Planner errors come back unchanged; a page past the layout fails.
  const PrintPlanner refusing = [](const json::Value&, size_t, std::pair<size_t, size_t>) -> CmdResult<PrintPlan> {
    return std::unexpected(CmdError::bad_params("`pages` is not a page range"));
  };
  EXPECT_EQ(s.print_pdf(json::Value::object(), refusing).error(), CmdError::bad_params("`pages` is not a page range"));
  const PrintPlanner past = [](const json::Value&, size_t, std::pair<size_t, size_t>) -> CmdResult<PrintPlan> {
    // Index 4 is beyond the two pages laid out. The message counts from one, hence "page 5".
    return PrintPlan{{4}, 1, 1};
  };
  EXPECT_EQ(s.print_pdf(json::Value::object(), past).error().to_string(), "page 5 does not exist");
}

TEST(SessionLayout, OutputLayoutsAreFreshAndPlain) {
  Session s{nav_test::paras({"abc"})};
  s.view.show_markup = false;
  s.view.field_codes = true;
  const auto a = s.export_layout_with(false);
  // Nothing changes between the two calls, so a kept layout would have come back as the same
  // pointer.
  const auto b = s.export_layout_with(false);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  ASSERT_EQ(a->pages.size(), 1u);
  EXPECT_EQ(a->pages[0].markup_width, 0);
  // A selection end on no page gives the start's page for both.
  s.sel.focus = doc::Pos{doc::StoryRef::part(99), doc::Path{0}, 0};
  EXPECT_EQ(s.current_pages(*a), (std::pair<size_t, size_t>{0, 0}));
}

}  // namespace
}  // namespace brivel::engine

namespace brivel::engine {
namespace {

// The session's layout carries the proofing marks of misspelt words; a
// link, a German run and the spelling switch keep them away.
TEST(SessionLayout, ProofingMarks) {
  // Puts in a real page layouter before asking for the layout, then gathers the marks of the text
  // lines on each page, in page order.
  const auto marks_of = [](Session& s) {
    s.layouter = std::make_shared<PageLayouter>();
    std::vector<layout::para::ProofMark> out;
    for (const layout::page::Page& page : s.layout()->doc_layout()->pages)
      for (const layout::page::Placed& placed : page.items)
        if (const auto* lines = std::get_if<layout::page::Lines>(&placed.item))
          out.insert(out.end(), lines->layout->issues.begin(), lines->layout->issues.end());
    return out;
  };
  const auto document = [](const doc::CharProps& middle) {
    doc::Paragraph p;
    for (const auto& [text, props] : {std::pair<std::string, doc::CharProps>{"This ", {}},
                                      {"sentense", middle}, {" has a speling mistake.", {}}}) {
      p.text += text;
      p.runs.push_back(doc::Run{text.size(), props});
    }
    doc::Document d;
    // Leaves the built paragraph as the only block, whatever a new document starts with.
    d.body.clear();
    d.body.push_back(doc::para_block(std::move(p)));
    return d;
  };
  using Mark = layout::para::ProofMark;
  Session plain{document({})};
  // A mark's range leaves out its end: 5 to 13 is "sentense" and 20 to 27 is "speling".
  EXPECT_EQ(marks_of(plain), (std::vector<Mark>{{5, 13, false}, {20, 27, false}}));
  // Exports lay out without proofing marks.
  const auto exported = plain.export_layout_with(false);
  for (const layout::page::Page& page : exported->pages)
    for (const layout::page::Placed& placed : page.items)
      if (const auto* lines = std::get_if<layout::page::Lines>(&placed.item)) {
        EXPECT_TRUE(lines->layout->issues.empty());
      }

  Session off{document({})};
  off.view.proofing = false;
  EXPECT_TRUE(marks_of(off).empty());

  doc::CharProps link;
  // Only the middle run becomes a link, so the mark at 20 to 27 must stay: the exemption goes by
  // run and not by paragraph. The German run below is checked in the same way.
  link.link = "https://example.com";
  Session linked{document(link)};
  EXPECT_EQ(marks_of(linked), (std::vector<Mark>{{20, 27, false}}));

  doc::CharProps german;
  german.lang = "de-DE";
  Session mixed{document(german)};
  EXPECT_EQ(marks_of(mixed), (std::vector<Mark>{{20, 27, false}}));
}

}  // namespace
}  // namespace brivel::engine
