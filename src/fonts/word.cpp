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

// Names here and in the tables below must be lower case, because the document's name is lowered
// and then compared whole.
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

// The counts are pinned, so adding or dropping a name means changing the number here too.
static_assert(std::size(PERSIAN_NASKH_NAMES) == 34);
static_assert(std::size(PERSIAN_SANS_NAMES) == 31);

struct NamedFamily {
  std::string_view name;
  std::span<const std::string_view> list;
};

// Whole names whose class the name itself does not reveal. Without its entry "cambria" would end
// in the sans list, since it contains neither "serif" nor "mono".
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
  // The tests run from exact to vague: the two Persian tables, the Persian prefixes, the named
  // families, then guesses from parts of the name. An exact entry therefore wins over a guess.
  const std::string n = ascii::to_lower(name);
  if (in(PERSIAN_NASKH_NAMES, n)) return PERSIAN_NASKH;
  if (in(PERSIAN_SANS_NAMES, n)) return PERSIAN_SANS;
  // Catches variants that the table does not list, such as "iranyekan bold".
  if ((n.size() >= 8 && n.starts_with("iransans")) || (n.size() >= 9 && n.starts_with("iranyekan"))) return PERSIAN_SANS;
  for (const NamedFamily& f : NAMED_FAMILIES)
    if (f.name == n) return f.list;
  // Tested before "serif", so a name with both words, such as "x serif mono", gets a fixed-width
  // face.
  if (n.find("mono") != std::string::npos || n.find("code") != std::string::npos) return MONO;
  // "ms serif" gets the serif list, while "ms sans serif" contains "sans" and falls through to the
  // sans list.
  if (n.find("serif") != std::string::npos && n.find("sans") == std::string::npos) return SERIF;
  return SANS;
}

// Line metrics per face id, for the life of the process.
struct MetricsCache {
  // Entries are not dropped, so a face id must keep meaning the same face while the process runs.
  std::mutex lock;
  std::unordered_map<uint32_t, std::pair<double, double>> map;
};

// The cache is allocated once and never deleted, so no destructor runs at exit while another
// thread might still use it.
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
  // Read once, before the lookup, and used again before storing: the result is filed under the
  // generation it was started with.
  const uint64_t generation = db.generation();
  {
    std::lock_guard guard(cache.lock);
    // A new generation drops the whole map, because a name that was substituted may now have its
    // own family, and the reverse.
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
    // Stays in force when the database has none of the candidates; the result then still counts as
    // substituted.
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
  // The style was only a request, so the flags test the face that came back. Bold asked and weight
  // 400 returned gives synthetic bold; weight 700 does not.
  Resolved result{FaceRef::of(face), bold && face->weight < 600.0f, italic && !face->italic, substituted};

  std::lock_guard guard(cache.lock);
  // The lock was released during the work, so another call may have moved the cache to a different
  // generation. Storing then would mix a face from one state of the database with entries from
  // another.
  if (cache.generation == generation) {
    // Names come from documents: the cache is bounded by emptying it.
    if (cache.map.size() >= MAX_RESOLVED_NAMES) cache.map.clear();
    // The key owns a copy of the name, because the caller's view may end before the cache entry
    // does.
    cache.map.insert_or_assign(fontdb::FontDb::Impl::ResolveKey{std::string(name), bold, italic}, result);
  }
  return result;
}

// Starts from the face's own values and replaces them with a plausible pair from the hhea table
// or, failing that, from OS/2.
std::pair<double, double> line_metrics(const FontFace& face) {
  MetricsCache& cache = metrics_cache();
  {
    std::lock_guard guard(cache.lock);
    const auto it = cache.map.find(face.id);
    if (it != cache.map.end()) return it->second;
  }
  // NaN needs its own test: it compares false with everything, so std::max would hand it back. The
  // floor of 1 keeps the ascent positive.
  double ascent = std::isnan(face.ascent) ? 1.0 : std::max(face.ascent, 1.0);
  double descent = std::fabs(face.descent);
  std::pair<double, double> result{ascent, descent};
  if (const auto font = face.reader_font()) {
    const double upem = face.units_per_em;
    const auto hhea = font->table(make_tag("hhea"));
    const auto os2 = font->table(make_tag("OS/2"));
    // The sizes guard the fixed-offset reads below; the last OS/2 field read starts at byte 76 and
    // ends at 78.
    const bool use_hhea = hhea && hhea->size() >= 36;
    const bool use_os2 = os2 && os2->size() >= 78;
    double a = 0, d = 0, wa = 0, wd = 0;
    if (use_hhea) {
      // A positive line gap is added to the ascent, a negative one is ignored. Ascender 1900,
      // descender -500 and gap 100 give 2000 and 500.
      const double gap = sfnt::i16(*hhea, 8);
      a = sfnt::i16(*hhea, 4) + (gap > 0 ? gap : 0);
      d = std::fabs(static_cast<double>(sfnt::i16(*hhea, 6)));
    }
    if (use_os2) {
      // These two fields are unsigned and already distances, so the descent needs no sign change.
      wa = sfnt::u16(*os2, 74);
      wd = sfnt::u16(*os2, 76);
    }
    // A pair counts only with a positive ascent and a sum of at most two ems. With 1000 units per
    // em, 1800 and 400 make 2200 and are refused, and OS/2 is tried next. If both are refused, the
    // face's own values stand.
    if (use_hhea && a > 0 && a + d <= 2 * upem) result = {a, d};
    else if (use_os2 && wa > 0 && wa + wd <= 2 * upem) result = {wa, wd};
  }
  std::lock_guard guard(cache.lock);
  cache.map.insert_or_assign(face.id, result);
  return result;
}

namespace {

// The Symbol font's characters F020 to F0FE by their code in the font's own
// encoding (the low byte), as Unicode; 0 where the font has no character.
// Letters are Greek, the rest mathematical signs, arrows and the pieces of
// tall brackets; the serif and sans copies of ®, © and ™ share one.
constexpr std::array<char16_t, 0xDF> SYMBOL_CODES = {
    // 20-2F
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F,
    // 30-3F
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D,
    0x003E, 0x003F,
    // 40-4F
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039F,
    // 50-5F
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D,
    0x22A5, 0x005F,
    // 60-6F
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF,
    // 70-7F
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D,
    0x223C, 0,
    // 80-9F: none
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // A0-AF
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193,
    // B0-BF
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0,
    0x23AF, 0x21B5,
    // C0-CF
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286,
    0x2208, 0x2209,
    // D0-DF
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1,
    0x21D2, 0x21D3,
    // E0-EF
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8,
    0x23A9, 0x23AA,
    // F0-FE
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};

struct Pair {
  char32_t from, to;
};
// Only these six characters are translated; for others the lookup returns nothing.
constexpr Pair WINGDINGS[] = {{0xF06C, 0x25CF}, {0xF06E, 0x25A0}, {0xF076, 0x2756},
                              {0xF0A7, 0x25AA}, {0xF0D8, 0x27A2}, {0xF0FC, 0x2714}};

std::optional<char32_t> from_symbol(char32_t c) {
  if (c < 0xF020 || c > 0xF0FE) return std::nullopt;
  // The range test above keeps the index within the table: F0FE gives 0xDE, its last entry. F061
  // gives 0x41, which holds 03B1, the Greek alpha; F07F gives 0x5F, which holds 0 and so means no
  // equivalent.
  const char16_t u = SYMBOL_CODES[c - 0xF020];
  if (u == 0) return std::nullopt;
  return char32_t(u);
}

std::optional<char32_t> from_wingdings(char32_t c) {
  for (const Pair& p : WINGDINGS)
    if (p.from == c) return p.to;
  return std::nullopt;
}

// These keep no state, so the functions themselves can be handed out as mappings once the font is
// known.
char32_t symbol_or_same(char32_t c) { return from_symbol(c).value_or(c); }
char32_t wingdings_or_same(char32_t c) { return from_wingdings(c).value_or(c); }

}  // namespace

std::optional<char32_t> symbol_font_char(std::string_view font_name, char32_t c) {
  // Ordinary text leaves here before the font name is copied and lowered. F000 to F01F pass this
  // test but are in neither table.
  if (c < 0xF000) return std::nullopt;
  const std::string n = ascii::to_lower(font_name);
  if (n == "wingdings") return from_wingdings(c);
  if (n == "symbol") return from_symbol(c);
  return std::nullopt;
}

// The name must match whole, in any case: "Wingdings 2" gets null. Unlike symbol_font_char, the
// returned mapping does not tell the caller whether a character had an equivalent.
CharMapping symbol_font_mapping(std::string_view font_name) {
  if (ascii::iequals(font_name, "symbol")) return symbol_or_same;
  if (ascii::iequals(font_name, "wingdings")) return wingdings_or_same;
  return nullptr;
}

}  // namespace brivel::fonts::word
