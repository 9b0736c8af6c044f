#pragma once
// The six metadata texts of an ODT package's "meta.xml".

#include "formats/model/flow.h"

#include <string>
#include <string_view>

namespace brivel::formats::odt {

/// Title, author (the initial creator, else the last editor), subject,
/// keywords joined with ", ", description and creation date. A date
/// without a time zone loses its fraction of a second and gains "Z"; one
/// with a zone ("Z", or an offset after the "T") stays as written.
/// Malformed XML ends the part, keeping the texts read before it; `fault`,
/// when given, then holds the parser's description of the fault.
model::Meta read_meta(std::string_view xml, std::string* fault = nullptr);

/// The creation date as the document keeps it (see `read_meta`).
std::string finish_date(std::string date);

}  // namespace brivel::formats::odt
