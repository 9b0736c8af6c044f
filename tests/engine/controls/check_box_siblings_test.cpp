// A check box holds only its symbol: a control, an object or a fragment
// inserted at a check box lands beside it, never inside. (Word files whose
// check boxes hold further controls made LibreOffice hang.) A file that
// nests controls in a check box keeps them.

#include "control_support.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "engine/cmd/controls/controls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace brivel::engine {
namespace {

using namespace controls_test;

// A 1 x 1 PNG.
constexpr std::string_view PNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// The start anchor, the symbol and the end anchor: 3 bytes each.
constexpr uint64_t CONTENT_START = 3;
constexpr uint64_t END_POSITION = 6;

// Nothing of the body is nested in a check box.
void expect_no_check_box_holds_more(const Session& s, std::string_view what) {
  for (const doc::ControlRange& r : ranges(s)) {
    if (!r.control.kind.is<ControlKind::CheckBox>()) continue;
    EXPECT_EQ(r.end.off, r.start.off + END_POSITION) << what << ": " << body(s);
  }
}

// A check box made by the command in an empty paragraph, the caret where
// the command leaves it (its content start) or at its end position; then
// the command under test.
TEST(CheckBoxSiblings, WhatIsInsertedAtACheckBoxGoesBesideIt) {
  const std::string picture = R"({"data":")" + std::string(PNG) + R"("})";
  struct Case {
    std::string_view id;
    std::string params;
    // The body drawn after the command, with the caret at the content
    // start and at the end position.
    std::string_view at_start, at_end;
  };
  const Case cases[] = {
      {"developer.checkBox", "{}", "[\u2610][\u2610]", "[\u2610][\u2610]"},
      {"developer.checkBox", R"({"checked":true})", "[\u2610][\u2612]", "[\u2610][\u2612]"},
      {"developer.datePicker", "{}", "[\u2610][Pick a date.]", "[\u2610][Pick a date.]"},
      {"developer.datePicker", R"({"date":"2026-01-02"})", "[\u2610][1/2/2026]", "[\u2610][1/2/2026]"},
      {"developer.dropDown", R"({"items":["x"]})", "[\u2610][Pick an option.]", "[\u2610][Pick an option.]"},
      {"developer.comboBox", R"({"items":["x"]})", "[\u2610][Pick an option.]", "[\u2610][Pick an option.]"},
      {"developer.richText", "{}", "[\u2610][Type here.]", "[\u2610][Type here.]"},
      {"developer.plainText", "{}", "[\u2610][Type here.]", "[\u2610][Type here.]"},
      {"developer.picture", "{}", "[\u2610][]", "[\u2610][]"},
      {"insert.picture", picture, "[\u2610]*", "[\u2610]*"},
      {"insert.shape", "{}", "[\u2610]*", "[\u2610]*"},
      {"insert.field", R"({"instr":"PAGE"})", "[\u2610]*", "[\u2610]*"},
      {"insert.equation", R"({"latex":"x^2","edit":false})", "[\u2610]*", "[\u2610]*"},
      // Typed text keeps the typing rule: in front of the box at its
      // content start, after it at its end; beside it either way.
      {"text.insert", R"({"text":"ab"})", "ab[\u2610]", "[\u2610]ab"},
  };
  for (const Case& c : cases) {
    for (const bool at_end : {false, true}) {
      SCOPED_TRACE(std::string(c.id) + " " + c.params + (at_end ? " at the end" : " at the content start"));
      Session s = session_of("");
      run_ok(s, "developer.checkBox");
      ASSERT_EQ(sel_text(s), "0@3");
      if (at_end) select(s, 0, END_POSITION, 0, END_POSITION);
      run_ok(s, c.id, c.params);
      EXPECT_EQ(body(s), at_end ? c.at_end : c.at_start);
      expect_no_check_box_holds_more(s, c.id);
    }
  }
}

// The box's symbol selected: a control that would wrap it goes after the
// box instead, and the symbol stays.
TEST(CheckBoxSiblings, WrappingTheSymbolPlacesTheControlAfterTheBox) {
  for (const std::string_view id : {"developer.richText", "developer.plainText", "developer.picture"}) {
    SCOPED_TRACE(id);
    Session s = session_of("[\u2610]", {control(ControlKind::CheckBox{})});
    select(s, 0, CONTENT_START, 0, END_POSITION);
    run_ok(s, id);
    EXPECT_EQ(body(s), id == "developer.picture" ? "[\u2610][]" : "[\u2610][Type here.]");
    expect_no_check_box_holds_more(s, id);
  }
}

// Only rich-text controls, galleries and repeating sections hold other
// controls: a new control at a list, a date, a plain-text or a picture
// control goes after it too (objects and typing keep their place there).
TEST(CheckBoxSiblings, ControlsHoldingAValueTakeNoControl) {
  struct Case {
    ControlKind kind;
    std::string_view pattern;
    uint64_t caret;
    std::string_view want;
  };
  const Case cases[] = {
      {ControlKind::DropDown{}, "[x]", 3, "[x][\u2610]"},
      {ControlKind::ComboBox{}, "[xy]", 4, "[xy][\u2610]"},
      {ControlKind::Date{}, "[x]", 3, "[x][\u2610]"},
      {ControlKind::Text{}, "[xy]", 4, "[xy][\u2610]"},
      {ControlKind::Picture{}, "[]", 3, "[][\u2610]"},
      {ControlKind::RichText{}, "[xy]", 4, "[x[\u2610]y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    Session s = session_of(c.pattern, {control(c.kind)});
    select(s, 0, c.caret, 0, c.caret);
    run_ok(s, "developer.checkBox");
    EXPECT_EQ(body(s), c.want);
  }
}

// Controls round check boxes keep taking what goes in beside the box; a
// file's box that already holds a box gets the new one after the outer.
TEST(CheckBoxSiblings, NestedBoxesAndBoxesInOtherControls) {
  Session in_rich = session_of("[[\u2610]]", {control(ControlKind::RichText{}), control(ControlKind::CheckBox{})});
  select(in_rich, 0, 6, 0, 6);
  run_ok(in_rich, "developer.checkBox");
  EXPECT_EQ(body(in_rich), "[[\u2610][\u2610]]");

  Session nested =
      session_of("[[\u2610]\u2610]", {control(ControlKind::CheckBox{}), control(ControlKind::CheckBox{})});
  select(nested, 0, 6, 0, 6);
  run_ok(nested, "developer.datePicker");
  EXPECT_EQ(body(nested), "[[\u2610]\u2610][Pick a date.]");
}

// A Word file whose check box holds another check box (as our earlier
// versions made them) opens with the nesting and saves it again.
TEST(CheckBoxSiblings, AFileThatNestsKeepsItsNesting) {
  std::ifstream in(std::string(BRIVEL_TEST_DATA) + "/nested_check_boxes.docx", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  auto read = docx::read::read(std::vector<uint8_t>(data.begin(), data.end()));
  ASSERT_TRUE(read) << read.error().to_string();
  Session s = session_of("");
  s.set_document(std::move(*read));
  EXPECT_EQ(body(s), "[[\u2610]\u2610]");

  const auto parts = MUST(docx::write::write_parts(s.doc, docx::Flavor::Document));
  std::string xml;
  for (const auto& [name, part] : parts)
    if (name == "word/document.xml") xml.assign(part.begin(), part.end());
  const size_t outer = xml.find("<w:sdt>");
  ASSERT_NE(outer, std::string::npos) << xml;
  const size_t inner = xml.find("<w:sdt>", outer + 1);
  ASSERT_NE(inner, std::string::npos) << xml;
  EXPECT_LT(inner, xml.find("</w:sdt>")) << xml;
}

}  // namespace
}  // namespace brivel::engine
