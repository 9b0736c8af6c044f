// The key file's naming (settings folder, sandbox instance id, file name)
// and the checks made before its content is trusted.
#include "control_key/control_key.h"

#include "env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace brivel::control_key {
namespace {

namespace fs = std::filesystem;
using test::made_up_env;
using test::TempDir;

// Checks how the key file's path is worked out and when its content is accepted, going from plain
// text parsing up to real files with real modes. The naming tests feed made-up variables and a
// made-up sandbox file to settings_dir, instance_id and key_path; the file tests put a key on disk
// and compare read_key_file's key or fault. This helper sets the mode with chmod after writing,
// since the mode of a newly created file depends on the umask. The stream is a temporary, so the
// text is flushed and the file closed before that chmod.
void write_file(const fs::path& path, std::string_view text, mode_t mode = 0600) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The value runs from the equals sign to the line's end. Blanks and a carriage return around it
// are dropped, then a single character outside ASCII letters, digits, hyphen and underscore
// rejects it whole: "a b" gives no id, not "a". The prefix must start the line in this exact case,
// but no section heading is needed.
TEST(ControlKeyNaming, InstanceIdLines) {
  const struct {
    std::string_view text;
    std::optional<std::string> id;
  } cases[] = {
      {"[Instance]\ninstance-id=1234567\n", "1234567"},
      {"[Instance]\ninstance-id=1234567", "1234567"},
      {"instance-id= abc-_9\r\n", "abc-_9"},
      {"instance-id=abc\r", "abc"},
      {"instance-id=\tAbC9 \n", "AbC9"},
      {"instance-id=a b\n", std::nullopt},
      {"instance-id=\n", std::nullopt},
      {"instance-id=", std::nullopt},
      {"instance-id=   \n", std::nullopt},
      {"instance-id=a.b\n", std::nullopt},
      {"instance-id=a/b\n", std::nullopt},
      {"instance-id=caf\xC3\xA9\n", std::nullopt},
      // The first such line decides; a later one is never tried.
      {"instance-id=a b\ninstance-id=good\n", std::nullopt},
      {"instance-id=first\ninstance-id=second\n", "first"},
      {" instance-id=1\n", std::nullopt},
      {"Instance-Id=1\n", std::nullopt},
      {"[Instance]\napp=x\n", std::nullopt},
      {"", std::nullopt},
      {"x\r\ninstance-id=7\r\n", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_instance_id(c.text), c.id) << c.text;
}

TEST(ControlKeyNaming, SettingsFolderFallbacks) {
  const struct {
    std::map<std::string, std::string> vars;
    // No value means that no variable gave a usable folder.
    std::optional<fs::path> folder;
  } cases[] = {
      {{{"APPDATA", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, fs::path("/a/Brivel")},
      {{{"APPDATA", "rel"}}, fs::path("rel/Brivel")},
      {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, fs::path("/x/Brivel")},
      {{{"APPDATA", ""}, {"XDG_CONFIG_HOME", "/x"}}, fs::path("/x/Brivel")},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}}, fs::path("/h/.config/Brivel")},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, fs::path("/h/.config/Brivel")},
      {{{"HOME", "/h"}}, fs::path("/h/.config/Brivel")},
      {{{"HOME", ""}}, std::nullopt},
      {{}, std::nullopt},
  };
  // APPDATA wins over XDG_CONFIG_HOME, which wins over HOME with .config added. An empty variable
  // counts as unset. A relative path is taken from APPDATA but passed over in XDG_CONFIG_HOME, so
  // "relative" with HOME "/h" ends at /h/.config/Brivel.
  for (const auto& c : cases) EXPECT_EQ(settings_dir(made_up_env(c.vars)), c.folder);
}

TEST(ControlKeyNaming, KeyFileNameInAndOutOfASandbox) {
  TempDir dir;
  const fs::path folder = "/a/Brivel";
  // Without a sandbox file the port tells the key files apart; port 0 gets no special treatment.
  EXPECT_EQ(key_path(made_up_env({}), folder, 7981), fs::path("/a/Brivel/control-key.local-7981"));
  EXPECT_EQ(key_path(made_up_env({}), folder, 0), fs::path("/a/Brivel/control-key.local-0"));

  const struct {
    std::string_view info;
    std::string name;
  } cases[] = {
      {"[Instance]\ninstance-id=1234567\n", "control-key.1234567"},
      {"[Instance]\ninstance-id=a b\n", "control-key.local-7981"},
      {"[Instance]\ninstance-id=\n", "control-key.local-7981"},
      {"instance-id=\xFF\n", "control-key.local-7981"},  // not UTF-8: the file does not read
  };
  // A usable id replaces the whole "local-7981" part, so the port no longer shows in the name. An
  // unusable id falls back to the port's name instead of failing.
  for (const auto& c : cases) {
    write_file(dir / "flatpak-info", c.info, 0644);
    const Environment env = made_up_env({}, dir / "flatpak-info");
    EXPECT_EQ(key_path(env, folder, 7981), folder / c.name) << c.info;
  }
  // The sandbox file is never written by us, so its mode is not ours to judge.
  write_file(dir / "flatpak-info", "instance-id=9\n", 0444);
  EXPECT_EQ(instance_id(made_up_env({}, dir / "flatpak-info")), "9");
  EXPECT_EQ(instance_id(made_up_env({}, dir / "missing")), std::nullopt);
  // A folder in place of the sandbox file yields no id, just as a missing file does.
  EXPECT_EQ(instance_id(made_up_env({}, dir.path())), std::nullopt);
}

TEST(ControlKeyFile, ContentTrimmed) {
  TempDir dir;
  // The parent folder's mode is judged too, so it is fixed here to leave the content as the one
  // thing that varies.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  const struct {
    std::string_view content;
    std::optional<std::string> key;
  } cases[] = {
      {"s3cret\n", "s3cret"},
      {"  s3cret \r\n\n", "s3cret"},
      {"\xE2\x80\x83k e y\xC2\xA0", "k e y"},
      {"\n \t\n", std::nullopt},
      {"", std::nullopt},
      {"k\xFF", std::nullopt},
  };
  // White space is trimmed at both ends, also beyond ASCII, while inner spaces stay: the third
  // case keeps "k e y". Content that is blank or not UTF-8 counts as Unreadable, the same fault as
  // a missing file.
  for (const auto& c : cases) {
    write_file(dir / "control-key.local-1", c.content);
    auto key = read_key_file(dir / "control-key.local-1");
    if (c.key) {
      ASSERT_TRUE(key) << c.content;
      EXPECT_EQ(key->view(), *c.key);
    } else {
      EXPECT_EQ(key.error(), KeyFileFault::Unreadable) << c.content;
    }
  }
  EXPECT_EQ(read_key_file(dir / "missing").error(), KeyFileFault::Unreadable);
  EXPECT_EQ(read_key_file(dir / "no-folder" / "key").error(), KeyFileFault::Unreadable);
}

TEST(ControlKeyFile, OnlyAPrivateFileOfOurOwnIsRead) {
  TempDir dir;
  const fs::path folder = dir / "Brivel";
  const fs::path key = folder / "control-key.local-1";
  // The file may grant nothing to group or others: even 0601, with one execute bit, is refused.
  // The folder may be readable by others, as in 0755, but not writable: 0770 and 0703 each carry a
  // write bit for someone else.
  const struct {
    const char* name;
    mode_t folder_mode;
    mode_t file_mode;
    std::expected<std::string, KeyFileFault> result;
  } cases[] = {
      {"private", 0700, 0600, "key"},
      {"owner read only", 0755, 0400, "key"},
      {"folder others may read", 0755, 0600, "key"},
      {"readable by all", 0700, 0644, std::unexpected(KeyFileFault::NotPrivate)},
      {"readable by the group", 0700, 0640, std::unexpected(KeyFileFault::NotPrivate)},
      {"executable by others", 0700, 0601, std::unexpected(KeyFileFault::NotPrivate)},
      {"group-writable folder", 0770, 0600, std::unexpected(KeyFileFault::NotPrivate)},
      {"world-writable folder", 0703, 0600, std::unexpected(KeyFileFault::NotPrivate)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(folder);
    write_file(key, "key\n", c.file_mode);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    auto got = read_key_file(key);
    if (c.result) {
      ASSERT_TRUE(got);
      EXPECT_EQ(got->view(), *c.result);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.result.error());
    }
    // The folder outlives the round, so its mode is put back; the checks after the loop also count
    // on a private folder.
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    // Removing the file lets the next round create it afresh. The 0400 file could not be opened
    // for writing again, even by its owner, unless run as root.
    fs::remove(key);
  }

  // A symbolic link, even to a private file of our own, and things that are
  // no regular file.
  write_file(dir / "real", "key\n");
  fs::create_symlink(dir / "real", key);
  // Folder and target would both pass, so the link itself is what is refused.
  EXPECT_EQ(read_key_file(key).error(), KeyFileFault::NotPrivate);
  fs::remove(key);
  fs::create_directory(key);
  EXPECT_EQ(read_key_file(key).error(), KeyFileFault::NotPrivate);
  fs::remove(key);
  // Nothing ever opens this FIFO for writing, so a reader that used a plain blocking open would
  // hang the test here.
  ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
  EXPECT_EQ(read_key_file(key).error(), KeyFileFault::NotPrivate);
  fs::remove(key);
}

TEST(ControlKeyFile, AnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  const fs::path folder = dir / "Brivel";
  fs::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  write_file(folder / "key", "key\n");
  // The mode stays 0600, so only the owner differs. Root could still open the file, which means
  // the refusal comes from the ownership check and not from a failed open.
  ASSERT_EQ(::chown((folder / "key").c_str(), 65534, 65534), 0);
  EXPECT_EQ(read_key_file(folder / "key").error(), KeyFileFault::NotPrivate);
  // The file goes back to root before the folder is given away, so that the folder's owner alone
  // causes the second refusal.
  ASSERT_EQ(::chown((folder / "key").c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_EQ(read_key_file(folder / "key").error(), KeyFileFault::NotPrivate);
}

TEST(ControlKeySecret, KeepsOnlyWhatItHolds) {
  SecretText text("  padded key  ");
  // The arguments are an offset and a length: skipping 2 spaces and keeping 10 characters leaves
  // "padded key".
  text.keep(2, 10);
  EXPECT_EQ(text.view(), "padded key");
  text.append('!');
  text.append(std::string(100, 'x'));
  EXPECT_EQ(text.view(), "padded key!" + std::string(100, 'x'));
  SecretText moved = std::move(text);
  EXPECT_TRUE(text.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty by design
  // 10 characters kept, 1 appended and 100 more make 111.
  EXPECT_EQ(moved.size(), 111u);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.view(), "");
}

}  // namespace
}  // namespace brivel::control_key
