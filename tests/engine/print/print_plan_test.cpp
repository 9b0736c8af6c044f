// Print planning: typed page ranges, range names, parity, copies and
// collation, and printing the plan to a PDF file through the command.

#include "engine/print/print_plan.h"

#include "cmd_support.h"
#include "json/reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/types.h>

namespace brivel::engine::print {
namespace {

// Checks the print planner at three levels: the parser for typed page ranges, the plan made from
// JSON settings, and the PDF that the `file.printPdf` command writes. Two helpers turn either a
// result or its error into one string, so a table row can hold any outcome as text. Pages are
// typed from 1 and come back as indexes from 0, so "1-3, 5" is expected as "0,1,2,4". The command
// tests share a fixture with a session on the two-page sample document and a temporary folder for
// its output.
std::string range_outcome(std::string_view text, size_t pages) {
  auto got = parse_page_range(text, pages);
  if (!got) return got.error();
  std::string out;
  for (uint32_t p : *got) out += (out.empty() ? "" : ",") + std::to_string(p);
  return out;
}

TEST(PageRange, ChosenPagesAndMessages) {
  struct Case {
    std::string_view text;
    size_t pages;
    std::string expected;
  };
  // One character over the limit of 500. Its row also gives a document of 0 pages yet expects the
  // length message, so the length is checked before the page count.
  const std::string too_long(501, '1');
  const std::string long_enough = "1" + std::string(499, ' ');
  // The result is a set in document order: "3,3,2-3" gives 1,2 without repeats. Blanks are dropped
  // even inside a number, so "1 0" is page 10, and messages quote the part without them. In "1, x,
  // 99" the `x` is reported, not the missing page 99. The two long numbers lie on either side of
  // the 64-bit limit: 18446744073709551615 is read and found not to exist, while one more is no
  // longer a number.
  const std::vector<Case> cases = {
      {"1-3, 5", 10, "0,1,2,4"},
      {"5, 1-3", 10, "0,1,2,4"},
      {"3,3,2-3", 10, "1,2"},
      {"-3", 10, "0,1,2"},
      {"8-", 10, "7,8,9"},
      {" 1 - 3 ", 10, "0,1,2"},
      {"1 0", 10, "9"},
      {"1;2", 10, "0,1"},
      {"1,,2", 10, "0,1"},
      {"+2", 10, "1"},
      {"+2-+3", 10, "1,2"},
      {"1\u3000-\u00A02", 10, "0,1"},
      {"0", 10, "page 0 doesn't exist; the document has 10 pages"},
      {"11", 10, "page 11 doesn't exist; the document has 10 pages"},
      {"2", 1, "page 2 doesn't exist; the document has 1 page"},
      {"3-12", 10, "page 12 doesn't exist; the document has 10 pages"},
      {"4-2", 10, "`4-2` runs backwards"},
      {"4 - 2", 10, "`4-2` runs backwards"},
      {"a", 10, "`a` isn't a page or a range like 2-4"},
      {"1-2-3", 10, "`1-2-3` isn't a page or a range like 2-4"},
      {"-", 10, "`-` isn't a page or a range like 2-4"},
      {" - ", 10, "`-` isn't a page or a range like 2-4"},
      {"+", 10, "`+` isn't a page or a range like 2-4"},
      {"1-+", 10, "`1-+` isn't a page or a range like 2-4"},
      {"2.5", 10, "`2.5` isn't a page or a range like 2-4"},
      {"\xD9\xA3", 10, "`\xD9\xA3` isn't a page or a range like 2-4"},
      {"18446744073709551616", 10, "`18446744073709551616` isn't a page or a range like 2-4"},
      {"18446744073709551615", 10, "page 18446744073709551615 doesn't exist; the document has 10 pages"},
      {"", 10, "type the pages to print, like 1-3, 5"},
      {", ;", 10, "type the pages to print, like 1-3, 5"},
      {"1, x, 99", 10, "`x` isn't a page or a range like 2-4"},
      {"1", 0, "the document has no pages"},
      {too_long, 0, "the page range is too long"},
      {long_enough, 10, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(range_outcome(c.text, c.pages), c.expected) << c.text;
  // 500 characters of three bytes each are within the limit.
  std::string wide = "1";
  // The string becomes 1 + 499 × 3 = 1498 bytes long but only 500 characters, so a limit counted
  // in bytes would refuse it.
  for (int k = 0; k < 499; ++k) wide += "\u3000";
  EXPECT_EQ(range_outcome(wide, 10), "0");
  // The 501st character is a blank that parsing would drop, and it still counts: the length is
  // that of the text as typed.
  EXPECT_EQ(range_outcome(wide + "\u3000", 10), "the page range is too long");
}

// Lists the pages in output order with repeats, then the distinct pages chosen and the copies:
// "0,1,0,1 chosen 2 copies 2" is two pages printed twice, set after set.
std::string plan_outcome(std::string_view settings, size_t pages, size_t first = 0, size_t last = 0) {
  auto got = plan(cmd_test::params(settings), pages, first, last);
  // A range error gets a prefix on its way through the plan: the parser's "page 9 doesn't exist"
  // arrives as "bad parameters: page 9 doesn't exist".
  if (!got) return got.error().to_string();
  std::string out;
  for (uint32_t p : got->pages) out += (out.empty() ? "" : ",") + std::to_string(p);
  return out + " chosen " + std::to_string(got->chosen) + " copies " + std::to_string(got->copies);
}

TEST(PrintPlan, RangesParityCopiesAndCollation) {
  struct Case {
    std::string_view settings;
    size_t pages;
    // Indexes from 0. "current" takes `first`, held to the last page: 9 in a document of 5 gives
    // 4. "selection" runs from `first` to `last` and is cut at the end, so 2 to 8 gives 2,3,4;
    // with `last` before `first`, as in 3 to 1, only `first` is printed.
    size_t first;
    size_t last;
    std::string expected;
  };
  // A value of the wrong JSON type falls back to the default (`pages` 7, `parity` true, `copies`
  // "two"), but an unknown word is refused, and case counts. Without a `range`, `pages` that
  // aren't blank are used; an explicit "all" ignores them. Parity goes by the page number, not the
  // index, and filters what the range chose: "4,1-3" with "even" leaves pages 2 and 4, indexes 1
  // and 3.
  const std::vector<Case> cases = {
      {R"({})", 3, 0, 0, "0,1,2 chosen 3 copies 1"},
      {R"({"range":"all","pages":"2"})", 3, 0, 0, "0,1,2 chosen 3 copies 1"},
      {R"({"pages":"2"})", 3, 0, 0, "1 chosen 1 copies 1"},
      {R"({"pages":"  "})", 3, 0, 0, "0,1,2 chosen 3 copies 1"},
      {R"({"pages":7})", 3, 0, 0, "0,1,2 chosen 3 copies 1"},
      {R"({"range":"custom"})", 3, 0, 0, "bad parameters: type the pages to print, like 1-3, 5"},
      {R"({"range":"custom","pages":"9"})", 3, 0, 0, "bad parameters: page 9 doesn't exist; the document has 3 pages"},
      {R"({"range":"current"})", 5, 3, 4, "3 chosen 1 copies 1"},
      {R"({"range":"current"})", 5, 9, 9, "4 chosen 1 copies 1"},
      {R"({"range":"selection"})", 5, 1, 3, "1,2,3 chosen 3 copies 1"},
      {R"({"range":"selection"})", 5, 3, 1, "3 chosen 1 copies 1"},
      {R"({"range":"selection"})", 5, 2, 8, "2,3,4 chosen 3 copies 1"},
      {R"({"range":"Selection"})", 5, 0, 0,
       "bad parameters: unknown range `Selection`; use all, current, selection or custom"},
      {R"({"parity":"odd"})", 5, 0, 0, "0,2,4 chosen 3 copies 1"},
      {R"({"parity":"even"})", 5, 0, 0, "1,3 chosen 2 copies 1"},
      {R"({"parity":"even","pages":"4,1-3"})", 5, 0, 0, "1,3 chosen 2 copies 1"},
      {R"({"parity":"even"})", 1, 0, 0, "bad parameters: no pages to print with these settings"},
      {R"({"parity":"odd","range":"custom","pages":"2,4"})", 5, 0, 0,
       "bad parameters: no pages to print with these settings"},
      {R"({"parity":"ODD"})", 5, 0, 0, "bad parameters: unknown parity `ODD`; use all, odd or even"},
      {R"({"parity":true})", 2, 0, 0, "0,1 chosen 2 copies 1"},
      {R"({"pages":"1-2","copies":2})", 5, 0, 0, "0,1,0,1 chosen 2 copies 2"},
      {R"({"pages":"1-2","copies":2,"collate":false})", 5, 0, 0, "0,0,1,1 chosen 2 copies 2"},
      {R"({"pages":"1-2","copies":2,"collate":"no"})", 5, 0, 0, "0,1,0,1 chosen 2 copies 2"},
      {R"({"pages":"1","copies":0})", 5, 0, 0, "0 chosen 1 copies 1"},
      {R"({"pages":"1","copies":-3})", 5, 0, 0, "0 chosen 1 copies 1"},
      {R"({"pages":"1","copies":"two"})", 5, 0, 0, "0 chosen 1 copies 1"},
      {R"({"pages":"1","copies":2.9})", 5, 0, 0, "0,0 chosen 1 copies 2"},
      {R"({"pages":"1","copies":0.5})", 5, 0, 0, "0 chosen 1 copies 1"},
      {R"({"pages":"1-6","copies":1e300})", 9, 0, 0,
       "bad parameters: 6 pages × 999 copies is more than the 5000 pages one print job can hold"},
  };
  // Copies are cut to a whole number and held between 1 and 999: 2.9 gives 2, 0.5 gives 1, and
  // 1e300 gives 999, whose 6 × 999 = 5994 pages are then too many.
  for (const Case& c : cases) EXPECT_EQ(plan_outcome(c.settings, c.pages, c.first, c.last), c.expected) << c.settings;

  // 999 copies at most; 5000 output pages at most.
  auto many = plan(cmd_test::params(R"({"pages":"1-5","copies":5000})"), 10, 0, 0);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->copies, 999u);
  // The copies are limited before the total is checked: 5 × 999 = 4995 fits, whereas 5 × 5000
  // would have been refused.
  EXPECT_EQ(many->pages.size(), 4995u);
  auto exact = plan(cmd_test::params(R"({"pages":"1-50","copies":100})"), 60, 0, 0);
  ASSERT_TRUE(exact);
  // 50 × 100 is exactly the limit and passes; one more copy makes 5050.
  EXPECT_EQ(exact->pages.size(), 5000u);
  EXPECT_EQ(plan_outcome(R"({"pages":"1-50","copies":101})", 60),
            "bad parameters: 50 pages × 101 copies is more than the 5000 pages one print job can hold");
}

class PrintToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.run("file.new", cmd_test::params(R"({"template":"sample"})")));
  }
  std::string print(std::string_view settings) {
    json::Value p = cmd_test::params(settings);
    // Only a string is moved into the temporary folder. A missing path stays missing, so that the
    // command's own refusal can be tested.
    if (const json::Value* path = p.get("path"); path && path->is_string())
      p.set("path", json::Value((dir.path() / path->string_value()).string()));
    auto r = session.run("file.printPdf", p);
    if (!r) return r.error().to_string();
    json::Value shown = *r;
    // The folder and the exact size differ between runs, so only the file name and whether the
    // size exceeds 1000 bytes are kept. The name is the one the command reports: "o" comes back as
    // "o.pdf".
    shown.set("path", json::Value(std::filesystem::path(shown.get("path")->string_value()).filename().string()));
    if (shown.get("bytes")) shown.set("bytes", json::Value(shown.get("bytes")->u64_value() > 1000));
    return shown.to_compact();
  }

  Session session = cmd_test::real_session({""});
  brivel::test::TempDir dir{"brivel-print"};
};

TEST_F(PrintToFile, WritesThePlannedPages) {
  EXPECT_EQ(print(R"({"path":"o","pages":"1-2","copies":2,"collate":false})"),
            R"({"bytes":true,"chosen":2,"copies":2,"pages":4,"path":"o.pdf"})");
  std::ifstream in(dir.path() / "o.pdf", std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // An extension already there counts in any case, so nothing is added to "OUT.PDF".
  EXPECT_EQ(print(R"({"path":"OUT.PDF"})"), R"({"bytes":true,"chosen":2,"copies":1,"pages":2,"path":"OUT.PDF"})");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "OUT.PDF"));
  EXPECT_EQ(print(R"({"path":"c","range":"current"})"),
            R"({"bytes":true,"chosen":1,"copies":1,"pages":1,"path":"c.pdf"})");
}

TEST_F(PrintToFile, RefusalsWriteNothing) {
  EXPECT_EQ(print(R"({"path":"p","pages":"3"})"), "bad parameters: page 3 doesn't exist; the document has 2 pages");
  EXPECT_EQ(print(R"({"pages":"1"})"), "bad parameters: `path` (string) is required");
  EXPECT_EQ(print(R"({"path":"p","parity":"even","pages":"1"})"),
            "bad parameters: no pages to print with these settings");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "p.pdf"));

  // A named pipe at the path is refused and stays a pipe.
  const std::filesystem::path fifo = dir.path() / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening the pipe to write would wait for a reader, and renaming a finished file over it would
  // replace it; the `stat` below rules out the latter.
  EXPECT_EQ(print(R"({"path":"pipe.pdf"})"), fifo.string() + ": the target is not a regular file");
  struct stat st {};
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A folder that is not there.
  EXPECT_EQ(print(R"({"path":"no/such/f.pdf"})"),
            (dir.path() / "no/such/f.pdf").string() + ": No such file or directory");
}

TEST_F(PrintToFile, ConfinedAccessRefusesOutsidePaths) {
  session.files = io::FileAccess::beneath(dir.path(), "the test folder");
  const std::string outside =
      " is outside the test folder (" + dir.path().string() + "); it reads and writes files only there";
  auto r = session.run("file.printPdf", cmd_test::params(R"({"path":"/tmp/elsewhere"})"));
  ASSERT_FALSE(r);
  // The message quotes the name with ".pdf" added, so the check applies to the path that would be
  // written.
  EXPECT_EQ(r.error().to_string(), "`/tmp/elsewhere.pdf`" + outside);
  EXPECT_FALSE(std::filesystem::exists("/tmp/elsewhere.pdf"));
  auto inside = session.run("file.printPdf", cmd_test::params(R"({"path":"in"})"));
  ASSERT_TRUE(inside) << inside.error().to_string();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "in.pdf"));
  // A macro step prints under the same rule.
  ASSERT_TRUE(session.run("tools.macros", cmd_test::params(R"({"define": {"name": "P", "steps": [)"
                                                           R"({"command": "file.printPdf", "params": {"path": "m"}},)"
                                                           R"({"command": "file.printPdf", "params": )"
                                                           R"({"path": "/tmp/elsewhere-macro"}}]}})")));
  auto ran = session.run("tools.macros", cmd_test::params(R"({"run": "P"})"));
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().to_string(), "`/tmp/elsewhere-macro.pdf`" + outside);
  // The first step's file stays although the second step failed and ended the macro with its
  // error.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "m.pdf"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/elsewhere-macro.pdf"));
}

}  // namespace
}  // namespace brivel::engine::print
