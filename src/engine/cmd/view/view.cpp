/*
 * Changes how the document is shown by writing to session.view, and answers with the new setting
 * as JSON. The table at the end ties command names to handlers; the on/off commands and the view
 * modes are template instances, so one function body serves many rows. The zoom commands, whether
 * they give a percentage, a step or a fit, end in zoom_to, which checks the value and keeps zoom,
 * fit and multi_page in agreement. The view modes and marks call relayout after their fields are
 * written. Requests for a window or dialog go through request_ui and change no view field here.
 */
#include "engine/cmd/view/view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"

namespace brivel::engine::cmd::view {
namespace {

// A switch: a boolean "value" sets it, anything else inverts it.
template <bool ViewState::*member>
[[nodiscard]] CmdResult<json::Value> toggle(Session& session, const json::Value& params) {
  // A reference into the session, so the assignment below changes the view state itself and not a
  // copy.
  bool& setting = session.view.*member;
  const std::optional<bool> value = p::boolean(params, "value");
  setting = value ? *value : !setting;
  // The answer carries the resulting state, which a caller that sent no "value" could not
  // otherwise know.
  return json::Value::object({{"value", json::Value(setting)}});
}

// Shown formatting marks include hidden text, so the pages change.
[[nodiscard]] CmdResult<json::Value> marks(Session& session, const json::Value& params) {
  // The flag is written first, so that the layout made after relayout sees the new value. toggle
  // has no failing path, so the relayout needs no check of its result.
  auto result = toggle<&ViewState::marks>(session, params);
  session.relayout();
  return result;
}

// Both fields are needed: print layout and read mode share ViewMode::Print, and only readMode
// tells them apart.
json::Value mode_result(const ViewState& view) {
  return json::Value::object(
      {{"mode", json::Value(view_mode_name(view.mode))}, {"readMode", json::Value(view.read_mode)}});
}

// A view mode; parameters are ignored. Read mode is print layout read
// only, and choosing it twice keeps it.
template <ViewMode mode, bool read>
[[nodiscard]] CmdResult<json::Value> set_mode(Session& session, const json::Value&) {
  // The two fields are written together, so choosing another view from read mode also ends read
  // mode.
  session.view.mode = mode;
  session.view.read_mode = read;
  session.relayout();
  return mode_result(session.view);
}

// An empty fit means the plain percentage in zoom is in force. With a fit mode set, zoom still
// holds the last factor stored.
json::Value zoom_result(const ViewState& view) {
  return json::Value::object({{"fit", json::Value(view.fit)}, {"zoom", json::Value(view.zoom)}});
}

// The names zoom_to accepts, matched exactly, including case. The names used by the zoom_fit
// commands must be in this list, or those commands would answer with an error.
constexpr std::array<std::string_view, 4> FIT_MODES = {"pageWidth", "textWidth", "onePage", "multiplePages"};

// view.zoom with the given "value" (nullptr when there is none).
[[nodiscard]] CmdResult<json::Value> zoom_to(Session& session, const json::Value* value) {
  ViewState& view = session.view;
  // Without a value the host is asked to open its zoom dialog; the zoom stays as it is and is
  // returned unchanged.
  if (!value) {
    session.request_ui(json::Value::object({{"open", json::Value("zoom")}}));
    return zoom_result(view);
  }
  if (const std::optional<double> number = value->is_number() ? value->as_f64() : std::nullopt) {
    // The percentage is checked as the single-precision number it becomes.
    const float percent = static_cast<float>(*number);
    // Written as a negated range so that a NaN fails too. Both ends are allowed, and 500.00001
    // also passes, because it becomes 500 in single precision.
    if (!(percent >= 10.0f && percent <= 500.0f)) {
      return std::unexpected(CmdError::bad_params("zoom must be 10\u2013500%"));
    }
    // The zoom is held as a factor, so 150 becomes 1.5. Clearing fit and multi_page lets the
    // percentage replace an earlier fit mode.
    view.zoom = percent / 100.0f;
    view.fit.clear();
    view.multi_page = false;
    return zoom_result(view);
  }
  const std::string* fit = value->as_string();
  // Values that are neither numbers nor strings end here as well, since as_string gives them no
  // string.
  if (!fit || std::find(FIT_MODES.begin(), FIT_MODES.end(), *fit) == FIT_MODES.end()) {
    return std::unexpected(CmdError::bad_params("zoom percent or fit mode"));
  }
  view.fit = *fit;
  // Set from the comparison both ways, so moving from "multiplePages" to another fit turns
  // multi_page off again.
  view.multi_page = *fit == "multiplePages";
  return zoom_result(view);
}

[[nodiscard]] CmdResult<json::Value> zoom(Session& session, const json::Value& params) {
  return zoom_to(session, p::get(params, "value"));
}

[[nodiscard]] CmdResult<json::Value> zoom100(Session& session, const json::Value&) {
  // Passing the number through zoom_to makes 100% drop the fit mode as a typed percentage would.
  const json::Value value(100);
  return zoom_to(session, &value);
}

template <const char* fit>
[[nodiscard]] CmdResult<json::Value> zoom_fit(Session& session, const json::Value&) {
  const json::Value value(fit);
  return zoom_to(session, &value);
}

// A string literal cannot be a template argument, so zoom_fit takes these named arrays, which have
// static storage.
constexpr char ONE_PAGE[] = "onePage";
constexpr char MULTIPLE_PAGES[] = "multiplePages";
constexpr char PAGE_WIDTH[] = "pageWidth";

// A step of 10 percentage points on the grid of tens, within 10 % to 500 %,
// worked in single precision as the zoom is held.
[[nodiscard]] CmdResult<json::Value> zoom_step(Session& session, bool in) {
  // Brings an in-between zoom onto the grid before stepping: 1.14 becomes 1.1, so zooming in gives
  // 1.2 and zooming out 1.0.
  const float grid = std::round(session.view.zoom * 10.0f) / 10.0f;
  // At the ends the step has no effect: 5.0 stays 5.0 and 0.1 stays 0.1.
  const float factor = in ? std::min(grid + 0.1f, 5.0f) : std::max(grid - 0.1f, 0.1f);
  // Back to a percentage, the unit zoom_to checks. The smallest factor gives 10 and the largest
  // 500, both within its range.
  const json::Value value(factor * 100.0f);
  return zoom_to(session, &value);
}

[[nodiscard]] CmdResult<json::Value> zoom_in(Session& session, const json::Value&) { return zoom_step(session, true); }
[[nodiscard]] CmdResult<json::Value> zoom_out(Session& session, const json::Value&) {
  return zoom_step(session, false);
}

[[nodiscard]] CmdResult<json::Value> new_window(Session& session, const json::Value&) {
  session.request_ui(json::Value::object({{"open", json::Value("newWindow")}}));
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> split(Session& session, const json::Value&) {
  // The request says "toggle" because no split state is kept here; the handler cannot know whether
  // the window is split already.
  session.request_ui(json::Value::object({{"toggle", json::Value("split")}}));
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> state(Session& session, const json::Value&) { return session.view.to_value(); }

constexpr std::string_view NONE = "{}";
constexpr std::string_view VALUE = R"~({"value"?: bool})~";
constexpr std::string_view VIEWS = "View › Views";
constexpr std::string_view SHOW = "View › Show";
constexpr std::string_view ZOOM = "View › Zoom";
constexpr std::string_view WINDOW = "View › Window";

// Each template instance named here is a separate function, which is how a row picks its field or
// mode without parameters. The array size is fixed, so it must be raised together with a new row.
const std::array<CommandSpec, 27> SPECS = {{
    {"view.marks", "Show/Hide ¶", "Home › Paragraph", "Mod+Shift+8 / Mod+8", VALUE, always, marks, false},
    {"view.printLayout", "Print Layout", VIEWS, "Mod+Alt+P", NONE, always, set_mode<ViewMode::Print, false>, false},
    {"view.webLayout", "Web Layout", VIEWS, "", NONE, always, set_mode<ViewMode::Web, false>, false},
    {"view.draft", "Draft", VIEWS, "Mod+Alt+N", NONE, always, set_mode<ViewMode::Draft, false>, false},
    {"view.outline", "Outline", VIEWS, "Mod+Alt+O", NONE, always, set_mode<ViewMode::Outline, false>, false},
    {"view.readMode", "Read Mode", VIEWS, "", NONE, always, set_mode<ViewMode::Print, true>, false},
    {"view.hideWhiteSpace", "Hide White Space", SHOW, "", VALUE, always, toggle<&ViewState::hide_white_space>, false},
    {"view.focus", "Focus", "View › Immersive", "", VALUE, always, toggle<&ViewState::focus_mode>, false},
    {"view.ruler", "Ruler", SHOW, "", VALUE, always, toggle<&ViewState::ruler>, false},
    {"view.gridlines", "Gridlines", SHOW, "", VALUE, always, toggle<&ViewState::gridlines>, false},
    {"table.viewGridlines", "View Gridlines", "Table Layout › Table", "", VALUE, always,
     toggle<&ViewState::table_gridlines>, false},
    {"view.navigationPane", "Navigation Pane", SHOW, "", VALUE, always, toggle<&ViewState::nav_pane>, false},
    {"view.zoom", "Zoom", ZOOM, "", R"~({"value": percent (10-500) | "pageWidth" | "onePage" | "multiplePages"})~",
     always, zoom, false},
    {"view.zoom100", "100%", ZOOM, "", NONE, always, zoom100, false},
    {"view.zoomIn", "Zoom In", ZOOM, "", NONE, always, zoom_in, false},
    {"view.zoomOut", "Zoom Out", ZOOM, "", NONE, always, zoom_out, false},
    {"view.onePage", "One Page", ZOOM, "", NONE, always, zoom_fit<ONE_PAGE>, false},
    {"view.multiplePages", "Multiple Pages", ZOOM, "", NONE, always, zoom_fit<MULTIPLE_PAGES>, false},
    {"view.pageWidth", "Page Width", ZOOM, "", NONE, always, zoom_fit<PAGE_WIDTH>, false},
    {"view.darkMode", "Switch Modes", "View › Dark Mode", "", VALUE, always, toggle<&ViewState::dark_mode>, false},
    {"view.stylesPane", "Styles Pane", "Home › Styles", "", VALUE, always, toggle<&ViewState::styles_pane>, false},
    {"view.commentsPane", "Comments Pane", "Review › Comments", "", VALUE, always, toggle<&ViewState::comments_pane>,
     false},
    {"view.accessibilityPane", "Accessibility Pane", "Review › Accessibility", "", VALUE, always,
     toggle<&ViewState::accessibility_pane>, false},
    {"view.altTextPane", "Alt Text Pane", "Review › Accessibility", "", VALUE, always,
     toggle<&ViewState::alt_text_pane>, false},
    {"view.newWindow", "New Window", WINDOW, "", NONE, always, new_window, false},
    {"view.split", "Split", WINDOW, "Mod+Alt+S", NONE, always, split, false},
    {"view.state", "View State", "View", "", NONE, always, state, false},
}};

}  // namespace

// The span points into the static table and owns nothing.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::view
