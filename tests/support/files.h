#pragma once
// Reading files in tests: the fixtures of a test binary's data folder and
// the files a test has just written.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::test {

/// Where a file of the test binary's data folder lies.
inline std::string data_path(std::string_view name) { return std::string(BRIVEL_TEST_DATA) + "/" + std::string(name); }

/// A file's bytes as they are; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// A file's bytes as bytes; empty when it cannot be read.
inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  const std::string s = read_file(path);
  return {s.begin(), s.end()};
}

}  // namespace brivel::test
