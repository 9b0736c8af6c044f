// The key lookup for a control-channel address: the environment variable
// first, then the app's key file, and the exact texts when neither gives one.
#include "mcp/key.h"

#include "env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace brivel::mcp {
namespace {

namespace fs = std::filesystem;
using test::made_up_env;
using test::TempDir;

// Checks which source supplies the key for an address and the exact wording when none does.
// Expected messages are built by the small text helpers, and lookup flattens find_key's outcome
// into one string, so keys and errors can share a table column. A usable variable settles the
// matter without a port; otherwise the port and the settings folder must both be known before a
// key file can be named. This constant is the message for when either of those is lacking, so it
// can name no path.
constexpr std::string_view NO_FOLDER =
    "no control key: set BRIVEL_CONTROL_KEY (no settings folder or port to find the key file)";

// Also expected when the file exists but is blank, since that case gets the same advice as a
// missing file.
std::string missing_text(uint16_t port, const fs::path& path) {
  return "no control key: set BRIVEL_CONTROL_KEY, or start the app with --control " + std::to_string(port) +
         " (it writes " + path.string() + ")";
}

// The path appears twice, the second time inside a chmod command that the user can copy.
std::string not_private_text(const fs::path& path) {
  return "no control key: " + path.string() + " must be your own file, readable by you alone (chmod 600 " +
         path.string() + ")";
}

// The key found, or the error text.
std::string lookup(std::string_view address, const control_key::Environment& env) {
  // A found key is prefixed with "key ", while the expected errors begin with "no control key:",
  // so the two cannot be mistaken for each other.
  auto key = find_key(address, env);
  return key ? "key " + std::string(key->view()) : key.error().text;
}

TEST(FindKey, Ports) {
  const struct {
    std::string_view address;
    std::optional<uint16_t> port;
  } cases[] = {
      {"127.0.0.1:7981", 7981}, {"localhost:+7981", 7981}, {"[::1]:7981", 7981}, {"h:65535", 65535},
      {"127.0.0.1:99999", {}},  {"127.0.0.1:-1", {}},      {"localhost", {}},    {"h:", {}},
      {"h:79 81", {}},          {"h:7981 ", {}},           {"::1", 1},
  };
  // The port is what follows the last colon, so the bare "::1" gives port 1. A leading plus is
  // accepted; a minus sign, a space anywhere in the digits, an empty port or a number above 65535
  // gives none.
  for (const auto& c : cases) EXPECT_EQ(address_port(c.address), c.port) << c.address;
}

TEST(FindKey, FromTheEnvironmentOrTheKeyFile) {
  TempDir dir;
  const fs::path folder = dir / "Brivel";
  fs::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  const fs::path file = folder / "control-key.local-7981";
  // The stream is a temporary and closes at the end of this statement, so the content is on disk
  // before the lookups.
  std::ofstream(file) << "from-file\n";
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // APPDATA names the parent, because the lookup adds "Brivel" to it.
  const std::string appdata = dir.path().string();

  // A variable that is empty, blank or not UTF-8 does not end the search; the key file is tried
  // next. A port that cannot be parsed gives the same message as no port at all. A settings folder
  // that is merely absent from the disk still yields a path, and so the longer message naming it.
  const struct {
    const char* name;
    std::map<std::string, std::string> vars;
    std::string_view address;
    std::string result;
  } cases[] = {
      {"variable, trailing newline",
       {{"BRIVEL_CONTROL_KEY", "env-key\n"}, {"APPDATA", appdata}},
       "127.0.0.1:7981",
       "key env-key"},
      {"variable, no port needed", {{"BRIVEL_CONTROL_KEY", " \tenv-key "}}, "localhost", "key env-key"},
      {"variable blank", {{"BRIVEL_CONTROL_KEY", " \n "}, {"APPDATA", appdata}}, "127.0.0.1:7981", "key from-file"},
      {"variable empty", {{"BRIVEL_CONTROL_KEY", ""}, {"APPDATA", appdata}}, "127.0.0.1:7981", "key from-file"},
      {"variable not UTF-8",
       {{"BRIVEL_CONTROL_KEY", "k\xFF"}, {"APPDATA", appdata}},
       "127.0.0.1:7981",
       "key from-file"},
      {"key file", {{"APPDATA", appdata}}, "127.0.0.1:7981", "key from-file"},
      {"port with a plus", {{"APPDATA", appdata}}, "localhost:+7981", "key from-file"},
      {"key file by XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", appdata}}, "127.0.0.1:7981", "key from-file"},
      {"no port", {{"APPDATA", appdata}}, "localhost", std::string(NO_FOLDER)},
      {"port above 65535", {{"APPDATA", appdata}}, "127.0.0.1:99999", std::string(NO_FOLDER)},
      {"no settings folder", {}, "127.0.0.1:7981", std::string(NO_FOLDER)},
      {"no key file for the port",
       {{"APPDATA", appdata}},
       "127.0.0.1:7982",
       missing_text(7982, folder / "control-key.local-7982")},
      {"no settings folder on disk",
       {{"APPDATA", appdata + "/none"}},
       "127.0.0.1:7981",
       missing_text(7981, dir / "none" / "Brivel" / "control-key.local-7981")},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.address, made_up_env(c.vars)), c.result) << c.name;
}

TEST(FindKey, KeyFileThatIsNotPrivate) {
  TempDir dir;
  const fs::path folder = dir / "Brivel";
  fs::create_directories(folder);
  const fs::path file = folder / "control-key.local-7981";
  // One environment serves every round, since only the file, its mode and its folder change.
  const auto env = made_up_env({{"APPDATA", dir.path().string()}});

  const struct {
    const char* name;
    mode_t folder_mode;
    mode_t file_mode;
    std::string content;
    std::string result;
  } cases[] = {
      {"mode 644", 0700, 0644, "k\n", not_private_text(file)},
      {"group-writable folder", 0770, 0600, "k\n", not_private_text(file)},
      {"mode 600", 0700, 0600, "k\n", "key k"},
      {"blank", 0700, 0600, " \n", missing_text(7981, file)},
      {"blank and mode 644", 0700, 0644, " \n", not_private_text(file)},
  };
  // Privacy is judged before content: a blank file with mode 644 is reported as not private, and
  // only with mode 600 does its blankness count. Both modes are set again in each round because
  // file and folder are reused.
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.content;
    ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    EXPECT_EQ(lookup("127.0.0.1:7981", env), c.result) << c.name;
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  // The name must be free, as create_symlink fails on an existing path.
  fs::remove(file);
  std::ofstream(dir / "elsewhere") << "k\n";
  // The target is given a private mode, so the refusal can come only from the link.
  ASSERT_EQ(::chmod((dir / "elsewhere").c_str(), 0600), 0);
  fs::create_symlink(dir / "elsewhere", file);
  EXPECT_EQ(lookup("127.0.0.1:7981", env), not_private_text(file)) << "symbolic link";
}

TEST(FindKey, SandboxNamesTheKeyFile) {
  TempDir dir;
  const fs::path folder = dir / "Brivel";
  fs::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  std::ofstream(dir / "flatpak-info") << "[Instance]\ninstance-id=1234567\n";
  const auto env = made_up_env({{"APPDATA", dir.path().string()}}, dir / "flatpak-info");
  // The message still tells the user to start with port 7981, but the file it names carries the
  // sandbox id.
  EXPECT_EQ(lookup("127.0.0.1:7981", env), missing_text(7981, folder / "control-key.1234567"));
  std::ofstream(folder / "control-key.1234567") << "sandboxed\n";
  ASSERT_EQ(::chmod((folder / "control-key.1234567").c_str(), 0600), 0);
  // The same environment now finds the key, so an earlier failed lookup is not remembered.
  EXPECT_EQ(lookup("127.0.0.1:7981", env), "key sandboxed");
}

}  // namespace
}  // namespace brivel::mcp
