/*
 * Gives VAlign its JSON form, with names from VALIGN_NAMES.
 */
#include "doc/props/valign.h"

#include "json/codec.h"

BRIVEL_JSON_ENUM_IMPL(brivel::doc::VAlign, brivel::doc::VALIGN_NAMES, "enum VAlign")
