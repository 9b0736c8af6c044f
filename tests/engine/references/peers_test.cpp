// What independent programs make of the tables of contents, captions and
// notes we save: pandoc reads the Word document (entries as links to the
// headings, the caption, the note), Python's zipfile finds the "_Toc"
// bookmarks the entries point to, python-docx sees the styles, and
// LibreOffice lays the saved file out with each heading on the page our
// table names. A test whose program is missing is skipped.

#include "engine/cmd/field_code.h"
#include "engine/io/io.h"
#include "references_support.h"
#include "support/commands.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

namespace brivel::engine {
namespace {

namespace fs = std::filesystem;
using namespace refs_test;

const fs::path HANDBOOK = fs::path(BRIVEL_EXAMPLES) / "handbook.docx";
// Made by pandoc (data/make_fixtures.sh): five chapters, each heading after
// a page break.
const fs::path CHAPTERS = fs::path(BRIVEL_REFERENCES_DATA) / "chapters.docx";

std::string python() { return brivel::test::system_python(); }
bool have(const std::string& command) { return brivel::test::succeeds(command); }
std::string output_of(const std::string& command) { return brivel::test::command_output(command + " 2>&1"); }

Session opened(const fs::path& path) {
  auto read = io::open_path_with(path.string(), std::nullopt);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  Session s(read ? std::move(read->doc) : doc::Document(), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

std::string save(Session& s, const fs::path& path) {
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(path.string())}}));
  return r ? "" : r.error().to_string();
}

// The handbook as a user makes it in the manual's steps.
Session handbook_with_references() {
  Session s = opened(HANDBOOK);
  for (const auto& [id, p] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"references.toc", R"({"levels":2})"},
           {"caret.docEnd", "{}"},
           {"references.caption", R"({"label":"Table","text":"Results"})"},
           {"references.footnote", R"({"text":"Checked."})"},
       }) {
    auto r = s.run(id, params(p));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
  }
  return s;
}

TEST(ReferencesPeers, PandocReadsEntriesCaptionAndNote) {
  if (!have("pandoc --version")) GTEST_SKIP() << "pandoc is not installed";
  ::brivel::test::TempDir dir("references-peers");
  Session s = handbook_with_references();
  const fs::path out = dir / "refs.docx";
  ASSERT_EQ(save(s, out), "");

  // pandoc turns a link to a heading's bookmark into a link to the
  // heading's own id: each entry must lead to its heading.
  const std::string html = output_of("pandoc -f docx -t html " + out.string());
  for (const char* heading : {"getting-started", "converting-documents", "commands", "layout"}) {
    EXPECT_NE(html.find(std::string("href=\"#") + heading + "\""), std::string::npos) << heading << "\n" << html;
    EXPECT_NE(html.find(std::string("id=\"") + heading + "\""), std::string::npos) << heading;
  }
  const std::string text = output_of("pandoc -f docx -t plain --wrap=none " + out.string());
  EXPECT_NE(text.find("Getting started 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Table 1: Results[1]"), std::string::npos) << text;
  EXPECT_NE(text.find("[1] Checked."), std::string::npos) << text;
  EXPECT_EQ(text.find("Fonts 2"), std::string::npos) << "a level-3 heading under levels 2";

  // The entries' targets are bookmarks of the body, on the headings.
  if (!have(python() + " -c 'import zipfile'")) GTEST_SKIP() << "python is not installed";
  const std::string script = R"~(
import re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode()
anchors = re.findall(r'<w:hyperlink [^>]*w:anchor="(_Toc[0-9]+)"', xml)
marks = set()
for p in re.findall(r'<w:p[ >].*?</w:p>', xml, re.S):
    style = re.search(r'w:pStyle w:val="([^"]*)"', p)
    for name in re.findall(r'<w:bookmarkStart [^>]*w:name="(_Toc[0-9]+)"', p):
        marks.add((name, style.group(1) if style else ''))
print(' '.join(anchors))
print(' '.join(sorted(n + ':' + s for n, s in marks)))
)~";
  const fs::path py = dir / "check.py";
  FILE* f = std::fopen(py.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs(script.c_str(), f);
  std::fclose(f);
  EXPECT_EQ(output_of(python() + " " + py.string() + " " + out.string()),
            "_Toc000000001 _Toc000000002 _Toc000000003 _Toc000000004\n"
            "_Toc000000001:Heading1 _Toc000000002:Heading2 _Toc000000003:Heading2 _Toc000000004:Heading1\n");
}

TEST(ReferencesPeers, PythonDocxSeesTheStyles) {
  if (!have(python() + " -c 'import docx'")) GTEST_SKIP() << "python-docx is not installed";
  ::brivel::test::TempDir dir("references-peers");
  Session s = handbook_with_references();
  const fs::path out = dir / "refs.docx";
  ASSERT_EQ(save(s, out), "");
  // The table stands in a content control, which python-docx's list of
  // paragraphs passes over: every paragraph of the body is asked.
  const std::string used = output_of(
      python() + " -c \"import docx, sys; from docx.oxml.ns import qn; from docx.text.paragraph import Paragraph; "
                 "d = docx.Document(sys.argv[1]); "
                 "print(sorted({Paragraph(p, d).style.style_id for p in d.element.body.iter(qn('w:p'))}))\" " +
      out.string());
  for (const char* style : {"'TOCHeading'", "'TOC1'", "'TOC2'", "'Caption'"}) {
    EXPECT_NE(used.find(style), std::string::npos) << style << " in " << used;
  }
  const std::string defined = output_of(python() + " -c \"import docx, sys; d = docx.Document(sys.argv[1]); "
                                                   "print(sorted(s.style_id for s in d.styles))\" " + out.string());
  EXPECT_NE(defined.find("'FootnoteText'"), std::string::npos) << defined;
  EXPECT_NE(defined.find("'FootnoteReference'"), std::string::npos) << defined;
}

// The pages of a PDF on which each line of the list stands alone (headings).
std::map<std::string, int> heading_pages(const fs::path& pdf, int pages, const std::vector<std::string>& names) {
  std::map<std::string, int> out;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = output_of("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                       std::to_string(page) + " " + pdf.string() + " -");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      const std::string trimmed(cmd::trim_field_space(line));
      for (const std::string& name : names) {
        if (trimmed == name && !out.contains(name)) out[name] = page;
      }
    }
  }
  return out;
}

TEST(ReferencesPeers, LibreOfficeShowsEachHeadingOnThePageOurTableNames) {
  Session s = opened(CHAPTERS);
  ok(s, "references.toc");
  // Our table: "Chapter n\tpage" and "Section n.1\tpage".
  std::map<std::string, int> ours;
  std::vector<std::string> names;
  size_t first = 0;
  while (first < s.doc.body.size() && body_para(s, first).props->style != std::optional<std::string>("TOCHeading")) {
    ++first;
  }
  for (size_t k = first + 1; k < s.doc.body.size(); ++k) {
    const doc::Paragraph& p = body_para(s, k);
    if (!p.props->style || !p.props->style->starts_with("TOC")) break;
    const size_t tab = p.text.find('\t');
    ASSERT_NE(tab, std::string::npos) << p.text;
    names.push_back(p.text.substr(0, tab));
    ours[names.back()] = std::stoi(p.text.substr(tab + 1));
  }
  // Committed from our layout: the third chapter runs over three pages.
  EXPECT_EQ(ours, (std::map<std::string, int>{{"Chapter 1", 2}, {"Section 1.1", 2}, {"Chapter 2", 3},
                                               {"Section 2.1", 3}, {"Chapter 3", 4}, {"Section 3.1", 4},
                                               {"Chapter 4", 7}, {"Section 4.1", 7}, {"Chapter 5", 8},
                                               {"Section 5.1", 8}}));

  if (!have("soffice --version")) GTEST_SKIP() << "LibreOffice is not installed";
  if (!have("pdftotext -v")) GTEST_SKIP() << "pdftotext is not installed";
  ::brivel::test::TempDir dir("references-peers");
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
  const int pages = std::stoi(info.substr(at + 6));
  // The table's own lines end in their page numbers: only a heading's line
  // is its name alone.
  std::map<std::string, int> theirs;
  for (const auto& [name, page] : heading_pages(pdf, pages, names)) theirs[name] = page;
  EXPECT_EQ(theirs, ours);
}

}  // namespace
}  // namespace brivel::engine
