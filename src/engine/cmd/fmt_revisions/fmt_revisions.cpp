#include "engine/cmd/fmt_revisions/fmt_revisions.h"

namespace brivel::engine::cmd::fmt_revisions {

void record(Session&, std::string_view, const doc::Document&) {}

}  // namespace brivel::engine::cmd::fmt_revisions
