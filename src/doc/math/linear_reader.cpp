// Reading the linear format: a recursive-descent reader over hostile text.
//
// Three budgets bound every call: the characters read (MAX_CHARS), the
// steps taken (MAX_STEPS, counted across the whole call) and the nesting of
// expressions and operands (MAX_DEPTH). Structures that wrap what came
// before them (x^2^2^2, a/b/c, accents, limits) nest without the reader
// nesting, so each of them first checks that the tree stays within
// MAX_DEPTH levels; the operator is read as text otherwise.
#include "doc/math/math_linear.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace brivel::doc::math_linear {

namespace {

// ------------------------------------------------------------ characters

struct Range {
  // Both ends belong to the range, so a single character is an entry with lo equal to hi, as in
  // {0x21A0, 0x21A0}.
  char32_t lo;
  char32_t hi;
};

// Arrows and relations among the boundary characters.
constexpr Range BOUNDARY_RANGES[] = {
    {0x2190, 0x2199}, {0x219C, 0x219E}, {0x21A0, 0x21A0}, {0x21A2, 0x21A3}, {0x21A6, 0x21A6}, {0x21A9, 0x21AD},
    {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4}, {0x21C6, 0x21CC}, {0x21D0, 0x21D5}, {0x21DA, 0x21DB},
    {0x21DD, 0x21DD}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x2212, 0x2214}, {0x2216, 0x2219}, {0x221D, 0x221D},
    {0x2223, 0x222A}, {0x2234, 0x2238}, {0x223A, 0x223C}, {0x2240, 0x2241}, {0x2243, 0x2245}, {0x2247, 0x2249},
    {0x224D, 0x2257}, {0x2259, 0x225A}, {0x225C, 0x2262}, {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277},
    {0x227A, 0x227D}, {0x2280, 0x228B}, {0x228E, 0x229B}, {0x229E, 0x22A3}, {0x22A5, 0x22A5}, {0x22A8, 0x22AA},
    {0x22AC, 0x22AF}, {0x22B2, 0x22B5}, {0x22B8, 0x22B8}, {0x22BB, 0x22BD}, {0x22C4, 0x22C6}, {0x22C8, 0x22CC},
    {0x22CE, 0x22D3}, {0x22D8, 0x22D9}, {0x22E0, 0x22E3}, {0x22E6, 0x22ED}, {0x27F5, 0x27FA}, {0x27FC, 0x27FC},
};

bool in_ranges(char32_t c, std::span<const Range> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.lo && c <= r.hi; });
}

// An empty set matches nothing; expr(U"") relies on that to read on to the end of the text.
bool one_of(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// These stop an expression that has terminators even when they are not among them. The bars | and
// ‖ are missing because the same character opens and closes; they stop a reading only where the
// caller lists them.
bool is_closing(char32_t c) { return one_of(c, U")]}\u2309\u230B\u2524\u27E7\u27E9\u3009\u3017"); }

// The closer of a bracket that an atom opens; none for other characters.
std::optional<char32_t> closer_of(char32_t c) {
  // The bars | and ‖ have no entry: they are their own closers, and atom() handles them after
  // looking ahead for a second one.
  switch (c) {
    case U'(': return U')';
    case U'[': return U']';
    case U'{': return U'}';
    case U'\u27E6': return U'\u27E7';
    case U'\u27E8': return U'\u27E9';
    case U'\u3008': return U'\u3009';
    case U'\u3016': return U'\u3017';
    case U'\u2308': return U'\u2309';
    case U'\u230A': return U'\u230B';
    default: return std::nullopt;
  }
}

// Either end of an explicit group may take any of these, so ├]a[┤ gives a delimiter that opens
// with ] and closes with [.
constexpr std::u32string_view EXPLICIT_BRACKETS = U"()[]{}|\u2016\u2308\u2309\u230A\u230B\u27E6\u27E7\u27E8\u27E9";

// The opening partner of a closing bracket inside an explicit group.
std::optional<char32_t> explicit_opener_of(char32_t c) {
  // The bars and the opening brackets have no partner here, so at the end of an explicit group
  // they are taken as its delimiter without counting.
  switch (c) {
    case U')': return U'(';
    case U']': return U'[';
    case U'}': return U'{';
    case U'\u2309': return U'\u2308';
    case U'\u230B': return U'\u230A';
    case U'\u27E7': return U'\u27E6';
    case U'\u27E9': return U'\u27E8';
    default: return std::nullopt;
  }
}

bool is_nary(char32_t c) {
  return (c >= 0x220F && c <= 0x2211) || (c >= 0x222B && c <= 0x2233) || (c >= 0x22C0 && c <= 0x22C3) ||
         one_of(c, U"\u2A00\u2A01\u2A02\u2A04\u2A06\u2A0C");
}

bool is_radical(char32_t c) { return c >= 0x221A && c <= 0x221C; }

bool is_group_chr(char32_t c) { return one_of(c, U"\u23B4\u23DC\u23DE\u23B5\u23DD\u23DF"); }
bool is_group_chr_over(char32_t c) { return one_of(c, U"\u23B4\u23DC\u23DE"); }

bool is_combining(char32_t c) { return (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF); }

// All of these are boundary characters too, which would end an operand at once; the operand
// readers therefore test for a leading sign first.
bool is_sign(char32_t c) { return one_of(c, U"+-\u00B1\u2212\u2213"); }

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Names are compared with their case and as whole words. The array size is part of the type: with
// fewer names than the size the spare entries would be empty strings.
constexpr std::array<std::u32string_view, 38> FUNCTION_NAMES = {
    U"arccos", U"arccot", U"arccsc", U"arcsec", U"arcsin", U"arctan", U"arg",    U"cos",    U"cosh", U"cot",
    U"coth",   U"csc",    U"csch",   U"deg",    U"det",    U"dim",    U"exp",    U"gcd",    U"hom",  U"inf",
    U"ker",    U"lg",     U"lim",    U"liminf", U"limsup", U"ln",     U"log",    U"max",    U"min",  U"mod",
    U"Pr",     U"sec",    U"sech",   U"sin",    U"sinh",   U"sup",    U"tan",    U"tanh"};
// The length of "arccos" or "liminf". It bounds the letter scan in word(), so it has to grow when
// a longer name joins the table.
constexpr size_t LONGEST_FUNCTION_NAME = 6;

// On these names a '_' puts its operand underneath as a limit ("lim_x"), while on the other
// function names it makes a subscript ("log_2"). word() looks here after finding the name in
// FUNCTION_NAMES, so a name must stand in both tables.
constexpr std::array<std::u32string_view, 10> LIMIT_NAMES = {U"lim", U"max", U"min",    U"sup",    U"inf",
                                                             U"det", U"gcd", U"liminf", U"limsup", U"Pr"};

bool listed(std::u32string_view word, std::span<const std::u32string_view> names) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

std::string utf8(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) unicode::append_utf8(out, c);
  return out;
}

MNode run_of(char32_t c) { return text(std::u32string_view(&c, 1)); }

// The run's characters are all boundary characters (an empty run counts).
bool all_boundary(const MRun& r) {
  // Steps by the decoded length, since a byte-wise walk would test fragments of multi-byte
  // characters.
  for (size_t k = 0; k < r.text.size();) {
    unicode::Decoded d = unicode::decode_utf8(r.text, k);
    k += d.len;
    if (!is_boundary(d.cp)) return false;
  }
  return true;
}

// A delimiter with one element and no brackets, or round ones.
bool is_plain_delim(const MNode& n) {
  // Such brackets only group the numerator of a fraction or the base of an accent: "(a+b)/c"
  // becomes a fraction over a+b without parentheses. An unclosed "(a" has an opener but no closer,
  // so it does not count and keeps its bracket.
  const auto* d = n.as<mnode::Delim>();
  if (!d || d->elems.size() != 1) return false;
  return (!d->beg && !d->end) || (d->beg == U'(' && d->end == U')');
}

// The node's element when it is a plain delimiter, otherwise the node.
NodeList unwrapped(MNode n) {
  if (is_plain_delim(n)) return std::move(n.as<mnode::Delim>()->elems[0]);
  NodeList out;
  out.push_back(std::move(n));
  return out;
}

mnode::Delim make_delim(std::optional<char32_t> beg, std::optional<char32_t> end, std::vector<NodeList> elems) {
  mnode::Delim d;
  d.beg = beg;
  d.end = end;
  // A separator is set from two elements on; with one element there is nothing to separate.
  if (elems.size() >= 2) d.sep = U'|';
  d.grow = true;
  d.shp_match = false;
  d.elems = std::move(elems);
  return d;
}

// Scripts `s` onto `base`, where invisible brackets around a base of their
// own ("〖x̂〗_1", "〖x^2〗^3") only group it: the script takes what they
// hold, not a delimiter. The writer writes a structured base that way.
MNode script_onto(MNode base, bool is_sup, NodeList s) {
  // Building the script here instead of calling attach_script keeps the inner one apart: in an
  // expression "x_1^2" joins into one node with both scripts, while "〖x_1〗^2" becomes a
  // superscript whose base is the node x_1.
  auto* d = base.as<mnode::Delim>();
  if (!d || d->beg || d->end || d->elems.size() != 1) return attach_script(std::move(base), is_sup, std::move(s));
  mnode::Script out;
  out.kind = is_sup ? ScriptKind::Sup : ScriptKind::Sub;
  out.base = std::move(d->elems[0]);
  (is_sup ? out.sup : out.sub) = std::move(s);
  return out;
}

// How many levels a node adds above its parent's list, looked at no
// further than `cap` levels.
size_t height(const MNode& n, size_t cap) { return math::depth_of(n, cap); }

// ------------------------------------------------------------ the parser

using Terms = std::u32string_view;

// The reading methods advance m_pos over m_chars and call one another: expr() reads a sequence,
// atom() one unit of it, group() and explicit_group() the bracketed parts, operand() and
// script_operand() the arguments of structures. The terminators passed as Terms are left unread,
// because the caller knows what they mean. One character gives one run in expr(), and grid() and
// the radical depend on that; joining runs is left to clean().
class Parser {
 public:
  // Members are initialised in the order of their declaration, so m_chars is filled before
  // m_last_close searches it; the parameter has been moved from by then. Depth and steps come from
  // outside so that a nested parser goes on counting where its parent stands.
  Parser(std::u32string chars, size_t depth, size_t steps, size_t max_steps)
      : m_chars(std::move(chars)), m_depth(depth), m_steps(steps), m_max_steps(max_steps),
        m_last_close(m_chars.rfind(U'\u2524')) {}

  size_t steps() const { return m_steps; }
  bool at_end() const { return m_pos >= m_chars.size(); }

  NodeList expr(Terms t);
  NodeList whole();

 private:
  std::u32string m_chars;
  size_t m_pos = 0;
  // Levels now open. A method that raises it lowers it again on each way out, or later siblings
  // would be read as if they were nested.
  size_t m_depth = 0;
  // Counts the operands of group characters being read. While it is above zero postfix() leaves ┬
  // and ┴ alone, so in "⏞(a+b)┴n" the n becomes the limit of the brace with its content and not of
  // a+b inside it. A count rather than a flag, because group characters can nest.
  size_t m_group_chr = 0;
  size_t m_steps = 0;
  size_t m_max_steps = MAX_STEPS;
  // The last ┤ of the text: an explicit group opened after it has no match,
  // which spares a scan to the end for each of many unmatched ├.
  size_t m_last_close = std::u32string::npos;

  // Steps only grow, so once that budget is spent the condition stays true and the open calls
  // unwind. The depth part ends again as levels close.
  bool limited() const { return m_steps > m_max_steps || m_depth > math::MAX_DEPTH; }
  // Does not check the range: the caller must have tested has() with the same distance, or
  // at_end().
  char32_t peek(size_t ahead = 0) const { return m_chars[m_pos + ahead]; }
  bool has(size_t ahead = 0) const { return m_pos + ahead < m_chars.size(); }

  // Whether a new structure around `base`, put into a list read at the
  // current depth, would nest deeper than the limit; `extra` counts levels
  // added between the structure and the base.
  // The bound is that of a fresh structure read at the deepest level (an
  // operand there still holds one run), so wrapping never nests further
  // than reading does.
  bool too_deep(const MNode& base, size_t extra = 0) const {
    const size_t limit = math::MAX_DEPTH + 2;
    const size_t used = m_depth + 1 + extra;
    // The values are unsigned, so the subtraction is guarded. At m_depth equal to MAX_DEPTH and no
    // extra level, room is 1.
    const size_t room = limit > used ? limit - used : 0;
    return height(base, room) > room;
  }
  // One node that is too high is enough, since the nodes end up side by side in the same list.
  bool too_deep(std::span<const MNode> bases, size_t extra = 0) const {
    return std::any_of(bases.begin(), bases.end(), [&](const MNode& n) { return too_deep(n, extra); });
  }

  NodeList rest();
  std::optional<MNode> atom(Terms t);
  mnode::Delim group(std::optional<char32_t> opener, std::u32string closers);
  std::optional<mnode::Delim> explicit_group();
  NodeList operand(Terms t);
  void postfix(NodeList& list, Terms t, bool whole);
  NodeList script_operand(Terms t);
  MNode word(Terms t);
  bool in(Terms t, char32_t c) const { return one_of(c, t); }
};

// The way out when a budget is spent: the unread text becomes a single run instead of being
// dropped. Moving to the end is what makes the loops of the open callers stop.
NodeList Parser::rest() {
  NodeList out;
  if (m_pos < m_chars.size()) out.push_back(text(std::u32string_view(m_chars).substr(m_pos)));
  m_pos = m_chars.size();
  return out;
}

// Without terminators expr() does not stop at closing brackets, so an unmatched ")" at the top
// level becomes text. Should it return early, one character is taken as text to keep the loop
// moving.
NodeList Parser::whole() {
  NodeList result;
  while (!at_end()) {
    NodeList part = expr(U"");
    for (MNode& n : part) result.push_back(std::move(n));
    if (!at_end()) result.push_back(run_of(m_chars[m_pos++]));
  }
  return result;
}

// Reads nodes up to a terminator, which stays unread. With terminators present a foreign closing
// bracket stops it as well: in "(a]" the inner expression ends at "]", and the outer level decides
// what to do with it.
NodeList Parser::expr(Terms t) {
  ++m_depth;
  ++m_steps;
  if (limited()) {
    --m_depth;
    return rest();
  }
  NodeList list;
  while (!at_end()) {
    char32_t c = peek();
    if (in(t, c) || (!t.empty() && is_closing(c))) break;
    ++m_steps;
    // Only the steps are tested here, since the depth is the same on each turn of this loop. What
    // was read so far is kept, followed by the unread text.
    if (m_steps > m_max_steps) {
      for (MNode& n : rest()) list.push_back(std::move(n));
      break;
    }
    if (c == U'/' || c == U'\u2044' || c == U'\u2215' || c == U'\u00A6') {
      // The numerator: everything after the last operator run.
      size_t from = list.size();
      // Walks back over whatever is not an operator or space run. For "a+b/c" the list is a, +, b,
      // and the walk stops after "+", so the numerator is b. For "a/b/c" the list holds the first
      // fraction, which becomes the numerator of the second.
      while (from > 0) {
        const MRun* r = list[from - 1].as<MRun>();
        if (r && all_boundary(*r)) break;
        --from;
      }
      // The operator has not been consumed and the numerator still stands in the list, so writing
      // the character as a run loses nothing.
      if (too_deep(std::span<const MNode>(list).subspan(from))) {
        ++m_pos;
        list.push_back(run_of(c));
        continue;
      }
      NodeList num(std::make_move_iterator(list.begin() + static_cast<ptrdiff_t>(from)),
                   std::make_move_iterator(list.end()));
      // The moved nodes leave empty shells behind, which have to go before the fraction takes
      // their place.
      list.erase(list.begin() + static_cast<ptrdiff_t>(from), list.end());
      ++m_pos;
      // Parentheses go only when they enclose the whole numerator: "(a+b)/c" loses them,
      // "(a)(b)/c" has two nodes and keeps them.
      if (num.size() == 1 && is_plain_delim(num[0])) num = unwrapped(std::move(num[0]));
      FracKind kind = c == U'/' ? FracKind::Bar
                      : c == U'\u2044' ? FracKind::Skewed
                      : c == U'\u2215' ? FracKind::Linear
                                       : FracKind::NoBar;
      NodeList den = operand(t);
      list.push_back(mnode::Frac{kind, std::move(num), std::move(den)});
    } else if (c == U'^' || c == U'_') {
      // Whether the node before can carry the script. Operator and space runs cannot, and the
      // script then belongs to what follows; a run with '#' is the exception among the boundary
      // characters.
      bool attaches = false;
      if (!list.empty()) {
        const MRun* r = list.back().as<MRun>();
        attaches = !r || (r->text != " " && (r->text.find('#') != std::string::npos || !all_boundary(*r)));
      }
      if (attaches) {
        const bool is_sup = c == U'^';
        const auto* s = list.back().as<mnode::Script>();
        // The missing second script goes into the existing node and adds no level, so the depth
        // check is needed only when a new node is wrapped around the base.
        bool joins = s && ((s->kind == ScriptKind::Sub && is_sup) || (s->kind == ScriptKind::Sup && !is_sup));
        if (!joins && too_deep(list.back())) {
          ++m_pos;
          list.push_back(run_of(c));
          continue;
        }
        ++m_pos;
        NodeList script = script_operand(t);
        MNode base = std::move(list.back());
        list.pop_back();
        list.push_back(script_onto(std::move(base), is_sup, std::move(script)));
      } else {
        // Scripts before their base.
        NodeList sub;
        NodeList sup;
        // Takes the scripts in either order: "_1^2x" gives subscript 1, superscript 2 and then the
        // base x.
        while (has() && (peek() == U'^' || peek() == U'_')) {
          bool up = peek() == U'^';
          ++m_pos;
          (up ? sup : sub) = script_operand(t);
        }
        // The ▒ merely separates the scripts from their base and leaves no node.
        if (has() && peek() == U'\u2592') ++m_pos;
        NodeList base = operand(t);
        list.push_back(mnode::Script{ScriptKind::Pre, std::move(base), std::move(sub), std::move(sup)});
      }
    } else if (c == U'\u252C' || c == U'\u2534' || is_combining(c)) {
      if (!list.empty() && too_deep(list.back())) {
        ++m_pos;
        list.push_back(run_of(c));
        continue;
      }
      ++m_pos;
      NodeList limit;
      // A combining mark is complete in itself; ┬ and ┴ are followed by the limit they place.
      if (!is_combining(c)) limit = script_operand(t);
      NodeList base;
      if (!list.empty()) {
        // Grouping brackets around the base are dropped, so an accent after "(x+y)" covers x+y
        // without parentheses. With nothing before the mark the base stays empty.
        base = unwrapped(std::move(list.back()));
        list.pop_back();
      }
      if (is_combining(c)) list.push_back(mnode::Acc{c, std::move(base)});
      else list.push_back(mnode::Lim{c == U'\u2534', std::move(base), std::move(limit)});
    } else if (c == U' ') {
      // Spaces stay in the list for now because they separate: in "a b/c" the space run ends the
      // numerator at b. clean() removes them afterwards.
      ++m_pos;
      list.push_back(run_of(U' '));
    } else if (c == U'\u2061' || c == U'\u2592') {
      // Where no construct has consumed them, these two invisible marks are skipped without a
      // node.
      ++m_pos;
    } else if (std::optional<MNode> a = atom(t)) {
      list.push_back(std::move(*a));
    }
  }
  --m_depth;
  return list;
}

// Reads one unit without the scripts, limits or accents after it; the callers attach those. It
// consumes at least one character and returns nothing only at the end of the text, so loops built
// on it make progress.
std::optional<MNode> Parser::atom(Terms t) {
  if (at_end()) return std::nullopt;
  const char32_t c = peek();
  if (std::optional<char32_t> closer = closer_of(c)) {
    ++m_pos;
    return group(c, std::u32string(1, *closer));
  }
  // A bar opens a group only when the same bar occurs again later; in "a|b" it is plain text.
  // Inside the group the bar is a terminator, so expr() stops at it before this test could open
  // another group.
  if ((c == U'|' || c == U'\u2016') && std::u32string_view(m_chars).find(c, m_pos + 1) != std::u32string_view::npos) {
    ++m_pos;
    return group(c, std::u32string(1, c));
  }
  if (c == U'\u251C') {
    ++m_pos;
    if (std::optional<mnode::Delim> d = explicit_group()) return std::move(*d);
    // Without a matching ┤ the group has no opening bracket, and the first of these characters
    // closes it: "├x]" becomes a delimiter with just a right bracket.
    return group(std::nullopt, U")]}\u27E9\u2309\u230B|\u2016");
  }
  if (is_nary(c)) {
    ++m_pos;
    NodeList sub;
    NodeList sup;
    bool lower = false;
    bool upper = false;
    // Lower and upper limits may come in either order, and a ▒ ends them: "∑_(i=1)^n▒x" gives the
    // lower limit i=1, the upper limit n and the operand x.
    while (has()) {
      if (peek() == U'_') {
        ++m_pos;
        sub = script_operand(t);
        lower = true;
      } else if (peek() == U'^') {
        ++m_pos;
        sup = script_operand(t);
        upper = true;
      } else {
        if (peek() == U'\u2592') ++m_pos;
        break;
      }
    }
    NodeList e;
    // A space leaves the operand empty, so in "∑ x" the x is the next node of the list.
    if (!(has() && peek() == U' ')) e = operand(t);
    mnode::Nary n;
    n.chr = c;
    // Hidden means that no limit was written. "∑_()x" has an empty lower limit that still counts
    // as present.
    n.sub_hide = !lower;
    n.sup_hide = !upper;
    n.sub = std::move(sub);
    n.sup = std::move(sup);
    n.e = std::move(e);
    return MNode(std::move(n));
  }
  if (is_radical(c)) {
    ++m_pos;
    NodeList deg;
    if (c == U'\u221B') deg.push_back(text(U"3"));
    if (c == U'\u221C') deg.push_back(text(U"4"));
    NodeList e = operand(t);
    // An '&' in the operand splits the degree from the radicand: "√(3&x)" has degree 3 over x. The
    // comparison works because expr() gives '&' a run of its own. A degree written this way
    // replaces the fixed one of ∛ and ∜.
    auto amp = std::find_if(e.begin(), e.end(), [](const MNode& n) {
      const MRun* r = n.as<MRun>();
      return r && r->text == "&";
    });
    if (amp != e.end()) {
      deg.assign(std::make_move_iterator(e.begin()), std::make_move_iterator(amp));
      // Removes the degree's shells and the '&' itself. The degree has to be taken first, since
      // erasing invalidates the iterator.
      e.erase(e.begin(), amp + 1);
    }
    // Has to be settled before the degree is moved into the node, after which the local list no
    // longer tells.
    bool hide = deg.empty();
    return MNode(mnode::Rad{std::move(deg), hide, std::move(e)});
  }
  if (c == U'\u00AF' || c == U'\u2581') {
    ++m_pos;
    return MNode(mnode::Bar{c == U'\u00AF', operand(t)});
  }
  if (c == U'\u25A1') {
    ++m_pos;
    return MNode(mnode::Boxed{operand(t)});
  }
  if (c == U'\u25AD') {
    ++m_pos;
    return MNode(mnode::BorderBox{{}, {}, operand(t)});
  }
  if (c == U'\u27E1') {
    ++m_pos;
    return MNode(mnode::Phant{false, false, false, false, operand(t)});
  }
  if (is_group_chr(c)) {
    ++m_pos;
    ++m_group_chr;
    NodeList e = operand(t);
    --m_group_chr;
    return MNode(mnode::GroupChr{c, is_group_chr_over(c), std::move(e)});
  }
  if (c == U'\u2588' || c == U'\u25A0') {
    ++m_pos;
    // Without a parenthesis right after it the character is ordinary text. Inside, '&' and '@'
    // arrive as single runs and grid() sorts them into cells and rows; a missing ")" at the end of
    // the text is tolerated.
    if (has() && peek() == U'(') {
      ++m_pos;
      NodeList items = expr(U")");
      if (has() && peek() == U')') ++m_pos;
      return grid(c == U'\u25A0', std::move(items));
    }
    return run_of(c);
  }
  if (is_ascii_letter(c)) return word(t);
  ++m_pos;
  return run_of(c);
}

// Reads the elements after an opener that has already been consumed: "(a│b)" gives the elements a
// and b and the closer ")". At the end of the text, or at ┤, the delimiter gets no closing
// bracket. A closing bracket outside `closers` ends the group too but stays unread for the caller.
mnode::Delim Parser::group(std::optional<char32_t> opener, std::u32string closers) {
  std::u32string terms = closers + U"\u2524\u2502";
  std::vector<NodeList> elems;
  std::optional<char32_t> closing;
  for (;;) {
    elems.push_back(expr(terms));
    if (at_end()) break;
    char32_t c = peek();
    if (c == U'\u2502') {
      ++m_pos;
      // Separators cost a step as well, so a long row of empty elements uses up the budget.
      ++m_steps;
      if (limited()) break;
      continue;
    }
    if (c == U'\u2524') {
      ++m_pos;
      break;
    }
    if (one_of(c, closers)) {
      ++m_pos;
      closing = c;
    }
    break;
  }
  // The brackets 〖 and 〗 only group, so the node records them as no bracket at all.
  if (opener == U'\u3016') opener.reset();
  if (closing == U'\u3017') closing.reset();
  return make_delim(opener, closing, std::move(elems));
}

// Expects m_pos just past the ├. Without a match it returns nothing and leaves m_pos where it was,
// so that atom() can fall back to an ordinary group.
std::optional<mnode::Delim> Parser::explicit_group() {
  if (m_last_close == std::u32string::npos || m_last_close < m_pos) return std::nullopt;
  // Counts nested ├ and ┤, so the match is the ┤ of this group and not that of an inner one.
  size_t level = 0;
  size_t match = m_pos;
  for (; match < m_chars.size(); ++match) {
    if (m_chars[match] == U'\u251C') {
      ++level;
    } else if (m_chars[match] == U'\u2524') {
      if (level == 0) break;
      --level;
    }
  }
  if (match >= m_chars.size()) return std::nullopt;
  std::u32string_view inner = std::u32string_view(m_chars).substr(m_pos, match - m_pos);
  m_pos = match + 1;

  std::optional<char32_t> beg;
  std::optional<char32_t> end;
  if (!inner.empty() && one_of(inner.front(), EXPLICIT_BRACKETS)) {
    beg = inner.front();
    inner.remove_prefix(1);
  }
  if (!inner.empty() && one_of(inner.back(), EXPLICIT_BRACKETS)) {
    const char32_t last = inner.back();
    std::u32string_view before = inner.substr(0, inner.size() - 1);
    // In "├f(x)┤" the text before the last ")" holds one "(" and no ")", so that ")" belongs to
    // f(x) and the group has no closer. In "├[a,b)┤" no "(" is open, and ")" becomes the right
    // delimiter.
    std::optional<char32_t> partner = explicit_opener_of(last);
    // A closer whose opener is still open inside belongs to the content.
    bool content = partner && std::count(before.begin(), before.end(), *partner) >
                                  std::count(before.begin(), before.end(), last);
    if (!content) {
      end = last;
      inner = before;
    }
  }
  // A parser over the inner text alone keeps an unclosed bracket from reading past the ┤. It
  // starts from the current steps, and its count is copied back below, so the budget covers both.
  Parser sub(std::u32string(inner), m_depth + 1, m_steps, m_max_steps);
  // One element exists from the start, so an empty group still has an empty element.
  std::vector<NodeList> elems = {NodeList{}};
  for (;;) {
    for (MNode& n : sub.expr(U"\u2502")) elems.back().push_back(std::move(n));
    if (sub.at_end() || sub.limited()) break;
    char32_t c = sub.m_chars[sub.m_pos++];
    // The inner parser stops at │ or at a stray closing bracket. The first opens a new element;
    // the second is text within the current one, as in "├a)b│c┤".
    if (c == U'\u2502') elems.emplace_back();
    else elems.back().push_back(run_of(c));
  }
  m_steps = sub.m_steps;
  return make_delim(beg, end, std::move(elems));
}

// Reads the argument of a structure: either a bracketed part, whose brackets fall away, or the
// atoms up to the next boundary character. So "a/(b+c)" has the denominator b+c, while "a/bc+d"
// ends it after bc.
NodeList Parser::operand(Terms t) {
  ++m_steps;
  if (limited()) return rest();
  ++m_depth;
  NodeList list;
  auto finish = [&] {
    --m_depth;
    return std::move(list);
  };
  if (has() && (peek() == U'(' || peek() == U'\u3016')) {
    const bool round = peek() == U'(';
    ++m_pos;
    mnode::Delim d = round ? group(U'(', U")") : group(U'\u3016', U"\u3017");
    // Parentheses are dropped only when they were closed and hold one element. "(a│b)" needs its
    // delimiter for the separator and stays a node.
    bool unwrap = d.elems.size() == 1 && (!round || d.end == U')');
    if (unwrap) list = std::move(d.elems[0]);
    else list.push_back(std::move(d));
    // What follows the bracket applies to its whole content: in "1/(a+b)^2" the square belongs to
    // a+b, not to b.
    postfix(list, t, true);
    return finish();
  }
  // A sign would end the operand as a boundary character, so it is taken up front when something
  // other than a boundary follows: "x/-2" has the denominator -2.
  if (has(1) && is_sign(peek()) && !is_boundary(peek(1))) {
    list.push_back(run_of(peek()));
    ++m_pos;
  }
  while (has()) {
    char32_t c = peek();
    if (in(t, c) || is_boundary(c)) break;
    ++m_steps;
    if (limited()) break;
    std::optional<MNode> a = atom(t);
    if (!a) break;
    list.push_back(std::move(*a));
    // Marks go to the atom just read, so in "1/ab^2" the exponent belongs to b alone.
    postfix(list, t, false);
  }
  if (list.empty() && has()) {
    char32_t c = peek();
    // An operand that came out empty may still take one operator character. The excluded ones have
    // a meaning for the caller, such as a closing bracket, a cell separator or another fraction
    // sign, and must stay unread.
    if (c != U' ' && !in(t, c) && !one_of(c, U"#&)/@]}\u00A6\u2044\u2215\u2309\u230B\u2502\u2524\u2592\u27E7\u27E9\u3009\u3017")) {
      ++m_pos;
      list.push_back(run_of(c));
    }
  }
  return finish();
}

// Attaches the scripts, limits and accents that follow to the end of `list`, or to all of it when
// `whole` is set. It loops, so "x_1^2" receives both scripts. On a spent budget, or a mark it does
// not take, it returns with that character unread.
void Parser::postfix(NodeList& list, Terms t, bool whole) {
  while (has()) {
    ++m_steps;
    if (limited()) return;
    const char32_t c = peek();
    const bool script = c == U'^' || c == U'_';
    const bool limit = (c == U'\u252C' || c == U'\u2534') && m_group_chr == 0;
    if (!script && !limit && !is_combining(c)) return;

    // The base: the whole list (in a delimiter when it has several nodes)
    // or its last node.
    std::optional<MNode> base;
    // Whether the base is a list of nodes wrapped here (not a node read).
    bool wrapped = false;
    auto take_base = [&] {
      if (list.empty()) return;
      if (whole && list.size() > 1) {
        std::vector<NodeList> elems;
        elems.push_back(std::move(list));
        // A moved-from vector has no specified content, so it is emptied before the new node goes
        // in.
        list.clear();
        mnode::Delim d = make_delim(std::nullopt, std::nullopt, std::move(elems));
        d.sep.reset();
        base = MNode(std::move(d));
        wrapped = true;
      } else {
        base = std::move(list.back());
        list.pop_back();
      }
    };
    // A structure that would nest too deep is left to the caller.
    if (!list.empty()) {
      const bool wraps_all = whole && list.size() > 1;
      const auto* s = list.back().as<mnode::Script>();
      bool joins = script && !wraps_all && s &&
                   ((s->kind == ScriptKind::Sub && c == U'^') || (s->kind == ScriptKind::Sup && c == U'_'));
      // Decided before the mark is consumed, so that it remains for the caller. Wrapping several
      // nodes adds a delimiter between the new structure and the nodes, hence the one extra level.
      if (!joins && (wraps_all ? too_deep(list, 1) : too_deep(list.back()))) return;
    }
    ++m_pos;
    if (script) {
      NodeList s = script_operand(t);
      take_base();
      // A delimiter made here must remain the base: script_onto() would open it again, as its
      // brackets are invisible.
      if (base && !wrapped) {
        list.push_back(script_onto(std::move(*base), c == U'^', std::move(s)));
      } else {
        list.push_back(attach_script(std::move(base), c == U'^', std::move(s)));
      }
    } else if (limit) {
      NodeList l = script_operand(t);
      take_base();
      NodeList e;
      if (base) e.push_back(std::move(*base));
      list.push_back(mnode::Lim{c == U'\u2534', std::move(e), std::move(l)});
    } else {
      take_base();
      NodeList e = base ? unwrapped(std::move(*base)) : NodeList{};
      list.push_back(mnode::Acc{c, std::move(e)});
    }
  }
}

// Takes less than operand(): one bracketed part, one structure, one number, one letter or one
// other character. "x^ab" raises only the a, and marks that follow are left to the caller.
// Function names are not recognised here.
NodeList Parser::script_operand(Terms t) {
  ++m_steps;
  if (limited()) return rest();
  ++m_depth;
  NodeList list;
  if (has()) {
    const char32_t c = peek();
    if (c == U'(' || c == U'\u3016') {
      const bool round = c == U'(';
      ++m_pos;
      mnode::Delim d = round ? group(U'(', U")") : group(U'\u3016', U"\u3017");
      if (d.elems.size() == 1 && (!round || d.end == U')')) list = std::move(d.elems[0]);
      else list.push_back(std::move(d));
    } else if (one_of(c, U"[{\u3008\u27E6\u27E8\u2308\u230A\u00AF\u2581\u2588\u25A0\u25A1\u25AD\u27E1") || is_nary(c) ||
               is_radical(c) || is_group_chr(c)) {
      if (std::optional<MNode> a = atom(t)) list.push_back(std::move(*a));
    } else if (is_sign(c) && has(1) && !is_boundary(peek(1))) {
      ++m_pos;
      list.push_back(run_of(c));
      // The sign is followed by something that is no boundary, hence no second sign, so this goes
      // just one call deeper: "x^-2" gives the runs - and 2.
      for (MNode& n : script_operand(t)) list.push_back(std::move(n));
    } else if (is_digit(c)) {
      // A number is taken whole with its points, so "x^1.5" raises 1.5.
      size_t end = m_pos;
      while (end < m_chars.size() && (is_digit(m_chars[end]) || m_chars[end] == U'.')) ++end;
      list.push_back(text(std::u32string_view(m_chars).substr(m_pos, end - m_pos)));
      m_pos = end;
    } else if (is_ascii_letter(c)) {
      ++m_pos;
      list.push_back(run_of(c));
    } else if (c != U' ' && !in(t, c) && !is_closing(c)) {
      ++m_pos;
      list.push_back(run_of(c));
    }
  }
  --m_depth;
  return list;
}

// Called with a letter at m_pos. Reads a function name with its scripts and argument, or else a
// single letter.
MNode Parser::word(Terms t) {
  // Function names are short: a longer run of letters is no name.
  size_t end = m_pos;
  while (end < m_chars.size() && end - m_pos <= LONGEST_FUNCTION_NAME && is_ascii_letter(m_chars[end])) ++end;
  std::u32string_view letters = std::u32string_view(m_chars).substr(m_pos, end - m_pos);
  bool longer = end < m_chars.size() && is_ascii_letter(m_chars[end]);
  // The letters up to the next non-letter must form a name exactly. "sinx" is none, nor is what
  // remains after each letter, so it comes out letter by letter; in "xsin" the x goes alone and
  // the next call finds sin.
  if (longer || !listed(letters, FUNCTION_NAMES)) return run_of(m_chars[m_pos++]);
  m_pos = end;
  MNode name = MRun::plain(utf8(letters));

  // The name may yet go into a function node, one level down: what is
  // attached to it is read one level deeper.
  ++m_depth;
  if (has()) {
    const char32_t c = peek();
    if (c == U'_' && listed(letters, LIMIT_NAMES)) {
      ++m_pos;
      NodeList l = script_operand(t);
      NodeList e;
      e.push_back(std::move(name));
      name = mnode::Lim{false, std::move(e), std::move(l)};
    } else if (c == U'\u252C' || c == U'\u2534') {
      ++m_pos;
      NodeList l = script_operand(t);
      NodeList e;
      e.push_back(std::move(name));
      name = mnode::Lim{c == U'\u2534', std::move(e), std::move(l)};
    } else if (c == U'^' || c == U'_') {
      while (has() && (peek() == U'^' || peek() == U'_')) {
        const bool is_sup = peek() == U'^';
        const auto* s = name.as<mnode::Script>();
        bool joins = s && ((s->kind == ScriptKind::Sub && is_sup) || (s->kind == ScriptKind::Sup && !is_sup));
        // Leaves the loop with the script character unread, so the name stays within the depth
        // limit.
        if (!joins && too_deep(name)) break;
        ++m_pos;
        name = attach_script(std::move(name), is_sup, script_operand(t));
      }
    }
  }
  --m_depth;
  // One separator between name and argument is consumed, which lets "sin x" take x although a
  // space otherwise ends an operand.
  if (has() && (peek() == U' ' || peek() == U'\u2061' || peek() == U'\u2592')) ++m_pos;
  if (has()) {
    const char32_t c = peek();
    // A boundary character means there is no argument, as in "sin = 1", except for a leading sign,
    // which operand() can read.
    if (!in(t, c) && !is_closing(c) && (one_of(c, U"(+-\u2212") || !is_boundary(c))) {
      NodeList arg = operand(t);
      // The name is moved only when there is an argument; otherwise it is returned below as it is.
      if (!arg.empty()) {
        NodeList fname;
        fname.push_back(std::move(name));
        return MNode(mnode::Func{std::move(fname), std::move(arg)});
      }
    }
  }
  return name;
}

}  // namespace

// These characters end an operand and, as runs, mark where a numerator begins. A character such as
// '!' is absent, so "n!/k" has the numerator n!.
bool is_boundary(char32_t c) {
  if (c < 0x80) return one_of(c, U" #&)*+,-/:;<=>@]}");
  if (one_of(c, U"\u00B1\u00B7\u00D7\u00F7\u00A6\u2044\u2061\u2215\u2309\u230B\u2502\u2524\u2592\u27E7\u27E9\u3009"
                U"\u3017\u2A3F\u2A7D\u2A7E"))
    return true;
  return in_ranges(c, BOUNDARY_RANGES);
}

MNode text(std::u32string_view chars) { return MRun::make(utf8(chars)); }

// Completes a node that has just the opposite script, so "x_1^2" becomes one node with both. A
// further script, as in "x_1^2^3", finds no free place and wraps the node as its base. Without a
// base the new node's base list is empty.
MNode attach_script(std::optional<MNode> base, bool is_sup, NodeList s) {
  if (base) {
    if (auto* script = base->as<mnode::Script>()) {
      if (script->kind == ScriptKind::Sub && is_sup) {
        script->kind = ScriptKind::SubSup;
        script->sup = std::move(s);
        return std::move(*base);
      }
      if (script->kind == ScriptKind::Sup && !is_sup) {
        script->kind = ScriptKind::SubSup;
        script->sub = std::move(s);
        return std::move(*base);
      }
    }
  }
  mnode::Script out;
  out.kind = is_sup ? ScriptKind::Sup : ScriptKind::Sub;
  if (base) out.base.push_back(std::move(*base));
  (is_sup ? out.sup : out.sub) = std::move(s);
  return out;
}

// Splits a flat list at the runs "@" and "&": "■(a&b@c&d)" gives two rows of two cells. This needs
// one run per separator, so it has to happen before clean() joins runs. Rows may differ in length;
// none is padded.
MNode grid(bool is_matrix, NodeList items) {
  // Starts with one row holding one empty cell, so empty input still gives a grid, and the last
  // cell exists before the first node is added.
  std::vector<std::vector<NodeList>> rows(1, std::vector<NodeList>(1));
  for (MNode& n : items) {
    const MRun* r = n.as<MRun>();
    if (r && r->text == "@") {
      rows.emplace_back(1);
    } else if (r && r->text == "&" && is_matrix) {
      rows.back().emplace_back();
    } else {
      rows.back().back().push_back(std::move(n));
    }
  }
  if (is_matrix) return mnode::Matrix{std::move(rows), {}};
  mnode::EqArr eq;
  // In an equation array '&' stays in its row as a run, so a row has a single cell here and
  // joining keeps the order.
  for (auto& row : rows) {
    NodeList joined;
    for (NodeList& cell : row) {
      for (MNode& n : cell) joined.push_back(std::move(n));
    }
    eq.rows.push_back(std::move(joined));
  }
  return eq;
}

MNode map_args(MNode node, const std::function<NodeList(NodeList)>& f) {
  math::for_each_list(node, [&](NodeList& l) { l = f(std::move(l)); });
  return node;
}

namespace {

// Drops space runs and placeholder runs, cleans the lists inside the remaining nodes and then
// joins neighbouring runs. It works after parsing because the parser still needs spaces and
// separate characters.
NodeList clean_at(NodeList list, size_t depth) {
  NodeList out;
  out.reserve(list.size());
  for (MNode& n : list) {
    if (const MRun* r = n.as<MRun>()) {
      if (r->text == " ") continue;
      // Starts out true, so a run without text is dropped along with those made up of ⬚.
      bool placeholder = true;
      for (size_t k = 0; k < r->text.size() && placeholder;) {
        unicode::Decoded d = unicode::decode_utf8(r->text, k);
        k += d.len;
        placeholder = d.cp == U'\u2B1A';
      }
      if (placeholder) continue;
    } else if (depth < math::MAX_NESTING) {
      math::for_each_list(n, [&](NodeList& l) { l = clean_at(std::move(l), depth + 1); });
    }
    out.push_back(std::move(n));
  }
  // The lists inside have been cleaned and joined already, so joining this
  // list's own runs gives what merge_runs would, without walking them again.
  NodeList joined;
  joined.reserve(out.size());
  for (MNode& n : out) {
    const MRun* run = n.as<MRun>();
    // Looked up again on each turn, because growing the list may move its nodes.
    MRun* last = joined.empty() ? nullptr : joined.back().as<MRun>();
    if (run && last && math::runs_join(*last, *run)) {
      last->text += run->text;
    } else {
      joined.push_back(std::move(n));
    }
  }
  return joined;
}

}  // namespace

NodeList clean(NodeList list) { return clean_at(std::move(list), 0); }

NodeList parse(std::string_view text) { return parse(text, MAX_STEPS); }

// The character limit counts decoded characters, not bytes, and what lies beyond it is not read. A
// text that uses up the steps still gives a result, with the unread part as plain text.
NodeList parse(std::string_view text_in, size_t max_steps) {
  std::u32string chars;
  for (size_t k = 0; k < text_in.size() && chars.size() < MAX_CHARS;) {
    unicode::Decoded d = unicode::decode_utf8(text_in, k);
    k += d.len;
    chars.push_back(d.cp);
  }
  // A '#' makes the whole equation the row of an equation array, one level
  // down: such a text is read one level deeper from the start, so that the
  // array still fits within MAX_DEPTH + 1 levels.
  const size_t start_depth = chars.find(U'#') == std::u32string::npos ? 0 : 1;
  Parser p(std::move(chars), start_depth, 0, max_steps);
  NodeList result = clean(p.whole());
  // Tested on the cleaned list. The whole equation moves into a single row, which is the level
  // that start_depth set aside.
  if (math::has_number_mark(result)) {
    mnode::EqArr eq;
    eq.rows.push_back(std::move(result));
    result.clear();
    result.push_back(std::move(eq));
  }
  return result;
}

}  // namespace brivel::doc::math_linear
