/*
 * Simulates how a reader counts a list, so that a run of items can be cut where that count would
 * stop matching them. For each item, place asks fits whether the open list still gives its kind,
 * format and number; if not, it opens a new list, then fixes an unset level and moves the count
 * on. Items must come in document order, since each prediction rests on the ones before. The free
 * functions below settle what a label shows.
 */
#include "formats/model/list_plan.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <limits>

namespace brivel::formats::model {

namespace {

size_t level_of(const ListInfo& info) { return std::min<size_t>(info.level, 8); }

}  // namespace

uint32_t ListCount::next(uint8_t level, uint32_t start) const {
  const size_t l = std::min<size_t>(level, 8);
  if (m_next[l]) return *m_next[l];
  // With start 1, a level that a deeper item has passed gives 2 next; the largest start stays as
  // it is instead of wrapping to 0.
  return m_passed[l] && start != std::numeric_limits<uint32_t>::max() ? start + 1 : start;
}

void ListCount::take(uint8_t level, uint32_t number) {
  const size_t l = std::min<size_t>(level, 8);
  m_next[l] = number == std::numeric_limits<uint32_t>::max() ? number : number + 1;
  // A level above that no item has numbered yet counts as numbered at its
  // start: its next item shows the number after it.
  for (size_t above = 0; above < l; ++above) {
    if (!m_next[above]) m_passed[above] = true;
  }
  for (size_t deeper = l + 1; deeper < m_next.size(); ++deeper) {
    m_next[deeper].reset();
    m_passed[deeper] = false;
  }
}

void ListCount::restart(uint8_t level, uint32_t number) { m_next[std::min<size_t>(level, 8)] = number; }

bool ListPlan::fits(const ListInfo& info) const {
  if (!m_open) return false;
  const Level& level = m_levels[level_of(info)];
  // An unset level accepts the item, because place then defines the level from it.
  if (!level.set) return true;
  if (level.ordered != info.ordered) return false;
  if (!info.ordered) return true;
  // An item that states a format does not fit a level fixed without one, while an item without a
  // format fits either.
  if (info.format && level.format != info.format) return false;
  if (!info.number) return true;
  // After items 3 and 4 the count gives 5, so an item numbered 7 does not fit.
  return m_count.next(info.level, level.start) == *info.number;
}

bool ListPlan::place(const ListInfo& info) {
  const bool fresh = !fits(info);
  if (fresh) {
    // A list cut inside a run keeps the levels above the item counting on:
    // they start where the cut list would have gone on.
    Levels kept{};
    if (m_open) {
      for (size_t k = 0; k < level_of(info); ++k) {
        if (!m_levels[k].set) continue;
        kept[k] = m_levels[k];
        kept[k].start = m_count.next(static_cast<uint8_t>(k), m_levels[k].start);
      }
    }
    m_levels = kept;
    // Cleared only now, since the kept starts above are read from the old count.
    m_count = ListCount{};
    m_open = true;
  }
  const size_t l = level_of(info);
  Level& level = m_levels[l];
  if (!level.set) {
    level.set = true;
    level.ordered = info.ordered;
    level.format = info.ordered ? info.format : std::nullopt;
    level.start = info.ordered ? info.number.value_or(1) : 1;
  }
  // An item without a number takes the predicted one, so bullets also move the count and reset
  // deeper levels.
  m_count.take(info.level, info.number.value_or(m_count.next(info.level, level.start)));
  return fresh;
}

std::vector<LabelPiece> label_pieces(std::string_view text) {
  std::vector<LabelPiece> out;
  const auto copy = [&](std::string_view piece) {
    if (out.empty() || out.back().level) out.push_back(LabelPiece{});
    out.back().text += piece;
  };
  for (size_t k = 0; k < text.size(); ++k) {
    // Just one digit is read: "%10" becomes level 0 followed by the text "0", and a "%" at the end
    // is copied.
    if (text[k] == '%' && k + 1 < text.size() && text[k + 1] >= '0' && text[k + 1] <= '9') {
      const int digit = text[k + 1] - '0';
      out.push_back(LabelPiece{{}, static_cast<uint8_t>(digit == 0 ? 0 : digit - 1)});
      ++k;
      continue;
    }
    copy(text.substr(k, 1));
  }
  return out;
}

std::string bullet_glyph(const ListLevelDef* def, uint8_t level) {
  static constexpr std::array<std::string_view, 3> BULLETS = {"\u2022", "\u25E6", "\u25AA"};
  if (def && !def->text.empty()) {
    const unicode::Decoded first = unicode::decode_utf8(def->text, 0);
    // The first character must span the whole text, so two code points already fall back to the
    // default bullet.
    const bool one = first.len == def->text.size();
    const bool private_use = first.cp >= 0xE000 && first.cp <= 0xF8FF;
    if (one && first.cp >= 0x20 && !private_use && first.cp != 0xFFFD) return def->text;
  }
  return std::string(BULLETS[level % 3]);
}

doc::NumFormat list_format(const std::optional<doc::NumFormat>& format, uint8_t level) {
  if (format) return *format;
  switch (level % 3) {
    case 0:
      return doc::NumFormat::Decimal;
    case 1:
      return doc::NumFormat::LowerLetter;
    default:
      return doc::NumFormat::LowerRoman;
  }
}

}  // namespace brivel::formats::model
