/*
 * Turns an RGBA pixel buffer, or a PNG description, into the bytes of an encoded image file held
 * in memory. PNG, JPEG, WebP, TIFF and GIF go through their libraries, while the BMP and the PNG
 * with a claimed size are laid out by hand. Libraries that write through callbacks are handed a
 * pointer to a local buffer, which the small functions in the unnamed namespaces append to or seek
 * in. The encoder has to be finished or closed before that buffer is complete, so the order of
 * calls at the end of a function matters.
 */
#include "support/picture_bytes.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <stdexcept>

namespace brivel::test {

Pixels Pixels::filled(uint32_t width, uint32_t height, uint32_t rgba) {
  // Widening to size_t before multiplying keeps the byte count from wrapping at 32 bits.
  Pixels p{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) p.set(x, y, rgba);
  return p;
}

// Splits the colour from the top byte down, so 0x11223344 is stored as 11 22 33 44 whatever the
// machine's byte order. The offset counts whole rows first: with width 4, pixel (1, 2) starts at
// byte (2 * 4 + 1) * 4 = 36. The caller must keep x and y inside the image.
void Pixels::set(uint32_t x, uint32_t y, uint32_t c) {
  uint8_t* o = rgba.data() + (size_t{y} * width + x) * 4;
  o[0] = uint8_t(c >> 24), o[1] = uint8_t(c >> 16), o[2] = uint8_t(c >> 8), o[3] = uint8_t(c);
}

std::vector<uint8_t> png_bytes(const Pixels& p, bool alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = p.width;
  image.height = p.height;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> src;
  if (!alpha) {
    // Keeps three bytes of every four, since the RGB format expects pixels packed without a gap.
    for (size_t i = 0; i < p.rgba.size(); i += 4) src.insert(src.end(), p.rgba.begin() + i, p.rgba.begin() + i + 3);
  }
  const void* data = alpha ? static_cast<const void*>(p.rgba.data()) : src.data();
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call does the writing. A
  // row stride of 0 means tightly packed rows.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, data, 0, nullptr)) throw std::runtime_error("png");
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, data, 0, nullptr)) throw std::runtime_error("png");
  out.resize(size);
  return out;
}

namespace {

// libpng's write callback: the io pointer is the vector given to png_set_write_fn, and output
// arrives in pieces that must be appended in order.
void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

}  // namespace

std::vector<uint8_t> png_spec_bytes(const PngSpec& spec) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int channels = spec.colour_type == 2 ? 3 : spec.colour_type == 6 ? 4 : spec.colour_type == 4 ? 2 : 1;
  // Bits are rounded up to whole bytes per row: 5 palette pixels of depth 2 take (10 + 7) / 8 = 2
  // bytes.
  const size_t stride = (size_t{spec.width} * channels * spec.depth + 7) / 8;
  if (spec.rows.size() != stride * spec.height) throw std::runtime_error("png rows");
  // No error handler was given, so libpng reports an error by jumping back here with a non-zero
  // result, which is turned into an exception once its structures are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png");
  }
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_compression_buffer_size(png, spec.idat_size);
  if (spec.all_filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colour_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  std::vector<png_color> palette;
  // Takes whole triples only; 7 bytes give two entries and the last byte is ignored.
  for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
    palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_color_16 trns_colour{};
  if (!spec.trns.empty()) {
    // In a palette image tRNS is a list of alphas, one per entry from index 0. For grey and RGB it
    // is a single colour to be treated as transparent.
    if (spec.colour_type == 3) {
      png_set_tRNS(png, info, spec.trns.data(), int(spec.trns.size()), nullptr);
    } else {
      // Grey and red both take the first sample, so the same code serves either colour type;
      // libpng reads the member that fits.
      trns_colour.gray = trns_colour.red = spec.trns[0];
      if (spec.trns.size() >= 3) trns_colour.green = spec.trns[1], trns_colour.blue = spec.trns[2];
      png_set_tRNS(png, info, nullptr, 0, &trns_colour);
    }
  }
  if (spec.gamma) png_set_gAMA(png, info, *spec.gamma);
  // Writes the header chunks, so palette, transparency and gamma must be set before it.
  png_write_info(png, info);
  std::vector<png_bytep> rows(spec.height);
  for (uint32_t y = 0; y < spec.height; ++y)
    rows[y] = const_cast<png_bytep>(spec.rows.data() + stride * y);
  // Takes the full image rows even when interlaced; libpng picks out the pixels of each Adam7 pass
  // itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> jpeg_bytes(const Pixels& p) {
  tjhandle tj = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The null buffer makes TurboJPEG allocate the output, which is why tjFree releases it. A pitch
  // of 0 means packed rows, and 4:4:4 keeps chroma at full resolution so colour edges are not
  // blurred by subsampling.
  if (tjCompress2(tj, p.rgba.data(), int(p.width), 0, int(p.height), TJPF_RGBA, &buffer, &size, TJSAMP_444, 90, 0) != 0)
    throw std::runtime_error("jpeg");
  std::vector<uint8_t> out(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(tj);
  return out;
}

std::vector<uint8_t> jpeg_grey_bytes(uint32_t width, uint32_t height, const std::vector<uint8_t>& grey) {
  tjhandle tj = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, grey.data(), int(width), 0, int(height), TJPF_GRAY, &buffer, &size, TJSAMP_GRAY, 100, 0) != 0)
    throw std::runtime_error("jpeg");
  std::vector<uint8_t> out(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(tj);
  return out;
}

std::vector<uint8_t> webp_bytes(const Pixels& p) {
  uint8_t* buffer = nullptr;
  // The default lossless settings may alter the colour beneath fully transparent pixels; visible
  // pixels survive exactly.
  const size_t size = WebPEncodeLosslessRGBA(p.rgba.data(), int(p.width), int(p.height), int(p.width * 4), &buffer);
  if (size == 0) throw std::runtime_error("webp");
  std::vector<uint8_t> out(buffer, buffer + size);
  WebPFree(buffer);
  return out;
}

namespace {

// An in-memory file for libtiff, which seeks back to fill in offsets and so cannot be served by
// appending alone.
struct Sink {
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;
};

tsize_t t_read(thandle_t h, tdata_t out, tsize_t n) {
  auto* s = static_cast<Sink*>(h);
  // Clamps the read to what is left: asking for 8 bytes at position 6 of 10 gives 4, and at or
  // past the end gives 0.
  const size_t k = std::min<size_t>(size_t(n), s->bytes.size() - std::min<size_t>(s->pos, s->bytes.size()));
  std::memcpy(out, s->bytes.data() + s->pos, k);
  s->pos += k;
  return tsize_t(k);
}
tsize_t t_write(thandle_t h, tdata_t in, tsize_t n) {
  auto* s = static_cast<Sink*>(h);
  // Grows only when the write passes the end, so rewriting earlier bytes keeps what follows. A gap
  // left by seeking beyond the end is filled with zeros.
  if (s->bytes.size() < s->pos + size_t(n)) s->bytes.resize(s->pos + size_t(n));
  std::memcpy(s->bytes.data() + s->pos, in, size_t(n));
  s->pos += size_t(n);
  return n;
}
toff_t t_seek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Sink*>(h);
  s->pos = (whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->bytes.size() : 0) + off;
  return s->pos;
}
int t_close(thandle_t) { return 0; }
toff_t t_size(thandle_t h) { return static_cast<Sink*>(h)->bytes.size(); }
// Returning 0 says the data cannot be memory-mapped, which leaves libtiff to use the read and seek
// callbacks.
int t_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void t_unmap(thandle_t, tdata_t, toff_t) {}

int g_write(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

}  // namespace

std::vector<uint8_t> tiff_bytes(const Pixels& p, bool alpha) {
  Sink sink;
  TIFF* t = TIFFClientOpen("mem", "w", &sink, t_read, t_write, t_seek, t_close, t_size, t_map, t_unmap);
  const uint16_t channels = alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The whole image goes in one strip.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
  if (alpha) {
    // Declares the fourth sample as straight alpha, so readers do not take the colours as
    // premultiplied.
    const uint16_t kinds[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
  }
  std::vector<uint8_t> row(size_t{p.width} * channels);
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x)
      for (uint16_t c = 0; c < channels; ++c) row[x * channels + c] = p.rgba[(size_t{y} * p.width + x) * 4 + c];
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing flushes the strip and writes the directory, so the bytes are taken only afterwards.
  TIFFClose(t);
  return sink.bytes;
}

std::vector<uint8_t> gif_bytes(const Pixels& p) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, g_write, &error);
  std::map<uint32_t, int> colours;
  std::vector<GifColorType> table(256, GifColorType{0, 0, 0});
  std::vector<GifPixelType> indices(size_t{p.width} * p.height);
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint8_t* c = p.rgba.data() + i * 4;
    if (c[3] < 128) {
      // Index 255 is reserved for transparency, so the picture may hold at most 255 distinct
      // opaque colours.
      indices[i] = 255;
      continue;
    }
    const uint32_t key = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    // Colours are numbered in order of first appearance: the first gets 0, the next new one 1, and
    // a repeat finds its old number. Alpha is not in the key, so the same RGB at alpha 128 and 255
    // shares an entry.
    auto [it, added] = colours.emplace(key, int(colours.size()));
    if (added) table[size_t(it->second)] = GifColorType{c[0], c[1], c[2]};
    indices[i] = GifPixelType(it->second);
  }
  ColorMapObject* map = GifMakeMapObject(256, table.data());
  // Selects GIF89a, which the transparency extension needs; it must come before the screen
  // description, which writes the signature.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, int(p.width), int(p.height), 8, 0, map);
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = 255;
  GifByteType ext[4];
  const size_t len = EGifGCBToExtension(&gcb, ext);
  // A graphics control block applies to the image after it, so it goes out ahead of the image
  // description.
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext);
  EGifPutImageDesc(gif, 0, 0, int(p.width), int(p.height), false, nullptr);
  for (uint32_t y = 0; y < p.height; ++y) EGifPutLine(gif, indices.data() + size_t{y} * p.width, int(p.width));
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::vector<uint8_t> bmp_bytes(const Pixels& p, int bits) {
  // BMP rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, giving (9 + 3)
  // / 4 * 4 = 12. The padding and the header fields not set below stay zero, including the
  // compression field, where 0 means uncompressed.
  const uint32_t stride = (p.width * uint32_t(bits) / 8 + 3) / 4 * 4;
  const uint32_t offset = 14 + 40;
  std::vector<uint8_t> out(offset + size_t{stride} * p.height, 0);
  // Writes the low n bytes of v, lowest first, as BMP fields are little-endian.
  const auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put(2, uint32_t(out.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, p.width, 4);
  put(22, p.height, 4);
  put(26, 1, 2);
  put(28, uint32_t(bits), 2);
  for (uint32_t y = 0; y < p.height; ++y) {
    // A positive height means bottom-up storage, so the top row of the picture lands last in the
    // file.
    uint8_t* row = out.data() + offset + size_t{p.height - 1 - y} * stride;
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t* c = p.rgba.data() + (size_t{y} * p.width + x) * 4;
      uint8_t* o = row + x * uint32_t(bits) / 8;
      o[0] = c[2], o[1] = c[1], o[2] = c[0];
      if (bits == 32) o[3] = c[3];
    }
  }
  return out;
}

std::vector<uint8_t> claimed_png(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends one chunk: big-endian data length, type, data and CRC. The CRC covers type and data
  // but not the length.
  const auto chunk = [&](const char* type, std::vector<uint8_t> data) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(data.size() >> s));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  // Bit depth 8 and colour type 2 (RGB), then the standard compression and filter methods and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  std::vector<uint8_t> zeros(64, 0), packed(128);
  uLongf size = packed.size();
  // Goes in as the capacity and comes back as the compressed length. The 64 zero bytes are the
  // same whatever size the header claims, so even a huge claim costs little memory here.
  compress(packed.data(), &size, zeros.data(), zeros.size());
  packed.resize(size);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

}  // namespace brivel::test
