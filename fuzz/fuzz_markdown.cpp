// The Markdown reader on hostile bytes: the flow of the text, the document
// built from it, and that document written as Markdown again.
#include "formats/markdown/markdown_reader.h"
#include "formats/markdown/markdown_writer.h"

#include "doc/document/document.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace markdown = brivel::formats::markdown;
  auto read = markdown::read(std::span<const uint8_t>(data, size));
  if (!read) return 0;
  // Every document the reader gives ends with a paragraph.
  if (read->body.size() == 0) std::abort();
  const std::string written = markdown::export_doc(*read);
  if (!written.ends_with('\n')) std::abort();
  (void)markdown::parse(written);
  return 0;
}
