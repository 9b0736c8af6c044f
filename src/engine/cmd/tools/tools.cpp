#include "engine/cmd/tools/tools.h"

#include "engine/cmd/compare/compare.h"
#include "engine/cmd/tools/accessibility.h"
#include "engine/cmd/tools/autocorrect_options.h"
#include "engine/cmd/tools/inspect_doc.h"
#include "engine/cmd/tools/macros.h"

#include <array>

namespace brivel::engine::cmd::tools {
namespace {

constexpr std::string_view COMPARE_PARAMS =
    R"~({"path"?: string (revised document), "text"?: string (revised text), "original"?: string (original document; default: this one), "author"?: string (label changes with), "caseChanges"?: bool, "whiteSpace"?: bool, "formatting"?: bool (default true: differences count), "level"?: "word|character", "showIn"?: "original|revised|new" (revised/new: an untitled document), "moves"|"comments"|"tables"|"headersFooters"|"footnotes"|"textBoxes"|"fields"?: bool (accepted; not honoured yet except tables, always compared)})~";

const std::array<CommandSpec, 7> SPECS = {{
    {"tools.recordMacro", "Record Macro", "View › Macros", "", R"~({"name"?: string} (call again to stop))~", always,
     record_macro, false},
    {"tools.macros", "Macros", "View › Macros", "",
     R"~({"run"?: name, "define"?: {"name": string, "steps": [{"command", "params"}]}, "delete"?: name})~", always,
     macros, false},
    {"tools.autocorrect", "AutoCorrect Options", "File › Options › Proofing", "",
     R"~({"enabled"?: bool (all of AutoCorrect), "replaceText"|"capSentences"|"capCells"|"capDays"|"smartQuotes"|"fractions"|"ordinals"|"dashes"|"links"|"bullets"|"numbering"|"borderLines"?: bool, "add"?: {"from": string, "to": string} (adds or replaces an entry), "delete"?: string (an entry's "from", built in or added), "addException"?: string, "deleteException"?: string} → options, entries and exceptions)~",
     always, autocorrect_options, false},
    {"review.compare", "Compare", "Review › Compare", "", COMPARE_PARAMS, always, compare::compare, true},
    {"review.combine", "Combine", "Review › Compare", "", COMPARE_PARAMS, always, compare::compare, true},
    {"file.accessibility", "Check Accessibility", "Review › Accessibility", "", "{}", always, accessibility, false},
    {"file.inspect", "Inspect Document", "File › Info", "",
     R"~({"remove"?: ["comments", "revisions", "properties", "hidden", "headers"]})~", always, inspect_doc, true},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::tools
