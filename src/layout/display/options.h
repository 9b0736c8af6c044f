#pragma once
// Display options: the view settings every step of display-list building
// reads (formatting marks, markup and how revisions are marked, change
// bars, dimming, equation placeholders, ink), as one plain value.

#include "doc/props/color.h"
#include "json/value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brivel::doc {
struct Revision;
}

namespace brivel::layout::display {

enum class InsertMark : uint8_t { Underline, DoubleUnderline, Bold, Italic, Strikethrough, ColorOnly, None };
enum class DeleteMark : uint8_t { Strikethrough, DoubleStrikethrough, Hidden, Caret, Hash, Underline, ColorOnly };
enum class ChangeBar : uint8_t { Outside, Left, Right, None };
enum class BalloonMode : uint8_t { Revisions, Inline, CommentsAndFormatting };

/// The name of a value; any value above 5 is "none".
std::string_view name(InsertMark v);
/// Any value above 5 is "colorOnly".
std::string_view name(DeleteMark v);
/// Values 0 to 3; others give "none".
std::string_view name(ChangeBar v);
/// 0 "revisions", 1 "inline", any other "commentsAndFormatting".
std::string_view name(BalloonMode v);

/// The value whose name is exactly `text` (case matters, nothing trimmed).
std::optional<InsertMark> parse_insert_mark(std::string_view text);
std::optional<DeleteMark> parse_delete_mark(std::string_view text);
std::optional<ChangeBar> parse_change_bar(std::string_view text);
std::optional<BalloonMode> parse_balloon_mode(std::string_view text);

/// Which formatting marks are shown.
struct FormattingMarks {
  bool tabs = false;
  bool spaces = false;
  bool paragraphs = false;
  bool hidden = false;
  /// {"tabs", "spaces", "paragraphs", "hidden"}, all four booleans.
  json::Value to_json() const;
  friend bool operator==(const FormattingMarks&, const FormattingMarks&) = default;
};

/// Which markup is shown and how.
struct MarkupOptions {
  bool comments = true;
  bool ink = true;
  bool insertions_deletions = true;
  bool formatting = true;
  /// Absent: the author's colour.
  std::optional<doc::Rgb> insert_color;
  std::optional<doc::Rgb> delete_color;
  /// Absent: the automatic grey.
  std::optional<doc::Rgb> changed_lines_color;
  bool track_formatting = true;
  BalloonMode balloons = BalloonMode::CommentsAndFormatting;
  ChangeBar changed_lines = ChangeBar::Outside;
  InsertMark insert_mark = InsertMark::Underline;
  DeleteMark delete_mark = DeleteMark::Strikethrough;
  friend bool operator==(const MarkupOptions&, const MarkupOptions&) = default;
};

struct DisplayOptions {
  /// Every formatting mark counts as on, whatever `marks` holds.
  bool all_marks = false;
  FormattingMarks marks;
  /// Header and footer items at opacity 0.45.
  bool dim_headers = false;
  /// Body items at opacity 0.45.
  bool dim_body = false;
  /// Off hides every revision mark, change bar and comment marker.
  bool markup = false;
  /// Draw equation placeholder boxes.
  bool placeholders = false;
  /// Ink drawings are not drawn.
  bool hide_ink = false;
  MarkupOptions review;

  /// The options of raster output: headers dimmed, markup on.
  static DisplayOptions raster();
  /// The options of PDF output: all off but `markup`.
  static DisplayOptions pdf(bool markup);

  /// The marks in effect (all four with `all_marks`).
  FormattingMarks marks_in_effect() const;
  bool any_mark() const;
  friend bool operator==(const DisplayOptions&, const DisplayOptions&) = default;
};

/// The position of `author` among the distinct authors of the revisions in
/// order of first appearance; 0 for an author found in none.
uint32_t author_index(std::span<const doc::Revision> revisions, std::string_view author);

}  // namespace brivel::layout::display
