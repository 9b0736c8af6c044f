// The ZIP reader and OPC package on hostile bytes, then the package writer:
// a package we could open and write again must open to the same parts.
#include "docx/package/package.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::docx;
  const auto package = Package::open(std::span<const uint8_t>(data, size));
  if (!package) return 0;
  (void)ContentTypes::read(*package);
  std::vector<package::Entry> entries;
  for (const auto& [name, bytes] : package->parts) {
    (void)package->rels(name);
    entries.emplace_back(name, bytes);
  }
  const auto written = package::zip_entries(entries);
  if (!written) std::abort();  // every name we kept passed the rules the writer applies
  const auto again = Package::open(*written);
  if (!again || again->parts != package->parts) std::abort();
  return 0;
}
