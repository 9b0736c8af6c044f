#pragma once
// Paragraphs built by hand for the line-breaking, ordering and query tests:
// every character of a plain text becomes one cluster of a fixed width, so
// expected positions can be worked out on paper.

#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/style/resolved.h"
#include "fonts/font_db.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::layout::para::testing {

/// Widths of the hand-made clusters, points.
inline constexpr float LETTER = 10.0f;
inline constexpr float SPACE = 5.0f;

/// A style of ascent 8 and descent 2 (a 10 pt line).
inline StyleRun plain_style(float ascent = 8.0f, float descent = 2.0f) {
  static const fonts::FaceRef face = fonts::FaceRef::of(fonts::last_resort_face());
  static const SharedChar format = std::make_shared<const doc::ResolvedChar>();
  return StyleRun{face, format, 10.0f, ascent, descent, 0.0f, false, false};
}

/// A layout of `text` (ASCII, plus "R" for a right-to-left letter when
/// levels are given): letters are Text clusters of width LETTER, ' ' Space
/// clusters of width SPACE, '\t' tabs, '\n' line breaks, '\f' page breaks,
/// '~' zero-width Invisible clusters. A line may break after every space,
/// tab, break and after "-". Levels, when given, are one per character.
inline ParaLayout make_layout(std::string_view text, std::vector<uint8_t> levels = {}) {
  ParaLayout layout;
  layout.styles.edit().push_back(plain_style());
  for (size_t i = 0; i < text.size(); ++i) {
    Cluster c;
    layout.glyphs.set_range(c, i, i + 1);
    c.width = LETTER;
    switch (text[i]) {
      case ' ': c.kind = ClusterKind::Space; c.width = SPACE; c.brk = true; break;
      case '\t': c.kind = ClusterKind::Tab; c.width = 0; c.brk = true; break;
      case '\n': c.kind = ClusterKind::LineBreak; c.width = 0; c.brk = true; break;
      case '\f': c.kind = ClusterKind::PageBreak; c.width = 0; c.brk = true; break;
      case '~': c.kind = ClusterKind::Invisible; c.width = 0; break;
      case '-': c.brk = true; break;
      case '.':
      case ',': c.lone_punct = true; break;
      default: break;
    }
    layout.clusters.push_back(c);
  }
  layout.sides_mut().levels = std::move(levels);
  layout.text_len = text.size();
  return layout;
}

/// An environment of the given width over a default document.
struct Env {
  doc::Document doc;
  ParaEnv env;
  explicit Env(float width) {
    env.doc = &doc;
    env.width = width;
  }
};

/// The text of each line of a layout ("|" for a line without clusters).
inline std::vector<std::string> line_texts(const ParaLayout& layout, std::string_view text) {
  std::vector<std::string> out;
  for (const Line& line : layout.lines)
    out.emplace_back(line.cl_end > line.cl_start ? std::string(text.substr(line.start, line.end - line.start))
                                                 : std::string("|"));
  return out;
}

}  // namespace brivel::layout::para::testing
