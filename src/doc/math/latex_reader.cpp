// The LaTeX math reader: a tokenizer with a text mode, then a forgiving
// recursive descent over the tokens.
#include "doc/math/math_latex.h"

#include "doc/math/math_linear.h"
#include "doc/math/math_symbols.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <span>

namespace brivel::doc::math_latex {

// The search is linear, so the order of the names is free. A name listed here is read by
// Lp::function and never reaches the symbol table.
const std::array<std::string_view, 38> FUNCTION_NAMES = {
    "arccos", "arccot", "arccsc", "arcsec", "arcsin", "arctan", "arg",    "cos", "cosh", "cot",
    "coth",   "csc",    "csch",   "deg",    "det",    "dim",    "exp",    "gcd", "hom",  "inf",
    "ker",    "lg",     "lim",    "liminf", "limsup", "ln",     "log",    "max", "min",  "mod",
    "Pr",     "sec",    "sech",   "sin",    "sinh",   "sup",    "tan",    "tanh"};

bool is_function_name(std::string_view text) {
  return std::find(FUNCTION_NAMES.begin(), FUNCTION_NAMES.end(), text) != FUNCTION_NAMES.end();
}

namespace {

// Names that take a limit below them when a subscript follows.
constexpr std::array<std::string_view, 10> LIMIT_NAMES = {"lim", "max", "min",    "sup",    "inf",
                                                          "det", "gcd", "liminf", "limsup", "Pr"};

// One token of the input. Only a Command fills name, and only a Char fills chr. An escaped brace
// is a Command named "{" or "}", not an Open or Close, so it plays no part in matching groups.
struct Tok {
  enum Kind : uint8_t { Command, Open, Close, Sup, Sub, Align, RowBreak, Char };
  Kind kind = Char;
  char32_t chr = 0;
  std::string name;  // of a command
};

bool is_ascii_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// These six names must match the ones that Lp::command reads through raw_arg into text_run; a name
// missing here would lose the spaces of its text.
bool is_text_command(std::string_view name) {
  return name == "text" || name == "mbox" || name == "textrm" || name == "textbf" || name == "textit" ||
         name == "textnormal";
}

std::vector<Tok> tokenize(std::string_view text) {
  std::u32string chars;
  for (auto item : unicode::Utf8Chars(text)) {
    // The limit counts code points, not bytes; what follows it is dropped without an error.
    if (chars.size() >= MAX_CHARS) break;
    chars.push_back(item.cp);
  }
  std::vector<Tok> out;
  bool text_mode = false;
  bool text_command = false;
  uint32_t brace_depth = 0;
  // Follows the text mode while tokens are added. An Open right after a text command starts it,
  // and the Close met at depth 0 ends it. In \text{a {b} c} the inner braces take brace_depth to 1
  // and back to 0, so the last brace is the one that ends the mode.
  auto emit = [&](Tok t) {
    // Worked out before the mode changes below, and true for one token only: in \text x{a b} the x
    // clears it, and the braces form an ordinary group. Blanks outside text mode give no token, so
    // \text {a b} still counts.
    bool sets = !text_mode && t.kind == Tok::Command && is_text_command(t.name);
    if (t.kind == Tok::Open) {
      if (text_mode) {
        if (brace_depth < UINT32_MAX) ++brace_depth;
      } else if (text_command) {
        text_mode = true;
        brace_depth = 0;
      }
    } else if (t.kind == Tok::Close && text_mode) {
      if (brace_depth == 0) {
        text_mode = false;
      } else {
        --brace_depth;
      }
    }
    text_command = sets;
    out.push_back(std::move(t));
  };
  size_t i = 0;
  while (i < chars.size()) {
    char32_t c = chars[i];
    if (c == U'\\') {
      // A lone backslash at the very end gives no token.
      if (i + 1 >= chars.size()) break;
      char32_t d = chars[i + 1];
      // A name of letters runs as far as it can: \alpha2 gives the command alpha and then the
      // character 2.
      if (is_ascii_letter(d)) {
        size_t j = i + 1;
        std::string name;
        while (j < chars.size() && is_ascii_letter(chars[j])) name.push_back(static_cast<char>(chars[j++]));
        emit(Tok{Tok::Command, 0, std::move(name)});
        i = j;
      } else if (d == U'\\') {
        emit(Tok{Tok::RowBreak, 0, {}});
        i += 2;
      } else {
        // Any other character forms a command by itself, such as \, or \{, and is stored as UTF-8
        // without the backslash.
        std::string name;
        unicode::append_utf8(name, d);
        emit(Tok{Tok::Command, 0, std::move(name)});
        i += 2;
      }
      continue;
    }
    ++i;
    switch (c) {
      case U'^': emit(Tok{Tok::Sup, 0, {}}); break;
      case U'_': emit(Tok{Tok::Sub, 0, {}}); break;
      case U'&': emit(Tok{Tok::Align, 0, {}}); break;
      case U'{': emit(Tok{Tok::Open, 0, {}}); break;
      case U'}': emit(Tok{Tok::Close, 0, {}}); break;
      case U'~': emit(Tok{Tok::Char, U'\u00A0', {}}); break;
      case U'\t':
      case U'\n':
      case U'\r':
      case U' ':
        // Blanks count in text mode only, where a row of them becomes one space: "a", two blanks
        // and "b" give three tokens. The test looks at the last token, so nothing else needs to
        // remember that a space was written.
        if (text_mode && !(!out.empty() && out.back().kind == Tok::Char && out.back().chr == U' ')) {
          emit(Tok{Tok::Char, U' ', {}});
        }
        break;
      default: emit(Tok{Tok::Char, c, {}}); break;
    }
  }
  return out;
}

std::string utf8(char32_t c) {
  std::string s;
  unicode::append_utf8(s, c);
  return s;
}

MNode run(std::string text) { return MRun::make(std::move(text)); }
MNode run(char32_t c) { return MRun::make(utf8(c)); }

struct Range {
  char32_t lo, hi;
};

// Characters at which the operand of an n-ary operator ends.
constexpr Range OPERATOR_RANGES[] = {
    {0x2190, 0x2199}, {0x219C, 0x219E}, {0x21A0, 0x21A0}, {0x21A2, 0x21A3}, {0x21A6, 0x21A6}, {0x21A9, 0x21AD},
    {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4}, {0x21C6, 0x21CC}, {0x21D0, 0x21D5}, {0x21DA, 0x21DB},
    {0x21DD, 0x21DD}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x2212, 0x2214}, {0x2216, 0x2219}, {0x221D, 0x221D},
    {0x2223, 0x222A}, {0x2234, 0x2238}, {0x223A, 0x223C}, {0x2240, 0x2241}, {0x2243, 0x2245}, {0x2247, 0x2249},
    {0x224D, 0x2257}, {0x2259, 0x225A}, {0x225C, 0x2262}, {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277},
    {0x227A, 0x227D}, {0x2280, 0x228B}, {0x228E, 0x229B}, {0x229E, 0x22A3}, {0x22A5, 0x22A5}, {0x22A8, 0x22AA},
    {0x22AC, 0x22AF}, {0x22B2, 0x22B5}, {0x22B8, 0x22B8}, {0x22BB, 0x22BD}, {0x22C4, 0x22C6}, {0x22C8, 0x22CC},
    {0x22CE, 0x22D3}, {0x22D8, 0x22D9}, {0x22E0, 0x22E3}, {0x22E6, 0x22ED}, {0x27F5, 0x27FA}, {0x27FC, 0x27FC},
};

// Decides where the operand of an n-ary operator stops: in \sum x + y it is x alone, because of
// the plus sign. The single characters are tested first, then the ranges, whose two ends both
// belong to them; U+2215 lies in a gap between two ranges and does not stop an operand.
bool is_operator_char(char32_t c) {
  switch (c) {
    case U'&': case U'*': case U'+': case U',': case U'-': case U':': case U';': case U'<': case U'=': case U'>':
    case U'\u00B1': case U'\u00B7': case U'\u00D7': case U'\u00F7': case U'\u2A3F': case U'\u2A7D': case U'\u2A7E':
      return true;
    default:
      break;
  }
  return std::any_of(std::begin(OPERATOR_RANGES), std::end(OPERATOR_RANGES),
                     [c](const Range& r) { return c >= r.lo && c <= r.hi; });
}

// The symbols that Lp::command turns into an operator node with limits and an operand instead of a
// run. U+2211, the summation sign, is the upper end of the first range.
bool is_nary_char(char32_t c) {
  return (c >= U'\u220F' && c <= U'\u2211') || (c >= U'\u222B' && c <= U'\u2233') ||
         (c >= U'\u22C0' && c <= U'\u22C3') || (c >= U'\u2A00' && c <= U'\u2A02') || c == U'\u2A04' ||
         c == U'\u2A06' || c == U'\u2A0C';
}

// Looks at the first character only, which works because ordinary characters still have a run each
// at this stage. In an already merged "x+y" the plus sign would go unseen. A node that is not a
// run, such as a fraction, does not stop an operand.
bool starts_with_operator(const MNode& n) {
  const MRun* r = n.as<MRun>();
  if (!r || r->text.empty()) return false;
  return is_operator_char(unicode::decode_utf8(r->text, 0).cp);
}

// An empty operand is the mark of an operator that has not been served yet. In {\sum} x the group
// ends before anything follows the operator, so it comes out still open and takes x in the list
// around the group.
bool is_open_nary(const MNode& n) {
  const auto* nary = n.as<mnode::Nary>();
  return nary && nary->e.empty();
}

// merge_runs of an operand whose n-ary operators already have merged
// operands (every operand is built and merged from the innermost out), so
// that a chain of operators is not merged again at each level.
NodeList merge_operand(NodeList list) {
  NodeList out;
  out.reserve(list.size());
  for (MNode& n : list) {
    if (const MRun* run = n.as<MRun>()) {
      MRun* last = out.empty() ? nullptr : out.back().as<MRun>();
      if (last && math::runs_join(*last, *run)) {
        last->text += run->text;
        continue;
      }
    } else if (auto* nary = n.as<mnode::Nary>()) {
      // The operand e is left alone here, because nary_operands has already passed it through this
      // function; only the limits still hold unmerged runs.
      nary->sub = math::merge_runs(std::move(nary->sub));
      nary->sup = math::merge_runs(std::move(nary->sup));
    } else if (n.is<mnode::Frac>() || n.is<mnode::Script>() || n.is<mnode::Rad>() || n.is<mnode::Delim>() ||
               n.is<mnode::Func>()) {
      math::for_each_list(n, [](NodeList& l) { l = math::merge_runs(std::move(l)); });
    }
    // Node kinds not named above are moved over with their lists as they are.
    out.push_back(std::move(n));
  }
  return out;
}

// Gives each n-ary operator without an operand the nodes after it, up to a
// run that begins with an operator character. An operator without operand
// among those nodes takes the rest in turn (\int\int f dx), to MAX_DEPTH
// levels; further operators stay in the innermost operand as they are.
// Every node is moved once.
NodeList nary_operands(NodeList list) {
  // For \int\int f dx + 1 the first operator stands at 0, the second at 1 and the plus sign at 5,
  // so end is 5 and chain holds 0 and 1. The inner integral takes f, d and x, the outer one takes
  // the inner, and the plus sign and 1 follow in out on their own.
  NodeList out;
  out.reserve(list.size());
  size_t i = 0;
  while (i < list.size()) {
    if (!is_open_nary(list[i])) {
      out.push_back(std::move(list[i++]));
      continue;
    }
    size_t end = i + 1;
    while (end < list.size() && !starts_with_operator(list[end])) ++end;
    std::vector<size_t> chain{i};
    // The chain starts with one operator and may grow to MAX_DEPTH + 1, which bounds how deep the
    // operands nest.
    for (size_t k = i + 1; k < end && chain.size() <= MAX_DEPTH; ++k) {
      if (is_open_nary(list[k])) chain.push_back(k);
    }
    MNode inner;
    // Works from the last operator back to the first, so that an operand is complete and merged
    // before it is moved into the operator around it.
    for (size_t c = chain.size(); c-- > 0;) {
      const size_t at = chain[c];
      const bool nested = c + 1 < chain.size();
      // An outer operator owns the nodes up to the next operator in the chain, plus that operator
      // itself, which has been moved to inner and is added after them.
      const size_t stop = nested ? chain[c + 1] : end;
      NodeList e;
      e.reserve(stop - at);
      for (size_t k = at + 1; k < stop; ++k) e.push_back(std::move(list[k]));
      if (nested) e.push_back(std::move(inner));
      list[at].as<mnode::Nary>()->e = merge_operand(std::move(e));
      inner = std::move(list[at]);
    }
    out.push_back(std::move(inner));
    // The node at end, if there is one, is an operator run; the outer loop copies it over by
    // moving it to out like any other node.
    i = end;
  }
  return out;
}

// Attaches a script in one of three ways. A base with only the other script is completed, so x_1^2
// becomes one SubSup node. An n-ary operator without operand takes it as a limit. Anything else is
// wrapped in a new Script, so a second superscript in x^1^2 has the whole of x^1 as its base.
MNode script(std::optional<MNode> base, bool sup, NodeList arg) {
  if (base) {
    if (auto* s = base->as<mnode::Script>()) {
      if (s->kind == ScriptKind::Sub && sup) {
        s->kind = ScriptKind::SubSup;
        s->sup = std::move(arg);
        return std::move(*base);
      }
      if (s->kind == ScriptKind::Sup && !sup) {
        s->kind = ScriptKind::SubSup;
        s->sub = std::move(arg);
        return std::move(*base);
      }
    }
    // A second limit on the same side replaces the first. An operator that already has its
    // operand, as after the group in {\sum x}_1, is wrapped in a Script instead.
    if (auto* n = base->as<mnode::Nary>(); n && n->e.empty()) {
      if (sup) {
        n->sup = std::move(arg);
        n->sup_hide = false;
      } else {
        n->sub = std::move(arg);
        n->sub_hide = false;
      }
      return std::move(*base);
    }
  }
  mnode::Script s;
  s.kind = sup ? ScriptKind::Sup : ScriptKind::Sub;
  // Without a base, as for a script at the very start of a list, the base list stays empty.
  if (base) s.base.push_back(std::move(*base));
  (sup ? s.sup : s.sub) = std::move(arg);
  return s;
}

// Puts one row of an equation array into a single list, with the cell borders kept as "&" text:
// the cells a and b give "a&b". Empty cells keep their border, so three cells always give two
// marks.
NodeList join_cells(std::vector<NodeList> cells) {
  NodeList out;
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) out.push_back(run("&"));
    for (MNode& n : cells[k]) out.push_back(std::move(n));
  }
  return math::merge_runs(std::move(out));
}

// Styles runs after they have been read, so with nested style commands the outer one has the last
// word on sty. An empty sty and a Roman alphabet mean no change: \mathbf{\mathbb{R}} ends up bold
// and still double-struck. Runs nested deeper than math::MAX_NESTING keep the style they had.
NodeList restyle(NodeList nodes, std::optional<MSty> sty, MScr alphabet, size_t depth = 0) {
  for (MNode& n : nodes) {
    if (MRun* r = n.as<MRun>()) {
      if (sty) r->sty = sty;
      if (alphabet != MScr::Roman) r->scr = alphabet;
    } else if (depth < math::MAX_NESTING) {
      math::for_each_list(n, [&](NodeList& l) { l = restyle(std::move(l), sty, alphabet, depth + 1); });
    }
  }
  return nodes;
}

// An empty beg or end leaves that side without a delimiter, as cases does on its right.
mnode::Delim wrap(std::optional<char32_t> beg, std::optional<char32_t> end, MNode inner) {
  mnode::Delim d;
  d.beg = beg;
  d.end = end;
  d.elems.emplace_back();
  d.elems.back().push_back(std::move(inner));
  return d;
}

// Gives the combining mark of an accent command. An empty result means that the name is no accent,
// and Lp::command goes on with its later tests.
std::optional<char32_t> accent_of(std::string_view name) {
  struct Accent {
    std::string_view name;
    char32_t chr;
  };
  static constexpr Accent ACCENTS[] = {
      {"hat", U'\u0302'},       {"widehat", U'\u0302'},           {"dot", U'\u0307'},
      {"ddot", U'\u0308'},      {"dddot", U'\u20DB'},             {"vec", U'\u20D7'},
      {"overrightarrow", U'\u20D7'}, {"overleftarrow", U'\u20D6'}, {"overleftrightarrow", U'\u20E1'},
      {"bar", U'\u0305'},       {"tilde", U'\u0303'},             {"widetilde", U'\u0303'},
      {"check", U'\u030C'},     {"breve", U'\u0306'},             {"acute", U'\u0301'},
      {"grave", U'\u0300'},     {"mathring", U'\u030A'},
  };
  for (const Accent& a : ACCENTS) {
    if (a.name == name) return a.chr;
  }
  return std::nullopt;
}

// Recursive descent over a view of the tokens, which must outlive the parser. seq reads up to a
// stopping token and leaves it there; whoever opened the group, cell, row or delimiter takes it.
// m_depth counts the nested calls of seq and atom together, and a sub-parser starts from the depth
// of its parent, so a bracketed argument cannot begin again from 0.
class Lp {
 public:
  Lp(std::span<const Tok> toks, size_t depth) : m_toks(toks), m_depth(depth) {}

  bool at_end() const { return m_pos >= m_toks.size(); }
  // Needs a token, so callers test at_end first. The reference stays good after skip, which moves
  // the position and leaves the tokens unchanged; atom_inner, delim and raw_arg rely on that.
  const Tok& peek() const { return m_toks[m_pos]; }
  void skip() { ++m_pos; }

  NodeList seq();

 private:
  bool next_is(Tok::Kind k) const { return !at_end() && peek().kind == k; }
  bool next_is_command(std::string_view name) const {
    return !at_end() && peek().kind == Tok::Command && peek().name == name;
  }
  // Shared by seq and atom, so an argument missing before & or a closing brace is read as empty
  // and the structure around it stays whole. Like peek, it needs a token.
  bool stops_here() const {
    const Tok& t = peek();
    switch (t.kind) {
      case Tok::Close:
      case Tok::Align:
      case Tok::RowBreak:
        return true;
      case Tok::Command:
        return t.name == "end" || t.name == "right" || t.name == "middle";
      default:
        return false;
    }
  }

  NodeList atom();  // atom_inner under the nesting test
  NodeList atom_inner();
  NodeList arg();
  NodeList group();  // after an open brace: the group and its closer
  NodeList script_arg();
  std::optional<NodeList> opt();
  std::string raw_arg();
  std::optional<char32_t> delim();
  NodeList command(const std::string& name);
  NodeList environment(std::string name);
  NodeList apply(NodeList name);
  NodeList function(MRun name_run, bool limit_name);
  NodeList left();

  std::span<const Tok> m_toks;
  size_t m_pos = 0;
  size_t m_depth = 0;
};

NodeList Lp::seq() {
  if (m_depth + 1 > MAX_DEPTH) {
    // Gives up the rest of this parser's tokens. With the position left where it is, the callers
    // would meet the same token again at the limit.
    m_pos = m_toks.size();
    return {};
  }
  ++m_depth;
  NodeList out;
  while (!at_end() && !stops_here()) {
    const Tok& t = peek();
    // Changes the operator just before it. Since script returns the operator itself, this works
    // both in \sum\limits_a and after the limits, in \sum_a\limits. After any other node the
    // command is dropped.
    if (t.kind == Tok::Command && (t.name == "limits" || t.name == "nolimits")) {
      bool under = t.name == "limits";
      skip();
      if (!out.empty()) {
        if (auto* n = out.back().as<mnode::Nary>()) n->lim_loc = under ? LimLoc::UndOvr : LimLoc::SubSup;
      }
      continue;
    }
    if (t.kind == Tok::Command && (t.name == "textstyle" || t.name == "displaystyle")) {
      skip();
      continue;
    }
    if (t.kind == Tok::Sup || t.kind == Tok::Sub) {
      bool sup = t.kind == Tok::Sup;
      skip();
      NodeList a = script_arg();
      // The base is the last node alone: in ab^2 it is b. It is taken out of the list and comes
      // back inside the result of script, which may be the same node, completed.
      std::optional<MNode> base;
      if (!out.empty()) {
        base = std::move(out.back());
        out.pop_back();
      }
      out.push_back(script(std::move(base), sup, std::move(a)));
      continue;
    }
    // The loop test has ruled out stopping tokens, so atom takes at least one token and the loop
    // moves on.
    NodeList nodes = atom();
    for (MNode& n : nodes) out.push_back(std::move(n));
  }
  --m_depth;
  // Operands are handed out only after all scripts of the list are in place. Done earlier, an
  // operator would no longer have an empty operand, and script would wrap it instead of giving it
  // a limit.
  return nary_operands(std::move(out));
}

NodeList Lp::atom() {
  // A stopping token belongs to the caller (the group, cell, row or
  // delimiter it ends), never to the argument of what comes before it.
  if (at_end() || stops_here()) return {};
  // A chain such as \hat\hat\hat x nests through arg and command without passing through seq, so
  // the depth has to be tested here as well.
  if (m_depth > MAX_DEPTH) {
    m_pos = m_toks.size();
    return {};
  }
  ++m_depth;
  NodeList out = atom_inner();
  --m_depth;
  return out;
}

// Called after the opening brace. A missing closer is accepted, and if seq stopped at another
// token, such as &, that token is left for the caller.
NodeList Lp::group() {
  NodeList out = seq();
  if (next_is(Tok::Close)) skip();
  return out;
}

NodeList Lp::atom_inner() {
  if (at_end()) return {};
  const Tok& t = peek();
  skip();
  switch (t.kind) {
    case Tok::Command: return command(t.name);
    case Tok::Open: return group();
    case Tok::Char: {
      NodeList out;
      out.push_back(run(t.chr));
      return out;
    }
    // A ^ or _ standing where an argument is due ends here: it is used up and gives no nodes.
    default: return {};
  }
}

// Takes a braced group whole, or else one atom, so \frac12 reads 1 as the numerator and 2 as the
// denominator. At a stopping token it gives an empty list and takes nothing.
NodeList Lp::arg() {
  if (next_is(Tok::Open)) {
    skip();
    return group();
  }
  if (!at_end()) return atom();
  return {};
}

NodeList Lp::script_arg() { return arg(); }

// Reads a bracketed argument such as the 3 of \sqrt[3]{x}. Without a bracket it returns nothing
// and does not move.
std::optional<NodeList> Lp::opt() {
  if (at_end() || peek().kind != Tok::Char || peek().chr != U'[') return std::nullopt;
  skip();
  size_t from = m_pos;
  long balance = 0;
  size_t end = m_toks.size();
  while (m_pos < m_toks.size()) {
    const Tok& t = peek();
    if (t.kind == Tok::Open) ++balance;
    if (t.kind == Tok::Close) --balance;
    // A closing bracket counts only outside braces: in [a{]}b] the first one is met at balance 1
    // and passed over. If none is found, end keeps the token count and the argument runs to the
    // end of the input.
    if (t.kind == Tok::Char && t.chr == U']' && balance == 0) {
      end = m_pos;
      skip();
      break;
    }
    skip();
  }
  // The sub-parser sees the bracketed tokens only (a view, not a copy).
  Lp sub(m_toks.subspan(from, end - from), m_depth);
  // The position is already past the bracket, so whatever the sub-parser leaves behind a stopping
  // token is dropped.
  return sub.seq();
}

// Turns an argument back into plain text for the text commands and for environment and operator
// names. A command with a known symbol gives its character, and one without gives its name with no
// backslash. Without a brace it takes a single character; any other token is left where it is and
// the result is empty.
std::string Lp::raw_arg() {
  std::string out;
  if (next_is(Tok::Open)) {
    skip();
    size_t level = 0;
    while (!at_end()) {
      const Tok& t = peek();
      skip();
      switch (t.kind) {
        case Tok::Command:
          // Escaped signs such as \% skip the symbol lookup and give their own character.
          if (!t.name.empty() && is_ascii_letter(static_cast<unsigned char>(t.name[0]))) {
            if (auto c = math_symbols::symbol(t.name)) {
              unicode::append_utf8(out, *c);
            } else {
              out += t.name;
            }
          } else {
            out += t.name;
          }
          break;
        case Tok::Open:
          ++level;
          out += '{';
          break;
        case Tok::Close:
          // Inner braces are kept as text, so {a{b}c} gives "a{b}c"; the closer met at level 0 is
          // the argument's own and is left out.
          if (level == 0) return out;
          --level;
          out += '}';
          break;
        case Tok::Sup: out += '^'; break;
        case Tok::Sub: out += '_'; break;
        case Tok::Align: out += '&'; break;
        case Tok::RowBreak: out += '\n'; break;
        case Tok::Char: unicode::append_utf8(out, t.chr); break;
      }
    }
    return out;
  }
  if (next_is(Tok::Char)) {
    unicode::append_utf8(out, peek().chr);
    skip();
  }
  return out;
}

// Reads the token after a delimiter command. An empty result stands for the dot, which means no
// delimiter, as well as for a token that names none; in both cases the token is used up.
std::optional<char32_t> Lp::delim() {
  if (at_end()) return std::nullopt;
  const Tok& t = peek();
  skip();
  if (t.kind == Tok::Char) {
    if (t.chr == U'.') return std::nullopt;
    return t.chr;
  }
  if (t.kind == Tok::Command) {
    if (t.name == "{") return U'{';
    if (t.name == "}") return U'}';
    if (t.name == "|") return U'\u2016';
    return math_symbols::symbol(t.name);
  }
  return std::nullopt;
}

NodeList one(MNode n) {
  NodeList out;
  out.push_back(std::move(n));
  return out;
}

// Text commands set both nor and sty here, whereas run leaves them as MRun::make gives them.
MNode text_run(std::string text, MSty sty) {
  MRun r = MRun::make(std::move(text));
  r.nor = true;
  r.sty = sty;
  return r;
}

// Called once \left has been taken. \left( a \middle| b \right) gives "(" and ")" around the two
// elements a and b, with "|" as separator.
NodeList Lp::left() {
  mnode::Delim d;
  d.beg = delim();
  d.elems.push_back(seq());
  while (!at_end()) {
    const Tok& t = peek();
    // A closing brace, & or row break before \right belongs to the structure outside, so it is
    // left there and the delimiter ends without reading its end character.
    if (t.kind != Tok::Command) break;
    if (t.name == "middle") {
      skip();
      auto m = delim();
      d.elems.push_back(seq());
      // A Delim has one separator for all its elements, so the last \middle decides it; one
      // without a character counts as "|".
      d.sep = m ? *m : U'|';
      continue;
    }
    if (t.name == "right") {
      skip();
      d.end = delim();
      break;
    }
    skip();
    break;
  }
  return one(std::move(d));
}

// Applies a function name to the single atom after it: in \sin x y the argument is x, and y
// follows as a separate node. Scripts behind the argument belong to it, so \sin x^2 is the sine of
// x squared.
NodeList Lp::apply(NodeList name) {
  NodeList a = atom();
  while (next_is(Tok::Sup) || next_is(Tok::Sub)) {
    bool sup = peek().kind == Tok::Sup;
    skip();
    NodeList s = script_arg();
    MNode base;
    if (a.size() == 1) {
      base = std::move(a[0]);
    } else {
      // An argument of several nodes, as in \sin{xy}^2, is put into a delimiter first, so that the
      // script covers all of it and not just the last node.
      mnode::Delim d;
      d.elems.push_back(std::move(a));
      base = std::move(d);
    }
    a = one(script(std::move(base), sup, std::move(s)));
  }
  // With nothing to apply to, as at the end of a group, the name stands alone and no Func is
  // built.
  if (a.empty()) return name;
  return one(mnode::Func{std::move(name), std::move(a)});
}

// Reads what belongs to the name before the argument. A name in LIMIT_NAMES followed by a
// subscript takes it below, so \lim_{x} f becomes a Lim applied to f; otherwise the scripts go on
// the name itself, as in \sin^2 x.
NodeList Lp::function(MRun name_run, bool limit_name) {
  if (limit_name && next_is(Tok::Sub)) {
    skip();
    NodeList l = arg();
    return apply(one(mnode::Lim{false, one(std::move(name_run)), std::move(l)}));
  }
  MNode name = std::move(name_run);
  // A subscript and a superscript, in either order ("\log_{2}^{3}"); a
  // second script of the same kind is left to the argument.
  for (int taken = 0; taken < 2 && (next_is(Tok::Sup) || next_is(Tok::Sub)); ++taken) {
    bool sup = peek().kind == Tok::Sup;
    // Stops when the name already has both scripts or the one that is coming. In \log_2^3 the kind
    // is Sub when ^ arrives, so the two differ and script completes the node to SubSup.
    if (const auto* s = name.as<mnode::Script>();
        s && (s->kind == ScriptKind::SubSup || (s->kind == ScriptKind::Sup) == sup)) {
      break;
    }
    skip();
    NodeList s = script_arg();
    name = script(std::move(name), sup, std::move(s));
  }
  return apply(one(std::move(name)));
}

NodeList Lp::environment(std::string name) {
  std::vector<std::vector<NodeList>> rows(1);
  while (true) {
    rows.back().push_back(seq());
    if (at_end()) break;
    const Tok t = peek();
    skip();
    // The name after \end is read and dropped without being compared with the opening one.
    if (t.kind == Tok::Command && t.name == "end") {
      (void)raw_arg();
      break;
    }
    if (t.kind == Tok::RowBreak) rows.emplace_back();
  }
  // A row break after the last row leaves a row of empty cells, which is removed. A single row
  // stays even when empty, so the result has at least one row.
  if (rows.size() >= 2 &&
      std::all_of(rows.back().begin(), rows.back().end(), [](const NodeList& c) { return c.empty(); })) {
    rows.pop_back();
  }
  while (!name.empty() && name.back() == '*') name.pop_back();
  // Both helpers move rows out, so only one of them may run, and only once; each branch below
  // returns right after its call.
  auto as_matrix = [&] { return MNode(mnode::Matrix{std::move(rows), {}}); };
  auto as_eqarr = [&] {
    mnode::EqArr e;
    for (auto& row : rows) e.rows.push_back(join_cells(std::move(row)));
    return MNode(std::move(e));
  };
  if (name == "matrix" || name == "smallmatrix" || name == "array") return one(as_matrix());
  if (name == "pmatrix") return one(wrap(U'(', U')', as_matrix()));
  if (name == "bmatrix") return one(wrap(U'[', U']', as_matrix()));
  if (name == "Bmatrix") return one(wrap(U'{', U'}', as_matrix()));
  if (name == "vmatrix") return one(wrap(U'|', U'|', as_matrix()));
  if (name == "Vmatrix") return one(wrap(U'\u2016', U'\u2016', as_matrix()));
  if (name == "cases" || name == "dcases") return one(wrap(U'{', std::nullopt, as_eqarr()));
  if (name == "rcases") return one(wrap(std::nullopt, U'}', as_eqarr()));
  // Other names, unknown ones included, are read as an equation array, so their content is kept.
  return one(as_eqarr());
}

// Called with the command token already taken; arguments are read from the current position. The
// tests run from special to general: styles, structures, accents and function names come before
// the symbol table, and an unknown name is left for the end.
NodeList Lp::command(const std::string& name) {
  struct Style {
    std::string_view name;
    std::optional<MSty> sty;
    MScr scr;
  };
  static constexpr Style STYLES[] = {
      {"rm", MSty::Plain, MScr::Roman},           {"mathrm", MSty::Plain, MScr::Roman},
      {"bf", MSty::Bold, MScr::Roman},            {"mathbf", MSty::Bold, MScr::Roman},
      {"mathit", MSty::Italic, MScr::Roman},      {"bm", MSty::BoldItalic, MScr::Roman},
      {"boldsymbol", MSty::BoldItalic, MScr::Roman}, {"mathbb", std::nullopt, MScr::DoubleStruck},
      {"mathcal", std::nullopt, MScr::Script},    {"mathscr", std::nullopt, MScr::Script},
      {"mathfrak", std::nullopt, MScr::Fraktur},  {"mathsf", std::nullopt, MScr::SansSerif},
      {"mathtt", std::nullopt, MScr::Monospace},
  };
  if (name == " ") return one(run(" "));
  // Negative spaces have no counterpart here and give no nodes.
  if (name == "!" || name == "negthinspace") return {};
  if (name == "," || name == "thinspace") return one(run(U'\u2009'));
  if (name == ":" || name == ">" || name == "medspace") return one(run(U'\u205F'));
  if (name == ";" || name == "thickspace") return one(run(U'\u2005'));
  if (name == "qquad") return one(run("\u2003\u2003"));
  if (name == "|") return one(run(U'\u2016'));
  if (name == "#") {
    MRun r = MRun::make("#");
    r.lit = true;
    return one(std::move(r));
  }
  if (name == "$" || name == "%" || name == "&" || name == "_" || name == "{" || name == "}") return one(run(name));
  for (const Style& s : STYLES) {
    // The style covers one argument, for the short forms such as \bf as well: in \bf ab only a is
    // bold.
    if (s.name == name) return restyle(arg(), s.sty, s.scr);
  }
  if (name == "text" || name == "mbox" || name == "textrm" || name == "textnormal") {
    return one(text_run(raw_arg(), MSty::Plain));
  }
  if (name == "textbf") return one(text_run(raw_arg(), MSty::Bold));
  if (name == "textit") return one(text_run(raw_arg(), MSty::Italic));
  if (name == "frac" || name == "dfrac" || name == "tfrac" || name == "cfrac") {
    // Numerator and denominator are read in separate statements because both move the same
    // position, so the order of the calls decides which is which.
    NodeList num = arg();
    NodeList den = arg();
    return one(mnode::Frac{FracKind::Bar, std::move(num), std::move(den)});
  }
  if (name == "binom" || name == "dbinom" || name == "tbinom") {
    NodeList num = arg();
    NodeList den = arg();
    return one(wrap(U'(', U')', mnode::Frac{FracKind::NoBar, std::move(num), std::move(den)}));
  }
  if (name == "sqrt") {
    // The degree must be read before the radicand. \sqrt{x} and \sqrt[]{x} both end with an empty
    // degree, which is then hidden.
    NodeList deg = opt().value_or(NodeList{});
    NodeList e = arg();
    // Taken before deg is moved into the node below.
    bool hide = deg.empty();
    return one(mnode::Rad{std::move(deg), hide, std::move(e)});
  }
  if (auto a = accent_of(name)) return one(mnode::Acc{*a, arg()});
  if (name == "overline") return one(mnode::Bar{true, arg()});
  if (name == "underline") return one(mnode::Bar{false, arg()});
  if (name == "overbrace" || name == "overparen" || name == "underbrace" || name == "underparen") {
    bool top = name.starts_with("over");
    char32_t chr = name == "overbrace"    ? U'\u23DE'
                   : name == "overparen"  ? U'\u23DC'
                   : name == "underbrace" ? U'\u23DF'
                                          : U'\u23DD';
    MNode g = mnode::GroupChr{chr, top, arg()};
    // A script on the side of the brace becomes its label: \overbrace{ab}^{n} puts n on top. A
    // script on the other side is not taken here and attaches to the finished node in seq.
    if (next_is(top ? Tok::Sup : Tok::Sub)) {
      skip();
      NodeList l = arg();
      return one(mnode::Lim{top, one(std::move(g)), std::move(l)});
    }
    return one(std::move(g));
  }
  if (name == "overset" || name == "stackrel" || name == "underset") {
    // The label comes first in the source and the base second, the reverse of their order in Lim:
    // \overset{!}{=} puts "!" above "=".
    NodeList l = arg();
    NodeList e = arg();
    return one(mnode::Lim{name != "underset", std::move(e), std::move(l)});
  }
  if (name == "boxed" || name == "fbox") {
    mnode::BorderBox b;
    b.e = arg();
    return one(std::move(b));
  }
  if (name == "phantom") {
    mnode::Phant p;
    p.show = false;
    p.e = arg();
    return one(std::move(p));
  }
  if (name == "left") return left();
  static constexpr std::string_view SIZES[] = {"big",  "Big",  "bigl",  "Bigl",  "bigr",  "Bigr",
                                               "bigg", "Bigg", "biggl", "Biggl", "biggr", "Biggr"};
  if (std::find(std::begin(SIZES), std::end(SIZES), name) != std::end(SIZES)) {
    // Size commands are dropped and their delimiter stays as an ordinary run, so \bigl( and \bigr)
    // are not paired into a Delim.
    if (auto d = delim()) return one(run(*d));
    return {};
  }
  if (name == "begin") {
    std::string env(unicode::trim(raw_arg()));
    return environment(std::move(env));
  }
  // A name of one's own reads as a function just like a known name, scripts
  // included: the writer writes every other function name this way.
  if (name == "operatorname") return function(MRun::plain(raw_arg()), false);
  // Tested before the symbol table, so these names read as functions whatever that table holds.
  if (is_function_name(name)) {
    bool limit = std::find(LIMIT_NAMES.begin(), LIMIT_NAMES.end(), name) != LIMIT_NAMES.end();
    return function(MRun::plain(name), limit);
  }
  if (auto c = math_symbols::symbol(name)) {
    if (is_nary_char(*c)) {
      // Starts with both limits hidden and no operand. script shows a limit when one arrives, and
      // nary_operands fills the operand at the end of the list.
      mnode::Nary n;
      n.chr = *c;
      n.sub_hide = true;
      n.sup_hide = true;
      return one(std::move(n));
    }
    return one(run(*c));
  }
  // An unknown command stays visible as text, backslash included, and its arguments follow as
  // ordinary nodes.
  return one(run("\\" + name));
}

// Cuts what lies below the depth the walks of the model follow: input built
// that deep (long chains of scripts or operators) keeps its upper levels.
void trim(NodeList& list, size_t depth) {
  for (MNode& n : list) {
    if (n.is<MRun>()) continue;
    // At the limit a node keeps its place and loses its content. Nesting can get this deep without
    // deep recursion in the parser, since the loop in seq wraps a base once more for each script
    // in x^1^2^3.
    if (depth >= MAX_DEPTH) {
      math::for_each_list(n, [](NodeList& l) { l.clear(); });
    } else {
      math::for_each_list(n, [&](NodeList& l) { trim(l, depth + 1); });
    }
  }
}

}  // namespace

// Reads the whole input, whatever its form. seq returns at a stopping token that nothing had
// opened; & is then kept as text, and the others, such as a stray closing brace or a row break
// outside an environment, are skipped. That skip also makes sure that the loop ends.
NodeList parse_latex(std::string_view text) {
  std::vector<Tok> toks = tokenize(text);
  Lp p(toks, 0);
  NodeList out;
  while (!p.at_end()) {
    NodeList nodes = p.seq();
    for (MNode& n : nodes) out.push_back(std::move(n));
    if (p.at_end()) break;
    if (p.peek().kind == Tok::Align) out.push_back(run("&"));
    p.skip();
  }
  // The parser makes a run for each character, so neighbours are joined here before the text is
  // searched.
  out = math::merge_runs(std::move(out));
  // Looks at the runs of the top level only; a "#" inside a fraction or a group node does not
  // count.
  bool numbered = std::any_of(out.begin(), out.end(), [](const MNode& n) {
    const MRun* r = n.as<MRun>();
    return r && r->text.find('#') != std::string::npos;
  });
  if (numbered) {
    mnode::EqArr e;
    e.rows.push_back(std::move(out));
    // Gives the moved-from list a known empty state before it is filled again.
    out = NodeList{};
    out.push_back(MNode(std::move(e)));
  }
  // Runs last, so the level added by the equation array counts towards the limit as well.
  trim(out, 1);
  return out;
}

}  // namespace brivel::doc::math_latex
