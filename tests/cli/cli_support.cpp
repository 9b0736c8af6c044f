#include "cli_support.h"

#include "cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace brivel::cli::support {
namespace {

std::string slurp(std::FILE* f) {
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

}  // namespace

Result call(std::vector<std::string> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int code = run_main(args, Streams{out, err});
  Result r{code, slurp(out), slurp(err)};
  std::fclose(out);
  std::fclose(err);
  return r;
}

std::filesystem::path work_dir(std::string_view tag) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("brivel-cli-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::optional<std::string> python_docx(const std::string& script, const std::string& path) {
  if (std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string command = "/usr/bin/python3 -c '" + script + "' '" + path + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace brivel::cli::support
