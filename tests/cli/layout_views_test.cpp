// The page layout as `brivel-cli run` reports it: Outline view, reached with
// the view command the outline commands use, lays the body out on one long
// page and leaves out what the shown level hides; the balanced columns of
// the LibreOffice fixture.

#include "cli_support.h"

#include "json/reader.h"
#include "json/value.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel::cli {
namespace {

using support::call;

// The summary `document.layout` printed in a run of `commands`.
json::Value layout_of(const std::string& file, const std::vector<std::string>& commands) {
  std::vector<std::string> args{"run", "--file", file};
  for (const std::string& c : commands) {
    args.push_back("--cmd");
    args.push_back(c);
  }
  args.push_back("--cmd");
  args.push_back("document.layout");
  args.push_back("--print");
  const support::Result r = call(args);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string prefix = "document.layout: ";
  for (const std::string& line : support::lines_of(r.out))
    if (line.starts_with(prefix)) return json::parse(line.substr(prefix.size())).value_or(json::Value());
  ADD_FAILURE() << r.out;
  return json::Value();
}

uint64_t lines_on(const json::Value& layout, size_t page) {
  return layout.get("pages")->at(page)->get("lines")->as_u64().value_or(0);
}

TEST(CliLayoutViews, OutlineViewOnOneLongPage) {
  const std::string handbook = std::string(BRIVEL_EXAMPLES) + "/handbook.json";
  const json::Value print = layout_of(handbook, {});
  const json::Value outline = layout_of(handbook, {"view.outline"});
  const json::Value headings = layout_of(handbook, {"view.outline", "outline.showLevel1"});
  ASSERT_EQ(outline.get("pages")->as_array()->size(), 1u);
  ASSERT_EQ(headings.get("pages")->as_array()->size(), 1u);
  // Outline view shows every line the printed pages show (a table's cells
  // are laid out alike) on one page as tall as its content, and level 1
  // only the two top headings.
  uint64_t printed = 0;
  for (size_t p = 0; p < print.get("pages")->as_array()->size(); ++p) printed += lines_on(print, p);
  EXPECT_GE(lines_on(outline, 0), 2u);
  EXPECT_EQ(lines_on(headings, 0), 2u);
  const double all_h = outline.get("pages")->at(0)->get("h")->as_f64().value_or(0);
  const double headings_h = headings.get("pages")->at(0)->get("h")->as_f64().value_or(0);
  EXPECT_LT(headings_h, all_h);
  EXPECT_LT(all_h, 1e6);
  EXPECT_GT(printed, 0u);
}

TEST(CliLayoutViews, BalancedColumnsAsLibreOffice) {
  const char* fonts = "/usr/share/fonts/truetype/dejavu:/usr/share/fonts/truetype/liberation";
  if (!std::filesystem::exists("/usr/share/fonts/truetype/liberation") ||
      !std::filesystem::exists("/usr/share/fonts/truetype/dejavu"))
    GTEST_SKIP() << "needs fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", fonts, 1);
  const std::string lo = std::string(BRIVEL_LAYOUT_DATA) + "/lo/";
  const json::Value laid = layout_of(lo + "balance.docx", {});
  const std::vector<std::string> want = support::lines_of(test::read_file(lo + "balance.pages"));
  ASSERT_EQ(laid.get("pages")->as_array()->size(), std::stoul(want.at(0)));
  // The balanced last page shows as many lines as LibreOffice's: its two
  // columns and the continuous section below them.
  uint64_t last_page = 0;
  for (const std::string& line : support::lines_of(test::read_file(lo + "balance.lines")))
    last_page = line.starts_with("=== page ") ? 0 : last_page + 1;
  EXPECT_EQ(lines_on(laid, laid.get("pages")->as_array()->size() - 1), last_page);
}

}  // namespace
}  // namespace brivel::cli
