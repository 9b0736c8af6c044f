/*
 * Creates and looks up the list definitions of a document. A list kind is turned into nine default
 * levels by levels_for; add_list stores these as an abstract list with a num on top, restart adds
 * another num to the same abstract list, and find_kind compares existing lists with the defaults.
 * Lookups go from num id to num to abstract list, either by walking the vectors or through
 * NumIndex, which sorts them once. Appending may move the records, so pointers from lookups and
 * any NumIndex must not be used after a list is added.
 */
#include "doc/style/numbering.h"

#include <algorithm>

#include "unicode/unicode.h"

namespace brivel::doc {

// These members work field by field, so a field added to Level is copied, moved and compared
// without a change here.
Level::Level() = default;
Level::Level(const Level&) = default;
Level::Level(Level&&) noexcept = default;
Level& Level::operator=(const Level&) = default;
Level& Level::operator=(Level&&) noexcept = default;
Level::~Level() = default;
bool operator==(const Level&, const Level&) = default;

Numbering::Numbering() = default;
Numbering::Numbering(const Numbering&) = default;
Numbering::Numbering(Numbering&&) noexcept = default;
Numbering& Numbering::operator=(const Numbering&) = default;
Numbering& Numbering::operator=(Numbering&&) noexcept = default;
Numbering::~Numbering() = default;
bool operator==(const Numbering&, const Numbering&) = default;

// ----------------------------------------------------------------- kinds

std::optional<ListKind> ListKind::parse(std::string_view name) {
  struct Named {
    std::string_view name;
    Form form;
  };
  static constexpr Named NAMES[] = {
      {"bullet", Bullet},           {"number", Number},           {"numbered", Number},
      {"numberedParen", NumberParen}, {"outline", Outline},       {"upperLetter", UpperLetter},
      {"lowerLetter", LowerLetter}, {"lowerLetterDot", LowerLetterDot}, {"lowerRoman", LowerRoman},
      {"legal", Legal},             {"multilevel", Legal},
  };
  // Names are tried before the single-character rule, and two pairs are synonyms: "number" and
  // "numbered", "legal" and "multilevel".
  for (const Named& n : NAMES) {
    if (n.name == name) return ListKind(n.form);
  }
  // Must come before the decoding, which starts at the first byte.
  if (name.empty()) return std::nullopt;
  const unicode::Decoded first = unicode::decode_utf8(name, 0);
  // One character: one well-formed scalar value and nothing after it.
  if (first.len != name.size()) return std::nullopt;
  // U+FFFD counts as a glyph only when the text really spells that character, so input that merely
  // decodes to the replacement is turned down.
  if (first.cp == unicode::REPLACEMENT_CHARACTER && name != "\uFFFD") return std::nullopt;
  return glyph_of(first.cp);
}

namespace {

constexpr size_t DEFAULT_LEVELS = 9;
// Bullet, white circle, small black square; level 3 starts again with the first.
constexpr char32_t BULLET_CYCLE[3] = {0x2022, 0x25CB, 0x25AA};

// The formats of a numbered kind's levels, cycling or (for the outline kind)
// listed in full.
NumFormat numbered_format(ListKind::Form form, size_t i) {
  using F = NumFormat;
  switch (form) {
    case ListKind::Number:
    case ListKind::NumberParen: {
      // Levels 0, 3 and 6 are decimal, 1, 4 and 7 letters, 2, 5 and 8 roman. The cycles of the
      // other kinds repeat in the same way.
      constexpr F cycle[3] = {F::Decimal, F::LowerLetter, F::LowerRoman};
      return cycle[i % 3];
    }
    case ListKind::UpperLetter: {
      constexpr F cycle[3] = {F::UpperLetter, F::LowerLetter, F::LowerRoman};
      return cycle[i % 3];
    }
    case ListKind::LowerLetter:
    case ListKind::LowerLetterDot: {
      constexpr F cycle[3] = {F::LowerLetter, F::LowerRoman, F::Decimal};
      return cycle[i % 3];
    }
    case ListKind::LowerRoman: {
      constexpr F cycle[3] = {F::LowerRoman, F::LowerLetter, F::Decimal};
      return cycle[i % 3];
    }
    case ListKind::Outline: {
      constexpr F first[5] = {F::UpperRoman, F::UpperLetter, F::Decimal, F::LowerLetter, F::LowerRoman};
      // Levels 5 to 8 have no entry in the list and are decimal.
      return i < 5 ? first[i] : F::Decimal;
    }
    // Legal levels are all decimal. levels_for handles the two bullet forms before calling this
    // function, so their cases only complete the switch.
    case ListKind::Legal:
    case ListKind::Bullet:
    case ListKind::Glyph:
      break;
  }
  return F::Decimal;
}

// Allocation: the largest id + 1 over the list, wrapping in 32 bits.
template <typename Record>
uint32_t next_id(const std::vector<Record>& records) {
  uint32_t best = 0;
  // Ids 1 and 4 give 5, and an empty list gives 0. The id 4294967295 wraps to 0 and so does not
  // raise the result.
  for (const Record& r : records) best = std::max(best, static_cast<uint32_t>(r.id + 1u));
  return best;
}

uint32_t next_num_id(const std::vector<Num>& nums) {
  const uint32_t id = next_id(nums);
  // 0 is reserved for "in no list", so the first num gets 1. Abstract lists have no such rule and
  // start at 0.
  return id == 0 ? 1 : id;
}

}  // namespace

Level bullet_level(uint32_t level, char32_t glyph) {
  Level out;
  // A new Level carries the text "%1.", which would otherwise stand in front of the glyph.
  out.text.clear();
  unicode::append_utf8(out.text, glyph);
  out.format = NumFormat::Bullet;
  // One half inch (36 points) per level: level 2 is indented by 108.
  out.indent = 36.0f * (static_cast<float>(level) + 1.0f);
  out.hanging = 18;
  if (glyph == 0x2022 || glyph == 0x25AA || glyph == 0x25CB)
    out.chr.font = "Arial";
  else if (glyph >= 0x80 && glyph != 0x2013)
    out.chr.font = "Segoe UI Symbol";
  return out;
}

std::vector<Level> levels_for(ListKind kind) {
  std::vector<Level> levels;
  levels.reserve(DEFAULT_LEVELS);
  for (size_t i = 0; i < DEFAULT_LEVELS; ++i) {
    const auto n = static_cast<uint32_t>(i);
    if (kind.form == ListKind::Bullet || kind.form == ListKind::Glyph) {
      // A chosen glyph affects level 0 only; deeper levels follow the usual cycle, so level 1 gets
      // the white circle either way.
      const char32_t glyph = (kind.form == ListKind::Glyph && i == 0) ? kind.glyph : BULLET_CYCLE[i % 3];
      levels.push_back(bullet_level(n, glyph));
      continue;
    }
    Level& level = levels.emplace_back();
    level.format = numbered_format(kind.form, i);
    level.text.clear();
    if (kind.form == ListKind::Legal) {
      // Builds one placeholder per level down to this one: level 2 gives "%1.%2.%3.". With nine
      // levels `k` never passes 9, so one digit is enough.
      for (size_t k = 1; k <= i + 1; ++k) {
        level.text += '%';
        level.text += static_cast<char>('0' + k);
        level.text += '.';
      }
      // Both values grow with depth because the label gets longer: level 2 has indent 68 and
      // hanging 32.
      level.indent = 18.0f + 25.0f * static_cast<float>(n);
      level.hanging = 18.0f + 7.0f * static_cast<float>(n);
    } else {
      level.text += '%';
      // The placeholder is 1-based while `i` is 0-based: level 0 writes "%1", level 8 writes "%9".
      level.text += static_cast<char>('1' + i);
      level.text += (kind.form == ListKind::NumberParen || kind.form == ListKind::LowerLetter) ? ')' : '.';
      level.indent = 36.0f * (static_cast<float>(n) + 1.0f);
      level.hanging = 18;
    }
  }
  return levels;
}

// ----------------------------------------------------------------- lookups

const Num* Numbering::num(uint32_t num_id) const {
  for (const Num& n : nums) {
    if (n.id == num_id) return &n;
  }
  return nullptr;
}

// Null covers two cases, an unknown num and a num whose abstract list is absent. restart and
// find_kind rely on this and go on without the abstract list.
const AbstractNum* Numbering::abstract_of(uint32_t num_id) const {
  const Num* n = num(num_id);
  if (!n) return nullptr;
  for (const AbstractNum& a : abstracts) {
    if (a.id == n->abstract_id) return &a;
  }
  return nullptr;
}

// Joins the nums with their abstract lists once, so that later lookups are binary searches. The
// entries point into the vectors of `numbering`, which must therefore outlive the index and stay
// unchanged.
NumIndex::NumIndex(const Numbering& numbering) : m_source(&numbering) {
  std::vector<std::pair<uint32_t, const AbstractNum*>> abstracts;
  abstracts.reserve(numbering.abstracts.size());
  for (const AbstractNum& a : numbering.abstracts) abstracts.emplace_back(a.id, &a);
  // Stable: of equal ids the first in the list stays first.
  const auto by_id = [](const auto& x, const auto& y) { return x.first < y.first; };
  std::ranges::stable_sort(abstracts, by_id);
  m_found.reserve(numbering.nums.size());
  for (const Num& n : numbering.nums) m_found.push_back({n.id, Found{&n, nullptr}});
  std::ranges::stable_sort(m_found, by_id);
  // Keeps the first entry of each run of equal ids. As the sort is stable, that is the num listed
  // first, the one Numbering::num returns: ids 3, 1, 3 become 1 and the earlier 3.
  const auto first = std::ranges::unique(m_found, [](const auto& x, const auto& y) { return x.first == y.first; });
  m_found.erase(first.begin(), first.end());
  for (auto& [id, found] : m_found) {
    // lower_bound lands on the first of equal ids, again the one listed first. With no match
    // `abstract` stays null, as in Numbering::abstract_of.
    const auto at =
        std::ranges::lower_bound(abstracts, found.num->abstract_id, {}, [](const auto& e) { return e.first; });
    if (at != abstracts.end() && at->first == found.num->abstract_id) found.abstract = at->second;
  }
}

const NumIndex::Found* NumIndex::find(uint32_t num_id) const {
  // The search yields the first entry whose id is not smaller, which may belong to another num, so
  // the id is compared before use.
  const auto at = std::ranges::lower_bound(m_found, num_id, {}, [](const auto& e) { return e.first; });
  return at != m_found.end() && at->first == num_id ? &at->second : nullptr;
}

const Num* NumIndex::num(uint32_t num_id) const {
  const Found* f = find(num_id);
  return f ? f->num : nullptr;
}

const AbstractNum* NumIndex::abstract_of(uint32_t num_id) const {
  const Found* f = find(num_id);
  return f ? f->abstract : nullptr;
}

const Level* Numbering::level(uint32_t num_id, uint8_t level_number) const {
  const Num* n = num(num_id);
  if (!n) return nullptr;
  // Overrides are searched before the abstract list, so they can also supply a level that the
  // abstract list does not have.
  for (const auto& [k, override_level] : n->level_overrides) {
    if (k == level_number) return &override_level;
  }
  const AbstractNum* a = abstract_of(num_id);
  // The level number is used as an index, so this check also covers an abstract list without
  // levels.
  if (!a || level_number >= a->levels.size()) return nullptr;
  return &a->levels[level_number];
}

// ----------------------------------------------------------------- making lists

uint32_t Numbering::add_list(ListKind kind) {
  // In an empty numbering the first call stores abstract id 0 and returns num id 1.
  const uint32_t abstract_id = next_id(abstracts);
  abstracts.push_back(AbstractNum{abstract_id, std::nullopt, levels_for(kind)});
  const uint32_t num_id = next_num_id(nums);
  nums.push_back(Num{num_id, abstract_id, {}, {}});
  return num_id;
}

std::optional<uint32_t> Numbering::restart(uint32_t num_id) {
  const Num* old = num(num_id);
  if (!old) return std::nullopt;
  Num fresh;
  fresh.id = next_num_id(nums);
  fresh.abstract_id = old->abstract_id;
  if (const AbstractNum* a = abstract_of(num_id)) {
    // Level numbers are 8-bit: a list read with more levels than that has
    // overrides for its first 256.
    const size_t count = std::min<size_t>(a->levels.size(), 256);
    fresh.start_overrides.reserve(count);
    // Each override repeats the level's own start value, so a level that starts at 3 begins at 3
    // again.
    for (size_t k = 0; k < count; ++k) fresh.start_overrides.emplace_back(static_cast<uint8_t>(k), a->levels[k].start);
  }
  // Taken before the record is moved from.
  const uint32_t id = fresh.id;
  nums.push_back(std::move(fresh));  // `old` dangles from here on
  return id;
}

// Only the format and text of level 0 are compared, so a match may differ in indents, fonts and
// deeper levels. For Number that means decimal with "%1.". A num's level overrides are not looked
// at.
std::optional<uint32_t> Numbering::find_kind(ListKind kind) const {
  const std::vector<Level> defaults = levels_for(kind);
  // levels_for returns nine levels for every kind, so front is valid; lists already in the
  // numbering may be empty and are checked in the loop.
  const Level& wanted = defaults.front();
  for (const Num& n : nums) {
    const AbstractNum* a = abstract_of(n.id);
    if (!a || a->levels.empty()) continue;
    const Level& first = a->levels.front();
    if (first.format == wanted.format && first.text == wanted.text) return n.id;
  }
  return std::nullopt;
}

}  // namespace brivel::doc
