// The LaTeX reader's parser: tokens to a flow. The token loop, the command
// table and the environments share one parser state; groups, arguments,
// environments and table cells each read their tokens with the same loop,
// one level deeper, up to 32 levels.
#include "formats/latex/latex_reader.h"

#include "doc/document/document.h"
#include "formats/latex/latex_math.h"
#include "formats/latex/latex_units.h"
#include "formats/model/to_doc.h"
#include "formats/txt.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace brivel::formats::latex {
namespace {

using model::FBlock;
using model::Fmt;
using model::Inline;
using model::Para;
using model::ParaKind;
using K = Tok::Kind;
using Toks = std::span<const Tok>;

/// Bookmarks kept in a row at the end of a paragraph.
constexpr size_t MAX_BOOKMARK_RUN = 64;
/// Rows a table body is split into before the rest becomes one cell.
constexpr size_t MAX_TABLE_ROWS = 32'767;
/// Characters of a column specification that are read.
constexpr size_t MAX_SPEC_CHARS = 4096;
/// Widths a column specification gives at most.
constexpr size_t MAX_SPEC_WIDTHS = 63;
/// Repeats of one "*{n}{…}" in a column specification.
constexpr size_t MAX_SPEC_REPEAT = 64;
/// The font sizes "\fontsize" accepts, points.
constexpr float MIN_FONT_PT = 1;
constexpr float MAX_FONT_PT = 1638;

// A row joins a base letter and a combining mark into one code point. Plain i (0x0069) and dotless
// i (0x0131) both have rows with the same results, so either base gives the same accented letter.
struct Accent {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

// Base letter, combining mark, precomposed character. Pairs not listed
// stay decomposed (macron below and dot below never compose).
constexpr Accent ACCENTS[] = {
{0x0061, 0x0301, 0x00E1}, {0x0065, 0x0301, 0x00E9}, {0x0069, 0x0301, 0x00ED}, {0x0131, 0x0301, 0x00ED}, {0x006F, 0x0301, 0x00F3}, {0x0075, 0x0301, 0x00FA},
{0x0079, 0x0301, 0x00FD}, {0x0063, 0x0301, 0x0107}, {0x006E, 0x0301, 0x0144}, {0x0073, 0x0301, 0x015B}, {0x007A, 0x0301, 0x017A}, {0x0041, 0x0301, 0x00C1},
{0x0045, 0x0301, 0x00C9}, {0x0049, 0x0301, 0x00CD}, {0x004F, 0x0301, 0x00D3}, {0x0055, 0x0301, 0x00DA}, {0x0059, 0x0301, 0x00DD}, {0x0061, 0x0300, 0x00E0},
{0x0065, 0x0300, 0x00E8}, {0x0069, 0x0300, 0x00EC}, {0x0131, 0x0300, 0x00EC}, {0x006F, 0x0300, 0x00F2}, {0x0075, 0x0300, 0x00F9}, {0x0041, 0x0300, 0x00C0},
{0x0045, 0x0300, 0x00C8}, {0x0049, 0x0300, 0x00CC}, {0x004F, 0x0300, 0x00D2}, {0x0055, 0x0300, 0x00D9}, {0x0061, 0x0302, 0x00E2}, {0x0065, 0x0302, 0x00EA},
{0x0069, 0x0302, 0x00EE}, {0x0131, 0x0302, 0x00EE}, {0x006F, 0x0302, 0x00F4}, {0x0075, 0x0302, 0x00FB}, {0x0041, 0x0302, 0x00C2}, {0x0045, 0x0302, 0x00CA},
{0x0049, 0x0302, 0x00CE}, {0x004F, 0x0302, 0x00D4}, {0x0055, 0x0302, 0x00DB}, {0x0061, 0x0308, 0x00E4}, {0x0065, 0x0308, 0x00EB}, {0x0069, 0x0308, 0x00EF},
{0x0131, 0x0308, 0x00EF}, {0x006F, 0x0308, 0x00F6}, {0x0075, 0x0308, 0x00FC}, {0x0079, 0x0308, 0x00FF}, {0x0041, 0x0308, 0x00C4}, {0x0045, 0x0308, 0x00CB},
{0x0049, 0x0308, 0x00CF}, {0x004F, 0x0308, 0x00D6}, {0x0055, 0x0308, 0x00DC}, {0x0061, 0x0303, 0x00E3}, {0x006E, 0x0303, 0x00F1}, {0x006F, 0x0303, 0x00F5},
{0x0041, 0x0303, 0x00C3}, {0x004E, 0x0303, 0x00D1}, {0x004F, 0x0303, 0x00D5}, {0x0063, 0x0327, 0x00E7}, {0x0043, 0x0327, 0x00C7}, {0x0073, 0x0327, 0x015F},
{0x0053, 0x0327, 0x015E}, {0x0061, 0x030A, 0x00E5}, {0x0041, 0x030A, 0x00C5}, {0x0075, 0x030A, 0x016F}, {0x0063, 0x030C, 0x010D}, {0x0064, 0x030C, 0x010F},
{0x0065, 0x030C, 0x011B}, {0x006E, 0x030C, 0x0148}, {0x0072, 0x030C, 0x0159}, {0x0073, 0x030C, 0x0161}, {0x0074, 0x030C, 0x0165}, {0x007A, 0x030C, 0x017E},
{0x0043, 0x030C, 0x010C}, {0x0044, 0x030C, 0x010E}, {0x0045, 0x030C, 0x011A}, {0x004E, 0x030C, 0x0147}, {0x0052, 0x030C, 0x0158}, {0x0053, 0x030C, 0x0160},
{0x0054, 0x030C, 0x0164}, {0x005A, 0x030C, 0x017D}, {0x0067, 0x0306, 0x011F}, {0x0047, 0x0306, 0x011E}, {0x006F, 0x030B, 0x0151}, {0x0075, 0x030B, 0x0171},
{0x004F, 0x030B, 0x0150}, {0x0055, 0x030B, 0x0170}, {0x0061, 0x0328, 0x0105}, {0x0065, 0x0328, 0x0119}, {0x0041, 0x0328, 0x0104}, {0x0045, 0x0328, 0x0118},
{0x007A, 0x0307, 0x017C}, {0x005A, 0x0307, 0x017B}, {0x0061, 0x0304, 0x0101}, {0x0065, 0x0304, 0x0113}, {0x0069, 0x0304, 0x012B}, {0x006F, 0x0304, 0x014D},
{0x0075, 0x0304, 0x016B}};

// Maps the command name, without its backslash, to a combining mark. For "\c{c}" the mark is
// 0x327, and together with base 0x63 the ACCENTS table gives 0xE7.
struct AccentCmd {
  std::string_view name;
  char32_t mark;
};
constexpr std::array<AccentCmd, 15> ACCENT_CMDS = {{{"\"", 0x308}, {"'", 0x301}, {".", 0x307}, {"=", 0x304},
                                                    {"H", 0x30B}, {"^", 0x302}, {"`", 0x300}, {"b", 0x331},
                                                    {"c", 0x327}, {"d", 0x323}, {"k", 0x328}, {"r", 0x30A},
                                                    {"u", 0x306}, {"v", 0x30C}, {"~", 0x303}}};

// Commands that leave nothing in the text: command() hands them to drop_args(), which removes
// their arguments too. A command that is neither here nor handled earlier loses just its optional
// argument, and its braced text stays visible. The list is checked last, so a name with a branch
// of its own never gets this far.
constexpr std::array<std::string_view, 92> SKIP_LIST = {
    "documentclass", "usepackage", "RequirePackage", "newcommand", "renewcommand", "providecommand",
    "newcommand*", "renewcommand*", "providecommand*", "newenvironment", "renewenvironment",
    "DeclareMathOperator", "DeclareMathOperator*", "def", "let", "setlength", "addtolength", "setcounter",
    "addtocounter", "stepcounter", "refstepcounter", "vspace", "vspace*", "hspace", "hspace*", "vskip", "hskip",
    "pagestyle", "thispagestyle", "pagenumbering", "bibliographystyle", "bibliography", "addbibresource",
    "printbibliography", "input", "include", "includeonly", "graphicspath", "hypersetup", "definecolor",
    "geometry", "numberwithin", "newtheorem", "newtheorem*", "theoremstyle", "phantom", "hphantom", "vphantom",
    "index", "nocite", "addcontentsline", "markboth", "markright", "linespread", "setstretch", "fancyhf",
    "fancyhead", "fancyfoot", "lstset", "captionsetup", "setmainfont", "setsansfont", "setmonofont",
    "newfontfamily", "date", "thanks", "maketitle*", "tableofcontents", "listoffigures", "listoftables",
    "appendix", "frontmatter", "mainmatter", "backmatter", "cline", "hline", "toprule", "midrule", "bottomrule",
    "cmidrule", "addlinespace", "endhead", "endfirsthead", "endfoot", "endlastfoot", "rowcolor", "arraystretch",
    "smallskip", "medskip", "bigskip", "today", "and"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

bool is_white(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Text of white space only; ASCII text is decided without decoding.
bool is_space_tok(const Tok& tok) {
  if (tok.kind != K::Text) return false;
  for (char c : tok.text) {
    if (static_cast<unsigned char>(c) >= 0x80) return trim_unicode(tok.text).empty();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

// Splits at Unicode white space and yields no empty words. Moving a word out leaves the string in
// an unspecified state, so the clear() afterwards is required before it is filled again.
std::vector<std::string> split_white(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t at = 0; at < text.size();) {
    const auto d = unicode::decode_utf8(text, at);
    if (unicode::is_white_space(d.cp)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(text.substr(at, d.len));
    }
    at += d.len;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// A decimal number with an optional sign ("+" only when not signed).
template <typename T>
std::optional<T> parse_int(std::string_view text, bool allow_minus) {
  // std::from_chars does not accept "+", so it is removed by hand, and "+-5" is refused rather
  // than read as -5.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  } else if (!allow_minus && text.starts_with('-')) {
    return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "3pt" gives nothing, and so does a value too large for T.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Holds the state of one token walk. run() dispatches tokens; text and inline items collect in
// `para`, and flush() moves the finished paragraph to `blocks`. Braced arguments are read by the
// same object with its token window swapped, so they add to the same paragraph. Titles and table
// cells get a Parser of their own, whose blocks stay apart. The tokens are only viewed, so the
// token vector must outlive the parser.
class Parser {
 public:
  std::vector<FBlock> blocks;
  Para para;
  // One entry for each open list, the innermost last; true means numbered. The number of entries
  // gives the nesting level of an item.
  std::vector<bool> lists;
  model::Meta meta;
  Fmt fmt;
  // Text split off the end of a token that was only partly used, such as the words after "]" or
  // after an accented letter. It comes before the token at `pos`, so run() emits it before reading
  // on.
  std::optional<std::string> pending;
  // The tokens being read. read_scoped() replaces this window and `pos` for an argument and puts
  // both back afterwards.
  Toks toks;
  size_t pos = 0;
  uint32_t depth = 0;
  ReadReport* report = nullptr;
  // Set by a page break command and passed to the next paragraph that flush() keeps. Several
  // breaks in a row therefore mark just one paragraph.
  bool page_break = false;
  // The kind, level and alignment that flush() gives to paragraphs without their own. Environments
  // and groups save and restore them together through BlockState.
  ParaKind block_kind = ParaKind::Normal;
  uint8_t block_level = 0;
  std::optional<doc::Align> block_align;
  // How many levels of parts and chapters the body uses, 0 to 2. It shifts sections down so that
  // they rank below the chapters.
  uint8_t heading_base = 0;

  Parser(Toks tokens, uint32_t at_depth) : toks(tokens), depth(at_depth) {}

  // ------------------------------------------------------------ the loop

  void run(std::optional<std::string_view> stop) {
    // Reads to the end of the window, or to the "\end" named by `stop`, which is consumed. A
    // different "\end" is ignored, so a stray one does not close the enclosing environment.
    for (;;) {
      flush_pending();
      if (pos >= toks.size()) return;
      const Tok& tok = toks[pos++];
      switch (tok.kind) {
        case K::Cmd:
          command(tok.text);
          break;
        case K::Open:
          group();
          break;
        // Braces with a partner are consumed by group() or arg_tokens(), so a closing brace seen
        // here belongs to nothing and is dropped.
        case K::Close:
          break;
        case K::Text:
          text(ligatures(tok.text));
          break;
        case K::Par:
          flush();
          break;
        case K::Amp:
          text(" ");
          break;
        case K::Tilde:
          text("\u00A0");
          break;
        case K::Math:
          math(tok);
          break;
        case K::Raw:
          code_block(tok.text);
          break;
        case K::Verb: {
          Fmt code = fmt;
          code.code = true;
          // Goes to the paragraph directly, without ligatures() or space stripping, so the
          // verbatim text keeps its exact characters.
          para.push_text(tok.text, code);
          break;
        }
        case K::Begin:
          if (depth < MAX_DEPTH) environment(tok.text);
          break;
        case K::End:
          if (stop && *stop == tok.text) return;
          break;
      }
    }
  }

  // Adds text in the current format and prevents double spaces. Leading spaces are dropped at the
  // start of a paragraph and after a space or line break. The search looks past bookmarks, which
  // show nothing, and any other inline item such as an equation keeps the space.
  void text(std::string_view text) {
    bool strip = true;
    for (auto it = para.inlines.rbegin(); it != para.inlines.rend(); ++it) {
      if (it->as<Inline::Bookmark>()) continue;
      if (const auto* t = it->as<Inline::Text>()) {
        strip = t->text.empty() || t->text.back() == ' ' || t->text.back() == '\n';
      } else {
        strip = false;
      }
      break;
    }
    if (strip) {
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    if (text.empty()) return;
    para.push_text(text, fmt);
  }

  // Ends the current paragraph and leaves an empty one behind. Empty paragraphs vanish unless they
  // are list items, so a bare "\item" still shows its bullet or number. Headings and other special
  // kinds keep their own kind and level; just a normal paragraph takes those of the surrounding
  // block.
  void flush() {
    Para done = std::exchange(para, Para{});
    done.trim();
    if (done.is_empty() && !done.list) return;
    if (done.kind == ParaKind::Normal) {
      done.kind = block_kind;
      done.level = block_level;
    }
    if (!done.align) done.align = block_align;
    if (page_break) {
      done.page_break = true;
      page_break = false;
    }
    blocks.emplace_back(std::move(done));
  }

  void flush_pending() {
    // The text is moved out and `pending` reset before text() runs, so the same words cannot be
    // emitted twice.
    if (!pending) return;
    const std::string taken = std::move(*pending);
    pending.reset();
    text(ligatures(taken));
  }

  // Drops a bookmark once MAX_BOOKMARK_RUN of them stand at the end of the paragraph. This also
  // bounds the backward walk that text() makes past bookmarks.
  void anchor(std::string name) {
    size_t run = 0;
    for (auto it = para.inlines.rbegin(); it != para.inlines.rend() && it->as<Inline::Bookmark>(); ++it) ++run;
    if (run >= MAX_BOOKMARK_RUN) return;
    para.inlines.push_back(Inline{Inline::Bookmark{std::move(name)}});
  }

  // Closes the last paragraph and moves the results out, so it is called once, as the last step on
  // a parser.
  model::Flow finish() {
    flush_pending();
    flush();
    return model::Flow{std::move(blocks), std::move(meta)};
  }

  // ------------------------------------------------------------ tokens

  void math(const Tok& tok) {
    std::string linear = latex_to_linear(tok.text);
    // Returning before the flush matters: a display formula with nothing to show does not split
    // the paragraph around it.
    if (linear.empty()) return;
    if (tok.display) {
      // The flushes on both sides give a display equation a paragraph of its own.
      flush();
      para.inlines.push_back(Inline{Inline::Equation{std::move(linear), true}});
      flush();
    } else {
      para.inlines.push_back(Inline{Inline::Equation{std::move(linear), false}});
    }
  }

  // Turns a verbatim body into one Code paragraph per line. The paragraphs go straight to
  // `blocks`, since flush() would drop the empty lines: a body of "a", a blank line and "b" gives
  // three paragraphs. Just one line feed at each end is removed, so further blank lines at the
  // edges survive.
  void code_block(std::string_view body) {
    flush();
    if (body.starts_with('\n')) body.remove_prefix(1);
    if (body.ends_with('\n')) body.remove_suffix(1);
    if (body.empty()) return;
    size_t at = 0;
    for (;;) {
      const size_t feed = body.find('\n', at);
      std::string_view line = body.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
      while (line.ends_with('\r')) line.remove_suffix(1);
      Para p;
      p.kind = ParaKind::Code;
      p.inlines.push_back(Inline{Inline::Text{std::string(line), Fmt{}}});
      blocks.emplace_back(std::move(p));
      if (feed == std::string_view::npos) break;
      at = feed + 1;
    }
  }

  struct BlockState {
    ParaKind kind;
    uint8_t level;
    std::optional<doc::Align> align;
  };
  BlockState block_state() const { return {block_kind, block_level, block_align}; }
  void restore(const BlockState& s) {
    block_kind = s.kind;
    block_level = s.level;
    block_align = s.align;
  }

  // run() has already stepped past the opening brace, so `pos` goes back by one and arg_tokens()
  // can find the matching brace. Restoring the block state ends a "\centering" given inside the
  // braces together with the group.
  void group() {
    --pos;
    const Toks inner = arg_tokens();
    const BlockState saved = block_state();
    if (depth >= MAX_DEPTH) {
      text(raw_text(inner));
    } else {
      read_scoped(inner, [](Fmt&) {});
    }
    restore(saved);
  }

  // Reads tokens one level deeper with a changed format that ends with them.
  template <typename Change>
  void read_scoped(Toks inner, Change change) {
    // The change applies to `fmt` before the inner tokens are read, and the old format returns
    // afterwards, so "\bfseries" inside an argument ends with it. The block state is not saved
    // here; group() and the environments do that themselves. The caller must already have moved
    // `pos` past the argument, because that position is where reading resumes.
    const Fmt saved = fmt;
    change(fmt);
    const Toks outer = toks;
    const size_t outer_pos = pos;
    toks = inner;
    pos = 0;
    ++depth;
    run(std::nullopt);
    flush_pending();
    --depth;
    toks = outer;
    pos = outer_pos;
    fmt = saved;
  }

  template <typename Change>
  void inline_with(Toks inner, Change change) {
    // At the depth limit the words are kept as plain text and just their formatting is lost. This
    // stops the recursion between run(), command() and read_scoped().
    if (depth >= MAX_DEPTH) {
      text(raw_text(inner));
      return;
    }
    read_scoped(inner, change);
  }

  template <typename Change>
  void with_arg(Change change) {
    inline_with(arg_tokens(), change);
  }

  // ------------------------------------------------------------ arguments

  void skip_space() {
    while (pos < toks.size() && is_space_tok(toks[pos])) ++pos;
  }

  // The tokens from an opening brace at `at` to its match (exclusive), and
  // the index after the match (the end when there is none).
  std::pair<Toks, size_t> braced(size_t at) const {
    // The token at `at` must be an opening brace. It raises the level to 1 first, so the
    // subtraction below cannot wrap around. For tokens { a { b } c } the result is the five tokens
    // between the outer braces.
    size_t level = 0;
    for (size_t i = at; i < toks.size(); ++i) {
      if (toks[i].kind == K::Open) {
        ++level;
      } else if (toks[i].kind == K::Close) {
        if (--level == 0) return {toks.subspan(at + 1, i - at - 1), i + 1};
      }
    }
    return {toks.subspan(at + 1), toks.size()};
  }

  // Takes the next argument as a view, without copying. Without braces it is one whole token,
  // either a command or a text run. Any other token is no argument: the result is empty and that
  // token stays unread, although white space before it has been passed.
  Toks arg_tokens() {
    skip_space();
    if (pos >= toks.size()) return {};
    const Tok& tok = toks[pos];
    if (tok.kind == K::Cmd || tok.kind == K::Text) return toks.subspan(pos++, 1);
    if (tok.kind == K::Open) {
      auto [inner, after] = braced(pos);
      pos = after;
      return inner;
    }
    return {};
  }

  // Reads "[...]" and returns its content with commands and braces written back as source. When no
  // bracket follows, `pos` returns to where it was, so a space before ordinary words is not lost.
  std::optional<std::string> opt_arg() {
    const size_t start = pos;
    skip_space();
    if (pos >= toks.size() || toks[pos].kind != K::Text || !toks[pos].text.starts_with('[')) {
      pos = start;
      return std::nullopt;
    }
    std::string out;
    bool first = true;
    while (pos < toks.size()) {
      const Tok& tok = toks[pos];
      if (tok.kind == K::Text) {
        std::string_view t = tok.text;
        if (first) t.remove_prefix(1);
        first = false;
        ++pos;
        const size_t close = t.find(']');
        if (close != std::string_view::npos) {
          out += t.substr(0, close);
          const std::string_view after = t.substr(close + 1);
          // The bracket may close in the middle of a text token. In "[b] word" the option is "b"
          // and " word" waits in `pending`, because the token itself is already consumed.
          if (!is_white(after)) pending = std::string(after);
          return out;
        }
        out += t;
      } else if (tok.kind == K::Cmd) {
        out += '\\';
        out += tok.text;
        ++pos;
      } else if (tok.kind == K::Open) {
        out += '{';
        ++pos;
      } else if (tok.kind == K::Close) {
        out += '}';
        ++pos;
      } else if (tok.kind == K::Par) {
        // A paragraph break ends an option that never closes, which keeps one missing bracket from
        // swallowing the rest of the document. What was read so far is returned.
        break;
      } else {
        ++pos;
      }
    }
    return out;
  }

  // Reduces an argument to one line of plain text, for titles and authors. A separate parser reads
  // it, so neither the open paragraph nor the current format is touched. Paragraphs are joined and
  // white space runs become single spaces; blocks that are not paragraphs are left out.
  std::string arg_text() {
    const Toks inner = arg_tokens();
    Parser nested(inner, depth + 1);
    nested.report = report;
    if (depth < MAX_DEPTH) nested.run(std::nullopt);
    const model::Flow flow = nested.finish();
    std::vector<std::string> texts;
    for (const FBlock& block : flow.blocks) {
      if (const Para* p = block.para()) texts.push_back(p->text());
    }
    return join(split_white(join(texts, " ")), " ");
  }

  // Rebuilds LaTeX source from an argument's tokens, for callers that need the spelling, such as
  // lengths and column specifications.
  std::string arg_source() {
    std::string out;
    for (const Tok& tok : arg_tokens()) {
      switch (tok.kind) {
        case K::Cmd:
          out += '\\';
          out += tok.text;
          // A name made of letters needs a space after it, or the letters that follow would join
          // it when the source is read again. Symbol commands such as "\," end by themselves.
          if (std::ranges::all_of(tok.text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })) {
            out += ' ';
          }
          break;
        case K::Open: out += '{'; break;
        case K::Close: out += '}'; break;
        case K::Text:
        case K::Raw:
        case K::Verb: out += tok.text; break;
        case K::Par: out += ' '; break;
        case K::Amp: out += '&'; break;
        case K::Tilde: out += '~'; break;
        case K::Math: out += '$' + tok.text + '$'; break;
        case K::Begin: out += "\\begin{" + tok.text + "}"; break;
        case K::End: out += "\\end{" + tok.text + "}"; break;
      }
    }
    return trim_unicode(out);
  }

  // Removes a skipped command's arguments, so that definitions and settings do not show up as
  // text. Definitions are special because the command they define may stand without braces and
  // would otherwise be executed.
  void drop_args(std::string_view name) {
    const bool defines = name == "def" || name == "let" || name.starts_with("newcommand") ||
                         name.starts_with("renewcommand") || name.starts_with("providecommand");
    if (defines) {
      skip_space();
      if (pos < toks.size() && toks[pos].kind == K::Cmd) ++pos;
      // "\let" takes two command names and no braces, so it ends here. Going on would eat a group
      // that belongs to the text.
      if (name == "let") {
        skip_space();
        if (pos < toks.size() && toks[pos].kind == K::Cmd) ++pos;
        return;
      }
      if (name == "def") {
        while (pos < toks.size() && toks[pos].kind == K::Text) ++pos;
      }
    }
    for (;;) {
      // The position before the white space is remembered and restored when no further argument
      // follows, so the space after the command is kept.
      const size_t before = pos;
      skip_space();
      if (pos < toks.size() && toks[pos].kind == K::Open) {
        (void)arg_tokens();
      } else if (pos < toks.size() && toks[pos].kind == K::Text && toks[pos].text.starts_with('[')) {
        // Cleared first, so that the check after opt_arg() sees just what this call left over.
        // Leftover words stand before the next token, and reading on would take later tokens out
        // of order.
        pending.reset();
        (void)opt_arg();
        if (pending) return;
      } else {
        pos = before;
        return;
      }
    }
  }

  std::optional<doc::Rgb> color_arg() {
    // The optional color model comes before the color itself, so the two reads cannot change
    // places.
    const auto model_name = opt_arg();
    const std::string spec = raw_text(arg_tokens());
    return parse_color(model_name ? std::optional<std::string_view>(*model_name) : std::nullopt, spec);
  }

  // ------------------------------------------------------------ commands

  void command(const std::string& name);
  void heading(int level);
  void accent(char32_t mark);
  void environment(const std::string& name);
  void table(const std::string& name);
  model::Cell build_cell(Toks cell_toks, uint32_t env_depth, std::vector<uint32_t>& covered, uint32_t column);
};

// ------------------------------------------------------------------ commands

void Parser::command(const std::string& name) {
  if (name == "item") {
    // The previous item ends here, not at an end marker of its own. Outside a list, "\item" just
    // starts a new paragraph.
    flush();
    if (!lists.empty()) {
      // The level counts from 0, so an item in one open list has level 0 and in three open lists
      // level 2. Deeper nesting stays at 8.
      para.list = model::ListInfo{lists.back(), static_cast<uint8_t>(std::min<size_t>(lists.size() - 1, 8))};
    }
    if (auto label = opt_arg()) {
      Fmt bold = fmt;
      bold.bold = true;
      // The label is added to the paragraph at once, while words after "]" are still in `pending`.
      // They follow on the next round of run(), in the right order.
      para.push_text(trim_unicode(*label) + " ", bold);
    }
    return;
  }
  if (name == "centering") {
    block_align = doc::Align::Center;
    return;
  }
  if (name == "raggedleft") {
    block_align = doc::Align::Right;
    return;
  }
  if (name == "raggedright") {
    block_align = doc::Align::Left;
    return;
  }
  if (auto symbol = text_symbol(name)) {
    text(*symbol);
    return;
  }
  for (const AccentCmd& a : ACCENT_CMDS) {
    if (a.name == name) {
      accent(a.mark);
      return;
    }
  }
  if (auto size = size_of(name)) {
    // A size that is not positive clears the setting, which returns the text to the default size.
    fmt.size = *size > 0 ? std::optional<float>(*size) : std::nullopt;
    return;
  }
  // Scoped commands.
  if (name == "textbf") return with_arg([](Fmt& f) { f.bold = true; });
  if (name == "textit" || name == "textsl") return with_arg([](Fmt& f) { f.italic = true; });
  // Emphasis toggles, so it turns upright inside italic text, while "\textit" sets italic whatever
  // surrounds it.
  if (name == "emph") return with_arg([](Fmt& f) { f.italic = !f.italic; });
  if (name == "ul" || name == "uline" || name == "uuline" || name == "underline") {
    return with_arg([](Fmt& f) { f.underline = true; });
  }
  if (name == "st" || name == "sout" || name == "xout" || name == "cancel") {
    return with_arg([](Fmt& f) { f.strike = true; });
  }
  if (name == "texttt" || name == "code" || name == "path") return with_arg([](Fmt& f) { f.code = true; });
  if (name == "textsuperscript") return with_arg([](Fmt& f) { f.superscript = true; });
  if (name == "textsubscript") return with_arg([](Fmt& f) { f.subscript = true; });
  if (name == "textmd") return with_arg([](Fmt& f) { f.bold = false; });
  if (name == "textup") return with_arg([](Fmt& f) { f.italic = false; });
  if (name == "textnormal") {
    return with_arg([](Fmt& f) {
      Fmt plain;
      // The link survives the reset, so text inside "\href" stays clickable when its formatting is
      // removed.
      plain.link = std::move(f.link);
      f = std::move(plain);
    });
  }
  static constexpr std::array<std::string_view, 12> PLAIN = {
      "textrm", "textsf", "textsc", "textls", "mbox", "fbox", "hbox", "text", "uppercase", "lowercase",
      "MakeUppercase", "MakeLowercase"};
  if (one_of(PLAIN, name)) return with_arg([](Fmt&) {});
  if (name == "makebox" || name == "framebox") {
    (void)opt_arg();
    (void)opt_arg();
    return with_arg([](Fmt&) {});
  }
  if (name == "foreignlanguage") {
    (void)arg_tokens();
    return with_arg([](Fmt&) {});
  }
  if (name == "enquote") {
    text("\u201C");
    with_arg([](Fmt&) {});
    text("\u201D");
    return;
  }
  if (name == "textcolor") {
    const auto color = color_arg();
    // Capturing by reference works because the change runs inside with_arg(), before this branch
    // returns.
    return with_arg([&](Fmt& f) { f.color = color; });
  }
  if (name == "colorbox") {
    const auto color = color_arg();
    return with_arg([&](Fmt& f) { f.highlight = color; });
  }
  if (name == "hl" || name == "highlight") {
    const auto model_name = opt_arg();
    const auto color = parse_color(model_name ? std::optional<std::string_view>(*model_name) : std::nullopt, "yellow");
    return with_arg([&](Fmt& f) { f.highlight = color; });
  }
  if (name == "href") {
    std::string target = raw_text(arg_tokens());
    // The target is read before the visible text, as in the source. It can be moved out because
    // the change is called at most once.
    return with_arg([&](Fmt& f) { f.link = std::move(target); });
  }
  if (name == "hyperlink") {
    std::string target = "#" + raw_text(arg_tokens());
    return with_arg([&](Fmt& f) { f.link = std::move(target); });
  }
  if (name == "hypertarget") {
    anchor(raw_text(arg_tokens()));
    return with_arg([](Fmt&) {});
  }
  if (name == "footnote" || name == "footnotetext" || name == "marginpar") {
    (void)opt_arg();
    // Notes stay in the running text, in parentheses: a word with "\footnote{see below}" reads
    // "word (see below)".
    text(" (");
    with_arg([](Fmt&) {});
    text(")");
    return;
  }
  // Reached when such a command is not at the start of a table cell, where build_cell() handles
  // the spans. For "\multicolumn{2}{c}{x}" the count and the column type are dropped and "x" is
  // read.
  if (name == "multirow" || name == "multicolumn") {
    (void)arg_tokens();
    (void)opt_arg();
    (void)arg_tokens();
    return with_arg([](Fmt&) {});
  }
  // Declarations.
  if (name == "bf" || name == "bfseries") {
    fmt.bold = true;
    return;
  }
  if (name == "mdseries") {
    fmt.bold = false;
    return;
  }
  if (name == "it" || name == "sl" || name == "em" || name == "itshape" || name == "slshape") {
    fmt.italic = true;
    return;
  }
  if (name == "upshape") {
    fmt.italic = false;
    return;
  }
  if (name == "tt" || name == "ttfamily") {
    fmt.code = true;
    return;
  }
  if (name == "color") {
    fmt.color = color_arg();
    return;
  }
  if (name == "fontsize") {
    // The first argument is the size; the second, the line spacing, is dropped.
    const std::string source = arg_source();
    (void)arg_tokens();
    std::optional<float> v = length_pt(source);
    if (!v) {
      const std::string trimmed = trim_unicode(source);
      char* end = nullptr;
      const float parsed = trimmed.empty() ? 0 : std::strtof(trimmed.c_str(), &end);
      // When length_pt() gives nothing, a bare number such as "12" is accepted as points, provided
      // the conversion used up the whole text.
      if (!trimmed.empty() && end == trimmed.c_str() + trimmed.size()) v = parsed;
    }
    // Sizes out of range clear the setting. A NaN from the conversion fails the comparisons and
    // ends up the same way.
    fmt.size = v && *v >= MIN_FONT_PT && *v <= MAX_FONT_PT ? v : std::nullopt;
    return;
  }
  static constexpr std::array<std::string_view, 7> NO_OP = {"sc", "rm", "sf", "scshape", "rmfamily", "sffamily",
                                                            "normalfont*"};
  if (one_of(NO_OP, name) || name == "begin" || name == "end") return;
  // Other commands.
  if (name == "par") return flush();
  if (name == "\\" || name == "newline" || name == "linebreak" || name == "break") {
    (void)opt_arg();
    // The line break stays in the paragraph as a character. text() then drops spaces that follow,
    // so the new line does not start with a blank.
    text("\n");
    return;
  }
  if (name == "newpage" || name == "clearpage" || name == "cleardoublepage" || name == "pagebreak" ||
      name == "eject") {
    (void)opt_arg();
    flush();
    page_break = true;
    return;
  }
  if (name == "rule" || name == "hrule" || name == "hrulefill") {
    (void)opt_arg();
    if (name == "rule") {
      // A "\rule" becomes a horizontal line only if its width refers to the line, text or column
      // width. Others, such as small struts or boxes, disappear without ending the paragraph.
      const std::string width = arg_source();
      (void)raw_text(arg_tokens());
      if (width.find("linewidth") == std::string::npos && width.find("textwidth") == std::string::npos &&
          width.find("columnwidth") == std::string::npos) {
        return;
      }
    }
    flush();
    Para rule;
    rule.kind = ParaKind::Rule;
    blocks.emplace_back(std::move(rule));
    return;
  }
  const int b = heading_base;
  if (name == "part" || name == "part*") return heading(1);
  // Chapters rank directly below parts. With both in use the base is 2, giving part 1, chapter 2
  // and section 3; with chapters alone the base is 1, giving chapter 1 and section 2.
  if (name == "chapter" || name == "chapter*") return heading(std::max(b, 1));
  if (name == "section" || name == "section*") return heading(b + 1);
  if (name == "subsection" || name == "subsection*") return heading(b + 2);
  if (name == "subsubsection" || name == "subsubsection*") return heading(b + 3);
  if (name == "paragraph" || name == "paragraph*") return heading(b + 4);
  if (name == "subparagraph" || name == "subparagraph*") return heading(b + 5);
  if (name == "caption" || name == "caption*") {
    (void)opt_arg();
    // The argument is taken before the flush but read after it, so its text lands in the new
    // centered paragraph and not at the end of the one before.
    const Toks arg = arg_tokens();
    flush();
    para.align = doc::Align::Center;
    inline_with(arg, [](Fmt& f) { f.italic = true; });
    flush();
    return;
  }
  if (name == "bibitem") {
    const auto label = opt_arg();
    const std::string key = raw_text(arg_tokens());
    flush();
    // An entry begins with its label in brackets, or with its key when it has none. Citations show
    // keys in the same bracketed form.
    text("[" + (label ? *label : key) + "] ");
    return;
  }
  if (name == "maketitle") {
    flush();
    // Uses what "\title" and "\author" have stored so far, so those have to come first. Titles
    // from the preamble are copied into this parser before the body is read.
    if (!meta.title.empty()) {
      Para title;
      title.kind = ParaKind::Title;
      title.push_text(meta.title, Fmt{});
      blocks.emplace_back(std::move(title));
    }
    if (!meta.author.empty()) {
      Para author;
      author.align = doc::Align::Center;
      author.push_text(meta.author, Fmt{});
      blocks.emplace_back(std::move(author));
    }
    return;
  }
  if (name == "title") {
    meta.title = arg_text();
    return;
  }
  if (name == "author") {
    meta.author = arg_text();
    return;
  }
  // The bookmark takes the plain label name; references link to "#" plus that name, so both sides
  // have to keep the same spelling.
  if (name == "label") return anchor(raw_text(arg_tokens()));
  if (name == "url" || name == "nolinkurl") {
    const std::string target = raw_text(arg_tokens());
    // The address goes in through push_text(), bypassing ligatures(), which could change its
    // characters. "\nolinkurl" shows it without a link.
    Fmt f = fmt;
    if (name == "url") f.link = target;
    para.push_text(target, f);
    return;
  }
  static constexpr std::array<std::string_view, 7> REFS = {"ref",  "eqref",   "cref",   "Cref",
                                                           "pageref", "autoref", "nameref"};
  if (one_of(REFS, name)) {
    const std::string label = raw_text(arg_tokens());
    Fmt f = fmt;
    f.link = "#" + label;
    para.push_text(label, f);
    return;
  }
  static constexpr std::array<std::string_view, 6> CITES = {"cite", "citep", "citet", "textcite", "autocite",
                                                            "parencite"};
  if (one_of(CITES, name)) {
    (void)opt_arg();
    (void)opt_arg();
    const std::string keys = raw_text(arg_tokens());
    std::vector<std::string> parts;
    for (size_t at = 0; at <= keys.size();) {
      // A missing comma is replaced by the end of the text, so the last key is handled like the
      // others and `at` then passes the end and stops the loop. "x,,y" gives "[x, y]", since empty
      // keys are dropped.
      const size_t comma = std::min(keys.find(',', at), keys.size());
      std::string key = trim_unicode(std::string_view(keys).substr(at, comma - at));
      if (!key.empty()) parts.push_back(std::move(key));
      at = comma + 1;
    }
    text("[" + join(parts, ", ") + "]");
    return;
  }
  if (name == "includegraphics") {
    // The picture is only counted here and its file name shown; ReadReport::lines() reports the
    // total. `report` may be null, as it is for the preamble.
    if (report) ++report->pictures;
    (void)opt_arg();
    const std::string file = raw_text(arg_tokens());
    Fmt f = fmt;
    f.italic = true;
    para.push_text("[Picture: " + trim_unicode(file) + "]", f);
    return;
  }
  if (name == "cellcolor") {
    (void)color_arg();
    return;
  }
  if (one_of(SKIP_LIST, name)) {
    // Files that would be pulled in are counted for the report before the command and its file
    // name are dropped.
    if (report && (name == "input" || name == "include" || name == "bibliography")) ++report->files;
    return drop_args(name);
  }
  (void)opt_arg();
}

void Parser::heading(int level) {
  (void)opt_arg();
  // The argument is a view, so the paragraph before can be flushed before it is read. The heading
  // then gets a paragraph of its own, closed by the last flush, and an empty title leaves no
  // heading.
  const Toks arg = arg_tokens();
  flush();
  para = Para{};
  para.kind = ParaKind::Heading;
  // Levels stay within 1 to 6: a subparagraph under parts and chapters would be 2 + 5 = 7 and
  // becomes 6.
  para.level = static_cast<uint8_t>(std::clamp(level, 1, 6));
  if (depth >= MAX_DEPTH) text(raw_text(arg));
  else read_scoped(arg, [](Fmt&) {});
  flush();
}

void Parser::accent(char32_t mark) {
  skip_space();
  std::string base;
  if (pos < toks.size() && toks[pos].kind == K::Text) {
    const std::string& t = toks[pos++].text;
    const auto d = unicode::decode_utf8(t, 0);
    base = t.substr(0, d.len);
    // An accent applies to one character. For "\'etude" the base is "e" and "tude" waits in
    // `pending`, so it follows the composed letter on the next round.
    if (d.len < t.size()) pending = t.substr(d.len);
  } else {
    base = raw_text(arg_tokens());
  }
  std::string out;
  // Without a base, the mark is written alone.
  if (base.empty()) {
    unicode::append_utf8(out, mark);
    text(out);
    return;
  }
  const auto first = unicode::decode_utf8(base, 0);
  const Accent* hit = nullptr;
  for (const Accent& a : ACCENTS) {
    if (a.base == first.cp && a.mark == mark) hit = &a;
  }
  if (hit) {
    unicode::append_utf8(out, hit->composed);
  } else {
    // Without a composed form, the combining mark goes right after the first character; the rest
    // of a longer braced base follows below.
    out += base.substr(0, first.len);
    unicode::append_utf8(out, mark);
  }
  out += base.substr(first.len);
  text(out);
}

// ------------------------------------------------------------------ environments

constexpr std::array<std::string_view, 4> BULLET_LISTS = {"itemize", "description", "compactitem", "list"};
constexpr std::array<std::string_view, 3> NUMBER_LISTS = {"enumerate", "compactenum", "inparaenum"};
constexpr std::array<std::string_view, 9> TABLES = {"tabular", "tabular*", "tabularx", "tabulary", "array",
                                                    "longtable", "longtable*", "tblr", "longtblr"};
constexpr std::array<std::string_view, 3> QUOTES = {"quote", "quotation", "verse"};
constexpr std::array<std::string_view, 8> THEOREMS = {"theorem", "lemma",   "proof",      "remark",
                                                      "example", "corollary", "definition", "proposition"};
constexpr std::array<std::string_view, 13> PLAIN_BLOCKS = {
    "figure", "figure*", "table", "table*", "subfigure", "wrapfigure", "minipage", "multicols", "multicols*",
    "titlepage", "small", "large", "footnotesize"};

void Parser::environment(const std::string& name) {
  // The body is read by the same parser, one level deeper, and run() does not enter an environment
  // at the limit. The count has to come down again on leaving, so none of the branches may return
  // early.
  ++depth;
  auto drop = [&](int n) {
    // Mandatory arguments have to be dropped before run(), or a width or label setting would
    // appear as text.
    for (int i = 0; i < n; ++i) (void)raw_text(arg_tokens());
  };
  const bool bullets = one_of(BULLET_LISTS, name);
  if (name == "document") {
    run(name);
  } else if (bullets || one_of(NUMBER_LISTS, name)) {
    (void)opt_arg();
    if (name == "list") drop(2);
    flush();
    // Items read the top entry for their kind. The flush before keeps earlier text out of the
    // list, and the one after run() closes the last item before the entry is removed.
    lists.push_back(!bullets);
    run(name);
    flush();
    if (!lists.empty()) lists.pop_back();
  } else if (one_of(TABLES, name)) {
    (void)opt_arg();
    // These variants have a total width before the column specification, which table() expects to
    // come next.
    if (name == "tabular*" || name == "tabularx" || name == "tabulary") drop(1);
    table(name);
  } else if (one_of(QUOTES, name) || name == "abstract") {
    flush();
    if (name == "abstract") {
      // The heading is added before the block kind changes, so it stays a normal centered
      // paragraph while the abstract itself is read as quotes.
      Para head;
      head.align = doc::Align::Center;
      Fmt bold;
      bold.bold = true;
      head.push_text("Abstract", bold);
      blocks.emplace_back(std::move(head));
    }
    const BlockState saved = block_state();
    block_kind = ParaKind::Quote;
    run(name);
    // The last paragraph has to be flushed before the state is restored, or it would lose the
    // quote kind. The aligned environments below depend on the same order.
    flush();
    restore(saved);
  } else if (name == "center" || name == "centering" || name == "flushleft" || name == "flushright") {
    flush();
    const BlockState saved = block_state();
    block_align = name == "flushleft"    ? doc::Align::Left
                  : name == "flushright" ? doc::Align::Right
                                         : doc::Align::Center;
    run(name);
    flush();
    restore(saved);
  } else if (name == "thebibliography") {
    drop(1);
    flush();
    Para head;
    head.kind = ParaKind::Heading;
    // The reference list is headed at the level of a section, whatever parts or chapters exist.
    head.level = static_cast<uint8_t>(heading_base + 1);
    head.push_text("References", Fmt{});
    blocks.emplace_back(std::move(head));
    run(name);
    flush();
  } else if (one_of(THEOREMS, name) || one_of(PLAIN_BLOCKS, name)) {
    (void)opt_arg();
    if (name == "minipage" || name == "subfigure" || name == "multicols" || name == "multicols*") drop(1);
    if (name == "wrapfigure") drop(2);
    flush();
    if (one_of(THEOREMS, name)) {
      // The printed head is the environment's name with its first letter in upper case: "lemma"
      // gives "Lemma. ". It starts the paragraph, so the statement continues on the same line.
      std::string head;
      const auto first = unicode::decode_utf8(name, 0);
      unicode::append_upper(head, first.cp);
      head += name.substr(first.len);
      head += ". ";
      Fmt marked;
      (name == "proof" ? marked.italic : marked.bold) = true;
      para.push_text(head, marked);
    }
    const Fmt saved_fmt = fmt;
    const BlockState saved = block_state();
    // Does something for environments named like a size command, such as "small". The format is
    // restored afterwards, so the size ends with the environment.
    if (auto size = size_of(name)) fmt.size = *size > 0 ? std::optional<float>(*size) : std::nullopt;
    run(name);
    flush();
    fmt = saved_fmt;
    restore(saved);
  } else {
    (void)opt_arg();
    // An unknown environment is transparent: its content is read in place and no paragraph is
    // broken, but format and block changes inside it do not leak out.
    const Fmt saved_fmt = fmt;
    const BlockState saved = block_state();
    run(name);
    fmt = saved_fmt;
    restore(saved);
  }
  --depth;
}

void Parser::table(const std::string& name) {
  // Called with `pos` at the column specification, after the options and any total width.
  std::string spec_text = arg_source();
  std::u32string spec;
  for (size_t at = 0; at < spec_text.size() && spec.size() < MAX_SPEC_CHARS;) {
    const auto d = unicode::decode_utf8(spec_text, at);
    spec.push_back(d.cp);
    at += d.len;
  }
  // The body: up to the matching end of the same environment.
  size_t level = 0;
  size_t end = pos;
  size_t after = toks.size();
  for (; end < toks.size(); ++end) {
    const Tok& tok = toks[end];
    // Tables of the same kind can nest, so inner begin and end pairs are counted, and the first
    // unpaired end closes this one. Without it the rest of the tokens become the body.
    if (tok.kind == K::Begin && tok.text == name) {
      ++level;
    } else if (tok.kind == K::End && tok.text == name) {
      if (level == 0) {
        after = end + 1;
        break;
      }
      --level;
    }
  }
  const Toks body = toks.subspan(pos, end - pos);
  pos = after;
  // Text before the table has to become a paragraph first, so that the table follows it in
  // `blocks`.
  flush();
  const SpecWidths widths = spec_widths_at(spec, 0);

  // Rows and cells, split at the top level only.
  std::vector<std::vector<Toks>> raw_rows;
  std::vector<Toks> row;
  size_t braces = 0;
  size_t envs = 0;
  size_t cell_start = 0;
  size_t i = 0;
  for (; i < body.size(); ++i) {
    const Tok& tok = body[i];
    if (tok.kind == K::Open) ++braces;
    else if (tok.kind == K::Close) braces = braces > 0 ? braces - 1 : 0;
    else if (tok.kind == K::Begin) ++envs;
    else if (tok.kind == K::End) envs = envs > 0 ? envs - 1 : 0;
    // Separators within braces or an inner environment belong to the cell content. Both counters
    // stop at 0, so a stray closing token cannot hide the separators after it.
    if (braces != 0 || envs != 0) continue;
    if (tok.kind == K::Amp) {
      row.push_back(body.subspan(cell_start, i - cell_start));
      cell_start = i + 1;
    } else if (tok.kind == K::Cmd && (tok.text == "\\" || tok.text == "tabularnewline")) {
      row.push_back(body.subspan(cell_start, i - cell_start));
      raw_rows.push_back(std::move(row));
      row.clear();
      cell_start = i + 1;
      if (raw_rows.size() >= MAX_TABLE_ROWS) {
        // At the row limit the remaining tokens go into a last row with one cell. Moving
        // `cell_start` to the end keeps the code below from adding them a second time.
        i = body.size();
        if (cell_start < body.size()) raw_rows.push_back({body.subspan(cell_start)});
        cell_start = body.size();
        break;
      }
    }
  }
  // The last row needs no "\\" to be kept.
  if (cell_start < body.size()) row.push_back(body.subspan(cell_start));
  if (!row.empty()) raw_rows.push_back(std::move(row));

  model::FTable out;
  // For each grid column, how many rows, counting the current one, a cell from above or in this
  // row still occupies. build_cell() sets it and it drops by one after each row.
  std::vector<uint32_t> covered;
  for (const auto& cells : raw_rows) {
    std::vector<model::Cell> built;
    uint32_t column = 0;
    for (const Toks& cell : cells) {
      built.push_back(build_cell(cell, depth, covered, column));
      // The next cell starts after all columns this one spans, so a cell after a span of 2 at
      // column 0 starts at column 2.
      column += built.back().colspan;
    }
    for (uint32_t& c : covered) c = c > 0 ? c - 1 : 0;
    // A row with a single empty cell is left out. It typically arises from a rule after the last
    // "\\". A lone covered cell is kept, since it belongs to a span from above.
    const bool keep = built.size() > 1 || std::ranges::any_of(built, [](const model::Cell& c) {
                        return c.covered || !c.blocks.empty();
                      });
    if (keep) out.rows.push_back(std::move(built));
  }
  if (out.rows.empty()) return;
  uint32_t cols = 0;
  for (const auto& r : out.rows) {
    uint32_t sum = 0;
    for (const auto& c : r) sum += model::grid_span(c.colspan);
    cols = std::max(cols, sum);
  }
  // Widths are used only when the specification describes as many columns as the widest row;
  // otherwise they could land on the wrong columns.
  if (widths.count <= MAX_SPEC_WIDTHS && !widths.widths.empty() && widths.count == cols) out.widths = widths.widths;
  blocks.emplace_back(std::move(out));
}

model::Cell Parser::build_cell(Toks cell, uint32_t env_depth, std::vector<uint32_t>& covered, uint32_t column) {
  // Rules and white space at the ends.
  size_t first = 0;
  while (first < cell.size()) {
    const Tok& tok = cell[first];
    // These rules carry arguments, which have to go as well. For "\cmidrule(lr){1-2}" the text
    // "(lr)" is passed first, then the braces up to their closing token.
    if (tok.kind == K::Cmd && (tok.text == "cline" || tok.text == "cmidrule" || tok.text == "addlinespace")) {
      ++first;
      while (first < cell.size()) {
        const Tok& arg = cell[first];
        if (arg.kind == K::Text) {
          const std::string t = trim_unicode(arg.text);
          if (t.empty() || t[0] == '(' || t[0] == '[') {
            ++first;
            continue;
          }
          // Any other text is cell content, so the argument scan stops in front of it.
          break;
        }
        if (arg.kind == K::Open) {
          while (first < cell.size() && cell[first].kind != K::Close) ++first;
          if (first < cell.size()) ++first;
        }
        break;
      }
      continue;
    }
    if (!trim_cell(tok)) break;
    ++first;
  }
  size_t last = cell.size();
  while (last > first && trim_cell(cell[last - 1])) --last;
  cell = cell.subspan(first, last - first);

  model::Cell out;
  auto fresh = [&](Toks t) {
    // A cell has a parser of its own, so its formats and alignment cannot reach the next cell. The
    // report is passed on, so pictures inside tables are counted too.
    Parser cell_parser(t, env_depth + 1);
    cell_parser.report = report;
    return cell_parser;
  };
  Parser p = fresh(cell);
  // A leading argument of a cell command.
  auto cell_arg = [](Parser& q) -> Toks {
    while (q.pos < q.toks.size() && is_space_tok(q.toks[q.pos])) ++q.pos;
    if (q.pos >= q.toks.size()) return {};
    const Tok& tok = q.toks[q.pos];
    if (tok.kind == K::Text || tok.kind == K::Cmd) return q.toks.subspan(q.pos++, 1);
    if (tok.kind == K::Open) {
      auto [inner, after] = q.braced(q.pos);
      q.pos = after;
      return inner;
    }
    return {};
  };
  // Handles the commands that describe the cell itself, as long as they lead it. Since the content
  // replaces the parser, they can nest: "\multicolumn{2}{c}{\multirow{3}{*}{x}}" gives a column
  // span of 2, a row span of 3 and the text "x".
  for (;;) {
    while (p.pos < p.toks.size() && is_space_tok(p.toks[p.pos])) ++p.pos;
    if (p.pos >= p.toks.size() || p.toks[p.pos].kind != K::Cmd) break;
    const std::string& cmd = p.toks[p.pos].text;
    if (cmd == "multicolumn") {
      ++p.pos;
      const auto n = parse_int<uint32_t>(trim_unicode(raw_text(cell_arg(p))), false);
      // An unreadable count means one column, and a count of 0 is raised to 1, so `column` moves
      // forward with every cell.
      out.colspan = n ? std::clamp<uint32_t>(*n, 1, model::MAX_FLOW_COLS) : 1;
      (void)cell_arg(p);
      const Toks content = cell_arg(p);
      p = fresh(content);
    } else if (cmd == "multirow" || cmd == "multirow*") {
      ++p.pos;
      (void)p.opt_arg();
      const auto n = parse_int<int64_t>(trim_unicode(raw_text(cell_arg(p))), true);
      if (n) {
        // Negating as unsigned also works for the smallest 64-bit value, whose signed negation
        // would overflow. "-2" gives 2, and 0 counts as 1.
        const uint64_t mag = *n < 0 ? 0 - static_cast<uint64_t>(*n) : static_cast<uint64_t>(*n);
        out.rowspan = mag == 0 ? 1 : static_cast<uint32_t>(std::min<uint64_t>(mag, model::MAX_FLOW_ROWSPAN));
      }
      (void)p.opt_arg();
      (void)cell_arg(p);
      (void)p.opt_arg();
      const Toks content = cell_arg(p);
      p = fresh(content);
    } else if (cmd == "cellcolor") {
      ++p.pos;
      const auto model_name = p.opt_arg();
      const std::string spec = raw_text(cell_arg(p));
      out.shading = parse_color(model_name ? std::optional<std::string_view>(*model_name) : std::nullopt, spec);
    } else {
      break;
    }
  }
  out.covered = column < covered.size() && covered[column] > 0;
  // A covered cell is hidden by a span from above, so its content is not parsed. It still takes
  // its place in the row, so that the columns keep lining up.
  if (!out.covered && env_depth < MAX_DEPTH) {
    p.run(std::nullopt);
    out.blocks = p.finish().blocks;
  }
  const size_t reach = static_cast<size_t>(column) + out.colspan;
  if (reach > covered.size()) covered.resize(reach, 0);
  if (out.rowspan >= 2 && !out.covered) {
    // With a row span of 2 the entry is 2 now and 1 after this row, so the next row sees it as
    // covered; after that row it is 0 and the column is free.
    for (size_t c = column; c < reach; ++c) covered[c] = out.rowspan;
  }
  return out;
}

// Pairs each "{" with its "}".
std::vector<std::optional<size_t>> partners(std::u32string_view spec) {
  // An unmatched brace keeps an empty entry, so callers can tell a complete group from a broken
  // one with a single lookup.
  std::vector<std::optional<size_t>> out(spec.size());
  std::vector<size_t> stack;
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] == U'{') {
      stack.push_back(i);
    } else if (spec[i] == U'}' && !stack.empty()) {
      out[stack.back()] = i;
      stack.pop_back();
    }
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) unicode::append_utf8(out, c);
  return out;
}

}  // namespace

// Counts the columns of a specification and collects their widths. The count is returned in either
// case, but the widths only when every column has one; otherwise that list is empty. table() needs
// both to decide whether the widths apply.
SpecWidths spec_widths_at(std::u32string_view spec, uint32_t depth) {
  const auto partner = partners(spec);
  bool known = true;
  size_t count = 0;
  std::vector<float> widths;
  auto add = [&](size_t n) {
    // The sum stops at the largest value instead of wrapping, because nested repeats multiply:
    // three levels of 64 already give 262,144 columns.
    count = count > std::numeric_limits<size_t>::max() - n ? std::numeric_limits<size_t>::max() : count + n;
  };
  auto group_at = [&](size_t at) -> std::optional<size_t> {
    if (at < spec.size() && spec[at] == U'{' && partner[at]) return partner[at];
    return std::nullopt;
  };
  for (size_t i = 0; i < spec.size();) {
    const char32_t c = spec[i];
    if (std::u32string_view(U"lcrXCLRJS").find(c) != std::u32string_view::npos) {
      add(1);
      // These columns have no stated width, and one of them is enough to withhold the whole list.
      known = false;
      ++i;
    } else if (c == U'p' || c == U'm' || c == U'b') {
      add(1);
      if (auto close = group_at(i + 1)) {
        // In "p{5cm}" the letter is at 0 and the closing brace at 5, so the text starts at 2 and
        // has 5 - 0 - 2 = 3 characters, "5cm".
        const auto w = length_pt(to_utf8(spec.substr(i + 2, *close - i - 2)));
        if (w) {
          // 12 is added to the length, so one read as 60 is stored as 72. Beyond the limit no more
          // widths are stored, and the final size comparison then fails and gives none.
          if (widths.size() < MAX_SPEC_WIDTHS) widths.push_back(*w + 12);
        } else {
          known = false;
        }
        i = *close + 1;
      } else {
        known = false;
        ++i;
      }
    } else if (c == U'!' || c == U'<' || c == U'>' || c == U'@') {
      // The group after these marks is skipped whole, because letters in it would count as
      // columns, such as the "c" in ">{\centering}".
      if (auto close = group_at(i + 1)) i = *close + 1;
      else ++i;
    } else if (c == U'*') {
      const auto first = group_at(i + 1);
      const auto second = first ? group_at(*first + 1) : std::nullopt;
      // A "*" without two complete groups is passed like an unknown character, and the braces
      // after it are then scanned in the ordinary way.
      if (!first || !second) {
        ++i;
        continue;
      }
      if (depth >= MAX_DEPTH) {
        known = false;
        i = *second + 1;
        continue;
      }
      const std::string n_text = trim_unicode(to_utf8(spec.substr(i + 2, *first - i - 2)));
      // An unreadable repeat count means once.
      size_t n = parse_int<size_t>(n_text, false).value_or(1);
      n = std::min(n, MAX_SPEC_REPEAT);
      // In "*{3}{p{60pt}}" the groups close at 3 and 12, so the repeated part starts at 5 and has
      // 7 characters, "p{60pt}". It counts one column, and repeating it gives three columns with
      // three equal widths.
      const SpecWidths inner = spec_widths_at(spec.substr(*first + 2, *second - *first - 2), depth + 1);
      const size_t k = inner.count;
      for (size_t r = 0; r < n; ++r) add(k);
      // Equal sizes mean that the inner part knows all its widths; an empty list beside a nonzero
      // count makes the whole specification unknown.
      if (inner.widths.size() == k) {
        for (size_t r = 0; r < n && widths.size() < MAX_SPEC_WIDTHS; ++r) {
          for (float w : inner.widths) {
            if (widths.size() >= MAX_SPEC_WIDTHS) break;
            widths.push_back(w);
          }
        }
      } else {
        known = false;
      }
      i = *second + 1;
    } else {
      ++i;
    }
  }
  if (known && widths.size() == count) return {count, std::move(widths)};
  return {count, {}};
}

// Tells which tokens build_cell() may strip from both ends of a cell. Rules with arguments are not
// listed, since that function removes them together with what follows them.
bool trim_cell(const Tok& tok) {
  static constexpr std::array<std::string_view, 9> RULES = {"hline",       "toprule", "midrule",
                                                            "bottomrule",  "endhead", "endfoot",
                                                            "endfirsthead", "endlastfoot", "noalign"};
  if (tok.kind == K::Text) return trim_unicode(tok.text).empty();
  return tok.kind == K::Cmd && one_of(RULES, tok.text);
}

model::Flow parse(std::string_view source, ReadReport* report) {
  const std::vector<Tok> toks = tokenize(source);
  const Toks all(toks);
  // Both stay 0 when there is no "\begin{document}", so a fragment is read entirely as body.
  size_t body_start = 0;
  size_t preamble_end = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].kind == K::Begin && all[i].text == "document") {
      preamble_end = i;
      body_start = i + 1;
      break;
    }
  }
  Parser preamble(all.subspan(0, preamble_end), 0);
  // The preamble is only searched for title and author; running it would turn package settings
  // into text. These values go to the body parser, where "\maketitle" can use them.
  while (preamble.pos < preamble.toks.size()) {
    const Tok& tok = preamble.toks[preamble.pos++];
    if (tok.kind != K::Cmd) continue;
    if (tok.text == "title") preamble.meta.title = preamble.arg_text();
    else if (tok.text == "author") preamble.meta.author = preamble.arg_text();
  }
  Parser body(all.subspan(body_start), 0);
  body.report = report;
  body.meta = std::move(preamble.meta);
  bool part = false;
  bool chapter = false;
  // Scanned before reading, because the level of a heading depends on whether parts or chapters
  // occur anywhere in the body, even later on.
  for (const Tok& tok : body.toks) {
    if (tok.kind != K::Cmd) continue;
    part = part || tok.text == "part" || tok.text == "part*";
    chapter = chapter || tok.text == "chapter" || tok.text == "chapter*";
  }
  body.heading_base = static_cast<uint8_t>((part ? 1 : 0) + (chapter ? 1 : 0));
  // The opening "\begin{document}" is already behind, so the matching end has to stop this run
  // directly.
  body.run("document");
  if (report) {
    // Only words count: a file commonly ends with a blank line or a comment.
    for (size_t i = body.pos; i < body.toks.size() && !report->after_end; ++i) {
      const Tok& tok = body.toks[i];
      report->after_end = tok.kind != K::Par && !is_space_tok(tok);
    }
  }
  return body.finish();
}

// Gives one sentence fragment for each kind of loss, and an empty list when nothing was left out.
std::vector<std::string> ReadReport::lines() const {
  auto plural = [](uint64_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
  };
  std::vector<std::string> out;
  // Shifting by 20 turns bytes into MiB, so the message follows the limit when that is changed.
  if (cut) out.push_back(fmt::format("only the first {} MiB read; the rest is left out", MAX_SOURCE_BYTES >> 20));
  if (after_end) out.push_back("the text after \\end{document} not read");
  if (files) {
    out.push_back(plural(files, "file", "files") +
                  " the source includes not read (\\input, \\include, \\bibliography)");
  }
  if (pictures) out.push_back(plural(pictures, "picture", "pictures") + " not read: the file names show in their place");
  return out;
}

doc::Document import(std::span<const uint8_t> bytes, ReadReport* report) {
  if (bytes.size() > MAX_SOURCE_BYTES) {
    // The input is cut before decoding, so the limit counts bytes of the file, not characters.
    bytes = bytes.first(MAX_SOURCE_BYTES);
    if (report) report->cut = true;
  }
  // The decoded text stays in a local because parse() takes a view of it. The tokens and blocks
  // hold strings of their own.
  const std::string text = txt::decode(bytes);
  doc::Document document = model::to_doc(parse(text, report));
  document.ensure_nonempty();
  return document;
}

}  // namespace brivel::formats::latex
