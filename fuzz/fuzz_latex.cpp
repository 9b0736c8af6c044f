// The LaTeX reader on any bytes: the document it makes, and that document
// written as LaTeX and read again.
#include "doc/document/document.h"
#include "formats/latex/latex_reader.h"
#include "formats/latex/latex_writer.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace latex = brivel::formats::latex;
  const brivel::doc::Document document = latex::import(std::span<const uint8_t>(data, size));
  if (document.body.empty()) std::abort();
  const std::string written = latex::export_doc(document);
  const brivel::doc::Document again =
      latex::import(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
  if (again.body.empty()) std::abort();
  return 0;
}
