#include "layout/para/format_table.h"

#include <bit>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace brivel::layout::para {

namespace {

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }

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
  h = mix(h, uint64_t(f.bold) | uint64_t(f.italic) << 1 | uint64_t(f.hidden) << 2 | uint64_t(f.caps) << 3 |
                 uint64_t(f.small_caps) << 4 | uint64_t(f.strike) << 5 | uint64_t(f.rtl) << 6 | uint64_t(f.cs) << 7 |
                 uint64_t(f.underline) << 8 | uint64_t(f.vert_align) << 16);
  if (f.link) h = mix(h, std::hash<std::string_view>{}(*f.link));
  if (f.ins) h = mix(h, *f.ins + 1);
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

}  // namespace

SharedChar FormatTable::intern(doc::ResolvedChar format) {
  std::vector<SharedChar>& candidates = m_by_hash[hash_of(format)];
  for (const SharedChar& c : candidates)
    if (same(*c, format)) return c;
  candidates.push_back(std::make_shared<const doc::ResolvedChar>(std::move(format)));
  ++m_size;
  return candidates.back();
}

void FormatTable::clear() {
  m_by_hash.clear();
  m_size = 0;
}

void FormatTable::prune() {
  if (m_size <= MAX_KEPT) return;
  m_size = 0;
  for (auto it = m_by_hash.begin(); it != m_by_hash.end();) {
    std::erase_if(it->second, [](const SharedChar& c) { return c.use_count() == 1; });
    m_size += it->second.size();
    it = it->second.empty() ? m_by_hash.erase(it) : std::next(it);
  }
}

}  // namespace brivel::layout::para
