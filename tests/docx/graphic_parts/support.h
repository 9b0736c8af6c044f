#pragma once
// Helpers of the chart and SmartArt part tests: the namespace texts written
// out in full (so that a wrong constant in the code shows), and parsing.

#include "docx/xml/element.h"
#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#define GP_DECL "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
#define GP_DGM "http://schemas.openxmlformats.org/drawingml/2006/diagram"
#define GP_A "http://schemas.openxmlformats.org/drawingml/2006/main"
#define GP_R "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define GP_C "http://schemas.openxmlformats.org/drawingml/2006/chart"
#define GP_DSP "http://schemas.microsoft.com/office/drawing/2008/diagram"
#define GP_URN "urn:microsoft.com/office/officeart/2005/8/"

namespace brivel::docx::test {

/// The root of an XML text; an empty element (and a failed expectation)
/// when it does not parse.
inline El parsed(std::string_view text) {
  auto root = xml::parse(text);
  EXPECT_TRUE(root) << text.substr(0, 200);
  return root ? std::move(*root) : El{};
}

/// `text` with the first `from` replaced by `to`; a failed expectation when
/// `from` is not there.
inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

/// How often `needle` occurs in `text`.
inline size_t count_of(std::string_view text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace brivel::docx::test
