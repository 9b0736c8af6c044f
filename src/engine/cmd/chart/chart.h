#pragma once
// The chart module: inserting a chart from a type and its data, and
// changing the selected chart's type, data, title, legend and data labels.
//
// How it works
// ------------
// A chart is a graphic object whose Graphic carries a ChartSpec. Its
// drawing items are never edited: every change copies the data, changes
// the copy, cleans it and draws the whole chart again at the object's size,
// and the new Graphic replaces the old one (undo snapshots still hold the
// old). The readers here turn JSON cells into chart data leniently: a cell
// that is no number is a missing point, a name that is no string its JSON
// text; only the shapes of the containers are errors.

#include "doc/graphics/graphic.h"
#include "engine/command.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
struct InlineObject;
struct Rgb;
}  // namespace brivel::doc

namespace brivel::engine::cmd::chart {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// Availability of the editing commands: nothing when the first selected
/// object is a chart with its data, else the reason.
std::optional<std::string_view> has_chart(const Session& session);

/// The optional "type" of the parameters.
[[nodiscard]] CmdResult<std::optional<doc::ChartType>> chart_type(const json::Value& params);
/// A category or series name: null empty, a string cleaned, anything else
/// its compact JSON text cleaned.
std::string cell_text(const json::Value& value);
/// A value cell: a finite number, or a string holding one in plain decimal
/// notation (surrounding white space ignored); anything else is missing.
std::optional<double> number(const json::Value& value);
/// The first 4000 cells of a "categories" array as texts.
[[nodiscard]] CmdResult<std::vector<std::string>> categories_of(const json::Value& value);
/// The first 255 series of a "series" array.
[[nodiscard]] CmdResult<std::vector<doc::ChartSeries>> series_list(const json::Value& value);

/// A new chart Graphic: the data cleaned and drawn at w × h.
doc::Graphic chart_graphic(doc::ChartSpec spec, std::span<const doc::Rgb> theme, float w, float h);

/// Draws a chart object again at its own size; other objects stay.
void redraw(doc::InlineObject& object, std::span<const doc::Rgb> theme);

/// The handler of "insert.chart".
[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::chart
