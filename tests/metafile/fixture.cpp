/*
 * Turns annotated text tables into the byte vectors that the metafile tests feed to the parsers. A
 * table's text is read whole, cut into lines and then into tokens, and each token appends bytes to
 * one output vector. A token starting with @ loads another table through the same route, so tables
 * can be nested but must not include each other in a circle.
 */
#include "metafile/fixture.h"

#include "support/files.h"


#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <sstream>
#include <string>

// The tables live beside the metafile tests; other test binaries that
// use them name that folder.
#ifndef BRIVEL_METAFILE_DATA
#define BRIVEL_METAFILE_DATA BRIVEL_TEST_DATA
#endif

namespace brivel::metafile::test {

namespace {

void put(std::vector<uint8_t>& out, uint64_t v, int n) {
  // Low byte first: 0x1234 with n = 2 gives 34 12. Negative values arrive as two's complement, so
  // -2 as i16 gives fe ff.
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void assemble_into(std::vector<uint8_t>& out, std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
      if (token[0] == '@') {
        const auto more = fixture(token.substr(1));
        out.insert(out.end(), more.begin(), more.end());
        continue;
      }
      const size_t colon = token.find(':');
      if (colon == std::string::npos) {
        out.push_back(uint8_t(std::stoul(token, nullptr, 16)));
        continue;
      }
      const std::string kind = token.substr(0, colon), value = token.substr(colon + 1);
      if (kind == "f32") {
        put(out, std::bit_cast<uint32_t>(std::stof(value)), 4);
        continue;
      }
      // Base 0 accepts decimal, 0x hex and, after a leading 0, octal, so u8:010 is 8.
      const long long v = std::stoll(value, nullptr, 0);
      if (kind == "zeros") out.insert(out.end(), size_t(v), 0);
      else if (kind == "u8") put(out, uint64_t(v), 1);
      else if (kind == "u16" || kind == "i16") put(out, uint64_t(v), 2);
      else if (kind == "u32" || kind == "i32") put(out, uint64_t(v), 4);
      else ADD_FAILURE() << "unknown token " << token;
    }
  }
}

}  // namespace

std::vector<uint8_t> assemble(std::string_view text) {
  std::vector<uint8_t> out;
  assemble_into(out, text);
  return out;
}

std::vector<uint8_t> fixture(std::string_view name) {
  const std::string text = brivel::test::read_file(std::string(BRIVEL_METAFILE_DATA) + "/" + std::string(name));
  if (text.empty()) ADD_FAILURE() << "no fixture " << name;
  return assemble(text);
}

}  // namespace brivel::metafile::test
