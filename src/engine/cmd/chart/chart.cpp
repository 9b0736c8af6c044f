// The chart table, the readers of chart data, inserting a chart and the
// five editing commands.

#include "engine/cmd/chart/chart.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/chart_spec/chart_spec.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/smart_art/smart_art.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

namespace brivel::engine::cmd::chart {
namespace {

// Turns JSON parameters into chart data and keeps each drawing in step with that data. The insert
// handler starts from sample data, lays the given values over it and hands the finished graphic to
// the smart_art inserter. The editing handlers read their parameters first, then pass a small
// change function to `edit`, which runs it on a copy of the selected chart's data. Both paths meet
// in `chart_graphic`, which sanitizes before it draws, so handlers may store values as they were
// read. Because reading comes before any change to the document, a bad parameter leaves the chart
// as it was.
constexpr std::string_view ELEMENT = "Chart Design › Chart Layouts › Add Chart Element";
constexpr std::string_view TYPE_LIST = "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter";
constexpr std::string_view DATA_SHAPE =
    R"~({"categories": [string], "series": [{"name": string, "values": [number|null]}]})~";
constexpr std::string_view LEGEND_LIST = "right|left|top|bottom|none";
constexpr std::string_view VALUES_MESSAGE = "`values`: an array of numbers (null for none)";

// Caps for one JSON array each. Elements past the cap are dropped without an error: 5000 values in
// a series give 4000 points.
constexpr size_t READ_CELLS = 4000;
constexpr size_t READ_SERIES = 255;
// Both sides of a new chart are clamped to this range, in points. The width is then also capped by
// text_width, which never returns less than MIN_SIDE, so the cap can't undo the lower bound.
constexpr float MIN_SIDE = 36;
constexpr float MAX_SIDE = 2000;
// 15 cm × 7.5 cm.
constexpr float DEFAULT_W = 425.19684F;
// In points, at 72 to the inch: 7.5 / 2.54 × 72 ≈ 212.598.
constexpr float DEFAULT_H = 212.59842F;
constexpr std::string_view DEFAULT_TITLE = "Chart Title";

// Declared ahead because the table below stores their addresses, while their bodies follow the
// helpers further down.
[[nodiscard]] CmdResult<json::Value> type_cmd(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> edit_data(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> title_cmd(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> legend_cmd(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> data_labels(Session& session, const json::Value& params);

// The row count is part of the array's type and must grow with a new row. The parameter texts
// repeat TYPE_LIST and LEGEND_LIST by hand, so a new chart type or legend position has to be
// written in both places.
const std::array<CommandSpec, 6> SPECS = {{
    {"insert.chart", "Chart", "Insert › Illustrations", "",
     R"~({"type"?: "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter", "data"?: {"categories": [string], "series": [{"name": string, "values": [number|null]}]}, "title"?: string, "legend"?: "right|left|top|bottom|none", "dataLabels"?: bool, "width"?: pt, "height"?: pt} (no params: the chart type picker))~",
     always, insert, true, RECORDED},
    {"chart.type", "Change Chart Type", "Chart Design › Type", "",
     R"~({"type": "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter"})~", has_chart, type_cmd, true, outside(Untracked::Objects)},
    {"chart.editData", "Edit Data", "Chart Design › Data", "",
     R"~({"data": {"categories"?: [string], "series"?: [{"name": string, "values": [number|null]}]}})~", has_chart,
     edit_data, true, outside(Untracked::Objects)},
    {"chart.title", "Chart Title", ELEMENT, "", R"~({"text"?: string|null} (no text: switch the title on or off))~",
     has_chart, title_cmd, true, outside(Untracked::Objects)},
    {"chart.legend", "Legend", ELEMENT, "",
     R"~({"pos"?: "right|left|top|bottom|none"} (no pos: switch the legend on or off))~", has_chart, legend_cmd, true, outside(Untracked::Objects)},
    {"chart.dataLabels", "Data Labels", ELEMENT, "",
     R"~({"on"?: bool} (no value: switch the data labels on or off))~", has_chart, data_labels, true, outside(Untracked::Objects)},
}};

CmdError bad(std::string message) { return CmdError::bad_params(std::move(message)); }

// The room between the margins of the document's first section: a page 612 wide with margins of 72
// and no gutter gives 468. Without sections the default width is returned, so the cap in `insert`
// leaves a default chart uncut.
float text_width(const doc::Document& document) {
  const auto sections = document.sections();
  if (sections.empty()) return DEFAULT_W;
  const doc::SectionProps& s = *sections.front().second;
  const float room = s.page_w - s.margin_left - s.margin_right - s.gutter;
  return room >= MIN_SIDE ? room : MIN_SIDE;
}

// The pointer is borrowed from the object's shared graphic and must not outlive it. Null means
// that the object holds something other than a graphic.
const doc::Graphic* graphic_of(const doc::InlineObject& object) {
  const auto* g = std::get_if<doc::InlineObject::Graphic>(&object.value);
  return g ? g->graphic.get() : nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `t` is plain decimal notation: a sign, digits with at most one
// point (one digit at least), then an optional exponent with its digits.
bool decimal(std::string_view t) {
  // "-1.5e3", ".5" and "5." pass. "1.2.3" stops at the second point and fails the final length
  // test. "inf" and "nan", which from_chars would accept, fail here because they have no digit.
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) ++digits;
    else if (t[i] == '.' && !point) point = true;
    else break;
  }
  // Refuses "", "+" and ".". The caller `number` relies on this: it looks at the first character
  // afterwards without testing for an empty text.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Remembers where the exponent's digits begin, so that "1e" and "1e+" can be told from "1e5".
    const size_t start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == start) return false;
  }
  // Anything left over makes the text no number: "12px" stops at index 2 of 4.
  return i == t.size();
}

// The legend a position text asks for: nothing for exactly "none" (any
// case, not trimmed), else a position; an error for anything else.
[[nodiscard]] CmdResult<std::optional<doc::LegendPos>> legend_of(std::string_view text, std::string_view key) {
  // The result has two layers: an empty optional is a success that means no legend, while an
  // unknown text is an error. `key` serves only to name the parameter in the message.
  if (ascii::iequals(text, "none")) return std::nullopt;
  if (auto pos = doc::legend_pos_from_id(text)) return pos;
  return std::unexpected(bad(fmt::format("`{}`: {}", key, LEGEND_LIST)));
}

using Change = std::function<void(doc::ChartSpec&)>;

// The step every editing command shares: copy the selected chart's data,
// change the copy, draw it at the object's size and put the new graphic in
// place of the old one.
[[nodiscard]] CmdResult<json::Value> edit(Session& session, const Change& change) {
  // Tests the selection again on its own, so the step doesn't depend on has_chart having been
  // asked first.
  const auto first = objects::selected(session);
  const doc::Graphic* graphic = first ? graphic_of(first->second) : nullptr;
  if (!graphic) return std::unexpected(CmdError::not_available("select a chart first"));
  if (!graphic->chart) return std::unexpected(CmdError::not_available("this chart can't be edited"));
  // Copies the data itself, not the shared pointer to it. A change made through the pointer would
  // also reach the undo snapshots that still hold the old graphic.
  doc::ChartSpec copy = **graphic->chart;
  change(copy);
  const auto& object = std::get<doc::InlineObject::Graphic>(first->second.value);
  // The size comes from the object in the text, so an edit never alters the space the chart takes
  // up.
  doc::Graphic fresh = chart_graphic(std::move(copy), session.doc.settings.theme_colors, object.w, object.h);
  // Built after chart_graphic has cleaned the data, so the caller sees what was stored, and before
  // `fresh` is moved away on the next line.
  json::Value result = json::Value::object({{"chart", json::to_value(**fresh.chart)}});
  Arc<doc::Graphic> shared(std::move(fresh));
  // The callback swaps only the graphic pointer; the object's other fields, its size among them,
  // stay.
  auto changed = objects::edit_obj(session, first->first, [&](doc::InlineObject& o) {
    if (auto* g = std::get_if<doc::InlineObject::Graphic>(&o.value)) g->graphic = shared;
  });
  if (!changed) return std::unexpected(std::move(changed).error());
  return result;
}

// chart_type reports a missing or null type as empty, which `insert` can work with; here it is an
// error.
[[nodiscard]] CmdResult<json::Value> type_cmd(Session& session, const json::Value& params) {
  const auto type = TRY(chart_type(params));
  if (!type) return std::unexpected(bad(fmt::format("`type` is required: {}", TYPE_LIST)));
  return edit(session, [&](doc::ChartSpec& spec) { spec.type = *type; });
}

// Each given list replaces the old one whole, and a list left out keeps its present content. With
// {"data": {"series": [...]}} the categories stay.
[[nodiscard]] CmdResult<json::Value> edit_data(Session& session, const json::Value& params) {
  const json::Value* data = &params;
  // Without a "data" member the parameters themselves are taken as the data, so {"series": [...]}
  // works at the top level too.
  if (const json::Value* member = p::get(params, "data")) data = member;
  const auto required = [] { return std::unexpected(bad(fmt::format("`data` is required: {}", DATA_SHAPE))); };
  if (!data->is_object()) return required();
  const json::Value* categories = data->get("categories");
  const json::Value* series = data->get("series");
  if (!categories && !series) return required();
  // Both lists are read before `edit` starts, so an error in the series doesn't leave new
  // categories behind.
  std::optional<std::vector<std::string>> names;
  if (categories) names = TRY(categories_of(*categories));
  std::optional<std::vector<doc::ChartSeries>> list;
  if (series) list = TRY(series_list(*series));
  return edit(session, [&](doc::ChartSpec& spec) {
    // The lists are moved out of the captured optionals, so this change may run only once, as
    // `edit` does.
    if (names) spec.categories = std::move(*names);
    if (list) spec.series = std::move(*list);
  });
}

// A missing `text` flips the title, null removes it and a string sets it. The old text isn't
// remembered: switching "Sales" off and on again gives "Chart Title".
[[nodiscard]] CmdResult<json::Value> title_cmd(Session& session, const json::Value& params) {
  const json::Value* text = p::get(params, "text");
  if (text && !text->is_string() && !text->is_null()) {
    return std::unexpected(bad("`text`: a string, or null for no title"));
  }
  return edit(session, [&](doc::ChartSpec& spec) {
    if (!text) spec.title = spec.title ? std::nullopt : std::optional<std::string>(DEFAULT_TITLE);
    else if (text->is_null()) spec.title.reset();
    else spec.title = *text->as_string();
  });
}

// "pos" is looked up first and "position" stands in for it. Without either the legend is flipped,
// and it comes back at the bottom wherever it was before.
[[nodiscard]] CmdResult<json::Value> legend_cmd(Session& session, const json::Value& params) {
  auto text = p::str(params, "pos");
  if (!text) text = p::str(params, "position");
  if (!text) {
    return edit(session, [](doc::ChartSpec& spec) {
      spec.legend = spec.legend ? std::nullopt : std::optional<doc::LegendPos>(doc::LegendPos::Bottom);
    });
  }
  const auto legend = TRY(legend_of(*text, "pos"));
  return edit(session, [&](doc::ChartSpec& spec) { spec.legend = legend; });
}

// `!on` asks whether the optional is empty, so an explicit false for "on" is kept and "value"
// isn't consulted. With neither given, the state in the copied data is inverted.
[[nodiscard]] CmdResult<json::Value> data_labels(Session& session, const json::Value& params) {
  auto on = p::boolean(params, "on");
  if (!on) on = p::boolean(params, "value");
  return edit(session, [&](doc::ChartSpec& spec) { spec.data_labels = on.value_or(!spec.data_labels); });
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// An empty result means available. The data is tested before the kind, so the last reason is left
// for a graphic of kind Chart that carries no data. The reasons are string literals, so the
// returned views stay valid.
std::optional<std::string_view> has_chart(const Session& session) {
  const auto first = objects::selected(session);
  const doc::Graphic* graphic = first ? graphic_of(first->second) : nullptr;
  if (!graphic) return "select a chart first";
  if (graphic->chart) return std::nullopt;
  if (graphic->kind != doc::GraphicKind::Chart) return "select a chart first";
  return "this chart was made in another program: Brivel shows it but can't edit it";
}

[[nodiscard]] CmdResult<std::optional<doc::ChartType>> chart_type(const json::Value& params) {
  const json::Value* v = p::get(params, "type");
  if (!v || v->is_null()) return std::nullopt;
  if (const std::string* s = v->as_string()) {
    if (auto type = doc::chart_type_from_id(*s)) return type;
    return std::unexpected(bad(fmt::format("unknown chart type `{}`: {}", *s, TYPE_LIST)));
  }
  return std::unexpected(bad(fmt::format("`type`: {}", TYPE_LIST)));
}

// Strings are taken before the JSON fallback because their compact JSON form would carry quotes;
// true becomes the text "true".
std::string cell_text(const json::Value& value) {
  if (value.is_null()) return {};
  if (const std::string* s = value.as_string()) return doc::chart::clean_text(*s);
  return doc::chart::clean_text(value.to_compact());
}

// An empty result is a gap in the series, not a zero. " +1.5 " is trimmed, loses its plus and
// gives 1.5; "1,5" and true are gaps.
std::optional<double> number(const json::Value& value) {
  if (value.is_number()) {
    const double v = *value.as_f64();
    return std::isfinite(v) ? std::optional(v) : std::nullopt;
  }
  const std::string* s = value.as_string();
  if (!s) return std::nullopt;
  std::string_view t = unicode::trim(*s);
  if (!decimal(t)) return std::nullopt;
  // from_chars takes no plus sign; it reads the same in every locale.
  if (t.front() == '+') t.remove_prefix(1);
  // "1e999" passes the notation test but is out of range for a double, so from_chars reports an
  // error and the cell is missing.
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Only a value that is no array fails; no single cell can, since cell_text has an answer for each
// JSON type.
[[nodiscard]] CmdResult<std::vector<std::string>> categories_of(const json::Value& value) {
  const json::Array* array = value.as_array();
  if (!array) return std::unexpected(bad("`categories`: an array of strings"));
  std::vector<std::string> names;
  const size_t count = std::min(array->size(), READ_CELLS);
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) names.push_back(cell_text((*array)[i]));
  return names;
}

// An element that is no object becomes a series without name or values, so those after it keep
// their positions. A `values` member that is neither an array nor null fails the whole list.
[[nodiscard]] CmdResult<std::vector<doc::ChartSeries>> series_list(const json::Value& value) {
  const json::Array* array = value.as_array();
  if (!array) return std::unexpected(bad(fmt::format("`series`: {}", DATA_SHAPE)));
  std::vector<doc::ChartSeries> list;
  const size_t count = std::min(array->size(), READ_SERIES);
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const json::Value& element = (*array)[i];
    doc::ChartSeries series;
    if (element.is_object()) {
      if (const json::Value* name = element.get("name")) series.name = cell_text(*name);
      if (const json::Value* values = element.get("values"); values && !values->is_null()) {
        const json::Array* cells = values->as_array();
        if (!cells) return std::unexpected(bad(std::string(VALUES_MESSAGE)));
        const size_t n = std::min(cells->size(), READ_CELLS);
        series.values.reserve(n);
        // Missing points are stored too, so a value keeps its index: [1, "x", 3] gives 1, a gap
        // and 3, with 3 still at the third category.
        for (size_t k = 0; k < n; ++k) series.values.push_back(number((*cells)[k]));
      }
    }
    list.push_back(std::move(series));
  }
  return list;
}

// Takes the data by value because sanitizing changes it. The items are drawn from the cleaned
// data, so drawing and stored data agree.
doc::Graphic chart_graphic(doc::ChartSpec spec, std::span<const doc::Rgb> theme, float w, float h) {
  spec.sanitize();
  doc::Graphic graphic;
  graphic.kind = doc::GraphicKind::Chart;
  graphic.items = docx::chart_spec::chart_items(spec, theme, w, h);
  graphic.w = w;
  graphic.h = h;
  // Moved last, because chart_items above still reads it.
  graphic.chart = Arc<doc::ChartSpec>(std::move(spec));
  return graphic;
}

// Objects without chart data have nothing to draw from and are left alone. The new graphic is
// complete before the assignment lets go of the old one, whose data it is copied from.
void redraw(doc::InlineObject& object, std::span<const doc::Rgb> theme) {
  auto* g = std::get_if<doc::InlineObject::Graphic>(&object.value);
  if (!g || !g->graphic->chart) return;
  g->graphic = Arc<doc::Graphic>(chart_graphic(**g->graphic->chart, theme, g->w, g->h));
}

[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params) {
  const auto type = TRY(chart_type(params));
  const json::Value* data = p::get(params, "data");
  // A type alone gives sample data and data alone gives a column chart. Other parameters don't
  // count: {"title": "Sales"} still asks for the picker.
  if (!type && !data) {
    // Nothing to build yet: a user interface shows the type picker. The
    // document stays as it was, so no undo step is left behind.
    session.request_ui(json::Value::object({{"open", json::Value("insertChart")}}));
    session.unchanged = true;
    return sel_result(session);
  }
  doc::ChartSpec spec = doc::ChartSpec::sample(type.value_or(doc::ChartType::Column));
  if (data) {
    const json::Value* categories = data->is_object() ? data->get("categories") : nullptr;
    const json::Value* series = data->is_object() ? data->get("series") : nullptr;
    // Both sample lists go, so given series never appear under sample categories.
    spec.categories.clear();
    spec.series.clear();
    if (categories) spec.categories = TRY(categories_of(*categories));
    if (series) spec.series = TRY(series_list(*series));
    // Data that is no object also ends here, since it leaves both pointers null.
    if (spec.series.empty()) {
      return std::unexpected(bad(fmt::format("`data.series` needs at least one series: {}", DATA_SHAPE)));
    }
  }
  // A title or legend that isn't given keeps the sample's own; data labels are set to off instead.
  if (auto title = p::str(params, "title")) spec.title = std::string(*title);
  if (auto legend = p::str(params, "legend")) spec.legend = TRY(legend_of(*legend, "legend"));
  spec.data_labels = p::boolean(params, "dataLabels").value_or(false);

  // A width of 1000 with 468 of text room gives 468. The height isn't scaled along with it.
  const float w = std::min(std::clamp(p::f32(params, "width").value_or(DEFAULT_W), MIN_SIDE, MAX_SIDE),
                           text_width(session.doc));
  const float h = std::clamp(p::f32(params, "height").value_or(DEFAULT_H), MIN_SIDE, MAX_SIDE);
  doc::Graphic graphic = chart_graphic(std::move(spec), session.doc.settings.theme_colors, w, h);
  json::Value result = json::Value::object(
      {{"chart", json::to_value(**graphic.chart)}, {"width", json::Value(w)}, {"height", json::Value(h)}});
  TRY(smart_art::insert_graphic(session, std::move(graphic), w, h));
  return result;
}

}  // namespace brivel::engine::cmd::chart
