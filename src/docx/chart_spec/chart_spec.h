#pragma once
// Charts written from their data as chart parts, and read back as data.
//
// How this works: `chart_xml` writes a `ChartSpec` as one chart part whose
// data are literals (no spreadsheet behind it), in a fixed form: the type's
// element with its series, then the axes the type needs. `spec_of` reads a
// chart part back into chart data only when the part is exactly what
// `chart_xml` writes for that data: it takes the data out, cleans it
// (`ChartSpec::sanitized`), writes it again and compares the two trees
// (`same`). A chart with a spreadsheet cache, formatting or a kind we do
// not edit gives none and stays a drawing. `chart_items` draws chart data
// through the chart renderer (docx/read/chart), so that what the user
// edits is drawn as any chart read from a file.
//
// The writer takes its data unchanged; callers that hold data from an
// untrusted source bound it with `ChartSpec::sanitized` first.

#include "doc/graphics/chart.h"
#include "doc/graphics/graphic_item.h"
#include "doc/props/color.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx {
class El;
class W;
}  // namespace brivel::docx

namespace brivel::docx::chart_spec {

/// Most entries a literal is read with.
inline constexpr size_t MAX_LITERAL = 4'001;
/// The ids of the two axes every chart with axes carries.
inline constexpr std::string_view CATEGORY_AXIS_ID = "500000001";
inline constexpr std::string_view VALUE_AXIS_ID = "500000002";

/// The chart part written from chart data. Never fails.
std::string chart_xml(const doc::ChartSpec& spec);
/// The chart data of a chart part's root when `chart_xml` writes that part again
/// from it (sanitized); nothing otherwise. Reports nothing.
std::optional<doc::ChartSpec> spec_of(const El& root);
/// The data drawn at `width` × `height` points with the theme colours (in
/// slot order, possibly short); empty when the written part does not read.
std::vector<doc::GraphicItem> chart_items(const doc::ChartSpec& spec, std::span<const doc::Rgb> theme, float width,
                                          float height);

/// Whether two element trees are equal: names, attributes (in any order),
/// direct texts leaving out texts that are only white space, and element
/// children in order; false below depth 256.
bool same(const El& a, const El& b, uint32_t depth = 0);
/// The texts of the first "c:strLit" or "c:numLit" among `parent`'s
/// children, indexed by their points, at most MAX_LITERAL; empty without one.
std::vector<std::string> literal(const El& parent);

/// A number as chart data: "0" for either zero, else the shortest text
/// that reads back as the same double, never in exponent form.
std::string number_text(double value);
/// Writes "c:strLit" of the texts (an empty text gets no point).
void str_lit(W& w, std::span<const std::string> texts);
/// Writes "c:numLit" of the numbers (a missing one gets no point).
void num_lit(W& w, std::span<const std::optional<double>> values);
/// Writes the category axis at position `pos` ("b" or "l").
void category_axis(W& w, std::string_view pos);
/// Writes a value axis.
void value_axis(W& w, std::string_view id, std::string_view crosses, std::string_view pos, bool gridlines,
                std::string_view between);

}  // namespace brivel::docx::chart_spec
