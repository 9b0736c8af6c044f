#pragma once
// Debug text of the model's records: the type name and every field by name
// with its value, unset fields included. Layout hashes these texts into its
// cache keys; the rules and the helpers live with the record codec, whose
// field tables give the records' texts (see json/codec.h).
//
// A type with a text of its own declares `append_debug(std::string&,
// const T&)` next to it; a record's is `json::append_record_debug` over its
// field table.

#include "json/codec.h"

namespace brivel::doc {

using json::append_debug_text;
using json::debug_text;

}  // namespace brivel::doc
