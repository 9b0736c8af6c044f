#pragma once
// Forward declarations of the control key's types, for headers that only
// pass them by reference.

namespace brivel::control_key {

class SecretText;
struct Environment;

}  // namespace brivel::control_key
