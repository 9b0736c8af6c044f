// The system font search: when no loaded face covers a character, load the
// families known to serve it, then any catalogued file whose character map
// holds it. The character ranges of every file examined are kept, so a file
// is read at most once to learn what it covers.

#include "fonts/db_impl.h"
#include "base/ascii.h"
#include "fonts/cmap.h"
#include "fonts/font_db.h"
#include "fonts/outline.h"
#include "fonts/shape.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>

namespace brivel::fonts::fontdb {

namespace {

// Tried in this order when rtl_fallback_char accepts the character, after the script's own
// families and before the general ones. "Arial" and "Segoe UI" stand in both lists; the second
// occurrence is skipped, since by then the family is loaded, known to be absent from the catalogue
// or recorded as tried.
constexpr std::array<std::string_view, 14> RTL_FAMILIES = {
    "Vazirmatn",  "Noto Naskh Arabic", "Noto Sans Arabic", "Noto Sans Arabic UI", "Sahel",
    "Shabnam",    "Samim",             "Noto Sans Hebrew", "Segoe UI",            "Tahoma",
    "Geeza Pro",  "SF Arabic",         "Arial",            "DejaVu Sans"};

constexpr std::array<std::string_view, 25> GENERAL_FAMILIES = {
    "Helvetica Neue",   "Arial",            "Segoe UI",         "Noto Sans",
    "DejaVu Sans",      "PingFang SC",      "Hiragino Sans",    "Hiragino Kaku Gothic ProN",
    "Apple SD Gothic Neo", "Heiti SC",      "STHeiti",          "Microsoft YaHei",
    "Yu Gothic",        "Malgun Gothic",    "Noto Sans CJK SC", "Noto Sans CJK JP",
    "Arial Unicode MS", "Apple Symbols",    "Segoe UI Symbol",  "Noto Sans Symbols",
    "Noto Sans Symbols2", "Noto Emoji",     "Segoe UI Emoji",   "Apple Color Emoji",
    "Noto Color Emoji"};

// Characters the search never looks for: controls, spaces and every
// White_Space character (a missing space is drawn as nothing anyway).
bool never_searched(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || unicode::is_white_space(c);
}

// Compares element by element, as path equality does, so equal paths end up side by side for
// std::unique in indexed_fallback. Whole strings would order differently: "a/b" comes before "a-b"
// here because "a" is less than "a-b", though '/' is greater than '-' as a character.
bool path_less(const std::filesystem::path& a, const std::filesystem::path& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](const auto& x, const auto& y) { return x.native() < y.native(); });
}

bool any_loaded_covers(const FontDb::Impl& impl, char32_t c) {
  std::shared_lock read(impl.faces_lock);
  return std::any_of(impl.faces.begin(), impl.faces.end(), [&](const SharedFace& f) { return f->covers(c); });
}

// Needs the ranges in ascending order without overlap, since the search halves on their ends. With
// (65,90) and (97,122), 95 lands on (97,122), the first range ending at or after it, and fails
// because 97 is greater than 95.
bool within(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, char32_t c) {
  const auto it = std::lower_bound(ranges.begin(), ranges.end(), uint32_t{c},
                                   [](const auto& r, uint32_t v) { return r.second < v; });
  return it != ranges.end() && it->first <= c;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_fallback_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_FALLBACK_FILE_BYTES) return std::nullopt;
  // Read at most one byte past the limit: a file that grew meanwhile is
  // refused rather than read without bound.
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(size));
  std::array<char, 65536> chunk;
  while (bytes.size() <= MAX_FALLBACK_FILE_BYTES) {
    const size_t want = std::min<size_t>(chunk.size(), MAX_FALLBACK_FILE_BYTES + 1 - bytes.size());
    in.read(chunk.data(), static_cast<std::streamsize>(want));
    if (in.bad()) return std::nullopt;
    const auto got = static_cast<size_t>(in.gcount());
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
    if (got < want) break;
  }
  if (bytes.size() > MAX_FALLBACK_FILE_BYTES) return std::nullopt;
  return bytes;
}

// Gathers the characters of up to MAX_FALLBACK_FACES faces into one list, so the result tells that
// some face of the file maps a character, not which one. A file that does not parse gives an empty
// list, which indexed_fallback keeps like a full one.
std::vector<std::pair<uint32_t, uint32_t>> file_char_ranges(Bytes data) {
  std::vector<coverage_ranges::Range> ranges;
  uint32_t count = 1;
  if (data.size() >= 4 && sfnt::u32(data, 0) == sfnt::TTCF) {
    count = data.size() >= 12 ? sfnt::u32(data, 8) : 0;
    if (data.size() < 12 + 4 * uint64_t{count}) count = 0;
    count = std::min(count, MAX_FALLBACK_FACES);
  } else if (!sfnt::Font::open(data, 0)) {
    return {};
  }
  uint64_t budget = MAX_FALLBACK_MAPPINGS;
  // Pairs to glyph 0 map nothing and use none of the budget, but walking
  // them is work all the same: a collection can list one face of millions
  // of them 256 times. Reading also ends after as many of those.
  uint64_t unmapped_budget = MAX_FALLBACK_MAPPINGS;
  bool stopped = false;
  for (uint32_t i = 0; i < count && !stopped; ++i) {
    const auto font = sfnt::Font::open(data, i);
    if (!font) continue;
    const auto map = CharMap::of(*font);
    if (!map) continue;
    map->for_each([&](uint32_t x, uint32_t glyph) {
      if (stopped) return;
      if (glyph == 0) {
        if (unmapped_budget-- == 0) stopped = true;
        return;
      }
      if (budget == 0) {
        stopped = true;
        return;
      }
      --budget;
      if (!ranges.empty()) {
        auto& [s, e] = ranges.back();
        // Characters that arrive in ascending order grow the last range: 65, 66, 67 become
        // (65,67). The test against UINT32_MAX keeps e + 1 from wrapping to 0 and joining
        // character 0 to the range.
        if (e != UINT32_MAX && x == e + 1) {
          e = x;
          return;
        }
        if (s <= x && x <= e) return;
      }
      if (ranges.size() >= MAX_FALLBACK_RANGES) {
        // At the limit the list is compacted first, as the faces of a collection often repeat the
        // same characters; reading stops when that frees no room. What was gathered so far is
        // still returned.
        coverage_ranges::compact(ranges);
        if (ranges.size() >= MAX_FALLBACK_RANGES) {
          stopped = true;
          return;
        }
      }
      ranges.emplace_back(x, x);
    });
  }
  coverage_ranges::compact(ranges);
  return ranges;
}

// True means that a loaded face now covers the character, so the caller can look again. Names go
// from the script's own families to the general ones, and the first load that covers the character
// ends the search. The walk over the catalogued files comes last because it may have to read each
// of them.
bool FontDb::system_fallback(char32_t c) {
  Impl& impl = *m_impl;
  if (never_searched(c)) return false;
  {
    std::lock_guard guard(impl.system_fallback_lock);
    if (impl.system_fallback_state.tried_chars.contains(c)) return false;
  }
  ensure_catalog();
  std::vector<std::string> cataloged;
  {
    std::shared_lock read(impl.catalog_lock);
    cataloged.reserve(impl.catalog.size());
    for (const CatalogEntry& e : impl.catalog) cataloged.push_back(e.family);
  }
  std::vector<std::string_view> names;
  for (std::string_view n : script::script_fallbacks(c)) names.push_back(n);
  if (rtl_fallback_char(c)) names.insert(names.end(), RTL_FAMILIES.begin(), RTL_FAMILIES.end());
  names.insert(names.end(), GENERAL_FAMILIES.begin(), GENERAL_FAMILIES.end());

  for (std::string_view name : names) {
    {
      std::shared_lock read(impl.faces_lock);
      if (std::any_of(impl.faces.begin(), impl.faces.end(), [&](const SharedFace& f) { return f->named(name); }))
        continue;
    }
    if (std::none_of(cataloged.begin(), cataloged.end(), [&](const std::string& f) { return ascii::iequals(f, name); }))
      continue;
    {
      std::lock_guard guard(impl.system_fallback_lock);
      // The insert both tests and claims the family under one lock, so two threads do not load it
      // twice. It stays claimed even if the load brings nothing.
      if (!impl.system_fallback_state.tried_families.insert(ascii::to_lower(name)).second) continue;
    }
    load_cataloged(name);
    if (any_loaded_covers(impl, c)) return true;
  }
  if (indexed_fallback(c)) return true;
  std::lock_guard guard(impl.system_fallback_lock);
  auto& tried = impl.system_fallback_state.tried_chars;
  if (tried.size() >= MAX_TRIED_CHARS) tried.clear();
  tried.insert(c);
  return false;
}

// Holds fallback_index_lock throughout, file reads and loads included, so a file's ranges and
// loaded flag are set by one thread at a time. catalog_lock and faces_lock are taken inside it, so
// a caller must hold neither.
bool FontDb::indexed_fallback(char32_t c) {
  Impl& impl = *m_impl;
  std::lock_guard guard(impl.fallback_index_lock);
  FallbackIndex& index = impl.fallback_index;
  // Read before the catalogue is copied: if the version moves on meanwhile, built_for differs at
  // the next call and the index is built again.
  const uint32_t version = catalog_version();
  if (!index.built_for || *index.built_for != version) {
    std::vector<std::filesystem::path> paths;
    {
      std::shared_lock read(impl.catalog_lock);
      for (const CatalogEntry& e : impl.catalog) paths.push_back(e.path);
    }
    std::sort(paths.begin(), paths.end(), path_less);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    std::map<std::filesystem::path, IndexedFile> old;
    for (IndexedFile& f : index.files) {
      std::filesystem::path key = f.path;
      old.emplace(std::move(key), std::move(f));
    }
    std::vector<IndexedFile> files;
    files.reserve(paths.size());
    for (std::filesystem::path& p : paths) {
      // A path still in the catalogue keeps its ranges and loaded flag, so a rebuild does not
      // cause it to be examined again. Paths gone from the catalogue drop out together with old.
      const auto it = old.find(p);
      if (it != old.end()) {
        files.push_back(std::move(it->second));
        old.erase(it);
      } else {
        files.push_back(IndexedFile{std::move(p), std::nullopt, false});
      }
    }
    index.files = std::move(files);
    index.built_for = version;
  }
  for (IndexedFile& file : index.files) {
    if (file.loaded) continue;
    std::optional<std::vector<uint8_t>> bytes;
    if (!file.ranges) {
      // Stored ranges are final: a file that cannot be read, or whose reading
      // a limit cut short, is not examined again.
      bytes = read_fallback_file(file.path);
      file.ranges = bytes ? file_char_ranges(*bytes) : std::vector<std::pair<uint32_t, uint32_t>>{};
    }
    if (!within(*file.ranges, c)) continue;
    // Set before the second read and the load, so a file that fails at either is not retried for
    // later characters.
    file.loaded = true;
    if (!bytes) bytes = read_fallback_file(file.path);
    if (!bytes) continue;
    std::vector<std::vector<uint8_t>> one;
    one.push_back(std::move(*bytes));
    if (add_fonts(std::move(one)) == 0) continue;
    if (any_loaded_covers(impl, c)) return true;
  }
  return false;
}

}  // namespace brivel::fonts::fontdb
