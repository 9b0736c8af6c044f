#pragma once
// Reading our PDFs back with libqpdf, making small images, and calling
// the peer programs (which the tests skip when they are missing).

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivel::pdf::test {

/// The file parsed by libqpdf (a parse error throws, failing the test).
std::unique_ptr<QPDF> read_pdf(const std::string& bytes);
/// A stream's decoded data.
std::string stream_text(QPDFObjectHandle stream);
/// Page `index` (0-based).
QPDFObjectHandle page(QPDF& pdf, size_t index);
/// The decoded content of page `index`.
std::string page_content(QPDF& pdf, size_t index);

/// A w × h JPEG of one colour, grey (one channel) or colour.
std::vector<uint8_t> make_jpeg(int w, int h, bool grey, uint8_t r, uint8_t g, uint8_t b);
/// A w × h PNG with alpha: the left half (r, g, b, a), the right half opaque.
std::vector<uint8_t> make_png(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

/// Whether a program can be run (found on PATH).
bool have_program(const std::string& name);
/// Runs a shell command; its standard output and exit code.
struct RunResult {
  std::string out;
  int code = 0;
};
RunResult run(const std::string& command);
/// One image row of `pdfimages -list`.
struct ListedImage {
  std::string type, width, height, color, enc;
};
/// The image rows `pdfimages -list` prints for the file (its two heading
/// lines skipped).
std::vector<ListedImage> listed_images(const std::string& listing);
/// The folder in the build tree where the tests keep the PDFs they write.
std::string samples_dir();
/// Writes `bytes` to samples_dir()/name and returns the path.
std::string save_sample(const std::string& name, const std::string& bytes);

/// The colour of pixel (x, y) of page 1 rendered by pdftoppm at 72 dpi, or
/// nothing when it could not be rendered.
std::optional<std::vector<std::array<uint8_t, 3>>> render_probes(const std::string& path,
                                                                   const std::vector<std::pair<int, int>>& points);

}  // namespace brivel::pdf::test
