#pragma once
// The benchmark document: body paragraphs of 8 to 19 words with mixed run
// formatting (plain, bold, italic in another font, coloured and larger, a
// hyperlink), some paragraph formatting, a 4 x 3 table every 300 paragraphs,
// and a header and a footer.

#include "doc/document/document.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace bench {

using namespace brivel::doc;

inline constexpr size_t TABLE_EVERY = 300;

inline const char* const WORDS[] = {"The",   "quick",  "brown",   "fox",   "jumps", "over", "the",   "lazy", "dog",
                                    "while", "seven",  "zebras",  "quietly", "graze", "near", "a",   "river", "bank"};

// A sentence of 8 to 19 words, different for each k.
inline std::string sentence(size_t k) {
  std::string s;
  const size_t n = 8 + k % 12;
  for (size_t w = 0; w < n; ++w) {
    if (w > 0) s += ' ';
    s += WORDS[(k * 7 + w * 3) % std::size(WORDS)];
  }
  s += " #" + std::to_string(k) + '.';
  return s;
}

// Up to five runs; which ones appear depends on k.
inline Paragraph formatted_para(size_t k) {
  Paragraph p = Paragraph::with_text(sentence(k), CharProps{});
  const uint64_t len = p.text.size();
  const auto apply = [&](uint64_t a, uint64_t b, auto change) { (void)p.format(p.clamp(a), p.clamp(b), change); };
  apply(len / 5, 2 * len / 5, [](CharProps& c) { c.bold = true; });
  if (k % 2 == 0) {
    apply(2 * len / 5, 3 * len / 5, [](CharProps& c) {
      c.italic = true;
      c.font = "Source Serif 4";
    });
  }
  if (k % 3 == 0) {
    apply(3 * len / 5, 4 * len / 5, [](CharProps& c) {
      c.color = TextColor{Rgb{0x1F, 0x4E, 0x79}};
      c.size = 14.0f;
    });
  }
  if (k % 11 == 0) apply(4 * len / 5, len, [](CharProps& c) { c.link = "https://example.invalid/page"; });
  if (k % 10 == 0) p.props.make_mut().style = "Heading2";
  if (k % 7 == 0) {
    p.props.make_mut().align = Align::Justify;
    p.props.make_mut().indent_left = 36.0f;
    p.props.make_mut().indent_first = -18.0f;
    p.props.make_mut().space_after = 6.0f;
  }
  return p;
}

inline Table make_table(size_t k) {
  Table t = Table::make(4, 3, 468.0f);
  for (size_t r = 0; r < t.rows.size(); ++r) {
    for (size_t c = 0; c < t.rows[r].cells.size(); ++c) {
      t.rows[r].cells[c].blocks = {para_block(formatted_para(k + r * 3 + c))};
    }
  }
  return t;
}

/// `paras` body paragraphs (and a table before every 300th).
inline Document build_document(size_t paras) {
  Document doc;
  doc.body.clear();
  doc.body.reserve(paras + paras / TABLE_EVERY);
  for (size_t k = 0; k < paras; ++k) {
    if (k > 0 && k % TABLE_EVERY == 0) doc.body.push_back(make_block(Block(make_table(k))));
    doc.body.push_back(para_block(formatted_para(k)));
  }
  (void)doc.add_part(PartKind::Header, {para_block(Paragraph::with_text("Running head", CharProps{}))});
  (void)doc.add_part(PartKind::Footer, {para_block(Paragraph::with_text("Page footer", CharProps{}))});
  doc.ensure_nonempty();
  return doc;
}

}  // namespace bench
