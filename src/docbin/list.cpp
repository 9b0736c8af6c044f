/*
 * Builds the model's numbering from two structures in the table stream. `parse` first reads the
 * list records and the levels stored behind them, making one definition per list; it then reads
 * the override records, each of which makes an instance that points at a list by its id. Levels
 * have no fixed size, so a running position is carried from one to the next, and `parse_lvl`
 * reports how far to move it. `level_of` turns a raw level into the model's, with the label from
 * `label_text` and the modifiers applied through the `fmt` functions.
 */
#include "docbin/list.h"

#include "docbin/fmt.h"
#include "docbin/sprm.h"
#include "doc/props/para_props.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::docbin::list {
namespace {

// Indexes into `entries` of the offsets of the two structures; the value after the overrides'
// offset is 0 when there are no overrides.
constexpr size_t ENTRY_LISTS = 146;
constexpr size_t ENTRY_OVERRIDES = 148;
constexpr uint64_t LSTF_SIZE = 28;
constexpr uint64_t LFO_SIZE = 16;
constexpr uint64_t LFOLVL_SIZE = 8;
constexpr uint64_t LVLF_SIZE = 28;
constexpr float MAX_INDENT = 1000.0f;

uint16_t u16_at(std::span<const uint8_t> b, uint64_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t u32_at(std::span<const uint8_t> b, uint64_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
// Compares with a subtraction, so that a huge `at` or `size` cannot wrap around and pass.
bool fits(std::span<const uint8_t> b, uint64_t at, uint64_t size) { return at <= b.size() && size <= b.size() - at; }

// The stored format codes 0 to 39 in order; any other code but 255 is decimal.
doc::NumFormat format_of(uint8_t code) {
  using F = doc::NumFormat;
  static constexpr std::array<F, 40> FORMATS = {
      F::Decimal, F::UpperRoman, F::LowerRoman, F::UpperLetter, F::LowerLetter, F::Ordinal, F::CardinalText,
      F::OrdinalText, F::Hex, F::Chicago, F::IdeographDigital, F::JapaneseCounting, F::Aiueo, F::Iroha,
      F::DecimalFullWidth, F::DecimalHalfWidth, F::JapaneseLegal, F::JapaneseDigitalTenThousand,
      F::DecimalEnclosedCircle, F::DecimalFullWidth2, F::AiueoFullWidth, F::IrohaFullWidth, F::DecimalZero,
      F::Bullet, F::Ganada, F::Chosung, F::DecimalEnclosedFullstop, F::DecimalEnclosedParen,
      F::DecimalEnclosedCircleChinese, F::IdeographEnclosedCircle, F::IdeographTraditional, F::IdeographZodiac,
      F::IdeographZodiacTraditional, F::TaiwaneseCounting, F::IdeographLegalTraditional,
      F::TaiwaneseCountingThousand, F::TaiwaneseDigital, F::ChineseCounting, F::ChineseLegalSimplified,
      F::ChineseCountingThousand,
  };
  if (code == 255) return F::None;
  return code < FORMATS.size() ? FORMATS[code] : F::Decimal;
}

// The bullets that symbol-font codes stand for; other codes are themselves.
char32_t bullet_of(char32_t c) {
  switch (c) {
    case 0x6F: return 0x25CB;
    case 0x77:
    case 0x78: return 0x25CF;
    case 0xA7: return 0x25AA;
    case 0xB7: return 0x2022;
    default: return c;
  }
}

// The label template of a number text: placeholders as "%1" to "%9".
std::string label_text(const RawLvl& raw) {
  const std::u16string& units = raw.number_text;
  if (units.empty()) return "\u2022";
  std::string out;
  for (size_t k = 0; k < units.size(); ++k) {
    const char32_t u = units[k];
    const auto position = static_cast<uint8_t>(k + 1);
    // A unit of 0 to 8 is a level number when its position, counted from 1, is among the
    // placeholders: the units 0, '.', 1 with placeholders 1 and 3 give "%1.%2".
    if (u <= 8 && std::find(raw.placeholders.begin(), raw.placeholders.end(), position) != raw.placeholders.end()) {
      out += '%';
      out += static_cast<char>('1' + u);
    } else if (u < 0x1000) {
      unicode::append_utf8(out, bullet_of(u));
    } else if (u >= 0xF000 && u <= 0xF0FF) {
      // Symbol-font characters are stored in the private range; their low
      // byte is the symbol's code.
      unicode::append_utf8(out, bullet_of(u & 0xFF));
    } else if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A half without
      // its partner becomes U+FFFD below.
      unicode::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00));
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      unicode::append_utf8(out, 0xFFFD);
    } else {
      unicode::append_utf8(out, u);
    }
  }
  return out;
}

// Skips `count` override records at `pos` and the level behind each that
// has one; false when the stream ends first.
bool skip_lfolvls(std::span<const uint8_t> table, uint64_t& pos, size_t count) {
  // A level's length is known only once it is parsed, so even a skipped one goes through
  // `parse_lvl`. On failure `pos` stays at the part that did not fit.
  for (size_t k = 0; k < count; ++k) {
    if (!fits(table, pos, LFOLVL_SIZE)) return false;
    const bool formatting = table[pos + 4] & 0x20;
    pos += LFOLVL_SIZE;
    if (formatting) {
      const auto lvl = parse_lvl(table, pos);
      if (!lvl) return false;
      pos += lvl->second;
    }
  }
  return true;
}

// A list as stored: the id that override records look for, and its levels, which may be fewer than
// expected or none when the stream ends early.
struct ListDef {
  int32_t lsid = -1;
  std::vector<RawLvl> levels;
};

}  // namespace

// Reads the fixed record, the paragraph modifiers, the character modifiers and the number text, in
// that order, though the record gives the character size first. The second value returned is the
// length in the stream, which the caller adds to its position.
std::optional<std::pair<RawLvl, uint64_t>> parse_lvl(std::span<const uint8_t> table, uint64_t pos) {
  if (!fits(table, pos, LVLF_SIZE)) return std::nullopt;
  RawLvl raw;
  raw.start = std::min(u32_at(table, pos), MAX_START);
  raw.format = table[pos + 4];
  raw.flags = table[pos + 5];
  raw.align = raw.flags & 0x03;
  std::copy_n(table.begin() + static_cast<ptrdiff_t>(pos + 6), 9, raw.placeholders.begin());
  raw.follow = table[pos + 15];
  const uint64_t chr_size = table[pos + 24];
  const uint64_t para_size = table[pos + 25];
  uint64_t at = pos + LVLF_SIZE;
  // Modifiers that do not fit are not copied, but the position still moves past them, so the check
  // before the text length fails and the level is refused.
  if (fits(table, at, para_size)) raw.para.assign(table.begin() + static_cast<ptrdiff_t>(at), table.begin() + static_cast<ptrdiff_t>(at + para_size));
  at += para_size;
  if (fits(table, at, chr_size)) raw.chr.assign(table.begin() + static_cast<ptrdiff_t>(at), table.begin() + static_cast<ptrdiff_t>(at + chr_size));
  at += chr_size;
  if (!fits(table, at, 2)) return std::nullopt;
  const uint64_t units = u16_at(table, at);
  at += 2;
  const uint64_t kept = std::min<uint64_t>(units, MAX_NUMBER_TEXT);
  if (!fits(table, at, 2 * kept)) return std::nullopt;
  for (uint64_t k = 0; k < kept; ++k) raw.number_text.push_back(static_cast<char16_t>(u16_at(table, at + 2 * k)));
  // Made up of 28 bytes of record, 2 of text length and the stored sizes. It counts the full text
  // even if just part was kept, so that the next level is found: 14 bytes of modifiers and 2 units
  // give 30 + 14 + 4 = 48.
  return std::pair{std::move(raw), 30 + para_size + chr_size + 2 * units};
}

doc::Level level_of(const RawLvl& raw, uint32_t index, std::span<const std::string> fonts) {
  doc::Level level;
  level.text = label_text(raw);
  doc::ParaProps para;
  SprmCursor para_cursor(raw.para);
  for (Sprm sprm; para_cursor.next(sprm);) {
    if (sprm.group() == SprmGroup::Paragraph) fmt::apply_para(para, sprm);
  }
  // Without a stored indent a level gets 18 points per step: index 2 gets 54.
  level.indent = para.indent_left ? std::clamp(*para.indent_left, 0.0f, MAX_INDENT)
                                  : std::min(18.0f * static_cast<float>(index + 1), MAX_INDENT);
  // The model holds the hanging part as a positive number: a first-line indent of -18 gives 18,
  // and a positive one gives 0.
  level.hanging = para.indent_first ? std::clamp(-*para.indent_first, 0.0f, MAX_INDENT) : 18.0f;
  // Left unset, so an inverting toggle in the level's modifiers turns its property on.
  const doc::CharProps base;
  SprmCursor chr_cursor(raw.chr);
  for (Sprm sprm; chr_cursor.next(sprm);) {
    if (sprm.group() == SprmGroup::Character) fmt::apply_char(level.chr, sprm, base, fonts);
  }
  // A stored start of 0 becomes 1.
  level.start = raw.start == 0 ? 1 : raw.start;
  level.format = format_of(raw.format);
  level.align = raw.align == 1 ? doc::Align::Center : raw.align == 2 ? doc::Align::Right : doc::Align::Left;
  level.suffix = raw.follow == 1 ? doc::LevelSuffix::Space : raw.follow == 2 ? doc::LevelSuffix::Nothing : doc::LevelSuffix::Tab;
  level.legal = raw.flags & 0x04;
  // The stored bit means that the level does not restart, hence the inversion.
  level.restart = !(raw.flags & 0x08);
  return level;
}

doc::Numbering parse(std::span<const uint8_t> table, std::span<const uint32_t> entries,
                     std::span<const std::string> fonts) {
  doc::Numbering numbering;
  if (entries.size() < ENTRY_LISTS + 2) return numbering;
  const uint64_t lists_at = entries[ENTRY_LISTS];
  if (!fits(table, lists_at, 2)) return numbering;
  const size_t list_count = u16_at(table, lists_at);
  // The count sizes the vectors below, so it is bounded before they are made.
  if (list_count == 0 || list_count > MAX_LISTS) return numbering;

  std::vector<ListDef> lists(list_count);
  std::vector<bool> simple(list_count, false);
  for (size_t k = 0; k < list_count; ++k) {
    const uint64_t at = lists_at + 2 + LSTF_SIZE * k;
    if (fits(table, at, 4)) lists[k].lsid = static_cast<int32_t>(u32_at(table, at));
    if (fits(table, at + 26, 1)) simple[k] = table[at + 26] & 0x01;
  }
  // The levels of every list follow the records, one list after another;
  // the first level that does not fit ends the reading of all of them.
  uint64_t pos = lists_at + 2 + LSTF_SIZE * list_count;
  bool reading = true;
  for (size_t k = 0; k < list_count && reading; ++k) {
    // A simple list stores one level, any other nine; a wrong number here would shift the reading
    // of the levels after it.
    const size_t levels = simple[k] ? 1 : 9;
    for (size_t i = 0; i < levels; ++i) {
      auto lvl = parse_lvl(table, pos);
      if (!lvl) {
        reading = false;
        break;
      }
      pos += lvl->second;
      lists[k].levels.push_back(std::move(lvl->first));
    }
  }
  for (size_t k = 0; k < list_count; ++k) {
    doc::AbstractNum abstract;
    abstract.id = static_cast<uint32_t>(k);
    for (size_t i = 0; i < lists[k].levels.size(); ++i)
      abstract.levels.push_back(level_of(lists[k].levels[i], static_cast<uint32_t>(i), fonts));
    // Even a list without levels gets a definition, so that its index, the definition's id and the
    // place in `abstracts` agree. The overrides below rely on this.
    numbering.abstracts.push_back(std::move(abstract));
  }

  if (entries.size() <= ENTRY_OVERRIDES + 1 || entries[ENTRY_OVERRIDES + 1] == 0) return numbering;
  const uint64_t overrides_at = entries[ENTRY_OVERRIDES];
  if (!fits(table, overrides_at, 4)) return numbering;
  // The stored count can be any 32-bit value, so it is capped before it sizes the vector.
  const size_t count = std::min<uint64_t>(u32_at(table, overrides_at), MAX_LISTS);
  struct Lfo {
    int32_t lsid = -1;
    size_t levels = 0;
  };
  std::vector<Lfo> lfos(count);
  for (size_t k = 0; k < count; ++k) {
    const uint64_t at = overrides_at + 4 + LFO_SIZE * k;
    if (fits(table, at, 4)) lfos[k].lsid = static_cast<int32_t>(u32_at(table, at));
    if (fits(table, at + 12, 1)) lfos[k].levels = table[at + 12];
  }
  pos = overrides_at + 4 + LFO_SIZE * count;
  for (size_t k = 0; k < count; ++k) {
    // Four bytes stand ahead of the overrides of each record, also of a record that has none.
    pos += 4;
    const Lfo& lfo = lfos[k];
    // If two lists share an id, the first one is taken.
    const auto list = std::find_if(lists.begin(), lists.end(), [&](const ListDef& l) { return l.lsid == lfo.lsid; });
    if (list == lists.end()) {
      // The record makes no instance, but its overrides are still passed over, so that the next
      // record is read from its own place.
      skip_lfolvls(table, pos, lfo.levels);
      continue;
    }
    doc::Num num;
    // Counted from 1 by record, not by instance, so a dropped record leaves a gap: if the second
    // of three matches no list, the ids are 1 and 3.
    num.id = static_cast<uint32_t>(k + 1);
    num.abstract_id = static_cast<uint32_t>(list - lists.begin());
    std::vector<std::pair<uint8_t, RawLvl>> level_overrides;
    const size_t read = std::min(lfo.levels, MAX_LEVEL_OVERRIDES);
    bool complete = true;
    for (size_t i = 0; i < read; ++i) {
      if (!fits(table, pos, LFOLVL_SIZE)) {
        complete = false;
        break;
      }
      const uint32_t start = u32_at(table, pos);
      const uint8_t bits = table[pos + 4];
      // The low four bits name the level, 0x10 marks a new start value and 0x20 a level stored
      // right behind: 0x32 has both, for level 2.
      const auto level = static_cast<uint8_t>(bits & 0x0F);
      pos += LFOLVL_SIZE;
      if (bits & 0x10) num.start_overrides.emplace_back(level, std::min(start, MAX_START));
      if (bits & 0x20) {
        auto lvl = parse_lvl(table, pos);
        if (!lvl) {
          complete = false;
          break;
        }
        pos += lvl->second;
        level_overrides.emplace_back(level, std::move(lvl->first));
      }
    }
    // Overrides beyond the cap are not kept but still have to be passed over. An instance whose
    // reading broke off is added with what was read so far.
    if (complete && lfo.levels > read) skip_lfolvls(table, pos, lfo.levels - read);
    if (!level_overrides.empty()) {
      // The instance gets a definition of its own: its list with the
      // overridden levels replaced.
      doc::AbstractNum copy = numbering.abstracts[num.abstract_id];
      // The new id is the place the copy is about to take, which keeps ids and places equal. The
      // shared definition is left as it is for the other instances of the list.
      copy.id = static_cast<uint32_t>(numbering.abstracts.size());
      for (const auto& [level, raw] : level_overrides) {
        // Four bits can name a level up to 15, so the index is checked against the levels the list
        // has.
        if (level < copy.levels.size()) copy.levels[level] = level_of(raw, level, fonts);
      }
      num.abstract_id = copy.id;
      numbering.abstracts.push_back(std::move(copy));
    }
    numbering.nums.push_back(std::move(num));
  }
  return numbering;
}

}  // namespace brivel::docbin::list
