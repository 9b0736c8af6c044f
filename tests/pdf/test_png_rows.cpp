// PNG pictures without transparency kept as their compressed rows: the
// reader's unfiltering (qpdf's, and pdftoppm's drawing) gives back the rows
// the PNG was made from; streams compressed piece by piece are the bytes of
// one compression.

#include "pdf_support.h"

#include "pdf/exporter.h"
#include "pdf/objects.h"
#include "pdf/writer.h"

#include "doc/document/document.h"
#include "image/image.h"
#include "layout/display/draw.h"

#include "support/picture_bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

namespace brivel::pdf {
namespace {

using brivel::test::PngSpec;

std::vector<uint8_t> rows_of(uint32_t width, uint32_t height, int channels, int depth) {
  const size_t stride = (size_t{width} * channels * depth + 7) / 8;
  std::vector<uint8_t> rows(stride * height);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 7 + (i / stride) * 13) ^ (i >> 3));
  return rows;
}

TEST(PdfPngRows, UnfilteredByTheReaderToTheSameSamples) {
  struct Case {
    const char* name;
    PngSpec spec;
    const char* colour_space;  // name, or "" for an indexed space
    int colours;
  };
  const auto spec = [](uint32_t w, uint32_t h, int depth, int type, int channels, uint32_t idat = 8192) {
    PngSpec s{.width = w, .height = h, .depth = depth, .colour_type = type};
    s.rows = rows_of(w, h, channels, depth);
    s.idat_size = idat;
    if (type == 3) s.palette = std::vector<uint8_t>(3 << depth, 0x40);
    return s;
  };
  const Case cases[] = {
      {"rgb 8-bit in many chunks", spec(41, 29, 8, 2, 3, 100), "/DeviceRGB", 3},
      {"grey 1-bit", spec(21, 7, 1, 0, 1), "/DeviceGray", 1},
      {"grey 8-bit", spec(16, 16, 8, 0, 1), "/DeviceGray", 1},
      {"palette 4-bit", spec(11, 6, 4, 3, 1), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto png = image::png_data(brivel::test::png_spec_bytes(c.spec));
    ASSERT_TRUE(png);
    Writer w;
    w.begin_page(100, 100);
    const auto ref = w.add_png(*png);
    ASSERT_TRUE(ref);
    w.surface().draw_image(*ref, {0, 0, 10, 10});
    const auto bytes = w.finish();
    ASSERT_TRUE(bytes);
    auto pdf = test::read_pdf(*bytes);
    auto image = pdf->getObjectByID(static_cast<int>(ref->object), 0);
    auto dict = image.getDict();
    EXPECT_EQ(dict.getKey("/BitsPerComponent").getIntValue(), c.spec.depth);
    auto parms = dict.getKey("/DecodeParms");
    EXPECT_EQ(parms.getKey("/Predictor").getIntValue(), 15);
    EXPECT_EQ(parms.getKey("/Colors").getIntValue(), c.colours);
    EXPECT_EQ(parms.getKey("/Columns").getIntValue(), c.spec.width);
    if (*c.colour_space) {
      EXPECT_EQ(dict.getKey("/ColorSpace").getName(), c.colour_space);
    } else {
      auto space = dict.getKey("/ColorSpace");
      ASSERT_TRUE(space.isArray());
      EXPECT_EQ(space.getArrayItem(0).getName(), "/Indexed");
      EXPECT_EQ(space.getArrayItem(2).getIntValue(), 15);
      EXPECT_EQ(space.getArrayItem(3).getStringValue(), std::string(48, '\x40'));
    }
    // The PNG's own compressed bytes, unfiltered by the reader to the rows.
    auto raw = image.getRawStreamData();
    EXPECT_EQ(std::vector<uint8_t>(raw->getBuffer(), raw->getBuffer() + raw->getSize()), png->zlib);
    const std::string samples = test::stream_text(image);
    EXPECT_EQ(std::vector<uint8_t>(samples.begin(), samples.end()), c.spec.rows);
  }
}

TEST(PdfPngRows, ExportKeepsOpaquePngRowsAndMasksTransparentOnes) {
  // Left half red, right half blue, opaque; and a PNG with alpha.
  brivel::test::Pixels two = brivel::test::Pixels::filled(8, 8, 0xFF0000FF);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 4; x < 8; ++x) two.set(x, y, 0x0000FFFF);
  doc::Document doc;
  doc.media["opaque.png"] = std::make_shared<const std::vector<uint8_t>>(brivel::test::png_bytes(two, false));
  doc.media["alpha.png"] = std::make_shared<const std::vector<uint8_t>>(test::make_png(4, 4, 0, 255, 0, 128));
  Writer w;
  Exporter ex(doc, w);
  Surface& s = w.begin_page(200, 200);
  namespace d = layout::display;
  ex.draw(s, d::Draw{d::draw::Picture{"opaque.png", {0, 0, 100, 100}, {}, 1}});
  ex.draw(s, d::Draw{d::draw::Picture{"alpha.png", {100, 100, 50, 50}, {}, 1}});
  const auto bytes = w.finish();
  ASSERT_TRUE(bytes);
  auto pdf = test::read_pdf(*bytes);
  auto xobjects = test::page(*pdf, 0).getKey("/Resources").getKey("/XObject");
  int kept = 0, masked = 0;
  for (const std::string& key : xobjects.getKeys()) {
    auto dict = xobjects.getKey(key).getDict();
    kept += dict.hasKey("/DecodeParms") && !dict.hasKey("/SMask");
    masked += dict.hasKey("/SMask") && !dict.hasKey("/DecodeParms");
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(masked, 1);
  if (!test::have_program("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string path = test::save_sample("png-rows.pdf", *bytes);
  const auto probes = test::render_probes(path, {{25, 50}, {75, 50}});
  ASSERT_TRUE(probes);
  EXPECT_EQ((*probes)[0], (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ((*probes)[1], (std::array<uint8_t, 3>{0, 0, 255}));
}

// A picture shown in grey is embedded greyed: never as the PNG's own
// coloured rows nor as a colour JPEG's own bytes, whatever its format; the
// same picture shown in colour keeps its own form beside it.
TEST(PdfPngRows, PicturesShownInGreyAreEmbeddedGreyed) {
  // Left half red, right half blue: luma 76 and 29.
  brivel::test::Pixels two = brivel::test::Pixels::filled(8, 8, 0xFF0000FF);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 4; x < 8; ++x) two.set(x, y, 0x0000FFFF);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool masked;  // keeps its transparency as a soft mask
  };
  const Case cases[] = {
      {"opaque PNG", brivel::test::png_bytes(two, false), false},
      {"PNG with alpha", test::make_png(8, 8, 255, 0, 0, 128), true},
      {"colour JPEG", test::make_jpeg(8, 8, false, 255, 0, 0), false},
  };
  namespace d = layout::display;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document doc;
    doc.media["pic"] = std::make_shared<const std::vector<uint8_t>>(c.bytes);
    Writer w;
    Exporter ex(doc, w);
    Surface& s = w.begin_page(200, 200);
    d::draw::Picture grey{"pic", {0, 0, 100, 100}, {}, 1};
    grey.grayscale = true;
    ex.draw(s, d::Draw{grey});
    ex.draw(s, d::Draw{d::draw::Picture{"pic", {100, 100, 50, 50}, {}, 1}});
    // Drawn in grey again: the one grey image is reused.
    ex.draw(s, d::Draw{grey});
    const auto bytes = w.finish();
    ASSERT_TRUE(bytes);
    auto pdf = test::read_pdf(*bytes);
    auto xobjects = test::page(*pdf, 0).getKey("/Resources").getKey("/XObject");
    int greyed = 0, coloured = 0;
    for (const std::string& key : xobjects.getKeys()) {
      auto image = xobjects.getKey(key);
      auto dict = image.getDict();
      if (dict.getKey("/Filter").isName() && dict.getKey("/Filter").getName() == "/DCTDecode") {
        ++coloured;
        continue;
      }
      const std::string samples = test::stream_text(image);
      ASSERT_EQ(dict.getKey("/ColorSpace").getName(), "/DeviceRGB") << key;
      ASSERT_EQ(samples.size(), 8u * 8u * 3u) << key;
      bool all_grey = true;
      for (size_t i = 0; i + 2 < samples.size(); i += 3)
        all_grey = all_grey && samples[i] == samples[i + 1] && samples[i + 1] == samples[i + 2];
      if (!all_grey) {
        ++coloured;
        continue;
      }
      ++greyed;
      EXPECT_FALSE(dict.hasKey("/DecodeParms")) << "the PNG's own rows";
      EXPECT_EQ(dict.hasKey("/SMask"), c.masked);
      // Red shows as its luma; in the two-colour PNG the blue half too.
      EXPECT_NEAR(uint8_t(samples[0]), 76, 2);
      if (c.name == std::string("opaque PNG")) {
        EXPECT_EQ(uint8_t(samples[3 * 3]), 76);
        EXPECT_EQ(uint8_t(samples[3 * 4]), 29);
      }
    }
    EXPECT_EQ(greyed, 1);
    EXPECT_EQ(coloured, 1);
  }
}

TEST(PdfDeflater, PiecesGiveTheBytesOfOneCompression) {
  std::string data;
  for (size_t i = 0; i < 300000; ++i) data += static_cast<char>((i * i >> 7) % 251 + (i % 4096 < 2000 ? 0 : 3));
  for (const size_t piece : {size_t{1} << 20, size_t{4096}, size_t{777}}) {
    Deflater z;
    for (size_t at = 0; at < data.size(); at += piece) z.add(std::string_view(data).substr(at, piece));
    EXPECT_EQ(z.finish(), deflate(data)) << piece;
  }
  Deflater empty;
  EXPECT_EQ(empty.finish(), deflate(""));
}

// The one compressor reused from stream to stream keeps nothing of the
// stream before: each result is what a fresh one-shot compression gives.
TEST(PdfDeflater, StreamsInTurnCompressAsIfAlone) {
  const auto one_shot = [](std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(size);
    return out;
  };
  std::string big;
  for (size_t i = 0; i < 200000; ++i) big += static_cast<char>((i * 31 >> 5) % 97);
  const std::string text = "BT /F1 12 Tf 72 720 Td [<0041><0042>] TJ ET\n";
  // A stream cut off in the middle of a repeat of the one before, an empty
  // one between, and the same stream twice.
  for (const std::string& data : {big, text, std::string(), big.substr(1000, 5000), text, big}) {
    const std::string packed = deflate(data);
    EXPECT_EQ(packed, one_shot(data)) << data.size();
    uLongf size = static_cast<uLongf>(data.size());
    std::string back(std::max<size_t>(size, 1), '\0');
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(back.substr(0, size), data);
  }
}

// The check that ends the stream is summed in steps of sixteen bytes and
// reduced every 5552 bytes: lengths on either side of both, and bytes of
// the highest value (the largest sums), give what zlib gives.
TEST(PdfDeflater, ChecksOfEveryLengthAndByteAreZlibs) {
  struct Case {
    size_t length;
    char fill;
  };
  const Case cases[] = {{0, 0},       {1, '\xFF'},    {15, '\xFF'},    {16, '\xFF'},   {17, 'a'},
                        {31, '\x80'}, {5551, '\xFF'}, {5552, '\xFF'},  {5553, '\xFF'}, {5568, '\xFF'},
                        {16661, 0},   {70000, '\xFF'}, {123457, '\x01'}};
  for (const Case& c : cases) {
    // Mostly the fill byte, with a varying byte every seventh place so
    // that a sum taken in the wrong order or weight shows.
    std::string data(c.length, c.fill);
    for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>(i * 37 + 11);
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string want(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(want.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    want.resize(size);
    EXPECT_EQ(deflate(data), want) << c.length;
    // From an offset that no longer sits on sixteen bytes.
    if (c.length > 3) {
      const std::string_view shifted = std::string_view(data).substr(3);
      Deflater z;
      z.add(shifted);
      EXPECT_EQ(deflate(shifted), z.finish()) << c.length;
    }
  }
}

}  // namespace
}  // namespace brivel::pdf
