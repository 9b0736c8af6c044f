// What independent programs read of what the Insert commands make: python-
// docx reads the saved Word document (the table and its grid, the link's
// target, the bookmark, the fields, the symbol's font) and pdftotext the
// pages of our PDF. A test whose program is missing is skipped.

#include "base/try.h"
#include "cmd_support.h"
#include "engine/io/io.h"
#include "engine/page_layouter.h"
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
std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool have(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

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

}  // namespace
}  // namespace brivel::engine
