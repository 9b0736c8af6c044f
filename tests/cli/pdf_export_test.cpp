// `convert` to PDF over the LibreOffice layout fixtures, the example and
// DOCX files written by LibreOffice and pandoc: the file reads back with
// libqpdf (pages, embedded subset fonts with ToUnicode, tags, producer),
// and the peers agree when they are installed (qpdf --check, pdffonts,
// pdfinfo, pdftotext with the words of `text` in order).

#include "cli_support.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace brivel::cli {
namespace {

namespace fs = std::filesystem;
using support::call;

constexpr const char* FONT_DIRS = "/usr/share/fonts/truetype/dejavu:/usr/share/fonts/truetype/liberation";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Run {
  std::string out;
  int code = 0;
};

Run run(const std::string& command) {
  Run r;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  r.code = pclose(pipe);
  return r;
}

bool have(const std::string& program) { return run("command -v " + program).code == 0; }

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

/// Whether `want` occurs in `got` in order (other words may come between).
size_t words_in_order(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  size_t i = 0;
  for (const std::string& w : got)
    if (i < want.size() && w == want[i]) ++i;
  return i;
}

struct Facts {
  size_t pages = 0;
  bool marked = false;
  std::string producer;
  std::vector<std::string> fonts;  // BaseFont of every font
  std::vector<std::string> faults;  // fonts not embedded, not subset or without ToUnicode
  std::set<std::string> structure;  // structure types used
};

void walk_structure(QPDFObjectHandle node, std::set<std::string>& types, int depth = 0) {
  if (depth > 64) return;
  if (node.isArray()) {
    for (int i = 0; i < node.getArrayNItems(); ++i) walk_structure(node.getArrayItem(i), types, depth + 1);
    return;
  }
  if (!node.isDictionary()) return;
  if (node.hasKey("/S") && node.getKey("/S").isName()) types.insert(node.getKey("/S").getName().substr(1));
  if (node.hasKey("/K")) walk_structure(node.getKey("/K"), types, depth + 1);
}

Facts facts_of(const std::string& path) {
  Facts f;
  QPDF pdf;
  pdf.processFile(path.c_str());
  const auto pages = pdf.getAllPages();
  f.pages = pages.size();
  QPDFObjectHandle root = pdf.getRoot();
  f.marked = root.hasKey("/MarkInfo") && root.getKey("/MarkInfo").getKey("/Marked").isBool() &&
             root.getKey("/MarkInfo").getKey("/Marked").getBoolValue();
  f.producer = pdf.getTrailer().getKey("/Info").getKey("/Producer").getUTF8Value();
  if (root.hasKey("/StructTreeRoot")) walk_structure(root.getKey("/StructTreeRoot").getKey("/K"), f.structure);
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
  const Facts f = facts_of(pdf);
  if (pages) EXPECT_EQ(f.pages, *pages) << name;
  EXPECT_TRUE(f.marked) << name;
  EXPECT_EQ(f.producer, "Brivel") << name;
  EXPECT_FALSE(f.fonts.empty()) << name;
  EXPECT_TRUE(f.faults.empty()) << name << ": " << (f.faults.empty() ? "" : f.faults.front());
  EXPECT_TRUE(f.structure.contains("P")) << name;

  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + pdf).code, 0) << name;
  }
  if (have("pdffonts")) {
    // name type encoding emb sub uni object ID: the last five columns.
    const std::vector<std::string> lines = support::lines_of(run("pdffonts " + pdf).out);
    ASSERT_GE(lines.size(), 3u) << name;
    for (size_t i = 2; i < lines.size(); ++i) {
      const std::vector<std::string> cols = words(lines[i]);
      ASSERT_GE(cols.size(), 7u) << lines[i];
      const size_t n = cols.size();
      EXPECT_EQ(cols[n - 5], "yes") << name << " emb: " << lines[i];
      EXPECT_EQ(cols[n - 4], "yes") << name << " sub: " << lines[i];
      EXPECT_EQ(cols[n - 3], "yes") << name << " uni: " << lines[i];
    }
  }
  if (have("pdfinfo")) {
    const std::string info = run("pdfinfo " + pdf).out;
    if (pages) EXPECT_NE(info.find("Pages:          " + std::to_string(*pages) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Tagged:         yes"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:       Brivel"), std::string::npos) << info;
  }
  if (have("pdftotext")) {
    const support::Result text = call({"text", docx.string()});
    EXPECT_EQ(text.code, 0);
    const std::vector<std::string> want = words(text.out);
    const std::vector<std::string> got = words(run("pdftotext " + pdf + " -").out);
    const size_t found = words_in_order(want, got);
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
    fs::path pages_file = entry.path();
    pages_file.replace_extension(".pages");
    check_convert(entry.path(), work, std::stoul(read_file(pages_file)));
    ++count;
  }
  EXPECT_GT(count, 0u);
  fs::remove_all(work);
}

TEST(PdfConvert, ExampleAndPeerWrittenDocxConvert) {
  const fs::path work = support::work_dir("pdf-peers");
  const std::string pdf = check_convert(fs::path(BRIVEL_EXAMPLES) / "handbook.docx", work, std::nullopt);
  // The example's headings of three levels become H1 to H3 and its outline.
  const Facts f = facts_of(pdf);
  for (const char* h : {"H1", "H2", "H3"}) EXPECT_TRUE(f.structure.contains(h)) << h;
  if (have("pdfinfo")) {
    const std::string tree = run("pdfinfo -struct-text " + pdf).out;
    EXPECT_NE(tree.find("H1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("P "), std::string::npos) << tree;
  }
  for (const char* name : {"lo_pictures.docx", "pandoc_picture_note.docx"})
    check_convert(fs::path(BRIVEL_CLI_DATA) / name, work, std::nullopt);
  fs::remove_all(work);
}

}  // namespace
}  // namespace brivel::cli
