#pragma once
// The feature catalog and its parity report.
//
// The catalog is fixed data compiled into the program (catalog_data.cpp):
// one line per feature of a word processor's user interface, naming its
// ribbon tab, its group, its label and the id of the command that provides
// it. The parity report compares it with a command table: overall and per
// tab, how many rows have a command and which ones don't. Every row counts
// on its own, also when its id stands in other rows too.

#include "engine/fwd.h"
#include "json/fwd.h"

#include <string_view>
#include <vector>

namespace brivel::engine::catalog {

/// One row of the catalog; the texts view the catalog text.
struct Entry {
  std::string_view tab;
  std::string_view group;
  std::string_view label;
  std::string_view id;

  friend bool operator==(const Entry&, const Entry&) = default;
};

/// The catalog text: "tab|group|label|id\n" per row.
std::string_view text();

/// The rows of a catalog text in order: lines split at "\n" (a "\r" before
/// it dropped), fields at "|"; a line with fewer than four fields is
/// skipped and fields after the fourth are ignored.
std::vector<Entry> entries(std::string_view text);
/// The rows of the built-in catalog.
std::vector<Entry> entries();

/// The parity report of the built-in catalog against a command table:
/// {"live", "total", "percent", "tabs": [{"tab", "live", "total",
/// "missing": ["group › label (`id`)", ...]}, ...]}, tabs in order of
/// first appearance.
json::Value parity(const Registry& registry);

}  // namespace brivel::engine::catalog
