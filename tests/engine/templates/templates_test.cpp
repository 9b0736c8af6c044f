// Templates and the style organizer: finding and opening a template file,
// the template state, copying styles with their lists, renaming styles.
#include "templates_support.h"

#include "base/base64.h"
#include "doc/style/numbering.h"
#include "engine/cmd/protect/protect.h"
#include "engine/cmd/templates/templates.h"
#include "engine/io/file_access.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace brivel::engine::templates_test {
namespace {

using cmd::templates::local_path;

// ------------------------------------------------------------ the rows

TEST(TemplateRows, EightRowsAfterTheToolsAndBeforeProtection) {
  // The rows are checked through the assembled registry rather than the module's own list, so
  // their place between the neighbouring modules is tested along with their texts.
  const Registry registry = cmd::registry();
  const auto specs = registry.specs();
  // Only the fields the test compares. An empty shortcut is expected of all eight, so it has no
  // column here.
  struct Row {
    const char* id;
    const char* label;
    const char* location;
    bool mutates;
  };
  // The order of this table is part of the expectation: entry k is compared with the registry row
  // k places after "tools.templates".
  const Row rows[] = {
      {"tools.templates", "Templates and Add-ins", "View › Templates", false},
      {"tools.attachTemplate", "Attach Template", "View › Templates › Templates and Add-ins", true},
      {"tools.detachTemplate", "Detach Template", "View › Templates › Templates and Add-ins", true},
      {"tools.linkStyles", "Automatically Update Document Styles", "View › Templates › Templates and Add-ins", true},
      {"tools.updateStyles", "Update Styles from Template", "View › Templates › Templates and Add-ins", true},
      {"styles.organizer", "Organizer", "View › Templates › Organizer", false},
      {"styles.copyFrom", "Copy Styles", "View › Templates › Organizer", true},
      {"styles.rename", "Rename Style", "View › Templates › Organizer", true},
  };
  // Starting at specs.size() makes a missing "tools.templates" fail the bound check below instead
  // of indexing past the end.
  size_t first = specs.size();
  for (size_t k = 0; k < specs.size(); ++k) {
    if (specs[k].id == "tools.templates") first = k;
  }
  // The strict comparison also covers specs[first + 8], the row after the eight, which is read
  // once the loop is done. It has to be an ASSERT, since the reads that follow would otherwise run
  // out of range.
  ASSERT_LT(first + 8, specs.size());
  for (size_t k = 0; k < 8; ++k) {
    const CommandSpec& listed = specs[first + k];
    EXPECT_EQ(listed.id, rows[k].id);
    EXPECT_EQ(listed.label, rows[k].label);
    EXPECT_EQ(listed.location, rows[k].location) << listed.id;
    EXPECT_EQ(listed.mutates, rows[k].mutates) << listed.id;
    EXPECT_EQ(listed.shortcut, "") << listed.id;
  }
  // The protection module's rows follow.
  EXPECT_EQ(specs[first + 8].id, cmd::protect::specs().front().id);
  // The parameter text is compared letter for letter, so any rewording of the command's help has
  // to be repeated here.
  EXPECT_EQ(specs[first + 1].params,
            R"~({"path": string, "linkStyles"?: bool, "update"?: bool (update the styles from it now), "data"?: base64 (the template's bytes, for "update")})~");
  // The checker and the inspector stand after "review.combine".
  for (size_t k = 0; k + 2 < specs.size(); ++k) {
    // The loop bound of k + 2 keeps both rows after the match in range.
    if (specs[k].id != "review.combine") continue;
    EXPECT_EQ(specs[k + 1].id, "file.accessibility");
    EXPECT_EQ(specs[k + 1].label, "Check Accessibility");
    EXPECT_EQ(specs[k + 1].location, "Review › Accessibility");
    EXPECT_FALSE(specs[k + 1].mutates);
    EXPECT_EQ(specs[k + 2].id, "file.inspect");
    EXPECT_EQ(specs[k + 2].label, "Inspect Document");
    EXPECT_EQ(specs[k + 2].location, "File › Info");
    EXPECT_TRUE(specs[k + 2].mutates);
    EXPECT_EQ(specs[k + 2].params, R"~({"remove"?: ["comments", "revisions", "properties", "hidden", "headers"]})~");
  }
}

// ------------------------------------------------------------ local paths

TEST(TemplatePath, LocalPathStepByStep) {
  // A null `base` stands for a document without a path of its own. An `expected` of nullopt means
  // that the text names no local file.
  struct Case {
    const char* text;
    const char* base;
    std::optional<std::string> expected;
  };
  // Decoding comes before the test for network paths: "file:%2F%2Fserver/x.dotx" turns into
  // "//server/x.dotx" and is refused. In "/srv/%41%2fb%2F.dotx" the escapes give "A", "/" and "/",
  // hence "/srv/A/b/.dotx". The two stray bytes %FF and %C3 become one three-byte replacement
  // character apiece. Joining is plain text work, so ".." stays in "/docs/../house.dotx".
  const Case cases[] = {
      // File URLs: three slashes keep the path from the third; a drive
      // letter loses the slash before it; localhost in any case.
      {"file:///home/ann/house.dotx", nullptr, "/home/ann/house.dotx"},
      {"file:///C:/Templates/house.dotx", nullptr, "C:/Templates/house.dotx"},
      {"FILE:///c:/x.dotx", nullptr, "c:/x.dotx"},
      {"file:/C:/x.dotx", nullptr, "C:/x.dotx"},
      {"file://localhost/srv/house.dotx", nullptr, "/srv/house.dotx"},
      {"file://LocalHost/srv/house.dotx", nullptr, "/srv/house.dotx"},
      {"file://LOCALHOST/C:/house.dotx", nullptr, "C:/house.dotx"},
      {"  file:///srv/my%20house.dotx  ", nullptr, "/srv/my house.dotx"},
      {"file:///srv/%41%2fb%2F.dotx", nullptr, "/srv/A/b/.dotx"},
      // A percent sign without two hex digits stays; bad UTF-8 is replaced.
      {"file:///srv/100%.dotx", nullptr, "/srv/100%.dotx"},
      {"file:///srv/a%2.dotx", nullptr, "/srv/a%2.dotx"},
      {"file:///srv/%zz.dotx", nullptr, "/srv/%zz.dotx"},
      {"file:///srv/%FF%C3.dotx", nullptr, "/srv/\xEF\xBF\xBD\xEF\xBF\xBD.dotx"},
      {"file:///srv/caf%C3%A9.dotx", nullptr, "/srv/caf\xC3\xA9.dotx"},
      // A file URL without a host path is relative, like any path.
      {"file:house.dotx", "/docs/in.docx", "/docs/house.dotx"},
      // Other hosts, bare slashes, empty: no local file.
      {"file://server/share/house.dotx", nullptr, std::nullopt},
      {"file://localhost", nullptr, std::nullopt},
      {"file://", nullptr, std::nullopt},
      {"file:///", nullptr, std::nullopt},
      {"file:", nullptr, std::nullopt},
      {"file:%2F%2Fserver/x.dotx", nullptr, std::nullopt},
      {"file:////server/x.dotx", nullptr, std::nullopt},
      // Network paths in any mix of slashes, other schemes anywhere.
      {"\\\\server\\share\\house.dotx", nullptr, std::nullopt},
      {"//server/share/house.dotx", nullptr, std::nullopt},
      {"/\\server/house.dotx", nullptr, std::nullopt},
      {"\\/server/house.dotx", nullptr, std::nullopt},
      {"https://example.org/house.dotx", nullptr, std::nullopt},
      {"templates/see://x.dotx", nullptr, std::nullopt},
      {"", nullptr, std::nullopt},
      {" \t ", nullptr, std::nullopt},
      // Absolute paths and drive letters are never joined.
      {"/srv/house.dotx", "/docs/in.docx", "/srv/house.dotx"},
      {"C:x.dotx", "/docs/in.docx", "C:x.dotx"},
      {"z:\\x.dotx", "/docs/in.docx", "z:\\x.dotx"},
      // A backslash is an ordinary character after the first two.
      {"a\\b.dotx", "/docs/in.docx", "/docs/a\\b.dotx"},
      // Relative: beside the document's file, else as given.
      {"Templates/house.dotx", "/docs/in.docx", "/docs/Templates/house.dotx"},
      {"../house.dotx", "/docs/in.docx", "/docs/../house.dotx"},
      {"Templates/house.dotx", nullptr, "Templates/house.dotx"},
      {"house.dotx", "in.docx", "house.dotx"},
      {"house.dotx", "sub/in.docx", "sub/house.dotx"},
  };
  for (const Case& c : cases) {
    // The optional is filled only from a non-null pointer, because building a string_view from a
    // null pointer is undefined behaviour. Left empty, it tells local_path that there is no folder
    // to join to.
    std::optional<std::string_view> base;
    if (c.base) base = c.base;
    EXPECT_EQ(local_path(c.text, base), c.expected) << c.text;
  }
}

// Gives the tests one small template in three guises: a JSON file in a subfolder, a .dotx with an
// upper-case extension, and a .dotx with a space in its name. GoogleTest builds a new fixture for
// every test, so files one test adds to `dir` are not seen by the next.
class TemplateFiles : public ::testing::Test {
 protected:
  // The JSON template lists "Normal" before "House Quote". The Organizer sorts by name, which is
  // why the tests expect "House Quote;Normal;" and not the order written here. `save` creates the
  // "Templates" folder on the way. "HOUSE.DOTX" serves the extension check and "my house.dotx" the
  // %20 in a URL.
  TemplateFiles() {
    doc::Document templ = with_styles({para_style("Normal", "Normal"), para_style("House", "House Quote", "Normal")});
    house = save(dir, "Templates/house.json", templ);
    std::filesystem::copy_file(brivel::test::data_path("house.dotx"), dir / "HOUSE.DOTX");
    std::filesystem::copy_file(brivel::test::data_path("house.dotx"), dir / "my house.dotx");
  }
  // The Organizer's file list for a path, or the error's display text.
  std::string organized(Session& s, const std::string& path, std::optional<std::string> data = std::nullopt) {
    // Building the parameters as a JSON value, not as text, lets paths with backslashes through
    // without escaping.
    json::Value p = json::Value::object({{"path", json::Value(path)}});
    // The key is left out when there are no bytes. Its presence changes the command's behaviour:
    // the bytes are then read in place of the file at `path`.
    if (data) p.set("data", json::Value(*data));
    auto r = s.run("styles.organizer", p);
    // Failures come back as text in the same string as the names, so one table can hold expected
    // lists and expected errors side by side.
    if (!r) return r.error().to_string();
    std::string names;
    // Every name is closed with a semicolon, which keeps the order visible and lets a search for
    // "House Quote;" match the end of a name.
    for (const json::Value& entry : *r->get("file")->get("styles")->as_array()) {
      names += entry.get("name")->string_value() + ";";
    }
    return names;
  }
  // Initialised before the constructor body runs, which writes the template files into it.
  brivel::test::TempDir dir{"brivel-templates"};
  std::string house;
};

TEST_F(TemplateFiles, OpenedByPathAndUrl) {
  // `saved` has a path and so a folder for relative names, while `fresh` has none. The test does
  // not write "in.docx"; what counts is the folder it would be in.
  Session saved = session_over(doc::Document());
  saved.path = (dir / "in.docx").string();
  Session fresh = session_over(doc::Document());
  const std::string folder = dir.path().string();
  // The list read through a plain absolute path becomes the expectation for the other ways to
  // reach the same template. The assertion after it makes sure that a list was read, so the later
  // cases can't pass by comparing two equal error texts.
  const std::string dotx_styles = organized(fresh, folder + "/HOUSE.DOTX");
  ASSERT_NE(dotx_styles.find("House Quote;"), std::string::npos) << dotx_styles;
  // The sessions are held by pointer so that the cases share the two above, which outlive the
  // table.
  struct Case {
    Session* session;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {&fresh, house, "House Quote;Normal;"},
      {&fresh, "file://" + house, "House Quote;Normal;"},
      {&fresh, "file://localhost" + house, "House Quote;Normal;"},
      {&fresh, "file://LOCALHOST" + house, "House Quote;Normal;"},
      {&fresh, "file://" + folder + "/my%20house.dotx", dotx_styles},
      // Beside the saved document; the extension compared in lower case.
      {&saved, "Templates/house.json", "House Quote;Normal;"},
      {&saved, "HOUSE.DOTX", dotx_styles},
      {&saved, "file:HOUSE.DOTX", dotx_styles},
      // A new document's relative path is the working folder's.
      {&fresh, "Templates/house.json", "Templates/house.json: No such file or directory"},
      {&fresh, "file://server" + house, "`file://server" + house + "` is not a local file"},
      {&fresh, "\\\\server\\share\\house.json", "`\\\\server\\share\\house.json` is not a local file"},
      {&fresh, "//server/share/house.json", "`//server/share/house.json` is not a local file"},
      {&fresh, "ftp://host/house.json", "`ftp://host/house.json` is not a local file"},
      // A letter and a colon are absolute: never joined, so not found.
      {&saved, "C:house.json", "C:house.json: No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(organized(*c.session, c.path), c.expected) << c.path;
}

TEST_F(TemplateFiles, HouseQuoteFromALibreOfficeTemplate) {
  // house.dotx: LibreOffice's template of a python-docx document whose
  // "House Quote" is based on Normal, bold, 13 pt (data/make_fixtures.sh).
  Session s = session_over(doc::Document());
  // The first of the two parameter sets has the relative path "HOUSE.DOTX", which is found only if
  // the session's document lies in the fixture's folder.
  s.path = (dir / "in.docx").string();
  const std::string bytes = brivel::test::read_file(brivel::test::data_path("house.dotx"));
  // base64::encode takes bytes, so the string's characters are viewed as uint8_t. The span borrows
  // from `bytes` and isn't needed after the call.
  const std::string data = base64::encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  // The same style arrives in two ways: from the file beside the document, asked for by a single
  // name in lower case, and from base64 bytes under a path that isn't there, asked for by a list.
  // The first element is spelled as std::string because both elements of the braced list need one
  // type.
  for (const std::string& p : {std::string(R"({"path": "HOUSE.DOTX", "styles": "house quote"})"),
                               R"({"path": "/elsewhere/t.dotx", "data": ")" + data + R"(", "styles": ["House Quote"]})"}) {
    // A new document for each round, or the second copy would find "House Quote" in place and
    // report it as replaced. The session's path has to outlast this call, since the first round
    // resolves a relative name after it.
    s.set_document(doc::Document());
    EXPECT_EQ(outcome(s, "styles.copyFrom", p), R"({"added":["House Quote"],"replaced":[],"skipped":[]})") << p;
    const doc::Style* quote = named(s.doc, "House Quote");
    ASSERT_NE(quote, nullptr);
    EXPECT_FALSE(quote->builtin);
    EXPECT_EQ(quote->based_on, "Normal");
    EXPECT_EQ(quote->chr.bold, true);
    EXPECT_EQ(quote->chr.size, 13.0f);
    // Its parent is the document's own Normal: not copied, not changed.
    EXPECT_EQ(*s.doc.styles->get("Normal"), *doc::Document().styles->get("Normal"));
  }
}

TEST_F(TemplateFiles, WhatIsNotATemplate) {
  // The bytes encoded below are those of a good JSON template. A case that passes them and is
  // still refused is therefore refused for its path, not for its content.
  Session s = session_over(doc::Document());
  const std::string bytes = brivel::test::read_file(house);
  const std::string data = base64::encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  const std::string folder = dir.path().string();
  struct Case {
    std::string path;
    std::optional<std::string> data;
    std::string expected;
  };
  // The reader is picked by the extension of the last path component. ".dotx" is a name with a
  // leading dot and no extension, "a.dotx/.." ends in "..", and the dot in "a.b/notes" belongs to
  // the folder. "notes.txt" doesn't exist, yet the error is about its kind, so the name is judged
  // before the file is opened. Passing "data" doesn't lift the rule on local paths, as
  // "//host/x.json" shows.
  const Case cases[] = {
      {folder + "/notes.txt", std::nullopt, "bad parameters: `" + folder + "/notes.txt` is not a document or template with styles"},
      {"notes.TXT", data, "bad parameters: `notes.TXT` is not a document or template with styles"},
      {"notes.text", data, "bad parameters: `notes.text` is not a document or template with styles"},
      {"notes", data, "bad parameters: `notes` is not a document or template with styles"},
      {"notes.", data, "bad parameters: `notes.` is not a document or template with styles"},
      {".dotx", data, "bad parameters: `.dotx` is not a document or template with styles"},
      {"a.dotx/..", data, "bad parameters: `a.dotx/..` is not a document or template with styles"},
      {"file:///srv/notes.txt", data, "bad parameters: `file:///srv/notes.txt` is not a document or template with styles"},
      {"a.b/notes", data, "bad parameters: `a.b/notes` is not a document or template with styles"},
      // With "data" the path only names the bytes (and picks the reader).
      {"/nowhere/t.json", data, "House Quote;Normal;"},
      {"x.json", "not base64!", "bad parameters: bad base64"},
      {"//host/x.json", data, "`//host/x.json` is not a local file"},
      {folder + "/missing.dotx", std::nullopt, folder + "/missing.dotx: No such file or directory"},
      {folder, std::nullopt, "bad parameters: `" + folder + "` is not a document or template with styles"},
      {std::string(32769, 'a'), data, "bad parameters: `path` is too long"},
  };
  // The path in the failure message is cut to 80 bytes because one case is 32769 bytes long.
  for (const Case& c : cases) EXPECT_EQ(organized(s, c.path, c.data), c.expected) << c.path.substr(0, 80);
  // 32768 bytes are looked at (and not found).
  const std::string longest = "/" + std::string(32762, 'a') + ".json";
  // One slash, 32762 letters and the five bytes of ".json" make 32768, the longest length
  // accepted; the table above has the first one refused, 32769.
  ASSERT_EQ(longest.size(), 32768u);
  // Only the command's own wording is ruled out. The file system has its own limits on names, and
  // the text of its error is left open.
  EXPECT_EQ(organized(s, longest).find("is too long"), std::string::npos);
}

TEST_F(TemplateFiles, TheAttachedTemplateReachesNoFurtherThanATypedPath) {
  // A document naming a pipe as its template: refused without waiting for
  // a writer, as the user's own paths are.
  const std::string fifo = (dir / "pipe.dotx").string();
  // Opening a pipe for reading normally blocks until someone opens it for writing, and no one does
  // here, so a plain open would hang the test. The ".dotx" name gets it past the check on the
  // extension.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Session s = session_over(doc::Document());
  s.doc.settings.attached_template = fifo;
  // With no `path` in the parameters the command falls back to the document's attached template,
  // which is the route under test.
  auto r = s.run("tools.updateStyles", json::Value::object());
  ASSERT_FALSE(r);
  // The kind is Failed and not a parameter error: the caller gave nothing wrong, the file named by
  // the document couldn't be used.
  EXPECT_EQ(r.error().kind(), CmdError::Kind::Failed);
  EXPECT_NE(r.error().message().find("pipe.dotx"), std::string::npos) << r.error().message();

  // Confined to a folder (as the MCP server is), a document's template
  // outside it is refused like any other path outside it, and one inside
  // is opened.
  brivel::test::TempDir outside{"brivel-outside"};
  const std::string stranger = save(outside, "stranger.json", with_styles({para_style("Secret", "Secret")}));
  Session confined = session_over(doc::Document());
  // The limit is the fixture's folder, and the second argument is the name under which error
  // messages mention it. The session's path is set inside that folder so that relative templates
  // start from there.
  confined.files = io::FileAccess::beneath(dir.path(), "the test folder");
  confined.path = (dir / "in.docx").string();
  // Two ways out of the folder: an absolute path, and a relative one that climbs with ".." into
  // the other temporary folder next to this one. The second has to be caught after it is joined to
  // the document's folder, as its text alone looks like an ordinary relative path.
  for (const std::string& path : {stranger, std::string("../") + outside.path().filename().string() + "/stranger.json"}) {
    confined.doc.settings.attached_template = path;
    auto refused = confined.run("tools.updateStyles", json::Value::object());
    ASSERT_FALSE(refused) << path;
    EXPECT_NE(refused.error().message().find("the test folder"), std::string::npos) << refused.error().message();
    // A refusal must also leave the sheet alone, so none of the stranger's styles may have
    // arrived.
    EXPECT_EQ(named(confined.doc, "Secret"), nullptr);
  }
  // The counterpart to the refusals: the same session and the same command succeed once the
  // template lies inside. "Normal" is reported as replaced because a new document already has one.
  confined.doc.settings.attached_template = "Templates/house.json";
  EXPECT_EQ(run_ok(confined, "tools.updateStyles").to_compact(),
            R"({"added":["House Quote"],"replaced":["Normal"],"skipped":[]})");
}

// ------------------------------------------------------------ template state

TEST_F(TemplateFiles, AttachDetachAndTheLinkFlag) {
  // All steps run on this one session, so every expectation builds on the state left by the steps
  // before it, and a step can't be moved or removed alone.
  Session s = session_over(doc::Document());
  // (command, parameters, result)
  const std::vector<std::array<std::string, 3>> steps = {
      {"tools.templates", R"({"x": 1})", R"({"linkStyles":false,"template":null})"},
      {"tools.attachTemplate", R"({"path": "  house.dotx \n", "linkStyles": "yes"})",
       R"({"linkStyles":false,"template":"house.dotx"})"},
      {"tools.templates", "[]", R"({"linkStyles":false,"template":"house.dotx"})"},
      {"tools.linkStyles", "{}", R"({"linkStyles":true,"template":"house.dotx"})"},
      {"tools.linkStyles", R"({"value": "false"})", R"({"linkStyles":false,"template":"house.dotx"})"},
      {"tools.linkStyles", R"({"value": true})", R"({"linkStyles":true,"template":"house.dotx"})"},
      {"tools.linkStyles", R"({"value": true})", R"({"linkStyles":true,"template":"house.dotx"})"},
      {"tools.linkStyles", "7", R"({"linkStyles":false,"template":"house.dotx"})"},
      // Not checked for existence unless updating.
      {"tools.attachTemplate", R"({"path": "/nowhere/b.dotx", "linkStyles": true})",
       R"({"linkStyles":true,"template":"/nowhere/b.dotx"})"},
      {"tools.detachTemplate", "{}", R"({"linkStyles":false,"template":null})"},
      {"tools.attachTemplate", R"({"path": ")" + house + R"(", "update": true})",
       R"({"linkStyles":false,"template":")" + house +
           R"(","updated":{"added":["House Quote"],"replaced":["Normal"],"skipped":[]}})"},
      {"tools.attachTemplate", R"({})", "bad parameters: `path` (string) is required"},
      {"tools.attachTemplate", R"({"path": 3})", "bad parameters: `path` (string) is required"},
      {"tools.attachTemplate", R"({"path": " \t "})", "bad parameters: `path` is empty"},
      {"tools.attachTemplate", R"({"path": ")" + std::string(32769, 'a') + R"("})",
       "bad parameters: `path` is too long"},
      // A failing update takes the attachment back with it.
      {"tools.attachTemplate", R"({"path": "/nowhere/c.dotx", "update": true, "linkStyles": true})",
       "/nowhere/c.dotx: No such file or directory"},
      {"tools.templates", "{}", R"({"linkStyles":false,"template":")" + house + R"("})"},
      {"tools.attachTemplate", R"({"path": "c.json", "update": true, "data": "%%"})", "bad parameters: bad base64"},
      {"tools.detachTemplate", "{}", R"({"linkStyles":false,"template":null})"},
      {"tools.updateStyles", "{}", "bad parameters: no template is attached; give `path`"},
  };
  // Results and errors are compared as text. In the table, linkStyles without a usable `value`
  // flips the flag: "{}" takes it from false to true, and the bare 7 later takes it from true to
  // false, whereas an explicit true leaves true as it is. A `linkStyles` that isn't a bool, such
  // as "yes", counts as absent when attaching.
  for (const auto& [id, p, expected] : steps) EXPECT_EQ(outcome(s, id, p), expected) << id << " " << p;
  // The state is the document's: saved with it, undone with it.
  run_ok(s, "tools.attachTemplate", R"({"path": "t.dotx", "linkStyles": true})");
  // "t.dotx" doesn't exist and needn't: without `update` the path is stored and not opened.
  EXPECT_EQ(s.doc.settings.attached_template, "t.dotx");
  // The table ends with nothing attached, so one undo has to lead back to an empty setting. That
  // shows the attachment and its flag to be a single step.
  ASSERT_TRUE(s.undo());
  EXPECT_FALSE(s.doc.settings.attached_template);
}

// ------------------------------------------------------------ copying styles

// A document with a "Normal" under another id, two lists of its own and a
// custom style "Office memo" under the id "Memo".
doc::Document target_document() {
  // Starts from a new document, whose sheet already holds built-in styles such as "Normal",
  // "Quote", "Title" and "Heading1".
  doc::Document d;
  doc::StyleSheet& sheet = d.styles.make_mut();
  // The id and the references to it change together, so styles based on "Normal" still find their
  // parent under "Standard". With the id gone but the display name kept, a copy can link up to
  // this style only by its name.
  for (doc::Style& s : sheet.styles) {
    if (s.id == "Normal") s.id = "Standard";
    if (s.based_on == "Normal") s.based_on = "Standard";
  }
  // The ids "Memo" and "Fancy" also occur in the template, but there with the names "Memo" and
  // "Fancy". The names differ, so a copy must be added and not replace these, and needs another id
  // to do so.
  sheet.styles.push_back(para_style("Memo", "Office memo", "Standard"));
  sheet.styles.push_back(para_style("Fancy", "Other fancy"));
  // Two lists of the document's own occupy list ids, so an imported list that kept its ids or
  // overwrote one would show.
  d.numbering.add_list(doc::ListKind{doc::ListKind::Bullet});
  d.numbering.add_list(doc::ListKind{doc::ListKind::Number});
  return d;
}

// Builds a template in which nearly every style stands for one rule of copying: replaced
// built-ins, a mutual and a one-way link, a kind clash, a chain of parents listed out of order,
// shared, broken and absent lists, and a style based on itself. The sheet order matters because
// reports follow it, and so a style added in the middle changes the expected texts of several
// tests.
doc::Document house_template() {
  doc::Style quote = para_style("Quote", "Quote", "Normal");
  quote.chr.bold = true;
  quote.next = "Normal";
  doc::Style title = para_style("Title", "Title", "Normal");
  title.chr.size = 30.0f;
  title.builtin = false;
  doc::Style step_a = para_style("StepA", "Step A", "Normal");
  // List 5, level 1. "Step B" points to the same list at level 2, so copying both must import the
  // list once and keep the two levels apart.
  step_a.para.numbering = doc::NumRef{5, 1};
  doc::Style step_b = para_style("StepB", "Step B");
  step_b.para.numbering = doc::NumRef{5, 2};
  doc::Style lost = para_style("Lost", "Lost list");
  // List 6 exists in the template, but its abstract list 99 does not, so there is nothing that
  // could be imported for it.
  lost.para.numbering = doc::NumRef{6, 0};
  doc::Style none = para_style("NoList", "No list");
  // Number 0 refers to no entry in the template's lists, and the test below expects the reference
  // to come through unchanged, level included.
  none.para.numbering = doc::NumRef{0, 3};
  doc::Style self = para_style("Self", "Self", "Self");
  self.next = "Self";
  doc::Document t = with_styles({
      para_style("Normal", "Normal"),
      quote,
      title,
      para_style("Fancy", "Fancy", std::nullopt, "FancyChar"),
      style(doc::StyleKind::Character, "FancyChar", "Fancy Char", std::nullopt, "Fancy"),
      para_style("Plain", "Plain", std::nullopt, "PlainChar"),
      style(doc::StyleKind::Character, "PlainChar", "Plain Char"),
      style(doc::StyleKind::Character, "Heading1", "heading 1"),
      para_style("Memo", "Memo"),
      para_style("Parent", "Parent", "Grand"),
      para_style("Grand", "Grand"),
      para_style("Child", "Child", "Parent"),
      step_a,
      step_b,
      lost,
      none,
      self,
  });
  // The abstract list has id 7 and the num that uses it id 5, so mixing up the two kinds of id
  // can't go unnoticed.
  doc::AbstractNum abstract;
  abstract.id = 7;
  abstract.name = "Steps";
  abstract.levels = doc::levels_for(doc::ListKind{doc::ListKind::Number});
  // Three fates for a level's style: "StepA" is copied along, "Normal" is an id the target
  // document doesn't use, and "Gone" is in neither sheet.
  abstract.levels[0].style = "StepA";
  abstract.levels[1].style = "Normal";
  abstract.levels[2].style = "Gone";
  t.numbering.abstracts.push_back(abstract);
  doc::Num num;
  num.id = 5;
  num.abstract_id = 7;
  // Level 0 starts counting at 4. The override belongs to the num, not to the abstract list, so it
  // is lost unless both are copied.
  num.start_overrides = {{0, 4}};
  t.numbering.nums.push_back(num);
  // A num whose abstract list is missing.
  t.numbering.nums.push_back(doc::Num{6, 99, {}, {}});
  return t;
}

class CopyStyles : public ::testing::Test {
 protected:
  // Saves the template to disk once and opens a session over the target document. Going through a
  // file means the template also has to survive being written and read as JSON.
  CopyStyles() : templ_path(save(dir, "house.json", house_template())), s(session_over(target_document())) {}
  std::string copy(std::string_view styles) {
    // `styles` is pasted in as raw JSON, so a test can pass a string, a list, null or an object.
    // The path goes through json_text, which quotes and escapes it.
    return outcome(s, "styles.copyFrom", R"({"path": )" + json_text(templ_path) + R"(, "styles": )" + std::string(styles) + "}");
  }
  // Must stay declared before `templ_path`: members are initialised in the order of declaration,
  // and the initialiser of `templ_path` already writes into this folder.
  brivel::test::TempDir dir{"brivel-copy"};
  std::string templ_path;
  Session s;
};

TEST_F(CopyStyles, ReportsByCase) {
  struct Case {
    const char* styles;
    const char* report;
  };
  // Each from a fresh document.
  const Case cases[] = {
      // The document has a "Normal": only Quote comes, replacing the built-in one.
      {R"("quote")", R"({"added":[],"replaced":["Quote"],"skipped":[]})"},
      // A mutual link brings the partner; the template's order is kept.
      {R"(["Fancy Char"])", R"({"added":["Fancy","Fancy Char"],"replaced":[],"skipped":[]})"},
      {R"(["Plain"])", R"({"added":["Plain"],"replaced":[],"skipped":[]})"},
      // A character style meeting a paragraph style of that name.
      {R"(["Heading1"])", R"({"added":[],"replaced":[],"skipped":["heading 1"]})"},
      // Parents the document lacks come along, the requested last in the work.
      {R"(["Child"])", R"({"added":["Parent","Grand","Child"],"replaced":[],"skipped":[]})"},
      {R"(["Child", "Child", 3, "Grand"])", R"({"added":["Parent","Grand","Child"],"replaced":[],"skipped":[]})"},
      {R"(["Memo"])", R"({"added":["Memo"],"replaced":[],"skipped":[]})"},
      {R"(["Step B", "Step A"])", R"({"added":["Step A","Step B"],"replaced":[],"skipped":[]})"},
      // Errors.
      {R"(["Quote", "Nope"])", "bad parameters: `@` has no style `Nope`"},
      {R"([])", "bad parameters: `styles` is empty"},
      {R"([1, null])", "bad parameters: `styles` is empty"},
      {R"({"a": "Quote"})", "bad parameters: `styles` (list of style names) is required"},
      {"null", "bad parameters: `styles` (list of style names) is required"},
  };
  // For "Child" the chain runs from Child to Parent to Grand, and the report lists them as Parent,
  // Grand, Child, the order of the template's sheet. Repeated names and entries that aren't
  // strings are dropped, so [1, null] ends up as an empty list. One unknown name fails the whole
  // request, even next to a good one.
  for (const Case& c : cases) {
    // Without a new document, a style added by one case would be reported as replaced in the next.
    s = session_over(target_document());
    std::string expected = c.report;
    // The template's path is known only at run time, so the table has "@" in its place.
    if (const size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, templ_path);
    EXPECT_EQ(copy(c.styles), expected) << c.styles;
  }
  s = session_over(target_document());
  EXPECT_EQ(outcome(s, "styles.copyFrom", R"({"styles": ["Quote"]})"), "bad parameters: `path` (string) is required");
  EXPECT_EQ(outcome(s, "styles.copyFrom", R"({"path": "x.json"})"),
            "bad parameters: `styles` (list of style names) is required");
}

TEST_F(CopyStyles, QuoteBasedOnTheDocumentsNormalStaysBuiltIn) {
  // Taken by value, because the copy below overwrites the style in the sheet.
  const doc::Style before = *s.doc.styles->get("Quote");
  const size_t count = s.doc.styles->styles.size();
  EXPECT_EQ(copy(R"(["Quote"])"), R"({"added":[],"replaced":["Quote"],"skipped":[]})");
  const doc::Style& quote = *s.doc.styles->get("Quote");
  // An unchanged count shows that the style was overwritten where it stood and that the template's
  // "Normal" was not brought along.
  EXPECT_EQ(s.doc.styles->styles.size(), count);
  EXPECT_EQ(&quote - s.doc.styles->styles.data(), s.doc.styles->get("Quote") - s.doc.styles->styles.data());
  EXPECT_TRUE(before.builtin);
  EXPECT_TRUE(quote.builtin);
  EXPECT_EQ(quote.chr.bold, true);
  // Whatever the id of the document's "Normal".
  EXPECT_EQ(quote.based_on, "Standard");
  // `next` is translated like the parent: the template's id "Normal" leads to its display name,
  // and that name to the document's style, whose id is "Standard".
  EXPECT_EQ(quote.next, "Standard");
  EXPECT_EQ(s.doc.styles->get("Normal"), nullptr);
  // A built-in replaced by a template's custom style stays built in.
  EXPECT_EQ(copy(R"(["Title"])"), R"({"added":[],"replaced":["Title"],"skipped":[]})");
  // The template marks "Title" as custom, yet the flag stays that of the document's style, while
  // the size of 30 and the parent come from the template.
  EXPECT_TRUE(s.doc.styles->get("Title")->builtin);
  EXPECT_EQ(s.doc.styles->get("Title")->chr.size, 30.0f);
  EXPECT_EQ(s.doc.styles->get("Title")->based_on, "Standard");
}

TEST_F(CopyStyles, LinksKindClashesAndIdClashes) {
  EXPECT_EQ(copy(R"(["Fancy"])"), R"({"added":["Fancy","Fancy Char"],"replaced":[],"skipped":[]})");
  // "Fancy" is the id of the document's "Other fancy": the copy gets a fresh id.
  const doc::Style* fancy = named(s.doc, "Fancy");
  const doc::Style* fancy_char = named(s.doc, "Fancy Char");
  // Both pointers lead into the sheet's vector, so they are checked before the next copy, which
  // may move its elements. Later checks look the styles up again.
  ASSERT_TRUE(fancy && fancy_char);
  EXPECT_EQ(fancy->id, "Fancy1");
  EXPECT_EQ(fancy_char->id, "FancyChar");
  EXPECT_EQ(fancy->linked, "FancyChar");
  // Links have to be rewritten after the new ids are settled. The partner still said "Fancy" in
  // the template, and unchanged it would now point to the document's unrelated "Other fancy".
  EXPECT_EQ(fancy_char->linked, "Fancy1");
  EXPECT_EQ(named(s.doc, "Other fancy")->id, "Fancy");
  EXPECT_FALSE(named(s.doc, "Other fancy")->linked);
  // A one-way link is dropped, and its target stays behind.
  EXPECT_EQ(copy(R"(["Plain"])"), R"({"added":["Plain"],"replaced":[],"skipped":[]})");
  EXPECT_FALSE(named(s.doc, "Plain")->linked);
  EXPECT_EQ(named(s.doc, "Plain Char"), nullptr);
  // A kind clash leaves the document's style untouched.
  const doc::Style heading = *s.doc.styles->get("Heading1");
  EXPECT_EQ(copy(R"(["heading 1"])"), R"({"added":[],"replaced":[],"skipped":["heading 1"]})");
  EXPECT_EQ(*s.doc.styles->get("Heading1"), heading);
  // "Memo" is the id of "Office memo": added as "Memo1", a number appended.
  EXPECT_EQ(copy(R"(["Memo"])"), R"({"added":["Memo"],"replaced":[],"skipped":[]})");
  EXPECT_EQ(named(s.doc, "Memo")->id, "Memo1");
  EXPECT_EQ(named(s.doc, "Office memo")->id, "Memo");
  // Copied again: replaced in place, same id.
  EXPECT_EQ(copy(R"(["memo"])"), R"({"added":[],"replaced":["Memo"],"skipped":[]})");
  // The second copy finds its target by name, ignoring case, and keeps that style's id. Had it
  // looked at ids, it would have hit "Office memo" or made a "Memo2".
  EXPECT_EQ(named(s.doc, "Memo")->id, "Memo1");
  // A style based on itself loses its parent but keeps "next".
  EXPECT_EQ(copy(R"(["Self"])"), R"({"added":["Self"],"replaced":[],"skipped":[]})");
  EXPECT_FALSE(named(s.doc, "Self")->based_on);
  EXPECT_EQ(named(s.doc, "Self")->next, "Self");
  // Parents follow.
  EXPECT_EQ(copy(R"(["Child"])"), R"({"added":["Parent","Grand","Child"],"replaced":[],"skipped":[]})");
  EXPECT_EQ(named(s.doc, "Child")->based_on, "Parent");
  EXPECT_EQ(named(s.doc, "Parent")->based_on, "Grand");
  EXPECT_FALSE(named(s.doc, "Grand")->based_on);
}

TEST_F(CopyStyles, OneListImportedForTwoStyles) {
  const doc::Numbering before = s.doc.numbering;
  // The highest ids are worked out from the document, so the expectations below don't depend on
  // how add_list hands out numbers.
  uint32_t high_abstract = 0, high_num = 0;
  for (const doc::AbstractNum& a : before.abstracts) high_abstract = std::max(high_abstract, a.id);
  for (const doc::Num& n : before.nums) high_num = std::max(high_num, n.id);
  EXPECT_EQ(copy(R"(["Step A", "Step B", "Lost list", "No list"])"),
            R"({"added":["Step A","Step B","Lost list","No list"],"replaced":[],"skipped":[]})");
  // Four styles with three different list references lead to one new list: 5 is imported once for
  // two styles, 6 is broken and 0 needs none.
  ASSERT_EQ(s.doc.numbering.abstracts.size(), before.abstracts.size() + 1);
  ASSERT_EQ(s.doc.numbering.nums.size(), before.nums.size() + 1);
  const doc::AbstractNum& abstract = s.doc.numbering.abstracts.back();
  const doc::Num& num = s.doc.numbering.nums.back();
  EXPECT_EQ(abstract.id, high_abstract + 1);
  EXPECT_EQ(num.id, high_num + 1);
  // The num has to follow its abstract list to the new id; the template's 7 would mean nothing
  // here or, worse, another list.
  EXPECT_EQ(num.abstract_id, abstract.id);
  EXPECT_EQ(abstract.name, "Steps");
  EXPECT_EQ(num.start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 4}}));
  // Level styles: a copied style by its new id; "Normal" is no id here
  // ("Standard" is), so it goes, as does one the document lacks.
  EXPECT_EQ(abstract.levels[0].style, "StepA");
  EXPECT_FALSE(abstract.levels[1].style);
  EXPECT_FALSE(abstract.levels[2].style);
  EXPECT_EQ(named(s.doc, "Step A")->para.numbering, (doc::NumRef{num.id, 1}));
  EXPECT_EQ(named(s.doc, "Step B")->para.numbering, (doc::NumRef{num.id, 2}));
  // A num without its abstract list is not imported; num 0 is kept as it is.
  EXPECT_FALSE(named(s.doc, "Lost list")->para.numbering);
  EXPECT_EQ(named(s.doc, "No list")->para.numbering, (doc::NumRef{0, 3}));
  // The document's own lists are untouched, and a second copy imports anew.
  for (size_t k = 0; k < before.nums.size(); ++k) EXPECT_EQ(s.doc.numbering.nums[k], before.nums[k]);
  EXPECT_EQ(copy(R"(["Step B"])"), R"({"added":[],"replaced":["Step B"],"skipped":[]})");
  // The expected id is computed again from high_num, since the references `abstract` and `num` may
  // dangle once a further list has been appended. The new num is high_num + 2, as the first copy
  // took high_num + 1.
  EXPECT_EQ(s.doc.numbering.nums.back().id, high_num + 2);
  EXPECT_EQ(named(s.doc, "Step B")->para.numbering, (doc::NumRef{high_num + 2, 2}));
}

TEST_F(CopyStyles, ListIdsAtTheLimitAreNotImported) {
  // The next id after UINT32_MAX would wrap to 0, a number that stands for no list of the
  // document. The style is still added, but without its numbering, and no list is appended.
  s.doc.numbering.nums.push_back(doc::Num{UINT32_MAX, 0, {}, {}});
  EXPECT_EQ(copy(R"(["Step A"])"), R"({"added":["Step A"],"replaced":[],"skipped":[]})");
  EXPECT_FALSE(named(s.doc, "Step A")->para.numbering);
  EXPECT_EQ(s.doc.numbering.nums.back().id, UINT32_MAX);
  // An empty numbering starts at abstract 0 and num 1.
  s = session_over(target_document());
  // Both vectors are cleared as well, so that the case holds whatever a newly made Numbering
  // contains.
  s.doc.numbering = doc::Numbering();
  s.doc.numbering.abstracts.clear();
  s.doc.numbering.nums.clear();
  EXPECT_EQ(copy(R"(["Step A"])"), R"({"added":["Step A"],"replaced":[],"skipped":[]})");
  ASSERT_EQ(s.doc.numbering.nums.size(), 1u);
  EXPECT_EQ(s.doc.numbering.abstracts[0].id, 0u);
  // Nums begin at 1 because a reference to num 0 is passed through as it is and can't name an
  // imported list.
  EXPECT_EQ(s.doc.numbering.nums[0].id, 1u);
}

TEST_F(CopyStyles, UpdateTakesTheDefaultsAndEveryStyle) {
  // Changes three sheet-wide settings of the template. Two of them, the default size and spacing,
  // must reach the document, while default_para_present must keep the document's own value.
  doc::Document templ = house_template();
  templ.styles.make_mut().default_chr.size = 13.0f;
  templ.styles.make_mut().default_para.space_after = 6.0f;
  templ.styles.make_mut().default_para_present = false;
  const std::string path = save(dir, "update.json", templ);
  const bool present = s.doc.styles->default_para_present;
  // The report accounts for all 17 styles of the template: 13 added, 3 replaced and 1 skipped,
  // "heading 1", which is a character style here and a paragraph style in the document. "Plain
  // Char" arrives this time, as everything is copied and not just what was asked for.
  const std::string report = outcome(s, "tools.updateStyles", R"({"path": )" + json_text(path) + "}");
  EXPECT_EQ(report,
            R"({"added":["Fancy","Fancy Char","Plain","Plain Char","Memo","Parent","Grand","Child","Step A","Step B","Lost list","No list","Self"],)"
            R"("replaced":["Normal","Quote","Title"],"skipped":["heading 1"]})");
  EXPECT_EQ(s.doc.styles->default_chr.size, 13.0f);
  EXPECT_EQ(s.doc.styles->default_para.space_after, 6.0f);
  EXPECT_EQ(s.doc.styles->default_para_present, present);
  // The template's "Normal" meets the document's: replaced, keeping its id.
  EXPECT_EQ(named(s.doc, "Normal")->id, "Standard");
  // Undone as one step.
  ASSERT_TRUE(s.undo());
  // target_document builds the same sheet on every call, so a new one serves as the state before
  // the update. The comparison covers the defaults as well as the styles.
  EXPECT_EQ(*s.doc.styles, *target_document().styles);
}

// ------------------------------------------------------------ renaming

TEST(RenameStyle, NamesAndMessages) {
  // The cases share one session and run in order: the second finds "Memo" by the name the first
  // gave it, and the third meets that name as taken.
  Session s = session_over(target_document());
  // 253 characters that take 506 bytes in UTF-8, so a limit counted in bytes would refuse them.
  std::string accented;
  for (int k = 0; k < 253; ++k) accented += "\xC3\xA9";
  struct Case {
    std::string params;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"style": "Memo", "name": "  Memo for the office  "})", R"({"id":"Memo","name":"Memo for the office"})"},
      // Its own name in capitals: allowed.
      {R"({"style": "memo for the office", "name": "MEMO FOR THE OFFICE"})", R"({"id":"Memo","name":"MEMO FOR THE OFFICE"})"},
      // Another style's name, in any ASCII case.
      {R"({"style": "Fancy", "name": "memo for the office"})", "a style named `memo for the office` already exists"},
      {R"({"style": "Fancy", "name": " Heading 1 "})", "a style named `Heading 1` already exists"},
      {R"({"style": "Heading1", "name": "Chapter"})", "`Heading 1` is a built-in style and can't be renamed"},
      {R"({"style": "heading 1", "name": "Chapter"})", "`Heading 1` is a built-in style and can't be renamed"},
      {R"({"style": "Nope", "name": "Chapter"})", "bad parameters: no style `Nope`"},
      {R"({"style": "Fancy", "name": " \t "})", "bad parameters: a style name has 1 to 253 characters"},
      {R"({"style": "Fancy", "name": ")" + std::string(254, 'y') + R"("})",
       "bad parameters: a style name has 1 to 253 characters"},
      // 253 characters of two bytes each are 253 characters.
      {R"({"style": "Fancy", "name": ")" + accented + R"("})", R"({"id":"Fancy","name":")" + accented + R"("})"},
      {R"({"style": "Fancy", "name": ")" + accented + R"(x"})", "bad parameters: a style name has 1 to 253 characters"},
      {R"({"name": "x"})", "bad parameters: `style` (string) is required"},
      {R"({"style": "Fancy", "name": 3})", "bad parameters: `name` (string) is required"},
  };
  // A style can be addressed by id or by name in any ASCII case. The later cases can go on using
  // "Fancy" after its name has changed, because renaming leaves the id alone. Names are trimmed
  // before they are compared, so " Heading 1 " collides with "Heading 1".
  for (const Case& c : cases) EXPECT_EQ(outcome(s, "styles.rename", c.params), c.expected) << c.params;
  // The capitals from the second case are still there, so the failed attempts after it have left
  // no trace.
  EXPECT_EQ(s.doc.styles->get("Memo")->name, "MEMO FOR THE OFFICE");
  EXPECT_EQ(s.doc.styles->get("Heading1")->name, "Heading 1");
}

TEST(Organizer, BothListsByLowerCasedName) {
  // "Alpha" and "alpha" are equal once lowered, and A2 comes out before A1 as in the sheet, so the
  // id doesn't decide. "Été" ends up after "Zed" because its first UTF-8 byte, 0xC3, is greater
  // than the letter z.
  Session s = session_over(with_styles({
      para_style("b", "beta"),
      style(doc::StyleKind::Character, "A2", "Alpha"),
      style(doc::StyleKind::Table, "A1", "alpha"),
      style(doc::StyleKind::Numbering, "E", "\xC3\x89t\xC3\xA9"),
      para_style("z", "Zed"),
  }));
  // Marks "beta" as built in, as the helper has no argument for it, so that the output shows both
  // values of the flag.
  s.doc.styles.make_mut().styles[0].builtin = true;
  // A `path` that isn't a string counts as not given: the result has the document's list and no
  // "file" entry, and there is no error.
  EXPECT_EQ(outcome(s, "styles.organizer", R"({"path": 5})"),
            R"({"document":[{"builtIn":false,"id":"A2","name":"Alpha","type":"character"},)"
            R"({"builtIn":false,"id":"A1","name":"alpha","type":"table"},)"
            R"({"builtIn":true,"id":"b","name":"beta","type":"paragraph"},)"
            R"({"builtIn":false,"id":"z","name":"Zed","type":"paragraph"},)"
            R"({"builtIn":false,"id":"E","name":"Été","type":"numbering"}]})");
}

}  // namespace
}  // namespace brivel::engine::templates_test
