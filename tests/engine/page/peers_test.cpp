// The page setup example read by the peers: python-docx on the saved Word
// file, pdfinfo on our PDF and on LibreOffice's. The peers' readings are
// committed in data/ (data/regenerate.sh makes them); the test holds our
// own reading of the saved file and our layout against them, and runs the
// peers again when they are installed.
#include "page_support.h"

#include "engine/io/io.h"
#include "layout/page/placed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace page_test;
namespace fs = std::filesystem;

// Reads the bytes as they are, with no newline conversion. A file that cannot be opened gives an
// empty string and no error, so a missing data file shows up as a failed comparison in the test.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the shell from splitting or expanding a path. The string must hold no single quote of its
// own, since nothing is escaped.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The standard output of a shell command, or nothing when it fails.
std::optional<std::string> capture(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the command and returns its status. Any status but 0 throws away what was
  // read, so a caller gets the output of a successful run or nothing.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

// Only the exit status counts. The shell runs the check, so a shell builtin such as `command -v`
// works too.
bool installed(const std::string& check) { return capture(check + " >/dev/null 2>&1").has_value(); }

// The example: a next-page section at the end of the handbook, set to A4
// landscape, narrow margins, two columns with a line between them, line
// numbers every fifth line from each page, upper Roman page numbers from 1
// and text centred on the page.
fs::path save_example(const fs::path& dir) {
  auto opened = io::open_path(BRIVEL_EXAMPLES "/handbook.docx");
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  Session s(std::move(*opened), std::make_shared<const Registry>(cmd::registry()));
  ok(s, "caret.docEnd");
  // The break must come before the commands below it: they act on the section that holds the
  // caret, and the first page has to stay on its old paper for the page size test.
  ok(s, "layout.break", R"({"kind": "nextPage"})");
  ok(s, "layout.size", R"({"name": "a4"})");
  // Size first, then the turn: A4 is stored as 595.28 x 841.89 and the orientation command swaps
  // it to 841.89 x 595.28.
  ok(s, "layout.orientation", R"({"value": "landscape"})");
  ok(s, "layout.margins", R"({"preset": "narrow"})");
  ok(s, "layout.columns", R"({"count": 2, "separator": true})");
  ok(s, "layout.lineNumbers", R"({"value": "restartPage", "countBy": 5})");
  ok(s, "layout.pageNumberFormat", R"({"format": "upperRoman", "start": 1})");
  ok(s, "layout.verticalAlign", R"({"value": "center"})");
  // LibreOffice names its PDF after this file, so the page size test looks for out.pdf.
  const fs::path saved = dir / "out.docx";
  json::Value p = json::Value::object();
  p.set("path", json::Value(saved.string()));
  EXPECT_TRUE(s.run("file.saveAs", p));
  return saved;
}

struct Sizes {
  // "brivel first" → (w, h)
  std::map<std::string, std::pair<float, float>> pages;
};

// Reads lines of four fields, the same layout that pdfinfo_sizes writes: `brivel first 612 792`
// becomes the key "brivel first" with {612, 792}. Reading stops at the first line that does not
// fit, so a missing file gives an empty map, which the test catches by counting the keys.
Sizes committed_sizes() {
  Sizes out;
  std::istringstream in(read_file(BRIVEL_PAGE_DATA "/pdf_sizes.txt"));
  std::string who, which;
  float w = 0, h = 0;
  while (in >> who >> which >> w >> h) out.pages[who + " " + which] = {w, h};
  return out;
}

// Gives the first and last page in the text layout of pdf_sizes.txt, so the two can be compared as
// strings. A failure comes back as a short message in place of the sizes, and the failed
// comparison then shows the reason.
std::string pdfinfo_sizes(const std::string& who, const fs::path& pdf) {
  // The range makes pdfinfo print a size line for each page. It ends at page 99, so "last" means
  // the real last page only in a document of up to 99 pages.
  auto out = capture("pdfinfo -f 1 -l 99 " + quoted(pdf.string()));
  if (!out) return "pdfinfo failed";
  std::vector<std::string> pages;
  std::istringstream lines(*out);
  std::string line;
  while (std::getline(lines, line)) {
    // The space after "Page" leaves out the "Pages:" count, and " size:" leaves out other lines
    // about a page.
    if (line.starts_with("Page ") && line.find(" size:") != std::string::npos) pages.push_back(line);
  }
  if (pages.empty()) return "no pages";
  std::string text;
  for (const auto& [which, line] : {std::pair{"first", pages.front()}, std::pair{"last", pages.back()}}) {
    std::istringstream words(line);
    std::string page, number, size, w, x, h;
    // `Page 1 size: 612 x 792 pts` splits into w = 612 and h = 792. They stay text, so pdfinfo's
    // own rounding is what gets compared.
    words >> page >> number >> size >> w >> x >> h;
    text += who + " " + which + " " + w + " " + h + "\n";
  }
  return text;
}

class PagePeers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("brivel-page-peers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    saved = save_example(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  fs::path saved;
};

// Writes our sections in the same text layout as python_docx.txt, so the wording, spacing and
// order built below must change together with read_sections.py and that file.
TEST_F(PagePeers, OurReadingOfTheSavedFileMatchesPythonDocx) {
  auto reopened = io::open_path(saved.string());
  ASSERT_TRUE(reopened) << reopened.error();
  const doc::Document& d = *reopened;
  const auto sections = d.sections();
  // What python-docx read, as our model holds it.
  std::string ours = "sections " + std::to_string(sections.size()) + "\n";
  for (size_t k = 0; k < sections.size(); ++k) {
    const doc::SectionProps& s = *sections[k].second;
    char line[200];
    std::snprintf(line, sizeof line, "section %zu: %.2f x %.2f %s margins %.2f %.2f %.2f %.2f start %s\n", k,
                  static_cast<double>(s.page_w), static_cast<double>(s.page_h), s.landscape ? "LANDSCAPE" : "PORTRAIT",
                  static_cast<double>(s.margin_top), static_cast<double>(s.margin_bottom),
                  static_cast<double>(s.margin_left), static_cast<double>(s.margin_right),
                  s.start == doc::SectionStart::NextPage ? "NEW_PAGE" : "OTHER");
    ours += line;
    // Converts points to twentieths of a point: a gap of 36 is written as 720.
    ours += "  cols num=" + std::to_string(s.columns.count) + (s.columns.separator ? " sep=1" : "") +
            " space=" + std::to_string(std::lround(s.columns.space * 20)) + "\n";
    if (s.line_numbers) {
      // Our model holds the start one higher than the peer's text does, so a start of 1 is written
      // as 0.
      ours += "  lnNumType countBy=" + std::to_string(s.line_numbers->count_by) +
              (s.line_numbers->restart == doc::LineNumberRestart::Page ? " restart=newPage" : " restart=other") +
              " start=" + std::to_string(s.line_numbers->start - 1) + "\n";
    }
    // The line appears only for a start number or a format other than decimal; a plain section
    // adds nothing to the text.
    if (s.page_num_start || s.page_num_format != doc::NumFormat::Decimal) {
      ours += "  pgNumType fmt=" + std::string(doc::ooxml(s.page_num_format)) +
              (s.page_num_start ? " start=" + std::to_string(*s.page_num_start) : "") + "\n";
    }
    if (s.valign != doc::VAlign::Top) ours += s.valign == doc::VAlign::Center ? "  vAlign val=center\n" : "  vAlign val=bottom\n";
  }
  const std::string committed = read_file(BRIVEL_PAGE_DATA "/python_docx.txt");
  EXPECT_EQ(ours, committed);

  // Skipping comes after the comparison with the committed text, so our own reading is checked
  // even where python-docx is absent.
  if (!installed("/usr/bin/python3 -c 'import docx'")) GTEST_SKIP() << "needs python3-docx (Debian's /usr/bin/python3)";
  const auto live = capture("/usr/bin/python3 " + quoted(BRIVEL_PAGE_DATA "/read_sections.py") + " " +
                            quoted(saved.string()));
  ASSERT_TRUE(live);
  EXPECT_EQ(*live, committed);
}

TEST_F(PagePeers, PagesBeginOnLetterAndEndOnA4Landscape) {
  const Sizes committed = committed_sizes();
  // Two programs times first and last. A missing key would make at() throw in the loop below.
  ASSERT_EQ(committed.pages.size(), 4u);
  auto reopened = io::open_path(saved.string());
  ASSERT_TRUE(reopened) << reopened.error();
  Session s(std::move(*reopened), std::make_shared<const Registry>(cmd::registry()));
  const auto laid = s.export_layout_with(false);
  ASSERT_TRUE(laid);
  ASSERT_GE(laid->pages.size(), 2u);
  const layout::page::Page& first = laid->pages.front();
  const layout::page::Page& last = laid->pages.back();
  // pdfinfo prints our sizes rounded; LibreOffice's own PDF measures the
  // twips of the Word file through hundredths of a millimetre.
  for (const auto& [key, tolerance] : {std::pair{std::string("brivel"), 0.05f}, std::pair{std::string("soffice"), 0.05f}}) {
    EXPECT_NEAR(first.w, committed.pages.at(key + " first").first, tolerance) << key;
    EXPECT_NEAR(first.h, committed.pages.at(key + " first").second, tolerance) << key;
    EXPECT_NEAR(last.w, committed.pages.at(key + " last").first, tolerance) << key;
    EXPECT_NEAR(last.h, committed.pages.at(key + " last").second, tolerance) << key;
  }

  if (!installed("pdfinfo -v")) GTEST_SKIP() << "needs pdfinfo (poppler-utils)";
  const fs::path pdf = dir / "out.pdf";
  json::Value p = json::Value::object();
  p.set("path", json::Value(pdf.string()));
  ASSERT_TRUE(s.run("file.exportPdf", p));
  const std::string committed_text = read_file(BRIVEL_PAGE_DATA "/pdf_sizes.txt");
  const std::string ours = pdfinfo_sizes("brivel", pdf);
  // The committed file lists brivel's lines before soffice's, so the first "soffice" divides it
  // into the two expected texts.
  EXPECT_EQ(ours, committed_text.substr(0, committed_text.find("soffice")));

  if (!installed("command -v soffice")) GTEST_SKIP() << "needs LibreOffice (soffice) for its PDF";
  // A profile inside the test's directory keeps the conversion apart from the user's LibreOffice
  // settings, and TearDown removes it with the rest.
  const std::string profile = "file://" + (dir / "lo-profile").string();
  ASSERT_TRUE(capture("soffice -env:UserInstallation=" + quoted(profile) + " --headless --convert-to pdf --outdir " +
                      quoted((dir / "lo").string()) + " " + quoted(saved.string()) + " >/dev/null 2>&1"));
  EXPECT_EQ(pdfinfo_sizes("soffice", dir / "lo" / "out.pdf"),
            committed_text.substr(committed_text.find("soffice")));
}

}  // namespace
}  // namespace brivel::engine
