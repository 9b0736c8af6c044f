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
#include "write_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx {
namespace {
namespace controls_test {

using doc::InlineObject;
using K = doc::ControlKind;
constexpr std::string_view OBJ = "\xEF\xBF\xBC";

InlineObject start_of(const doc::ContentControl& c) {
  return InlineObject(InlineObject::ControlStart(Box<doc::ContentControl>(c)));
}
InlineObject end_of() { return InlineObject(InlineObject::ControlEnd{}); }

// A paragraph where each "@" anchors the next object.
doc::Paragraph para(std::string_view text, std::vector<InlineObject> objects = {}) {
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

std::string story(const doc::BlockList& list, std::vector<std::string>* warnings = nullptr) {
  const doc::Document d;
  write::Writer writer(d);
  W w;
  write::PartRels rels;
  writer.blocks(w, list, rels, false, 0);
  if (warnings) *warnings = writer.warnings;
  return w.buf.substr(test::DECL.size());
}

std::string sdt_pr(const doc::ContentControl& c, std::vector<std::string>* warnings = nullptr) {
  W w;
  std::vector<std::string> said;
  write::sdt::open(w, c, said);
  if (warnings) *warnings = said;
  return w.buf.substr(test::DECL.size());
}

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
  deleted.del = 0;
  const doc::CharPropsRef del = doc::CharPropsPool::share(deleted);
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
  table.props = {};
  for (doc::Row& row : table.rows)
    for (doc::Cell& cell : row.cells) cell.props = {};
  table.controls.open.push_back(block_control());
  table.controls.close = 1;
  table.rows[0].controls.open.push_back(block_control());
  table.rows[0].controls.close = 3;  // more closes than opens: only one is written
  table.rows[1].cells[1].controls.open.push_back(block_control());
  table.rows[1].cells[1].controls.open.push_back(block_control());
  table.rows[1].cells[1].controls.close = 1;  // the other closes at the end of the row
  const std::string xml = story(list_of({doc::Block(std::move(table))}));
  const std::string tc = "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p></w:p></w:tc>";
  const size_t grid_end = xml.find("</w:tblGrid>") + std::string("</w:tblGrid>").size();
  EXPECT_TRUE(xml.starts_with(OPEN + "<w:tbl>")) << xml;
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
         c.placeholder_text = "not written";
       },
       "<w:alias w:val=\"T&amp;\"/><w:tag w:val=\"tag\"/><w:id w:val=\"-5\"/><w:lock w:val=\"sdtContentLocked\"/>"
       "<w:placeholder><w:docPart w:val=\"DefaultPlaceholder\"/></w:placeholder><w:temporary/><w:showingPlcHdr/>"},
      {"check box code points",
       [](doc::ContentControl& c) {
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
    EXPECT_EQ(sdt_pr(control, &warnings), "<w:sdt><w:sdtPr></w:sdtPr><w:sdtContent>") << c.what;
    EXPECT_EQ(warnings, std::vector<std::string>{"docx: kept " + std::string(c.message) +
                                                 " markup of a content control is not one element it can hold; "
                                                 "left out"})
        << c.what;
  }
  // Markup the parser forgives (an end tag missing) is written as it was
  // understood, whole.
  doc::ContentControl forgiven;
  forgiven.rpr_xml = "<w:rPr><w:b/>";
  EXPECT_EQ(sdt_pr(forgiven), "<w:sdt><w:sdtPr><w:rPr><w:b/></w:rPr></w:sdtPr><w:sdtContent>");

  // The save reports each message once.
  doc::ContentControl bad;
  bad.rpr_xml = "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
  doc::Document d;
  d.body = list_of({para("@a@@b@", {start_of(bad), end_of(), start_of(bad), end_of()})});
  write::WriteReport report;
  const auto parts = test::parts_of(d, Flavor::Document, &report);
  EXPECT_EQ(report.warnings, std::vector<std::string>{"docx: kept run property markup of a content control is not "
                                                      "one element it can hold; left out"});
  EXPECT_EQ(test::part_text(parts, "word/document.xml").find("w:jc"), std::string::npos);
}

// Controls at block, row, cell and inline level read back as they were.
TEST(WriteControls, ReadBackEqual) {
  doc::ContentControl box;
  box.tag = "agree";
  box.id = 7;
  box.kind = K::CheckBox{true, U'\u2612', "MS Gothic", U'\u2610', "MS Gothic"};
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

  doc::Table table = doc::Table::make(2, 2, 100);
  table.controls.open.push_back(tbl);
  table.controls.close = 1;
  table.rows[1].controls.open.push_back(row);
  table.rows[1].controls.close = 1;
  table.rows[0].cells[1].controls.open.push_back(cell);
  table.rows[0].cells[1].controls.close = 1;
  doc::Document d;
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
  for (size_t i : {0u, 1u, 3u}) {
    const doc::Paragraph& want = *d.body[i]->para();
    const doc::Paragraph& got = *back->body[i]->para();
    EXPECT_EQ(got.text, want.text) << i;
    ASSERT_EQ(got.objects.size(), want.objects.size()) << i;
    for (size_t k = 0; k < want.objects.size(); ++k) {
      const auto* a = want.objects[k].as<InlineObject::ControlStart>();
      const auto* b = got.objects[k].as<InlineObject::ControlStart>();
      ASSERT_EQ(a != nullptr, b != nullptr) << i << " " << k;
      if (a) {
        EXPECT_EQ(*b->control, *a->control) << i << " " << k;
      }
    }
  }
  const doc::Table* want = d.body[2]->table();
  const doc::Table* got = back->body[2]->table();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->controls, want->controls);
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(got->rows[r].controls, want->rows[r].controls) << r;
    for (size_t c = 0; c < 2; ++c) EXPECT_EQ(got->rows[r].cells[c].controls, want->rows[r].cells[c].controls) << r;
  }
}

}  // namespace controls_test
}  // namespace
}  // namespace brivel::docx
