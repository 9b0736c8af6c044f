// Plain text, word and paragraph counts, documents made from plain text, and
// the Windows-1252 byte table.
#include "doc/document/plain_text.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "unicode/unicode.h"

#include <array>

namespace brivel::doc {

namespace {

// Appends the paragraph's plain text straight into `out`: the same result
// as Paragraph::plain_text without a string per paragraph. An anchor beyond
// the last object (a paragraph read from a damaged file) adds nothing.
void append_para_text(const Paragraph& p, std::string& out) {
  const std::string_view t(p.text);
  if (p.objects.empty() && t.find(OBJECT_ANCHOR) == std::string_view::npos) {
    out.append(t);
    return;
  }
  size_t index = 0;
  size_t pos = 0;
  while (pos < t.size()) {
    const size_t at = t.find(OBJECT_ANCHOR, pos);
    if (at == std::string_view::npos) {
      out.append(t.substr(pos));
      break;
    }
    out.append(t.substr(pos, at - pos));
    if (index < p.objects.size()) out.append(p.objects[index].plain_text());
    ++index;
    pos = at + OBJECT_ANCHOR.size();
  }
}

// A cell's text is built in place at the end of `out` (from `start`): its
// trailing line feeds go, the others become spaces. A "\n" byte never occurs
// inside a multi-byte UTF-8 character, so this works byte by byte.
void finish_cell_text(std::string& out, size_t start) {
  size_t end = out.size();
  while (end > start && out[end - 1] == '\n') --end;
  out.resize(end);
  for (size_t k = start; k < end; ++k) {
    if (out[k] == '\n') out[k] = ' ';
  }
}

// Counts what the paragraph walk lists, without building the paths.
uint64_t count_paragraphs(const BlockList& blocks, uint32_t depth) {
  if (depth > MAX_WALK_DEPTH) return 0;
  uint64_t n = 0;
  for (const Arc<Block>& block : blocks) {
    if (block->is_para()) {
      ++n;
    } else if (const Table* t = block->table()) {
      for (const Row& row : t->rows) {
        for (const Cell& cell : row.cells) n += count_paragraphs(cell.blocks, depth + 1);
      }
    }
  }
  return n;
}

bool is_ascii_alnum(uint8_t b) {
  const uint8_t lower = b | 0x20;
  return (lower >= 'a' && lower <= 'z') || (b >= '0' && b <= '9');
}

bool is_word_separator(char32_t c) { return c == 0xFFFC || unicode::is_white_space(c); }

bool is_word_char(char32_t c) { return unicode::is_alphabetic(c) || unicode::is_numeric(c); }

// The characters of the code page at 0x80..0x9F, by the low five bits.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

void text_of(const BlockList& blocks, std::string& out, uint32_t depth) {
  if (depth > MAX_TEXT_DEPTH) return;
  for (const Arc<Block>& block : blocks) text_of(*block, out, depth);
}

void text_of(const Block& block, std::string& out, uint32_t depth) {
  if (depth > MAX_TEXT_DEPTH) return;
  if (const Paragraph* p = block.para()) {
    append_para_text(*p, out);
    out += '\n';
    return;
  }
  const Table* t = block.table();
  if (!t) return;
  for (const Row& row : t->rows) {
    for (size_t c = 0; c < row.cells.size(); ++c) {
      if (c > 0) out += '\t';
      const size_t start = out.size();
      text_of(row.cells[c].blocks, out, depth + 1);
      finish_cell_text(out, start);
    }
    out += '\n';
  }
}

uint64_t count_words(std::string_view text) {
  uint64_t words = 0;
  bool counted = false;  // the current piece has already been counted
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<uint8_t>(text[pos]);
    if (b < 0x80) {
      // ASCII: tab to carriage return and the space separate; letters and
      // digits make a word; everything else is neither.
      if ((b >= 0x09 && b <= 0x0D) || b == 0x20) {
        counted = false;
      } else if (!counted && is_ascii_alnum(b)) {
        ++words;
        counted = true;
      }
      ++pos;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    if (is_word_separator(d.cp)) {
      counted = false;
    } else if (!counted && is_word_char(d.cp)) {
      ++words;
      counted = true;
    }
    pos += d.len;
  }
  return words;
}

char32_t encoding::cp1252(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return CP1252_HIGH[byte & 0x1F];
  return byte;
}

std::string Document::plain_text(StoryRef ref) const {
  std::string out;
  const BlockList* blocks = story(ref);
  if (!blocks) return out;
  text_of(*blocks, out, 0);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

uint64_t Document::word_count() const { return count_words(plain_text(StoryRef::body())); }

uint64_t Document::paragraph_count() const { return count_paragraphs(body, 0); }

Document Document::from_text(std::string_view text) {
  Document doc;
  BlockList blocks;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    std::string_view piece = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    blocks.push_back(para_block(Paragraph::with_text(piece, CharProps{})));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  doc.body = std::move(blocks);
  doc.ensure_nonempty();
  return doc;
}

}  // namespace brivel::doc
