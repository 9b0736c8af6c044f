#include "engine/cmd/outline/outline_memo.h"

#include "base/siphash.h"
#include "doc/block/block.h"
#include "doc/style/resolved.h"
#include "layout/outline/outline.h"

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
      e.hash = text_hash(para->text);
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
    if (const std::optional<uint8_t> own = para->props.outline_level) {
      if (*own < 9) level = static_cast<uint8_t>(*own + 1);
    } else {
      level = style_level(styles, para->props.style ? &*para->props.style : nullptr);
    }
  }
  e.level = level;
  e.level_generation = m_generation;
  return level;
}

uint8_t OutlineMemo::level(const doc::Document& document, size_t i) {
  if (i >= document.body.size()) return layout::outline::BODY_LEVEL;
  check_sheet(document.styles);
  trim(document.body.size());
  return level_of(entry(document.body[i]), document.styles);
}

std::optional<uint64_t> OutlineMemo::hash(const doc::Document& document, size_t i) {
  if (i >= document.body.size()) return std::nullopt;
  trim(document.body.size());
  const Entry& e = entry(document.body[i]);
  if (!e.is_para) return std::nullopt;
  return e.hash;
}

const std::vector<uint8_t>& OutlineMemo::levels(const doc::Document& document) {
  check_sheet(document.styles);
  trim(document.body.size());
  const doc::BlockList& body = document.body;
  const size_t n = body.size();
  const bool same_sheet = m_levels_generation == m_generation;
  m_order.resize(n, nullptr);
  m_levels.resize(n, 0);
  size_t i = 0;
  for (const Arc<doc::Block>& block : body) {
    // The same block at the same index under the same sheet: its level
    // stands. Every block named in m_order is held by an entry.
    if (!same_sheet || m_order[i] != block.get()) {
      m_order[i] = block.get();
      m_levels[i] = level_of(entry(block), document.styles);
    }
    ++i;
  }
  m_levels_generation = m_generation;
  return m_levels;
}

void OutlineMemo::trim(size_t body_size) {
  if (m_entries.size() <= 2 * body_size + 1024) return;
  // Blocks that nobody but the memo holds are gone from the document and
  // from every undo step.
  std::erase_if(m_entries, [](const auto& item) { return item.second.block.use_count() == 1; });
  m_order.clear();
  m_levels.clear();
}

}  // namespace brivel::engine::cmd::outline
