// The picture commands through Session::run: size and crop, the pixel
// edits on every format and layout (read back through the decoder), their
// limits, reset and change.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/graphics/graphic.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd/objects/objects.h"
#include "engine/io/file_access.h"
#include "image/pixels.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::real_session;
using brivel::test::PngSpec;
using brivel::test::claimed_png;

// Puts the bytes into the document's media map directly, with no command and no check of the
// content. A name already in the map is replaced. This is how tests get broken or unreadable
// pictures in front of the commands.
void store(Session& s, const std::string& name, std::vector<uint8_t> bytes) {
  s.doc.media[name] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// Builds an object that only names its media. Unless store() adds bytes under that name, the
// picture edits answer "picture data missing", and some tests use it that way on purpose.
doc::InlineObject picture_object(const std::string& media, float w, float h) {
  doc::obj::Image image;
  image.media = media;
  image.w = w;
  image.h = h;
  return image;
}

// A session whose one paragraph holds the object at offset 1, selected.
Session holding(doc::InlineObject object) {
  // The object takes up three text offsets, 1 to 4, so the selection below covers exactly the
  // object. A second object can then go in at offset 4, as the reset tests do.
  auto s = real_session({"ab"});
  MUST(s.doc.insert_object(doc::Pos::body(0, 1), std::move(object), doc::CharProps{}));
  cmd_test::select(s, 0, 1, 0, 4);
  return s;
}

// The default display box is 100 by 50 whatever the pixel size of the bytes. The size tests count
// on its ratio of 2 to 1, and the pixel tests check that the width of 100 survives an edit.
Session with_picture(std::vector<uint8_t> bytes, float w = 100, float h = 50) {
  auto s = holding(picture_object("pic.png", w, h));
  store(s, "pic.png", std::move(bytes));
  return s;
}

// Returns a copy of the selected object, so something must be selected, or the dereference has
// nothing to point at. Call it again after each command, because an earlier copy does not follow
// the document.
doc::InlineObject current(const Session& s) { return cmd::objects::selected(s)->second; }
// The reference points into the argument. Used on current(s) directly, it lasts only to the end of
// that statement, so tests that need it longer first keep the object in a local.
const doc::obj::Image& image_of(const doc::InlineObject& o) { return std::get<doc::obj::Image>(o.value); }
// Returns the name by value, which copies it out before the temporary object from current() is
// gone.
std::string media_of(const Session& s) { return image_of(current(s)).media; }

// Reads the picture back from the stored bytes, so a check covers both the edit and its encoding.
// Bytes that can't be decoded fail the test here and give an empty raster. A name missing from the
// media map throws at at().
image::Raster pixels_of(const Session& s) {
  auto p = image::decode_pixels(*s.doc.media.at(media_of(s)));
  EXPECT_TRUE(p) << p.error().message;
  return p ? *p : image::Raster{};
}

// Converts to 8-bit RGBA first, so one expected value of four bytes serves grey, palette and
// 16-bit pictures alike. The offset is (y * width + x) * 4: pixel (10, 10) of a 420 wide picture
// starts at 4210 * 4 = 16840. Coordinates are not checked, so they must lie inside the picture.
std::vector<uint8_t> rgba_at(const image::Raster& p, uint32_t x, uint32_t y) {
  const image::Raster rgba = image::to_rgba8(p);
  const auto at = rgba.p8.begin() + static_cast<ptrdiff_t>((size_t{y} * rgba.width + x) * 4);
  return {at, at + 4};
}

// The colour is written 0xRRGGBBAA, so 0xFF alone means opaque black and not white.
std::vector<uint8_t> png_filled(uint32_t w, uint32_t h, uint32_t rgba) {
  return brivel::test::png_bytes(brivel::test::Pixels::filled(w, h, rgba));
}

// A grey PNG of one bit a pixel: large sizes in little space.
std::vector<uint8_t> grey_bits(uint32_t w, uint32_t h) {
  PngSpec spec{.width = w, .height = h, .depth = 1, .colour_type = 0};
  // Rows are padded to whole bytes: 10,000 pixels take 1250 bytes, so 8000 rows need 10 MB for 80
  // million pixels. 0xAA is 10101010 in bits, so pixels alternate 1, 0 from the left, which
  // PixelLimits uses to tell an inverted picture from an untouched one.
  spec.rows.assign(size_t{(w + 7) / 8} * h, 0xAA);
  spec.all_filters = false;
  spec.idat_size = 1 << 20;
  return brivel::test::png_spec_bytes(spec);
}

// ---- size and crop ----------------------------------------------------------

TEST(PictureSize, NewSizeFromTheParameters) {
  struct Case {
    const char* params;
    float w, h;
  };
  // All cases start from 100 by 50. With the ratio locked, which is the default, width 200 gives
  // height 50 * 200 / 100 = 100. A side given outright wins over the scale: width 200 with scale
  // 50, unlocked, gives 200 by 25. Values of the wrong type are ignored. The limits 1 and 4000
  // apply to each side after the ratio, so width 10000 asks for 10000 by 5000 and ends as 4000 by
  // 4000.
  const Case cases[] = {
      {R"({"width": 200})", 200, 100},
      {R"({"width": 200, "lockAspect": false})", 200, 50},
      {R"({"width": 200, "scale": 50, "lockAspect": false})", 200, 25},
      {R"({"width": 200, "lockAspect": "no"})", 200, 100},
      {R"({"height": 100})", 200, 100},
      {R"({"height": 100, "lockAspect": false, "scale": 200})", 200, 100},
      {R"({"width": 30, "height": 40})", 30, 40},
      {R"({"scale": 150})", 150, 75},
      {R"({"scale": 0})", 1, 1},
      {R"({"width": 10000})", 4000, 4000},
      {R"({"width": "200"})", 100, 50},
      {R"({})", 100, 50},
      {R"({"width": -5})", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    auto s = with_picture(png_filled(2, 1, 0xFF0000FF));
    // A successful command answers with JSON that begins with the object, so a find at position 0
    // is the test for success. ASSERT stops before the sizes of a failed edit are read.
    ASSERT_EQ(outcome(s, "picture.size", c.params).find("{\"object\""), 0U);
    // The object stays in a local because the reference taken from it below is read several times.
    const doc::InlineObject object = current(s);
    const auto& image = image_of(object);
    EXPECT_EQ(image.w, c.w);
    EXPECT_EQ(image.h, c.h);
    EXPECT_EQ(image.media, "pic.png") << "no pixel is touched";
  }
}

TEST(PictureSize, ZeroWidthCanvasesGroupsAndCharts) {
  // A width of 0 has no ratio to keep, and dividing by it would give no usable height. The height
  // then stays at 50, or at 25 when a scale of 50 is also given.
  auto zero = with_picture(png_filled(1, 1, 0xFF), 0, 50);
  outcome(zero, "picture.size", R"({"width": 50})");
  EXPECT_EQ(image_of(current(zero)).h, 50);
  auto scaled = with_picture(png_filled(1, 1, 0xFF), 0, 50);
  outcome(scaled, "picture.size", R"({"width": 60, "scale": 50})");
  EXPECT_EQ(image_of(current(scaled)).h, 25) << "the scaled height";

  // A canvas and a plain group differ in their inner box, ch_w by ch_h. On a canvas it follows the
  // new size, while a group keeps 100 by 60, so its children are shown smaller in the new outer
  // box.
  for (bool canvas : {true, false}) {
    doc::obj::Group g;
    g.w = g.ch_w = 100;
    g.h = g.ch_h = 60;
    if (canvas) g.canvas = doc::CanvasStyle{};
    auto s = holding(g);
    outcome(s, "picture.size", R"({"width": 50, "height": 20})");
    const doc::InlineObject object = current(s);
    const auto& after = std::get<doc::obj::Group>(object.value);
    EXPECT_EQ(after.w, 50);
    EXPECT_EQ(after.h, 20);
    EXPECT_EQ(after.ch_w, canvas ? 50 : 100);
    EXPECT_EQ(after.ch_h, canvas ? 20 : 60);
  }

  // A chart is a graphic object with a chart set in it. Scaling by 50 takes both sides from 100 by
  // 80 to 50 by 40.
  doc::Graphic graphic;
  graphic.chart = Arc<doc::ChartSpec>(doc::ChartSpec{});
  doc::obj::Graphic chart;
  chart.w = 100;
  chart.h = 80;
  chart.graphic = Arc<doc::Graphic>(std::move(graphic));
  auto s = holding(chart);
  outcome(s, "picture.size", R"({"scale": 50})");
  const doc::InlineObject object = current(s);
  const auto& resized = std::get<doc::obj::Graphic>(object.value);
  EXPECT_EQ(resized.w, 50);
  EXPECT_EQ(resized.h, 40);

  // With nothing selected the command is refused as not available. The wording says picture or
  // shape, since sizing also works on objects that are not pictures, unlike cropping.
  auto none = real_session({"ab"});
  EXPECT_EQ(outcome(none, "picture.size"), "not available: picture.size: select a picture or shape first");
}

TEST(PictureCrop, ReplacesTheWholeCrop) {
  // The crop array runs left, top, right, bottom. Each call sets all four, so sides left out go
  // back to 0: the second call drops the earlier top and right. Values are limited per side, which
  // turns left 0.6 into 0.45 and bottom -1 into 0.
  auto s = with_picture(png_filled(1, 1, 0xFF));
  outcome(s, "picture.crop", R"({"top": 0.2, "right": 0.1})");
  EXPECT_EQ(image_of(current(s)).crop, (std::array<float, 4>{0, 0.2F, 0.1F, 0}));
  outcome(s, "picture.crop", R"({"left": 0.6, "bottom": -1})");
  EXPECT_EQ(image_of(current(s)).crop, (std::array<float, 4>{0.45F, 0, 0, 0}));
  outcome(s, "picture.crop", "{}");
  EXPECT_EQ(image_of(current(s)).crop, (std::array<float, 4>{0, 0, 0, 0}));

  // Cropping needs a picture, so a shape is refused even though it is selected and can be sized.
  doc::obj::Shape shape;
  shape.w = 5;
  auto with_shape = holding(shape);
  EXPECT_EQ(outcome(with_shape, "picture.crop", R"({"left": 0.2})"),
            "not available: picture.crop: select a picture first");
}

// ---- the pipeline on every format ---------------------------------------------

TEST(PicturePipeline, EveryFormatAndLayoutEdits) {
  // White suits a check across formats: it comes through the lossy JPEG path unchanged, and sepia
  // turns it into 255, 255, 238, a colour that shows the edit ran.
  const brivel::test::Pixels white = brivel::test::Pixels::filled(4, 2, 0xFFFFFFFF);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // The alpha expected after the edit. Formats without alpha read as 255. The grey+alpha case
    // stores 128, and the 16-bit one stores 0x8000, which is 128 when reduced to 8 bits.
    uint8_t alpha;
  };
  const Case cases[] = {
      {"png rgba", brivel::test::png_bytes(white), 255},
      {"png rgb", brivel::test::png_bytes(white, false), 255},
      {"png grey", brivel::test::png_spec_bytes({.width = 2, .depth = 8, .colour_type = 0, .rows = {255, 255}}), 255},
      {"png grey+alpha", brivel::test::png_spec_bytes({.depth = 8, .colour_type = 4, .rows = {255, 128}}), 128},
      {"png palette",
       brivel::test::png_spec_bytes({.depth = 2, .colour_type = 3, .palette = {255, 255, 255}, .rows = {0}}), 255},
      {"png 16-bit rgb", brivel::test::png_spec_bytes({.depth = 16, .colour_type = 2, .rows = std::vector<uint8_t>(6, 0xFF)}),
       255},
      {"png 16-bit rgba",
       brivel::test::png_spec_bytes({.depth = 16, .colour_type = 6, .rows = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0}}),
       128},
      {"jpeg", brivel::test::jpeg_bytes(white), 255},
      {"jpeg grey", brivel::test::jpeg_grey_bytes(8, 8, std::vector<uint8_t>(64, 255)), 255},
      {"gif", brivel::test::gif_bytes(white), 255},
      {"webp", brivel::test::webp_bytes(white), 255},
      {"tiff", brivel::test::tiff_bytes(white), 255},
      {"bmp", brivel::test::bmp_bytes(white, 24), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = with_picture(c.bytes);
    const std::string result = outcome(s, "picture.color", R"({"mode": "sepia"})");
    // Whatever format went in, the edited picture is stored as a new PNG beside the old one. Its
    // name is part of the answer, so the text is searched for it.
    ASSERT_NE(result.find("\"media\":\"image2.png\""), std::string::npos) << result;
    EXPECT_EQ(rgba_at(pixels_of(s), 0, 0), (std::vector<uint8_t>{255, 255, 238, c.alpha}));
    // The session records which picture an edited one came from. picture.reset depends on this
    // record.
    EXPECT_EQ(s.picture_sources.at("image2.png"), "pic.png");
    EXPECT_EQ(image_of(current(s)).w, 100) << "the display size stays";
  }
}

TEST(PicturePipeline, SixteenBitsStaySixteen) {
  // Each entry is a command and its parameters joined by a bar, split again below. The size of 32
  // for compress is below the picture's 40 pixels of width, so the picture is really resampled and
  // not merely stored again.
  for (const char* command : {R"(picture.effects|{"effect": "blur"})", R"(picture.effects|{"effect": "invert"})",
                              R"(picture.compress|{"maxPixels": 32})", R"(picture.effects|{"effect": "sharpen"})",
                              R"(picture.effects|{"effect": "pixelate"})"}) {
    SCOPED_TRACE(command);
    const std::string text(command);
    const size_t bar = text.find('|');
    PngSpec spec{.width = 40, .height = 30, .depth = 16, .colour_type = 4};
    // Each pixel is four bytes: grey high byte, grey low byte, then two bytes of full alpha. The
    // high byte wraps at 256, so pixel 40 gets 280 - 256 = 24. The changing grey gives blur and
    // sharpen something to work on.
    for (uint32_t i = 0; i < 40 * 30; ++i) spec.rows.insert(spec.rows.end(), {uint8_t(i * 7), 0x21, 0xFF, 0xFF});
    auto s = with_picture(brivel::test::png_spec_bytes(spec));
    outcome(s, text.substr(0, bar), text.substr(bar + 1));
    const image::Raster p = pixels_of(s);
    EXPECT_EQ(p.depth, 16);
    EXPECT_EQ(p.layout, image::Layout::GreyAlpha);
  }
  // The exact samples show that the low byte takes part. 0x1234 is 4660, so its inverse is 60875.
  // Going through 8 bits would lose the 0x34 and give another number.
  PngSpec spec{.width = 1, .height = 1, .depth = 16, .colour_type = 2, .rows = {0x12, 0x34, 0, 0, 0xFF, 0xFF}};
  auto s = with_picture(brivel::test::png_spec_bytes(spec));
  outcome(s, "picture.effects", R"({"effect": "invert"})");
  EXPECT_EQ(pixels_of(s).p16, (std::vector<uint16_t>{65535 - 0x1234, 65535, 0}));
}

TEST(PicturePipeline, ToneAndColourThroughTheCommands) {
  struct Case {
    const char* command;
    const char* params;
    uint32_t in;  // 0xRRGGBBAA
    std::vector<uint8_t> out;
  };
  // Brightness 50 adds 127, so 100 becomes 227. Colour without a mode means greyscale: 0.299 * 200
  // + 0.587 * 30 + 0.114 * 40 = 81.97, cut to 81. Unknown names such as "Sepia" or "swirl" leave
  // the pixels alone but still succeed. Transparency defaults to half, and 250 percent acts as
  // fully clear. Alpha changes only through picture.transparency.
  const Case cases[] = {
      {"picture.corrections", R"({"brightness": 50})", 0x646464FF, {227, 227, 227, 255}},
      {"picture.corrections", R"({"brightness": 250})", 0x010203C8, {255, 255, 255, 200}},
      {"picture.corrections", R"({"contrast": -100})", 0x00FF5AC8, {127, 127, 127, 200}},
      {"picture.corrections", R"({})", 0x123456FF, {0x12, 0x34, 0x56, 255}},
      {"picture.color", R"({})", 0xC81E28FF, {81, 81, 81, 255}},
      {"picture.color", R"({"mode": "Sepia"})", 0xC81E28FF, {200, 30, 40, 255}},
      {"picture.color", R"({"mode": "saturation"})", 0xC81E28FF, {200, 30, 40, 255}},
      {"picture.color", R"({"mode": "saturation", "saturation": 0})", 0xC81E28FF, {81, 81, 81, 255}},
      {"picture.color", R"({"mode": "blackAndWhite"})", 0x7F7F7FFF, {0, 0, 0, 255}},
      {"picture.color", R"({"mode": "blackAndWhite"})", 0x7F7F80FF, {255, 255, 255, 255}},
      {"picture.iconColor", R"({"color": "#00ff00"})", 0x12345640, {0, 255, 0, 0x40}},
      {"picture.transparency", R"({})", 0x102030FF, {0x10, 0x20, 0x30, 127}},
      {"picture.transparency", R"({"percent": 250})", 0x102030FF, {0x10, 0x20, 0x30, 0}},
      {"picture.effects", R"({"effect": "posterize"})", 0xC8643FFF, {255, 85, 0, 255}},
      {"picture.effects", R"({"effect": "invert"})", 0xC8643F10, {55, 155, 192, 0x10}},
      {"picture.effects", R"({"effect": "swirl"})", 0xC8643F10, {200, 100, 63, 0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.command, c.params));
    auto s = with_picture(png_filled(3, 3, c.in));
    // The answer is kept so that a refused command prints its message instead of failing later on
    // the pixels.
    const std::string result = outcome(s, c.command, c.params);
    ASSERT_EQ(result.find("{\"object\""), 0U) << result;
    EXPECT_EQ(rgba_at(pixels_of(s), 1, 1), c.out);
  }
  // Edits build on each other: twice half as opaque leaves a quarter.
  auto twice = with_picture(png_filled(2, 2, 0xFFFFFFFF));
  outcome(twice, "picture.transparency");
  outcome(twice, "picture.transparency");
  // Each step cuts the fraction off: 255 becomes 127 and then 63. Had the second edit started
  // again from the unedited picture, the alpha would still be 127.
  EXPECT_EQ(rgba_at(pixels_of(twice), 0, 0)[3], 63);
  // A JPEG stored again as PNG without a changed pixel.
  const brivel::test::Pixels photo = brivel::test::Pixels::filled(8, 8, 0x3C64C8FF);
  auto jpeg = with_picture(brivel::test::jpeg_bytes(photo));
  // The expected pixels come from decoding the JPEG, not from the colour that was encoded, since
  // JPEG may shift it slightly.
  const image::Raster before = *image::decode_pixels(brivel::test::jpeg_bytes(photo));
  outcome(jpeg, "picture.corrections");
  EXPECT_EQ(media_of(jpeg), "image2.png");
  EXPECT_EQ(pixels_of(jpeg).p8, before.p8);
}

TEST(PicturePipeline, IconColourIsCheckedBeforeThePicture) {
  // The object names a picture with no stored bytes, so the message shows which check runs first.
  // A bad colour must be reported before the missing data is noticed.
  auto s = holding(picture_object("gone.png", 10, 10));
  // 65280 is the number 0x00FF00, yet it is refused because the colour has to be text.
  for (const char* bad : {R"({})", R"({"color": "green"})", R"({"color": 65280})"})
    EXPECT_EQ(outcome(s, "picture.iconColor", bad), "bad parameters: `color` (RRGGBB) is required") << bad;
  // A valid colour passes the parameter check, so the missing data is now what stops the edit. The
  // leading # is optional, as the tone test passes it and this one does not.
  EXPECT_EQ(outcome(s, "picture.iconColor", R"({"color": "00FF00"})"), "picture data missing");
}

TEST(PicturePipeline, StylesAndBorders) {
  struct Case {
    const char* command;
    const char* params;
    uint32_t w, h;
    // Pixel positions as (x, y) with the RGBA value expected there. An empty list checks only the
    // size.
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>>> probes;
  };
  const std::vector<uint8_t> red = {200, 30, 40, 255}, white = {255, 255, 255, 255};
  // Frames enlarge the picture by their band on each side, so a band of 10 turns 400 by 300 into
  // 420 by 320. The thick frame is 25 wide: pixels 0 to 4 dark, 5 to 24 white. For borders, an
  // unreadable colour becomes black, a missing or negative width becomes 4, 0 becomes 1, 1000
  // becomes 200, and 2.9 is cut to 2. The soft edge fades over 0.08 * 300 = 24 pixels, so the
  // outermost has alpha 0.5 / 24 * 255, cut to 5.
  const Case cases[] = {
      {"picture.style", "{}", 420, 320, {{{9, 9}, white}, {{10, 10}, red}, {{410, 310}, white}}},
      {"picture.style", R"({"style": "thickFrame"})", 450, 350,
       {{{4, 4}, {40, 40, 40, 255}}, {{5, 5}, white}, {{24, 24}, white}, {{25, 25}, red}}},
      {"picture.style", R"({"style": "shadow"})", 420, 320, {{{0, 0}, red}}},
      {"picture.style", R"({"style": "rounded"})", 400, 300, {{{0, 0}, {200, 30, 40, 0}}, {{200, 150}, red}}},
      {"picture.style", R"({"style": "softEdge"})", 400, 300, {{{0, 150}, {200, 30, 40, 5}}, {{200, 150}, red}}},
      {"picture.border", R"({"color": "FF0000", "width": 10})", 420, 320,
       {{{9, 9}, {255, 0, 0, 255}}, {{10, 10}, red}}},
      {"picture.border", R"({"color": "red"})", 408, 308, {{{3, 3}, {0, 0, 0, 255}}, {{4, 4}, red}}},
      {"picture.border", R"({"width": 0})", 402, 302, {{{0, 0}, {0, 0, 0, 255}}, {{1, 1}, red}}},
      {"picture.border", R"({"width": 1000})", 800, 700, {{{199, 199}, {0, 0, 0, 255}}, {{200, 200}, red}}},
      {"picture.border", R"({"width": -3})", 408, 308, {}},
      {"picture.border", R"({"width": 2.9})", 404, 304, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.command, c.params));
    // The picture has twice as many pixels as its display box has units on each side, so a command
    // that wrote the pixel size into the object would show up in the last check.
    auto s = with_picture(png_filled(400, 300, 0xC81E28FF), 200, 150);
    outcome(s, c.command, c.params);
    const image::Raster p = pixels_of(s);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    for (const auto& [at, rgba] : c.probes) EXPECT_EQ(rgba_at(p, at.first, at.second), rgba) << at.first << "," << at.second;
    EXPECT_EQ(image_of(current(s)).w, 200) << "shown in the same box";
  }
}

TEST(PicturePipeline, RemoveBackgroundKeepsEnclosedAreas) {
  brivel::test::Pixels ring = brivel::test::Pixels::filled(9, 9, 0xFFFFFFFF);
  // Draws the four sides of a closed black square from (2, 2) to (6, 6). Both the outside and the
  // middle stay white, and only the ring separates them.
  for (uint32_t i = 2; i <= 6; ++i) {
    ring.set(i, 2, 0x000000FF);
    ring.set(i, 6, 0x000000FF);
    ring.set(2, i, 0x000000FF);
    ring.set(6, i, 0x000000FF);
  }
  // A pixel 5 below white in each colour, on the top border. The default tolerance accepts it as
  // background and a tolerance of 0 does not.
  ring.set(5, 0, 0xFAFAFAFF);
  for (const auto& [params, near_white_alpha] : {std::pair{"{}", 0}, std::pair{R"({"tolerance": 0})", 255}}) {
    SCOPED_TRACE(params);
    auto s = with_picture(brivel::test::png_bytes(ring));
    outcome(s, "picture.removeBackground", params);
    const image::Raster p = pixels_of(s);
    EXPECT_EQ(rgba_at(p, 0, 0), (std::vector<uint8_t>{255, 255, 255, 0}));
    EXPECT_EQ(rgba_at(p, 5, 0)[3], near_white_alpha);
    // The centre has the background colour but no path to the border, so it stays opaque. A
    // removal by colour alone would clear it.
    EXPECT_EQ(rgba_at(p, 4, 4)[3], 255);
    EXPECT_EQ(rgba_at(p, 2, 2), (std::vector<uint8_t>{0, 0, 0, 255}));
  }
}

TEST(PicturePipeline, CompressFitsTheBox) {
  struct Case {
    const char* params;
    uint32_t w, h, fw, fh;
  };
  // The longer side is brought down to maxPixels and the other follows the ratio: 4000 by 1000
  // becomes 1600 by 400. Smaller pictures are not enlarged. A limit of 10 is raised to 32, while a
  // negative one or one given as text falls back to 1600. 99.9 is cut to 99, where a height of 10
  // * 99 / 1000 = 0.99 still leaves one row.
  const Case cases[] = {
      {"{}", 4000, 1000, 1600, 400},
      {"{}", 1000, 800, 1000, 800},
      {R"({"maxPixels": 10})", 100, 50, 32, 16},
      {R"({"maxPixels": -5})", 4000, 1000, 1600, 400},
      {R"({"maxPixels": 99999})", 4000, 1000, 4000, 1000},
      {R"({"maxPixels": 99.9})", 1000, 10, 99, 1},
      {R"({"maxPixels": "50"})", 2000, 10, 1600, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} on {}×{}", c.params, c.w, c.h));
    auto s = with_picture(png_filled(c.w, c.h, 0x3C64C8FF));
    outcome(s, "picture.compress", c.params);
    EXPECT_EQ(media_of(s), "image2.png") << "stored again as PNG in any case";
    const image::Raster p = pixels_of(s);
    EXPECT_EQ(p.width, c.fw);
    EXPECT_EQ(p.height, c.fh);
    // Averaging equal pixels must give the same colour back, so a flat picture also checks that
    // resampling neither darkens nor shifts it.
    EXPECT_EQ(rgba_at(p, c.fw / 2, c.fh / 2), (std::vector<uint8_t>{0x3C, 0x64, 0xC8, 255}));
  }
}

TEST(PicturePipeline, Failures) {
  auto missing = holding(picture_object("gone.png", 10, 10));
  EXPECT_EQ(outcome(missing, "picture.effects"), "picture data missing");
  // These bytes belong to no picture format. rfind with position 0 tests for a prefix, as the rest
  // of the message is the decoder's own reason.
  auto garbage = with_picture({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  EXPECT_EQ(outcome(garbage, "picture.effects").rfind("can't decode the picture: ", 0), 0U);
  // This one is recognised as a PNG by its header and fails only later, so the message also names
  // the format.
  auto broken = with_picture(claimed_png(10, 10));
  EXPECT_EQ(outcome(broken, "picture.effects").rfind("can't decode the picture: png: ", 0), 0U);
  auto none = real_session({"ab"});
  EXPECT_EQ(outcome(none, "picture.color"), "not available: picture.color: select a picture first");
  // A failed edit leaves the document as it was.
  EXPECT_EQ(garbage.doc.media.size(), 1U);
  EXPECT_EQ(media_of(garbage), "pic.png");
}

TEST(PicturePipeline, PixelLimits) {
  // A header that claims 10^10 pixels is refused before anything is decoded.
  auto claimed = with_picture(claimed_png(100000, 100000));
  EXPECT_EQ(outcome(claimed, "picture.effects", R"({"effect": "invert"})"), "picture is too large to edit");

  // 10,000 by 8001 is 80,010,000 pixels, one row above the limit of 80 million. The next picture
  // has exactly 80 million and is accepted, so the limit itself is allowed.
  auto over = with_picture(grey_bits(10000, 8001));
  EXPECT_EQ(outcome(over, "picture.effects", R"({"effect": "invert"})"), "picture is too large to edit");

  auto at_limit = with_picture(grey_bits(10000, 8000));
  // The framed canvas (10,400 × 8,400) would pass the limit.
  EXPECT_EQ(outcome(at_limit, "picture.border", R"({"width": 200})"), "picture is too large to edit");
  // The refused border must leave the object on its first picture, since the invert below starts
  // from it.
  EXPECT_EQ(media_of(at_limit), "pic.png");
  ASSERT_NE(outcome(at_limit, "picture.effects", R"({"effect": "invert"})").find("image2.png"), std::string::npos);
  const image::Raster p = pixels_of(at_limit);
  EXPECT_EQ(p.width, 10000U);
  EXPECT_EQ(p.height, 8000U);
  // One-bit grey is decoded to one byte a pixel, so p8[0] and p8[1] are the first two pixels. They
  // were 1 and 0, that is white and black, and are swapped by the invert.
  EXPECT_EQ(p.layout, image::Layout::Grey);
  EXPECT_EQ(p.p8[0], 0) << "1 inverted";
  EXPECT_EQ(p.p8[1], 255);
}

// ---- reset and change -----------------------------------------------------------

TEST(PictureReset, ReturnsToTheUneditedPicture) {
  auto s = with_picture(brivel::test::jpeg_bytes(brivel::test::Pixels::filled(4, 4, 0x808080FF)));
  // Gives the stored bytes a new name: first a second entry for the same bytes, then the old one
  // is erased. Until the object is edited below, it names an entry that is gone, so no picture
  // command may run in between.
  s.doc.media["image1.jpeg"] = s.doc.media.at("pic.png");
  s.doc.media.erase("pic.png");
  MUST(cmd::objects::edit_obj(s, doc::Pos::body(0, 1), [](doc::InlineObject& o) {
    std::get<doc::obj::Image>(o.value).media = "image1.jpeg";
  }));
  outcome(s, "picture.color");
  const std::string first = media_of(s);
  outcome(s, "picture.transparency");
  const std::string second = media_of(s);
  EXPECT_NE(first, second);
  EXPECT_EQ(s.picture_sources.at(first), "image1.jpeg");
  // The second edit is recorded against the unedited picture, not against the first edit's result.
  // One reset therefore goes all the way back, however many edits were made.
  EXPECT_EQ(s.picture_sources.at(second), "image1.jpeg");
  outcome(s, "picture.crop", R"({"left": 0.2})");
  outcome(s, "picture.reset");
  EXPECT_EQ(media_of(s), "image1.jpeg");
  EXPECT_EQ(image_of(current(s)).crop, (std::array<float, 4>{0, 0, 0, 0}));
  // Undo of the reset, then of the crop, brings back the second edit's name.
  outcome(s, "edit.undo");
  outcome(s, "edit.undo");
  EXPECT_EQ(media_of(s), second);
}

TEST(PictureReset, AnUndoneNameGivenToAnotherPicture) {
  // Two pictures; the first's edit is undone and its name freed, the
  // second's edit gets that name: its reset gives back its own picture.
  auto s = real_session({"ab"});
  MUST(s.doc.insert_object(doc::Pos::body(0, 1), picture_object("a.png", 10, 10), doc::CharProps{}));
  // The first object fills offsets 1 to 4, so the second goes in at 4 and is later selected with 4
  // to 7.
  MUST(s.doc.insert_object(doc::Pos::body(0, 4), picture_object("b.png", 10, 10), doc::CharProps{}));
  store(s, "a.png", png_filled(2, 2, 0xFF0000FF));
  store(s, "b.png", png_filled(2, 2, 0x0000FFFF));
  cmd_test::select(s, 0, 1, 0, 4);
  outcome(s, "picture.effects", R"({"effect": "invert"})");
  const std::string edited = media_of(s);
  outcome(s, "edit.undo");
  EXPECT_EQ(media_of(s), "a.png");
  // Undo takes the edited bytes out of the media map too, which is what frees the name for the
  // next edit.
  EXPECT_FALSE(s.doc.media.contains(edited));
  cmd_test::select(s, 0, 4, 0, 7);
  outcome(s, "picture.effects", R"({"effect": "invert"})");
  EXPECT_EQ(media_of(s), edited) << "the freed name is given again";
  // The name was first recorded as coming from a.png. The second edit has to replace that record,
  // or the reset would put the first picture into the second object.
  outcome(s, "picture.reset");
  EXPECT_EQ(media_of(s), "b.png");

  // A record whose picture is not stored keeps the current one.
  s.picture_sources[media_of(s)] = "vanished.png";
  outcome(s, "picture.reset");
  EXPECT_EQ(media_of(s), "b.png");
}

TEST(PictureChange, StoresOtherBytes) {
  const std::vector<uint8_t> jpeg = brivel::test::jpeg_bytes(brivel::test::Pixels::filled(3, 2, 0x102030FF));
  const std::string b64 = cmd::insert::base64_encode(jpeg);
  auto s = with_picture(png_filled(2, 2, 0xFF));
  outcome(s, "picture.crop", R"({"top": 0.1})");
  // Data and path are given together and the path does not exist, so success shows that data is
  // used first. The doubled braces are how fmt writes a single one.
  const std::string result = outcome(s, "picture.change", fmt::format(R"({{"data": "{}", "path": "/nowhere"}})", b64));
  ASSERT_EQ(result.find("{\"object\""), 0U) << result;
  // The extension comes from the kind of bytes given, not from the old name, which ended in .png.
  EXPECT_EQ(media_of(s), "image2.jpeg");
  EXPECT_EQ(*s.doc.media.at("image2.jpeg"), jpeg) << "stored unchanged";
  // The new picture is 3 by 2 pixels but keeps the box and the crop of the old one.
  EXPECT_EQ(image_of(current(s)).w, 100);
  EXPECT_EQ(image_of(current(s)).crop[1], 0.1F);
  outcome(s, "picture.reset");
  // Changing a picture leaves no source record for the new name, so the reset has nothing to go
  // back to and only clears the crop.
  EXPECT_EQ(media_of(s), "image2.jpeg") << "a changed picture has no unedited one";
  EXPECT_EQ(image_of(current(s)).crop[1], 0);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* ext;
  };
  const brivel::test::Pixels px = brivel::test::Pixels::filled(2, 2, 0x102030FF);
  const Case kinds[] = {
      {"tiff", brivel::test::tiff_bytes(px), "tiff"}, {"gif", brivel::test::gif_bytes(px), "gif"},
      {"webp", brivel::test::webp_bytes(px), "webp"}, {"bmp", brivel::test::bmp_bytes(px), "bmp"},
      {"png", brivel::test::png_bytes(px), "png"},
  };
  for (const Case& c : kinds) {
    // A fresh session for each kind keeps the number in the name at 2, so only the extension
    // differs.
    auto k = with_picture(png_filled(2, 2, 0xFF));
    outcome(k, "picture.change", fmt::format(R"({{"data": "{}"}})", cmd::insert::base64_encode(c.bytes)));
    EXPECT_EQ(media_of(k), fmt::format("image2.{}", c.ext)) << c.name;
  }
}

TEST(PictureChange, RefusalsAndFiles) {
  brivel::test::TempDir dir("brivel-picture-change");
  const std::vector<uint8_t> png = png_filled(3, 3, 0x00FF00FF);
  {
    // The inner block closes the stream before the command reads the file. Without it, bytes could
    // still sit in the buffer.
    std::ofstream out(dir / "new.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  { std::ofstream(dir / "text.txt") << "not a picture"; }
  // Opening a pipe that nobody writes to can block for good, so this case also shows that the
  // file's type is checked before any reading.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const auto path = [&](const char* name) { return (dir / name).string(); };

  auto s = with_picture(png_filled(2, 2, 0xFF));
  EXPECT_EQ(outcome(s, "picture.change", R"({"data": "!!"})"), "bad parameters: bad base64");
  EXPECT_EQ(outcome(s, "picture.change", R"({"path": 5})"), "bad parameters: `path` or `data` required");
  // This text passes the base64 step, unlike "!!", so the refusal comes from looking at the
  // decoded bytes.
  EXPECT_EQ(outcome(s, "picture.change", R"({"data": "bm90IGEgcGljdHVyZQ=="})"), "not a supported image");
  EXPECT_EQ(outcome(s, "picture.change", fmt::format(R"({{"path": "{}"}})", path("text.txt"))),
            "not a supported image");
  for (const char* refused : {"", "pipe"}) {
    // The empty name stands for the folder itself. It takes the folder's path directly, because
    // joining an empty name would add a slash and the message is compared in full.
    const std::string p = refused[0] ? path(refused) : dir.path().string();
    EXPECT_EQ(outcome(s, "picture.change", fmt::format(R"({{"path": "{}"}})", p)), p + ": not a regular file");
  }
  const std::string absent = path("absent.png");
  // Only the path and the colon are compared, as the text after them is the reason why the file
  // could not be opened.
  EXPECT_EQ(outcome(s, "picture.change", fmt::format(R"({{"path": "{}"}})", absent)).rfind(absent + ": ", 0), 0U);
  EXPECT_EQ(media_of(s), "pic.png");

  outcome(s, "picture.change", fmt::format(R"({{"path": "{}"}})", path("new.png")));
  // The number is still 2, so none of the refused attempts above stored a picture or used up a
  // name.
  EXPECT_EQ(media_of(s), "image2.png");
  EXPECT_EQ(*s.doc.media.at("image2.png"), png);

  // Confined to a folder (as the MCP server is), a path out of it is refused.
  brivel::test::TempDir other("brivel-picture-outside");
  {
    // The outside file is a valid picture, so the refusal can only be due to where it lies.
    std::ofstream out(other / "out.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto confined = with_picture(png_filled(2, 2, 0xFF));
  confined.files = io::FileAccess::beneath(dir.path(), "the test folder");
  const std::string outside = (other / "out.png").string();
  EXPECT_EQ(outcome(confined, "picture.change", fmt::format(R"({{"path": "{}"}})", outside)).find("{\"object\""),
            std::string::npos);
  EXPECT_EQ(media_of(confined), "pic.png");
  // A relative path is looked up from the folder the session is confined to, not from the
  // directory the test runs in.
  outcome(confined, "picture.change", R"({"path": "new.png"})");
  EXPECT_EQ(media_of(confined), "image2.png") << "a path inside the folder";
}

}  // namespace
}  // namespace brivel::engine
