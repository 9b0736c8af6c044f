/*
 * Decodes the position tables for notes and bookmarks into plain lists with resolved ranges.
 * `pair_of` finds a table's offset and length in the Fib's entries, `plc_of` checks and splits the
 * table, and the two `parse_` functions join related tables by index. A missing or rejected table
 * gives an empty result, never an error. A `Plc` holds copied positions but only a view of its
 * data, so the table stream must outlive it.
 */
#include "docbin/notes.h"

#include "base/bytes.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::docbin::notes {
namespace {

uint16_t u16_at(std::span<const uint8_t> b, uint64_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// The entry pair `pair` of the Fib's entries as (fc, lcb), nothing when the
// entries stop before it.
std::optional<std::pair<uint32_t, uint32_t>> pair_of(std::span<const uint32_t> entries, size_t pair) {
  // Pairs lie flat in the array: pair 21 uses elements 42 and 43 and so needs at least 44.
  if (2 * pair + 1 >= entries.size()) return std::nullopt;
  return std::pair{entries[2 * pair], entries[2 * pair + 1]};
}

// The bookmark names, each cut to MAX_BOOKMARK_NAME units; nothing when a
// string runs past the table.
std::vector<std::string> bookmark_names(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb) {
  if (uint64_t{fc} + lcb > table.size() || lcb < 6) return {};
  const std::span<const uint8_t> sttb = table.subspan(fc, lcb);
  // The count is at byte 2 and the strings begin at byte 6, each a 2-byte unit count followed by
  // its units.
  const size_t count = u16_at(sttb, 2);
  if (count > MAX_BOOKMARKS) return {};
  std::vector<std::string> names;
  uint64_t at = 6;
  while (names.size() < count && at + 2 <= sttb.size()) {
    const uint64_t units = u16_at(sttb, at);
    at += 2;
    if (at + 2 * units > sttb.size()) return {};
    std::string name;
    for (uint64_t k = 0; k < std::min<uint64_t>(units, MAX_BOOKMARK_NAME); ++k) {
      const char32_t u = u16_at(sttb, at + 2 * k);
      unicode::append_utf8(name, u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u);
    }
    names.push_back(std::move(name));
    // Steps over the full stored length, not the shortened one; otherwise the next count would be
    // read from inside a long name.
    at += 2 * units;
  }
  return names;
}

}  // namespace

std::optional<Plc> plc_of(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb, size_t element) {
  if (lcb < 4 || uint64_t{fc} + lcb > table.size()) return std::nullopt;
  const uint64_t d = element;
  // Requires room for at least one entry, compared without a subtraction that could wrap.
  if (lcb < d || uint64_t{lcb} - d < d + 4) return std::nullopt;
  const uint64_t n = (uint64_t{lcb} - d) / (d + 4);
  if (n > MAX_PLC_ENTRIES) return std::nullopt;
  // With 2-byte elements and 22 bytes, `n` is 3, giving 4 positions and 6 data bytes. With no
  // elements and 16 bytes, `n` is 4 but just 4 positions fit, so `size()` is 3. The cap by `lcb /
  // 4` also keeps the reads below inside the table, which is why they are dereferenced unchecked.
  const uint64_t positions = std::min<uint64_t>(n + 1, lcb / 4);
  Plc plc;
  plc.element = element;
  plc.cps.reserve(positions);
  ByteReader cursor(table, Endian::Little, fc);
  for (uint64_t k = 0; k < positions; ++k) plc.cps.push_back(*cursor.u32());
  const uint64_t data_at = uint64_t{fc} + 4 * positions;
  const uint64_t data_end = uint64_t{fc} + lcb;
  // The data may end early in a short table; `data_at` then gives an empty span for the elements
  // that are not whole.
  plc.data = table.subspan(data_at, std::min(d * n, data_end - data_at));
  return plc;
}

std::vector<Note> parse_notes(std::span<const uint8_t> table, std::span<const uint32_t> entries, size_t refs,
                              size_t texts) {
  const auto ref_pair = pair_of(entries, refs);
  const auto text_pair = pair_of(entries, texts);
  if (!ref_pair || !text_pair) return {};
  const auto ref_plc = plc_of(table, ref_pair->first, ref_pair->second, 2);
  const auto text_plc = plc_of(table, text_pair->first, text_pair->second, 0);
  if (!ref_plc || !text_plc || text_plc->cps.size() < 2) return {};
  std::vector<Note> out;
  const std::vector<uint32_t>& t = text_plc->cps;
  for (size_t k = 0; k < ref_plc->size(); ++k) {
    if (k + 1 >= t.size()) break;
    // Text positions 0, 12, 12, 30 give the ranges 0 to 12 and 12 to 30; the second uses the third
    // reference, as `k` advances past the empty one.
    if (t[k] < t[k + 1]) out.push_back(Note{ref_plc->cps[k], t[k], t[k + 1]});
  }
  return out;
}

std::vector<std::pair<uint32_t, Mark>> parse_bookmarks(std::span<const uint8_t> table,
                                                       std::span<const uint32_t> entries) {
  std::vector<std::string> names;
  if (const auto p = pair_of(entries, 21)) names = bookmark_names(table, p->first, p->second);
  std::optional<Plc> starts;
  std::optional<Plc> ends;
  if (const auto p = pair_of(entries, 22)) starts = plc_of(table, p->first, p->second, 4);
  if (const auto p = pair_of(entries, 23)) ends = plc_of(table, p->first, p->second, 0);
  if (!starts || !ends) return {};
  // The shortest table decides, so a rejected name table, which comes back empty, leaves no
  // bookmarks.
  const size_t count = std::min({names.size(), starts->size(), ends->size(), MAX_BOOKMARKS});
  // Each start names its end by index (nested bookmarks end in the reverse
  // order of their starts); a start whose index is out of range or taken
  // by an earlier one takes the end of its own index.
  const size_t end_count = ends->cps.size() - 1;
  std::vector<bool> taken(end_count, false);
  std::vector<std::pair<uint32_t, Mark>> out;
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> data = starts->data_at(i);
    // An element too short to hold an index gets `end_count`, which is out of range and so leads
    // to the fallback on the next line.
    size_t j = data.size() >= 2 ? u16_at(data, 0) : end_count;
    if (j >= end_count || taken[j]) j = i;
    if (j >= end_count || taken[j]) continue;
    const uint32_t from = starts->cps[i];
    const uint32_t to = ends->cps[j];
    if (to < from || names[i].empty()) continue;
    // Marked after the checks above, so a skipped bookmark leaves its end free for a later one.
    taken[j] = true;
    out.emplace_back(from, Mark{Mark::Kind::Start, names[i]});
    out.emplace_back(to, Mark{Mark::Kind::End, names[i]});
  }
  // With one bookmark over 5 to 9 and another over 9 to 12, the second's start precedes the
  // first's end at 9. Stability keeps table order among equal marks.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.kind == Mark::Kind::Start && b.second.kind == Mark::Kind::End;
  });
  return out;
}

}  // namespace brivel::docbin::notes
