// The ODT reader on hostile bytes: the package as a flow, the document it
// makes, that document written as ODT, and the written package read again,
// which must succeed.
#include "doc/document/document.h"
#include "formats/model/to_doc.h"
#include "formats/odt/odt.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace odt = brivel::formats::odt;
  odt::ReadReport report;
  const auto flow = odt::parse(std::span<const uint8_t>(data, size), &report);
  if (!flow) return 0;
  (void)report.lines();
  const brivel::doc::Document document = brivel::formats::model::to_doc(*flow);
  const auto written = odt::export_doc(document);
  if (!written) std::abort();
  if (!odt::parse(*written)) std::abort();
  return 0;
}
