// The subcommands that work on a session without a window: run, commands
// and parity.

#include "cli.h"

#include "doc/document/document.h"
#include "engine/catalog.h"
#include "engine/listing.h"
#include "engine/command.h"
#include "engine/session.h"
#include "json/value.h"

#include <cmath>

#include <fmt/core.h>

namespace brivel::cli {

namespace {

constexpr OptionRow RUN_OPTIONS[] = {{"--file", true},  {"--template", true}, {"--cmd", true},
                                     {"--save", true},  {"--page", true},     {"--scale", true},
                                     {"--print", false}, {"--author", true}};
constexpr OptionRow COMMANDS_OPTIONS[] = {{"--json", false}};
constexpr OptionRow PARITY_OPTIONS[] = {{"--markdown", false}};

}  // namespace

Result run_commands(Args args, const Streams& streams) {
  if (auto ok = validate_options("run", args, RUN_OPTIONS); !ok) return ok;
  auto file = arg_value(args, "--file");
  auto templ = arg_value(args, "--template");

  std::unique_ptr<engine::Session> session;
  // What the reader passed over is said when the document is first saved,
  // by a save command or by --save: that save is where it is lost.
  std::vector<std::string> passed_over;
  const auto say_passed_over = [&] {
    report_warnings(streams, passed_over);
    passed_over.clear();
  };
  if (file) {
    auto opened = open(*file, &passed_over);
    if (!opened) return std::unexpected(opened.error());
    session = std::move(*opened);
  } else {
    session = std::make_unique<engine::Session>(doc::Document());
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
    auto step = command_step(*session, args[i + 1]);
    if (!step) return std::unexpected(step.error());
    // A save inside the run says what it left out, as --save does, whether
    // or not the results are printed.
    if (step->first == "file.save" || step->first == "file.saveAs") {
      say_passed_over();
      report_warnings(streams, step->second);
    }
    if (print) {
      if (auto ok = write_stdout(streams, fmt::format("{}: {}\n", step->first, step->second.to_compact())); !ok) {
        return ok;
      }
    }
    ++i;  // the value is never itself taken as "--cmd"
  }

  if (auto save = arg_value(args, "--save")) {
    json::Value params = json::Value::object({{"path", json::Value(*save)}});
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
