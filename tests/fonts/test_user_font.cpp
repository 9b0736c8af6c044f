// Fonts added while the engine runs: checking, unpacking, naming, adding and
// removing, and the texts of every error.

#include "fonts/db_impl.h"
#include "fonts/font_db.h"
#include "fonts/user_font.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::fonts {
namespace {

using test::FontBuilder;
using K = UserFontError::Kind;

const std::filesystem::path WEB = std::filesystem::path(BRIVEL_TEST_DATA) / "webfont";

std::vector<uint8_t> font_of(const std::string& family, const std::string& style = "Regular") {
  return FontBuilder().family(family, style).build();
}

std::string text_of(const std::expected<std::pair<UserFont, std::optional<std::string>>, UserFontError>& r) {
  return r ? "ok " + r->first.file : r.error().text();
}

TEST(UserFonts, ErrorTexts) {
  UserFontError e;
  struct Case {
    K kind;
    uint64_t size;
    uint64_t limit;
    std::string detail;
    std::vector<std::string> families;
    std::string text;
  };
  const std::vector<Case> cases = {
      {K::Empty, 0, 50, "", {}, "the font file is empty"},
      {K::TooLarge, 52428801, 50, "", {}, "the font file is too large (51 MB; at most 50 MB)"},
      {K::TooLarge, 134217729, 128, "", {}, "the font file is too large (129 MB; at most 128 MB)"},
      {K::NotAFont, 0, 50, "", {}, "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)"},
      {K::BadWebFont, 0, 50, "damaged file", {}, "the web font couldn't be read: damaged file"},
      {K::Unreadable, 0, 50, "not a valid OpenType file", {}, "the font couldn't be read: not a valid OpenType file"},
      {K::AlreadyAvailable, 0, 50, "", {"Foo", "Bar"}, "already available: Foo, Bar"},
      {K::TooMany, 0, 50, "", {}, "too many added fonts (at most 1000); remove some first"},
      {K::NotAdded, 0, 50, "No\"pe\\\n", {}, "\"No\\\"pe\\\\\\n\" isn't a font you added"},
  };
  for (const Case& c : cases) {
    e.kind = c.kind;
    e.size = c.size;
    e.limit_mb = c.limit;
    e.detail = c.detail;
    e.families = c.families;
    EXPECT_EQ(e.text(), c.text);
  }
}

TEST(UserFonts, CheckingAndUnpacking) {
  std::vector<uint8_t> big(52428801, 0);
  big[0] = 0; big[1] = 1; big[2] = 0; big[3] = 0;
  std::vector<uint8_t> exact(big.begin(), big.end() - 1);
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  std::vector<uint8_t> eleven = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> damaged = test::read_file(WEB / "hello.woff2");
  for (size_t i = 48; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  // A WOFF whose flavor says it holds another WOFF.
  std::vector<uint8_t> woff_in_woff = test::read_file(WEB / "hello.woff");
  std::copy_n("wOFF", 4, woff_in_woff.begin() + 4);
  // Web fonts whose header or table directory claims more than 128 MB
  // unpacked: too large, with the claimed size and the unpacked limit.
  std::vector<uint8_t> woff2_over = test::read_file(WEB / "hello.woff2");
  std::vector<uint8_t> woff2_at = woff2_over;
  const auto put_be32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  put_be32(woff2_over, 16, 134217729);  // totalSfntSize
  put_be32(woff2_at, 16, 134217728);
  std::vector<uint8_t> woff_over = test::read_file(WEB / "hello.woff");
  put_be32(woff_over, 44 + 12, 134217728);  // the first table's unpacked length
  // The second table (GPOS) packs to 140 bytes, which inflate to at most
  // 140 × 1,032 bytes: a claim past that is refused before anything is
  // allocated; one at it is unpacked and found short.
  std::vector<uint8_t> woff_beyond_inflate = test::read_file(WEB / "hello.woff");
  std::vector<uint8_t> woff_at_inflate = woff_beyond_inflate;
  put_be32(woff_beyond_inflate, 44 + 20 + 12, 140 * 1032 + 1);
  put_be32(woff_at_inflate, 44 + 20 + 12, 140 * 1032);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"woff2 claiming one byte over 128 MB", woff2_over, "the font file is too large (129 MB; at most 128 MB)"},
      {"woff2 claiming exactly 128 MB passes the check", woff2_at, "ok"},
      {"woff whose tables add up to over 128 MB", woff_over, "the font file is too large (129 MB; at most 128 MB)"},
      {"woff table claiming more than its packed bytes can inflate to", woff_beyond_inflate,
       "the web font couldn't be read: a table claims more than its packed bytes can hold"},
      {"woff table claiming the most its packed bytes can inflate to", woff_at_inflate,
       "the web font couldn't be read: a table does not inflate to its size"},
      {"empty", {}, "the font file is empty"},
      {"one byte over", big, "the font file is too large (51 MB; at most 50 MB)"},
      {"png", png, "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)"},
      {"three bytes", {0, 1, 0}, "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)"},
      {"damaged woff2", damaged, "the web font couldn't be read: damaged file"},
      {"woff in woff", woff_in_woff, "the web font couldn't be read: it doesn't hold a TrueType or OpenType font"},
  };
  for (const Case& c : cases) {
    const auto r = user::decode_font_file(c.bytes);
    EXPECT_EQ(r ? std::string("ok") : r.error().text(), c.text) << c.what;
  }
  EXPECT_TRUE(user::decode_font_file(exact).has_value());  // exactly 50 MB passes the size check
  // Web fonts unpack to the bytes the reference unpackers give.
  EXPECT_EQ(*user::decode_font_file(test::read_file(WEB / "hello.woff")), test::read_file(WEB / "hello.woff.ttf"));
  EXPECT_EQ(*user::decode_font_file(test::read_file(WEB / "hello.woff2")), test::read_file(WEB / "hello.woff2.ttf"));

  auto db = FontDb::with_font_dirs({});
  EXPECT_EQ(text_of(db->install_font("x.ttf", eleven)), "the font couldn't be read: not a valid OpenType file");
  std::vector<std::vector<uint8_t>> many(300, font_of("Many"));
  EXPECT_EQ(text_of(db->install_font("x.ttc", test::collection(many, 300))),
            "the font couldn't be read: more than 256 faces");
}

TEST(UserFonts, StoredNames) {
  const auto ttf = font_of("N");
  std::vector<uint8_t> cff = ttf;
  cff[0] = 'O'; cff[1] = 'T'; cff[2] = 'T'; cff[3] = 'O';
  const auto ttc = test::collection({ttf});
  struct Case {
    const char* given;
    const std::vector<uint8_t>* data;
    const char* stored;
  };
  const Case cases[] = {
      {"C:\\Fonts\\My Font!.ttf", &ttf, "My Font_.ttf"}, {"-x.otf", &ttf, "font-x.ttf"},
      {"a.ttf", &cff, "a.otf"},                          {"/tmp/.ttf", &ttf, "font.ttf"},
      {"fonts.zip/pack.ttc", &ttc, "pack.ttc"},          {"  spaced  .ttf", &ttf, "spaced.ttf"},
      {"Ünïcode.woff2", &ttf, "Ünïcode.ttf"},
  };
  for (const Case& c : cases) EXPECT_EQ(user::stored_name(c.given, *c.data), c.stored) << c.given;
  EXPECT_EQ(user::stored_name(std::string(80, 'a') + ".ttf", ttf), std::string(64, 'a') + ".ttf");
}

TEST(UserFonts, InstallAndRemove) {
  auto db = FontDb::with_font_dirs({});
  const size_t base = db->loaded_faces().size();
  const auto demo = db->install_font("Demo.ttf", font_of("Demo One"));
  ASSERT_TRUE(demo) << demo.error().text();
  EXPECT_EQ(demo->first.file, "Demo.ttf");
  EXPECT_FALSE(demo->second.has_value());
  EXPECT_EQ(text_of(db->install_font("/x/Demo.ttf", font_of("Demo Two"))), "ok Demo-2.ttf");
  EXPECT_EQ(text_of(db->install_font("demo.TTF", font_of("Demo Three"))), "ok demo-3.ttf");
  EXPECT_EQ(text_of(db->install_font("Demo.ttf", font_of("Demo One"))), "already available: Demo One");
  EXPECT_EQ(text_of(db->install_font("s.ttf", font_of("Source Sans 3"))), "already available: Source Sans 3");
  // Only the new face of a file is added and recorded.
  const auto foo = db->install_font("foo.ttc", test::collection({font_of("Demo One"), font_of("Demo One", "Bold")}));
  ASSERT_TRUE(foo);
  EXPECT_EQ(foo->first.faces, (std::vector<std::pair<std::string, std::string>>{{"Demo One", "Bold"}}));
  EXPECT_EQ(foo->first.families(), std::vector<std::string>{"Demo One"});
  EXPECT_EQ(db->loaded_faces().size(), base + 4);
  EXPECT_EQ(db->user_fonts().size(), 4u);
  EXPECT_FALSE(db->user_font_dir().has_value());
  EXPECT_EQ(db->generation(), 4u);
  // Web fonts install as their unpacked font.
  EXPECT_EQ(text_of(db->install_font("hello.woff2", test::read_file(WEB / "hello.woff2"))),
            "already available: Source Sans 3");

  // Removing by family takes every added font with a face of it.
  const auto removed = db->remove_user_font("demo one");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->size(), 2u);
  EXPECT_FALSE(db->find("Demo One", "Bold").has_value());
  EXPECT_EQ(db->user_fonts().size(), 2u);
  EXPECT_EQ(db->remove_user_font("Nope").error().text(), "\"Nope\" isn't a font you added");
  EXPECT_EQ(db->remove_user_font("Source Sans 3").error().kind, K::NotAdded);  // compiled-in: never removed
  EXPECT_TRUE(db->find("Source Sans 3", "Regular").has_value());
}

TEST(UserFonts, CharacterMapsWalkedOncePerFile) {
  // A character map of 3,342,285 pairs to glyph 0 (51 segments over the BMP
  // reading an array of zeros) before its one mapping, U+FFFF to glyph 1.
  const auto late_mapping = [](const std::string& style) {
    return FontBuilder().family("Late", style).table("cmap", test::unmapped_cmap(51, 2)).build();
  };
  auto db = FontDb::with_font_dirs({});
  // 256 faces sharing the one map: it is walked once, and they install.
  const std::vector<std::vector<uint8_t>> shared{late_mapping("Regular")};
  EXPECT_EQ(text_of(db->install_font("shared.ttc", test::collection(shared, 256))), "ok shared.ttc");
  // Two such maps of their own pass the four times the code space that one
  // file's maps may take together: the second is not shown to map anything.
  const std::vector<std::vector<uint8_t>> two{late_mapping("Bold"), late_mapping("Italic")};
  EXPECT_EQ(text_of(db->install_font("two.ttc", test::collection(two))),
            "the font couldn't be read: Late Italic maps no characters");
}

TEST(UserFonts, AtMostAThousand) {
  auto db = FontDb::with_font_dirs({});
  {
    std::unique_lock write(db->impl().user_lock);
    db->impl().user.fonts.resize(1000);
  }
  // Refused before the data is parsed: these bytes are no font at all.
  EXPECT_EQ(text_of(db->install_font("x.ttf", std::vector<uint8_t>{0, 1, 0, 0, 9})), "too many added fonts (at most 1000); remove some first");
}

}  // namespace
}  // namespace brivel::fonts
