/*
 * Turns a session's view settings into one JSON object for output. The mode goes out as a
 * lowercase word rather than a number, and the draw and outline states convert themselves and are
 * nested under their own keys.
 */
#include "engine/view_state.h"

#include <array>

namespace brivel::engine {

std::string_view view_mode_name(ViewMode mode) {
  // Indexed by the enumerator's value, so the order must match ViewMode: Draft is 2 and gives
  // "draft". The index is not checked, so `mode` must be one of the four enumerators.
  static constexpr std::array<std::string_view, 4> NAMES = {"print", "web", "draft", "outline"};
  return NAMES[static_cast<size_t>(mode)];
}

json::Value ViewState::to_value() const {
  // A field added to ViewState must be added here by hand. The defaulted operator== picks it up by
  // itself, this list does not.
  return json::Value::object({
      {"zoom", json::Value(zoom)},
      {"mode", json::Value(view_mode_name(mode))},
      {"readMode", json::Value(read_mode)},
      {"focusMode", json::Value(focus_mode)},
      {"marks", json::Value(marks)},
      {"ruler", json::Value(ruler)},
      {"gridlines", json::Value(gridlines)},
      {"tableGridlines", json::Value(table_gridlines)},
      {"navPane", json::Value(nav_pane)},
      {"stylesPane", json::Value(styles_pane)},
      {"styleInspector", json::Value(style_inspector)},
      {"commentsPane", json::Value(comments_pane)},
      {"clipboardPane", json::Value(clipboard_pane)},
      {"smartArtPane", json::Value(smart_art_pane)},
      {"accessibilityPane", json::Value(accessibility_pane)},
      {"altTextPane", json::Value(alt_text_pane)},
      {"multiPage", json::Value(multi_page)},
      {"fit", json::Value(fit)},
      {"webWidth", json::Value(web_width)},
      {"darkMode", json::Value(dark_mode)},
      {"showMarkup", json::Value(show_markup)},
      {"trackChangesPane", json::Value(track_changes_pane)},
      {"proofing", json::Value(proofing)},
      {"hideInk", json::Value(hide_ink)},
      {"draw", draw.to_value()},
      {"fieldCodes", json::Value(field_codes)},
      {"hideWhiteSpace", json::Value(hide_white_space)},
      {"outline", outline.to_value()},
      {"designMode", json::Value(design_mode)},
  });
}

}  // namespace brivel::engine
