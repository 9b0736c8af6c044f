#include "layout/para/para_layout.h"

namespace brivel::layout::para {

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
