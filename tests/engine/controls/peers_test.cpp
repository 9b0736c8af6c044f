// A form filled in through the Developer commands, saved as DOCX: what
// LibreOffice, pandoc and the markup showed of it (data/form_peers.json,
// written by data/form_peers.py from brivel-cli's file) must match what we
// write and read back now.

#include "control_support.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "support/commands.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// The steps that made a file LibreOffice could not convert (its header
// held check boxes nested in check boxes, five deep), as the controls of
// that header show them: on a page whose text is 189 pt wide (a label's),
// in a numbered header paragraph a check box, then
// a rich-text, plain-text and picture control each followed by a check
// box, an editing exception over them all, a building-block gallery round
// the paragraph, check boxes with a combo box, a drop-down list and a date
// among them, a locked repeating section, and five more check boxes, each
// inserted where the one before left the caret.
std::vector<std::pair<std::string_view, std::string_view>> hanging_steps() {
  constexpr std::string_view X = R"({"title":"x","tag":"x"})";
  std::vector<std::pair<std::string_view, std::string_view>> steps = {
      {"layout.margins", R"({"top":36,"bottom":0,"left":13.5,"right":409.5})"},
      {"insert.editHeader", "{}"},
      {"para.numbering", "{}"},
      {"developer.checkBox", X},
      {"developer.richText", X},
      {"developer.checkBox", X},
      {"developer.plainText", X},
      {"developer.checkBox", X},
      {"developer.picture", X},
      {"developer.checkBox", X},
      {"select.paragraph", "{}"},
      {"review.restrict", R"({"exception":"add"})"},
      {"developer.buildingBlock", X},
      {"developer.checkBox", X},
      {"developer.checkBox", R"({"title":"x","tag":"x","checked":true})"},
      {"developer.checkBox", X},
      {"developer.comboBox", R"({"title":"x","tag":"x","items":["x"]})"},
      {"developer.checkBox", X},
      {"developer.dropDown", R"({"title":"x","tag":"x","items":["x"]})"},
      {"developer.checkBox", X},
      {"developer.datePicker", R"({"title":"x","tag":"x","date":"2026-01-02"})"},
      {"developer.checkBox", X},
      {"developer.repeatingSection", X},
      {"developer.properties", R"({"control":"x","lockDelete":true,"lockEdit":true,"temporary":true})"},
  };
  for (int k = 0; k < 5; ++k) steps.emplace_back("developer.checkBox", X);
  return steps;
}

// Replayed now, the steps leave every check box holding only its symbol,
// and LibreOffice converts the saved file (it hung on the nested boxes;
// the file it took two seconds for had one box fewer).
TEST(ControlPeers, ReplayedStepsGiveAFileLibreOfficeConverts) {
  Session s = session_of("");
  for (const auto& [id, p] : hanging_steps()) {
    SCOPED_TRACE(id);
    run_ok(s, id, p);
  }
  size_t boxes = 0;
  for (const auto& [id, part] : s.doc.parts) {
    const std::vector<doc::ControlRange> all = s.doc.control_ranges(doc::StoryRef::part(id));
    for (const doc::ControlRange& r : all) {
      const ControlKind& kind = r.control.kind;
      if (kind.is<ControlKind::CheckBox>()) {
        ++boxes;
        EXPECT_EQ(r.end.off, r.start.off + 6) << "a check box holds more than its symbol";
      }
      if (kind.is<ControlKind::RichText>() || kind.is<ControlKind::Gallery>() ||
          kind.is<ControlKind::RepeatingSection>() || kind.is<ControlKind::RepeatingSectionItem>())
        continue;
      for (const doc::ControlRange& other : all)
        EXPECT_FALSE(r.start < other.start && other.start < r.end)
            << "a control that holds only its value holds another control";
    }
  }
  EXPECT_EQ(boxes, 15u);

  if (!::brivel::test::succeeds("command -v soffice")) GTEST_SKIP() << "needs LibreOffice (soffice) to convert the file";
  ::brivel::test::TempDir dir("controls-peer");
  const std::filesystem::path saved = dir.path() / "replayed.docx";
  const std::vector<uint8_t> bytes = MUST(docx::write::write_as(s.doc, docx::Flavor::Document));
  std::ofstream(saved, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A generous bound: the conversion takes seconds; a hang is cut off and
  // reported instead of stalling the run.
  constexpr int LIMIT_SECONDS = 120;
  const std::string profile = "file://" + (dir.path() / "lo-profile").string();
  // A hung LibreOffice ignores the polite signal: killed 10 s later.
  const std::string status = ::brivel::test::command_output(
      "timeout -k 10 " + std::to_string(LIMIT_SECONDS) + " soffice -env:UserInstallation='" + profile +
      "' --headless --convert-to pdf --outdir '" + dir.path().string() + "' '" + saved.string() +
      "' >/dev/null 2>&1; echo $?");
  ASSERT_TRUE(status != "124\n" && status != "137\n")
      << "LibreOffice did not finish converting the replayed file within " << LIMIT_SECONDS
      << " s (it hangs on check boxes nested in check boxes)";
  EXPECT_EQ(status, "0\n") << "LibreOffice failed converting the replayed file";
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "replayed.pdf")) << "LibreOffice wrote no PDF of the replayed file";
}

}  // namespace
}  // namespace brivel::engine
