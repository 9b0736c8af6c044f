// The user's path end to end on a pandoc-made document: entries marked in
// every paragraph, a two-column index, F9 and a save; pandoc reads the
// index from the saved file, xmllint finds its section, and LibreOffice
// shows the indexed words on the pages the index names. Our own figures
// are committed; a test whose program is missing checks those and skips
// the rest.

#include "index_support.h"

#include "engine/io/io.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "unicode/properties.h"

#include <algorithm>

#include <filesystem>

namespace brivel::engine {
namespace {

namespace fs = std::filesystem;
using namespace index_test;
using Lines = std::vector<std::string>;

bool have(const std::string& command) { return brivel::test::succeeds(command); }
std::string output_of(const std::string& command) { return brivel::test::command_output(command + " 2>&1"); }

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(IndexPeers, MarkAllIndexAndUpdateOnAPandocDocument) {
  auto read = io::open_path_with(BRIVEL_ANIMALS_DOCX, std::nullopt);
  ASSERT_TRUE(read) << read.error();
  Session s(std::move(read->doc), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  s.layouter = std::make_shared<PageLayouter>();
  ok(s, "references.markEntry", R"({"entry": "Cats", "all": true, "text": "cats"})");
  ok(s, "references.markEntry", R"({"entry": "Cats", "subentry": "Persian", "all": true, "text": "cat"})");
  ok(s, "references.markEntry", R"({"entry": "Dogs", "all": true, "text": "dog"})");
  ok(s, "caret.docEnd");
  ok(s, "references.index", R"({"columns": 2})");
  ok(s, "references.updateFields");
  // Committed from our layout: one page per paragraph after the first.
  EXPECT_EQ(index_lines(s), (Lines{"C", "Cats, 2, 3", "  Persian, 5", "D", "Dogs, 4"}));

  ::brivel::test::TempDir dir("index-peers");
  const fs::path saved = dir / "animals.docx";
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(saved.string())}}));
  ASSERT_TRUE(r) << r.error().to_string();

  if (!have("pandoc --version")) GTEST_SKIP() << "pandoc is not installed";
  const std::string plain = output_of("pandoc -f docx -t plain --wrap=none " + saved.string());
  for (const std::string want : {"Cats, 2, 3", "Persian, 5", "Dogs, 4"}) {
    EXPECT_EQ(count_of(plain, want), 1u) << want << "\n" << plain;
  }
  EXPECT_LT(plain.find("\nC\n"), plain.find("Cats, 2, 3")) << plain;
  EXPECT_LT(plain.find("\nD\n"), plain.find("Dogs, 4")) << plain;

  if (!have("xmllint --version") || !have("unzip -v")) GTEST_SKIP() << "xmllint or unzip is not installed";
  const std::string xml = "unzip -p " + saved.string() + " word/document.xml | xmllint --xpath ";
  EXPECT_EQ(output_of(xml + "'count(//*[local-name()=\"sectPr\"][*[local-name()=\"cols\"][@*[local-name()=\"num\"]=\"2\"]]"
                            "[*[local-name()=\"type\"][@*[local-name()=\"val\"]=\"continuous\"]])' -"),
            "1\n");

  if (!have("soffice --version") || !have("pdftotext -v")) GTEST_SKIP() << "LibreOffice is not installed";
  output_of("cd " + dir.path().string() + " && soffice --headless -env:UserInstallation=file://" +
            (dir / "lo").string() + " --convert-to pdf --outdir " + (dir / "out").string() + " " + saved.string());
  // The page of each word in LibreOffice's rendering of the saved file.
  const std::vector<std::pair<std::string, int>> words = {
      {"Our cats sleep", 2}, {"Two cats play", 3}, {"A dog barks", 4}, {"One cat is a Persian", 5}};
  for (const auto& [text, page] : words) {
    const std::string on = output_of("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                     (dir / "out" / "animals.pdf").string() + " -");
    EXPECT_NE(on.find(text), std::string::npos) << text << " on page " << page << ":\n" << on;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

// LibreOffice's index of the same file, made from the index marks it
// imports from our XE fields (lo_index.py through python3-uno; committed by
// make_lo_index.sh): the same letter headings, main entries and pages.
// LibreOffice keeps "Cats:Persian" as one entry; its pages are compared
// with our subentry's.
TEST(IndexPeers, LibreOfficeIndexesOurEntriesOnTheSamePages) {
  auto read = io::open_path_with(BRIVEL_ANIMALS_DOCX, std::nullopt);
  ASSERT_TRUE(read) << read.error();
  Session s(std::move(read->doc), std::make_shared<const Registry>(cmd::registry()));
  s.layouter = std::make_shared<PageLayouter>();
  ok(s, "references.markEntry", R"({"entry": "Cats", "all": true, "text": "cats"})");
  ok(s, "references.markEntry", R"({"entry": "Cats", "subentry": "Persian", "all": true, "text": "cat"})");
  ok(s, "references.markEntry", R"({"entry": "Dogs", "all": true, "text": "dog"})");
  ok(s, "caret.docEnd");
  ok(s, "references.index", R"({"columns": 2})");
  ok(s, "references.updateFields");

  // Ours in LibreOffice's spelling: a subentry joined to its main entry.
  Lines ours;
  std::string main;
  for (const std::string& line : index_lines(s)) {
    if (line.starts_with("  ")) {
      ours.push_back(main + ":" + line.substr(2));
    } else {
      ours.push_back(line);
      main = line.substr(0, line.find(','));
    }
  }
  const std::string committed = ::brivel::test::read_file(std::string(BRIVEL_TEST_DATA) + "/lo_index.txt");
  Lines theirs;
  for (const std::string& line : lines_of(committed)) {
    if (!line.starts_with("#")) theirs.push_back(line);
  }
  EXPECT_EQ(ours, theirs);

  if (!have("/usr/bin/python3 -c 'import uno'") || !have("soffice --version")) {
    GTEST_SKIP() << "LibreOffice or python3-uno is not installed";
  }
  ::brivel::test::TempDir dir("index-lo");
  const fs::path saved = dir / "animals.docx";
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(saved.string())}}));
  ASSERT_TRUE(r) << r.error().to_string();
  // LibreOffice that fails to start, even given time in proportion to the
  // machine's load and a second try, is the peer's failure (status 3), said
  // as such; anything else it does with our file is checked.
  const fs::path errors = dir / "lo_index.err";
  const auto now = brivel::test::run_command("/usr/bin/python3 " + std::string(BRIVEL_TEST_DATA) + "/lo_index.py " +
                                             saved.string() + " 2> " + errors.string());
  const std::string said = ::brivel::test::read_file(errors.string());
  if (now.status == 3) GTEST_SKIP() << "the peer failed, not our file: " << said;
  ASSERT_EQ(now.status, 0) << said;
  EXPECT_EQ(now.out, committed);
}

// Python's str.lower, level by level, and its sort of the UTF-8 keys
// (sort_keys.py, committed in sort_keys.txt) agree with our keys and our
// index's order on entries that are awkward to sort: ß and SS, dotted and
// dotless I, final sigma, the Kelvin sign, digraphs, ligatures, full-width
// letters, digits, accents and subentries.
TEST(IndexPeers, SortKeysAgreeWithPythonsLowerCase) {
  const Lines table = lines_of(::brivel::test::read_file(std::string(BRIVEL_TEST_DATA) + "/sort_keys.txt"));
  const auto split = std::find(table.begin(), table.end(), "--");
  ASSERT_NE(split, table.end());
  std::vector<std::vector<std::string>> entries;
  for (auto it = table.begin(); it != split; ++it) {
    const size_t tab = it->find('\t');
    ASSERT_NE(tab, std::string::npos) << *it;
    const std::string entry = it->substr(0, tab), key = it->substr(tab + 1);
    std::string ours;
    for (const std::string& level : cmd::index::entry_path(entry)) {
      ours += (ours.empty() ? "" : ":") + unicode::to_lower(level);
    }
    EXPECT_EQ(ours, key) << entry;
    entries.push_back({"XE \"" + entry + "\""});
  }
  Lines want;
  for (auto it = split + 1; it != table.end(); ++it) {
    const std::vector<std::string> path = cmd::index::entry_path(*it);
    ASSERT_FALSE(path.empty()) << *it;
    want.push_back(std::string(2 * (path.size() - 1), ' ') + path.back() + ", 1");
  }
  Session s = with_entries(entries);
  EXPECT_EQ(built(s, "INDEX"), want);
}

}  // namespace
}  // namespace brivel::engine
