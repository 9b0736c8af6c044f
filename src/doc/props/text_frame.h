#pragma once
// TextFrame: a paragraph placed in a frame of its own (a text frame other
// than a dropped capital), kept so that a save writes it back. Paragraphs
// next to one another with equal frames share one frame.
//
// Every member is optional; the names of the enumerated members are those
// of the file format, and a name outside each list is not written.

#include "json/fwd.h"

#include <optional>
#include <string>

namespace brivel::doc {

struct TextFrame {
  /// Width and height, points; unset sizes the frame to its content.
  std::optional<float> width;
  std::optional<float> height;
  /// How the height applies: "auto", "atLeast" or "exact".
  std::optional<std::string> height_rule;
  /// Distance kept from the text around, points.
  std::optional<float> h_space;
  std::optional<float> v_space;
  /// Text wrapping: "auto", "notBeside", "around", "tight", "through" or "none".
  std::optional<std::string> wrap;
  /// What the position is measured from: "text", "margin" or "page".
  std::optional<std::string> h_anchor;
  std::optional<std::string> v_anchor;
  /// Position from the anchor, points.
  std::optional<float> x;
  std::optional<float> y;
  /// Alignment to the anchor, in place of the position: "left", "center",
  /// "right", "inside", "outside"; "top", "center", "bottom", "inside",
  /// "outside", "inline".
  std::optional<std::string> x_align;
  std::optional<std::string> y_align;
  /// The anchor stays with its paragraph.
  std::optional<bool> anchor_lock;

  friend bool operator==(const TextFrame&, const TextFrame&) = default;
};

void append_debug(std::string& out, const TextFrame& frame);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TextFrame)
