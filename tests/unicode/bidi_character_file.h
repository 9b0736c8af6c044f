#pragma once
// Reads the Unicode bidi character test file (a copy of the one unicode-data
// installs is committed beside the unicode tests): per line the code points,
// the paragraph direction, the resolved paragraph level, the resolved level
// of every character ("x" for characters the algorithm removes) and the
// visual order of the characters that are not removed.

#include "unicode/unicode.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::test_files {

struct BidiCharacterCase {
  int line = 0;
  std::string text;                  // UTF-8
  std::vector<size_t> offsets;       // byte offset of each character
  uint8_t para_level = 0;            // the resolved paragraph level
  std::vector<int> levels;           // per character; -1 for removed ones
  std::vector<size_t> order;         // character indexes, left to right
};

inline std::optional<std::vector<BidiCharacterCase>> read_bidi_character_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<BidiCharacterCase> cases;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string f; std::getline(parts, f, ';');) fields.push_back(f);
    if (fields.size() < 5) continue;
    BidiCharacterCase c;
    c.line = number;
    std::istringstream cps(fields[0]);
    for (std::string w; cps >> w;) {
      c.offsets.push_back(c.text.size());
      unicode::append_utf8(c.text, static_cast<char32_t>(std::strtoul(w.c_str(), nullptr, 16)));
    }
    c.para_level = static_cast<uint8_t>(std::atoi(fields[2].c_str()));
    std::istringstream levels(fields[3]);
    for (std::string w; levels >> w;) c.levels.push_back(w == "x" ? -1 : std::atoi(w.c_str()));
    std::istringstream order(fields[4]);
    for (std::string w; order >> w;) c.order.push_back(std::strtoul(w.c_str(), nullptr, 10));
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace brivel::test_files
