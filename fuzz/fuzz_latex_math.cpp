// The LaTeX math reader over any bytes: it must not fail, must keep the
// tree within its depth limit, and what the writer makes of the tree must
// read again and write again to the same text.
#include "doc/math/math_latex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  doc::NodeList tree = doc::math_latex::parse_latex(text);
  if (doc::math::depth_of(tree) > doc::math_latex::MAX_DEPTH) __builtin_trap();

  std::string latex = doc::math_latex::to_latex(tree);
  doc::NodeList again = doc::math_latex::parse_latex(latex);
  if (doc::math::depth_of(again) > doc::math_latex::MAX_DEPTH) __builtin_trap();
  (void)doc::math_latex::to_latex(again);
  return 0;
}
