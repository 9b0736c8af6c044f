// The Markdown reader: block structure, inline marks, links and pictures,
// the bounds that keep hostile text cheap, and the document it makes.
#include "formats/markdown/markdown_reader.h"
#include "formats/markdown/markdown_writer.h"

#include "doc/document/document.h"
#include "formats/formats.h"
#include "formats/model/encoding.h"

#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <sstream>

namespace markdown_reader_test {

namespace md = brivel::formats::markdown;
namespace model = brivel::formats::model;
using model::FBlock;
using model::Fmt;
using model::Inline;
using model::Para;
using model::ParaKind;

// A 1 × 1 PNG.
constexpr std::string_view PNG_DATA =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// One inline as a short text: "[bi@u]x" for bold italic text linked to u,
// "{img alt}" for a picture, "{#name}" for a bookmark.
std::string show(const Inline& piece) {
  if (const auto* text = piece.as<Inline::Text>()) {
    const Fmt& f = text->fmt;
    std::string marks;
    if (f.bold) marks += 'b';
    if (f.italic) marks += 'i';
    if (f.strike) marks += 's';
    if (f.code) marks += 'c';
    // Tests whether a link is present, not whether it has text: the empty target of "[a]()" still
    // shows, as "[@]a".
    if (f.link) marks += "@" + *f.link;
    // Unformatted text is shown bare, so literal text that begins with "[b]" would look the same
    // as bold text.
    return marks.empty() ? text->text : "[" + marks + "]" + text->text;
  }
  if (const auto* image = piece.as<Inline::Image>()) return "{img " + image->img.alt + "}";
  if (const auto* mark = piece.as<Inline::Bookmark>()) return "{#" + mark->name + "}";
  return "{?}";
}

// Text inlines of one format in a row count as one, as in a document.
std::string show(const std::vector<Inline>& inlines) {
  std::string out;
  // Points at the format of the previous text inline, inside the vector being read. A picture or
  // bookmark sets it back to null, so the text after one starts a new "|" piece.
  const Fmt* last = nullptr;
  for (const Inline& piece : inlines) {
    const auto* text = piece.as<Inline::Text>();
    // Compares the whole format, so a difference that the marks don't show still splits the
    // output.
    if (text && last && *last == text->fmt) {
      out += text->text;
      continue;
    }
    if (!out.empty()) out += '|';
    out += show(piece);
    last = text ? &text->fmt : nullptr;
  }
  return out;
}

std::string show_para(const Para& p) {
  std::string head;
  // Levels are printed as stored, counted from 0: "L0b P a" is a bullet item of the outermost
  // list.
  if (p.list) head = "L" + std::to_string(p.list->level) + (p.list->ordered ? "o " : "b ");
  switch (p.kind) {
    case ParaKind::Normal: head += "P"; break;
    case ParaKind::Heading: head += "H" + std::to_string(p.level); break;
    case ParaKind::Title: head += "T"; break;
    case ParaKind::Quote: head += "Q"; break;
    case ParaKind::Code: head += "C"; break;
    case ParaKind::Rule: head += "R"; break;
  }
  if (p.align == brivel::doc::Align::Center) head += "(c)";
  if (p.align == brivel::doc::Align::Right) head += "(r)";
  // A paragraph without inlines shows as "P", one that holds an empty text as "P " with a space,
  // so the two can be told apart.
  return p.inlines.empty() ? head : head + " " + show(p.inlines);
}

// Blocks one a line; a table as "T " and its rows, cells "h:" for a header.
std::vector<std::string> show(const std::vector<FBlock>& blocks) {
  std::vector<std::string> out;
  for (const FBlock& block : blocks) {
    if (const Para* p = block.para()) {
      out.push_back(show_para(*p));
      continue;
    }
    std::string line = "T";
    // A block that is not a paragraph is taken to be a table, without a check.
    for (const auto& row : block.table()->rows) {
      line += " [";
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) line += "; ";
        if (row[c].header) line += "h:";
        // The paragraphs of a cell run together with no separator. Each block in a cell must be a
        // paragraph: a table nested in a cell would dereference null here.
        for (const FBlock& inner : row[c].blocks) line += show_para(*inner.para());
      }
      line += "]";
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> read(std::string_view text) { return show(md::parse(text).blocks); }
// The 0 is the nesting depth to start from; BoundedOnHostileText passes 32 to begin at the limit.
std::string inl(std::string_view text) { return show(md::parse_inlines(text, Fmt{}, 0)); }

TEST(MarkdownInlines, EmphasisAndStrike) {
  struct Case {
    std::string_view md;
    std::string shown;
  };
  // In "**a*" the closing run has one star, so it uses one of the two openers and the other stays
  // as text in front; "*a**" is the mirror case. In "~~a **b~~ c**" the strike closes first, which
  // leaves the "**" inside it without a partner, and so the last "**" too. Tildes count just in
  // runs of two: one or three stay literal, and so do underscores inside a word.
  const Case cases[] = {
      {"*a*", "[i]a"},
      {"**a**", "[b]a"},
      {"***a***", "[bi]a"},
      {"_a_", "[i]a"},
      {"~~a~~", "[s]a"},
      {"a*b*c", "a|[i]b|c"},
      {"a_b_c", "a_b_c"},
      {"~a~", "~a~"},
      {"~~~a~~~", "~~~a~~~"},
      {"**a*", "*|[i]a"},
      {"*a**", "[i]a|*"},
      {"*foo**bar**baz*", "[i]foo|[bi]bar|[i]baz"},
      {"* a *", "* a *"},
      {"**a** and __b__", "[b]a| and |[b]b"},
      {"_\xC3\xA9t\xC3\xA9_", "[i]\xC3\xA9t\xC3\xA9"},
      // A no-break space is white space: the run after it can't close.
      {"*a\xC2\xA0*", "*a\xC2\xA0*"},
      // Punctuation beyond ASCII ("«") lets a run inside a word open.
      {"x\xC2\xAB*a*\xC2\xBB", "x\xC2\xAB|[i]a|\xC2\xBB"},
      {"~~a **b~~ c**", "[s]a **b| c**"},
      // A run left over takes the format of the text before it, marks aside.
      {"`a`*", "[c]a*"},
      {"[a](u)*", "[@u]a|*"},
  };
  for (const Case& c : cases) EXPECT_EQ(inl(c.md), c.shown) << c.md;
}

TEST(MarkdownInlines, EscapesReferencesAndCode) {
  struct Case {
    std::string_view md;
    std::string shown;
  };
  // A code span closes at a run of the same number of backticks. One space is taken off each end,
  // as in "`` a`b ``", but a span of nothing but a space keeps it. A line feed becomes a space
  // inside code and stays a line feed outside. A backslash before a letter or at the end of the
  // text is kept. References work in both bases: 0x41 is 65, "A", and 66 is "B".
  const Case cases[] = {
      {"\\*a\\*", "*a*"},
      {"\\a", "\\a"},
      {"a\\", "a\\"},
      {"&amp;", "&"},
      {"&#x41;&#66;", "AB"},
      {"&nosuch;", "&nosuch;"},
      {"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
      {"`a`", "[c]a"},
      {"`` a`b ``", "[c]a`b"},
      {"` `", "[c] "},
      {"`a", "`a"},
      {"``a`", "``a`"},
      {"`a\nb`", "[c]a b"},
      {"`*a*`", "[c]*a*"},
      {"`a` `b`", "[c]a| |[c]b"},
      {"a\nb", "a\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(inl(c.md), c.shown) << c.md;
}

TEST(MarkdownInlines, LinksAutolinksAndTags) {
  struct Case {
    std::string_view md;
    std::string shown;
  };
  // A target that doesn't parse, such as one with a space outside "<>" or an unclosed title,
  // leaves the whole source as text. A link with empty text makes no inline at all. An "<a>" with
  // an id or name becomes a bookmark and one without is dropped, where "data-id" does not count as
  // "id"; other tags such as "<b>" stay as text. "mailto:" is added just where the address lacks
  // it, in either case of letters.
  const Case cases[] = {
      {"[a](u 't')", "[@u]a"},
      {"[a](u \"t\")", "[@u]a"},
      {"[a](u (t))", "[@u]a"},
      {"[a](u 't)", "[a](u 't)"},
      {"[a](<b c>)", "[@b c]a"},
      {"[a](b c)", "[a](b c)"},
      {"[a](b(x)d)", "[@b(x)d]a"},
      {"[a](b\\)c)", "[@b)c]a"},
      {"[a]()", "[@]a"},
      {"[](u)", ""},
      {"[a] (b)", "[a] (b)"},
      {"[a [b](u) c](v)", "[@v]a [b](u) c"},
      {"[a [b](u)", "[a [b](u)"},
      {"[**a** b](u)", "[b@u]a|[@u] b"},
      {"*[a](u)*", "[i@u]a"},
      {"[a`]`](u)", "[@u]a|[c@u]]"},
      {"<https://x.org/a?b>", "[@https://x.org/a?b]https://x.org/a?b"},
      {"<me@x.org>", "[@mailto:me@x.org]me@x.org"},
      {"<MAILTO:me@x.org>", "[@MAILTO:me@x.org]MAILTO:me@x.org"},
      {"<a b>", "<a b>"},
      {"a<br>b", "a\nb"},
      {"a<BR/>b", "a\nb"},
      {"a<br />b", "a\nb"},
      {"<b>x</b>", "<b>x</b>"},
      {"<a id=\"x\"></a>Top", "{#x}|Top"},
      {"<a name='Sec'></A>", "{#Sec}"},
      {"<a href=\"u\"></a>gone", "gone"},
      {"<a data-id=\"x\"></a>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(inl(c.md), c.shown) << c.md;
}

TEST(MarkdownInlines, PicturesOnlyFromDataUris) {
  EXPECT_EQ(inl("![x](" + std::string(PNG_DATA) + ")"), "{img x}");
  // The alternative text is plain: the emphasis marks in it are resolved and dropped.
  EXPECT_EQ(inl("![**x** y](" + std::string(PNG_DATA) + ")"), "{img x y}");
  // A file, an address or bytes of no picture format leave the text.
  EXPECT_EQ(inl("![x](pic.png)"), "x");
  EXPECT_EQ(inl("![x](https://example.org/pic.png)"), "x");
  EXPECT_EQ(inl("![x](data:text/plain,hello)"), "x");
  // The empty alternative text leaves nothing, so the spaces on both sides of the picture meet.
  EXPECT_EQ(inl("a ![](pic.png) b"), "a  b");
}

TEST(MarkdownInlines, BoundedOnHostileText) {
  // Past 32 nested link texts the brackets stay literal.
  std::string nested;
  for (int i = 0; i < 40; ++i) nested += "[";
  nested += "x";
  for (int i = 0; i < 40; ++i) nested += "](u)";
  const std::vector<Inline> deep = md::parse_inlines(nested, Fmt{}, 0);
  // Without this an empty result would pass the loop below unchecked.
  ASSERT_FALSE(deep.empty());
  // Inside a link's text no other link is made, so the outer one wins.
  for (const Inline& piece : deep) ASSERT_EQ(piece.as<Inline::Text>()->fmt.link, "u");
  // A depth of 32 is already at the limit, so a link that would be read at depth 0 comes back as
  // one literal text.
  EXPECT_EQ(md::parse_inlines("[a](u)", Fmt{}, 32).size(), 1u);
  EXPECT_EQ(show(md::parse_inlines("[a](u)", Fmt{}, 32)), "[a](u)");

  // Many unmatched brackets, then a link: the first "[" spends the budget.
  const std::string brackets = std::string(100000, '[') + "[a](u)";
  const auto flat = md::parse_inlines(brackets, Fmt{}, 0);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_FALSE(flat[0].as<Inline::Text>()->fmt.link);

  // A long paragraph of links keeps every one of them.
  std::string many;
  // The matched brackets of ordinary links must not use up the budget that the unmatched ones
  // above spend.
  for (int i = 0; i < 300; ++i) many += "See [item " + std::to_string(i) + "](https://example.org/" + std::to_string(i) + "), ";
  size_t links = 0;
  for (const Inline& piece : md::parse_inlines(many, Fmt{}, 0)) {
    if (piece.as<Inline::Text>()->fmt.link) ++links;
  }
  EXPECT_EQ(links, 300u);

  // Backtick runs of every length, none closed: each stays literal.
  std::string ticks;
  // The lengths run from 1 to 399, so no two are equal and no run can close another. That makes
  // 399 × 400 / 2 = 79,800 backticks to search.
  for (int n = 1; n < 400; ++n) ticks += std::string(static_cast<size_t>(n), '`') + "x";
  EXPECT_EQ(show(md::parse_inlines(ticks, Fmt{}, 0)), ticks);
}

TEST(MarkdownInlines, Helpers) {
  // A backslash goes when it stands before punctuation, here ")" and another backslash; before "d"
  // and at the end of the text it is kept.
  EXPECT_EQ(md::unescape("a\\)b\\\\c\\d\\"), "a)b\\c\\d\\");
  struct Case {
    std::string_view tag;
    std::string_view name;
    std::optional<std::string> value;
  };
  // The first word is the tag's name, so "id=x" alone has no attribute. Attribute names match
  // whole and in either case. A bare value ends before ">". An attribute without a value, or with
  // a quote left open, gives nullopt, not an empty string.
  const Case cases[] = {
      {"a id=\"Top\"", "id", "Top"},
      {"a ID='x y'", "id", "x y"},
      {"a id = bare>", "id", "bare"},
      {"a data-id=\"x\" id=y", "id", "y"},
      {"id=x", "id", std::nullopt},
      {"a id", "id", std::nullopt},
      {"a id=\"open", "id", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(md::tag_attr(c.tag, c.name), c.value) << c.tag;
}

TEST(MarkdownBlocks, HeadingsRulesAndParagraphs) {
  struct Case {
    std::string_view md;
    std::vector<std::string> shown;
  };
  // Empty or blank text still makes one empty paragraph. A single "-" under a paragraph is enough
  // for a level 2 heading, but "- - -" has spaces, so it is a rule and leaves the paragraph alone.
  // Two trailing spaces or a backslash keep the line break; other lines join with a space. The
  // extra "\r" in "a\r\r\nb" is no blank line, else there would be two paragraphs. A byte order
  // mark is skipped, so that "#" still starts the line.
  const std::vector<Case> cases = {
      {"", {"P"}},
      {"\n  \n\t\n", {"P"}},
      {"Title\n===", {"H1 Title"}},
      {"a\n-", {"H2 a"}},
      {"a\nb\n---", {"H2 a b"}},
      {"a\n- - -", {"P a", "R"}},
      {"***", {"R"}},
      {"**", {"P **"}},
      {"* * *", {"R"}},
      {"_ _ _ _", {"R"}},
      {"-*-", {"P -*-"}},
      {"#Title", {"P #Title"}},
      {"####### x", {"P ####### x"}},
      {"## Title ##", {"H2 Title"}},
      {"## Title#", {"H2 Title#"}},
      {"##", {"H2"}},
      {"###   *a*   ", {"H3 [i]a"}},
      {"a\n# b\nc", {"P a", "H1 b", "P c"}},
      {"a  \nb\\\nc\nd", {"P a\nb\nc d"}},
      {"a\n    b", {"P a b"}},
      {"\xEF\xBB\xBF# x", {"H1 x"}},
      {"a\r\r\nb\r", {"P a b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.md), c.shown) << c.md;
}

TEST(MarkdownBlocks, Code) {
  struct Case {
    std::string_view md;
    std::vector<std::string> shown;
  };
  // Each line of code is a block of its own, and a blank one shows as "C". A fence closes at a run
  // of its own character that is at least as long, indented by less than four spaces; with none it
  // runs to the end of the text. An opening fence indented by two takes up to two spaces off each
  // line: "    a" keeps two, " a" keeps none. Blank lines at the end of indented code are dropped.
  const std::vector<Case> cases = {
      {"```\na\n\nb", {"C a", "C", "C b"}},
      {"``` x`y\na", {"P ``` x`y a"}},
      {"````\na\n```\n````", {"C a", "C ```"}},
      {"~~~ python\n*a*\n~~~~\nb", {"C *a*", "P b"}},
      {"~~~\na\n```\n~~~", {"C a", "C ```"}},
      {"  ```\n    a\n a\n  ```", {"C   a", "C a"}},
      {"```\na\n    ```\n```", {"C a", "C     ```"}},
      {"\n    code\n\n      more\n\nafter", {"C code", "C", "C   more", "P after"}},
      {"\tcode", {"C code"}},
      {"a\n\n    x\n    \n", {"P a", "C x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.md), c.shown) << c.md;
}

TEST(MarkdownBlocks, Quotes) {
  struct Case {
    std::string_view md;
    std::vector<std::string> shown;
  };
  // A paragraph has one kind, so a heading inside a quote shows as "H1" and its quote is lost,
  // while a list item keeps both: "L0b Q i". A plain line continues the quote above it without a
  // marker, but a heading ends it.
  const std::vector<Case> cases = {
      {"> a\nb", {"Q a b"}},
      {"> a\n\nb", {"Q a", "P b"}},
      {"> a\n>\nb", {"Q a", "P b"}},
      {"> a\n# b", {"Q a", "H1 b"}},
      {"> # h\n> - i\n>> deep", {"H1 h", "L0b Q i", "Q deep"}},
      {">\tx", {"Q x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.md), c.shown) << c.md;

  // 40 markers: from depth 32 the rest of the line is one plain paragraph.
  const auto deep = read(std::string(40, '>') + " x *y*");
  ASSERT_EQ(deep.size(), 1u);
  // 33 of the 40 markers are read as quotes, and 40 - 33 = 7 stay as text. The emphasis in the
  // rest of the line is not read either.
  EXPECT_EQ(deep[0], "Q >>>>>>> x *y*");
  // Its continuation lines join without their indentation.
  EXPECT_EQ(read(std::string(40, '>') + " x\n      y\n" + std::string(40, '>') + "   z"),
            std::vector<std::string>{"Q >>>>>>> x y >>>>>>>   z"});
  // The report counts the quotes and items kept as text, each once however
  // many lines it spans: the seven inside the 33rd quote (itself still a
  // quote paragraph); a continuation line that opens an item, one more.
  const auto lines = [](size_t count, const std::function<std::string(size_t)>& line) {
    std::string out;
    // k counts from 1, so in the case that goes one level deeper each time, line k has k markers.
    for (size_t k = 1; k <= count; ++k) out += line(k) + "\n";
    return out;
  };
  struct Count {
    std::string what;
    std::string md;
    size_t items;
  };
  const std::vector<Count> counts = {
      {"one line", std::string(40, '>') + " x", 7},
      {"an item after", std::string(40, '>') + " x\n" + std::string(32, '>') + " > - y", 8},
      {"two lines of one quote", std::string(40, '>') + " x\n" + std::string(40, '>') + " y", 7},
      {"200 lines of one quote", lines(200, [](size_t) { return std::string(40, '>') + " line"; }), 7},
      {"200 lines, each one level deeper", lines(200, [](size_t k) { return std::string(k, '>') + " line"; }), 167},
      {"200 lines 200 deep", lines(200, [](size_t) { return std::string(200, '>') + " line"; }), 167},
      {"a lazy line keeps the quotes open",
       std::string(40, '>') + " x\n" + std::string(34, '>') + " y\n" + std::string(40, '>') + " z", 7},
      {"a line of markers alone closes the deeper quotes",
       std::string(40, '>') + " x\n" + std::string(33, '>') + "\n" + std::string(40, '>') + " z", 14},
      {"items each count", lines(3, [](size_t) { return std::string(33, '>') + " - > item"; }), 6},
  };
  for (const Count& c : counts) {
    md::ReadReport report;
    (void)md::parse_with(c.md, {}, &report);
    EXPECT_EQ(report.nested_too_deep, c.items) << c.what;
  }
}

TEST(MarkdownBlocks, Lists) {
  struct Case {
    std::string_view md;
    std::vector<std::string> shown;
  };
  // Inside a paragraph just an ordered item numbered 1 or a bullet with text starts a list, so "2.
  // x" and "+" join the line before. An item's content starts at column 2 after "- ": a marker
  // there opens a deeper level, one at column 1 a sibling. A second paragraph joins the first with
  // a line feed and makes no new block. In "-      code" one of the six spaces belongs to the
  // marker and four make it code, which leaves one. A table needs a blank line before it.
  const std::vector<Case> cases = {
      {"- x", {"L0b P x"}},
      {"-\tx", {"P -\tx"}},
      {"-x", {"P -x"}},
      {"a\n2. x", {"P a 2. x"}},
      {"a\n1. x", {"P a", "L0o P x"}},
      {"a\n+", {"P a +"}},
      {"a\n-", {"H2 a"}},
      {"- a\n  - b", {"L0b P a", "L1b P b"}},
      {"- a\n - b", {"L0b P a", "L0b P b"}},
      {"- a\n\n  b", {"L0b P a\nb"}},
      {"- a\n* b", {"L0b P a", "L0b P b"}},
      {"1. a\n1) b", {"L0o P a", "L0o P b"}},
      {"3. x\n4. y", {"L0o P x", "L0o P y"}},
      {"- a\nlazy", {"L0b P a lazy"}},
      {"- a\n\nnot lazy", {"L0b P a", "P not lazy"}},
      {"-\n  x", {"L0b P x"}},
      {"-", {"L0b P"}},
      {"- - x", {"L0b P", "L1b P x"}},
      {"1. a\n   1. b\n      - c", {"L0o P a", "L1o P b", "L2b P c"}},
      {"-      code", {"L0b C  code"}},
      {"- # h\n- > q", {"L0b H1 h", "L0b Q q"}},
      {"- a\n\n      code", {"L0b P a\ncode"}},
      {"- a\n  | x |\n  |---|", {"L0b P a | x | |---|"}},
      {"- a\n\n  | x |\n  |---|", {"L0b P a", "T [h:P x]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.md), c.shown) << c.md;

  // Levels never pass 8 however deep lists nest.
  std::string nested;
  // Item i is indented by 2 × i spaces, which puts its marker at the content column of the item
  // before, one level deeper.
  for (int i = 0; i < 12; ++i) nested += std::string(static_cast<size_t>(i) * 2, ' ') + "- l" + std::to_string(i) + "\n";
  const model::Flow flow = md::parse(nested);
  ASSERT_EQ(flow.blocks.size(), 12u);
  // Level 7 is still exact at item 7, while item 11 is held at 8.
  EXPECT_EQ(flow.blocks[7].para()->list->level, 7);
  EXPECT_EQ(flow.blocks[11].para()->list->level, 8);

  // 40 levels: 32 levels of items read as blocks; the item at the next
  // level keeps its lines, the deeper items among them, as one plain
  // paragraph whose lines join without their indentation, and the report
  // says so.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += std::string(static_cast<size_t>(i) * 2, ' ') + "- l" + std::to_string(i) + "\n";
  md::ReadReport report;
  const model::Flow deep = md::parse_with(forty, {}, &report);
  // 32 items read as blocks, l0 to l31, and one more that holds l32 and all below it.
  ASSERT_EQ(deep.blocks.size(), 33u);
  for (size_t b = 0; b < 33; ++b) EXPECT_TRUE(deep.blocks[b].para()->list) << b;
  EXPECT_EQ(show_para(*deep.blocks[31].para()), "L8b P l31");
  EXPECT_EQ(show_para(*deep.blocks[32].para()), "L8b P l32 - l33 - l34 - l35 - l36 - l37 - l38 - l39");
  // The seven items l33 … l39 are kept as text.
  EXPECT_EQ(report.nested_too_deep, 7u);
  EXPECT_EQ(report.lines(), std::vector<std::string>{"7 list items and quotes kept as plain text: lists and quotes "
                                                     "nested more than 32 levels deep are not read as lists and "
                                                     "quotes"});

  // However deep the list, the folded text grows with the lines, not with
  // their indentation (which grows with the square of the depth).
  std::string very;
  // The indentation alone comes to about 9 million spaces (2 × 2999 × 3000 / 2).
  for (int i = 0; i < 3000; ++i) very += std::string(static_cast<size_t>(i) * 2, ' ') + "- item\n";
  const model::Flow folded = md::parse(very);
  ASSERT_EQ(folded.blocks.size(), 33u);
  const std::string text = show_para(*folded.blocks[32].para());
  // The folded paragraph holds 2968 items of some 7 characters each, about 20,800 in all, under
  // the bound of 24,000. Keeping the indentation would go far past it.
  EXPECT_LT(text.size(), size_t{3000} * 8);
  EXPECT_TRUE(text.ends_with("item - item")) << text.substr(text.size() - 40);
}

TEST(MarkdownBlocks, Tables) {
  struct Case {
    std::string_view md;
    std::vector<std::string> shown;
  };
  // The header row sets the number of columns: further cells in a row are dropped and missing ones
  // are filled with empty paragraphs. A row of dashes whose count does not match makes no table,
  // so "a|b" over "---" is a heading. A pipe inside code or after a backslash does not split a
  // cell. A line without a pipe, a blank line or another block ends the table, and a table can't
  // start inside a paragraph.
  const std::vector<Case> cases = {
      {"| a | b |\n|:-|-:|\n| 1 | 2 | 3 |", {"T [h:P a; h:P(r) b] [P 1; P(r) 2]"}},
      {"a|b\n:-:|::--::\nc", {"T [h:P(c) a; h:P(c) b]", "P c"}},
      {"a|b\n-x-|---", {"P a|b -x-|---"}},
      {"a|b\n:|---", {"P a|b :|---"}},
      {"a|b\n---", {"H2 a|b"}},
      {"| a |\n---", {"T [h:P a]"}},
      {"a | `x|y` | c\\|d\n-|-|-\n1|", {"T [h:P a; h:P [c]x|y; h:P c|d] [P 1; P; P]"}},
      {"p\n| a |\n|---|", {"P p | a | |---|"}},
      {"| a |\n|---|\n| *b* |\n# h", {"T [h:P a] [P [i]b]", "H1 h"}},
      {"|a|\n|-|\n|x<br>y|", {"T [h:P a] [P x\ny]"}},
      {"|a|\n|-|\n\n|x|", {"T [h:P a]", "P |x|"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.md), c.shown) << c.md;
}

TEST(MarkdownBlocks, Helpers) {
  // Tabs count to the next multiple of four and are expanded just in the leading white space: "
  // \t" fills up to column 4, and the tab after "x" stays.
  EXPECT_EQ(md::expand_tabs(" \tx\ty"), "    x\ty");
  EXPECT_EQ(md::expand_tabs("\t\tx"), "        x");
  EXPECT_EQ(md::expand_tabs("x\ty"), "x\ty");
  EXPECT_EQ(md::split_row("| a | b |"), (std::vector<std::string>{"a", "b"}));
  // The outer pipes are borders, not separators, yet a lone "|" still gives one empty cell. In the
  // next check the last pipe is escaped, so it belongs to the text.
  EXPECT_EQ(md::split_row("|"), (std::vector<std::string>{""}));
  EXPECT_EQ(md::split_row("| a \\|"), (std::vector<std::string>{"a |"}));
  // One backslash at the end of a line is a hard break and is removed. Two are an escaped
  // backslash, so both stay for the inline reader and the lines join with a space.
  EXPECT_EQ(md::join_lines(std::vector<std::string>{"\\", "x"}), "\nx");
  EXPECT_EQ(md::join_lines(std::vector<std::string>{"a\\\\", "x"}), "a\\\\ x");
  const auto marker = md::list_marker("123456789) x");
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->start, 123456789u);
  // The width is nine digits and the ")", without the space after it. Nine digits is the most a
  // marker takes, so the ten below are refused.
  EXPECT_EQ(marker->width, 10u);
  EXPECT_FALSE(md::list_marker("1234567890. x"));
  EXPECT_FALSE(md::list_marker("1.x"));
  EXPECT_TRUE(md::interrupts("1. x"));
  EXPECT_FALSE(md::interrupts("2. x"));
  EXPECT_FALSE(md::interrupts("    # x"));
}

TEST(MarkdownImport, Documents) {
  // A link a file could use against its reader keeps its text only.
  const brivel::doc::Document document = md::import("[safe](https://x.org) [bad](javascript:alert(1))");
  const auto& para = *document.body.at(0)->para();
  EXPECT_EQ(para.text, "safe bad");
  size_t linked = 0;
  // Counts the runs that carry a link: the https one has it, the javascript one has lost it.
  for (const auto& run : para.runs) {
    if (run.props->link) ++linked;
  }
  EXPECT_EQ(linked, 1u);

  // Through the dispatch, with its extensions.
  const std::string source = "# T\n\n- a\n- b\n";
  const std::vector<uint8_t> bytes(source.begin(), source.end());
  // The extension may have a leading dot and any case; the trailing dot of "Md." below makes it
  // unknown.
  for (const char* ext : {"md", ".MD", "markdown"}) {
    auto read = brivel::formats::import(ext, bytes);
    ASSERT_TRUE(read && *read) << ext;
    // The heading and the two items, one block each.
    EXPECT_EQ((*read)->body.size(), 3u) << ext;
  }
  EXPECT_FALSE(brivel::formats::import("Md.", bytes));
}

TEST(MarkdownImport, Limits) {
  const std::string many = "a\n\nb\n\nc\n\n| x | y |\n|---|---|\n";
  const std::vector<uint8_t> bytes(many.begin(), many.end());
  md::ReadLimits limits;
  // The two header cells count as paragraphs too: a, b, c, x and y make five. The limit itself is
  // allowed, and one less refuses the text.
  limits.max_paragraphs = 5;
  EXPECT_TRUE(md::read(bytes, limits));
  limits.max_paragraphs = 4;
  const auto refused = md::read(bytes, limits);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "documents of more than 4 paragraphs are not opened");

  // A text over the size limit is refused before it is decoded.
  md::ReadLimits sized;
  sized.source_bytes = size_t{1} << 20;
  // Exactly 1 MiB of text is accepted, and the one byte more added below is refused.
  std::vector<uint8_t> big(sized.source_bytes, 'a');
  EXPECT_TRUE(md::read(big, sized));
  big.push_back('a');
  const auto too_big = md::read(big, sized);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "Markdown texts of more than 1 MiB are not opened");
  EXPECT_EQ(md::ReadLimits{}.source_bytes, md::MAX_SOURCE_BYTES);

  // Pictures past the limits leave their alternative text.
  md::ReadLimits small;
  // A limit on each picture, smaller than the one used here; picture_budget further down bounds
  // the pictures of a text together.
  small.picture_bytes = 40;
  md::ReadReport report;
  const std::string two = "![a](" + std::string(PNG_DATA) + ")";
  const model::Flow flow = md::parse_with(two, small, &report);
  EXPECT_EQ(show(flow.blocks[0].para()->inlines), "a");
  EXPECT_EQ(report.pictures_not_loaded, 1u);
  // Pictures named by a file or an address are never opened; the user hears so.
  (void)md::parse_with("![a](pic.png) ![b](https://example.org/b.png) ![c](" + std::string(PNG_DATA) + ")", {},
                       &report);
  // The third picture is inline data and loads, so two are counted. The one counted by the parse
  // before is gone: each parse starts the report afresh, as the empty one below shows too.
  EXPECT_EQ(report.lines(), std::vector<std::string>{"2 pictures not loaded: only pictures given inline as data: "
                                                     "URIs are read (the alternative text stands in)"});
  (void)md::parse_with("text", {}, &report);
  EXPECT_TRUE(report.lines().empty());
  md::ReadLimits budget;
  // Enough for one of these pictures but not for both, so the second falls back to its text.
  budget.picture_budget = 100;
  const model::Flow one = md::parse_with(two + " " + two, budget, &report);
  EXPECT_EQ(show(one.blocks[0].para()->inlines), "{img a}| a");
}

TEST(MarkdownImport, Handbook) {
  // Opened as binary so that the reader gets the file's own line ends on every platform.
  std::ifstream file(std::string(BRIVEL_TEST_DATA) + "/../../../../examples/handbook.md", std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  const model::Flow flow = md::parse(text.str());
  const auto shown = show(flow.blocks);
  // Stops the test here if there are too few blocks, as the lines below index the first three.
  ASSERT_GE(shown.size(), 3u);
  // Front matter is no syntax of its own: a rule, then a setext heading.
  EXPECT_EQ(shown[0], "R");
  // The "---" that closes the front matter underlines the lines above it, so they join into one
  // level 2 heading.
  EXPECT_TRUE(shown[1].starts_with("H2 title: Brivel Handbook author:")) << shown[1];
  EXPECT_EQ(shown[2], "H1 Getting started");
  bool table = false;
  for (const FBlock& block : flow.blocks) table = table || block.table();
  EXPECT_TRUE(table);
}

}  // namespace markdown_reader_test

namespace markdown_reader_test {

// Changes the blocks in place and goes into table cells by recursion, so that pictures at any
// depth become text.
void pictures_as_text(std::vector<FBlock>& blocks) {
  for (FBlock& block : blocks) {
    if (Para* p = block.para()) {
      for (Inline& piece : p->inlines) {
        // The new inline copies the alternative text before the assignment destroys the picture
        // that image points into; image must not be used after it.
        if (const auto* image = piece.as<Inline::Image>()) piece = Inline{Inline::Text{image->img.alt, Fmt{}}};
      }
      continue;
    }
    for (auto& row : block.table()->rows) {
      for (model::Cell& cell : row) pictures_as_text(cell.blocks);
    }
  }
}

// What the writer prints, the reader reads back the same (pictures, which
// the writer names without their bytes, come back as their text).
TEST(MarkdownImport, WriterRoundTrip) {
  for (const char* name : {"import_source.md", "export_source.md", "../../../../examples/handbook.md",
                           "../../../../fuzz/corpus/markdown/mixed.md"}) {
    std::ifstream file(std::string(BRIVEL_TEST_DATA) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file) << name;
    std::stringstream text;
    text << file.rdbuf();
    model::Flow first = md::parse(text.str());
    // Written before the pictures are replaced, so that the writer meets real pictures; the
    // replacement below just prepares the expected side.
    const std::string written = md::write_flow(first.blocks);
    pictures_as_text(first.blocks);
    // Compares the shown form, in which neighbouring texts of one format count as one, so the
    // second parse may cut its inlines differently.
    EXPECT_EQ(show(md::parse(written).blocks), show(first.blocks)) << name << "\n" << written;
  }
}

}  // namespace markdown_reader_test
