#pragma once
// Office Math (OMML) read into the equation model: an "m:oMath" into a Math,
// the justification of an "m:oMathPara", and the settings part's
// "m:mathPr" into MathProps.
//
// Nothing here fails: unknown elements are skipped with what they hold, and
// values that cannot be read fall back to the defaults of the format. A
// depth travels with every element read; a structure at depth d reads its
// named arguments at d + 2 and its delimiter elements, array rows and
// matrix cells at d + 1, and nothing is read below MAX_DEPTH, so hostile
// nesting ends in empty arguments rather than a deep walk.

#include "doc/math/math.h"
#include "doc/math/math_props.h"

#include <cstddef>

namespace brivel::docx {
class El;
}

namespace brivel::docx::read::math {

/// The deepest level read; content below it leaves its argument empty.
inline constexpr size_t MAX_DEPTH = 64;
/// The most matrix rows read; later rows are not read.
inline constexpr size_t MAX_MATRIX_ROWS = 1000;
/// The most cells read in one matrix row, and the most column
/// justifications kept.
inline constexpr size_t MAX_MATRIX_COLUMNS = 64;

/// The equation of an "m:oMath" element, with the given justification:
/// its nodes (neighbouring runs alike joined), and the element's own XML
/// text kept in `omml`.
doc::Math read_omath(const El& omath, doc::MathJc jc);

/// The justification an "m:oMathPara" gives its equations: the "m:jc" of
/// its "m:oMathParaPr"; centerGroup when it says none or another value.
doc::MathJc para_jc(const El& omath_para);

/// The document's equation settings from an "m:mathPr" element; what it
/// does not say keeps the default.
doc::MathProps read_math_pr(const El& math_pr);

}  // namespace brivel::docx::read::math
