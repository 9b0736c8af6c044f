#pragma once
// Shared by the format readers: their error values.

#include "image/image.h"

#include <string>

namespace brivel::image::detail {

inline std::unexpected<Error> unreadable(Format format, std::string_view what) {
  return std::unexpected(Error{Fault::Unreadable, std::string(format_name(format)) + ": " + std::string(what)});
}

inline std::unexpected<Error> too_large(uint64_t width, uint64_t height) {
  return std::unexpected(
      Error{Fault::TooLarge, "a picture of " + std::to_string(width) + " × " + std::to_string(height) +
                                 " pixels is beyond the limit"});
}

}  // namespace brivel::image::detail
