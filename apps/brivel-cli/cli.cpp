/*
 * Turns an argument list into one subcommand call, and the outcome of that call into an exit code.
 * run_main calls run, which answers help and version requests itself or looks the first word up in
 * a table and hands the remaining arguments to the matching function. Errors travel upward as
 * Failure values, and run_main turns the final one into a line on standard error. The helpers in
 * between are the steps subcommands share; validate_options has to come before positional, with
 * the same option table, because positional skips an unknown option without complaint. The
 * teardown flag and the list of kept sessions are process-wide state.
 */
#include "cli.h"

#include "engine/io/io.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/value.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fmt/core.h>

namespace brivel::cli {

// A bare "--" counts as an option, while "-", "-h" and "-1" do not. That is why "-" can stand for
// standard input and a negative number can follow an option as its value.
bool is_option(std::string_view arg) { return arg.size() >= 2 && arg.starts_with("--"); }

namespace {

// The result points into the caller's table, so it lives as long as that table. An empty table
// matches nothing, which makes every option unknown.
const OptionRow* find_row(std::span<const OptionRow> table, std::string_view arg) {
  for (const OptionRow& row : table) {
    if (row.name == arg) return &row;
  }
  return nullptr;
}

Failure missing_argument() { return Failure::text(fmt::format("missing argument\n\n{}", USAGE)); }

}  // namespace

// Walks options and values in step: with `--page 2 --markup`, "2" is stepped over and "--markup"
// is looked up next. Positional words pass unchecked, and so does a value-taking option with no
// value after it; a caller that needs the value has to test for it.
Result validate_options(std::string_view subcommand, Args args, std::span<const OptionRow> table) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!is_option(arg)) continue;
    const OptionRow* row = find_row(table, arg);
    if (!row) {
      return std::unexpected(
          Failure::text(fmt::format("{}: unknown option --{}", subcommand, std::string_view(arg).substr(2))));
    }
    if (!row->takes_value || i + 1 >= args.size()) continue;
    // The next argument is this option's value unless it is an option
    // itself, which is then checked in its turn.
    if (!is_option(args[i + 1])) ++i;
  }
  return {};
}

std::optional<std::string> arg_value(Args args, std::string_view option) {
  // The first occurrence decides. If it is the last argument the answer is empty, the same as for
  // an option that was not given.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == option) {
      if (i + 1 < args.size()) return args[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool has_flag(Args args, std::string_view option) {
  for (const std::string& arg : args) {
    if (arg == option) return true;
  }
  return false;
}

Expected<std::string> positional(Args args, int which, std::span<const OptionRow> table) {
  // Counts only words that are neither options nor option values. For `--page 2 in out` and which
  // = 1, "2" is skipped with its option, "in" raises seen to 1, and "out" is returned.
  int seen = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (is_option(arg)) {
      // An option's value is never a file name: `render --page 2 in out`
      // must not read "2" as the input and write over the real input.
      const OptionRow* row = find_row(table, arg);
      if (row && row->takes_value && i + 1 < args.size() && !is_option(args[i + 1])) ++i;
      continue;
    }
    if (seen == which) return arg;
    ++seen;
  }
  return std::unexpected(missing_argument());
}

Expected<std::unique_ptr<engine::Session>> open(const std::string& path, std::vector<std::string>* warnings,
                                                std::optional<std::string_view> password) {
  auto opened = engine::io::open_path_with(path, password);
  if (!opened) return std::unexpected(Failure::text(opened.error()));
  // The warnings are copied out here because the same vector is moved into the session a few lines
  // below; the order of the two steps matters.
  if (warnings) warnings->insert(warnings->end(), opened->warnings.begin(), opened->warnings.end());
  auto session = std::make_unique<engine::Session>(std::move(opened->doc));
  session->layouter = std::make_shared<engine::PageLayouter>();
  session->path = path;
  session->read_warnings = std::move(opened->warnings);
  // The password is kept only when the file really was encrypted, so one given for a plain
  // document does not make a later save encrypt it.
  if (opened->encrypted && password) session->password.emplace(*password);
  return session;
}

void report_warnings(const Streams& streams, std::span<const std::string> warnings) {
  if (warnings.empty()) return;
  std::string text;
  // All lines are gathered into one string first, so they go out in a single write.
  for (const std::string& w : warnings) text += fmt::format("warning: {}\n", w);
  fwrite(text.data(), 1, text.size(), streams.err);
  fflush(streams.err);
}

Result set_author(engine::Session& session, const std::string& name) {
  json::Value params = json::Value::object({{"name", json::Value(name)}});
  auto r = session.run("file.setAuthor", params);
  // The prefix names the option the user typed, not the command that ran behind it.
  if (!r) return std::unexpected(Failure::text(fmt::format("--author: {}", r.error().to_string())));
  return {};
}

Expected<std::pair<std::string, json::Value>> command_step(engine::Session& session, std::string_view value,
                                                           std::optional<std::string_view> new_password) {
  std::string id;
  json::Value params = json::Value::object();
  // Splits at the first "=", so later ones stay in the JSON: `file.save={"path":"a=b"}` gives the
  // id "file.save" and the params {"path":"a=b"}. Without any "=", the params are an empty object.
  if (size_t eq = value.find('='); eq != std::string_view::npos) {
    id = std::string(value.substr(0, eq));
    auto parsed = json::parse(value.substr(eq + 1));
    if (!parsed) {
      return std::unexpected(Failure::text(fmt::format("{}: bad JSON params: {}", id, parsed.error().to_string())));
    }
    params = std::move(*parsed);
  } else {
    id = std::string(value);
  }
  // `file.encrypt` without a password takes the one read from a file, so
  // that it never has to stand on the command line.
  if (id == "file.encrypt" && new_password && params.is_object() && !params.get("password"))
    params.set("password", json::Value(std::string(*new_password)));
  auto r = session.run(id, params);
  if (!r) return std::unexpected(Failure::text(fmt::format("{}: {}", id, r.error().to_string())));
  return std::pair{std::move(id), std::move(*r)};
}

Result write_stdout(const Streams& streams, std::string_view text) {
  std::FILE* out = streams.out;
  // The lock covers both the write and the flush, so another thread's stdio output on this stream
  // cannot land between them. errno is cleared before and copied before unlocking, so the value
  // examined below belongs to these two calls.
  flockfile(out);
  errno = 0;
  size_t written = fwrite(text.data(), 1, text.size(), out);
  int flushed = fflush(out);
  int error = errno;
  funlockfile(out);
  if (written != text.size() || flushed != 0) {
    // A reader that went away is a quiet end, not an error. This relies on SIGPIPE being ignored;
    // otherwise the signal would end the process before errno could be looked at.
    if (error == EPIPE) return std::unexpected(Failure::quiet());
    // EIO stands in when the stream reports a failure but errno was left at zero, so the message
    // never reads "Success".
    return std::unexpected(Failure::text(std::strerror(error ? error : EIO)));
  }
  return {};
}

std::optional<uint64_t> read_unsigned(std::string_view text) {
  // One "+" is dropped, so "+7" gives 7, while "+" alone and "++7" are refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The digits are already checked, so what fails here is size: 18446744073709551615 is accepted
  // and 18446744073709551616 is refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> read_number(std::string_view text) {
  // strtod takes the decimal, exponent, "inf" and "nan" spellings; the whole
  // text must be the number.
  std::string s(text);
  // strtod skips leading white space by itself, so " 2" has to be refused before the call.
  // Trailing text as in "2x" is caught by the end pointer below.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  // The value may be infinite or NaN, also from an overflowing text such as "1e999". Callers test
  // with std::isfinite before putting it in JSON.
  return v;
}

namespace {

using Subcommand = Result (*)(Args, const Streams&);

struct SubcommandRow {
  std::string_view word;
  Subcommand perform;
};

// A new subcommand needs a row here and a section in the usage text, since run passes the word
// found here to usage_of.
constexpr SubcommandRow SUBCOMMANDS[] = {
    {"convert", convert},     {"info", info},           {"text", text},     {"inspect", inspect},
    {"render", render},       {"run", run_commands},    {"commands", commands}, {"parity", parity},
    {"mcp", mcp_server},      {"zotero", zotero_command},
};

// "--help" anywhere among a subcommand's arguments asks for its usage (no
// option takes it as a value: an option argument after a value-taking
// option is checked as an option). "-h" does when it stands alone, since
// a lone "-" word is otherwise a positional argument such as a file name.
bool asks_for_help(Args args) {
  if (args.size() == 1 && args[0] == "-h") return true;
  return std::ranges::any_of(args, [](const std::string& arg) { return arg == "--help"; });
}

}  // namespace

Result run(const std::vector<std::string>& args, const Streams& streams) {
  if (args.empty()) return write_stdout(streams, USAGE);
  const std::string& word = args[0];
  Args rest = Args(args).subspan(1);
  if (word == "help" || word == "-h" || word == "--help") return write_stdout(streams, USAGE);
  if (word == "--version" || word == "-V") return write_stdout(streams, VERSION_LINE);
  for (const SubcommandRow& row : SUBCOMMANDS) {
    if (word != row.word) continue;
    // Help is looked for before the subcommand sees its arguments; otherwise its option check
    // would refuse "--help" as unknown.
    if (asks_for_help(rest)) return write_stdout(streams, usage_of(row.word));
    return row.perform(rest, streams);
  }
  return std::unexpected(Failure::text(fmt::format("unknown command `{}`\n\n{}", word, USAGE)));
}

namespace {
bool g_skip_teardown = false;
}  // namespace

void skip_teardown_at_exit() { g_skip_teardown = true; }

void drop_at_exit(std::unique_ptr<engine::Session> session) {
  // With the flag off, the session is destroyed as the parameter goes out of scope.
  if (!g_skip_teardown) return;
  // Reachable from here until exit, so no leak checker reports it.
  static auto* kept = new std::vector<std::unique_ptr<engine::Session>>();
  kept->push_back(std::move(session));
}

int run_main(const std::vector<std::string>& args, const Streams& streams) {
  Result result = run(args, streams);
  if (result) return 0;
  // A failure without a message is the quiet one: nothing is printed and the exit code is 0.
  if (!result.error().message) return 0;
  std::string line = fmt::format("brivel-cli: {}\n", *result.error().message);
  fwrite(line.data(), 1, line.size(), streams.err);
  fflush(streams.err);
  return 1;
}

}  // namespace brivel::cli
