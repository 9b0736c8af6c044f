// JPEG images kept as their bytes: only the header is read, to learn the
// size and whether the samples are grey or colour.

#include "pdf/objects.h"
#include "pdf/writer.h"

#include <fmt/format.h>
#include <turbojpeg.h>

#include <memory>

namespace brivel::pdf {

// The header supplies the size and colour space, and the same bytes then become the image stream
// unchanged. The samples are never decoded, so there is no loss from coding them again.
std::expected<ImageRef, PdfError> Writer::add_jpeg(std::span<const uint8_t> bytes) {
  const std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  if (!tj) return std::unexpected(PdfError::write("the JPEG reader could not start"));
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (bytes.empty() ||
      tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                          &subsampling, &colorspace) != 0)
    return std::unexpected(PdfError::write(fmt::format("a JPEG header could not be read ({})", tjGetErrorStr2(tj.get()))));
  // Both limits are inclusive: 30000 × 1 passes, 30001 × 1 does not. Past this check the casts to
  // unsigned below cannot wrap.
  if (width < 1 || height < 1 || width > 30000 || height > 30000)
    return std::unexpected(PdfError::write(fmt::format("a JPEG of {} × {} pixels is out of range", width, height)));
  const char* space = nullptr;
  switch (colorspace) {
    case TJCS_GRAY: space = "DeviceGray"; break;
    // YCbCr is only how the file stores colour. A PDF reader's DCT filter turns it back into RGB,
    // so both cases name the same space.
    case TJCS_RGB:
    case TJCS_YCbCr: space = "DeviceRGB"; break;
    default:
      return std::unexpected(PdfError::write("a JPEG in CMYK is not kept as it is"));
  }
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The data is already DCT-coded, hence no compression on top: `/Filter` names that one coding
  // alone.
  const uint32_t id = m_objects->add_stream(
      fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /{} /BitsPerComponent 8 "
                  "/Filter /DCTDecode",
                  width, height, space),
      data, Compression::None);
  return ImageRef{id, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

}  // namespace brivel::pdf
