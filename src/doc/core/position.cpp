/*
 * Takes paths apart, copies them with a new last index, and prints them.
 */
#include "doc/core/position.h"

namespace brivel::doc {

std::optional<Path::CellOf> Path::cell() const {
  if (indices.size() <= 3) return std::nullopt;
  size_t n = indices.size();
  // Dropping three indices leaves the table: 2/0/1/0 gives table 2, row 0, cell 1.
  Path table(std::vector<uint32_t>(indices.begin(), indices.end() - 3));
  return CellOf{std::move(table), indices[n - 3], indices[n - 2]};
}

Path Path::with_last(uint32_t i) const {
  Path p = *this;
  if (!p.indices.empty()) p.indices.back() = i;
  return p;
}

std::string Path::to_string() const {
  std::string out;
  for (size_t k = 0; k < indices.size(); ++k) {
    if (k) out += '/';
    out += std::to_string(indices[k]);
  }
  return out;
}

}  // namespace brivel::doc
