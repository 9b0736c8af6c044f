#pragma once
// The font database's internals, shared by the files of this component.

#include "fonts/font_db.h"
#include "fonts/math.h"
#include "fonts/word.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

namespace brivel::fonts::fontdb {

/// The cache of the fallback search by character: (character, id of the face
/// to skip) -> face or none, and the face count it was built for.
struct FallbackCache {
  std::unordered_map<uint64_t, std::optional<SharedFace>> map;
  size_t face_count = 0;
};

/// The cache of the East Asian fallback: (sorted characters, id of the face
/// to skip, bold, italic) -> final face or none.
struct EaFallbackKey {
  std::vector<char32_t> chars;
  uint32_t excluded = 0;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const EaFallbackKey&, const EaFallbackKey&) = default;
};
struct EaFallbackHash {
  size_t operator()(const EaFallbackKey& k) const {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (char32_t c : k.chars) mix(c);
    mix(k.excluded);
    mix((k.bold ? 2u : 0u) | (k.italic ? 1u : 0u));
    return static_cast<size_t>(h);
  }
};
struct EaFallbackCache {
  std::unordered_map<EaFallbackKey, std::optional<SharedFace>, EaFallbackHash> map;
  size_t face_count = 0;
  uint64_t chars_held = 0;  // saturating
};

/// Limits of the fallback caches.
inline constexpr size_t MAX_STYLED_FALLBACKS = 20000;
inline constexpr size_t MAX_EAST_ASIAN_FALLBACKS = 4096;
inline constexpr uint64_t MAX_EAST_ASIAN_FALLBACK_CHARS = 1048576;

/// One font file of the catalog as the last-resort search knows it.
struct IndexedFile {
  std::filesystem::path path;
  std::optional<std::vector<std::pair<uint32_t, uint32_t>>> ranges;  // none until examined
  bool loaded = false;
};

/// What the system font search has tried already.
struct SystemFallbackState {
  std::unordered_set<char32_t> tried_chars;
  std::unordered_set<std::string> tried_families;  // ASCII lower case
};
struct FallbackIndex {
  std::vector<IndexedFile> files;
  std::optional<uint32_t> built_for;
};

/// User fonts and the user font folder (none in this system).
struct UserFonts {
  std::vector<UserFont> fonts;
  std::optional<std::filesystem::path> folder;
};

struct FontDb::Impl {
  std::vector<std::filesystem::path> dirs;

  mutable std::shared_mutex faces_lock;
  std::vector<SharedFace> faces;
  size_t variation_instances = 0;  // made by `find` for style texts; under faces_lock

  std::mutex outlines_lock;
  std::unordered_map<uint64_t, std::shared_ptr<const Outline>> outlines;

  std::shared_mutex styled_fallbacks_lock;
  FallbackCache styled_fallbacks;
  std::shared_mutex east_asian_fallbacks_lock;
  EaFallbackCache east_asian_fallbacks;
  std::mutex fallback_lock;  // around the slow path that may load fonts
  std::mutex system_fallback_lock;
  SystemFallbackState system_fallback_state;
  std::mutex fallback_index_lock;
  FallbackIndex fallback_index;

  mutable std::shared_mutex catalog_lock;
  std::vector<CatalogEntry> catalog;

  mutable std::shared_mutex user_lock;
  UserFonts user;

  std::atomic<uint64_t> generation{0};
  std::once_flag catalog_ready;
  std::atomic<uint32_t> catalog_version{0};
  std::mutex load_lock;

  // Document font resolution: (name, bold, italic) -> result, emptied when
  // the generation moves on. Looked up without making a string.
  struct ResolveKeyView {
    std::string_view name;
    bool bold;
    bool italic;
  };
  struct ResolveKey {
    std::string name;
    bool bold;
    bool italic;
    operator ResolveKeyView() const { return {name, bold, italic}; }
  };
  struct ResolveHash {
    using is_transparent = void;
    size_t operator()(ResolveKeyView k) const {
      return std::hash<std::string_view>{}(k.name) * 4 + (k.bold ? 2 : 0) + (k.italic ? 1 : 0);
    }
  };
  struct ResolveEq {
    using is_transparent = void;
    bool operator()(ResolveKeyView a, ResolveKeyView b) const {
      return a.bold == b.bold && a.italic == b.italic && a.name == b.name;
    }
  };
  struct ResolveCache {
    std::mutex lock;
    uint64_t generation = 0;
    std::unordered_map<ResolveKey, word::Resolved, ResolveHash, ResolveEq> map;
  } resolved;

  // Math fonts: requested family -> face and table.
  struct MathFontCache {
    std::mutex lock;
    std::unordered_map<std::string, std::pair<FaceRef, std::optional<math::SharedMathTable>>> map;
  } math_fonts;
};

}  // namespace brivel::fonts::fontdb
