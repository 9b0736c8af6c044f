/*
 * Builds synthetic documents that come out the same on every run, so that timings can be compared.
 * In build_document everything follows from the paragraph's index: formatted_para lays formatting
 * over the words from sentence, and make_table fills its cells with the same kind of paragraph.
 * build_report instead takes its words, lengths and choices in turn from one ReportRandom, so
 * adding, dropping or moving a single draw changes all that follows. It also sets up styles and
 * list definitions before the paragraphs that name them.
 */
#pragma once
// The benchmark document: body paragraphs of 8 to 19 words with mixed run
// formatting (plain, bold, italic in another font, coloured and larger, a
// hyperlink), some paragraph formatting, a 4 x 3 table every 300 paragraphs,
// and a header and a footer.

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace bench {

using namespace brivel::doc;

// Tables come on top of the paragraphs asked for: 5,000 paragraphs bring 16 tables, and fewer than
// 301 bring none.
inline constexpr size_t TABLE_EVERY = 300;

inline const char* const WORDS[] = {"The",   "quick",  "brown",   "fox",   "jumps", "over", "the",   "lazy", "dog",
                                    "while", "seven",  "zebras",  "quietly", "graze", "near", "a",   "river", "bank"};

// A sentence of 8 to 19 words, different for each k.
inline std::string sentence(size_t k) {
  std::string s;
  // k = 0 gives 8 words, k = 11 gives 19, and k = 12 starts again at 8.
  const size_t n = 8 + k % 12;
  for (size_t w = 0; w < n; ++w) {
    if (w > 0) s += ' ';
    // With 18 words and a step of 3, a sentence goes round six of them: k = 0 reads "The fox the
    // while quietly a The fox".
    s += WORDS[(k * 7 + w * 3) % std::size(WORDS)];
  }
  // The number is what makes the text unique, since the words alone repeat every 36 sentences.
  s += " #" + std::to_string(k) + '.';
  return s;
}

// Up to five runs; which ones appear depends on k.
inline Paragraph formatted_para(size_t k) {
  Paragraph p = Paragraph::with_text(sentence(k), CharProps{});
  const uint64_t len = p.text.size();
  // The calls below work on separate fifths of the text. For 50 characters, bold covers 10 to 20,
  // italic 20 to 30, colour 30 to 40 and the link 40 to 50. For k = 1 only the bold applies; for k
  // = 66 all four do.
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
    // The negative first-line indent makes a hanging one: the first line starts at 18, the rest at
    // 36.
    p.props.make_mut().indent_first = -18.0f;
    p.props.make_mut().space_after = 6.0f;
  }
  return p;
}

inline Table make_table(size_t k) {
  Table t = Table::make(4, 3, 468.0f);
  for (size_t r = 0; r < t.rows.size(); ++r) {
    for (size_t c = 0; c < t.rows[r].cells.size(); ++c) {
      // The twelve cells use k to k + 11, so they repeat the text and formatting of the body
      // paragraphs that follow the table.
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
    // The test for k > 0 keeps a table from opening the document.
    if (k > 0 && k % TABLE_EVERY == 0) doc.body.push_back(make_block(Block(make_table(k))));
    doc.body.push_back(para_block(formatted_para(k)));
  }
  (void)doc.add_part(PartKind::Header, {para_block(Paragraph::with_text("Running head", CharProps{}))});
  (void)doc.add_part(PartKind::Footer, {para_block(Paragraph::with_text("Page footer", CharProps{}))});
  doc.ensure_nonempty();
  return doc;
}

// The report document's vocabulary and its fixed pseudo-random sequence, so
// every run lays out the same text.
inline const char* const REPORT_WORDS[] = {
    "layout", "engine", "paragraph", "document", "margin", "column", "section", "style",   "table",
    "picture", "footnote", "heading", "list", "number", "border", "shading", "caret", "selection",
    "font", "glyph", "kerning", "spacing", "indent", "tab", "field", "index", "page"};

struct ReportRandom {
  uint64_t state = 42;
  uint32_t next() {
    // A linear congruential step that relies on unsigned 64-bit arithmetic wrapping round. The low
    // bits of such a state repeat after short periods, so the shift keeps only the top 31.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
  /// A number in [lo, hi].
  uint32_t between(uint32_t lo, uint32_t hi) { return lo + next() % (hi - lo + 1); }
  const char* word() { return REPORT_WORDS[next() % std::size(REPORT_WORDS)]; }
  /// `k` words, the first capitalised, ending with a full stop.
  std::string sentence(size_t k) {
    std::string s;
    for (size_t i = 0; i < k; ++i) {
      if (i > 0) s += ' ';
      s += word();
    }
    // Only a lowercase ASCII letter is changed; with k = 0 the string is empty and the result is a
    // lone full stop.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
    return s + '.';
  }
};

// The id serves as the name too, and paragraphs refer to the style by it, so it must match the
// strings build_report sets.
inline void add_report_style(Document& d, const std::string& id, float size, float before) {
  Style style;
  style.id = id;
  style.name = id;
  style.kind = StyleKind::Paragraph;
  style.based_on = "Normal";
  style.next = "Normal";
  style.para.space_before = before;
  style.para.space_after = 6.0f;
  style.para.keep_next = true;
  style.chr.bold = true;
  style.chr.size = size;
  d.styles.make_mut().upsert(style);
}

/// The report document of about `pages` pages (see the top of this file).
inline Document build_report(size_t pages) {
  ReportRandom r;
  Document d;
  d.body.clear();
  add_report_style(d, "Heading1", 16.0f, 24.0f);
  add_report_style(d, "Heading2", 14.0f, 10.0f);
  d.numbering.abstracts.push_back(AbstractNum{1, std::nullopt, levels_for(ListKind(ListKind::Bullet))});
  d.numbering.abstracts.push_back(AbstractNum{2, std::nullopt, levels_for(ListKind(ListKind::Number))});
  // Every bullet item in the report uses this one instance of definition 1. Numbered lists get
  // instances of definition 2, with ids from 2 up.
  d.numbering.nums.push_back(Num{1, 1, {}, {}});
  uint32_t next_num = 2;
  for (size_t p = 0; p < pages; ++p) {
    Paragraph heading = Paragraph::with_text("Section " + std::to_string(p + 1) + ": " + r.sentence(4), CharProps{});
    heading.text.pop_back();  // no full stop in a heading
    // Sections 1, 11, 21 and so on get the higher heading, the nine after each the lower one.
    heading.props.make_mut().style = p % 10 == 0 ? "Heading1" : "Heading2";
    d.body.push_back(para_block(std::move(heading)));
    for (int k = 0; k < 3; ++k) {
      std::string text;
      // Four sentences of 8 to 18 words, so 32 to 72 words a paragraph.
      for (int s = 0; s < 4; ++s) text += (s > 0 ? " " : "") + r.sentence(r.between(8, 18));
      Paragraph para = Paragraph::with_text(text, CharProps{});
      para.props.make_mut().space_after = 6.0f;
      if (r.next() % 2 == 0) {
        BlockList note;
        note.push_back(para_block(Paragraph::with_text(r.sentence(10), CharProps{})));
        // The note is stored first because the reference needs its id. If no id comes back, the
        // paragraph goes in without a reference.
        if (const auto id = d.add_part(PartKind::Footnote, std::move(note)))
          (void)para.insert_object(para.text.size(), InlineObject(obj::NoteRef{NoteKind::Footnote, *id, {}}), {});
      }
      d.body.push_back(para_block(std::move(para)));
    }
    // Each section ends with either a bulleted and a numbered list or a table, at about even odds.
    if (r.next() % 2 == 0) {
      for (int i = 0; i < 5; ++i) {
        Paragraph item = Paragraph::with_text(r.sentence(6), CharProps{});
        item.props.make_mut().numbering = NumRef{1, 0};
        d.body.push_back(para_block(std::move(item)));
      }
      // Each numbered list starts again at 1.
      d.numbering.nums.push_back(Num{next_num, 2, {{0, 1}}, {}});
      for (int i = 0; i < 3; ++i) {
        Paragraph item = Paragraph::with_text(r.sentence(5), CharProps{});
        item.props.make_mut().numbering = NumRef{next_num, 0};
        d.body.push_back(para_block(std::move(item)));
      }
      // Moves on only when a list was made, so the ids run without gaps.
      ++next_num;
    } else {
      // Eight rows of four cells. The first row holds "Col 0" to "Col 3" and draws nothing from
      // the generator, so a table uses 28 draws.
      Table t = Table::make(8, 4, 468.0f);
      for (size_t row = 0; row < t.rows.size(); ++row)
        for (size_t c = 0; c < t.rows[row].cells.size(); ++c)
          t.rows[row].cells[c].blocks = {
              para_block(Paragraph::with_text(row == 0 ? "Col " + std::to_string(c) : std::string(r.word()), CharProps{}))};
      t.rows[0].props.header = true;
      d.body.push_back(make_block(Block(std::move(t))));
    }
  }
  d.ensure_nonempty();
  return d;
}

}  // namespace bench
