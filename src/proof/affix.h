#pragma once
// brivel::proof::affix: a Hunspell dictionary in memory.
//
// How this works. `AffixDict::from_hunspell` reads the text of an affix
// file (.aff) and of a word file (.dic), both already decoded to UTF-8,
// into one immutable structure: every stem in one text in ascending byte
// order with 32-bit end offsets, a 16-bit id per stem naming its flag mask
// (stems with the same flags share one mask), an open-addressing table of
// stem indices hashed with FxHash, the prefix and suffix rules, the
// suffixes indexed by their added text, and the suggestion tables TRY, MAP
// and REP. Only a small subset of the format is accepted: one-character
// flags (at most 64 distinct ones), prefix and suffix rules with
// conditions and cross products, no compounding and no second affix level.
// Directives outside the subset that change what a word means are refused
// with an error naming the line; the others are ignored.
//
// A word is accepted when it is a stem, a stem with one suffix, a stem with
// one prefix, or a stem with one prefix and one suffix when both rules
// allow cross products and the stem carries both flags. `check` adds the
// case variants that a capitalised or all-capital word may stand for.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::proof::affix {

/// Why a dictionary could not be read; `message` is the whole text.
struct AffixError {
  std::string message;
};

/// A condition on one character of an affix rule's root.
struct Cond {
  enum class Kind : uint8_t { Any, Char, Set };
  Kind kind = Kind::Any;
  /// For `Set`: whether the set lists the characters that do not match.
  bool negated = false;
  /// For `Char`.
  char32_t ch = 0;
  /// For `Set`; may be empty (then it matches nothing, or everything when negated).
  std::u32string set;

  bool matches(char32_t c) const;
  friend bool operator==(const Cond&, const Cond&) = default;
};

/// The conditions of a condition text, one per character position: "."
/// any character, "[...]" a set ("[^...]" negated), any other character
/// itself. The empty text and "." place no condition. Fails on an unclosed
/// "[" or a stray "]".
[[nodiscard]] std::expected<std::vector<Cond>, std::string> parse_cond(std::string_view text);

/// One prefix or suffix rule.
struct Rule {
  /// Taken off the stem ("0" in the file is the empty text).
  std::string strip;
  /// Put in its place.
  std::string add;
  std::vector<Cond> conds;
  /// The single bit of the rule's flag.
  uint64_t bit = 0;
  /// Whether it may combine with a rule of the other kind.
  bool cross = false;
};

/// The suffix rules that share an added and a stripped text.
struct SfxGroup {
  std::string strip;
  /// Indices into `AffixDict::suffixes`, ascending.
  std::vector<uint32_t> rules;
  /// For the last characters that the word itself gives the root (the
  /// ones just before the stripped text, nearest first): the characters
  /// that some rule's condition accepts there, unless any is. A word that
  /// no rule can accept needs no stem lookup for this group.
  struct Before {
    bool any = false;
    std::u32string chars;
  };
  std::array<Before, 3> before;
};

/// One PFX or SFX rule line as written (after the "0" substitution).
struct AffixEntry {
  char32_t flag = 0;
  bool cross = false;
  std::string strip;
  std::string add;
  std::string cond;
};

/// What the affix text holds, before the dictionary is built.
struct Rules {
  std::vector<AffixEntry> prefixes;
  std::vector<AffixEntry> suffixes;
  std::string try_chars;
  std::vector<std::u32string> map_groups;
  std::vector<std::pair<std::string, std::string>> reps;
};

/// A word file entry: the word and its flag characters, both views into
/// the word text.
using DicEntry = std::pair<std::string_view, std::string_view>;

/// The letter case of a word by the Unicode Uppercase and Lowercase
/// properties.
enum class Casing : uint8_t {
  /// No upper-case letter (also a word without letters).
  Lower = 0,
  /// Exactly one upper-case letter, the first character.
  Title = 1,
  /// Upper-case letters and no lower-case one, not `Title`.
  Upper = 2,
  /// Upper-case and lower-case letters, not `Title`.
  Mixed = 3,
};

Casing casing(std::string_view word);
/// The text with its first character replaced by its full upper-case
/// mapping ("ß" becomes "SS").
std::string capitalize(std::string_view word);
/// The full lower-case mapping of every character.
std::string lower(std::string_view word);

/// The FxHash of the bytes: 8-byte little-endian words, then single bytes.
uint64_t stem_hash(std::string_view bytes);

/// Hashing by text for the suffix index, so that a view can look up a key.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return static_cast<size_t>(stem_hash(s)); }
};

class AffixDict;

/// The stems that begin with a prefix, in stored (ascending byte) order.
class StemSeq {
 public:
  StemSeq(const AffixDict& dict, std::string prefix, size_t next, size_t end)
      : m_dict(&dict), m_prefix(std::move(prefix)), m_next(next), m_end(end) {}
  /// The next stem, or none once a stem does not begin with the prefix.
  std::optional<std::string_view> next();

 private:
  const AffixDict* m_dict;
  std::string m_prefix;
  size_t m_next;
  size_t m_end;
};

/// A read Hunspell dictionary. Immutable once read; safe to share between
/// threads. The default value is the empty dictionary, which knows nothing.
class AffixDict {
 public:
  /// Reads the affix text, then the word text, then builds. Any error ends
  /// the read; the messages name the line of the affix text.
  [[nodiscard]] static std::expected<AffixDict, AffixError> from_hunspell(std::string_view aff, std::string_view dic);
  /// Builds from the affix text's rules and the word file's entries.
  [[nodiscard]] static std::expected<AffixDict, AffixError> build(const Rules& rules, std::vector<DicEntry> entries);

  size_t stem_count() const { return stem_sets.size(); }
  /// The flag mask of exactly this stem, or none.
  std::optional<uint64_t> stem_flags(std::string_view text) const;
  /// Stem `index`, or none when the index is past the last stem.
  std::optional<std::string_view> word(size_t index) const;
  /// The stems that begin with `prefix`.
  StemSeq stems_with_prefix(std::string_view prefix) const;
  /// Whether the word as written is a stem or one affix step (or one
  /// cross product) away from one.
  bool contains(std::string_view word) const;
  /// Whether the word is a stem plus one suffix rule; with `need` set, the
  /// stem must carry those bits and the rule must allow cross products.
  bool suffixed(std::string_view word, uint64_t need) const;
  /// `contains`, or for a capitalised word its lower case, or for an
  /// all-capital word its capitalised lower case or its lower case.
  bool check(std::string_view word) const;
  /// The stem and every form its flags give, in rule order, repeats kept;
  /// empty when the text is not a stem.
  std::vector<std::string> forms(std::string_view stem) const;

  std::string stem_text;
  std::vector<uint32_t> stem_ends;
  std::vector<uint16_t> stem_sets;
  std::vector<uint64_t> flag_sets;
  std::vector<uint32_t> stem_table;
  std::vector<char32_t> flags;
  std::vector<Rule> prefixes;
  std::vector<Rule> suffixes;
  std::string try_chars;
  std::vector<std::u32string> map_groups;
  std::vector<std::pair<std::string, std::string>> reps;
  std::unordered_map<std::string, std::vector<SfxGroup>, TextHash, std::equal_to<>> suffix_index;
  /// Characters in the longest added text of a suffix rule.
  size_t max_suffix_len = 0;
  /// Every tail of every suffix rule's added text, with the groups of the
  /// tails that are whole added texts (null for the others): a lookup
  /// stops at the first ending that is no tail, since no longer ending
  /// can then be an added text.
  std::unordered_map<std::string, const std::vector<SfxGroup>*, TextHash, std::equal_to<>> suffix_tails;
  /// A filter over the stems' hashes (two bits per stem) that turns most
  /// texts that are no stem away before the table is probed: suffix and
  /// prefix lookups ask for many roots that do not exist.
  std::vector<uint64_t> stem_filter;

 private:
  void index();
  void make_filter();
  bool maybe_stem(uint64_t hash) const;
  std::string_view stem_at(size_t index) const {
    return std::string_view(stem_text).substr(stem_ends[index], stem_ends[index + 1] - stem_ends[index]);
  }
};

}  // namespace brivel::proof::affix
