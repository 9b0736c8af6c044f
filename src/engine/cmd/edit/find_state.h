#pragma once
// FindState: the Find what and Replace with texts, the search options and
// the last list of matches, kept by the session between find commands.

#include "doc/core/position.h"
#include "engine/cmd/find_pattern/find_pattern.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::doc {
class Paragraph;
}

namespace brivel::engine::cmd::edit {

/// What the search learnt of the checked chunks of the body (see
/// doc::BlockList::ChunkView), by chunk stamp: for each block its paragraph
/// (null for a table), that paragraph's text, whether its search text is
/// its whole text (no tracked deletion, runs covering the text) and whether
/// it ends a section. A stamp names the very same blocks wherever it
/// appears, so an entry holds while a chunk of that stamp is in the body;
/// each search keeps only the stamps it met. Knowing the text, a search of
/// an unchanged paragraph reads only its characters, not the paragraph.
struct SearchMemo {
  struct Para {
    const doc::Paragraph* para = nullptr;
    std::string_view text;
    bool whole = false;
    bool section = false;
  };
  struct Chunk {
    std::vector<Para> paras;
  };
  std::unordered_map<uint64_t, Chunk> chunks;
};

struct FindState {
  std::string text;
  std::string with;
  /// The matches of the last searching find command, in document order.
  std::vector<std::pair<doc::Pos, doc::Pos>> hits;
  /// The list before `hits`, whose storage the next search fills.
  std::vector<std::pair<doc::Pos, doc::Pos>> spare;
  find_pattern::Options options;
  SearchMemo memo;
  /// The front end is to highlight every match ("edit.advancedFind").
  bool highlight = false;
};

}  // namespace brivel::engine::cmd::edit
