// Large and hostile inputs converted to PDF, as `convert` does them (read,
// layout, export): many big PNG pictures, one huge picture, pictures with
// alpha (decoded), one long paragraph and many footnotes. Each benchmark
// also runs its conversion once in a fresh child process and reports that
// process's peak resident size (peak_rss_mb), so the figure is the
// conversion's own and not the largest of the benchmarks before it.
// The inputs are made here (bench/hostile_files.py writes the same kinds as
// files for the command line and for other programs).

#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "pdf/export.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace brivel;

void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

void chunk(std::string& out, const char* type, const std::string& body) {
  put32(out, static_cast<uint32_t>(body.size()));
  const std::string typed = std::string(type, 4) + body;
  out += typed;
  put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A PNG of bands of colour over a gradient: each band's first row plain,
// the rest filtered Up; 8-bit RGB, or RGBA with a varying alpha.
std::string png(uint32_t side, bool alpha) {
  const uint32_t channels = alpha ? 4 : 3;
  const size_t stride = size_t{side} * channels + 1;
  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  std::string data;
  std::string row(stride, '\0'), up(stride, '\0');
  up[0] = 2;
  const auto feed = [&](const std::string& r, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(r.data()));
    z.avail_in = static_cast<uInt>(r.size());
    do {
      char buffer[1 << 16];
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      data.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  };
  for (uint32_t y = 0; y < side; ++y) {
    if (y % 512 == 0) {
      const uint32_t band = y / 512;
      row[0] = 0;
      for (uint32_t x = 0; x < side; ++x) {
        char* p = row.data() + 1 + size_t{x} * channels;
        p[0] = static_cast<char>(x * 255 / side);
        p[1] = static_cast<char>(band * 37);
        p[2] = static_cast<char>(band * 91);
        if (alpha) p[3] = static_cast<char>(x * 7 + band);
      }
      feed(row, Z_NO_FLUSH);
    } else {
      feed(up, Z_NO_FLUSH);
    }
  }
  feed(std::string(), Z_FINISH);
  deflateEnd(&z);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, side);
  put32(header, side);
  header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", data);
  chunk(out, "IEND", "");
  return out;
}

const std::string NS =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::vector<uint8_t> package(const std::string& body, const std::string& rels,
                             std::vector<std::pair<std::string, std::string>> parts) {
  parts.emplace_back("word/document.xml", "<w:document" + NS + "><w:body>" + body + "<w:sectPr/></w:body></w:document>");
  parts.emplace_back("word/_rels/document.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                         "</Relationships>");
  std::vector<docx::package::Entry> entries;
  for (auto& [name, bytes] : parts) entries.emplace_back(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return *docx::package::zip_entries(entries);
}

std::vector<uint8_t> pictures_package(int count, uint32_t side, bool alpha) {
  const std::string bytes = png(side, alpha);
  std::string body, rels;
  std::vector<std::pair<std::string, std::string>> media;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1);
    rels += "<Relationship Id=\"p" + n + "\" Type=\"" + REL + "image\" Target=\"media/p" + n + ".png\"/>";
    media.emplace_back("word/media/p" + n + ".png", bytes);
    body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2286000\" cy=\"2286000\"/><wp:docPr id=\"" + n +
            "\" name=\"P" + n + "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"p" + n + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2286000\" cy=\"2286000\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
            "</wp:inline></w:drawing></w:r></w:p>";
  }
  return package(body, rels, std::move(media));
}

std::vector<uint8_t> paragraph_package(size_t bytes) {
  const std::string unit = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  text.resize(bytes);
  return package("<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>", "", {});
}

std::vector<uint8_t> footnotes_package(int count) {
  std::string body, notes = "<w:footnotes" + NS + ">";
  for (int i = 1; i <= count; ++i) {
    if (i % 10 == 1) body += "<w:p>";
    body += "<w:r><w:t xml:space=\"preserve\">Note here. </w:t></w:r><w:r><w:footnoteReference w:id=\"" +
            std::to_string(i) + "\"/></w:r>";
    if (i % 10 == 0 || i == count) body += "</w:p>";
    notes += "<w:footnote w:id=\"" + std::to_string(i) +
             "\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> Footnote text.</w:t></w:r></w:p>"
             "</w:footnote>";
  }
  notes += "</w:footnotes>";
  return package(body, "<Relationship Id=\"f\" Type=\"" + REL + "footnotes\" Target=\"footnotes.xml\"/>",
                 {{"word/footnotes.xml", notes}});
}

// Reads, lays out and exports; the PDF's size, or nothing.
std::optional<size_t> convert(const std::vector<uint8_t>& docx) {
  auto doc = docx::read::read(docx);
  if (!doc) return std::nullopt;
  auto pdf = pdf::export_document(*doc, pdf::PdfOptions{}, [] { return int64_t{0}; });
  if (!pdf) return std::nullopt;
  return pdf->bytes.size();
}

// The peak resident size in MiB of one conversion in a child process.
double child_peak_mb(const std::vector<uint8_t>& docx) {
  const pid_t pid = fork();
  if (pid == 0) _exit(convert(docx) ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, const std::vector<uint8_t>& docx, int64_t items) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  size_t bytes = 0;
  for (auto _ : state) {
    const auto size = convert(docx);
    if (!size) {
      state.SkipWithError("the document does not convert");
      return;
    }
    bytes = *size;
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["docx_mb"] = static_cast<double>(docx.size()) / 1048576.0;
  state.counters["pdf_mb"] = static_cast<double>(bytes) / 1048576.0;
  state.counters["peak_rss_mb"] = child_peak_mb(docx);
}

// Args: picture count, side in pixels. Items: pictures.
void BM_ConvertPngPictures(benchmark::State& state) {
  run(state, pictures_package(int(state.range(0)), uint32_t(state.range(1)), false), state.range(0));
}
BENCHMARK(BM_ConvertPngPictures)->Args({40, 6000})->Args({1, 11585})->Unit(benchmark::kMillisecond)->Iterations(1);

// Pictures with alpha are decoded and compressed again with a soft mask.
void BM_ConvertPngAlphaPictures(benchmark::State& state) {
  run(state, pictures_package(int(state.range(0)), uint32_t(state.range(1)), true), state.range(0));
}
BENCHMARK(BM_ConvertPngAlphaPictures)->Args({4, 3000})->Args({16, 3000})->Unit(benchmark::kMillisecond)->Iterations(1);

// Arg: the paragraph's bytes. Items: bytes.
void BM_ConvertLongParagraph(benchmark::State& state) {
  run(state, paragraph_package(size_t(state.range(0))), state.range(0));
}
// Three sizes, so that time or memory growing faster than the paragraph
// shows (a step that reads the whole text once per page did).
BENCHMARK(BM_ConvertLongParagraph)->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

// Arg: footnotes. Items: footnotes.
void BM_ConvertFootnotes(benchmark::State& state) { run(state, footnotes_package(int(state.range(0))), state.range(0)); }
BENCHMARK(BM_ConvertFootnotes)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
