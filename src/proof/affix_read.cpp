// Reading the affix and word texts of a Hunspell dictionary and building
// the compact structure that the lookups of affix.cpp query.

#include "proof/affix.h"

#include "base/try.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <map>

namespace brivel::proof::affix {

namespace {

// Each distinct flag owns one bit of a 64-bit mask, so a 65th flag would have no bit to take.
constexpr size_t MAX_FLAGS = 64;
// Stems name their mask by a 16-bit id, which can tell 65536 masks apart (0 to 65535).
constexpr size_t MAX_FLAG_SETS = 65536;
// Counted in bytes, not characters: 40 characters of three bytes each reach the limit.
constexpr size_t MAX_WORD_BYTES = 120;
// Cannot clash with a stem index: `build` keeps the stem text below 2^32 bytes and `read_words`
// drops empty words, so there are fewer stems than this value.
constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;

// Directives that would change what a word means; reading on without them
// would accept or reject words wrongly, so the dictionary is refused.
constexpr std::array<std::string_view, 23> REFUSED = {
    "AF",           "AM",           "ICONV",         "OCONV",         "IGNORE",          "KEEPCASE",
    "CIRCUMFIX",    "FULLSTRIP",    "NEEDAFFIX",     "PSEUDOROOT",    "CHECKSHARPS",     "COMPOUNDEND",
    "COMPOUNDMIN",  "SUBSTANDARD",  "COMPOUNDFLAG",  "COMPOUNDRULE",  "COMPOUNDBEGIN",   "FORBIDDENWORD",
    "LEMMA_PRESENT", "COMPOUNDMIDDLE", "ONLYINCOMPOUND", "COMPLEXPREFIXES", "COMPOUNDPERMITFLAG"};

// Gives the byte length of the white space character at `at`, or 0 when another character stands
// there, so the result serves both as test and as step. `at` must be inside the line and at the
// start of a character.
size_t white_space_at(std::string_view line, size_t at) {
  const auto b = static_cast<uint8_t>(line[at]);
  if (b < 0x80) return (b == ' ' || (b >= 9 && b <= 13)) ? 1 : 0;
  const unicode::Decoded d = unicode::decode_utf8(line, at);
  return unicode::is_white_space(d.cp) ? d.len : 0;
}

/// The fields of a line: runs between runs of white space.
void split_fields(std::string_view line, std::vector<std::string_view>& out, size_t most = SIZE_MAX) {
  // The caller's vector is reused from line to line; the fields are views into the line and live
  // as long as its text.
  out.clear();
  size_t at = 0;
  while (at < line.size() && out.size() < most) {
    while (at < line.size()) {
      const size_t ws = white_space_at(line, at);
      if (ws == 0) break;
      at += ws;
    }
    // White space at the end of the line leads here and must not produce an empty last field.
    if (at >= line.size()) break;
    const size_t start = at;
    while (at < line.size() && white_space_at(line, at) == 0) {
      // Steps over whole characters, so that `white_space_at` is not asked about the middle of a
      // multi-byte one.
      const auto b = static_cast<uint8_t>(line[at]);
      at += b < 0x80 ? 1 : unicode::decode_utf8(line, at).len;
    }
    out.push_back(line.substr(start, at - start));
  }
}

/// Calls `fn(number, line)` for each line: split at LF, one CR dropped at
/// the end, numbered from 1. Stops early when `fn` returns an error.
template <typename Fn>
[[nodiscard]] std::expected<void, AffixError> each_line(std::string_view text, Fn&& fn) {
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    // A last line without LF ends at the end of the text. `at` then becomes size + 1 and the loop
    // stops; a text that ends in LF gives no extra empty line.
    const size_t feed = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, feed - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The number goes up for blank and comment lines too, so that messages match the line
    // positions in the file.
    if (auto done = fn(++number, line); !done) return done;
    at = feed + 1;
  }
  return {};
}

/// An optional "+" and then only digits, the value fitting 64 bits.
bool is_unsigned(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  // Also rejects a lone "+", which is empty by now.
  if (field.empty()) return false;
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since the product would wrap around. With 1844674407370955161 read
    // so far, a next digit 5 gives exactly the 64-bit maximum and passes; a 6 is rejected.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

std::u32string chars_of(std::string_view text) {
  std::u32string out;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) out.push_back(cp);
  return out;
}

/// The only character of a field, or none.
std::optional<char32_t> single_char(std::string_view field) {
  if (field.empty()) return std::nullopt;
  const unicode::Decoded d = unicode::decode_utf8(field, 0);
  // A first character shorter than the field means that more characters follow.
  if (d.len != field.size()) return std::nullopt;
  return d.cp;
}

// The whole field must be "0"; a text such as "0s" is kept as written.
std::string zero_empty(std::string_view field) { return field == "0" ? std::string() : std::string(field); }

AffixError at_line(size_t number, std::string_view what) { return {fmt::format("line {}: {}", number, what)}; }

// Sorts each line by its first field into `Rules`. Conditions are checked here but kept as text,
// and flags stay characters: `build` gives them bits once the word file's flags are known too.
[[nodiscard]] std::expected<Rules, AffixError> read_affixes(std::string_view aff) {
  Rules rules;
  // (is a suffix, flag) -> the cross value of the header read so far.
  std::map<std::pair<bool, char32_t>, bool> headers;
  // The first MAP line with a number is taken as the count of groups; a later numeric one is a
  // group of digits.
  bool map_counted = false, rep_counted = false;
  std::vector<std::string_view> fields;
  auto read = each_line(aff, [&](size_t number, std::string_view line) -> std::expected<void, AffixError> {
    split_fields(line, fields);
    if (fields.empty() || fields[0].starts_with('#')) return {};
    const std::string_view directive = fields[0];
    const std::string_view second = fields.size() > 1 ? fields[1] : std::string_view();
    if (directive == "PFX" || directive == "SFX") {
      const bool suffix = directive == "SFX";
      const std::optional<char32_t> flag = fields.size() > 1 ? single_char(second) : std::nullopt;
      if (!flag) return std::unexpected(at_line(number, fmt::format("flag `{}` is not one character", second)));
      // The kind is part of the key, so "PFX A" and "SFX A" each have their own header and cross
      // value, although `build` gives both the same bit.
      const auto key = std::make_pair(suffix, *flag);
      // A header looks just like a rule without a condition, so the first such line for a key is
      // the header. "SFX A Y 1" first sets cross to true; the same line again is a rule that
      // strips "Y" and adds "1". The count is not compared with the rules that follow.
      if (fields.size() == 4 && (fields[2] == "Y" || fields[2] == "N") && is_unsigned(fields[3]) &&
          !headers.contains(key)) {
        headers.emplace(key, fields[2] == "Y");
        return {};
      }
      if (fields.size() < 4) return std::unexpected(at_line(number, "short affix rule"));
      if (fields[3].find('/') != std::string_view::npos)
        return std::unexpected(at_line(number, "continuation classes are not supported"));
      const std::string_view cond = fields.size() >= 5 ? fields[4] : std::string_view(".");
      // Parsed here for the sake of the line number, which is no longer known when `build` parses
      // the stored text again.
      if (auto parsed = parse_cond(cond); !parsed) return std::unexpected(at_line(number, parsed.error()));
      // A rule whose flag has had no header yet is kept, without cross products.
      const auto header = headers.find(key);
      AffixEntry entry{*flag, header != headers.end() && header->second, zero_empty(fields[2]), zero_empty(fields[3]),
                       std::string(cond)};
      (suffix ? rules.suffixes : rules.prefixes).push_back(std::move(entry));
      return {};
    }
    if (directive == "TRY") {
      // A later TRY line replaces an earlier one.
      rules.try_chars = std::string(second);
      return {};
    }
    if (directive == "MAP") {
      if (!map_counted && fields.size() > 1 && is_unsigned(second)) {
        map_counted = true;
        return {};
      }
      // Groups of several characters in parentheses are beyond the subset.
      if (second.find('(') == std::string_view::npos) rules.map_groups.push_back(chars_of(second));
      return {};
    }
    if (directive == "REP") {
      if (fields.size() == 2) {
        if (!rep_counted && is_unsigned(second)) rep_counted = true;
        return {};
      }
      if (fields.size() >= 3) {
        std::string from(fields[1]), to(fields[2]);
        // Fields end at white space, so a space inside a replacement is written as an underscore:
        // "a_lot" becomes "a lot".
        std::replace(from.begin(), from.end(), '_', ' ');
        std::replace(to.begin(), to.end(), '_', ' ');
        rules.reps.emplace_back(std::move(from), std::move(to));
      }
      return {};
    }
    if (directive == "FLAG")
      return std::unexpected(
          at_line(number, fmt::format("FLAG {} is not supported (one-character flags only)", second)));
    if (std::find(REFUSED.begin(), REFUSED.end(), directive) != REFUSED.end())
      return std::unexpected(at_line(number, fmt::format("{} is not supported", directive)));
    // SET is read by the decoder; KEY, LANG, NAME and the other known or
    // unknown directives do not change which words are accepted.
    return {};
  });
  if (!read) return std::unexpected(std::move(read).error());
  return rules;
}

// The entries are views into `dic`, which must stay alive until `build` has copied the words.
std::vector<DicEntry> read_words(std::string_view dic) {
  std::vector<DicEntry> entries;
  entries.reserve(dic.size() / 16);
  std::vector<std::string_view> fields;
  (void)each_line(dic, [&](size_t number, std::string_view line) -> std::expected<void, AffixError> {
    // One field is enough: whatever follows the first white space on the line is ignored.
    split_fields(line, fields, 1);
    if (fields.empty()) return {};
    const std::string_view field = fields[0];
    // Only the first line may hold the word count.
    if (number == 1 && is_unsigned(field)) return {};
    size_t split = std::string_view::npos;
    // Finds the first slash without a backslash before it: "work/AB" splits into "work" and "AB".
    // The test for `k == 0` keeps `field[k - 1]` inside the field; a leading slash gives an empty
    // word, which is dropped below.
    for (size_t k = 0; k < field.size(); ++k)
      if (field[k] == '/' && (k == 0 || field[k - 1] != '\\')) {
        split = k;
        break;
      }
    const std::string_view word = field.substr(0, split);
    const std::string_view flags = split == std::string_view::npos ? std::string_view() : field.substr(split + 1);
    // An escaped slash would put a "/" in the word, which no lookup can
    // ask for; such words, and over-long ones, are left out.
    if (word.empty() || word.size() > MAX_WORD_BYTES || word.find('/') != std::string_view::npos) return {};
    entries.emplace_back(word, flags);
    return {};
  });
  return entries;
}

}  // namespace

bool Cond::matches(char32_t c) const {
  switch (kind) {
    case Kind::Any: return true;
    case Kind::Char: return c == ch;
    // Comparing with `negated` flips the result for "[^...]": for "[^ab]", "c" is not found and
    // matches, while "a" is found and does not.
    case Kind::Set: return (set.find(c) != std::u32string::npos) != negated;
  }
  return false;
}

// Walks the text one character or bracket group at a time, each giving one `Cond`: "[^aeiou]y"
// gives a negated set and then the character "y".
std::expected<std::vector<Cond>, std::string> parse_cond(std::string_view text) {
  std::vector<Cond> out;
  if (text.empty() || text == ".") return out;
  for (size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    at += d.len;
    Cond cond;
    if (d.cp == '.') {
      cond.kind = Cond::Kind::Any;
    } else if (d.cp == '[') {
      cond.kind = Cond::Kind::Set;
      if (at < text.size() && text[at] == '^') {
        cond.negated = true;
        ++at;
      }
      // The first "]" closes the set, even right after the opening, so "[]" matches nothing and
      // "[^]" everything. A byte search is enough, as "]" cannot occur inside a multi-byte UTF-8
      // character.
      const size_t close = text.find(']', at);
      if (close == std::string_view::npos) return std::unexpected(fmt::format("unclosed `[` in condition `{}`", text));
      // Each character stands for itself; a hyphen makes no range, so "[a-c]" holds "a", "-" and
      // "c".
      cond.set = chars_of(text.substr(at, close - at));
      at = close + 1;
    } else if (d.cp == ']') {
      return std::unexpected(fmt::format("stray `]` in condition `{}`", text));
    } else {
      cond.kind = Cond::Kind::Char;
      cond.ch = d.cp;
    }
    out.push_back(std::move(cond));
  }
  return out;
}

uint64_t stem_hash(std::string_view bytes) {
  constexpr uint64_t K = 0x517CC1B727220A95ULL;
  uint64_t h = 0;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t w = 0;
    // Built by shifts, so the hash does not depend on the machine's byte order. The cast to
    // `uint8_t` keeps bytes from 0x80 up from being sign-extended over the other bytes.
    for (size_t k = 0; k < 8; ++k) w |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at + k])) << (8 * k);
    h = (std::rotl(h, 5) ^ w) * K;
  }
  // The 0 to 7 bytes left over get a round each: ten bytes take one word round and two byte
  // rounds.
  for (; at < bytes.size(); ++at) h = (std::rotl(h, 5) ^ static_cast<uint8_t>(bytes[at])) * K;
  return h;
}

// The affix text is read first, so an error there ends the work before the word text is touched.
// `build` copies what it keeps, so the result does not refer to either input.
std::expected<AffixDict, AffixError> AffixDict::from_hunspell(std::string_view aff, std::string_view dic) {
  Rules rules = TRY(read_affixes(aff));
  return build(rules, read_words(dic));
}

// The steps depend on each other: the flag alphabet must be complete before masks are made, the
// entries sorted before equal words are merged, and the stems stored before the table and filter
// hash them.
std::expected<AffixDict, AffixError> AffixDict::build(const Rules& rules, std::vector<DicEntry> entries) {
  AffixDict out;
  // The flag alphabet: bit i belongs to the i-th flag in code-point order.
  std::vector<char32_t>& flags = out.flags;
  for (const AffixEntry& e : rules.prefixes) flags.push_back(e.flag);
  for (const AffixEntry& e : rules.suffixes) flags.push_back(e.flag);
  {
    // Notes ASCII flags already collected, so that the vector does not grow with every flagged
    // entry of a large word file.
    std::array<bool, 128> ascii{};
    for (const DicEntry& e : entries)
      for (auto [cp, off, len] : unicode::Utf8Chars(e.second)) {
        if (cp < 128) {
          if (ascii[cp]) continue;
          ascii[cp] = true;
        }
        flags.push_back(cp);
      }
  }
  // Sorting brings repeats together for `unique` and is also what the binary search in `bit_of`
  // relies on.
  std::sort(flags.begin(), flags.end());
  flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
  if (flags.size() > MAX_FLAGS)
    return std::unexpected(AffixError{fmt::format("{} distinct flags; at most 64 are supported", flags.size())});
  // -1 marks a character that is no flag; bit numbers 0 to 63 fit the signed byte.
  std::array<int8_t, 128> ascii_bit;
  ascii_bit.fill(-1);
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i] < 128) ascii_bit[flags[i]] = static_cast<int8_t>(i);
  // With the flags "A", "B" and "é" the bits are 1, 2 and 4. ASCII is looked up directly, the rest
  // by binary search.
  auto bit_of = [&](char32_t c) -> uint64_t {
    if (c < 128) return ascii_bit[c] < 0 ? 0 : uint64_t{1} << ascii_bit[c];
    const auto it = std::lower_bound(flags.begin(), flags.end(), c);
    return it != flags.end() && *it == c ? uint64_t{1} << (it - flags.begin()) : 0;
  };

  // By bytes, equal words in file order. The first eight bytes as one
  // big-endian number decide most comparisons without touching the text.
  {
    struct Keyed {
      uint64_t key;
      uint32_t index;
    };
    std::vector<Keyed> keyed(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      uint64_t key = 0;
      const std::string_view w = entries[i].first;
      // The first byte lands highest and short words are padded with zeros, so "ab" becomes
      // 0x6162000000000000 and numeric order agrees with byte order. Equal keys are settled by the
      // full text.
      for (size_t k = 0; k < 8; ++k) key = (key << 8) | (k < w.size() ? static_cast<uint8_t>(w[k]) : 0);
      keyed[i] = {key, static_cast<uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
      if (a.key != b.key) return a.key < b.key;
      const int order = entries[a.index].first.compare(entries[b.index].first);
      // `std::sort` may reorder equal elements; the index as last criterion keeps file order.
      return order != 0 ? order < 0 : a.index < b.index;
    });
    std::vector<DicEntry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : keyed) sorted.push_back(entries[k.index]);
    entries = std::move(sorted);
  }
  size_t total = 0;
  for (const DicEntry& e : entries) total += e.first.size();
  out.stem_text.reserve(std::min<size_t>(total, size_t{1} << 32));
  out.stem_ends.reserve(entries.size() + 1);
  out.stem_sets.reserve(entries.size());
  // The leading 0 lets `stem_at` read every stem as the range between two neighbouring ends. "cat"
  // and "go" are stored as "catgo" with ends 0, 3, 5.
  out.stem_ends.push_back(0);
  std::unordered_map<uint64_t, uint16_t> ids;
  for (size_t at = 0; at < entries.size();) {
    const std::string_view word = entries[at].first;
    uint64_t mask = 0;
    // Equal words are adjacent after the sort and become one stem with the flags of all of them:
    // "run/A" and "run/B" give "run" with both bits. The first pass is certain to match, so `at`
    // moves on.
    for (; at < entries.size() && entries[at].first == word; ++at)
      for (auto [cp, off, len] : unicode::Utf8Chars(entries[at].second)) mask |= bit_of(cp);
    if (out.flag_sets.size() >= MAX_FLAG_SETS) return std::unexpected(AffixError{"too many distinct flag sets"});
    // The size before insertion is the id a new mask will have; a known mask keeps its old id.
    auto [it, added] = ids.try_emplace(mask, static_cast<uint16_t>(out.flag_sets.size()));
    if (added) out.flag_sets.push_back(mask);
    // Keeps every end offset within 32 bits, so the cast below loses nothing.
    if (out.stem_text.size() + word.size() >= (uint64_t{1} << 32))
      return std::unexpected(AffixError{"stems too large"});
    out.stem_text += word;
    out.stem_ends.push_back(static_cast<uint32_t>(out.stem_text.size()));
    out.stem_sets.push_back(it->second);
  }

  auto make_rule = [&](const AffixEntry& e) -> std::expected<Rule, AffixError> {
    auto conds = parse_cond(e.cond);
    if (!conds) return std::unexpected(AffixError{conds.error()});
    return Rule{e.strip, e.add, std::move(*conds), bit_of(e.flag), e.cross};
  };
  for (const AffixEntry& e : rules.prefixes) out.prefixes.push_back(TRY(make_rule(e)));
  for (const AffixEntry& e : rules.suffixes) out.suffixes.push_back(TRY(make_rule(e)));
  out.try_chars = rules.try_chars;
  out.map_groups = rules.map_groups;
  out.reps = rules.reps;
  // Must follow the filling of `out.suffixes`, whose positions the groups store.
  out.index();

  const size_t stems = out.stem_sets.size();
  // A power of two lets a mask replace the modulo, and at least half the slots stay empty, so
  // probing ends. Three stems get 8 slots; no stems still get 2 empty ones.
  const size_t size = stems == 0 ? 2 : std::bit_ceil(2 * stems);
  out.stem_table.assign(size, EMPTY_SLOT);
  for (size_t i = 0; i < stems; ++i) {
    size_t slot = static_cast<size_t>(stem_hash(out.stem_at(i))) & (size - 1);
    while (out.stem_table[slot] != EMPTY_SLOT) slot = (slot + 1) & (size - 1);
    out.stem_table[slot] = static_cast<uint32_t>(i);
  }
  out.make_filter();
  // Moving the dictionary out keeps the map nodes where they are, so the pointers in
  // `suffix_tails` remain valid.
  return out;
}

namespace {

/// The filter word of a stem hash (from its well-mixed high bits) and
/// the two bits in it (from a second mix): one memory access per lookup.
std::pair<size_t, uint64_t> filter_bits(uint64_t hash, size_t words_log2) {
  const uint64_t second = (hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ULL;
  // One word needs its own case, because shifting a 64-bit value by 64 is undefined.
  const size_t word = words_log2 == 0 ? 0 : static_cast<size_t>(hash >> (64 - words_log2));
  // Two separate six-bit pieces choose the bits; when they are equal, a single bit is set.
  return {word, (uint64_t{1} << (second >> 58)) | (uint64_t{1} << ((second >> 52) & 63))};
}

}  // namespace

void AffixDict::make_filter() {
  stem_filter.clear();
  const size_t stems = stem_sets.size();
  // Leaves the filter empty, which `maybe_stem` answers with true.
  if (stems == 0) return;
  // About 16 bits per stem: a text that is no stem passes about one time in 50.
  const size_t words = std::bit_ceil(std::max<size_t>(1, stems / 4));
  stem_filter.assign(words, 0);
  const auto log2 = static_cast<size_t>(std::countr_zero(words));
  for (size_t i = 0; i < stems; ++i) {
    const auto [word, bits] = filter_bits(stem_hash(stem_at(i)), log2);
    stem_filter[word] |= bits;
  }
}

// False is certain; true may be a chance hit and has to be confirmed in the stem table.
bool AffixDict::maybe_stem(uint64_t hash) const {
  if (stem_filter.empty()) return true;
  // Takes the logarithm from the filter's size, which must therefore stay the power of two that
  // `make_filter` chose.
  const auto [word, bits] = filter_bits(hash, static_cast<size_t>(std::countr_zero(stem_filter.size())));
  return (stem_filter[word] & bits) == bits;
}

// Groups the suffix rules by added and then stripped text, gathers what each group accepts before
// the stripped text, and finally lists the tails of all added texts.
void AffixDict::index() {
  suffix_index.clear();
  max_suffix_len = 0;
  for (size_t i = 0; i < suffixes.size(); ++i) {
    const Rule& rule = suffixes[i];
    std::vector<SfxGroup>& groups = suffix_index[rule.add];
    auto group = std::find_if(groups.begin(), groups.end(), [&](const SfxGroup& g) { return g.strip == rule.strip; });
    if (group == groups.end()) {
      groups.push_back({rule.strip, {}, {}});
      // `push_back` may have moved the groups, so the old iterator cannot be used.
      group = groups.end() - 1;
    }
    group->rules.push_back(static_cast<uint32_t>(i));
    // Conditions cover the end of the root including the stripped text, which the suffixed word no
    // longer shows, so that many are skipped. For strip "e" and condition "[td]e", `before[0]`
    // gets "t" and "d"; `before[1]` lies beyond the condition and becomes any.
    const size_t stripped = unicode::count_chars(rule.strip);
    for (size_t k = 0; k < group->before.size(); ++k) {
      SfxGroup::Before& slot = group->before[k];
      const size_t back = stripped + k + 1;
      const Cond* cond = rule.conds.size() >= back ? &rule.conds[rule.conds.size() - back] : nullptr;
      // A negated set has no finite list to store, so it counts as any. The slots merge all rules
      // of the group and can merely rule a word out; each rule's own conditions still decide.
      if (cond == nullptr || cond->kind == Cond::Kind::Any || (cond->kind == Cond::Kind::Set && cond->negated))
        slot.any = true;
      else if (cond->kind == Cond::Kind::Char)
        slot.chars.push_back(cond->ch);
      else
        slot.chars += cond->set;
    }
    max_suffix_len = std::max(max_suffix_len, unicode::count_chars(rule.add));
  }
  suffix_tails.clear();
  for (const auto& [add, groups] : suffix_index) {
    // Assigns rather than tries to insert, since the text may already be there as a tail of
    // another: "es" enters "s" with null, and "s" must then replace it with its groups. In the
    // other order, `try_emplace` below leaves the groups alone.
    suffix_tails[add] = &groups;
    for (size_t at = add.size(); at > 0;) {
      // Goes back one whole character at a time, so no tail starts inside a multi-byte character.
      at -= unicode::decode_utf8_before(add, at).len;
      suffix_tails.try_emplace(add.substr(at), nullptr);
    }
  }
  // The empty ending is a tail of every added text.
  if (!suffixes.empty()) suffix_tails.try_emplace("", nullptr);
}

}  // namespace brivel::proof::affix
