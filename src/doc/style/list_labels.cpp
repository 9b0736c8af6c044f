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

// The value of `key` in a flat map sorted by key, inserted when missing.
template <typename V>
V& slot(std::vector<std::pair<uint32_t, V>>& map, uint32_t key) {
  auto at = std::lower_bound(map.begin(), map.end(), key, [](const auto& e, uint32_t k) { return e.first < k; });
  if (at == map.end() || at->first != key) at = map.insert(at, {key, V{}});
  return at->second;
}

}  // namespace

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
  // A level without a label neither advances nor restarts deeper levels.
  if (!current || current->format == NumFormat::None) return std::nullopt;

  ListCounters& counters = slot(m_by_abstract, list->id);
  // Start overrides apply once each, the first time the num is numbered at
  // their level or above it; a later pair for the same level wins. An
  // override s makes s the level's next number. A num first met as a
  // sublist (as converters write every nested list: a num of its own on
  // the outer list's abstract list, overriding every level) therefore does
  // not restart the list it is nested in.
  uint16_t& applied = slot(m_started, num->id);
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

  Counter& here = counters[lvl];
  switch (here.state) {
    case Counter::State::Fresh: here.value = current->start; break;
    case Counter::State::Pending: break;
    case Counter::State::Given:
      if (here.value != MAX_COUNT) ++here.value;  // saturates
      break;
  }
  here.state = Counter::State::Given;

  for (size_t d = lvl + 1; d < LEVELS; ++d) {
    const Level* deeper = effective_level(*num, *list, d);
    if (!deeper || (deeper->restart && (!deeper->restart_after || lvl < *deeper->restart_after)))
      counters[d] = Counter{};
  }

  ListLabel label{{}, *current};
  if (current->format == NumFormat::Bullet) {
    label.text = current->text;
    return label;
  }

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
    const Counter& counter = counters[k];
    uint32_t value;
    if (const auto waiting = waiting_override(*num, applied, k))
      value = *waiting;  // this num's own start for the level, not yet applied
    else if (counter.state == Counter::State::Fresh)
      value = referenced ? referenced->start : 1;
    else
      value = counter.value;
    NumFormat f = referenced ? referenced->format : NumFormat::Decimal;
    if (current->legal && f != NumFormat::DecimalZero) f = NumFormat::Decimal;
    append_format(out, f, value);
  }
  return label;
}

}  // namespace brivel::doc
