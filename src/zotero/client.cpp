#include "zotero/client.h"

#include "base/ascii.h"
#include "base/log.h"
#include "base/net.h"

#include <array>

#include <unistd.h>

#include <fmt/core.h>

namespace brivel::zotero::client {
namespace {

constexpr std::array<std::string_view, 6> WIRE_NAMES = {"addEditCitation", "addEditBibliography", "addNote",
                                                         "refresh",         "removeCodes",         "setDocPrefs"};

constexpr std::string_view COMPLETE = "Document_complete";
constexpr std::string_view TARGET = "brivel_zotero::client";

template <typename... Args>
void note(log::Level level, fmt::format_string<Args...> format, Args&&... args) {
  if (log::enabled()) log::write(level, TARGET, fmt::format(format, std::forward<Args>(args)...));
}

// Anyone on this machine can listen on Zotero's port while Zotero isn't
// running, and its calls would read and change the document. A program of
// another user is refused; one whose owner can't be told is not.
[[nodiscard]] Result<void> check_owner(const Settings& settings, const net::Socket& socket) {
  const auto local = net::local_address(socket);
  const auto peer = net::peer_address(socket);
  if (!local || !peer) return {};
  const std::optional<uint32_t> uid =
      settings.peer_uid ? settings.peer_uid(*local, *peer) : net::loopback_peer_uid(*local, *peer);
  if (!uid || *uid == ::geteuid()) return {};
  return std::unexpected(ZoteroError::io(fmt::format(
      "the program on port {} runs as another user (uid {}); its calls are not answered", settings.port, *uid)));
}

}  // namespace

std::optional<Command> from_name(std::string_view name) {
  for (size_t i = 0; i < WIRE_NAMES.size(); ++i) {
    if (ascii::iequals(name, WIRE_NAMES[i])) return static_cast<Command>(i);
  }
  return std::nullopt;
}

std::string_view wire_name(Command command) { return WIRE_NAMES[static_cast<size_t>(command)]; }

Result<Outcome> run_command(const Settings& settings, Command command, const Handler& handler,
                            const Observer& observer) {
  const net::SocketAddress address = net::SocketAddress::v4({127, 0, 0, 1}, settings.port);
  auto connected = net::connect(address, settings.connect_timeout);
  if (!connected) return std::unexpected(ZoteroError::not_running(connected.error().text));
  // The socket closes when `socket` goes, on every path out of here.
  const net::Socket socket = std::move(*connected);
  if (auto refused = check_owner(settings, socket); !refused) return std::unexpected(refused.error());
  (void)net::set_no_delay(socket);  // a failure only costs speed

  if (settings.read_timeout.count() <= 0) return std::unexpected(ZoteroError::io("cannot set a 0 duration timeout"));
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(settings.read_timeout);
  if (auto set = net::set_read_timeout(socket, millis); !set) {
    return std::unexpected(ZoteroError::io(set.error().text));
  }

  if (auto sent = wire::write_frame(socket, 0, wire::command_payload(wire_name(command))); !sent) {
    return std::unexpected(sent.error());
  }

  Outcome outcome;
  for (;;) {
    auto frame = wire::read_frame(socket);
    if (!frame) return std::unexpected(frame.error());
    if (!*frame) return outcome;
    // Id 0 is the word processor's own; Zotero never expects a reply to it.
    if ((*frame)->id == 0) continue;
    outcome.calls += 1;

    wire::Call call;
    wire::Reply reply;
    bool complete = false;
    if (auto parsed = wire::Call::parse((*frame)->payload); !parsed) {
      reply = std::unexpected(parsed.error());
    } else {
      call = std::move(*parsed);
      note(log::Level::Debug, "Zotero → {}", call.method);
      reply = handler(call);
      complete = call.method == COMPLETE;
    }
    if (!reply) {
      note(log::Level::Warn, "Zotero call failed: {}", reply.error());
      outcome.errors.push_back(reply.error());
    }
    std::string bytes = wire::encode_reply(reply);
    auto sent = wire::write_frame(socket, (*frame)->id, bytes);
    if (!sent && sent.error().kind() == ZoteroError::Kind::Protocol) {
      // A result too large to send: Zotero is told so and the transaction
      // goes on, rather than ending after edits were made.
      std::string message = "reply too large";
      note(log::Level::Warn, "Zotero call failed: {}", message);
      outcome.errors.push_back(message);
      bytes = "ERR:" + message;
      sent = wire::write_frame(socket, (*frame)->id, bytes);
    }
    if (!sent) return std::unexpected(sent.error());
    if (observer) observer(call, bytes);
    if (complete) {
      outcome.completed = true;
      return outcome;
    }
  }
}

}  // namespace brivel::zotero::client
