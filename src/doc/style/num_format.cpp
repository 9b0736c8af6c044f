#include "doc/style/num_format.h"

#include "json/codec.h"

BRIVEL_JSON_ENUM_IMPL(brivel::doc::NumFormat, brivel::doc::NUM_FORMAT_NAMES, "enum NumFormat")
