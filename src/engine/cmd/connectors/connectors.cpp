#include "engine/cmd/connectors/connectors.h"

namespace brivel::engine::cmd::connectors {

bool reroutes_after(std::string_view id) {
  return id.starts_with("arrange.") || id.starts_with("shape.") || id.starts_with("picture.") ||
         id.starts_with("draw.") || id == "insert.shape";
}

bool reroute(Session&) { return false; }

}  // namespace brivel::engine::cmd::connectors
