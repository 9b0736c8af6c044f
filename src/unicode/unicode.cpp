#include "unicode/unicode.h"

#include "unicode/normalize.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/rbnf.h>
#include <unicode/ustring.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

namespace brivel::unicode {

bool is_white_space(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

bool is_alphabetic(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_uppercase(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

bool is_lowercase(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0;
}

bool is_numeric(char32_t c) {
  if (c > 0x10FFFF) return false;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_plain_grapheme(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER;
}

bool is_nonspacing_mark(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

namespace {

const icu::Normalizer2* nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  return U_SUCCESS(status) ? normalizer : nullptr;
}

const icu::Normalizer2* nfd() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
  return U_SUCCESS(status) ? normalizer : nullptr;
}

}  // namespace

std::u32string canonical_decomposition(char32_t c) {
  const icu::Normalizer2* normalizer = c <= 0x10FFFF ? nfd() : nullptr;
  icu::UnicodeString mapping;
  if (!normalizer || !normalizer->getDecomposition(static_cast<UChar32>(c), mapping)) return std::u32string(1, c);
  std::u32string out;
  for (int32_t k = 0; k < mapping.length(); k = mapping.moveIndex32(k, 1)) {
    out.push_back(static_cast<char32_t>(mapping.char32At(k)));
  }
  return out;
}

std::optional<char32_t> compose_pair(char32_t first, char32_t second) {
  const icu::Normalizer2* normalizer = first <= 0x10FFFF && second <= 0x10FFFF ? nfc() : nullptr;
  if (!normalizer) return std::nullopt;
  const UChar32 composed = normalizer->composePair(static_cast<UChar32>(first), static_cast<UChar32>(second));
  if (composed < 0) return std::nullopt;
  return static_cast<char32_t>(composed);
}

void append_upper(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    append_utf8(out, c);
    return;
  }
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  // No full mapping is longer than three characters.
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = u_strToUpper(dest, 8, src, src_len, "", &status);
  if (U_FAILURE(status) || len > 8) {
    append_utf8(out, c);
    return;
  }
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
    U16_NEXT(dest, i, len, cp);
    append_utf8(out, static_cast<char32_t>(cp));
  }
}

namespace {

// One character break iterator per thread: making one costs far more than
// pointing it at a new text.
icu::BreakIterator* grapheme_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return it.get();
}

}  // namespace

GraphemeBoundaries::GraphemeBoundaries(std::string_view text) {
  // The break iterator reads UTF-16: convert with our own decoder, so that
  // ill-formed bytes split exactly as everywhere else, and remember the byte
  // offset of every UTF-16 unit to map the boundaries back.
  std::u16string units;
  std::vector<size_t> byte_of;  // byte offset of each unit, then the text length
  units.reserve(text.size());
  byte_of.reserve(text.size() + 1);
  for (size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_utf8(text, pos);
    if (d.cp >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD7C0 + (d.cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 | (d.cp & 0x3FF)));
      byte_of.push_back(pos);
      byte_of.push_back(pos);
    } else {
      units.push_back(static_cast<char16_t>(d.cp));
      byte_of.push_back(pos);
    }
    pos += d.len;
  }
  byte_of.push_back(text.size());

  icu::BreakIterator* it = grapheme_iterator();
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = nullptr;
  // The iterator's positions are 32-bit; a longer text (or a missing break
  // iterator) falls back to a boundary at every character.
  if (it != nullptr && units.size() <= static_cast<size_t>(INT32_MAX)) {
    ut = utext_openUChars(nullptr, units.data(), static_cast<int64_t>(units.size()), &status);
    if (U_SUCCESS(status)) it->setText(ut, status);
  }
  if (ut != nullptr && U_SUCCESS(status)) {
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
      // A boundary never falls between the two units of a surrogate pair, so
      // it maps to the start of a character.
      const size_t off = byte_of[static_cast<size_t>(b)];
      if (m_offsets.empty() || off > m_offsets.back()) m_offsets.push_back(off);
    }
  } else {
    for (size_t i = 0; i < byte_of.size(); ++i)
      if (i == 0 || byte_of[i] != byte_of[i - 1]) m_offsets.push_back(byte_of[i]);
  }
  // The iterator keeps a shallow copy of `ut` that still points at `units`;
  // it reads it again only after the next setText, so closing ours is enough.
  if (ut != nullptr) utext_close(ut);
  if (m_offsets.empty() || m_offsets.front() != 0) m_offsets.insert(m_offsets.begin(), 0);
  if (m_offsets.back() != text.size()) m_offsets.push_back(text.size());
}

bool GraphemeBoundaries::is_boundary(size_t off) const {
  return std::binary_search(m_offsets.begin(), m_offsets.end(), off);
}

std::optional<size_t> GraphemeBoundaries::next_after(size_t off) const {
  const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), off);
  if (it == m_offsets.end()) return std::nullopt;
  return *it;
}

std::optional<size_t> GraphemeBoundaries::prev_before(size_t off) const {
  const auto it = std::lower_bound(m_offsets.begin(), m_offsets.end(), off);
  if (it == m_offsets.begin()) return std::nullopt;
  return *(it - 1);
}

void append_utf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = REPLACEMENT_CHARACTER;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

size_t count_chars(std::string_view s) {
  size_t n = 0;
  for (size_t pos = 0; pos < s.size(); pos += decode_utf8(s, pos).len) ++n;
  return n;
}

size_t char_offset(std::string_view s, size_t n) {
  size_t pos = 0;
  for (; n > 0 && pos < s.size(); --n) pos += decode_utf8(s, pos).len;
  return pos;
}

std::string_view trim_start(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    const Decoded d = decode_utf8(s, pos);
    if (!is_white_space(d.cp)) break;
    pos += d.len;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  // Ill-formed bytes must split exactly as decode_utf8 splits them going
  // forward. An ASCII byte is never part of a longer sequence, so each one
  // starts a character: decode forward only from the last ASCII byte, and
  // step back past it while all after it is white space.
  size_t end = s.size();
  while (end > 0) {
    size_t from = end;
    while (from > 0 && static_cast<uint8_t>(s[from - 1]) >= 0x80) --from;
    size_t keep = from;
    for (size_t pos = from; pos < end;) {
      const Decoded d = decode_utf8(s, pos);
      pos += d.len;
      if (!is_white_space(d.cp)) keep = pos;
    }
    if (keep > from || from == 0) return s.substr(0, keep);
    if (!is_white_space(static_cast<uint8_t>(s[from - 1]))) return s.substr(0, from);
    end = from - 1;
  }
  return s.substr(0, 0);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  size_t at = 0;
  while (at < text.size()) {
    const Decoded d = decode_utf8(text, at);
    switch (d.cp) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F)) {
          static const char HEX[] = "0123456789abcdef";
          out += "\\u{";
          if (d.cp >= 0x10) out += HEX[d.cp >> 4];
          out += HEX[d.cp & 0xF];
          out += '}';
        } else {
          out.append(text.substr(at, d.len));
        }
    }
    at += d.len;
  }
  out += '"';
  return out;
}

namespace {

// Making a rule-based formatter parses its rules, which costs far more than
// formatting a number: keep one per rule set and thread. A rule set ICU
// does not have is remembered as missing.
const icu::RuleBasedNumberFormat* rule_based_format(NumberRules rules, std::string_view locale,
                                                    std::string_view rule_set) {
  thread_local std::map<std::string, std::unique_ptr<icu::RuleBasedNumberFormat>, std::less<>> made;
  std::string key;
  key += rules == NumberRules::SpellOut ? 's' : 'n';
  key += locale;
  key += '\n';
  key += rule_set;
  if (auto it = made.find(key); it != made.end()) return it->second.get();

  std::unique_ptr<icu::RuleBasedNumberFormat>& slot = made[key];
  UErrorCode status = U_ZERO_ERROR;
  const std::string locale_name(locale);
  auto format = std::make_unique<icu::RuleBasedNumberFormat>(
      rules == NumberRules::SpellOut ? icu::URBNF_SPELLOUT : icu::URBNF_NUMBERING_SYSTEM,
      icu::Locale(locale_name.c_str()), status);
  if (U_FAILURE(status)) return nullptr;
  // setDefaultRuleSet keeps the old default for some unknown names, so look
  // the name up first.
  const icu::UnicodeString wanted =
      icu::UnicodeString::fromUTF8(icu::StringPiece(rule_set.data(), static_cast<int32_t>(rule_set.size())));
  bool found = false;
  for (int32_t i = 0; i < format->getNumberOfRuleSetNames(); ++i) {
    if (format->getRuleSetName(i) == wanted) found = true;
  }
  if (!found) return nullptr;
  format->setDefaultRuleSet(wanted, status);
  if (U_FAILURE(status)) return nullptr;
  slot = std::move(format);
  return slot.get();
}

}  // namespace

std::optional<std::string> rule_based_number(NumberRules rules, std::string_view locale, std::string_view rule_set,
                                             uint64_t n) {
  if (n > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  const icu::RuleBasedNumberFormat* format = rule_based_format(rules, locale, rule_set);
  if (!format) return std::nullopt;
  icu::UnicodeString text;
  format->format(static_cast<int64_t>(n), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace brivel::unicode
