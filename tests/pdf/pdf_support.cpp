/*
 * Helpers for the PDF tests: they open exported bytes with libqpdf, encode small JPEG and PNG
 * images in memory, and run command-line programs through the shell. run() carries the external
 * calls, and both have_program() and render_probes() judge success by its exit code. Files for
 * those programs go through save_sample(), whose returned path can be handed to a command or to
 * render_probes().
 */
#include "pdf_support.h"

#include <png.h>
#include <turbojpeg.h>

#include <qpdf/Buffer.hh>

#include <array>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace brivel::pdf::test {

// QPDF reads objects from the given memory when they are needed and keeps no copy, so `bytes` must
// outlive the returned object.
std::unique_ptr<QPDF> read_pdf(const std::string& bytes) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processMemoryFile("test.pdf", bytes.data(), bytes.size());
  return pdf;
}

std::string stream_text(QPDFObjectHandle stream) {
  // The generalized level undoes general filters such as Flate but not JPEG; asking for a stream
  // it cannot decode throws.
  const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

QPDFObjectHandle page(QPDF& pdf, size_t index) {
  std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  return pages.at(index);
}

std::string page_content(QPDF& pdf, size_t index) {
  std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  // Takes /Contents as a single stream; an array of streams is not joined. An index past the last
  // page throws.
  return stream_text(pages.at(index).getKey("/Contents"));
}

std::vector<uint8_t> make_jpeg(int w, int h, bool grey, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
  }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The input is RGB even for grey; the subsampling choice alone makes the file one channel. With
  // `out` null, the library allocates the buffer, which is why it is copied and then released with
  // tjFree.
  tjCompress2(tj, pixels.data(), w, 0, h, TJPF_RGB, &out, &size, grey ? TJSAMP_GRAY : TJSAMP_444, 95, 0);
  std::vector<uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

std::vector<uint8_t> make_png(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = r;
      p[1] = g;
      p[2] = b;
      // The half is rounded down: at width 5, columns 0 and 1 get `a` and the other three are
      // opaque; at width 1 nothing is transparent.
      p[3] = x < w / 2 ? a : 255;
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Without a buffer this call only works out the size needed; the second call writes the file and
  // sets `size` to the bytes used.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> bytes(size);
  png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
  bytes.resize(size);
  return bytes;
}

bool have_program(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1").code == 0; }

// Only standard output is captured, so a command that wants its errors read adds 2>&1. The pipe is
// read to its end before pclose, as a program with much output would otherwise be cut off. The
// code is −1 when the shell could not be started or was ended by a signal.
RunResult run(const std::string& command) {
  RunResult result;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {"", -1};
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) result.out.append(buf.data(), n);
  const int status = pclose(p);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<ListedImage> listed_images(const std::string& listing) {
  // Columns: page num type width height color comp bpc enc …
  std::vector<ListedImage> rows;
  std::istringstream lines(listing);
  std::string row;
  std::getline(lines, row);
  std::getline(lines, row);
  while (std::getline(lines, row)) {
    std::istringstream f(row);
    std::string page, num, comp, bpc;
    ListedImage image;
    // Fields are split at white space, and the unused ones are read only to reach those after
    // them. "1 0 image 40 30 rgb 3 8 jpeg" gives type image, width 40, height 30, color rgb and
    // enc jpeg.
    f >> page >> num >> image.type >> image.width >> image.height >> image.color >> comp >> bpc >> image.enc;
    rows.push_back(std::move(image));
  }
  return rows;
}

std::string samples_dir() {
  std::filesystem::create_directories(BRIVEL_PDF_SAMPLES);
  return BRIVEL_PDF_SAMPLES;
}

std::string save_sample(const std::string& name, const std::string& bytes) {
  // The peer tests run as separate processes at once and each writes the
  // same sample: write aside and rename, so a reader never sees half a file.
  const std::string path = samples_dir() + "/" + name;
  const std::string aside = path + ".tmp." + std::to_string(getpid());
  // The temporary stream closes at the end of this statement, so the data is handed over before
  // the rename.
  std::ofstream(aside, std::ios::binary) << bytes;
  // Both names are in one folder, so the rename replaces an older sample in one step.
  std::filesystem::rename(aside, path);
  return path;
}

std::optional<std::vector<std::array<uint8_t, 3>>> render_probes(const std::string& path,
                                                                   const std::vector<std::pair<int, int>>& points) {
  const std::string stem = path + ".probe";
  // With -singlefile the output is named stem.ppm, without a page number; at 72 dpi one pixel is
  // one point.
  if (run("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + stem + "' 2>/dev/null").code != 0)
    return std::nullopt;
  std::ifstream in(stem + ".ppm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one white-space byte separates the header from the samples. Skipping more could
  // swallow samples whose values look like white space.
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0) return std::nullopt;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  std::vector<std::array<uint8_t, 3>> out;
  for (const auto& [x, y] : points) {
    // One point outside the page gives up the whole result, so a returned list matches `points`
    // one to one.
    if (x < 0 || y < 0 || x >= w || y >= h) return std::nullopt;
    // Rows run from the top, three bytes a pixel: for w = 612, point (10, 2) starts at (2 · 612 +
    // 10) · 3 = 3702.
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    out.push_back({px[i], px[i + 1], px[i + 2]});
  }
  return out;
}

}  // namespace brivel::pdf::test
