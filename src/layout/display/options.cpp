/*
 * Turns the markup choices into their text names and back, builds the two preset option sets, and
 * works out which formatting marks apply. One name table per enum serves both directions: name()
 * indexes it by the enumerator's value, and the parse functions search it through find(). Nothing
 * here keeps state between calls.
 */
#include "layout/display/options.h"

#include "doc/core/revision.h"

#include <string>
#include <vector>

namespace brivel::layout::display {

namespace {

// Entry order must match InsertMark in the header, since the position is the enumerator's value. A
// new enumerator also needs a larger array and a higher clamp in name().
constexpr std::array<std::string_view, 7> INSERT_NAMES = {"underline",     "doubleUnderline", "bold", "italic",
                                                          "strikethrough", "colorOnly",       "none"};
constexpr std::array<std::string_view, 7> DELETE_NAMES = {"strikethrough", "doubleStrikethrough", "hidden",
                                                          "caret",         "hash",                "underline",
                                                          "colorOnly"};
constexpr std::array<std::string_view, 4> CHANGE_BAR_NAMES = {"outside", "left", "right", "none"};
constexpr std::array<std::string_view, 3> BALLOON_NAMES = {"revisions", "inline", "commentsAndFormatting"};

// E cannot be deduced, so the caller picks it, and pairing it with another enum's table would
// still compile.
template <typename E, size_t N>
std::optional<E> find(const std::array<std::string_view, N>& names, std::string_view text) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

// The clamp keeps an out-of-range value inside the table: InsertMark(9) reads entry 6, "none".
std::string_view name(InsertMark v) { return INSERT_NAMES[std::min<size_t>(size_t(v), 6)]; }
std::string_view name(DeleteMark v) { return DELETE_NAMES[std::min<size_t>(size_t(v), 6)]; }
std::string_view name(ChangeBar v) { return CHANGE_BAR_NAMES[std::min<size_t>(size_t(v), 3)]; }
std::string_view name(BalloonMode v) { return BALLOON_NAMES[std::min<size_t>(size_t(v), 2)]; }

std::optional<InsertMark> parse_insert_mark(std::string_view text) { return find<InsertMark>(INSERT_NAMES, text); }
std::optional<DeleteMark> parse_delete_mark(std::string_view text) { return find<DeleteMark>(DELETE_NAMES, text); }
std::optional<ChangeBar> parse_change_bar(std::string_view text) { return find<ChangeBar>(CHANGE_BAR_NAMES, text); }
std::optional<BalloonMode> parse_balloon_mode(std::string_view text) {
  return find<BalloonMode>(BALLOON_NAMES, text);
}

json::Value FormattingMarks::to_json() const {
  return json::Value::object({{"tabs", tabs}, {"spaces", spaces}, {"paragraphs", paragraphs}, {"hidden", hidden}});
}

DisplayOptions DisplayOptions::raster() {
  DisplayOptions o;
  o.dim_headers = true;
  o.markup = true;
  return o;
}

DisplayOptions DisplayOptions::pdf(bool markup) {
  DisplayOptions o;
  o.markup = markup;
  return o;
}

// all_marks overrides without changing marks, so clearing it brings the individual choices back.
FormattingMarks DisplayOptions::marks_in_effect() const {
  return all_marks ? FormattingMarks{true, true, true, true} : marks;
}

bool DisplayOptions::any_mark() const {
  const FormattingMarks m = marks_in_effect();
  return m.tabs || m.spaces || m.paragraphs || m.hidden;
}

// With revisions by Ann, Bob, Ann and Cid, Cid gets 2 because the second Ann is skipped. A result
// of 0 means either the first author or one not found.
uint32_t author_index(std::span<const doc::Revision> revisions, std::string_view author) {
  std::vector<std::string_view> seen;
  for (const doc::Revision& r : revisions) {
    bool known = false;
    for (std::string_view s : seen) known = known || s == r.author;
    if (known) continue;
    if (r.author == author) return static_cast<uint32_t>(seen.size());
    seen.push_back(r.author);
  }
  return 0;
}

}  // namespace brivel::layout::display
