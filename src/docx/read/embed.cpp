// Keeping an object's markup and the parts it reaches, for the writer to
// put back: `keep_embedded` checks that every relationship the markup uses
// can travel with it (an internal one with its whole part tree, kept by
// `keep_part_tree`), and stores the markup as a standalone text.

#include "docx/read/embed.h"

#include "base/arc.h"
#include "docx/read/reader.h"
#include "docx/uris.h"
#include "docx/xml/writer.h"

#include <algorithm>

namespace brivel::docx::read {

namespace embed {

bool is_rel_id_attr(std::string_view name) { return (name.size() >= 2 && name.starts_with("r:")) || name == "o:relid"; }

bool rel_ids(const El& el, std::vector<std::string>& ids, uint32_t depth) {
  if (depth > MAX_ID_DEPTH) return true;
  for (const Attr& a : el.attrs) {
    if (!is_rel_id_attr(a.name)) continue;
    if (std::find(ids.begin(), ids.end(), a.value) != ids.end()) continue;
    if (ids.size() >= MAX_REL_IDS) return false;
    ids.push_back(a.value);
  }
  for (const El& c : el.els())
    if (!rel_ids(c, ids, depth + 1)) return false;
  return true;
}

std::optional<std::string> standalone_xml(const El& el) {
  const std::string text = el.to_xml();
  const size_t at = 1 + el.name.size();
  if (text.size() < at || !text.starts_with('<') || std::string_view(text).substr(1, el.name.size()) != el.name)
    return std::nullopt;
  std::string out;
  out.reserve(text.size() + 1'200);
  out.append(text, 0, at);
  for (const uri::NsPair& ns : uri::TRANSITIONAL_NS) {
    out += " xmlns:";
    out += ns.prefix;
    out += "=\"";
    out += xml::esc(ns.uri);
    out += '"';
  }
  for (const uri::NsPair& ns : uri::KEPT_MARKUP_NS) {
    // Only the ones the markup uses: the rest would be noise.
    if (text.find("<" + std::string(ns.prefix) + ":") == std::string::npos &&
        text.find(" " + std::string(ns.prefix) + ":") == std::string::npos)
      continue;
    out += " xmlns:";
    out += ns.prefix;
    out += "=\"";
    out += xml::esc(ns.uri);
    out += '"';
  }
  out.append(text, at, std::string::npos);
  if (out.size() > doc::Embedded::MAX_XML) return std::nullopt;
  return out;
}

}  // namespace embed

std::optional<Arc<doc::Embedded>> Reader::keep_embedded(const El& el, const Rels& rels,
                                                        std::span<const std::string> extra) {
  std::vector<std::string> ids;
  if (!embed::rel_ids(el, ids, 0)) return std::nullopt;
  doc::Embedded kept_markup;
  const auto ref_of = [](const Rel& rel) { return doc::EmbeddedRef{rel.id, rel.rel_type, rel.target, rel.external}; };
  for (const std::string& id : ids) {
    const Rel* rel = rels.by_id(id);
    if (!rel) return std::nullopt;
    if (!rel->external && !keep_part_tree(rel->target, rel->rel_type)) return std::nullopt;
    kept_markup.rels.push_back(ref_of(*rel));
  }
  for (const std::string& id : extra) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    const Rel* rel = rels.by_id(id);
    if (!rel || rel->external || !keep_part_tree(rel->target, rel->rel_type)) continue;
    kept_markup.rels.push_back(ref_of(*rel));
  }
  auto text = embed::standalone_xml(el);
  if (!text || !markup_sound(*text, "an object (" + el.name + ")")) return std::nullopt;
  kept_markup.xml = std::move(*text);
  return Arc<doc::Embedded>::make(std::move(kept_markup));
}

}  // namespace brivel::docx::read
