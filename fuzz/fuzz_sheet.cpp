// The spreadsheet reader on hostile bytes: the sheet list, every sheet by
// position and by name, and the field names of each first row.
#include "formats/sheet/sheet.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sheet = brivel::formats::sheet;
  const std::span<const uint8_t> bytes(data, size);
  (void)sheet::detect(bytes);
  const auto names = sheet::sheet_names(bytes);
  if (!names) return 0;
  for (size_t i = 0; i < names->size() && i < 4; ++i) {
    const auto by_index = sheet::read_rows(bytes, sheet::SheetChoice::by_index(i));
    (void)sheet::read_rows(bytes, sheet::SheetChoice::by_name((*names)[i]));
    // A listed sheet lists the same names again.
    if (by_index && by_index->names != *names) std::abort();
    if (by_index && !by_index->rows.empty()) (void)sheet::field_names(by_index->rows[0]);
  }
  (void)sheet::read_rows(bytes, sheet::SheetChoice::by_index(names->size()));
  return 0;
}
