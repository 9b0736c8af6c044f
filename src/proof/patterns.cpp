/*
 * Turns TeX hyphenation text into a table of letter sequences and a map of exception words, then
 * tells where a word may break. Parsing sends each token to one of the two insert methods; the
 * lookups only read what those stored. Letters get small codes in order of first use, and packed
 * runs of codes are the table's keys, so a word with a letter no pattern brought in has no answer.
 * The break points computed from patterns take no account of the exceptions: a caller that wants
 * them must ask for the exception itself.
 */
#include "proof/patterns.h"

#include "proof/hyphen.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::proof::patterns {

namespace {

// `__extension__` keeps GCC and Clang from warning about the non-standard 128-bit type in pedantic
// builds.
__extension__ typedef unsigned __int128 u128;

// Takes at most 20 codes: 20 times 6 bits fill bits 0 to 119, just below the length. Codes {2, 3}
// pack to 2 * 64 + 3 = 131 with length 2 in the top byte. `values` builds the same layout by hand,
// so the two must change together.
Key key_of(std::span<const uint8_t> codes) {
  u128 packed = 0;
  for (uint8_t c : codes) packed = (packed << 6) | c;
  packed |= u128(codes.size()) << 120;
  return Key{static_cast<uint64_t>(packed), static_cast<uint64_t>(packed >> 64)};
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Lower-cases one exception character: ASCII by +32, from U+00C0 on by the
// full mapping, everything else as it is.
void append_exception_lower(std::string& out, char32_t c) {
  if (c >= U'A' && c <= U'Z')
    out.push_back(static_cast<char>(c + 32));
  else if (c >= 0xC0)
    unicode::append_lower(out, c);
  else
    unicode::append_utf8(out, c);
}

// Splits at Unicode white space.
template <class F>
void for_each_token(std::string_view line, F&& f) {
  // `npos` means that no token is open.
  size_t start = std::string_view::npos;
  for (auto [cp, off, len] : unicode::Utf8Chars(line)) {
    if (unicode::is_white_space(cp)) {
      if (start != std::string_view::npos) f(line.substr(start, off - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = off;
    }
  }
  if (start != std::string_view::npos) f(line.substr(start));
}

}  // namespace

void FxHasher::write(std::span<const uint8_t> bytes) {
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t w = 0;
    // Put together byte by byte, so the hash does not depend on the machine's byte order or on
    // alignment.
    for (size_t k = 0; k < 8; ++k) w |= uint64_t(bytes[at + k]) << (8 * k);
    write_u64(w);
  }
  for (; at < bytes.size(); ++at) write_u64(bytes[at]);
}

uint8_t Patterns::code(char32_t c) const {
  if (c < 0x80) return m_codes[c];
  for (const auto& [ch, code] : m_wide_codes)
    if (ch == c) return code;
  return 0;
}

// `values` always has one entry more than `codes`: a digit overwrites the gap opened last, a
// letter opens a new one. "ze4p3p" gives the codes of z, e, p, p and the values 0, 0, 4, 3, 0. Of
// two digits in a row the second wins.
bool Patterns::insert(std::string_view pattern) {
  std::vector<uint8_t> codes;
  std::vector<uint8_t> values{0};
  for (auto [cp, off, len] : unicode::Utf8Chars(pattern)) {
    if (is_digit(cp)) {
      values.back() = static_cast<uint8_t>(cp - U'0');
      continue;
    }
    uint8_t c = code(cp);
    if (c == 0) {
      // Codes handed out before a pattern is dropped stay handed out.
      if (m_next_code > LAST_CODE) return false;
      c = m_next_code++;
      if (cp < 0x80)
        m_codes[cp] = c;
      else
        m_wide_codes.emplace_back(cp, c);
    }
    codes.push_back(c);
    values.push_back(0);
  }
  if (codes.empty() || codes.size() > MAX_PATTERN_LETTERS) return false;
  // Only reached by accepted patterns, so a dropped one never lengthens the search in `values`.
  m_max_len = std::max(m_max_len, static_cast<unsigned>(codes.size()));
  // Every proper prefix gets an entry, so that a lookup can stop at the
  // first sequence no pattern begins with.
  for (size_t len = 1; len < codes.size(); ++len) m_table.try_emplace(key_of(std::span(codes).first(len)));
  // The entry may exist already as the beginning of a longer pattern, or as the same letters read
  // before; then the new values replace the old and the count stays right.
  Entry& entry = m_table[key_of(codes)];
  if (!entry.pattern) ++m_patterns;
  entry.values = std::move(values);
  entry.pattern = true;
  return true;
}

// "gdzie-nie-gdzie" is stored as "gdzieniegdzie" with points 5 and 8. Points count the characters
// of the token, not bytes.
void Patterns::insert_exception(std::string_view token) {
  std::string word;
  std::vector<uint32_t> points;
  uint32_t count = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(token)) {
    if (cp == U'-') {
      // A leading hyphen has no letter before it, and a second hyphen in a row would repeat the
      // same point.
      if (count > 0 && (points.empty() || points.back() != count)) points.push_back(count);
      continue;
    }
    append_exception_lower(word, cp);
    ++count;
  }
  while (!points.empty() && points.back() >= count) points.pop_back();
  // A word without hyphens is kept with no points, which means "never break", unlike a word that
  // is not in the map.
  if (!word.empty()) m_exceptions[std::move(word)] = std::move(points);
}

// The word is framed by code 1, the "." of the patterns, so n characters give n + 2 codes and n +
// 3 gaps. With the single pattern "ze4p3p", "zepp" matches from i = 1 and yields 0, 0, 4, 3, 0.
// Letters are taken as given, without lower-casing.
std::optional<std::vector<uint8_t>> Patterns::values(std::span<const char32_t> word) const {
  const size_t n = word.size();
  std::vector<uint8_t> codes;
  codes.reserve(n + 2);
  codes.push_back(1);
  for (char32_t c : word) {
    const uint8_t k = code(c);
    if (k == 0) return std::nullopt;
    codes.push_back(k);
  }
  codes.push_back(1);
  std::vector<uint8_t> v(n + 3, 0);
  const size_t longest = std::min<size_t>(m_max_len, MAX_PATTERN_LETTERS);
  if (longest > 0 && !m_table.empty()) {
    for (size_t i = 0; i < codes.size(); ++i) {
      u128 packed = 0;
      for (size_t len = 1; len <= longest && i + len <= codes.size(); ++len) {
        packed = (packed << 6) | codes[i + len - 1];
        // The length goes into a copy, as `packed` must hold letters alone for the next shift.
        const u128 keyed = packed | (u128(len) << 120);
        const auto it = m_table.find(Key{static_cast<uint64_t>(keyed), static_cast<uint64_t>(keyed >> 64)});
        if (it == m_table.end()) break;  // no pattern begins with these letters
        // Only the beginning of longer patterns; one of those may still match.
        if (!it->second.pattern) continue;
        const std::vector<uint8_t>& d = it->second.values;
        for (size_t k = 0; k < d.size(); ++k) v[i + k] = std::max(v[i + k], d[k]);
      }
    }
  }
  // Drops the gaps outside the two boundary codes.
  return std::vector<uint8_t>(v.begin() + 1, v.begin() + static_cast<ptrdiff_t>(n) + 2);
}

std::optional<std::vector<uint32_t>> Patterns::points(std::span<const char32_t> word) const {
  auto v = values(word);
  if (!v) return std::nullopt;
  std::vector<uint32_t> out;
  // Gaps 0 and n are the word's ends. For values 0, 0, 4, 3, 0 only gap 3 is odd, so the result is
  // {3}.
  for (size_t k = 1; k < word.size(); ++k)
    if ((*v)[k] % 2 == 1) out.push_back(static_cast<uint32_t>(k));
  return out;
}

std::optional<std::vector<uint32_t>> Patterns::exception(std::string_view word) const {
  const auto it = m_exceptions.find(std::string(word));
  if (it == m_exceptions.end()) return std::nullopt;
  return it->second;
}

Patterns Patterns::parse(std::string_view text) {
  Patterns out;
  // Lives across lines, since a group usually spans many of them.
  bool exceptions = false;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = unicode::trim(line);
    if (line.starts_with('#')) continue;
    // Without a "%" `find` gives `npos`, and the whole line stays.
    line = line.substr(0, line.find('%'));
    for_each_token(line, [&](std::string_view token) {
      std::string_view content = token;
      bool mode = exceptions;
      if (token.starts_with('\\')) {
        const size_t brace = token.find('{');
        if (brace == std::string_view::npos) {
          // A bare command has no content.
          exceptions = token == "\\hyphenation";
          return;
        }
        exceptions = token.substr(1, brace - 1) == "hyphenation";
        mode = exceptions;
        content = token.substr(brace + 1);
      }
      const bool closes = content.ends_with('}');
      while (content.ends_with('}')) content.remove_suffix(1);
      // A lone "}" adds nothing but still closes the group below.
      if (!content.empty()) {
        if (mode || content.find('-') != std::string_view::npos)
          out.insert_exception(content);
        else
          out.insert(content);
      }
      if (closes) exceptions = false;
    });
  }
  return out;
}

const Patterns& Patterns::en_us() {
  // Built once; concurrent first callers wait for it.
  static const Patterns shared = parse(hyphen::en_us_pat());
  return shared;
}

const Patterns& Patterns::pl() {
  static const Patterns shared = parse(hyphen::pl_pat());
  return shared;
}

}  // namespace brivel::proof::patterns
