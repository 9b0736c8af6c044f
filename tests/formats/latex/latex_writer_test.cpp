// The LaTeX writer: the preamble and its packages, the title, escaping,
// inline formats, lists, quotes, code, tables and equations; and that
// pdflatex compiles what used to stop it.
#include "formats/latex/latex_writer.h"

#include "doc/document/document.h"
#include "doc/math/math_latex.h"
#include "doc/math/math_linear.h"
#include "docx/docx.h"
#include "formats/formats.h"
#include "support/temp_dir.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace latex = brivel::formats::latex;
namespace model = brivel::formats::model;

namespace latex_writer_test {

using model::Cell;
using model::FBlock;
using model::Flow;
using model::Fmt;
using model::FTable;
using model::Inline;
using model::ListInfo;
using model::Para;
using model::ParaKind;

// A format with some fields set: F().bold().italic().
struct F {
  Fmt fmt;
  F& link(std::string target) { fmt.link = std::move(target); return *this; }
  F& font(std::string name) { fmt.font = std::move(name); return *this; }
  F& size(float points) { fmt.size = points; return *this; }
  F& color(brivel::doc::Rgb rgb) { fmt.color = rgb; return *this; }
  F& highlight(brivel::doc::Rgb rgb) { fmt.highlight = rgb; return *this; }
  F& bold() { fmt.bold = true; return *this; }
  F& italic() { fmt.italic = true; return *this; }
  F& underline() { fmt.underline = true; return *this; }
  F& strike() { fmt.strike = true; return *this; }
  F& code() { fmt.code = true; return *this; }
  F& superscript() { fmt.superscript = true; return *this; }
  F& subscript() { fmt.subscript = true; return *this; }
  operator Fmt() const { return fmt; }  // NOLINT: a builder stands for its format
};

constexpr std::string_view HEADER = "% Written by Brivel (https://brivel.org).\n";
constexpr std::string_view BEGIN = "\n\\begin{document}\n\n";
constexpr std::string_view END = "\n\n\\end{document}\n";

Para text_para(std::string_view text, Fmt fmt = {}, ParaKind kind = ParaKind::Normal) {
  Para p;
  p.push_text(text, fmt);
  p.kind = kind;
  return p;
}

Para item(std::string_view text, bool ordered, uint8_t level) {
  Para p = text_para(text);
  p.list = ListInfo{ordered, level};
  return p;
}

Cell cell_of(std::vector<FBlock> blocks) {
  Cell c;
  c.blocks = std::move(blocks);
  return c;
}

Cell text_cell(std::string_view text) { return cell_of({text_para(text)}); }

FTable grid(size_t rows, size_t cols) {
  FTable t;
  for (size_t r = 0; r < rows; ++r) {
    auto& row = t.rows.emplace_back();
    for (size_t c = 0; c < cols; ++c) row.push_back(text_cell(std::string(1, static_cast<char>('a' + r * cols + c))));
  }
  return t;
}

Flow flow_of(std::vector<FBlock> blocks) {
  Flow f;
  f.blocks = std::move(blocks);
  return f;
}

// The text between "\begin{document}" and "\end{document}".
std::string body(const Flow& flow) {
  const std::string out = latex::export_flow(flow);
  const size_t begin = out.find(BEGIN);
  const size_t end = out.rfind(END);
  if (begin == std::string::npos || end == std::string::npos || end < begin) return "(no body) " + out;
  return out.substr(begin + BEGIN.size(), end - begin - BEGIN.size());
}

std::string preamble(const Flow& flow) {
  const std::string out = latex::export_flow(flow);
  return out.substr(0, out.find(BEGIN));
}

std::string inline_body(std::vector<Inline> inlines) {
  Para p;
  p.inlines = std::move(inlines);
  return body(flow_of({p}));
}

Inline text(std::string_view t, Fmt fmt = {}) { return Inline{Inline::Text{std::string(t), std::move(fmt)}}; }

TEST(LatexWriter, Frame) {
  EXPECT_EQ(latex::export_flow({}), std::string(HEADER) +
                                        "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{hyperref}\n"
                                        "\n\\begin{document}\n\n\n\n\\end{document}\n");
  EXPECT_EQ(latex::export_flow(flow_of({text_para("Hello.")})),
            std::string(HEADER) +
                "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{hyperref}\n"
                "\n\\begin{document}\n\nHello.\n\n\\end{document}\n");
  // A document's flow: its body paragraphs.
  const brivel::doc::Document document = brivel::doc::Document::from_text("One\nTwo");
  EXPECT_EQ(latex::export_doc(document), latex::export_flow(flow_of({text_para("One"), text_para("Two")})));
}

TEST(LatexWriter, Metadata) {
  Flow flow;
  flow.meta.title = " A & B ";
  flow.meta.author = "  ";
  flow.meta.subject = "S";
  flow.meta.keywords = "k1, k2";
  flow.meta.description = "not written";
  EXPECT_EQ(preamble(flow), std::string(HEADER) +
                                "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{hyperref}\n"
                                "\\hypersetup{pdftitle={A \\& B}, pdfsubject={S}, pdfkeywords={k1, k2}}\n");
}

TEST(LatexWriter, Title) {
  Para empty_title;
  empty_title.kind = ParaKind::Title;
  empty_title.inlines.push_back(text(""));
  Para bold_title = text_para(" My title ", F().underline(), ParaKind::Title);
  const Flow flow = flow_of({empty_title, bold_title, text_para("Second", {}, ParaKind::Title), text_para("x")});
  // The first title with content; untrimmed, its formatting loading its package.
  EXPECT_EQ(preamble(flow), std::string(HEADER) +
                                "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n"
                                "\\usepackage[normalem]{ulem}\n\\usepackage{hyperref}\n"
                                "\\title{\\uline{ My title }}\n\\author{}\n\\date{}\n");
  EXPECT_EQ(body(flow), "\\maketitle\n\n\\begin{center}\n{\\LARGE Second\\par}\n\\end{center}\n\nx");

  // A title in a cell is never the document's title.
  FTable table;
  table.rows.push_back({cell_of({text_para("T", {}, ParaKind::Title)})});
  const Flow in_cell = flow_of({table});
  EXPECT_EQ(preamble(in_cell).find("\\title"), std::string::npos);
  EXPECT_NE(body(in_cell).find("{\\LARGE T\\par}"), std::string::npos);
}

TEST(LatexWriter, EscapeText) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a--b", "a-{}-b"},
      {"a---b", "a-{}-{}-b"},
      {"''", "'{}'"},
      {"C:\\temp", "C:\\textbackslash{}temp"},
      {"#$%&_{}", "\\#\\$\\%\\&\\_\\{\\}"},
      {"^~`<>|", "\\textasciicircum{}\\textasciitilde{}\\textasciigrave{}\\textless{}\\textgreater{}\\textbar{}"},
      {"a\tb\u00A0c", "a\\quad{}b~c"},
      {"\nb", "\\mbox{}\\\\\nb"},
      {"  \nb", "  \\mbox{}\\\\\nb"},
      {"a\n", "a\\\\\n"},
      {"a\n\nb", "a\\\\\n\\mbox{}\\\\\nb"},
      {"a\vb", "a\\\\\nb"},
      {"\t\nb", "\\quad{}\\\\\nb"},
      {"a\u0001\u001Fb\u0085", "ab"},
      {"\u00e9\u2014", "\u00e9\u2014"},
      // A dropped control character shows nothing: the line is still empty.
      {"\u0001\nb", "\\mbox{}\\\\\nb"},
      // "\\" would read a "[" after it as the start of its argument.
      {"a\n[b]", "a\\\\\n{[}b]"},
      {"a\n [b]", "a\\\\\n {[}b]"},
      {"a\n*b", "a\\\\\n*b"},
      {"[b] c\nd[e]", "[b] c\\\\\nd[e]"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::escape_text(c.input), c.expected) << c.input;
}

// The T1 fonts hold the Latin letters of western and central Europe; a
// letter with diacritics they lack is built with accent commands over its
// base, a mathematical character is set as math, and the rest is left out
// and noted, since one such character would stop pdflatex.
TEST(LatexWriter, CharactersTheFontsLack) {
  const struct {
    std::string_view input;
    std::string_view expected;
    std::vector<char32_t> left_out;
    bool math;
  } cases[] = {
      {"\u00E2 \u1E8B caf\u00E9", "\u00E2 \\.{x} caf\u00E9", {}, false},
      {"\u1EA1\u1EC7\u1E2F j\u0307\u1E6F", "\\d{a}\\d{\\^{e}}\\'{\\\"{i}} \\.{\\j}\\b{t}", {}, false},
      // Combining marks after a letter: composed where the fonts have the
      // letter, else accent commands.
      {"e\u0302 x\u0307 s\u0326 a\u0328 u\u030A", "\u00EA \\.{x} \u0219 \u0105 \u016F", {}, false},
      {"x\u0307\u0323y", "\\d{\\.{x}}y", {}, false},
      {"\u0219\u021B\u0142\u0111\u00DF\u20AC\u2013\u201C", "\u0219\u021B\u0142\u0111\u00DF\u20AC\u2013\u201C", {}, false},
      {"\u03B1\u2264\u03B2 \u2212" "5", "\\ensuremath{\\alpha}\\ensuremath{\\leq}\\ensuremath{\\beta} \\ensuremath{-}5", {}, true},
      {"\u2115 \U0001D431", "\\ensuremath{\\mathbb{N}} \\ensuremath{\\mathbf{x}}", {}, true},
      {"a\u4E2Db\u05D0", "ab", {0x4E2D, 0x05D0}, false},
      // A mark with no accent command is left out; its letter stays.
      {"x\u0361y 1\u0302", "xy 1", {0x0361, 0x0302}, false},
      {"\u0127\u0302", "", {0x0127, 0x0302}, false},
      {"'\u0301", "'", {0x0301}, false},
      // A letter that marks follow still ends a line's first word.
      {"\nx\u0307", "\\mbox{}\\\\\n\\.{x}", {}, false},
  };
  for (const auto& c : cases) {
    latex::TextNotes notes;
    EXPECT_EQ(latex::escape_text(c.input, latex::LineBreak::Text, &notes), c.expected) << c.input;
    EXPECT_EQ(notes.left_out, c.left_out) << c.input;
    EXPECT_EQ(notes.math, c.math) << c.input;
  }
  // Math in text loads the math packages; a character left out is named.
  const Flow greek = flow_of({text_para("\u03B1 \u4E2D")});
  EXPECT_NE(preamble(greek).find("\\usepackage{amssymb}"), std::string::npos);
  EXPECT_EQ(body(greek), "\\ensuremath{\\alpha}");
}

// Letters with two marks. A mark above is a TeX accent over one glyph, so
// a mark below goes outermost, and a second mark above only over a letter
// the fonts hold with the first ("ü", "ê", "å"); any other letter is left
// out and named, never set with a mark beside it. (pdflatex draws each of
// these in place: check_latex_two_marks.py measures them.)
TEST(LatexWriter, LettersWithTwoMarks) {
  const struct {
    std::string_view input;
    std::string_view expected;
    std::vector<char32_t> left_out;
  } cases[] = {
      // Vietnamese: a dot below with a circumflex or a breve, two marks
      // above; the horn and the hook above have no accent command.
      {"\u1EC7 \u1EB7 \u1ED9 \u1EAD \u1EC6", "\\d{\\^{e}} \\d{\\u{a}} \\d{\\^{o}} \\d{\\^{a}} \\d{\\^{E}}", {}},
      {"\u1EBF \u1EC1 \u1EC5 \u1EA5 \u1EB1 \u1ED7", "\\'{\\^{e}} \\`{\\^{e}} \\~{\\^{e}} \\'{\\^{a}} \\`{\\u{a}} \\~{\\^{o}}", {}},
      {"\u01A1\u1EE3\u1EDF\u1EA3", "", {0x01A1, 0x1EE3, 0x1EDF, 0x1EA3}},
      // Yoruba: a dot below and a tone mark, as combining marks.
      {"e\u0323\u0301 o\u0323\u0300 s\u0323 e\u0301\u0323", "\\d{\\'{e}} \\d{\\`{o}} \u1E63 \\d{\\'{e}}", {}},
      // Pinyin: tone marks over "ü", and over a dotless "i".
      {"\u01D6\u01D8\u01DA\u01DC \u012B\u01D0", "\\={\\\"{u}}\\'{\\\"{u}}\\v{\\\"{u}}\\`{\\\"{u}} \u012B\u01D0", {}},
      // Latin Extended Additional and B.
      {"\u1E69 \u1E1D \u1E2F \u01FB \u1E4D \u1E4F \u022B \u1E39 \u1E09 \u01ED",
       "\\d{\\.{s}} \\c{\\u{e}} \\'{\\\"{i}} \\'{\\r{a}} \\'{\\~{o}} \\\"{\\~{o}} \\={\\\"{o}} \\d{\\={l}} \\c{\\'{c}} "
       "\\k{\\={o}}",
       {}},
      // No letter the fonts hold takes the first mark: no arrangement sets
      // the second over it.
      {"\u1E53\u1E17\u0231\u1E7B", "", {0x1E53, 0x1E17, 0x0231, 0x1E7B}},
      // As combining marks after a letter, the marks go and the letter stays.
      {"o\u0304\u0301x", "ox", {0x0304, 0x0301}},
  };
  for (const auto& c : cases) {
    latex::TextNotes notes;
    EXPECT_EQ(latex::escape_text(c.input, latex::LineBreak::Text, &notes), c.expected) << c.input;
    EXPECT_EQ(notes.left_out, c.left_out) << c.input;
    EXPECT_FALSE(notes.math) << c.input;
  }
  // A document names what it leaves out.
  EXPECT_EQ(latex::left_out(flow_of({text_para("Vi\u1EC7t \u1E53")})),
            std::vector<std::string>{"1 text character that LaTeX cannot set (U+1E53)"});
}

// In a table cell "\\" would end the row and move the rest of the cell
// into the next one: line breaks there are "\newline".
TEST(LatexWriter, LineBreaksInCells) {
  EXPECT_EQ(latex::escape_text("a\nb", latex::LineBreak::Cell), "a\\newline\nb");
  EXPECT_EQ(latex::escape_text("\n[b]", latex::LineBreak::Cell), "\\mbox{}\\newline\n{[}b]");
  FTable t = grid(1, 2);
  t.rows[0][0] = cell_of({text_para("one\ntwo", F().link("http://x.org")), text_para("\nthree")});
  EXPECT_EQ(body(flow_of({t, text_para("a\nb")})),
            "\\noindent\\begin{tabular}{|p{160.5pt}|p{160.5pt}|}\n\\hline\n"
            "\\href{http://x.org}{one\\newline\ntwo}\\par\n\\mbox{}\\newline\nthree & b \\\\\n\\hline\n"
            "\\end{tabular}\n\na\\\\\nb");
}

TEST(LatexWriter, EscapeUrl) {
  EXPECT_EQ(latex::escape_url("http://a.b/x?q=1#f%20{}\\"), "http://a.b/x?q=1\\#f\\%20\\{\\}\\\\");
  EXPECT_EQ(latex::escape_url("a^^^b^c\u0007"), "a^b^c");
  EXPECT_EQ(latex::escape_url("a_b~c&d"), "a_b~c&d");
}

TEST(LatexWriter, Numbers) {
  EXPECT_EQ(latex::num(100.0f), "100");
  EXPECT_EQ(latex::num(57.5f), "57.5");
  EXPECT_EQ(latex::num(40.15f), "40.15");
  EXPECT_EQ(latex::num(40.149f), "40.15");
  EXPECT_EQ(latex::num(13.200001f), "13.2");
  EXPECT_EQ(latex::num(0.005f), "0.01");
  EXPECT_EQ(latex::num(1638.0f), "1638");
}

TEST(LatexWriter, InlineFormats) {
  struct Case {
    Fmt fmt;
    std::string_view expected;
  };
  const Case cases[] = {
      {Fmt{}, "a b"},
      {F().code(), "\\texttt{a~b}"},
      {F().superscript().subscript(), "\\textsuperscript{a b}"},
      {F().subscript(), "\\textsubscript{a b}"},
      {F().bold().italic(), "\\textit{\\textbf{a b}}"},
      {F().underline().strike(), "\\sout{\\uline{a b}}"},
      {F().color(brivel::doc::Rgb{255, 0, 16}), "\\textcolor[HTML]{FF0010}{a b}"},
      {F().color(brivel::doc::Rgb{0, 0, 0}), "a b"},
      {F().size(11.0f), "{\\fontsize{11}{13.2}\\selectfont a b}"},
      {F().size(10.5f), "{\\fontsize{10.5}{12.6}\\selectfont a b}"},
      {F().size(0.5f), "a b"},
      {F().size(2000.0f), "a b"},
      {F().link("#top"), "\\hyperlink{top}{a b}"},
      {F().link("http://x.org/a%20b#c"), "\\href{http://x.org/a\\%20b\\#c}{a b}"},
      {F().link(""), "a b"},
      // Font and highlight are not written.
      {F().font("Georgia").highlight(brivel::doc::Rgb{255, 255, 0}), "a b"},
      {F().link("u").size(11.0f).color(brivel::doc::Rgb{255, 0, 0}).bold().italic().underline().strike().code()
           .superscript(),
       "\\href{u}{{\\fontsize{11}{13.2}\\selectfont \\textcolor[HTML]{FF0000}{\\sout{\\uline{\\textit{\\textbf{"
       "\\textsuperscript{\\texttt{a~b}}}}}}}}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(inline_body({text("a b", c.fmt)}), c.expected) << c.expected;
  // An empty text writes nothing at all, not even its wrappers.
  EXPECT_EQ(inline_body({text("x"), text("", F().bold()), text("y", F().italic())}),
            "x\\textit{y}");
}

TEST(LatexWriter, PackagesOnlyWhenUsed) {
  EXPECT_EQ(preamble(flow_of({text_para("x", F().color(brivel::doc::Rgb{0, 0, 0}))})).find("xcolor"),
            std::string::npos);
  // Used at any depth: a cell's writer adds its packages to its parent's.
  FTable inner;
  inner.rows.push_back({text_cell("x")});
  inner.rows[0][0].rowspan = 2;
  Cell covered_cell;
  covered_cell.covered = true;
  inner.rows.push_back({covered_cell});
  FTable outer;
  Para eq;
  eq.inlines.push_back(Inline{Inline::Equation{"x^2", true}});
  outer.rows.push_back({cell_of({inner, text_para("u", F().underline()), eq})});
  outer.rows[0][0].shading = brivel::doc::Rgb{0, 0, 0};
  EXPECT_EQ(preamble(flow_of({outer})),
            std::string(HEADER) +
                "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[normalem]{ulem}\n"
                "\\usepackage[table]{xcolor}\n\\usepackage{multirow}\n\\usepackage{amsmath}\n"
                "\\usepackage{amssymb}\n\\usepackage{hyperref}\n");
}

TEST(LatexWriter, OtherInlines) {
  model::Img img;
  img.alt = "  ";
  model::Img described;
  described.alt = " A_b ";
  EXPECT_EQ(inline_body({Inline{Inline::Image{img}}, Inline{Inline::Image{described}}}),
            "\\textit{[Picture]}\\textit{[Picture: A\\_b]}");
  EXPECT_EQ(inline_body({Inline{Inline::Bookmark{"_Toc1#"}}, text("x")}), "\\hypertarget{_Toc1\\#}{}x");
  EXPECT_EQ(inline_body({Inline{Inline::AltText{"chart"}}, text("x")}), "x");
  EXPECT_EQ(inline_body({text("a "), Inline{Inline::Equation{"x^(2)", false}}, text(" b")}), "a $x^{2}$ b");
  EXPECT_EQ(inline_body({text("a"), Inline{Inline::Equation{"(1)/(2)", true}}, text("b")}),
            "a\n\\[ \\frac{1}{2} \\]\nb");
  // "$$" would open display math: an empty equation writes nothing.
  EXPECT_EQ(inline_body({text("a"), Inline{Inline::Equation{"  ", false}}, text("b")}), "ab");
}

TEST(LatexWriter, ParagraphKinds) {
  Para centred = text_para("c");
  centred.align = brivel::doc::Align::Center;
  Para right = text_para("r");
  right.align = brivel::doc::Align::Right;
  Para justified = text_para("j");
  justified.align = brivel::doc::Align::Justify;
  Para rule;
  rule.kind = ParaKind::Rule;
  Para broken = text_para("p");
  broken.page_break = true;
  EXPECT_EQ(body(flow_of({centred, right, justified, rule, broken, text_para("  "), text_para("  t  ")})),
            "\\begin{center}\nc\n\\end{center}\n\n\\begin{flushright}\nr\n\\end{flushright}\n\nj\n\n"
            "\\noindent\\rule{\\linewidth}{0.4pt}\n\n\\clearpage\n\np\n\nt");
}

TEST(LatexWriter, Headings) {
  struct Case {
    uint8_t level;
    std::string_view command;
  };
  const Case cases[] = {{0, "section"},   {1, "section"},      {2, "subsection"}, {3, "subsubsection"},
                        {4, "paragraph"}, {5, "subparagraph"}, {6, "subparagraph"}};
  for (const Case& c : cases) {
    Para p = text_para("Head\nline", {}, ParaKind::Heading);
    p.level = c.level;
    EXPECT_EQ(body(flow_of({p})), "\\" + std::string(c.command) + "*{Head line}") << c.command;
  }
  Para leading = text_para("\nHead", {}, ParaKind::Heading);
  EXPECT_EQ(body(flow_of({leading})), "\\section*{\\mbox{} Head}");
}

TEST(LatexWriter, Lists) {
  // Levels 0, 2 and 1: the jump to 2 opens two lists, the outer of them
  // with an empty item to hang on.
  EXPECT_EQ(body(flow_of({item("a", false, 0), item("b", false, 2), item("c", false, 1)})),
            "\\begin{itemize}\n"
            "  \\item a\n"
            "  \\begin{itemize}\n"
            "    \\item[]\n"
            "    \\begin{itemize}\n"
            "      \\item b\n"
            "    \\end{itemize}\n"
            "    \\item c\n"
            "  \\end{itemize}\n"
            "\\end{itemize}");
  // A first item at level 1.
  EXPECT_EQ(body(flow_of({item("a", true, 1), text_para("after")})),
            "\\begin{enumerate}\n"
            "  \\item[]\n"
            "  \\begin{enumerate}\n"
            "    \\item a\n"
            "  \\end{enumerate}\n"
            "\\end{enumerate}\n"
            "\nafter");
  // A change of kind at one level closes the list; deep levels stop at 4.
  EXPECT_EQ(body(flow_of({item("a", false, 0), item("b", true, 0), item("  ", true, 7)})),
            "\\begin{itemize}\n"
            "  \\item a\n"
            "\\end{itemize}\n"
            "\n"
            "\\begin{enumerate}\n"
            "  \\item b\n"
            "  \\begin{enumerate}\n"
            "    \\item[]\n"
            "    \\begin{enumerate}\n"
            "      \\item[]\n"
            "      \\begin{enumerate}\n"
            "        \\item \n"
            "      \\end{enumerate}\n"
            "    \\end{enumerate}\n"
            "  \\end{enumerate}\n"
            "\\end{enumerate}");
  // A bracket first would become the item's label.
  EXPECT_EQ(body(flow_of({item("[ ] todo", false, 0)})), "\\begin{itemize}\n  \\item {}[ ] todo\n\\end{itemize}");
  Para broken = item("b", false, 0);
  broken.page_break = true;
  EXPECT_EQ(body(flow_of({item("a", false, 0), broken})),
            "\\begin{itemize}\n  \\item a\n\\clearpage\n\n  \\item b\n\\end{itemize}");
}

// Each run of items is an environment of its own, which LaTeX counts from
// 1: an item the document numbers otherwise sets the counter of its
// enumerate depth first, so it shows the number its label shows.
TEST(LatexWriter, ListNumbersAsTheDocumentCountsThem) {
  const auto numbered = [](std::string_view text, uint8_t level, std::optional<uint32_t> number) {
    Para p = item(text, true, level);
    p.list->number = number;
    return p;
  };
  EXPECT_EQ(body(flow_of({numbered("a", 0, 1), numbered("b", 0, 2), text_para("x"), numbered("c", 0, 3),
                          numbered("d", 0, 7), numbered("e", 0, std::nullopt)})),
            "\\begin{enumerate}\n"
            "  \\item a\n"
            "  \\item b\n"
            "\\end{enumerate}\n"
            "\nx\n\n"
            "\\begin{enumerate}\n"
            "  \\setcounter{enumi}{2}\n"
            "  \\item c\n"
            "  \\setcounter{enumi}{6}\n"
            "  \\item d\n"
            "  \\item e\n"
            "\\end{enumerate}");
  // The counter is the enumerate's own depth, bulleted lists around it not
  // counted; a number 0 sets -1.
  Para bullet = item("b", false, 0);
  EXPECT_EQ(body(flow_of({bullet, numbered("n", 1, 0), numbered("m", 2, 5)})),
            "\\begin{itemize}\n"
            "  \\item b\n"
            "  \\begin{enumerate}\n"
            "    \\setcounter{enumi}{-1}\n"
            "    \\item n\n"
            "    \\begin{enumerate}\n"
            "      \\setcounter{enumii}{4}\n"
            "      \\item m\n"
            "    \\end{enumerate}\n"
            "  \\end{enumerate}\n"
            "\\end{itemize}");

  // A document's lists (data/lists/make_lists.py): one going on after a
  // paragraph, one whose level starts at 5, one started at 3 by its
  // override, and a nested one going on after a paragraph.
  std::ifstream in(std::string(BRIVEL_TEST_DATA) + "/lists/list_numbers.docx", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto document =
      brivel::docx::read::read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(document.has_value());
  const std::string tex = latex::export_doc(*document);
  std::vector<std::string> lines;
  for (size_t at = 0; at < tex.size();) {
    const size_t end = std::min(tex.find('\n', at), tex.size());
    const std::string_view line = std::string_view(tex).substr(at, end - at);
    if (line.find("\\item") != std::string_view::npos || line.find("\\setcounter") != std::string_view::npos)
      lines.emplace_back(line.substr(line.find('\\')));
    at = end + 1;
  }
  const std::vector<std::string> expected = {
      "\\item Foo", "\\item Bar", "\\item Baz", "\\setcounter{enumi}{3}", "\\item Bop",
      "\\setcounter{enumi}{4}", "\\item Five", "\\item Six",
      "\\setcounter{enumi}{2}", "\\item Three", "\\item Four", "\\setcounter{enumi}{4}", "\\item Five more",
      // The nested level is decimal in the document, where LaTeX would
      // print "(a)": the items state their labels.
      "\\item Outer", "\\item[{1.}] Inner one", "\\item[]", "\\item[{2.}] Inner two",
  };
  EXPECT_EQ(lines, expected);
}

TEST(LatexWriter, QuotesAndCode) {
  EXPECT_EQ(body(flow_of({text_para("q1", {}, ParaKind::Quote), text_para(" ", {}, ParaKind::Quote),
                          text_para("q2", {}, ParaKind::Quote), text_para("x")})),
            "\\begin{quote}\nq1\n\nq2\n\\end{quote}\n\nx");
  EXPECT_EQ(body(flow_of({text_para("", {}, ParaKind::Quote), text_para(" ", {}, ParaKind::Quote)})),
            "\\begin{quote}\n\n\\end{quote}");
  // A quote in a list is an item.
  Para listed = text_para("q", {}, ParaKind::Quote);
  listed.list = ListInfo{};
  EXPECT_EQ(body(flow_of({listed})), "\\begin{itemize}\n  \\item q\n\\end{itemize}");

  EXPECT_EQ(body(flow_of({text_para("if (a) {", {}, ParaKind::Code),
                          text_para("  x \\end{verbatim} y\u0007\tz", {}, ParaKind::Code),
                          text_para("two\nlines", {}, ParaKind::Code), text_para("after")})),
            "\\begin{verbatim}\nif (a) {\n  x \\end {verbatim} y\tz\ntwo\nlines\n\\end{verbatim}\n\nafter");
}

TEST(LatexWriter, Tables) {
  // Three columns without widths: 115 points each, less the padding.
  EXPECT_EQ(body(flow_of({grid(1, 3)})),
            "\\noindent\\begin{tabular}{|p{103pt}|p{103pt}|p{103pt}|}\n\\hline\na & b & c \\\\\n\\hline\n"
            "\\end{tabular}");
  EXPECT_EQ(body(flow_of({grid(2, 2), text_para("x")})),
            "\\noindent\\begin{tabular}{|p{160.5pt}|p{160.5pt}|}\n\\hline\na & b \\\\\n\\hline\nc & d \\\\\n"
            "\\hline\n\\end{tabular}\n\nx");
  struct Case {
    std::vector<float> widths;
    std::string_view spec;
  };
  const Case cases[] = {
      {{100, 100}, "{|p{88pt}|p{88pt}|}"},
      {{400, 400}, "{|p{160.5pt}|p{160.5pt}|}"},
      {{100, 245}, "{|p{88pt}|p{233pt}|}"},
      {{10, 100}, "{|p{12pt}|p{88pt}|}"},
      {{1, 100}, "{|p{160.5pt}|p{160.5pt}|}"},
      {{100}, "{|p{160.5pt}|p{160.5pt}|}"},
      {{100, std::numeric_limits<float>::infinity()}, "{|p{160.5pt}|p{160.5pt}|}"},
  };
  for (const Case& c : cases) {
    FTable t = grid(1, 2);
    t.widths = c.widths;
    EXPECT_NE(body(flow_of({t})).find("\\begin{tabular}" + std::string(c.spec) + "\n"), std::string::npos) << c.spec;
  }
}

TEST(LatexWriter, MergedAndShadedCells) {
  FTable t;
  t.widths = {100, 100, 100};
  Cell wide = text_cell("w");
  wide.colspan = 2;
  Cell tall = text_cell("t");
  tall.rowspan = 5000;
  tall.shading = brivel::doc::Rgb{0, 0, 0};
  Cell all = text_cell("m");
  all.colspan = 2;
  all.rowspan = 2;
  all.shading = brivel::doc::Rgb{0xAB, 0xCD, 0xEF};
  Cell covered;
  covered.covered = true;
  covered.colspan = 2;
  covered.rowspan = 3;
  t.rows.push_back({wide, tall});
  t.rows.push_back({text_cell("x"), all});
  t.rows.push_back({covered, text_cell("y")});
  t.rows.push_back({});
  EXPECT_EQ(body(flow_of({t})),
            "\\noindent\\begin{tabular}{|p{88pt}|p{88pt}|p{88pt}|}\n\\hline\n"
            "\\multicolumn{2}{|p{188pt}|}{w} & \\cellcolor[HTML]{000000}\\multirow{1000}{=}{t} \\\\\n\\hline\n"
            "x & \\multicolumn{2}{p{188pt}|}{\\cellcolor[HTML]{ABCDEF}\\multirow{2}{=}{m}} \\\\\n\\hline\n"
            "\\multicolumn{2}{|p{188pt}|}{} & y \\\\\n\\hline\n"
            "\\end{tabular}");
}

TEST(LatexWriter, CellContent) {
  Para head = text_para("H", {}, ParaKind::Heading);
  Para eq;
  eq.inlines.push_back(Inline{Inline::Equation{"x", true}});
  Para broken = text_para("p");
  broken.page_break = true;
  FTable t;
  t.rows.push_back({cell_of({head, text_para(""), text_para("a"), eq, broken, item("i", false, 0),
                             text_para("c d", {}, ParaKind::Code), text_para("", {}, ParaKind::Code),
                             text_para("e", {}, ParaKind::Code)})});
  t.rows.push_back({cell_of({text_para("", {}, ParaKind::Code), text_para("f", {}, ParaKind::Code)})});
  t.rows.push_back({cell_of({grid(1, 1)})});
  EXPECT_EQ(body(flow_of({t})),
            "\\noindent\\begin{tabular}{|p{333pt}|}\n\\hline\n"
            "\\textbf{H}\\par\na\\par\n$x$\\par\np\\par\n\\begin{itemize}\n  \\item i\n\\end{itemize}\n"
            "\\texttt{c~d}\\newline\n\\texttt{}\\newline\n\\texttt{e} \\\\\n\\hline\n"
            "\\texttt{}\\newline\n\\texttt{f} \\\\\n\\hline\n"
            "\\noindent\\begin{tabular}{|p{333pt}|}\n\\hline\na \\\\\n\\hline\n\\end{tabular} \\\\\n\\hline\n"
            "\\end{tabular}");
}

// Tables nine deep: the ninth level's cells are written as plain text.
TEST(LatexWriter, DeepTables) {
  FTable t;
  t.rows.push_back({cell_of({text_para("a&b", F().bold())})});
  for (int k = 0; k < 8; ++k) {
    FTable outer;
    outer.rows.push_back({cell_of({t})});
    t = std::move(outer);
  }
  const std::string out = body(flow_of({t}));
  size_t tables = 0;
  for (size_t at = out.find("\\begin{tabular}"); at != std::string::npos; at = out.find("\\begin{tabular}", at + 1)) {
    ++tables;
  }
  EXPECT_EQ(tables, 9u);
  EXPECT_NE(out.find("a\\&b"), std::string::npos);
  EXPECT_EQ(out.find("\\textbf"), std::string::npos);
}

// The dispatch writes and reads LaTeX for its three extensions, and says
// that pictures are left out.
TEST(LatexWriter, Dispatch) {
  namespace doc = brivel::doc;
  namespace formats = brivel::formats;
  doc::Document document = doc::Document::from_text("x");
  for (const std::string_view ext : {"tex", ".LTX", "LaTeX"}) {
    const auto exported = formats::export_doc(ext, document);
    ASSERT_TRUE(exported && *exported) << ext;
    EXPECT_EQ(std::string((*exported)->begin(), (*exported)->end()), latex::export_doc(document)) << ext;
    const auto imported = formats::import(ext, std::vector<uint8_t>{'x'});
    ASSERT_TRUE(imported && *imported) << ext;
    EXPECT_EQ((*imported)->plain_text(brivel::doc::StoryRef::body()), "x") << ext;
  }
  EXPECT_FALSE(formats::export_doc("texx", document).has_value());
  EXPECT_TRUE(formats::left_out("tex", document).empty());

  doc::Paragraph para = doc::Paragraph::with_text("figure", {});
  doc::obj::Image image;
  image.media = document.add_media(std::vector<uint8_t>{0x89, 'P', 'N', 'G'}, "png");
  image.alt = "Chart";
  ASSERT_TRUE(para.insert_object(0, image, doc::CharPropsRef()));
  ASSERT_TRUE(para.insert_object(0, image, doc::CharPropsRef()));
  doc::obj::Graphic described;
  described.alt = "Sales chart";
  ASSERT_TRUE(para.insert_object(para.text.size(), described, doc::CharPropsRef()));
  document.body.push_back(doc::para_block(std::move(para)));
  EXPECT_EQ(formats::left_out("latex", document),
            (std::vector<std::string>{"2 pictures (a placeholder stands in)", "1 drawing with a description"}));
  EXPECT_TRUE(formats::left_out("html", document).empty());
  EXPECT_NE(latex::export_doc(document).find("\\textit{[Picture: Chart]}\\textit{[Picture: Chart]}figure"),
            std::string::npos);
}

// Equation characters pdflatex cannot set are left out of the source and
// named for the user, once each; accents and characters written as
// commands are not losses.
TEST(LatexWriter, SaysWhichEquationCharactersItLeavesOut) {
  namespace doc = brivel::doc;
  namespace formats = brivel::formats;
  const auto with_equations = [](std::vector<std::string> linears) {
    doc::Document document = doc::Document::from_text("x");
    doc::Paragraph para = doc::Paragraph::with_text("f ", {});
    for (std::string& linear : linears) {
      doc::obj::Equation equation;
      equation.linear = std::move(linear);
      EXPECT_TRUE(para.insert_object(para.text.size(), equation, doc::CharPropsRef()));
    }
    document.body.push_back(doc::para_block(std::move(para)));
    return document;
  };
  const doc::Document lossy = with_equations({"x\u4E2Dy\u0361", "e\u0302+\u05D0\u4E2D"});
  EXPECT_EQ(formats::left_out("tex", lossy),
            std::vector<std::string>{"3 equation characters that LaTeX math cannot set (U+0361, U+05D0, U+4E2D)"});
  EXPECT_EQ(latex::left_out(lossy), formats::left_out("tex", lossy));
  EXPECT_TRUE(formats::left_out("html", lossy).empty());
  const std::string source = latex::export_doc(lossy);
  EXPECT_NE(source.find("$xy$"), std::string::npos) << source;
  EXPECT_NE(source.find("$\\hat{e}+$"), std::string::npos) << source;
  EXPECT_EQ(formats::left_out("tex", with_equations({"\u00B5"})),
            std::vector<std::string>{});
  EXPECT_EQ(formats::left_out("tex", with_equations({"\u0127"})),
            std::vector<std::string>{"1 equation character that LaTeX math cannot set (U+0127)"});
  EXPECT_TRUE(formats::left_out("tex", with_equations({"e\u0302\u2212\u2115\u00E9\U0001D431"})).empty());
}

// Normal text in an equation ("\text{…}") is text: written in "\text{…}"
// as a paragraph writes it, accents as text accents and the letters the
// fonts lack left out and named as text, not taken for math letters.
TEST(LatexWriter, NormalTextInEquations) {
  namespace doc = brivel::doc;
  const struct {
    std::string_view math;
    std::string_view expected;
    std::vector<std::string> left_out;
  } cases[] = {
      {"a\\text{ if }b", "$a\\text{ if }b$", {}},
      {"\\text{\u1E8B and \u1EA1}=\\dot{x}", "$\\text{\\.{x} and \\d{a}}=\\dot{x}$", {}},
      // Two marks: nested accents, or left out and named where no letter
      // of the fonts takes the first.
      {"\\text{\u01D8 \u1EC7}+\\text{\u1E53}", "$\\text{\\'{\\\"{u}} \\d{\\^{e}}}+\\text{}$",
       {"1 text character that LaTeX cannot set (U+1E53)"}},
      // One group in a script, a fraction's part as it is.
      {"x^{\\text{\u1E8B}}", "$x^{\\text{\\.{x}}}$", {}},
      {"\\frac{\\text{a b}}{x+1}", "$\\frac{\\text{a b}}{x+1}$", {}},
      // Characters special to LaTeX escaped as text.
      {"\\text{50\\% \\{x\\}}", "$\\text{50\\% \\{x\\}}$", {}},
      // Without normal text nothing changes.
      {"\\dot{x}+\\alpha", "$\\dot{x}+\\alpha$", {}},
  };
  for (const auto& c : cases) {
    doc::Document document = doc::Document::from_text("x");
    doc::Paragraph para = doc::Paragraph::with_text("f ", {});
    doc::obj::Equation equation;
    equation.math.nodes = doc::math_latex::parse_latex(c.math);
    equation.linear = doc::math::to_linear(equation.math.nodes);
    EXPECT_TRUE(para.insert_object(para.text.size(), equation, doc::CharPropsRef()));
    document.body.push_back(doc::para_block(std::move(para)));
    const std::string source = latex::export_doc(document);
    EXPECT_NE(source.find("f " + std::string(c.expected) + "\n"), std::string::npos) << c.math << "\n" << source;
    EXPECT_EQ(latex::left_out(document), c.left_out) << c.math;
  }
}

// Text characters pdflatex cannot set are named too, wherever the text is:
// paragraphs, cells, code, picture descriptions and the metadata.
TEST(LatexWriter, SaysWhichTextCharactersItLeavesOut) {
  namespace doc = brivel::doc;
  namespace formats = brivel::formats;
  doc::Document document = doc::Document::from_text("\u00E2 \u1E8B caf\u00E9 \u03B1");
  EXPECT_TRUE(latex::left_out(document).empty());
  document.core.title = "T\u05D0";
  document.body.push_back(doc::para_block(doc::Paragraph::with_text("x\u4E2D\u0361", {})));
  EXPECT_EQ(formats::left_out("tex", document),
            std::vector<std::string>{"3 text characters that LaTeX cannot set (U+0361, U+05D0, U+4E2D)"});

  Para code = text_para("int \u4E2D = 1; // \u00E9", {}, ParaKind::Code);
  Para picture;
  model::Img img;
  img.alt = "\u05D1";
  picture.inlines.push_back(Inline{Inline::Image{img}});
  FTable table = grid(1, 1);
  table.rows[0][0] = text_cell("\u0127");
  Para equation = text_para("e ");
  equation.inlines.push_back(Inline{Inline::Equation{"x\u4E2E", false}});
  const Flow flow = flow_of({code, picture, table, equation});
  EXPECT_EQ(latex::left_out(flow),
            (std::vector<std::string>{"1 equation character that LaTeX math cannot set (U+4E2E)",
                                      "3 text characters that LaTeX cannot set (U+0127, U+05D1, U+4E2D)"}));
  const std::string source = latex::export_flow(flow);
  EXPECT_NE(source.find("int  = 1; // \u00E9\n"), std::string::npos) << source;
  EXPECT_NE(source.find("\\textit{[Picture: ]}"), std::string::npos) << source;
}

// What pdflatex stopped at before: each source must compile. Skipped with
// a message when pdflatex or a package is missing.
TEST(LatexWriter, PdflatexCompiles) {
  if (std::system("command -v pdflatex >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdflatex is not installed";
  for (const char* package : {"ulem.sty", "xcolor.sty", "multirow.sty", "hyperref.sty", "amsmath.sty", "amssymb.sty"}) {
    if (std::system(("kpsewhich " + std::string(package) + " >/dev/null 2>&1").c_str()) != 0) {
      GTEST_SKIP() << package << " is not installed (TeX Live)";
    }
  }
  const auto equation = [](std::string linear, bool display) {
    Para p = text_para("e ");
    p.inlines.push_back(Inline{Inline::Equation{std::move(linear), display}});
    return p;
  };
  FTable code_cell;
  code_cell.rows.push_back({cell_of({text_para("", {}, ParaKind::Code), text_para("x", {}, ParaKind::Code)})});
  // Each character after a letter (so that a combining mark has a base),
  // as a script, as a limit and as a denominator; 32 to an equation.
  Flow every_character;
  {
    std::vector<char32_t> chars;
    for (char32_t c = 0xA0; c < 0x2C00; ++c) chars.push_back(c);
    for (char32_t c = 0x1D400; c < 0x1D800; ++c) chars.push_back(c);
    for (std::string_view before : {"a", "a^", "a_", "a\u2534", "(b)/"}) {
      for (size_t k = 0; k < chars.size(); k += 32) {
        std::string linear;
        for (size_t j = k; j < std::min(chars.size(), k + 32); ++j) {
          if (j > k) linear += '+';
          linear += before;
          brivel::unicode::append_utf8(linear, chars[j]);
        }
        every_character.blocks.push_back(equation(std::move(linear), false));
      }
    }
  }
  // The same characters in text: alone and after a letter, in paragraphs,
  // headings, cells, code and the metadata.
  Flow every_text_character;
  {
    std::vector<char32_t> chars;
    for (char32_t c = 0xA0; c < 0x2C00; ++c) chars.push_back(c);
    for (char32_t c = 0x1D400; c < 0x1D800; ++c) chars.push_back(c);
    for (char32_t c = 0xFB00; c < 0xFB50; ++c) chars.push_back(c);
    for (std::string_view before : {"", "x"}) {
      for (size_t k = 0; k < chars.size(); k += 64) {
        std::string text;
        for (size_t j = k; j < std::min(chars.size(), k + 64); ++j) {
          text += before;
          brivel::unicode::append_utf8(text, chars[j]);
        }
        const ParaKind kind = k % 640 == 0 ? ParaKind::Heading : k % 640 == 64 ? ParaKind::Code : ParaKind::Normal;
        every_text_character.blocks.push_back(text_para(text, {}, kind));
        if (k % 640 == 128) {
          FTable t = grid(1, 2);
          t.rows[0][1] = text_cell(text);
          every_text_character.blocks.push_back(t);
        }
      }
    }
    every_text_character.meta.title = "T\u1E8B\u03B1\u4E2D\u0361";
    every_text_character.meta.author = "\u01D0 \u2115";
  }
  struct Case {
    std::string_view name;
    Flow flow;
  };
  const std::vector<Case> cases = {
      {"first item at level 1", flow_of({item("a", false, 1), item("b", false, 0)})},
      {"level 0 then level 2", flow_of({item("a", true, 0), item("b", true, 2), item("c", true, 1)})},
      {"equation ending in a script mark", flow_of({equation("x^", false), equation("y_", true)})},
      {"two script marks", flow_of({equation("x^^y", false), equation("a_^b", true)})},
      {"a prime as the script", flow_of({equation("x^'", false), equation("f_'+g'", true)})},
      {"empty equation", flow_of({equation("", false)})},
      {"sum and invisible brackets", flow_of({equation("\u2211_(i=1)^n\u2592\u3016x+1\u3017^2", true)})},
      {"bracket after a line break", flow_of({text_para("a\n[b]\n*c")})},
      {"control character before a line break", flow_of({text_para("\u0001\nb")})},
      {"bracket first in an item", flow_of({item("[x] done", false, 0)})},
      {"empty first code line in a cell", flow_of({code_cell})},
      {"accents over characters, groups, fractions and scripts",
       flow_of({equation("\u3016e\u0302\u3017+(a+b)\u0303+(1)/(2)\u0304+x^2\u0307+x^(n)\u0308+v\u20D7", false),
                equation("x\u030C+x\u0306+x\u0301+x\u0300+x\u0305+x\u0332+x\u20E1+x\u20D6+x\u20DB+x\u20DC", true),
                equation("a=\u0338b+a\u2208\u0338B+\u0302+e\u0302\u0307", false)})},
      {"letters and the mathematical alphabets",
       flow_of({equation("caf\u00E9+\u00DF+\u0142+\u0127+\U0001D431+\U0001D49C+\U0001D552+\U0001D7CE", false)})},
      {"limits and binomials", flow_of({equation("lim\u252C(h\u2192" "0)\u2061f+(n\u00A6k)+a\u00A6b", true)})},
      {"every character from U+00A0 to U+2BFF and the mathematical alphanumerics, bare and in scripts", every_character},
      {"the same characters in text, in headings, code, cells and the metadata", every_text_character},
      {"accented letters, math and left-out characters in formatted text",
       flow_of({[] {
         Para p;
         for (const Fmt& fmt : {Fmt(F().underline()), Fmt(F().strike()), Fmt(F().code()), Fmt(F().bold().italic()),
                                Fmt(F().link("https://example.org")), Fmt(F().superscript())}) {
           p.push_text("\u1E8B \u1EA1\u0301 \u03B1\u2264\u2115 \u4E2D x\u0361y ", fmt);
         }
         return p;
       }()})},
      {"precomposed letters and bars in equations",
       flow_of({equation("\u00E2+\u1E8B=v\u20D7+\u00EE+\u01D6+\u1E93+\u03AC", false),
                equation("y\u203E+(ab)\u203E+\u00AF(ab)+\u2581(ab)+\u00AFx^\u00AF(n)+y\u00AF", true)})},
  };
  brivel::test::TempDir dir("latex-compile");
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string stem = "case" + std::to_string(k);
    {
      std::ofstream file(dir / (stem + ".tex"), std::ios::binary);
      file << latex::export_flow(cases[k].flow);
    }
    const std::string command = "cd '" + dir.path().string() +
                                "' && pdflatex -halt-on-error -interaction=nonstopmode " + stem + ".tex >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << cases[k].name << ":\n" << latex::export_flow(cases[k].flow);
    EXPECT_TRUE(std::filesystem::exists(dir / (stem + ".pdf"))) << cases[k].name;
  }
}

}  // namespace latex_writer_test
