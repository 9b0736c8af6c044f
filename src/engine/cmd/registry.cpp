/*
 * Ties the command modules together in one compile-time table that pairs a name with the function
 * returning that module's specs. One accessor exposes the table itself; the other calls the
 * functions in table order and joins their lists into a single registry. Nothing here changes
 * after compilation, so neither call depends on the other having run first. The array's length is
 * written out: one entry too many fails to compile, while one too few leaves a last entry with an
 * empty name and a null function.
 */
#include "engine/cmd/registry.h"

#include "engine/cmd/canvas/canvas.h"
#include "engine/cmd/chart/chart.h"
#include "engine/cmd/citations/citations.h"
#include "engine/cmd/caret/caret.h"
#include "engine/cmd/column/column.h"
#include "engine/cmd/connectors/connectors.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/design/design.h"
#include "engine/cmd/draw/draw.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/equation/equation.h"
#include "engine/cmd/fields/fields.h"
#include "engine/cmd/file/file.h"
#include "engine/cmd/font/font.h"
#include "engine/cmd/index/index.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/insert/insert.h"
#include "engine/cmd/inspector/inspector.h"
#include "engine/cmd/lists/lists.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/options/options.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/page/page.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/paste/paste.h"
#include "engine/cmd/phonetic/phonetic.h"
#include "engine/cmd/protect/protect.h"
#include "engine/cmd/references/references.h"
#include "engine/cmd/review/review.h"
#include "engine/cmd/smart_art/smart_art.h"
#include "engine/cmd/speech/speech.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/table/table_style.h"
#include "engine/cmd/table_draw/table_draw.h"
#include "engine/cmd/table_resize/table_resize.h"
#include "engine/cmd/templates/templates.h"
#include "engine/cmd/text/text.h"
#include "engine/cmd/tools/tools.h"
#include "engine/cmd/view/view.h"
#include "engine/cmd/wordart/wordart.h"

#include <array>
#include <vector>

namespace brivel::engine::cmd {
namespace {

// The order is part of the command listing. A module that lands replaces
// its nullptr with its `specs` function.
constexpr std::array<Module, 41> MODULES = {{
    {"text", text::specs},
    {"caret", caret::specs},
    {"column", column::specs},
    {"edit", edit::specs},
    {"paste", paste::specs},
    {"format", format::specs},
    {"font", font::specs},
    {"phonetic", phonetic::specs},
    {"para", para::specs},
    {"lists", lists::specs},
    {"inspector", inspector::specs},
    {"view", view::specs},
    {"outline", outline::specs},
    {"insert", insert::specs},
    {"equation", equation::specs},
    {"page", page::specs},
    {"table", table::specs},
    {"table_style", table_style::specs},
    {"table_draw", table_draw::specs},
    {"table_resize", table_resize::specs},
    {"review", review::specs},
    {"file", file::specs},
    {"options", options::specs},
    {"design", design::specs},
    {"references", references::specs},
    {"fields", fields::specs},
    {"mailings", mailings::specs},
    {"citations", citations::specs},
    {"index", index::specs},
    {"objects", objects::specs},
    {"smart_art", smart_art::specs},
    {"chart", chart::specs},
    {"draw", draw::specs},
    {"canvas", canvas::specs},
    {"wordart", wordart::specs},
    {"connectors", connectors::specs},
    {"tools", tools::specs},
    {"templates", templates::specs},
    {"protect", protect::specs},
    {"speech", speech::specs},
    {"controls", controls::specs},
}};

}  // namespace

// The span views the constant table without copying it, so it stays valid for the whole run.
// Entries are passed on unfiltered, so a caller must test `specs` for null before calling it.
std::span<const Module> modules() { return MODULES; }

// Builds a new list on every call and keeps no cached copy.
Registry registry() {
  std::vector<CommandSpec> specs;
  for (const Module& module : MODULES) {
    // Calling a null function pointer is undefined behaviour, so such an entry adds nothing and
    // the walk goes on.
    if (!module.specs) continue;
    const std::span<const CommandSpec> list = module.specs();
    // Appending at the end keeps both the table's order and each module's own. If the first module
    // gave 3 specs and the second 2, the second's would take indices 3 and 4. Names that occur
    // twice are not looked for here.
    specs.insert(specs.end(), list.begin(), list.end());
  }
  return Registry(std::move(specs));
}

}  // namespace brivel::engine::cmd
