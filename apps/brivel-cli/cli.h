#pragma once
// The brivel-cli front end: the choice of subcommand, option checks, the
// shared steps of the subcommands and the failure type. main() only
// collects arguments and maps the result to an exit code, so tests drive
// run() directly.

#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::json {
class Value;
}
namespace brivel::engine {
class Session;
}

namespace brivel::cli {

extern const std::string_view USAGE;
extern const std::string_view VERSION_LINE;

/// One subcommand's part of the usage text under "USAGE:", what
/// `brivel-cli <subcommand> --help` prints.
std::string usage_of(std::string_view subcommand);

/// The front end's error: a message, or quiet (standard output was closed
/// by its reader, which ends the run with exit code 0).
struct Failure {
  std::optional<std::string> message;

  static Failure text(std::string m) { return Failure{std::move(m)}; }
  static Failure quiet() { return Failure{std::nullopt}; }
};

using Result = std::expected<void, Failure>;
template <typename T>
using Expected = std::expected<T, Failure>;

/// Where run() writes; real streams in main(), buffers in tests.
struct Streams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  /// What `mcp` serves.
  std::FILE* in = stdin;
};

/// Chooses the subcommand from args[0] and performs it.
[[nodiscard]] Result run(const std::vector<std::string>& args, const Streams& streams);

/// Runs and reports: prints "brivel-cli: {}\n" for a failure with a message.
/// Returns the process exit code.
int run_main(const std::vector<std::string>& args, const Streams& streams);

/// From now on the sessions handed to `drop_at_exit` are kept until the
/// process ends instead of being torn down: their memory goes back with the
/// process, without a walk over every block. The program turns this on;
/// tests that run subcommands in-process leave it off.
void skip_teardown_at_exit();
/// Done with a session: destroyed now, or kept until exit (see above).
void drop_at_exit(std::unique_ptr<engine::Session> session);

// --- the shared steps, used by every subcommand ---------------------------

using Args = std::span<const std::string>;

/// One accepted option: its full text with the leading "--" and whether it
/// takes a value.
struct OptionRow {
  std::string_view name;
  bool takes_value;
};

/// An argument of at least two bytes that starts with "--".
bool is_option(std::string_view arg);

/// Refuses the first option argument that is not in `table`.
[[nodiscard]] Result validate_options(std::string_view subcommand, Args args, std::span<const OptionRow> table);

/// The argument after the first occurrence of `option`, whatever it is.
std::optional<std::string> arg_value(Args args, std::string_view option);

/// Whether any argument equals `option`.
bool has_flag(Args args, std::string_view option);

/// The first (which = 0) or second (which = 1) positional argument. The
/// value that follows a value-taking option of `table` is never a
/// positional, so options may stand anywhere on the line.
Expected<std::string> positional(Args args, int which, std::span<const OptionRow> table);

/// A new session holding the document read from `path`, with the path
/// recorded as its current file. What the reader passed over is appended to
/// `warnings` when given. A password opens an encrypted Word file and stays
/// with the session, so that a later save encrypts again.
Expected<std::unique_ptr<engine::Session>> open(const std::string& path,
                                                std::vector<std::string>* warnings = nullptr,
                                                std::optional<std::string_view> password = std::nullopt);

/// Prints "warning: {}" for each warning on standard error.
void report_warnings(const Streams& streams, std::span<const std::string> warnings);

/// Names the author through "file.setAuthor".
[[nodiscard]] Result set_author(engine::Session& session, const std::string& name);

/// One "--cmd" value: "id" or "id={json}". Returns the id and the result.
/// `file.encrypt` without a "password" takes `new_password` when given.
Expected<std::pair<std::string, json::Value>> command_step(engine::Session& session, std::string_view value,
                                                           std::optional<std::string_view> new_password = std::nullopt);

/// Writes the text under the output lock and flushes.
[[nodiscard]] Result write_stdout(const Streams& streams, std::string_view text);

/// Whether the path, ASCII letters lowered, ends in ".png".
bool output_is_png(std::string_view path);

/// Prints "wrote {}" and any warnings of a save's result on standard error.
void report_written(const Streams& streams, std::string_view path, const json::Value& result);
/// Prints the warnings of a command's result, one "warning: …" line each,
/// on standard error.
void report_warnings(const Streams& streams, const json::Value& result);

/// An unsigned whole number: digits with an optional leading "+", within
/// 64 bits.
std::optional<uint64_t> read_unsigned(std::string_view text);
/// A floating-point number in any notation the standard reader takes,
/// "inf" and "nan" spellings included.
std::optional<double> read_number(std::string_view text);

// --- the subcommands --------------------------------------------------------

[[nodiscard]] Result convert(Args args, const Streams& streams);
[[nodiscard]] Result info(Args args, const Streams& streams);
[[nodiscard]] Result text(Args args, const Streams& streams);
[[nodiscard]] Result inspect(Args args, const Streams& streams);
[[nodiscard]] Result render(Args args, const Streams& streams);
[[nodiscard]] Result run_commands(Args args, const Streams& streams);
[[nodiscard]] Result commands(Args args, const Streams& streams);
[[nodiscard]] Result parity(Args args, const Streams& streams);
[[nodiscard]] Result mcp_server(Args args, const Streams& streams);
[[nodiscard]] Result zotero_command(Args args, const Streams& streams);

// --- what `zotero` writes on standard error (servers.cpp) ----------------------

/// A text of more than 400 characters (Unicode scalar values) cut to its
/// first 400 and "…"; a shorter one whole.
std::string clip(std::string_view text);
/// The two trace lines of one call Zotero sent: "← {name} {arguments}" and
/// "→ {reply}", each clipped; the reply's bytes are read as UTF-8 with
/// every ill-formed sequence replaced by U+FFFD.
std::string zotero_trace(std::string_view name, const json::Value& arguments, std::string_view reply_bytes);
/// After a Zotero session: one "Zotero: {note}" line per note the host kept,
/// then "{calls} calls, completed" or "… ended without completing (cancelled?)".
std::string zotero_report(std::span<const std::string> notes, uint64_t calls, bool completed);

}  // namespace brivel::cli
