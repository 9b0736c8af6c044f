#pragma once
// Reading the files kept in the tests' data directory.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace brivel::doc::test_support {

/// Where a file of the data directory lies.
inline std::string data_path(std::string_view name) { return std::string(BRIVEL_TEST_DATA) + "/" + std::string(name); }

/// A file's bytes as they are; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// A data file as the writers would give it: the files end with a line
/// break, the writers add none, so one final line break is taken off.
inline std::string read_data_text(std::string_view name) {
  std::string text = read_file(data_path(name));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace brivel::doc::test_support
