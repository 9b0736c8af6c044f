#pragma once
// Flavor: the four kinds of Word package, chosen by file extension; each
// fixes the content type of the main document part.

#include <cstdint>
#include <optional>
#include <string_view>

namespace brivel::docx {

class Flavor {
 public:
  enum Value : uint8_t { Document, MacroDocument, Template, MacroTemplate };

  constexpr Flavor(Value value) : m_value(value) {}  // NOLINT: Flavor::Document reads as a Flavor
  constexpr Value value() const { return m_value; }

  /// The flavor of an extension without the dot (ASCII case ignored):
  /// docx, docm, dotx, dotm; nothing for anything else.
  static std::optional<Flavor> from_ext(std::string_view ext);

  /// The content type of the main document part.
  std::string_view main_content_type() const;
  /// The value's name ("Document", "MacroDocument", "Template", "MacroTemplate").
  std::string_view name() const;
  /// Whether packages of this flavor may hold macros.
  constexpr bool has_macros() const { return m_value == MacroDocument || m_value == MacroTemplate; }

  friend constexpr bool operator==(Flavor a, Flavor b) { return a.m_value == b.m_value; }

 private:
  Value m_value;
};

}  // namespace brivel::docx
