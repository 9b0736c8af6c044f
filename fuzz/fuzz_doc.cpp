// The Word 97-2003 reader on hostile bytes, as the command-line tool opens
// a .doc; a document it reads is written as a Word package.
#include "docbin/read.h"
#include "doc/document/document.h"
#include "docx/flavor.h"
#include "docx/write/write.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel;
  docbin::ReadReport report;
  auto document = docbin::read(std::span<const uint8_t>(data, size), &report);
  if (!document) return 0;
  (void)report.lines();
  (void)docx::write::write_as(*document, docx::Flavor::Document);
  return 0;
}
