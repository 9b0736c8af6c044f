#pragma once
// What the references module's files share: number readers in the forms
// field arguments use, the quoted form of parameter texts in messages, and
// the handlers the command table names.

#include "engine/command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::references {

/// An unsigned decimal number: an optional '+', then digits only, at most
/// `max`; the text is read as it is (callers trim).
std::optional<uint64_t> read_unsigned(std::string_view text, uint64_t max);
inline std::optional<uint8_t> read_u8(std::string_view text) {
  const auto v = read_unsigned(text, UINT8_MAX);
  return v ? std::optional<uint8_t>(static_cast<uint8_t>(*v)) : std::nullopt;
}

/// A parameter's text in messages: in double quotation marks, with
/// backslash, quotation mark, NUL, tab, carriage return and line feed as
/// \\, \", \0, \t, \r, \n and other control characters as \u{hex}.
std::string quoted(std::string_view text);

/// The bytes of an object anchor (U+FFFC in UTF-8).
inline constexpr uint64_t ANCHOR_BYTES = 3;

/// C0 and C1 control characters and DEL.
inline bool is_control_char(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

/// ASCII letters upper-cased.
std::string ascii_upper(std::string_view text);

// The handlers of the command table (toc.cpp, notes.cpp).
[[nodiscard]] CmdResult<json::Value> update_toc(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_toc(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> add_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> footnote(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> endnote(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> convert_notes(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> next_footnote(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> notes(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::references
