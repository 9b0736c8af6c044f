// `convert` to PDF over the LibreOffice layout fixtures, the example and
// DOCX files written by LibreOffice and pandoc: the file reads back with
// libqpdf (pages, embedded subset fonts with ToUnicode, tags, producer),
// and the peers agree when they are installed (qpdf --check, pdffonts,
// pdfinfo, pdftotext -raw, in the content's own order, with the words of `text` in
// order).

#include "cli_support.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace brivel::cli {
namespace {

namespace fs = std::filesystem;
using support::call;

constexpr const char* FONT_DIRS = "/usr/share/fonts/truetype/dejavu:/usr/share/fonts/truetype/liberation";

std::string pdf_test_read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct PeerRun {
  std::string out;
  int code = 0;
};

PeerRun peer(const std::string& command) {
  PeerRun r;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  r.code = pclose(pipe);
  return r;
}

bool have_peer(const std::string& program) { return peer("command -v " + program).code == 0; }

std::vector<std::string> pdf_words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

/// How many words of `want` occur in `got` in order (other words may come
/// between). A word of `got` may hold several wanted words run together,
/// or one with more after it: words a tab stop apart with a gap narrower
/// than a space, a note reference after its word.
size_t pdf_words_in_order(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  size_t i = 0;
  for (const std::string& w : got) {
    size_t at = 0;
    while (i < want.size() && w.compare(at, want[i].size(), want[i]) == 0) {
      at += want[i].size();
      ++i;
    }
  }
  return i;
}

struct PdfFacts {
  size_t pages = 0;
  bool marked = false;
  std::string producer;
  std::vector<std::string> fonts;  // BaseFont of every font
  std::vector<std::string> faults;  // fonts not embedded, not subset or without ToUnicode
  std::set<std::string> structure;  // structure types used
};

void walk_tags(QPDFObjectHandle node, std::set<std::string>& types, int depth = 0) {
  if (depth > 64) return;
  if (node.isArray()) {
    for (int i = 0; i < node.getArrayNItems(); ++i) walk_tags(node.getArrayItem(i), types, depth + 1);
    return;
  }
  if (!node.isDictionary()) return;
  if (node.hasKey("/S") && node.getKey("/S").isName()) types.insert(node.getKey("/S").getName().substr(1));
  if (node.hasKey("/K")) walk_tags(node.getKey("/K"), types, depth + 1);
}

PdfFacts pdf_facts(const std::string& path) {
  PdfFacts f;
  QPDF pdf;
  pdf.processFile(path.c_str());
  const auto pages = pdf.getAllPages();
  f.pages = pages.size();
  QPDFObjectHandle root = pdf.getRoot();
  f.marked = root.hasKey("/MarkInfo") && root.getKey("/MarkInfo").getKey("/Marked").isBool() &&
             root.getKey("/MarkInfo").getKey("/Marked").getBoolValue();
  f.producer = pdf.getTrailer().getKey("/Info").getKey("/Producer").getUTF8Value();
  if (root.hasKey("/StructTreeRoot")) walk_tags(root.getKey("/StructTreeRoot").getKey("/K"), f.structure);
  std::set<QPDFObjGen> seen;
  for (QPDFObjectHandle page : pages) {
    QPDFObjectHandle res = page.getKey("/Resources");
    if (!res.hasKey("/Font")) continue;
    QPDFObjectHandle fonts = res.getKey("/Font");
    for (const std::string& key : fonts.getKeys()) {
      QPDFObjectHandle font = fonts.getKey(key);
      if (!seen.insert(font.getObjGen()).second) continue;
      const std::string base = font.getKey("/BaseFont").getName();
      f.fonts.push_back(base);
      QPDFObjectHandle desc = font.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
      const bool embedded = desc.hasKey("/FontFile2") || desc.hasKey("/FontFile3");
      const bool subset = std::regex_match(base, std::regex("/[A-Z]{6}\\+.+"));
      if (!embedded || !subset || !font.hasKey("/ToUnicode")) f.faults.push_back(base);
    }
  }
  return f;
}

/// Converts `docx` to PDF and checks the file and, when installed, the
/// peers' view of it. Returns the PDF's path.
std::string check_convert(const fs::path& docx, const fs::path& dir, std::optional<size_t> pages) {
  const std::string name = docx.stem().string();
  const std::string pdf = (dir / (name + ".pdf")).string();
  const support::Result r = call({"convert", docx.string(), pdf});
  EXPECT_EQ(r.code, 0) << name << ": " << r.err;
  if (r.code != 0) return pdf;
  const PdfFacts f = pdf_facts(pdf);
  if (pages) {
    EXPECT_EQ(f.pages, *pages) << name;
  }
  EXPECT_TRUE(f.marked) << name;
  EXPECT_EQ(f.producer, "Brivel") << name;
  EXPECT_FALSE(f.fonts.empty()) << name;
  EXPECT_TRUE(f.faults.empty()) << name << ": " << (f.faults.empty() ? "" : f.faults.front());
  EXPECT_TRUE(f.structure.contains("P")) << name;

  if (have_peer("qpdf")) {
    EXPECT_EQ(peer("qpdf --check " + pdf).code, 0) << name;
  }
  if (have_peer("pdffonts")) {
    // name type encoding emb sub uni object ID: the last five columns.
    const std::vector<std::string> lines = support::lines_of(peer("pdffonts " + pdf).out);
    EXPECT_GE(lines.size(), 3u) << name;
    for (size_t i = 2; i < lines.size(); ++i) {
      const std::vector<std::string> cols = pdf_words(lines[i]);
      EXPECT_GE(cols.size(), 7u) << lines[i];
      if (cols.size() < 7) continue;
      const size_t n = cols.size();
      EXPECT_EQ(cols[n - 5], "yes") << name << " emb: " << lines[i];
      EXPECT_EQ(cols[n - 4], "yes") << name << " sub: " << lines[i];
      EXPECT_EQ(cols[n - 3], "yes") << name << " uni: " << lines[i];
    }
  }
  if (have_peer("pdfinfo")) {
    const std::string info = peer("pdfinfo " + pdf).out;
    if (pages) {
      EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(*pages) + "\n"))) << info;
    }
    EXPECT_TRUE(std::regex_search(info, std::regex("Tagged: +yes\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Producer: +Brivel\n"))) << info;
  }
  if (have_peer("pdftotext")) {
    const support::Result text = call({"text", docx.string()});
    EXPECT_EQ(text.code, 0);
    const std::vector<std::string> want = pdf_words(text.out);
    const std::vector<std::string> got = pdf_words(peer("pdftotext -raw " + pdf + " -").out);
    const size_t found = pdf_words_in_order(want, got);
    EXPECT_EQ(found, want.size()) << name << ": word " << found << " ("
                                  << (found < want.size() ? want[found] : "") << ") not found in order";
  }
  return pdf;
}

TEST(PdfConvert, LayoutFixturesConvertToTaggedPdfWithEmbeddedFonts) {
  for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation"})
    if (!fs::exists(dir)) GTEST_SKIP() << dir << " is missing: install fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", FONT_DIRS, 1);
  const fs::path data = fs::path(BRIVEL_LAYOUT_DATA) / "lo";
  const fs::path work = support::work_dir("pdf-lo");
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().extension() != ".docx") continue;
    // A table's words are read row by row across its cells, not in the
    // document's order; the table fixtures are compared with LibreOffice's
    // PDF by the layout tests.
    if (entry.path().stem().string().starts_with("table")) continue;
    fs::path pages_file = entry.path();
    pages_file.replace_extension(".pages");
    check_convert(entry.path(), work, std::stoul(pdf_test_read(pages_file)));
    ++count;
  }
  EXPECT_GT(count, 0u);
  fs::remove_all(work);
}

TEST(PdfConvert, ExampleAndPeerWrittenDocxConvert) {
  const fs::path work = support::work_dir("pdf-peers");
  const std::string pdf = check_convert(fs::path(BRIVEL_EXAMPLES) / "handbook.docx", work, std::nullopt);
  // The example's headings of three levels become H1 to H3 and its outline.
  const PdfFacts f = pdf_facts(pdf);
  for (const char* h : {"H1", "H2", "H3"}) EXPECT_TRUE(f.structure.contains(h)) << h;
  if (have_peer("pdfinfo")) {
    const std::string tree = peer("pdfinfo -struct-text " + pdf).out;
    EXPECT_NE(tree.find("H1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("P "), std::string::npos) << tree;
  }
  for (const char* name : {"lo_pictures.docx", "pandoc_picture_note.docx"})
    check_convert(fs::path(BRIVEL_CLI_DATA) / name, work, std::nullopt);
  fs::remove_all(work);
}

TEST(PdfConvert, EveryLevelOfADeeplyNestedTableIsInThePdf) {
  // python-docx's table nested twelve levels deep: the levels past those
  // laid out as tables keep their text. LibreOffice's reading of the file,
  // committed beside it, gives the words the PDF must hold in order.
  if (!have_peer("pdftotext")) GTEST_SKIP() << "pdftotext is missing: install poppler-utils";
  const fs::path work = support::work_dir("pdf-nested");
  const std::string pdf = (work / "nested.pdf").string();
  const support::Result r = call({"convert", (fs::path(BRIVEL_CLI_DATA) / "nested_tables.docx").string(), pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string lo = pdf_test_read(fs::path(BRIVEL_CLI_DATA) / "nested_tables.txt");
  if (lo.starts_with("\xEF\xBB\xBF")) lo.erase(0, 3);
  const std::vector<std::string> want = pdf_words(lo);
  ASSERT_EQ(want.size(), 32u);
  EXPECT_EQ(want[want.size() - 5], "innermost");
  const std::vector<std::string> got = pdf_words(peer("pdftotext -raw " + pdf + " -").out);
  const size_t found = pdf_words_in_order(want, got);
  EXPECT_EQ(found, want.size()) << "word " << found << " (" << (found < want.size() ? want[found] : "")
                                << ") not found in order";
  fs::remove_all(work);
}

// Automatic hyphenation in a justified paragraph, as pdftotext reads the
// PDF: a word in capitals breaks (at a point of its lower-case form) only
// with "hyphenate words in capitals" on, and listed words with letters the
// English patterns cannot spell ("ñ", "ó", "ü") break at the vowel
// heuristic's points.
TEST(PdfConvert, JustifiedParagraphHyphenatesCapitalsAndAccentedWords) {
  if (!have_peer("pdftotext")) GTEST_SKIP() << "pdftotext is missing: install poppler-utils";
  const fs::path work = support::work_dir("pdf-hyphens");
  const std::string pdf = (work / "hyphens.pdf").string();
  // Every allowed line-end fragment of each word.
  const std::set<std::string> capitals = {"IN", "INTER", "INTERNA", "INTERNATION", "INTERNATIONAL",
                                          "INTERNATIONALIZA"};
  const std::set<std::string> accented = {"ja", "jala", "jalape", "asun", "d\u00FCs", "d\u00FCssel", "bu"};
  // Short words between them, in a cycle of another length, move the line
  // ends from line to line.
  const std::array<std::string, 5> words = {"INTERNATIONALIZATION", "jalape\u00F1o", "asunci\u00F3n",
                                            "d\u00FCsseldorf", "bu\u00F1uel"};
  const std::array<std::string, 3> fillers = {"a", "and", "to"};
  std::string text;
  for (size_t k = 0; k < 90; ++k) text += words[k % words.size()] + " " + fillers[k % fillers.size()] + " ";
  for (const bool caps : {true, false}) {
    SCOPED_TRACE(caps ? "with capitals" : "without capitals");
    const support::Result r =
        call({"run", "--cmd", "text.insert={\"text\":\"" + text + "\"}", "--cmd", "para.justify", "--cmd",
              std::string("layout.hyphenation={\"value\":true,\"caps\":") + (caps ? "true}" : "false}"), "--save",
              pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    size_t in_capitals = 0, in_accented = 0;
    for (const std::string& line : support::lines_of(peer("pdftotext -layout " + pdf + " -").out)) {
      if (!line.ends_with('-')) continue;
      const size_t space = line.find_last_of(' ');
      const std::string fragment = line.substr(space == std::string::npos ? 0 : space + 1);
      const std::string cut = fragment.substr(0, fragment.size() - 1);
      if (capitals.contains(cut)) ++in_capitals;
      else if (accented.contains(cut)) ++in_accented;
      else ADD_FAILURE() << "no such break: " << line;
    }
    if (caps) {
      EXPECT_GT(in_capitals, 0u);
      EXPECT_GT(in_accented, 0u);
    } else {
      EXPECT_EQ(in_capitals, 0u);
    }
  }
  fs::remove_all(work);
}

}  // namespace
}  // namespace brivel::cli
