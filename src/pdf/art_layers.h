#pragma once
// WordArt text as paint layers: reflection, shadow bands, glow, fill and
// outline, painted first to last, each a fill or a stroke of one path with
// a solid colour or a linear gradient.

#include "doc/graphics/text_effects.h"
#include "doc/props/color.h"
#include "fonts/outline.h"
#include "geom/geom.h"

#include <optional>
#include <variant>
#include <vector>

namespace brivel::pdf {

struct ArtStop {
  float offset = 0;
  doc::Rgb color;
  float alpha = 1;
  friend bool operator==(const ArtStop&, const ArtStop&) = default;
};

struct ArtPaint {
  struct Solid {
    doc::Rgb color;
    float alpha = 1;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  struct Linear {
    std::vector<ArtStop> stops;
    geom::Point start;
    geom::Point end;
    friend bool operator==(const Linear&, const Linear&) = default;
  };
  std::variant<Solid, Linear> value;
  friend bool operator==(const ArtPaint&, const ArtPaint&) = default;
};

struct ArtLayer {
  fonts::Outline path;
  ArtPaint paint;
  /// Absent: fill the path; present: stroke it this wide.
  std::optional<float> stroke;
  friend bool operator==(const ArtLayer&, const ArtLayer&) = default;
};

/// The layers of WordArt text with outline `outline` (page points), effects
/// `effects`, text colour `color` and opacity `alpha`. An empty outline or
/// one with non-finite bounds gives none.
std::vector<ArtLayer> art_layers(const fonts::Outline& outline, const doc::TextEffects& effects, doc::Rgb color,
                                 float alpha);

}  // namespace brivel::pdf
