// Chart parts drawn from hostile XML: the input is a chart part, drawn at
// a fixed size with the default theme. Every item it gives must be bounded
// by the reader's limits (256 series, 100,000 points, 16 pieces an arc).
#include "doc/document/settings.h"
#include "docx/read/chart/chart.h"
#include "docx/xml/parse.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto root = brivel::docx::xml::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!root) return 0;
  static const auto theme = brivel::doc::default_theme_colors();
  const auto items = brivel::docx::read::chart::chart_items(*root, theme, 400, 300);
  // Chart area, title, legend, gridlines, bars and labels of 100,000 points.
  if (items.size() > 1'000'000) std::abort();
  return 0;
}
