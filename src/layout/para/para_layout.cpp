#include "layout/para/para_layout.h"

#include <algorithm>

namespace brivel::layout::para {

ClusterExtent ParaLayout::extent(uint64_t index) const {
  const auto it = std::lower_bound(extents.begin(), extents.end(), index,
                                   [](const ClusterExtent& e, uint64_t i) { return e.cluster < i; });
  if (it != extents.end() && it->cluster == index) return *it;
  return ClusterExtent{.cluster = static_cast<uint32_t>(index)};
}

ParaLayout::ParaLayout() = default;
ParaLayout::ParaLayout(const ParaLayout&) = default;
ParaLayout::ParaLayout(ParaLayout&&) noexcept = default;
ParaLayout& ParaLayout::operator=(const ParaLayout&) = default;
ParaLayout& ParaLayout::operator=(ParaLayout&&) noexcept = default;
ParaLayout::~ParaLayout() = default;

ParaEnv::ParaEnv() = default;
ParaEnv::ParaEnv(const ParaEnv&) = default;
ParaEnv::ParaEnv(ParaEnv&&) noexcept = default;
ParaEnv& ParaEnv::operator=(const ParaEnv&) = default;
ParaEnv& ParaEnv::operator=(ParaEnv&&) noexcept = default;
ParaEnv::~ParaEnv() = default;

}  // namespace brivel::layout::para
