#pragma once
// Numbering: the list definitions of a document.
//
// How lists work
// --------------
// Two lists of records:
//   - abstract lists (AbstractNum): the look of a list, one Level per
//     nesting level (level 0 outermost);
//   - nums (Num): what a paragraph's numbering reference names. A num uses
//     one abstract list, may restart the numbers of some levels when it is
//     first numbered (start overrides) and may replace whole levels for
//     itself (level overrides). Num id 0 means "in no list" and is never
//     allocated.
// Several nums may share an abstract list; they then share its counters
// when labels are computed (list_labels.h), so they continue each other.
//
// Ids are not required to be unique: every lookup by id scans its list from
// the start and takes the first match. Nothing here removes or reorders
// records, so an id handed out stays valid.
//
// JSON: {"abstracts": [...], "nums": [...]}; see numbering_json.cpp for what
// each record writes and what a missing key means.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/props/align.h"
#include "doc/props/char_props.h"
#include "doc/style/num_format.h"
#include "json/fwd.h"

namespace brivel::doc {

/// What follows a list label.
enum class LevelSuffix : uint8_t { Tab, Space, Nothing };
constexpr std::array<std::string_view, 3> LEVEL_SUFFIX_NAMES = {"tab", "space", "nothing"};

/// One level of a list. A default-constructed level is the default level:
/// start 1, decimal, "%1.", left, indent 36, hanging 18, a tab after the
/// label, no label formatting, restarting after any shallower level.
struct Level {
  /// The number of the first item at this level.
  uint32_t start = 1;
  /// How the numbers of this level are written. With Bullet the label is
  /// `text` unchanged; with None the level has no label.
  NumFormat format = NumFormat::Decimal;
  /// The label template: "%" and a digit d stands for the number of level d
  /// (1 to 9; 0 counts as 1); every other character is copied. For a bullet
  /// level, the glyph itself.
  std::string text = "%1.";
  Align align = Align::Left;
  /// Left indent of the paragraph's text, points.
  float indent = 36;
  /// How far the first line (with the label) starts left of `indent`,
  /// points; negative is a first-line indent.
  float hanging = 18;
  LevelSuffix suffix = LevelSuffix::Tab;
  /// Character formatting of the label.
  CharProps chr;
  /// The counter starts again when a shallower level is numbered.
  bool restart = true;
  /// 1-based: only levels whose 1-based number is at most this restart the
  /// counter (when `restart` is set). Unset: every shallower level does.
  std::optional<uint8_t> restart_after;
  /// Position of the tab stop after the label, points.
  std::optional<float> tab;
  /// Every number of the label in decimal (decimalZero levels keep theirs).
  bool legal = false;
  /// Id of the paragraph style linked to the level.
  std::optional<std::string> style;

  Level();
  Level(const Level&);
  Level(Level&&) noexcept;
  Level& operator=(const Level&);
  Level& operator=(Level&&) noexcept;
  ~Level();
  friend bool operator==(const Level&, const Level&);
};

struct AbstractNum {
  uint32_t id = 0;
  std::optional<std::string> name;
  /// Level 0 first; lists made here have nine, read ones as many as given.
  std::vector<Level> levels;

  friend bool operator==(const AbstractNum&, const AbstractNum&) = default;
};

struct Num {
  /// The id paragraphs refer to.
  uint32_t id = 0;
  /// The id of the abstract list this num uses.
  uint32_t abstract_id = 0;
  /// (level, start): applied once, when the num is first numbered in a walk;
  /// levels above 8 have no effect.
  std::vector<std::pair<uint8_t, uint32_t>> start_overrides;
  /// (level, level definition): replaces the abstract list's level for this
  /// num.
  std::vector<std::pair<uint8_t, Level>> level_overrides;

  friend bool operator==(const Num&, const Num&) = default;
};

/// The kind of list that Numbering::add_list creates and find_kind looks
/// for. A small value: one of ten forms, the glyph kind with its character.
struct ListKind {
  enum Form : uint8_t {
    /// Plain bullets.
    Bullet,
    /// Bullets whose first level uses `glyph`.
    Glyph,
    /// Numbers followed by a full stop.
    Number,
    /// Numbers followed by a closing parenthesis.
    NumberParen,
    /// Upper roman, upper letter, decimal, lower letter, lower roman.
    Outline,
    /// Upper-case letters first.
    UpperLetter,
    /// Lower-case letters followed by a closing parenthesis.
    LowerLetter,
    /// Lower-case letters followed by a full stop.
    LowerLetterDot,
    /// Lower-case roman numerals first.
    LowerRoman,
    /// Every level showing the numbers of all levels above it.
    Legal,
  };

  Form form = Bullet;
  /// The bullet character of the Glyph form (one Unicode scalar value).
  char32_t glyph = 0;

  constexpr ListKind(Form f = Bullet, char32_t g = 0) : form(f), glyph(f == Glyph ? g : 0) {}
  /// The glyph kind with the character `c`.
  static constexpr ListKind glyph_of(char32_t c) { return ListKind(Glyph, c); }

  /// The kind a name gives (exact, case-sensitive): "bullet", "number" or
  /// "numbered", "numberedParen", "outline", "upperLetter", "lowerLetter",
  /// "lowerLetterDot", "lowerRoman", "legal" or "multilevel"; any other
  /// text of exactly one character is the glyph kind with it; anything else
  /// gives nothing.
  static std::optional<ListKind> parse(std::string_view name);

  friend constexpr bool operator==(const ListKind&, const ListKind&) = default;
};

/// The nine default levels of a kind, level 0 first.
std::vector<Level> levels_for(ListKind kind);

/// The default bullet level for a level number and a glyph: the glyph as
/// text, indent 36 * (level + 1), hanging 18, and the font "Arial" for
/// U+2022, U+25AA and U+25CB, none for a glyph below U+0080 or U+2013,
/// "Segoe UI Symbol" for every other glyph.
Level bullet_level(uint32_t level, char32_t glyph);

struct Numbering {
  std::vector<AbstractNum> abstracts;
  std::vector<Num> nums;

  Numbering();
  Numbering(const Numbering&);
  Numbering(Numbering&&) noexcept;
  Numbering& operator=(const Numbering&);
  Numbering& operator=(Numbering&&) noexcept;
  ~Numbering();
  friend bool operator==(const Numbering&, const Numbering&);

  /// The first num with the id; nothing when there is none.
  const Num* num(uint32_t num_id) const;
  /// The abstract list of the first num with the id: the first abstract
  /// list with that num's abstract id; nothing when either is missing.
  const AbstractNum* abstract_of(uint32_t num_id) const;
  /// The level of a num as it takes effect: the num's first override for
  /// that level number (whether or not its abstract list exists), else the
  /// abstract list's level at that position. Nothing when the num, the
  /// abstract list or the level is missing. The level number is not clamped.
  const Level* level(uint32_t num_id, uint8_t level_number) const;

  /// Appends a new abstract list with the kind's nine default levels and a
  /// new num on it; returns the num id. Always a new pair, even when an
  /// equal list exists (find_kind finds one to reuse).
  uint32_t add_list(ListKind kind);
  /// Appends a new num on the same abstract list as the num `num_id`, with
  /// a start override for every level of that list (none when the list is
  /// missing): its first paragraph starts the numbers again. Returns the
  /// new num id; nothing, and no change, when no num has the id.
  std::optional<uint32_t> restart(uint32_t num_id);
  /// The first num whose abstract list's level 0 has the format and text of
  /// the kind's default level 0; nothing when none has.
  std::optional<uint32_t> find_kind(ListKind kind) const;
};

/// The nums of one numbering and their abstract lists found by id without a
/// walk over the lists, with the answers of `Numbering::num` and
/// `Numbering::abstract_of`. Made for a numbering that does not change
/// while it is used (a layout pass); a long document has a num per list.
class NumIndex {
 public:
  explicit NumIndex(const Numbering& numbering);
  /// The numbering the index was made from.
  const Numbering* source() const { return m_source; }
  const Num* num(uint32_t num_id) const;
  const AbstractNum* abstract_of(uint32_t num_id) const;

 private:
  struct Found {
    const Num* num = nullptr;
    const AbstractNum* abstract = nullptr;
  };
  const Numbering* m_source;
  // Sorted by id; the first num of an id and the first abstract list of its
  // abstract id.
  std::vector<std::pair<uint32_t, Found>> m_found;
  const Found* find(uint32_t num_id) const;
};

/// Appends the compact JSON text of the numbering to `out` (the page
/// layout's fingerprint): the keys and values of the document file without
/// whitespace.
void append_compact_json(std::string& out, const Numbering& numbering);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::LevelSuffix)
BRIVEL_JSON_DECLARE(brivel::doc::Level)
BRIVEL_JSON_DECLARE(brivel::doc::AbstractNum)
BRIVEL_JSON_DECLARE(brivel::doc::Num)
BRIVEL_JSON_DECLARE(brivel::doc::Numbering)
