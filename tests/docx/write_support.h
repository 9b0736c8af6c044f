#pragma once
// Helpers of the writer's tests: a package written and opened again.

#include "doc/document/document.h"
#include "docx/package/package.h"
#include "docx/write/write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx::test {

/// The parts of a written package, in storing order.
inline write::PartList parts_of(const doc::Document& doc, Flavor flavor = Flavor::Document,
                                write::WriteReport* report = nullptr) {
  auto parts = write::write_parts(doc, flavor, report);
  EXPECT_TRUE(parts.has_value());
  return parts ? std::move(*parts) : write::PartList{};
}

inline std::vector<std::string> names_of(const write::PartList& parts) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : parts) names.push_back(name);
  return names;
}

/// The text of one part; empty when absent.
inline std::string part_text(const write::PartList& parts, std::string_view name) {
  for (const auto& [n, bytes] : parts)
    if (n == name) return {bytes.begin(), bytes.end()};
  return {};
}

inline bool has_part(const write::PartList& parts, std::string_view name) {
  for (const auto& entry : parts)
    if (entry.first == name) return true;
  return false;
}

inline std::shared_ptr<const std::vector<uint8_t>> shared_bytes(std::string_view text) {
  return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
}

/// The declaration line every part starts with.
inline const std::string DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

}  // namespace brivel::docx::test
