#pragma once
// The sections a command works on: the section that holds the caret, the
// sections a selection touches, and applying one edit to those.
//
// Every lookup goes through the body's section index (Document::sections,
// section_index_of), never a walk of the body. A position in the body
// belongs to the section holding its top-level block. A position in another
// story belongs to the section that shows it: a header or footer to the
// first section that names the part among its headers or footers; a note,
// comment or text box to the section of the body paragraph that holds its
// reference or anchor; anything else (an unused part, one that is gone) to
// the first section.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::engine::cmd {

/// The narrowest text width commands fit things to, points.
inline constexpr float MIN_TEXT_WIDTH = 18;

/// The index into Document::sections() of the section a position belongs
/// to (see above); 0 when nothing better is known.
size_t section_index_of(const doc::Document& d, const doc::Pos& pos);

/// A copy of the page setup of the caret's (the selection focus's) section.
doc::SectionProps sect(const Session& session);

/// The caret section's text width: page width less the side margins and
/// the gutter, at least MIN_TEXT_WIDTH (also when it is not a number).
float text_width(const Session& session);
/// The same for a given section.
float text_width(const doc::SectionProps& section);
/// The width a table made at `pos` can take: inside a table cell, the
/// innermost cell's columns less its side margins; elsewhere the text width
/// of the caret's section. At least MIN_TEXT_WIDTH.
float table_room(const Session& session, const doc::Pos& pos);

/// The indexes into Document::sections() of the first and last section the
/// selection touches (its start's and its end's, in document order); none
/// when the end's section comes before the start's.
std::optional<std::pair<size_t, size_t>> section_range(const Session& session);

/// The sections of the selection's range, in body order; valid until the
/// document changes.
std::vector<const doc::SectionProps*> range_sections(const Session& session);

/// Applies `edit` to every section of the selection's range, in body order.
void each_section(Session& session, const std::function<void(doc::SectionProps&)>& edit);

/// The JSON form of the caret's section (null should it not turn into JSON).
json::Value sect_json(const Session& session);

/// each_section, then the JSON form of the caret's section.
json::Value with_sect(Session& session, const std::function<void(doc::SectionProps&)>& edit);

}  // namespace brivel::engine::cmd
