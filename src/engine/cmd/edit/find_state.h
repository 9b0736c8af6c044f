#pragma once
// FindState: the Find what and Replace with texts, the search options and
// the last list of matches, kept by the session between find commands.

#include "doc/core/position.h"
#include "engine/cmd/find_pattern/find_pattern.h"

#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::edit {

struct FindState {
  std::string text;
  std::string with;
  /// The matches of the last searching find command, in document order.
  std::vector<std::pair<doc::Pos, doc::Pos>> hits;
  /// The list before `hits`, whose storage the next search fills.
  std::vector<std::pair<doc::Pos, doc::Pos>> spare;
  find_pattern::Options options;
  /// The front end is to highlight every match ("edit.advancedFind").
  bool highlight = false;
};

}  // namespace brivel::engine::cmd::edit
