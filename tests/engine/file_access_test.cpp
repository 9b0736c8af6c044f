// The file access on its own: both ways of resolving beneath a folder
// (openat2, and the component walk kept for kernels without it) over the
// same paths, writes through the folder's descriptor, and the open access.

#include "engine/io/file_access.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace brivel::engine::io {
namespace {

namespace fs = std::filesystem;
using brivel::test::TempDir;

// The temporary stream is closed at the end of the statement, so the text is in the file when the
// function returns. An existing file is replaced.
void write_file(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, not as an error.
std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test gets a new temporary folder with two siblings: `inside`, which the access is confined
// to, and `outside`, which it must not reach. Links from the first lead into the second.
class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(inside / "sub");
    fs::create_directories(outside);
    write_file(inside / "a.txt", "inside");
    write_file(inside / "sub" / "b.txt", "below");
    // Both folders hold an a.txt, but with different text, so what was read shows which file was
    // reached.
    write_file(outside / "a.txt", "secret");
    fs::create_symlink(outside / "a.txt", inside / "out.txt");
    // A relative link target is resolved from the link's own folder, so this one stays inside. It
    // is the case where the two ways of resolving differ.
    fs::create_symlink("sub/b.txt", inside / "in.txt");
    fs::create_directory_symlink(outside, inside / "to_outside");
    // A plain open of a FIFO for reading waits for a writer. Code that opened it that way would
    // hang the test instead of getting the expected refusal.
    ASSERT_EQ(::mkfifo((inside / "fifo").c_str(), 0600), 0);
  }

  // What reading `path` gives: the text, "outside", or the error's text.
  static std::string read(const FileAccess& access, const std::string& path) {
    // Refusals for being outside are reduced to one word, since their text holds the temporary
    // folder's path. Other errors are compared word for word.
    auto opened = access.open_regular(path);
    if (!opened) return opened.error().kind == FileError::Kind::Outside ? "outside" : opened.error().text;
    auto bytes = read_all(*opened, 1000);
    if (!bytes) return "read error";
    return std::string(bytes->begin(), bytes->end());
  }

  // Must stay the first member: members are initialised in the order they are declared, and the
  // two paths below are built from it.
  TempDir dir;
  const fs::path inside = dir.path() / "inside";
  const fs::path outside = dir.path() / "outside";
};

TEST_F(FileAccessTest, ReadingBeneathTheFolderBothWays) {
  const std::string missing = "missing.txt: No such file or directory";
  const struct {
    // A std::string and not a char pointer, so that the last case keeps its NUL: "a.txt", the NUL
    // and ".x" make 8 bytes, of which a char pointer would show 5.
    std::string path;
    std::string openat2;
    std::string walk;  // where the walk differs: it follows no link at all
  } cases[] = {
      {"a.txt", "inside", ""},
      {"./sub/./b.txt", "below", ""},
      {"sub/../a.txt", "inside", ""},
      {"sub//b.txt", "below", ""},
      {(inside / "a.txt").string(), "inside", ""},
      {"../outside/a.txt", "outside", ""},
      {"sub/../../outside/a.txt", "outside", ""},
      {(outside / "a.txt").string(), "outside", ""},
      {"out.txt", "outside", ""},
      {"to_outside/a.txt", "outside", ""},
      {"in.txt", "below", "outside"},
      {"/proc/self/root" + (outside / "a.txt").string(), "outside", ""},
      {"fifo", "fifo: not a regular file", ""},
      {"sub", "sub: Is a directory", ""},
      {".", ".: Is a directory", ""},
      {"missing.txt", missing, ""},
      {"../missing.txt", "outside", ""},
      {"to_outside/missing.txt", "outside", ""},
      {std::string("a.txt\0.x", 8), "`a.txt\\0.x`: a path cannot hold a NUL character", ""},
  };
  const FileAccess best = FileAccess::beneath(inside, "the test folder");
  const FileAccess walk = FileAccess::beneath(inside, "the test folder", Resolve::Walk);
  // A missing file beyond the folder must answer "outside" just as an existing one does, so the
  // answer does not tell what exists there.
  for (const auto& c : cases) {
    EXPECT_EQ(read(best, c.path), c.openat2) << c.path;
    EXPECT_EQ(read(walk, c.path), c.walk.empty() ? c.openat2 : c.walk) << c.path;
  }
  // The refusal's own words.
  EXPECT_EQ(best.open_regular("out.txt").error().text,
            "`out.txt` is outside the test folder (" + inside.string() + "); it reads and writes files only there");
  // A folder that does not open allows nothing.
  const FileAccess none = FileAccess::beneath(dir.path() / "gone", "the test folder");
  // The folder "gone" is not created, so there is no path to put between the parentheses.
  EXPECT_EQ(none.open_regular("a.txt").error().text,
            "`a.txt` is outside the test folder (); it reads and writes files only there");
}

TEST_F(FileAccessTest, OpenAccessReadsWhatTheUserMay) {
  // A default-made access has no folder, so absolute paths and links that lead elsewhere are
  // followed. The demand for a regular file still holds: /dev/zero is refused before a read that
  // would find no end.
  const FileAccess open;
  EXPECT_EQ(read(open, (outside / "a.txt").string()), "secret");
  EXPECT_EQ(read(open, (inside / "out.txt").string()), "secret");
  EXPECT_EQ(read(open, (inside / "fifo").string()), (inside / "fifo").string() + ": not a regular file");
  EXPECT_EQ(read(open, "/dev/zero"), "/dev/zero: not a regular file");
  // The size is the one checked; the read stops at the limit it is given.
  auto opened = open.open_regular((inside / "a.txt").string());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->size, 6u);
  // The file has 6 bytes and the limit is 5: the result is an error, not the first 5 bytes.
  EXPECT_EQ(read_all(*opened, 5).error(), EFBIG);
}

TEST_F(FileAccessTest, WritingThroughTheFolder) {
  for (const Resolve resolve : {Resolve::Best, Resolve::Walk}) {
    const FileAccess access = FileAccess::beneath(inside, "the test folder", resolve);
    const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
    ASSERT_TRUE(access.write("sub/new.txt", bytes));
    EXPECT_EQ(text_of(inside / "sub" / "new.txt"), "new");
    // An absolute path is accepted as long as it lies beneath the folder.
    ASSERT_TRUE(access.write((inside / "a.txt").string(), bytes));
    EXPECT_EQ(text_of(inside / "a.txt"), "new");
    // These leave by `..`, by a link to a file and by a link to a folder; the last names a file
    // that does not exist yet, so creating is refused as well as replacing.
    for (const std::string path : {"../outside/a.txt", "out.txt", "to_outside/a.txt", "to_outside/new.txt"}) {
      const auto wrote = access.write(path, bytes);
      ASSERT_FALSE(wrote) << path;
      EXPECT_TRUE(wrote.error().ends_with("it reads and writes files only there")) << wrote.error();
    }
    // write() does not create missing folders, and a path ending in a slash has no file name left
    // to write to.
    EXPECT_EQ(access.write("nowhere/x.txt", bytes).error(), "`nowhere/x.txt`: the folder does not exist");
    EXPECT_EQ(access.write("sub/", bytes).error(), "sub/: save destination needs a file name");
    EXPECT_EQ(access.write("fifo", bytes).error(), "fifo: the target is not a regular file");
    // The error alone would not show that nothing was written, so the outer folder is looked at
    // too.
    EXPECT_EQ(text_of(outside / "a.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    // No temporary file is left behind in either folder.
    for (const fs::path& folder : {inside, inside / "sub", outside}) {
      // directory_iterator does not descend, which is why `sub` is listed as a folder of its own.
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".brivel-save-"), std::string::npos) << entry.path();
      }
    }
  }
}

}  // namespace
}  // namespace brivel::engine::io
