// The Mailings tab's command rows.

#include "engine/cmd/mailings/mailings.h"

#include <array>

namespace brivel::engine::cmd::mailings {
namespace {

// Only a description of the parameters: changing it does not change what the `recipients` handler
// reads, so the two need editing together. The raw string ends at the first `)~"`, so quotes and
// brackets inside need no escaping as long as that sequence does not occur in the text.
constexpr std::string_view RECIPIENTS_PARAMS =
    R"~({"csv"?: string, "path"?: string (.csv/.tsv/.txt, or a .xlsx/.xlsm/.ods workbook), "data"?: base64 (a file's bytes, as for path), "sheet"?: name | number (1 = first; a workbook with several sheets and no sheet answers {"sheets": [...], "chooseSheet": true} and loads nothing), "headers"?: bool (default true: the first non-blank row names the fields; false: fields are Column 1…N), "rows"?: [{field: value}] | [[value]], "fields"?: [string] (column order; required with array rows)})~";

// The count is part of the type: removing a row without lowering 17 leaves a blank row at the end,
// and an extra row does not compile. Each row with `true` after its handler also carries RECORDED
// or `outside(...)`, while rows with `false` end there. Limits sit in the handlers, not in the
// parameter text: for envelopes, width 100 and height 300 are clamped and swapped to 300 by 144.
// With "add" set, that handler marks its own revisions when changes are tracked.
const std::array<CommandSpec, 17> SPECS = {{
    {"mailings.start", "Start Mail Merge", "Mailings › Start Mail Merge", "",
     R"~({"kind": "letters|emails|envelopes|labels|directory|normal"})~", always, start, false},
    {"mailings.recipients", "Select Recipients", "Mailings › Start Mail Merge", "", RECIPIENTS_PARAMS, always,
     recipients, false},
    {"mailings.editRecipients", "Edit Recipient List", "Mailings › Start Mail Merge", "Alt+Shift+E",
     R"~({"rows"?: [{field: value}] | [[value]], "fields"?: [string]})~", has_list, edit_recipients, false},
    {"mailings.insertField", "Insert Merge Field", "Mailings › Write & Insert Fields", "Alt+Shift+F",
     R"~({"field": string})~", always, insert_merge_field, true, RECORDED},
    {"mailings.addressBlock", "Address Block", "Mailings › Write & Insert Fields", "", "{}", always,
     insert_address_block, true, RECORDED},
    {"mailings.greetingLine", "Greeting Line", "Mailings › Write & Insert Fields", "", "{}", always,
     insert_greeting_line, true, RECORDED},
    {"mailings.rules", "Rules", "Mailings › Write & Insert Fields", "",
     R"~({"rule": "IF|SKIPIF|NEXTIF|NEXT|MERGEREC", "field"?, "value"?, "then"?, "else"?})~", always, rules, true, RECORDED},
    {"mailings.matchFields", "Match Fields", "Mailings › Write & Insert Fields", "", "{}", always, match_fields,
     false},
    {"mailings.highlightFields", "Highlight Merge Fields", "Mailings › Write & Insert Fields", "", "{}", always,
     highlight_fields, false},
    {"mailings.preview", "Preview Results", "Mailings › Preview Results", "Alt+Shift+K", "{}", has_recipients,
     preview, true, outside(Untracked::Settings)},
    {"mailings.next", "Next Record", "Mailings › Preview Results", "", "{}", has_recipients, next, true, outside(Untracked::Settings)},
    {"mailings.previous", "Previous Record", "Mailings › Preview Results", "", "{}", has_recipients, previous, true, outside(Untracked::Settings)},
    {"mailings.findRecipient", "Find Recipient", "Mailings › Preview Results", "", "{}", has_recipients,
     find_recipient, true, outside(Untracked::Settings)},
    {"mailings.checkErrors", "Check for Errors", "Mailings › Finish", "", "{}", always, check_errors, false},
    {"mailings.finish", "Finish & Merge", "Mailings › Finish", "Alt+Shift+N",
     R"~({"path"?: string (save the merged document), "from"?: n, "to"?: n})~", has_recipients, finish, true, outside(Untracked::NewDocument)},
    {"mailings.envelopes", "Envelopes", "Mailings › Create", "",
     R"~({"delivery": string, "return"?: string, "size"?: "Envelope #10|#9|Monarch|DL|C4|C5|C6|B5", "width"?: pt, "height"?: pt, "add"?: bool (add to this document instead of a new one)})~",
     always, envelopes, true, outside(Untracked::NewDocument)},
    {"mailings.labels", "Labels", "Mailings › Create", "",
     R"~({"text"?: string, "product"?: "letter-3x10|letter-2x10|letter-2x7|letter-2x5|letter-4x20|a4-3x7|a4-2x7|a4-3x8|a4-2x4", "rows"?: n, "cols"?: n, "fromRecipients"?: bool, "single"?: {"row": n, "col": n}})~",
     always, labels, true, outside(Untracked::NewDocument)},
}};

}  // namespace

// The span views an array that lives as long as the program, so callers may keep it. The array is
// const but not constexpr and may be filled during start-up, so this should not be called from the
// initialiser of a global in another source file.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::mailings
