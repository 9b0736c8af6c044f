#pragma once
// What the reader keeps of an object whose markup the model does not hold
// completely (an OLE object's VML, a chart's or diagram's `a:graphic`):
// the relationship ids its markup uses, and the markup as a text that
// parses on its own. The writer (docx/write/embed.h) reads both back, so
// the two sides must agree on what counts as a relationship id.

#include "docx/xml/element.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::read::embed {

/// Distinct relationship ids one kept element may use.
inline constexpr size_t MAX_REL_IDS = 64;
/// Levels below the kept element searched for ids.
inline constexpr uint32_t MAX_ID_DEPTH = 256;

/// Whether an attribute carries a relationship id: "r:..." (at least two
/// characters) or exactly "o:relid".
bool is_rel_id_attr(std::string_view name);

/// Appends to `ids` the relationship ids that the element and its
/// descendants use, each once, in document order; false when more than
/// MAX_REL_IDS distinct ids would be needed.
bool rel_ids(const El& el, std::vector<std::string>& ids, uint32_t depth);

/// The element serialised with every canonical namespace declared on its
/// start tag; nothing when the text would be longer than 1 MiB.
std::optional<std::string> standalone_xml(const El& el);

}  // namespace brivel::docx::read::embed
