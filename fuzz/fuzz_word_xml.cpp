// Word XML files (Flat OPC and Word 2003 XML) on hostile bytes, then the
// Flat OPC writer: whatever we read, we write as a file that unpacks to the
// parts the package writer made.
#include "doc/document/document.h"
#include "docx/flat/flat.h"
#include "docx/write/write.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::docx;
  const auto document = read_xml(std::span<const uint8_t>(data, size));
  if (!document) return 0;
  const auto text = flat::write(*document);
  if (!text) return 0;
  const auto parts = write::write_parts(*document, Flavor::Document);
  const auto again = flat::unpack(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
  if (!parts || !again) std::abort();
  for (const auto& [name, bytes] : *parts)
    if (name != "[Content_Types].xml" && !again->parts.contains(name)) std::abort();  // a part went missing
  if (again->parts.size() != parts->size()) std::abort();  // or one was smuggled in
  return 0;
}
