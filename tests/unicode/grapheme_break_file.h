#pragma once
// Reads the Unicode grapheme break test file that Debian's unicode-data
// package installs: one case per line, code points in hex between break (÷)
// and no-break (×) marks.

#include "unicode/unicode.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::test_files {

inline constexpr const char* GRAPHEME_BREAK_FILE = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

struct GraphemeBreakCase {
  int line = 0;
  std::string text;                 // UTF-8
  std::vector<char32_t> cps;        // the code points, in order
  std::vector<size_t> offsets;      // byte offset of each code point, then the text length
  std::vector<size_t> breaks;       // byte offsets marked ÷, ascending
};

/// Every case of a break test file in this format (the grapheme one by
/// default; the line-break test file has the same form), or none when it
/// cannot be read.
inline std::optional<std::vector<GraphemeBreakCase>> read_grapheme_break_file(const char* path = GRAPHEME_BREAK_FILE) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<GraphemeBreakCase> cases;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    GraphemeBreakCase c;
    c.line = number;
    for (std::string w; words >> w;) {
      if (w == "\xC3\xB7") {  // ÷
        c.breaks.push_back(c.text.size());
      } else if (w == "\xC3\x97") {  // ×
      } else {
        const char32_t cp = static_cast<char32_t>(std::strtoul(w.c_str(), nullptr, 16));
        c.cps.push_back(cp);
        c.offsets.push_back(c.text.size());
        unicode::append_utf8(c.text, cp);
      }
    }
    if (c.cps.empty()) continue;
    c.offsets.push_back(c.text.size());
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace brivel::test_files
