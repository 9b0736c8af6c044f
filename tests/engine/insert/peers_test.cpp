// What independent programs read of what the Insert commands make: python-
// docx reads the saved Word document (the table and its grid, the link's
// target, the bookmark, the fields, the symbol's font; the cover page, the
// header and footer, the pictures, shapes and text boxes), pngcheck the
// icon's PNG, and pdftotext the pages of our PDF and of LibreOffice's. A
// test whose program is missing is skipped.

#include "base/try.h"
#include "cmd_support.h"
#include "engine/cmd/insert/base64.h"
#include "engine/io/io.h"
#include "engine/page_layouter.h"
#include "support/commands.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace brivel::engine {
namespace {

namespace fs = std::filesystem;
using namespace cmd_test;

// tests/engine/insert/data → examples/.
const fs::path HANDBOOK = fs::path(BRIVEL_TEST_DATA) / "../../../../examples/handbook.docx";

// The system's Python (from the distribution), whose python-docx the
// distribution installs.
std::string python() { return brivel::test::system_python(); }
bool have(const std::string& command) { return brivel::test::succeeds(command); }
std::string output_of(const std::string& command) { return brivel::test::command_output(command + " 2>&1"); }

// The handbook with the Insert commands of the manual run: a table at the
// end, a link in its first cell, the date as a field, a symbol, a bookmark,
// a field and a blank page.
Session handbook_with_inserts() {
  auto opened = io::open_path_with(HANDBOOK.string(), std::nullopt);
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  Session s(opened ? std::move(opened->doc) : doc::Document(), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };  // 2024-03-05T09:07:02Z
  s.layouter = std::make_shared<PageLayouter>();
  const std::pair<std::string_view, std::string_view> steps[] = {
      {"caret.docEnd", "{}"},
      {"insert.table", R"({"rows":3,"cols":4})"},
      {"insert.link", R"({"url":"https://example.org/guide","text":"the guide"})"},
      {"caret.docEnd", "{}"},
      {"insert.dateTime", R"({"format":"yyyy-MM-dd","update":true})"},
      {"insert.symbol", R"({"char":"Ω","font":"Symbol"})"},
      {"insert.bookmark", R"({"name":"closing"})"},
      {"insert.field", R"({"instr":" NUMPAGES ","result":"1"})"},
      {"insert.blankPage", "{}"},
  };
  for (const auto& [id, p] : steps) {
    auto r = s.run(id, params(p));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
  }
  return s;
}

// The handbook with a cover page, a title header, a page-of-pages footer,
// a wide picture, a red icon, an ellipse and a text box at its end.
Session handbook_with_pages() {
  auto opened = io::open_path_with(HANDBOOK.string(), std::nullopt);
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  Session s(opened ? std::move(opened->doc) : doc::Document(), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };  // 2024-03-05T09:07:02Z
  s.layouter = std::make_shared<PageLayouter>();
  const std::vector<uint8_t> wide =
      ::brivel::test::png_bytes(::brivel::test::Pixels::filled(1000, 500, 0x2A5AA0FF), false);
  const std::string picture =
      json::Value::object({{"data", json::Value(cmd::insert::base64_encode(wide))}}).to_compact();
  const std::pair<std::string_view, std::string_view> steps[] = {
      {"insert.coverPage", R"({"title":"Field Guide","subtitle":"Second edition","author":"The Studio"})"},
      {"insert.header", R"({"preset":"title"})"},
      {"insert.closeHeader", "{}"},
      {"insert.pageNumber", R"({"format":"x of y","align":"right"})"},
      {"caret.docEnd", "{}"},
      {"insert.picture", picture},
      {"caret.docEnd", "{}"},
      {"insert.icon", R"({"id":"star","color":"C00000","size":48})"},
      {"caret.docEnd", "{}"},
      {"insert.shape", R"({"kind":"ellipse"})"},
      {"caret.docEnd", "{}"},
      {"insert.textBox", R"({"text":"Boxed words"})"},
  };
  for (const auto& [id, p] : steps) {
    auto r = s.run(id, params(p));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
  }
  return s;
}

// Whether the text's last page (pages end with a form feed) reads "Page N
// of N" with N the number of pages.
::testing::AssertionResult last_page_numbered(const std::string& text) {
  std::vector<std::string> pages;
  size_t from = 0;
  for (size_t at = text.find('\f'); at != std::string::npos; at = text.find('\f', from)) {
    pages.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  if (pages.empty()) return ::testing::AssertionFailure() << "no pages in:\n" << text;
  const std::string expected = "Page " + std::to_string(pages.size()) + " of " + std::to_string(pages.size());
  if (pages.back().find(expected) == std::string::npos) {
    return ::testing::AssertionFailure() << "no \"" << expected << "\" on the last page:\n" << pages.back();
  }
  return ::testing::AssertionSuccess();
}

std::string save(Session& s, const fs::path& path) {
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(path.string())}}));
  return r ? "" : r.error().to_string();
}

TEST(InsertPeers, PythonDocxReadsTheSavedDocument) {
  if (!have(python() + " -c 'import docx'")) GTEST_SKIP() << "python-docx is not installed";
  ::brivel::test::TempDir dir("insert-peers");
  Session s = handbook_with_inserts();
  const fs::path out = dir.path() / "out.docx";
  ASSERT_EQ(save(s, out), "");
  const std::string read =
      output_of(python() + " " + BRIVEL_TEST_DATA + "/read_docx.py " + out.string() + " \xCE\xA9");
  for (const char* line : {
           "table 3 4 [117.0, 117.0, 117.0, 117.0]\n",
           "first cell link 'the guide' https://example.org/guide\n",
           "bookmark closing\n",
           "field 'DATE \\\\@ \"yyyy-MM-dd\"' '2024-03-05'\n",
           "field 'NUMPAGES' '1'\n",
           "run font Symbol Symbol\n",
       }) {
    EXPECT_NE(read.find(line), std::string::npos) << line << "in:\n" << read;
  }
}

TEST(InsertPeers, PdftotextFindsTheLinkAndTwoEmptyLastPages) {
  if (!have("pdftotext -v")) GTEST_SKIP() << "pdftotext is not installed";
  ::brivel::test::TempDir dir("insert-peers");
  Session s = handbook_with_inserts();
  const fs::path out = dir.path() / "out.pdf";
  ASSERT_EQ(save(s, out), "");
  const std::string text = output_of("pdftotext " + out.string() + " -");
  EXPECT_NE(text.find("the guide"), std::string::npos) << text;
  // Pages end with a form feed: the blank page and the page after it hold
  // no text.
  std::vector<std::string> pages;
  size_t from = 0;
  for (size_t at = text.find('\f'); at != std::string::npos; at = text.find('\f', from)) {
    pages.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  ASSERT_GE(pages.size(), 3u);
  const auto blank = [](const std::string& page) { return page.find_first_not_of(" \n") == std::string::npos; };
  EXPECT_TRUE(blank(pages[pages.size() - 1]));
  EXPECT_TRUE(blank(pages[pages.size() - 2]));
  EXPECT_FALSE(blank(pages[pages.size() - 3]));
}

TEST(InsertPeers, PythonDocxReadsTheCoverHeaderFooterAndPictures) {
  if (!have(python() + " -c 'import docx'")) GTEST_SKIP() << "python-docx is not installed";
  ::brivel::test::TempDir dir("insert-peers");
  Session s = handbook_with_pages();
  const fs::path out = dir.path() / "out.docx";
  ASSERT_EQ(save(s, out), "");
  const std::string read = output_of(python() + " " + BRIVEL_TEST_DATA + "/read_pages_docx.py " + out.string() +
                                     " " + dir.path().string());
  for (const char* line : {
           "para 8 'Field Guide' Title\n",
           "para 9 'Second edition' Subtitle\n",
           "para 24 'The Studio' Normal\n",
           "para 25 'March 5, 2024\\n' Normal\n",
           "para 26 'Brivel Handbook' Title\n",
           "header 'Brivel Handbook' Header CENTER (1) [] plain\n",
           "footer 'Page 1 of 1' Footer RIGHT (2) ['PAGE', 'NUMPAGES'] bold\n",
           "inline 3 468.0 234.0\n",
           "inline 3 48.0 48.0\n",
           "preset ellipse 1\n",
           "text box 'Boxed words'\n",
       }) {
    EXPECT_NE(read.find(line), std::string::npos) << line << "in:\n" << read;
  }
  // The icon is the second picture stored.
  if (!have("pngcheck -h")) GTEST_SKIP() << "pngcheck is not installed";
  const std::string checked = output_of("pngcheck " + (dir.path() / "image2.png").string());
  EXPECT_TRUE(checked.starts_with("OK: ")) << checked;
}

TEST(InsertPeers, OurPdfAndLibreOfficesReadPageNOfNOnTheLastPage) {
  if (!have("pdftotext -v")) GTEST_SKIP() << "pdftotext is not installed";
  ::brivel::test::TempDir dir("insert-peers");
  Session s = handbook_with_pages();
  const fs::path docx = dir.path() / "out.docx";
  ASSERT_EQ(save(s, docx), "");
  // Our PDF of the saved file, as a user converts it.
  auto reopened = io::open_path_with(docx.string(), std::nullopt);
  ASSERT_TRUE(reopened) << reopened.error();
  Session again(std::move(reopened->doc), std::make_shared<const Registry>(cmd::registry()));
  again.layouter = std::make_shared<PageLayouter>();
  const fs::path ours = dir.path() / "ours.pdf";
  ASSERT_EQ(save(again, ours), "");
  EXPECT_TRUE(last_page_numbered(output_of("pdftotext " + ours.string() + " -")));

  if (!have("soffice --version")) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string converted = output_of("cd " + dir.path().string() +
                                          " && soffice --headless -env:UserInstallation=file://" +
                                          (dir.path() / "lo").string() + " --convert-to pdf --outdir " +
                                          (dir.path() / "out").string() + " out.docx");
  const fs::path theirs = dir.path() / "out" / "out.pdf";
  ASSERT_TRUE(fs::exists(theirs)) << converted;
  EXPECT_TRUE(last_page_numbered(output_of("pdftotext " + theirs.string() + " -")));
}

}  // namespace
}  // namespace brivel::engine
