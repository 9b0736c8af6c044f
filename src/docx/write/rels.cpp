/*
 * Collects relationships in the order they arrive and renders them as one XML list. The vector
 * fixes both the output order and the next number, while the map from (type, target, external) to
 * id lets a repeated request find its first id.
 */
#include "docx/write/rels.h"

#include "docx/uris.h"
#include "docx/xml/writer.h"

namespace brivel::docx::write {

std::string PartRels::add(std::string_view rel_type, std::string_view target, bool external) {
  auto key = std::make_tuple(std::string(rel_type), std::string(target), external);
  if (const auto it = m_index.find(key); it != m_index.end()) return it->second;
  std::string id = "rId" + std::to_string(m_entries.size() + 1);
  // Copies the strings out of the key, so it must come before the key is moved into the index.
  m_entries.push_back({id, std::get<0>(key), std::get<1>(key), external});
  m_index.emplace(std::move(key), id);
  return id;
}

void PartRels::add_with_id(std::string_view id, std::string_view rel_type, std::string_view target, bool external) {
  for (const Entry& e : m_entries)
    if (e.id == id) return;
  m_entries.push_back({std::string(id), std::string(rel_type), std::string(target), external});
}

std::string PartRels::xml() const {
  W w;
  w.open("Relationships", {{"xmlns", uri::NS_REL}});
  for (const Entry& e : m_entries) {
    // Internal targets carry no TargetMode, since internal is the format's default.
    if (e.external)
      w.empty("Relationship",
              {{"Id", e.id}, {"Type", e.rel_type}, {"Target", e.target}, {"TargetMode", "External"}});
    else
      w.empty("Relationship", {{"Id", e.id}, {"Type", e.rel_type}, {"Target", e.target}});
  }
  w.close("Relationships");
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
