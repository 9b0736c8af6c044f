// Hostile lines through the MCP server over an in-process back end, one
// line at a time, as `brivel-cli mcp` reads them. The back end is confined
// to a folder that does not exist, so no file command reads or writes.
#include "doc/document/document.h"
#include "mcp/headless.h"
#include "mcp/server.h"

#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel;
  auto backend = std::make_unique<mcp::Headless>(engine::Session(doc::Document()), "/nonexistent/brivel-fuzz");
  mcp::Server server(std::move(backend));
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    (void)server.handle_line(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
