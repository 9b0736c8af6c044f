#pragma once
// What the command-line tests share: running the program's entry point with
// captured output, a scratch folder per test, and python-docx as an
// independent reader of saved files.

#include <cstddef>
#include <cstdint>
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

/// A page that `render` drew, read back from its PNG as RGBA, addressed in
/// page points.
struct RenderedPage {
  std::vector<uint8_t> rgba;
  uint32_t w = 0;
  uint32_t h = 0;
  /// Pixels per point.
  float scale = 1;

  /// The pixel at page point (x, y), clamped to the image.
  const uint8_t* at(float x, float y) const;
  /// Ink: any channel well below the white paper.
  bool ink(float x, float y) const;
  /// Inked pixels in the page rectangle [x0, x1) × [y0, y1).
  size_t ink_in(float x0, float y0, float x1, float y1) const;
  /// Pixels not quite white in that rectangle.
  size_t marks_in(float x0, float y0, float x1, float y1) const;
};

/// Runs `render` of page `page_number` (from 1) of `input` at `scale` and
/// reads the PNG back; an empty image when the PNG cannot be read. The run
/// is expected to succeed with `expected_err` on stderr (nothing by default).
RenderedPage render_page(const std::string& input, int page_number, float scale, const std::string& expected_err = "");

}  // namespace brivel::cli::support
