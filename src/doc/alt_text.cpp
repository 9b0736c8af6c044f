/*
 * Copies the text up to the offset char_offset gives for ALT_TEXT_MAX_CHARS.
 */
#include "doc/alt_text.h"

#include "unicode/unicode.h"

namespace brivel::doc::para {

std::string cap_alt(std::string_view text) {
  return std::string(text.substr(0, unicode::char_offset(text, ALT_TEXT_MAX_CHARS)));
}

}  // namespace brivel::doc::para
