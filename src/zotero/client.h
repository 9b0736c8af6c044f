#pragma once
// zotero::client: one Zotero transaction from connecting to the end: the
// command frame, then every call handed to the caller's handler and
// answered, until "Document_complete" or the end of the stream.

#include "zotero/wire.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::net {
struct SocketAddress;
}

namespace brivel::zotero::client {

/// The command that opens a transaction.
enum class Command : uint8_t { AddEditCitation, AddEditBibliography, AddNote, Refresh, RemoveCodes, SetDocPrefs };

/// The command whose wire name equals `name` with ASCII letters compared
/// without case; nothing is trimmed.
std::optional<Command> from_name(std::string_view name);
/// "addEditCitation", "addEditBibliography", "addNote", "refresh",
/// "removeCodes" or "setDocPrefs".
std::string_view wire_name(Command command);

/// Where Zotero listens and how long we wait. The address is always the
/// local machine's loopback: Zotero's peer is not authenticated.
struct Settings {
  uint16_t port = 23116;
  std::chrono::milliseconds connect_timeout{3000};
  /// How long to wait for Zotero's next frame; rounded up to whole
  /// milliseconds, and zero is refused.
  std::chrono::microseconds read_timeout{std::chrono::seconds(3600)};
  /// The user id owning the socket at the other end of a connection
  /// between `local` and `peer`, or nothing when it can't be told; empty
  /// asks the kernel (net::loopback_peer_uid). Another user's program on
  /// the port is refused before anything is sent to it.
  std::function<std::optional<uint32_t>(const net::SocketAddress& local, const net::SocketAddress& peer)> peer_uid;
};

/// The caller's answer to one call.
using Handler = std::function<wire::Reply(const wire::Call& call)>;
/// Told about every call answered: its method (empty for one that didn't
/// parse), its arguments and the reply bytes sent.
using Observer = std::function<void(const wire::Call& call, std::string_view reply_bytes)>;

/// A finished transaction.
struct Outcome {
  /// The message of every call answered with an error, in order.
  std::vector<std::string> errors;
  /// Calls received: every frame with a non-zero id.
  uint64_t calls = 0;
  /// Ended by "Document_complete" rather than by Zotero closing.
  bool completed = false;
};

/// Runs one transaction against 127.0.0.1 at the settings' port.
[[nodiscard]] Result<Outcome> run_command(const Settings& settings, Command command, const Handler& handler,
                                          const Observer& observer = {});

}  // namespace brivel::zotero::client
