// The file commands: new, open, save, save as, encrypt, export, print
// markup, print and close, run through Session::run as every front end
// runs them.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "docx/package/package.h"
#include "engine/cmd/file/file.h"
#include "base/base64.h"
#include "engine/cmd/tools/sample.h"
#include "engine/session.h"
#include "json/codec.h"
#include "json/reader.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace brivel::engine {
namespace {

namespace fs = std::filesystem;

// Takes the parse result without checking it, so the text handed in must be valid JSON. A wrong
// shape such as `[1]` is fine and reaches the command; broken JSON fails here first.
json::Value params(std::string_view text) { return json::parse(text).value(); }

// {"path": path} for the paths these tests make (no quotes or backslashes).
std::string fmt_json_path(const std::string& path) { return R"({"path": ")" + path + R"("})"; }

// A fresh folder per test, removed afterwards.
class FileCommands : public ::testing::Test {
 protected:

  // Only joins the name to the temporary folder and creates nothing. A name with slashes therefore
  // gives a path whose parent folders do not exist, which the failed save test relies on.
  std::string path(std::string_view name) const { return (dir / name).string(); }

  ::brivel::test::TempDir temp{"brivel-file"};
  // A reference into `temp`. Members are initialised in the order they are declared, so `temp` has
  // to stay above this line.
  const fs::path& dir = temp.path();
};

// Folds both outcomes into one string for a single comparison. A success gets the prefix "ok: ",
// so a command that unexpectedly succeeds cannot match an expected error message.
std::string run_error(Session& s, std::string_view id, std::string_view p) {
  auto r = s.run(id, params(p));
  return r ? std::string("ok: ") + r->to_compact() : r.error().to_string();
}

// Order is part of what is checked: ids are compared by position, so inserting or moving a command
// means changing this list and the indexes used further down.
TEST(FileTable, TwentyCommandsInOrder) {
  const auto specs = cmd::file::specs();
  // Has to stop the test on a mismatch, because the loop below indexes `ids` by the size of
  // `specs` and would run past its end if there were more commands.
  ASSERT_EQ(specs.size(), 20u);
  const char* ids[] = {"file.new",        "file.open",          "file.save",          "file.saveAs",
                       "file.encrypt",    "file.exportPdf",     "file.exportPng",     "file.printMarkup",
                       "file.printPdf",   "file.print",         "file.close",         "file.properties",
                       "file.info",       "file.setAuthor",     "document.inspect",   "document.text",
                       "document.paragraph", "document.selection", "document.layout", "document.setText"};
  for (size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i].id, ids[i]);
    // Just these two are expected to be flagged as mutating. Commands such as file.new,
    // file.encrypt and file.setAuthor are expected to carry false.
    const bool mutates = specs[i].id == "file.properties" || specs[i].id == "document.setText";
    EXPECT_EQ(specs[i].mutates, mutates) << specs[i].id;
  }
  // Index 4 is file.encrypt and index 9 is file.print, counted in the list above.
  EXPECT_EQ(specs[4].location, "File › Info › Protect Document");
  EXPECT_EQ(specs[9].shortcut, "Mod+P / Mod+Shift+F12 / Mod+F2");
  // The whole registry holds them.
  Session s{doc::Document()};
  EXPECT_NE(s.registry->get("document.setText"), nullptr);
}

// A template name has to match exactly. "Sample", "samples" and the number 7 are not errors: they
// give the same one-block document as no template at all.
TEST(FileNew, TemplatesByExactName) {
  Session s{test::document({"old text"})};
  // Gives the first case a path to drop. All cases run on this one session, so the later ones
  // check that the path stays unset.
  s.path = "/tmp/old.json";
  struct Case {
    const char* params;
    size_t blocks;
  } cases[] = {
      {R"({})", 1},
      {R"({"template": "blank"})", 1},
      {R"({"template": "Sample"})", 1},
      {R"({"template": "samples"})", 1},
      {R"({"template": 7})", 1},
      {R"({"template": "sample"})", 22},
      {R"({"template": "letter"})", 15},
      {R"({"template": "report"})", 11},
      {R"({"template": "resume"})", 9},
  };
  for (const auto& c : cases) {
    auto r = s.run("file.new", params(c.params));
    ASSERT_TRUE(r) << c.params;
    EXPECT_EQ(s.doc.body.size(), c.blocks) << c.params;
    EXPECT_FALSE(s.path) << c.params;
    EXPECT_TRUE(s.undo_stack.empty()) << c.params;
    // The command answers with the new selection: anchor and focus together at offset 0 of the
    // first body block.
    EXPECT_EQ(r->to_compact(), R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})");
  }
}

// The block indexes and run lengths below are tied to the handbook's wording, so an edit to its
// text or order has to be carried over here.
TEST(FileNew, HandbookHasItsParts) {
  const doc::Document blank;
  const doc::Document d = cmd::sample::sample_document();
  ASSERT_EQ(d.body.size(), 22u);
  EXPECT_EQ(d.core.title, "The Open Studio Handbook");
  const doc::Table* table = d.body[13]->table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows.size(), 5u);
  EXPECT_EQ(table->rows[0].cells.size(), 4u);
  EXPECT_EQ(table->props.style, "GridTable4AccentBlue");
  EXPECT_TRUE(table->rows[0].props.header);
  // Compared with a blank document, so the test does not depend on how many numberings one starts
  // with. The two extra are told apart below through blocks 7 and 15.
  EXPECT_EQ(d.numbering.nums.size(), blank.numbering.nums.size() + 2);
  ASSERT_TRUE(d.last_section.headers.default_);
  ASSERT_TRUE(d.last_section.footers.default_);
  // The section holds only a key; the header itself lives in `parts`. The assertions above come
  // first because the optional is dereferenced here, and `at` fails if the key has no part.
  EXPECT_EQ(d.parts.at(*d.last_section.headers.default_).kind, doc::PartKind::Header);
  EXPECT_EQ(d.parts.at(*d.last_section.footers.default_).kind, doc::PartKind::Footer);
  // Runs as the handbook gives them.
  EXPECT_EQ(d.body[2]->para()->runs.size(), 5u);
  EXPECT_EQ(d.body[2]->para()->runs[4].len, 260u);
  EXPECT_EQ(d.body[4]->para()->runs[0].len, 277u);
  EXPECT_EQ(d.body[20]->para()->runs[2].len, 212u);
  EXPECT_EQ(d.body[21]->para()->runs[1].props->style, "Hyperlink");
  const auto bullet = d.body[7]->para()->props->numbering;
  const auto number = d.body[15]->para()->props->numbering;
  ASSERT_TRUE(bullet && number);
  // Different numbering instances keep the two lists apart.
  EXPECT_NE(bullet->num, number->num);
  EXPECT_EQ(bullet->level, 0);
  // The document file holds it whole.
  EXPECT_EQ(json::from_text<doc::Document>(json::to_pretty(d)).value(), d);
}

// Both samples are built directly, without a session. The letter takes its time as an argument,
// which keeps the expected date fixed whatever day the test runs.
TEST(FileNew, ResumeEntriesAndLetterDate) {
  const doc::Document r = cmd::sample::resume();
  const doc::Paragraph* skills = r.body[8]->para();
  ASSERT_NE(skills, nullptr);
  // The paragraph has a tab stop but no tab character in its text.
  EXPECT_EQ(skills->text.find('\t'), std::string::npos);
  ASSERT_TRUE(skills->props->tabs);
  EXPECT_EQ(skills->props->tabs->at(0).pos, 468.0f);
  EXPECT_EQ(r.body[3]->para()->runs.size(), 2u);
  EXPECT_EQ(r.body[3]->para()->runs[1].props->italic, true);
  // 2026-03-05 was a Thursday; the date has no leading zero.
  const doc::Document l = cmd::sample::letter(1772668800);
  // 1772668800 seconds is 20517 whole days after 1 January 1970, that is midnight UTC on 5 March
  // 2026. Being exactly on the day boundary, it would show March 4 if formatted in a zone west of
  // UTC.
  EXPECT_EQ(l.body[3]->para()->text, "March 5, 2026");
}

TEST_F(FileCommands, OpenWithoutPathAsksTheHost) {
  Session s{doc::Document()};
  // No path, a path that is not a string, and parameters that are not an object are treated alike:
  // the command succeeds and leaves a request for the host instead of reporting bad parameters.
  for (const char* p : {R"({})", R"({"path": 3})", R"([1])"}) {
    ASSERT_TRUE(s.run("file.open", params(p))) << p;
  }
  ASSERT_EQ(s.ui_requests.size(), 3u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"openFile"})");
}

TEST_F(FileCommands, SaveOpenRoundTripAndCurrentPath) {
  Session s{test::document({"alpha beta", "gamma"})};
  // Set by hand so that the save has something to clear.
  s.dirty = true;
  const std::string json_path = path("doc.json");
  auto saved = s.run("file.save", params(fmt_json_path(json_path)));
  ASSERT_TRUE(saved) << saved.error().to_string();
  EXPECT_EQ(saved->to_compact(), R"({"encrypted":false,"path":")" + json_path + R"(","saved":true})");
  EXPECT_EQ(s.path, json_path);
  EXPECT_FALSE(s.dirty);
  // A new document starts at revision 0, and a successful save counts it up by one and stamps the
  // author.
  EXPECT_EQ(s.doc.core.revision, 1u);
  EXPECT_EQ(s.doc.core.last_modified_by, "Brivel User");

  // A copy in another format leaves the current path alone.
  const std::string txt_path = path("copy.txt");
  // Marked changed again to show that writing the text copy does not count as saving the document:
  // both the flag and the path must survive it.
  s.dirty = true;
  ASSERT_TRUE(s.run("file.save", params(fmt_json_path(txt_path))));
  EXPECT_EQ(s.path, json_path);
  EXPECT_TRUE(s.dirty);
  // Compares only the first ten characters, the length of "alpha beta", so the line ending that
  // follows does not matter.
  EXPECT_EQ(::brivel::test::read_file(txt_path).substr(0, 10), "alpha beta");

  // Without a path the current one is used.
  ASSERT_TRUE(s.run("file.save", params("{}")));
  // A second session, so that what it holds can only have come from the file.
  Session t{doc::Document()};
  auto opened = t.run("file.open", params(fmt_json_path(json_path)));
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(opened->to_compact(),
            R"({"encrypted":false,"paragraphs":2,"path":")" + json_path + R"(","words":3})");
  EXPECT_EQ(t.path, json_path);
  EXPECT_EQ(t.doc.plain_text(doc::StoryRef::body()), "alpha beta\ngamma");
}

TEST_F(FileCommands, OpenSaysWhatTheReaderPassedOver) {
  // A Word package with an empty VML container, which gives nothing: the
  // result names it among its warnings.
  const std::string document =
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
      R"(<w:p><w:r><w:pict/></w:r></w:p></w:body></w:document>)";
  std::vector<brivel::docx::package::Entry> entries;
  entries.emplace_back("word/document.xml", std::vector<uint8_t>(document.begin(), document.end()));
  // The package is built in memory and never written to disk; it travels to the command as base64.
  const std::vector<uint8_t> bytes = brivel::docx::package::zip_entries(entries).value();
  Session s{test::document({"x"})};
  // With `data` given, the bytes come from there and no file named in.docx has to exist. The path
  // still supplies the name that starts the warning.
  auto r = s.run("file.open", params(R"({"path": "in.docx", "data": ")" + base64::encode(bytes) + R"("})"));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->get("warnings")->to_compact(), R"(["in.docx: 1 picture or drawing not read"])");
}

TEST_F(FileCommands, OpenFromBase64Data) {
  Session s{test::document({"x"})};
  const std::string text = "one\ntwo";
  const std::string data =
      base64::encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // No notes.txt exists on disk, yet the name becomes the session's current path, as the last
  // check shows.
  auto r = s.run("file.open", params(R"({"path": "notes.txt", "data": ")" + data + R"("})"));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "one\ntwo");
  EXPECT_FALSE(r->get("warnings")) << r->to_compact();  // nothing passed over, no key
  // "@" is outside the base64 alphabet, so decoding fails before the open document is replaced.
  EXPECT_EQ(run_error(s, "file.open", R"({"path": "a.txt", "data": "@@"})"), "bad parameters: bad base64");
  // Nothing changed by the failure.
  EXPECT_EQ(s.path, "notes.txt");
}

TEST_F(FileCommands, ExportPngFitsTheWholePageAndSaysSo) {
  // A narrow page 1584 points high at 20 pixels a point would be 31,680
  // pixels high: the scale comes down until the whole page fits, the
  // proportions kept, and the result says so.
  Session s{test::document({"x"})};
  // At scale 20 the width would be only 400 pixels, so the height alone forces the scale down.
  s.doc.last_section.page_w = 20;
  s.doc.last_section.page_h = 1584;
  auto r = s.run("file.exportPng", params(R"({"path": ")" + path("tall.png") + R"(", "scale": 20})"));
  ASSERT_TRUE(r) << r.error().to_string();
  const std::vector<uint8_t> bytes = brivel::test::read_bytes(path("tall.png"));
  // A PNG starts with an 8-byte signature, then a 4-byte length and the 4-byte chunk name. Width
  // is at byte 16 and height at byte 20, so 24 bytes must be there before they are read.
  ASSERT_GT(bytes.size(), 24u);
  // PNG stores its numbers with the highest byte first. Each byte is widened to 32 bits before the
  // shift so that the top one does not overflow a signed int.
  const auto be32 = [&](size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  // 20 × 16000 / 1584 is about 202.02. Rounding up gives 203, so the page's right edge is not cut
  // off.
  EXPECT_EQ(be32(16), 203u);  // ceil(20 × 16000 / 1584)
  EXPECT_EQ(be32(20), 16000u);
  const json::Value* warnings = r->get("warnings");
  ASSERT_NE(warnings, nullptr) << r->to_compact();
  // 16000 / 1584 is about 10.101, shown as 10.1.
  EXPECT_EQ(warnings->to_compact(),
            R"(["page 1 rendered at scale 10.1, not 20: at most 16000 pixels a side hold the whole page"])");
  // A scale that fits says nothing.
  auto fits = s.run("file.exportPng", params(R"({"path": ")" + path("small.png") + R"(", "scale": 2})"));
  ASSERT_TRUE(fits);
  EXPECT_FALSE(fits->get("warnings")) << fits->to_compact();
}

TEST_F(FileCommands, ExportPngWritesAPicture) {
  Session s{test::document({"Some text on a page."})};
  // Without an extension ".png" is added; the file is a real PNG, never empty.
  auto r = s.run("file.exportPng", params(R"({"path": ")" + path("page") + R"(", "scale": 0.5})"));
  ASSERT_TRUE(r) << r.error().to_string();
  const std::vector<uint8_t> bytes = brivel::test::read_bytes(path("page.png"));
  ASSERT_GT(bytes.size(), 8u);
  // The first byte of a PNG is not a letter, so the name is read from bytes 1 to 3.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  // Width and height from the header: a Letter page at half a pixel per point.
  const auto be32 = [&](size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  // A Letter page is 612 by 792 points, and half of that is 306 by 396 pixels.
  EXPECT_EQ(be32(16), 306u);
  EXPECT_EQ(be32(20), 396u);
  // A failed export leaves an existing file as it was.
  EXPECT_FALSE(s.run("file.exportPng", params(R"({"path": ")" + path("page.png") + R"(", "page": 3})")));
  EXPECT_EQ(brivel::test::read_bytes(path("page.png")), bytes);
  // Saving to ".png" renders the first page at two pixels per point.
  ASSERT_TRUE(s.run("file.saveAs", params(fmt_json_path(path("copy.png")))));
  const std::vector<uint8_t> saved = brivel::test::read_bytes(path("copy.png"));
  ASSERT_GT(saved.size(), 24u);
  // Reads just the low two bytes of the width: 612 × 2 = 1224, stored as 4 and 200, and 4 × 256 +
  // 200 = 1224.
  EXPECT_EQ(uint32_t(saved[18]) << 8 | saved[19], 1224u);
}

TEST_F(FileCommands, ExportPdfWritesTaggedTextPages) {
  Session s{test::document({"text"})};
  const std::string pdf = path("export");
  const auto r = s.run("file.exportPdf", params(fmt_json_path(pdf)));
  ASSERT_TRUE(r) << r.error().to_string();
  // The name was given without an extension, so the result must report the path actually written.
  EXPECT_EQ(*r->get("path"), json::Value(pdf + ".pdf"));
  EXPECT_EQ(r->get("warnings"), nullptr);
  const std::vector<uint8_t> bytes = brivel::test::read_bytes(pdf + ".pdf");
  // Built from the whole byte range, because a PDF can hold zero bytes that would end a C string
  // early.
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_TRUE(text.starts_with("%PDF-1.7"));
  // The structure tree is what makes a PDF tagged, and Type0 is the composite font kind. Both are
  // searched for as plain text, so the objects naming them have to be written uncompressed.
  EXPECT_NE(text.find("/StructTreeRoot"), std::string::npos);
  EXPECT_NE(text.find("/Type0"), std::string::npos);
}

// All cases share one session, so a refused command that left something behind would show in the
// checks after the loop. The first cases also fix an order: an empty or non-string password is
// reported before the file format is.
TEST_F(FileCommands, Failures) {
  Session s{test::document({"text"})};
  const std::string missing = path("missing.json");
  const std::string pdf = path("out.pdf");
  const std::string docx = path("out.docx");
  struct Case {
    const char* id;
    std::string params;
    std::string message;
  } cases[] = {
      {"file.save", R"({"path": ")" + pdf + R"(", "password": ""})",
       "bad parameters: `password` must be a non-empty string (file.encrypt removes a password)"},
      {"file.save", R"({"path": ")" + pdf + R"(", "password": 5})",
       "bad parameters: `password` must be a non-empty string (file.encrypt removes a password)"},
      {"file.save", R"({"path": ")" + pdf + R"(", "password": "pw"})",
       "bad parameters: only Word documents (.docx, .docm, .dotx, .dotm) can be saved with a password"},
      {"file.save", R"({"path": ")" + docx + R"(", "password": ")" + std::string(256, 'p') + R"("})",
       "bad parameters: encrypted document: passwords are at most 255 characters"},
      {"file.encrypt", R"({})", "bad parameters: `password` must be a string, or null to remove the password"},
      {"file.encrypt", R"({"password": 1})", "bad parameters: `password` must be a string, or null to remove the password"},
      {"file.exportPdf", R"({})", "bad parameters: `path` (string) is required"},
      {"file.exportPng", R"({"path": 1})", "bad parameters: `path` (string) is required"},
      {"file.printPdf", R"({})", "bad parameters: `path` (string) is required"},
      {"file.exportPng", R"({"path": ")" + path("x.png") + R"(", "page": 9})", "page 9 does not exist (the document has 1 pages)"},
      {"file.exportPng", R"({"path": ")" + path("x.png") + R"(", "page": 0})", "bad parameters: `page` counts from 1"},
      {"document.layout", R"({})", "not available: page layout is not available in this build"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_error(s, c.id, c.params), c.message) << c.id << " " << c.params;
  }
  // None of them stamped the document or set a password.
  EXPECT_EQ(s.doc.core.revision, 0u);
  EXPECT_FALSE(s.password);
  // The refused saves must not leave a file behind either.
  EXPECT_FALSE(fs::exists(pdf));

  auto open_missing = s.run("file.open", params(fmt_json_path(missing)));
  ASSERT_FALSE(open_missing);
  // A missing file is a failure of the work, not of the parameters, and the message has to name
  // the path.
  EXPECT_EQ(open_missing.error().kind(), CmdError::Kind::Failed);
  EXPECT_NE(open_missing.error().message().find(missing), std::string::npos);

  const std::string damaged = path("damaged.json");
  // The JSON stops inside the body array. The open fails and the session keeps its earlier text.
  std::ofstream(damaged) << "{\"kind\": \"document\", \"body\": [";
  auto open_damaged = s.run("file.open", params(fmt_json_path(damaged)));
  ASSERT_FALSE(open_damaged);
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "text");
}

TEST_F(FileCommands, FailedSaveKeepsPropertiesAndPassword) {
  Session s{test::document({"text"})};
  // Values that differ from a new document's, so that "left alone" can be told from "reset".
  s.doc.core.revision = 4;
  s.doc.core.modified = "2020-01-01T00:00:00Z";
  // A folder that does not exist cannot take the file.
  const std::string target = path("no/such/folder/out.docx");
  // The password comes with the save itself, and the session may take it on only once the file is
  // written. Otherwise the open document would be left with a password that no file has.
  auto r = s.run("file.save", params(R"({"path": ")" + target + R"(", "password": "secret"})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(s.doc.core.revision, 4u);
  EXPECT_EQ(s.doc.core.modified, "2020-01-01T00:00:00Z");
  EXPECT_EQ(s.doc.core.last_modified_by, "");
  EXPECT_FALSE(s.password);
}

TEST_F(FileCommands, SaveWithoutAnyPathAsksForOne) {
  Session s{doc::Document()};
  // Having no path is not an error: the command answers that nothing was saved and asks the host
  // for one.
  EXPECT_EQ(run_error(s, "file.save", "{}"), R"(ok: {"saved":false})");
  EXPECT_EQ(run_error(s, "file.saveAs", "{}"), R"(ok: {"saved":false})");
  s.path = path("kept.json");
  // Save As asks even when a current path exists.
  EXPECT_EQ(run_error(s, "file.saveAs", "{}"), R"(ok: {"saved":false})");
  // One request from file.save and two from file.saveAs.
  ASSERT_EQ(s.ui_requests.size(), 3u);
  EXPECT_EQ(s.ui_requests[2].to_compact(), R"({"open":"saveAs"})");
  EXPECT_FALSE(fs::exists(*s.path));
}

TEST(FileEncrypt, SetsAndRemovesThePassword) {
  Session s{doc::Document()};
  struct Step {
    const char* params;
    const char* result;
    bool dirty;
  } steps[] = {
      {R"({"password": "pw"})", R"({"encrypted":true})", true},
      {R"({"password": "pw"})", R"({"encrypted":true})", false},
      {R"({"password": "other"})", R"({"encrypted":true})", true},
      {R"({"password": ""})", R"({"encrypted":false})", true},
      {R"({"password": null})", R"({"encrypted":false})", false},
  };
  for (const auto& step : steps) {
    // Cleared before each step so that the flag read afterwards belongs to that step alone.
    s.dirty = false;
    auto r = s.run("file.encrypt", params(step.params));
    ASSERT_TRUE(r) << step.params;
    EXPECT_EQ(r->to_compact(), step.result) << step.params;
    EXPECT_EQ(s.dirty, step.dirty) << step.params;
  }
}

// Without a value the setting flips, starting from off. With one it is set: false on an already
// false setting stays false, and the number 1 counts as true.
TEST(FilePrintMarkup, TogglesAndSets) {
  Session s{doc::Document()};
  EXPECT_EQ(run_error(s, "file.printMarkup", "{}"), R"(ok: {"value":true})");
  EXPECT_EQ(run_error(s, "file.printMarkup", "{}"), R"(ok: {"value":false})");
  EXPECT_EQ(run_error(s, "file.printMarkup", R"({"value": false})"), R"(ok: {"value":false})");
  EXPECT_EQ(run_error(s, "file.printMarkup", R"({"value": 1})"), R"(ok: {"value":true})");
  ASSERT_TRUE(s.run("file.print", params("{}")));
  ASSERT_TRUE(s.run("file.close", params("{}")));
  // Printing and closing are left to the host as requests. The four file.printMarkup calls added
  // none, so exactly two are waiting, in the order they were made.
  ASSERT_EQ(s.ui_requests.size(), 2u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"print"})");
  EXPECT_EQ(s.ui_requests[1].to_compact(), R"({"close":true})");
}

}  // namespace
}  // namespace brivel::engine
