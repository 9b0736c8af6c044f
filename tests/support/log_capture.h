#pragma once
// Capturing what components log, to check what a reader or writer reported.

#include "base/log.h"

#include <string>
#include <string_view>
#include <vector>

namespace brivel::test {

/// Collects what is logged while it lives (one capture at a time), then
/// puts back the sink it replaced.
class LogCapture {
 public:
  struct Record {
    log::Level level;
    std::string target;
    std::string message;
  };

  LogCapture() {
    list().clear();
    m_previous = log::set_sink(&LogCapture::sink);
  }
  ~LogCapture() { log::set_sink(m_previous); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Record>& records() const { return list(); }

  /// The messages, in the order logged.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const Record& r : list()) out.push_back(r.message);
    return out;
  }

  /// The messages of one level and target, in the order logged.
  std::vector<std::string> messages(log::Level level, std::string_view target) const {
    std::vector<std::string> out;
    for (const Record& r : list())
      if (r.level == level && r.target == target) out.push_back(r.message);
    return out;
  }

 private:
  static std::vector<Record>& list() {
    static std::vector<Record> records;
    return records;
  }
  static void sink(log::Level level, std::string_view target, std::string_view message) {
    list().push_back({level, std::string(target), std::string(message)});
  }
  log::Sink m_previous = nullptr;
};

}  // namespace brivel::test
