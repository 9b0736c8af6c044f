// Citation and bibliography text in every built-in style, the citation
// field as it is read back, and the order of a bibliography.

#include "doc/core/source.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/citations/citations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

namespace cit = cmd::citations;

// Builds a book with no journal, URL or pages. It is returned by value, so a test can blank or
// replace a field without touching any other case.
doc::Source smith() {
  doc::Source s;
  s.tag = "Smith2020";
  s.kind = "book";
  s.author = "Smith, John";
  s.year = "2020";
  s.title = "A Study";
  s.publisher = "Acme";
  s.city = "Paris";
  return s;
}

// Shares author, year and title with smith() but has no publisher or city. The kind is not
// assigned; the journal is what marks it as an article, since type_code gives J for a source with
// a journal even when its kind is "thesis".
doc::Source article() {
  doc::Source s;
  s.tag = "Smith2020a";
  s.author = "Smith, John";
  s.year = "2020";
  s.title = "A Study";
  s.journal = "Nature";
  s.volume = "5";
  s.pages = "1-9";
  return s;
}

// One source by (Smith, John) of 2020 as number 3, without and with pages.
TEST(CitationText, OneAuthorInEveryStyle) {
  // The last row shows the fallback: an unknown style name gives the same text as APA. IEEE is the
  // one row where the pages leave no trace, so both of its columns are "[3]".
  const struct {
    std::string_view style;
    std::string_view plain;
    std::string_view pages;
  } cases[] = {
      {"APA", "(Smith, 2020)", "(Smith, 2020, p. 12)"},
      {"Chicago", "(Smith 2020)", "(Smith 2020, 12)"},
      {"GB/T 7714", "[3]", "[3, 12]"},
      {"GOST (name sort)", "[3]", "[3, p. 12]"},
      {"GOST (title sort)", "[3]", "[3, p. 12]"},
      {"Harvard (Anglia)", "(Smith, 2020)", "(Smith, 2020, p. 12)"},
      {"IEEE", "[3]", "[3]"},
      {"ISO 690 (author-date)", "(Smith 2020)", "(Smith 2020, p. 12)"},
      {"ISO 690 (numerical)", "(3)", "(3, p. 12)"},
      {"MLA", "(Smith)", "(Smith 12)"},
      {"SIST02", "(3)", "(3, p. 12)"},
      {"Turabian", "(Smith 2020)", "(Smith 2020, 12)"},
      {"no such style", "(Smith, 2020)", "(Smith, 2020, p. 12)"},
  };
  for (const auto& c : cases) {
    // The number 3 goes to every style, but only the numbered ones print it. The streamed style
    // name tells which row failed, as all rows share this line.
    EXPECT_EQ(cit::cite(smith(), c.style, 3, ""), c.plain) << c.style;
    EXPECT_EQ(cit::cite(smith(), c.style, 3, "12"), c.pages) << c.style;
  }
}

// One to four authors: from `et_al_from` authors on only the first is named.
TEST(CitationText, OneToFourAuthors) {
  // Entry n holds n + 1 authors, split by semicolons, with the surname before the comma. The order
  // must match that of the `want` arrays below.
  const std::vector<std::string> author_texts = {
      "Smith, John", "Smith, John; Doe, Jane", "Smith, John; Doe, Jane; Roe, Richard",
      "Smith, John; Doe, Jane; Roe, Richard; Poe, Edgar"};
  const struct {
    std::string_view style;
    std::string_view pages;
    // Indexed like author_texts. The rows pin where "et al." starts: at three authors for APA,
    // Chicago and MLA, at four for Harvard, ISO 690 and Turabian. Three authors thus give "Smith
    // et al." in Chicago but "Smith, Doe and Roe" in Turabian. IEEE names no author, so its text
    // is the same for any count.
    std::array<std::string_view, 4> want;
  } cases[] = {
      {"APA", "", {"(Smith, 2020)", "(Smith & Doe, 2020)", "(Smith et al., 2020)", "(Smith et al., 2020)"}},
      {"Chicago", "", {"(Smith 2020)", "(Smith and Doe 2020)", "(Smith et al. 2020)", "(Smith et al. 2020)"}},
      {"Harvard (Anglia)",
       "",
       {"(Smith, 2020)", "(Smith and Doe, 2020)", "(Smith, Doe and Roe, 2020)", "(Smith et al., 2020)"}},
      {"ISO 690 (author-date)",
       "4",
       {"(Smith 2020, p. 4)", "(Smith and Doe 2020, p. 4)", "(Smith, Doe and Roe 2020, p. 4)",
        "(Smith et al. 2020, p. 4)"}},
      {"MLA", "4", {"(Smith 4)", "(Smith and Doe 4)", "(Smith et al. 4)", "(Smith et al. 4)"}},
      {"Turabian",
       "",
       {"(Smith 2020)", "(Smith and Doe 2020)", "(Smith, Doe and Roe 2020)", "(Smith et al. 2020)"}},
      {"IEEE", "4", {"[3]", "[3]", "[3]", "[3]"}},
  };
  for (const auto& c : cases) {
    // The bound 4 is the size of both author_texts and `want`; a fifth author count needs all
    // three changed together.
    for (size_t n = 0; n < 4; ++n) {
      doc::Source s = smith();
      s.author = author_texts[n];
      EXPECT_EQ(cit::cite(s, c.style, 3, c.pages), c.want[n]) << c.style << " with " << n + 1;
    }
  }
}

TEST(CitationText, MissingYearAndAuthors) {
  doc::Source s = smith();
  // The two functions treat a missing year differently: the APA citation leaves the place after
  // the comma empty, while the APA entry writes "n.d." in the parentheses.
  s.year = "";
  EXPECT_EQ(cit::cite(s, "APA", 1, ""), "(Smith, )");
  EXPECT_EQ(cit::entry(s, "APA", 1), "Smith, J. (n.d.). A Study. Acme.");
  s = smith();
  // Splitting this at the semicolon leaves only blank names, which count as no author. The
  // citation then uses the title in the author's place, and the entry drops the author piece with
  // its punctuation, so APA starts at "(2020)" and IEEE at the quoted title.
  s.author = " ; ";
  EXPECT_EQ(cit::cite(s, "APA", 1, ""), "(A Study, 2020)");
  EXPECT_EQ(cit::entry(s, "APA", 1), "(2020). A Study. Acme.");
  EXPECT_EQ(cit::entry(s, "IEEE", 1), "[1] “A Study,” Paris: Acme, 2020.");
}

// The book entry of the same source as number 3, in every style.
TEST(EntryText, BookInEveryStyle) {
  // The rows cover the ways one name is written: "Smith, J.", "Smith, John", "SMITH J", "Smith
  // J.", "J. Smith" and "SMITH, John". They also pin the form of the number, such as "[3]", "3."
  // or "3)", which the author-date styles leave out.
  const struct {
    std::string_view style;
    std::string_view want;
  } cases[] = {
      {"APA", "Smith, J. (2020). A Study. Acme."},
      {"Chicago", "Smith, John. 2020. A Study. Paris: Acme."},
      {"GB/T 7714", "[3] SMITH J. A Study[M]. Paris: Acme, 2020."},
      {"GOST (name sort)", "3. Smith J. A Study. – Paris : Acme, 2020."},
      {"GOST (title sort)", "3. Smith J. A Study. – Paris : Acme, 2020."},
      {"Harvard (Anglia)", "Smith, J., 2020. A Study. Paris: Acme."},
      {"IEEE", "[3] J. Smith, “A Study,” Paris: Acme, 2020."},
      {"ISO 690 (author-date)", "SMITH, John, 2020. A Study. Paris: Acme."},
      {"ISO 690 (numerical)", "3. SMITH, John. A Study. Paris: Acme, 2020."},
      {"MLA", "Smith, John. “A Study.” Acme, 2020."},
      {"SIST02", "3) Smith, John. A Study. Paris, Acme, 2020."},
      {"Turabian", "Smith, John. A Study. Paris: Acme, 2020."},
  };
  for (const auto& c : cases) EXPECT_EQ(cit::entry(smith(), c.style, 3), c.want) << c.style;
}

// An article in Nature, volume 5, pages 1-9, as number 3.
TEST(EntryText, ArticleInEveryStyle) {
  // Compared with the book table, the journal, volume and pages replace city and publisher, and
  // GB/T 7714 changes its code from [M] to [J]. Turabian also changes its title from plain to
  // quoted.
  const struct {
    std::string_view style;
    std::string_view want;
  } cases[] = {
      {"APA", "Smith, J. (2020). A Study. Nature, 5, 1-9."},
      {"Chicago", "Smith, John. 2020. A Study. Nature, 5, 1-9."},
      {"GB/T 7714", "[3] SMITH J. A Study[J]. Nature, 2020, 5: 1-9."},
      {"GOST (name sort)", "3. Smith J. A Study // Nature. – 2020. – Vol. 5. – P. 1-9."},
      {"GOST (title sort)", "3. Smith J. A Study // Nature. – 2020. – Vol. 5. – P. 1-9."},
      {"Harvard (Anglia)", "Smith, J., 2020. A Study. Nature, 5, pp. 1-9."},
      {"IEEE", "[3] J. Smith, “A Study,” Nature, 5, 1-9, 2020."},
      {"ISO 690 (author-date)", "SMITH, John, 2020. A Study. Nature, 5, 1-9."},
      {"ISO 690 (numerical)", "3. SMITH, John. A Study. Nature. 2020, 5, 1-9."},
      {"MLA", "Smith, John. “A Study.” Nature, 5, 1-9, 2020."},
      {"SIST02", "3) Smith, John. A Study. Nature. 2020, vol. 5, p. 1-9."},
      {"Turabian", "Smith, John. “A Study.” Nature 5 (2020): 1-9."},
  };
  for (const auto& c : cases) EXPECT_EQ(cit::entry(article(), c.style, 3), c.want) << c.style;
}

TEST(EntryText, OptionalPiecesAndDots) {
  doc::Source s = smith();
  // A URL is added at the end, but each style closes it in its own way: APA puts no dot after it,
  // Harvard wraps it in angle brackets, and GB/T 7714 ends with a dot and also extends the type
  // code from M to M/OL.
  s.url = "http://x.org";
  EXPECT_EQ(cit::entry(s, "APA", 1), "Smith, J. (2020). A Study. Acme. http://x.org");
  EXPECT_EQ(cit::entry(s, "Harvard (Anglia)", 1),
            "Smith, J., 2020. A Study. Paris: Acme. Available at: <http://x.org>.");
  EXPECT_EQ(cit::entry(s, "GB/T 7714", 1), "[1] SMITH J. A Study[M/OL]. Paris: Acme, 2020. http://x.org.");
  // No publisher: the optional piece goes, "{pub}" is the city alone.
  s = smith();
  // APA names only the publisher, so the whole piece disappears. GOST keeps the " : " that follows
  // the city, as that text does not depend on the publisher.
  s.publisher = "";
  EXPECT_EQ(cit::entry(s, "APA", 1), "Smith, J. (2020). A Study.");
  EXPECT_EQ(cit::entry(s, "Chicago", 1), "Smith, John. 2020. A Study. Paris.");
  EXPECT_EQ(cit::entry(s, "GOST (name sort)", 1), "1. Smith J. A Study. – Paris : 2020.");
  // A "." is not doubled where names or titles already end with one.
  s = smith();
  // Both joins are hit in one entry: "Smith, J." and "A Study." each meet a following piece that
  // starts with a dot, and one dot remains at each place.
  s.author = "Smith, J.";
  s.title = "A Study.";
  EXPECT_EQ(cit::entry(s, "Chicago", 1), "Smith, J. 2020. A Study. Paris: Acme.");
  // An article without volume keeps its mandatory text.
  s = article();
  // GOST loses "Vol. 5. – " as a unit, label and separator included, while Turabian loses just the
  // number and its space before "(2020)".
  s.volume = "";
  EXPECT_EQ(cit::entry(s, "Turabian", 1), "Smith, John. “A Study.” Nature (2020): 1-9.");
  EXPECT_EQ(cit::entry(s, "GOST (name sort)", 1), "1. Smith J. A Study // Nature. – 2020. – P. 1-9.");
}

// The dot is dropped from the added text, and only if the text so far ends in a dot. "a." plus
// ".." gives "a..", so one dot goes and not the whole run; "a. " ends in a space, so ". b" is
// added in full.
TEST(EntryText, PushTextDropsOneDot) {
  const struct {
    std::string_view so_far;
    std::string_view add;
    std::string_view want;
  } cases[] = {
      {"", ".x", ".x"},     {"a.", ".b", "a.b"}, {"a", ".b", "a.b"},
      {"a.", "b", "a.b"},   {"a.", "..", "a.."}, {"a. ", ". b", "a. . b"},
  };
  for (const auto& c : cases) {
    std::string out(c.so_far);
    cit::push_text(out, c.add);
    EXPECT_EQ(out, c.want) << c.so_far << " + " << c.add;
  }
}

TEST(EntryText, TypeCodes) {
  // The rows fix the precedence. A web kind gives EB/OL with or without a URL and even beats a
  // journal; a journal in turn beats "thesis". An empty kind counts as a book, an unlisted kind
  // becomes Z, and a URL appends "/OL" to the other codes. "Website" and "Book" show that capitals
  // in the kind do not matter.
  const struct {
    std::string_view kind;
    std::string_view journal;
    std::string_view url;
    std::string_view want;
  } cases[] = {
      {"Website", "", "", "EB/OL"},  {"web", "Nature", "u", "EB/OL"}, {"", "", "", "M"},
      {"Book", "", "", "M"},         {"book", "", "u", "M/OL"},       {"report", "", "", "R"},
      {"article", "", "", "J"},      {"thesis", "", "", "Z"},         {"thesis", "", "u", "Z/OL"},
      {"thesis", "Nature", "", "J"}, {"thesis", "Nature", "u", "J/OL"},
  };
  for (const auto& c : cases) {
    doc::Source s;
    s.kind = c.kind;
    s.journal = c.journal;
    s.url = c.url;
    EXPECT_EQ(cit::type_code(s), c.want) << c.kind << "/" << c.journal << "/" << c.url;
  }
}

TEST(CitationField, ReadBack) {
  using R = std::optional<cit::CitationRef>;
  // The keyword must be in capitals and followed by white space and a tag, else the result is
  // nullopt. Tabs and repeated spaces separate as one space does. Of two \p switches the first
  // wins, so the third row yields "3-4" and not "x"; the \l switch and its value are skipped.
  const struct {
    std::string_view instr;
    R want;
  } cases[] = {
      {"CITATION Smith2020", cit::CitationRef{"Smith2020", ""}},
      {"CITATION Smith2020 \\p 12", cit::CitationRef{"Smith2020", "12"}},
      {" CITATION\t a  \\p  3-4 \\p x", cit::CitationRef{"a", "3-4"}},
      {"CITATION a \\l 1033", cit::CitationRef{"a", ""}},
      {"citation x", std::nullopt},
      {"CITATION", std::nullopt},
      {"CITATION  ", std::nullopt},
      {"CITATIONS x", std::nullopt},
      {"BIBLIOGRAPHY", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cit::citation_ref(c.instr), c.want) << c.instr;
  // The writing side, matching the first two rows above: empty pages leave out the \p switch
  // altogether, so reading the text back gives empty pages again.
  EXPECT_EQ(cit::citation_instr("Smith2020", ""), "CITATION Smith2020");
  EXPECT_EQ(cit::citation_instr("Smith2020", "12"), "CITATION Smith2020 \\p 12");
}

// A document with the sources by tag, author and title, and one paragraph
// per citation tag (inside a table cell when the tag starts with "cell:").
doc::Document cited(const std::vector<std::array<std::string, 3>>& sources, const std::vector<std::string>& tags) {
  doc::Document d;
  for (const auto& [tag, author, title] : sources) {
    doc::Source s;
    s.tag = tag;
    s.author = author;
    s.title = title;
    d.sources.push_back(s);
  }
  // Whatever a new document starts with is removed, so body[i] is the paragraph for tags[i].
  d.body.clear();
  for (const std::string& tag : tags) {
    // The one-character text gives the field a fixed place: offset 1, right after the "x".
    doc::Paragraph p = doc::Paragraph::with_text("x", doc::CharProps{});
    (void)p.insert_object(1, doc::obj::Field{"CITATION " + tag, "", false, false}, doc::CharPropsRef());
    d.body.push_back(doc::para_block(std::move(p)));
  }
  // With an empty tag list the loop adds no paragraph, so the body is still empty when this call
  // runs.
  d.ensure_nonempty();
  return d;
}

TEST(BibOrder, OrdersOfTheThreeKinds) {
  // The list order differs from both sorted orders, so a missing sort would show. The lower-case
  // "alpha" must still come before "Beta", which a plain byte comparison would not give.
  const std::vector<std::array<std::string, 3>> sources = {
      {"b", "Young, Ann", "Zeta"},  // 0
      {"a", "", "alpha"},           // 1: no author, sorted by its title
      {"c", "Brown, Bo", "Beta"},   // 2
      {"a", "Abel, Al", "Gamma"},   // 3: the same tag again
  };
  using L = std::vector<size_t>;
  // `want` holds indexes into the source list. For tags c, b, c, a in Cited order, c gives 2, b
  // gives 0, the second c adds nothing, and a gives 1 but not 3, which repeats the tag. For c and
  // a in Author order both sources tagged a are taken, giving Abel, alpha, Brown: 3, 1, 2.
  const struct {
    std::vector<std::string> tags;
    cit::BibOrder order;
    L want;
  } cases[] = {
      // No citation: every source, sorted by the order (Cited keeps the list).
      {{}, cit::BibOrder::Cited, L{0, 1, 2, 3}},
      {{}, cit::BibOrder::Author, L{3, 1, 2, 0}},
      {{}, cit::BibOrder::Title, L{1, 2, 3, 0}},
      // Cited: the first source of each tag in the order of first citation.
      {{"c", "b", "c", "a"}, cit::BibOrder::Cited, L{2, 0, 1}},
      // Author and title: every source with a cited tag, sorted.
      {{"c", "a"}, cit::BibOrder::Author, L{3, 1, 2}},
      {{"c", "a"}, cit::BibOrder::Title, L{1, 2, 3}},
      // Only unknown tags: nothing.
      {{"zz", "yy"}, cit::BibOrder::Cited, L{}},
      {{"zz"}, cit::BibOrder::Author, L{}},
      {{"zz", "b"}, cit::BibOrder::Cited, L{0}},
  };
  for (const auto& c : cases) {
    // The message identifies a row by its number of tags and the numeric value of its order.
    EXPECT_EQ(cit::bib_order(cited(sources, c.tags), c.order), c.want) << c.tags.size() << " " << int(c.order);
  }
}

TEST(BibOrder, EqualKeysKeepTheirOrderAndCellsCount) {
  // No tags are cited, so all three sources take part: "Able" moves to the front and the two that
  // share a surname stay in list order.
  doc::Document d = cited({{"x", "Same, A", "t"}, {"y", "same, B", "t"}, {"z", "Able, C", "t"}}, {});
  EXPECT_EQ(cit::bib_order(d, cit::BibOrder::Author), (std::vector<size_t>{2, 0, 1}));
  // A citation inside a table cell counts as any other.
  doc::Document inner = cited({{"x", "", "t"}, {"y", "", "t"}}, {"y"});
  doc::Table table;
  table.rows.resize(1);
  table.rows[0].cells.resize(1);
  // Takes the ready-made citation of "y" out of the helper document, so the cell holds the same
  // kind of paragraph as a body citation.
  table.rows[0].cells[0].blocks.push_back(inner.body[0]);
  // Built without tags, so the table's citation is the only one. If cells were not searched, the
  // document would count as having no citation and the result would be both sources, 0 and 1,
  // instead of 1 alone.
  d = cited({{"x", "", "t"}, {"y", "", "t"}}, {});
  d.body.insert(d.body.begin(), doc::make_block(doc::Block(std::move(table))));
  EXPECT_EQ(cit::bib_order(d, cit::BibOrder::Cited), (std::vector<size_t>{1}));
}

}  // namespace
}  // namespace brivel::engine
