// Finding Hunspell dictionaries on disk, reading them with the size limit
// and decoding them by their SET line.

#include "proof/hunspell.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace brivel::proof::hunspell {
namespace {

namespace fs = std::filesystem;

// Follows the path from a made-up environment to a usable dictionary: variables become an ordered
// folder list, one folder yields a complete .aff and .dic pair, and both files are read, converted
// to UTF-8 and parsed. The search cases answer variable lookups from a map, so what is set on the
// machine has no influence, and the file cases build real files in a TempDir of their own. A name
// absent from the map gives nullopt and a name mapped to "" gives an empty string; the cases
// expect both to lead to the same folders.
Environment env_of(std::map<std::string, std::string> vars, std::vector<std::string> system = {}) {
  return Environment{[vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
                       const auto it = vars.find(std::string(name));
                       if (it == vars.end()) return std::nullopt;
                       return it->second;
                     },
                     std::move(system)};
}

// Binary mode keeps "\n" and bytes above 0x7F exactly as given on every platform. The folder must
// already exist, because ofstream does not create it.
void write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(HunspellSearch, FoldersInOrder) {
  using Dirs = std::vector<std::string>;
  EXPECT_EQ(search_dirs(env_of({})), Dirs{});
  // A variable that is set but empty adds no folder; joining it blindly would produce paths
  // relative to the root.
  EXPECT_EQ(search_dirs(env_of({{"BRIVEL_DICTIONARIES", ""}})), Dirs{});
  EXPECT_EQ(search_dirs(env_of({{"BRIVEL_DICTIONARIES", "/d"}})), Dirs{"/d"});
  EXPECT_EQ(search_dirs(env_of({{"LOCALAPPDATA", "/l"}, {"APPDATA", "/a"}})),
            (Dirs{"/l/Brivel/dictionaries", "/l/hunspell", "/a/Brivel/dictionaries", "/a/hunspell"}));
  // The result follows the search order, not the order of the variables here: "/p" comes before
  // "/x" although it is listed second, and the empty APPDATA adds nothing.
  EXPECT_EQ(search_dirs(env_of({{"ProgramFiles(x86)", "/x"}, {"ProgramFiles", "/p"}, {"APPDATA", ""}})),
            (Dirs{"/p/LibreOffice/share/extensions/dict-pl", "/x/LibreOffice/share/extensions/dict-pl"}));
  // The Linux places of the same meanings follow, the system's last.
  EXPECT_EQ(search_dirs(env_of({{"BRIVEL_DICTIONARIES", "/d"}, {"HOME", "/h"}}, {"/usr/share/hunspell"})),
            (Dirs{"/d", "/h/.local/share/brivel/dictionaries", "/h/.local/share/hunspell", "/usr/share/hunspell"}));
  // XDG_DATA_HOME replaces the ".local/share" folder under HOME instead of adding to it. The next
  // case sets it to "" and HOME is used again.
  EXPECT_EQ(search_dirs(env_of({{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}})),
            (Dirs{"/x/brivel/dictionaries", "/x/hunspell"}));
  EXPECT_EQ(search_dirs(env_of({{"HOME", "/h"}, {"XDG_DATA_HOME", ""}})),
            (Dirs{"/h/.local/share/brivel/dictionaries", "/h/.local/share/hunspell"}));
  EXPECT_EQ(search_dirs(env_of({{"HOME", ""}})), Dirs{});
  const Environment process = Environment::process();
  EXPECT_EQ(process.system_dirs, (Dirs{"/usr/share/hunspell", "/usr/lib/libreoffice/share/extensions/dict-pl"}));
}

// A name counts only when both of its files exist. "pl_PL" lacks its .dic and "pl-PL" has a folder
// where its .aff should be, so the search falls through to "pl", the last name.
TEST(HunspellSearch, FindsTheFirstCompletePair) {
  test::TempDir dir("hunspell-find");
  write(dir / "pl_PL.aff", "");  // no .dic under the first name
  fs::create_directory(dir / "pl-PL.aff");  // a folder is no file
  write(dir / "pl-PL.dic", "");
  write(dir / "pl.aff", "");
  write(dir / "pl.dic", "");
  const std::vector<std::string_view> names = {"pl_PL", "pl-PL", "pl"};
  const auto pair = find_in(dir.path().string(), names);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->aff, (dir / "pl.aff").string());
  EXPECT_EQ(pair->dic, (dir / "pl.dic").string());
  // A folder that does not exist is an ordinary miss, not an exception, so a search can go on to
  // the next one.
  EXPECT_FALSE(find_in((dir / "missing").string(), names));
  // Links are followed.
  fs::create_directory(dir / "links");
  fs::create_symlink(dir / "pl.aff", dir / "links" / "pl_PL.aff");
  fs::create_symlink(dir / "pl.dic", dir / "links" / "pl_PL.dic");
  EXPECT_TRUE(find_in((dir / "links").string(), names));
  // The .dic beside this link is a real file, so the link without a target is the one reason for
  // the miss. The name list shrinks to "pl" because the working "pl_PL" links in the same folder
  // would otherwise be found first.
  fs::create_symlink(dir / "nowhere", dir / "links" / "pl.aff");
  write(dir / "links" / "pl.dic", "");
  const std::vector<std::string_view> dangling = {"pl"};
  EXPECT_FALSE(find_in((dir / "links").string(), dangling));
}

TEST(HunspellLoad, ReadsDecodesAndReportsTheFileAtFault) {
  test::TempDir dir("hunspell-load");
  // In ISO 8859-2 the byte B1 is "ą" and B3 is "ł". The rule strips nothing (0), appends "ą" and
  // applies to any stem (.), so "kłos/A" also gives "kłosą". That lookup succeeds only if the SET
  // line of the .aff governs the decoding of both files.
  write(dir / "a.aff", "SET ISO8859-2\nSFX A Y 1\nSFX A 0 \xB1 .\n");
  write(dir / "a.dic", "1\nk\xB3os/A\n");
  auto dict = load((dir / "a.aff").string(), (dir / "a.dic").string());
  ASSERT_TRUE(dict.has_value()) << dict.error().message;
  EXPECT_TRUE(dict->contains("kłosą"));

  const std::string missing = (dir / "none.aff").string();
  // Both files are missing here and the message names the .aff, so the .aff is the one reported
  // first. The next call has a good .aff and must name the .dic.
  auto error = load(missing, (dir / "none.dic").string());
  ASSERT_FALSE(error.has_value());
  EXPECT_TRUE(error.error().message.starts_with(missing + ": ")) << error.error().message;
  error = load((dir / "a.aff").string(), (dir / "none.dic").string());
  ASSERT_FALSE(error.has_value());
  EXPECT_TRUE(error.error().message.starts_with((dir / "none.dic").string() + ": ")) << error.error().message;
  // A parse error carries a line number and no path, unlike the read errors above.
  write(dir / "bad.aff", "FLAG long\n");
  write(dir / "b.dic", "kot\n");
  error = load((dir / "bad.aff").string(), (dir / "b.dic").string());
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().message, "line 1: FLAG long is not supported (one-character flags only)");
  error = load(dir.path().string(), (dir / "a.dic").string());
  EXPECT_FALSE(error.has_value()) << "a folder is no file";
}

TEST(HunspellLoad, SixtyFourMebibytesAndNoMore) {
  test::TempDir dir("hunspell-size");
  write(dir / "a.aff", "");
  {
    std::ofstream out(dir / "a.dic", std::ios::binary);
    // 64 blocks of 1,048,576 bytes make 67,108,864, exactly MAX_FILE_BYTES, which is still
    // accepted. Blank content keeps the parsed result empty, hence the stem count of 0.
    const std::string block(1 << 20, ' ');
    for (int i = 0; i < 64; ++i) out << block;
  }
  ASSERT_EQ(fs::file_size(dir / "a.dic"), MAX_FILE_BYTES);
  auto dict = load((dir / "a.aff").string(), (dir / "a.dic").string());
  ASSERT_TRUE(dict.has_value()) << dict.error().message;
  EXPECT_EQ(dict->stem_count(), 0u);
  {
    // One appended byte gives the 67,108,865 in the message. The inner scope closes the stream, so
    // the byte is on disk before load looks at the file.
    std::ofstream out(dir / "a.dic", std::ios::binary | std::ios::app);
    out << 'x';
  }
  auto error = load((dir / "a.aff").string(), (dir / "a.dic").string());
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().message, (dir / "a.dic").string() + ": too large (67108865 bytes)");
  // Emptying the .dic leaves the .aff as the single file over the limit, so the message must name
  // that one.
  fs::resize_file(dir / "a.dic", 0);
  fs::resize_file(dir / "a.aff", MAX_FILE_BYTES + 1);
  error = load((dir / "a.aff").string(), (dir / "a.dic").string());
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().message, (dir / "a.aff").string() + ": too large (67108865 bytes)");
}

TEST(HunspellDecode, CharacterSetByTheSetLine) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string aff;
    std::string dic;
    std::string dic_text;  // or the error
  };
  // 8190 "#" and a newline take 8191 bytes, so just the "S" of SET falls inside the first 8192.
  // The line is not recognised and the default, UTF-8, applies.
  const std::string far = std::string(8190, '#') + "\nSET ISO8859-2\n";
  // SET must open its line in capitals and be followed by a space, while the encoding name may be
  // in either case. The first SET line wins, and byte-order marks before it are skipped. When both
  // files hold invalid bytes the .aff is the one reported.
  const std::vector<Case> cases = {
      {"SET ISO8859-2\n", "\xB1", "ą"},
      {"SET ISO-8859-2\r\n", "\xA3\xF3\x64\xBC", "Łódź"},
      {bom + "SET ISO8859-2\n", "\xB1", "ą"},
      {bom + bom + "SET ISO8859-2\n", "\xB1", "ą"},
      {"# comment\nSET   iso8859-2  \n", "\xB1", "ą"},
      {far, "ą", "ą"},  // beyond the first 8 KiB: UTF-8
      {" SET ISO8859-2\n", "ą", "ą"},
      {"set ISO8859-2\n", "ą", "ą"},
      {"SET\tISO8859-2\n", "ą", "ą"},
      {"SET utf8\n", bom + "ą", bom + "ą"},
      {"SET UTF-8\nSET ISO8859-2\n", "ą", "ą"},
      {"", "ą", "ą"},
      {"SET microsoft-cp1250\n", "", "unsupported encoding MICROSOFT-CP1250"},
      {"SET \n", "", "unsupported encoding "},
      {"SET UTF-8\n\xFF\n", "\xFF", ".aff: not UTF-8: "},
      {"SET UTF-8\n", "ok\n\xC5", ".dic: not UTF-8: "},
      {"", "\xED\xA0\x80", ".dic: not UTF-8: "},
  };
  for (const Case& c : cases) {
    auto texts = decode(c.aff, c.dic);
    // Text is compared whole, an error by its beginning, since the tail of a UTF-8 message is left
    // open. A case that ends on the wrong side still fails, because no expected error equals the
    // decoded text.
    if (texts)
      EXPECT_EQ(texts->second, c.dic_text) << c.aff;
    else
      EXPECT_TRUE(texts.error().message.starts_with(c.dic_text)) << c.aff << ": " << texts.error().message;
  }
  // U+FFFD written as itself is valid.
  EXPECT_TRUE(decode("", "\xEF\xBF\xBD").has_value());
  // A kept byte-order mark makes the first .dic field a word, not a count.
  auto texts = decode("", bom + "3\nkot\n");
  ASSERT_TRUE(texts.has_value());
  auto dict = affix::AffixDict::from_hunspell(texts->first, texts->second);
  ASSERT_TRUE(dict.has_value());
  EXPECT_TRUE(dict->contains(bom + "3"));
  EXPECT_TRUE(dict->contains("kot"));
}

// Each line of the table holds two hex digits for the byte, one separator, and the code point in
// hex from the fourth character on.
TEST(HunspellDecode, Latin2AgainstIconv) {
  std::istringstream lines(test::read_file(test::data_path("latin2_iconv.txt")));
  size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const auto byte = static_cast<char>(std::stoul(line.substr(0, 2), nullptr, 16));
    const auto cp = static_cast<char32_t>(std::stoul(line.substr(3), nullptr, 16));
    const std::string text = decode_latin2(std::string_view(&byte, 1));
    std::string want;
    // The expected UTF-8 is built by hand, independent of the decoder. U+0105 gives C0 | 4 = C4
    // and 80 | 5 = 85. A code point from 0x800 up would leave the string empty and fail the
    // comparison.
    if (cp < 0x80) {
      want.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      want.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      want.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    EXPECT_EQ(text, want) << line;
  }
  // Without this count an empty or shortened table would pass, as the loop would simply check
  // less.
  EXPECT_EQ(count, 256u);
}

}  // namespace
}  // namespace brivel::proof::hunspell
