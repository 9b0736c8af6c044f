/*
 * Tracks which namespace each prefix stands for at the current depth and rewrites raw names with
 * the prefixes of our tables. Declarations push bindings on a stack, each remembering the one it
 * hides, and closing the declaring element unwinds them. Names go through a table of finished
 * names first, then a small prefix cache, then the map. Both caches hold only while the bindings
 * stay unchanged, so each change to the bindings forgets them.
 */
#include "docx/xml/ns_scope.h"

#include "docx/xml/bytes.h"
#include "docx/xml/pull.h"  // normalize_attr_value
#include "docx/xml/utf8.h"

#include <cstring>

namespace brivel::docx::xml {

// The "xml" binding lies below every mark, so closing elements never removes it.
NsScope::NsScope(std::span<const uri::NsPair> extra) : m_extra(extra) {
  m_bindings.reserve(64);
  m_marks.reserve(64);
  m_bindings.push_back({"xml", "xml", true, -1});
  m_current.emplace("xml", 0);
}

std::string_view NsScope::prefix_for(std::string_view uri) const {
  for (const uri::NsPair& p : m_extra)
    if (p.uri == uri) return p.prefix;
  for (const uri::NsPair& p : uri::TRANSITIONAL_NS)
    if (p.uri == uri) return p.prefix;
  for (const uri::NsPair& p : uri::PACKAGE_NS)
    if (p.uri == uri) return p.prefix;
  for (const uri::NsPair& p : uri::STRICT_NS)
    if (p.uri == uri) return p.prefix;
  for (const uri::NsPair& p : uri::KEPT_MARKUP_NS)
    if (p.uri == uri) return p.prefix;
  return uri::UNKNOWN_PREFIX;
}

// One mark serves all declarations of an element. "xmlns" gives the empty prefix and "xmlns:w"
// gives "w". The scratch string may be reused by the next declaration, because a binding keeps the
// table's prefix and not the URI.
void NsScope::declare(std::string_view raw_name, std::string_view raw_value) {
  forget_lookups();
  if (m_marks.empty() || m_marks.back().depth != m_depth)
    m_marks.push_back({m_depth, static_cast<uint32_t>(m_bindings.size())});
  const std::string_view prefix = raw_name.size() > 5 ? raw_name.substr(6) : std::string_view{};
  std::string_view uri = raw_value;
  if (uri.find_first_of("&\t\n\r") != std::string_view::npos || !valid_utf8(uri)) {
    if (!normalize_attr_value(raw_value, m_scratch)) m_scratch = lossy(raw_value);
    uri = m_scratch;
  }
  const auto index = static_cast<uint32_t>(m_bindings.size());
  auto [it, fresh] = m_current.try_emplace(prefix, index);
  const int32_t shadowed = fresh ? -1 : static_cast<int32_t>(it->second);
  it->second = index;
  // An empty URI still pushes a binding, so that it hides an outer one until the element closes.
  if (uri.empty()) {
    m_bindings.push_back({prefix, {}, false, shadowed});
  } else {
    m_bindings.push_back({prefix, prefix_for(uri), true, shadowed});
  }
}

// Unwinds newest first, so a prefix declared twice in one element also returns to its outer
// binding. If "w" is binding 1 outside and 2 inside, popping 2 points "w" back at 1.
void NsScope::close_declaring() {
  while (m_bindings.size() > m_marks.back().bindings) {
    const Binding& gone = m_bindings.back();
    if (gone.shadowed < 0) {
      m_current.erase(gone.prefix);
    } else {
      m_current[gone.prefix] = static_cast<uint32_t>(gone.shadowed);
    }
    m_bindings.pop_back();
  }
  forget_lookups();
  m_marks.pop_back();
}

// Failed lookups are remembered too, as null. The kept pointers would dangle if m_bindings grew,
// but declare forgets them before it pushes. When full, the oldest entry is replaced.
const NsScope::Binding* NsScope::lookup(std::string_view prefix) const {
  for (size_t i = 0; i < m_cache_used; ++i)
    if (m_cache[i].prefix == prefix) return m_cache[i].binding;
  const Binding* found = search(prefix);
  // Prefixes point into the input, which outlives the scope.
  m_cache[m_cache_next] = {prefix, found};
  m_cache_next = (m_cache_next + 1) % CACHE_SIZE;
  if (m_cache_used < CACHE_SIZE) ++m_cache_used;
  return found;
}

const NsScope::Binding* NsScope::search(std::string_view prefix) const {
  const auto it = m_current.find(prefix);
  if (it == m_current.end()) return nullptr;
  const Binding& binding = m_bindings[it->second];
  return binding.bound ? &binding : nullptr;
}

void NsScope::name_with(const Binding* binding, std::string_view local, std::string& out) const {
  if (binding) {
    out.append(binding->ours);
    out.push_back(':');
  }
  append_lossy(out, local);
}

// Names that share a slot overwrite each other, so a hit needs the generation, length and bytes to
// match. For "w:p" the slot is (93 + 833 + 174 + 112) % 128 = 60. Entries start at generation 0
// and the scope at 1, so a blank one never matches.
template <typename Make>
void NsScope::cached_name(size_t table, std::string_view raw, std::string& out, Make&& make) const {
  static_assert(sizeof(NameEntry::raw) == MAX_CACHED_NAME);
  if (raw.empty() || raw.size() > MAX_CACHED_NAME) return make(out);
  const size_t n = raw.size();
  const size_t slot = (n * 31 + static_cast<uint8_t>(raw[0]) * 7 + static_cast<uint8_t>(raw[n / 2]) * 3 +
                       static_cast<uint8_t>(raw[n - 1])) %
                      NAME_SLOTS;
  NameEntry& entry = m_names[table][slot];
  if (entry.gen == m_names_gen && entry.raw_len == n && same_bytes(entry.raw, raw.data(), n)) {
    out.append(entry.name);
    return;
  }
  // `out` may already hold other text; only what `make` appends is remembered.
  const size_t from = out.size();
  make(out);
  entry.gen = m_names_gen;
  entry.raw_len = static_cast<uint32_t>(n);
  std::memcpy(entry.raw, raw.data(), n);
  entry.name.assign(out, from);
}

void NsScope::element_name(std::string_view raw, std::string& out) const {
  cached_name(0, raw, out, [&](std::string& into) {
    const size_t colon = raw.find(':');
    if (colon == std::string_view::npos) {
      name_with(lookup({}), raw, into);
    } else {
      name_with(lookup(raw.substr(0, colon)), raw.substr(colon + 1), into);
    }
  });
}

// Uses a table of its own because the same raw name can differ by use: with the default namespace
// bound to our "w", the element "p" becomes "w:p" while an attribute "p" stays "p".
void NsScope::attr_name(std::string_view raw, std::string& out) const {
  cached_name(1, raw, out, [&](std::string& into) {
    const size_t colon = raw.find(':');
    if (colon == std::string_view::npos) {
      append_lossy(into, raw);
    } else {
      name_with(lookup(raw.substr(0, colon)), raw.substr(colon + 1), into);
    }
  });
}

}  // namespace brivel::docx::xml
