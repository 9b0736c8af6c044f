// Opening hostile bytes by content and by extension (the JSON document
// file among them), then writing the document as plain text and as the
// JSON document file, and laying it out (with the compiled-in fonts only).
#include "engine/io/io.h"
#include "layout/para/page_count.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::engine;
  static const bool no_system_fonts = setenv("BRIVEL_FONT_DIRS", "", 0) == 0;
  (void)no_system_fonts;
  const std::span<const uint8_t> bytes(data, size);
  for (const char* name : {"input", "input.txt", "input.json", "input.docx", "input.bin"}) {
    auto opened = io::open_bytes(name, bytes);
    if (!opened) continue;
    (void)io::save_bytes_opts("out.txt", *opened, std::nullopt);
    (void)io::save_bytes_opts("out.json", *opened, std::nullopt);
    if (brivel::layout::paginate(*opened).pages.empty()) std::abort();
  }
  return 0;
}
