/*
 * Ties the ids of Go To and Go Back to their handlers in one constant table.
 */
#include "engine/cmd/edit/edit.h"

#include <array>

namespace brivel::engine::cmd::edit {
namespace {

const std::array<CommandSpec, 2> SPECS = {{
    {"edit.goto", "Go To", "Home › Editing › Find", "Mod+Alt+G / F5",
     R"~({"page"?: n, "bookmark"?: string, "paragraph"?: n})~", always, go_to, false},
    {"edit.goBack", "Go Back", "Navigation", "Shift+F5", "{}", always, go_back, false},
}};

}  // namespace

// SPECS has static storage, so the returned view outlives the call.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::edit
