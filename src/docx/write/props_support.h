#pragma once
// Shared pieces of the property writers: number text and attribute lists
// that own their values. Private to the writer.

#include "docx/xml/writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct Rgb;
}

namespace brivel::docx::write::props::detail {

/// `value` rounded half away from zero and saturated to a signed 64-bit
/// integer, in decimal; "0" when it is not finite.
std::string int_text(double value);
/// `value` clamped to lo..hi, times `factor`, as `int_text`; "0" when the
/// value is not finite (an infinity is not taken as the bound).
std::string scaled(double value, double lo, double hi, double factor);

/// Attributes whose values are made as the element is built; the names are
/// string literals.
class Attrs {
 public:
  void add(std::string_view name, std::string value) { m_list.emplace_back(name, std::move(value)); }
  bool empty() const { return m_list.empty(); }
  /// The list in the form the XML writer takes; valid while this lives.
  std::vector<xml::AttrPair> view() const;

 private:
  std::vector<std::pair<std::string_view, std::string>> m_list;
};

/// `w:shd` as a plain fill: pattern "clear", colour "auto", the fill colour.
void shd(W& w, const doc::Rgb& fill);

}  // namespace brivel::docx::write::props::detail
