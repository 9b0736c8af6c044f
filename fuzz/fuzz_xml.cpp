// The XML parser on hostile bytes, then the tree's queries and its writer.
#include "docx/xml/parse.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::docx;
  const auto root = xml::parse(std::span<const uint8_t>(data, size));
  if (!root) return 0;
  (void)root->find("w:t");
  (void)root->child_val("w:sz");
  (void)root->deep_text();
  const std::string written = root->to_xml();
  // What we write reads again (names may hold characters XML forbids, so
  // only the reading is exercised, not its success).
  (void)xml::parse(written);
  return 0;
}
