/*
 * Finds faults in UTF-8 and repairs them, decodes UTF-16, and turns byte offsets into line and
 * column. One forward scan, `first_fault`, decides what is ill-formed; the validity test, the
 * description, the trimming and the lossy copy all read its result, so they agree on where a fault
 * starts and how long it is. The UTF-16 decoder and the place finder do not use it.
 */
#include "docx/xml/utf8.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <cstring>

namespace brivel::docx::xml {

namespace {

// Where the first ill-formed sequence starts and how long it is (0: the input
// ends inside it); npos when all is well-formed.
struct Fault {
  size_t at = std::string_view::npos;
  size_t len = 0;
};

// True when none of the eight bytes has its high bit set. The caller must have eight readable
// bytes at `p`; memcpy allows any alignment.
bool ascii8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080ULL) == 0;
}

Fault first_fault(std::string_view s) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && ascii8(s.data() + i)) {
      i += 8;
      continue;
    }
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    size_t need;
    // The bounds for the second byte only; later ones take the full 80 to BF. A0 after E0 and 90
    // after F0 shut out overlong forms, 9F after ED shuts out surrogates, 8F after F4 stops at
    // U+10FFFF.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      if (b0 == 0xE0) lo = 0xA0;
      else if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      if (b0 == 0xF0) lo = 0x90;
      else if (b0 == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte, C0 or C1 (overlong by nature), or F5 and above: no character
      // starts so.
      return {i, 1};
    }
    for (size_t k = 0; k < need; ++k) {
      const size_t j = i + 1 + k;
      if (j >= n) return {i, 0};
      const auto b = static_cast<uint8_t>(s[j]);
      // The offending byte is left out of the length, since it may start a character: E2 82 41
      // gives length 2, and the scan after a repair resumes at 41.
      if (k == 0 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return {i, 1 + k};
    }
    i += need + 1;
  }
  return {};
}

}  // namespace

bool valid_utf8(std::string_view s) { return first_fault(s).at == std::string_view::npos; }

size_t whole_characters(std::string_view s) {
  const Fault f = first_fault(s);
  return f.at != std::string_view::npos && f.len == 0 ? f.at : s.size();
}

std::optional<std::string> utf8_error(std::string_view s, size_t base) {
  const Fault f = first_fault(s);
  if (f.at == std::string_view::npos) return std::nullopt;
  if (f.len == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(base + f.at);
  return "invalid utf-8 sequence of " + std::to_string(f.len) + " bytes from index " + std::to_string(base + f.at);
}

void append_lossy(std::string& out, std::string_view s) {
  // Names and short values are nearly always ASCII.
  size_t ascii = 0;
  while (ascii < s.size() && static_cast<uint8_t>(s[ascii]) < 0x80) ++ascii;
  if (ascii == s.size()) {
    out.append(s);
    return;
  }
  // Each pass copies up to one fault, writes one replacement and cuts both off, so `f.at` counts
  // from the shortened `s`.
  while (!s.empty()) {
    const Fault f = first_fault(s);
    if (f.at == std::string_view::npos) {
      out.append(s);
      return;
    }
    out.append(s.substr(0, f.at));
    unicode::append_utf8(out, unicode::REPLACEMENT_CHARACTER);
    // An incomplete sequence runs to the end of the input.
    s.remove_prefix(f.len == 0 ? s.size() : f.at + f.len);
  }
}

std::string utf16_to_utf8(std::span<const uint8_t> bytes, bool big_endian) {
  const size_t count = bytes.size() / 2;
  auto unit = [&](size_t k) -> char32_t {
    const uint8_t a = bytes[2 * k], b = bytes[2 * k + 1];
    return big_endian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
  };
  std::string out;
  out.reserve(count + count / 2);
  for (size_t k = 0; k < count;) {
    const char32_t u = unit(k++);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // `k` moves past the second unit only if it is a low surrogate. D83D DE00 gives 10000 + F400
      // + 200 = U+1F600.
      if (k < count) {
        const char32_t low = unit(k);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          ++k;
          unicode::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      unicode::append_utf8(out, unicode::REPLACEMENT_CHARACTER);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      unicode::append_utf8(out, unicode::REPLACEMENT_CHARACTER);
    } else {
      unicode::append_utf8(out, u);
    }
  }
  return out;
}

std::string text_place(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const size_t last_feed = before.rfind('\n');
  const size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  size_t column = 1;
  for (size_t k = line_start; k < offset; ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++column;
  return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace brivel::docx::xml
