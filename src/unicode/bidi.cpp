#include "unicode/bidi.h"

#include "unicode/unicode.h"

#include <unicode/ubidi.h>

#include <climits>
#include <memory>
#include <string>

namespace brivel::unicode {

namespace {

struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

}  // namespace

std::vector<uint8_t> bidi_levels_of_bytes(std::string_view text, uint8_t para_level) {
  para_level &= 1;
  std::vector<uint8_t> out(text.size(), para_level);
  if (text.empty()) return out;

  // ICU reads UTF-16: convert with our own decoder so that ill-formed bytes
  // resolve like everywhere else, and remember where every unit came from.
  std::u16string units;
  std::vector<size_t> byte_of;  // byte offset of each unit
  units.reserve(text.size());
  byte_of.reserve(text.size());
  for (auto [cp, off, len] : Utf8Chars(text)) {
    if (cp >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
      byte_of.push_back(off);
      byte_of.push_back(off);
    } else {
      units.push_back(static_cast<char16_t>(cp));
      byte_of.push_back(off);
    }
  }
  if (units.size() > static_cast<size_t>(INT32_MAX)) return out;

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status));
  if (U_FAILURE(status) || !bidi) return out;
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), para_level, nullptr, &status);
  if (U_FAILURE(status)) return out;
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  if (U_FAILURE(status) || levels == nullptr) return out;

  // Every byte of a character takes the level of the character's first unit.
  for (size_t i = 0; i < units.size(); ++i) {
    if (i > 0 && byte_of[i] == byte_of[i - 1]) continue;  // low surrogate
    const size_t start = byte_of[i];
    size_t end = text.size();
    for (size_t j = i + 1; j < units.size(); ++j)
      if (byte_of[j] != start) {
        end = byte_of[j];
        break;
      }
    for (size_t b = start; b < end; ++b) out[b] = static_cast<uint8_t>(levels[i]);
  }
  return out;
}

}  // namespace brivel::unicode
