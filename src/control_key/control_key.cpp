/*
 * Finds the file that holds the app's control key and reads the key from it. Settings variables
 * give the folder, and the sandbox's instance id or else the port gives the file name. Reading is
 * a separate step that takes any path: it opens the folder and then the file, checks both through
 * their descriptors, and only then copies bytes. No state is kept between calls.
 */
#include "control_key/control_key.h"

#include "unicode/unicode.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel::control_key {
namespace {

constexpr std::string_view INSTANCE_PREFIX = "instance-id=";

// Reads of the sandbox file stop here: it is a handful of short lines.
constexpr size_t MAX_INSTANCE_FILE_BYTES = size_t{1} << 20;

// A decoded replacement character means malformed input unless the text itself spells U+FFFD as EF
// BF BD, so a lone FF byte fails while those three bytes pass. Empty text is valid.
bool valid_utf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    if (d.cp == unicode::REPLACEMENT_CHARACTER && text.substr(pos, 3) != "\xEF\xBF\xBD") return false;
    pos += d.len;
  }
  return true;
}

// Folds a missing lookup function, an unset variable and an empty value into one answer, so
// callers may take front() of a result without checking its length.
std::optional<std::string_view> set_value(const Environment& env, const char* name) {
  if (!env.variable) return std::nullopt;
  std::optional<std::string_view> value = env.variable(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// An open file descriptor, closed when dropped.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

bool private_to_us(const struct stat& st, mode_t forbidden) {
  return st.st_uid == ::geteuid() && (st.st_mode & forbidden) == 0;
}

}  // namespace

Environment Environment::system() {
  Environment env;
  env.variable = [](const char* name) -> std::optional<std::string_view> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
  };
  return env;
}

std::optional<std::filesystem::path> settings_dir(const Environment& env) {
  if (auto appdata = set_value(env, "APPDATA")) return std::filesystem::path(*appdata) / "Brivel";
  // A relative value falls through to HOME.
  if (auto config = set_value(env, "XDG_CONFIG_HOME"); config && config->front() == '/') {
    return std::filesystem::path(*config) / "Brivel";
  }
  if (auto home = set_value(env, "HOME")) return std::filesystem::path(*home) / ".config" / "Brivel";
  return std::nullopt;
}

std::filesystem::path key_path(const Environment& env, const std::filesystem::path& folder, uint16_t port) {
  if (std::optional<std::string> id = instance_id(env)) return folder / ("control-key." + *id);
  return folder / ("control-key.local-" + std::to_string(port));
}

std::optional<std::string> instance_id(const Environment& env) {
  const int fd = ::open(env.flatpak_info.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  const Fd owner(fd);
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
    // Gives up rather than parsing a cut-off text, whose last line could hold a shortened id.
    if (text.size() > MAX_INSTANCE_FILE_BYTES) return std::nullopt;
  }
  if (!valid_utf8(text)) return std::nullopt;
  return parse_instance_id(text);
}

std::optional<std::string> parse_instance_id(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 on a last line with no newline, and the loop
    // would never finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(INSTANCE_PREFIX)) continue;
    const std::string_view id = unicode::trim(line.substr(INSTANCE_PREFIX.size()));
    if (id.empty()) return std::nullopt;
    // The id becomes part of a file name in key_path, so "/" and "." must not get through.
    for (char c : id) {
      const bool allowed =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!allowed) return std::nullopt;
    }
    return std::string(id);
  }
  return std::nullopt;
}

std::expected<SecretText, KeyFileFault> read_key_file(const std::filesystem::path& path) {
  // A bare file name has an empty parent, which open() would reject.
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Holding the folder open ties the later check to the very folder the file is opened from, even
  // if the path is renamed meanwhile.
  const Fd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return std::unexpected(KeyFileFault::Unreadable);
  // Not following a link at the last step, and not waiting on a FIFO: the
  // checks below refuse both before anything is read.
  const Fd file(
      ::openat(folder.get(), path.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // With O_NOFOLLOW, a link as the last component fails with ELOOP; errno must be read before
  // another call changes it.
  if (file.get() < 0) return std::unexpected(errno == ELOOP ? KeyFileFault::NotPrivate : KeyFileFault::Unreadable);

  struct stat folder_stat {};
  struct stat file_stat {};
  if (::fstat(folder.get(), &folder_stat) != 0 || ::fstat(file.get(), &file_stat) != 0) {
    return std::unexpected(KeyFileFault::Unreadable);
  }
  // The file may have mode 0600 but not 0640; the folder may be readable by others, so 0755 passes
  // and 0775 does not.
  if (!S_ISREG(file_stat.st_mode) || !private_to_us(file_stat, S_IRWXG | S_IRWXO) ||
      !private_to_us(folder_stat, S_IWGRP | S_IWOTH)) {
    return std::unexpected(KeyFileFault::NotPrivate);
  }

  SecretText bytes;
  bytes.reserve(static_cast<size_t>(file_stat.st_size) + 1);
  char chunk[512];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Earlier rounds may have left key bytes in the chunk, so this exit wipes it too.
      SecretText::wipe(chunk, sizeof chunk);
      return std::unexpected(KeyFileFault::Unreadable);
    }
    if (got == 0) break;
    bytes.append(std::string_view(chunk, static_cast<size_t>(got)));
  }
  SecretText::wipe(chunk, sizeof chunk);
  if (!valid_utf8(bytes.view())) return std::unexpected(KeyFileFault::Unreadable);
  const std::string_view whole = bytes.view();
  const std::string_view key = unicode::trim(whole);
  if (key.empty()) return std::unexpected(KeyFileFault::Unreadable);
  // The trimmed view points into bytes, so its distance from the start is the offset to keep: "
  // abc\n" gives offset 1 and length 3.
  bytes.keep(static_cast<size_t>(key.data() - whole.data()), key.size());
  return bytes;
}

}  // namespace brivel::control_key
