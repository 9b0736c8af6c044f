/*
 * Keeps one process-wide sink behind one mutex. The sink runs while that non-recursive mutex is
 * held, so it must not log or install a sink itself.
 */
#include "fonts/log.h"

#include <mutex>
#include <utility>

namespace brivel::fonts {

namespace {
std::mutex& sink_lock() {
  static std::mutex lock;
  return lock;
}
LogSink& sink() {
  static LogSink s;
  return s;
}
}  // namespace

LogSink set_log_sink(LogSink s) {
  std::lock_guard guard(sink_lock());
  return std::exchange(sink(), std::move(s));
}

void log_message(LogLevel level, std::string_view target, std::string_view message) {
  std::lock_guard guard(sink_lock());
  if (sink()) sink()(level, target, message);
}

}  // namespace brivel::fonts
