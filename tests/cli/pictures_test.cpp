// Pictures through the program: a JSON document whose pictures lie beside
// it, rendered to PNG and probed pixel by pixel.

#include "cli_support.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

namespace brivel::cli {
namespace {

using support::call;
using support::Result;

// Runs `render` and `convert` on one JSON document and judges the files they write. The first test
// decodes the PNG into RGBA bytes and compares single pixels with the colours expected there. The
// second converts to PDF, checks the warning on stderr, then lets poppler's `pdfimages` list the
// images inside. Each test writes to its own temporary folder.
const std::string kPictures = std::string(BRIVEL_TEST_DATA) + "/../../render/data/pictures.json";

// On failure the result is empty and `w` and `h` keep the caller's values, so the caller starts
// them at 0 and asserts the width before it indexes any pixel.
std::vector<uint8_t> rgba_of(const std::string& png_path, uint32_t& w, uint32_t& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png_path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  // The format must be set before this: PNG_IMAGE_SIZE reads it, and RGBA gives four bytes per
  // pixel.
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
  w = image.width;
  h = image.height;
  return out;
}

TEST(CliPictures, RenderedWithTheirPixels) {
  test::TempDir dir("brivel-cli-pictures");
  const std::string out = (dir / "p.png").string();
  const Result r = call({"render", kPictures, out, "--scale", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> px = rgba_of(out, w, h);
  ASSERT_EQ(w, 612u);
  const auto at = [&](uint32_t x, uint32_t y) {
    // At width 612, pixel (152, 100) starts at byte (100 * 612 + 152) * 4 = 245408.
    const uint8_t* p = px.data() + (size_t{y} * w + x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The tolerance holds for each channel alone: with 40, {220, 30, 30} still passes for pure red,
  // but {210, 0, 0} is 45 off and fails.
  const auto near = [](std::array<int, 3> got, std::array<int, 3> want, int tolerance) {
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(got[k] - want[k]) > tolerance) return false;
    return true;
  };
  struct Probe {
    const char* what;
    uint32_t x, y;
    std::array<int, 3> colour;
    int tolerance;
  } probes[] = {
      {"the photo's red top half", 152, 100, {255, 0, 0}, 40},
      {"the photo's blue bottom half", 152, 170, {0, 0, 255}, 40},
      {"the logo's green disk", 460, 260, {0x20, 0xA0, 0x40}, 4},
      {"the page through the logo's clear corner", 402, 202, {255, 255, 255}, 4},
      {"the cropped logo's right half", 120, 560, {0x20, 0xA0, 0x40}, 4},
      {"the grey box of bytes that are no picture", 450, 585, {0xD0, 0xD0, 0xD0}, 0},
  };
  for (const Probe& p : probes) EXPECT_TRUE(near(at(p.x, p.y), p.colour, p.tolerance)) << p.what;
}

// The same document as PDF: the JPEG kept as it is, the PNG with its alpha
// as a soft mask, and the unreadable picture named on stderr.
TEST(CliPictures, ConvertedToPdfWithAJpegAndASoftMask) {
  test::TempDir dir("brivel-cli-pictures-pdf");
  const std::string out = (dir / "p.pdf").string();
  const Result r = call({"convert", kPictures, out});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: PDF: picture `junk.png` could not be decoded"), std::string::npos) << r.err;
  // The exit code and the warning are already checked here, so only the image list depends on
  // poppler.
  if (std::system("command -v pdfimages >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfimages (poppler-utils) missing";
  const std::string list = (dir / "list.txt").string();
  ASSERT_EQ(std::system(("pdfimages -list '" + out + "' > '" + list + "' 2>&1").c_str()), 0);
  const std::string text = ::brivel::test::read_file(list);
  EXPECT_NE(text.find(" jpeg "), std::string::npos) << text;
  EXPECT_NE(text.find(" smask "), std::string::npos) << text;
}

}  // namespace
}  // namespace brivel::cli
