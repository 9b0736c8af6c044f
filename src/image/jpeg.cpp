// JPEG through libturbojpeg.

#include "image/codec_util.h"

#include <turbojpeg.h>

#include <memory>

namespace brivel::image::detail {
namespace {

using Handle = std::unique_ptr<void, int (*)(tjhandle)>;

struct Header {
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
};

// Reads the size and colour space without decoding pixels. A null handle, empty input and a failed
// parse share one error, and a returned Header has both sides at least 1, which the callers' casts
// to unsigned rely on.
[[nodiscard]] std::expected<Header, Error> header(tjhandle tj, std::span<const uint8_t> bytes) {
  Header h;
  if (!tj || bytes.empty() ||
      tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &h.width, &h.height,
                          &h.subsampling, &h.colourspace) != 0)
    return unreadable(Format::Jpeg, "the header could not be read");
  if (h.width < 1 || h.height < 1) return unreadable(Format::Jpeg, "the image is empty");
  return h;
}

}  // namespace

std::expected<Info, Error> jpeg_info(std::span<const uint8_t> bytes) {
  const Handle tj(tjInitDecompress(), tjDestroy);
  const auto h = header(tj.get(), bytes);
  if (!h) return std::unexpected(h.error());
  // CMYK and YCCK files are the ones left out here; jpeg_decode has to convert those itself.
  const bool plain = h->colourspace == TJCS_GRAY || h->colourspace == TJCS_RGB || h->colourspace == TJCS_YCbCr;
  return Info{Format::Jpeg, static_cast<uint32_t>(h->width), static_cast<uint32_t>(h->height), false, plain};
}

std::expected<Image, Error> jpeg_decode(std::span<const uint8_t> bytes, const Limits& limits) {
  const Handle tj(tjInitDecompress(), tjDestroy);
  const auto h = header(tj.get(), bytes);
  if (!h) return std::unexpected(h.error());
  // This must come before the buffer below is allocated, since the header alone decides how large
  // it is.
  if (!fits(h->width, h->height, limits)) return too_large(h->width, h->height);
  const auto w = static_cast<uint32_t>(h->width), ht = static_cast<uint32_t>(h->height);
  Image out{w, ht, std::vector<uint8_t>(size_t{w} * ht * 4), false};
  const bool cmyk = h->colourspace == TJCS_CMYK || h->colourspace == TJCS_YCCK;
  // A pitch of 0 means tightly packed rows. Both pixel formats take 4 bytes a pixel, so the CMYK
  // samples fit the same buffer and are converted in place. Any non-zero result discards the
  // picture.
  if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), out.rgba.data(), h->width, 0,
                    h->height, cmyk ? TJPF_CMYK : TJPF_RGBA, 0) != 0)
    return unreadable(Format::Jpeg, tjGetErrorStr2(tj.get()));
  if (cmyk) {
    // CMYK JPEGs are stored inverted (as Adobe writes them): each byte is
    // already 255 − ink, so the colour is the product with the black byte.
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
      // The black byte sits where alpha will go, so it is read before 255 replaces it. Adding 127
      // rounds the division: a colour byte of 200 with k = 128 gives (25600 + 127) / 255 = 100.
      const uint32_t k = out.rgba[i + 3];
      for (size_t c = 0; c < 3; ++c) out.rgba[i + c] = static_cast<uint8_t>((out.rgba[i + c] * k + 127) / 255);
      out.rgba[i + 3] = 255;
    }
  }
  return out;
}

}  // namespace brivel::image::detail
