// Chart and SmartArt data read back from hostile XML: the input is taken as
// a chart part and as a diagram data part. Data that comes back must be
// bounded as cleaned data is, and written again it must read back the same.
#include "docx/chart_spec/chart_spec.h"
#include "docx/smart_art/smart_art.h"
#include "docx/xml/parse.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel;
  const auto root = docx::xml::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!root) return 0;
  if (const auto chart = docx::chart_spec::spec_of(*root)) {
    if (doc::ChartSpec::sanitized(*chart) != *chart) std::abort();
    const auto again = docx::xml::parse(docx::chart_spec::chart_xml(*chart));
    if (!again || docx::chart_spec::spec_of(*again) != chart) std::abort();
  }
  if (const auto diagram = docx::smart_art::spec_of(*root)) {
    if (doc::SmartArtSpec::sanitized(*diagram) != *diagram || diagram->items.size() > 100) std::abort();
    const auto again = docx::xml::parse(docx::smart_art::data_xml(*diagram, "rId1"));
    if (!again || docx::smart_art::spec_of(*again) != diagram) std::abort();
  }
  return 0;
}
