#pragma once
// find_key: the control key to send with requests to the Brivel app at an
// address: BRIVEL_CONTROL_KEY when it holds one, else the app's key file for
// the address's port (control_key/control_key.h says where it lives and
// what makes it trusted).

#include "control_key/control_key.h"
#include "mcp/backend.h"

#include <optional>
#include <string_view>

namespace brivel::mcp {

/// The port of a control-channel address: the text after its last ":",
/// digits with one optional "+", at most 65535; nothing otherwise.
std::optional<uint16_t> address_port(std::string_view address);

/// The key for `address`, looked up in `env`. Fails with a text beginning
/// "no control key: " that says where the key was looked for, or that the
/// key file is not the user's own; nothing has been sent then.
[[nodiscard]] Result<control_key::SecretText> find_key(std::string_view address, const control_key::Environment& env);

}  // namespace brivel::mcp
