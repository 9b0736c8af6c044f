#pragma once
// The standard text watermark of a header: a VML WordArt shape whose id
// begins with "PowerPlusWaterMarkObject", read into the model's watermark
// and written from it. The reader and the writer share both directions so
// that a watermark the user left alone is recognised when it is saved.

#include "doc/document/watermark.h"
#include "docx/xml/element.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::docx::vml {

/// The format of the kept markup (an opaque object) where a header held the
/// watermark: the writer writes the document's watermark in its place.
inline constexpr std::string_view WATERMARK_FORMAT = "docx-watermark";

/// The watermark a `w:pict` (or a run holding one) shows; nothing when it
/// holds no watermark shape with a text.
std::optional<doc::Watermark> watermark_of(const El& el);

/// A run (`w:r`) holding the watermark as a VML WordArt shape centred on
/// the margins, turned 315 degrees when diagonal, half transparent when
/// semi-transparent. `number` (from 1) makes the shape's ids: no two
/// shapes of one package may share them.
std::string watermark_run(const doc::Watermark& wm, uint32_t number = 1);

/// A copy of kept markup whose watermark shapes carry the ids of `number`,
/// as `watermark_run` gives them.
El numbered_watermark(El kept, uint32_t number);

}  // namespace brivel::docx::vml
