#include "engine/cmd/outline/outline_memo.h"

#include "base/siphash.h"
#include "doc/block/block.h"
#include "doc/style/resolved.h"
#include "layout/outline/outline.h"

#include <algorithm>

namespace brivel::engine::cmd::outline {

OutlineMemo::OutlineMemo() = default;
OutlineMemo::OutlineMemo(OutlineMemo&&) noexcept = default;
OutlineMemo& OutlineMemo::operator=(OutlineMemo&&) noexcept = default;
OutlineMemo::~OutlineMemo() = default;

void OutlineMemo::check_sheet(const doc::StyleSheet& styles) {
  bool same = m_default_level == styles.default_para.outline_level && m_sheet.size() == styles.styles.size();
  for (size_t k = 0; same && k < m_sheet.size(); ++k) {
    const doc::Style& s = styles.styles[k];
    const StyleKey& key = m_sheet[k];
    same = key.id == s.id && key.based_on == s.based_on && key.kind == static_cast<uint8_t>(s.kind) &&
           key.outline_level == s.para.outline_level;
  }
  if (same) return;
  m_sheet.clear();
  m_sheet.reserve(styles.styles.size());
  for (const doc::Style& s : styles.styles) {
    m_sheet.push_back(StyleKey{s.id, s.based_on, static_cast<uint8_t>(s.kind), s.para.outline_level});
  }
  m_default_level = styles.default_para.outline_level;
  m_style_levels.clear();
  m_generation += 1;
}

OutlineMemo::Entry& OutlineMemo::entry(const Arc<doc::Block>& block) {
  auto [it, added] = m_entries.try_emplace(block.get());
  Entry& e = it->second;
  if (added) {
    e.block = block;
    if (const doc::Paragraph* para = block->para()) {
      e.is_para = true;
      e.hash = brivel::text_hash(para->text);
    }
  }
  return e;
}

uint8_t OutlineMemo::style_level(const doc::StyleSheet& styles, const std::string* style) {
  // An unset style resolves as "Normal", an empty id as no style at all:
  // the two keys must differ.
  const std::string key = style ? "=" + *style : std::string();
  auto it = m_style_levels.find(key);
  if (it != m_style_levels.end()) return it->second;
  doc::ParaProps props;
  if (style) props.style = *style;
  const std::optional<uint8_t> resolved = styles.resolve_para_in(props, nullptr).outline_level;
  const uint8_t level = resolved && *resolved < 9 ? static_cast<uint8_t>(*resolved + 1) : layout::outline::BODY_LEVEL;
  m_style_levels.emplace(key, level);
  return level;
}

uint8_t OutlineMemo::level_of(Entry& e, const doc::StyleSheet& styles) {
  if (e.level_generation == m_generation) return e.level;
  uint8_t level = layout::outline::BODY_LEVEL;
  if (const doc::Paragraph* para = e.block->para()) {
    // The paragraph's own outline level wins over its style's whole chain.
    if (const std::optional<uint8_t> own = para->props->outline_level) {
      if (*own < 9) level = static_cast<uint8_t>(*own + 1);
    } else {
      level = style_level(styles, para->props->style ? &*para->props->style : nullptr);
    }
  }
  e.level = level;
  e.level_generation = m_generation;
  return level;
}

uint8_t OutlineMemo::level(const doc::Document& document, size_t i) {
  if (i >= document.body.size()) return layout::outline::BODY_LEVEL;
  check_sheet(*document.styles);
  trim(document.body.size());
  return level_of(entry(document.body[i]), *document.styles);
}

std::optional<uint64_t> OutlineMemo::hash(const doc::Document& document, size_t i) {
  if (i >= document.body.size()) return std::nullopt;
  trim(document.body.size());
  const Entry& e = entry(document.body[i]);
  if (!e.is_para) return std::nullopt;
  return e.hash;
}

const std::vector<uint8_t>& OutlineMemo::levels(const doc::Document& document) {
  check_sheet(*document.styles);
  trim(document.body.size());
  const doc::BlockList& body = document.body;
  const size_t chunks = body.chunk_count();
  const bool same_sheet = m_levels_generation == m_generation;
  if (same_sheet && chunks == m_chunk_levels.size()) {
    bool same = true;
    for (size_t k = 0; k < chunks && same; ++k) {
      const doc::BlockList::ChunkView view = body.chunk(k);
      const ChunkLevels& record = m_chunk_levels[k];
      if (view.stamp != 0) {
        same = view.stamp == record.stamp;
        continue;
      }
      // A chunk changed since the last checkpoint: the same blocks in the
      // same place keep their levels.
      same = m_blocks_held && view.start == record.start && view.size == record.data->blocks.size() &&
             std::equal(view.blocks, view.blocks + view.size, record.data->blocks.begin(),
                        [](const Arc<doc::Block>& b, const doc::Block* named) { return b.get() == named; });
    }
    if (same) return m_levels;
  }
  // Chunks seen before keep their levels, wherever they stand now.
  std::unordered_map<uint64_t, size_t> seen;
  if (same_sheet) {
    seen.reserve(m_chunk_levels.size());
    for (size_t k = 0; k < m_chunk_levels.size(); ++k) {
      if (m_chunk_levels[k].stamp != 0) seen.emplace(m_chunk_levels[k].stamp, k);
    }
  }
  // Without a known stamp, a block where the last answer had the very
  // same block, at the same index, keeps its level.
  const bool same_blocks = same_sheet && m_blocks_held;
  std::vector<ChunkLevels> records;
  records.reserve(chunks);
  size_t old = 0;
  for (size_t k = 0; k < chunks; ++k) {
    const doc::BlockList::ChunkView view = body.chunk(k);
    const auto it = view.stamp != 0 ? seen.find(view.stamp) : seen.end();
    if (it != seen.end()) {
      records.push_back(ChunkLevels{view.stamp, view.start, m_chunk_levels[it->second].data});
      continue;
    }
    auto data = std::make_shared<ChunkData>();
    data->levels.reserve(view.size);
    data->blocks.reserve(view.size);
    for (size_t j = 0; j < view.size; ++j) {
      const size_t i = view.start + j;
      const Arc<doc::Block>& block = view.blocks[j];
      // The old chunk holding index i, if any.
      while (old < m_chunk_levels.size() &&
             m_chunk_levels[old].start + m_chunk_levels[old].data->levels.size() <= i) {
        ++old;
      }
      const ChunkLevels* before = same_blocks && old < m_chunk_levels.size() && m_chunk_levels[old].start <= i
                                      ? &m_chunk_levels[old]
                                      : nullptr;
      data->blocks.push_back(block.get());
      if (before && before->data->blocks[i - before->start] == block.get()) {
        data->levels.push_back(before->data->levels[i - before->start]);
      } else {
        data->levels.push_back(level_of(entry(block), *document.styles));
      }
    }
    records.push_back(ChunkLevels{view.stamp, view.start, std::move(data)});
  }
  m_levels.clear();
  m_levels.reserve(body.size());
  for (const ChunkLevels& r : records) m_levels.insert(m_levels.end(), r.data->levels.begin(), r.data->levels.end());
  m_chunk_levels = std::move(records);
  m_levels_generation = m_generation;
  // Every block named now is held by an entry: it was just looked up, or
  // it was named while held; and trim releases no block of a chunk still
  // alive, whatever its stamp.
  m_blocks_held = true;
  return m_levels;
}

void OutlineMemo::trim(size_t body_size) {
  if (m_entries.size() <= 2 * body_size + 1024) return;
  // Blocks that nobody but the memo holds are gone from the document and
  // from every undo step; the last answer may name some of them, so its
  // blocks are not compared again (its levels, kept by chunk stamps,
  // stay).
  std::erase_if(m_entries, [](const auto& item) { return item.second.block.use_count() == 1; });
  m_blocks_held = false;
}

}  // namespace brivel::engine::cmd::outline
