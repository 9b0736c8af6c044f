#pragma once
// What the files of the controls module share among themselves.

#include "doc/control/content_control.h"
#include "doc/props/char_props.h"
#include "engine/cmd/controls/controls.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {
class Paragraph;
}

namespace brivel::engine::cmd::controls::detail {

/// The bytes of one anchor character (U+FFFC).
inline constexpr uint64_t ANCHOR = 3;
inline constexpr std::string_view PLACEHOLDER_STYLE = "PlaceholderText";
inline constexpr std::string_view CONTENTS_LOCKED = "The contents of this content control can't be edited.";
inline constexpr std::string_view NOT_DELETABLE = "This content control can't be deleted.";
inline constexpr std::string_view HOLDS_PICTURE = "This content control holds a picture.";
inline constexpr std::string_view ONE_LINE = "This content control holds one line of text.";
inline constexpr std::string_view NO_TABLE = "This content control holds text only: a table can't go in it.";

bool contents_locked(const doc::ContentControl& c);

/// Only rich-text controls, building-block galleries and repeating
/// sections (and their items) hold blocks of their own; the others hold
/// their value (a text, a date, an entry, a symbol or a picture).
bool holds_value_only(const doc::ControlKind& kind);
/// The kinds that hold one paragraph and take no Enter: a single-line
/// plain-text control, a check box and a drop-down list.
bool single_line(const doc::ControlKind& kind);
bool delete_locked(const doc::ContentControl& c);

/// The placeholder text a control shows: its own, else its kind's.
std::string placeholder_of(const doc::ContentControl& c);

/// The formatting of the character at off: the first run whose end lies
/// beyond it; the mark past the last run.
const doc::CharProps& props_holding(const doc::Paragraph& p, uint64_t off);

/// Only white space (or nothing).
bool is_blank(std::string_view text);

std::string utf8(char32_t c);

/// "YYYY-MM-DD".
std::string iso_date(const Ymd& date);

}  // namespace brivel::engine::cmd::controls::detail
