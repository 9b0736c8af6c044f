#include "doc/text/link.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

#include <string>

namespace brivel::doc::link {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_scheme(std::string_view s) {
  if (s.empty() || !is_ascii_letter(s[0])) return false;
  for (char c : s.substr(1))
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

bool is_safe_href(std::string_view target) {
  // 1. Drop C0 controls, the space and DEL (all single bytes in UTF-8).
  std::string cleaned;
  cleaned.reserve(target.size());
  for (char c : target) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x21 && b != 0x7F) cleaned += c;
  }
  // 2, 3. A scheme before the first ":" decides.
  const size_t colon = cleaned.find(':');
  if (colon != std::string::npos && colon > 0) {
    const std::string_view candidate = std::string_view(cleaned).substr(0, colon);
    if (is_scheme(candidate)) {
      const std::string lower = ascii::to_lower(candidate);
      return lower == "http" || lower == "https" || lower == "mailto";
    }
  }
  // 4. A relative target: safe when not blank.
  return !unicode::trim(target).empty();
}

}  // namespace brivel::doc::link
