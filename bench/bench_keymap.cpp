// The customisation lookups a front end makes often: resolving a key
// through user and built-in bindings (a walk over the command table's
// shortcuts, at 60 and 600 commands), and the parity report of the feature
// catalog against a table holding every catalog command or none.
#include "engine/catalog.h"
#include "engine/command.h"
#include "engine/keymap.h"
#include "json/value.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace brivel;
using namespace brivel::engine;

// `count` commands, every third with a two-key shortcut; the key looked up
// is owned by the last command alone, so the whole table is walked.
struct Table {
  std::vector<std::string> texts;  // owns the ids and shortcuts
  std::vector<CommandSpec> specs;
};

Table make_table(size_t count) {
  Table table;
  table.texts.reserve(count * 2);
  for (size_t k = 0; k < count; ++k) {
    table.texts.push_back("cmd.c" + std::to_string(k));
    if (k + 1 == count) table.texts.push_back("Mod+Ctrl+Alt+Shift+F24");
    else if (k % 3 == 2) table.texts.push_back("Mod+Alt+F" + std::to_string(k % 24 + 1) + " / Ctrl+Shift+" + char('A' + k % 26));
    else table.texts.push_back("");
  }
  for (size_t k = 0; k < count; ++k) table.specs.push_back({table.texts[2 * k], "C", "Tools", table.texts[2 * k + 1], "{}"});
  return table;
}

void BM_ResolveKey(benchmark::State& state) {
  const Table table = make_table(static_cast<size_t>(state.range(0)));
  const Registry registry(table.specs);
  KeyMap map;
  map.assigned["Mod+Q"] = "cmd.c0";
  const std::string key = "shift+alt+ctrl+mod+f24";
  for (auto _ : state) benchmark::DoNotOptimize(map.resolve(registry, key));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveKey)->Arg(60)->Arg(600)->Unit(benchmark::kMicrosecond);

void BM_Parity(benchmark::State& state) {
  std::vector<CommandSpec> specs;
  if (state.range(0) == 1) {
    std::set<std::string_view> seen;
    for (const catalog::Entry& row : catalog::entries())
      if (seen.insert(row.id).second) specs.push_back({row.id, row.label, row.group, "", "{}"});
  }
  const Registry registry(std::move(specs));
  for (auto _ : state) benchmark::DoNotOptimize(catalog::parity(registry).to_pretty());
  state.SetItemsProcessed(state.iterations() * 498);
}
BENCHMARK(BM_Parity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
