#include "doc/text/cluster.h"

#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::doc::cluster {

namespace {

using unicode::GraphemeBoundaries;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Limits off to the text and moves it back to the start of its character.
uint64_t snap(std::string_view text, uint64_t off) {
  uint64_t p = std::min<uint64_t>(off, text.size());
  while (p > 0 && p < text.size() && is_continuation(text[p])) --p;
  return p;
}

// The virama-like signs that stack the next consonant under this one.
bool is_stacker(char32_t c) { return c == 0x1039 || c == 0x17D2 || c == 0x1A60; }

// Dependent signs of Myanmar, Khmer and Tai Tham that attach to what stands
// before them, whatever the grapheme rules say.
bool is_joiner(char32_t c) {
  return (c >= 0x102B && c <= 0x103E) || (c >= 0x1056 && c <= 0x1059) || (c >= 0x105E && c <= 0x1060) ||
         (c >= 0x1062 && c <= 0x1064) || (c >= 0x1067 && c <= 0x106D) || (c >= 0x1071 && c <= 0x1074) ||
         (c >= 0x1082 && c <= 0x108D) || c == 0x108F || (c >= 0x109A && c <= 0x109D) ||
         (c >= 0x17B4 && c <= 0x17D1) || c == 0x17D3 || c == 0x17DD || (c >= 0x1A55 && c <= 0x1A5E) ||
         (c >= 0x1A61 && c <= 0x1A7C) || c == 0x1A7F || c == 0xA9E5 || (c >= 0xAA7B && c <= 0xAA7D);
}

bool is_myanmar_letter(char32_t c) {
  return (c >= 0x1000 && c <= 0x109F) || (c >= 0xA9E0 && c <= 0xA9FF) || (c >= 0xAA60 && c <= 0xAA7F);
}

bool breaks_before(char32_t c) {
  return (c >= 0x1000 && c <= 0x102A) || c == 0x103F || (c >= 0x1050 && c <= 0x1055) ||
         (c >= 0x105A && c <= 0x105D) || c == 0x1061 || c == 0x1065 || c == 0x1066 || (c >= 0x106E && c <= 0x1070) ||
         (c >= 0x1075 && c <= 0x1081) || c == 0x108E;
}

// The signs that keep a consonant with the syllable before it.
bool holds_back(char32_t c) { return c == 0x1037 || c == 0x1039 || c == 0x103A; }

// is_cluster_boundary over boundaries already segmented.
bool is_stop(const GraphemeBoundaries& graphemes, std::string_view text, uint64_t off) {
  if (off == 0 || off >= text.size()) return true;
  if (is_continuation(text[off])) return false;
  if (!graphemes.is_boundary(off)) return false;
  if (is_stacker(unicode::decode_utf8_before(text, off).cp)) return false;
  return !is_joiner(unicode::decode_utf8(text, off).cp);
}

}  // namespace

bool is_cluster_boundary(std::string_view text, uint64_t off) {
  if (off == 0 || off >= text.size()) return true;
  if (is_continuation(text[off])) return false;
  return is_stop(GraphemeBoundaries(text), text, off);
}

uint64_t next_cluster(std::string_view text, uint64_t off) {
  off = snap(text, off);
  const GraphemeBoundaries graphemes(text);
  do {
    off = graphemes.next_after(off).value_or(text.size());
  } while (!is_stop(graphemes, text, off));
  return off;
}

uint64_t prev_cluster(std::string_view text, uint64_t off) {
  off = snap(text, off);
  const GraphemeBoundaries graphemes(text);
  do {
    off = graphemes.prev_before(off).value_or(0);
  } while (!is_stop(graphemes, text, off));
  return off;
}

std::vector<uint64_t> cluster_starts(std::string_view text) {
  std::vector<uint64_t> starts;
  const GraphemeBoundaries graphemes(text);
  for (size_t off : graphemes.offsets())
    if (off < text.size() && is_stop(graphemes, text, off)) starts.push_back(off);
  return starts;
}

std::vector<uint64_t> myanmar_breaks(std::string_view text) {
  std::vector<uint64_t> breaks;
  if (text.empty()) return breaks;
  char32_t before = unicode::decode_utf8(text, 0).cp;
  for (size_t at = unicode::decode_utf8(text, 0).len; at < text.size();) {
    const unicode::Decoded c = unicode::decode_utf8(text, at);
    const size_t after = at + c.len;
    if (is_myanmar_letter(before) && breaks_before(c.cp) && !is_stacker(before)) {
      // A medial directly after the consonant does not hide the sign after it.
      size_t k = after;
      if (k < text.size()) {
        const unicode::Decoded next = unicode::decode_utf8(text, k);
        if (next.cp == 0x103B || next.cp == 0x103E) k += next.len;
      }
      if (k >= text.size() || !holds_back(unicode::decode_utf8(text, k).cp)) breaks.push_back(at);
    }
    before = c.cp;
    at = after;
  }
  return breaks;
}

}  // namespace brivel::doc::cluster
