// Picture bytes as the painters and the wrap tracing read them: sniffed,
// the header read, decoded within small limits, a PNG's compressed rows
// taken as they are (the PDF writer's way), traced for their opaque
// area, and read as a bare device-independent bitmap with a source crop.
#include "image/dib.h"
#include "image/image.h"
#include "image/trace.h"

using namespace brivel::image;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)sniff(bytes);
  (void)read_info(bytes);
  (void)decode(bytes, Limits{4096, 16u << 20});
  (void)png_data(bytes, Limits{4096, 16u << 20});
  (void)trace_outline(bytes, {0.1f, 0, 0.2f, 0});
  if (const auto len = dib::info_len(bytes); len && *len <= size) {
    const auto header = bytes.first(*len);
    const auto bits = bytes.subspan(*len);
    (void)dib::decode_blit(header, bits, dib::Alpha::Keep, {1, 1, 64, 64}, {0, 0, 10, 10}, 1u << 20);
  }
  return 0;
}
