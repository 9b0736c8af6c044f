// The long-running subcommands: mcp (an MCP server on standard input and
// output) and zotero (one Zotero command played on a document).

#include "cli.h"

#include "engine/session.h"
#include "json/value.h"
#include "mcp/headless.h"
#include "mcp/remote.h"
#include "mcp/server.h"
#include "unicode/unicode.h"
#include "zotero/bridge.h"
#include "zotero/client.h"

#include <cerrno>
#include <chrono>
#include <cstdint>

#include <fmt/core.h>

namespace brivel::cli {
namespace {

// Both tables mark which options own the next word, so in `zotero --port 5000 name file` the first
// positional is "name" and not "5000".
constexpr OptionRow MCP_OPTIONS[] = {{"--connect", true}, {"--author", true}};
constexpr OptionRow ZOTERO_OPTIONS[] = {{"--cmd", true}, {"--save", true}, {"--trace", false}, {"--port", true}};

// Counted in characters, not bytes: 400 two-byte letters fill 800 bytes and are still shown whole.
constexpr size_t CLIP_CHARS = 400;

// Plays one Zotero transaction on the session: every call answered by the
// bridge (and traced on standard error when asked), then the host's notes
// and the count, then the save, after saying what the reader passed over.
[[nodiscard]] Result play_with_zotero(engine::Session& session, zotero::client::Command command,
                                      const zotero::client::Settings& settings, bool trace,
                                      const std::optional<std::string>& save, std::span<const std::string> passed_over,
                                      const Streams& streams) {
  // The bridge and the host outlive the exchange because the lambdas below hold them by reference,
  // and both are needed after it: the bridge for finish, the host for its notes.
  zotero::bridge::Bridge bridge;
  zotero::bridge::Headless host;
  const zotero::client::Handler handler = [&](const zotero::wire::Call& call) {
    return bridge.handle(session, host, call);
  };
  // Stays empty unless tracing was asked for, and is handed to the client either way.
  zotero::client::Observer observer;
  if (trace) {
    observer = [&](const zotero::wire::Call& call, std::string_view reply) {
      fmt::print(streams.err, "{}", zotero_trace(call.method, json::Value(call.args), reply));
      std::fflush(streams.err);
    };
  }
  auto outcome = zotero::client::run_command(settings, command, handler, observer);
  // A protected document is checked whether or not Zotero completed.
  auto checked = bridge.finish(session);
  // A failed exchange is reported ahead of a failed check, and ends here without the count or a
  // save.
  if (!outcome) return std::unexpected(Failure::text(outcome.error().to_string()));
  fmt::print(streams.err, "{}", zotero_report(host.notes, outcome->calls, outcome->completed));
  std::fflush(streams.err);
  // The check's error waits until the notes and the count are printed, but still comes before the
  // save, so a document that fails it is not written.
  if (!checked) return std::unexpected(Failure::text(checked.error()));
  report_warnings(streams, passed_over);
  // Without "--save" the changes stay in the session and are gone when the process ends.
  if (!save) return {};
  auto saved = session.run("file.save", json::Value::object({{"path", json::Value(*save)}}));
  if (!saved) return std::unexpected(Failure::text(saved.error().to_string()));
  report_written(streams, *save, *saved);
  return {};
}

}  // namespace

// Serves one of two backends through the same Server: a remote one when "--connect" gives an
// address, or else a headless one with a session of its own. Standard output carries the protocol,
// so anything meant for a person goes to standard error.
Result mcp_server(Args args, const Streams& streams) {
  if (auto ok = validate_options("mcp", args, MCP_OPTIONS); !ok) return ok;
  const std::optional<std::string> author = arg_value(args, "--author");
  const std::optional<std::string> connect = arg_value(args, "--connect");
  // Refused before any connection is made, since the author is set directly on the headless
  // session and a remote backend gives no such session here.
  if (author && connect) {
    return std::unexpected(
        Failure::text("mcp: --author applies to the headless server; with --connect, run file.setAuthor"));
  }
  std::unique_ptr<mcp::Backend> backend;
  if (connect) {
    auto remote = mcp::Remote::connect(*connect);
    if (!remote) {
      return std::unexpected(
          Failure::text(fmt::format("can't reach the Brivel app at {}: {}", *connect, remote.error().text)));
    }
    if (std::optional<std::string> warning = remote->key_warning()) {
      fmt::print(streams.err, "brivel-cli: {}\n", *warning);
      std::fflush(streams.err);
    }
    backend = std::make_unique<mcp::Remote>(std::move(*remote));
  } else {
    auto headless = std::make_unique<mcp::Headless>(mcp::Headless::make_default());
    if (author) {
      // Done before the server starts, so a refused name ends the subcommand with an error before
      // any request is read.
      if (auto ok = set_author(headless->session(), *author); !ok) return ok;
    }
    // Ownership moves to the common backend pointer and then to the server, so the headless
    // session must not be used past this point.
    backend = std::move(headless);
  }
  mcp::Server server(std::move(backend));
  if (auto served = server.serve(streams.in, streams.out); !served) {
    // A client that closes its end is the normal way for a server to finish, so EPIPE becomes the
    // quiet failure and exit code 0.
    if (served.error().os_error == EPIPE) return std::unexpected(Failure::quiet());
    return std::unexpected(Failure::text(served.error().text));
  }
  return {};
}

// The cheap checks come first: the command name and the path are settled before the document is
// read, and the "--cmd" steps and the port before Zotero is contacted.
Result zotero_command(Args args, const Streams& streams) {
  if (auto ok = validate_options("zotero", args, ZOTERO_OPTIONS); !ok) return ok;
  auto name = positional(args, 0, ZOTERO_OPTIONS);
  if (!name) return std::unexpected(name.error());
  const std::optional<zotero::client::Command> command = zotero::client::from_name(*name);
  if (!command) {
    return std::unexpected(Failure::text(fmt::format("unknown Zotero command `{}`\n\n{}", *name, USAGE)));
  }
  auto path = positional(args, 1, ZOTERO_OPTIONS);
  if (!path) return std::unexpected(path.error());
  std::vector<std::string> passed_over;
  auto session = open(*path, &passed_over);
  if (!session) return std::unexpected(session.error());

  // Every argument right after a "--cmd", in order, before Zotero is
  // contacted; the results are not printed.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--cmd") continue;
    // The first failing step ends the run, before the exchange and the save. No new password is
    // passed, so "file.encrypt" has to bring its own here.
    if (auto step = command_step(**session, args[i + 1]); !step) return std::unexpected(step.error());
  }

  // Zotero's peer is not authenticated: the address is always this
  // machine's loopback, and only the port can be chosen.
  zotero::client::Settings settings;
  if (auto value = arg_value(args, "--port")) {
    const std::optional<uint64_t> port = read_unsigned(*value);
    // The range is tested on the 64-bit value, before narrowing: 65535 passes, while 65536 would
    // turn into 0 in the cast below.
    if (!port || *port > UINT16_MAX) return std::unexpected(Failure::text(fmt::format("bad port `{}`", *value)));
    settings.port = static_cast<uint16_t>(*port);
  }
  const bool trace = has_flag(args, "--trace");
  Result played =
      play_with_zotero(**session, *command, settings, trace, arg_value(args, "--save"), passed_over, streams);
  // The session is handed over whether or not the exchange succeeded; the outcome is already held
  // in played.
  drop_at_exit(std::move(*session));
  return played;
}

std::string clip(std::string_view text) {
  // The offset is in bytes and falls on a character boundary, so the cut never splits a multi-byte
  // character. A text of exactly 400 characters is returned whole, and one of 401 loses its last
  // character and gains "…".
  const size_t cut = unicode::char_offset(text, CLIP_CHARS);
  if (cut >= text.size()) return std::string(text);
  return fmt::format("{}…", text.substr(0, cut));
}

std::string zotero_trace(std::string_view name, const json::Value& arguments, std::string_view reply_bytes) {
  std::string reply;
  reply.reserve(reply_bytes.size());
  // Decodes and re-encodes one character at a time, advancing by the bytes consumed and not the
  // bytes written. A replaced byte becomes the three bytes of U+FFFD, so the reply can outgrow the
  // space reserved above.
  for (size_t pos = 0; pos < reply_bytes.size();) {
    const unicode::Decoded d = unicode::decode_utf8(reply_bytes, pos);
    unicode::append_utf8(reply, d.cp);
    pos += d.len;
  }
  // What the peer sent is shown with its control characters escaped.
  return fmt::format("← {} {}\n→ {}\n", clip(zotero::wire::printable(name)),
                     clip(zotero::wire::printable(arguments.to_compact())), clip(zotero::wire::printable(reply)));
}

std::string zotero_report(std::span<const std::string> notes, uint64_t calls, bool completed) {
  std::string text;
  // Notes are escaped like the trace but not clipped. One note "x" and 3 calls give "Zotero: x"
  // and then "3 calls, completed"; with no notes, the count line stands alone.
  for (const std::string& note : notes) text += fmt::format("Zotero: {}\n", zotero::wire::printable(note));
  text += fmt::format("{} calls, {}\n", calls, completed ? "completed" : "ended without completing (cancelled?)");
  return text;
}

}  // namespace brivel::cli
