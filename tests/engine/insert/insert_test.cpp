// The Insert module's table and its simple inserts through Session::run:
// breaks and blank pages, drop caps, the horizontal line, text from a file,
// and every mutating command undone to the byte.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/catalog.h"
#include "engine/cmd/insert/insert.h"
#include "engine/cmd/insert/base64.h"
#include "support/files.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <string_view>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// A refused command ends only this helper; the test goes on and shows the damage in its later
// checks.
void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// Paragraphs are joined with "|" and a page break shows as a form feed, so one string tells both
// the text and where it was split.
std::string body(const Session& s) { return test::body_text(s); }

// The block must hold a paragraph. The reference leads into the document, so use it before the
// next command runs.
const doc::ParaProps& props(const Session& s, uint32_t block) { return s.doc.body[block]->para()->props; }

// Binary mode keeps line feeds and picture bytes as given on every platform. The stream closes on
// return, so the file is complete before a command opens it.
void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(InsertTable, TheRowsInTheirPlacesWithTheirShortcuts) {
  const struct {
    std::string_view id, label, location, shortcut, params;
  } rows[] = {
      {"insert.pageBreak", "Page Break", "Insert › Pages", "", "{}"},
      {"insert.blankPage", "Blank Page", "Insert › Pages", "", "{}"},
      {"insert.coverPage", "Cover Page", "Insert › Pages", "",
       R"({"title"?: string, "subtitle"?: string, "author"?: string})"},
      {"insert.table", "Table", "Insert › Tables", "", R"({"rows": n, "cols": n, "style"?: string})"},
      {"insert.picture", "Pictures", "Insert › Illustrations", "",
       R"({"path"?: string, "data"?: base64, "width"?: pt, "alt"?: string})"},
      {"insert.icon", "Icons", "Insert › Illustrations", "",
       R"({"id"?: string (omit to list the library), "color"?: "RRGGBB", "size"?: pt, "query"?: string, "category"?: string})"},
      {"insert.shape", "Shapes", "Insert › Illustrations", "",
       R"({"kind": "rectangle|roundedRectangle|ellipse|triangle|diamond|line|arrow|star|heart|straightConnector|elbowConnector|curvedConnector", "width"?: pt, "height"?: pt, "fill"?: "RRGGBB", "stroke"?: "RRGGBB", "arrow"?: "none"|"start"|"end"|"both" (lines and connectors; glue a connector's ends with shape.connect)})"},
      {"insert.textBox", "Text Box", "Insert › Text", "", R"({"text"?: string, "width"?: pt, "height"?: pt})"},
      {"insert.link", "Link", "Insert › Links", "Mod+K", R"({"url": string, "text"?: string})"},
      {"insert.removeLink", "Remove Hyperlink", "Insert › Links", "", "{}"},
      {"insert.bookmark", "Bookmark", "Insert › Links", "Mod+Shift+F5", R"({"name": string})"},
      {"insert.header", "Header", "Insert › Header & Footer", "",
       R"({"text"?: string, "preset"?: "blank|blankThree|title"})"},
      {"insert.footer", "Footer", "Insert › Header & Footer", "",
       R"({"text"?: string, "preset"?: "blank|blankThree|pageNumber"})"},
      {"insert.pageNumber", "Page Number", "Insert › Header & Footer", "",
       R"({"position"?: "top|bottom|current", "align"?: "left|center|right", "format"?: "x of y"})"},
      {"insert.editHeader", "Edit Header", "Insert › Header & Footer › Header", "", "{}"},
      {"insert.editFooter", "Edit Footer", "Insert › Header & Footer › Footer", "", "{}"},
      {"insert.closeHeader", "Close Header and Footer", "Header & Footer", "", "{}"},
      {"insert.removeHeader", "Remove Header", "Insert › Header & Footer › Header", "", "{}"},
      {"insert.removeFooter", "Remove Footer", "Insert › Header & Footer › Footer", "", "{}"},
      {"insert.dateTime", "Date & Time", "Insert › Text", "", R"({"format"?: "M/d/yyyy", "update"?: bool})"},
      {"insert.symbol", "Symbol", "Insert › Symbols", "",
       R"({"char": string, "font"?: family (the symbol's own font)})"},
      {"insert.field", "Field", "Insert › Text › Quick Parts", "Mod+F9", R"({"instr": string, "result"?: string})"},
      {"insert.dateField", "Insert Date Field", "Insert › Text › Quick Parts", "Alt+Shift+D", "{}"},
      {"insert.timeField", "Insert Time Field", "Insert › Text › Quick Parts", "Alt+Shift+T", "{}"},
      {"insert.pageField", "Insert Page Field", "Insert › Text › Quick Parts", "Alt+Shift+P", "{}"},
      {"insert.dropCap", "Drop Cap", "Insert › Text", "", R"({"lines"?: n (0 = none)})"},
      {"insert.horizontalLine", "Horizontal Line", "Home › Paragraph › Borders", "", "{}"},
      {"insert.textFromFile", "Text from File", "Insert › Text › Object", "", R"({"path": string})"},
  };
  // Compared place by place, so the order of the commands is part of what is checked; a new
  // command needs its row here at the same position.
  const auto specs = cmd::insert::specs();
  // The loop uses one index for both tables, so it must not start when their lengths differ.
  ASSERT_EQ(specs.size(), std::size(rows));
  for (size_t k = 0; k < specs.size(); ++k) {
    EXPECT_EQ(specs[k].id, rows[k].id);
    EXPECT_EQ(specs[k].label, rows[k].label);
    EXPECT_EQ(specs[k].location, rows[k].location);
    EXPECT_EQ(specs[k].shortcut, rows[k].shortcut);
    EXPECT_EQ(specs[k].params, rows[k].params);
    // Closing the header only moves the caret.
    EXPECT_EQ(specs[k].mutates, rows[k].id != "insert.closeHeader") << rows[k].id;
    // The text box is the one command here with a condition of its own for being available; the
    // others use the shared `always`.
    EXPECT_EQ(specs[k].available == always, rows[k].id != "insert.textBox") << rows[k].id;
  }

  // In the whole table, right after the outline module's last row.
  const Registry registry = cmd::registry();
  const auto all = registry.specs();
  // The size of the list stands for "not found", which the assertion after the loop catches before
  // the index is used.
  size_t first = all.size();
  for (size_t k = 0; k < all.size(); ++k) {
    if (all[k].id == "insert.pageBreak") first = k;
  }
  ASSERT_LT(first, all.size());
  // The next check reads the row in front, so the first row of this module must not be the first
  // of the whole table.
  ASSERT_GT(first, 0u);
  EXPECT_TRUE(all[first - 1].id.starts_with("outline.") || all[first - 1].id.starts_with("view."))
      << all[first - 1].id;
  // The module's rows must lie together and in order, with no command of another module in
  // between.
  for (size_t k = 0; k < specs.size(); ++k) EXPECT_EQ(all[first + k].id, rows[k].id);

  // The feature catalog's rows these commands provide: 24 on the Insert
  // tab, one on Home, two on Header & Footer.
  std::set<std::string_view> ids;
  for (const auto& row : rows) ids.insert(row.id);
  size_t insert_tab = 0, home_tab = 0, header_tab = 0;
  for (const catalog::Entry& entry : catalog::entries()) {
    // The catalog also lists features of other modules; only the ids from the table above are
    // counted. Each comparison below adds 0 or 1 to its tab's count.
    if (!ids.contains(entry.id)) continue;
    insert_tab += entry.tab == "Insert";
    home_tab += entry.tab == "Home";
    header_tab += entry.tab == "Header & Footer";
  }
  EXPECT_EQ(insert_tab, 24u);
  EXPECT_EQ(home_tab, 1u);
  EXPECT_EQ(header_tab, 2u);
}

TEST(InsertBreaks, PageBreakTypesAndBlankPageSplits) {
  Session s = real_session({"abcdef"});
  s.sel = Selection::caret(Pos::body(0, 3));
  run_ok(s, "insert.pageBreak");
  // The break is a single form feed inside the paragraph, one byte long, so the caret moves from 3
  // to 4 and no new paragraph begins.
  EXPECT_EQ(body(s), "abc\fdef");
  EXPECT_EQ(s.sel.focus, Pos::body(0, 4));

  // A selection is replaced, as typing replaces it.
  select(s, 0, 0, 0, 3);
  run_ok(s, "insert.pageBreak");
  // "abc" is gone, the new break stands in its place, and the second form feed is the one from the
  // first call.
  EXPECT_EQ(body(s), "\f\fdef");

  // Blank page: a break, Enter, and a second break without formatting at
  // the start of the new paragraph, the caret before it.
  Session b = real_session({"abcdef"});
  b.sel = Selection::caret(Pos::body(0, 3));
  doc::CharProps bold;
  bold.bold = true;
  // Bold is pending so that the two breaks can be told apart: the first one takes it, the second
  // must not.
  b.typing = bold;
  run_ok(b, "insert.blankPage");
  EXPECT_EQ(body(b), "abc\f|\fdef");
  EXPECT_EQ(b.sel.anchor, Pos::body(1, 0));
  EXPECT_EQ(b.sel.focus, Pos::body(1, 0));
  const doc::Paragraph& second = *b.doc.body[1]->para();
  ASSERT_FALSE(second.runs.empty());
  // Offset 1 asks for the second break, the first character of the new paragraph.
  EXPECT_TRUE(second.props_at(1).is_empty());
  // "abc" ends at 3, so offset 4 asks for the first break, which was typed with the pending bold.
  EXPECT_EQ(b.doc.body[0]->para()->props_at(4).bold, std::optional<bool>(true));
}

TEST(InsertBreaks, TrackedPageBreakIsAnInsertion) {
  Session s = real_session({"ab"});
  s.doc.settings.track_changes = true;
  s.sel = Selection::caret(Pos::body(0, 1));
  run_ok(s, "insert.pageBreak");
  EXPECT_EQ(body(s), "a\fb");
  // The break lies between offsets 1 and 2, so 2 asks for the break and not for the "a" before it.
  EXPECT_TRUE(s.doc.body[0]->para()->props_at(2).ins.has_value());
}

TEST(InsertDropCap, LinesAsReadAndStoredOnEveryTouchedParagraph) {
  const struct {
    std::string_view params;
    // The count stored. Fractions are cut off, 2.9 to 2, and whatever is above 10 becomes 10, even
    // 1e300. A negative number, a string or a missing value gives the default 3. The sign is
    // judged before the fraction is cut, so -0.5 gives 3 and not 0, while -0.0 counts as 0.
    uint8_t lines;
  } cases[] = {
      {R"({"lines": 2.9})", 2}, {R"({"lines": 25})", 10}, {R"({"lines": -1})", 3}, {R"({"lines": "4"})", 3},
      {"{}", 3},                {R"({"lines": 0})", 0},   {R"({"lines": -0.0})", 0}, {R"({"lines": 1e300})", 10},
      {R"({"lines": 10})", 10}, {R"({"lines": -0.5})", 3}, {"[]", 3},
  };
  for (const auto& c : cases) {
    Session s = real_session({"one", "two", "three"});
    // The selection runs from the first paragraph into the second without covering either in full;
    // touching a paragraph is enough, and the third stays out.
    select(s, 0, 1, 1, 1);
    run_ok(s, "insert.dropCap", c.params);
    // Zero is stored as a 0 and not as a missing value, so "no drop cap" remains an explicit
    // setting.
    EXPECT_EQ(props(s, 0).drop_cap, std::optional<uint8_t>(c.lines)) << c.params;
    EXPECT_EQ(props(s, 1).drop_cap, std::optional<uint8_t>(c.lines)) << c.params;
    EXPECT_EQ(props(s, 2).drop_cap, std::nullopt) << c.params;
  }
  // Infinity cannot be written in JSON text, but a caller can pass it.
  Session s = real_session({"x"});
  const double endless = std::numeric_limits<double>::infinity();
  auto r = s.run("insert.dropCap", json::Value::object({{"lines", json::Value(endless)}}));
  ASSERT_TRUE(r);
  // Infinity is not treated as a very large number: it gives the default 3, where 1e300 gives 10.
  EXPECT_EQ(props(s, 0).drop_cap, std::optional<uint8_t>(3));
}

TEST(InsertHorizontalLine, OneBottomBorderReplacesEveryOther) {
  Session s = real_session({"boxed", "plain", "left alone"});
  doc::Borders box;
  const doc::Border side{doc::BorderStyle::Double, 3, doc::Rgb{255, 0, 0}, 4};
  // Every side is set, the line between paragraphs too, so one that survives the command would
  // show in the comparison.
  box.top = box.left = box.bottom = box.right = box.between = side;
  s.doc.body[0].make_mut().para()->props.make_mut().borders = box;
  select(s, 0, 2, 1, 2);
  run_ok(s, "insert.horizontalLine");
  doc::Borders line;
  line.bottom = doc::Border{doc::BorderStyle::Single, 1.5f, std::nullopt, 0};
  EXPECT_EQ(props(s, 0).borders, line);
  EXPECT_EQ(props(s, 1).borders, line);
  EXPECT_EQ(props(s, 2).borders, std::nullopt);
  // The line is a border on the paragraphs already there; no paragraph is added to carry it.
  EXPECT_EQ(s.doc.body.size(), 3u);
}

TEST(InsertTextFromFile, TheBodyJoinsAtTheSelection) {
  ::brivel::test::TempDir dir("insert-file");
  write_text(dir.path() / "one.txt", "XYZ");
  write_text(dir.path() / "three.txt", "one\ntwo\nthree");
  const auto path_params = [&](std::string_view name) {
    return json::Value::object({{"path", json::Value((dir.path() / name).string())}});
  };

  // One paragraph merges into the current one.
  Session s = real_session({"abcd"});
  s.sel = Selection::caret(Pos::body(0, 2));
  ASSERT_TRUE(s.run("insert.textFromFile", path_params("one.txt")));
  EXPECT_EQ(body(s), "abXYZcd");
  // The three letters went in at 2, so the caret stands behind them at 5, before "cd".
  EXPECT_EQ(s.sel.focus, Pos::body(0, 5));

  // Several: the first and last join the halves; a selection is replaced.
  Session m = real_session({"abcd", "after"});
  select(m, 0, 1, 0, 3);
  ASSERT_TRUE(m.run("insert.textFromFile", path_params("three.txt")));
  // With "bc" replaced, the halves are "a" and "d": "one" joins the first, "three" joins the
  // second, and "two" stays a paragraph of its own.
  EXPECT_EQ(body(m), "aone|two|threed|after");
  EXPECT_EQ(m.sel.anchor, m.sel.focus);
  // The caret stands behind the five letters of "three" and before the "d" that was joined to it.
  EXPECT_EQ(m.sel.focus, Pos::body(2, 5));

  // Failures: the parameter, and the opener's own message; nothing changes.
  EXPECT_EQ(outcome(m, "insert.textFromFile"), "bad parameters: `path` (string) is required");
  const std::string missing = (dir.path() / "missing.txt").string();
  // The path comes first and then the system's own wording for a missing file, with no "bad
  // parameters" in front, since the parameter itself was fine.
  EXPECT_EQ(outcome_of(m, "insert.textFromFile", json::Value::object({{"path", json::Value(missing)}})),
            missing + ": No such file or directory");
  EXPECT_EQ(body(m), "aone|two|threed|after");
}

TEST(InsertTextFromFile, OnlyTheBodyItsTextBoxesAndPicturesComeAlong) {
  ::brivel::test::TempDir dir("insert-file");
  // A document file with a style, a list, a header, a page setup, a text
  // box and a picture that lies beside it.
  doc::Document source = test::document({"boxed", "in a list"});
  {
    doc::Style fancy;
    fancy.id = "Fancy";
    fancy.name = "Fancy";
    source.styles.make_mut().upsert(fancy);
    doc::Paragraph& p0 = *source.body[0].make_mut().para();
    p0.props.make_mut().style = "Fancy";
    doc::InlineObject::Shape shape;
    shape.kind = doc::ShapeKind::TextBox;
    shape.w = 100;
    shape.h = 50;
    // Refers to the part with id 3, which is added further down. The link between box and text is
    // this number alone.
    shape.story = 3;
    ASSERT_TRUE(p0.insert_object(0, doc::InlineObject(shape), doc::CharProps{}));
    doc::Paragraph& p1 = *source.body[1].make_mut().para();
    // List 1, level 0. The session below has a list 1 too, so the two ids collide on purpose.
    p1.props.make_mut().numbering = doc::NumRef{1, 0};
    doc::Num list;
    list.id = 1;
    source.numbering.nums.push_back(list);
    doc::InlineObject::Image image;
    // Only a name: the bytes are not in the document but in a file written next to it, where the
    // command has to look for them.
    image.media = "pic.png";
    image.w = 10;
    image.h = 10;
    ASSERT_TRUE(p1.insert_object(0, doc::InlineObject(image), doc::CharProps{}));
    doc::Part box;
    box.kind = doc::PartKind::TextBox;
    box.blocks.push_back(doc::para_block(doc::Paragraph::with_text("inside", {})));
    source.parts.emplace(3, box);
    doc::Part header;
    header.kind = doc::PartKind::Header;
    header.blocks.push_back(doc::para_block(doc::Paragraph::with_text("head", {})));
    // The header is there to be left out; it must not turn up among the session's parts
    // afterwards.
    source.parts.emplace(4, header);
    // Changed from the default, so a page setup that slipped through would show in the comparison
    // with `page`.
    source.last_section.page_w = 300;
  }
  write_text(dir.path() / "source.json", doc::write_document_file(source));
  // Plain text will do as content, because the test only compares the bytes that arrive.
  write_text(dir.path() / "pic.png", "the file's picture");

  Session s = real_session({"ab"});
  doc::Num own;
  own.id = 1;
  // The 7 marks the session's own list, so it can still be recognized once there are two.
  own.abstract_id = 7;
  s.doc.numbering.nums.push_back(own);
  // A picture of the same name is already stored: the inserted one must not show it.
  s.doc.media.emplace("pic.png", std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'o', 'l', 'd'}));
  // A copy taken before the command, to compare the page setup with afterwards.
  const doc::SectionProps page = s.doc.last_section;
  s.sel = Selection::caret(Pos::body(0, 1));
  ASSERT_TRUE(s.run("insert.textFromFile",
                    json::Value::object({{"path", json::Value((dir.path() / "source.json").string())}})));
  // Both anchors came along in front of their texts. The literal is cut before "boxed" because its
  // b would otherwise be read as one more hex digit of the escape.
  EXPECT_EQ(test::body_text(s), "a\xEF\xBF\xBC" "boxed|\xEF\xBF\xBC" "in a listb");
  EXPECT_FALSE(s.doc.styles->get("Fancy"));
  // The file's list comes as a list of its own: its paragraph joins no
  // list of ours, though the ids are the same.
  ASSERT_EQ(s.doc.numbering.nums.size(), 2u);
  EXPECT_EQ(s.doc.numbering.nums[0].abstract_id, 7u);
  // The file's list 1 has become list 2 and the paragraph refers to the new id, while the level
  // stays 0.
  EXPECT_EQ(props(s, 1).numbering, (doc::NumRef{2, 0}));
  EXPECT_EQ(s.doc.last_section, page);
  // One text box, a fresh part of this document with the box's text.
  ASSERT_EQ(s.doc.parts.size(), 1u);
  // The id is read from the document instead of being fixed, since the box need not keep the 3 it
  // had in the file.
  const auto& [id, part] = *s.doc.parts.begin();
  EXPECT_EQ(part.kind, doc::PartKind::TextBox);
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::part(id)), "inside");
  const auto* shape = s.doc.body[0]->para()->objects.at(0).as<doc::InlineObject::Shape>();
  ASSERT_TRUE(shape);
  // The shape must follow its part to the new id; with the old one it would point at nothing, or
  // at a part of this document.
  EXPECT_EQ(shape->story, std::optional<uint32_t>(id));
  // The picture under a name of its own, with the file's bytes.
  const auto* image = s.doc.body[1]->para()->objects.at(0).as<doc::InlineObject::Image>();
  ASSERT_TRUE(image);
  // The name was taken, so the picture gets another, and the reference in the paragraph has to use
  // it.
  EXPECT_NE(image->media, "pic.png");
  ASSERT_TRUE(s.doc.media.contains(image->media));
  const std::vector<uint8_t>& bytes = *s.doc.media.find(image->media)->second;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the file's picture");
  // The stored picture still has its three bytes, so the insertion did not overwrite it.
  EXPECT_EQ(s.doc.media.find("pic.png")->second->size(), 3u);
}

TEST(InsertUndo, EveryMutatingCommandUndoneGivesTheDocumentBackToTheByte) {
  ::brivel::test::TempDir dir("insert-undo");
  write_text(dir.path() / "in.txt", "one\ntwo");
  const std::string file = (dir.path() / "in.txt").string();
  // A real image this time, since insert.picture is expected to accept it both from the file and
  // as base64 data.
  const std::vector<uint8_t> png = ::brivel::test::png_bytes(::brivel::test::Pixels::filled(30, 20, 0x102030FF));
  write_text(dir.path() / "p.png", std::string(png.begin(), png.end()));
  const std::string png_file = (dir.path() / "p.png").string();
  const std::string picture =
      json::Value::object({{"data", json::Value(cmd::insert::base64_encode(png))}, {"alt", json::Value("a")}})
          .to_compact();
  const struct {
    std::string_view id;
    // Owned strings, because some of the parameters are put together while the test runs.
    std::string params;
  } calls[] = {
      {"insert.pageBreak", "{}"},
      {"insert.blankPage", "{}"},
      {"insert.table", R"({"rows": 3, "cols": 4})"},
      {"insert.link", R"({"url": "https://example.org/", "text": "x"})"},
      {"insert.removeLink", "{}"},
      {"insert.bookmark", R"({"name": "mark"})"},
      {"insert.dateTime", R"({"update": true})"},
      {"insert.dateTime", "{}"},
      {"insert.symbol", R"({"char": "Ω", "font": "Symbol"})"},
      {"insert.field", R"({"instr": "PAGE"})"},
      {"insert.dateField", "{}"},
      {"insert.timeField", "{}"},
      {"insert.pageField", "{}"},
      {"insert.dropCap", R"({"lines": 2})"},
      {"insert.horizontalLine", "{}"},
      {"insert.textFromFile", json::Value::object({{"path", json::Value(file)}}).to_compact()},
      {"insert.coverPage", R"({"title": "T"})"},
      {"insert.picture", picture},
      {"insert.picture", json::Value::object({{"path", json::Value(png_file)}}).to_compact()},
      {"insert.icon", R"({"id": "star", "color": "C00000"})"},
      {"insert.shape", R"({"kind": "straightConnector"})"},
      {"insert.textBox", R"({"text": "boxed"})"},
      {"insert.header", R"({"preset": "title"})"},
      {"insert.footer", R"({"text": "a\nb"})"},
      {"insert.pageNumber", R"({"format": "x of y"})"},
      {"insert.pageNumber", R"({"position": "current"})"},
      {"insert.editHeader", "{}"},
      {"insert.editFooter", "{}"},
      {"insert.removeHeader", "{}"},
      {"insert.removeFooter", "{}"},
  };
  // Every call runs twice, once at a caret and once over a selection, as replacing text gives undo
  // more to restore.
  for (const bool selected : {false, true}) {
    for (const auto& call : calls) {
      Session s = real_session({"first paragraph", "second one", "third"});
      // Headers and footers in two sections, for the removing commands.
      s.doc.body[0].make_mut().para()->section = doc::SectionProps();
      // The parts 1 and 2 do not exist. The removing commands need only the references, and the
      // last section, where the caret stands, has no default header or footer, so the editing
      // commands have something to make.
      s.doc.body[0].make_mut().para()->section->headers.default_ = 1;
      s.doc.body[0].make_mut().para()->section->footers.default_ = 2;
      s.doc.last_section.footers.first = 2;
      s.doc.last_section.headers.even = 1;
      // An earlier bookmark of the same name and a link to take off.
      run_ok(s, "insert.bookmark", R"({"name": "mark"})");
      // Links "second", the first six bytes of the second paragraph. Both the caret at 3 and the
      // selection below reach into it, so insert.removeLink has a link to take off.
      select(s, 1, 0, 1, 6);
      run_ok(s, "insert.link", R"({"url": "#mark"})");
      if (selected) {
        // Crosses a paragraph end and stops in the middle of the link, so undo has to restore the
        // split, the link and the section break on the first paragraph.
        select(s, 0, 8, 1, 3);
      } else {
        s.sel = Selection::caret(Pos::body(1, 3));
      }
      // Taken after the preparation, so a single undo must lead back exactly to here and not
      // further.
      const std::string before = doc::write_document_file(s.doc);
      run_ok(s, call.id, call.params);
      // A command that changed nothing would pass the undo check for free, so the change is
      // required first. Comparing inside EXPECT_TRUE keeps two whole files out of the failure
      // message.
      EXPECT_TRUE(doc::write_document_file(s.doc) != before) << call.id << " " << call.params;
      // One undo only: a command made of several edits, like the blank page or the cover page,
      // must leave a single step.
      run_ok(s, "edit.undo");
      EXPECT_TRUE(doc::write_document_file(s.doc) == before) << call.id << " " << call.params << " " << selected;
    }
  }
}

}  // namespace
}  // namespace brivel::engine
