#pragma once
// ViewState: a session's view settings (zoom, view mode, panes, marks, the
// Draw tab's tools, the Outline view). Not part of the document; written to
// JSON only, as the result of "view.state".

#include "engine/cmd/draw/draw_state.h"
#include "engine/cmd/outline/outline_state.h"
#include "json/value.h"

#include <cstdint>
#include <string>

namespace brivel::engine {

// FIXME: moves to the page layout, which owns it, when layout lands.
enum class ViewMode : uint8_t { Print, Web, Draft, Outline };

struct ViewState {
  /// A factor: 1.0 is 100 %.
  float zoom = 1.0f;
  ViewMode mode = ViewMode::Print;
  bool read_mode = false;
  bool focus_mode = false;
  /// Formatting marks shown.
  bool marks = false;
  bool ruler = true;
  bool gridlines = false;
  bool table_gridlines = true;
  bool nav_pane = false;
  bool styles_pane = false;
  bool style_inspector = false;
  bool comments_pane = false;
  bool clipboard_pane = false;
  bool smart_art_pane = false;
  bool accessibility_pane = false;
  bool alt_text_pane = false;
  bool multi_page = false;
  /// The zoom fit mode; empty for none.
  std::string fit;
  /// Page width of the web view, points.
  float web_width = 800.0f;
  bool dark_mode = false;
  bool show_markup = true;
  bool track_changes_pane = false;
  /// Proofing marks shown.
  bool proofing = true;
  bool hide_ink = false;
  cmd::draw::DrawState draw;
  bool field_codes = false;
  bool hide_white_space = false;
  cmd::outline::OutlineState outline;
  bool design_mode = false;

  /// An object with every key present (printed in ascending key order);
  /// "draw" and "outline" are nested objects.
  json::Value to_value() const;

  friend bool operator==(const ViewState&, const ViewState&) = default;
};

/// "print", "web", "draft" or "outline".
std::string_view view_mode_name(ViewMode mode);

}  // namespace brivel::engine
