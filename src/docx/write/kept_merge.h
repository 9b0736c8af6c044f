#pragma once
// Kept drawing markup of a picture meets the model: the markup carries what
// the model does not hold (links, colour changes, line ends, extensions)
// and is written back, but every part the model has changed since the file
// was read (docx/kept_picture.h) is taken from the drawing the model writes
// for the picture, the same markup a picture without kept markup gets.

#include "docx/kept_picture.h"

namespace brivel::docx {
class El;
}

namespace brivel::docx::write {

/// Rewrites, in `kept` (a picture's kept `w:drawing`), each part marked in
/// `changed` as `model` (the `w:drawing` written from the model for the same
/// picture) has it; everything else in `kept` stays. Placement swaps the
/// frame for the model's (inline or anchored, with its positions and wrap)
/// while keeping the kept frame's size, name, locks, graphic and
/// extensions; the description and title go to both non-visual property
/// elements. Markup of another shape is left as it is.
void merge_model_parts(El& kept, const El& model, const PictureParts& changed);

}  // namespace brivel::docx::write
