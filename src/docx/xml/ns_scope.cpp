#include "docx/xml/ns_scope.h"

#include "docx/xml/pull.h"
#include "docx/xml/utf8.h"

namespace brivel::docx::xml {

NsScope::NsScope(std::span<const uri::NsPair> extra) : m_extra(extra) {
  m_bindings.reserve(64);
  m_marks.reserve(64);
  m_bindings.push_back({"xml", "xml", true});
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
  return uri::UNKNOWN_PREFIX;
}

void NsScope::open(std::string_view raw_attrs) {
  m_marks.push_back(static_cast<uint32_t>(m_bindings.size()));
  if (raw_attrs.find("xmlns") == std::string_view::npos) return;
  AttrReader reader(raw_attrs);
  RawAttr attr;
  while (reader.next(attr)) {
    if (!is_declaration(attr.name)) continue;
    const std::string_view prefix = attr.name.size() > 5 ? attr.name.substr(6) : std::string_view{};
    std::string_view uri = attr.value;
    if (uri.find_first_of("&\t\n\r") != std::string_view::npos || utf8_error(uri)) {
      if (!normalize_attr_value(attr.value, m_scratch)) m_scratch = lossy(attr.value);
      uri = m_scratch;
    }
    if (uri.empty()) {
      m_bindings.push_back({prefix, {}, false});
    } else {
      m_bindings.push_back({prefix, prefix_for(uri), true});
    }
  }
}

void NsScope::close() {
  if (m_marks.empty()) return;
  m_bindings.resize(m_marks.back());
  m_marks.pop_back();
}

const NsScope::Binding* NsScope::lookup(std::string_view prefix) const {
  for (size_t i = m_bindings.size(); i-- > 0;)
    if (m_bindings[i].prefix == prefix) return m_bindings[i].bound ? &m_bindings[i] : nullptr;
  return nullptr;
}

void NsScope::name_with(const Binding* binding, std::string_view local, std::string& out) const {
  if (binding) {
    out.append(binding->ours);
    out.push_back(':');
  }
  append_lossy(out, local);
}

void NsScope::element_name(std::string_view raw, std::string& out) const {
  const size_t colon = raw.find(':');
  if (colon == std::string_view::npos) {
    name_with(lookup({}), raw, out);
  } else {
    name_with(lookup(raw.substr(0, colon)), raw.substr(colon + 1), out);
  }
}

void NsScope::attr_name(std::string_view raw, std::string& out) const {
  const size_t colon = raw.find(':');
  if (colon == std::string_view::npos) {
    append_lossy(out, raw);
  } else {
    name_with(lookup(raw.substr(0, colon)), raw.substr(colon + 1), out);
  }
}

}  // namespace brivel::docx::xml
