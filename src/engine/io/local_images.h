#pragma once
// io::LocalImages: the picture loader of one HTML file opened from disk.
//
// An HTML file names its pictures by relative paths; the reader asks this
// loader for each source it meets. The file comes from outside, so the
// loader serves only regular files that lie inside the HTML file's own
// folder once every ".." and link is resolved (and opens that resolved
// path beneath the folder's descriptor, so a link swapped in after the
// check cannot lead out), reads at most a bounded
// number of bytes per picture, and counts every picture it hands out
// (from its cache or not) against one budget for the whole open, so a
// page repeating one large picture can't make the open unbounded.

#include "doc/document/document.h"
#include "engine/io/file_access.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine::io {

/// The bounds of one HTML open's pictures.
struct LocalImageLimits {
  /// Bytes one picture may have.
  uint64_t per_picture = uint64_t{256} << 20;
  /// Bytes all pictures handed out in one open may have together.
  uint64_t budget = uint64_t{1} << 30;
  /// Pictures kept for reuse.
  size_t cache = 64;
};

class LocalImages {
 public:
  using Limits = LocalImageLimits;

  /// A loader for pictures relative to `base`, an already canonical folder;
  /// with none, no picture loads.
  explicit LocalImages(std::optional<std::string> base, Limits limits = Limits{});
  /// A loader for the HTML file at `path`: its folder ("." when the path
  /// has none), made canonical (none when that fails).
  static LocalImages for_file(const std::string& path, Limits limits = Limits{});
  /// The same, the folder reached through `access`.
  static LocalImages for_file(const FileAccess& access, const std::string& path, Limits limits = Limits{});

  /// The bytes of the picture a source names, or nothing (see the file
  /// comment and local_images.cpp for the rules).
  std::optional<doc::Bytes> load(std::string_view source);

  const std::optional<std::string>& base() const { return m_base; }
  /// What is left of the budget.
  uint64_t remaining() const { return m_remaining; }
  /// How many pictures are cached.
  size_t cached() const { return m_cache.size(); }

 private:
  std::optional<std::string> m_base;
  /// Confined beneath the base folder.
  FileAccess m_folder;
  Limits m_limits;
  uint64_t m_remaining;
  std::vector<std::pair<std::string, doc::Bytes>> m_cache;
};

}  // namespace brivel::engine::io
