#pragma once
// The control key's file: where a running Brivel app keeps the key that its
// control channel asks of every request, named the same way here as the app
// names it, and the checks a reader makes before trusting the file.
//
// How it works
// ------------
// The settings folder is $APPDATA/Brivel when APPDATA is set, else
// $XDG_CONFIG_HOME/Brivel, else $HOME/.config/Brivel. In it the key file is
// "control-key.<instance id>" inside a Flatpak sandbox (the id from the
// "instance-id=" line of /.flatpak-info), else "control-key.local-<port>".
// Its whole content, trimmed of white space, is the key.
//
// The key lets whoever holds it drive the user's app, so its file is read
// only when nobody else could have written or read it: a regular file (not
// reached through a symbolic link) owned by the user with no permission
// bits for group or others, in a folder owned by the user that group and
// others cannot write. The key's bytes are kept in a SecretText.
//
// Every lookup of the environment and of the sandbox file goes through an
// Environment, so tests hand in their own.

#include "control_key/secret.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::control_key {

/// Where the lookups read from.
struct Environment {
  /// The value of an environment variable, or nothing when it is not set.
  /// The text stays valid while the environment is not changed.
  std::function<std::optional<std::string_view>(const char* name)> variable;
  /// The sandbox's instance information file.
  std::filesystem::path flatpak_info = "/.flatpak-info";

  /// The process's environment and the real /.flatpak-info.
  static Environment system();
};

/// The settings folder, or nothing when none of APPDATA, XDG_CONFIG_HOME
/// and HOME gives one. Empty values count as unset, and so does an
/// XDG_CONFIG_HOME that is not an absolute path.
std::optional<std::filesystem::path> settings_dir(const Environment& env);

/// The key file for the app listening on `port`, in `folder`.
std::filesystem::path key_path(const Environment& env, const std::filesystem::path& folder, uint16_t port);

/// The Flatpak instance id from the environment's instance information
/// file, or nothing when it cannot be read as UTF-8 text or names none.
std::optional<std::string> instance_id(const Environment& env);

/// The instance id named by the first line that starts with "instance-id="
/// (a "\r" before a line's "\n" dropped), trimmed; nothing when there is no
/// such line or its value is empty or holds anything but ASCII letters,
/// digits, "-" and "_". Later lines are never looked at.
std::optional<std::string> parse_instance_id(std::string_view text);

/// Why a key file gave no key.
enum class KeyFileFault : uint8_t {
  /// Missing, unreadable, not UTF-8 or blank.
  Unreadable,
  /// A symbolic link, not a regular file, someone else's, open to group or
  /// others, or in a folder that is someone else's or that they may write.
  NotPrivate,
};

/// The key in the file at `path`, trimmed of white space, after the checks
/// above.
[[nodiscard]] std::expected<SecretText, KeyFileFault> read_key_file(const std::filesystem::path& path);

}  // namespace brivel::control_key
