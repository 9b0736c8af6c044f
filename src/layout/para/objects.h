#pragma once
// What the object anchors of a paragraph become in its lines: drawable
// objects, note marks, equations, ruby, opaque text and markers each give
// one cluster (and, for some, a side record of the laid-out paragraph); EQ
// overstrike fields overprint their texts in one cluster, optionally inside
// an enclosing shape; and the list label is shaped apart from the text.

#include "layout/para/para_layout.h"

#include "doc/fwd.h"

#include <optional>
#include <string>
#include <string_view>

namespace brivel::doc::obj {
struct NoteRef;
}

namespace brivel::layout::para {

class Builder;

/// The run an object anchor stands in, as the handlers see it.
struct AnchorRun {
  /// Index of the object in the paragraph (the n-th anchor holds object n).
  uint64_t object = 0;
  /// The anchor's byte range.
  uint64_t start = 0;
  uint64_t end = 0;
  SharedChar format;
  uint16_t style = 0;
  /// The width left between the indents.
  float available = 0;
  /// The run's own character properties (before styles), for formats the
  /// object lays over them.
  const doc::CharProps* props = nullptr;
  /// The paragraph style, for resolving formats of the object's own.
  std::optional<std::string_view> para_style;
};

/// Appends the cluster(s) of one inline object to `b` and its side records
/// to `out`. `math_counter` is the running equation number of the paragraph.
void lay_out_object(Builder& b, ParaLayout& out, const doc::InlineObject& object, const AnchorRun& run,
                    uint32_t& math_counter);

/// The mark a note reference shows: its custom mark, else its number in
/// the note format.
std::string note_mark_text(const ParaEnv& env, const doc::obj::NoteRef& ref);

/// Lays an EQ overstrike instruction out as one cluster; false (nothing
/// appended) when the instruction is not an overstrike.
bool lay_out_overstrike(Builder& b, ParaLayout& out, std::string_view instruction, const AnchorRun& run);

/// The list label of the environment in the paragraph mark's format `mark`
/// (before the level's own character formatting); none without a label.
std::optional<Label> lay_out_label(Builder& b, const doc::CharProps& mark, std::optional<std::string_view> para_style,
                                   bool rtl, uint16_t base_style);

}  // namespace brivel::layout::para
