/*
 * Declares the tools module's commands as one constant table and hands it out through specs(). A
 * row ties a command id to its title, its place in the interface, its shortcut, a text describing
 * its parameters, an availability test and the function that carries it out. Nothing is run or
 * looked up here: whoever reads the rows picks one and calls its function, which has the shape
 * seen in quick_parts and macros, taking the session and JSON parameters and returning a JSON
 * result or an error. The functions live in the included headers, so adding a command means
 * writing one there and a row here.
 */
#include "engine/cmd/tools/tools.h"

#include "engine/cmd/compare/compare.h"
#include "engine/cmd/tools/accessibility.h"
#include "engine/cmd/tools/autocorrect_options.h"
#include "engine/cmd/tools/customize.h"
#include "engine/cmd/tools/file_tools.h"
#include "engine/cmd/tools/hf_nav.h"
#include "engine/cmd/tools/hf_table_list.h"
#include "engine/cmd/tools/insert_tools.h"
#include "engine/cmd/tools/inspect_doc.h"
#include "engine/cmd/tools/language.h"
#include "engine/cmd/tools/macros.h"
#include "engine/cmd/tools/quick_parts.h"
#include "engine/cmd/tools/view_select.h"

#include <array>

namespace brivel::engine::cmd::tools {
namespace {

// Shared by "review.compare" and "review.combine", which run the same function and so take the
// same parameters; one text keeps the two rows from drifting apart. It is written for readers: a
// question mark after a name marks it optional, and a bar separates alternatives. Nothing in this
// table checks it against compare::compare, so a parameter changed there has to be changed here by
// hand. The tilde in the raw string's delimiter lets the text hold quotes and brackets in any
// order without ending early. The view refers to a literal, which lasts as long as the program, so
// rows can refer to it freely.
constexpr std::string_view COMPARE_PARAMS =
    R"~({"path"?: string (revised document), "text"?: string (revised text), "original"?: string (original document; default: this one), "author"?: string (label changes with), "caseChanges"?: bool, "whiteSpace"?: bool, "formatting"?: bool (default true: differences count), "level"?: "word|character", "showIn"?: "original|revised|new" (revised/new: an untitled document), "moves"|"comments"|"tables"|"headersFooters"|"footnotes"|"textBoxes"|"fields"?: bool (accepted; not honoured yet except tables, always compared)})~";

// Entries are matched by position, so swapping two neighbouring texts may still compile. Rows
// whose flag is true also carry a last entry, RECORDED, outside(...) or refused(...); rows with
// false leave it out. The flag is true for quick_parts and design_effects, which write to the
// document, and false for show_markup and the view switches, which change only the view, and for
// macros and editor, which work through Session::run. The size must follow the rows: one too many
// does not compile. Macro steps and key assignments name commands by id, so renaming an id breaks
// callers that use it.
const std::array<CommandSpec, 42> SPECS = {{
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
    {"review.compare", "Compare", "Review › Compare", "", COMPARE_PARAMS, always, compare::compare, true, outside(Untracked::NewDocument)},
    {"review.combine", "Combine", "Review › Compare", "", COMPARE_PARAMS, always, compare::compare, true, outside(Untracked::NewDocument)},
    {"file.accessibility", "Check Accessibility", "Review › Accessibility", "", "{}", always, accessibility, false},
    {"file.inspect", "Inspect Document", "File › Info", "",
     R"~({"remove"?: ["comments", "revisions", "properties", "hidden", "headers"]})~", always, inspect_doc, true, outside(Untracked::Settings)},
    {"file.protect", "Protect Document", "File › Info", "", R"~({"mode": "none|readOnly|comments|trackedChanges"})~",
     always, protect, true, outside(Untracked::Settings)},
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
     R"~({"save"?: name (from the selection), "insert"?: name, "delete"?: name} → list)~", always, quick_parts, true, RECORDED},
    {"insert.autoText", "AutoText", "Insert › Text › Quick Parts", "", R"~({"save"?: name, "insert"?: name})~",
     always, quick_parts, true, RECORDED},
    {"insert.docProperty", "Document Property", "Insert › Text › Quick Parts", "",
     R"~({"name": "Title|Author|Subject|Keywords|Comments|Category"})~", always, doc_property, true, RECORDED},
    {"insert.signatureLine", "Signature Line", "Insert › Text", "", R"~({"signer"?: string, "title"?: string})~",
     always, signature_line, true, refused("inserting a signature line")},
    {"insert.object", "Object", "Insert › Text", "", R"~({"path": string})~", always, insert_object, true, refused("inserting an object")},
    {"insert.spreadsheet", "Spreadsheet Table", "Insert › Tables", "", R"~({"csv"?: string})~", always,
     insert_spreadsheet, true, RECORDED},
    {"layout.linkToPrevious", "Link to Previous", "Header & Footer › Navigation", "", R"~({"footer"?: bool})~",
     always, link_to_previous, true, refused("linking a header or footer to the previous section's")},
    {"hf.next", "Next Section", "Header & Footer › Navigation", "", "{}", always, hf_next, false},
    {"hf.previous", "Previous Section", "Header & Footer › Navigation", "", "{}", always, hf_previous, false},
    {"hf.position", "Header/Footer Position", "Header & Footer › Position", "",
     R"~({"header"?: pt, "footer"?: pt})~", always, hf_position, true, RECORDED},
    {"table.cellMargins", "Cell Margins", "Table Layout › Alignment", "",
     R"~({"top"?, "left"?, "bottom"?, "right"? (pt)})~", always, cell_margins, true, RECORDED},
    {"table.borderPainter", "Border Painter", "Table Design › Borders", "", "{}", always, border_painter, true, RECORDED},
    {"para.setNumberingValue", "Set Numbering Value", "Home › Paragraph › Numbering", "", R"~({"value": n})~",
     always, set_numbering_value, true, RECORDED},
    {"para.defineBullet", "Define New Bullet", "Home › Paragraph › Bullets", "", R"~({"char": string})~", always,
     define_bullet, true, RECORDED},
    {"para.defineNumber", "Define New Number Format", "Home › Paragraph › Numbering", "",
     R"~({"format": "decimal|upperRoman|lowerLetter…", "text"?: "%1.", "start"?: n})~", always, define_number,
     true, RECORDED},
    {"review.language", "Language", "Review › Language", "",
     R"~({"lang"?: "en-US|en-GB|pl-PL|fr-FR|…" (BCP 47; default en-US), "noProof"?: bool, "detect"?: bool (detect language automatically, a preference), "default"?: bool (also the document's default language)})~",
     always, language, true, RECORDED},
    {"review.showMarkup", "Show Markup", "Review › Tracking", "", "{}", always, show_markup, false},
    {"review.editor", "Editor", "Home › Editor", "", "{}", always, editor, false},
    {"select.similar", "Select Text with Similar Formatting", "Home › Editing › Select", "", "{}", always,
     select_similar, false},
    {"select.extend", "Extend Selection", "Editing › Selection", "F8", "{}", always, select_extend, false},
    {"design.effects", "Effects", "Design › Document Formatting", "", "{}", always, design_effects, true, outside(Untracked::Definitions)},
    {"view.immersive", "Immersive Reader", "View › Immersive", "", "{}", always, view_immersive, false},
    {"view.vertical", "Vertical", "View › Page Movement", "", "{}", always, view_vertical, false},
    {"view.sideToSide", "Side to Side", "View › Page Movement", "", "{}", always, view_side_to_side, false},
}};

}  // namespace

// The span points at the table itself and copies nothing. The array has static storage, so the
// span and references to its rows stay valid for the rest of the program, and const elements keep
// callers from altering a row. The table is const but not constexpr, so nothing here promises that
// it is filled at compile time: code that runs while another source file's globals are being
// initialised should not call this, as the rows might not exist yet. Callers see rows in the order
// written above, so moving a row changes what they iterate over.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::tools
