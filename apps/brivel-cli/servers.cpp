// The long-running subcommands: mcp (an MCP server on standard input and
// output) and zotero (one Zotero command played on a document).

#include "cli.h"

#include "base/ascii.h"
#include "engine/session.h"
#include "json/value.h"
#include "mcp/headless.h"
#include "mcp/remote.h"
#include "mcp/server.h"
#include "unicode/unicode.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include <fmt/core.h>

namespace brivel::cli {
namespace {

constexpr OptionRow MCP_OPTIONS[] = {{"--connect", true}, {"--author", true}};
constexpr OptionRow ZOTERO_OPTIONS[] = {{"--cmd", true}, {"--save", true}, {"--trace", false}, {"--port", true}};

constexpr size_t CLIP_CHARS = 400;

// The Zotero commands a document side can be asked to play, matched
// ignoring ASCII case.
constexpr std::array<std::string_view, 6> ZOTERO_COMMANDS = {"addEditCitation", "addEditBibliography", "addNote",
                                                             "refresh",         "removeCodes",         "setDocPrefs"};

bool is_zotero_command(std::string_view name) {
  for (std::string_view known : ZOTERO_COMMANDS) {
    if (ascii::iequals(name, known)) return true;
  }
  return false;
}

// Where and how long the Zotero client waits: Zotero listens on the local
// machine only.
struct ZoteroSettings {
  std::string_view host = "127.0.0.1";
  uint16_t port = 23116;
  std::chrono::seconds connect_timeout{3};
  std::chrono::seconds read_timeout{3600};
};

// FIXME: the Zotero client and bridge: connect with `settings`, serve the
// calls through the bridge on `session` (tracing each with zotero_trace when
// asked), then zotero_report and the save, which says first what the reader
// passed over (`passed_over`), as `run` does at its first save.
[[nodiscard]] Result play_with_zotero(engine::Session&, const ZoteroSettings&, bool /*trace*/,
                                      std::span<const std::string> /*passed_over*/) {
  return std::unexpected(Failure::text("not available: the connection to Zotero is not part of this build"));
}

}  // namespace

Result mcp_server(Args args, const Streams& streams) {
  if (auto ok = validate_options("mcp", args, MCP_OPTIONS); !ok) return ok;
  const std::optional<std::string> author = arg_value(args, "--author");
  const std::optional<std::string> connect = arg_value(args, "--connect");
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
      if (auto ok = set_author(headless->session(), *author); !ok) return ok;
    }
    backend = std::move(headless);
  }
  mcp::Server server(std::move(backend));
  if (auto served = server.serve(streams.in, streams.out); !served) {
    if (served.error().os_error == EPIPE) return std::unexpected(Failure::quiet());
    return std::unexpected(Failure::text(served.error().text));
  }
  return {};
}

Result zotero_command(Args args, const Streams&) {
  if (auto ok = validate_options("zotero", args, ZOTERO_OPTIONS); !ok) return ok;
  auto name = positional(args, 0, ZOTERO_OPTIONS);
  if (!name) return std::unexpected(name.error());
  if (!is_zotero_command(*name)) {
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
    if (auto step = command_step(**session, args[i + 1]); !step) return std::unexpected(step.error());
  }

  ZoteroSettings settings;
  if (auto value = arg_value(args, "--port")) {
    const std::optional<uint64_t> port = read_unsigned(*value);
    if (!port || *port > UINT16_MAX) return std::unexpected(Failure::text(fmt::format("bad port `{}`", *value)));
    settings.port = static_cast<uint16_t>(*port);
  }
  const bool trace = has_flag(args, "--trace");
  Result played = play_with_zotero(**session, settings, trace, passed_over);
  drop_at_exit(std::move(*session));
  return played;
}

std::string clip(std::string_view text) {
  const size_t cut = unicode::char_offset(text, CLIP_CHARS);
  if (cut >= text.size()) return std::string(text);
  return fmt::format("{}…", text.substr(0, cut));
}

std::string zotero_trace(std::string_view name, const json::Value& arguments, std::string_view reply_bytes) {
  std::string reply;
  reply.reserve(reply_bytes.size());
  for (size_t pos = 0; pos < reply_bytes.size();) {
    const unicode::Decoded d = unicode::decode_utf8(reply_bytes, pos);
    unicode::append_utf8(reply, d.cp);
    pos += d.len;
  }
  return fmt::format("← {} {}\n→ {}\n", name, clip(arguments.to_compact()), clip(reply));
}

std::string zotero_report(std::span<const std::string> notes, uint64_t calls, bool completed) {
  std::string text;
  for (const std::string& note : notes) text += fmt::format("Zotero: {}\n", note);
  text += fmt::format("{} calls, {}\n", calls, completed ? "completed" : "ended without completing (cancelled?)");
  return text;
}

}  // namespace brivel::cli
