// What independent programs make of the citations, bibliographies and
// cross-references we save: pandoc reads the Word document's texts,
// LibreOffice's PDF of it shows the same, python-docx sees the entry style
// and its hanging indents, and LibreOffice lays the pandoc-made chapters
// out with each referenced heading and caption on the page our fields
// name. Our own figures are committed; a test whose program is missing
// checks those and skips the rest.

#include "citations_support.h"

#include "engine/cmd/citations/citations.h"
#include "engine/cmd/field_code.h"
#include "engine/io/io.h"
#include "engine/page_layouter.h"
#include "support/commands.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <map>
#include <sstream>

namespace brivel::engine {
namespace {

namespace fs = std::filesystem;
using namespace cit_test;

// Made by pandoc (tests/engine/references/data/make_fixtures.sh): five
// chapters, each heading after a page break.
const fs::path CHAPTERS = BRIVEL_CHAPTERS_DOCX;

bool have(const std::string& command) { return brivel::test::succeeds(command); }
std::string output_of(const std::string& command) { return brivel::test::command_output(command + " 2>&1"); }
std::string python() { return brivel::test::system_python(); }

std::string save(Session& s, const fs::path& path) {
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(path.string())}}));
  return r ? "" : r.error().to_string();
}

// The commands of the user's path: a citation at the end and a
// bibliography after it.
Session cited_document() {
  Session s = session_of({{"Our results agree with earlier work ", ""}});
  for (const auto& [id, p] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"caret.docEnd", "{}"},
           {"references.citation",
            R"({"source":{"author":"Smith, John","year":"2020","title":"A Study","publisher":"Acme","city":"Paris"}})"},
           {"references.bibliography", "{}"},
       }) {
    ok(s, id, p);
  }
  return s;
}

std::string pdf_text(const fs::path& dir, const std::string& name) {
  output_of("cd " + dir.string() + " && soffice --headless -env:UserInstallation=file://" + (dir / "lo").string() +
            " --convert-to pdf --outdir " + (dir / "out").string() + " " + name + ".docx");
  return output_of("pdftotext -layout " + (dir / "out" / (name + ".pdf")).string() + " -");
}

TEST(CitationPeers, PandocAndLibreOfficeShowTheTexts) {
  Session s = cited_document();
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":Our results agree with earlier work (Smith, 2020)",
                                                     "Heading1:References",
                                                     "ListEntry:Smith, J. (2020). A Study. Acme.", ":"}));
  ::brivel::test::TempDir dir("citation-peers");
  ASSERT_EQ(save(s, dir / "apa.docx"), "");
  ok(s, "references.citationStyle", R"({"style":"ieee"})");
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":Our results agree with earlier work [1]", "Heading1:References",
                                                     "ListEntry:[1] J. Smith, “A Study,” Paris: Acme, 2020.", ":"}));
  ASSERT_EQ(save(s, dir / "ieee.docx"), "");

  const std::vector<std::pair<std::string, std::vector<std::string>>> wanted = {
      {"apa", {"earlier work (Smith, 2020)", "References", "Smith, J. (2020). A Study. Acme."}},
      {"ieee", {"earlier work [1]", "References", "[1] J. Smith, “A Study,” Paris: Acme, 2020."}},
  };
  if (!have("pandoc --version")) GTEST_SKIP() << "pandoc is not installed";
  for (const auto& [name, texts] : wanted) {
    const std::string plain = output_of("pandoc -f docx -t plain --wrap=none " + (dir / (name + ".docx")).string());
    for (const std::string& text : texts) EXPECT_NE(plain.find(text), std::string::npos) << text << "\n" << plain;
  }
  // The bibliography's title is a heading to pandoc.
  const std::string html = output_of("pandoc -f docx -t html " + (dir / "apa.docx").string());
  EXPECT_NE(html.find(">References</h1>"), std::string::npos) << html;

  if (!have("soffice --version") || !have("pdftotext -v")) GTEST_SKIP() << "LibreOffice or pdftotext is missing";
  for (const auto& [name, texts] : wanted) {
    const std::string text = pdf_text(dir.path(), name);
    for (const std::string& want : texts) EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
}

TEST(CitationPeers, PythonDocxSeesTheEntryStyleAndIndents) {
  if (!have(python() + " -c 'import docx'")) GTEST_SKIP() << "python-docx is not installed";
  Session s = cited_document();
  ::brivel::test::TempDir dir("citation-peers");
  ASSERT_EQ(save(s, dir / "apa.docx"), "");
  const std::string seen = output_of(
      python() + " -c \"import docx, sys; d = docx.Document(sys.argv[1]); "
                 "st = d.styles['List Entry']; "
                 "print(st.style_id, int(st.type), st.base_style.style_id, st.paragraph_format.space_after.pt, st.hidden); "
                 "[print(p.style.style_id, p.paragraph_format.left_indent.pt, p.paragraph_format.first_line_indent.pt, "
                 "p.text) for p in d.paragraphs if p.style.style_id == 'ListEntry']\" " +
      (dir / "apa.docx").string());
  EXPECT_EQ(seen, "ListEntry 1 Normal 4.0 True\nListEntry 36.0 -36.0 Smith, J. (2020). A Study. Acme.\n");
}

// The pages of a PDF on which a line is exactly one of the texts.
std::map<std::string, int> pages_of_lines(const fs::path& pdf, int pages, const std::vector<std::string>& texts) {
  std::map<std::string, int> out;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = output_of("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                       std::to_string(page) + " " + pdf.string() + " -");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      const std::string trimmed(cmd::trim_field_space(line));
      for (const std::string& want : texts) {
        if (trimmed == want && !out.contains(want)) out[want] = page;
      }
    }
  }
  return out;
}

TEST(CitationPeers, PagesOfReferencesAndFiguresAreLibreOfficesPages) {
  auto read = io::open_path_with(CHAPTERS.string(), std::nullopt);
  ASSERT_TRUE(read) << read.error();
  Session s(std::move(read->doc), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  s.layouter = std::make_shared<PageLayouter>();
  // A caption after each chapter's heading.
  for (int n = 1; n <= 5; ++n) {
    for (size_t k = 0; k < s.doc.body.size(); ++k) {
      if (body_para(s, k).plain_text() != "Chapter " + std::to_string(n)) continue;
      s.sel = Selection::caret(doc::Pos::body(static_cast<uint32_t>(k), 0));
      ok(s, "references.caption", R"({"text": "Chart of chapter )" + std::to_string(n) + "\"}");
      break;
    }
  }
  ok(s, "caret.docEnd");
  std::map<std::string, int> ours;
  for (const char* target : {"Chapter 2", "Chapter 4", "Section 3.1", "Chapter 5"}) {
    const json::Value r = ok(s, "insert.crossReference",
                             R"({"target": ")" + std::string(target) + R"(", "show": "page"})");
    ours[target] = std::stoi(*r.get("inserted")->as_string());
  }
  ok(s, "references.tableOfFigures");
  std::vector<std::string> names = {"Chapter 2", "Chapter 4", "Section 3.1", "Chapter 5"};
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    const doc::Paragraph& p = body_para(s, k);
    if (p.props->style != std::optional<std::string>("ListEntry")) continue;
    const size_t tab = p.text.find('\t');
    ASSERT_NE(tab, std::string::npos) << p.text;
    names.push_back(p.text.substr(0, tab));
    ours[names.back()] = std::stoi(p.text.substr(tab + 1));
  }
  // Committed from our layout: the third chapter runs over three pages.
  // LibreOffice 7.4 shows every one of these on the same page.
  EXPECT_EQ(ours, (std::map<std::string, int>{{"Chapter 2", 3},
                                              {"Chapter 4", 7},
                                              {"Section 3.1", 4},
                                              {"Chapter 5", 8},
                                              {"Figure 1: Chart of chapter 1", 2},
                                              {"Figure 2: Chart of chapter 2", 3},
                                              {"Figure 3: Chart of chapter 3", 4},
                                              {"Figure 4: Chart of chapter 4", 7},
                                              {"Figure 5: Chart of chapter 5", 8}}));

  if (!have("soffice --version")) GTEST_SKIP() << "LibreOffice is not installed";
  if (!have("pdftotext -v")) GTEST_SKIP() << "pdftotext is not installed";
  ::brivel::test::TempDir dir("citation-peers");
  ASSERT_EQ(save(s, dir / "chapters.docx"), "");
  const std::string converted = output_of("cd " + dir.path().string() +
                                          " && soffice --headless -env:UserInstallation=file://" +
                                          (dir / "lo").string() + " --convert-to pdf --outdir " +
                                          (dir / "out").string() + " chapters.docx");
  const fs::path pdf = dir / "out" / "chapters.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << converted;
  const std::string info = output_of("pdfinfo " + pdf.string());
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  // The list's own lines end in their page numbers: only the heading's or
  // the caption's line is its text alone.
  EXPECT_EQ(pages_of_lines(pdf, std::stoi(info.substr(at + 6)), names), ours);
}

}  // namespace
}  // namespace brivel::engine
