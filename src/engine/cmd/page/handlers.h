#pragma once
// The page module's handlers and the parameter readers its files share.

#include "doc/fwd.h"
#include "doc/props/text_direction.h"
#include "engine/command.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace brivel::engine::cmd::page {

/// A count: a number that is finite as a 32-bit float and not negative,
/// cut to its whole part (saturating); nothing otherwise.
std::optional<uint64_t> count_param(const json::Value& params, std::string_view key);

// Margins, orientation and paper size (setup.cpp).
[[nodiscard]] CmdResult<json::Value> margins(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> orientation(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> size(Session& session, const json::Value& params);

// Columns and breaks (columns.cpp).
[[nodiscard]] CmdResult<json::Value> columns(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> breaks(Session& session, const json::Value& params);

// The page setup record and the section options (options.cpp).
[[nodiscard]] CmdResult<json::Value> page_setup(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> vertical_align(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> section_rtl(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> different_first_page(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> different_odd_even(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> page_number_format(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> section(Session& session, const json::Value& params);

// Line numbers and the document grid (lines.cpp).
[[nodiscard]] CmdResult<json::Value> line_numbers(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> document_grid(Session& session, const json::Value& params);

// Automatic hyphenation's settings and manual hyphenation (hyphenation.cpp).
[[nodiscard]] CmdResult<json::Value> hyphenation(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> manual_hyphenation(Session& session, const json::Value& params);

// Text direction (direction.cpp).
[[nodiscard]] CmdResult<json::Value> text_direction(Session& session, const json::Value& params);
/// The direction at the caret: its table cell's, else the text box's it
/// targets (stacked letters count as horizontal), else its section's.
doc::TextDirection text_direction_at(const Session& session);

/// The report of a section's grid: its type ("none" for none or the
/// default type), line pitch, charSpace, character pitch at the default
/// font size, and the lines per page and characters per line they give.
json::Value grid_result(const doc::SectionProps& section, float font_size);

}  // namespace brivel::engine::cmd::page
