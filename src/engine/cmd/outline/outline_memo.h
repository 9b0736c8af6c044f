#pragma once
// OutlineMemo: the outline level and text hash of the body's top-level
// blocks, remembered per block so that a command and the outline upkeep
// after it pay only for the blocks that changed.
//
// Blocks are shared copy-on-write values (Arc), so a block's identity names
// its content for as long as someone holds it. The memo holds every block
// it describes: a change to such a block always copies it first, and the
// copy is a new identity. A level also depends on the paragraph styles; the
// memo compares what of the style sheet a level reads (ids, parents, kinds,
// outline levels, the default outline level) on every call and forgets its
// levels when that changed. Blocks that only the memo still holds are
// released once the memo has grown well past the body's size.
//
// The levels of the whole body are kept per chunk of the body's block
// list: a chunk that was checked and not changed since carries a stamp
// naming its content, so a chunk seen before under the same stamp and
// style sheet gives its levels back without a look at its blocks, and an
// answer for an unchanged body costs one comparison per chunk.

#include "doc/document/document.h"
#include "base/arc.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brivel::engine::cmd::outline {

class OutlineMemo {
 public:
  OutlineMemo();
  OutlineMemo(OutlineMemo&&) noexcept;
  OutlineMemo& operator=(OutlineMemo&&) noexcept;
  ~OutlineMemo();

  /// The outline level of body block i (1 to 9 a heading, 10 body text and
  /// tables); 10 past the end.
  uint8_t level(const doc::Document& document, size_t i);
  /// The text hash of body block i; none for a table or past the end.
  std::optional<uint64_t> hash(const doc::Document& document, size_t i);
  /// Every body block's level in order; valid until the next call.
  const std::vector<uint8_t>& levels(const doc::Document& document);

 private:
  struct Entry {
    Arc<doc::Block> block;
    uint64_t hash = 0;
    // The sheet generation `level` was made under; 0 for none yet.
    uint64_t level_generation = 0;
    uint8_t level = 0;
    bool is_para = false;
  };
  // What of a style a level depends on.
  struct StyleKey {
    std::string id;
    std::optional<std::string> based_on;
    uint8_t kind = 0;
    std::optional<uint8_t> outline_level;

    friend bool operator==(const StyleKey&, const StyleKey&) = default;
  };

  void check_sheet(const doc::StyleSheet& styles);
  Entry& entry(const Arc<doc::Block>& block);
  uint8_t level_of(Entry& entry, const doc::StyleSheet& styles);
  uint8_t style_level(const doc::StyleSheet& styles, const std::string* style);
  void trim(size_t body_size);

  std::unordered_map<const doc::Block*, Entry> m_entries;
  std::vector<StyleKey> m_sheet;
  std::optional<uint8_t> m_default_level;
  uint64_t m_generation = 1;
  std::unordered_map<std::string, uint8_t> m_style_levels;
  // One chunk of the last levels() answer: its stamp (0 for a chunk that
  // had changed, never looked up by stamp), its levels and its blocks. The
  // blocks are compared when the chunk at the same place has no known
  // stamp; every block named is held by an entry, unless trim has run
  // since (then `blocks` of older records are not trusted).
  struct ChunkData {
    std::vector<uint8_t> levels;
    std::vector<const doc::Block*> blocks;
  };
  struct ChunkLevels {
    uint64_t stamp = 0;
    size_t start = 0;
    std::shared_ptr<const ChunkData> data;
  };
  // The last levels() answer, chunk by chunk of the body it was made of,
  // and whole.
  std::vector<ChunkLevels> m_chunk_levels;
  std::vector<uint8_t> m_levels;
  // Whether the blocks named in m_chunk_levels are still held by entries.
  bool m_blocks_held = false;
  uint64_t m_levels_generation = 0;
};

}  // namespace brivel::engine::cmd::outline
