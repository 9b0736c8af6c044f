// The picture store: inline pictures behind their PICF header (inline
// shapes and bare bitmaps), their sizes, names and the caches that make one
// decoding per offset or blip, failures included, and the byte cap checked
// before anything is copied; and whole files whose picture characters
// become images.
#include "docbin/media.h"
#include "docbin/read.h"

#include "art_builder.h"
#include "support/log_capture.h"
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

namespace brivel::docbin::media {
namespace {

using namespace test;

// The records after a PICF header of mapping mode 100: an inline shape
// with these properties and one FBSE holding `blip`.
Bytes shape_after(const Bytes& blip, const std::vector<std::pair<uint16_t, uint32_t>>& props = {}) {
  return join({sp(75, 1025, 0xA00, fopt(props)), fbse(blip)});
}

TEST(DocbinMedia, InlinePictures) {
  struct Case {
    const char* what;
    Bytes picture;
    std::string name;
    float w, h;
    std::array<float, 4> crop;
  };
  const Bytes png = png_bytes();
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 2};
  Bytes at_12(12, 0);
  at_12.insert(at_12.end(), gif.begin(), gif.end());
  Bytes named = {3, 'a', 'b', 'c'};
  const Bytes shaped = shape_after(png_blip(png));
  named.insert(named.end(), shaped.begin(), shaped.end());
  const Case cases[] = {
      {"inline shape, 1 x 0.5 inch", picf(100, shaped), "image1.png", 72, 36, {0, 0, 0, 0}},
      {"dxaGoal 2880 with mx 500", picf(100, shaped, 2880, 720, 500, 0), "image1.png", 72, 36, {0, 0, 0, 0}},
      {"crop 0.25 + 0.25", picf(100, shape_after(png_blip(png), {{0x0102, 0x4000}, {0x0103, 0x4000}})),
       "image1.png", 36, 36, {0.25f, 0, 0.25f, 0}},
      {"mode 102 skips a name", picf(102, named), "image1.png", 72, 36, {0, 0, 0, 0}},
      {"mode 8 with a PNG", picf(8, png), "image1.png", 72, 36, {0, 0, 0, 0}},
      {"mode 8 with a GIF at 12", picf(8, at_12, 1440, 720, 2000, 200), "image1.gif", 144, 7.2f, {0, 0, 0, 0}},
      {"cbHeader 0 counts as 68", picf(8, png, 1440, 720, 1000, 1000, 0), "image1.png", 72, 36, {0, 0, 0, 0}},
      {"sizes held to 1..1584", picf(8, png, 32767, -20), "image1.png", 1584, 1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Pictures store;
    Bytes data(5, 0);
    data.insert(data.end(), c.picture.begin(), c.picture.end());
    auto got = store.get(data, 5);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(got->name, c.name) << c.what;
    EXPECT_FLOAT_EQ(got->w, c.w) << c.what;
    EXPECT_FLOAT_EQ(got->h, c.h) << c.what;
    EXPECT_EQ(got->crop, c.crop) << c.what;
    EXPECT_EQ(store.dropped, 0u) << c.what;
  }

  struct Bad {
    const char* what;
    Bytes picture;
  };
  Bytes wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0};
  Bytes huge = picf(8, png);
  put32(huge, 0, 0xFFFFFFFF);
  huge.resize(68);
  const Bad bad[] = {
      {"mode 8 with a WMF", picf(8, wmf)},
      {"short of 36 bytes", Bytes(35, 0)},
      {"lcb 2^32 - 1 and nothing behind the header", huge},
      {"inline shape without a blip store entry", picf(100, sp(75, 1025, 0))},
      {"mode 102 whose name runs to the end", picf(102, Bytes{200})},
  };
  for (const Bad& b : bad) {
    Pictures store;
    EXPECT_FALSE(store.get(b.picture, 0)) << b.what;
    EXPECT_EQ(store.dropped, 1u) << b.what;
  }
  Pictures store;
  EXPECT_FALSE(store.get(Bytes(100, 0), 90)) << "offset near the end";
  EXPECT_FALSE(store.get(Bytes(100, 0), 0xFFFFFFFF)) << "offset past the end";
}

TEST(DocbinMedia, NamesCachesAndCap) {
  const Bytes first = picf(8, png_bytes(1));
  const Bytes second = picf(100, shape_after(png_blip(png_bytes(2))));
  Bytes data = first;
  const uint32_t second_at = static_cast<uint32_t>(data.size());
  data.insert(data.end(), second.begin(), second.end());
  Pictures store;
  EXPECT_EQ(store.get(data, 0)->name, "image1.png");
  EXPECT_EQ(store.get(data, second_at)->name, "image2.png");
  EXPECT_EQ(store.get(data, 0)->name, "image1.png") << "one copy per offset";
  EXPECT_EQ(store.attempts, 2u);
  EXPECT_EQ(store.insert({1, 2}, "jpeg", false), "image3.jpeg");
  EXPECT_EQ(store.take().size(), 3u);

  // One bad offset named 10,000 times: one attempt, one picture lost.
  Pictures bad;
  for (int k = 0; k < 10'000; ++k) EXPECT_FALSE(bad.get(Bytes(40, 0), 0));
  EXPECT_EQ(bad.attempts, 1u);
  EXPECT_EQ(bad.dropped, 1u);

  // The cap: a picture larger than the room left is refused before it is
  // decoded or copied, and what was stored stays.
  Pictures capped(20);
  EXPECT_EQ(capped.get(data, 0)->name, "image1.png");
  EXPECT_EQ(capped.stored(), 16u);
  EXPECT_FALSE(capped.get(data, second_at));
  EXPECT_EQ(capped.stored(), 16u);
  EXPECT_EQ(capped.dropped, 1u);

  // Raw pictures are counted with their formats.
  Pictures raw;
  (void)raw.insert({1}, "pict", true);
  (void)raw.insert({1}, "pict", true);
  (void)raw.insert({1}, "bmp", true);
  EXPECT_EQ(raw.placeholders, 3u);
  EXPECT_EQ(raw.placeholder_exts, (std::vector<std::string>{"pict", "bmp"}));
}

TEST(DocbinMedia, LossesAreLoggedTenOfEachKind) {
  brivel::test::LogCapture capture;
  Pictures store;
  // Eleven unreadable offsets, then a placeholder: every loss is counted,
  // the log hears of the first ten of each kind.
  const Bytes junk(400, 0);
  for (uint32_t k = 0; k < 11; ++k) EXPECT_FALSE(store.get(junk, k * 36));
  (void)store.insert({1}, "pict", true);
  EXPECT_EQ(store.dropped, 11u);
  EXPECT_EQ(store.placeholders, 1u);
  const auto logged = capture.messages(log::Level::Warn, "brivel_docbin::media");
  ASSERT_EQ(logged.size(), 11u);
  EXPECT_EQ(logged[0], "docbin: picture at data offset 0 could not be read; left out");
  EXPECT_EQ(logged[9], "docbin: picture at data offset 324 could not be read; left out");
  EXPECT_EQ(logged[10], "docbin: image1.pict is kept as pict and shows as a placeholder");
}

TEST(DocbinMedia, BlipStorePictures) {
  const Bytes png = png_bytes();
  const Bytes entry = fbse(png_blip(png));
  const Bytes body(entry.begin() + 8, entry.end());
  const std::vector<std::span<const uint8_t>> bse = {body, std::span<const uint8_t>(body).first(10)};
  Pictures store;
  EXPECT_EQ(store.bse(1, bse, {}), "image1.png");
  EXPECT_EQ(store.bse(1, bse, {}), "image1.png");
  EXPECT_FALSE(store.bse(2, bse, {}));
  EXPECT_FALSE(store.bse(2, bse, {}));
  EXPECT_FALSE(store.bse(0, bse, {}));
  EXPECT_FALSE(store.bse(3, bse, {}));
  EXPECT_EQ(store.attempts, 2u);
  EXPECT_EQ(store.dropped, 1u);
  EXPECT_EQ(store.take().size(), 1u);
}

TEST(DocbinMedia, SniffAndExtensions) {
  struct Case {
    Bytes bytes;
    std::optional<size_t> at;
    const char* ext;
  };
  Bytes jpeg_at_32(32, 0);
  jpeg_at_32.insert(jpeg_at_32.end(), {0xFF, 0xD8, 0xFF});
  Bytes bm_at_22(22, 0);
  bm_at_22.insert(bm_at_22.end(), {'B', 'M'});
  Bytes at_9(9, 0);
  at_9.insert(at_9.end(), {'B', 'M'});
  const Case cases[] = {
      {png_bytes(), 0, "png"},
      {jpeg_at_32, 32, "jpeg"},
      {bm_at_22, 22, "bmp"},
      {at_9, std::nullopt, "bmp"},
      {Bytes{0x89, 'P', 'N'}, std::nullopt, "bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sniff(c.bytes), c.at);
    if (c.at) {
      EXPECT_EQ(ext_of(std::span<const uint8_t>(c.bytes).subspan(*c.at)), c.ext);
    }
  }
}

// A file of `text` whose characters run by run carry a Data-stream offset
// (sprmCPicLocation) or none: (characters, offset) pairs.
Bytes picture_file(const std::string& text, const std::vector<std::pair<uint32_t, std::optional<uint32_t>>>& runs,
                   const Bytes& data) {
  DocPlan plan{text};
  std::vector<uint32_t> fcs = {TEXT_AT};
  std::vector<Bytes> grpprls;
  for (const auto& [count, offset] : runs) {
    fcs.push_back(fcs.back() + count);
    Bytes g;
    if (offset) {
      add16(g, 0x6A03);
      add32(g, *offset);
    }
    grpprls.push_back(g);
  }
  plan.chpx = chpx_page(fcs, grpprls);
  Streams s = doc_streams(plan);
  s.data = data;
  return compound(s);
}

TEST(DocbinMedia, PictureCharactersBecomeImages) {
  const Bytes one = picf(100, shape_after(png_blip(png_bytes()), {}));
  Bytes data = one;
  // Two picture characters naming one offset share one picture; one at a
  // bad offset is left out and said so.
  ReadReport report;
  auto read = read_with(picture_file("a\x01\x01" "b\x01\r", {{1, std::nullopt}, {2, 0}, {1, std::nullopt}, {1, 7}, {1, std::nullopt}}, data),
                        ReadLimits{}, &report);
  ASSERT_TRUE(read) << read.error().to_string();
  const auto* p = std::get_if<doc::Paragraph>(&read->body[0]->value);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->objects.size(), 2u);
  for (const auto& object : p->objects) {
    const auto* image = std::get_if<doc::obj::Image>(&object.value);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->media, "image1.png");
    EXPECT_FLOAT_EQ(image->w, 72);
  }
  EXPECT_EQ(read->media.size(), 1u);
  EXPECT_EQ(report.dropped_pictures, 1u);
  EXPECT_EQ(report.picture_attempts, 2u);
  EXPECT_EQ(report.lines(), std::vector<std::string>{"1 picture could not be read and was left out"});

  // 10,000 picture characters at one bad offset: one attempt.
  ReadReport many;
  std::string text(10'000, '\x01');
  text += '\r';
  auto bad = read_with(picture_file(text, {{10'001, 3}}, Bytes(20, 0)), ReadLimits{}, &many);
  ASSERT_TRUE(bad);
  EXPECT_EQ(many.picture_attempts, 1u);
  EXPECT_EQ(many.dropped_pictures, 1u);

  ReadReport placeholders;
  placeholders.placeholder_pictures = 1;
  placeholders.placeholder_formats = {"pict"};
  placeholders.dropped_pictures = 3;
  EXPECT_EQ(placeholders.lines(),
            (std::vector<std::string>{"3 pictures could not be read and were left out",
                                      "1 picture is in a format Brivel can't draw (pict); it shows as a placeholder"}));
}

}  // namespace
}  // namespace brivel::docbin::media
