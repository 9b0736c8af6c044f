// The RTF reader on hostile bytes: parse, build the document, write it as
// RTF and read that again, which must always succeed.
#include "doc/document/document.h"
#include "formats/model/to_doc.h"
#include "formats/rtf/rtf_reader.h"
#include "formats/rtf/rtf_writer.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace rtf = brivel::formats::rtf;
  rtf::ReadReport report;
  auto flow = rtf::parse(std::span<const uint8_t>(data, size), &report);
  if (!flow) return 0;
  (void)report.lines();
  const brivel::doc::Document document = brivel::formats::model::to_doc(*flow);
  const std::string written = rtf::export_doc(document);
  // What the writer makes is RTF the reader takes.
  if (!rtf::parse(written)) std::abort();
  return 0;
}
