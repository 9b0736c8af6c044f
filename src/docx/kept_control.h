#pragma once
// The looks of a content control's markers, which a Word file holds only
// where they are given: the reader takes the start's from the run
// properties of the control's w:sdtPr, the end's from those of its
// w:sdtEndPr, and without them from the first run of the content and the
// text before the end. The writer writes them where a marker looks
// otherwise than that, and puts a file's own markup back while the marker
// still looks as that markup made it look when read (its print, taken
// then, is unchanged).

#include "doc/props/char_props.h"

#include <cstdint>

namespace brivel::docx {

/// A marker's look: its formatting without the insertion, deletion and link,
/// which come from where the marker stands.
doc::CharProps marker_look(doc::CharProps props);
/// A print of a look (`marker_look` taken first).
uint64_t look_print(const doc::CharProps& props);

}  // namespace brivel::docx
