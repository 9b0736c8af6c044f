/*
 * Decodes percent escapes in one pass, so a decoded byte is never read again: "%2541" gives "%41".
 */
#include "formats/percent.h"

#include "base/ascii.h"

namespace brivel::formats::model {

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    // A "%" with fewer than two characters after it is copied as it stands.
    if (text[k] == '%' && k + 2 < text.size()) {
      const auto high = ascii::hex_value(text[k + 1]);
      const auto low = ascii::hex_value(text[k + 2]);
      if (high && low) {
        out += static_cast<char>(*high * 16 + *low);
        k += 2;
        continue;
      }
    }
    out += text[k];
  }
  return out;
}

}  // namespace brivel::formats::model
