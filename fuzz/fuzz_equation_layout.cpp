// Equation layout over any linear text: the tree the reader makes is laid
// out inline and in display style with a real math face (the test fixture)
// and must give finite, non-negative extents and a caret extent for every
// stop, within bounded work however deep or long the equation.
#include "doc/math/math_linear.h"
#include "doc/style/resolved.h"
#include "fonts/font_db.h"
#include "layout/math/math_layout.h"

#include <cmath>
#include <cstdint>
#include <string_view>

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto db = fonts::FontDb::with_font_dirs({BRIVEL_MATH_FONT_DIR "/dejavu", BRIVEL_MATH_FONT_DIR "/cjk"});
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  doc::Math equation;
  equation.nodes = doc::math_linear::parse(text);
  uint32_t counter = 0;
  for (auto placement : {layout::math::Placement::Inline, layout::math::Placement::Display}) {
    const auto out = layout::math::layout_equation_in(*db, equation, text, doc::ResolvedChar{}, placement, 300,
                                                      doc::MathProps{}, counter);
    if (!(std::isfinite(out.width) && out.width >= 0 && out.ascent >= 0 && out.descent >= 0)) __builtin_trap();
    for (const auto& slot : out.slots)
      if (!(slot.up > 0 || slot.down > 0)) __builtin_trap();
  }
  return 0;
}
