// Chart texts measured, wrapped and clipped without fonts: a character is
// 0.55 × the size wide, whatever it is, so every caller agrees on widths.

#include "docx/read/chart/chart.h"

#include "unicode/unicode.h"

#include <cmath>

namespace brivel::docx::read::chart {

namespace {

constexpr float CHAR_WIDTH = 0.55f;
constexpr size_t MAX_LINES = 3;

// Counts decoded characters, not bytes, so a two-byte letter counts once.
size_t char_count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += unicode::decode_utf8(s, i).len) ++n;
  return n;
}

}  // namespace

// Four characters at size 10 measure 4 × 10 × 0.55 = 22.
float text_w(std::string_view text, float size) {
  return static_cast<float>(char_count(text)) * size * CHAR_WIDTH;
}

// Steps over whole characters, so the cut never splits a UTF-8 sequence; a shorter text comes back
// whole.
std::string first_chars(std::string_view text, size_t max) {
  size_t i = 0;
  for (size_t n = 0; n < max && i < text.size(); ++n) i += unicode::decode_utf8(text, i).len;
  return std::string(text.substr(0, i));
}

// Fills each line with as many words as fit, joined by single spaces whatever white space stood
// between them. A word wider than `width` is not broken but gets a line to itself.
std::vector<std::string> wrap(std::string_view text, float width, float size) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    auto d = unicode::decode_utf8(text, i);
    if (unicode::is_white_space(d.cp)) {
      i += d.len;
      continue;
    }
    const size_t start = i;
    while (i < text.size()) {
      d = unicode::decode_utf8(text, i);
      if (unicode::is_white_space(d.cp)) break;
      i += d.len;
    }
    const std::string_view word = text.substr(start, i - start);
    if (line.empty()) {
      line = word;
      continue;
    }
    std::string candidate = line + ' ' + std::string(word);
    if (text_w(candidate, size) <= width) {
      line = std::move(candidate);
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
    // Lines past the third are dropped anyway: stop measuring them.
    if (lines.size() >= MAX_LINES) return lines;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  // Text that is empty or all white space still gives one empty line, so the result always has a
  // first line.
  if (lines.empty()) lines.emplace_back();
  if (lines.size() > MAX_LINES) lines.resize(MAX_LINES);
  return lines;
}

// The ellipsis takes one of the places that fit: at size 10 and width 30, floor(30 / 5.5) = 5, so
// "Quarterly" becomes four letters and the ellipsis. With no room at all, a text that is not empty
// becomes the ellipsis alone.
std::string clip_text(std::string_view text, float width, float size) {
  const float room_f = std::floor(width / (size * CHAR_WIDTH));
  size_t room = 0;
  // Turning a float too large for size_t into one is undefined, so such a width counts as
  // unlimited room.
  if (room_f >= 1.8e19f)
    room = SIZE_MAX;
  else if (room_f > 0)  // false for NaN too
    room = static_cast<size_t>(room_f);
  if (char_count(text) <= room) return std::string(text);
  std::string out = room > 0 ? first_chars(text, room - 1) : std::string();
  out += "\u2026";
  return out;
}

}  // namespace brivel::docx::read::chart
