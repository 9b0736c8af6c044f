#include "engine/io/safe_save.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using brivel::engine::io::safe_save::SaveError;
using brivel::engine::io::safe_save::Steps;
namespace safe_save = brivel::engine::io::safe_save;

namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

using brivel::test::read_file;

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// A fresh folder per test, removed afterwards.
class SafeSave : public ::testing::Test {
 protected:

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  brivel::test::TempDir temp{"brivel-safe-save"};
  const fs::path& dir = temp.path();
};

TEST_F(SafeSave, NewFileGetsTheUsualModeAndLeavesNoTemporary) {
  const fs::path target = dir / "new.txt";
  ASSERT_TRUE(safe_save::write(target.string(), bytes_of("hello")));
  EXPECT_EQ(read_file(target), "hello");
  EXPECT_EQ(names(), std::vector<std::string>{"new.txt"});
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(mode_of(target), 0666 & ~mask);
}

TEST_F(SafeSave, ReplacesWholeContentAndKeepsTheTargetsMode) {
  // A private target stays private; a shared one stays shared; shorter
  // content leaves nothing of the old tail.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    const fs::path target = dir / "doc.json";
    write_file(target, "a much longer old content");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(safe_save::write(target.string(), bytes_of("short")));
    EXPECT_EQ(read_file(target), "short");
    EXPECT_EQ(mode_of(target), mode);
    EXPECT_EQ(names(), std::vector<std::string>{"doc.json"});
  }
}

TEST_F(SafeSave, EmptyBytesGiveAnEmptyFile) {
  const fs::path target = dir / "empty";
  write_file(target, "old");
  ASSERT_TRUE(safe_save::write(target.string(), {}));
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SafeSave, MissingFolderFailsWithTheSystemTextAndCreatesNothing) {
  const auto result = safe_save::write((dir / "nope" / "a.txt").string(), bytes_of("x"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SaveError::Kind::System);
  EXPECT_EQ(result.error().os_error, ENOENT);
  EXPECT_EQ(result.error().text, "No such file or directory");
  EXPECT_TRUE(names().empty());
}

TEST_F(SafeSave, PathWithoutAFileNameIsRefused) {
  for (const std::string& target : {dir.string() + "/..", std::string("/"), dir.string() + "/"}) {
    const auto result = safe_save::write(target, bytes_of("x"));
    ASSERT_FALSE(result) << target;
    EXPECT_EQ(result.error().kind, SaveError::Kind::InvalidInput) << target;
    EXPECT_EQ(result.error().text, "save destination needs a file name");
  }
  EXPECT_TRUE(names().empty());
}

TEST_F(SafeSave, TakenTemporaryNameIsSkippedAndLeftAlone) {
  const std::string taken = safe_save::temporary_name("a.txt", safe_save::peek_counter());
  write_file(dir / taken, "someone else's");
  const fs::path target = dir / "a.txt";
  ASSERT_TRUE(safe_save::write(target.string(), bytes_of("new")));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(dir / taken), "someone else's");
  EXPECT_EQ(names().size(), 2u);
}

TEST_F(SafeSave, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
  // A named pipe, a folder, a device, a link to one of them: replacing them
  // with a plain file would lose what they stand for.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "pipe", dir / "to-pipe");
  fs::create_symlink("sub", dir / "to-sub");
  fs::create_symlink("/dev/null", dir / "to-null");
  const std::vector<std::string> before = names();
  for (const char* name : {"pipe", "sub", "to-pipe", "to-sub", "to-null"}) {
    const auto result = safe_save::write((dir / name).string(), bytes_of("x"));
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().kind, SaveError::Kind::InvalidInput) << name;
    EXPECT_EQ(result.error().text, "the target is not a regular file") << name;
  }
  const auto device = safe_save::write("/dev/null", bytes_of("x"));
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().text, "the target is not a regular file");
  EXPECT_EQ(names(), before);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_symlink(dir / "to-pipe"));
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

TEST_F(SafeSave, LinkIsReplacedAndWhatItPointsToIsUntouched) {
  // A link to a regular file is a target: the saved file takes the place of
  // the link, with the mode of the file it pointed to, and that file keeps
  // its content. Absolute, relative, chained and dangling links alike.
  fs::create_directory(dir / "real");
  write_file(dir / "real" / "doc.txt", "old");
  ASSERT_EQ(::chmod((dir / "real" / "doc.txt").c_str(), 0640), 0);
  fs::create_symlink(dir / "real" / "doc.txt", dir / "abs");
  fs::create_symlink("real/doc.txt", dir / "rel");
  fs::create_symlink("rel", dir / "chain");
  fs::create_symlink("real/later.txt", dir / "dangling");
  for (const char* link : {"abs", "rel", "chain", "dangling"}) {
    const std::string content = std::string("via ") + link;
    ASSERT_TRUE(safe_save::write((dir / link).string(), bytes_of(content))) << link;
    EXPECT_FALSE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(read_file(dir / link), content) << link;
  }
  EXPECT_EQ(mode_of(dir / "abs"), 0640u);
  EXPECT_EQ(read_file(dir / "real" / "doc.txt"), "old");
  EXPECT_FALSE(fs::exists(dir / "real" / "later.txt"));
  EXPECT_EQ(names(), (std::vector<std::string>{"abs", "chain", "dangling", "real", "rel"}));
}

TEST_F(SafeSave, PlantedLinkNeverOverwritesAnotherFile) {
  // Someone plants "report.docx" in a shared folder, pointing at a private
  // file of the user who saves there: the save replaces the link, and the
  // private file keeps its bytes and mode.
  fs::create_directory(dir / "private");
  const fs::path secret = dir / "private" / "secret";
  write_file(secret, "private bytes");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  fs::create_directory(dir / "shared");
  fs::create_symlink(secret, dir / "shared" / "report.docx");
  ASSERT_TRUE(safe_save::write((dir / "shared" / "report.docx").string(), bytes_of("the report")));
  EXPECT_EQ(read_file(secret), "private bytes");
  EXPECT_EQ(mode_of(secret), 0600u);
  EXPECT_FALSE(fs::is_symlink(dir / "shared" / "report.docx"));
  EXPECT_EQ(read_file(dir / "shared" / "report.docx"), "the report");
}

TEST_F(SafeSave, LinkLoopFailsWithoutTouchingAnything) {
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  const auto result = safe_save::write((dir / "a").string(), bytes_of("x"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_error, ELOOP);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
}

// The id of a process that has ended.
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(SafeSave, StaleTemporariesInTheFolderAreRemoved) {
  // A save killed mid-way leaves ".{name}.brivel-save-{pid}-{n}.tmp"; the
  // next save into the folder removes it once its process is gone, whatever
  // file it was for. The temporaries of running processes stay, and so do
  // names that only look alike and folders.
  const pid_t gone = ended_process();
  const pid_t running = ::getppid();
  const auto temp = [](std::string_view target, pid_t pid, int n) {
    return "." + std::string(target) + ".brivel-save-" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
  };
  write_file(dir / temp("doc.docx", gone, 0), "half a save");
  write_file(dir / temp("doc.docx", gone, 17), "another half");
  write_file(dir / temp("doc.docx", running, 1), "still being written");
  write_file(dir / temp("other.docx", gone, 0), "another target's");
  write_file(dir / temp("other.docx", running, 3), "another target's, running");
  write_file(dir / temp("a.brivel-save-1-1.tmp", gone, 4), "a name holding the mark");
  write_file(dir / ".doc.docx.brivel-save-x-1.tmp", "not ours");
  write_file(dir / ("doc.docx.brivel-save-" + std::to_string(gone) + "-5.tmp"), "no leading dot");
  fs::create_directory(dir / temp("doc.docx", gone, 2));
  ASSERT_TRUE(safe_save::write((dir / "doc.docx").string(), bytes_of("saved")));
  EXPECT_EQ(read_file(dir / "doc.docx"), "saved");
  std::vector<std::string> kept = {temp("doc.docx", gone, 2),
                                   temp("doc.docx", running, 1),
                                   temp("other.docx", running, 3),
                                   ".doc.docx.brivel-save-x-1.tmp",
                                   "doc.docx.brivel-save-" + std::to_string(gone) + "-5.tmp",
                                   "doc.docx"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);
}

TEST_F(SafeSave, TemporaryNamesSayWhatTheyAreFor) {
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(safe_save::temporary_name("report.docx", 7), ".report.docx.brivel-save-" + pid + "-7.tmp");
  // A long name is cut so that the temporary name still fits.
  const std::string long_name(250, 'n');
  const std::string name = safe_save::temporary_name(long_name, 1);
  EXPECT_EQ(name, "." + long_name.substr(0, safe_save::MAX_NAME_IN_TEMPORARY) + ".brivel-save-" + pid + "-1.tmp");
  EXPECT_LE(name.size(), 255u);
  ASSERT_TRUE(safe_save::write((dir / long_name).string(), bytes_of("long")));
  EXPECT_EQ(names(), std::vector<std::string>{long_name});
}

TEST_F(SafeSave, ReadOnlyFolderRefusesWithoutHarm) {
  // Root writes into a read-only folder anyway; the injected failures below
  // cover that case for every user.
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
  const fs::path target = dir / "doc.txt";
  write_file(target, "old");
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  const auto result = safe_save::write(target.string(), bytes_of("new"));
  ::chmod(dir.c_str(), 0700);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_error, EACCES);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"doc.txt"});
}

// Runs `save` in a child process as an unprivileged user: as that user
// when this process is one, else (as root) as "nobody", given `dir` first.
// The child's exit code is its answer: 0 saved, 1 refused, 2 could not
// become the user. Empty when the user cannot be set up.
std::optional<int> as_unprivileged(const fs::path& dir, const std::function<bool()>& save) {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (uid == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return std::nullopt;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    if (::chown(dir.c_str(), uid, gid) != 0) return std::nullopt;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(2);
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) return std::nullopt;
  return WEXITSTATUS(status);
}

uid_t owner_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_uid;
}

TEST_F(SafeSave, FileTheUserMayNotWriteIsNotReplaced) {
  // The folder is the user's, so the rename alone would go through: the
  // save must refuse a file the user may not write, and one whose owner it
  // cannot keep, and leave each as it was.
  struct Case {
    const char* name;
    mode_t mode;
    bool roots;  // made by root (only when the test runs as root)
  };
  const Case cases[] = {
      {"read-only file of the user's own", 0444, false},
      {"root's file, readable by all", 0644, true},
      {"root's file, writable by all", 0666, true},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    if (c.roots && !root) continue;
    const fs::path target = dir / (std::string(c.name) + ".txt");
    write_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    if (root && !c.roots) {
      const passwd* nobody = ::getpwnam("nobody");
      ASSERT_NE(nobody, nullptr);
      ASSERT_EQ(::chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const uid_t owner = owner_of(target);
    const auto saved = as_unprivileged(dir, [&] {
      const auto result = safe_save::write(target.string(), bytes_of("new"));
      return result.has_value();
    });
    if (!saved) GTEST_SKIP() << "no unprivileged user to save as (needs root to set up \"nobody\")";
    EXPECT_EQ(*saved, 1) << c.name;
    EXPECT_EQ(read_file(target), "old") << c.name;
    EXPECT_EQ(mode_of(target), c.mode) << c.name;
    EXPECT_EQ(owner_of(target), owner) << c.name;
  }
  for (const std::string& name : names()) EXPECT_EQ(name.find(".brivel-save-"), std::string::npos) << name;
}

TEST_F(SafeSave, RefusalsSayWhy) {
  // The texts a refused save gives, checked in this process: a read-only
  // file of its own stops any user but root.
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only file does not stop root; the unprivileged test covers it";
  const fs::path target = dir / "ro.txt";
  write_file(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  const auto result = safe_save::write(target.string(), bytes_of("new"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "cannot replace a file this user may not write (Permission denied)");
  EXPECT_EQ(read_file(target), "old");
}

// --- failures injected at every step: the old content survives byte for
// byte and no temporary file stays behind.

int g_fail_errno = 0;
int g_writes = 0;

int create_fails(int, const char*, int, mode_t) {
  errno = g_fail_errno;
  return -1;
}
int create_exists(int, const char*, int, mode_t) {
  errno = EEXIST;
  return -1;
}
ssize_t write_fails(int, const void*, size_t) {
  errno = g_fail_errno;
  return -1;
}
// The disk fills after the first few bytes.
ssize_t write_fills(int fd, const void* data, size_t size) {
  if (g_writes++ == 0) return ::write(fd, data, std::min<size_t>(size, 3));
  errno = ENOSPC;
  return -1;
}
ssize_t write_zero(int, const void*, size_t) { return 0; }
// One byte at a time, with an interruption before each.
ssize_t write_trickles(int fd, const void* data, size_t size) {
  if (g_writes++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd, data, std::min<size_t>(size, 1));
}
int fchmod_fails(int, mode_t) {
  errno = EPERM;
  return -1;
}
int fsync_fails(int) {
  errno = EIO;
  return -1;
}
int close_fails(int fd) {
  ::close(fd);
  errno = EIO;
  return -1;
}
int rename_fails(int, const char*, const char*) {
  errno = EXDEV;
  return -1;
}

struct Failure {
  const char* name;
  Steps steps;
  SaveError::Kind kind;
  int os_error;
};

TEST_F(SafeSave, FailureAtAnyStepKeepsTheOldContent) {
  const Steps& real = Steps::system();
  auto with = [&](auto change) {
    Steps steps = real;
    change(steps);
    return steps;
  };
  g_fail_errno = EACCES;
  const std::vector<Failure> failures = {
      {"read-only folder", with([](Steps& s) { s.create = create_fails; }), SaveError::Kind::System, EACCES},
      {"write error", with([](Steps& s) { s.write = write_fails; }), SaveError::Kind::System, EACCES},
      {"disk full", with([](Steps& s) { s.write = write_fills; }), SaveError::Kind::System, ENOSPC},
      {"write accepts nothing", with([](Steps& s) { s.write = write_zero; }), SaveError::Kind::WriteZero, 0},
      {"mode", with([](Steps& s) { s.fchmod = fchmod_fails; }), SaveError::Kind::System, EPERM},
      {"flush", with([](Steps& s) { s.fsync = fsync_fails; }), SaveError::Kind::System, EIO},
      {"close", with([](Steps& s) { s.close = close_fails; }), SaveError::Kind::System, EIO},
      {"move", with([](Steps& s) { s.rename = rename_fails; }), SaveError::Kind::System, EXDEV},
      {"every name taken", with([](Steps& s) { s.create = create_exists; }), SaveError::Kind::AlreadyExists, 0},
  };
  const std::string old_content("old\0content\xff kept", 18);
  for (const Failure& failure : failures) {
    const fs::path target = dir / "doc.docx";
    write_file(target, old_content);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    g_writes = 0;
    const auto result = safe_save::write(target.string(), bytes_of("the new content"), failure.steps);
    ASSERT_FALSE(result) << failure.name;
    EXPECT_EQ(result.error().kind, failure.kind) << failure.name;
    EXPECT_EQ(result.error().os_error, failure.os_error) << failure.name;
    EXPECT_EQ(read_file(target), old_content) << failure.name;
    EXPECT_EQ(mode_of(target), 0640u) << failure.name;
    EXPECT_EQ(names(), std::vector<std::string>{"doc.docx"}) << failure.name;
  }
  const Steps every_name_taken = with([](Steps& s) { s.create = create_exists; });
  const auto taken = safe_save::write((dir / "x").string(), bytes_of("x"), every_name_taken);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().text, "could not create a save temporary file");
  const auto zero = safe_save::write((dir / "x").string(), bytes_of("x"), with([](Steps& s) { s.write = write_zero; }));
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text, "failed to write whole buffer");
}

TEST_F(SafeSave, InterruptedAndPartialWritesAreContinued) {
  Steps steps = Steps::system();
  steps.write = write_trickles;
  g_writes = 0;
  const fs::path target = dir / "t.txt";
  ASSERT_TRUE(safe_save::write(target.string(), bytes_of("trickle"), steps));
  EXPECT_EQ(read_file(target), "trickle");
}

// --- content made while it is written

// The folder of a save, opened for write_at.
struct Folder {
  explicit Folder(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~Folder() { ::close(fd); }
  int fd;
};

int g_write_calls = 0;
ssize_t write_counted(int fd, const void* data, size_t size) {
  ++g_write_calls;
  return ::write(fd, data, size);
}

// Hands out `pieces` in order, stopping at the first refused.
safe_save::Produce pieces_of(const std::vector<std::string>& pieces) {
  return [&pieces](const safe_save::Put& put) {
    for (const std::string& piece : pieces)
      if (!put(bytes_of(piece))) return false;
    return true;
  };
}

TEST_F(SafeSave, MadeContentIsWrittenWholeInFewWrites) {
  const std::string big(3 << 20, 'b');
  std::vector<std::string> small;
  for (int i = 0; i < 40000; ++i) small.push_back("piece " + std::to_string(i) + "\n");
  const struct {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"nothing", {}},
      {"one piece", {"whole"}},
      {"empty pieces between", {"", "a", "", "b", ""}},
      {"many small pieces", small},
      {"a piece larger than a write after small ones", {"head ", big, " tail"}},
      {"pieces filling a write exactly", {std::string(1 << 19, 'x'), std::string(1 << 19, 'y'), "z"}},
  };
  Steps steps = Steps::system();
  steps.write = write_counted;
  const Folder folder(dir);
  for (const auto& c : cases) {
    std::string expected;
    for (const std::string& piece : c.pieces) expected += piece;
    write_file(dir / "out.pdf", "old content");
    g_write_calls = 0;
    const auto follow = [&](struct stat& out) { return ::fstatat(folder.fd, "out.pdf", &out, 0) == 0 ? 0 : errno; };
    ASSERT_TRUE(safe_save::write_at(folder.fd, "out.pdf", pieces_of(c.pieces), steps, follow)) << c.name;
    EXPECT_EQ(read_file(dir / "out.pdf"), expected) << c.name;
    EXPECT_EQ(names(), std::vector<std::string>{"out.pdf"}) << c.name;
    // Pieces are gathered: a megabyte a write, a large piece on its own.
    EXPECT_LE(g_write_calls, static_cast<int>(expected.size() >> 20) + 2) << c.name;
  }
}

TEST_F(SafeSave, MadeContentThatStopsShortKeepsTheOldContent) {
  const Folder folder(dir);
  const auto follow = [&](struct stat& out) { return ::fstatat(folder.fd, "out.pdf", &out, 0) == 0 ? 0 : errno; };
  std::vector<std::string> pieces(3000, std::string(1000, 'p'));
  const std::string old_content = "old content";

  // The maker gives up after some pieces, some of them already written.
  write_file(dir / "out.pdf", old_content);
  size_t given = 0;
  const auto stops = [&](const safe_save::Put& put) {
    for (const std::string& piece : pieces) {
      if (given++ == 2500) return false;
      if (!put(bytes_of(piece))) return false;
    }
    return true;
  };
  const auto stopped = safe_save::write_at(folder.fd, "out.pdf", stops, Steps::system(), follow);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text, "the content to save was not made whole");
  EXPECT_EQ(read_file(dir / "out.pdf"), old_content);
  EXPECT_EQ(names(), std::vector<std::string>{"out.pdf"});

  // The disk fills while pieces are written: the maker hears of it at once
  // and the save fails with the system's error.
  Steps steps = Steps::system();
  steps.write = write_fills;
  g_writes = 0;
  size_t refused_at = 0;
  size_t offered = 0;
  const auto counts = [&](const safe_save::Put& put) {
    for (const std::string& piece : pieces) {
      ++offered;
      if (!put(bytes_of(piece))) {
        refused_at = offered;
        return false;
      }
    }
    return true;
  };
  const auto full = safe_save::write_at(folder.fd, "out.pdf", counts, steps, follow);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().os_error, ENOSPC);
  EXPECT_EQ(offered, refused_at);
  EXPECT_LT(refused_at, pieces.size());
  EXPECT_EQ(read_file(dir / "out.pdf"), old_content);
  EXPECT_EQ(names(), std::vector<std::string>{"out.pdf"});
}

TEST_F(SafeSave, EveryAttemptTakesTheNextCounterValue) {
  Steps steps = Steps::system();
  steps.create = create_exists;
  const uint64_t before = safe_save::peek_counter();
  ASSERT_FALSE(safe_save::write((dir / "x").string(), bytes_of("x"), steps));
  EXPECT_EQ(safe_save::peek_counter(), before + safe_save::MAX_ATTEMPTS);
}

}  // namespace
