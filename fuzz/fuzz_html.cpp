// The HTML reader on hostile bytes: the charset decision, the flow of the
// page and the document built from it.
#include "formats/html/entities.h"
#include "formats/html/html_reader.h"
#include "formats/model/to_doc.h"

#include "doc/document/document.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace html = brivel::formats::html;
  const std::string text = html::decode(std::span<const uint8_t>(data, size));
  const brivel::formats::model::Flow flow = html::parse(text);
  brivel::doc::Document document = brivel::formats::model::to_doc(flow);
  // Every document the reader gives ends with a paragraph.
  if (document.body.size() == 0) std::abort();
  (void)html::unescape(text.substr(0, 4096));
  return 0;
}
