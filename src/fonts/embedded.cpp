/*
 * Places the vendored font files in the program's read-only data and hands them out as spans. Each
 * BRIVEL_INCBIN line puts a start and an end symbol around one file's bytes, and
 * compiled_in_blocks pairs those symbols into an array on its first call. The bytes last as long
 * as the process, so the spans own nothing and nothing has to be freed.
 */
#include "fonts/embedded.h"

// The font files go into the object file whole with the assembler's
// .incbin, which costs nothing at compile time (a 4 MB array initialiser
// would). BRIVEL_FONT_DATA_DIR is the folder of the vendored files; CMake
// makes this file depend on them.

#define BRIVEL_INCBIN(sym, file)                                                   \
  __asm__(".pushsection .rodata.brivel_fonts." #sym ",\"a\",@progbits\n"        \
          ".balign 16\n"                                                          \
          ".globl brivel_font_" #sym "_start\n"                                   \
          ".hidden brivel_font_" #sym "_start\n"                                  \
          "brivel_font_" #sym "_start:\n"                                         \
          ".incbin \"" BRIVEL_FONT_DATA_DIR "/" file "\"\n"                       \
          ".globl brivel_font_" #sym "_end\n"                                     \
          ".hidden brivel_font_" #sym "_end\n"                                    \
          "brivel_font_" #sym "_end:\n"                                           \
          ".popsection\n");                                                       \
  extern "C" const uint8_t brivel_font_##sym##_start[];                          \
  extern "C" const uint8_t brivel_font_##sym##_end[];

// The first argument names both the section and the symbols, so it must be unique here and match
// its BRIVEL_BLOCK below.
BRIVEL_INCBIN(sans_regular, "SourceSans3-Regular.ttf")
BRIVEL_INCBIN(sans_semibold, "SourceSans3-Semibold.ttf")
BRIVEL_INCBIN(sans_bold, "SourceSans3-Bold.ttf")
BRIVEL_INCBIN(sans_italic, "SourceSans3-It.ttf")
BRIVEL_INCBIN(serif_regular, "SourceSerif4-Regular.ttf")
BRIVEL_INCBIN(serif_italic, "SourceSerif4-It.ttf")
BRIVEL_INCBIN(serif_semibold, "SourceSerif4-Semibold.ttf")
BRIVEL_INCBIN(serif_bold, "SourceSerif4-Bold.ttf")
BRIVEL_INCBIN(serif_bold_italic, "SourceSerif4-BoldIt.ttf")
BRIVEL_INCBIN(inter_regular, "Inter_400Regular.ttf")
BRIVEL_INCBIN(inter_medium, "Inter_500Medium.ttf")
BRIVEL_INCBIN(inter_semibold, "Inter_600SemiBold.ttf")
BRIVEL_INCBIN(mono_regular, "JetBrainsMono-Regular.ttf")

namespace brivel::fonts {

namespace {
std::span<const uint8_t> block(const uint8_t* start, const uint8_t* end) {
  // The end symbol stands just past the last byte, so the difference is the exact file size; the
  // alignment padding lies before the start symbol.
  return {start, static_cast<size_t>(end - start)};
}
}  // namespace

#define BRIVEL_BLOCK(sym) block(brivel_font_##sym##_start, brivel_font_##sym##_end)

const std::array<std::span<const uint8_t>, COMPILED_IN_COUNT>& compiled_in_blocks() {
  // This order is the load order; the order of the lines above doesn't matter. An entry too many
  // fails to compile, but one too few would leave an empty span at the end.
  static const std::array<std::span<const uint8_t>, COMPILED_IN_COUNT> blocks = {
      BRIVEL_BLOCK(sans_regular),  BRIVEL_BLOCK(sans_semibold),  BRIVEL_BLOCK(sans_bold),
      BRIVEL_BLOCK(sans_italic),   BRIVEL_BLOCK(serif_regular),  BRIVEL_BLOCK(serif_italic),
      BRIVEL_BLOCK(serif_semibold), BRIVEL_BLOCK(serif_bold),    BRIVEL_BLOCK(serif_bold_italic),
      BRIVEL_BLOCK(inter_regular), BRIVEL_BLOCK(inter_medium),   BRIVEL_BLOCK(inter_semibold),
      BRIVEL_BLOCK(mono_regular),
  };
  return blocks;
}

}  // namespace brivel::fonts
