#pragma once
// MergeState: the mail-merge state a session keeps between commands: the
// merge kind, the recipient list and the previewed record. Replacing the
// document leaves it alone, so a list outlives the merge that used it.

#include <cstddef>
#include <string>
#include <vector>

namespace brivel::engine::cmd::mailings {

struct MergeState {
  /// "letters", "emails", "envelopes", "labels", "directory" or "normal";
  /// empty until chosen. Only "directory" changes what a merge does.
  std::string kind;
  /// The recipient list's field names, in column order.
  std::vector<std::string> fields;
  /// One list of cell texts per record, each as long as `fields`.
  std::vector<std::vector<std::string>> rows;
  /// The 0-based record the preview shows.
  size_t current = 0;
  /// Merge fields show the current record's values instead of their names.
  bool preview = false;
  /// The "Highlight Merge Fields" switch, kept for front ends.
  bool highlight = false;
};

}  // namespace brivel::engine::cmd::mailings
