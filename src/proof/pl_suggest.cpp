// Suggestions for a misspelt Polish word: weighted edits that the
// dictionary accepts, then a scan of similar stems.

#include "proof/pl.h"

#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace brivel::proof::pl::suggest {

namespace {

constexpr size_t MAX_CHARS = 40;
// Together with the next limit this bounds map_variants: with three relatives per letter, changing
// four letters of a ten-letter word already allows 17010 spellings.
constexpr size_t MAX_MAP_REPLACED = 4;
constexpr size_t MAX_MAP_VARIANTS = 4096;
constexpr size_t MAX_SCANNED_STEMS = 48;
// Suggestions this cheap make the stem scan unnecessary.
constexpr uint32_t CHEAP_COST = 16;

// Lower costs rank first. Those up to COST_REPLACE count as cheap for the stem scan, a plain split
// at 18 does not. A find that needs a capital costs 1 more, so a capitalised replacement at 17 is
// not cheap either.
constexpr uint32_t COST_REP = 10;
constexpr uint32_t COST_SHORT_SPLIT = 12;
constexpr uint32_t COST_SPLIT = 18;
constexpr uint32_t COST_SWAP = 14;
constexpr uint32_t COST_DELETE = 15;
constexpr uint32_t COST_INSERT = 15;
constexpr uint32_t COST_REPLACE = 16;
constexpr uint32_t COST_SCAN = 20;

// Words that may stand alone left of a split ("na przykład").
constexpr std::array<std::string_view, 44> SHORT_WORDS = {
    "a",   "i",  "o",   "u",    "w",     "z",     "we",     "ze", "na",  "po",  "do",   "od",  "za",  "co",   "to",
    "nie", "jak", "tak", "przy", "bez",  "pod",   "nad",    "dla", "że", "by",  "czy",  "już", "ani", "przed", "przez",
    "przede", "ku", "aż", "bo", "ten", "ta", "te", "tym", "tej", "też", "jest", "ode", "beze", "nade"};
// Endings that may stand alone right of a split ("widziałem go").
constexpr std::array<std::string_view, 18> CLITICS = {"mi", "mu", "ci",  "go",  "je",  "im",  "by",  "no",   "ją",
                                                      "nam", "wam", "że", "jej", "ich", "się", "cię", "mnie", "tobie"};
// The order matters: offers of equal cost rank by when they were made, so at the same place an
// earlier letter beats a later one.
constexpr std::u32string_view DEFAULT_TRY = U"aioeznrwcysptkmdłuljągbhęśćóżfńźvqx";

template <size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

std::u32string decoded(std::string_view text) {
  std::u32string out;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) out.push_back(cp);
  return out;
}

std::string encoded(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) unicode::append_utf8(out, c);
  return out;
}

// A missing diacritic costs least: z to ż is 4, ż to ź 7, ż to z 11. The costs add up per letter,
// so zolw to żółw is 12 where the groups relate these letters.
uint32_t map_cost(char32_t from, char32_t to) {
  const bool from_ascii = from < 0x80, to_ascii = to < 0x80;
  if (from_ascii && !to_ascii) return 4;
  if (from_ascii == to_ascii) return 7;
  return 11;
}

struct Variant {
  uint32_t cost;
  std::u32string chars;
};

// Goes depth-first over the letters: position i is first left as it is, then given each relative
// in turn. Variants that change only late letters come out first, so those changing early ones are
// what the cap drops. The whole recursion shares the one buffer chars.
void map_variants(std::u32string& chars, const std::vector<std::u32string>& alts, size_t i, size_t replaced,
                  uint32_t cost, std::vector<Variant>& out) {
  if (out.size() >= MAX_MAP_VARIANTS) return;
  if (i == chars.size()) {
    if (replaced > 0) out.push_back({cost, chars});
    return;
  }
  map_variants(chars, alts, i + 1, replaced, cost, out);
  if (replaced >= MAX_MAP_REPLACED || alts[i].empty()) return;
  const char32_t kept = chars[i];
  for (char32_t g : alts[i]) {
    chars[i] = g;
    map_variants(chars, alts, i + 1, replaced + 1, cost + map_cost(kept, g), out);
  }
  // Put back for the callers above, which go on to try their own letters in the same buffer.
  chars[i] = kept;
}

/// `fold` with a table for the Latin letters, which nearly every stem is
/// made of.
class Folder {
 public:
  // fold itself fills the table, so both ways give the same answer. The groups are held by
  // reference and must outlive the folder.
  explicit Folder(const std::vector<std::u32string>& groups) : m_groups(groups) {
    for (char32_t c = 0; c < m_table.size(); ++c) m_table[c] = fold(c, groups);
  }
  char32_t operator()(char32_t c) const { return c < m_table.size() ? m_table[c] : fold(c, m_groups); }

 private:
  const std::vector<std::u32string>& m_groups;
  std::array<char32_t, 0x250> m_table{};
};

uint64_t pair_key(char32_t a, char32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

std::string upper_of(std::string_view text) {
  std::string out;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) unicode::append_upper(out, cp);
  return out;
}

}  // namespace

// Lower-cases the letter, then returns the first letter of the first group that holds it: with a
// group aą, both Ą and a give a. Where lower-casing yields several characters only the first
// counts. An empty group matches nothing, so group[0] exists whenever it is read.
char32_t fold(char32_t c, const std::vector<std::u32string>& groups) {
  char32_t l = c;
  if (c >= 'A' && c <= 'Z') {
    l = c + 32;
  } else if (c >= 0xC0) {
    std::string lowered;
    unicode::append_lower(lowered, c);
    if (!lowered.empty()) l = unicode::decode_utf8(lowered, 0).cp;
  }
  for (const std::u32string& group : groups)
    if (group.find(l) != std::u32string::npos) return group[0];
  return l;
}

std::u32string alternatives(char32_t c, const std::vector<std::u32string>& groups) {
  std::u32string out;
  for (const std::u32string& group : groups)
    if (group.find(c) != std::u32string::npos)
      for (char32_t g : group)
        if (g != c) out.push_back(g);
  return out;
}

// Edit distance in half steps: a related letter costs 1; any other replacement, an insertion, a
// deletion or a swap of neighbours costs 2. The third row is kept because a swap looks two rows
// back. zolw against żółw gives 3 when the groups relate the letters; results of 5 or more are
// reported as 5.
uint32_t weighted_distance(std::u32string_view m, std::u32string_view l, const std::vector<std::u32string>& groups) {
  constexpr uint32_t CUT = 4, CAP = 5;
  std::vector<uint32_t> two_up(l.size() + 1), up(l.size() + 1), row(l.size() + 1);
  for (size_t j = 0; j <= l.size(); ++j) up[j] = static_cast<uint32_t>(2 * j);
  for (size_t i = 0; i < m.size(); ++i) {
    row[0] = static_cast<uint32_t>(2 * (i + 1));
    bool within = false;
    for (size_t j = 0; j < l.size(); ++j) {
      const uint32_t sub = m[i] == l[j] ? 0 : fold(m[i], groups) == fold(l[j], groups) ? 1 : 2;
      uint32_t cell = std::min({up[j + 1] + 2, row[j] + 2, up[j] + sub});
      if (i >= 1 && j >= 1 && m[i - 1] == l[j] && m[i] == l[j - 1]) cell = std::min(cell, two_up[j - 1] + 2);
      row[j + 1] = cell;
      within = within || cell <= CUT;
    }
    // No later row can come back within the cut, since steps only add. A swap jumps over this row,
    // but to stay within 4 it must start from at most 2, and a deletion from there would have left
    // a cell of at most 4 here.
    if (!within) return CAP;
    std::swap(two_up, up);
    std::swap(up, row);
  }
  return std::min(up[l.size()], CAP);
}

// Takes a candidate only if every space-separated part is in the dictionary, as written or
// capitalised, each capital adding 1. A text is judged once, at its first offer, so the order of
// the calls in scored_in decides the cost when several routes lead to one spelling.
void Collector::offer(std::string_view candidate, uint32_t cost) {
  if (candidate.empty() || candidate == m_lowered) return;
  if (!m_seen.emplace(candidate).second) return;
  std::string joined;
  for (size_t at = 0; at <= candidate.size();) {
    const size_t space = std::min(candidate.find(' ', at), candidate.size());
    const std::string_view part = candidate.substr(at, space - at);
    if (!joined.empty() || at > 0) joined += ' ';
    if (m_dict.contains(part)) {
      joined += part;
    } else if (const std::string capital = affix::capitalize(part); m_dict.contains(capital)) {
      joined += capital;
      ++cost;
    } else {
      return;
    }
    at = space + 1;
  }
  put(std::move(joined), cost);
}

// Makes no dictionary check, so callers pass known words only. The lower cost wins; on equal cost
// the first entry and its order stay.
void Collector::put(std::string text, uint32_t cost) {
  const size_t order = m_order++;
  auto [it, added] = m_best.try_emplace(std::move(text), Entry{cost, order});
  if (!added && cost < it->second.cost) it->second = Entry{cost, order};
}

size_t Collector::count_within(uint32_t cost) const {
  return static_cast<size_t>(
      std::count_if(m_best.begin(), m_best.end(), [&](const auto& e) { return e.second.cost <= cost; }));
}

// Runs one generator after another, then ranks the finds and restores the word's letter case. A
// zero limit, a blank or overlong word, inner white space or an empty dictionary gives nothing.
std::vector<Scored> scored_in(const affix::AffixDict& dict, std::string_view word, size_t limit) {
  const std::string_view w = unicode::trim(word);
  const size_t n = unicode::count_chars(w);
  if (limit == 0 || n == 0 || n > MAX_CHARS || dict.stem_count() == 0) return {};
  for (auto [cp, off, len] : unicode::Utf8Chars(w))
    if (unicode::is_white_space(cp)) return {};
  const affix::Casing word_case = affix::casing(w);
  const std::string lw = affix::lower(w);
  const std::u32string L = decoded(lw);
  const std::vector<std::u32string>& groups = dict.map_groups;
  Collector collector(dict, lw);

  // The word itself in another letter case.
  if (dict.contains(lw) && lw != w) {
    // Goes past offer, which refuses a text equal to the lowered word.
    collector.put(lw, 0);
  } else if (const std::string capital = affix::capitalize(lw); dict.contains(capital) && capital != w) {
    collector.put(capital, 0);
  }

  // Letters swapped for their diacritic relatives ("zolw" for "żółw").
  {
    std::vector<std::u32string> alts;
    alts.reserve(L.size());
    for (char32_t c : L) alts.push_back(alternatives(c, groups));
    std::vector<Variant> variants;
    std::u32string chars = L;
    map_variants(chars, alts, 0, 0, 0, variants);
    // Stable, because among equal costs the order of the offers becomes the final ranking.
    std::stable_sort(variants.begin(), variants.end(), [](const Variant& a, const Variant& b) { return a.cost < b.cost; });
    for (const Variant& v : variants) collector.offer(encoded(v.chars), v.cost);
  }

  // The dictionary's common confusions.
  for (const auto& [from, to] : dict.reps) {
    // An empty text would match without the search ever moving on.
    if (from.empty()) continue;
    // Each match is replaced on its own: a rule from rz to ż turns przerzut into pżerzut and
    // przeżut, but not both places at once.
    for (size_t at = lw.find(from); at != std::string::npos; at = lw.find(from, at + from.size())) {
      std::string candidate = lw;
      candidate.replace(at, from.size(), to);
      collector.offer(candidate, COST_REP);
    }
  }

  // Two words written together.
  {
    size_t cl = 0;
    for (size_t p = 0; p < lw.size();) {
      const uint32_t len = unicode::decode_utf8(lw, p).len;
      if (p > 0) {
        const std::string_view left = std::string_view(lw).substr(0, p), right = std::string_view(lw).substr(p);
        const size_t cr = L.size() - cl;
        uint32_t cost = 0;
        // naprzykład splits after na with eight letters left, cost 12; widziałemgo splits before
        // go, also 12; dobrydzień has five letters on each side, cost 18. Where no rule fits, the
        // cost stays 0 and nothing is offered.
        if (in_list(SHORT_WORDS, left) && cr >= 3)
          cost = COST_SHORT_SPLIT;
        else if (cl >= 3 && in_list(CLITICS, right))
          cost = COST_SHORT_SPLIT;
        else if (cl >= 3 && cr >= 3)
          cost = COST_SPLIT;
        if (cost != 0) collector.offer(std::string(left) + " " + std::string(right), cost);
      }
      ++cl;
      p += len;
    }
  }

  // Single edits over the dictionary's alphabet.
  std::u32string alphabet;
  for (auto [cp, off, len] : unicode::Utf8Chars(dict.try_chars))
    if (unicode::is_lowercase(cp)) alphabet.push_back(cp);
  if (alphabet.empty()) alphabet = DEFAULT_TRY;
  {
    std::u32string edit;
    for (size_t i = 0; i + 1 < n; ++i) {
      if (L[i] == L[i + 1]) continue;
      edit = L;
      std::swap(edit[i], edit[i + 1]);
      collector.offer(encoded(edit), COST_SWAP);
    }
    for (size_t i = 0; i < n; ++i) {
      edit = L;
      edit.erase(i, 1);
      collector.offer(encoded(edit), COST_DELETE);
    }
    for (size_t i = 0; i <= n; ++i)
      for (char32_t c : alphabet) {
        edit = L;
        edit.insert(edit.begin() + static_cast<ptrdiff_t>(i), c);
        collector.offer(encoded(edit), COST_INSERT);
      }
    for (size_t i = 0; i < n; ++i)
      for (char32_t c : alphabet) {
        // A relative already offered by map_variants keeps its lower cost of 4, 7 or 11, as offer
        // ignores the repeat.
        if (c == L[i]) continue;
        edit = L;
        edit[i] = c;
        collector.offer(encoded(edit), COST_REPLACE);
      }
  }

  // Too few cheap finds: stems sharing letter pairs with the word.
  if (!L.empty() && collector.count_within(CHEAP_COST) < limit) {
    const Folder folder(groups);
    std::vector<uint64_t> pairs;
    // The leading space gives the first letter a pair of its own, so a matching start counts: kot
    // gives space-k, ko and ot.
    char32_t before = ' ';
    for (char32_t c : L) {
      const char32_t f = folder(c);
      pairs.push_back(pair_key(before, f));
      before = f;
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    std::vector<std::u32string> initials;
    std::u32string firsts(1, L[0]);
    firsts += alternatives(L[0], groups);
    for (char32_t c : firsts) {
      initials.emplace_back(1, c);
      std::string upper;
      unicode::append_upper(upper, c);
      initials.push_back(decoded(upper));
    }
    // A letter without case gives the same string twice, and scanning its stems twice would let
    // one stem take two of the kept places.
    std::sort(initials.begin(), initials.end());
    initials.erase(std::unique(initials.begin(), initials.end()), initials.end());

    struct Scored {
      int64_t score;
      // Kept after the scan has moved on, so the view has to stay valid past the call to next.
      std::string_view stem;
    };
    std::vector<Scored> kept;
    for (const std::u32string& initial : initials) {
      affix::StemSeq stems = dict.stems_with_prefix(encoded(initial));
      while (const std::optional<std::string_view> stem = stems.next()) {
        int64_t shared = 0, length = 0;
        char32_t prev = ' ';
        for (auto [cp, off, len] : unicode::Utf8Chars(*stem)) {
          const char32_t f = folder(cp);
          shared += std::binary_search(pairs.begin(), pairs.end(), pair_key(prev, f)) ? 1 : 0;
          prev = f;
          ++length;
        }
        if (shared < 2) continue;
        const int64_t missing = std::max<int64_t>(0, length - shared);
        const int64_t excess = std::max<int64_t>(0, std::abs(static_cast<int64_t>(L.size()) - length) - 4);
        // With no letters folded, kotek against the stem kotka shares space-k, ko and ot: 3 of 5
        // pairs, so missing is 2, excess 0 and the score 4 * 3 - 3 * 2 = 6. A length difference of
        // up to 4 is free.
        const int64_t score = std::max<int64_t>(0, 4 * shared - (3 * missing + 2 * excess));
        if (score == 0) continue;
        if (kept.size() < MAX_SCANNED_STEMS) {
          kept.push_back({score, *stem});
          continue;
        }
        auto lowest = std::min_element(kept.begin(), kept.end(),
                                       [](const Scored& a, const Scored& b) { return a.score < b.score; });
        if (lowest->score < score) *lowest = {score, *stem};
      }
    }
    std::sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
      return a.score != b.score ? a.score > b.score : a.stem < b.stem;
    });
    for (const Scored& s : kept)
      for (std::string& form : dict.forms(s.stem)) {
        const std::u32string M = decoded(affix::lower(form));
        const size_t gap = M.size() > L.size() ? M.size() - L.size() : L.size() - M.size();
        // Each extra letter costs 2, so a gap of 3 means at least 6, beyond what the distance test
        // lets through.
        if (gap > 2) continue;
        const uint32_t d = weighted_distance(M, L, groups);
        // Distances 1 to 4 give costs 23 to 32, which ranks these finds behind the single edits.
        if (d < 5 && M != L) collector.put(std::move(form), COST_SCAN + 3 * d);
      }
  }

  std::vector<std::pair<const std::string*, Collector::Entry>> ranked;
  for (const auto& [text, entry] : collector.best()) ranked.emplace_back(&text, entry);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second.cost != b.second.cost ? a.second.cost < b.second.cost : a.second.order < b.second.order;
  });
  std::vector<Scored> out;
  for (const auto& [text, entry] : ranked) {
    std::string t = *text;
    if (word_case == affix::Casing::Title) t = affix::capitalize(t);
    else if (word_case == affix::Casing::Upper) t = upper_of(t);
    // Restoring the case can make two finds equal, as Jan and jan both become JAN; the
    // better-ranked one came first and stays. This runs before the limit is tested, so duplicates
    // take up no place.
    if (t == w || std::any_of(out.begin(), out.end(), [&](const Scored& s) { return s.text == t; })) continue;
    out.push_back({std::move(t), entry.cost});
    if (out.size() >= limit) break;
  }
  return out;
}

std::vector<std::string> suggest_in(const affix::AffixDict& dict, std::string_view word, size_t limit) {
  std::vector<std::string> out;
  for (Scored& s : scored_in(dict, word, limit)) out.push_back(std::move(s.text));
  return out;
}

std::vector<std::string> suggest(std::string_view word, size_t limit) {
  return suggest_in(*dictionary(), word, limit);
}

}  // namespace brivel::proof::pl::suggest
