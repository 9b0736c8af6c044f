/*
 * Ties TextVert to its JSON names through the enum codec macro.
 */
#include "doc/object/text_vert.h"

#include "json/codec.h"

BRIVEL_JSON_ENUM_IMPL(brivel::doc::TextVert, brivel::doc::TEXT_VERT_NAMES, "enum TextVert")
