#include "formats/markdown/markdown_writer.h"

namespace brivel::formats::markdown {

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '\x0C':
      case '\x0E':
        break;
      case '&': case '*': case '<': case '>': case '[': case '\\': case ']': case '_': case '`': case '|': case '~':
        out += '\\';
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace brivel::formats::markdown
