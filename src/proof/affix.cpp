// The lookups on a read Hunspell dictionary: stems, affixed words, case
// variants and the forms of a stem.

#include "proof/affix.h"

#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::proof::affix {

namespace {

// Decides whether a word can be built from the dictionary's stems, and lists the forms a stem can
// take. check tries the word as written and then other casings through contains, which undoes
// prefixes and suffixes and looks each candidate root up with stem_flags. The flag mask found
// there decides whether a rule may be used on that stem. forms runs the other way, from a stem
// outwards. The lookups only read the dictionary's tables, which must be complete and sorted
// first.
constexpr size_t MAX_WORD_BYTES = 120;
constexpr uint32_t FREE_SLOT = 0xFFFFFFFF;

bool upper_char(char32_t c) { return c < 0x80 ? (c >= 'A' && c <= 'Z') : unicode::is_uppercase(c); }
bool lower_char(char32_t c) { return c < 0x80 ? (c >= 'a' && c <= 'z') : unicode::is_lowercase(c); }

/// Whether the conditions hold on the first characters of `root`.
bool holds_from_start(const std::vector<Cond>& conds, std::string_view root) {
  // A root with fewer characters than conditions fails, while an empty condition list accepts
  // every root.
  size_t at = 0;
  for (const Cond& cond : conds) {
    if (at >= root.size()) return false;
    const unicode::Decoded d = unicode::decode_utf8(root, at);
    if (!cond.matches(d.cp)) return false;
    at += d.len;
  }
  return true;
}

/// Whether the conditions hold on the last characters of `root`, the last
/// condition on the last character.
bool holds_at_end(const std::vector<Cond>& conds, std::string_view root) {
  size_t at = root.size();
  for (auto cond = conds.rbegin(); cond != conds.rend(); ++cond) {
    if (at == 0) return false;
    const unicode::Decoded d = unicode::decode_utf8_before(root, at);
    if (!cond->matches(d.cp)) return false;
    at -= d.len;
  }
  return true;
}

/// Whether some rule of the group may accept a root that begins with
/// `head` (the word before the ending): the cheap test before a lookup.
bool may_apply(const SfxGroup& group, std::string_view head) {
  // Positions are read leftwards from the character next to the ending. A pass only allows the
  // lookup; suffixed still tests each rule's conditions on the rebuilt root.
  size_t at = head.size();
  for (const SfxGroup::Before& before : group.before) {
    if (at == 0) {
      if (before.any) continue;
      return false;
    }
    const unicode::Decoded d = unicode::decode_utf8_before(head, at);
    if (!before.any && before.chars.find(d.cp) == std::u32string::npos) return false;
    at -= d.len;
  }
  return true;
}

}  // namespace

// Digits and signs count as neither case, so "123" is Lower and "USB2" is Upper. A lone capital
// "A" is Title, and "iPhone" is Mixed because its one capital is not first.
Casing casing(std::string_view word) {
  size_t uppers = 0;
  bool first_upper = false, any_lower = false, first = true;
  for (auto [cp, off, len] : unicode::Utf8Chars(word)) {
    if (upper_char(cp)) {
      ++uppers;
      if (first) first_upper = true;
    } else if (lower_char(cp)) {
      any_lower = true;
    }
    first = false;
  }
  if (uppers == 0) return Casing::Lower;
  if (uppers == 1 && first_upper) return Casing::Title;
  return any_lower ? Casing::Mixed : Casing::Upper;
}

std::string capitalize(std::string_view word) {
  if (word.empty()) return {};
  const unicode::Decoded d = unicode::decode_utf8(word, 0);
  std::string out;
  out.reserve(word.size() + 2);
  unicode::append_upper(out, d.cp);
  out += word.substr(d.len);
  return out;
}

std::string lower(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (size_t at = 0; at < word.size();) {
    const auto b = static_cast<uint8_t>(word[at]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
      ++at;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(word, at);
    unicode::append_lower(out, d.cp);
    at += d.len;
  }
  return out;
}

std::optional<std::string_view> StemSeq::next() {
  if (m_next >= m_end) return std::nullopt;
  const std::string_view stem = *m_dict->word(m_next);
  if (!stem.starts_with(m_prefix)) {
    // Stems are sorted, so the first mismatch ends the run, and moving to the end keeps later
    // calls empty too.
    m_next = m_end;
    return std::nullopt;
  }
  ++m_next;
  return stem;
}

// An empty result means no such stem; a stem without flags still gives a mask, so callers must
// test presence and not the value.
std::optional<uint64_t> AffixDict::stem_flags(std::string_view text) const {
  if (stem_table.empty()) return std::nullopt;
  // Works as a wrap-around only if the table size is a power of two: with 8 slots, hash 15 starts
  // at slot 7 and the next probe is slot 0.
  const size_t mask = stem_table.size() - 1;
  const uint64_t hash = stem_hash(text);
  if (!maybe_stem(hash)) return std::nullopt;
  size_t slot = static_cast<size_t>(hash) & mask;
  for (size_t probes = 0; probes < stem_table.size(); ++probes, slot = (slot + 1) & mask) {
    const uint32_t index = stem_table[slot];
    if (index == FREE_SLOT) return std::nullopt;
    const uint32_t begin = stem_ends[index], end = stem_ends[index + 1];
    if (end - begin == text.size() && std::string_view(stem_text).substr(begin, end - begin) == text)
      return flag_sets[stem_sets[index]];
  }
  return std::nullopt;
}

std::optional<std::string_view> AffixDict::word(size_t index) const {
  if (index >= stem_sets.size()) return std::nullopt;
  return stem_at(index);
}

// Binary search for the first stem not below the prefix; StemSeq finds the end of the run itself.
// The sequence refers to this dictionary, which must outlive it.
StemSeq AffixDict::stems_with_prefix(std::string_view prefix) const {
  size_t lo = 0, hi = stem_sets.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (stem_at(mid) < prefix)
      lo = mid + 1;
    else
      hi = mid;
  }
  return StemSeq(*this, std::string(prefix), lo, stem_sets.size());
}

// With a nonzero `need`, the stem must also carry those bits and the suffix rule must allow
// crossing; contains passes a prefix's bit this way.
bool AffixDict::suffixed(std::string_view word, uint64_t need) const {
  if (word.empty() || suffix_index.empty()) return false;
  std::string root;
  size_t split = word.size();
  for (size_t tried = 0; tried <= max_suffix_len; ++tried) {
    const auto found = suffix_tails.find(word.substr(split));
    // Stopping here relies on every shorter tail of an ending being a key, with null where the
    // tail is no ending itself: "ies" is reached only through "", "s" and "es".
    if (found == suffix_tails.end()) break;
    if (found->second != nullptr) {
      for (const SfxGroup& group : *found->second) {
        if (!may_apply(group, word.substr(0, split))) continue;
        root.assign(word.substr(0, split));
        // Undoes the rule: "cities" split before "ies", with strip "y", gives "cit" and then
        // "city".
        root += group.strip;
        const std::optional<uint64_t> mask = stem_flags(root);
        if (!mask || (need & ~*mask) != 0) continue;
        for (uint32_t index : group.rules) {
          const Rule& rule = suffixes[index];
          if ((*mask & rule.bit) != 0 && (need == 0 || rule.cross) && holds_at_end(rule.conds, root)) return true;
        }
      }
    }
    // The next split point is one character further left; the whole word
    // is never an ending.
    split -= unicode::decode_utf8_before(word, split).len;
    if (split == 0) break;
  }
  return false;
}

bool AffixDict::contains(std::string_view word) const {
  if (word.empty() || word.size() > MAX_WORD_BYTES) return false;
  if (stem_flags(word)) return true;
  if (suffixed(word, 0)) return true;
  std::string root;
  for (const Rule& rule : prefixes) {
    // At least one byte must remain after the prefix.
    if (word.size() <= rule.add.size() || !word.starts_with(rule.add)) continue;
    root.assign(rule.strip);
    root += word.substr(rule.add.size());
    if (!holds_from_start(rule.conds, root)) continue;
    if (const std::optional<uint64_t> mask = stem_flags(root); mask && (*mask & rule.bit) != 0) return true;
    // Handles both affixes at once: "reworked" loses "re", then "worked" must lead to a stem such
    // as "work" that has both flags.
    if (rule.cross && suffixed(root, rule.bit)) return true;
  }
  return false;
}

bool AffixDict::check(std::string_view word) const {
  if (contains(word)) return true;
  // Capitals are forgiven but missing ones are not: "PARIS" matches a stem "Paris", while "paris"
  // does not.
  switch (casing(word)) {
    case Casing::Title: return contains(lower(word));
    case Casing::Upper: {
      const std::string lowered = lower(word);
      return contains(capitalize(lowered)) || contains(lowered);
    }
    case Casing::Lower:
    case Casing::Mixed: return false;
  }
  return false;
}

std::vector<std::string> AffixDict::forms(std::string_view stem) const {
  std::vector<std::string> out;
  const std::optional<uint64_t> mask = stem_flags(stem);
  if (!mask) return out;
  out.emplace_back(stem);
  std::vector<std::string> cross_forms;
  for (const Rule& rule : suffixes) {
    // The ends_with test also keeps the size subtraction below from wrapping.
    if ((*mask & rule.bit) == 0 || !holds_at_end(rule.conds, stem) || !stem.ends_with(rule.strip)) continue;
    std::string form(stem.substr(0, stem.size() - rule.strip.size()));
    form += rule.add;
    // Must copy before the move on the next line empties `form`.
    if (rule.cross) cross_forms.push_back(form);
    out.push_back(std::move(form));
  }
  for (const Rule& rule : prefixes) {
    if ((*mask & rule.bit) == 0 || !holds_from_start(rule.conds, stem) || !stem.starts_with(rule.strip)) continue;
    out.push_back(rule.add + std::string(stem.substr(rule.strip.size())));
    if (!rule.cross) continue;
    // Conditions were tested on the bare stem, but the strip is tested again on each form, since a
    // suffix may have changed its beginning.
    for (const std::string& form : cross_forms)
      if (form.starts_with(rule.strip)) out.push_back(rule.add + form.substr(rule.strip.size()));
  }
  return out;
}

}  // namespace brivel::proof::affix
