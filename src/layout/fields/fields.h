#pragma once
// Field results at layout time: the name and number-format switch of a
// field instruction, the text a field shows on the page being laid out, the
// text of its code, and the text of a note reference mark.
//
// Page-related fields (PAGE, NUMPAGES, SECTION, SECTIONPAGES) are worked
// out from the page's values, so one paragraph can read "3" on one page
// and "4" on the next; a few document-property fields fill in an empty
// stored result; every other field shows the result stored with it.

#include "layout/fields/field_ctx.h"

#include "doc/style/num_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brivel::layout::fields {

/// The field's name: its first whitespace-separated token without leading
/// "=", ASCII letters upper-cased ("SUM(ABOVE)" for "=SUM(ABOVE)").
std::string field_name(std::string_view instr);

/// The number format a "\*" switch chooses; unknown switch words (such as
/// MERGEFORMAT) are passed over, so a later "\*" still counts.
std::optional<doc::NumFormat> format_switch(std::string_view instr);

/// The text a field shows on the page of `ctx`, and whether it depends on
/// the page.
std::pair<std::string, bool> field_text(std::string_view instr, std::string_view result, const FieldCtx& ctx);

/// The text shown for a field when codes are shown: "{ instr }".
std::string field_code_text(std::string_view instr);

/// The mark of note `id`: its number in its format; a note the map does
/// not know shows 1 in `fallback`.
std::string note_mark(const FieldCtx& ctx, uint32_t id, doc::NumFormat fallback);

}  // namespace brivel::layout::fields
