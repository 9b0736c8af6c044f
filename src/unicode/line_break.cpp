#include "unicode/line_break.h"

#include "unicode/unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <memory>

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

// Texts of up to this many bytes leave their working storage for the
// next call.
constexpr size_t KEPT_SCRATCH_CHARS = 1 << 16;
// The least working storage made, so that short texts seldom grow it.
constexpr size_t MIN_SCRATCH_CHARS = 1 << 10;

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
// a break, a space or a zero-width space; a unit behaves as its base. The
// rules read only a unit's first and last characters, so a unit keeps just
// what they need of them: the analysis then walks one list of 16 bytes a
// unit instead of one of characters and one of units.
struct Unit {
  size_t off;                // byte offset of its first character
  char32_t base;             // its first character (see the joined letters below)
  LineBreakClass first_cls;  // the class of its first character
  LineBreakClass last_cls;   // the class of its last character
  LineBreakClass cls;        // the class it behaves as
};
static_assert(sizeof(Unit) == 16);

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
  Breaker(const Unit* units, size_t count) : m_units(units), m_count(count) {}

  // The decision between unit u - 1 and unit u.
  Decision between(size_t u) const {
    const LineBreakClass a_raw = m_units[u - 1].last_cls;
    const LineBreakClass b_raw = m_units[u].first_cls;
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
    if (is_one_of(b, {CL, CP, EX, IS, SY})) {
      // A full stop or comma after a space that starts a number (" .5")
      // begins a word, unless an opening bracket holds it; anywhere else it
      // stays with what it follows.
      if (b != IS || a != SP) return Decision::Prohibited;
      return p != OP && u + 1 < m_count && m_units[u + 1].cls == NU ? Decision::Allowed : Decision::Prohibited;
    }
    if (p == OP) return Decision::Prohibited;
    if (p == QU && b == OP) return Decision::Prohibited;
    if (is_one_of(p, {CL, CP}) && b == NS) return Decision::Prohibited;
    if (p == B2 && b == B2) return Decision::Prohibited;
    if (a == SP) return Decision::Allowed;
    if (a == QU || b == QU) return Decision::Prohibited;
    if (a == CB || b == CB) return Decision::Allowed;
    // A hyphen that starts a word ("-x", "a -x") stays with the letters
    // after it (after an opening bracket and spaces the bracket's rule has
    // already taken the hyphen).
    if (b == AL && (a == HY || (a == BA && base_of(u - 1) == 0x2010)) &&
        (u == 1 || is_one_of(m_units[u - 2].cls, {BK, CR, LF, NL, ZW, CB}) ||
         (m_units[u - 2].cls == SP && before_spaces(u - 2) != OP)))
      return Decision::Prohibited;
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
  char32_t base_of(size_t u) const { return m_units[u].base; }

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

  // The numbers' rules: the sequence PR/PO, OP/HY, IS, NU, NU/SY/IS, CL/CP,
  // PR/PO is kept together.
  bool numbers_join(size_t u) const {
    const LineBreakClass a = m_units[u - 1].cls;
    const LineBreakClass b = m_units[u].cls;
    if (is_one_of(a, {PR, PO})) {
      if (b == NU) return true;
      if (is_one_of(b, {OP, HY})) {  // "$(1", "$-.5"
        size_t k = u + 1;
        if (k < m_count && m_units[k].cls == IS) ++k;
        if (k < m_count && m_units[k].cls == NU) return true;
      }
    }
    if (is_one_of(a, {OP, HY, IS}) && b == NU) return true;  // "-1", ".5", "value.12"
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

  const Unit* m_units;
  size_t m_count;
};

}  // namespace

std::vector<LineBreakOpportunity> line_break_opportunities(std::string_view text) {
  std::vector<LineBreakOpportunity> out;
  line_break_opportunities(text, out);
  return out;
}

void line_break_opportunities(std::string_view text, std::vector<LineBreakOpportunity>& out) {
  out.clear();
  if (text.empty()) return;

  // Working storage kept from call to call: paragraphs are analysed one
  // after another. A text has no more units than bytes, so the storage is
  // sized once for the text and written through a pointer, without a
  // check of room per unit.
  struct Scratch {
    std::unique_ptr<Unit[]> units;
    size_t capacity = 0;
  };
  thread_local Scratch kept;
  std::unique_ptr<Unit[]> storage;
  Unit* units = nullptr;
  if (text.size() <= kept.capacity) {
    units = kept.units.get();
  } else if (text.size() <= KEPT_SCRATCH_CHARS) {
    kept.capacity = std::min(std::max({text.size(), 2 * kept.capacity, MIN_SCRATCH_CHARS}), KEPT_SCRATCH_CHARS);
    kept.units = std::make_unique_for_overwrite<Unit[]>(kept.capacity);
    units = kept.units.get();
  } else {
    // A text far longer than usual does not keep its storage.
    storage = std::make_unique_for_overwrite<Unit[]>(text.size());
    units = storage.get();
  }
  size_t count = 0;
  const size_t size = text.size();
  const std::array<LineBreakClass, 0x80>& ascii = ascii_classes();
  auto ascii_letter = [&](size_t at) {
    const auto b = static_cast<uint8_t>(text[at]);
    return b < 0x80 && ascii[b] == AL;
  };
  // Characters and the units they make, in one pass.
  for (size_t off = 0; off < size;) {
    const auto b0 = static_cast<uint8_t>(text[off]);
    char32_t cp;
    uint32_t len;
    LineBreakClass cls;
    if (b0 < 0x80) {
      cp = b0;
      len = 1;
      cls = ascii[b0];
      // ASCII letters after a letter (with no mark after it): no rule
      // breaks between two such letters, and no rule looking back past a
      // unit tells its letters apart, so the letters join the unit before
      // them as one, which behaves as its last letter (the base a rule
      // reads of the unit before an emoji modifier).
      if (cls == AL && count > 0 && units[count - 1].cls == AL && units[count - 1].last_cls == AL) {
        size_t end = off + 1;
        while (end < size && ascii_letter(end)) ++end;
        units[count - 1].base = static_cast<uint8_t>(text[end - 1]);
        off = end;
        continue;
      }
    } else {
      const Decoded d = decode_utf8_multibyte(text, off);
      cp = d.cp;
      len = d.len;
      cls = resolve_class_of(cp);
    }
    if (cls == CM || cls == ZWJ) {
      if (count > 0 && !is_one_of(units[count - 1].cls, {BK, CR, LF, NL, SP, ZW})) {
        units[count - 1].last_cls = cls;
        off += len;
        continue;
      }
      units[count++] = Unit{off, cp, cls, cls, AL};  // a mark with nothing to attach to
      off += len;
      continue;
    }
    units[count++] = Unit{off, cp, cls, cls, cls};
    off += len;
  }
  // Every opportunity is before a unit or at the end: the list never grows.
  out.reserve(count + 1);

  const Breaker breaker(units, count);
  for (size_t u = 1; u < count; ++u) {
    const Decision d = breaker.between(u);
    if (d != Decision::Prohibited) out.push_back({units[u].off, d == Decision::Mandatory});
  }
  out.push_back({text.size(), true});
}

}  // namespace brivel::unicode
