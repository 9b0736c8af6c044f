#pragma once
// What the command-line tests share: running the program's entry point with
// captured output, a scratch folder per test, and python-docx as an
// independent reader of saved files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::cli::support {

/// The exit code and both streams of one run of the program.
struct Result {
  int code;
  std::string out;
  std::string err;
};

/// Runs the program's entry point with `args` (without the program name).
Result call(std::vector<std::string> args);

/// A fresh folder for the running test, named by `tag`, the process and the
/// test; the caller removes it.
std::filesystem::path work_dir(std::string_view tag);

/// The lines of `text`, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

/// The output of a python-docx script run over `path` (given as its first
/// argument); nothing when python-docx (Debian's /usr/bin/python3 with
/// python3-docx) is missing or the script fails.
std::optional<std::string> python_docx(const std::string& script, const std::string& path);

}  // namespace brivel::cli::support
