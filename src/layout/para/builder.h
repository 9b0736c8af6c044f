#pragma once
// Styled runs shaped with fallback faces: the builder that turns a
// paragraph's formatted text into clusters and glyphs.
//
// For each piece of text the builder picks, character by character, the
// face that draws it: the run's font, its complex-script font for right-to-
// left and complex scripts, its East Asian font, or a fallback face from the
// font database when that face lacks the character. Characters with the same
// face, direction, complex flag and small-caps form make one segment; each
// segment is shaped with its face and cut into grapheme clusters. Every
// distinct format, face and small-caps form is interned once as a
// `StyleRun`; clusters carry its 16-bit index.
//
// Cluster offsets are byte offsets of the original text even when the
// shaper sees capitals (all caps, small caps): the case mapping replaces
// each character by the first character of its uppercase form, one for one.

#include "layout/para/para_layout.h"

#include "fonts/fwd.h"
#include "fonts/word.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::layout::para {

/// Whether a style is the small-caps form of its format (lowercase letters
/// drawn as capitals at 0.8 of the size).
enum class CaseForm : uint8_t { Normal, SmallCaps };

/// Whether shaping takes each character's direction from the paragraph's
/// bidi levels or lets the shaper find the directions of the text.
enum class Direction : uint8_t { FromText, FromLevels };

/// The size factor of super- and subscript.
inline constexpr float SCRIPT_SIZE = 0.65f;
/// The size factor of the small-caps form.
inline constexpr float SMALL_CAPS_SIZE = 0.8f;
/// How far superscript is raised and subscript lowered, in nominal sizes.
inline constexpr float SUPERSCRIPT_RISE = 0.33f;
inline constexpr float SUBSCRIPT_DROP = 0.14f;
/// At most this many interned styles of one hash are compared.
inline constexpr size_t MAX_STYLE_CANDIDATES = 64;
/// The largest style index; styles past it all get this index.
inline constexpr uint16_t MAX_STYLE_INDEX = 65535;

class Builder {
 public:
  /// A builder for one paragraph with its bidi levels (one per text byte),
  /// resolving fonts in `db` (the process-wide database by default).
  explicit Builder(const ParaEnv& env, std::vector<uint8_t> levels = {});
  Builder(const ParaEnv& env, std::vector<uint8_t> levels, fonts::FontDb& db);

  /// Interns a style: the format drawn with `face` (none: the face the
  /// format's font name resolves to) in a case form. Returns its index.
  uint16_t style(const SharedChar& format, std::optional<fonts::FaceRef> face, CaseForm form);

  /// Appends the clusters and glyphs of `text`, whose first byte is at
  /// `base` in the paragraph (0 for texts outside it: labels, ruby).
  void shape_with(std::string_view text, uint64_t base, const SharedChar& format, Direction direction);

  /// Drops the atomic texts of clusters from `first_cluster` on, when
  /// those clusters are taken out of the paragraph's list.
  void forget_atomics_from(uint64_t first_cluster);

  /// Lays `text` out as one unbreakable `Text` cluster covering [start, end)
  /// of the paragraph and records it as an atomic text (an `Invisible`
  /// cluster when the text gives no clusters). Returns the cluster's index.
  uint64_t shape_atomic(std::string_view text, uint64_t start, uint64_t end, const SharedChar& format);

  /// Lays `parts` out on top of each other as one unbreakable `Text`
  /// cluster covering [start, end): as wide as the widest part (at least
  /// `min_width` when positive), narrower parts moved by `align` (0 left,
  /// 1 centre, 2 right) and every glyph raised by `shift`. Returns the
  /// cluster's index.
  uint64_t shape_overstruck(std::span<const std::string> parts, uint64_t start, uint64_t end,
                            const SharedChar& format, uint8_t align, float min_width, float shift);

  /// Records the object index and height of cluster `cluster`, replacing
  /// what it had.
  void set_extent(uint64_t cluster, uint32_t object, float ascent, float descent);

  std::vector<StyleRun> styles;
  GlyphStore glyphs;
  std::vector<Cluster> clusters;
  /// By ascending cluster index.
  std::vector<ClusterExtent> extents;
  /// The paragraph's bidi levels, one per text byte.
  std::vector<uint8_t> levels;
  std::vector<Atomic> atomics;
  const ParaEnv& env;

 private:
  /// `style` with the style's place in `styles` (which can pass the
  /// largest index).
  size_t intern(const SharedChar& format, std::optional<fonts::FaceRef> face, CaseForm form);
  size_t intern_new(const SharedChar& format, std::optional<fonts::FaceRef> face, CaseForm form);
  /// The first interned style of `form` drawn with `face` whose format
  /// equals `format`, or none.
  std::optional<size_t> find_style(const SharedChar& format, const fonts::FaceRef& face, CaseForm form) const;
  /// Fills the hash index from the styles interned so far.
  void index_styles();
  /// `fonts::word::resolve_in` for this builder's database, remembering the
  /// last answer: a paragraph asks for its few fonts over and over.
  fonts::word::Resolved resolve(std::string_view font, bool bold, bool italic);

  /// A style interned lately, by format object, given face (0: none) and
  /// form. The entry holds its format, so the address is not reused for
  /// another format while the entry lives.
  struct Recent {
    SharedChar format;
    uint32_t face_id = 0;
    CaseForm form = CaseForm::Normal;
    size_t index = 0;
  };
  std::array<Recent, 8> m_recent{};
  size_t m_next_recent = 0;
  /// Working lists reused between calls: one cluster's glyphs, the
  /// cluster starts of a piece, an atomic text's glyphs.
  std::vector<Glyph> m_cluster_glyphs;
  std::vector<uint64_t> m_starts;
  std::vector<Glyph> m_atomic_glyphs;
  /// The glyphs of a segment shaped word by word, joined up.
  std::vector<fonts::ShapedGlyph> m_joined;
  /// The complex form of the last format shaped with one.
  SharedChar m_complex_of;
  SharedChar m_complex;

  /// The case form of each interned style, by place.
  std::vector<CaseForm> m_forms;
  /// The interned styles by the hash of their identity: (place, case form).
  /// Made only once a paragraph has more styles than are worth comparing
  /// one by one.
  std::unordered_map<uint64_t, std::vector<std::pair<size_t, CaseForm>>> m_style_index;
  /// The last font resolved and its answer, for the database generation
  /// it was resolved in.
  struct LastResolved {
    std::string font;
    bool bold = false;
    bool italic = false;
    uint64_t generation = 0;
    std::optional<fonts::word::Resolved> answer;
  };
  LastResolved m_last_resolved;
  fonts::FontDb& m_db;
};

/// The hyphen drawn after a line ending at a hyphenation point in `style`:
/// cached in `cache` (one entry per style, for one line-breaking call).
/// Glyph 0 and advance 0 when the face has no hyphen or the index is not a
/// style's.
HyphenMark hyphen_glyph(std::span<const StyleRun> styles, uint16_t style, std::vector<HyphenMark>& cache);

/// The first character of the uppercase mapping of `c` (U+00DF gives "S").
char32_t upper_first(char32_t c);

/// The bytes of `text` that are no UTF-8 continuation bytes (10xxxxxx): its
/// characters when it is well formed, room enough for its clusters always.
size_t count_lead_bytes(std::string_view text);

}  // namespace brivel::layout::para
