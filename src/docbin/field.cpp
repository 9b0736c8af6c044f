/*
 * Splits the instruction text of a field into words and finds the link target among them. White
 * space is tested one scalar at a time through `decode_at`, so spaces outside ASCII are seen
 * whole. `hyperlink_target` cuts off the keyword, splits the rest with `words_of` and strips
 * quotes with `unquote`; the pieces are views into the caller's text until the answer is copied
 * into a string.
 */
#include "docbin/field.h"

#include "unicode/unicode.h"

namespace brivel::docbin::field {
namespace {

// The scalar starting at `at` of valid UTF-8 and its length.
std::pair<char32_t, size_t> decode_at(std::string_view s, size_t at) {
  const auto b = static_cast<uint8_t>(s[at]);
  if (b < 0x80) return {b, 1};
  const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  // A sequence cut off by the end of the text uses up the bytes that are left, so a caller's loop
  // ends exactly at the size.
  if (at + len > s.size()) return {0xFFFD, s.size() - at};
  // The mask drops the length bits of the lead byte: for E3 80 80 it is 0x0F, leaving 3, and two
  // shifts by 6 give U+3000.
  char32_t c = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<uint8_t>(s[at + k]) & 0x3F);
  return {c, len};
}

// The words of `text` between runs of white space.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  size_t word = std::string_view::npos;
  while (at < text.size()) {
    const auto [c, len] = decode_at(text, at);
    if (unicode::is_white_space(c)) {
      if (word != std::string_view::npos) words.push_back(text.substr(word, at - word));
      word = std::string_view::npos;
    } else if (word == std::string_view::npos) {
      word = at;
    }
    at += len;
  }
  if (word != std::string_view::npos) words.push_back(text.substr(word));
  return words;
}

std::string_view unquote(std::string_view word) {
  while (!word.empty() && word.front() == '"') word.remove_prefix(1);
  while (!word.empty() && word.back() == '"') word.remove_suffix(1);
  return word;
}

}  // namespace

std::string_view trim(std::string_view text) {
  size_t from = 0;
  while (from < text.size()) {
    const auto [c, len] = decode_at(text, from);
    if (!unicode::is_white_space(c)) break;
    from += len;
  }
  size_t to = text.size();
  while (to > from) {
    // Steps back over continuation bytes to the lead byte, since decoding has to start there.
    size_t start = to - 1;
    while (start > from && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    if (!unicode::is_white_space(decode_at(text, start).first)) break;
    to = start;
  }
  return text.substr(from, to - from);
}

std::optional<std::string> hyperlink_target(std::string_view instruction) {
  if (instruction.size() < 10) return std::nullopt;
  const std::string_view head = instruction.substr(0, 9);
  if (head != "HYPERLINK" && head != "hyperlink") return std::nullopt;
  std::string_view args = instruction.substr(9);
  if (args.front() == ' ') {
    args.remove_prefix(1);
    if (args.empty()) return std::nullopt;
  }
  const std::vector<std::string_view> words = words_of(args);
  std::optional<std::string_view> location;
  std::optional<std::string_view> address;
  for (size_t k = 0; k < words.size(); ++k) {
    const std::string_view w = words[k];
    if (w == "\\l") {
      // The switch uses up the next word as its value; a trailing \l leaves the location empty,
      // and the address is used.
      location = k + 1 < words.size() ? unquote(words[++k]) : std::string_view();
    } else if (w == "\\o" || w == "\\m" || w == "\\n" || w == "\\t") {
      ++k;
    } else if (!address) {
      address = unquote(w);
    }
  }
  // The location wins over the address: HYPERLINK "a.htm" \l "top" gives "#top".
  if (location && !location->empty()) return "#" + std::string(*location);
  return std::string(address.value_or(std::string_view()));
}

}  // namespace brivel::docbin::field
