// Content controls as w:sdt: where each control goes (around blocks, rows,
// cells or inside a paragraph), its properties element by element, kept
// markup that cannot stand, and the round trip through our own reader.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/write/parts.h"
#include "docx/write/rels.h"
#include "docx/write/sdt.h"
#include "docx/write/story.h"
#include "docx/xml/writer.h"
#include "json/codec.h"
#include "read_support.h"
#include "support/commands.h"
#include "support/temp_dir.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brivel::docx {
namespace {
namespace controls_test {

using doc::InlineObject;
using K = doc::ControlKind;
// This is U+FFFC, the object replacement character, in UTF-8. It is three bytes long, so each
// anchored object adds 3 to text offsets and run lengths.
constexpr std::string_view OBJ = "\xEF\xBF\xBC";

InlineObject start_of(const doc::ContentControl& c) {
  return InlineObject(InlineObject::ControlStart(Box<doc::ContentControl>(c)));
}
// An end names no control. It closes the innermost one still open, so the order of the markers
// alone decides which start it belongs to.
InlineObject end_of() { return InlineObject(InlineObject::ControlEnd{}); }

// A paragraph where each "@" anchors the next object.
doc::Paragraph para(std::string_view text, std::vector<InlineObject> objects = {}) {
  // The n-th "@" belongs to the n-th object, so the text needs as many "@" as there are objects.
  // One run without formatting covers the whole text, and its length is counted in bytes after
  // each "@" has grown to three.
  doc::Paragraph p;
  for (const char c : text) {
    if (c == '@')
      p.text += OBJ;
    else
      p.text += c;
  }
  p.runs.push_back({p.text.size(), {}});
  p.objects = std::move(objects);
  return p;
}

doc::BlockList list_of(std::vector<doc::Block> blocks) {
  doc::BlockList list;
  for (doc::Block& b : blocks) list.push_back(doc::make_block(std::move(b)));
  return list;
}

// The blocks are written against an empty document, so nothing of styles or revisions comes into
// the result. The XML declaration the writer's buffer begins with is cut off, which keeps the
// expected strings down to the blocks themselves.
std::string story(const doc::BlockList& list, std::vector<std::string>* warnings = nullptr) {
  const doc::Document d;
  write::Writer writer(d);
  W w;
  write::PartRels rels;
  writer.blocks(w, list, rels, false, 0);
  if (warnings) *warnings = writer.warnings;
  return w.buf.substr(test::DECL.size());
}

// Only the opening half of a control is written, so the result stops right after the w:sdtContent
// start tag. The expected strings are therefore not well-formed on their own.
std::string sdt_pr(const doc::ContentControl& c, std::vector<std::string>* warnings = nullptr) {
  W w;
  std::vector<std::string> said;
  write::sdt::open(w, c, said);
  if (warnings) *warnings = said;
  return w.buf.substr(test::DECL.size());
}

// This is what a control with no property set looks like, and together with CLOSE it frames the
// expected content in the tests below.
const std::string OPEN = "<w:sdt><w:sdtPr></w:sdtPr><w:sdtContent>";
const std::string CLOSE = "</w:sdtContent></w:sdt>";
std::string p_of(std::string_view inner) { return "<w:p>" + std::string(inner) + "</w:p>"; }
std::string r_of(std::string_view text) { return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>"; }

doc::ContentControl block_control() {
  doc::ContentControl c;
  c.block = true;
  return c;
}

TEST(WriteControls, Placement) {
  doc::ContentControl text_control;
  text_control.kind = K::Text{};
  const doc::ContentControl plain;
  const doc::ContentControl block = block_control();
  struct Case {
    const char* what;
    doc::BlockList blocks;
    std::string xml;
  };
  // A block control stands around its paragraph only when its markers take in the whole of it; one
  // "x" before the start puts it inside. A control over two paragraphs goes around both even
  // without the block flag. Inside an inline control a block one has to stay inline, since it
  // could not reach around the paragraph from there. A start without an end writes no control, and
  // its text is kept.
  const Case cases[] = {
      {"plain text around one word", list_of({para("a @word@ b", {start_of(text_control), end_of()})}),
       p_of(r_of("a ") + "<w:sdt><w:sdtPr><w:text/></w:sdtPr><w:sdtContent>" + r_of("word") + CLOSE + r_of(" b"))},
      {"block control spanning its paragraph", list_of({para("@all@", {start_of(block), end_of()})}),
       OPEN + p_of(r_of("all")) + CLOSE},
      {"block control with a word before it", list_of({para("x@all@", {start_of(block), end_of()})}),
       p_of(r_of("x") + OPEN + r_of("all") + CLOSE)},
      {"over two paragraphs", list_of({para("@one", {start_of(plain)}), para("two@", {end_of()})}),
       OPEN + p_of(r_of("one")) + p_of(r_of("two")) + CLOSE},
      {"two nested block controls", list_of({para("@@in@@", {start_of(block), start_of(block), end_of(), end_of()})}),
       OPEN + OPEN + p_of(r_of("in")) + CLOSE + CLOSE},
      {"inside an inline control stays inline",
       list_of({para("a@@in@@", {start_of(plain), start_of(block), end_of(), end_of()})}),
       p_of(r_of("a") + OPEN + OPEN + r_of("in") + CLOSE + CLOSE)},
      {"a start without an end", list_of({para("@lone", {start_of(plain)})}), p_of(r_of("lone"))},
  };
  for (const Case& c : cases) EXPECT_EQ(story(c.blocks), c.xml) << c.what;
}

// An inline control whose markers are deleted stands inside the deletion,
// its content not opening it again; a control whose content alone is
// deleted holds the deletion.
TEST(WriteControls, ChangesAroundAndInsideInlineControls) {
  doc::CharProps deleted;
  // The 0 is the index of a revision. The document that story() writes from has no revisions,
  // which is why the expected markup names the author "Unknown".
  deleted.del = 0;
  const doc::CharPropsRef del = doc::CharPropsPool::share(deleted);
  // para() gives a single run over everything, so the runs are put in afterwards. Their lengths
  // have to add up to the byte length of the text.
  const auto with_runs = [](doc::Paragraph p, std::vector<doc::Run> runs) {
    p.runs = std::move(runs);
    return p;
  };
  const doc::ContentControl plain;
  const std::string del_open = R"(<w:del w:id="1" w:author="Unknown">)";
  const std::string deleted_x = R"(<w:r><w:delText xml:space="preserve">x</w:delText></w:r>)";
  struct Case {
    const char* what;
    doc::BlockList blocks;
    std::string xml;
  };
  // The text "a @x@ b" is 2 + 3 + 1 + 3 + 2 = 11 bytes. In the first case the deleted run of 7
  // covers both markers and the x, so w:del goes around the control. In the second the deleted run
  // is the 1 byte of x between two plain markers, so w:del goes inside it.
  const Case cases[] = {
      {"the control deleted whole",
       list_of({with_runs(para("a @x@ b", {start_of(plain), end_of()}), {{2, {}}, {7, del}, {2, {}}})}),
       p_of(r_of("a ") + del_open + OPEN + deleted_x + CLOSE + "</w:del>" + r_of(" b"))},
      {"its content deleted", list_of({with_runs(para("a @x@ b", {start_of(plain), end_of()}),
                                                  {{2, {}}, {3, {}}, {1, del}, {3, {}}, {2, {}}})}),
       p_of(r_of("a ") + OPEN + del_open + deleted_x + "</w:del>" + CLOSE + r_of(" b"))},
  };
  for (const Case& c : cases) EXPECT_EQ(story(c.blocks), c.xml) << c.what;
}

TEST(WriteControls, TablesRowsAndCells) {
  doc::Table table = doc::Table::make(2, 2, 100);
  // Table and cell properties are cleared so that the cells come out in the shortest form and the
  // expected string holds little besides the controls.
  table.props = {};
  for (doc::Row& row : table.rows)
    for (doc::Cell& cell : row.cells) cell.props = {};
  // Controls are opened at all three levels of one table, so the test shows how table, row and
  // cell controls nest when they are written together.
  table.controls.open.push_back(block_control());
  table.controls.close = 1;
  table.rows[0].controls.open.push_back(block_control());
  table.rows[0].controls.close = 3;  // more closes than opens: only one is written
  table.rows[1].cells[1].controls.open.push_back(block_control());
  table.rows[1].cells[1].controls.open.push_back(block_control());
  table.rows[1].cells[1].controls.close = 1;  // the other closes at the end of the row
  const std::string xml = story(list_of({doc::Block(std::move(table))}));
  const std::string tc = "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p></w:p></w:tc>";
  // What stands between the start of the table and the end of its grid is not this test's concern,
  // so the comparison begins after the grid.
  const size_t grid_end = xml.find("</w:tblGrid>") + std::string("</w:tblGrid>").size();
  EXPECT_TRUE(xml.starts_with(OPEN + "<w:tbl>")) << xml;
  // The first row's three closes end one control, the only one the row opened, and the table's own
  // stays open until after w:tbl. In the second row the one recorded close and the closing at the
  // row's end both come before the end of w:tr. The empty paragraph after the table is outside the
  // table's control.
  EXPECT_EQ(xml.substr(grid_end), OPEN + "<w:tr>" + tc + tc + "</w:tr>" + CLOSE + "<w:tr>" + tc + OPEN + OPEN + tc +
                                      CLOSE + CLOSE + "</w:tr></w:tbl>" + CLOSE + "<w:p/>")
      << xml;
}

TEST(WriteControls, Properties) {
  struct Case {
    const char* what;
    void (*change)(doc::ContentControl&);
    const char* pr;  // between <w:sdtPr> and </w:sdtPr>
  };
  // The expected strings also fix the order of the properties. A drop-down item without a value is
  // written with its display text as the value, so "One" appears twice. The last value is written
  // only when there is one: the drop-down has "2", and the combo box has none and no attribute.
  // The lambdas capture nothing, which is what lets them be stored as plain function pointers.
  const Case cases[] = {
      {"nothing set", [](doc::ContentControl&) {}, ""},
      {"identity, lock, placeholder, flags",
       [](doc::ContentControl& c) {
         c.title = "T&";
         c.tag = "tag";
         c.id = -5;
         c.lock = doc::ControlLock::SdtContentLocked;
         c.placeholder = "DefaultPlaceholder";
         c.temporary = true;
         c.showing_placeholder = true;
         // The text has no counterpart in the expected properties, even though the control is
         // marked as showing its placeholder.
         c.placeholder_text = "not written";
       },
       "<w:alias w:val=\"T&amp;\"/><w:tag w:val=\"tag\"/><w:id w:val=\"-5\"/><w:lock w:val=\"sdtContentLocked\"/>"
       "<w:placeholder><w:docPart w:val=\"DefaultPlaceholder\"/></w:placeholder><w:temporary/><w:showingPlcHdr/>"},
      {"check box code points",
       [](doc::ContentControl& c) {
         // The characters are written as hexadecimal of at least four digits, so U+00A8 gives
         // "00A8". No font is set for the unchecked state, and its w14:font attribute is then left
         // out instead of being written empty.
         K::CheckBox box;
         box.checked = true;
         box.checked_char = U'\u2612';
         box.checked_font = "MS Gothic";
         box.unchecked_char = U'\u00A8';
         c.kind = box;
       },
       "<w14:checkbox><w14:checked w14:val=\"1\"/><w14:checkedState w14:val=\"2612\" w14:font=\"MS Gothic\"/>"
       "<w14:uncheckedState w14:val=\"00A8\"/></w14:checkbox>"},
      {"drop-down items",
       [](doc::ContentControl& c) { c.kind = K::DropDown{{{"One", ""}, {"Two", "2"}}, "2"}; },
       "<w:dropDownList w:lastValue=\"2\"><w:listItem w:displayText=\"One\" w:value=\"One\"/>"
       "<w:listItem w:displayText=\"Two\" w:value=\"2\"/></w:dropDownList>"},
      {"combo box", [](doc::ContentControl& c) { c.kind = K::ComboBox{{{"A", "a"}}, ""}; },
       "<w:comboBox><w:listItem w:displayText=\"A\" w:value=\"a\"/></w:comboBox>"},
      {"date",
       [](doc::ContentControl& c) {
         K::Date date;
         date.full_date = "2026-01-02T00:00:00Z";
         date.format = "d/M/yyyy";
         date.lid = "en-GB";
         date.store_as = "dateTime";
         date.calendar = "gregorian";
         c.kind = date;
       },
       "<w:date w:fullDate=\"2026-01-02T00:00:00Z\"><w:dateFormat w:val=\"d/M/yyyy\"/><w:lid w:val=\"en-GB\"/>"
       "<w:storeMappedDataAs w:val=\"dateTime\"/><w:calendar w:val=\"gregorian\"/></w:date>"},
      {"multi-line text", [](doc::ContentControl& c) { c.kind = K::Text{true}; }, "<w:text w:multiLine=\"1\"/>"},
      {"picture", [](doc::ContentControl& c) { c.kind = K::Picture{}; }, "<w:picture/>"},
      {"gallery list",
       [](doc::ContentControl& c) { c.kind = K::Gallery{true, "Quick Parts", "General", true}; },
       "<w:docPartList><w:docPartGallery w:val=\"Quick Parts\"/><w:docPartCategory w:val=\"General\"/>"
       "<w:docPartUnique/></w:docPartList>"},
      {"repeating section",
       [](doc::ContentControl& c) { c.kind = K::RepeatingSection{"Rows", true}; },
       "<w15:repeatingSection><w15:sectionTitle w:val=\"Rows\"/><w15:doNotAllowInsertDeleteSection/>"
       "</w15:repeatingSection>"},
      {"repeating section item", [](doc::ContentControl& c) { c.kind = K::RepeatingSectionItem{}; },
       "<w15:repeatingSectionItem/>"},
      {"kept markup around the kind",
       [](doc::ContentControl& c) {
         c.kind = K::Picture{};
         c.rpr_xml = "<w:rPr><w:b/></w:rPr>";
         // The elements are given in the reverse of the order they are written in: w:dataBinding
         // has to come before the kind and w15:color after it. The writer places each by its name,
         // whatever its position in this list.
         c.extra = {"<w15:color w:val=\"FF0000\"/>", "<w:dataBinding w:xpath=\"/a\" w:storeItemID=\"{1}\"/>"};
       },
       "<w:rPr><w:b/></w:rPr><w:dataBinding w:xpath=\"/a\" w:storeItemID=\"{1}\"/><w:picture/>"
       "<w15:color w:val=\"FF0000\"/>"},
  };
  for (const Case& c : cases) {
    doc::ContentControl control;
    c.change(control);
    std::vector<std::string> warnings;
    EXPECT_EQ(sdt_pr(control, &warnings), "<w:sdt><w:sdtPr>" + std::string(c.pr) + "</w:sdtPr><w:sdtContent>")
        << c.what;
    // Each of these cases is regular, the kept markup included, so a warning here means that valid
    // markup was taken for broken.
    EXPECT_EQ(warnings, std::vector<std::string>{}) << c.what;
  }
}

TEST(WriteControls, KeptMarkupThatCannotStandIsLeftOutAndReported) {
  // Kept markup can come from a JSON file: what is not one element of the
  // expected name would break the part, so it is left out and said.
  struct Case {
    const char* what;
    void (*change)(doc::ContentControl&);
    const char* message;
  };
  // The cases cover the three places kept markup can sit: the run properties, the extra elements
  // and the end properties. The last column is the word by which the warning tells them apart. A
  // w:sdtContent is refused among the extras even though it is a single element, because the
  // control writes that one itself.
  const Case cases[] = {
      {"run properties that close the element",
       [](doc::ContentControl& c) { c.rpr_xml = "</w:sdtPr><w:sdtContent>"; }, "run property"},
      {"run properties of another name", [](doc::ContentControl& c) { c.rpr_xml = "<w:pPr/>"; }, "run property"},
      {"two elements", [](doc::ContentControl& c) { c.extra = {"<w:label w:val=\"1\"/><w:label w:val=\"2\"/>"}; },
       "property"},
      {"text", [](doc::ContentControl& c) { c.extra = {"plain"}; }, "property"},
      {"an element the writer writes itself", [](doc::ContentControl& c) { c.extra = {"<w:sdtContent/>"}; },
       "property"},
      {"end properties of another name", [](doc::ContentControl& c) { c.end_pr_xml = "<w:rPr/>"; },
       "end property"},
      {"an undeclared prefix", [](doc::ContentControl& c) { c.end_pr_xml = "<zz:sdtEndPr/>"; }, "end property"},
  };
  for (const Case& c : cases) {
    doc::ContentControl control;
    c.change(control);
    std::vector<std::string> warnings;
    // Whatever was refused, the control still opens in full with empty properties, so its content
    // is not lost with the markup.
    EXPECT_EQ(sdt_pr(control, &warnings), "<w:sdt><w:sdtPr></w:sdtPr><w:sdtContent>") << c.what;
    EXPECT_EQ(warnings, std::vector<std::string>{"docx: kept " + std::string(c.message) +
                                                 " markup of a content control is not one element it can hold; "
                                                 "left out"})
        << c.what;
  }
  // Markup the parser forgives (an end tag missing) is written as it was
  // understood, whole.
  doc::ContentControl forgiven;
  // The missing end tag is put in by parsing the markup and writing it anew. Copying the text as
  // given would leave w:rPr open inside the control.
  forgiven.rpr_xml = "<w:rPr><w:b/>";
  EXPECT_EQ(sdt_pr(forgiven), "<w:sdt><w:sdtPr><w:rPr><w:b/></w:rPr></w:sdtPr><w:sdtContent>");

  // The save reports each message once.
  doc::ContentControl bad;
  bad.rpr_xml = "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
  doc::Document d;
  // Two controls carry the same bad markup, so reporting per control would give the message twice.
  d.body = list_of({para("@a@@b@", {start_of(bad), end_of(), start_of(bad), end_of()})});
  write::WriteReport report;
  const auto parts = test::parts_of(d, Flavor::Document, &report);
  EXPECT_EQ(report.warnings, std::vector<std::string>{"docx: kept run property markup of a content control is not "
                                                      "one element it can hold; left out"});
  // The refused markup must not reach the part in any form; w:jc occurs nowhere else in this
  // document, so its absence shows that.
  EXPECT_EQ(test::part_text(parts, "word/document.xml").find("w:jc"), std::string::npos);
}

// Controls at block, row, cell and inline level read back as they were.
TEST(WriteControls, ReadBackEqual) {
  doc::ContentControl box;
  box.tag = "agree";
  box.id = 7;
  box.kind = K::CheckBox{true, U'\u2612', "MS Gothic", U'\u2610', "MS Gothic"};
  // The check box is left out of the loop below that fills in placeholder texts, so it gets its
  // value here by hand.
  box.placeholder_text = "";
  doc::ContentControl drop;
  drop.title = "Choice";
  drop.lock = doc::ControlLock::SdtLocked;
  drop.kind = K::DropDown{{{"One", "1"}, {"Two", "2"}}, ""};
  doc::ContentControl block = block_control();
  block.tag = "block";
  doc::ContentControl row = block_control();
  row.tag = "row";
  doc::ContentControl cell = block_control();
  cell.tag = "cell";
  doc::ContentControl tbl = block_control();
  tbl.tag = "table";
  // Each prompts with its kind's text, as a control made here does: a file
  // keeps no placeholder text of a control that does not show it, and a
  // reader gives the kind's.
  for (doc::ContentControl* c : {&drop, &block, &row, &cell, &tbl})
    c->placeholder_text = std::string(doc::default_placeholder_text(c->kind));

  // The controls sit at three levels and in different places, around the table, around row 1 and
  // around cell 1 of row 0, so a control read back at the wrong level or position cannot pass for
  // the right one.
  doc::Table table = doc::Table::make(2, 2, 100);
  table.controls.open.push_back(tbl);
  table.controls.close = 1;
  table.rows[1].controls.open.push_back(row);
  table.rows[1].controls.close = 1;
  table.rows[0].cells[1].controls.open.push_back(cell);
  table.rows[0].cells[1].controls.close = 1;
  doc::Document d;
  // The first paragraph has four markers for two inline controls, in the order of its four
  // objects. The second is a block control around its whole paragraph, and the last paragraph has
  // none.
  d.body = list_of({para("Tick @x@ and @pick@.", {start_of(box), end_of(), start_of(drop), end_of()}),
                    para("@whole paragraph@", {start_of(block), end_of()}), doc::Block(std::move(table)),
                    para("after")});

  write::WriteReport report;
  auto bytes = write::write_as(d, Flavor::Document, &report);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(report.warnings, std::vector<std::string>{});
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();
  ASSERT_EQ(back->body.size(), d.body.size());
  // Block 2 is the table and is compared apart further down; calling para() on it here would give
  // nothing to compare.
  for (size_t i : {0u, 1u, 3u}) {
    const doc::Paragraph& want = *d.body[i]->para();
    const doc::Paragraph& got = *back->body[i]->para();
    EXPECT_EQ(got.text, want.text) << i;
    ASSERT_EQ(got.objects.size(), want.objects.size()) << i;
    for (size_t k = 0; k < want.objects.size(); ++k) {
      const auto* a = want.objects[k].as<InlineObject::ControlStart>();
      const auto* b = got.objects[k].as<InlineObject::ControlStart>();
      // The object may be an end as well as a start. Both sides have to be a start or neither, or
      // one of the pointers read next would be null.
      ASSERT_EQ(a != nullptr, b != nullptr) << i << " " << k;
      if (a) {
        EXPECT_EQ(*b->control, *a->control) << i << " " << k;
      }
    }
  }
  const doc::Table* want = d.body[2]->table();
  const doc::Table* got = back->body[2]->table();
  ASSERT_NE(got, nullptr);
  // The table's own controls are compared first and then those of each row and cell, so a control
  // that moved from one level to another fails at both.
  EXPECT_EQ(got->controls, want->controls);
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(got->rows[r].controls, want->rows[r].controls) << r;
    for (size_t c = 0; c < 2; ++c) EXPECT_EQ(got->rows[r].cells[c].controls, want->rows[r].cells[c].controls) << r;
  }
}

// ------------------------------------------------------------ marker looks

doc::CharProps bold() {
  doc::CharProps p;
  p.bold = true;
  return p;
}
doc::CharProps italic() {
  doc::CharProps p;
  p.italic = true;
  return p;
}

// A paragraph of pieces, each its text ("@" anchors the next object) in its
// own formatting.
doc::Paragraph pieces(const std::vector<std::pair<std::string_view, doc::CharProps>>& parts,
                      std::vector<InlineObject> objects) {
  // Every piece becomes a run of its own, even beside one of the same look. The run's length is
  // how far the text grew, so a piece of a lone "@" is 3 bytes long.
  doc::Paragraph p;
  for (const auto& [text, props] : parts) {
    const size_t from = p.text.size();
    for (const char c : text) {
      if (c == '@')
        p.text += OBJ;
      else
        p.text += c;
    }
    p.runs.push_back({p.text.size() - from, props});
  }
  p.objects = std::move(objects);
  return p;
}

std::string document_xml(const doc::Document& d) { return test::part_text(test::parts_of(d), "word/document.xml"); }

// The runs of a paragraph joined, as "len:json" items.
std::string runs_shape(doc::Paragraph p) {
  // The paragraph is taken by value, so normalizing it leaves the caller's alone. Neighbouring
  // runs of one look are joined before they are listed, so two paragraphs can be compared however
  // their runs were cut.
  p.normalize();
  std::string out;
  for (const doc::Run& r : p.runs) out += std::to_string(r.len) + ":" + json::to_compact(*r.props) + " ";
  return out;
}

// The two flags say what the file has to contain, not what the model holds: a marker's look is
// written only where a reader would otherwise give the marker another one.
struct MarkerCase {
  const char* label;
  doc::Paragraph para;
  // Whether the control's own run properties and its end properties are
  // written.
  bool start_rpr;
  bool end_pr;
};

std::vector<MarkerCase> marker_cases() {
  doc::ContentControl inline_c;
  inline_c.tag = "c";
  doc::ContentControl block = block_control();
  block.tag = "b";
  doc::CharProps plain;
  // A start is held against what follows it and an end against what comes before it. Plain markers
  // around bold text therefore need both properties, and markers like their text need neither. In
  // the empty control the bold start has to be said, but the equally bold end follows it and needs
  // nothing. In the nested case the outer end is plain after a bold inner end, so it is written.
  return {
      {"plain markers around bold text",
       pieces({{"Say @", plain}, {"bold", bold()}, {"@ now", plain}}, {start_of(inline_c), end_of()}), true, true},
      {"markers that look like their text", pieces({{"Say @bold@ now", plain}}, {start_of(inline_c), end_of()}),
       false, false},
      {"italic markers around plain text",
       pieces({{"Say ", plain}, {"@", italic()}, {"text", plain}, {"@", italic()}, {" now", plain}},
              {start_of(inline_c), end_of()}),
       true, true},
      {"an empty control with bold markers", pieces({{"a", plain}, {"@@", bold()}, {"b", plain}}, {start_of(inline_c), end_of()}),
       true, false},
      // A range marker is read without formatting: an end after it that has
      // none needs no word of its own.
      {"a plain end after a bookmark",
       pieces({{"@@", plain}, {"bold", bold()}, {"@@", plain}},
              {InlineObject(InlineObject::BookmarkStart{"m"}), start_of(inline_c),
               InlineObject(InlineObject::BookmarkEnd{"m"}), end_of()}),
       true, false},
      {"a plain end after a nested bold end",
       pieces({{"@@", plain}, {"x@", bold()}, {"@", plain}}, {start_of(inline_c), start_of(inline_c), end_of(), end_of()}),
       true, true},
      {"plain markers around a bold paragraph",
       pieces({{"@", plain}, {"Bold paragraph", bold()}, {"@", plain}}, {start_of(block), end_of()}), true, true},
      {"a block control's markers like its text", pieces({{"@Plain paragraph@", plain}}, {start_of(block), end_of()}),
       false, false},
  };
}

// A control's markers may look otherwise than the text beside them (text
// of another look pasted at the edge of the control's content): the file
// says their looks where a reader would take others, and they read back as
// they were.
TEST(WriteControls, MarkersReadBackWithTheirOwnLooks) {
  for (const MarkerCase& c : marker_cases()) {
    SCOPED_TRACE(c.label);
    doc::Document d;
    d.body = list_of({c.para});
    const std::string xml = document_xml(d);
    // The search matches only when w:rPr is the first thing in w:sdtPr, so run properties of the
    // text inside the control are not mistaken for the marker's.
    EXPECT_EQ(xml.find("<w:sdtPr><w:rPr") != std::string::npos, c.start_rpr) << xml;
    EXPECT_EQ(xml.find("<w:sdtEndPr>") != std::string::npos, c.end_pr) << xml;
    auto bytes = write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = read::read(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    ASSERT_EQ(back->body.size(), 1u);
    const doc::Paragraph& got = *back->body[0]->para();
    EXPECT_EQ(got.text, c.para.text);
    // The shapes are compared after joining, because the reader may cut the runs elsewhere than
    // pieces() did. Lengths and formatting still have to agree, markers included.
    EXPECT_EQ(runs_shape(got), runs_shape(c.para));
    // Saved again, the file says the same.
    EXPECT_EQ(document_xml(*back), xml);
  }
}

// A tracked formatting change of a control's marker (a highlight given to
// a whole control under tracking) is written in the marker's own
// properties and read back with it, at the block level as inside a
// paragraph; saved again, the file says the same.
TEST(WriteControls, TrackedFormatChangesOfMarkersReadBack) {
  doc::ContentControl inline_c;
  inline_c.tag = "c";
  doc::ContentControl block = block_control();
  block.tag = "b";
  doc::CharProps plain;
  doc::CharProps changed = bold();
  // The 0 is the index of the revision that each case adds to its document below. The boxed value
  // is the formatting from before the change: plain then, bold now.
  changed.fmt_change = doc::PropChange<doc::CharProps>{0, Box<doc::CharProps>(doc::CharProps{})};
  const struct {
    const char* label;
    doc::Paragraph para;
  } cases[] = {
      {"a block control's start", pieces({{"@", changed}, {"Plain paragraph", plain}, {"@", plain}}, {start_of(block), end_of()})},
      {"a block control's end", pieces({{"@", plain}, {"Plain paragraph", plain}, {"@", changed}}, {start_of(block), end_of()})},
      {"both ends of a block control", pieces({{"@", changed}, {"Plain", plain}, {"@", changed}}, {start_of(block), end_of()})},
      {"an inline control's start", pieces({{"Say @", plain}, {"it", changed}, {"@ now", plain}}, {start_of(inline_c), end_of()})},
      {"an inline control's end", pieces({{"Say ", plain}, {"@it", plain}, {"@", changed}, {" now", plain}}, {start_of(inline_c), end_of()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    doc::Document d;
    d.revisions = {doc::Revision::make(doc::RevisionKind::Format, "Ann", "2026-01-02T03:04:05Z")};
    d.body = list_of({c.para});
    const std::string xml = document_xml(d);
    // Any tracked formatting change in the part satisfies this search. That it belongs to the
    // right marker is shown by the runs compared after reading.
    EXPECT_NE(xml.find("<w:rPrChange w:id="), std::string::npos) << xml;
    auto bytes = write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = read::read(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    ASSERT_EQ(back->body.size(), 1u);
    // This holds for the case with both ends changed as well: two markers carry the change, and
    // still one revision comes back.
    ASSERT_EQ(back->revisions.size(), 1u);
    EXPECT_EQ(back->revisions[0].kind, doc::RevisionKind::Format);
    EXPECT_EQ(back->revisions[0].author, "Ann");
    const doc::Paragraph& got = *back->body[0]->para();
    EXPECT_EQ(got.text, c.para.text);
    EXPECT_EQ(runs_shape(got), runs_shape(c.para));
    EXPECT_EQ(document_xml(*back), xml);
  }
}

// A paragraph with a drop cap at the start of a control around whole
// blocks: the control's markers stand outside the paragraph in the file,
// so the letter is still split off, inside the control, and the paragraph
// reads back as it was. With only the letter besides the markers there is
// nothing to split it from, as in a paragraph of one letter.
TEST(WriteControls, DropCapsAtTheEdgeOfABlockControl) {
  doc::ContentControl block = block_control();
  block.tag = "b";
  doc::ContentControl inline_c;
  inline_c.tag = "c";
  // The paragraph properties are shared, so they are changed through make_mut, and the capped copy
  // is handed back for use inside the case table.
  const auto capped = [](doc::Paragraph p) {
    p.props.make_mut().drop_cap = 3;
    return p;
  };
  // The split depends on what is left of the paragraph once the markers outside it are set aside.
  // "@D@" leaves one letter and nothing to part it from. An inline control stays inside the
  // paragraph, and with one right at the start the letter is not split off either.
  const struct {
    const char* label;
    std::vector<doc::Paragraph> paras;
    bool split;
  } cases[] = {
      {"a control around the paragraph", {capped(para("@Drop@", {start_of(block), end_of()}))}, true},
      {"a control around two paragraphs", {capped(para("@Drop", {start_of(block)})), para("more@", {end_of()})}, true},
      {"a control ending in the paragraph", {para("@before", {start_of(block)}), capped(para("Drop@", {end_of()}))}, true},
      {"one letter in the control", {capped(para("@D@", {start_of(block), end_of()}))}, false},
      {"an inline control at the start", {capped(para("@Dr@op", {start_of(inline_c), end_of()}))}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    doc::Document d;
    std::vector<doc::Block> blocks(c.paras.begin(), c.paras.end());
    d.body = list_of(std::move(blocks));
    const std::string xml = document_xml(d);
    // A split letter goes into a paragraph of its own with this frame, so finding the frame is the
    // sign that the split was made.
    const size_t frame = xml.find("<w:framePr w:dropCap=\"drop\"");
    EXPECT_EQ(frame != std::string::npos, c.split) << xml;
    if (c.split) {
      // The control has to open before the letter's paragraph; otherwise the letter would stand
      // outside the control that its text is in.
      EXPECT_LT(xml.find("<w:sdtContent>"), frame) << xml;
    }
    auto bytes = write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = read::read(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    // The letter's paragraph is joined to the rest again on reading, so the count matches the
    // model and not the number of w:p elements in the file.
    ASSERT_EQ(back->body.size(), c.paras.size());
    for (size_t i = 0; i < c.paras.size(); ++i) {
      const doc::Paragraph& got = *back->body[i]->para();
      EXPECT_EQ(got.text, c.paras[i].text) << i;
      // Where the letter was not split off, the file says nothing of the drop cap, so it does not
      // come back. Where it was, only the paragraph that had one may have it again.
      EXPECT_EQ(got.props->drop_cap.value_or(0) != 0, c.split && c.paras[i].props->drop_cap) << i;
    }
    // Saved again, the file says the same.
    EXPECT_EQ(document_xml(*back), xml);
  }
}

// A control that starts inside one paragraph and ends in another is
// written around whole blocks, so its start stands outside the paragraph:
// the text on both sides of it is one run, as a reader reads it back, and
// the file saved again says the same.
TEST(WriteControls, TextAroundAMarkerWrittenOutsideIsOneRun) {
  doc::ContentControl c;
  c.tag = "c";
  doc::CharProps plain;
  // Each first paragraph holds a start without its end, and the end comes with the second
  // paragraph added in the loop. That is what puts the control around both.
  const struct {
    const char* label;
    doc::Paragraph first;
    std::string runs;
  } cases[] = {
      {"plain on both sides", pieces({{"ab@cd", plain}}, {start_of(c)}), r_of("abcd")},
      {"a run on each side", pieces({{"ab", plain}, {"@cd", plain}}, {start_of(c)}), r_of("abcd")},
      {"other looks on each side", pieces({{"ab", bold()}, {"@cd", plain}}, {start_of(c)}),
       "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">ab</w:t></w:r>" + r_of("cd")},
      {"a tab after the marker", pieces({{"ab@\tcd", plain}}, {start_of(c)}),
       "<w:r><w:t xml:space=\"preserve\">ab</w:t><w:tab/><w:t xml:space=\"preserve\">cd</w:t></w:r>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    doc::Document d;
    d.body = list_of({k.first, para("ef@", {end_of()})});
    const std::string xml = document_xml(d);
    // w:p has to follow w:sdtContent directly, which shows that the marker stands outside the
    // paragraph. "ab" and "cd" come out as one text when their looks agree, even if the model
    // holds them as two runs. Different looks still give two runs, and a tab divides the text but
    // not the run.
    EXPECT_NE(xml.find("<w:sdtContent><w:p>" + k.runs + "</w:p>"), std::string::npos) << xml;
    auto bytes = write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = read::read(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(document_xml(*back), xml);
  }
}

// The table of contents' wrapper and the controls' w:sdt elements nest:
// where a control's edge falls inside the wrapper's reach, the wrapper
// leaves out the heading before the field, or the entries after it, or
// both. The file then reads back as it was written.
TEST(WriteControls, TheTableOfContentsWrapperNestsWithControls) {
  const doc::ContentControl c = block_control();
  const auto styled = [](doc::Paragraph p, std::string style) { return std::move(p).styled(std::move(style)); };
  // Builds the paragraph of the table of contents field, with control starts before the field and
  // ends after it, whatever order they are passed in.
  const auto field = [](std::vector<InlineObject> more) {
    std::vector<InlineObject> objects;
    std::string text = "@";
    for (InlineObject& o : more) {
      if (o.as<InlineObject::ControlStart>()) text = "@" + text;
      else text += "@";
    }
    // The objects are gathered in the same order as their anchors in the text: starts, then the
    // field, then ends. If the two orders differed, an anchor would stand for the wrong object.
    for (InlineObject& o : more)
      if (o.as<InlineObject::ControlStart>()) objects.push_back(std::move(o));
    objects.push_back(InlineObject(InlineObject::Field{"TOC \\o \"1-3\"", "", false, false}));
    for (InlineObject& o : more)
      if (o.as<InlineObject::ControlEnd>()) objects.push_back(std::move(o));
    return para(text, std::move(objects));
  };
  const std::string heading = "<w:pStyle w:val=\"TOCHeading\"/>";
  const std::string toc_start = "<w:docPartGallery w:val=\"Table of Contents\"/>";
  // The wrapper may hold a control whole or lie inside one, but may not cut across its edge. A
  // control that began earlier and ends at the heading pushes the wrapper's start on to the field.
  // One that runs from the heading over the field fits inside, so the heading stays in.
  const struct {
    const char* label;
    std::vector<doc::Paragraph> body;
    // What the wrapper starts with: "heading" or "field".
    std::string from;
  } cases[] = {
      {"no control", {para("Before"), styled(para("Contents"), "TOCHeading"), field({})}, "heading"},
      {"a control ending at the heading",
       {para("@Before", {start_of(c)}), styled(para("Contents@", {end_of()}), "TOCHeading"), field({})},
       "field"},
      {"a control from the heading over the field",
       {para("Before"), styled(para("@Contents", {start_of(c)}), "TOCHeading"), field({end_of()})},
       "heading"},
      {"a control from the field on",
       {styled(para("Contents"), "TOCHeading"), field({start_of(c)}), para("after@", {end_of()})},
       "field"},
      {"a control of the field paragraph alone",
       {styled(para("Contents"), "TOCHeading"), field({start_of(c), end_of()}), para("after")},
       "field"},
      {"a control ending at an entry before the last",
       {para("@Before", {start_of(c)}), field({}), styled(para("One@", {end_of()}), "TOC1"),
        styled(para("Two"), "TOC2")},
       "field"},
      {"a control ending at the field, its entries after",
       {para("@Before", {start_of(c)}), styled(para("Contents"), "TOCHeading"), field({end_of()}),
        styled(para("One"), "TOC1")},
       "heading"},
      {"a control from the heading to an entry",
       {styled(para("@Contents", {start_of(c)}), "TOCHeading"), field({}), styled(para("One@", {end_of()}), "TOC1"),
        styled(para("Two"), "TOC2")},
       "heading"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    doc::Document d;
    std::vector<doc::Block> blocks;
    for (const doc::Paragraph& p : k.body) blocks.emplace_back(p);
    d.body = list_of(std::move(blocks));
    const std::string xml = document_xml(d);
    const size_t wrapper = xml.find(toc_start);
    ASSERT_NE(wrapper, std::string::npos) << xml;
    // The gallery name is part of the wrapper's properties, so the first paragraph after it is the
    // first one the wrapper holds.
    const size_t next_para = xml.find("<w:p>", wrapper);
    ASSERT_NE(next_para, std::string::npos) << xml;
    // 5 is the length of the w:p start tag just found and 7 that of the w:pPr start tag. The
    // comparison thus asks whether this paragraph's properties begin with the heading style.
    EXPECT_EQ(xml.compare(next_para + 5, 7 + heading.size(), "<w:pPr>" + heading) == 0, k.from == "heading") << xml;
    auto bytes = write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = read::read(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(document_xml(*back), xml);
  }
}

// A file's own run and end properties of a control are put back as they
// came while the markers look as they made them look; an end whose look
// has changed since is written from the model.
TEST(WriteControls, AFilesOwnMarkerPropertiesStayWhileTheMarkersKeepTheirLooks) {
  // The values "1" and "true" are spelled out on purpose. The writer's own form of bold is a bare
  // w:b, so finding these spellings after saving shows that the file's markup was kept and not
  // made anew.
  const std::string sdt =
      "<w:p><w:sdt><w:sdtPr><w:rPr><w:b w:val=\"1\"/></w:rPr><w:tag w:val=\"t\"/></w:sdtPr>"
      "<w:sdtEndPr><w:rPr><w:i w:val=\"true\"/></w:rPr></w:sdtEndPr><w:sdtContent><w:r><w:t>x</w:t></w:r>"
      "</w:sdtContent></w:sdt></w:p>";
  const std::vector<uint8_t> file = test::package_of({
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", test::part("w:document", "<w:body>" + sdt + "</w:body>")},
  });
  auto read_back = read::read(file);
  ASSERT_TRUE(read_back) << read_back.error().to_string();
  doc::Document d = std::move(*read_back);
  // The body's blocks are shared, so the paragraph is reached through make_mut before it is
  // normalized and later changed.
  doc::Paragraph& p = *d.body[0].make_mut().para();
  p.normalize();
  ASSERT_EQ(p.text, std::string(OBJ) + "x" + std::string(OBJ));
  // The control's run properties give the start marker its bold and the end properties give the
  // end marker its italic, while the x between them stays plain. Only runs are compared, so the
  // expected paragraph needs no objects.
  EXPECT_EQ(runs_shape(p), runs_shape(pieces({{"@", bold()}, {"x", {}}, {"@", italic()}}, {})));
  const std::string xml = document_xml(d);
  EXPECT_NE(xml.find("<w:sdtPr><w:rPr><w:b w:val=\"1\"/></w:rPr>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:sdtEndPr><w:rPr><w:i w:val=\"true\"/></w:rPr></w:sdtEndPr>"), std::string::npos) << xml;

  // The end made plain, like the text before it: its properties go.
  ASSERT_EQ(p.runs.size(), 3u);
  // Only the end marker changes. The start keeps its look, so its original markup has to survive
  // the same save that drops the end's.
  p.runs.back().props = doc::CharProps{};
  const std::string changed = document_xml(d);
  EXPECT_EQ(changed.find("<w:sdtEndPr>"), std::string::npos) << changed;
  EXPECT_NE(changed.find("<w:sdtPr><w:rPr><w:b w:val=\"1\"/></w:rPr>"), std::string::npos) << changed;
}

TEST(WriteControls, LibreOfficeOpensMarkersWithLooksOfTheirOwn) {
  if (!::brivel::test::succeeds("command -v soffice")) GTEST_SKIP() << "needs LibreOffice (soffice) to open the file";
  doc::Document d;
  std::vector<doc::Block> blocks;
  // All marker cases go into one document, so LibreOffice has to be started only once.
  for (const MarkerCase& c : marker_cases()) blocks.emplace_back(c.para);
  d.body = list_of(std::move(blocks));
  auto bytes = write::write_as(d, Flavor::Document);
  ASSERT_TRUE(bytes);
  ::brivel::test::TempDir dir("controls-looks-lo");
  const std::filesystem::path saved = dir.path() / "looks.docx";
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before soffice opens it.
  std::ofstream(saved, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  // A profile inside the temporary directory keeps the run apart from the user's settings and from
  // a LibreOffice that is already open.
  const std::string profile = "file://" + (dir.path() / "lo-profile").string();
  // A hang is cut off and reported instead of stalling the run.
  const std::string status = ::brivel::test::command_output(
      "timeout -k 10 300 soffice -env:UserInstallation='" + profile + "' --headless --convert-to txt:Text --outdir '" +
      dir.path().string() + "' '" + saved.string() + "' >/dev/null 2>&1; echo $?");
  // The command's own output is thrown away, so what comes back is just the exit status printed by
  // echo. When the time limit is reached, timeout returns a status other than 0, which fails here.
  EXPECT_EQ(status, "0\n") << "LibreOffice failed opening the file";
  std::ifstream text(dir.path() / "looks.txt");
  // The exit status alone does not show that the file was converted, so the text file has to exist
  // as well. It takes its name from the saved document.
  ASSERT_TRUE(text) << "LibreOffice wrote no text of the file";
  // The extra parentheses keep the line from being read as the declaration of a function.
  const std::string got((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
  // The texts are searched for without any marker character, so they also show that the markers
  // leave nothing visible between the words.
  for (const char* want : {"Say bold now", "Say text now", "Bold paragraph", "Plain paragraph"})
    EXPECT_NE(got.find(want), std::string::npos) << want << " in:\n" << got;
}

}  // namespace controls_test
}  // namespace
}  // namespace brivel::docx
