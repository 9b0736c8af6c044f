#pragma once
// The fonts a Word file embeds: kept with its font table (each
// `w:embedRegular`, `w:embedBold`, `w:embedItalic` or `w:embedBoldItalic`
// names a font part and the key its first bytes are scrambled with), given
// back as plain font files for the font database, so that a document's own
// faces are used to lay it out.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::docx {

struct EmbeddedFont {
  /// The family the font table gives the face.
  std::string family;
  /// The face's part name in the package.
  std::string part;
  /// The font file, unscrambled.
  std::vector<uint8_t> bytes;
};

/// Font parts larger than this are not handed out.
inline constexpr size_t MAX_EMBEDDED_FONT_BYTES = 64ull << 20;
/// At most this many faces are handed out per document.
inline constexpr size_t MAX_EMBEDDED_FONTS = 64;

/// The embedded fonts of a document read from a Word file. A face whose
/// part is missing, too large or whose key is unreadable is left out with a
/// line in `warnings`.
std::vector<EmbeddedFont> embedded_fonts(const doc::Document& doc, std::vector<std::string>& warnings);

/// Undoes (and applies: it is its own inverse) the scrambling of an embedded
/// font: the first 32 bytes are XORed with the 16 bytes of the GUID `key`
/// ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", braces optional) taken from
/// its last hexadecimal pair to its first. False, and nothing changed, when
/// the key is not a GUID or the font is shorter than 32 bytes.
bool unscramble_font(std::span<uint8_t> font, std::string_view key);

}  // namespace brivel::docx
