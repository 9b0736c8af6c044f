#pragma once
// A fresh folder for one test, removed with everything in it when the test
// ends, whether it passes or not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

namespace brivel::test {

class TempDir {
 public:
  /// Makes a new folder under the system's temporary folder, named from
  /// `prefix` and a unique suffix. A test that cannot get one fails.
  explicit TempDir(std::string_view prefix = "brivel-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
      return;
    }
    m_path = std::filesystem::canonical(pattern);
  }
  ~TempDir() {
    if (m_path.empty()) return;
    std::error_code ignored;
    // A test may have taken the write permission away to provoke a failure.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  /// The path of `name` inside the folder.
  std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

}  // namespace brivel::test
