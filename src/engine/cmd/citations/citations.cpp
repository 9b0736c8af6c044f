#include "engine/cmd/citations/citations.h"

namespace brivel::engine::cmd::citations {

std::optional<CitationStyle> find_style(std::string_view) { return std::nullopt; }

}  // namespace brivel::engine::cmd::citations
