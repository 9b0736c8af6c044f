#pragma once
// Word 97-2003 files built by hand for the tests: a Fib with chosen fields,
// a piece table, bin tables and pages, a style sheet and a font table, put
// into a compound file with the compound-file writer.

#include "docx/cfb/cfb_writer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docbin::test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void add16(Bytes& b, uint16_t v) { put16(b, b.size(), v); }
inline void add32(Bytes& b, uint32_t v) { put32(b, b.size(), v); }
inline void add(Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }

/// A Fib of `pairs` pairs, all zero, with the right magic and sizes.
inline Bytes fib(uint16_t pairs = 0x5D, uint16_t nfib = 0x00C1) {
  Bytes b(154 + 8 * size_t{pairs}, 0);
  put16(b, 0, 0xA5EC);
  put16(b, 2, nfib);
  put16(b, 32, 14);
  put16(b, 62, 22);
  put16(b, 152, pairs);
  return b;
}
inline void set_pair(Bytes& word, size_t pair, uint32_t fc, uint32_t lcb) {
  put32(word, 154 + 8 * pair, fc);
  put32(word, 158 + 8 * pair, lcb);
}

/// One piece: its CP range and where its text lies.
struct Piece {
  uint32_t cp_end;
  uint32_t file_offset;
  bool compressed;
  uint16_t prm;
  Piece(uint32_t end, uint32_t offset, bool eight_bit, uint16_t modifier = 0)
      : cp_end(end), file_offset(offset), compressed(eight_bit), prm(modifier) {}
};

/// A Clx: optional Prc items, then the piece table.
inline Bytes clx(const std::vector<Piece>& pieces, const std::vector<Bytes>& prcs = {}, uint32_t first_cp = 0) {
  Bytes b;
  for (const Bytes& prc : prcs) {
    b.push_back(1);
    add16(b, static_cast<uint16_t>(prc.size()));
    b.insert(b.end(), prc.begin(), prc.end());
  }
  b.push_back(2);
  add32(b, static_cast<uint32_t>(4 + 12 * pieces.size()));
  add32(b, first_cp);
  for (const Piece& p : pieces) add32(b, p.cp_end);
  for (const Piece& p : pieces) {
    add16(b, 0);
    add32(b, p.compressed ? (p.file_offset * 2) | 0x40000000u : p.file_offset);
    add16(b, p.prm);
  }
  return b;
}

/// A character page: runs [fcs[k], fcs[k + 1]) with their modifiers (an
/// empty list for no modifiers).
inline Bytes chpx_page(const std::vector<uint32_t>& fcs, const std::vector<Bytes>& grpprls) {
  Bytes page(512, 0);
  const size_t crun = grpprls.size();
  for (size_t k = 0; k < fcs.size(); ++k) put32(page, 4 * k, fcs[k]);
  size_t top = 511;
  for (size_t k = 0; k < crun; ++k) {
    if (grpprls[k].empty()) continue;
    top -= grpprls[k].size() + 1;
    top &= ~size_t{1};
    page[top] = static_cast<uint8_t>(grpprls[k].size());
    std::copy(grpprls[k].begin(), grpprls[k].end(), page.begin() + static_cast<ptrdiff_t>(top + 1));
    page[4 * (crun + 1) + k] = static_cast<uint8_t>(top / 2);
  }
  page[511] = static_cast<uint8_t>(crun);
  return page;
}

/// A paragraph page: paragraphs [fcs[k], fcs[k + 1]) with their style and modifiers.
struct PapxRun {
  uint16_t istd = 0;
  Bytes grpprl;
};
inline Bytes papx_page(const std::vector<uint32_t>& fcs, const std::vector<PapxRun>& runs) {
  Bytes page(512, 0);
  const size_t crun = runs.size();
  for (size_t k = 0; k < fcs.size(); ++k) put32(page, 4 * k, fcs[k]);
  size_t top = 510;
  for (size_t k = 0; k < crun; ++k) {
    Bytes body;
    add16(body, runs[k].istd);
    body.insert(body.end(), runs[k].grpprl.begin(), runs[k].grpprl.end());
    // Stored with a zero count byte and the length in words after it.
    if (body.size() % 2) body.push_back(0);
    top -= body.size() + 2;
    top &= ~size_t{1};
    page[top] = 0;
    page[top + 1] = static_cast<uint8_t>(body.size() / 2);
    std::copy(body.begin(), body.end(), page.begin() + static_cast<ptrdiff_t>(top + 2));
    page[4 * (crun + 1) + 13 * k] = static_cast<uint8_t>(top / 2);
  }
  page[511] = static_cast<uint8_t>(crun);
  return page;
}

/// A style slot for `stsh`.
struct StyleSlot {
  std::u16string name;
  uint8_t kind;
  uint16_t base;
  Bytes para;  // paragraph modifiers (without the style index)
  Bytes chr;
  bool empty;
  StyleSlot(std::u16string n, uint8_t k = 1, uint16_t b = 0xFFF, Bytes p = {}, Bytes c = {}, bool e = false)
      : name(std::move(n)), kind(k), base(b), para(std::move(p)), chr(std::move(c)), empty(e) {}
};

/// A style sheet with the long (18-byte) or short (10-byte) style base.
inline Bytes style_sheet(const std::vector<StyleSlot>& slots, uint16_t base_size = 18) {
  Bytes b;
  add16(b, 18);  // cbStshi
  add16(b, static_cast<uint16_t>(slots.size()));
  add16(b, base_size);
  b.resize(2 + 18, 0);
  const size_t stored_base = base_size == 18 ? 18 : 10;
  for (const StyleSlot& slot : slots) {
    if (slot.empty) {
      add16(b, 0);
      continue;
    }
    Bytes s(stored_base, 0);
    s[2] = slot.kind;
    put16(s, 2, static_cast<uint16_t>(slot.kind | (slot.base << 4)));
    const uint8_t blocks = slot.kind == 1 ? 2 : 1;
    s[4] = blocks;
    add16(s, static_cast<uint16_t>(slot.name.size()));
    for (char16_t u : slot.name) add16(s, u);
    add16(s, 0);
    auto block = [&](const Bytes& bytes) {
      add16(s, static_cast<uint16_t>(bytes.size()));
      s.insert(s.end(), bytes.begin(), bytes.end());
      if (bytes.size() % 2) s.push_back(0);
    };
    if (slot.kind == 1) {
      Bytes para;
      add16(para, 0);
      para.insert(para.end(), slot.para.begin(), slot.para.end());
      block(para);
    }
    block(slot.chr);
    add16(b, static_cast<uint16_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  return b;
}

/// A font table in the extended form.
inline Bytes fonts(const std::vector<std::u16string>& names) {
  Bytes b;
  add16(b, 0xFFFF);
  add16(b, static_cast<uint16_t>(names.size()));
  add16(b, 0);
  for (const std::u16string& name : names) {
    Bytes entry(39, 0);
    for (char16_t u : name) add16(entry, u);
    add16(entry, 0);
    entry.resize(entry.size() + entry.size() % 2, 0);  // whole UTF-16 units
    add16(b, static_cast<uint16_t>(entry.size() / 2));
    b.insert(b.end(), entry.begin(), entry.end());
  }
  return b;
}

/// The streams of a file.
struct Streams {
  std::optional<Bytes> word;
  std::optional<Bytes> table0;
  std::optional<Bytes> table1;
  std::optional<Bytes> data;
};

inline Bytes compound(const Streams& s) {
  docx::cfb::CfbWriter w;
  if (s.word) (void)w.create_stream("/WordDocument", *s.word);
  if (s.table0) (void)w.create_stream("/0Table", *s.table0);
  if (s.table1) (void)w.create_stream("/1Table", *s.table1);
  if (s.data) (void)w.create_stream("/Data", *s.data);
  return *w.finish();
}

/// A whole document: `text` (8-bit, Windows-1252) at offset 0x400 of the
/// WordDocument stream in one piece, with optional pages, styles and fonts.
struct DocPlan {
  DocPlan() = default;
  explicit DocPlan(std::string t) : text(std::move(t)) {}
  std::string text;
  bool unicode = false;
  std::u16string text16;
  std::optional<Bytes> chpx;  // one character page
  std::optional<Bytes> papx;  // one paragraph page
  std::optional<Bytes> styles;
  std::optional<Bytes> font_table;
  std::vector<Bytes> prcs;
  uint16_t prm = 0;
  /// Further table-stream structures at Fib pairs, placed after the others.
  std::vector<std::pair<size_t, Bytes>> pairs;
  /// 32-bit values written into the Fib at byte offsets (story lengths:
  /// 76 main text, 80 footnotes, 96 endnotes), after the main text's own.
  std::vector<std::pair<size_t, uint32_t>> fib_values;
};

inline constexpr uint32_t TEXT_AT = 0x400;
inline constexpr uint32_t CHPX_PAGE = 4;  // page numbers in the WordDocument stream
inline constexpr uint32_t PAPX_PAGE = 5;

inline Streams doc_streams(const DocPlan& plan) {
  Bytes word = fib();
  const uint32_t count = static_cast<uint32_t>(plan.unicode ? plan.text16.size() : plan.text.size());
  word.resize(std::max<size_t>(PAPX_PAGE * 512 + 512, TEXT_AT + 2 * size_t{count}), 0);
  if (plan.unicode) {
    for (size_t k = 0; k < plan.text16.size(); ++k) put16(word, TEXT_AT + 2 * k, plan.text16[k]);
  } else {
    for (size_t k = 0; k < plan.text.size(); ++k) word[TEXT_AT + k] = static_cast<uint8_t>(plan.text[k]);
  }
  put32(word, 76, count);
  Bytes table;
  auto place = [&](size_t pair, const Bytes& bytes) {
    set_pair(word, pair, static_cast<uint32_t>(table.size()), static_cast<uint32_t>(bytes.size()));
    table.insert(table.end(), bytes.begin(), bytes.end());
  };
  place(33, clx({{count, TEXT_AT, !plan.unicode, plan.prm}}, plan.prcs));
  const uint32_t text_end = TEXT_AT + count * (plan.unicode ? 2 : 1);
  if (plan.chpx) {
    std::copy(plan.chpx->begin(), plan.chpx->end(), word.begin() + CHPX_PAGE * 512);
    Bytes bins;
    add32(bins, TEXT_AT);
    add32(bins, text_end);
    add32(bins, CHPX_PAGE);
    place(12, bins);
  }
  if (plan.papx) {
    std::copy(plan.papx->begin(), plan.papx->end(), word.begin() + PAPX_PAGE * 512);
    Bytes bins;
    add32(bins, TEXT_AT);
    add32(bins, text_end);
    add32(bins, PAPX_PAGE);
    place(13, bins);
  }
  if (plan.styles) place(1, *plan.styles);
  if (plan.font_table) place(15, *plan.font_table);
  for (const auto& [pair, bytes] : plan.pairs) place(pair, bytes);
  for (const auto& [at, value] : plan.fib_values) put32(word, at, value);
  Streams s;
  s.word = std::move(word);
  s.table0 = std::move(table);
  return s;
}

inline Bytes doc_file(const DocPlan& plan) { return compound(doc_streams(plan)); }

}  // namespace brivel::docbin::test
