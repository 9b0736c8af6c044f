#pragma once
// Print planning: which pages a print to PDF holds, in which order and how
// many times.
//
// A typed page range ("1-3, 5", "-3", "8-") chooses pages by number from
// 1; the range name chooses all pages, the caret's page, the pages the
// selection touches or the typed range; the parity keeps odd or even page
// numbers; copies repeat the chosen pages, collated (1, 2, 1, 2) or not
// (1, 1, 2, 2). Everything handed on counts pages from 0. One job holds at
// most MAX_OUTPUT_PAGES pages.

#include "engine/session.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::print {

/// The longest page range text, in characters.
inline constexpr size_t MAX_RANGE_CHARS = 500;
inline constexpr uint32_t MAX_COPIES = 999;
/// Chosen pages × copies, at most.
inline constexpr uint64_t MAX_OUTPUT_PAGES = 5000;

/// The pages `text` chooses among `page_count`, from 0, ascending and each
/// once; or the message saying why the text is not a range.
[[nodiscard]] std::expected<std::vector<uint32_t>, std::string> parse_page_range(std::string_view text,
                                                                                 size_t page_count);

/// The plan of a print from its settings ("range", "pages", "parity",
/// "copies", "collate"), the page count and the pages (from 0) of the
/// selection's first and last ends; "bad parameters" with the reason.
[[nodiscard]] CmdResult<PrintPlan> plan(const json::Value& settings, size_t page_count, size_t first, size_t last);

/// "file.printPdf": writes the planned pages as a PDF at "path" (".pdf"
/// added unless it ends so) and answers {"bytes", "chosen", "copies",
/// "pages", "path"}.
[[nodiscard]] CmdResult<json::Value> print_pdf_to_file(Session& session, const json::Value& params);

}  // namespace brivel::engine::print
