// Pictures and icons through Session::run: sizes, the picture store's
// names, Base64 and files with their limits, the host's dialogs, icons by
// id, colour and size, and the icon list.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd/positions.h"
#include "engine/io/file_access.h"
#include "image/image.h"
#include "render/icon_lib.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// Runs insert.picture and insert.icon on in-memory sessions and compares the compact JSON or error
// text that comes back, then looks into the session for what the command left there. Test images
// are made in code, wrapped as Base64 parameters or written to a temporary folder, and read back
// through the document's media map or the object at the caret. Cases mostly start from a fresh
// session, because picture names count up per document and an earlier insert would change the
// expected name. The refusal tests also compare the serialised document before and after, so a
// half-applied command shows up.
constexpr uint64_t LIMIT = 209715200;

// The bytes this process has read through read calls so far; none where
// the system does not count them.
std::optional<uint64_t> bytes_read_by_process() {
  // Where the file cannot be opened the first extraction fails, the loop never runs and the result
  // is nullopt. The counter covers the whole process and only grows, so callers use the difference
  // between two readings.
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

// Twice as wide as high and wider than a default text column, so both the scaling down and the
// kept 2:1 ratio show in the results.
std::vector<uint8_t> wide_png() { return ::brivel::test::png_bytes(::brivel::test::Pixels::filled(1000, 500, 0x3366CCFF)); }

// Builds the parameters as text, with the entries of more laid over "data". A non-empty more has
// to be a JSON object, since the result of as_object is dereferenced unchecked.
std::string data_params(std::span<const uint8_t> bytes, std::string_view more = "") {
  json::Value p = json::Value::object({{"data", json::Value(cmd::insert::base64_encode(bytes))}});
  if (!more.empty()) {
    const json::Value extra = params(more);
    for (const auto& [key, value] : *extra.as_object()) p.set(key, value);
  }
  return p.to_compact();
}

// Gives null when the paragraph is missing, when no object starts at the offset and when the
// object is not an image, so callers assert on it before reading fields.
const doc::InlineObject::Image* image_at(const Session& s, const Pos& pos) {
  const doc::Paragraph* found = s.doc.para_at(pos);
  if (!found) return nullptr;
  const auto object = found->object_at(pos.off);
  return object ? object->first->as<doc::InlineObject::Image>() : nullptr;
}

image::Info stored_info(const Session& s, std::string_view media) {
  const auto it = s.doc.media.find(media);
  // EXPECT and not ASSERT, because ASSERT returns void and cannot be used in a function with a
  // result. The check after it keeps the end iterator from being dereferenced.
  EXPECT_NE(it, s.doc.media.end()) << media;
  if (it == s.doc.media.end()) return {};
  return image::read_info(*it->second).value_or(image::Info{});
}

// Pixels count as 0.75 pt, so 1000 × 500 would be 750 × 375 pt and is scaled down to the 468 pt
// column, giving 468 × 234. An asked width is held between 4 pt and the column, and the height
// follows the ratio: 1 and -30 both end at 4 × 2. A width that is no number is ignored.
TEST(InsertPicture, SizedByPixelsWidthAndTheTextColumn) {
  const std::vector<uint8_t> png = wide_png();
  const struct {
    std::string_view more;
    std::string_view result;
  } cases[] = {
      {"", R"({"height":234.0,"media":"image1.png","width":468.0})"},
      {R"({"width": 200})", R"({"height":100.0,"media":"image1.png","width":200.0})"},
      {R"({"width": 1})", R"({"height":2.0,"media":"image1.png","width":4.0})"},
      {R"({"width": -30})", R"({"height":2.0,"media":"image1.png","width":4.0})"},
      {R"({"width": 5000})", R"({"height":234.0,"media":"image1.png","width":468.0})"},
      {R"({"width": "wide", "alt": "A wide picture"})", R"({"height":234.0,"media":"image1.png","width":468.0})"},
  };
  // A new session for each case keeps the name at image1.png and the text at its original offsets.
  for (const auto& c : cases) {
    Session s = real_session({"before after"});
    s.sel = Selection::caret(Pos::body(0, 7));
    EXPECT_EQ(outcome(s, "insert.picture", data_params(png, c.more)), c.result) << c.more;
    // The new picture is selected.
    EXPECT_EQ(s.sel, (Selection{Pos::body(0, 7), Pos::body(0, 10)}));
    const auto* picture = image_at(s, Pos::body(0, 7));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->alt, c.more.find("alt") != std::string_view::npos ? "A wide picture" : "");
    EXPECT_EQ(picture->float_, doc::Float{});
    EXPECT_EQ(picture->crop, (std::array<float, 4>{0, 0, 0, 0}));
  }
  // A small picture keeps its size: 40 × 20 pixels are 30 × 15 pt.
  Session s = real_session({""});
  EXPECT_EQ(outcome(s, "insert.picture", data_params(::brivel::test::png_bytes(::brivel::test::Pixels::filled(40, 20, 0xFF)))),
            R"({"height":15.0,"media":"image1.png","width":30.0})");
}

TEST(InsertPicture, FittedToTheCaretsSection) {
  Session s = real_session({"wide section", "narrow section"});
  // Properties set on paragraph 0 end a section there, which leaves paragraph 1 to last_section.
  // Only the latter is narrowed: 300 pt less the margins leaves 156 pt, and half of that is the
  // height, 78.
  s.doc.body[0].make_mut().para()->section = doc::SectionProps();
  s.doc.last_section.page_w = 300;
  const std::vector<uint8_t> png = wide_png();
  s.sel = Selection::caret(Pos::body(1, 0));
  EXPECT_EQ(outcome(s, "insert.picture", data_params(png)), R"({"height":78.0,"media":"image1.png","width":156.0})");
  // Same bytes again, so the name stays image1.png while the width now comes from the first
  // section.
  s.sel = Selection::caret(Pos::body(0, 0));
  EXPECT_EQ(outcome(s, "insert.picture", data_params(png)), R"({"height":234.0,"media":"image1.png","width":468.0})");
}

TEST(InsertPicture, StoredOnceUnderTheNameOfItsFormat) {
  const ::brivel::test::Pixels pixels = ::brivel::test::Pixels::filled(8, 4, 0x20C040FF);
  const struct {
    std::vector<uint8_t> bytes;
    std::string_view media;
  } cases[] = {
      {::brivel::test::png_bytes(pixels), "image1.png"},   {::brivel::test::jpeg_bytes(pixels), "image1.jpeg"},
      {::brivel::test::gif_bytes(pixels), "image1.gif"},   {::brivel::test::webp_bytes(pixels), "image1.webp"},
      {::brivel::test::tiff_bytes(pixels), "image1.tiff"}, {::brivel::test::bmp_bytes(pixels), "image1.bmp"},
  };
  for (const auto& c : cases) {
    Session s = real_session({""});
    const json::Value first = MUST(s.run("insert.picture", params(data_params(c.bytes))));
    EXPECT_EQ(*first.get("media")->as_string(), c.media);
    // 8 pixels × 0.75 = 6 pt, whatever the format.
    EXPECT_EQ(*first.get("width")->as_f64(), 6.0);
    // The second insert of identical bytes has to reuse the stored entry: same name, and still one
    // item in the media map.
    const json::Value second = MUST(s.run("insert.picture", params(data_params(c.bytes))));
    EXPECT_EQ(*second.get("media")->as_string(), c.media);
    EXPECT_EQ(s.doc.media.size(), 1u);
  }
}

// The first two cases fail in decoding: "!" is outside the Base64 alphabet, and the fifth
// character of "QUJDR" carries only 6 bits, too few for a byte. The others decode well and fail
// when the format is read. Twenty bytes of a PNG reach just past the width in its header, so the
// height is missing.
TEST(InsertPicture, RefusedDataChangesNothing) {
  const struct {
    std::string params;
    std::string_view error;
  } cases[] = {
      {R"({"data": "!!!"})", "bad parameters: bad base64 data"},
      {R"({"data": "QUJDR"})", "bad parameters: bad base64 data"},
      {data_params(std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}),
       "not a supported image (PNG, JPEG, GIF, WebP, BMP)"},
      {data_params(std::vector<uint8_t>{}), "not a supported image (PNG, JPEG, GIF, WebP, BMP)"},
      // A PNG cut off inside its header.
      {data_params(std::span<const uint8_t>(wide_png()).first(20)), "not a supported image (PNG, JPEG, GIF, WebP, BMP)"},
  };
  for (const auto& c : cases) {
    Session s = real_session({"text"});
    // Comparing the serialised form catches any change to the document, not just an added picture.
    const std::string before = doc::write_document_file(s.doc);
    EXPECT_EQ(outcome(s, "insert.picture", c.params), c.error);
    EXPECT_EQ(doc::write_document_file(s.doc), before);
    EXPECT_TRUE(s.doc.media.empty());
  }
}

TEST(InsertPicture, WithoutDataOrAPathTheHostIsAsked) {
  for (const std::string_view p : {"{}", "[]", R"({"data": 1, "path": false})"}) {
    Session s = real_session({"text"});
    s.sel = Selection::caret(Pos::body(0, 2));
    const size_t steps = s.undo_stack.size();
    // Cleared first, so that a command that marks the document as changed would be noticed.
    s.dirty = false;
    EXPECT_EQ(outcome(s, "insert.picture", p), cmd::sel_result(s).to_compact());
    ASSERT_EQ(s.ui_requests.size(), 1u);
    EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"insertPicture"})");
    EXPECT_EQ(s.undo_stack.size(), steps);
    EXPECT_FALSE(s.dirty);
  }
}

TEST(InsertPicture, FromARegularFileOfAtMost200MiB) {
  ::brivel::test::TempDir dir("insert-picture");
  const std::vector<uint8_t> png = wide_png();
  const std::filesystem::path file = dir.path() / "a.png";
  {
    // The inner block closes the stream, which flushes the bytes before the command opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // A non-empty data_key adds a numeric "data" entry beside the path.
  const auto path_params = [](const std::filesystem::path& path, std::string_view data_key = "") {
    json::Value p = json::Value::object({{"path", json::Value(path.string())}});
    if (!data_key.empty()) p.set("data", json::Value(5));
    return p.to_compact();
  };
  {
    // "data" that is no string gives way to the path.
    Session s = real_session({""});
    EXPECT_EQ(outcome(s, "insert.picture", path_params(file, "data")),
              R"({"height":234.0,"media":"image1.png","width":468.0})");
  }
  {
    // A folder and a missing file fail with the path first.
    Session s = real_session({""});
    const std::string missing = (dir.path() / "missing.png").string();
    EXPECT_TRUE(outcome(s, "insert.picture", path_params(missing)).starts_with(missing + ": "));
    EXPECT_TRUE(outcome(s, "insert.picture", path_params(dir.path())).starts_with(dir.path().string()));
    EXPECT_TRUE(s.doc.media.empty());
  }

  // A picture whose file is exactly at the limit is taken; a byte more is
  // refused before it is read. Both files are sparse.
  const std::filesystem::path at_limit = dir.path() / "limit.png";
  const std::filesystem::path over = dir.path() / "over.png";
  std::filesystem::copy_file(file, at_limit);
  std::filesystem::copy_file(file, over);
  // Growing the file appends zero bytes after the end of the PNG, so it still reads as the same
  // 1000 × 500 picture. LIMIT is 200 × 1024 × 1024, which makes the "200 MB" of the message binary
  // megabytes.
  std::filesystem::resize_file(at_limit, LIMIT);
  std::filesystem::resize_file(over, LIMIT + 1);
  {
    Session s = real_session({""});
    const std::optional<uint64_t> read_before = bytes_read_by_process();
    EXPECT_EQ(outcome(s, "insert.picture", path_params(over)), "image is larger than 200 MB");
    if (read_before) {
      // Reading the file would add some 200 MiB to the counter. The 1 MiB allowance leaves room
      // for small reads elsewhere in the process, such as that of the counter itself.
      EXPECT_LT(*bytes_read_by_process() - *read_before, uint64_t{1} << 20);
    }
    EXPECT_TRUE(s.doc.media.empty());
  }
  {
    Session s = real_session({""});
    EXPECT_EQ(outcome(s, "insert.picture", path_params(at_limit)),
              R"({"height":234.0,"media":"image1.png","width":468.0})");
    // The file is stored whole, trailing zeros included, so this case holds at least 200 MiB in
    // memory.
    EXPECT_EQ(s.doc.media.at("image1.png")->size(), LIMIT);
  }
}

TEST(InsertPicture, AConfinedSessionReadsOnlyBeneathItsFolder) {
  ::brivel::test::TempDir dir("insert-picture");
  const std::vector<uint8_t> png = wide_png();
  // The folder has to exist before the loop, since ofstream does not create directories.
  std::filesystem::create_directory(dir.path() / "served");
  for (const auto& name : {"outside.png", "served/inside.png"}) {
    std::ofstream out(dir.path() / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // As the server's own back end confines its session.
  Session s = real_session({""});
  s.files = io::FileAccess::beneath(dir.path() / "served", "the folder this server was started in");
  const auto path_params = [](const std::string& path) {
    return json::Value::object({{"path", json::Value(path)}}).to_compact();
  };
  // One path climbs out with "..", the other is absolute. Both name an existing, valid PNG, so
  // only the confinement can refuse them, and the message quotes the description given to beneath.
  for (const std::string& outside : {std::string("../outside.png"), (dir.path() / "outside.png").string()}) {
    const std::string refused = outcome(s, "insert.picture", path_params(outside));
    EXPECT_NE(refused.find("the folder this server was started in"), std::string::npos) << refused;
  }
  EXPECT_TRUE(s.doc.media.empty());
  // A relative path is resolved against the served folder, not the working directory of the
  // process.
  EXPECT_EQ(outcome(s, "insert.picture", path_params("inside.png")),
            R"({"height":234.0,"media":"image1.png","width":468.0})");
}

// On a canvas the result gives the member's index in place of a size. The selection must stay on
// the canvas, or the icon that follows would land in the text and not become member 1.
TEST(InsertPicture, ASelectedCanvasTakesThePicture) {
  Session s = real_session({""});
  MUST(s.run("insert.canvas", params("{}")));
  const Selection on_canvas = s.sel;
  EXPECT_EQ(outcome(s, "insert.picture", data_params(wide_png())), R"({"canvasMember":0,"media":"image1.png"})");
  EXPECT_EQ(s.sel, on_canvas);
  EXPECT_EQ(outcome(s, "insert.icon", R"({"id": "star"})"), R"({"canvasMember":1,"icon":"star","media":"image2.png"})");
}

// The pixel sizes fit 300 pixels per 72 pt, held between 64 and 1024: 48 pt gives 48 × 300 / 72 =
// 200, while 4 pt would give about 17 and is raised to 64. The width in the text is held between 4
// pt and the 468 pt column. A size or colour of the wrong JSON type falls back to the default.
TEST(InsertIcon, IdsColoursAndSizes) {
  const struct {
    std::string_view params;
    uint32_t pixels;
    float width;
  } cases[] = {
      {R"({"id": " star "})", 300, 72},
      {R"({"id": "star", "size": 1})", 64, 4},
      {R"({"id": "star", "size": 72})", 300, 72},
      {R"({"id": "star", "size": 48, "color": "C00000"})", 200, 48},
      {R"({"id": "star", "size": 2000})", 1024, 468},
      {R"({"id": "star", "size": "big", "color": 7})", 300, 72},
  };
  for (const auto& c : cases) {
    Session s = real_session({""});
    const json::Value r = MUST(s.run("insert.icon", params(c.params)));
    EXPECT_EQ(*r.get("icon")->as_string(), "star");
    EXPECT_EQ(*r.get("width")->as_f64(), c.width) << c.params;
    const std::string media(*r.get("media")->as_string());
    const image::Info info = stored_info(s, media);
    EXPECT_EQ(info.format, image::Format::Png);
    EXPECT_EQ(info.width, c.pixels) << c.params;
    EXPECT_EQ(info.height, c.pixels) << c.params;
    const auto* picture = image_at(s, Pos::body(0, 0));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->alt, render::icon_lib::find("star")->label);
  }
  // The colour is the ink of every solid pixel.
  Session s = real_session({""});
  // Covers a leading "#" and lower-case digits, where the table above uses the bare upper-case
  // form.
  const json::Value r = MUST(s.run("insert.icon", params(R"({"id": "star", "color": "#c00000", "size": 20})")));
  const auto decoded = image::decode(*s.doc.media.at(std::string(*r.get("media")->as_string())), image::Limits{});
  ASSERT_TRUE(decoded);
  size_t inked = 0;
  for (size_t k = 0; k + 3 < decoded->rgba.size(); k += 4) {
    // Partly transparent pixels, as on smoothed edges, are left out; only fully opaque ones have
    // to match the colour exactly.
    if (decoded->rgba[k + 3] != 0xFF) continue;
    ++inked;
    EXPECT_EQ(decoded->rgba[k], 0xC0);
    EXPECT_EQ(decoded->rgba[k + 1], 0);
    EXPECT_EQ(decoded->rgba[k + 2], 0);
    // Stops at the first wrong pixel, so that a wrong colour does not report a failure for each
    // pixel of the image.
    if (::testing::Test::HasFailure()) break;
  }
  // Without this an image with no opaque pixel would pass, as the loop would have checked nothing.
  EXPECT_GT(inked, 0u);
}

// Ids match by case, so "Star" is not "star". An empty id is refused, unlike a missing one, which
// lists the library. Quotes, backslashes and line breaks come back escaped in the message.
TEST(InsertIcon, RefusalsQuoteTheText) {
  const struct {
    std::string_view params, error;
  } cases[] = {
      {R"({"id": "Star"})", R"(bad parameters: no icon "Star" (insert.icon without an id lists them))"},
      {R"({"id": ""})", R"(bad parameters: no icon "" (insert.icon without an id lists them))"},
      {R"({"id": "a\"b\\c\n"})", R"(bad parameters: no icon "a\"b\\c\n" (insert.icon without an id lists them))"},
      {R"({"id": "star", "color": "no\"pe"})", R"(bad parameters: bad color "no\"pe": use RRGGBB)"},
      {R"({"id": "star", "color": ""})", R"(bad parameters: bad color "": use RRGGBB)"},
  };
  for (const auto& c : cases) {
    Session s = real_session({"text"});
    const std::string before = doc::write_document_file(s.doc);
    EXPECT_EQ(outcome(s, "insert.icon", c.params), c.error);
    EXPECT_EQ(doc::write_document_file(s.doc), before);
  }
}

TEST(InsertIcon, WithoutAnIdTheLibraryIsListed) {
  const size_t all = render::icon_lib::table().size();
  const auto listed = [](Session& s, std::string_view p) {
    const json::Value r = MUST(s.run("insert.icon", params(p)));
    return *r.get("icons")->as_array();
  };
  Session s = real_session({"text"});
  const size_t steps = s.undo_stack.size();
  EXPECT_EQ(listed(s, "{}").size(), all);
  // An unknown category does not filter, and an id that is no string counts as none; both give the
  // full list.
  EXPECT_EQ(listed(s, R"({"category": "nothing"})").size(), all);
  EXPECT_EQ(listed(s, R"({"id": 3})").size(), all);

  const auto weather = listed(s, R"({"category": "  weather "})");
  EXPECT_EQ(weather, listed(s, R"({"category": "WEATHER"})"));
  ASSERT_FALSE(weather.empty());
  // A category that was not recognised would give the full list, so being shorter proves that the
  // filter took effect.
  EXPECT_LT(weather.size(), all);
  for (const json::Value& icon : weather) {
    EXPECT_EQ(*icon.get("category")->as_string(), "Weather");
    const auto found = render::icon_lib::find(*icon.get("id")->as_string());
    ASSERT_TRUE(found);
    EXPECT_EQ(*icon.get("name")->as_string(), found->label);
    EXPECT_EQ(icon.get("keywords")->as_array()->size(), found->keywords.size());
  }
  const auto stars = listed(s, R"({"query": "star"})");
  ASSERT_FALSE(stars.empty());
  EXPECT_LT(stars.size(), all);

  EXPECT_EQ(s.undo_stack.size(), steps);
  // One request for each of the six listings above: three unfiltered, two for weather and one for
  // the query. Adding a call to listed changes this number.
  ASSERT_EQ(s.ui_requests.size(), 6u);
  EXPECT_EQ(s.ui_requests.back().to_compact(), R"({"open":"icons"})");
  EXPECT_TRUE(s.doc.media.empty());
}

}  // namespace
}  // namespace brivel::engine
