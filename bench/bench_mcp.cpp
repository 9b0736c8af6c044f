// One MCP tool call through the server, against the same command run
// straight through the session: the difference is what the server, the
// tool layer and the back end add (parsing the line, building and writing
// the reply).
#include "doc/document/document.h"
#include "engine/session.h"
#include "json/value.h"
#include "mcp/headless.h"
#include "mcp/remote.h"
#include "mcp/server.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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

// An app on 127.0.0.1 that answers every line at once, on one connection.
class QuickApp {
 public:
  QuickApp() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      std::abort();
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { serve(); });
  }
  ~QuickApp() {
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
  }

  std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

 private:
  void serve() {
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    static constexpr std::string_view REPLY = "{\"ok\":true,\"result\":null}\n";
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') (void)::send(fd, REPLY.data(), REPLY.size(), MSG_NOSIGNAL);
      }
    }
    ::close(fd);
  }

  int m_listener = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
};

// One call through the remote back end: the request line with the key,
// two writes, the check that the connection is still open, and the reply.
void BM_RemoteCall(benchmark::State& state) {
  QuickApp app;
  {
    mcp::RemoteOptions options = mcp::RemoteOptions::standard();
    options.find_key = [](std::string_view) -> mcp::Result<control_key::SecretText> {
      return control_key::SecretText("bench-key");
    };
    auto remote = mcp::Remote::connect(app.address(), std::move(options));
    if (!remote) {
      state.SkipWithError(remote.error().text.c_str());
      return;
    }
    const json::Value params = json::Value::object({{"command", json::Value("view.ruler")}});
    for (auto _ : state) {
      auto result = remote->call("engine.execute", params);
      if (!result) {
        state.SkipWithError(result.error().text.c_str());
        break;
      }
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteCall)->UseRealTime();

}  // namespace
