#pragma once
// brivel::doc::link: safe link targets.

#include <string_view>

namespace brivel::doc::link {

/// Whether a link target may become a live link: a scheme of http, https or
/// mailto (any letter case), or no scheme at all and not blank. Characters
/// below U+0021 and U+007F are ignored when looking for the scheme, so they
/// cannot disguise one.
bool is_safe_href(std::string_view target);

}  // namespace brivel::doc::link
