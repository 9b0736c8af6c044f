#pragma once
// The page module: the page setup of sections (margins, orientation, paper
// size, columns, line numbers, vertical alignment, column order, a
// different first page, page number format, the document grid, text
// direction, the whole record), the document's odd and even headers,
// page, column and section breaks, and the caret's section as a query.
//
// Section commands change every section the selection touches and answer
// with the caret's section; both come from the shared lookup in
// engine/cmd/sections.h.

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::page {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::page
