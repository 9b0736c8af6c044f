// Peer-made Word files with drawings through `convert`: a pandoc file with
// two pictures and alternative text, and a LibreOffice file with a picture,
// a rectangle and a text box (tests/docx/data/peers/make_drawing_fixtures.sh
// remakes them and the values the peers give). The reader finds what the
// peers show, the rewrite keeps it, and with the peers installed pandoc and
// LibreOffice see the rewrite as they saw the original.

#include "cli.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "docx/docx.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::cli::drawing_peers {
namespace {

using ::brivel::test::read_file;

const std::string kPeers = std::string(BRIVEL_TEST_DATA) + "/../../docx/data/peers/";

int convert(const std::string& in, const std::string& out, std::string* err) {
  std::FILE* o = std::tmpfile();
  std::FILE* e = std::tmpfile();
  const int code = run_main({"convert", in, out}, Streams{o, e});
  std::rewind(e);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, e)) > 0;) err->append(buf, n);
  std::fclose(o);
  std::fclose(e);
  return code;
}

void list_object(const doc::Document& d, const doc::InlineObject& obj, std::vector<std::string>& out) {
  using IO = doc::InlineObject;
  if (const auto* p = obj.as<IO::Image>()) {
    const auto found = d.media.find(p->media);
    const bool bytes = found != d.media.end() && found->second && !found->second->empty();
    out.push_back("picture " + std::string(bytes ? "with bytes" : "WITHOUT bytes") + ": " + p->alt);
  } else if (const auto* s = obj.as<IO::Shape>()) {
    std::string line = "shape " + std::to_string(static_cast<int>(s->kind));
    if (s->story) line += ": " + d.plain_text(doc::StoryRef::part(*s->story));
    out.push_back(line);
  } else if (const auto* g = obj.as<IO::Group>()) {
    for (const auto& child : g->children) list_object(d, *child.obj, out);
  }
}

// Every drawing of the body in order: pictures with their description and
// whether their bytes are in the store, shapes with their kind and the text
// of their text box.
std::vector<std::string> drawings_of(const std::string& path) {
  const std::string bytes = read_file(path);
  auto d = docx::read::read(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(d) << path << ": " << d.error().to_string();
  std::vector<std::string> out;
  if (!d) return out;
  for (const auto& block : d->body)
    if (const auto* p = block->para())
      for (const auto& obj : p->objects) list_object(*d, obj, out);
  return out;
}

struct Fixture {
  std::string name;
  std::vector<std::string> drawings;  // what the reader finds, as the peers show it
};

const std::vector<Fixture>& fixtures() {
  const auto text_box = std::to_string(static_cast<int>(doc::ShapeKind::TextBox));
  const auto rect = std::to_string(static_cast<int>(doc::ShapeKind::Rectangle));
  static const std::vector<Fixture> all = {
      {"pandoc_pictures", {"picture with bytes: A red square", "picture with bytes: A small blue dot"}},
      {"lo_drawing",
       {"picture with bytes: A green leaf", "shape " + rect, "shape " + text_box + ": Words inside the box"}},
  };
  return all;
}

TEST(DrawingPeerFiles, ReaderFindsThemAndConvertKeepsThem) {
  test::TempDir dir("brivel-drawings");
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const std::string in = kPeers + f.name + ".docx";
    EXPECT_EQ(drawings_of(in), f.drawings);
    const std::string out = (dir / (f.name + ".docx")).string();
    std::string err;
    ASSERT_EQ(convert(in, out, &err), 0) << err;
    EXPECT_EQ(err, "wrote " + out + "\n") << "nothing may be left out";
    EXPECT_EQ(drawings_of(out), f.drawings);
  }
}

// --- with the peers -------------------------------------------------------

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command and gives its standard output; the command is built
// from the test's own paths only.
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

// The alternative texts of the pictures pandoc lists, white space made single.
std::vector<std::string> pandoc_pictures(const std::string& markdown) {
  std::string flat;
  for (char c : markdown) {
    const char w = c == '\n' ? ' ' : c;
    if (!(w == ' ' && !flat.empty() && flat.back() == ' ')) flat += w;
  }
  std::vector<std::string> alts;
  static const std::regex picture(R"(!\[([^\]]*)\]\()");
  for (auto it = std::sregex_iterator(flat.begin(), flat.end(), picture); it != std::sregex_iterator(); ++it)
    alts.push_back((*it)[1]);
  return alts;
}

// The words of a text as a sorted list: LibreOffice places a line's text
// around in-line pictures in differing order, the words themselves are what counts.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> w;
  std::istringstream in(text);
  for (std::string word; in >> word;) w.push_back(word);
  std::sort(w.begin(), w.end());
  return w;
}

struct LoPdf {
  std::vector<std::string> words;
  int images = -1;
};

LoPdf libreoffice_pdf(const std::string& docx, const test::TempDir& dir, const std::string& tag) {
  const std::string outdir = (dir / tag).string();
  const std::string profile = "file://" + (dir / "lo-profile").string();
  capture("soffice -env:UserInstallation=" + quoted(profile) + " --headless --convert-to pdf --outdir " +
          quoted(outdir) + " " + quoted(docx) + " >/dev/null 2>&1");
  std::string stem = docx.substr(docx.rfind('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  const std::string pdf = outdir + "/" + stem + ".pdf";
  LoPdf r;
  r.words = words(capture("pdftotext " + quoted(pdf) + " - 2>/dev/null"));
  const std::string list = capture("pdfimages -list " + quoted(pdf) + " 2>/dev/null");
  if (!list.empty()) r.images = static_cast<int>(std::count(list.begin(), list.end(), '\n')) - 2;
  return r;
}

TEST(DrawingPeerFiles, PeersSeeTheRewriteAsTheOriginal) {
  for (const char* peer : {"pandoc", "soffice", "pdftotext", "pdfimages"})
    if (!have(peer)) GTEST_SKIP() << peer << " is not installed: the peer comparison of drawings is skipped";
  test::TempDir dir("brivel-drawing-peers");
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const std::string in = kPeers + f.name + ".docx";
    const std::string out = (dir / (f.name + ".docx")).string();
    std::string err;
    ASSERT_EQ(convert(in, out, &err), 0) << err;

    // The committed peer values still hold for the original ...
    const auto alts = pandoc_pictures(read_file(kPeers + f.name + ".md.txt"));
    EXPECT_EQ(pandoc_pictures(capture("pandoc -t markdown " + quoted(in))), alts);
    // ... and pandoc lists the same pictures with the same alternative text in the rewrite.
    EXPECT_EQ(pandoc_pictures(capture("pandoc -t markdown " + quoted(out))), alts);

    const LoPdf before = libreoffice_pdf(in, dir, "in");
    const LoPdf after = libreoffice_pdf(out, dir, "out");
    EXPECT_EQ(before.words, words(read_file(kPeers + f.name + ".words")));
    EXPECT_EQ(before.images, std::stoi(read_file(kPeers + f.name + ".images")));
    EXPECT_EQ(after.words, before.words);
    EXPECT_EQ(after.images, before.images);
  }
}

}  // namespace
}  // namespace brivel::cli::drawing_peers
