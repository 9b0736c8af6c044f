// The user's path end to end on a pandoc-made document: entries marked in
// every paragraph, a two-column index, F9 and a save; pandoc reads the
// index from the saved file, xmllint finds its section, and LibreOffice
// shows the indexed words on the pages the index names. Our own figures
// are committed; a test whose program is missing checks those and skips
// the rest.

#include "index_support.h"

#include "engine/io/io.h"
#include "support/commands.h"
#include "support/temp_dir.h"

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

}  // namespace
}  // namespace brivel::engine
