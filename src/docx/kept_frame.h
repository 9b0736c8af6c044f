#pragma once
// The markup a drawing's frame carries for programs that do not know the
// drawing (a VML fallback beside a DrawingML choice, or VML read on its
// own): written back as read while the object is unchanged, which the
// object's print tells.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::doc {
struct InlineObject;
}

namespace brivel::docx {

/// A print of everything the object holds that a file would show (its JSON
/// form), so that a change to any of it gives another print.
uint64_t object_print(const doc::InlineObject& object);
/// The print of a WordArt shape also covers its text (`text`, its story's
/// plain text), which the kept markup holds as its own; other objects give
/// `object_print`.
uint64_t frame_print(const doc::InlineObject& object, std::string_view text);
/// The story whose text `frame_print` takes for the object, if any.
std::optional<uint32_t> printed_story(const doc::InlineObject& object);

/// `markup` with the content of each top-level `w:txbxContent` replaced by
/// the text boxes' current content, in order; nothing when the counts
/// differ, so that a fallback never shows other text than its choice, and
/// nothing when the result is not well-formed XML. Markup without text
/// boxes comes back as it is.
std::optional<std::string> with_box_contents(std::string_view markup, std::span<const std::string> contents);

}  // namespace brivel::docx
