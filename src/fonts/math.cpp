/*
 * Reads a font's MATH table into maps keyed by glyph id and picks the face that equations use.
 * resolve_math_in walks the candidate families, table fetches one face's bytes, and parse hands
 * the sub-tables to value_map and constructions, which both pair a coverage list with a parallel
 * array by index. One cache is shared by the process and keyed by face id, the other belongs to a
 * database and is keyed by requested name. Both also remember that no table was found. Their locks
 * are not held during the work, so two threads may compute the same entry and the later one
 * overwrites it.
 */
#include "fonts/math.h"

#include "base/ascii.h"
#include "fonts/db_impl.h"
#include "fonts/font_db.h"
#include "fonts/word.h"

#include <algorithm>
#include <cmath>

namespace brivel::fonts::math {

using sfnt::fits;
using sfnt::i16;
using sfnt::u16;

namespace {

// A coverage index never reaches this; a range stops there.
constexpr int64_t MAX_COVERAGE_INDEX = 70000;
// Ranges that overlap could make a small table cost billions of steps; past
// this many glyphs in all, further ranges are ignored. Real tables cover at
// most 65,536 glyphs.
constexpr size_t MAX_COVERAGE_WORK = 4 * MAX_COVERAGE_INDEX;

// The candidates tried after the requested family.
constexpr std::string_view MATH_FAMILIES[] = {
    "Cambria Math",        "STIX Two Math",         "XITS Math",         "Libertinus Math",
    "TeX Gyre Termes Math", "TeX Gyre Pagella Math", "Latin Modern Math", "DejaVu Math TeX Gyre",
    "Asana Math",          "Noto Sans Math",
};

// A 16-bit offset at `at` usable from `base`: non-zero and inside the bytes.
std::optional<size_t> offset_at(Bytes b, size_t base, size_t at) {
  if (!fits(b, at, 2)) return std::nullopt;
  const size_t off = u16(b, at);
  // The result is counted from the start of b: base 10 with a stored 20 gives 30. Only the byte at
  // that position is known to exist, so callers still have to check the fields behind it.
  if (off == 0 || base + off >= b.size()) return std::nullopt;
  return base + off;
}

// Lets a table that ends early still parse: constants past its end read as zero.
float value_or_zero(Bytes b, size_t at) { return fits(b, at, 2) ? static_cast<float>(i16(b, at)) : 0.0f; }

// An entry holding nullopt means the face was examined and has no usable table; a missing entry
// means it was not examined yet.
struct TableCache {
  std::mutex lock;
  std::unordered_map<uint32_t, std::optional<SharedMathTable>> map;
};

// The cache is never deleted, so it stays usable while other statics are destroyed at exit.
TableCache& table_cache() {
  static TableCache* cache = new TableCache();
  return *cache;
}

}  // namespace

// The position in the result is the coverage index and the value is the glyph, which lets callers
// use the same index into their own arrays.
std::vector<int64_t> coverage(Bytes bytes, size_t offset) {
  std::vector<int64_t> out;
  const Bytes c = sfnt::from(bytes, offset);
  const uint16_t format = u16(c, 0);
  const size_t count = u16(c, 2);
  if (c.size() < 4) return out;
  if (format == 1) {
    for (size_t i = 0; i < count && fits(c, 4 + 2 * i, 2); ++i) out.push_back(u16(c, 4 + 2 * i));
  } else if (format == 2) {
    size_t work = 0;
    for (size_t r = 0; r < count && fits(c, 4 + 6 * r, 6) && work < MAX_COVERAGE_WORK; ++r) {
      // Held in 32 bits so that the loop can finish when end is 65535; a 16-bit counter would wrap
      // to 0 and go on.
      const uint32_t start = u16(c, 4 + 6 * r);
      const uint32_t end = u16(c, 4 + 6 * r + 2);
      int64_t index = u16(c, 4 + 6 * r + 4);
      if (end < start) continue;
      // Glyph and index advance together: start 10, end 12 and first index 5 fill slots 5 to 7,
      // and slots 0 to 4 stay -1 unless another range fills them. Where ranges overlap on an
      // index, the later one wins.
      for (uint32_t g = start; g <= end; ++g, ++index) {
        if (index >= MAX_COVERAGE_INDEX || work++ >= MAX_COVERAGE_WORK) break;
        if (out.size() <= static_cast<size_t>(index)) out.resize(static_cast<size_t>(index) + 1, -1);
        out[static_cast<size_t>(index)] = g;
      }
    }
  }
  return out;
}

std::unordered_map<uint32_t, float> value_map(Bytes bytes, size_t offset) {
  std::unordered_map<uint32_t, float> out;
  const Bytes t = sfnt::from(bytes, offset);
  const auto cov = offset_at(t, 0, 0);
  if (!cov) return out;
  const std::vector<int64_t> glyphs = coverage(t, *cov);
  const size_t count = u16(t, 2);
  // Each record takes 4 bytes, of which only the first two, a signed value, are used. The shortest
  // of the stored count, the coverage list and the bytes present ends the loop.
  for (size_t i = 0; i < count && i < glyphs.size() && fits(t, 4 + 4 * i, 4); ++i) {
    if (glyphs[i] < 0) continue;
    out[static_cast<uint32_t>(glyphs[i])] = static_cast<float>(i16(t, 4 + 4 * i));
  }
  return out;
}

std::unordered_map<uint32_t, Construction> constructions(Bytes v, size_t coverage_offset, size_t count,
                                                         size_t array_offset) {
  std::unordered_map<uint32_t, Construction> out;
  const auto cov = offset_at(v, 0, coverage_offset);
  if (!cov) return out;
  const std::vector<int64_t> glyphs = coverage(v, *cov);
  const size_t n = std::min(count, glyphs.size());
  // Constructions may share records; in all, at most one record per byte of
  // the table is kept, so a small hostile table cannot make a huge map.
  size_t budget = v.size();
  // Entry f of the offset array belongs to coverage index f. The budget is shared by all glyphs,
  // so once it runs out the remaining glyphs get no construction.
  for (size_t f = 0; f < n && budget > 0; ++f) {
    const auto at = offset_at(v, 0, array_offset + 2 * f);
    if (!at) continue;
    const Bytes g = sfnt::from(v, *at);
    Construction c;
    const size_t variant_count = std::min<size_t>(u16(g, 2), MAX_VARIANTS);
    for (size_t i = 0; i < variant_count && fits(g, 4 + 4 * i, 4) && budget > 0; ++i, --budget)
      c.variants.emplace_back(u16(g, 4 + 4 * i), static_cast<float>(u16(g, 4 + 4 * i + 2)));
    // The assembly offset counts from this glyph's own record g, not from v. The 6 bytes checked
    // are the assembly's header, with the part count at byte 4.
    if (const size_t assembly_off = u16(g, 0); assembly_off != 0 && fits(g, assembly_off, 6)) {
      const Bytes a = g.subspan(assembly_off);
      const size_t part_count = std::min<size_t>(u16(a, 4), MAX_PARTS);
      for (size_t i = 0; i < part_count && fits(a, 6 + 10 * i, 10) && budget > 0; ++i, --budget) {
        const size_t p = 6 + 10 * i;
        c.parts.push_back({u16(a, p), static_cast<float>(u16(a, p + 2)), static_cast<float>(u16(a, p + 4)),
                           static_cast<float>(u16(a, p + 6)), (u16(a, p + 8) & 1u) != 0});
      }
    }
    // The record of an index without a glyph is dropped here, though it has already used up
    // budget. A glyph listed twice keeps its last construction.
    if (glyphs[f] >= 0) out.insert_or_assign(static_cast<uint32_t>(glyphs[f]), std::move(c));
  }
  return out;
}

std::optional<MathTable> parse(Bytes b) {
  if (b.size() < 2 || u16(b, 0) != 1) return std::nullopt;
  MathTable t;
  // MathConstants: required, with at least its first four fields.
  const auto constants = offset_at(b, 0, 4);
  if (!constants || !fits(b, *constants, 8)) return std::nullopt;
  const Bytes c = b.subspan(*constants);
  t.script_percent_scale_down = static_cast<float>(i16(c, 0));
  t.script_script_percent_scale_down = static_cast<float>(i16(c, 2));
  t.delimited_sub_formula_min_height = static_cast<float>(u16(c, 4));
  t.display_operator_min_height = static_cast<float>(u16(c, 6));
  // Constants lie 4 bytes apart, the value first: number 50 is at 8 + 200 = 208, so the percentage
  // read next starts at 212.
  for (size_t i = 0; i < CONSTANT_COUNT; ++i) t.constants[i] = value_or_zero(c, 8 + 4 * i);
  t.radical_degree_bottom_raise_percent = fits(c, 212, 2) ? static_cast<float>(i16(c, 212)) : 60.0f;

  if (const auto info = offset_at(b, 0, 6)) {
    const Bytes g = b.subspan(*info);
    if (const auto italics = offset_at(g, 0, 0)) t.italics = value_map(g, *italics);
    if (const auto accents = offset_at(g, 0, 2)) t.top_accents = value_map(g, *accents);
  }
  if (b.size() >= 10) {
    if (const auto variants = offset_at(b, 0, 8)) {
      const Bytes v = b.subspan(*variants);
      t.min_connector_overlap = static_cast<float>(u16(v, 0));
      const size_t vert_count = u16(v, 6);
      const size_t horiz_count = u16(v, 8);
      t.vertical = constructions(v, 2, vert_count, 10);
      // The horizontal offsets follow the vertical ones directly: with 3 vertical glyphs they
      // start at 10 + 6 = 16.
      t.horizontal = constructions(v, 4, horiz_count, 10 + 2 * vert_count);
    }
  }
  return t;
}

std::optional<SharedMathTable> table(const FontFace& face) {
  TableCache& cache = table_cache();
  {
    std::lock_guard guard(cache.lock);
    const auto it = cache.map.find(face.id);
    if (it != cache.map.end()) return it->second;
  }
  std::optional<SharedMathTable> result;
  if (const auto font = face.reader_font()) {
    if (const auto bytes = font->table(make_tag("MATH"))) {
      const std::vector<uint8_t> copy(bytes->begin(), bytes->end());
      if (auto parsed = parse(copy)) result = std::make_shared<const MathTable>(std::move(*parsed));
    }
  }
  std::lock_guard guard(cache.lock);
  // Failures are stored too, so a face without a usable table is not read again on each call.
  cache.map.insert_or_assign(face.id, result);
  return result;
}

std::pair<FaceRef, std::optional<SharedMathTable>> resolve_math(std::string_view family) {
  return resolve_math_in(FontDb::global(), family);
}

std::pair<FaceRef, std::optional<SharedMathTable>> resolve_math_in(FontDb& db, std::string_view family) {
  auto& cache = db.impl().math_fonts;
  {
    std::lock_guard guard(cache.lock);
    const auto it = cache.map.find(std::string(family));
    if (it != cache.map.end()) return it->second;
  }
  std::optional<std::pair<FaceRef, std::optional<SharedMathTable>>> result;
  std::vector<std::string_view> candidates{family};
  candidates.insert(candidates.end(), std::begin(MATH_FAMILIES), std::end(MATH_FAMILIES));
  for (std::string_view candidate : candidates) {
    if (!db.has_family(candidate)) continue;
    const SharedFace face = db.face(candidate, "Regular");
    // FontDb::face falls back to other families instead of failing, so the name is checked again.
    // This also passes over a face that matched only by its legacy family name.
    if (!ascii::iequals(face->family, candidate)) continue;
    if (auto t = table(*face)) {
      result.emplace(FaceRef::of(face), std::move(t));
      break;
    }
  }
  if (!result) result.emplace(word::resolve_in(db, family, false, false).face, std::nullopt);
  std::lock_guard guard(cache.lock);
  // Family names come from callers: the cache is bounded by emptying it.
  if (cache.map.size() >= MAX_MATH_NAMES) cache.map.clear();
  cache.map.insert_or_assign(std::string(family), *result);
  return *result;
}

std::optional<std::array<float, 4>> glyph_bounds(const FontFace& face, uint32_t glyph) {
  const auto path = FontDb::global().outline(face, glyph);
  if (path->empty()) return std::nullopt;
  const auto box = path->bounding_box();
  if (!box) return std::nullopt;
  const std::array<float, 4> f{static_cast<float>(box->x0), static_cast<float>(box->y0), static_cast<float>(box->x1),
                               static_cast<float>(box->y1)};
  if (!std::all_of(f.begin(), f.end(), [](float x) { return std::isfinite(x); })) return std::nullopt;
  // The outline has y pointing down, so both y values change sign and swap places: y0 = -700 and
  // y1 = 200 become y_min = -200 and y_max = 700.
  return std::array<float, 4>{f[0], -f[3], f[2], -f[1]};
}

}  // namespace brivel::fonts::math
