// The command layer's Base64 pair: the encoder against coreutils, the
// decoder's table (with what coreutils makes of every text it accepts), and
// "data" parameters through Session::run.

#include "base/try.h"
#include "cmd_support.h"
#include "engine/cmd/insert/base64.h"
#include "json/reader.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine {
namespace {

using cmd::insert::base64_decode;
using cmd::insert::base64_encode;
using namespace cmd_test;

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string hex(const std::vector<uint8_t>& bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

// The bytes base64_peer.py makes for length n.
std::vector<uint8_t> generated(size_t n) {
  uint32_t state = static_cast<uint32_t>(n * 2654435761u + 1);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of a file base64_peer.py wrote.
std::vector<std::string> peer_lines(std::string_view name) {
  return lines_of(::brivel::test::read_file(::brivel::test::data_path(name)));
}

TEST(Base64Encode, TheListAndEveryLengthAsCoreutilsWritesIt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64_encode(bytes_of(bytes)), text) << bytes;

  // `base64 -w0` of the same bytes, lengths 0 to 300 (base64_peer.py).
  const std::vector<std::string> peer = peer_lines("base64_encode.txt");
  ASSERT_EQ(peer.size(), 301u);
  for (size_t n = 0; n < peer.size(); ++n) {
    const std::vector<uint8_t> bytes = generated(n);
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(text, peer[n]) << n;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(base64_decode(text), bytes) << n;
  }
}

TEST(Base64Decode, AcceptedTextsReadAsCoreutilsReadsThem) {
  // Every text the decoder accepts, with coreutils' bytes (base64_peer.py).
  const std::vector<std::string> peer = peer_lines("base64_decode.txt");
  ASSERT_GE(peer.size(), 20u);
  for (const std::string& line : peer) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string text = MUST(json::parse(line.substr(0, tab))).string_value();
    const auto decoded = base64_decode(text);
    ASSERT_TRUE(decoded.has_value()) << line;
    EXPECT_EQ(hex(*decoded), line.substr(tab + 1)) << line;
  }
}

TEST(Base64Decode, EdgeCasesAndRefusals) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> hex;
  } cases[] = {
      {"Zm9vYmFy", "666f6f626172"},
      {"Zm9v\r\nYmFy", "666f6f626172"},
      {" Zm 9v YmFy ", "666f6f626172"},
      {"Zg", "66"},
      {"Zg==", "66"},
      {"-_8", "fbff"},
      {"+/8", "fbff"},
      // "=" ends a group: two padded pieces read as two pieces.
      {"Zg==Zg==", "6666"},
      {"Zm8=Zg", "666f66"},
      {"=", ""},
      {"", ""},
      // A group of one symbol is text cut short.
      {"Z", std::nullopt},
      {"Zm9vZ", std::nullopt},
      {"Z===", std::nullopt},
      {"Zm9vZ=Zg==", std::nullopt},
      // Characters outside both alphabets and the skipped ones.
      {"*", std::nullopt},
      {"Zm9v.", std::nullopt},
      {"Zm9v\vYmFy", std::nullopt},
      {"Zm9v\fYmFy", std::nullopt},
      {"Zm9v\xC3\xA9", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = base64_decode(c.text);
    ASSERT_EQ(decoded.has_value(), c.hex.has_value()) << '"' << c.text << '"';
    if (decoded) {
      EXPECT_EQ(hex(*decoded), *c.hex) << '"' << c.text << '"';
    }
  }
}

TEST(Base64Decode, DataParametersOfCommandsReadTheSameWay) {
  // file.open takes the file's bytes as "data": padded pieces read as
  // pieces, and text cut short is refused before anything changes.
  Session s = real_session({"before"});
  ASSERT_EQ(outcome(s, "file.open", R"({"path": "x.txt", "data": "Zg==Zg=="})").find("bad"), std::string::npos);
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "ff");
  EXPECT_EQ(outcome(s, "file.open", R"({"path": "y.txt", "data": "Zm9vZ"})"), "bad parameters: bad base64");
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "ff");
  EXPECT_EQ(outcome(s, "font.add", R"({"data": "Zm9vZ", "name": "x.ttf"})"), "bad parameters: bad base64 data");
}

}  // namespace
}  // namespace brivel::engine
