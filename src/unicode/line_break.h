#pragma once
// Line-break opportunities by the pair rules of the Unicode line-breaking
// algorithm, over the Line_Break property, with the usual tailoring of
// numbers ("(PR|PO)? (OP|HY)? IS? NU (NU|SY|IS)* (CL|CP)? (PR|PO)?" kept
// whole), a break allowed before a full stop or comma that starts a number
// after a space (" .5"), and a hyphen that starts a word kept with its
// letters ("-x"): the opportunities ICU's line-break iterator gives.
//
// Deliberately no dictionary: complex-context scripts (Thai, Lao, Khmer,
// Myanmar) break only where the pair rules allow, so paragraph layout sees
// the same opportunities whatever language data the machine has.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel::unicode {

/// The Line_Break property values the rules distinguish.
enum class LineBreakClass : uint8_t {
  BK, CR, LF, NL, SP, ZW, WJ, GL, CM, ZWJ, BA, BB, HY, B2, CB, CL, CP, EX, IN, NS, OP, QU, IS, NU, PO, PR, SY,
  AI, AL, CJ, EB, EM, H2, H3, HL, ID, JL, JV, JT, RI, SA, XX,
};

/// The Line_Break property of a character (XX for unassigned values and
/// values above U+10FFFF).
LineBreakClass line_break_class(char32_t c);

/// A place where a line may end: before the character at `offset`.
struct LineBreakOpportunity {
  size_t offset;
  bool mandatory;  // after a hard line or paragraph break, and at the end
  bool operator==(const LineBreakOpportunity&) const = default;
};

/// Every opportunity of `text`, ascending by offset. The text's end is always
/// one (mandatory); offset 0 never is. Ill-formed bytes count as the U+FFFD
/// characters they decode to.
std::vector<LineBreakOpportunity> line_break_opportunities(std::string_view text);
/// The same into `out`, which is emptied first and keeps its room: for a
/// caller that analyses text after text.
void line_break_opportunities(std::string_view text, std::vector<LineBreakOpportunity>& out);

}  // namespace brivel::unicode
