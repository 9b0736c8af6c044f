/*
 * Gives ShapeKind its JSON names, matched to enumerators by position.
 */
#include "doc/object/shape_kind.h"

#include "json/codec.h"

BRIVEL_JSON_ENUM_IMPL(brivel::doc::ShapeKind, brivel::doc::SHAPE_KIND_NAMES, "enum ShapeKind")
