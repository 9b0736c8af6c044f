/*
 * Splits the catalog text into rows and tallies them against a command registry. parity() goes
 * through the rows once, opens a tally for each tab at its first row, and then moves the tallies
 * into the JSON report. Rows and tab names are views, so the catalog text must outlive them.
 */
#include "engine/catalog.h"

#include "engine/command.h"
#include "json/value.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::catalog {

std::vector<Entry> entries(std::string_view text) {
  std::vector<Entry> rows;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The last line without a "\n" keeps a trailing "\r", which then belongs to its id.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    std::string_view fields[4];
    size_t count = 0;
    // "a|b|c" yields three fields and is skipped, while "a|b|c|" yields four and is kept with an
    // empty id.
    for (std::string_view rest = line; count < 4;) {
      const size_t bar = rest.find('|');
      fields[count++] = rest.substr(0, bar);
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    if (count < 4) continue;
    rows.push_back(Entry{fields[0], fields[1], fields[2], fields[3]});
  }
  return rows;
}

std::vector<Entry> entries() { return entries(text()); }

json::Value parity(const Registry& registry) {
  struct Tab {
    std::string_view name;
    uint64_t live = 0;
    uint64_t total = 0;
    json::Array missing;
  };
  std::vector<Tab> tabs;
  const std::vector<Entry> rows = entries();
  uint64_t live = 0;
  for (const Entry& row : rows) {
    auto it = std::find_if(tabs.begin(), tabs.end(), [&](const Tab& t) { return t.name == row.tab; });
    // Inserting may move the vector's elements, so `it` is taken from the insert's result.
    if (it == tabs.end()) it = tabs.insert(tabs.end(), Tab{row.tab, 0, 0, {}});
    ++it->total;
    if (registry.get(row.id)) {
      ++it->live;
      ++live;
    } else {
      it->missing.emplace_back(fmt::format("{} \u203a {} (`{}`)", row.group, row.label, row.id));
    }
  }
  const uint64_t total = rows.size();
  double percent = 0.0;
  // Rounds to one decimal by way of tenths: 2 of 3 gives 666.67, rounded to 667, so 66.7. An empty
  // catalog reports 0.
  if (total > 0) percent = std::round(static_cast<double>(live) * 1000.0 / static_cast<double>(total)) / 10.0;

  json::Array list;
  list.reserve(tabs.size());
  for (Tab& tab : tabs) {
    list.push_back(json::Value::object({{"tab", json::Value(tab.name)},
                                        {"live", json::Value(tab.live)},
                                        {"total", json::Value(tab.total)},
                                        {"missing", json::Value(std::move(tab.missing))}}));
  }
  return json::Value::object({{"live", json::Value(live)},
                              {"total", json::Value(total)},
                              // Not finite: written as null.
                              {"percent", std::isfinite(percent) ? json::Value(percent) : json::Value()},
                              {"tabs", json::Value(std::move(list))}});
}

}  // namespace brivel::engine::catalog
