#pragma once
// brivel::log: the logging facade.
//
// Components report what they skip or repair with a level, a target (the
// component and module, e.g. "brivel_docx::read") and a message. Nothing is
// printed unless the program installs a sink: the command-line tool installs
// none, tests install one to look at what was logged.
//
//   brivel::log::warn("brivel_docx::package", "docx: skipping ...");
//
// The sink is one process-wide function pointer, swapped atomically, so
// installing it is safe while other threads log.

#include <atomic>
#include <string_view>

namespace brivel::log {

enum class Level : unsigned char { Error, Warn, Info, Debug };

/// Receives every record while installed.
using Sink = void (*)(Level level, std::string_view target, std::string_view message);

namespace detail {
inline std::atomic<Sink> g_sink{nullptr};
}  // namespace detail

/// Installs `sink` (nullptr removes it); returns the one it replaces.
inline Sink set_sink(Sink sink) { return detail::g_sink.exchange(sink, std::memory_order_acq_rel); }

/// Whether a sink is installed: callers that build costly messages may skip them.
inline bool enabled() { return detail::g_sink.load(std::memory_order_acquire) != nullptr; }

inline void write(Level level, std::string_view target, std::string_view message) {
  if (const Sink sink = detail::g_sink.load(std::memory_order_acquire)) sink(level, target, message);
}

inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }

}  // namespace brivel::log
