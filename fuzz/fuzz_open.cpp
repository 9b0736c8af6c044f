// Opening hostile bytes by content and by extension, then writing the
// document as plain text and as the JSON document file.
#include "engine/io/io.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::engine;
  const std::span<const uint8_t> bytes(data, size);
  for (const char* name : {"input", "input.txt", "input.json", "input.docx", "input.bin"}) {
    auto opened = io::open_bytes(name, bytes);
    if (!opened) continue;
    (void)io::save_bytes_opts("out.txt", *opened, std::nullopt);
    (void)io::save_bytes_opts("out.json", *opened, std::nullopt);
  }
  return 0;
}
