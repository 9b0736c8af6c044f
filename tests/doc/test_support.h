#pragma once
// Reading the files kept in the tests' data directory.

#include "support/files.h"

#include <string>
#include <string_view>

namespace brivel::doc::test_support {

using ::brivel::test::data_path;
using ::brivel::test::read_file;

/// A data file as the writers would give it: the files end with a line
/// break, the writers add none, so one final line break is taken off.
inline std::string read_data_text(std::string_view name) {
  std::string text = read_file(data_path(name));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace brivel::doc::test_support
