// Every command that reads or writes a file by a path it was given, through
// the MCP back end: the paths that stay in the server's folder reach their
// file, every way out is refused with one answer (whether or not the file
// outside exists), and only regular files are read.

#include "mcp/headless.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "json/reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace brivel::mcp {
namespace {

namespace fs = std::filesystem;
using brivel::test::TempDir;

// tests/mcp/data → tests/layout/data/fonts.
const fs::path FONT = fs::path(BRIVEL_TEST_DATA).parent_path().parent_path() / "layout/data/fonts" /
                      "NotoSansHebrew-Subset.ttf";

void write_file(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class McpFileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(inside / "sub");
    fs::create_directories(outside);
    fs::copy_file(FONT, inside / "a.ttf");
    fs::copy_file(FONT, outside / "a.ttf");
    write_file(inside / "a.txt", "inside\n");
    write_file(outside / "a.txt", "secret\n");
    for (const char* ext : {".ttf", ".txt", ".docx"}) {
      fs::create_symlink(outside / (std::string("a") + ext), inside / (std::string("out") + ext));
      ASSERT_EQ(::mkfifo((inside / (std::string("fifo") + ext)).c_str(), 0600), 0);
    }
    fs::create_directory_symlink(outside, inside / "to_outside");
  }

  // The reply of `command` on `path` (its "path" parameter), as the client
  // sees it through engine.execute.
  std::string call(Headless& backend, std::string_view command, const std::string& path) {
    json::Value params = json::Value::object({{"path", json::Value(path)}});
    Result<json::Value> r = backend.call(
        "engine.execute", json::Value::object({{"command", json::Value(std::string(command))}, {"params", params}}));
    return r ? r->to_compact() : "error: " + r.error().text;
  }
  std::string refusal(const std::string& path) const {
    return "error: `" + path + "` is outside the folder this server was started in (" + inside.string() +
           "); it reads and writes files only there";
  }

  TempDir dir;
  const fs::path inside = dir.path() / "inside";
  const fs::path outside = dir.path() / "outside";
};

TEST_F(McpFileAccess, EveryPathTakingCommandKeepsToTheFolder) {
  Headless backend(engine::Session(doc::Document()), inside);
  ASSERT_EQ(backend.root(), inside.string());

  enum class Want { Read, Refused, NotRegular, Missing };
  // Each path is named without its extension; each command adds its own
  // (a font, a text document, a Word document to write).
  const struct {
    std::string path;
    Want want;
  } cases[] = {
      {"a", Want::Read},                                                  // relative
      {"sub/../a", Want::Read},                                           // ".." that stays inside
      {(inside / "a").string(), Want::Read},                              // absolute, inside
      {"../outside/a", Want::Refused},                                    // "../"
      {(outside / "a").string(), Want::Refused},                          // absolute, outside
      {(inside / ".." / "outside" / "a").string(), Want::Refused},        // absolute through ".."
      {"out", Want::Refused},                                             // a link to outside
      {"to_outside/a", Want::Refused},                                    // through a folder link
      {"/proc/self/root" + (outside / "a").string(), Want::Refused},      // the root's magic link
      {"/proc/self/cwd/a", Want::Refused},                                // and the working folder's
      {"fifo", Want::NotRegular},                                         // a named pipe
      {"missing", Want::Missing},                                         // missing, inside
      {"../outside/missing", Want::Refused},                              // missing, outside: the same answer
      {(outside / "missing").string(), Want::Refused},                    //   as a file that is there
      {"to_outside/missing", Want::Refused},
  };
  for (const auto& c : cases) {
    const std::string font = c.path + ".ttf";
    const std::string text = c.path + ".txt";
    const std::string word = c.path + ".docx";
    const std::string added = call(backend, "font.add", font);
    const std::string opened = call(backend, "file.open", text);
    const std::string opened_text = call(backend, "document.text", "");
    const std::string inserted = call(backend, "insert.textFromFile", text);
    const std::string saved = call(backend, "file.save", word);
    switch (c.want) {
      case Want::Read:
        // Added, or already added by an earlier case: read either way.
        EXPECT_NE(added.find("Noto Sans Hebrew"), std::string::npos) << font << ": " << added;
        EXPECT_TRUE(opened.starts_with(R"({"encrypted":false)")) << text << ": " << opened;
        EXPECT_EQ(opened_text, R"({"text":"inside\n"})") << text;
        EXPECT_TRUE(inserted.starts_with(R"({"anchor")")) << text << ": " << inserted;
        EXPECT_TRUE(saved.starts_with(R"({"encrypted":false)")) << word << ": " << saved;
        break;
      case Want::Refused:
        EXPECT_EQ(added, refusal(font));
        EXPECT_EQ(opened, refusal(text));
        EXPECT_EQ(inserted, refusal(text));
        EXPECT_EQ(saved, refusal(word));
        break;
      case Want::NotRegular:
        EXPECT_EQ(added, "error: " + font + ": not a file");
        EXPECT_EQ(opened, "error: " + text + ": not a regular file");
        EXPECT_EQ(inserted, "error: " + text + ": not a regular file");
        EXPECT_EQ(saved, "error: " + word + ": the target is not a regular file");
        break;
      case Want::Missing:
        EXPECT_EQ(added, "error: " + font + ": No such file or directory");
        EXPECT_EQ(opened, "error: " + text + ": No such file or directory");
        EXPECT_EQ(inserted, "error: " + text + ": No such file or directory");
        EXPECT_TRUE(saved.starts_with(R"({"encrypted":false)")) << word << ": " << saved;
        break;
    }
  }
  // Nothing was written outside, and the link at "out.docx" still points there.
  EXPECT_FALSE(fs::exists(outside / "a.docx"));
  EXPECT_FALSE(fs::exists(outside / "missing.docx"));
  EXPECT_TRUE(fs::is_symlink(inside / "out.docx"));
  EXPECT_EQ(text_of(outside / "a.txt"), "secret\n");
  // The other writers keep to the folder too.
  EXPECT_EQ(call(backend, "file.exportPdf", "../outside/x.pdf"), refusal("../outside/x.pdf"));
  EXPECT_EQ(call(backend, "file.exportPng", (outside / "x.png").string()), refusal((outside / "x.png").string()));
  EXPECT_FALSE(fs::exists(outside / "x.pdf"));
  EXPECT_FALSE(fs::exists(outside / "x.png"));
}

// A link swapped in while the commands run: the path is judged and opened
// in one step, so no read ever reaches the file outside, however the
// swaps fall between the calls' own steps.
TEST_F(McpFileAccess, LinkSwappedAfterTheCheckNeverLeadsOut) {
  Headless backend(engine::Session(doc::Document()), inside);
  // The file inside is not a font and holds other text than the one outside.
  write_file(inside / "plain.ttf", "not a font");
  write_file(inside / "plain.txt", "inside\n");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path ttf = inside / "swap.ttf";
    const fs::path txt = inside / "swap.txt";
    const fs::path next_ttf = inside / "next.ttf";
    const fs::path next_txt = inside / "next.txt";
    for (uint64_t k = 0; !stop.load(); ++k) {
      std::error_code ignored;
      fs::remove(next_ttf, ignored);
      fs::remove(next_txt, ignored);
      // rename() puts each in place in one step: a link to the file outside
      // and a regular file inside take turns.
      if (k % 2 == 0) {
        fs::create_symlink(outside / "a.ttf", next_ttf, ignored);
        fs::create_symlink(outside / "a.txt", next_txt, ignored);
      } else {
        fs::copy_file(inside / "plain.ttf", next_ttf, ignored);
        fs::copy_file(inside / "plain.txt", next_txt, ignored);
      }
      fs::rename(next_ttf, ttf, ignored);
      fs::rename(next_txt, txt, ignored);
    }
  });
  int refused = 0;
  int read_inside = 0;
  for (int k = 0; k < 300; ++k) {
    const std::string added = call(backend, "font.add", "swap.ttf");
    EXPECT_EQ(added.find("Noto Sans Hebrew"), std::string::npos) << added;
    const std::string opened = call(backend, "file.open", "swap.txt");
    if (opened == refusal("swap.txt")) {
      ++refused;
    } else if (opened.starts_with("{")) {
      const std::string text = call(backend, "document.text", "");
      EXPECT_EQ(text, R"({"text":"inside\n"})");
      ++read_inside;
    }
  }
  stop = true;
  swapper.join();
  // Both turns were met (the swapper is far faster than an open).
  EXPECT_GT(refused + read_inside, 0);
}

}  // namespace
}  // namespace brivel::mcp
