/*
 * Looks up the script and bidi class of single characters in ICU and lower-cases UTF-8 text. The
 * look-ups cast ICU's number straight to the enum, which works only while both sides number their
 * values alike, so the asserts stop the build on a mismatch. Lower-casing outside ASCII goes
 * through UTF-16: push_units encodes the characters, then lower_units has ICU lower them and
 * appends the result as UTF-8. ASCII takes a shortcut past ICU in both append_lower and to_lower.
 */
#include "unicode/properties.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

namespace brivel::unicode {

// The named scripts must carry ICU's numbers, since script_of hands ICU's
// values through unchanged.
static_assert(static_cast<int>(Script::Common) == USCRIPT_COMMON);
static_assert(static_cast<int>(Script::Inherited) == USCRIPT_INHERITED);
static_assert(static_cast<int>(Script::Arabic) == USCRIPT_ARABIC);
static_assert(static_cast<int>(Script::Bengali) == USCRIPT_BENGALI);
static_assert(static_cast<int>(Script::Bopomofo) == USCRIPT_BOPOMOFO);
static_assert(static_cast<int>(Script::Cyrillic) == USCRIPT_CYRILLIC);
static_assert(static_cast<int>(Script::Devanagari) == USCRIPT_DEVANAGARI);
static_assert(static_cast<int>(Script::Greek) == USCRIPT_GREEK);
static_assert(static_cast<int>(Script::Gujarati) == USCRIPT_GUJARATI);
static_assert(static_cast<int>(Script::Gurmukhi) == USCRIPT_GURMUKHI);
static_assert(static_cast<int>(Script::Han) == USCRIPT_HAN);
static_assert(static_cast<int>(Script::Hangul) == USCRIPT_HANGUL);
static_assert(static_cast<int>(Script::Hebrew) == USCRIPT_HEBREW);
static_assert(static_cast<int>(Script::Hiragana) == USCRIPT_HIRAGANA);
static_assert(static_cast<int>(Script::Kannada) == USCRIPT_KANNADA);
static_assert(static_cast<int>(Script::Katakana) == USCRIPT_KATAKANA);
static_assert(static_cast<int>(Script::Khmer) == USCRIPT_KHMER);
static_assert(static_cast<int>(Script::Lao) == USCRIPT_LAO);
static_assert(static_cast<int>(Script::Latin) == USCRIPT_LATIN);
static_assert(static_cast<int>(Script::Malayalam) == USCRIPT_MALAYALAM);
static_assert(static_cast<int>(Script::Myanmar) == USCRIPT_MYANMAR);
static_assert(static_cast<int>(Script::Oriya) == USCRIPT_ORIYA);
static_assert(static_cast<int>(Script::Sinhala) == USCRIPT_SINHALA);
static_assert(static_cast<int>(Script::Syriac) == USCRIPT_SYRIAC);
static_assert(static_cast<int>(Script::Tamil) == USCRIPT_TAMIL);
static_assert(static_cast<int>(Script::Telugu) == USCRIPT_TELUGU);
static_assert(static_cast<int>(Script::Thai) == USCRIPT_THAI);
static_assert(static_cast<int>(Script::Tibetan) == USCRIPT_TIBETAN);
static_assert(static_cast<int>(Script::Balinese) == USCRIPT_BALINESE);
static_assert(static_cast<int>(Script::Javanese) == USCRIPT_JAVANESE);
static_assert(static_cast<int>(Script::Unknown) == USCRIPT_UNKNOWN);
static_assert(static_cast<int>(Script::TaiTham) == USCRIPT_LANNA);

// bidi_class casts ICU's direction in the same way, so these values must match too.
static_assert(static_cast<int>(BidiClass::L) == U_LEFT_TO_RIGHT);
static_assert(static_cast<int>(BidiClass::R) == U_RIGHT_TO_LEFT);
static_assert(static_cast<int>(BidiClass::AL) == U_RIGHT_TO_LEFT_ARABIC);
static_assert(static_cast<int>(BidiClass::NSM) == U_DIR_NON_SPACING_MARK);
static_assert(static_cast<int>(BidiClass::PDI) == U_POP_DIRECTIONAL_ISOLATE);

std::string script_name(Script script) {
  const char* name = uscript_getName(static_cast<UScriptCode>(script));
  // ICU gives null for a code it has no name for, and a std::string must not be built from null.
  return name != nullptr ? std::string(name) : std::string();
}

Script script_of(char32_t c) {
  if (c > 0x10FFFF) return Script::Unknown;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &status);
  // ICU's invalid code is negative and names no script.
  if (U_FAILURE(status) || code < 0) return Script::Unknown;
  return static_cast<Script>(code);
}

BidiClass bidi_class(char32_t c) {
  if (c > 0x10FFFF) return BidiClass::L;
  return static_cast<BidiClass>(u_charDirection(static_cast<UChar32>(c)));
}

namespace {

// Lower-cases UTF-16 units with the root locale and appends them as UTF-8.
void lower_units(std::string& out, const std::u16string& units) {
  if (units.empty()) return;
  // Lower-casing can lengthen text: U+0130 becomes "i" and U+0307, two units from one. The spare
  // units usually save a second call.
  std::u16string lowered(units.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), units.data(),
                             static_cast<int32_t>(units.size()), "", &status);
  // On overflow ICU returns the length it needs, so the second call fits exactly. The status must
  // be reset first, because ICU functions do nothing when handed a failed one.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lowered.assign(static_cast<size_t>(len), u'\0');
    status = U_ZERO_ERROR;
    len = u_strToLower(lowered.data(), len, units.data(), static_cast<int32_t>(units.size()), "", &status);
  }
  // A failed conversion appends nothing and leaves what `out` already holds.
  if (U_FAILURE(status)) {
    len = 0;
    lowered.clear();
  }
  lowered.resize(static_cast<size_t>(len));
  for (size_t i = 0; i < lowered.size(); ++i) {
    char32_t cp = lowered[i];
    // Joins a surrogate pair into one character: D801 DC28 gives 0x10000 + (1 << 10) + 0x28 =
    // U+10428.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < lowered.size() && lowered[i + 1] >= 0xDC00 && lowered[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lowered[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, cp);
  }
}

// 0xD7C0 is 0xD800 less 0x10000 >> 10, which saves a subtraction: U+10400 gives 0xD7C0 + 0x41 =
// D801, then DC00.
void push_units(std::u16string& units, char32_t c) {
  if (c >= 0x10000) {
    units.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  } else {
    units.push_back(static_cast<char16_t>(c));
  }
}

}  // namespace

// Lowers the character without neighbours, so a capital sigma always gives the ordinary small one;
// to_lower passes the whole text and gets the final form at a word's end.
void append_lower(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no valid UTF-16 form of their own.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = REPLACEMENT_CHARACTER;
  if (c < 0x80) {
    out.push_back(ascii::to_lower(static_cast<char>(c)));
    return;
  }
  std::u16string units;
  push_units(units, c);
  lower_units(out, units);
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool ascii = true;
  for (char ch : text) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    for (char ch : text) out.push_back(ascii::to_lower(ch));
    return out;
  }
  std::u16string units;
  // Enough room: a character takes at least one byte per unit, and the four-byte ones make two
  // units.
  units.reserve(text.size());
  for (auto [cp, off, len] : Utf8Chars(text)) push_units(units, cp);
  lower_units(out, units);
  return out;
}

}  // namespace brivel::unicode
