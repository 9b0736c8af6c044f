/*
 * Looks for the control key in two places in turn: the BRIVEL_CONTROL_KEY variable, then a key
 * file picked by the address's port. The first usable key wins, and a failure becomes a text
 * telling the user what to set or repair.
 */
#include "mcp/key.h"

#include "base/net.h"
#include "unicode/unicode.h"

#include <fmt/core.h>

namespace brivel::mcp {
namespace {

bool valid_utf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    // Malformed bytes decode to U+FFFD, but so does a genuine U+FFFD; only the latter is spelled
    // EF BF BD in the text, so the bytes decide.
    if (d.cp == unicode::REPLACEMENT_CHARACTER && text.substr(pos, 3) != "\xEF\xBF\xBD") return false;
    pos += d.len;
  }
  return true;
}

}  // namespace

std::optional<uint16_t> address_port(std::string_view address) {
  const size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return net::parse_port(address.substr(colon + 1));
}

Result<control_key::SecretText> find_key(std::string_view address, const control_key::Environment& env) {
  const std::optional<uint16_t> port = address_port(address);
  if (env.variable) {
    // A value that is not UTF-8, or is blank once trimmed, is no error: the search goes on to the
    // key file.
    if (std::optional<std::string_view> value = env.variable("BRIVEL_CONTROL_KEY"); value && valid_utf8(*value)) {
      const std::string_view key = unicode::trim(*value);
      if (!key.empty()) return control_key::SecretText(key);
    }
  }
  const std::optional<std::filesystem::path> folder = control_key::settings_dir(env);
  // The port matters only from here on, so an address without one still works when the variable
  // holds a key.
  if (!port || !folder) {
    return std::unexpected(
        Error::message("no control key: set BRIVEL_CONTROL_KEY (no settings folder or port to find the key file)"));
  }
  const std::filesystem::path path = control_key::key_path(env, *folder, *port);
  auto key = control_key::read_key_file(path);
  if (key) return std::move(*key);
  if (key.error() == control_key::KeyFileFault::NotPrivate) {
    return std::unexpected(
        Error::message(fmt::format("no control key: {} must be your own file, readable by you alone (chmod 600 {})",
                                   path.string(), path.string())));
  }
  return std::unexpected(Error::message(
      fmt::format("no control key: set BRIVEL_CONTROL_KEY, or start the app with --control {} (it writes {})", *port,
                  path.string())));
}

}  // namespace brivel::mcp
