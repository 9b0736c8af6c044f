// A document holding equations and content controls of every kind: written
// as the JSON document file and read back, it is the same document, and
// its text is the same bytes.
#include "doc/document/document.h"
#include "doc/math/math_linear.h"

#include "math_builders.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::doc {
namespace {

using namespace mtest;

// Builds a document in memory, writes it to the JSON file form, reads that back and compares both
// the documents and the bytes. The linear strings here are parsed into equations twice over: some
// sit inside inline controls, and then each one stands alone as a displayed equation. A table
// wrapped in block-level controls closes the body. At the end the inline controls are looked up in
// the document that was read, so that finding ranges is tested on loaded data rather than on what
// the test built.
const char* const LINEAR[] = {
    "a/b",           "x_i^2",       "∑_(i=1)^n▒a",     "√(3&x)",          "■(a&b@c&d)", "█(a&=b@c&=d)",
    "sin x",         "lim_(x→0)",   "├[a)┤",           "⏟(a+b)┬n",        "x̂",          "¯x ▁y",
    "□x ▭y ⟡z",      "_a^b▒x",      "E=mc^2#(1)",      "(a+b)/c",         "|x|",        "log_2 x",
};

std::vector<ControlKind> every_kind() {
  return {
      ControlKind::RichText{},
      ControlKind::Text{true},
      ControlKind::CheckBox{true, U'☒', "MS Gothic", U'☐', "MS Gothic"},
      ControlKind::ComboBox{{{"One", "1"}, {"Two", "2"}}, "2"},
      ControlKind::DropDown{{{"A", "a"}}, ""},
      ControlKind::Date{"2024-02-29T00:00:00Z", "yyyy-MM-dd", "en-US", "gregorian", "dateTime"},
      ControlKind::Picture{},
      ControlKind::Gallery{false, "Equations", "General", true},
      ControlKind::RepeatingSection{"Items", false},
      ControlKind::RepeatingSectionItem{},
  };
}

// Each object leaves one anchor in the text and one entry in the object list, in the same order,
// so the nth anchor belongs to the nth object. The single run is added last because its size must
// cover the whole text, anchors included.
Paragraph with_objects(std::vector<std::pair<std::string, std::optional<InlineObject>>> pieces) {
  Paragraph p;
  for (auto& [text, object] : pieces) {
    p.text += text;
    if (object) {
      p.text += OBJECT_ANCHOR;
      p.objects.push_back(std::move(*object));
    }
  }
  p.runs.push_back(Run{p.text.size(), CharProps{}});
  return p;
}

TEST(DocumentWithEquationsAndControls, RoundTripsThroughTheDocumentFile) {
  Document doc;
  doc.body.clear();
  // 36.5 has an exact binary form, so the equality check below does not hang on how a float is
  // rounded in text.
  doc.settings.math = MathProps{BrkBin::Repeat, BrkBinSub::PlusMinus, 36.5f, true};

  // Every kind as an inline control, each around an equation.
  int64_t id = 1;
  for (const ControlKind& kind : every_kind()) {
    ContentControl c = ContentControl::make(kind);
    c.id = id++;
    c.tag = std::string(kind.name());
    obj::Equation eq;
    // The id has already moved on here: the first kind gets id 1 but takes entry 2, and the tenth
    // takes entry 11. The modulo keeps the index inside the array if kinds are added.
    eq.linear = LINEAR[static_cast<size_t>(id) % std::size(LINEAR)];
    eq.math.nodes = math::parse_linear(eq.linear);
    doc.body.push_back(make_block(Block(with_objects({
        {"before ", InlineObject(obj::ControlStart{c})},
        {"inside ", InlineObject(eq)},
        {" after", InlineObject(obj::ControlEnd{})},
        {"", std::nullopt},
    }))));
  }
  // Every equation the linear reader makes, displayed.
  for (const char* linear : LINEAR) {
    obj::Equation eq;
    eq.linear = linear;
    eq.display = true;
    eq.math.nodes = math::parse_linear(linear);
    eq.math.jc = MathJc::Left;
    doc.body.push_back(make_block(Block(with_objects({{"", InlineObject(eq)}}))));
  }
  // Block-level controls around a table, a row and a cell.
  Table t = Table::make(2, 2, 100.0f);
  ContentControl around_table = ContentControl::make(ControlKind::RepeatingSection{"Rows", true});
  around_table.block = true;
  ContentControl around_row = ContentControl::make(ControlKind::RepeatingSectionItem{});
  around_row.block = true;
  ContentControl around_cell = ContentControl::make(ControlKind::Picture{});
  around_cell.block = true;
  around_cell.lock = ControlLock::ContentLocked;
  t.controls = ControlWrap{{around_table}, 1};
  t.rows[0].controls = ControlWrap{{around_row}, 1};
  t.rows[1].cells[1].controls = ControlWrap{{around_cell}, 1};
  doc.body.push_back(make_block(Block(std::move(t))));

  std::string file = write_document_file(doc);
  auto back = read_document_file(file);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, doc);
  // Writing the copy again also catches a field that the equality operator might not compare.
  EXPECT_EQ(write_document_file(*back), file);

  // The controls are found again, each holding its equation's text.
  std::vector<ControlRange> ranges = back->control_ranges(StoryRef::body());
  // Only the ten inline controls are expected; the three wrapped around table parts do not count.
  // A mismatch stops the test here, since the loop indexes both lists by k.
  ASSERT_EQ(ranges.size(), every_kind().size());
  for (size_t k = 0; k < ranges.size(); ++k) {
    EXPECT_EQ(ranges[k].control.kind, every_kind()[k]);
    // The text starts after the start anchor, so "before " stays outside the range.
    EXPECT_EQ(back->control_text(ranges[k]).substr(0, 7), "inside ");
  }
}

}  // namespace
}  // namespace brivel::doc
