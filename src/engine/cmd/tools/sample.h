#pragma once
// The built-in documents that "file.new" can start from: a demonstration
// handbook and three templates with placeholder text.

#include "doc/fwd.h"

#include <cstdint>

namespace brivel::engine::cmd::sample {

/// The handbook: headings, formatted runs, a quote, two lists, a styled
/// table, a header and a footer with a page number.
doc::Document sample_document();
/// A letter dated `unix_time` (UTC).
doc::Document letter(int64_t unix_time);
doc::Document report();
doc::Document resume();

}  // namespace brivel::engine::cmd::sample
