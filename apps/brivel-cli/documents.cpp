// The subcommands that open one document, do one thing with it and end:
// convert, info, text, inspect, render.

#include "cli.h"

#include "base/allocator.h"
#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "engine/session.h"
#include "json/value.h"

#include <cmath>

#include <fmt/core.h>

namespace brivel::cli {
namespace {

// Each table goes to both validate_options and positional. The flag tells them whether the next
// word belongs to the option: were "--page" marked false, `render --page 2 in out` would take "2"
// as the input file.
constexpr OptionRow CONVERT_OPTIONS[] = {{"--markup", false}};
constexpr OptionRow RENDER_OPTIONS[] = {{"--page", true}, {"--scale", true}, {"--markup", false}};

}  // namespace

bool output_is_png(std::string_view path) {
  // Without this test the subtraction below would wrap around for a short path, and substr would
  // throw.
  if (path.size() < 4) return false;
  return ascii::iequals(path.substr(path.size() - 4), ".png");
}

namespace {

// One "warning: …" line per warning of a command's result.
std::string warning_lines(const json::Value& result) {
  std::string text;
  // Tolerant on purpose of shape: a result that is no object, has no "warnings", or holds
  // something other than an array there yields no lines, and entries that are not strings are
  // skipped.
  if (const json::Value* warnings = result.is_object() ? result.get("warnings") : nullptr) {
    if (const json::Array* list = warnings->as_array()) {
      for (const json::Value& w : *list) {
        if (w.is_string()) text += fmt::format("warning: {}\n", w.string_value());
      }
    }
  }
  return text;
}

void write_stderr(const Streams& streams, std::string_view text) {
  // An empty text returns early, so callers can pass the result of warning_lines without testing
  // it.
  if (text.empty()) return;
  fwrite(text.data(), 1, text.size(), streams.err);
  fflush(streams.err);
}

}  // namespace

void report_written(const Streams& streams, std::string_view path, const json::Value& result) {
  // What the format could not hold is said, never dropped silently.
  write_stderr(streams, fmt::format("wrote {}\n", path) + warning_lines(result));
}

void report_warnings(const Streams& streams, const json::Value& result) {
  write_stderr(streams, warning_lines(result));
}

namespace {

// Turns the engine's error into a Failure without naming the command, unlike command_step, because
// here the user typed a subcommand and not a command id.
Expected<json::Value> run_command(engine::Session& session, std::string_view id, const json::Value& params) {
  auto r = session.run(id, params);
  if (!r) return std::unexpected(Failure::text(r.error().to_string()));
  return std::move(*r);
}

// `info`, `text` and `inspect` accept no option at all. What the reader
// passed over goes to `warnings` when given.
Expected<std::unique_ptr<engine::Session>> open_only(std::string_view name, Args args,
                                                     std::vector<std::string>* warnings = nullptr) {
  // The empty table makes any option an error, and gives positional no value-taking options to
  // skip over.
  if (auto ok = validate_options(name, args, {}); !ok) return std::unexpected(ok.error());
  auto path = positional(args, 0, {});
  if (!path) return std::unexpected(path.error());
  return open(*path, warnings);
}

[[nodiscard]] Result print_pretty(const Streams& streams, const json::Value& value) {
  return write_stdout(streams, value.to_pretty() + "\n");
}

}  // namespace

// The output name picks the command: a path ending in ".png" exports page 1 as an image, and any
// other goes to "file.save". Both names are resolved before the input is opened, so a missing
// output argument costs no reading.
Result convert(Args args, const Streams& streams) {
  if (auto ok = validate_options("convert", args, CONVERT_OPTIONS); !ok) return ok;
  auto in = positional(args, 0, CONVERT_OPTIONS);
  if (!in) return std::unexpected(in.error());
  auto out = positional(args, 1, CONVERT_OPTIONS);
  if (!out) return std::unexpected(out.error());
  bool markup = has_flag(args, "--markup");
  std::vector<std::string> passed_over;
  auto session = open(*in, &passed_over);
  if (!session) return std::unexpected(session.error());
  json::Value params = json::Value::object({{"path", json::Value(*out)}, {"markup", json::Value(markup)}});
  std::string_view id = "file.save";
  if (output_is_png(*out)) {
    params.set("page", json::Value(1));
    id = "file.exportPng";
  }
  auto r = run_command(**session, id, params);
  // Returns before the reports below, so "wrote" is printed only after the command succeeded.
  if (!r) return std::unexpected(r.error());
  // What was not read is not written either.
  report_warnings(streams, passed_over);
  report_written(streams, *out, *r);
  drop_at_exit(std::move(*session));
  return {};
}

Result info(Args args, const Streams& streams) {
  std::vector<std::string> passed_over;
  auto session = open_only("info", args, &passed_over);
  if (!session) return std::unexpected(session.error());
  report_warnings(streams, passed_over);
  auto r = run_command(**session, "file.info", json::Value::object());
  if (!r) return std::unexpected(r.error());
  // The print result is held while the session is handed over, so a failed write to standard
  // output still reaches the caller.
  Result printed = print_pretty(streams, *r);
  drop_at_exit(std::move(*session));
  return printed;
}

Result text(Args args, const Streams& streams) {
  std::vector<std::string> passed_over;
  auto session = open_only("text", args, &passed_over);
  if (!session) return std::unexpected(session.error());
  report_warnings(streams, passed_over);
  // Room for the body's paragraphs at once (tables grow it further): the
  // text of a long document is megabytes, and growing it by doubling
  // would touch every page of each smaller copy too.
  size_t room = 0;
  // The extra byte per paragraph is for its line break. Paragraphs of 5 and 3 bytes give 6 + 4 =
  // 10, and the reserve below adds one for the final newline. This is an estimate only; the string
  // still grows if the text is longer.
  for (const Arc<doc::Block>& block : (*session)->doc.body)
    if (const doc::Paragraph* p = block->para()) room += p->text.size() + 1;
  std::string out;
  out.reserve(room + 1);
  // Has to come after the reserve, which fixes the buffer, and before text_of fills it, since the
  // advice is of use for pages not yet touched.
  advise_huge_pages(out.data(), out.capacity());
  doc::text_of((*session)->doc.body, out, 0);
  // Takes off at most one newline before adding one, so "a" and "a\n" both print as "a\n", and an
  // empty text prints a single newline.
  if (out.ends_with('\n')) out.pop_back();
  out.push_back('\n');
  // The text is a separate string by now, so the session can go before the write.
  drop_at_exit(std::move(*session));
  return write_stdout(streams, out);
}

Result inspect(Args args, const Streams& streams) {
  std::vector<std::string> passed_over;
  auto session = open_only("inspect", args, &passed_over);
  if (!session) return std::unexpected(session.error());
  report_warnings(streams, passed_over);
  auto r = run_command(**session, "document.inspect", json::Value::object());
  if (!r) return std::unexpected(r.error());
  return print_pretty(streams, *r);
}

Result render(Args args, const Streams& streams) {
  if (auto ok = validate_options("render", args, RENDER_OPTIONS); !ok) return ok;
  auto in = positional(args, 0, RENDER_OPTIONS);
  if (!in) return std::unexpected(in.error());
  auto out = positional(args, 1, RENDER_OPTIONS);
  if (!out) return std::unexpected(out.error());
  std::vector<std::string> passed_over;
  auto session = open(*in, &passed_over);
  if (!session) return std::unexpected(session.error());
  // What was not read is not drawn either.
  report_warnings(streams, passed_over);
  uint64_t page = 1;
  // A page that is not an unsigned number falls back to 1: "x" and "-3" both give 1. A "0" does
  // parse and is passed on as 0, leaving the command to judge it.
  if (auto v = arg_value(args, "--page")) page = read_unsigned(*v).value_or(1);
  double scale = 2.0;
  // Only text that is no number falls back to 2.0. "inf" and "nan" parse, so they get past this
  // line and are dealt with below.
  if (auto v = arg_value(args, "--scale")) scale = read_number(*v).value_or(2.0);
  json::Value params = json::Value::object({{"path", json::Value(*out)}, {"page", json::Value(page)}});
  // JSON has no spelling for infinity or NaN, so a default Value is sent in place of such a scale.
  params.set("scale", std::isfinite(scale) ? json::Value(scale) : json::Value());
  params.set("markup", json::Value(has_flag(args, "--markup")));
  auto r = run_command(**session, "file.exportPng", params);
  if (!r) return std::unexpected(r.error());
  // Warnings go to standard error, which leaves standard output with just the one line of compact
  // JSON for a program to read.
  report_warnings(streams, *r);
  return write_stdout(streams, r->to_compact() + "\n");
}

}  // namespace brivel::cli
