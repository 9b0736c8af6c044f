#pragma once
// The first bytes that tell a file's kind, in one place: the opener picks a
// reader by them, and each reader checks the one it expects before it
// parses, so the two can never disagree about what a compound file or a
// ZIP package looks like.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace brivel::signatures {

/// A compound file (a binary Word document, or an encrypted Word package).
inline constexpr std::array<uint8_t, 8> COMPOUND_FILE = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
/// A ZIP archive that starts with a local file header, as every DOCX package does.
inline constexpr std::array<uint8_t, 4> ZIP_PACKAGE = {'P', 'K', 0x03, 0x04};
/// An RTF document.
inline constexpr std::array<uint8_t, 5> RTF = {'{', '\\', 'r', 't', 'f'};

/// Whether `bytes` begin with `signature`.
constexpr bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

constexpr bool is_compound_file(std::span<const uint8_t> bytes) { return starts_with(bytes, COMPOUND_FILE); }
constexpr bool is_zip_package(std::span<const uint8_t> bytes) { return starts_with(bytes, ZIP_PACKAGE); }
constexpr bool is_rtf(std::span<const uint8_t> bytes) { return starts_with(bytes, RTF); }

}  // namespace brivel::signatures
