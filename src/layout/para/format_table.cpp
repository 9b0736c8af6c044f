/*
 * Keeps one shared copy of equal run formats, paragraph formats and style lists, so that laid-out
 * paragraphs can point at the same records. A value is hashed to a bucket, compared with each
 * candidate there and either matched or moved into a new shared record, so a hash need only agree
 * for equal values. Style lists are matched by the addresses of their faces and formats, so run
 * formats have to be interned before the lists that hold them. Records are held by count: pruning
 * drops those that nothing but the table holds.
 */
#include "layout/para/format_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace brivel::layout::para {

namespace {

// Order matters, as each step multiplies what came before. The product carries bits only upwards
// and wraps at 64 bits, so the shift brings high bits of the old value back down.
uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }

// Tells apart zeros that compare equal: 0.0f gives 0, -0.0f gives 0x80000000.
uint64_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }

// A hash of the fields that tell formats apart most often; equal formats
// hash alike, and the rest is left to the comparison.
uint64_t hash_of(const doc::ResolvedChar& f) {
  uint64_t h = std::hash<std::string_view>{}(f.font);
  h = mix(h, float_bits(f.size));
  h = mix(h, float_bits(f.spacing));
  h = mix(h, float_bits(f.scale));
  h = mix(h, float_bits(f.position));
  h = mix(h, float_bits(f.size_cs));
  // Each flag has its own bit, with the underline from bit 8 and the vertical alignment from bit
  // 16: bold with caps gives 1 | 8 = 9.
  h = mix(h, uint64_t(f.bold) | uint64_t(f.italic) << 1 | uint64_t(f.hidden) << 2 | uint64_t(f.caps) << 3 |
                 uint64_t(f.small_caps) << 4 | uint64_t(f.strike) << 5 | uint64_t(f.rtl) << 6 | uint64_t(f.cs) << 7 |
                 uint64_t(f.underline) << 8 | uint64_t(f.vert_align) << 16);
  if (f.link) h = mix(h, std::hash<std::string_view>{}(*f.link));
  if (f.ins) h = mix(h, *f.ins + 1);
  // The shift keeps a deletion from hashing like an insertion of the same number.
  if (f.del) h = mix(h, uint64_t(*f.del + 1) << 32);
  if (f.lang) h = mix(h, std::hash<std::string_view>{}(*f.lang));
  return h;
}

// Equal, and the floats that lay text out equal bit for bit, so that a
// format never stands in for one whose zero has the other sign.
bool same(const doc::ResolvedChar& a, const doc::ResolvedChar& b) {
  return a == b && float_bits(a.size) == float_bits(b.size) && float_bits(a.spacing) == float_bits(b.spacing) &&
         float_bits(a.scale) == float_bits(b.scale) && float_bits(a.position) == float_bits(b.position) &&
         float_bits(a.size_cs) == float_bits(b.size_cs);
}

// Width in the high half, space in the low. A missing border gives 0, as does one with both at
// zero, so this is enough only after the borders have compared equal.
uint64_t float_bits(const std::optional<doc::Border>& b) {
  return b ? (float_bits(b->width) << 32 | float_bits(b->space)) : 0;
}

uint64_t hash_of(const doc::ResolvedPara& f) {
  uint64_t h = std::hash<std::string_view>{}(f.style);
  h = mix(h, float_bits(f.indent_left));
  h = mix(h, float_bits(f.indent_right));
  h = mix(h, float_bits(f.indent_first));
  h = mix(h, float_bits(f.space_before));
  h = mix(h, float_bits(f.space_after));
  h = mix(h, float_bits(f.line_spacing.value) | uint64_t(f.line_spacing.rule) << 32 | uint64_t(f.align) << 40);
  // Only the number of tab stops is hashed; their positions are left to `same`.
  h = mix(h, f.tabs.size());
  if (f.numbering) h = mix(h, uint64_t(f.numbering->num) << 8 | f.numbering->level);
  return h;
}

// Equal, and every float equal bit for bit (see `same` of run formats).
bool same(const doc::ResolvedPara& a, const doc::ResolvedPara& b) {
  // Has to come first: the loops below index `b` by the sizes of `a` and read its borders
  // unchecked.
  if (!(a == b)) return false;
  auto bits_equal = [](float x, float y) { return float_bits(x) == float_bits(y); };
  if (!bits_equal(a.indent_left, b.indent_left) || !bits_equal(a.indent_right, b.indent_right) ||
      !bits_equal(a.indent_first, b.indent_first) || !bits_equal(a.space_before, b.space_before) ||
      !bits_equal(a.space_after, b.space_after) || !bits_equal(a.line_spacing.value, b.line_spacing.value))
    return false;
  for (size_t i = 0; i < a.indent_chars.size(); ++i)
    if (!bits_equal(a.indent_chars[i], b.indent_chars[i])) return false;
  // Equal formats have as many tab stops and the same sides set.
  for (size_t i = 0; i < a.tabs.size(); ++i)
    if (!bits_equal(a.tabs[i].pos, b.tabs[i].pos)) return false;
  if (a.borders) {
    const doc::Borders& x = *a.borders;
    const doc::Borders& y = *b.borders;
    for (auto side : {&doc::Borders::top, &doc::Borders::left, &doc::Borders::bottom, &doc::Borders::right,
                      &doc::Borders::between, &doc::Borders::inside_v})
      if (float_bits(x.*side) != float_bits(y.*side)) return false;
  }
  return true;
}

// Hashes faces and formats by address, in list order. A kept list holds its formats, so their
// addresses are not reused while it stays in the table.
uint64_t hash_of(const std::vector<StyleRun>& styles) {
  uint64_t h = styles.size();
  for (const StyleRun& s : styles) {
    h = mix(h, uint64_t(reinterpret_cast<uintptr_t>(s.face.get())));
    h = mix(h, uint64_t(reinterpret_cast<uintptr_t>(s.format.get())));
    h = mix(h, float_bits(s.size) << 32 | float_bits(s.shift));
  }
  return h;
}

// The same face and the same format record, every float equal bit for bit:
// a shared list then reads exactly as the paragraph's own would.
bool same(const StyleRun& a, const StyleRun& b) {
  // Formats are compared as pointers: equal formats in two separate records make the runs differ.
  return a.face.get() == b.face.get() && a.format == b.format && float_bits(a.size) == float_bits(b.size) &&
         float_bits(a.ascent) == float_bits(b.ascent) && float_bits(a.descent) == float_bits(b.descent) &&
         float_bits(a.shift) == float_bits(b.shift) && a.synthetic_bold == b.synthetic_bold &&
         a.synthetic_italic == b.synthetic_italic;
}

bool same(const std::vector<StyleRun>& a, const std::vector<StyleRun>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StyleRun& x, const StyleRun& y) { return same(x, y); });
}

}  // namespace

SharedStyles FormatTable::intern_styles(std::vector<StyleRun> styles) {
  // An empty list gets an empty handle and takes no place in the table.
  if (styles.empty()) return {};
  auto& candidates = m_styles[hash_of(styles)];
  for (const auto& c : candidates)
    if (same(*c, styles)) return SharedStyles(c);
  styles.shrink_to_fit();
  // The list is moved from here on, so the hash and the comparisons must be done by now.
  candidates.push_back(std::make_shared<const std::vector<StyleRun>>(std::move(styles)));
  ++m_styles_size;
  return SharedStyles(candidates.back());
}

SharedPara FormatTable::intern_para(doc::ResolvedPara format) {
  std::vector<std::shared_ptr<const doc::ResolvedPara>>& candidates = m_paras[hash_of(format)];
  for (const auto& c : candidates)
    if (same(*c, format)) return SharedPara(c);
  candidates.push_back(std::make_shared<const doc::ResolvedPara>(std::move(format)));
  ++m_paras_size;
  return SharedPara(candidates.back());
}

// A miss leaves a new empty bucket from the lookup, which is filled at once. The caller gets its
// own reference, which keeps the record alive after `clear`.
SharedChar FormatTable::intern(doc::ResolvedChar format) {
  std::vector<SharedChar>& candidates = m_by_hash[hash_of(format)];
  for (const SharedChar& c : candidates)
    if (same(*c, format)) return c;
  candidates.push_back(std::make_shared<const doc::ResolvedChar>(std::move(format)));
  ++m_size;
  return candidates.back();
}

// Records still held elsewhere live on, but an equal format interned later gets a new address, so
// style lists from before and after do not match.
void FormatTable::clear() {
  m_by_hash.clear();
  m_size = 0;
  m_paras.clear();
  m_paras_size = 0;
  m_styles.clear();
  m_styles_size = 0;
}

void FormatTable::prune() {
  // Style lists first: they hold run formats.
  if (m_styles_size > MAX_KEPT || m_size > MAX_KEPT) {
    // Also run when only the run formats are too many: a format held by an unused list has a count
    // of 2 and would survive the sweep below.
    m_styles_size = 0;
    for (auto it = m_styles.begin(); it != m_styles.end();) {
      // A count of 1 means the table is the last holder.
      std::erase_if(it->second, [](const auto& c) { return c.use_count() == 1; });
      m_styles_size += it->second.size();
      it = it->second.empty() ? m_styles.erase(it) : std::next(it);
    }
  }
  if (m_paras_size > MAX_KEPT) {
    m_paras_size = 0;
    for (auto it = m_paras.begin(); it != m_paras.end();) {
      std::erase_if(it->second, [](const auto& c) { return c.use_count() == 1; });
      m_paras_size += it->second.size();
      it = it->second.empty() ? m_paras.erase(it) : std::next(it);
    }
  }
  // Exactly 4096 formats are left alone; 4097 start a sweep, which can still end above the limit
  // when layouts hold them.
  if (m_size <= MAX_KEPT) return;
  m_size = 0;
  for (auto it = m_by_hash.begin(); it != m_by_hash.end();) {
    std::erase_if(it->second, [](const SharedChar& c) { return c.use_count() == 1; });
    m_size += it->second.size();
    it = it->second.empty() ? m_by_hash.erase(it) : std::next(it);
  }
}

}  // namespace brivel::layout::para
