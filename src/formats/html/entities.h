#pragma once
// Character references and the character set of HTML files: the small
// operations that the HTML reader and the other text readers share. None
// keeps state and none fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::formats::html {

/// The text a reference stands for, given its name without the "&" and
/// the ";": a numeric reference ("#65", "#x41", "#X41", one leading "+"
/// allowed) or one of the 95 named references the reader knows, compared
/// with case. Always exactly one character (UTF-8); nothing when the name
/// is not recognised. 0, surrogates and values past U+10FFFF give U+FFFD;
/// 0x80-0x9F are read as Windows-1252 bytes where that code page defines
/// them; a value that does not fit 32 bits is not recognised.
std::optional<std::string> decode_entity(std::string_view name);

/// The text with every recognised reference replaced, in one pass: a name
/// ends at the first ";" within the 33 bytes after the "&", and replaced
/// text is never read again ("&amp;lt;" gives "&lt;"). An unrecognised
/// reference stays as written.
std::string unescape(std::string_view text);
/// `unescape` of `text` into `out`, replacing what `out` held (its storage
/// is reused).
void unescape_into(std::string_view text, std::string& out);

/// The text of an HTML file's bytes: a byte-order mark, or a declared
/// charset of windows-1252 or iso-8859-1 in the first 2048 bytes, hands the
/// bytes to the plain-text decoder; otherwise valid UTF-8 is taken as it
/// is, and anything else goes to the plain-text decoder too.
std::string decode(std::span<const uint8_t> bytes);

}  // namespace brivel::formats::html
