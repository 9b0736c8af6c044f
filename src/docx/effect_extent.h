#pragma once
// The effect extents of a drawing frame ("wp:effectExtent"): the room the
// frame's effects take beyond its box and, for a turned frame, the room its
// rotation needs besides (the spin pad). The writer adds the pad and the
// reader takes it off through this one pair of functions, so that a frame
// read and written again gives the same numbers at every save.

#include <array>
#include <cstdint>

namespace brivel::docx {

/// The four extents (left, top, right, bottom) in EMU of a frame `width` ×
/// `height` points turned `rot` degrees whose own effects are `effects`
/// points: each effect (non-finite as 0, clamped to 0..1584) plus the spin
/// pad of the rotation (sides clamped to 0..4000), through `units::emu`.
/// A turn that narrows the box on an axis gives negative extents there.
std::array<int64_t, 4> effect_extent_emu(const std::array<float, 4>& effects, float rot, float width, float height);

/// The effects (whole EMU, 0..1584 points) of a frame whose file holds the
/// extents `emu`: those that `effect_extent_emu` writes back as `emu`
/// where any does, else the nearest it can write. Extents that hold less
/// than the pad give 0.
std::array<float, 4> effects_from_extent(const std::array<int64_t, 4>& emu, float rot, float width, float height);

}  // namespace brivel::docx
