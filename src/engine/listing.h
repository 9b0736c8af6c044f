#pragma once
// Plain-text forms of the command listing and the parity report, as the
// command-line front end prints them. The JSON forms are
// Registry::describe() and catalog::parity().

#include "engine/fwd.h"
#include "json/fwd.h"

#include <string>
#include <string_view>

namespace brivel::engine::listing {

/// The build step that regenerates the Markdown parity report.
inline constexpr std::string_view PARITY_BUILD_STEP = "cmake --build build --target parity-report";
/// Where the catalog's rows live in the sources.
inline constexpr std::string_view CATALOG_SOURCE = "src/engine/catalog_data.cpp";

/// One line per command in registry order: the id padded to 32 characters,
/// the label to 36 and the shortcut to 24 (widths in characters; a longer
/// value pushes the rest right), each followed by a space, then the
/// location and a line feed.
std::string command_table(const Registry& registry);

/// The Markdown form of a parity report (catalog::parity): a header, the
/// totals, a table of the tabs, and a "Missing" section listing each tab's
/// missing features. Reads only "live", "total", "percent" and "tabs" with
/// their "tab", "live", "total" and "missing"; anything else is ignored, a
/// missing member is written null. Ends without an extra line feed.
std::string parity_markdown(const json::Value& report);

}  // namespace brivel::engine::listing
