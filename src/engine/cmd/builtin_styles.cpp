/*
 * Looks styles up in the document first and falls back to one shared built-in sheet, from which a
 * missing style is copied along with the styles it refers to. A style the document already has is
 * left as it is.
 */
#include "engine/cmd/builtin_styles.h"

#include "doc/document/document.h"
#include "doc/style/style_sheet.h"

namespace brivel::engine::cmd {
namespace {

const doc::StyleSheet& builtin_sheet() {
  static const doc::StyleSheet sheet = doc::StyleSheet::builtin();
  return sheet;
}

// The built-in sheet holds no cycles; the depth only guards the walk.
void adopt(doc::Document& document, std::string_view id, int depth) {
  if (depth > 8 || document.styles->get(id)) return;
  const doc::Style* builtin = builtin_sheet().get(id);
  if (!builtin) return;
  // Added before its references are followed, so that a style referring back to this one finds it
  // present and stops there.
  document.styles.make_mut().upsert(*builtin);
  for (const auto* ref : {&builtin->based_on, &builtin->next, &builtin->linked}) {
    if (*ref && **ref != id) adopt(document, **ref, depth + 1);
  }
}

}  // namespace

const doc::Style* use_builtin_style(doc::Document& document, std::string_view id) {
  adopt(document, id, 0);
  return document.styles->get(id);
}

bool builtin_copy(const doc::Document& document, std::string_view id) {
  const doc::Style* own = document.styles->get(id);
  const doc::Style* builtin = builtin_sheet().get(id);
  return own && builtin && *own == *builtin;
}

const doc::Style* find_style(doc::Document& document, std::string_view text) {
  if (const doc::Style* own = document.styles->find(text)) return own;
  const doc::Style* builtin = builtin_sheet().find(text);
  if (!builtin) return nullptr;
  // The text may have been a display name, so the style's own id is used from here on.
  return use_builtin_style(document, builtin->id);
}

}  // namespace brivel::engine::cmd
