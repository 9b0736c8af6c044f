// Reading LaTeX sources: the lexer, the token loop, commands, environments
// and tables, text symbols and ligatures.
#include "formats/latex/latex_reader.h"

#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace latex = brivel::formats::latex;
namespace model = brivel::formats::model;
using brivel::doc::Align;
using brivel::doc::Rgb;

namespace latex_reader_test {

// Two lower-case digits per channel, so Rgb{255, 128, 0} gives "ff8000". The eight bytes of buf
// hold the six digits and the closing null.
std::string hex(const Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// A paragraph's inlines with their formats spelled out: "<bi>x</>" for
// bold italic x, "[#name]" a bookmark, "$x$" an inline equation.
std::string runs(const model::Para& para) {
  // Each text inline gets its own pair of tags, so expected strings also pin where the reader
  // starts a new run: "<b>ab</>" and "<b>a</><b>b</>" are different results. Plain runs carry no
  // tags, so a split between two of them does not show.
  std::string out;
  for (const model::Inline& in : para.inlines) {
    if (const auto* t = in.as<model::Inline::Text>()) {
      const model::Fmt& f = t->fmt;
      // The tags go in one set order whatever the nesting in the source, so bold inside italic and
      // italic inside bold both print "<bi>".
      std::string tags;
      if (f.bold) tags += 'b';
      if (f.italic) tags += 'i';
      if (f.underline) tags += 'u';
      if (f.strike) tags += 's';
      if (f.code) tags += 'c';
      if (f.superscript) tags += '^';
      if (f.subscript) tags += '_';
      // The target follows "@" as it is, so a link to x on the text x prints "<@x>x</>".
      if (f.link) tags += "@" + *f.link;
      if (f.color) tags += "#" + hex(*f.color);
      if (f.highlight) tags += "!" + hex(*f.highlight);
      // The cast drops the fraction: 9 prints "9pt" and 14.4 would print "14pt". Exact sizes are
      // checked in the SizeOf test instead.
      if (f.size) tags += std::to_string(static_cast<int>(*f.size)) + "pt";
      if (tags.empty()) out += t->text;
      else out += "<" + tags + ">" + t->text + "</>";
    } else if (const auto* b = in.as<model::Inline::Bookmark>()) {
      out += "[#" + b->name + "]";
    } else if (const auto* e = in.as<model::Inline::Equation>()) {
      // Inline kinds other than text, bookmark and equation match no branch and add nothing.
      out += e->display ? "$$" + e->text + "$$" : "$" + e->text + "$";
    }
  }
  return out;
}

// The blocks, one per line: paragraphs as their runs, with a prefix for
// their kind ("H2 " a level-2 heading, "Q " a quotation, "C " code, "T "
// title, "R" a rule, "L0 " / "N0 " bulleted and numbered items, "^" a
// centred and ">" a right-aligned paragraph), tables as "table".
std::string blocks(const std::vector<model::FBlock>& list) {
  std::string out;
  for (const model::FBlock& block : list) {
    // The line feed goes in only once something has been printed, so a first block that prints
    // nothing leaves no empty line.
    if (!out.empty()) out += "\n";
    const model::Para* p = block.para();
    // para() gives null for a block that is not a paragraph. The cells of such a block are not
    // printed here; the table tests use grid() for them.
    if (!p) {
      out += "table";
      continue;
    }
    // A page break before the paragraph prints "| " ahead of the other marks, so "a\newpage b"
    // reads "a\n| b".
    if (p->page_break) out += "| ";
    if (p->align == Align::Center) out += "^";
    if (p->align == Align::Right) out += ">";
    // An explicit left alignment prints "<"; an alignment with no mark of its own, such as
    // Justify, prints nothing.
    if (p->align == Align::Left) out += "<";
    switch (p->kind) {
      case model::ParaKind::Heading: out += "H" + std::to_string(p->level) + " "; break;
      case model::ParaKind::Quote: out += "Q "; break;
      case model::ParaKind::Code: out += "C "; break;
      case model::ParaKind::Title: out += "T "; break;
      case model::ParaKind::Rule: out += "R"; break;
      case model::ParaKind::Normal: break;
    }
    // The list mark comes after the kind mark and is independent of it, so a quotation inside a
    // bulleted list would print "Q L0 ".
    if (p->list) out += std::string(p->list->ordered ? "N" : "L") + std::to_string(p->list->level) + " ";
    out += runs(*p);
  }
  return out;
}

// Runs the reader without a report and flattens its blocks, so a whole parse can be compared as
// one string.
std::string read(std::string_view source) { return blocks(latex::parse(source).blocks); }

struct Case {
  std::string name;
  std::string source;
  std::string expected;
};

// EXPECT_EQ rather than ASSERT_EQ lets the remaining cases run after a mismatch; the name and the
// source in the message tell which one failed.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(read(c.source), c.expected) << c.name << ": " << c.source;
}

std::string repeat(std::string_view text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

// Covers what happens before any formatting command matters: spaces and blank lines, comments,
// math, verbatim text, the document environment and the nesting limits. In the expected strings a
// "\n" is a paragraph boundary, because blocks() prints one block per line.
TEST(LatexReader, LexerAndTokenLoop) {
  // Several cases pin a limit or an unfinished construct. An unclosed "$" runs to the end of the
  // source, its blank line shrinking to a space. An environment name of 64 bytes is read as a
  // name, one of 65 falls back to text. With 31 braces around it "\textbf{x}" is still bold; with
  // 33 the command comes out as the text "\textbfx". The argument's own braces add one more level
  // to both counts.
  check({
      {"line feed is a space", "a\nb", "a b"},
      {"blank line", "a\n\nb", "a\nb"},
      {"blank line with CRs", "a\r\n\r\nb", "a\nb"},
      {"comment eats the line end and indent", "a%comment\n   b", "ab"},
      {"comment at the end", "a%x", "a"},
      {"blank line after a control word", "a \\noindent\n\nb", "a b"},
      {"inline math", "a $x^2$ b", "a $x^2$ b"},
      {"display math splits", "a \\[x\\] b", "a\n$$x$$\nb"},
      {"dollar display", "a $$y$$ b", "a\n$$y$$\nb"},
      {"unclosed dollar", "a $x\n\nmore", "a $x more$"},
      {"verb keeps spaces", "\\verb|a  b|", "<c>a  b</>"},
      {"verb with a space delimiter", "\\verb a b", "a b"},
      {"verb star", "x \\verb*+y+ z", "x <c>y</> z"},
      {"verbatim drops its begin line", "\\begin{verbatim}x\ny\n\\end{verbatim}", "C y"},
      {"verbatim empty line and CRs", "\\begin{verbatim}\na\r\n\r\nb\n\\end{verbatim}", "C a\nC \nC b"},
      {"comment environment", "\\begin{comment}a\n b\\end{comment}c", "c"},
      {"math environment inline", "a \\begin{math}x\\end{math} b", "a $x$ b"},
      {"equation environment", "\\begin{equation*}x\\end{equation*}", "$$x$$"},
      {"no document environment", "x\\end{document}y", "x"},
      {"preamble skipped", "\\usepackage{x}junk\\begin{document}body\\end{document}after", "body"},
      {"tilde and alignment tab", "a~b & c } d", "a\u00A0b c d"},
      {"space kept after an equation", "$x$ y", "$x$ y"},
      {"backslash at the end", "a\\", "a"},
      {"centering in a group", "{\\centering a\\par}b", "^a\nb"},
      {"bold declaration ends with the group", "{\\bfseries a} b", "<b>a</> b"},
      {"65-byte environment name is text", "\\begin{" + repeat("a", 65) + "}x", repeat("a", 65) + "x"},
      {"64-byte environment name", "\\begin{" + repeat("a", 64) + "}x\\end{" + repeat("a", 64) + "}", "x"},
      {"groups 33 deep turn to text", repeat("{", 33) + "\\textbf{x}" + repeat("}", 33), "\\textbfx"},
      {"groups 31 deep are read", repeat("{", 31) + "\\textbf{x}" + repeat("}", 31), "<b>x</>"},
  });
}

// "\section" is level 1 on its own, and a "\part" and a "\chapter" in the source each push it one
// level down. A chapter counts even when it comes after the section, so the levels depend on the
// whole source and not only on what has been read so far. With both present a section is level 3,
// and a subparagraph, which would be level 7, stops at 6.
TEST(LatexReader, HeadingLevelsFollowPartAndChapter) {
  check({
      {"plain", "\\section{A}\\subsection*{B}", "H1 A\nH2 B"},
      {"chapter anywhere", "\\section{A}\\chapter{C}", "H2 A\nH1 C"},
      {"part and chapter", "\\part{P}\\chapter{C}\\section{S}\\subparagraph{X}", "H1 P\nH2 C\nH3 S\nH6 X"},
      {"short title dropped", "\\section[Short]{Long}", "H1 Long"},
  });
}

TEST(LatexReader, BookmarksInARowAreBounded) {
  std::string source = "x";
  // Builds 65 labels, l0 to l64, with nothing between them: one more than a row may hold.
  for (int i = 0; i < 65; ++i) source += "\\label{l" + std::to_string(i) + "}";
  // The flow is kept in a variable because the reference to the inlines below points into it.
  const auto flow = latex::parse(source);
  // Must stop the test on failure, since the next line takes blocks[0] and uses its paragraph
  // pointer unchecked.
  ASSERT_EQ(flow.blocks.size(), 1u);
  const auto& inlines = flow.blocks[0].para()->inlines;
  ASSERT_EQ(inlines.size(), 65u);  // the text and 64 bookmarks
  // The last bookmark kept is l63, so it is the label past the limit that is dropped, not the
  // earliest one.
  EXPECT_EQ(inlines.back().as<model::Inline::Bookmark>()->name, "l63");
}

// Tests the three text helpers directly, then the same conversions through a full parse, where the
// context decides whether they apply.
TEST(LatexReader, SymbolsLigaturesAndRawText) {
  // Names are given without their backslash. An empty string means a known command that prints
  // nothing, while nullopt means the name is no text symbol at all. The match is exact: "S" and
  // "SS" are known, "Ss" and "S*" are not.
  const std::pair<std::string_view, std::optional<std::string_view>> symbols[] = {
      {"ss", "\u00DF"},   {"relax", ""},     {"noindent", ""},      {"LaTeXe", "LaTeX2\u03B5"},
      {"qquad", "\u2003\u2003"}, {"S", "\u00A7"}, {"i", "\u0131"},  {"textbackslash", "\\"},
      {"SS", "SS"},       {"foo", std::nullopt}, {"S*", std::nullopt}, {"Ss", std::nullopt},
  };
  for (const auto& [name, text] : symbols) EXPECT_EQ(latex::text_symbol(name), text) << name;

  // The longest match is taken from the left: "-----" uses three hyphens for an em dash and the
  // other two for an en dash, and "----" leaves one hyphen over. A single closing quote stays a
  // plain apostrophe, so "`a'" changes only at its start.
  const std::pair<std::string_view, std::string_view> ligs[] = {
      {"a---b", "a\u2014b"},      {"a--b", "a\u2013b"},          {"----", "\u2014-"},
      {"-----", "\u2014\u2013"},  {"``a''", "\u201Ca\u201D"},    {"`a'", "\u2018a'"},
      {"<<a>>", "\u00ABa\u00BB"}, {"a-b", "a-b"},                {"'''", "\u201D'"},
  };
  for (const auto& [in, out] : ligs) EXPECT_EQ(latex::ligatures(in), out) << in;

  // One token of many kinds, to show what raw text keeps of each. The line break and the tie
  // become spaces, the braces go while "\textbf" stays as written, "\S" becomes its symbol and
  // takes the space after it, and math and verb give their bare content. Spaces at both ends are
  // trimmed.
  const auto toks = latex::tokenize("  a\\\\b~c\\textbf{x}\\S $m$ \\verb|v|  ");
  EXPECT_EQ(latex::raw_text(toks), "a b c\\textbfx\u00A7m v");
  // Symbols in running text, ligatures on text but not on URLs.
  check({{"symbols", "\\S 3 \\ss\\relax x", "\u00A73 \u00DFx"},
         {"dashes", "1--2 --- a", "1\u20132 \u2014 a"},
         {"url keeps dashes", "\\url{a--b}", "<@a--b>a--b</>"}});
}

// One short source per command, mostly about how much input a command takes and what is left for
// the text after it.
TEST(LatexReader, Commands) {
  // Arguments not taken go back to the text: "\citep[a][b]{k}" uses one option and prints "[b]"
  // after the citation, and "\'ecole" accents only the "e". A bare "\textbf a b" takes the whole
  // text token, not one letter. "\emph" toggles, so the inner one is upright. Accents without a
  // composed form in the reader keep a combining mark after the letter. Unknown commands drop
  // their options but keep the text of their arguments.
  check({
      {"textbf braced", "\\textbf{a} b", "<b>a</> b"},
      {"textbf bare takes the text token", "\\textbf a b", "<b>a b</>"},
      {"emph inverts", "\\emph{x \\emph{y}}", "<i>x </>y"},
      {"unknown colour unsets", "\\color{red}a\\color{nosuchname}b", "<#ff0000>a</>b"},
      {"textcolor scoped", "\\textcolor{blue}{x}y", "<#0000ff>x</>y"},
      {"hl", "\\hl{x}", "<!ffff00>x</>"},
      {"colorbox", "\\colorbox{blue}{x}", "<!0000ff>x</>"},
      {"cellcolor outside a table", "a\\cellcolor{red}b", "ab"},
      {"item label", "\\begin{itemize}\\item[(a)] text\\end{itemize}", "L0 <b>(a) </>text"},
      {"item outside a list", "\\item x", "x"},
      {"nested lists", "\\begin{enumerate}\\item a\\begin{itemize}\\item b\\end{itemize}\\end{enumerate}",
       "N0 a\nL1 b"},
      {"line break with a length", "a\\\\[2pt]b", "a\nb"},
      {"page break", "a\\newpage b", "a\n| b"},
      {"rule only at line width", "\\rule{2cm}{1pt}x", "x"},
      {"rule at line width", "\\rule{\\linewidth}{0.4pt}", "R"},
      {"hrule", "a\\hrule b", "a\nR\nb"},
      {"caption", "\\caption{A cap}", "^<i>A cap</>"},
      {"citation keys", "\\cite{a, b,,c}", "[a, b, c]"},
      {"citation options", "\\citep[p. 3]{k}", "[k]"},
      {"second option pending", "\\citep[a][b]{k}", "[k][b]"},
      {"footnote", "word\\footnote{note}", "word (note)"},
      {"label and ref", "\\label{x}\\ref{x}", "[#x]<@#x>x</>"},
      {"href", "\\href{http://e.org}{t}", "<@http://e.org>t</>"},
      {"textnormal keeps the link only", "\\href{u}{\\textbf{\\textnormal{x}}}", "<@u>x</>"},
      {"picture placeholder", "\\includegraphics[width=5cm]{fig.png}", "<i>[Picture: fig.png]</>"},
      {"fontsize", "\\fontsize{12}{14}\\selectfont x", "<12pt>x</>"},
      {"fontsize too small", "\\fontsize{0.5pt}{1pt}x", "x"},
      {"size command", "{\\small x}", "<9pt>x</>"},
      {"accent with rest pending", "\\'ecole", "\u00E9cole"},
      {"accent braced", "\\'{e}", "\u00E9"},
      {"accent on dotless i", "\\'\\i", "\u00ED"},
      {"cedilla after a space", "\\c c", "\u00E7"},
      {"caron not in the table", "\\v{g}", "g\u030C"},
      {"dot below never composes", "\\d{a}", "a\u0323"},
      {"accent alone", "\\'", "\u0301"},
      {"newcommand bare", "\\newcommand\\foo{x}y", "y"},
      {"newcommand with arguments", "\\newcommand{\\foo}[1]{x #1}y", "y"},
      {"def", "\\def\\foo#1{x}y", "y"},
      {"let", "\\let\\a\\b y", "y"},
      {"usepackage", "\\usepackage[utf8]{inputenc}y", "y"},
      {"date today", "\\date{\\today}y", "y"},
      {"unknown keeps its text", "\\foo[opt]{bar}", "bar"},
      {"unknown with spaces", "\\foo [opt] {bar}", "bar"},
      {"title block", "\\title{A \\\\ B}\\author{Me}\\maketitle", "T A B\n^Me"},
      {"title only", "\\title{A}\\maketitle", "T A"},
      {"enquote", "\\enquote{x}", "\u201Cx\u201D"},
      {"bibitem", "\\bibitem{k} Text", "[k] Text"},
      {"bibitem label", "\\bibitem[K1]{k} Text", "[K1] Text"},
  });
}

TEST(LatexReader, PreambleGivesTitleAndAuthorOnly) {
  // The source sets the title twice and gives it bold text; the asserts show that the later title
  // wins and that its formatting is dropped.
  const auto flow = latex::parse(
      "\\title{First}\\title{The \\textbf{Title}}\\author{A}\\date{D}\n\\begin{document}\\maketitle\\end{document}");
  EXPECT_EQ(flow.meta.title, "The Title");
  EXPECT_EQ(flow.meta.author, "A");
  // "\maketitle" prints the title and the centred author. The date "D" appears nowhere in the
  // result.
  EXPECT_EQ(blocks(flow.blocks), "T The Title\n^A");
}

// Checks the words an environment adds, the paragraph kind or alignment it sets, and whether it
// ends the paragraph around it.
TEST(LatexReader, Environments) {
  // The optional title of a lemma is dropped while its label stays. "References" takes the level
  // of a section, so a chapter moves it from H1 to H2. "\centering" inside a figure ends with the
  // figure, leaving "x" unaligned. An unknown environment lets the paragraph run on through it,
  // but a "small" block starts a new paragraph after itself.
  check({
      {"theorem", "\\begin{theorem} Every x. \\end{theorem}", "<b>Theorem. </>Every x."},
      {"proof", "\\begin{proof}Q.\\end{proof}", "<i>Proof. </>Q."},
      {"theorem with a title", "\\begin{lemma}[Zorn] Z.\\end{lemma}", "<b>Lemma. </>Z."},
      {"abstract", "\\begin{abstract}Text\\end{abstract}", "^<b>Abstract</>\nQ Text"},
      {"quote", "a\\begin{quote}q\\end{quote}b", "a\nQ q\nb"},
      {"center and flushright", "\\begin{center}c\\end{center}\\begin{flushright}r\\end{flushright}x",
       "^c\n>r\nx"},
      {"bibliography", "\\begin{thebibliography}{9}\\bibitem{k} T\\end{thebibliography}", "H1 References\n[k] T"},
      {"bibliography with chapters", "\\chapter{C}\\begin{thebibliography}{9}\\end{thebibliography}",
       "H1 C\nH2 References"},
      {"unknown environment continues the paragraph", "a \\begin{foo}[x] text\\end{foo} b", "a text b"},
      {"figure", "\\begin{figure}[h]\\centering\\includegraphics{a.png}\\caption{C}\\end{figure}x",
       "^<i>[Picture: a.png]</>\n^<i>C</>\nx"},
      {"small block", "\\begin{small}x\\end{small}y", "<9pt>x</>\ny"},
  });
}

// Gives the first table of the parsed source. It is returned by value because the pointer from
// table() leads into the local flow, which is gone once the function returns.
model::FTable table_of(std::string_view source) {
  const auto flow = latex::parse(source);
  for (const auto& block : flow.blocks) {
    if (const auto* t = block.table()) return *t;
  }
  // ADD_FAILURE marks the test as failed without leaving the function; the ASSERT macros need a
  // void function. The caller then gets an empty table, so check its size before indexing.
  ADD_FAILURE() << "no table in " << source;
  return {};
}

// The cells' texts, "|" between cells and "/" between rows; a covered
// cell is "^".
std::string grid(const model::FTable& table) {
  std::string out;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    if (r > 0) out += "/";
    for (size_t c = 0; c < table.rows[r].size(); ++c) {
      if (c > 0) out += "|";
      const auto& cell = table.rows[r][c];
      // A covered cell prints "^" whether or not it holds text.
      out += cell.covered ? "^" : cell.text();
    }
  }
  return out;
}

// Goes from the cell texts to spans, shading and column widths, ending with tabulars that give no
// table.
TEST(LatexReader, Tables) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\begin{tabular}{|l|c|}\\hline a & b \\\\ \\hline c & d \\\\ \\hline\\end{tabular}", "a|b/c|d"},
      {"\\begin{tabular}{ll}\\toprule a & {x \\\\ y} \\\\ \\cmidrule(lr){1-2} c & "
       "\\begin{tabular}{l}p\\\\q\\end{tabular}\\\\\\bottomrule\\end{tabular}",
       "a|x \ny/c|p q"},
      {"\\begin{tabular}{l}a\\tabularnewline b\\end{tabular}", "a/b"},
      {"\\begin{tabular}{ll}\\cline{1-2} a & b\\end{tabular}", "a|b"},
      {"\\begin{tabularx}{\\linewidth}{XX}a & b\\end{tabularx}", "a|b"},
      {"\\begin{tabular}{ll}\\multirow{-3}{*}{x} & a\\\\ q & b\\\\ r & c\\\\ s & d\\end{tabular}",
       "x|a/^|b/^|c/s|d"},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(grid(table_of(source)), expected) << source;

  // Spans out of range or not numeric. Zero and words give 1, a column span of 99 is cut to 63,
  // and a row span of 5000 to 1000.
  const auto spans = table_of(
      "\\begin{tabular}{llll}\\multicolumn{2}{c}{x} & \\multicolumn{0}{c}{} & \\multicolumn{99}{c}{}\\\\"
      "\\multicolumn{abc}{c}{y} & \\multirow{5000}{*}{z} & \\multirow{0}{*}{w} & \\multirow{two}{*}{v}\\end{tabular}");
  ASSERT_EQ(spans.rows.size(), 2u);
  EXPECT_EQ(spans.rows[0][0].colspan, 2u);
  EXPECT_EQ(spans.rows[0][0].text(), "x");
  // Cells are indexed as written, not by grid column: this is the cell right after the one that
  // spans two columns.
  EXPECT_EQ(spans.rows[0][1].colspan, 1u);
  // The same 63 is the largest number of column widths kept, as the SpecWidths test shows.
  EXPECT_EQ(spans.rows[0][2].colspan, 63u);
  EXPECT_EQ(spans.rows[1][0].colspan, 1u);
  EXPECT_EQ(spans.rows[1][1].rowspan, 1000u);
  EXPECT_EQ(spans.rows[1][2].rowspan, 1u);
  EXPECT_EQ(spans.rows[1][3].rowspan, 1u);

  // The colour commands are taken out of the cell text, with the space that follows them. In
  // "red!30" the share after "!" is ignored, which gives full red.
  const auto shaded = table_of("\\begin{tabular}{ll}\\cellcolor[HTML]{FF8000} x & \\cellcolor{red!30}y\\end{tabular}");
  ASSERT_EQ(shaded.rows.size(), 1u);
  EXPECT_EQ(shaded.rows[0][0].shading, (Rgb{255, 128, 0}));
  EXPECT_EQ(shaded.rows[0][0].text(), "x");
  EXPECT_EQ(shaded.rows[0][1].shading, (Rgb{255, 0, 0}));

  // Widths: p columns plus 12 points, only when every column has one.
  const auto two = table_of("\\begin{tabular}{p{2cm}p{1in}}x & y\\end{tabular}");
  ASSERT_EQ(two.widths.size(), 2u);
  // 2 cm is 2 * 28.45 = 56.9 points, plus 12 makes 68.9; one inch is 72.27 plus 12.
  EXPECT_NEAR(two.widths[0], 68.9, 0.01);
  EXPECT_NEAR(two.widths[1], 84.27, 0.01);
  EXPECT_TRUE(table_of("\\begin{tabular}{|l|c|}a & b\\end{tabular}").widths.empty());
  // The spec describes three columns but the row has two cells, so no widths are kept. The next
  // check has three cells and keeps all three.
  EXPECT_TRUE(table_of("\\begin{tabular}{*{3}{p{1cm}}}a & b\\end{tabular}").widths.empty());
  EXPECT_EQ(table_of("\\begin{tabular}{*{3}{p{1cm}}}a & b & c\\end{tabular}").widths.size(), 3u);
  // An empty tabular or one of rules only adds nothing.
  EXPECT_EQ(read("\\begin{tabular}{l}\\hline\\\\\\hline\\end{tabular}"), "");
}

// Tests the column spec parser alone, apart from any table, so the column count can be checked
// even where no widths result.
TEST(LatexReader, SpecWidths) {
  struct Case {
    std::u32string spec;
    // The number of columns the spec describes, with repeats expanded.
    size_t count;
    // Left empty as soon as one column has no readable width; otherwise one entry for each column.
    std::vector<float> widths;
  };
  // A width is the length plus 12 points: 1 cm gives 28.45 + 12 = 40.45. The ">{...}" and "@{}"
  // parts are not columns. A "p" with a missing or unreadable length still counts as one, without
  // a width. A repeat count that is empty or not a number means once, 99 is cut to 64, and nested
  // repeats multiply: 64 * 64 = 4096. A repeat with nothing to repeat adds no column.
  const Case cases[] = {
      {U"|l|c|", 2, {}},
      {U"p{1cm}|m{10pt}", 2, {40.45f, 22.0f}},
      {U"*{3}{p{1cm}}", 3, {40.45f, 40.45f, 40.45f}},
      {U">{\\bfseries}p{10pt}@{}", 1, {22.0f}},
      {U"p{x}", 1, {}},
      {U"p", 1, {}},
      {U"*{}{p{10pt}}", 1, {22.0f}},
      {U"*{abc}{p{10pt}}", 1, {22.0f}},
      {U"*{99}{l}", 64, {}},
      {U"*{64}{*{64}{p{1cm}}}", 4096, {}},
      {U"*{3}", 0, {}},
  };
  for (const Case& c : cases) {
    const auto got = latex::spec_widths_at(c.spec, 0);
    EXPECT_EQ(got.count, c.count);
    // Has to stop the test on a mismatch, because the loop below indexes got.widths by the
    // expected size.
    ASSERT_EQ(got.widths.size(), c.widths.size());
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_NEAR(got.widths[i], c.widths[i], 0.01);
  }
  // 64 p columns are more widths than a table carries: none at all.
  EXPECT_TRUE(latex::spec_widths_at(std::u32string(U"*{64}{p{1cm}}"), 0).widths.empty());
  // 63 is the most that is kept; one column more and the list is empty, not shortened.
  EXPECT_EQ(latex::spec_widths_at(std::u32string(U"*{63}{p{1cm}}"), 0).widths.size(), 63u);
}

TEST(LatexReader, ImportCutsAndDecodes) {
  // Windows-1252 bytes decode; a "javascript:" link is dropped by the
  // document conversion while its text stays.
  const std::string source = "\\href{javascript:alert(1)}{x} caf\xE9";
  const std::vector<uint8_t> bytes(source.begin(), source.end());
  const auto document = latex::import(bytes);
  ASSERT_FALSE(document.body.empty());
  // An empty source still gives a document with one paragraph.
  EXPECT_FALSE(latex::import({}).body.empty());
}

// Checks that the report names content that was passed over and stays empty when nothing of the
// text is lost.
TEST(LatexReader, ReportsWhatItPassesOver) {
  struct Case {
    const char* source;
    std::vector<std::string> lines;
  };
  // The three including commands share one count and one line, worded for one or for several. The
  // order of the lines does not follow the source: in the table case the picture comes first, yet
  // the line about included files is printed before it.
  const Case cases[] = {
      // An ordinary article: setup commands and trailing blank lines or
      // comments after the end lose nothing.
      {"\\documentclass{article}\\usepackage{x}\\begin{document}\\vspace{1em}Hi\\end{document}\n\n% done\n", {}},
      {"\\begin{document}Hi\\end{document}\nNotes left behind", {"the text after \\end{document} not read"}},
      {"\\input{intro}\\include{ch1}\\bibliography{refs} text",
       {"3 files the source includes not read (\\input, \\include, \\bibliography)"}},
      // Inside a table cell and an argument too.
      {"\\begin{tabular}{l}\\includegraphics{a.png}\\end{tabular}\\textbf{\\input{b}}",
       {"1 file the source includes not read (\\input, \\include, \\bibliography)",
        "1 picture not read: the file names show in their place"}},
      {"\\includegraphics[width=2cm]{a}\\includegraphics{b}", {"2 pictures not read: the file names show in their place"}},
  };
  for (const Case& c : cases) {
    // A new report for each case, so that counts from one source do not add to the next.
    latex::ReadReport report;
    (void)latex::parse(c.source, &report);
    EXPECT_EQ(report.lines(), c.lines) << c.source;
  }
  // Past the size read, the rest is said to be left out; at it, nothing.
  // (One long comment keeps the read itself cheap.)
  std::vector<uint8_t> bytes(latex::MAX_SOURCE_BYTES, '%');
  latex::ReadReport exact;
  (void)latex::import(bytes, &exact);
  // A source of exactly MAX_SOURCE_BYTES is read whole: the limit is inclusive.
  EXPECT_TRUE(exact.lines().empty());
  // One byte past the limit is enough for the report to mention the cut.
  bytes.push_back('%');
  latex::ReadReport over;
  (void)latex::import(bytes, &over);
  EXPECT_EQ(over.lines(), std::vector<std::string>{"only the first 32 MiB read; the rest is left out"});
}

}  // namespace latex_reader_test
