#pragma once
// Where the fonts component's log messages go. Nothing is shown until a sink
// is installed (the command-line tool installs none).

#include <cstdint>
#include <functional>
#include <string_view>

namespace brivel::fonts {

enum class LogLevel : uint8_t { Debug, Warning };

/// Receives (level, target, message); called from whichever thread logs.
using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

/// Installs the sink (an empty function removes it). Returns the previous one.
LogSink set_log_sink(LogSink sink);

/// Sends a message to the sink, if one is installed.
void log_message(LogLevel level, std::string_view target, std::string_view message);

}  // namespace brivel::fonts
