// Editing commands from the command line, as a user runs them: copy and
// paste with undo, the Font group and the paragraph commands, with what an
// independent reader (python-docx) makes of the saved files.

#include "cli.h"
#include "cli_support.h"
#include "json/reader.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace brivel::cli {
namespace {

namespace fs = std::filesystem;

using support::call;
using support::lines_of;
using support::python_docx;
using support::Result;

// Tests below address blocks by zero-based index and by literal text, and expect exact offsets,
// outline levels and sort results, so an edit to handbook.json can break expectations far from the
// text that changed.
std::string handbook() { return std::string(BRIVEL_EXAMPLES) + "/handbook.json"; }

fs::path work_dir() { return support::work_dir("editing"); }

// Both sides of a comparison have to go through this, because the top-level "core" member is
// erased, not normalised: a stripped document would never equal one that still has it.
json::Value without_core(const std::string& path) {
  json::Value v = json::parse(brivel::test::read_file(path)).value();
  v.as_object()->erase("core");
  return v;
}

TEST(CliEditing, CopyPasteListAndUndoGiveThePlainSaveBack) {
  const fs::path dir = work_dir();
  const std::string edited = (dir / "c1.json").string();
  const std::string plain = (dir / "c0.json").string();
  // The commands run in order on one open document, so the undo acts on the paste, and the save
  // sees what is left after it.
  Result r = call({"run", "--file", handbook(), "--cmd", R"(select.text={"text":"Clean as you go."})", "--cmd",
                   "edit.copy", "--cmd", "caret.docEnd", "--cmd", "edit.paste", "--cmd", "edit.clipboardItems", "--cmd",
                   "edit.undo", "--print", "--save", edited});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  // Printing gives one line for each command, so out[i] belongs to the i-th --cmd counted from 0.
  // The count is asserted first because the indexing below would otherwise run past the end.
  ASSERT_EQ(out.size(), 6u) << r.out;
  EXPECT_EQ(out[1], R"(edit.copy: {"text":"Clean as you go."})");
  // Anchor and focus are equal, so the paste leaves a bare caret and no selection. It stands in
  // block 21, the handbook's last, behind the pasted text.
  EXPECT_EQ(out[3], R"(edit.paste: {"anchor":{"off":121,"path":[21],"story":"body"},)"
                    R"("focus":{"off":121,"path":[21],"story":"body"}})");
  EXPECT_EQ(out[4], R"(edit.clipboardItems: [{"chars":16,"index":0,"objects":0,"preview":"Clean as you go."}])");
  // A convert runs no editing commands, which makes its output the baseline for a document whose
  // one change was undone.
  ASSERT_EQ(call({"convert", handbook(), plain}).code, 0);
  // Whole documents are compared, not their text, so formatting or an extra block left behind by
  // the undo would fail here too.
  EXPECT_EQ(without_core(edited), without_core(plain));

  // No command places the caret first, and the text lands at the start of the document. The CR LF
  // pair becomes a single line break, so "a" gets its own line and "b" runs straight into the
  // title. The upper-case "PLAIN" is accepted as well.
  Result special = call({"run", "--file", handbook(), "--cmd", R"(edit.pasteSpecial={"as":"PLAIN","text":"a\r\nb"})",
                         "--cmd", "document.text", "--print"});
  ASSERT_EQ(special.code, 0) << special.err;
  EXPECT_NE(special.out.find(R"(document.text: {"text":"a\nbThe Open Studio Handbook\n)"), std::string::npos)
      << special.out;
  fs::remove_all(dir);
}

TEST(CliEditing, FontGroupOnASelectionAsPythonDocxReadsIt) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "fmt.docx").string();
  // format.state comes before format.highlight, so its reply cannot show the highlight; that is
  // checked through the saved file alone.
  Result r = call({"run", "--file", handbook(), "--cmd", R"(select.text={"text":"Every Thursday evening"})", "--cmd",
                   "format.bold", "--cmd", R"(format.size={"size":11.3})", "--cmd",
                   R"(format.changeCase={"mode":"upper"})", "--cmd", "format.state", "--cmd",
                   R"(format.highlight={"color":"Gray 50"})", "--print", "--save", saved});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 6u) << r.out;
  EXPECT_NE(out[4].find(R"("bold":true)"), std::string::npos) << out[4];
  // Sizes are kept in half points: 11.3 is 22.6 half points, which rounds to 23 and reads back as
  // 11.5.
  EXPECT_NE(out[4].find(R"("size":11.5)"), std::string::npos) << out[4];

  // The script looks for the stored characters "THURSDAY", so the case change must rewrite the
  // text; an all-caps attribute over the old letters would print nothing. One expected line also
  // means the whole selection is still a single run.
  const auto read = python_docx(
      "import docx,sys\n"
      "for p in docx.Document(sys.argv[1]).paragraphs:\n"
      "  for r in p.runs:\n"
      "    if \"THURSDAY\" in r.text: print(r.text, r.bold, r.font.size.pt, r.font.highlight_color)\n",
      saved);
  // The directory goes before the skip below, which returns from the test; the reader is done with
  // the file by then.
  fs::remove_all(dir);
  if (!read) GTEST_SKIP() << "needs python3-docx (Debian's /usr/bin/python3)";
  EXPECT_EQ(*read, "EVERY THURSDAY EVENING True 11.5 GRAY_50 (15)\n");
}

TEST(CliEditing, ParagraphCommandsAsPythonDocxReadsThem) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "para.docx").string();
  // The selection ends at offset 5 of block 4, yet paragraph commands take in the whole of each
  // paragraph they touch, so blocks 2, 3 and 4 must all change alike.
  Result r = call({"run", "--file", handbook(), "--cmd", R"(select.range={"anchor":{"block":2},"focus":{"block":4,"off":5}})",
                   "--cmd", "para.alignCenter", "--cmd", R"(para.tabs={"set":[{"pos":72,"align":"decimal"}]})", "--cmd",
                   "para.indent", "--cmd", R"(para.lineSpacing={"exactly":0.1})", "--cmd",
                   R"(para.borders={"kind":"outside","width":10})", "--cmd", "para.asianTypography", "--print", "--save",
                   saved});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 7u) << r.out;
  // The reply is matched as one piece of text, so the order of the six switches matters as much as
  // their values.
  EXPECT_NE(out[6].find(R"("asianTypography":{"autoSpaceDE":true,"autoSpaceDN":true,"kinsoku":true,)"
                        R"("overflowPunct":true,"topLinePunct":false,"wordWrap":true})"),
            std::string::npos)
      << out[6];

  // The slice 1:6 covers paragraphs 1 to 5: the three edited ones and an untouched neighbour on
  // either side, which shows that nothing spilled over. The "and" guards are needed because
  // python-docx gives None for a value that is not set, and None has no pt.
  const auto read = python_docx(
      "import docx,sys\n"
      "for p in docx.Document(sys.argv[1]).paragraphs[1:6]:\n"
      "  f = p.paragraph_format\n"
      "  print(p.alignment, f.left_indent and f.left_indent.pt, f.line_spacing and round(f.line_spacing.pt, 2),\n"
      "        f.line_spacing_rule, [(t.position.pt, str(t.alignment)) for t in f.tab_stops])\n",
      saved);
  fs::remove_all(dir);
  if (!read) GTEST_SKIP() << "needs python3-docx (Debian's /usr/bin/python3)";
  // The exact spacing of 0.1 pt that was asked for comes back as 0.7, so small values are raised
  // to a minimum. The indent command without arguments gives 36 pt.
  const std::string centred = "CENTER (1) 36.0 0.7 EXACTLY (4) [(72.0, 'DECIMAL (3)')]\n";
  EXPECT_EQ(*read, "None None None None []\n" + centred + centred + centred + "None None None None []\n");
}

TEST(CliEditing, ListsSortingAndDesignOnTheHandbook) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "lists.json").string();
  // list.get runs with the caret still in block 17, right after the restart, so it describes the
  // restarted list. The sort then works on a selection of its own, blocks 7 to 10, apart from the
  // list.
  Result r = call({"run", "--file", handbook(), "--cmd",
                   R"(select.range={"anchor":{"block":15},"focus":{"block":18,"off":5}})", "--cmd",
                   R"(para.numbering={"kind":"lowerLetter"})", "--cmd", R"(caret.set={"pos":{"block":17}})", "--cmd",
                   "para.restartNumbering", "--cmd", "list.get", "--cmd",
                   R"(select.range={"anchor":{"block":7},"focus":{"block":10,"off":3}})", "--cmd",
                   R"(para.sort={"descending":true})", "--cmd", R"(design.theme={"name":"DARKROOM"})", "--cmd",
                   R"(design.pageBorders={"applyTo":"document"})", "--print", "--save", saved});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 9u) << r.out;
  // The last piece uses the delimiter ~ because its text contains a closing parenthesis followed
  // by a quote, which would end a plain raw string early.
  EXPECT_TRUE(out[4].starts_with(R"(list.get: {"levels":[{"align":"left","alignedAt":18.0,"bold":false,)"
                                 R"("color":null,"follow":"tab","font":null,"format":"lowerLetter",)"
                                 R"("indentAt":36.0,"italic":false,"legal":false,"restartAfter":null,"start":1,)"
                                 R"~("style":null,"tabAt":null,"text":"%1)"},)~"))
      << out[4];

  const json::Value doc = json::parse(brivel::test::read_file(saved)).value();
  fs::remove_all(dir);
  const json::Value& body = *doc.get("body");
  // Gives a block's list number as compact JSON text, so numbers can be compared without knowing
  // their type. The block must have numbering, since each step of the chain is dereferenced
  // unchecked.
  auto num_of = [&](size_t block) { return body.at(block)->get("props")->get("numbering")->get("num")->to_compact(); };
  // The restart at block 17 splits the list in two: 15 and 16 keep the old number, while 17 and 18
  // share a new one.
  EXPECT_EQ(num_of(15), num_of(16));
  EXPECT_EQ(num_of(17), num_of(18));
  EXPECT_NE(num_of(16), num_of(17));
  EXPECT_TRUE(out[4].ends_with(R"(],"num":)" + num_of(17) + "}")) << out[4];
  // Block 7 is the first of the sorted range, so it holds the text that comes last in ascending
  // order.
  EXPECT_EQ(body.at(7)->get("text")->string_value(), "Quiet hours run from 9 to 11 on weekday mornings.");
  // The theme was asked for as "DARKROOM"; the lookup ignores case and the document stores the
  // theme's own spelling.
  EXPECT_EQ(doc.get("settings")->get("themeName")->string_value(), "Darkroom");
  for (const char* side : {"top", "left", "bottom", "right"}) {
    EXPECT_EQ(doc.get("lastSection")->get("pageBorders")->get(side)->get("space")->to_compact(), "24.0") << side;
  }
}

TEST(CliEditing, OutlineViewCollapseDemoteAndUpkeep) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "outline.json").string();
  // Block numbers count at the moment a command runs. The caret in block 7 collapses the heading
  // above it, block 6, and the demotion addresses block 14 before the new paragraph at the top
  // moves it to 15.
  Result r = call({"run", "--file", handbook(), "--cmd", "view.outline", "--cmd", R"(caret.set={"pos":{"block":7}})",
                   "--cmd", "outline.collapse", "--cmd", "outline.state", "--cmd", R"(caret.set={"pos":{"block":14}})",
                   "--cmd", "outline.demote", "--cmd", R"(caret.set={"pos":{"block":0}})", "--cmd",
                   "text.newParagraph", "--cmd", "outline.state", "--print", "--save", saved});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 9u) << r.out;
  // Heading 6 collapsed, its blocks 7 to 10 hidden.
  EXPECT_EQ(out[3], R"(outline.state: {"collapsed":[6],"firstLineOnly":false,)"
                    R"("levels":[10,10,10,1,10,10,2,10,10,10,10,2,10,10,2,10,10,10,10,1,10,10],)"
                    R"("showFormatting":true,"showLevel":0,)"
                    R"("shown":[0,1,2,3,4,5,6,11,12,13,14,15,16,17,18,19,20,21]})");
  // After the new paragraph at the top, the entry follows its heading to 7;
  // the demoted heading (now block 15) is at level 3.
  EXPECT_EQ(out[8], R"(outline.state: {"collapsed":[7],"firstLineOnly":false,)"
                    R"("levels":[10,10,10,10,1,10,10,2,10,10,10,10,2,10,10,3,10,10,10,10,1,10,10],)"
                    R"("showFormatting":true,"showLevel":0,)"
                    R"("shown":[0,1,2,3,4,5,6,7,12,13,14,15,16,17,18,19,20,21,22]})");
  const json::Value document = json::parse(test::read_file(saved)).value();
  const json::Value& demoted = (*document.get("body")->as_array())[15];
  // Demoting changes the paragraph style itself, so the new level survives in the saved file and
  // not just in the outline's state.
  EXPECT_EQ(demoted.get("props")->get("style")->string_value(), "Heading3");
  EXPECT_EQ(demoted.get("text")->string_value(), "Opening the studio");
}


// The arguments of a run over the handbook that makes block 4's formatting
// a new style "Lead Text" and then works with it; `extra` commands follow.
std::vector<std::string> lead_text_run(std::vector<std::string> extra, const std::string& saved) {
  // These five commands fill out[0] to out[4], so the first extra command answers in out[5]. The
  // style name is padded with spaces on purpose: the tests expect it trimmed.
  std::vector<std::string> args = {"run",
                                   "--file",
                                   handbook(),
                                   "--cmd",
                                   R"(select.text={"text":"Rent is the obvious reason"})",
                                   "--cmd",
                                   R"(format.size={"size":14})",
                                   "--cmd",
                                   "select.collapse",
                                   "--cmd",
                                   R"(styles.create={"name":"  Lead Text "})",
                                   "--cmd",
                                   "styles.updateToMatch"};
  for (std::string& cmd : extra) {
    args.push_back("--cmd");
    args.push_back(std::move(cmd));
  }
  args.insert(args.end(), {"--print", "--save", saved});
  return args;
}

TEST(CliEditing, StyleFromTheSelectionListedInspectedAndDeleted) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "styles.json").string();
  Result r = call(lead_text_run(
      {R"(styles.manage={"sort":"alphabetical"})", "styles.inspect", R"(styles.delete={"style":"Lead Text"})"}, saved));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 8u) << r.out;
  // The id is the trimmed name without its inner space.
  EXPECT_EQ(out[3], R"(styles.create: {"id":"LeadText"})");
  EXPECT_NE(out[5].find(R"({"basedOn":"Normal","builtIn":false,"format":{"size":14.0},"hidden":false,)"
                        R"("id":"LeadText","inGallery":true,"name":"Lead Text","priority":50,"type":"paragraph"})"),
            std::string::npos)
      << out[5];
  // No direct formatting is left on the paragraph or its characters: the 14 pt set by hand now
  // comes from the style.
  EXPECT_EQ(out[6], R"(styles.inspect: {"character":{"direct":[],"style":null,"styleName":null},)"
                    R"("paragraph":{"direct":[],"style":"LeadText","styleName":"Lead Text"}})");
  EXPECT_EQ(out[7], R"(styles.delete: {"deleted":["LeadText"],"restyled":1})");

  const json::Value document = json::parse(test::read_file(saved)).value();
  const json::Value& lead = (*document.get("body")->as_array())[4];
  // The paragraph that used the deleted style falls back to "Normal", the style it was based on;
  // it is the one counted in "restyled".
  EXPECT_EQ(lead.get("props")->get("style")->string_value(), "Normal");
  for (const json::Value& style : *document.get("styles")->get("styles")->as_array()) {
    EXPECT_NE(style.get("id")->string_value(), "LeadText");
  }
  fs::remove_all(dir);
}

TEST(CliEditing, NewStyleAsPythonDocxReadsIt) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "styles.docx").string();
  Result r = call(lead_text_run({}, saved));
  ASSERT_EQ(r.code, 0) << r.err;
  // The slice of 26 characters is exactly "Rent is the obvious reason". The single None in the
  // size list means the paragraph is one run without a size of its own, so the 14.0 can come from
  // the style alone.
  const auto read = python_docx(
      "import docx,sys\n"
      "p = docx.Document(sys.argv[1]).paragraphs[4]\n"
      "s = p.style\n"
      "print(s.name, s.style_id, s.base_style.name, s.font.size.pt, s.quick_style, s.priority, s.next_paragraph_style.name)\n"
      "print(p.text[:26], [r.font.size for r in p.runs])\n",
      saved);
  fs::remove_all(dir);
  if (!read) GTEST_SKIP() << "needs python3-docx (Debian's /usr/bin/python3)";
  EXPECT_EQ(*read, "Lead Text LeadText Normal 14.0 True 50 Lead Text\nRent is the obvious reason [None]\n");
}

}  // namespace
}  // namespace brivel::cli
