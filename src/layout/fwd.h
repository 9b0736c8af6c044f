#pragma once
// Forward declarations of the layout component's main types.

#include <memory>

namespace brivel::layout {

/// The wrap contour of a floating object (page layout).
struct Contour;

namespace math {
/// A laid-out equation (equation layout).
struct MathLayout;
}  // namespace math

namespace fields {
struct FieldCtx;
struct NoteNum;
}  // namespace fields

namespace para {
struct ParaLayout;
struct ParaEnv;
struct Grid;
struct Cluster;
struct Glyph;
struct StyleRun;
struct Line;
struct Label;
struct Exclusion;
struct HyphenMark;
class Builder;
}  // namespace para

}  // namespace brivel::layout
