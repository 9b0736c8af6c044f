// GIF through giflib: the first frame only, on its logical screen, with
// the frame's transparent colour (if any) left transparent.

#include "image/codec_util.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace brivel::image::detail {
namespace {

// The read cursor handed to giflib. pos starts at 0 and grows only by what read_from copied, so it
// stays at or below bytes.size() and the subtraction there cannot wrap.
struct Source {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

// giflib's input callback, which finds its Source through UserData. Near the end it copies only
// what is left and returns that smaller count, which is how giflib learns that the data ran out; a
// negative count is taken as 0.
int read_from(GifFileType* gif, GifByteType* out, int count) {
  auto* s = static_cast<Source*>(gif->UserData);
  const size_t n = std::min<size_t>(static_cast<size_t>(std::max(count, 0)), s->bytes.size() - s->pos);
  std::memcpy(out, s->bytes.data() + s->pos, n);
  s->pos += n;
  return static_cast<int>(n);
}

// Owns one open giflib decoder. giflib keeps the address of source, so the object must stay where
// it was built: a copy would read through the other object's cursor and close the same file twice.
struct Gif {
  Source source;
  GifFileType* file = nullptr;
  explicit Gif(std::span<const uint8_t> bytes) : source{bytes} {
    int error = 0;
    file = DGifOpen(&source, read_from, &error);
  }
  ~Gif() {
    int error = 0;
    if (file) DGifCloseFile(file, &error);
  }
  Gif(const Gif&) = delete;
  Gif& operator=(const Gif&) = delete;
};

}  // namespace

std::expected<Info, Error> gif_info(std::span<const uint8_t> bytes) {
  const Gif gif(bytes);
  if (!gif.file) return unreadable(Format::Gif, "the header could not be read");
  if (gif.file->SWidth < 1 || gif.file->SHeight < 1) return unreadable(Format::Gif, "the image is empty");
  // Any GIF may mark a colour transparent, so it counts as having alpha.
  return Info{Format::Gif, static_cast<uint32_t>(gif.file->SWidth), static_cast<uint32_t>(gif.file->SHeight), true,
              false};
}

std::expected<Image, Error> gif_decode(std::span<const uint8_t> bytes, const Limits& limits) {
  Gif gif(bytes);
  GifFileType* g = gif.file;
  if (!g) return unreadable(Format::Gif, "the header could not be read");
  const auto sw = static_cast<uint32_t>(std::max(g->SWidth, 0)), sh = static_cast<uint32_t>(std::max(g->SHeight, 0));
  if (sw < 1 || sh < 1) return unreadable(Format::Gif, "the image is empty");
  if (!fits(sw, sh, limits)) return too_large(sw, sh);
  // Pixel indexes are unsigned bytes, so -1 matches none of them and means that no colour is
  // transparent.
  int transparent = -1;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  while (DGifGetRecordType(g, &type) == GIF_OK) {
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g, &code, &ext) != GIF_OK) break;
      // ext[0] is the length of the sub-block and its data starts at ext + 1; ext is null when the
      // extension has no data. The graphics control block comes before the frame it describes, so
      // its value is kept until the image descriptor turns up.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks must be read up to the null that ends them, or the next
      // DGifGetRecordType would start in the middle of the extension.
      while (ext) {
        if (DGifGetExtensionNext(g, &ext) != GIF_OK) return unreadable(Format::Gif, "an extension is cut short");
      }
      continue;
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(g) != GIF_OK) break;
    const GifImageDesc& d = g->Image;
    // A frame's own colour table takes precedence over the one shared by the whole file.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (!map || d.Width < 1 || d.Height < 1 || d.Left < 0 || d.Top < 0)
      return unreadable(Format::Gif, "the first frame has no colours or no size");
    // The frame is checked apart from the screen, because its descriptor may claim a larger size
    // and its width sets the length of line.
    if (!fits(static_cast<uint64_t>(d.Width), static_cast<uint64_t>(d.Height), limits)) return too_large(d.Width, d.Height);
    // The canvas starts as all zeros, so whatever the frame does not cover or paint stays fully
    // transparent.
    Image out{sw, sh, std::vector<uint8_t>(size_t{sw} * sh * 4, 0), true};
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    const auto paint = [&](int row) {
      const int y = d.Top + row;
      if (y >= static_cast<int>(sh)) return;
      for (int x = 0; x < d.Width && d.Left + x < static_cast<int>(sw); ++x) {
        const int index = line[static_cast<size_t>(x)];
        if (index == transparent || index >= map->ColorCount) continue;
        uint8_t* p = out.rgba.data() + (size_t(y) * sw + size_t(d.Left + x)) * 4;
        const GifColorType& c = map->Colors[index];
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
      }
    };
    // Interlaced rows arrive in four passes. With a height of 10 the order is 0, 8, then 4, then
    // 2, 6, then 1, 3, 5, 7, 9.
    static constexpr int START[] = {0, 4, 2, 1}, STEP[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (d.Interlace ? 4 : 1); ++pass) {
      for (int row = d.Interlace ? START[pass] : 0; row < d.Height; row += d.Interlace ? STEP[pass] : 1) {
        // Rows below the screen are still read, since the compressed data is sequential; paint
        // then drops them.
        if (DGifGetLine(g, line.data(), d.Width) != GIF_OK) return unreadable(Format::Gif, "the first frame is cut short");
        paint(row);
      }
    }
    return out;
  }
  return unreadable(Format::Gif, "there is no frame");
}

}  // namespace brivel::image::detail
