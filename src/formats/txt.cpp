#include "formats/txt.h"

#include "doc/document/document.h"
#include "formats/model/from_doc.h"
#include "formats/model/list_counter.h"
#include "formats/model/list_plan.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace brivel::formats::txt {
namespace {

// What the five unassigned bytes and the rest of 80-9F stand for; every
// other byte is the code point of the same value.
constexpr std::array<char32_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes looked at to guess UTF-16 without a mark, and to judge text.
constexpr size_t UTF16_WINDOW = 512;
constexpr size_t SAMPLE = 65536;
// Tables nested deeper than this give empty cell texts.
constexpr uint32_t MAX_TABLE_DEPTH = 8;

void append(std::string& out, char32_t cp) { unicode::append_utf8(out, cp); }

std::string windows_1252(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const uint8_t b : bytes) append(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : char32_t{b});
  return out;
}

// Valid sequences as they are, each invalid one as U+FFFD.
std::string utf8_lossy(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out;
  out.reserve(text.size());
  for (const auto item : unicode::Utf8Chars(text)) append(out, item.cp);
  return out;
}

// The decoder stands U+FFFD in for an invalid sequence; a real U+FFFD is
// its own three bytes.
bool valid_utf8(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const auto item : unicode::Utf8Chars(text)) {
    if (item.cp == 0xFFFD && text.substr(item.off, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

bool starts_with(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The UTF-16 guess from the zero bytes of the first 512 bytes: little-endian
// when at least 40 % of the units have a zero high byte and fewer than 10 %
// a zero low byte; big-endian the other way round. Only for an even length
// of at least 4.
enum class Guess : uint8_t { None, Little, Big };
Guess guess_utf16(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || bytes.size() % 2 != 0) return Guess::None;
  const size_t window = std::min(bytes.size(), UTF16_WINDOW);
  size_t even = 0;
  size_t odd = 0;
  for (size_t k = 0; k < window; ++k) {
    if (bytes[k] != 0) continue;
    (k % 2 == 0 ? even : odd) += 1;
  }
  if (odd * 10 >= 2 * window && even * 10 < window / 2) return Guess::Little;
  if (even * 10 >= 2 * window && odd * 10 < window / 2) return Guess::Big;
  return Guess::None;
}

bool is_control(uint32_t unit) {
  if (unit == 127) return true;
  if (unit >= 32) return false;
  return unit != 9 && unit != 10 && unit != 12 && unit != 13 && unit != 26 && unit != 27;
}

// --- the writer

// A paragraph's line: its text with line breaks as "\r\n" and page and
// column breaks left out (the flow already split the paragraph at its page
// breaks).
void append_line_text(std::string_view text, std::string& line) {
  for (const char c : text) {
    if (c == '\n') line += "\r\n";
    else if (c != '\f' && c != '\x0E') line += c;
  }
}

std::string para_line(const model::Para& para, std::string line = {}) {
  for (const model::Inline& item : para.inlines) {
    if (const auto* t = item.as<model::Inline::Text>()) append_line_text(t->text, line);
    else if (const auto* e = item.as<model::Inline::Equation>()) append_line_text(e->text, line);
  }
  return line;
}

std::string cell_text(const model::Cell& cell, uint32_t depth) {
  if (depth > MAX_TABLE_DEPTH) return {};
  std::vector<std::string> lines;
  model::ListCounter counter;
  blocks_text(cell.blocks, lines, counter, depth + 1);
  std::string out;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out += ' ';
    out += lines[k];
  }
  return out;
}

}  // namespace

std::string utf16(std::span<const uint8_t> bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t k) -> uint32_t {
    const uint8_t a = bytes[2 * k];
    const uint8_t b = bytes[2 * k + 1];
    return little_endian ? (uint32_t{b} << 8 | a) : (uint32_t{a} << 8 | b);
  };
  for (size_t k = 0; k < units; ++k) {
    const uint32_t u = unit(k);
    if (u >= 0xD800 && u < 0xDC00 && k + 1 < units) {
      const uint32_t low = unit(k + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        append(out, static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
        k += 1;
        continue;
      }
    }
    append(out, u >= 0xD800 && u < 0xE000 ? char32_t{0xFFFD} : static_cast<char32_t>(u));
  }
  return out;
}

std::string decode(std::span<const uint8_t> bytes) {
  if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) return utf8_lossy(bytes.subspan(3));
  if (starts_with(bytes, {0xFF, 0xFE})) return utf16(bytes.subspan(2), true);
  if (starts_with(bytes, {0xFE, 0xFF})) return utf16(bytes.subspan(2), false);
  switch (guess_utf16(bytes)) {
    case Guess::Little:
      return utf16(bytes, true);
    case Guess::Big:
      return utf16(bytes, false);
    case Guess::None:
      break;
  }
  if (valid_utf8(bytes)) return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return windows_1252(bytes);
}

bool is_text(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (starts_with(bytes, {0xEF, 0xBB, 0xBF}) || starts_with(bytes, {0xFF, 0xFE}) ||
      starts_with(bytes, {0xFE, 0xFF})) {
    return true;
  }
  if (starts_with(bytes, {'%', 'P', 'D', 'F', '-'})) return false;
  const size_t n = std::min(bytes.size(), SAMPLE);
  if (bytes.size() >= 4 && n % 2 == 0) {
    const Guess guess = guess_utf16(bytes.subspan(0, std::min(bytes.size(), UTF16_WINDOW)));
    if (guess != Guess::None) {
      size_t controls = 0;
      for (size_t k = 0; k + 1 < n; k += 2) {
        const uint32_t unit = guess == Guess::Little ? (uint32_t{bytes[k + 1]} << 8 | bytes[k])
                                                     : (uint32_t{bytes[k]} << 8 | bytes[k + 1]);
        if (is_control(unit)) controls += 1;
      }
      return controls * 100 <= n / 2;
    }
  }
  const auto sample = bytes.subspan(0, n);
  if (std::find(sample.begin(), sample.end(), uint8_t{0}) != sample.end()) return false;
  const size_t controls = static_cast<size_t>(std::count_if(sample.begin(), sample.end(), [](uint8_t b) {
    return is_control(b);
  }));
  return controls * 100 <= n;
}

doc::Document import(std::span<const uint8_t> bytes) {
  // The decoded text is valid UTF-8 and only ever shrinks here, so it is
  // cleaned in place rather than copied once more.
  std::string text = decode(bytes);
  size_t out = 0;
  const size_t size = text.size();
  for (size_t k = 0; k < size; ++k) {
    char c = text[k];
    const auto b = static_cast<unsigned char>(c);
    if (c == '\r') {
      // "\r\n" and a lone "\r" both end a line.
      if (k + 1 < size && text[k + 1] == '\n') continue;
      c = '\n';
    } else if ((b <= 0x1F && c != '\t' && c != '\n' && c != '\f') || b == 0x7F) {
      continue;
    } else if (b == 0xC2 && k + 1 < size && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[k + 1]) <= 0x9F) {
      ++k;  // a C1 control character, two bytes
      continue;
    }
    text[out++] = c;
  }
  text.resize(out);
  doc::Document document = doc::Document::from_text(text);
  document.ensure_nonempty();
  return document;
}

// A label on one line: a line break or tab in it would break the line
// apart, so they become spaces.
std::string one_line_label(std::string label) {
  for (char& c : label) {
    if (c == '\t' || c == '\n' || c == '\r' || c == '\x0C' || c == '\x0E') c = ' ';
  }
  return label;
}

// An ordered item's label: the document's own when the flow has it, else
// its number in its level's format, else the writer's count.
std::string ordered_label(const model::Para& para, std::string counted) {
  const model::ListInfo& info = *para.list;
  // A level whose text gives an empty label (no prefix or suffix, a number
  // its format cannot write) shows nothing.
  if (!para.list_label.empty() || info.list != 0) return one_line_label(para.list_label);
  if (info.number) return doc::format(model::list_format(info.format, info.level), *info.number) + ".";
  return counted;
}

void blocks_text(const std::vector<model::FBlock>& blocks, std::vector<std::string>& lines, model::ListCounter& counter,
                 uint32_t depth) {
  for (const model::FBlock& block : blocks) {
    if (const model::FTable* table = block.table()) {
      counter.reset();
      for (const auto& row : table->rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
          if (c > 0) line += '\t';
          line += cell_text(row[c], depth);
        }
        lines.push_back(std::move(line));
      }
      continue;
    }
    const model::Para& para = *block.para();
    if (!para.list) {
      counter.reset();
      lines.push_back(para_line(para));
      continue;
    }
    std::string line(para.list->level, '\t');
    if (para.list->unnumbered()) {
      // A level numbered none: its literal text, if any, and no bullet; the
      // levels below start again.
      const size_t l = std::min<size_t>(para.list->level, 8);
      for (size_t deeper = l + 1; deeper < counter.counts.size(); ++deeper) counter.counts[deeper] = 0;
      if (!para.list_label.empty()) line += one_line_label(para.list_label) + '\t';
      lines.push_back(para_line(para, std::move(line)));
      continue;
    }
    std::string counted = counter.label(para.list->ordered, para.list->level);
    line += para.list->ordered ? ordered_label(para, std::move(counted)) : counted;
    line += '\t';
    lines.push_back(para_line(para, std::move(line)));
  }
}

std::vector<uint8_t> export_doc(const doc::Document& document) {
  const model::Flow flow = model::from_doc(document);
  std::vector<std::string> lines;
  model::ListCounter counter;
  blocks_text(flow.blocks, lines, counter, 0);
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::vector<uint8_t> out;
  out.reserve(size);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out.insert(out.end(), {'\r', '\n'});
    out.insert(out.end(), lines[k].begin(), lines[k].end());
  }
  return out;
}

}  // namespace brivel::formats::txt
