// The whole DOCX reader on hostile package bytes: it must end in a document
// or an error, and a document it gives must save to the JSON document file,
// read back from it and lay out (with the compiled-in fonts only).
#include "doc/document/document.h"
#include "docx/read/reader.h"
#include "layout/para/page_count.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel;
  static const bool no_system_fonts = setenv("BRIVEL_FONT_DIRS", "", 0) == 0;
  (void)no_system_fonts;
  const auto doc = docx::read::read(std::span<const uint8_t>(data, size));
  if (!doc) return 0;
  const std::string saved = doc::write_document_file(*doc);
  if (!doc::read_document_file(saved)) std::abort();
  if (layout::paginate(*doc).pages.empty()) std::abort();
  return 0;
}
