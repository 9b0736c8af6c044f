// Repeat, versions, templates, AutoSave, the compatibility notes, the share
// hint and protection through Session::run.

#include "custom_support.h"

#include "doc/block/block.h"
#include "doc/object/inline_object.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "docx/zip/zip_reader.h"
#include "engine/io/io.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace brivel::engine {
namespace {

using namespace custom_test;
namespace fs = std::filesystem;
using brivel::test::TempDir;

// Binary mode keeps the bytes as they are on disk, which a zip package needs. A file that can't be
// opened gives an empty string, not an error.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of a package's entry, or "(missing)".
std::string package_entry(const fs::path& path, std::string_view name) {
  // The span below only views these bytes, so the string has to stay a named local that outlives
  // the reader and the entry read through it.
  const std::string bytes = file_bytes(path);
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  auto reader = docx::zip::ZipReader::open(data);
  // Failures come back as bracketed text instead of failing the test here. A caller that searches
  // the entry for some content then fails its own expectation.
  if (!reader) return "(not a package)";
  for (size_t k = 0; k < reader->entries().size(); ++k) {
    if (reader->entries()[k].name != name) continue;
    auto located = reader->locate(k);
    if (!located) return "(unreadable)";
    auto out = docx::zip::ZipReader::read(*located, 1 << 20, 4096);
    if (!out) return "(unreadable)";
    return std::string(out->begin(), out->end());
  }
  return "(missing)";
}

// --- repeat

TEST(Repeat, RunsTheLastChangeAgain) {
  Session s = real_session({"alpha beta"});
  EXPECT_EQ(outcome(s, "edit.repeat"), "nothing to repeat");
  // Commands that change nothing are not remembered.
  run_ok(s, "select.all");
  run_ok(s, "view.zoom", R"({"value": 150})");
  EXPECT_EQ(outcome(s, "edit.repeat"), "nothing to repeat");

  // The lambda holds the session by reference and walks from the body on each call, so it sees the
  // paragraph as the latest command left it.
  const auto bold_at = [&](uint64_t off) { return s.doc.body[0]->para()->props_at(off).bold == true; };
  select(s, 0, 0, 0, 5);
  run_ok(s, "format.bold");
  ASSERT_TRUE(bold_at(1));
  // In "alpha beta" the range 6 to 10 is "beta", and offset 7 lies inside it. Checking that it is
  // not bold yet proves that the repeat, not the first command, made it bold.
  select(s, 0, 6, 0, 10);
  ASSERT_FALSE(bold_at(7));
  // Taken after the first Bold, so the difference of one further down counts the repeat alone.
  const size_t steps = s.undo_stack.size();
  run_ok(s, "edit.repeat");
  EXPECT_TRUE(bold_at(7));
  // One undo step, the inner command's.
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
  EXPECT_EQ(s.undo_stack.back()->label, "Bold");
  // Undo and redo are not remembered: repeat still runs Bold.
  run_ok(s, "edit.undo");
  run_ok(s, "edit.redo");
  ASSERT_TRUE(s.repeat.has_value());
  EXPECT_EQ(s.repeat->id, "format.bold");
}

TEST(Repeat, SameParametersAndTheInnerErrorUnchanged) {
  Session s = real_session({"ab"});
  // With the caret after "ab", one insert and two repeats give three times "c". The second repeat
  // also shows that the first one left text.insert as the remembered command.
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  run_ok(s, "text.insert", R"({"text": "c"})");
  run_ok(s, "edit.repeat");
  run_ok(s, "edit.repeat");
  EXPECT_EQ(body_text(s), "abccc");

  // A password is never remembered.
  run_ok(s, "review.restrict", R"({"mode": "comments", "password": "s3cret"})");
  ASSERT_TRUE(s.repeat.has_value());
  // The password is taken out of the remembered parameters while the mode stays, so the rest of
  // the call is still there to repeat.
  EXPECT_EQ(s.repeat->params.to_compact(), R"({"mode":"comments"})");

  Session t = real_session({"ab"});
  // The remembered call is set by hand, because this needs one that fails: `text` is a number
  // here, not a string. Comparing with the direct call's outcome checks that repeat adds nothing
  // to the message, without fixing its wording.
  t.repeat = CommandCall{"text.insert", params(R"({"text": 5})")};
  EXPECT_EQ(outcome(t, "edit.repeat"), outcome(t, "text.insert", R"({"text": 5})"));
  t.repeat = CommandCall{"no.such", params("{}")};
  EXPECT_EQ(outcome(t, "edit.repeat"), "unknown command `no.such`");
}

// --- versions

TEST(Versions, SaveRestoreAndList) {
  // The rows run in order on one session and build on each other: the version saved by the second
  // row is the one the later rows list and restore.
  struct Step {
    std::string_view params;
    std::string_view outcome;
    std::string_view text;  // the body afterwards
  };
  // The date is spelled out, so the test relies on the session's clock giving this same time for
  // each save. The version "x" at the end carries it too.
  const std::string_view v1 = R"({"date":"2024-03-05T09:07:02Z","index":0,"label":"v1"})";
  // A number is cut to a whole index: 0.9 and -0.0 both restore version 0. A negative number or a
  // string restores nothing and is no error, so the text stays "two". An index past the end, even
  // 1e300, is an error. In the row with both actions the save runs before the restore fails.
  const Step steps[] = {
      {"{}", "[]", "one"},
      {R"({"save": "v1"})", "[{v1}]", "one"},
      {R"({"restore": 0.9})", "[{v1}]", "one"},
      {R"({"restore": -1})", "[{v1}]", "two"},
      {R"({"restore": "0"})", "[{v1}]", "two"},
      {R"({"restore": -0.0})", "[{v1}]", "one"},
      {R"({"save": "x", "restore": 99})", "bad parameters: no such version", "two"},
      {R"({"restore": 1e300})", "bad parameters: no such version", "two"},
  };
  Session s = real_session({"one"});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.params);
    // Between the steps the text becomes "two", so a restore shows.
    if (step.params != "{}" && step.params != R"({"save": "v1"})") run_ok(s, "document.setText", R"({"text": "two"})");
    std::string want(step.outcome);
    // Rows that expect an error have no placeholder, so they are compared as written. The 4 is the
    // length of "{v1}".
    if (const size_t at = want.find("{v1}"); at != std::string::npos) want.replace(at, 4, v1);
    EXPECT_EQ(outcome(s, "file.versions", step.params), want);
    EXPECT_EQ(body_text(s), step.text);
  }
  // The failing call's save stays done.
  EXPECT_EQ(outcome(s, "file.recover"),
            std::string("[") + std::string(v1) + R"(,{"date":"2024-03-05T09:07:02Z","index":1,"label":"x"}])");
}

TEST(Versions, ARestoreIsAnUndoStep) {
  Session s = real_session({"original"});
  run_ok(s, "file.versions", R"({"save": "first"})");
  run_ok(s, "document.setText", R"({"text": "replaced text"})");
  // Offset 12 is valid in "replaced text", which has 13 characters, but lies past the end of
  // "original", which has 8. The restore therefore has to pull the caret back to 8.
  s.sel = Selection::caret(doc::Pos::body(0, 12));
  // Cleared by hand after the edits above, so that the flag found set below can only come from the
  // restore.
  s.dirty = false;
  const uint64_t changes = s.changes;
  run_ok(s, "file.versions", R"({"restore": 0})");
  EXPECT_EQ(body_text(s), "original");
  EXPECT_EQ(s.undo_stack.back()->label, "Restore Version");
  EXPECT_EQ(s.changes, changes + 1);
  EXPECT_TRUE(s.dirty);
  EXPECT_EQ(s.sel, Selection::caret(doc::Pos::body(0, 8)));  // clamped
  run_ok(s, "edit.undo");
  EXPECT_EQ(body_text(s), "replaced text");
  run_ok(s, "edit.redo");
  EXPECT_EQ(body_text(s), "original");
  // The version stays and can be restored again.
  run_ok(s, "document.setText", R"({"text": "again"})");
  run_ok(s, "file.versions", R"({"restore": 0})");
  EXPECT_EQ(body_text(s), "original");
}

TEST(Versions, ARestoreLiftsNoProtection) {
  Session s = real_session({"open text"});
  // This becomes version 0, without protection, and the save after the restriction becomes version
  // 1, with it. The restores below pick them by these indices.
  run_ok(s, "file.versions", R"({"save": "unprotected"})");
  run_ok(s, "review.restrict", R"({"mode": "readOnly", "password": "secret"})");
  run_ok(s, "file.versions", R"({"save": "protected"})");
  // Restoring version 0 would bring back settings without protection and so get round the
  // password. The call is refused, and the mode checked next is unchanged.
  EXPECT_EQ(outcome(s, "file.versions", R"({"restore": 0})"),
            "not available: file.versions: use Stop Protection to lift the document's protection");
  EXPECT_EQ(s.doc.settings.protection, "readOnly");
  // A version under the same protection restores.
  run_ok(s, "file.versions", R"({"restore": 1})");
  // Once protection is stopped with its password, the older one restores.
  run_ok(s, "review.restrict", R"({"stop": true, "password": "secret"})");
  run_ok(s, "file.versions", R"({"restore": 0})");
  EXPECT_FALSE(s.doc.settings.protection.has_value());
}

TEST(Versions, FiftyAtMostAndKeptAcrossDocuments) {
  Session s = real_session({"text"});
  // One save more than the store holds: with 51 saves the oldest, "v1", drops out, so the list
  // runs from "v2" to "v51".
  for (int k = 1; k <= 51; ++k) {
    auto saved = s.run("file.versions", json::Value::object({{"save", json::Value("v" + std::to_string(k))}}));
    ASSERT_TRUE(saved);
  }
  ASSERT_EQ(s.versions.size(), 50u);
  EXPECT_EQ(s.versions.front().label, "v2");
  EXPECT_EQ(s.versions.back().label, "v51");
  // A new document empties the undo stack but keeps the versions, since they belong to the session
  // and not to the document.
  run_ok(s, "file.new");
  EXPECT_EQ(s.versions.size(), 50u);
  EXPECT_TRUE(s.undo_stack.empty());
}

// --- templates

TEST(SaveTemplate, NamesAndWhatStaysAlone) {
  TempDir dir("brivel-custom");
  // One of the cases writes into this folder, so it has to exist before the command runs.
  fs::create_directories(dir.path() / "out");
  struct Case {
    std::string given;
    std::string written;
  };
  // Only a name that ends in exactly ".dotx" is kept. Others get it appended, even "report.DOTX",
  // because the comparison minds case, and "a.docx", whose own extension stays in the name.
  const Case cases[] = {
      {"out/report", "out/report.dotx"},
      {"report.DOTX", "report.DOTX.dotx"},
      {"report.dotx", "report.dotx"},
      {"a.docx", "a.docx.dotx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    Session s = real_session({"template text"});
    // Saving a template must not turn the open document into that template, so the path and the
    // unsaved mark are set here and expected unchanged after the call.
    s.path = "kept.docx";
    s.dirty = true;
    const std::string given = (dir.path() / c.given).string();
    const std::string written = (dir.path() / c.written).string();
    // The command answers with the path it really wrote, extension included, not the one it was
    // given.
    EXPECT_EQ(outcome_of(s, "file.saveTemplate", json::Value::object({{"path", json::Value(given)}})),
              json::Value::object({{"path", json::Value(written)}}).to_compact());
    EXPECT_EQ(s.path, "kept.docx");
    EXPECT_TRUE(s.dirty);
    // The package declares the template main part, and reads back.
    EXPECT_NE(package_entry(written, "[Content_Types].xml")
                  .find("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"),
              std::string::npos);
    auto opened = io::open_path(written);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->body[0]->para()->text, "template text");
  }
}

TEST(SaveTemplate, Failures) {
  Session s = real_session({"text"});
  EXPECT_EQ(outcome(s, "file.saveTemplate"), "bad parameters: `path` (string) is required");
  EXPECT_EQ(outcome(s, "file.saveTemplate", R"({"path": 3})"), "bad parameters: `path` (string) is required");
  const std::string got = outcome(s, "file.saveTemplate", R"({"path": "/no/such/folder/t"})");
  // Finding the text at position 0 is a prefix test. The message must start with the path, already
  // completed with ".dotx"; what follows is left open.
  EXPECT_EQ(got.rfind("/no/such/folder/t.dotx", 0), 0u) << got;
}

TEST(NewFromTemplate, UntitledAndUnsaved) {
  TempDir dir("brivel-custom");
  const std::string path = (dir.path() / "memo.dotx").string();
  {
    Session maker = real_session({"Memo", "To:"});
    run_ok(maker, "file.saveTemplate", json::Value::object({{"path", json::Value(path)}}).to_compact());
  }
  Session s = real_session({"old"});
  s.path = "old.docx";
  // This edit makes the document unsaved, which is what causes a version to be kept. It goes in at
  // the start, so the kept text is "xold".
  run_ok(s, "text.insert", R"({"text": "x"})");
  EXPECT_EQ(outcome_of(s, "file.newFromTemplate", json::Value::object({{"path", json::Value(path)}})),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})");
  EXPECT_EQ(body_text(s), "Memo|To:");
  // Without a path the new document is not tied to the template file it was read from.
  EXPECT_FALSE(s.path.has_value());
  EXPECT_TRUE(s.dirty);
  EXPECT_TRUE(s.undo_stack.empty());
  // The unsaved document it replaced is kept as a version.
  ASSERT_EQ(s.versions.size(), 1u);
  EXPECT_EQ(s.versions[0].label, "Before New from Template");
  run_ok(s, "file.versions", R"({"restore": 0})");
  EXPECT_EQ(body_text(s), "xold");

  // A document without unsaved changes is not kept.
  Session clean = real_session({"saved"});
  run_ok(clean, "file.newFromTemplate", json::Value::object({{"path", json::Value(path)}}).to_compact());
  EXPECT_TRUE(clean.versions.empty());
}

TEST(NewFromTemplate, FailuresLeaveTheSessionAlone) {
  Session s = real_session({"old"});
  s.path = "old.docx";
  // With unsaved changes a successful call would keep a version first. The empty list at the end
  // shows that a failed call keeps none.
  s.dirty = true;
  EXPECT_EQ(outcome(s, "file.newFromTemplate", R"({"path": null})"), "bad parameters: `path` (string) is required");
  const std::string got = outcome(s, "file.newFromTemplate", R"({"path": "/no/such/file.dotx"})");
  EXPECT_EQ(got.rfind("/no/such/file.dotx", 0), 0u) << got;
  EXPECT_EQ(body_text(s), "old");
  EXPECT_EQ(s.path, "old.docx");
  EXPECT_TRUE(s.versions.empty());
}

TEST(FileTemplates, KeepToTheFolderOfAConfinedSession) {
  TempDir dir("brivel-custom");
  fs::create_directories(dir.path() / "inside");
  fs::create_directories(dir.path() / "outside");
  {
    // This session is not confined and really writes outside/t.dotx. The refusal below therefore
    // comes from the confinement and not from a missing file.
    Session maker = real_session({"outside text"});
    run_ok(maker, "file.saveTemplate",
           json::Value::object({{"path", json::Value((dir.path() / "outside" / "t").string())}}).to_compact());
  }
  Session s = real_session({"inside text"});
  // Relative paths now start at "inside", so "mine" ends up as inside/mine.dotx and "../outside"
  // climbs out. The label given here is what the refusals are searched for.
  s.files = io::FileAccess::beneath(dir.path() / "inside", "the test folder");
  EXPECT_NE(outcome(s, "file.newFromTemplate", R"({"path": "../outside/t.dotx"})").find("the test folder"),
            std::string::npos);
  EXPECT_NE(outcome(s, "file.saveTemplate", R"({"path": "../outside/u"})").find("the test folder"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "outside" / "u.dotx"));
  run_ok(s, "file.saveTemplate", R"({"path": "mine"})");
  EXPECT_TRUE(fs::exists(dir.path() / "inside" / "mine.dotx"));
  EXPECT_EQ(body_text(s), "inside text");
}

// --- AutoSave, compatibility, share, protect

TEST(SmallFileCommands, AutoSave) {
  struct Step {
    std::string_view params;
    std::string_view outcome;
  };
  // The rows share one session, and AutoSave starts on: the first call without a value turns it
  // off, the second on again. The number 1 is not a boolean, so it toggles too. An explicit false
  // then leaves it off, where a toggle would have turned it on.
  const Step steps[] = {
      {"{}", R"({"value":false})"},       {"{}", R"({"value":true})"},
      {R"({"value": 1})", R"({"value":false})"}, {R"({"value": false})", R"({"value":false})"},
      {R"({"value": true})", R"({"value":true})"},
  };
  Session s = real_session({"text"});
  for (const Step& step : steps) EXPECT_EQ(outcome(s, "file.autosave", step.params), step.outcome) << step.params;
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(SmallFileCommands, Compatibility) {
  Session s = real_session({"text"});
  EXPECT_EQ(outcome(s, "file.compatibility"), R"({"issues":[]})");
  // Opaque objects in table cells count, once however many.
  doc::Paragraph with_object = doc::Paragraph::with_text("", {});
  doc::Table table;
  doc::Row row;
  doc::Cell cell = doc::Cell::empty();
  // Two objects in one paragraph, so that the single line expected below shows that the issue is
  // listed once and not per object.
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(with_object.insert_object(0, doc::InlineObject(doc::obj::Opaque{"docx", "<w:r/>", "obj"}),
                                          with_object.mark));
  }
  cell.blocks[0] = doc::para_block(std::move(with_object));
  row.cells.push_back(std::move(cell));
  table.rows.push_back(std::move(row));
  table.grid.assign(1, 100.0f);
  // The table is put straight into the body, ahead of the existing paragraph. The objects sit one
  // level down, in a cell, so the check has to look inside tables to find them.
  s.doc.body.insert(s.doc.body.begin(), Arc<doc::Block>(doc::Block(std::move(table))));
  EXPECT_EQ(outcome(s, "file.compatibility"),
            R"({"issues":["Some embedded objects from the original file are shown as text only."]})");
  // A watermark is written to Word files as the text watermark of the
  // headers, so it is no compatibility issue.
  run_ok(s, "design.watermark", R"({"text": "DRAFT"})");
  EXPECT_EQ(outcome(s, "file.compatibility"),
            R"({"issues":["Some embedded objects from the original file are shown as text only."]})");
}

TEST(SmallFileCommands, Share) {
  Session s = real_session({"text"});
  EXPECT_EQ(outcome(s, "file.share"), R"({"hint":"Save or export a copy (PDF, Word document) to share it."})");
  // Besides the hint, the command asks the user interface to open its "saveAs" view.
  EXPECT_EQ(ui_requests(s), R"({"open":"saveAs"})");
}

TEST(SmallFileCommands, ProtectRunsTheRestrictionWithTheModeOnly) {
  Session s = real_session({"text"});
  // Without a mode the command falls back to "readOnly". The password and the formatting flag are
  // not passed on, so no hash is stored and the mode "none" below can lift the protection without
  // a password.
  run_ok(s, "file.protect", R"({"password": "secret", "formatting": true})");
  EXPECT_EQ(s.doc.settings.protection, "readOnly");
  EXPECT_TRUE(s.doc.settings.protect_hash.empty());
  EXPECT_FALSE(s.doc.settings.protect_formatting);
  run_ok(s, "file.protect", R"({"mode": "none"})");
  EXPECT_FALSE(s.doc.settings.protection.has_value());
  run_ok(s, "file.protect", R"({"mode": "comments"})");
  EXPECT_EQ(s.doc.settings.protection, "comments");
  // The inner error comes back unchanged.
  EXPECT_EQ(outcome(s, "file.protect", R"({"mode": "everything"})"),
            outcome(s, "review.restrict", R"({"mode": "everything"})"));

  // A password-protected document is not unprotected without its password.
  Session locked = real_session({"text"});
  // The password is set through review.restrict, because file.protect would drop it.
  run_ok(locked, "review.restrict", R"({"mode": "readOnly", "password": "secret"})");
  // Even the right password doesn't help here: file.protect passes on the mode alone, so the
  // restriction sees a request to stop without a password and refuses it.
  EXPECT_EQ(outcome(locked, "file.protect", R"({"mode": "none", "password": "secret"})"),
            "bad parameters: type the document's password to stop protection");
  EXPECT_EQ(locked.doc.settings.protection, "readOnly");
  EXPECT_FALSE(locked.doc.settings.protect_hash.empty());
}

}  // namespace
}  // namespace brivel::engine
