// Fallback faces: a face for a character that the run's face lacks, chosen
// among the loaded faces by direction and script, and one face for a set of
// East Asian characters.

#include "fonts/db_impl.h"
#include "base/ascii.h"
#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "unicode/properties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace brivel::fonts {

namespace script {

namespace {

using unicode::Script;

// Each list is ordered by preference: the index of a family is its rank in `fallback_rank`, so
// moving or inserting an entry changes which loaded face wins.
constexpr std::array<std::string_view, 6> THAI = {"Leelawadee UI", "Leelawadee",     "Tahoma",
                                                  "Thonburi",      "Noto Sans Thai", "Noto Serif Thai"};
constexpr std::array<std::string_view, 5> LAO = {"Leelawadee UI", "Lao UI", "Noto Sans Lao", "Noto Serif Lao",
                                                 "Lao Sangam MN"};
constexpr std::array<std::string_view, 7> KHMER = {"Leelawadee UI",    "Khmer UI", "Noto Sans Khmer", "Noto Serif Khmer",
                                                   "Khmer OS",         "Khmer Sangam MN", "Khmer MN"};
constexpr std::array<std::string_view, 7> MYANMAR = {"Myanmar Text",       "Noto Sans Myanmar", "Padauk",
                                                     "Pyidaungsu",         "Noto Serif Myanmar",
                                                     "Myanmar Sangam MN",  "Myanmar MN"};
constexpr std::array<std::string_view, 6> DEVANAGARI = {"Nirmala UI",           "Mangal",
                                                        "Kohinoor Devanagari",  "Noto Sans Devanagari",
                                                        "Noto Serif Devanagari", "Lohit Devanagari"};
constexpr std::array<std::string_view, 6> BENGALI = {"Nirmala UI",         "Vrinda",             "Kohinoor Bangla",
                                                     "Noto Sans Bengali",  "Noto Serif Bengali", "Lohit Bengali"};
constexpr std::array<std::string_view, 1> INDIC = {"Nirmala UI"};

}  // namespace

// The spans point at constexpr arrays of namespace scope, so callers can keep them without
// copying. A script without a list gives an empty span, which `fallback_rank` handles as a list of
// length zero.
std::span<const std::string_view> script_fallbacks(char32_t c) {
  switch (unicode::script_of(c)) {
    case Script::Thai: return THAI;
    case Script::Lao: return LAO;
    case Script::Khmer: return KHMER;
    case Script::Myanmar: return MYANMAR;
    case Script::Devanagari: return DEVANAGARI;
    case Script::Bengali: return BENGALI;
    case Script::Gujarati:
    case Script::Gurmukhi:
    case Script::Kannada:
    case Script::Malayalam:
    case Script::Oriya:
    case Script::Tamil:
    case Script::Telugu:
      return INDIC;
    default:
      return {};
  }
}

// A lower rank is better. A listed family gets its index, an unlisted family whose name contains
// the script's name gets the list length, and the rest get one more. For a Khmer character with
// its seven families, "Khmer UI" ranks 1 and an unrelated family ranks 8. With an empty list the
// last two ranks are 0 and 1.
uint32_t fallback_rank(char32_t c, std::string_view family) {
  const auto list = script_fallbacks(c);
  const auto n = static_cast<uint32_t>(list.size());
  for (uint32_t i = 0; i < n; ++i)
    if (ascii::iequals(list[i], family)) return i;
  // The name match applies only to characters that need layout tables; for others an unlisted
  // family goes straight to the last rank.
  if (needs_layout_tables(c)) {
    std::string name = ascii::to_lower(unicode::script_name(unicode::script_of(c)));
    // Script names may join words with underscores while family names use spaces, so the two are
    // brought to one form before the substring search.
    std::replace(name.begin(), name.end(), '_', ' ');
    // The empty test matters because searching for an empty string succeeds in every family name.
    if (!name.empty() && ascii::to_lower(family).find(name) != std::string::npos) return n;
  }
  return n + 1;
}

}  // namespace script

namespace fontdb {

namespace {

constexpr std::array<std::string_view, 14> RTL_FAMILIES = {
    "Vazirmatn",  "Noto Naskh Arabic", "Noto Sans Arabic", "Noto Sans Arabic UI", "Sahel",
    "Shabnam",    "Samim",             "Noto Sans Hebrew", "Segoe UI",            "Tahoma",
    "Geeza Pro",  "SF Arabic",         "Arial",            "DejaVu Sans"};

// Position in the preference list, or 14 for an unlisted family, which puts it behind the listed
// ones. "Tahoma" gives 9 and "Arial" gives 12.
uint32_t rtl_rank(std::string_view family) {
  for (uint32_t i = 0; i < RTL_FAMILIES.size(); ++i)
    if (ascii::iequals(RTL_FAMILIES[i], family)) return i;
  return static_cast<uint32_t>(RTL_FAMILIES.size());
}

// Distance from regular weight, with the fraction dropped: 700 gives 300, while 300 and 500 both
// give 100 and so tie. NaN and huge values are handled before the cast, since converting them to
// int32_t would be undefined behaviour; NaN counts as regular.
int32_t weight_distance(float weight) {
  if (std::isnan(weight)) return 0;
  const double d = std::fabs(static_cast<double>(weight) - 400.0);
  if (d >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(d);
}

bool is_builtin_sans(const FontFace& f) { return ascii::iequals(f.family, "Source Sans 3"); }

// The five-field order of a candidate face for one character.
using CharKey = std::tuple<uint32_t, std::pair<bool, uint32_t>, bool, bool, int32_t>;

// Keys compare field by field and the smallest wins. False sorts before true, which is why the
// wanted properties are negated: a face with layout tables and the built-in sans come first, as do
// upright faces. Rank among right-to-left families outweighs the later fields, so for such a
// character a bold "Tahoma" beats a regular "Arial". Fields that do not apply are constant and
// leave the decision to the next one.
CharKey char_key(const FontFace& f, char32_t c, bool rtl, bool layout) {
  return {rtl ? rtl_rank(f.family) : 0,
          layout ? std::pair{!f.has_layout_tables(), script::fallback_rank(c, f.family)} : std::pair{false, 0u},
          !is_builtin_sans(f), f.italic, weight_distance(f.weight)};
}

using SetKey = std::tuple<uint32_t, bool, bool, int32_t>;

// The order for a set of characters has no script field, because the set may mix scripts.
SetKey set_key(const FontFace& f, bool rtl) {
  return {rtl ? rtl_rank(f.family) : 0, !is_builtin_sans(f), f.italic, weight_distance(f.weight)};
}

// The character fills the high 32 bits and the excluded face id the low 32, so distinct pairs
// cannot collide. U+0E01 with id 5 gives 0x00000E0100000005.
uint64_t cache_key(char32_t c, uint32_t excluded) { return uint64_t{c} << 32 | excluded; }

// Callers must ask only when at least one flag is set; with both false this would answer "Italic".
std::string_view style_for(bool bold, bool italic) {
  return bold && italic ? "Bold Italic" : bold ? "Bold" : "Italic";
}

// The lock is released on return, so the count is a snapshot. Callers take it before locking a
// cache, which keeps the faces lock and the cache locks from being nested.
size_t face_count(const FontDb::Impl& impl) {
  std::shared_lock read(impl.faces_lock);
  return impl.faces.size();
}

}  // namespace

// The ranges are whole Arabic blocks, so digits and marks in them, such as U+0660, also prefer
// right-to-left families whatever `is_rtl` says of them.
bool rtl_fallback_char(char32_t c) {
  if (is_rtl(c)) return true;
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Returns the face together with the number of faces searched, both read under one lock, so the
// caller can tell whether the set has changed since.
std::pair<std::optional<SharedFace>, size_t> FontDb::loaded_fallback(char32_t c, uint32_t excluded) const {
  std::shared_lock read(m_impl->faces_lock);
  const bool rtl = rtl_fallback_char(c);
  const bool layout = script::needs_layout_tables(c);
  // The pointers lead into the faces vector and are valid only while the shared lock is held; the
  // chosen face is copied out before it is released.
  std::vector<std::pair<CharKey, const SharedFace*>> candidates;
  candidates.reserve(m_impl->faces.size());
  for (const SharedFace& f : m_impl->faces)
    if (f->id != excluded) candidates.emplace_back(char_key(*f, c, rtl, layout), &f);
  // Stable sorting keeps load order between equal keys. Coverage is tested after sorting, so the
  // search stops at the best face that has the character.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, face] : candidates)
    if ((*face)->covers(c)) return {*face, m_impl->faces.size()};
  return {std::nullopt, m_impl->faces.size()};
}

std::optional<SharedFace> FontDb::loaded_covering(std::span<const char32_t> chars, uint32_t excluded) const {
  std::shared_lock read(m_impl->faces_lock);
  // One right-to-left character is enough to rank the whole set by the right-to-left families.
  const bool rtl = std::any_of(chars.begin(), chars.end(), rtl_fallback_char);
  std::vector<std::pair<SetKey, const SharedFace*>> candidates;
  candidates.reserve(m_impl->faces.size());
  for (const SharedFace& f : m_impl->faces)
    if (f->id != excluded) candidates.emplace_back(set_key(*f, rtl), &f);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, face] : candidates)
    if (std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return (*face)->covers(c); })) return *face;
  return std::nullopt;
}

std::optional<SharedFace> FontDb::fallback_for(char32_t c, uint32_t excluded) {
  return fallback_styled(c, excluded, false, false);
}

// Looks in the cache, then the loaded faces, then asks the system, and picks the bold or italic
// member last. The flag `hit` is separate from the result because a cached entry may itself say
// that no face was found.
std::optional<SharedFace> FontDb::fallback_styled(char32_t c, uint32_t excluded, bool bold, bool italic) {
  Impl& impl = *m_impl;
  const uint64_t key = cache_key(c, excluded);
  std::optional<SharedFace> result;
  bool hit = false;
  {
    const size_t n = face_count(impl);
    std::shared_lock read(impl.styled_fallbacks_lock);
    if (impl.styled_fallbacks.face_count == n && !impl.styled_fallbacks.map.empty()) {
      const auto it = impl.styled_fallbacks.map.find(key);
      if (it != impl.styled_fallbacks.map.end()) {
        result = it->second;
        hit = true;
      }
    }
  }
  if (!hit) {
    auto [found, count] = loaded_fallback(c, excluded);
    if (!found) {
      std::lock_guard slow(impl.fallback_lock);
      // Searched again under the lock, since another thread may have added a suitable face while
      // this one waited. Each search also refreshes the count that the cache check below relies
      // on.
      std::tie(found, count) = loaded_fallback(c, excluded);
      if (!found && system_fallback(c)) std::tie(found, count) = loaded_fallback(c, excluded);
    }
    result = found;
    // A result computed while another thread changed the faces is returned
    // but not kept: it may be stale for the new set.
    if (face_count(impl) == count) {
      std::unique_lock write(impl.styled_fallbacks_lock);
      FallbackCache& cache = impl.styled_fallbacks;
      // Entries hold for one face count only. A changed count or a full map drops them all at
      // once.
      if (cache.face_count != count || cache.map.size() >= MAX_STYLED_FALLBACKS) {
        cache.map.clear();
        cache.face_count = count;
      }
      cache.map.insert_or_assign(key, result);
    }
  }
  if (result && (bold || italic)) {
    // The styled member is picked after the cache, so one entry serves every
    // style of the run.
    const SharedFace styled = face((*result)->family, style_for(bold, italic));
    // The lookup may answer with another family or a face lacking the character, so the styled
    // face is used only if it passes these tests; otherwise the unstyled result stands.
    if (ascii::iequals(styled->family, (*result)->family) && styled->covers(c) && styled->id != excluded)
      return styled;
  }
  return result;
}

std::optional<SharedFace> FontDb::fallback_for_east_asian(std::span<const char32_t> chars, uint32_t excluded,
                                                          bool bold, bool italic) {
  if (chars.empty()) return std::nullopt;
  Impl& impl = *m_impl;
  EaFallbackKey key{{chars.begin(), chars.end()}, excluded, bold, italic};
  // Sorting and removing duplicates makes the key independent of order and repetition, so 中国中 and
  // 国中 share an entry. Unlike the single-character cache, the style flags are part of this key
  // because the styled face is what gets stored.
  std::sort(key.chars.begin(), key.chars.end());
  key.chars.erase(std::unique(key.chars.begin(), key.chars.end()), key.chars.end());
  {
    const size_t n = face_count(impl);
    std::shared_lock read(impl.east_asian_fallbacks_lock);
    if (impl.east_asian_fallbacks.face_count == n && !impl.east_asian_fallbacks.map.empty()) {
      const auto it = impl.east_asian_fallbacks.map.find(key);
      if (it != impl.east_asian_fallbacks.map.end()) return it->second;
    }
  }
  std::optional<SharedFace> result = loaded_covering(key.chars, excluded);
  if (!result) {
    for (char32_t c : key.chars) {
      bool covered = false;
      {
        std::shared_lock read(impl.faces_lock);
        covered = std::any_of(impl.faces.begin(), impl.faces.end(),
                              [&](const SharedFace& f) { return f->id != excluded && f->covers(c); });
      }
      // The system is asked only about characters that no loaded face other than the excluded one
      // covers.
      if (covered) continue;
      if (system_fallback(c)) {
        // A newly available face counts only if it covers the whole set; otherwise the loop goes
        // on to the next character.
        result = loaded_covering(key.chars, excluded);
        if (result) break;
      }
    }
  }
  if (result && (bold || italic)) {
    const SharedFace styled = face((*result)->family, style_for(bold, italic));
    if (ascii::iequals(styled->family, (*result)->family) && styled->id != excluded &&
        std::all_of(key.chars.begin(), key.chars.end(), [&](char32_t c) { return styled->covers(c); }))
      result = styled;
  }
  const size_t n = face_count(impl);
  std::unique_lock write(impl.east_asian_fallbacks_lock);
  EaFallbackCache& cache = impl.east_asian_fallbacks;
  const uint64_t add = key.chars.size();
  // The cache is bounded by entries and by the total characters in its keys. The check comes
  // before the insertion, so a single set above the character limit is still stored, alone.
  if (cache.face_count != n || cache.map.size() >= MAX_EAST_ASIAN_FALLBACKS ||
      cache.chars_held + add > MAX_EAST_ASIAN_FALLBACK_CHARS) {
    cache.map.clear();
    cache.face_count = n;
    cache.chars_held = 0;
  }
  cache.chars_held = cache.chars_held > std::numeric_limits<uint64_t>::max() - add
                         ? std::numeric_limits<uint64_t>::max()
                         : cache.chars_held + add;
  // The key is moved from here, so its size had to be read earlier.
  cache.map.insert_or_assign(std::move(key), result);
  return result;
}

}  // namespace fontdb

}  // namespace brivel::fonts
