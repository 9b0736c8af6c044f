// SmartArt data read back from a data model part. Only a part that our
// data writer would write again, element for element, gives one: the items
// and their outline are read from the points and connections, the part is
// written again from the cleaned data, and the two trees must be the same.
// So whatever an office program adds (presentation points, run formatting,
// other definitions) leaves the diagram a drawing without editable data.

#include "docx/smart_art/smart_art.h"

#include "docx/read/diagram/diagram.h"
#include "docx/xml/element.h"
#include "docx/xml/parse.h"

namespace brivel::docx::smart_art {

namespace {

// More node points than diagram data holds give none; so many are looked at.
constexpr size_t MAX_NODE_POINTS = doc::SmartArtSpec::MAX_ITEMS + 1;
constexpr size_t MAX_CONNECTIONS = doc::SmartArtSpec::MAX_ITEMS + 1;

std::optional<doc::SmartArtLayout> layout_of(std::string_view id) {
  for (size_t k = 0; k < doc::SMART_ART_LAYOUT_IDS.size(); ++k) {
    const auto layout = static_cast<doc::SmartArtLayout>(k);
    if (id == layout_id(layout)) return layout;
  }
  return std::nullopt;
}

std::optional<doc::SmartArtColors> colors_of(std::string_view id) {
  for (size_t k = 0; k < doc::SMART_ART_COLORS_IDS.size(); ++k) {
    const auto colors = static_cast<doc::SmartArtColors>(k);
    if (id == colors_id(colors).first) return colors;
  }
  return std::nullopt;
}

// The index of the first entry equal to `id`.
std::optional<size_t> index_of(const std::vector<std::string_view>& ids, std::string_view id) {
  for (size_t k = 0; k < ids.size(); ++k)
    if (ids[k] == id) return k;
  return std::nullopt;
}

}  // namespace

std::optional<doc::SmartArtSpec> spec_of(const El& root) {
  const El* points = root.child("dgm:ptLst");
  if (!points) return std::nullopt;
  const El* document = nullptr;
  for (const El& pt : points->children("dgm:pt"))
    if (pt.attr("type") == "doc") {
      document = &pt;
      break;
    }
  if (!document) return std::nullopt;
  const El* properties = document->child("dgm:prSet");
  if (!properties) return std::nullopt;
  const auto lo = properties->attr("loTypeId");
  const auto layout = lo ? layout_of(*lo) : std::nullopt;
  if (!layout) return std::nullopt;
  const auto cs = properties->attr("csTypeId");
  const auto colors = cs ? colors_of(*cs) : std::nullopt;
  if (!colors) return std::nullopt;
  const El* ext = root.find("dsp:dataModelExt");
  const auto rel = ext ? ext->attr("relId") : std::nullopt;
  if (!rel) return std::nullopt;
  const std::string drawing_rid(*rel);

  std::vector<const El*> nodes;
  for (const El& pt : points->children("dgm:pt")) {
    if (pt.attr("type")) continue;
    nodes.push_back(&pt);
    if (nodes.size() == MAX_NODE_POINTS) return std::nullopt;
  }
  const auto doc_id = document->attr("modelId");
  if (!doc_id) return std::nullopt;
  std::vector<std::string_view> ids;
  for (const El* pt : nodes)
    if (const auto id = pt->attr("modelId")) ids.push_back(*id);
  std::vector<std::optional<uint8_t>> levels(nodes.size());

  const El* connections = root.child("dgm:cxnLst");
  if (!connections) return std::nullopt;
  size_t taken = 0;
  for (const El& cxn : connections->children("dgm:cxn")) {
    if (taken++ == MAX_CONNECTIONS) break;
    const auto dest_id = cxn.attr("destId");
    const auto dest = dest_id ? index_of(ids, *dest_id) : std::nullopt;
    if (!dest) return std::nullopt;
    const auto src_id = cxn.attr("srcId");
    if (!src_id) return std::nullopt;
    uint8_t level = 0;
    if (*src_id != *doc_id) {
      const auto src = index_of(ids, *src_id);
      if (!src || *src >= levels.size() || !levels[*src] || *levels[*src] >= 255) return std::nullopt;
      level = static_cast<uint8_t>(*levels[*src] + 1);
    }
    if (*dest >= levels.size()) return std::nullopt;
    levels[*dest] = level;
  }

  std::vector<std::pair<const El*, std::optional<uint8_t>>> pairs;
  pairs.reserve(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    const El* t = nodes[k]->child("dgm:t");
    if (t && t->nodes.empty()) return std::nullopt;
    pairs.emplace_back(nodes[k], levels[k]);
  }
  auto items = read::diagram::items_of_points(pairs);
  if (!items) return std::nullopt;

  doc::SmartArtSpec spec;
  spec.layout = *layout;
  spec.colors = *colors;
  spec.items = std::move(*items);
  spec = doc::SmartArtSpec::sanitized(std::move(spec));
  const auto again = xml::parse(data_xml(spec, drawing_rid));
  if (!again || !same(root, *again)) return std::nullopt;
  return spec;
}

}  // namespace brivel::docx::smart_art
