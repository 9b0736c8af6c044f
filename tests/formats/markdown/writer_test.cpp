// The Markdown writer: blocks, lists, tables, inline marks and links, and
// the protections of text, line starts, code spans and link targets.
#include "formats/markdown/markdown_writer.h"

#include "doc/document/document.h"

#include <gtest/gtest.h>

namespace markdown_writer_test {

namespace md = brivel::formats::markdown;
namespace model = brivel::formats::model;
using model::FBlock;
using model::Fmt;
using model::Inline;
using model::Para;
using model::ParaKind;

Inline text(std::string t, Fmt f = {}) { return Inline{Inline::Text{std::move(t), std::move(f)}}; }
Fmt bold() { Fmt f; f.bold = true; return f; }
Fmt italic() { Fmt f; f.italic = true; return f; }
Fmt bold_italic() { Fmt f = bold(); f.italic = true; return f; }
Fmt linked(std::string to) { Fmt f; f.link = std::move(to); return f; }

Para para(std::vector<Inline> inlines, ParaKind kind = ParaKind::Normal, uint8_t level = 0) {
  Para p;
  p.inlines = std::move(inlines);
  p.kind = kind;
  p.level = level;
  return p;
}
// List levels count from 0, the outermost. The item keeps the kind Normal and states no number, so
// the numbers in the expected output come from the writer's own counting.
Para item(std::string t, bool ordered, uint8_t level) {
  Para p = para({text(std::move(t))});
  p.list = model::ListInfo{ordered, level};
  return p;
}

TEST(MarkdownWriter, Inlines) {
  struct Case {
    const char* what;
    std::vector<Inline> inlines;
    std::string md;
  };
  // The picture has alternative text and an extension but no bytes. The extension is what ends the
  // expected target, image.png.
  model::Img logo;
  logo.alt = "Logo";
  logo.ext = "png";
  Fmt code;
  code.code = true;
  // Marks close only as far as the next run requires. For bold, bold italic, bold, the writer
  // opens ** before a, adds * before b, closes just that * before c and the ** at the end. Bold
  // then italic share nothing, so ** closes before * opens, which puts three stars in a row. In
  // the case with breaks, the line feed gains a backslash before it, the tab becomes four spaces
  // and the form feed vanishes.
  const Case cases[] = {
      {"white space moves outside the marks", {text(" x ", bold())}, " **x** "},
      {"a bold run of only spaces has no marks", {text("  ", bold())}, "  "},
      {"an empty bold run gives nothing", {text("", bold()), text("a")}, "a"},
      {"bold then italic", {text("a", bold()), text("b", italic())}, "**a***b*"},
      {"shared marks stay open", {text("a", bold()), text("b", bold_italic()), text("c", bold())}, "**a*b*c**"},
      {"a safe target with a space", {text("t", linked("my file.md"))}, "[t](<my file.md>)"},
      {"a refused target loses its link", {text("t", linked("javascript:alert(1)"))}, "t"},
      {"one link over several tokens, marks inside it",
       {text("a ", linked("u")), text("b", [] { Fmt f = bold(); f.link = "u"; return f; }())}, "[a **b**](u)"},
      {"special characters and breaks", {text("a*b_c\nd\te\x0C")}, "a\\*b\\_c\\\nd    e"},
      {"code keeps its text", {text("a`b", code)}, "``a`b``"},
      {"picture, described drawing, anchor",
       {Inline{Inline::Image{logo}}, Inline{Inline::AltText{"Chart"}}, Inline{Inline::Bookmark{"Ref 1!"}}},
       "![Logo](image.png)![Chart]()<a id=\"Ref1\"></a>"},
      {"an equation as its escaped linear text", {Inline{Inline::Equation{"x_1", false}}}, "x\\_1"},
  };
  for (const Case& c : cases) EXPECT_EQ(md::inlines_md(c.inlines), c.md) << c.what;
}

TEST(MarkdownWriter, Protections) {
  // A marker counts only with a space or the end of the text after it, so "1.5 kg" and "-x" stay
  // as they are while "1." and "-" are escaped. Leading spaces are dropped, as "  > q" shows. The
  // last pair is already escaped and must not be escaped twice.
  const std::pair<const char*, const char*> starts[] = {
      {"# x", "\\# x"},     {"1. x", "1\\. x"}, {"12) x", "12\\) x"}, {"- x", "\\- x"}, {"+ x", "\\+ x"},
      {"---", "\\---"},     {"- - -", "\\- - -"}, {"___", "\\___"}, {"1.", "1\\."},   {"1.5 kg", "1.5 kg"},
      {"-x", "-x"},         {"  > q", "\\> q"}, {"=", "\\="},       {"-", "\\-"},      {"\\* \\* \\*", "\\* \\* \\*"},
  };
  for (const auto& [in, out] : starts) EXPECT_EQ(md::escape_line_start(in), out) << in;
  // The delimiter is one backtick longer than the longest run inside: "a``b`" holds a run of two
  // and gets three. A space is added on both sides when a backtick touches an edge, or when the
  // text starts and ends with a space, because a Markdown reader strips one there. Text of spaces
  // alone is not stripped, so it gets no padding.
  const std::pair<const char*, const char*> spans[] = {
      {"a`b", "``a`b``"}, {"`a", "`` `a ``"}, {" a ", "`  a  `"}, {"  ", "`  `"}, {"", "``"}, {"a``b`", "``` a``b` ```"},
  };
  for (const auto& [in, out] : spans) EXPECT_EQ(md::code_span(in), out) << in;
  EXPECT_EQ(md::link_target("a.md"), "a.md");
  // The parentheses call for the form in angle brackets, and inside it "<", ">" and the line feed
  // are removed because each would end the target early.
  EXPECT_EQ(md::link_target("f(x)<y>\nz"), "<f(x)yz>");
}

TEST(MarkdownWriter, Blocks) {
  struct Case {
    const char* what;
    std::vector<FBlock> blocks;
    std::string md;
  };
  std::vector<Case> cases;
  cases.push_back({"nothing", {}, "\n"});
  cases.push_back({"one paragraph", {para({text("Hello")})}, "Hello\n"});
  cases.push_back({"spaces only, then empty", {para({text("   ")}), para({text("")}), para({text("x")})}, "\n\nx\n"});
  // Heading levels are clamped to 1 and 6. A heading has to fit on one line, so its break turns
  // into a space, while a quote keeps the break and repeats "> " on the next line.
  cases.push_back({"heading levels 0 and 9, a title, a rule, a quote with a break",
                   {para({text("a\nb")}, ParaKind::Heading, 0), para({text("b")}, ParaKind::Heading, 9),
                    para({text("T")}, ParaKind::Title), para({}, ParaKind::Rule), para({text("- q\nr")}, ParaKind::Quote)},
                   "# a b\n\n###### b\n\n# T\n\n---\n\n> \\- q\\\n> r\n"});
  Para code1 = para({text("x ``` y")}, ParaKind::Code);
  Para code2 = para({text(std::string(70, '`'))}, ParaKind::Code);
  cases.push_back({"code fences: four for a line with three; at most 64", {code1}, "````\nx ``` y\n````\n"});
  cases.push_back({"a fence of 64", {code2}, std::string(64, '`') + "\n" + std::string(70, '`') + "\n" + std::string(64, '`') + "\n"});
  // The nested item is indented by three columns, the width of "3. ", whereas under a bullet the
  // indent is two, the width of "- ".
  cases.push_back({"ordered items, a nested one, a restart after a paragraph",
                   {item("a", true, 0), item("b", true, 0), item("c", true, 0), item("d", true, 1), para({text("p")}),
                    item("e", true, 0)},
                   "1. a\n2. b\n3. c\n   1. d\n\np\n\n1. e\n"});
  cases.push_back({"bulleted then ordered at one level are two lists; nested items stand at the content column",
                   {item("a", false, 0), item("b", false, 1), item("c", true, 1), item("d", true, 0)},
                   "- a\n  - b\n  1. c\n1. d\n"});
  cases.push_back({"a break inside an item continues at the text column", {item("a\nb", false, 0)}, "- a\\\n  b\n"});
  for (const Case& c : cases) EXPECT_EQ(md::write_flow(c.blocks), c.md) << c.what;
}

TEST(MarkdownWriter, Tables) {
  auto cell = [](std::vector<FBlock> blocks, uint32_t span = 1) {
    model::Cell c;
    c.blocks = std::move(blocks);
    c.colspan = span;
    return c;
  };
  Para centered = para({text("c")});
  centered.align = brivel::doc::Align::Center;
  Para right = para({text("r")});
  right.align = brivel::doc::Align::Right;
  Para justified = para({text("j")});
  justified.align = brivel::doc::Align::Justify;
  model::FTable table;
  // The first row becomes the header and its paragraphs set the column alignments; justified has
  // no Markdown form and gives a plain rule. The span of two is filled up with an empty cell, and
  // the short last row is padded to three columns.
  table.rows = {{cell({centered}), cell({right}), cell({justified})},
                {cell({para({text("a")}), para({text("b")})}), cell({para({text("x|y")})}, 2)},
                {cell({para({text("only")})})}};
  EXPECT_EQ(md::write_flow({table}),
            "| c | r | j |\n| :---: | ---: | --- |\n| a<br>b | x\\|y |  |\n| only |  |  |\n");
  EXPECT_EQ(md::write_flow({model::FTable{}}), "\n");
}

TEST(MarkdownWriter, WholeDocument) {
  // The line feed splits the text into two paragraphs, and the first must come out with its line
  // start escaped, so it is not read back as a heading.
  const auto document = brivel::doc::Document::from_text("# not a heading\nplain");
  EXPECT_EQ(md::export_doc(document), "\\# not a heading\n\nplain\n");
}

}  // namespace markdown_writer_test
