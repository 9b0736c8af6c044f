#pragma once
// A back end that records every call and answers from a script, so that
// the tool translations and the server's use of its back end can be checked
// call by call.

#include "json/reader.h"
#include "json/value.h"
#include "mcp/backend.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::mcp::test {

class RecordingBackend final : public Backend {
 public:
  using Script = std::function<Result<json::Value>(std::string_view method, const json::Value& params)>;

  /// Every call answers {"ok": true} unless a script is given.
  RecordingBackend() = default;
  explicit RecordingBackend(Script script) : m_script(std::move(script)) {}

  [[nodiscard]] Result<json::Value> call(std::string_view method, json::Value params) override {
    calls.push_back(std::string(method) + " " + params.to_compact());
    if (m_script) return m_script(method, params);
    return json::Value::object({{"ok", json::Value(true)}});
  }
  bool has_ui() const override { return false; }
  std::string describe() const override { return "recording back end"; }

  /// "method params-as-compact-JSON", in order.
  std::vector<std::string> calls;

 private:
  Script m_script;
};

/// A JSON text the test writes inline, parsed; aborts the test binary on a
/// typo in the test itself.
inline json::Value j(std::string_view text) {
  auto v = json::parse(text);
  if (!v) std::abort();
  return std::move(*v);
}

}  // namespace brivel::mcp::test
