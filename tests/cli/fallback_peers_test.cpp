// What readers other than ours see of two saved drawings: a drawing canvas
// built by commands (a background, an ellipse, a rectangle, a picture and a
// text box, data/fallbacks/canvas.cmds), which LibreOffice draws from the
// canvas's fallback, and a picture with a click link (python-docx made
// data/fallbacks/linked_picture.docx) after a pixel edit.
// data/fallbacks/make_fixtures.sh remakes the fixture and the values the
// peers give for our saved files; the tests without peers compare against
// those, the ones with peers (skipped when they are missing) ask them again.

#include "cli.h"
#include "docx/package/package.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::cli::fallback_peers {
namespace {

using ::brivel::test::read_file;

const std::string DATA = std::string(BRIVEL_CLI_DATA) + "/fallbacks/";

// Runs brivel-cli with `args`; its exit code, with standard error in `err`.
int run(const std::vector<std::string>& args, std::string* err) {
  std::FILE* o = std::tmpfile();
  std::FILE* e = std::tmpfile();
  const int code = run_main(args, Streams{o, e});
  std::rewind(e);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, e)) > 0;) err->append(buf, n);
  std::fclose(o);
  std::fclose(e);
  return code;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Saves the canvas that canvas.cmds builds to `out`.
void save_canvas(const std::string& out) {
  std::vector<std::string> args = {"run"};
  for (const std::string& command : lines(read_file(DATA + "canvas.cmds"))) {
    args.push_back("--cmd");
    args.push_back(command);
  }
  args.push_back("--save");
  args.push_back(out);
  std::string err;
  ASSERT_EQ(run(args, &err), 0) << err;
}

// Saves linked_picture.docx after a border drawn into its picture's pixels;
// what the save said on standard error.
std::string save_edited_link(const std::string& out) {
  std::string err;
  EXPECT_EQ(run({"run", "--file", DATA + "linked_picture.docx", "--cmd", R"(select.objects={"index":0})", "--cmd",
                 R"(picture.border={"color":"C00000","width":2})", "--save", out},
                &err),
            0)
      << err;
  return err;
}

// The target of the relationship the main part's first `a:hlinkClick` names.
std::string click_link_target(const std::string& path) {
  const std::string bytes = read_file(path);
  auto pkg = docx::Package::open(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(pkg);
  if (!pkg) return {};
  const auto part = [&](std::string_view name) {
    const docx::package::PartBytes* found = pkg->find(name);
    return found ? std::string(found->begin(), found->end()) : std::string();
  };
  const std::string main = part("word/document.xml"), rels = part("word/_rels/document.xml.rels");
  const std::string open = "<a:hlinkClick r:id=\"";
  const size_t link = main.find(open);
  if (link == std::string::npos) return {};
  const size_t id_at = link + open.size();
  const std::string id = main.substr(id_at, main.find('"', id_at) - id_at);
  const size_t rel = rels.find("Id=\"" + id + "\"");
  if (rel == std::string::npos) return {};
  const size_t rel_start = rels.rfind('<', rel), rel_end = rels.find('>', rel);
  const std::string entry = rels.substr(rel_start, rel_end - rel_start);
  const size_t target = entry.find("Target=\"");
  if (target == std::string::npos) return {};
  return entry.substr(target + 8, entry.find('"', target + 8) - target - 8);
}

TEST(FallbackPeers, APixelEditKeepsThePicturesClickLink) {
  test::TempDir dir("brivel-fallback-link");
  const std::string out = (dir / "edited.docx").string();
  const std::string err = save_edited_link(out);
  // python-docx's reading of the file we save, committed.
  const std::vector<std::string> peer = lines(read_file(DATA + "linked_picture.edited.link"));
  ASSERT_EQ(peer.size(), 1u);
  EXPECT_EQ(click_link_target(out), peer[0]);
  EXPECT_EQ(err.find("written without"), std::string::npos) << "nothing of the picture is left out: " << err;
}

// --- with the peers -------------------------------------------------------

bool have(const std::string& probe) { return std::system((probe + " >/dev/null 2>&1").c_str()) == 0; }

std::string capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TEST(FallbackPeers, LibreOfficeShowsEveryCanvasMember) {
  for (const char* peer : {"soffice", "pdftotext", "pdfimages"})
    if (!have(std::string("command -v ") + peer))
      GTEST_SKIP() << peer << " is not installed: LibreOffice's view of the canvas is not checked";
  test::TempDir dir("brivel-fallback-canvas");
  const std::string docx = (dir / "canvas.docx").string();
  save_canvas(docx);
  const std::string profile = "file://" + (dir / "lo-profile").string();
  capture("soffice -env:UserInstallation=" + quoted(profile) + " --headless --convert-to pdf --outdir " +
          quoted(dir.path().string()) + " " + quoted(docx) + " >/dev/null 2>&1");
  const std::string pdf = (dir / "canvas.pdf").string();
  const std::vector<std::string> shown = words(capture("pdftotext " + quoted(pdf) + " - 2>/dev/null"));
  EXPECT_EQ(shown, words(read_file(DATA + "canvas.words")));
  EXPECT_EQ(shown, (std::vector<std::string>{"in", "canvas"}));
  const std::string list = capture("pdfimages -list " + quoted(pdf) + " 2>/dev/null");
  const std::vector<std::string> rows = lines(list);
  ASSERT_GE(rows.size(), 2u) << list;
  EXPECT_EQ(std::to_string(rows.size() - 2), words(read_file(DATA + "canvas.images")).at(0)) << list;
  EXPECT_EQ(rows.size() - 2, 1u) << "the canvas's picture: " << list;
}

TEST(FallbackPeers, PythonDocxReadsTheEditedPicturesLink) {
  if (!have("/usr/bin/python3 -c 'import docx'"))
    GTEST_SKIP() << "python-docx is not installed: its reading of the link is not checked";
  test::TempDir dir("brivel-fallback-docx");
  const std::string out = (dir / "edited.docx").string();
  save_edited_link(out);
  const std::string script =
      "import sys, docx\n"
      "from docx.oxml.ns import qn\n"
      "d = docx.Document(sys.argv[1])\n"
      "for s in d.inline_shapes:\n"
      "    for l in s._inline.docPr.findall(qn('a:hlinkClick')):\n"
      "        print(d.part.rels[l.get(qn('r:id'))].target_ref)\n";
  const std::string got = capture("/usr/bin/python3 -c " + quoted(script) + " " + quoted(out) + " 2>&1");
  EXPECT_EQ(lines(got), lines(read_file(DATA + "linked_picture.edited.link"))) << got;
}

}  // namespace
}  // namespace brivel::cli::fallback_peers
