#pragma once
// Character properties beyond the basic ones of unicode.h: the script, the
// bidirectional class and full case mapping. ICU answers them; this header
// stays free of ICU like unicode.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::unicode {

/// A Unicode script (the Script property). The named values are the ones the
/// engine tests for; every other script is a valid value too, numbered as ICU
/// numbers scripts.
enum class Script : uint16_t {
  Common = 0,
  Inherited = 1,
  Arabic = 2,
  Bengali = 4,
  Bopomofo = 5,
  Cyrillic = 8,
  Devanagari = 10,
  Greek = 14,
  Gujarati = 15,
  Gurmukhi = 16,
  Han = 17,
  Hangul = 18,
  Hebrew = 19,
  Hiragana = 20,
  Kannada = 21,
  Katakana = 22,
  Khmer = 23,
  Lao = 24,
  Latin = 25,
  Malayalam = 26,
  Myanmar = 28,
  Oriya = 31,
  Sinhala = 33,
  Syriac = 34,
  Tamil = 35,
  Telugu = 36,
  Thai = 38,
  Tibetan = 39,
  Balinese = 62,
  Javanese = 78,
  Unknown = 103,
  TaiTham = 106,
};

/// The script of a character; Unknown for unassigned code points and for
/// values above U+10FFFF.
Script script_of(char32_t c);

/// The full name of a script as the Unicode data spells it ("Tai_Tham");
/// empty for a value that names no script.
std::string script_name(Script script);

/// The bidirectional class (Bidi_Class) of a character.
enum class BidiClass : uint8_t {
  L, R, EN, ES, ET, AN, CS, B, S, WS, ON, LRE, LRO, AL, RLE, RLO, PDF, NSM, BN, FSI, LRI, RLI, PDI,
};

/// The bidirectional class of a character; L for values above U+10FFFF.
BidiClass bidi_class(char32_t c);

/// Appends the full lower-case mapping of one character (which may be several
/// characters), without context.
void append_lower(std::string& out, char32_t c);

/// The full lower-case form of a text, with the context rules of the root
/// locale (a final sigma becomes ς). Ill-formed bytes become U+FFFD.
std::string to_lower(std::string_view text);

}  // namespace brivel::unicode
