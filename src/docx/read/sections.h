#pragma once
// Section properties: one `w:sectPr` read into the model's page setup,
// with the header and footer references it makes, which `Reader::read_section`
// resolves to story parts.

#include "doc/section/section_props.h"
#include "docx/xml/element.h"

#include <string>
#include <utility>
#include <vector>

namespace brivel::docx::read {

/// One header or footer reference of a `w:sectPr`.
struct HfRef {
  /// The `w:type` text, "default" when absent.
  std::string kind;
  /// The `r:id` text.
  std::string rid;
  bool footer = false;

  friend bool operator==(const HfRef&, const HfRef&) = default;
};

namespace props {

/// A `w:sectPr`: the page setup it gives and its header and footer
/// references in document order. Never fails; unreadable values keep the
/// defaults of a new section.
std::pair<doc::SectionProps, std::vector<HfRef>> sectpr(const El& el);

}  // namespace props

}  // namespace brivel::docx::read
