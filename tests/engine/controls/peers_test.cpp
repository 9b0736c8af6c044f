// A form filled in through the Developer commands, saved as DOCX: what
// LibreOffice, pandoc and the markup showed of it (data/form_peers.json,
// written by data/form_peers.py from brivel-cli's file) must match what we
// write and read back now.

#include "control_support.h"
#include "docx/docx.h"
#include "docx/write/write.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brivel::engine {
namespace {

using namespace controls_test;

// The commands of data/form_peers.py.
const std::pair<std::string_view, std::string_view> FORM[] = {
    {"developer.checkBox", R"({"tag":"agree","title":"Agree"})"},
    {"developer.toggleCheckBox", R"({"control":"agree"})"},
    {"caret.docEnd", "{}"},
    {"text.newParagraph", "{}"},
    {"developer.dropDown", R"({"tag":"colour","items":["Red","Green","Blue"]})"},
    {"developer.chooseItem", R"({"control":"colour","text":"Green"})"},
    {"text.newParagraph", "{}"},
    {"developer.datePicker", R"({"tag":"when"})"},
    {"developer.setDate", R"({"control":"when","date":"2024-02-29"})"},
    {"text.newParagraph", "{}"},
    {"developer.richText", R"({"tag":"name"})"},
    {"text.insert", R"({"text":"Ada Lovelace"})"},
    {"developer.properties", R"({"control":"agree","lockEdit":true})"},
};

json::Value peers() {
  std::ifstream in(std::string(BRIVEL_TEST_DATA) + "/form_peers.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return MUST(json::parse(text.str()));
}

std::string str(const json::Value& v, std::string_view key) {
  const json::Value* m = v.get(key);
  return m && m->is_string() ? m->string_value() : "";
}

TEST(ControlPeers, SavedFormMatchesWhatThePeersRead) {
  Session s = session_of("");
  for (const auto& [id, p] : FORM) run_ok(s, id, p);
  const std::vector<uint8_t> bytes = MUST(docx::write::write_as(s.doc, docx::Flavor::Document));
  const auto parts = MUST(docx::write::write_parts(s.doc, docx::Flavor::Document));
  std::string xml;
  for (const auto& [name, data] : parts) {
    if (name == "word/document.xml") xml.assign(data.begin(), data.end());
  }
  Session back = session_of("");
  back.set_document(MUST(docx::read::read(bytes)));

  const json::Value want = peers();
  const json::Array& markup = *want.get("markup")->as_array();
  auto all = ranges(back);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  ASSERT_EQ(all.size(), markup.size());
  for (size_t k = 0; k < all.size(); ++k) {
    const json::Value& m = markup[k];
    const ContentControl& c = all[k].control;
    SCOPED_TRACE(str(m, "tag"));
    EXPECT_EQ(c.tag, str(m, "tag"));
    EXPECT_EQ(std::to_string(c.id.value_or(-1)), str(m, "id"));
    EXPECT_EQ(back.doc.control_text(all[k]), str(m, "text"));
    EXPECT_EQ(c.showing_placeholder, m.get("showingPlcHdr")->bool_value());
    const std::string lock = m.get("lock") ? str(m, "lock") : "unlocked";
    EXPECT_EQ(doc::CONTROL_LOCK_NAMES[static_cast<size_t>(c.lock)], lock);
    if (const auto* box = std::get_if<ControlKind::CheckBox>(&c.kind.value)) {
      EXPECT_EQ(box->checked ? "1" : "0", str(m, "checked"));
      EXPECT_NE(xml.find(R"(<w14:checked w14:val="1"/>)"), std::string::npos);
    } else if (const auto* list = std::get_if<ControlKind::DropDown>(&c.kind.value)) {
      std::vector<std::string> shown;
      for (const doc::ListItem& item : list->items) shown.push_back(item.display);
      std::vector<std::string> peer;
      for (const json::Value& v : *m.get("items")->as_array()) peer.push_back(v.string_value());
      EXPECT_EQ(shown, peer);
      EXPECT_EQ(list->last_value, str(m, "lastValue"));
    } else if (const auto* date = std::get_if<ControlKind::Date>(&c.kind.value)) {
      EXPECT_EQ(date->full_date, str(m, "fullDate"));
      EXPECT_EQ(date->format, str(m, "dateFormat"));
    }
  }

  // LibreOffice's and pandoc's text of the file: one paragraph per control.
  for (std::string_view key : {"libreofficeText", "pandocText"}) {
    std::string lines;
    for (const json::Value& v : *want.get(key)->as_array()) lines += (lines.empty() ? "" : "|") + v.string_value();
    std::string ours;
    for (const doc::ControlRange& r : all) ours += (ours.empty() ? "" : "|") + back.doc.control_text(r);
    EXPECT_EQ(ours, lines) << key;
  }
  // LibreOffice read the same states through its own object model.
  const json::Array& controls = *want.get("libreofficeControls")->as_array();
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_TRUE(controls[0].get("checked")->bool_value());
  EXPECT_EQ(str(controls[1], "text"), "Green");
  EXPECT_EQ(str(controls[2], "currentDate"), "2024-02-29T00:00:00Z");
  EXPECT_EQ(str(controls[3], "text"), "Ada Lovelace");

  // The reopened file keeps the lock: the box can't be toggled any more.
  EXPECT_EQ(outcome(back, "developer.toggleCheckBox", R"({"control":"agree"})"), str(want, "secondRunError"));
}

}  // namespace
}  // namespace brivel::engine
