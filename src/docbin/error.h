#pragma once
// DocbinError: why a Word 97-2003 file could not be read. Each kind has its
// own wording; all but the encrypted kind carry a detail text.

#include <cstdint>
#include <string>

namespace brivel::docbin {

struct DocbinError {
  enum class Kind : uint8_t { NotCompoundFile, NotWord97, Encrypted, LimitExceeded, Malformed };

  Kind kind = Kind::Malformed;
  std::string detail;

  static DocbinError not_compound_file(std::string detail) { return {Kind::NotCompoundFile, std::move(detail)}; }
  static DocbinError not_word97(std::string detail) { return {Kind::NotWord97, std::move(detail)}; }
  static DocbinError encrypted() { return {Kind::Encrypted, {}}; }
  static DocbinError limit(std::string detail) { return {Kind::LimitExceeded, std::move(detail)}; }
  static DocbinError malformed(std::string detail) { return {Kind::Malformed, std::move(detail)}; }

  /// The message shown to the user ("malformed document: empty Clx").
  std::string to_string() const;

  friend bool operator==(const DocbinError&, const DocbinError&) = default;
};

}  // namespace brivel::docbin
