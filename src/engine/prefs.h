#pragma once
// Prefs: the user's options, set by the options, AutoCorrect and
// track-changes options commands and kept across documents.

#include <string>
#include <utility>
#include <vector>

namespace brivel::engine {

/// Which formatting marks are shown.
struct FormattingMarks {
  bool tabs = false;
  bool spaces = false;
  bool paragraphs = false;
  bool hidden = false;

  friend bool operator==(const FormattingMarks&, const FormattingMarks&) = default;
};

/// How tracked changes are shown and whether formatting is tracked. The
/// colours are "byAuthor", "auto" or "RRGGBB".
struct TrackingOptions {
  bool comments = true;
  bool ink = true;
  bool insertions_deletions = true;
  bool formatting = true;
  std::string balloons = "commentsAndFormatting";
  std::string insert_mark = "underline";
  std::string insert_color = "byAuthor";
  std::string delete_mark = "strikethrough";
  std::string delete_color = "byAuthor";
  std::string changed_lines = "outside";
  std::string changed_lines_color = "auto";
  bool track_formatting = true;

  friend bool operator==(const TrackingOptions&, const TrackingOptions&) = default;
};

/// The AutoCorrect settings: thirteen switches, and the user's changes to
/// the built-in replacement entries and to the abbreviations after which
/// no sentence starts (tools/autocorrect_options.h holds the built-in
/// lists and the lookups that lay these over them).
struct AutoCorrectOptions {
  bool enabled = true;
  bool replace_text = true;
  bool cap_sentences = true;
  bool cap_cells = true;
  bool cap_days = true;
  bool smart_quotes = true;
  bool fractions = true;
  bool ordinals = true;
  bool dashes = true;
  bool links = true;
  bool bullets = true;
  bool numbering = true;
  bool border_lines = true;
  /// The user's replacement entries (typed text, replacement) in the order
  /// added; an entry added again moves to the end.
  std::vector<std::pair<std::string, std::string>> user_entries;
  /// Built-in entries the user deleted, by typed text.
  std::vector<std::string> deleted_entries;
  /// Abbreviations the user added, lower-cased.
  std::vector<std::string> user_exceptions;
  /// Built-in abbreviations the user deleted, lower-cased.
  std::vector<std::string> deleted_exceptions;

  friend bool operator==(const AutoCorrectOptions&, const AutoCorrectOptions&) = default;
};

struct Prefs {
  bool typing_replaces_selection = true;
  bool insert_key_overtype = false;
  bool overtype = false;
  bool mark_grammar = true;
  bool ignore_uppercase = true;
  bool ignore_numbers = true;
  bool ignore_internet = true;
  TrackingOptions tracking;
  bool print_markup = false;
  /// Units of the options command.
  std::string units = "inches";
  FormattingMarks marks;
  AutoCorrectOptions autocorrect;
  /// Word count takes in notes and text boxes.
  bool include_text_boxes = true;

  friend bool operator==(const Prefs&, const Prefs&) = default;
};

}  // namespace brivel::engine
