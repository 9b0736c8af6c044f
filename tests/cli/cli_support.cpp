/*
 * Runs the command line inside the test process, with temporary files standing in for its two
 * streams, and turns what it produced into values a test can compare. Page rendering builds on
 * that: it runs `render` into a scratch folder, decodes the PNG into memory and answers questions
 * about pixels in page points.
 */
#include "cli_support.h"

#include "cli.h"

#include "support/files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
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

// Must be called while a test is running, since current_test_info() is null otherwise. The process
// id keeps test programs running in parallel apart.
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
  // The shell gets both texts in single quotes, so neither may contain one; double quotes in the
  // script are fine.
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

const uint8_t* RenderedPage::at(float x, float y) const {
  // Needs an image with at least one pixel. At scale 2 and width 1224, x = 612 gives 1224, which
  // the clamp brings back to the last column, 1223.
  const auto px = static_cast<uint32_t>(std::clamp(x * scale, 0.0f, float(w - 1)));
  const auto py = static_cast<uint32_t>(std::clamp(y * scale, 0.0f, float(h - 1)));
  return &rgba[(size_t{py} * w + px) * 4];
}

bool RenderedPage::ink(float x, float y) const {
  const uint8_t* p = at(x, y);
  // The darkest channel decides, so saturated colours count too: pure red has a minimum of 0.
  // Alpha is ignored.
  return std::min({p[0], p[1], p[2]}) < 160;
}

size_t RenderedPage::ink_in(float x0, float y0, float x1, float y1) const {
  size_t n = 0;
  // A step of 1 / scale moves one pixel: at scale 2, ten points give twenty samples. Samples
  // outside the page are clamped to its edge and counted there.
  for (float y = y0; y < y1; y += 1 / scale)
    for (float x = x0; x < x1; x += 1 / scale) n += ink(x, y) ? 1 : 0;
  return n;
}

size_t RenderedPage::marks_in(float x0, float y0, float x1, float y1) const {
  size_t n = 0;
  for (float y = y0; y < y1; y += 1 / scale)
    for (float x = x0; x < x1; x += 1 / scale) {
      const uint8_t* p = at(x, y);
      // The higher limit catches faint marks: a grey of 200 counts here but is not ink.
      n += std::min({p[0], p[1], p[2]}) < 245 ? 1 : 0;
    }
  return n;
}

RenderedPage render_page(const std::string& input, int page_number, float scale, const std::string& expected_err) {
  const std::filesystem::path dir = work_dir("render");
  const std::string out = (dir / "page.png").string();
  const std::string scale_text = std::to_string(scale);
  const Result r = call({"render", input, out, "--page", std::to_string(page_number), "--scale", scale_text});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, expected_err);
  RenderedPage image;
  image.scale = scale;
  const std::string bytes = ::brivel::test::read_file(out);
  // The folder can go already, because the PNG is decoded from the bytes in memory.
  std::filesystem::remove_all(dir);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return image;
  png.format = PNG_FORMAT_RGBA;
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  // A failed decode drops the pixels already allocated; width and height are set only after
  // success.
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) return RenderedPage{{}, 0, 0, scale};
  image.w = png.width;
  image.h = png.height;
  return image;
}

}  // namespace brivel::cli::support
