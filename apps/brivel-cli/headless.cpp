// The subcommands that work on a session without a window: run, commands
// and parity.

#include "cli.h"

#include "doc/document/document.h"
#include "engine/catalog.h"
#include "engine/listing.h"
#include "engine/command.h"
#include "engine/io/password.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/core.h>

namespace brivel::cli {

namespace {

constexpr OptionRow RUN_OPTIONS[] = {{"--file", true},  {"--template", true}, {"--cmd", true},
                                     {"--save", true},  {"--page", true},     {"--scale", true},
                                     {"--print", false}, {"--author", true}, {"--password-file", true},
                                     {"--new-password-file", true}};
constexpr OptionRow COMMANDS_OPTIONS[] = {{"--json", false}};
constexpr OptionRow PARITY_OPTIONS[] = {{"--markdown", false}};

// The longest password file read: passwords are at most 255 characters.
constexpr size_t MAX_PASSWORD_FILE = 4096;

// The password in a file ("-": standard input), without one line ending
// at its end. A password is never taken from the command line itself, where
// other users of the machine see it in the process list.
Expected<engine::io::Password> read_password(std::string_view option, const std::string& path) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!in) return std::unexpected(Failure::text(fmt::format("{} {}: {}", option, path, std::strerror(errno))));
  char buffer[MAX_PASSWORD_FILE + 1];
  const size_t got = std::fread(buffer, 1, sizeof buffer, in);
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  std::string_view text(buffer, got);
  std::optional<std::string> error;
  if (failed) {
    error = fmt::format("{} {}: read error", option, path);
  } else if (got > MAX_PASSWORD_FILE) {
    error = fmt::format("{} {}: longer than a password can be", option, path);
  }
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  engine::io::Password password(text);
  // The stack copy goes the way the password's own buffer goes.
  volatile char* wipe = buffer;
  for (size_t k = 0; k < sizeof buffer; ++k) wipe[k] = 0;
  if (error) return std::unexpected(Failure::text(*error));
  if (password.empty())
    return std::unexpected(Failure::text(fmt::format("{} {}: the password is empty", option, path)));
  return password;
}

}  // namespace

Result run_commands(Args args, const Streams& streams) {
  if (auto ok = validate_options("run", args, RUN_OPTIONS); !ok) return ok;
  // A bare name is not taken as the document: running on an empty one
  // instead, without a word, would lose the user's commands.
  if (auto stray = positional(args, 0, RUN_OPTIONS)) {
    return std::unexpected(
        Failure::text(fmt::format("run: unexpected argument `{}` (give the document with --file)", *stray)));
  }
  auto file = arg_value(args, "--file");
  auto templ = arg_value(args, "--template");

  std::unique_ptr<engine::Session> session;
  // What the reader passed over is said when the document is first saved,
  // by a save command or by --save: that save is where it is lost. A run
  // that saves nothing says it as it ends, whether or not its commands
  // succeeded: what they showed lacked it.
  std::vector<std::string> passed_over;
  const auto say_passed_over = [&] {
    report_warnings(streams, passed_over);
    passed_over.clear();
  };
  struct SayAtEnd {
    decltype(say_passed_over)& say;
    ~SayAtEnd() { say(); }
  } say_at_end{say_passed_over};
  std::optional<engine::io::Password> password;
  if (auto password_file = arg_value(args, "--password-file")) {
    if (!file) return std::unexpected(Failure::text("--password-file opens the --file document: give --file too"));
    auto read = read_password("--password-file", *password_file);
    if (!read) return std::unexpected(read.error());
    password.emplace(std::move(*read));
  }
  // The password to protect the saved document with: `file.encrypt` given
  // without one takes it, and so does --save. Kept apart from the one that
  // opens --file, so a document can be opened with one password and saved
  // with another; both files may be the same ("-" only once).
  std::optional<engine::io::Password> new_password;
  if (auto new_file = arg_value(args, "--new-password-file")) {
    if (password && *new_file == "-" && *arg_value(args, "--password-file") == "-")
      return std::unexpected(Failure::text("--password-file and --new-password-file cannot both read standard input"));
    auto read = read_password("--new-password-file", *new_file);
    if (!read) return std::unexpected(read.error());
    new_password.emplace(std::move(*read));
  }
  const std::optional<std::string_view> new_text =
      new_password ? std::optional(new_password->text()) : std::nullopt;
  if (file) {
    auto opened = open(*file, &passed_over, password ? std::optional(password->text()) : std::nullopt);
    if (!opened) return std::unexpected(opened.error());
    session = std::move(*opened);
  } else {
    session = std::make_unique<engine::Session>(doc::Document());
    session->layouter = std::make_shared<engine::PageLayouter>();
    if (templ) {
      auto r = session->run("file.new", json::Value::object({{"template", json::Value(*templ)}}));
      if (!r) return std::unexpected(Failure::text(r.error().to_string()));
    }
  }

  if (auto author = arg_value(args, "--author")) {
    if (auto ok = set_author(*session, *author); !ok) return ok;
  }

  const bool print = has_flag(args, "--print");
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--cmd") continue;
    if (i + 1 >= args.size()) return std::unexpected(Failure::text("--cmd needs a value"));
    auto step = command_step(*session, args[i + 1], new_text);
    if (!step) return std::unexpected(step.error());
    // A save inside the run says what it left out, as --save does, and any
    // other step what it passed over (the parts of a file it read and could
    // not take), whether or not the results are printed.
    if (step->first == "file.save" || step->first == "file.saveAs") say_passed_over();
    report_warnings(streams, step->second);
    if (print) {
      if (auto ok = write_stdout(streams, fmt::format("{}: {}\n", step->first, step->second.to_compact())); !ok) {
        return ok;
      }
    }
    ++i;  // the value is never itself taken as "--cmd"
  }

  if (auto save = arg_value(args, "--save")) {
    json::Value params = json::Value::object({{"path", json::Value(*save)}});
    // A save asked to carry the new password: a format that cannot carry
    // one is refused by the command, never written unprotected unawares.
    if (new_text) params.set("password", json::Value(std::string(*new_text)));
    std::string_view id = "file.save";
    if (output_is_png(*save)) {
      id = "file.exportPng";
      if (auto v = arg_value(args, "--page")) {
        if (auto page = read_unsigned(*v)) params.set("page", json::Value(*page));
      }
      if (auto v = arg_value(args, "--scale")) {
        if (auto scale = read_number(*v)) params.set("scale", std::isfinite(*scale) ? json::Value(*scale) : json::Value());
      }
    }
    auto r = session->run(id, params);
    if (!r) return std::unexpected(Failure::text(r.error().to_string()));
    say_passed_over();
    report_written(streams, *save, *r);
  }
  return {};
}

Result commands(Args args, const Streams& streams) {
  if (auto ok = validate_options("commands", args, COMMANDS_OPTIONS); !ok) return ok;
  engine::Session session{doc::Document()};
  if (has_flag(args, "--json")) return write_stdout(streams, session.registry->describe().to_pretty() + "\n");
  return write_stdout(streams, engine::listing::command_table(*session.registry));
}

Result parity(Args args, const Streams& streams) {
  if (auto ok = validate_options("parity", args, PARITY_OPTIONS); !ok) return ok;
  engine::Session session{doc::Document()};
  json::Value report = engine::catalog::parity(*session.registry);
  if (has_flag(args, "--markdown")) return write_stdout(streams, engine::listing::parity_markdown(report));
  return write_stdout(streams, report.to_pretty() + "\n");
}

}  // namespace brivel::cli
