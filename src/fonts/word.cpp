#include "fonts/word.h"

#include "base/ascii.h"
#include "fonts/db_impl.h"

#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

namespace brivel::fonts::word {

namespace {

using List = std::initializer_list<std::string_view>;

constexpr std::string_view SERIF[] = {"Caladea",  "Times New Roman", "Liberation Serif", "Georgia",
                                      "Noto Serif", "DejaVu Serif",  "Source Serif 4"};
constexpr std::string_view SANS[] = {"Carlito",  "Helvetica Neue", "Arial",        "Liberation Sans",
                                     "Noto Sans", "DejaVu Sans",   "Source Sans 3"};
constexpr std::string_view MONO[] = {"Courier New",      "Liberation Mono", "Menlo", "Consolas",
                                     "DejaVu Sans Mono", "JetBrains Mono"};
constexpr std::string_view SYMBOL[] = {"Apple Symbols", "Segoe UI Symbol", "DejaVu Sans", "Noto Sans Symbols",
                                       "Source Sans 3"};
constexpr std::string_view TIMES[] = {"Liberation Serif", "Times", "Tinos", "Source Serif 4"};
constexpr std::string_view ARIAL[] = {"Liberation Sans", "Helvetica", "Helvetica Neue", "Arimo", "Source Sans 3"};
constexpr std::string_view PALATINO[] = {
    "Palatino Linotype", "Palatino",     "Book Antiqua", "TeX Gyre Pagella", "P052",       "URW Palladio L",
    "Palladio",          "Caladea",      "Times New Roman", "Liberation Serif", "Georgia", "Noto Serif",
    "DejaVu Serif",      "Source Serif 4"};
constexpr std::string_view PERSIAN_NASKH[] = {"Noto Naskh Arabic", "XB Zar", "XB Niloofar", "Amiri",
                                              "Vazirmatn",         "Noto Sans Arabic", "DejaVu Sans",
                                              "Source Serif 4"};
constexpr std::string_view PERSIAN_SANS[] = {"Vazirmatn", "Sahel", "Shabnam", "Samim", "Noto Sans Arabic",
                                             "Noto Naskh Arabic", "DejaVu Sans", "Source Sans 3"};

constexpr std::string_view PERSIAN_NASKH_NAMES[] = {
    "b nazanin", "b lotus", "b zar", "b mitra", "b badr", "b yagut", "b roya", "b compset", "b nazanin bold",
    "b lotus bold", "nazanin", "lotus", "zar", "mitra", "badr", "yagut", "roya", "ir nazanin", "ir lotus",
    "ir zar", "ir mitra", "ir badr", "irnazanin", "irlotus", "irzar", "irmitra", "irbadr", "traditional arabic",
    "simplified arabic", "arabic typesetting", "sakkal majalla", "adobe arabic", "andalus",
    "times new roman (arabic)"};
constexpr std::string_view PERSIAN_SANS_NAMES[] = {
    "b yekan", "b titr", "b homa", "b koodak", "b traffic", "b jadid", "b elham", "b kamran", "b davat",
    "b ferdosi", "yekan", "titr", "homa", "koodak", "traffic", "ir titr", "ir homa", "irtitr", "irhoma",
    "iransans", "iransansweb", "iran sans", "iranyekan", "iran yekan", "iranyekanweb", "dana", "estedad",
    "dubai", "aldhabi", "urdu typesetting", "arabic transparent"};

static_assert(std::size(PERSIAN_NASKH_NAMES) == 34);
static_assert(std::size(PERSIAN_SANS_NAMES) == 31);

struct NamedFamily {
  std::string_view name;
  std::span<const std::string_view> list;
};

const NamedFamily NAMED_FAMILIES[] = {
    {"arial", ARIAL},
    {"helvetica", ARIAL},
    {"arial nova", ARIAL},
    {"times", TIMES},
    {"times new roman", TIMES},
    {"courier", MONO},
    {"courier new", MONO},
    {"consolas", MONO},
    {"cascadia code", MONO},
    {"cascadia mono", MONO},
    {"lucida console", MONO},
    {"symbol", SYMBOL},
    {"wingdings", SYMBOL},
    {"webdings", SYMBOL},
    {"segoe ui symbol", SYMBOL},
    {"palatino", PALATINO},
    {"palatino linotype", PALATINO},
    {"book antiqua", PALATINO},
    {"sitka", SERIF},
    {"sitka text", SERIF},
    {"cambria", SERIF},
    {"cambria math", SERIF},
    {"georgia", SERIF},
    {"century", SERIF},
    {"century schoolbook", SERIF},
    {"garamond", SERIF},
    {"constantia", SERIF},
    {"aptos serif", SERIF},
    {"bookman old style", SERIF},
    {"baskerville old face", SERIF},
};

bool in(std::span<const std::string_view> names, std::string_view n) {
  for (std::string_view x : names)
    if (x == n) return true;
  return false;
}

// The substitution list for a name the database does not know.
std::span<const std::string_view> substitution_list(std::string_view name) {
  const std::string n = ascii::to_lower(name);
  if (in(PERSIAN_NASKH_NAMES, n)) return PERSIAN_NASKH;
  if (in(PERSIAN_SANS_NAMES, n)) return PERSIAN_SANS;
  if ((n.size() >= 8 && n.starts_with("iransans")) || (n.size() >= 9 && n.starts_with("iranyekan"))) return PERSIAN_SANS;
  for (const NamedFamily& f : NAMED_FAMILIES)
    if (f.name == n) return f.list;
  if (n.find("mono") != std::string::npos || n.find("code") != std::string::npos) return MONO;
  if (n.find("serif") != std::string::npos && n.find("sans") == std::string::npos) return SERIF;
  return SANS;
}

// Line metrics per face id, for the life of the process.
struct MetricsCache {
  std::mutex lock;
  std::unordered_map<uint32_t, std::pair<double, double>> map;
};

MetricsCache& metrics_cache() {
  static MetricsCache* cache = new MetricsCache();
  return *cache;
}

}  // namespace

Resolved resolve(std::string_view name, bool bold, bool italic) {
  return resolve_in(FontDb::global(), name, bold, italic);
}

Resolved resolve_in(FontDb& db, std::string_view name, bool bold, bool italic) {
  auto& cache = db.impl().resolved;
  const uint64_t generation = db.generation();
  {
    std::lock_guard guard(cache.lock);
    if (cache.generation != generation) {
      cache.map.clear();
      cache.generation = generation;
    } else {
      const auto it = cache.map.find(fontdb::FontDb::Impl::ResolveKeyView{name, bold, italic});
      if (it != cache.map.end()) return it->second;
    }
  }

  std::string family;
  bool substituted = false;
  if (db.has_family(name)) {
    family = std::string(name);
  } else {
    substituted = true;
    family = "Source Sans 3";
    for (std::string_view candidate : substitution_list(name)) {
      if (db.has_family(candidate)) {
        family = std::string(candidate);
        break;
      }
    }
  }
  const char* style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
  const SharedFace face = db.face(family, style);
  Resolved result{FaceRef::of(face), bold && face->weight < 600.0f, italic && !face->italic, substituted};

  std::lock_guard guard(cache.lock);
  if (cache.generation == generation) {
    // Names come from documents: the cache is bounded by emptying it.
    if (cache.map.size() >= MAX_RESOLVED_NAMES) cache.map.clear();
    cache.map.insert_or_assign(fontdb::FontDb::Impl::ResolveKey{std::string(name), bold, italic}, result);
  }
  return result;
}

std::pair<double, double> line_metrics(const FontFace& face) {
  MetricsCache& cache = metrics_cache();
  {
    std::lock_guard guard(cache.lock);
    const auto it = cache.map.find(face.id);
    if (it != cache.map.end()) return it->second;
  }
  double ascent = std::isnan(face.ascent) ? 1.0 : std::max(face.ascent, 1.0);
  double descent = std::fabs(face.descent);
  std::pair<double, double> result{ascent, descent};
  if (const auto font = face.reader_font()) {
    const double upem = face.units_per_em;
    const auto hhea = font->table(make_tag("hhea"));
    const auto os2 = font->table(make_tag("OS/2"));
    const bool use_hhea = hhea && hhea->size() >= 36;
    const bool use_os2 = os2 && os2->size() >= 78;
    double a = 0, d = 0, wa = 0, wd = 0;
    if (use_hhea) {
      const double gap = sfnt::i16(*hhea, 8);
      a = sfnt::i16(*hhea, 4) + (gap > 0 ? gap : 0);
      d = std::fabs(static_cast<double>(sfnt::i16(*hhea, 6)));
    }
    if (use_os2) {
      wa = sfnt::u16(*os2, 74);
      wd = sfnt::u16(*os2, 76);
    }
    if (use_hhea && a > 0 && a + d <= 2 * upem) result = {a, d};
    else if (use_os2 && wa > 0 && wa + wd <= 2 * upem) result = {wa, wd};
  }
  std::lock_guard guard(cache.lock);
  cache.map.insert_or_assign(face.id, result);
  return result;
}

std::optional<char32_t> symbol_font_char(std::string_view font_name, char32_t c) {
  if (c < 0xF000) return std::nullopt;
  const std::string n = ascii::to_lower(font_name);
  struct Pair {
    char32_t from, to;
  };
  static constexpr Pair WINGDINGS[] = {{0xF06C, 0x25CF}, {0xF06E, 0x25A0}, {0xF076, 0x2756},
                                       {0xF0A7, 0x25AA}, {0xF0D8, 0x27A2}, {0xF0FC, 0x2714}};
  static constexpr Pair SYMBOL_FONT[] = {{0xF0A7, 0x2663}, {0xF0A8, 0x2666}, {0xF0A9, 0x2665}, {0xF0AA, 0x2660},
                                         {0xF0AE, 0x2192}, {0xF0B7, 0x2022}, {0xF0D7, 0x22C5}, {0xF0E0, 0x25CA}};
  std::span<const Pair> table;
  if (n == "wingdings") table = WINGDINGS;
  else if (n == "symbol") table = SYMBOL_FONT;
  for (const Pair& p : table)
    if (p.from == c) return p.to;
  return std::nullopt;
}

}  // namespace brivel::fonts::word
