#include "unicode/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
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

bool is_numeric(char32_t c) {
  if (c > 0x10FFFF) return false;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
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
  // Forward, so that ill-formed bytes split exactly as decode_utf8 splits them.
  size_t keep = 0;
  for (size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_utf8(s, pos);
    pos += d.len;
    if (!is_white_space(d.cp)) keep = pos;
  }
  return s.substr(0, keep);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

}  // namespace brivel::unicode
