/*
 * Folds the table styles of a style chain into one TableStyleProps, and describes TableStyleParts
 * to the JSON codec. StyleSheet::table_style walks the chain with the named style last and lays
 * each table style over what came before, so later styles win. TableStyleParts::overlay, the debug
 * text and the JSON form all run from the one field table near the end, which also picks the merge
 * rule for each field. A field added to the struct takes part in them only once it has an entry
 * there.
 */
#include "doc/style/table_style.h"

#include "doc/json/finite_floats_json.h"
#include "doc/style/style_sheet.h"
#include "json/codec.h"

namespace brivel::doc {

// The special members are defaulted here, out of line, so that the member-wise copies and moves of
// these large records are generated in this file alone.
TableStyleParts::TableStyleParts() = default;
TableStyleParts::TableStyleParts(const TableStyleParts&) = default;
TableStyleParts::TableStyleParts(TableStyleParts&&) noexcept = default;
TableStyleParts& TableStyleParts::operator=(const TableStyleParts&) = default;
TableStyleParts& TableStyleParts::operator=(TableStyleParts&&) noexcept = default;
TableStyleParts::~TableStyleParts() = default;

TableStyleProps::TableStyleProps() = default;
TableStyleProps::TableStyleProps(const TableStyleProps&) = default;
TableStyleProps::TableStyleProps(TableStyleProps&&) noexcept = default;
TableStyleProps& TableStyleProps::operator=(const TableStyleProps&) = default;
TableStyleProps& TableStyleProps::operator=(TableStyleProps&&) noexcept = default;
TableStyleProps::~TableStyleProps() = default;
bool operator==(const TableStyleProps&, const TableStyleProps&) = default;

bool operator==(const TableStyleParts&, const TableStyleParts&) = default;

namespace {

// Side by side: a side set in `over` replaces the side below.
void overlay_sides(std::optional<Borders>& base, const std::optional<Borders>& over) {
  // An unset `over` means "says nothing", so it cannot remove borders set by an ancestor.
  if (!over) return;
  if (!base) {
    base = over;
    return;
  }
  // The same holds for one side: with top and left below and only left in `over`, top stays and
  // left is replaced.
  auto side = [](std::optional<Border>& b, const std::optional<Border>& o) {
    if (o) b = o;
  };
  side(base->top, over->top);
  side(base->left, over->left);
  side(base->bottom, over->bottom);
  side(base->right, over->right);
  side(base->between, over->between);
  side(base->inside_v, over->inside_v);
}

}  // namespace

// The field table below drives overlay and the debug text.
extern const json::RecordDesc TABLE_STYLE_PARTS_DESC;

// The seven Borders fields merge through overlay_sides. total_border_top is a single Border and a
// plain field, so it is replaced whole.
void TableStyleParts::overlay(const TableStyleParts& over) { json::overlay_fields(this, &over, TABLE_STYLE_PARTS_DESC); }

void append_debug(std::string& out, const TableStyleParts& parts) {
  json::append_record_debug(out, &parts, TABLE_STYLE_PARTS_DESC);
}

// Gives nothing when the chain is empty or the named style is of another kind, even if it has
// table styles among its ancestors.
std::optional<TableStyleProps> StyleSheet::table_style(std::string_view id) const {
  std::array<const Style*, MAX_STYLE_CHAIN> chain;
  // The array starts uninitialised; only its first n entries may be read.
  const size_t n = chain_into(id, chain);
  // The last style of a chain is the named one; it must be a table style.
  if (n == 0 || chain[n - 1]->kind != StyleKind::Table) return std::nullopt;
  TableStyleProps out;
  // The order matters: if an ancestor sets fill and band_size 1 and the named style sets band_size
  // 2, the result has the ancestor's fill and band_size 2.
  for (size_t k = 0; k < n; ++k) {
    // Other kinds are skipped, but the chain goes on through them.
    const Style& s = *chain[k];
    if (s.kind != StyleKind::Table) continue;
    out.para.overlay(s.para);
    out.chr.overlay(s.chr);
    // A table style without a table record still gives its paragraph and character formatting.
    if (s.table) out.parts.overlay(**s.table);
  }
  // The result is a layer of formatting and names no style. The resets follow the loop so that no
  // later overlay can set a style again.
  out.para.style.reset();
  out.chr.style.reset();
  return out;
}

}  // namespace brivel::doc

namespace brivel::doc {
namespace {
using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

// Every key always written, null for an unset value; missing keys are unset.
// Overlay: border sets side by side, character formatting by
// CharProps::overlay, any other set value replaces the one below.
const json::FieldDesc TABLE_STYLE_PARTS_FIELDS[] = {
    json::merged_field<&TableStyleParts::borders, overlay_sides>("borders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::fill>("fill", FIELD_NULL_WHEN_UNSET),
    detail::finite_f32_array_field<&TableStyleParts::cell_margins>("cellMargins", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::header_fill>("headerFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::header_chr>("headerChr", FIELD_DEFAULT),
    json::merged_field<&TableStyleParts::header_borders, overlay_sides>("headerBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::band_fill>("bandFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::band_chr>("bandChr", FIELD_DEFAULT),
    json::merged_field<&TableStyleParts::band_borders, overlay_sides>("bandBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::band_size>("bandSize", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::first_col_chr>("firstColChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::total_chr>("totalChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::total_border_top>("totalBorderTop", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::first_col_fill>("firstColFill", FIELD_NULL_WHEN_UNSET),
    json::merged_field<&TableStyleParts::first_col_borders, overlay_sides>("firstColBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::last_col_fill>("lastColFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::last_col_chr>("lastColChr", FIELD_DEFAULT),
    json::merged_field<&TableStyleParts::last_col_borders, overlay_sides>("lastColBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::total_fill>("totalFill", FIELD_NULL_WHEN_UNSET),
    json::merged_field<&TableStyleParts::total_borders, overlay_sides>("totalBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::col_band_fill>("colBandFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::col_band_chr>("colBandChr", FIELD_DEFAULT),
    json::merged_field<&TableStyleParts::col_band_borders, overlay_sides>("colBandBorders", FIELD_NULL_WHEN_UNSET),
};
// Counts the entries of the table, not the members of the struct, so a member without an entry
// passes unnoticed. The number also appears in the descriptor's text below and must change with
// it.
static_assert(std::size(TABLE_STYLE_PARTS_FIELDS) == 23);
}  // namespace
// The earlier extern declaration gives this const external linkage and lets overlay and
// append_debug use it ahead of its definition.
const json::RecordDesc TABLE_STYLE_PARTS_DESC{"struct TableStyleParts", "struct TableStyleParts with 23 elements",
                                              TABLE_STYLE_PARTS_FIELDS};
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::TableStyleParts, brivel::doc::TABLE_STYLE_PARTS_DESC)
