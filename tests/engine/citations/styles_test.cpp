// The built-in citation styles by name, and the author-name operations.

#include "doc/core/source.h"
#include "engine/cmd/citations/citations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

namespace cit = cmd::citations;

// The order is part of the contract: the checks below use positions in the table, and the first
// style is the one that unknown names fall back to.
TEST(CitationStyles, TheTableInItsOrder) {
  std::vector<std::string_view> names;
  for (const cit::CiteStyle& style : cit::styles()) names.push_back(style.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"APA", "Chicago", "GB/T 7714", "GOST (name sort)",
                                                  "GOST (title sort)", "Harvard (Anglia)", "IEEE",
                                                  "ISO 690 (author-date)", "ISO 690 (numerical)", "MLA", "SIST02",
                                                  "Turabian"}));
  // What the citation and entry tables below do not show on their own.
  const auto& apa = cit::styles()[0];
  EXPECT_EQ(apa.heading, "References");
  EXPECT_EQ(cit::styles()[9].heading, "Works Cited");
  EXPECT_EQ(cit::styles()[11].heading, "Bibliography");
  // The three orders lead to different bibliographies: GB/T 7714 lists sources as cited, while the
  // two GOST styles differ in sorting by title or by author.
  EXPECT_EQ(cit::styles()[2].order, cit::BibOrder::Cited);
  EXPECT_EQ(cit::styles()[4].order, cit::BibOrder::Title);
  EXPECT_EQ(cit::styles()[3].order, cit::BibOrder::Author);
  // Without a page prefix a citation leaves out its page, which is why the refresh test sees [2]
  // for a citation that has \p 7.
  EXPECT_EQ(cit::styles()[6].form.page_prefix, std::nullopt);
  // The address is compared: the fallback is the table's own entry, not an equal copy.
  EXPECT_EQ(&cit::style_or_first("no such style"), &apa);
}

// A name is matched without regard to case, outer white space or a final "xsl". A full style name
// is found as such; otherwise the key must begin with an alias, and the longest fitting alias
// decides, so "gosttitle" is not taken for "gost". The key "iso690nmerical" does not begin with
// "iso690num", so each spelling needs its own match.
TEST(CitationStyles, FindByNameOrAlias) {
  const struct {
    std::string_view given;
    std::optional<std::string_view> found;
  } cases[] = {
      {"apa", "APA"},
      {"APA", "APA"},
      {" Apa ", "APA"},
      {"\u3000ieee\t", "IEEE"},            // Unicode white space trimmed
      {"gb/t 7714", "GB/T 7714"},
      {"iso 690 (NUMERICAL)", "ISO 690 (numerical)"},
      {"apartment", "APA"},                // the key begins with an alias
      {"apa6th", "APA"},
      {"ieee2006", "IEEE"},
      {"gost", "GOST (name sort)"},
      {"GostName.xsl", "GOST (name sort)"},
      {"gosttitle", "GOST (title sort)"},
      {"GostTitle.XSL", "GOST (title sort)"},  // the longer alias wins
      {"ISO690Nmerical.XSL", "ISO 690 (numerical)"},
      {"iso690num", "ISO 690 (numerical)"},
      {"iso 690", "ISO 690 (author-date)"},
      {"HarvardAnglia2008OfficeOnline.xsl", "Harvard (Anglia)"},
      {"SIST02.XSL", "SIST02"},
      {"Turabian", "Turabian"},
      {"mla", "MLA"},
      {"chicago.xsl", "Chicago"},
      {"", std::nullopt},
      {"xsl", std::nullopt},               // nothing left once "xsl" is dropped
      {"unknown", std::nullopt},
      {"ap", std::nullopt},                // shorter than every alias
      {"Émile", std::nullopt},
  };
  for (const auto& c : cases) {
    const cit::CiteStyle* style = cit::find_style(c.given);
    // An unknown name gives a null pointer, turned into nullopt here so that both outcomes can be
    // compared without reading through null.
    EXPECT_EQ(style ? std::optional<std::string_view>(style->name) : std::nullopt, c.found) << c.given;
  }
}

// Semicolons separate authors, and blank parts are dropped. Within a part the first comma splits
// last name from first, and later commas stay in the first name. Without a comma the last word is
// the last name: "Doe Jane Ann" gives last "Ann" and first "Doe Jane". A single word is a last
// name alone.
TEST(AuthorNames, AuthorsOfAnAuthorText) {
  using A = std::vector<cit::Author>;
  const struct {
    std::string_view text;
    A want;
  } cases[] = {
      {"Smith, John; ; Doe Jane Ann", A{{"Smith", "John"}, {"Ann", "Doe Jane"}}},
      {"UNESCO", A{{"UNESCO", ""}}},
      {"  Smith ,  John Ronald , Jr. ", A{{"Smith", "John Ronald , Jr."}}},
      {"", A{}},
      {" ; ;\t", A{}},
      {"de la Cruz, Juana; Ines", A{{"de la Cruz", "Juana"}, {"Ines", ""}}},
      {"Jean-Paul Sartre;Simone de Beauvoir", A{{"Sartre", "Jean-Paul"}, {"Beauvoir", "Simone de"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(cit::authors(c.text), c.want) << c.text;
}

TEST(AuthorNames, InitialsAndNameFormats) {
  // Initials keep the case of the text, and runs of spaces count as one break.
  EXPECT_EQ(cit::initials("  john   ronald ", true), "j. r.");
  // The flag controls only the points; the space between initials stays.
  EXPECT_EQ(cit::initials("John Ronald", false), "J R");
  // A hyphen does not start a new word, so a double name gives one initial.
  EXPECT_EQ(cit::initials("Jean-Paul", true), "J.");
  EXPECT_EQ(cit::initials("\u00C9mile Zola", true), "\u00C9. Z.");
  EXPECT_EQ(cit::initials("", true), "");
  EXPECT_EQ(cit::initials("", false), "");

  const struct {
    uint8_t code;
    std::string_view last;
    std::string_view first;
    std::string_view want;
  } cases[] = {
      {0, "Smith", "John Ronald", "Smith, John Ronald"},
      {1, "Smith", "John Ronald", "John Ronald Smith"},
      {2, "Smith", "John Ronald", "Smith, J. R."},
      {3, "Smith", "John Ronald", "J. R. Smith"},
      {4, "Smith", "John Ronald", "Smith J. R."},
      {5, "Smith", "John Ronald", "SMITH, John Ronald"},
      {6, "Smith", "John Ronald", "SMITH J R"},
      {7, "Smith", "John Ronald", "Smith, John Ronald"},  // unknown codes write code 0
      {2, "UNESCO", "", "UNESCO"},                        // no separator without both parts
      {1, "", "John", "John"},
      {5, "stra\u00DFe", "", "STRASSE"},                  // the full upper-case mapping
      {6, "", "", ""},
  };
  for (const auto& c : cases) {
    // The code is cast because a uint8_t would be printed as a character, not as a number.
    EXPECT_EQ(cit::name(c.code, c.last, c.first), c.want) << int(c.code) << " " << c.last;
  }
}

// The first name may be written differently from the rest: Chicago turns only the first around, as
// in "Smith, John, and Jane Doe". The table also fixes the joining words and whether a comma
// stands before the last one: APA has ", &", Harvard a plain "and".
TEST(AuthorNames, NameListsOfEveryStyle) {
  const auto two = cit::authors("Smith, John; Doe, Jane");
  const auto three = cit::authors("Smith, John; Doe, Jane; Roe, Richard");
  const auto four = cit::authors("Smith, John; Doe, Jane; Roe, Richard; Poe, Edgar");
  const auto five = cit::authors("Smith, John; Doe, Jane; Roe, Richard; Poe, Edgar; Moe, Max");
  const struct {
    std::string_view style;
    std::string_view two;
    std::string_view four;
  } cases[] = {
      {"APA", "Smith, J., & Doe, J.", "Smith, J., Doe, J., Roe, R., & Poe, E."},
      {"Chicago", "Smith, John, and Jane Doe", "Smith, John, Jane Doe, Richard Roe, and Edgar Poe"},
      {"GB/T 7714", "SMITH J, DOE J", "SMITH J, DOE J, ROE R, et al."},
      {"GOST (name sort)", "Smith J., Doe J.", "Smith J., Doe J., Roe R., Poe E."},
      {"GOST (title sort)", "Smith J., Doe J.", "Smith J., Doe J., Roe R., Poe E."},
      {"Harvard (Anglia)", "Smith, J. and Doe, J.", "Smith, J., Doe, J., Roe, R. and Poe, E."},
      {"IEEE", "J. Smith, J. Doe", "J. Smith, J. Doe, R. Roe, E. Poe"},
      {"ISO 690 (author-date)", "SMITH, John and DOE, Jane", "SMITH, John, DOE, Jane, ROE, Richard and POE, Edgar"},
      {"ISO 690 (numerical)", "SMITH, John and DOE, Jane", "SMITH, John, DOE, Jane, ROE, Richard and POE, Edgar"},
      {"MLA", "Smith, John, et al.", "Smith, John, et al."},
      {"SIST02", "Smith, John; Doe, Jane", "Smith, John; Doe, Jane; Roe, Richard; Poe, Edgar"},
      {"Turabian", "Smith, John, and Jane Doe", "Smith, John, Jane Doe, Richard Roe, and Edgar Poe"},
  };
  for (const auto& c : cases) {
    // The result is used without a null check, so each style in the table above must be a name
    // that find_style knows.
    const cit::NameRules& rules = cit::find_style(c.style)->names;
    EXPECT_EQ(cit::name_list(rules, two), c.two) << c.style;
    EXPECT_EQ(cit::name_list(rules, four), c.four) << c.style;
  }
  // Three names take the same joints as four: commas throughout and ", &" before the last.
  EXPECT_EQ(cit::name_list(cit::find_style("APA")->names, three), "Smith, J., Doe, J., & Roe, R.");
  EXPECT_EQ(cit::name_list(cit::find_style("Chicago")->names, two), "Smith, John, and Jane Doe");
  // GB/T 7714 writes at most three names. Five authors are cut to the same three as four are,
  // while exactly three, checked next, are written out without "et al."
  EXPECT_EQ(cit::name_list(cit::find_style("GB/T 7714")->names, five), "SMITH J, DOE J, ROE R, et al.");
  EXPECT_EQ(cit::name_list(cit::find_style("GB/T 7714")->names, three), "SMITH J, DOE J, ROE R");
  // MLA shortens from the second author on, so a single author must stand without "et al."
  EXPECT_EQ(cit::name_list(cit::find_style("MLA")->names, cit::authors("Smith, John")), "Smith, John");
  EXPECT_EQ(cit::name_list(cit::find_style("APA")->names, {}), "");
}

TEST(AuthorNames, AuthorKeyLowersTheLastNameElseTheTitle) {
  doc::Source s;
  s.author = "\u00D6ZT\u00DCRK, Ay; Abel, Bo";
  s.title = "Zebra";
  // Only the first author counts, even though Abel would sort earlier. The letters outside ASCII
  // must be lowered too.
  EXPECT_EQ(cit::author_key(s), "\u00F6zt\u00FCrk");
  s.author = "";
  s.title = "\u039F\u0394\u039F\u03A3 Study";
  EXPECT_EQ(cit::author_key(s), "\u03BF\u03B4\u03BF\u03C2 study");
}

}  // namespace
}  // namespace brivel::engine
