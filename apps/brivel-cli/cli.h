#pragma once
// The brivel-cli front end: the choice of subcommand, option checks and the
// failure type. main() only collects arguments and maps the result to an
// exit code, so tests drive run() directly.

#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::cli {

extern const std::string_view USAGE;
extern const std::string_view VERSION_LINE;

/// The front end's error: a message, or quiet (standard output was closed
/// by its reader, which ends the run with exit code 0).
struct Failure {
  std::optional<std::string> message;

  static Failure text(std::string m) { return Failure{std::move(m)}; }
  static Failure quiet() { return Failure{std::nullopt}; }
};

using Result = std::expected<void, Failure>;

/// Where run() writes; real streams in main(), buffers in tests.
struct Streams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

/// Chooses the subcommand from args[0] and performs it.
Result run(const std::vector<std::string>& args, const Streams& streams);

/// Runs and reports: prints "brivel-cli: {}\n" for a failure with a message.
/// Returns the process exit code.
int run_main(const std::vector<std::string>& args, const Streams& streams);

}  // namespace brivel::cli
