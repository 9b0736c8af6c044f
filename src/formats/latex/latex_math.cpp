/*
 * Turns the LaTeX source of one formula into a single line of linear math text. The source is
 * first cut into tokens that view it, then a recursive reader walks them with one shared position,
 * appending operators, characters and marks to a string, and a last pass collapses white space.
 * Commands are matched by name, structures first, then function names, then the symbol tables, and
 * an unknown command stays in the text. The tokens and the source must both outlive the reader,
 * since neither is copied. Depth is passed down through the calls and checked before groups,
 * scripts and commands are entered.
 */
#include "formats/latex/latex_math.h"

#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::formats::latex {

// A name can have two rows, and math_symbol() returns the first: "cdot" reads as U+22C5 and "circ"
// as U+2218. The later rows for U+00B7 and U+00B0 matter to a lookup by character, so the order of
// rows is part of the behaviour. The array size has to follow the row count: too many rows do not
// compile, and too few leave rows with an empty name.
const std::array<MathSymbol, 118> MATH_SYMBOLS = {{
    {"alpha", U'\u03B1'},    {"beta", U'\u03B2'},           {"gamma", U'\u03B3'},      {"delta", U'\u03B4'},
    {"epsilon", U'\u03F5'},  {"varepsilon", U'\u03B5'},     {"zeta", U'\u03B6'},       {"eta", U'\u03B7'},
    {"theta", U'\u03B8'},    {"vartheta", U'\u03D1'},       {"iota", U'\u03B9'},       {"kappa", U'\u03BA'},
    {"lambda", U'\u03BB'},   {"mu", U'\u03BC'},             {"nu", U'\u03BD'},         {"xi", U'\u03BE'},
    {"pi", U'\u03C0'},       {"varpi", U'\u03D6'},          {"rho", U'\u03C1'},        {"varrho", U'\u03F1'},
    {"sigma", U'\u03C3'},    {"varsigma", U'\u03C2'},       {"tau", U'\u03C4'},        {"upsilon", U'\u03C5'},
    {"phi", U'\u03D5'},      {"varphi", U'\u03C6'},         {"chi", U'\u03C7'},        {"psi", U'\u03C8'},
    {"omega", U'\u03C9'},    {"Gamma", U'\u0393'},          {"Delta", U'\u0394'},      {"Theta", U'\u0398'},
    {"Lambda", U'\u039B'},   {"Xi", U'\u039E'},             {"Pi", U'\u03A0'},         {"Sigma", U'\u03A3'},
    {"Upsilon", U'\u03A5'},  {"Phi", U'\u03A6'},            {"Psi", U'\u03A8'},        {"Omega", U'\u03A9'},
    {"pm", U'\u00B1'},       {"mp", U'\u2213'},             {"times", U'\u00D7'},      {"div", U'\u00F7'},
    {"cdot", U'\u22C5'},     {"cdot", U'\u00B7'},           {"circ", U'\u2218'},       {"ast", U'\u2217'},
    {"leq", U'\u2264'},      {"geq", U'\u2265'},            {"neq", U'\u2260'},        {"approx", U'\u2248'},
    {"equiv", U'\u2261'},    {"sim", U'\u223C'},            {"simeq", U'\u2243'},      {"cong", U'\u2245'},
    {"propto", U'\u221D'},   {"ll", U'\u226A'},             {"gg", U'\u226B'},         {"in", U'\u2208'},
    {"notin", U'\u2209'},    {"ni", U'\u220B'},             {"subset", U'\u2282'},     {"supset", U'\u2283'},
    {"subseteq", U'\u2286'}, {"supseteq", U'\u2287'},       {"cup", U'\u222A'},        {"cap", U'\u2229'},
    {"setminus", U'\u2216'}, {"emptyset", U'\u2205'},       {"forall", U'\u2200'},     {"exists", U'\u2203'},
    {"neg", U'\u00AC'},      {"wedge", U'\u2227'},          {"vee", U'\u2228'},        {"oplus", U'\u2295'},
    {"otimes", U'\u2297'},   {"to", U'\u2192'},             {"leftarrow", U'\u2190'},  {"leftrightarrow", U'\u2194'},
    {"Rightarrow", U'\u21D2'}, {"Leftarrow", U'\u21D0'},    {"Leftrightarrow", U'\u21D4'}, {"mapsto", U'\u21A6'},
    {"uparrow", U'\u2191'},  {"downarrow", U'\u2193'},      {"sum", U'\u2211'},        {"prod", U'\u220F'},
    {"coprod", U'\u2210'},   {"int", U'\u222B'},            {"iint", U'\u222C'},       {"iiint", U'\u222D'},
    {"oint", U'\u222E'},     {"bigcup", U'\u22C3'},         {"bigcap", U'\u22C2'},     {"infty", U'\u221E'},
    {"partial", U'\u2202'},  {"nabla", U'\u2207'},          {"hbar", U'\u210F'},       {"ell", U'\u2113'},
    {"aleph", U'\u2135'},    {"Re", U'\u211C'},             {"Im", U'\u2111'},         {"angle", U'\u2220'},
    {"perp", U'\u22A5'},     {"parallel", U'\u2225'},       {"prime", U'\u2032'},      {"ldots", U'\u2026'},
    {"cdots", U'\u22EF'},    {"vdots", U'\u22EE'},          {"ddots", U'\u22F1'},      {"langle", U'\u27E8'},
    {"rangle", U'\u27E9'},   {"lfloor", U'\u230A'},         {"rfloor", U'\u230B'},     {"lceil", U'\u2308'},
    {"rceil", U'\u2309'},    {"circ", U'\u00B0'},
}};

// MathReader::command() looks here before it looks for symbols, so a name in both tables would
// come out as letters. The size has to be changed together with the list, as for MATH_SYMBOLS.
const std::array<std::string_view, 32> MATH_FUNCTIONS = {
    "sin", "cos",  "tan",    "cot",    "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh",
    "tanh", "coth", "log",   "ln",     "lg",  "exp", "lim",    "liminf", "limsup", "min",  "max",
    "sup", "inf",  "det",    "dim",    "gcd", "deg", "arg",    "ker",    "Pr",     "hom",
};

namespace {

// Names the reader knows beyond the table; the writer never uses them.
constexpr std::array<MathSymbol, 22> READ_ONLY_SYMBOLS = {{
    {"le", U'\u2264'},      {"ge", U'\u2265'},     {"ne", U'\u2260'},    {"implies", U'\u21D2'},
    {"iff", U'\u21D4'},     {"gets", U'\u2190'},   {"rightarrow", U'\u2192'}, {"land", U'\u2227'},
    {"lor", U'\u2228'},     {"lnot", U'\u00AC'},   {"mid", U'|'},        {"vert", U'|'},
    {"lvert", U'|'},        {"rvert", U'|'},       {"Vert", U'\u2016'},  {"dots", U'\u2026'},
    {"dotsc", U'\u2026'},   {"dotsb", U'\u22EF'},  {"varnothing", U'\u2205'}, {"degree", U'\u00B0'},
    {"lbrace", U'{'},       {"rbrace", U'}'},
}};

// ASCII is settled without the Unicode lookup; the range from tab to carriage return also takes in
// line feed, vertical tab and form feed.
bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode::is_white_space(c);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

void append_char(std::string& out, char32_t c) { unicode::append_utf8(out, c); }

// The converter: one position over the tokens, shared by every recursive
// step. `end` bounds what a step may read: an argument of one token is
// converted on its own, so a command inside it finds no arguments.
class MathReader {
 public:
  // Keeps a reference to the tokens, so the vector must live as long as the reader.
  explicit MathReader(const std::vector<MTok>& toks) : m_toks(toks) {}

  // Converts tokens until `end`, a closing brace or, on request, a closing bracket. The closing
  // token is left unread, so the caller has to step over it, as arg() and opt() do.
  std::string seq(size_t end, size_t depth, bool stop_at_bracket) {
    std::string out;
    while (m_pos < end) {
      const MTok& tok = m_toks[m_pos];
      switch (tok.kind) {
        case MTok::Kind::Close:
          return out;
        case MTok::Kind::RBracket:
          // Just an optional argument ends at "]". Groups inside it pass false, so a bracket
          // within braces is ordinary text and does not close the option early.
          if (stop_at_bracket) return out;
          out += ']';
          ++m_pos;
          break;
        case MTok::Kind::LBracket:
          out += '[';
          ++m_pos;
          break;
        case MTok::Kind::Open:
          ++m_pos;
          if (depth < MAX_MATH_DEPTH) out += seq(end, depth + 1, false);
          if (at(end, MTok::Kind::Close)) ++m_pos;
          break;
        case MTok::Kind::Char:
          ++m_pos;
          if (tok.text == "^" || tok.text == "_") {
            // The call needs `this->` because the new local named `arg` already hides the method
            // inside its own initializer. The part is wrapped when it is longer than one character
            // or number: "x^{10}" becomes "x^10" and "x^{n+1}" becomes "x^(n+1)".
            const std::string arg = depth < MAX_MATH_DEPTH ? this->arg(end, depth) : std::string();
            out += tok.text;
            out += wrap_part(arg);
          } else if (tok.text == "&" || tok.text == "~") {
            // Alignment marks and ties have no linear form here and become spaces, which the final
            // pass merges with their neighbours.
            out += ' ';
          } else {
            out += tok.text;
          }
          break;
        case MTok::Kind::Cmd:
          ++m_pos;
          if (depth < MAX_MATH_DEPTH) command(tok.text, end, depth, out);
          break;
      }
    }
    return out;
  }

  std::string arg(size_t end, size_t depth) {
    while (m_pos < end && m_toks[m_pos].kind == MTok::Kind::Char && m_toks[m_pos].text == " ") ++m_pos;
    // A missing argument gives an empty string and leaves a closing brace for the enclosing group.
    // For a script or fraction part, wrap_part() then writes "()".
    if (m_pos >= end || m_toks[m_pos].kind == MTok::Kind::Close) return {};
    if (m_toks[m_pos].kind == MTok::Kind::Open) {
      ++m_pos;
      std::string out = seq(end, depth + 1, false);
      if (at(end, MTok::Kind::Close)) ++m_pos;
      return out;
    }
    // Bounding the step at one token makes "\frac12" read "1" and then "2", giving "1/2".
    return seq(m_pos + 1, depth + 1, false);
  }

  // Tells an absent option (nothing) from an empty one (an empty string). `m_pos` does not move
  // when there is no bracket.
  std::optional<std::string> opt(size_t end, size_t depth) {
    if (!at(end, MTok::Kind::LBracket)) return std::nullopt;
    ++m_pos;
    std::string out = seq(end, depth + 1, true);
    if (at(end, MTok::Kind::RBracket)) ++m_pos;
    return out;
  }

 private:
  bool at(size_t end, MTok::Kind kind) const { return m_pos < end && m_toks[m_pos].kind == kind; }

  // The combining mark goes after the whole argument, so with several characters it attaches to
  // the last one.
  void accent(size_t end, size_t depth, std::string& out, char32_t mark) {
    out += arg(end, depth);
    append_char(out, mark);
  }

  void command(std::string_view name, size_t end, size_t depth, std::string& out) {
    if (one_of(name, {"frac", "dfrac", "tfrac", "cfrac"})) {
      // The arguments are read in source order, since each call moves `m_pos`. "\frac{a+b}{2}"
      // gives "(a+b)/2": the sum needs its parentheses, the number does not.
      const std::string a = arg(end, depth);
      const std::string b = arg(end, depth);
      out += wrap_part(a);
      out += '/';
      out += wrap_part(b);
    } else if (one_of(name, {"binom", "dbinom", "tbinom"})) {
      // The parts stay unwrapped because the outer parentheses and the bar already delimit them:
      // "\binom{n}{k}" gives "(n¦k)".
      const std::string a = arg(end, depth);
      const std::string b = arg(end, depth);
      out += '(';
      out += a;
      out += "\u00A6";
      out += b;
      out += ')';
    } else if (name == "sqrt") {
      // The option has to be read before the radicand. "\sqrt[3]{x}" gives "√(3&x)" and "\sqrt{x}"
      // gives "√(x)".
      const std::optional<std::string> index = opt(end, depth);
      const std::string x = arg(end, depth);
      out += "\u221A(";
      if (index) {
        out += *index;
        out += '&';
      }
      out += x;
      out += ')';
    } else if (one_of(name, {"bar", "overline"})) {
      // Wrapping shows how far the bar reaches: "\bar{x}" gives "x¯" but "\overline{ab}" gives
      // "(ab)¯".
      out += wrap_part(arg(end, depth));
      out += "\u00AF";
    } else if (one_of(name, {"hat", "widehat"})) {
      accent(end, depth, out, U'\u0302');
    } else if (one_of(name, {"tilde", "widetilde"})) {
      accent(end, depth, out, U'\u0303');
    } else if (name == "vec") {
      accent(end, depth, out, U'\u20D7');
    } else if (name == "dot") {
      accent(end, depth, out, U'\u0307');
    } else if (name == "ddot") {
      accent(end, depth, out, U'\u0308');
    } else if (one_of(name, {"text", "mbox", "hbox", "textrm", "textit", "textbf", "mathrm", "mathit", "mathbf",
                             "mathsf", "mathtt", "mathbb", "mathcal", "mathfrak", "boldsymbol", "operatorname"})) {
      out += arg(end, depth);
    } else if (one_of(name, {"textstyle", "scriptstyle", "displaystyle"})) {
      // These are normally switches without an argument, so just a braced group directly after
      // them is read here; any other token is left to the calling loop.
      if (at(end, MTok::Kind::Open)) out += arg(end, depth);
    } else if (one_of(name, {"left", "right", "middle", "big", "Big", "bigg", "Bigg", "bigl", "bigr", "Bigl",
                             "Bigr"})) {
      // A "." is the empty delimiter; any other stays and is read as usual.
      if (at(end, MTok::Kind::Char) && m_toks[m_pos].text == ".") ++m_pos;
    } else if (one_of(name, {"label", "tag", "end"})) {
      (void)arg(end, depth);
    } else if (name == "begin") {
      (void)arg(end, depth);
      (void)opt(end, depth);
    } else if (one_of(name, {"notag", "nonumber", "nolimits", "limits", "!"})) {
      // Nothing to show.
    } else if (one_of(name, {"quad", "qquad", "enspace", "thinspace", " ", ",", ":", ";", "\\", "cr"})) {
      out += ' ';
    } else if (one_of(name, {"#", "$", "%", "&", "_", "{", "}"})) {
      out += name;
    } else if (std::ranges::find(MATH_FUNCTIONS, name) != MATH_FUNCTIONS.end()) {
      // The space keeps the name apart from what follows, as in "sin x". A doubled space is
      // removed later by latex_to_linear().
      out += name;
      out += ' ';
    } else if (const auto symbol = math_symbol(name)) {
      append_char(out, *symbol);
    } else {
      // An unknown command stays visible by name, and the space ends that name. Its arguments are
      // not consumed, so the calling loop reads them as ordinary groups.
      out += '\\';
      out += name;
      out += ' ';
    }
  }

  const std::vector<MTok>& m_toks;
  size_t m_pos = 0;
};

}  // namespace

std::optional<char32_t> math_symbol(std::string_view name) {
  for (const MathSymbol& row : MATH_SYMBOLS) {
    if (row.name == name) return row.ch;
  }
  for (const MathSymbol& row : READ_ONLY_SYMBOLS) {
    if (row.name == name) return row.ch;
  }
  return std::nullopt;
}

// A token uses at least one source byte, so reserving the source size rules out reallocation. The
// token texts view `source` and are valid just as long as it is.
std::vector<MTok> math_tokens(std::string_view source) {
  std::vector<MTok> out;
  out.reserve(source.size());
  size_t k = 0;
  while (k < source.size()) {
    const char c = source[k];
    if (c == '%') {
      const size_t feed = source.find('\n', k);
      if (feed == std::string_view::npos) break;
      // The line feed after a comment is kept and becomes a space token, so words on both sides
      // stay apart. An escaped "\%" never gets here, because the backslash branch takes both
      // characters.
      k = feed;
      continue;
    }
    if (c == '\\') {
      const size_t start = k + 1;
      if (start >= source.size()) break;
      size_t stop = start;
      while (stop < source.size() && is_ascii_letter(source[stop])) ++stop;
      // A command without letters is one whole character, such as "," or "{". A backslash at the
      // very end of the source produces no token.
      if (stop == start) stop = start + unicode::decode_utf8(source, start).len;
      out.push_back({MTok::Kind::Cmd, source.substr(start, stop - start)});
      k = stop;
      continue;
    }
    switch (c) {
      case '{':
        out.push_back({MTok::Kind::Open, {}});
        ++k;
        continue;
      case '}':
        out.push_back({MTok::Kind::Close, {}});
        ++k;
        continue;
      case '[':
        out.push_back({MTok::Kind::LBracket, {}});
        ++k;
        continue;
      case ']':
        out.push_back({MTok::Kind::RBracket, {}});
        ++k;
        continue;
      default:
        break;
    }
    const unicode::Decoded d = unicode::decode_utf8(source, k);
    if (is_space(d.cp)) out.push_back({MTok::Kind::Char, " "});
    else out.push_back({MTok::Kind::Char, source.substr(k, d.len)});
    k += d.len;
  }
  return out;
}

std::string wrap_part(std::string_view text) {
  text = unicode::trim(text);
  if (!text.empty()) {
    // Decoding the first character and comparing lengths finds text of one code point. A letter
    // with a combining mark is two, so "\hat{x}" used as a fraction part is put in parentheses.
    if (unicode::decode_utf8(text, 0).len == text.size()) return std::string(text);
    if (std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::string(text);
  }
  std::string out = "(";
  out += text;
  out += ')';
  return out;
}

std::string latex_to_linear(std::string_view source) {
  const std::vector<MTok> toks = math_tokens(source);
  MathReader reader(toks);
  const std::string converted = reader.seq(toks.size(), 0, false);
  // White space collapsed: no leading, trailing or double spaces.
  std::string out;
  out.reserve(converted.size());
  bool gap = false;
  for (size_t k = 0; k < converted.size();) {
    const unicode::Decoded d = unicode::decode_utf8(converted, k);
    if (is_space(d.cp)) {
      // A gap is only remembered, and written when a visible character follows. Leading and
      // trailing spaces thus never reach the output: "  a   b " becomes "a b".
      gap = !out.empty();
    } else {
      if (gap) out += ' ';
      gap = false;
      out.append(converted, k, d.len);
    }
    k += d.len;
  }
  return out;
}

}  // namespace brivel::formats::latex
