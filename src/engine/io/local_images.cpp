#include "engine/io/local_images.h"

#include "formats/model/encoding.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel::engine::io {
namespace {

std::optional<std::string> canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool valid_utf8(std::string_view text) {
  for (const auto item : unicode::Utf8Chars(text)) {
    if (item.cp == 0xFFFD && text.substr(item.off, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

// Whether the canonical `path` lies inside the canonical folder `base`,
// compared component by component (so /a/bc is not inside /a/b).
bool inside(std::string_view path, std::string_view base) {
  if (base == "/") return path.starts_with('/');
  return path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/';
}

// At most `limit` + 1 bytes of an open regular file; nothing on a read error.
std::optional<std::vector<uint8_t>> read_bounded(int fd, uint64_t limit) {
  std::vector<uint8_t> out;
  const uint64_t want = limit + 1;
  uint8_t chunk[65536];
  while (out.size() < want) {
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, want - out.size()));
    const ssize_t got = ::read(fd, chunk, ask);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

}  // namespace

LocalImages::LocalImages(std::optional<std::string> base, Limits limits)
    : m_base(std::move(base)), m_limits(limits), m_remaining(limits.budget) {
  if (m_base) m_folder = FileAccess::beneath(*m_base, "the document's folder");
}

LocalImages LocalImages::for_file(const std::string& path, Limits limits) {
  return for_file(FileAccess(), path, limits);
}

LocalImages LocalImages::for_file(const FileAccess& access, const std::string& path, Limits limits) {
  auto folder = access.folder_of(path);
  LocalImages images(std::nullopt, limits);
  if (!folder || folder->folder().empty()) return images;
  images.m_base = folder->folder();
  images.m_folder = std::move(*folder);
  return images;
}

std::optional<doc::Bytes> LocalImages::load(std::string_view source) {
  // 1. The query and the fragment are no part of a file name.
  const size_t cut = source.find_first_of("?#");
  if (cut != std::string_view::npos) source = source.substr(0, cut);
  if (source.empty()) return std::nullopt;

  // 2. Network paths, URL schemes and drive letters are never local files.
  if (source.starts_with("//")) return std::nullopt;
  const size_t colon = source.find(':');
  if (colon != std::string_view::npos && source.substr(0, colon).find('/') == std::string_view::npos) {
    return std::nullopt;
  }

  // 3. Escapes decoded; the result must be text.
  const std::string relative = formats::model::percent_decode(source);
  if (!valid_utf8(relative)) return std::nullopt;

  // 4. Only paths relative to the HTML file's folder.
  if (relative.starts_with('/') || relative.starts_with('\\')) return std::nullopt;
  if (relative.size() >= 2 && relative[1] == ':' && std::isalpha(static_cast<unsigned char>(relative[0]))) {
    return std::nullopt;
  }

  // 5. Inside the folder once "..", "." and links are resolved.
  if (!m_base) return std::nullopt;
  const std::optional<std::string> path = canonical(*m_base + "/" + relative);
  if (!path || !inside(*path, *m_base)) return std::nullopt;

  // 6. A picture met before comes from the cache, and counts again.
  for (const auto& [cached_path, bytes] : m_cache) {
    if (cached_path != *path) continue;
    if (bytes->size() > m_remaining) {
      m_remaining = 0;
      return std::nullopt;
    }
    m_remaining -= bytes->size();
    return bytes;
  }

  // 7. A regular file, read within the smaller of the per-picture limit and
  // what is left of the budget.
  const uint64_t limit = std::min(m_limits.per_picture, m_remaining);
  // The resolved path, opened beneath the folder: a link put in its way
  // since the check is refused there, not followed.
  const std::string below = m_base == "/" ? path->substr(1) : path->substr(m_base->size() + 1);
  auto opened = m_folder.open_regular(below);
  if (!opened) return std::nullopt;
  std::optional<std::vector<uint8_t>> read = read_bounded(opened->fd.get(), limit);
  if (!read) return std::nullopt;
  if (read->size() > m_remaining) {
    m_remaining = 0;
    return std::nullopt;
  }
  m_remaining -= read->size();
  if (read->size() > limit) return std::nullopt;
  doc::Bytes bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*read));
  if (m_cache.size() < m_limits.cache) m_cache.emplace_back(*path, bytes);
  return bytes;
}

}  // namespace brivel::engine::io
