#include "engine/cmd/tools/tools.h"

#include "engine/cmd/compare/compare.h"
#include "engine/cmd/tools/accessibility.h"
#include "engine/cmd/tools/autocorrect_options.h"
#include "engine/cmd/tools/customize.h"
#include "engine/cmd/tools/file_tools.h"
#include "engine/cmd/tools/inspect_doc.h"
#include "engine/cmd/tools/macros.h"
#include "engine/cmd/tools/quick_parts.h"

#include <array>

namespace brivel::engine::cmd::tools {
namespace {

constexpr std::string_view COMPARE_PARAMS =
    R"~({"path"?: string (revised document), "text"?: string (revised text), "original"?: string (original document; default: this one), "author"?: string (label changes with), "caseChanges"?: bool, "whiteSpace"?: bool, "formatting"?: bool (default true: differences count), "level"?: "word|character", "showIn"?: "original|revised|new" (revised/new: an untitled document), "moves"|"comments"|"tables"|"headersFooters"|"footnotes"|"textBoxes"|"fields"?: bool (accepted; not honoured yet except tables, always compared)})~";

const std::array<CommandSpec, 20> SPECS = {{
    {"edit.repeat", "Repeat", "Quick Access Toolbar", "F4", "{}", always, repeat, false},
    {"tools.recordMacro", "Record Macro", "View › Macros", "", R"~({"name"?: string} (call again to stop))~", always,
     record_macro, false},
    {"tools.macros", "Macros", "View › Macros", "",
     R"~({"run"?: name, "define"?: {"name": string, "steps": [{"command", "params"}]}, "delete"?: name})~", always,
     macros, false},
    {"tools.autocorrect", "AutoCorrect Options", "File › Options › Proofing", "",
     R"~({"enabled"?: bool (all of AutoCorrect), "replaceText"|"capSentences"|"capCells"|"capDays"|"smartQuotes"|"fractions"|"ordinals"|"dashes"|"links"|"bullets"|"numbering"|"borderLines"?: bool, "add"?: {"from": string, "to": string} (adds or replaces an entry), "delete"?: string (an entry's "from", built in or added), "addException"?: string, "deleteException"?: string} → options, entries and exceptions)~",
     always, autocorrect_options, false},
    {"tools.customizeKeyboard", "Customize Keyboard", "File › Options", "",
     R"~({"command"?: id (its keys), "key"?: "Mod+Shift+K" (the command it runs), "assign"?: {"command": id, "key": string}, "remove"?: {"command": id, "key": string}, "reset"?: true (built-in keys only)} → {custom: {assigned: {key: id}, removed: [key]}, …}; no params opens the dialog)~",
     always, customize_keyboard, false},
    {"tools.customizeRibbon", "Customize Ribbon", "File › Options", "",
     R"~({"hide"?: tab, "show"?: tab, "newTab"?: {"name"?, "after"?: tab}, "newGroup"?: {"tab", "name"?}, "add"?: {"tab", "group", "command", "after"?: id}, "remove"?: {"tab", "group"?, "command"?}, "rename"?: {"tab", "group"?, "to"}, "move"?: {"tab", "group"?, "command"?, "by": int}, "qatAdd"?: id, "qatRemove"?: id, "qatMove"?: {"command", "by": int}, "reset"?: true | "ribbon" | "qat", "layout"?: object} → {tabs: [{name, custom?, hidden?, groups?: [{name, commands}]}], qat: [id]}; only custom tabs and groups can be renamed or removed (built-in tabs can be hidden and moved); no params opens the dialog)~",
     always, customize_ribbon, false},
    {"review.compare", "Compare", "Review › Compare", "", COMPARE_PARAMS, always, compare::compare, true},
    {"review.combine", "Combine", "Review › Compare", "", COMPARE_PARAMS, always, compare::compare, true},
    {"file.accessibility", "Check Accessibility", "Review › Accessibility", "", "{}", always, accessibility, false},
    {"file.inspect", "Inspect Document", "File › Info", "",
     R"~({"remove"?: ["comments", "revisions", "properties", "hidden", "headers"]})~", always, inspect_doc, true},
    {"file.protect", "Protect Document", "File › Info", "", R"~({"mode": "none|readOnly|comments|trackedChanges"})~",
     always, protect, true},
    {"file.versions", "Version History", "File › Info", "", R"~({"save"?: label, "restore"?: index})~", always,
     versions, false},
    {"file.recover", "Recover Unsaved Documents", "File › Info", "", "{}", always, recover, false},
    {"file.newFromTemplate", "New from Template", "File › New", "", R"~({"path": string})~", always,
     new_from_template, false},
    {"file.saveTemplate", "Save as Template", "File › Save As", "", R"~({"path": string})~", always, save_template,
     false},
    {"file.autosave", "AutoSave", "Quick Access Toolbar", "", "{}", always, autosave, false},
    {"file.compatibility", "Check Compatibility", "File › Info", "", "{}", always, compatibility, false},
    {"file.share", "Share", "File", "", "{}", always, share, false},
    {"insert.quickParts", "Quick Parts", "Insert › Text", "",
     R"~({"save"?: name (from the selection), "insert"?: name, "delete"?: name} → list)~", always, quick_parts, true},
    {"insert.autoText", "AutoText", "Insert › Text › Quick Parts", "", R"~({"save"?: name, "insert"?: name})~",
     always, quick_parts, true},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::tools
