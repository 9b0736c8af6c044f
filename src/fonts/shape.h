#pragma once
// Shaping: a text and one face become glyphs with advances and offsets, in
// logical order, also for right-to-left text. The caller picks the face
// (font fallback happens before); a character the face lacks comes out as
// glyph 0. Nothing is cached between calls.

#include "fonts/face.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::fonts {

/// One shaped glyph. Measures are in font units of the face, unscaled; y up.
struct ShapedGlyph {
  uint64_t cluster = 0;  ///< byte offset of the first character of its cluster
  uint32_t glyph = 0;    ///< glyph id; 0 is .notdef
  int32_t x_advance = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  friend bool operator==(const ShapedGlyph&, const ShapedGlyph&) = default;
};

/// One OpenType feature setting handed to the shaper unchanged.
struct FontFeature {
  std::array<char, 4> tag{};
  uint32_t value = 0;
  uint32_t start = 0;
  uint32_t end = 0xFFFFFFFFu;
  friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

/// The feature setting over the whole text.
FontFeature feature_value(std::array<char, 4> tag, uint32_t value);

/// Maps each character before it reaches the shaper (clusters still refer to
/// the character's place in the text).
using CharMapping = char32_t (*)(char32_t);
/// The mapping every caller but line layout's capitals uses.
inline char32_t same_char(char32_t c) { return c; }

/// Shapes a text of any mix of directions; glyphs in logical order, clusters
/// relative to the start of the text.
std::vector<ShapedGlyph> shape(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                               CharMapping map = same_char);
/// Shapes the whole text in one direction; glyphs in logical order.
std::vector<ShapedGlyph> shape_run(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                                   CharMapping map, bool right_to_left);
/// The core of both: glyphs in the shaper's output order (visual order for
/// right-to-left text).
std::vector<ShapedGlyph> shape_dir(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                                   CharMapping map, bool right_to_left);

/// Shapes a left-to-right text as `shape_run` does without features, word by
/// word through a cache of the thread: each distinct word in a face and
/// character mapping is shaped once. Words are cut from the spaces between
/// them except beside a character that kerns or joins with a space in that
/// face; texts beyond Latin-1 or without a Latin letter are shaped whole
/// (short ones without a letter through the cache too).
std::vector<ShapedGlyph> shape_words(const FontFace& face, std::string_view text, CharMapping map);
/// A word of a text shaped by `shape_word_list`: the byte offset it starts
/// at and its glyphs, whose clusters are relative to that offset.
struct ShapedWord {
  size_t start = 0;
  std::span<const ShapedGlyph> glyphs;
  /// Names the cached word for the life of the thread: words of one
  /// serial have the same text, face, mapping and glyphs. 0 for a text
  /// shaped outside the cache.
  uint64_t serial = 0;
  /// The word's place in the cache, below the number of words it holds:
  /// no other word has it while the cache holds this one, but a word of
  /// another serial may have had it before the cache started again. 0 for
  /// a text shaped outside the cache.
  uint32_t place = 0;
};
/// `shape_words` without joining the words: the words of `text` in order,
/// each with its glyphs from the cache (a text shaped whole is one word at
/// 0). The list and the glyphs stay valid until the thread's next call of
/// either function.
std::span<const ShapedWord> shape_word_list(const FontFace& face, std::string_view text, CharMapping map);
/// The words the cache of this thread holds (for tests).
size_t shaped_words_cached();

/// Shapes the text left to right as mathematical notation (script Zmth), so
/// that a math font's features registered for that script, such as the
/// script-size alternates "ssty", apply. Glyphs in logical order.
std::vector<ShapedGlyph> shape_math(const FontFace& face, std::string_view text, std::span<const FontFeature> features);

/// A byte range [first, second).
using ByteRange = std::pair<size_t, size_t>;

/// The text cut into runs of one direction each: (range, right-to-left).
std::vector<std::pair<ByteRange, bool>> direction_runs(std::string_view text);
/// True for characters of bidirectional class R or AL.
bool is_rtl(char32_t c);

namespace script {

/// The text cut into runs of one script each (Common, Inherited and Unknown
/// join the run they stand in; Hiragana, Katakana and Bopomofo count as Han).
std::vector<ByteRange> script_runs(std::string_view text);
/// True for characters of scripts that need the font's layout tables.
bool needs_layout_tables(char32_t c);
/// The families known to serve a character's script, best first (empty for
/// most scripts).
std::span<const std::string_view> script_fallbacks(char32_t c);
/// The rank of a family for a character: its place in `script_fallbacks`,
/// else the list's length when the script needs layout tables and the name
/// contains the script's name, else one more.
uint32_t fallback_rank(char32_t c, std::string_view family);

}  // namespace script

}  // namespace brivel::fonts
