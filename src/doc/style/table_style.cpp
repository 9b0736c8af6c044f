#include "doc/style/table_style.h"

#include "doc/core/debug_text.h"
#include "doc/json/finite_floats_json.h"
#include "doc/style/style_sheet.h"
#include "json/codec.h"

namespace brivel::doc {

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

namespace {

// Calls visit(name, member) for every field, in declaration order; the one
// list keeps overlay, equality and the debug text in step with the record.
template <typename Visit>
void visit_fields(Visit&& visit) {
  visit("borders", &TableStyleParts::borders);
  visit("fill", &TableStyleParts::fill);
  visit("cell_margins", &TableStyleParts::cell_margins);
  visit("header_fill", &TableStyleParts::header_fill);
  visit("header_chr", &TableStyleParts::header_chr);
  visit("header_borders", &TableStyleParts::header_borders);
  visit("band_fill", &TableStyleParts::band_fill);
  visit("band_chr", &TableStyleParts::band_chr);
  visit("band_borders", &TableStyleParts::band_borders);
  visit("band_size", &TableStyleParts::band_size);
  visit("first_col_chr", &TableStyleParts::first_col_chr);
  visit("total_chr", &TableStyleParts::total_chr);
  visit("total_border_top", &TableStyleParts::total_border_top);
  visit("first_col_fill", &TableStyleParts::first_col_fill);
  visit("first_col_borders", &TableStyleParts::first_col_borders);
  visit("last_col_fill", &TableStyleParts::last_col_fill);
  visit("last_col_chr", &TableStyleParts::last_col_chr);
  visit("last_col_borders", &TableStyleParts::last_col_borders);
  visit("total_fill", &TableStyleParts::total_fill);
  visit("total_borders", &TableStyleParts::total_borders);
  visit("col_band_fill", &TableStyleParts::col_band_fill);
  visit("col_band_chr", &TableStyleParts::col_band_chr);
  visit("col_band_borders", &TableStyleParts::col_band_borders);
}

template <typename Member>
using FieldOf = std::remove_cvref_t<decltype(std::declval<TableStyleParts&>().*std::declval<Member>())>;

// Side by side: a side set in `over` replaces the side below.
void overlay_sides(std::optional<Borders>& base, const std::optional<Borders>& over) {
  if (!over) return;
  if (!base) {
    base = over;
    return;
  }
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

// The four margins in the debug text: "[t, l, b, r]" (a side may be
// "unset") or "unset".
struct MarginsText {
  const std::optional<CellMargins>& margins;
};

void append_debug(std::string& out, const MarginsText& text) {
  if (!text.margins) {
    out += "unset";
    return;
  }
  out += '[';
  for (size_t k = 0; k < 4; ++k) {
    if (k > 0) out += ", ";
    doc::append_debug(out, (*text.margins)[k]);
  }
  out += ']';
}

}  // namespace

void TableStyleParts::overlay(const TableStyleParts& over) {
  visit_fields([&](std::string_view, auto member) {
    using Field = FieldOf<decltype(member)>;
    if constexpr (std::is_same_v<Field, std::optional<Borders>>) {
      overlay_sides(this->*member, over.*member);
    } else if constexpr (std::is_same_v<Field, CharProps>) {
      (this->*member).overlay(over.*member);
    } else {
      if (over.*member) this->*member = over.*member;
    }
  });
}

bool operator==(const TableStyleParts& a, const TableStyleParts& b) {
  bool equal = true;
  visit_fields([&](std::string_view, auto member) { equal = equal && a.*member == b.*member; });
  return equal;
}

void append_debug(std::string& out, const TableStyleParts& parts) {
  DebugStruct fields(out, "TableStyleParts");
  visit_fields([&](std::string_view name, auto member) {
    if constexpr (std::is_same_v<FieldOf<decltype(member)>, std::optional<CellMargins>>) {
      fields.field(name, MarginsText{parts.*member});
    } else {
      fields.field(name, parts.*member);
    }
  });
  fields.finish();
}

std::optional<TableStyleProps> StyleSheet::table_style(std::string_view id) const {
  std::array<const Style*, MAX_STYLE_CHAIN> chain;
  const size_t n = chain_into(id, chain);
  // The last style of a chain is the named one; it must be a table style.
  if (n == 0 || chain[n - 1]->kind != StyleKind::Table) return std::nullopt;
  TableStyleProps out;
  for (size_t k = 0; k < n; ++k) {
    // Other kinds are skipped, but the chain goes on through them.
    const Style& s = *chain[k];
    if (s.kind != StyleKind::Table) continue;
    out.para.overlay(s.para);
    out.chr.overlay(s.chr);
    if (s.table) out.parts.overlay(**s.table);
  }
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
const json::FieldDesc TABLE_STYLE_PARTS_FIELDS[] = {
    json::field<&TableStyleParts::borders>("borders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::fill>("fill", FIELD_NULL_WHEN_UNSET),
    detail::finite_f32_array_field<&TableStyleParts::cell_margins>("cellMargins", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::header_fill>("headerFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::header_chr>("headerChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::header_borders>("headerBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::band_fill>("bandFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::band_chr>("bandChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::band_borders>("bandBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::band_size>("bandSize", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::first_col_chr>("firstColChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::total_chr>("totalChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::total_border_top>("totalBorderTop", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::first_col_fill>("firstColFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::first_col_borders>("firstColBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::last_col_fill>("lastColFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::last_col_chr>("lastColChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::last_col_borders>("lastColBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::total_fill>("totalFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::total_borders>("totalBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::col_band_fill>("colBandFill", FIELD_NULL_WHEN_UNSET),
    json::field<&TableStyleParts::col_band_chr>("colBandChr", FIELD_DEFAULT),
    json::field<&TableStyleParts::col_band_borders>("colBandBorders", FIELD_NULL_WHEN_UNSET),
};
static_assert(std::size(TABLE_STYLE_PARTS_FIELDS) == 23);
}  // namespace
const json::RecordDesc TABLE_STYLE_PARTS_DESC{"struct TableStyleParts", "struct TableStyleParts with 23 elements",
                                              TABLE_STYLE_PARTS_FIELDS};
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::TableStyleParts, brivel::doc::TABLE_STYLE_PARTS_DESC)
