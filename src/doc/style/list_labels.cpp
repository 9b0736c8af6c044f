#include "doc/style/list_labels.h"

#include <algorithm>
#include <limits>

namespace brivel::doc {

namespace {

constexpr uint8_t DEEPEST = 8;
constexpr uint32_t MAX_COUNT = std::numeric_limits<uint32_t>::max();

// The num's level as it takes effect: its own override first, then the
// abstract list's level.
const Level* effective_level(const Num& num, const AbstractNum& list, size_t level) {
  for (const auto& [k, override_level] : num.level_overrides) {
    if (k == level) return &override_level;
  }
  return level < list.levels.size() ? &list.levels[level] : nullptr;
}

// The start override of level k that the num has not applied yet (the
// last pair for the level wins), if any.
std::optional<uint32_t> waiting_override(const Num& num, uint16_t applied, size_t k) {
  if (k > DEEPEST || (applied & (1u << k))) return std::nullopt;
  std::optional<uint32_t> out;
  for (const auto& [level, start] : num.start_overrides)
    if (level == k) out = start;
  return out;
}

// Entries a chunk holds before it is split in two.
constexpr size_t CHUNK_SPLIT = 128;

}  // namespace

template <typename V>
V& Counters::Chunked<V>::slot(uint32_t key) {
  if (m_chunks.empty()) m_chunks.push_back(std::make_shared<Entries>());
  // The first chunk whose last key is not below `key`, else the last one.
  auto chunk = std::lower_bound(m_chunks.begin(), m_chunks.end(), key, [](const auto& c, uint32_t k) {
    return !c->empty() && c->back().first < k;
  });
  if (chunk == m_chunks.end()) --chunk;
  // Shared with a copy: this one changes its own.
  if (chunk->use_count() > 1) *chunk = std::make_shared<Entries>(**chunk);
  Entries& entries = **chunk;
  auto at =
      std::lower_bound(entries.begin(), entries.end(), key, [](const auto& e, uint32_t k) { return e.first < k; });
  if (at != entries.end() && at->first == key) return at->second;
  at = entries.insert(at, {key, V{}});
  if (entries.size() <= CHUNK_SPLIT) return at->second;
  // Split in two: the upper half goes to a chunk of its own.
  const size_t half = entries.size() / 2;
  auto upper = std::make_shared<Entries>(entries.begin() + static_cast<std::ptrdiff_t>(half), entries.end());
  entries.resize(half);
  const bool below = key < upper->front().first;
  const auto next = m_chunks.insert(chunk + 1, std::move(upper));
  Entries& holder = below ? **(next - 1) : **next;
  auto found =
      std::lower_bound(holder.begin(), holder.end(), key, [](const auto& e, uint32_t k) { return e.first < k; });
  return found->second;
}

template <typename V>
bool Counters::Chunked<V>::same(const Chunked& other) const {
  if (m_chunks == other.m_chunks) return true;
  // Walk both in order, chunk boundaries aside.
  size_t a_chunk = 0, a_at = 0, b_chunk = 0, b_at = 0;
  const auto settle = [](const std::vector<std::shared_ptr<Entries>>& chunks, size_t& c, size_t& at) {
    while (c < chunks.size() && at >= chunks[c]->size()) {
      ++c;
      at = 0;
    }
  };
  for (;;) {
    settle(m_chunks, a_chunk, a_at);
    settle(other.m_chunks, b_chunk, b_at);
    const bool a_end = a_chunk == m_chunks.size();
    const bool b_end = b_chunk == other.m_chunks.size();
    if (a_end || b_end) return a_end && b_end;
    if ((*m_chunks[a_chunk])[a_at] != (*other.m_chunks[b_chunk])[b_at]) return false;
    ++a_at;
    ++b_at;
  }
}

template class Counters::Chunked<Counters::ListCounters>;
template class Counters::Chunked<uint16_t>;

bool operator==(const Counters& a, const Counters& b) {
  return a.m_by_abstract.same(b.m_by_abstract) && a.m_started.same(b.m_started);
}

std::optional<ListLabel> Counters::next_label(const Numbering& numbering, uint32_t num_id, uint8_t level) {
  const Num* num = numbering.num(num_id);
  if (!num) return std::nullopt;
  return next_label_of(num, numbering.abstract_of(num_id), level);
}

std::optional<ListLabel> Counters::next_label(const NumIndex& numbering, uint32_t num_id, uint8_t level) {
  return next_label_of(numbering.num(num_id), numbering.abstract_of(num_id), level);
}

std::optional<ListLabel> Counters::next_label_of(const Num* num, const AbstractNum* list, uint8_t level) {
  if (!num || !list) return std::nullopt;
  const size_t lvl = std::min(level, DEEPEST);
  const Level* current = effective_level(*num, *list, lvl);
  if (!current) return std::nullopt;
  const bool unnumbered = current->format == NumFormat::None;

  ListCounters& counters = m_by_abstract.slot(list->id);
  // Start overrides apply once each, the first time the num is numbered at
  // their level or above it; a later pair for the same level wins. An
  // override s makes s the level's next number. A num first met as a
  // sublist (as converters write every nested list: a num of its own on
  // the outer list's abstract list, overriding every level) therefore does
  // not restart the list it is nested in.
  uint16_t& applied = m_started.slot(num->id);
  uint16_t now = 0;
  for (const auto& [k, start] : num->start_overrides) {
    if (k > DEEPEST || k < lvl || (applied & (1u << k))) continue;
    counters[k] = start >= 2 ? Counter{start - 1, Counter::State::Given} : Counter{start, Counter::State::Pending};
    now = static_cast<uint16_t>(now | (1u << k));
  }
  // Levels from here down count as applied even without an override, so a
  // later pair never restarts a level that has been numbered since.
  for (size_t k = lvl; k < LEVELS; ++k) now = static_cast<uint16_t>(now | (1u << k));
  applied = static_cast<uint16_t>(applied | now);

  // A level numbered "none" keeps its own counter where it is, but its item
  // still restarts the levels below it, as any item does.
  Counter& here = counters[lvl];
  if (!unnumbered) {
    switch (here.state) {
      case Counter::State::Fresh: here.value = current->start; break;
      case Counter::State::Pending: break;
      case Counter::State::Given:
        if (here.value != MAX_COUNT) ++here.value;  // saturates
        break;
    }
    here.state = Counter::State::Given;
  }

  for (size_t d = lvl + 1; d < LEVELS; ++d) {
    const Level* deeper = effective_level(*num, *list, d);
    if (!deeper || (deeper->restart && (!deeper->restart_after || lvl < *deeper->restart_after)))
      counters[d] = Counter{};
  }

  ListLabel label{{}, *current, 0};
  for (size_t k = 0; k < LEVELS; ++k) {
    const Level* referenced = effective_level(*num, *list, k);
    const Counter& counter = counters[k];
    if (const auto waiting = waiting_override(*num, applied, k))
      label.shown[k] = *waiting;  // this num's own start for the level, not yet applied
    else if (counter.state == Counter::State::Fresh)
      label.shown[k] = referenced ? referenced->start : 1;
    else
      label.shown[k] = counter.value;
  }
  if (current->format == NumFormat::Bullet) {
    label.text = current->text;
    return label;
  }

  if (!unnumbered) label.number = here.value;
  const std::string& text = current->text;
  std::string& out = label.text;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%' || i + 1 == text.size() || text[i + 1] < '0' || text[i + 1] > '9') {
      // A "%" not followed by a digit is copied, and the next character is
      // looked at in its own right.
      out += c;
      continue;
    }
    const int digit = text[i + 1] - '0';
    ++i;
    const size_t k = digit == 0 ? 0 : static_cast<size_t>(digit - 1);
    const Level* referenced = effective_level(*num, *list, k);
    const uint32_t value = label.shown[k];
    NumFormat f = referenced ? referenced->format : NumFormat::Decimal;
    if (current->legal && f != NumFormat::DecimalZero) f = NumFormat::Decimal;
    append_format(out, f, value);
  }
  // An unnumbered level shows its text's literal part; with none there is
  // no label at all.
  if (unnumbered && out.empty()) return std::nullopt;
  return label;
}

}  // namespace brivel::doc
