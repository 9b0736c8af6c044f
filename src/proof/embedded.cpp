#include "proof/dictionary.h"
#include "proof/hyphen.h"

// The compressed word list and the two hyphenation pattern texts go into
// the object file whole with the assembler's .incbin.
// BRIVEL_PROOF_DATA_DIR is the folder of the files; CMake makes this file
// depend on them.
// This source compiles alone: it needs its own BRIVEL_PROOF_DATA_DIR.

__asm__(".pushsection .rodata.brivel_proof_en_us,\"a\",@progbits\n"
        ".balign 16\n"
        ".globl brivel_proof_en_us_start\n"
        ".hidden brivel_proof_en_us_start\n"
        "brivel_proof_en_us_start:\n"
        ".incbin \"" BRIVEL_PROOF_DATA_DIR "/en_US.twhyph\"\n"
        ".globl brivel_proof_en_us_end\n"
        ".hidden brivel_proof_en_us_end\n"
        "brivel_proof_en_us_end:\n"
        ".popsection\n");

#define BRIVEL_PROOF_EMBED(name, file)                \
  __asm__(".pushsection .rodata." #name ",\"a\",@progbits\n" \
          ".globl " #name "_start\n"                  \
          ".hidden " #name "_start\n"                 \
          #name "_start:\n"                           \
          ".incbin \"" BRIVEL_PROOF_DATA_DIR "/" file "\"\n" \
          ".globl " #name "_end\n"                    \
          ".hidden " #name "_end\n"                   \
          #name "_end:\n"                             \
          ".popsection\n");                           \
  extern "C" const char name##_start[];               \
  extern "C" const char name##_end[];

BRIVEL_PROOF_EMBED(brivel_proof_en_us_pat, "hyph_en_US.pat")
BRIVEL_PROOF_EMBED(brivel_proof_pl_pat, "hyph-pl.tex")

extern "C" const uint8_t brivel_proof_en_us_start[];
extern "C" const uint8_t brivel_proof_en_us_end[];

namespace brivel::proof::hyphen {

std::span<const uint8_t> en_us_dic() {
  return {brivel_proof_en_us_start, static_cast<size_t>(brivel_proof_en_us_end - brivel_proof_en_us_start)};
}

std::string_view en_us_pat() {
  return {brivel_proof_en_us_pat_start, static_cast<size_t>(brivel_proof_en_us_pat_end - brivel_proof_en_us_pat_start)};
}

std::string_view pl_pat() {
  return {brivel_proof_pl_pat_start, static_cast<size_t>(brivel_proof_pl_pat_end - brivel_proof_pl_pat_start)};
}

}  // namespace brivel::proof::hyphen
