#include "doc/object/equation.h"

#include "doc/object/object_json.h"

namespace brivel::doc::obj {

namespace {

// A tree without nodes is left out whatever else it holds; it reads back
// as the default tree.
bool omit_empty_tree(const void* rec) { return static_cast<const Equation*>(rec)->math.nodes.empty(); }

constexpr json::FieldDesc EQUATION_FIELDS[] = {
    json::field<&Equation::linear>("linear"),
    json::field<&Equation::display>("display", json::FIELD_DEFAULT),
    json::field<&Equation::math>("math", json::FIELD_DEFAULT, omit_empty_tree),
};

}  // namespace

const json::RecordDesc EQUATION_DESC{"struct variant InlineObject::Equation",
                                     "struct variant InlineObject::Equation with 3 elements", EQUATION_FIELDS};

}  // namespace brivel::doc::obj
