// The added-font commands through Session::run: sources in their order,
// the refusals, and that no command changes the document or takes an undo
// step. Each test runs in its own process; the font database is pointed at
// an empty folder so that no font of the machine takes part.

#include "base/try.h"
#include "cmd_support.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brivel::engine {
namespace {

using namespace cmd_test;

// tests/engine/lists/data → tests/layout/data/fonts.
const std::string HEBREW =
    (std::filesystem::path(BRIVEL_TEST_DATA).parent_path().parent_path().parent_path() / "layout/data/fonts" /
     "NotoSansHebrew-Subset.ttf")
        .string();

void no_machine_fonts() {
  static const std::filesystem::path empty = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("brivel-no-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
  }();
  ::setenv("BRIVEL_FONT_DIRS", empty.c_str(), 1);
}

std::string quoted(const std::string& text) { return json::Value(text).to_compact(); }

TEST(FontCommands, AddListRemove) {
  no_machine_fonts();
  Session s = real_session({"a"});
  const std::string before = json::to_compact(s.doc);
  // "data" of another type counts as absent: the path is read.
  const std::string added = outcome(s, "font.add", R"({"data":12,"path":)" + quoted(HEBREW) + "}");
  EXPECT_NE(added.find(R"("families":["Noto Sans Hebrew"])"), std::string::npos) << added;
  EXPECT_EQ(s.last_error, "Added Noto Sans Hebrew");
  EXPECT_EQ(outcome(s, "font.add", R"({"path":)" + quoted(HEBREW) + "}"), "already available: Noto Sans Hebrew");

  const std::string listed = outcome(s, "font.list", R"({"all":1})");
  EXPECT_NE(listed.find("Noto Sans Hebrew"), std::string::npos);
  EXPECT_EQ(listed.find(R"("families":["Noto)"), listed.find(R"("families")"));  // only the font's own list
  EXPECT_NE(outcome(s, "font.list", R"({"all":true})").find(R"("families":[)"), std::string::npos);

  const std::string removed = outcome(s, "font.remove", R"({"family":"  Noto Sans Hebrew "})");
  EXPECT_EQ(removed.substr(0, 12), R"({"removed":[)");
  EXPECT_EQ(s.last_error, "Removed Noto Sans Hebrew");
  EXPECT_EQ(outcome(s, "font.remove", R"({"family":"Noto Sans Hebrew"})"),
            R"("Noto Sans Hebrew" isn't a font you added)");
  EXPECT_TRUE(json::to_compact(s.doc) == before);
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(FontCommands, DataIsDecoded) {
  no_machine_fonts();
  Session s = real_session({"a"});
  std::ifstream in(HEBREW, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (size_t k = 0; k < bytes.size(); k += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[k]) << 16;
    if (k + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[k + 1]) << 8;
    if (k + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[k + 2]);
    b64 += ALPHABET[(v >> 18) & 63];
    b64 += ALPHABET[(v >> 12) & 63];
    b64 += k + 1 < bytes.size() ? ALPHABET[(v >> 6) & 63] : '=';
    b64 += k + 2 < bytes.size() ? ALPHABET[v & 63] : '=';
  }
  // The database names the file from "font" and the kind it finds.
  const std::string added = outcome(s, "font.add", R"({"data":")" + b64 + R"("})");
  EXPECT_NE(added.find(R"("file":"font.ttf")"), std::string::npos) << added.substr(0, 200);
}

TEST(FontCommands, Refusals) {
  no_machine_fonts();
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::pair<std::string, std::string> cases[] = {
      {R"(font.add {"url":"https://example.org/f.ttf","path":"/nonexistent"})",
       R"(adding a font from a link isn't available yet: download the font file and add it with {"path"} or {"data"})"},
      {R"(font.add {"data":"@@@"})", "bad parameters: bad base64 data"},
      {R"(font.add {"path":)" + quoted(folder) + "}", folder + ": not a file"},
      {R"(font.add {"data":"AAAA"})", "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)"},
      {R"(font.remove {"family":"   "})", "bad parameters: family is required"},
      {R"(font.remove {})", "bad parameters: family is required"},
      {R"(font.add {"path":null})", R"({"pending":true})"},
  };
  for (const auto& [call, want] : cases) {
    Session s = real_session({"a"});
    const size_t space = call.find(' ');
    EXPECT_EQ(outcome(s, call.substr(0, space), call.substr(space + 1)), want) << call;
    EXPECT_TRUE(s.undo_stack.empty());
  }
  Session s = real_session({"a"});
  EXPECT_EQ(outcome(s, "font.add"), R"({"pending":true})");
  ASSERT_EQ(s.ui_requests.size(), 1u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"addFont"})");
  const std::string missing = outcome(s, "font.add", R"({"path":"/nonexistent/f.ttf"})");
  EXPECT_EQ(missing.substr(0, 20), "/nonexistent/f.ttf: ");
}

}  // namespace
}  // namespace brivel::engine
