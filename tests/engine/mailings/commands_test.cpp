// The Mailings rows: their order, shortcuts and availability, and the
// undo steps they take.

#include "mailings_support.h"

namespace brivel::engine {
namespace {

using namespace mailings_test;

TEST(MailingsCommands, TheRowsInRibbonOrder) {
  Session s = real_session({""});
  std::vector<std::string> rows;
  for (const CommandSpec& spec : s.registry->specs()) {
    if (!spec.id.starts_with("mailings.")) continue;
    // Id, shortcut and the mutates flag go into one string, so a single comparison pins them
    // together with the order.
    rows.push_back(std::string(spec.id) + "|" + std::string(spec.shortcut) + "|" + (spec.mutates ? "m" : ""));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "mailings.start||", "mailings.recipients||", "mailings.editRecipients|Alt+Shift+E|",
                      "mailings.insertField|Alt+Shift+F|m", "mailings.addressBlock||m", "mailings.greetingLine||m",
                      "mailings.rules||m", "mailings.matchFields||", "mailings.highlightFields||",
                      "mailings.preview|Alt+Shift+K|m", "mailings.next||m", "mailings.previous||m",
                      "mailings.findRecipient||m", "mailings.checkErrors||", "mailings.finish|Alt+Shift+N|m",
                      "mailings.envelopes||m", "mailings.labels||m"}));
  // Between the field commands and the citation commands.
  const auto specs = s.registry->specs();
  const auto first = std::find_if(specs.begin(), specs.end(), [](const CommandSpec& c) { return c.id == "mailings.start"; });
  ASSERT_NE(first, specs.end());
  // Finds a module's rows by name. An unknown name gives an empty span, on which back() and
  // front() must not be called, so both names used below have to exist.
  const auto module_rows = [](std::string_view name) {
    for (const cmd::Module& m : cmd::modules()) {
      if (m.name == name) return m.specs();
    }
    return std::span<const CommandSpec>();
  };
  EXPECT_EQ((first - 1)->id, module_rows("fields").back().id);
  // There are 17 mailings rows, so this is the row right after the last of them. A new row has to
  // be added both to this offset and to the list above.
  EXPECT_EQ((first + 17)->id, module_rows("citations").front().id);
}

// Commands that work on a record need at least one, while editing needs only a loaded list, even
// one with no rows. The second case, a header alone, tells the two conditions apart.
TEST(MailingsCommands, RecordCommandsWaitForRecipients) {
  const char* gated[] = {"mailings.preview", "mailings.next", "mailings.previous", "mailings.findRecipient",
                         "mailings.finish"};
  struct Case {
    const char* csv;
    bool records;
    bool list;
  };
  const Case cases[] = {{nullptr, false, false}, {"Name,City", false, true}, {"Name\nAnn", true, true}};
  for (const Case& c : cases) {
    Session s = real_session({""});
    if (c.csv) load_csv(s, c.csv);
    for (const char* id : gated) {
      const std::string got = outcome(s, id, R"({"text": ""})");
      // Compares two conditions: this refusal must come exactly when there are no records. With
      // records a command may still fail for another reason without failing the test.
      EXPECT_EQ(got == std::string("not available: ") + id + ": select recipients first", !c.records) << id << got;
    }
    const std::string edit = outcome(s, "mailings.editRecipients");
    EXPECT_EQ(edit == "not available: mailings.editRecipients: select recipients first", !c.list) << edit;
    for (const char* id : {"mailings.start", "mailings.matchFields", "mailings.highlightFields",
                           "mailings.checkErrors", "mailings.insertField", "mailings.addressBlock",
                           "mailings.greetingLine", "mailings.rules", "mailings.envelopes", "mailings.labels"}) {
      // Only availability is looked at. Field "X" may well be refused as a parameter, but not with
      // "not available".
      EXPECT_EQ(outcome(s, id, R"({"field": "X"})").find("not available"), std::string::npos) << id;
    }
  }
}

// Recipients are not part of what undo covers: loading them takes no step, even when it changes
// the text shown in the document.
TEST(MailingsCommands, InsertingIsOneUndoStepLoadingNone) {
  Session s = real_session({"ab"});
  ok(s, "mailings.recipients", R"({"csv": "Name\nAnn"})");
  EXPECT_TRUE(s.undo_stack.empty());
  ok(s, "mailings.insertField", R"({"field": "Name"})");
  ASSERT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.undo_stack.back()->label, "Insert Merge Field");
  // Loading again refreshes the fields without a step of its own.
  ok(s, "mailings.preview");
  // Counted after the preview is on, so any increase found below can come only from loading again.
  const size_t steps = s.undo_stack.size();
  ok(s, "mailings.recipients", R"({"csv": "Name\nZoe"})");
  EXPECT_EQ(s.undo_stack.size(), steps);
  // The field inserted while Ann was loaded now shows Zoe, so the reload did reach the document
  // although it took no step.
  EXPECT_EQ(fields_of(s.doc, 0).front().second, "Zoe");
  // Two undos, for the preview and for the insertion, reach the first text. A hidden step for the
  // reload would leave the field in place.
  ok(s, "edit.undo");
  ok(s, "edit.undo");
  EXPECT_EQ(s.doc.body[0]->para()->text, "ab");
}

}  // namespace
}  // namespace brivel::engine
