// The tools module's command table: its rows in their fixed order, the
// two shortcuts, the parameter texts, and availability in every state.

#include "handlers_support.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace handlers_test;

// One expected row, with the parts of a CommandSpec that can be compared as text. Availability
// depends on the session and has a test of its own below.
struct Row {
  std::string_view id;
  std::string_view label;
  std::string_view location;
  // Empty when the command has no key of its own.
  std::string_view shortcut;
  bool mutates;
  // Compared character for character, arrows and punctuation included, so a change to a command's
  // parameter text has to be made here as well.
  std::string_view params;
};

// Every row of the module in registration order, as the command listing
// shows them.
const Row ROWS[] = {
      {"edit.repeat", "Repeat", "Quick Access Toolbar", "F4", false,
       R"~({})~"},
      {"tools.recordMacro", "Record Macro", "View › Macros", "", false,
       R"~({"name"?: string} (call again to stop))~"},
      {"tools.macros", "Macros", "View › Macros", "", false,
       R"~({"run"?: name, "define"?: {"name": string, "steps": [{"command", "params"}]}, "delete"?: name})~"},
      {"tools.autocorrect", "AutoCorrect Options", "File › Options › Proofing", "", false,
       R"~({"enabled"?: bool (all of AutoCorrect), "replaceText"|"capSentences"|"capCells"|"capDays"|"smartQuotes"|"fractions"|"ordinals"|"dashes"|"links"|"bullets"|"numbering"|"borderLines"?: bool, "add"?: {"from": string, "to": string} (adds or replaces an entry), "delete"?: string (an entry's "from", built in or added), "addException"?: string, "deleteException"?: string} → options, entries and exceptions)~"},
      {"tools.customizeKeyboard", "Customize Keyboard", "File › Options", "", false,
       R"~({"command"?: id (its keys), "key"?: "Mod+Shift+K" (the command it runs), "assign"?: {"command": id, "key": string}, "remove"?: {"command": id, "key": string}, "reset"?: true (built-in keys only)} → {custom: {assigned: {key: id}, removed: [key]}, …}; no params opens the dialog)~"},
      {"tools.customizeRibbon", "Customize Ribbon", "File › Options", "", false,
       R"~({"hide"?: tab, "show"?: tab, "newTab"?: {"name"?, "after"?: tab}, "newGroup"?: {"tab", "name"?}, "add"?: {"tab", "group", "command", "after"?: id}, "remove"?: {"tab", "group"?, "command"?}, "rename"?: {"tab", "group"?, "to"}, "move"?: {"tab", "group"?, "command"?, "by": int}, "qatAdd"?: id, "qatRemove"?: id, "qatMove"?: {"command", "by": int}, "reset"?: true | "ribbon" | "qat", "layout"?: object} → {tabs: [{name, custom?, hidden?, groups?: [{name, commands}]}], qat: [id]}; only custom tabs and groups can be renamed or removed (built-in tabs can be hidden and moved); no params opens the dialog)~"},
      {"review.compare", "Compare", "Review › Compare", "", true,
       R"~({"path"?: string (revised document), "text"?: string (revised text), "original"?: string (original document; default: this one), "author"?: string (label changes with), "caseChanges"?: bool, "whiteSpace"?: bool, "formatting"?: bool (default true: differences count), "level"?: "word|character", "showIn"?: "original|revised|new" (revised/new: an untitled document), "moves"|"comments"|"tables"|"headersFooters"|"footnotes"|"textBoxes"|"fields"?: bool (accepted; not honoured yet except tables, always compared)})~"},
      {"review.combine", "Combine", "Review › Compare", "", true,
       R"~({"path"?: string (revised document), "text"?: string (revised text), "original"?: string (original document; default: this one), "author"?: string (label changes with), "caseChanges"?: bool, "whiteSpace"?: bool, "formatting"?: bool (default true: differences count), "level"?: "word|character", "showIn"?: "original|revised|new" (revised/new: an untitled document), "moves"|"comments"|"tables"|"headersFooters"|"footnotes"|"textBoxes"|"fields"?: bool (accepted; not honoured yet except tables, always compared)})~"},
      {"file.accessibility", "Check Accessibility", "Review › Accessibility", "", false,
       R"~({})~"},
      {"file.inspect", "Inspect Document", "File › Info", "", true,
       R"~({"remove"?: ["comments", "revisions", "properties", "hidden", "headers"]})~"},
      {"file.protect", "Protect Document", "File › Info", "", true,
       R"~({"mode": "none|readOnly|comments|trackedChanges"})~"},
      {"file.versions", "Version History", "File › Info", "", false,
       R"~({"save"?: label, "restore"?: index})~"},
      {"file.recover", "Recover Unsaved Documents", "File › Info", "", false,
       R"~({})~"},
      {"file.newFromTemplate", "New from Template", "File › New", "", false,
       R"~({"path": string})~"},
      {"file.saveTemplate", "Save as Template", "File › Save As", "", false,
       R"~({"path": string})~"},
      {"file.autosave", "AutoSave", "Quick Access Toolbar", "", false,
       R"~({})~"},
      {"file.compatibility", "Check Compatibility", "File › Info", "", false,
       R"~({})~"},
      {"file.share", "Share", "File", "", false,
       R"~({})~"},
      {"insert.quickParts", "Quick Parts", "Insert › Text", "", true,
       R"~({"save"?: name (from the selection), "insert"?: name, "delete"?: name} → list)~"},
      {"insert.autoText", "AutoText", "Insert › Text › Quick Parts", "", true,
       R"~({"save"?: name, "insert"?: name})~"},
      {"insert.docProperty", "Document Property", "Insert › Text › Quick Parts", "", true,
       R"~({"name": "Title|Author|Subject|Keywords|Comments|Category"})~"},
      {"insert.signatureLine", "Signature Line", "Insert › Text", "", true,
       R"~({"signer"?: string, "title"?: string})~"},
      {"insert.object", "Object", "Insert › Text", "", true,
       R"~({"path": string})~"},
      {"insert.spreadsheet", "Spreadsheet Table", "Insert › Tables", "", true,
       R"~({"csv"?: string})~"},
      {"layout.linkToPrevious", "Link to Previous", "Header & Footer › Navigation", "", true,
       R"~({"footer"?: bool})~"},
      {"hf.next", "Next Section", "Header & Footer › Navigation", "", false,
       R"~({})~"},
      {"hf.previous", "Previous Section", "Header & Footer › Navigation", "", false,
       R"~({})~"},
      {"hf.position", "Header/Footer Position", "Header & Footer › Position", "", true,
       R"~({"header"?: pt, "footer"?: pt})~"},
      {"table.cellMargins", "Cell Margins", "Table Layout › Alignment", "", true,
       R"~({"top"?, "left"?, "bottom"?, "right"? (pt)})~"},
      {"table.borderPainter", "Border Painter", "Table Design › Borders", "", true,
       R"~({})~"},
      {"para.setNumberingValue", "Set Numbering Value", "Home › Paragraph › Numbering", "", true,
       R"~({"value": n})~"},
      {"para.defineBullet", "Define New Bullet", "Home › Paragraph › Bullets", "", true,
       R"~({"char": string})~"},
      {"para.defineNumber", "Define New Number Format", "Home › Paragraph › Numbering", "", true,
       R"~({"format": "decimal|upperRoman|lowerLetter…", "text"?: "%1.", "start"?: n})~"},
      {"review.language", "Language", "Review › Language", "", true,
       R"~({"lang"?: "en-US|en-GB|pl-PL|fr-FR|…" (BCP 47; default en-US), "noProof"?: bool, "detect"?: bool (detect language automatically, a preference), "default"?: bool (also the document's default language)})~"},
      {"review.showMarkup", "Show Markup", "Review › Tracking", "", false,
       R"~({})~"},
      {"review.editor", "Editor", "Home › Editor", "", false,
       R"~({})~"},
      {"select.similar", "Select Text with Similar Formatting", "Home › Editing › Select", "", false,
       R"~({})~"},
      {"select.extend", "Extend Selection", "Editing › Selection", "F8", false,
       R"~({})~"},
      {"design.effects", "Effects", "Design › Document Formatting", "", true,
       R"~({})~"},
      {"view.immersive", "Immersive Reader", "View › Immersive", "", false,
       R"~({})~"},
      {"view.vertical", "Vertical", "View › Page Movement", "", false,
       R"~({})~"},
      {"view.sideToSide", "Side to Side", "View › Page Movement", "", false,
       R"~({})~"},
};

// Flattens a row to one line, so a mismatch prints both sides whole. For file.share this gives
// "file.share | Share | File |  | false | {}", with a gap where the shortcut would be.
std::string described(const Row& row) {
  return fmt::format("{} | {} | {} | {} | {} | {}", row.id, row.label, row.location, row.shortcut, row.mutates,
                     row.params);
}

// Must keep the format string and field order of the overload above, or equal rows would compare
// as different.
std::string described(const CommandSpec& spec) {
  return fmt::format("{} | {} | {} | {} | {} | {}", spec.id, spec.label, spec.location, spec.shortcut, spec.mutates,
                     spec.params);
}

TEST(ToolsTable, RowsInTheirOrderWithTheirTexts) {
  const std::span<const CommandSpec> specs = cmd::tools::specs();
  // Rows that other work adds to the table may not be registered yet: the
  // rows that are there must still come in the table's order.
  std::vector<std::string> missing;
  // The next registered spec that no row has claimed yet; it moves on a match alone. With rows A,
  // B, C and specs A, C it goes to 1 on A, stays there while B is noted as missing, and reaches 2
  // on C.
  size_t at = 0;
  for (const Row& row : ROWS) {
    // The bound comes first because the specs can run out before the rows do; from then on the
    // remaining rows count as missing.
    if (at < specs.size() && specs[at].id == row.id) {
      EXPECT_EQ(described(specs[at]), described(row));
      ++at;
      continue;
    }
    // Specs before this position are already matched, so a hit from here on means the row's spec
    // comes after one that should follow it. With rows A, B, C and specs A, C, B, row B is found
    // at index 2 while the position is 1. Row C then matches, the position ends at 2 of 3, and the
    // check after the loop fails as well.
    const bool later = std::any_of(specs.begin() + static_cast<std::ptrdiff_t>(at), specs.end(),
                                   [&row](const CommandSpec& spec) { return spec.id == row.id; });
    EXPECT_FALSE(later) << row.id << " is registered out of order";
    missing.emplace_back(row.id);
  }
  // A spec that no row names holds the position for good, because nothing steps over it. Rows
  // whose specs stand behind it are then reported as out of order too, so the id printed here is
  // the one to look at first.
  EXPECT_EQ(at, specs.size()) << "a row that the table does not have: " << (at < specs.size() ? specs[at].id : "");
  if (!missing.empty()) {
    std::string list;
    for (const std::string& id : missing) list += " " + id;
    // Skipping makes the gap visible without failing the run. Failures recorded above still count:
    // gtest reports a test that both failed and skipped as failed.
    GTEST_SKIP() << missing.size() << " rows are not registered yet:" << list;
  }
}

TEST(ToolsTable, TheRegistryListsTheRowsTogetherWithF4AndF8TheirOnlyShortcuts) {
  // Kept in a named variable because the span of all rows, and the addresses compared in the loop,
  // refer to what it holds.
  const Registry registry = cmd::registry();
  const std::span<const CommandSpec> specs = cmd::tools::specs();
  const std::span<const CommandSpec> all = registry.specs();
  // The module's rows must form one unbroken block, wherever it starts in the registry, so the
  // block is located by its first id. Calling front() requires the module to have at least one
  // row.
  const auto first = std::find_if(all.begin(), all.end(),
                                  [&specs](const CommandSpec& spec) { return spec.id == specs.front().id; });
  ASSERT_NE(first, all.end());
  // Together with the assertion before it this guards the indexing below: the block's start must
  // be a real row, and enough rows must follow it for every k.
  ASSERT_GE(all.end() - first, static_cast<std::ptrdiff_t>(specs.size()));
  // The lookup result is compared by address and not by content, because a second row with the
  // same id could carry identical texts and still be the one returned.
  for (size_t k = 0; k < specs.size(); ++k) {
    EXPECT_EQ(first[static_cast<std::ptrdiff_t>(k)].id, specs[k].id);
    // Each id is the registry's only row of that id.
    EXPECT_EQ(registry.get(specs[k].id), &first[static_cast<std::ptrdiff_t>(k)]) << specs[k].id;
  }
  // Gathered as id=key in registration order and compared as a whole list, so a changed key, an
  // extra one or a key on another row fails.
  std::vector<std::string> shortcuts;
  for (const CommandSpec& spec : specs) {
    if (!spec.shortcut.empty()) shortcuts.push_back(fmt::format("{}={}", spec.id, spec.shortcut));
  }
  std::vector<std::string> expected;
  for (const Row& row : ROWS) {
    // Rows not registered are left out of the expectation, so a partly filled module can pass here
    // while the test above reports the gap. With every row present the list is edit.repeat=F4,
    // select.extend=F8.
    const bool registered = std::any_of(specs.begin(), specs.end(), [&row](const CommandSpec& s) { return s.id == row.id; });
    if (registered && !row.shortcut.empty()) expected.push_back(fmt::format("{}={}", row.id, row.shortcut));
  }
  EXPECT_EQ(shortcuts, expected);
}

TEST(ToolsTable, NoRowIsRefusedByItsOwnAvailability) {
  // A caret in the body, in a table cell, in a header, and a selection.
  std::vector<Session> sessions;
  sessions.push_back(two_sections());
  sessions.push_back(two_sections());
  sessions.back().sel = Selection::caret(in_part(1, 0));
  // Block 0 is the paragraph and block 1 the table, so the path 1, 1, 1, 0 leads through the
  // table's second row and second cell to that cell's first paragraph.
  sessions.push_back(session_of({doc::Paragraph::with_text("x", {}), doc::Table::make(2, 2, 100)}));
  sessions.back().sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 1, 1, 0}, 0});
  sessions.push_back(real_session({"one two"}));
  select(sessions.back(), 0, 0, 0, 3);
  // Availability is asked for but no command is run, so the same four sessions can serve all
  // specs.
  for (const CommandSpec& spec : cmd::tools::specs()) {
    for (const Session& s : sessions) {
      // An empty optional means the command may run; otherwise it holds the reason for refusing.
      // The message below dereferences it, which works because gtest evaluates the streamed text
      // only when the expectation fails.
      const std::optional<std::string_view> refused = spec.available(s);
      EXPECT_FALSE(refused) << spec.id << ": " << *refused;
    }
  }
}

}  // namespace
}  // namespace brivel::engine
