// One MCP tool call through the server, against the same command run
// straight through the session: the difference is what the server, the
// tool layer and the back end add (parsing the line, building and writing
// the reply).
#include "doc/document/document.h"
#include "engine/session.h"
#include "json/value.h"
#include "mcp/headless.h"
#include "mcp/server.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace brivel;

constexpr std::string_view TOOL_CALL =
    R"({"jsonrpc":"2.0","id":17,"method":"tools/call","params":{"name":"execute",)"
    R"("arguments":{"command":"file.printMarkup","params":{"value":true}}}})";

void BM_ToolCallRoundTrip(benchmark::State& state) {
  mcp::Server server(std::make_unique<mcp::Headless>(engine::Session(doc::Document()),
                                                     std::filesystem::temp_directory_path()));
  for (auto _ : state) {
    auto reply = server.handle_line(TOOL_CALL);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToolCallRoundTrip);

void BM_SameCommandAlone(benchmark::State& state) {
  engine::Session session{doc::Document()};
  const json::Value params = json::Value::object({{"value", json::Value(true)}});
  for (auto _ : state) {
    auto result = session.run("file.printMarkup", params);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SameCommandAlone);

}  // namespace
