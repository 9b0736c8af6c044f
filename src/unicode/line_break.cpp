#include "unicode/line_break.h"

#include "unicode/unicode.h"

#include <unicode/uchar.h>

#include <array>

namespace brivel::unicode {

using enum LineBreakClass;

LineBreakClass line_break_class(char32_t c) {
  if (c > 0x10FFFF) return XX;
  switch (static_cast<ULineBreak>(u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK))) {
    case U_LB_AMBIGUOUS: return AI;
    case U_LB_ALPHABETIC: return AL;
    case U_LB_BREAK_BOTH: return B2;
    case U_LB_BREAK_AFTER: return BA;
    case U_LB_BREAK_BEFORE: return BB;
    case U_LB_MANDATORY_BREAK: return BK;
    case U_LB_CONTINGENT_BREAK: return CB;
    case U_LB_CLOSE_PUNCTUATION: return CL;
    case U_LB_COMBINING_MARK: return CM;
    case U_LB_CARRIAGE_RETURN: return CR;
    case U_LB_EXCLAMATION: return EX;
    case U_LB_GLUE: return GL;
    case U_LB_HYPHEN: return HY;
    case U_LB_IDEOGRAPHIC: return ID;
    case U_LB_INSEPARABLE: return IN;
    case U_LB_INFIX_NUMERIC: return IS;
    case U_LB_LINE_FEED: return LF;
    case U_LB_NONSTARTER: return NS;
    case U_LB_NUMERIC: return NU;
    case U_LB_OPEN_PUNCTUATION: return OP;
    case U_LB_POSTFIX_NUMERIC: return PO;
    case U_LB_PREFIX_NUMERIC: return PR;
    case U_LB_QUOTATION: return QU;
    case U_LB_COMPLEX_CONTEXT: return SA;
    case U_LB_SPACE: return SP;
    case U_LB_BREAK_SYMBOLS: return SY;
    case U_LB_ZWSPACE: return ZW;
    case U_LB_NEXT_LINE: return NL;
    case U_LB_WORD_JOINER: return WJ;
    case U_LB_H2: return H2;
    case U_LB_H3: return H3;
    case U_LB_JL: return JL;
    case U_LB_JT: return JT;
    case U_LB_JV: return JV;
    case U_LB_CLOSE_PARENTHESIS: return CP;
    case U_LB_CONDITIONAL_JAPANESE_STARTER: return CJ;
    case U_LB_HEBREW_LETTER: return HL;
    case U_LB_REGIONAL_INDICATOR: return RI;
    case U_LB_E_BASE: return EB;
    case U_LB_E_MODIFIER: return EM;
    case U_LB_ZWJ: return ZWJ;
    default: return XX;  // unknown and surrogates
  }
}

namespace {

// Texts of up to this many characters leave their working storage for the
// next call.
constexpr size_t KEPT_SCRATCH_CHARS = 1 << 16;

// One character with its class after the first rule's reassignments.
struct Char {
  char32_t cp;
  size_t off;
  LineBreakClass cls;
};

LineBreakClass resolve_class_of(char32_t c) {
  const LineBreakClass cls = line_break_class(c);
  switch (cls) {
    case AI:
    case XX: return AL;
    case CJ: return NS;
    case SA: {
      const int8_t type = u_charType(static_cast<UChar32>(c));
      return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ? CM : AL;
    }
    default: return cls;
  }
}

// The classes of ASCII, nearly every character of most text, in a table
// made once by the same lookup.
const std::array<LineBreakClass, 0x80>& ascii_classes() {
  static const std::array<LineBreakClass, 0x80> ascii = [] {
    std::array<LineBreakClass, 0x80> t{};
    for (char32_t a = 0; a < 0x80; ++a) t[a] = resolve_class_of(a);
    return t;
  }();
  return ascii;
}

// Combining marks and joiners attach to the unit before them unless that is
// a break, a space or a zero-width space; a unit behaves as its base.
struct Unit {
  size_t first;  // index of its first character
  size_t last;   // index of its last character
  LineBreakClass cls;
};

// A set of classes is a bit mask (there are fewer than 64), so a rule's
// test is one AND whatever the set's size.
static_assert(static_cast<size_t>(LineBreakClass::XX) < 64);

struct ClassSet {
  consteval ClassSet(std::initializer_list<LineBreakClass> set) {
    for (LineBreakClass s : set) mask |= uint64_t{1} << static_cast<unsigned>(s);
  }
  uint64_t mask = 0;
};

bool is_one_of(LineBreakClass c, ClassSet set) { return ((set.mask >> static_cast<unsigned>(c)) & 1) != 0; }

bool is_wide_east_asian(char32_t c) {
  const int ea = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return ea == U_EA_FULLWIDTH || ea == U_EA_WIDE || ea == U_EA_HALFWIDTH;
}

enum class Decision : uint8_t { Mandatory, Allowed, Prohibited };

class Breaker {
 public:
  Breaker(const std::vector<Char>& chars, const std::vector<Unit>& units) : m_chars(chars), m_units(units) {}

  // The decision between unit u - 1 and unit u.
  Decision between(size_t u) const {
    const LineBreakClass a_raw = m_chars[m_units[u - 1].last].cls;
    const LineBreakClass b_raw = m_chars[m_units[u].first].cls;
    // Two letters of one word, the most common pair by far: no rule before
    // the one keeping letters together applies to them.
    if (a_raw == AL && b_raw == AL && m_units[u - 1].cls == AL && m_units[u].cls == AL) return Decision::Prohibited;
    if (a_raw == BK) return Decision::Mandatory;
    if (a_raw == CR && b_raw == LF) return Decision::Prohibited;
    if (is_one_of(a_raw, {CR, LF, NL})) return Decision::Mandatory;
    if (is_one_of(b_raw, {BK, CR, LF, NL, SP, ZW})) return Decision::Prohibited;
    const LineBreakClass p = before_spaces(u - 1);  // the class before a run of spaces (or a itself)
    if (p == ZW) return Decision::Allowed;
    if (a_raw == ZWJ) return Decision::Prohibited;

    const LineBreakClass a = m_units[u - 1].cls;
    const LineBreakClass b = m_units[u].cls;
    if (a == WJ || b == WJ) return Decision::Prohibited;
    if (a == GL) return Decision::Prohibited;
    if (b == GL && !is_one_of(a, {SP, BA, HY})) return Decision::Prohibited;
    if (is_one_of(b, {CL, CP, EX, IS, SY})) return Decision::Prohibited;
    if (p == OP) return Decision::Prohibited;
    if (p == QU && b == OP) return Decision::Prohibited;
    if (is_one_of(p, {CL, CP}) && b == NS) return Decision::Prohibited;
    if (p == B2 && b == B2) return Decision::Prohibited;
    if (a == SP) return Decision::Allowed;
    if (a == QU || b == QU) return Decision::Prohibited;
    if (a == CB || b == CB) return Decision::Allowed;
    if (is_one_of(b, {BA, HY, NS}) || a == BB) return Decision::Prohibited;
    if (is_one_of(a, {HY, BA}) && u >= 2 && m_units[u - 2].cls == HL) return Decision::Prohibited;
    if (a == SY && b == HL) return Decision::Prohibited;
    if (b == IN) return Decision::Prohibited;
    if (is_one_of(a, {AL, HL}) && b == NU) return Decision::Prohibited;
    if (a == NU && is_one_of(b, {AL, HL})) return Decision::Prohibited;
    if (a == PR && is_one_of(b, {ID, EB, EM})) return Decision::Prohibited;
    if (is_one_of(a, {ID, EB, EM}) && b == PO) return Decision::Prohibited;
    if (is_one_of(a, {PR, PO}) && is_one_of(b, {AL, HL})) return Decision::Prohibited;
    if (is_one_of(a, {AL, HL}) && is_one_of(b, {PR, PO})) return Decision::Prohibited;
    if (numbers_join(u)) return Decision::Prohibited;
    if (a == JL && is_one_of(b, {JL, JV, H2, H3})) return Decision::Prohibited;
    if (is_one_of(a, {JV, H2}) && is_one_of(b, {JV, JT})) return Decision::Prohibited;
    if (is_one_of(a, {JT, H3}) && b == JT) return Decision::Prohibited;
    if (is_one_of(a, {JL, JV, JT, H2, H3}) && b == PO) return Decision::Prohibited;
    if (a == PR && is_one_of(b, {JL, JV, JT, H2, H3})) return Decision::Prohibited;
    if (is_one_of(a, {AL, HL}) && is_one_of(b, {AL, HL})) return Decision::Prohibited;
    if (a == IS && is_one_of(b, {AL, HL})) return Decision::Prohibited;
    if (is_one_of(a, {AL, HL, NU}) && b == OP && !is_wide_east_asian(base_of(u))) return Decision::Prohibited;
    if (a == CP && is_one_of(b, {AL, HL, NU}) && !is_wide_east_asian(base_of(u - 1))) return Decision::Prohibited;
    if (a == RI && b == RI && regional_run_is_odd(u - 1)) return Decision::Prohibited;
    if (b == EM) {
      if (a == EB) return Decision::Prohibited;
      const char32_t c = base_of(u - 1);
      if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC) &&
          u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED)
        return Decision::Prohibited;
    }
    return Decision::Allowed;
  }

 private:
  char32_t base_of(size_t u) const { return m_chars[m_units[u].first].cp; }

  // The class of unit u, or of the last unit before it that is no space when
  // u is a space (the one a run of spaces follows); SP when there is none.
  LineBreakClass before_spaces(size_t u) const {
    for (size_t k = u + 1; k-- > 0;)
      if (m_units[k].cls != SP) return m_units[k].cls;
    return SP;
  }

  // True when a run of NU, SY and IS that starts with NU ends at unit `end`.
  bool number_ends_at(size_t end) const {
    for (size_t k = end + 1; k-- > 0;) {
      const LineBreakClass c = m_units[k].cls;
      if (c == NU) return true;
      if (c != SY && c != IS) return false;
    }
    return false;
  }

  // The numbers' rules: the sequence PR/PO, OP/HY, NU, NU/SY/IS, CL/CP,
  // PR/PO is kept together.
  bool numbers_join(size_t u) const {
    const LineBreakClass a = m_units[u - 1].cls;
    const LineBreakClass b = m_units[u].cls;
    if (is_one_of(a, {PR, PO})) {
      if (b == NU) return true;
      if (is_one_of(b, {OP, HY}) && u + 1 < m_units.size() && m_units[u + 1].cls == NU) return true;
    }
    if (is_one_of(a, {OP, HY}) && b == NU) return true;
    if (is_one_of(b, {NU, SY, IS, CL, CP}) && number_ends_at(u - 1)) return true;
    if (is_one_of(b, {PO, PR})) {
      if (number_ends_at(u - 1)) return true;
      if (is_one_of(a, {CL, CP}) && u >= 2 && number_ends_at(u - 2)) return true;
    }
    return false;
  }

  // True when an odd number of regional indicators ends at unit `end`.
  bool regional_run_is_odd(size_t end) const {
    size_t count = 0;
    for (size_t k = end + 1; k-- > 0 && m_units[k].cls == RI;) ++count;
    return count % 2 == 1;
  }

  const std::vector<Char>& m_chars;
  const std::vector<Unit>& m_units;
};

}  // namespace

std::vector<LineBreakOpportunity> line_break_opportunities(std::string_view text) {
  std::vector<LineBreakOpportunity> out;
  if (text.empty()) return out;

  // Working storage kept from call to call: paragraphs are analysed one
  // after another. It is worked on as local vectors (a thread's own
  // variables would be read and written through memory at every step).
  struct Scratch {
    std::vector<Char> chars;
    std::vector<Unit> units;
  };
  thread_local Scratch kept;
  std::vector<Char> chars = std::move(kept.chars);
  std::vector<Unit> units = std::move(kept.units);
  chars.clear();
  units.clear();
  chars.reserve(text.size());
  units.reserve(text.size());
  const std::array<LineBreakClass, 0x80>& ascii = ascii_classes();
  // Characters and the units they make, in one pass.
  for (auto [cp, off, len] : Utf8Chars(text)) {
    const LineBreakClass cls = cp < 0x80 ? ascii[cp] : resolve_class_of(cp);
    const size_t i = chars.size();
    chars.push_back({cp, off, cls});
    if (cls == CM || cls == ZWJ) {
      if (!units.empty() && !is_one_of(units.back().cls, {BK, CR, LF, NL, SP, ZW})) {
        units.back().last = i;
        continue;
      }
      units.push_back({i, i, AL});  // a mark with nothing to attach to
      continue;
    }
    units.push_back({i, i, cls});
  }
  // A word and its space are a few characters: room for a break after
  // every fourth saves growing the list.
  out.reserve(chars.size() / 4 + 2);

  const Breaker breaker(chars, units);
  for (size_t u = 1; u < units.size(); ++u) {
    const Decision d = breaker.between(u);
    if (d != Decision::Prohibited) out.push_back({chars[units[u].first].off, d == Decision::Mandatory});
  }
  out.push_back({text.size(), true});
  // A text far longer than usual does not keep its storage.
  if (chars.capacity() <= KEPT_SCRATCH_CHARS) {
    kept.chars = std::move(chars);
    kept.units = std::move(units);
  }
  return out;
}

}  // namespace brivel::unicode
