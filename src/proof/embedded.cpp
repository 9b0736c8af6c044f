#include "proof/dictionary.h"

// The compressed word list goes into the object file whole with the
// assembler's .incbin. BRIVEL_PROOF_DATA_DIR is the folder of the file;
// CMake makes this file depend on it.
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
extern "C" const uint8_t brivel_proof_en_us_start[];
extern "C" const uint8_t brivel_proof_en_us_end[];

namespace brivel::proof::hyphen {

std::span<const uint8_t> en_us_dic() {
  return {brivel_proof_en_us_start, static_cast<size_t>(brivel_proof_en_us_end - brivel_proof_en_us_start)};
}

}  // namespace brivel::proof::hyphen
