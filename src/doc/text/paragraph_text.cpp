// Caret stops, Backspace, words and sentences over a paragraph's text.

#include "doc/core/bidi.h"
#include "doc/text/cluster.h"
#include "doc/text/paragraph.h"
#include "unicode/unicode.h"

namespace brivel::doc {

namespace {

using unicode::decode_utf8;
using unicode::decode_utf8_before;

// Scripts whose syllables are built from several code points that a writer
// takes off one at a time: Backspace removes one code point there.
bool backspaces_by_code_point(char32_t c) {
  return (c >= 0x0900 && c <= 0x0DFF)      // Devanagari to Sinhala
         || (c >= 0x0E00 && c <= 0x0FFF)   // Thai, Lao, Tibetan
         || (c >= 0x1000 && c <= 0x109F)   // Myanmar
         || (c >= 0x1780 && c <= 0x17FF)   // Khmer
         || (c >= 0x1A20 && c <= 0x1AAF)   // Tai Tham
         || (c >= 0x1B00 && c <= 0x1B7F)   // Balinese
         || (c >= 0xA980 && c <= 0xA9FF)   // Javanese, Myanmar Extended-B
         || (c >= 0xAA60 && c <= 0xAA7F);  // Myanmar Extended-A
}

bool is_terminator(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

}  // namespace

uint64_t Paragraph::next_boundary(uint64_t off) const { return cluster::next_cluster(text, off); }

uint64_t Paragraph::prev_boundary(uint64_t off) const { return cluster::prev_cluster(text, off); }

uint64_t Paragraph::backspace_from(uint64_t off) const {
  off = clamp(off);
  if (off == 0) return 0;
  const unicode::Decoded c = decode_utf8_before(text, off);
  if (backspaces_by_code_point(c.cp)) return off - c.len;
  return prev_boundary(off);
}

ByteRange Paragraph::word_at(uint64_t off) const {
  off = clamp(off);
  uint64_t start = off;
  while (start > 0) {
    const unicode::Decoded c = decode_utf8_before(text, start);
    if (!bidi::is_word_char(c.cp)) break;
    start -= c.len;
  }
  uint64_t end = off;
  while (end < text.size()) {
    const unicode::Decoded c = decode_utf8(text, end);
    if (!bidi::is_word_char(c.cp)) break;
    end += c.len;
  }
  if (start == off && end == off && off < text.size()) end += decode_utf8(text, off).len;
  while (end < text.size() && text[end] == ' ') ++end;
  return {start, end};
}

uint64_t Paragraph::word_start(uint64_t off) const {
  off = clamp(off);
  while (off > 0) {
    const unicode::Decoded c = decode_utf8_before(text, off);
    if (bidi::is_word_char(c.cp)) break;
    off -= c.len;
  }
  while (off > 0) {
    const unicode::Decoded c = decode_utf8_before(text, off);
    if (!bidi::is_word_char(c.cp)) break;
    off -= c.len;
  }
  return off;
}

uint64_t Paragraph::word_end(uint64_t off) const {
  off = clamp(off);
  if (off == text.size()) return off;
  const char32_t first = decode_utf8(text, off).cp;
  // From punctuation, a leading apostrophe or a space only that one
  // character (and the spaces after it) is passed.
  const bool single = !bidi::is_word_char(first) || first == U'\'';
  bool before_space = true;  // cleared once a space has been passed
  for (uint64_t at = off; at < text.size();) {
    const unicode::Decoded c = decode_utf8(text, at);
    if (c.cp == U' ' || c.cp == 0x00A0) {
      before_space = false;
    } else if (!before_space || (!single && !bidi::is_word_char(c.cp)) || (single && at != off)) {
      return at;
    }
    at += c.len;
  }
  return text.size();
}

ByteRange Paragraph::sentence_at(uint64_t off) const {
  off = clamp(off);
  // The start: the first character after the last terminator (and its
  // spaces) before off.
  uint64_t start = 0;
  bool after_terminator = false;
  for (uint64_t at = 0; at < off;) {
    const unicode::Decoded c = decode_utf8(text, at);
    if (!(after_terminator && c.cp == U' ')) {
      if (after_terminator) start = at;
      after_terminator = is_terminator(c.cp);
    }
    at += c.len;
  }
  // The end: past the next terminator and the spaces after it.
  after_terminator = false;
  for (uint64_t at = off; at < text.size();) {
    const unicode::Decoded c = decode_utf8(text, at);
    if (after_terminator) {
      if (c.cp != U' ') return {start, at};
    } else if (is_terminator(c.cp)) {
      after_terminator = true;
    }
    at += c.len;
  }
  return {start, text.size()};
}

}  // namespace brivel::doc
