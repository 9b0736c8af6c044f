#pragma once
// The story side of the DOCX reader: the state of one story being read
// (its open fields and the markers waiting for a paragraph), the paragraph
// builder, the small stateless routines that decide how content lands in
// the model, and the content-control properties reader.
//
// A story (the body, a table cell's story, a block content control's
// content) is read by `Reader::read_blocks` with a `StoryCtx`; paragraphs
// are built with a `PB`; runs know their hyperlink and tracked changes from
// the `RunCtx` their containers hand down. Everything here is bounded: the
// recursive readers carry a depth, and the collectors stop at fixed counts,
// so a hostile file cannot exhaust the stack or the memory through them.

#include "doc/control/content_control.h"
#include "doc/control/control_wrap.h"
#include "doc/fwd.h"
#include "doc/object/inline_object.h"
#include "doc/props/char_props.h"
#include "doc/props/props_ref.h"
#include "doc/text/eq.h"
#include "doc/text/paragraph.h"
#include "docx/xml/element.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::docx::xml {
class Flat;
}  // namespace brivel::docx::xml

namespace brivel::docx::read {

namespace story {

/// A piece of a field's result: a text or an object.
using Item = std::variant<std::string, doc::InlineObject>;

}  // namespace story

/// One complex field still open in a story.
struct FieldState {
  /// The instruction gathered so far.
  std::string instr;
  /// The result gathered so far, each piece with the properties it came with.
  std::vector<std::pair<story::Item, doc::CharPropsRef>> items;
  /// Where each instruction piece began in `instr` and its run's font size.
  std::vector<std::pair<uint32_t, std::optional<float>>> sizes;
  /// The properties of the field's begin.
  doc::CharPropsRef props;
  /// The result part has begun.
  bool separated = false;
  bool locked = false;
  /// The field is a live range: its start marker is placed and its result
  /// is ordinary paragraph content.
  bool range = false;

  /// Gathering its result into `items`.
  bool collecting() const { return separated && !range; }
};

/// The state of one story being read.
struct StoryCtx {
  /// Open complex fields, innermost last.
  std::vector<FieldState> fields;
  /// The last field ended, emptied: its buffers serve the next one begun.
  FieldState spare;
  /// Markers met between paragraphs, waiting for the next paragraph.
  std::vector<doc::InlineObject> pending;
  /// Field begins ignored beyond the nesting limit whose ends are to come.
  uint32_t skipped = 0;
  /// Text-box nesting depth.
  uint32_t box_depth = 0;
  /// The block made by the last drop-cap merge: it takes no further paragraph.
  const doc::Block* merged_frame = nullptr;
};

/// The hyperlink and tracked changes that containers hand to run content.
struct RunCtx {
  std::optional<std::string> link;
  std::optional<uint32_t> ins;
  std::optional<uint32_t> del;
};

/// Tracked-move ranges during a read. Side 0 is the from side, 1 the to side.
struct MoveCtx {
  /// Started and not yet ended ranges: (range id, move name), oldest first.
  std::array<std::vector<std::pair<std::string, std::string>>, 2> open;
  /// The name of the range of each side ended last; cleared at every paragraph.
  std::array<std::optional<std::string>, 2> last_closed;
  /// Every move name seen: 1 from started, 2 from ended, 4 to started, 8 to ended.
  std::map<std::string, uint8_t, std::less<>> names;
};

/// The paragraph being built.
struct PB {
  std::string text;
  std::vector<doc::Run> runs;
  std::vector<doc::InlineObject> objects;

  /// Lengthens the last run when its properties equal `props`, else appends a run.
  void push_run(uint64_t len, const doc::CharProps& props);
  /// The same with a record already shared: no copy, and runs of one
  /// record compare by address.
  void push_run(uint64_t len, const doc::CharPropsRef& props);
  /// Appends the text and its run; nothing for empty text.
  void push_text(std::string_view text, const doc::CharProps& props);
  void push_text(std::string_view text, const doc::CharPropsRef& props);
  /// Appends U+FFFC, the object and a 3-byte run.
  void push_obj(doc::InlineObject&& object, const doc::CharProps& props);
  void push_obj(doc::InlineObject&& object, const doc::CharPropsRef& props);
};

/// The attributes of an element, of a tree or of a piece's items, read
/// alike (see `El::attr`).
class Attrs {
 public:
  Attrs(const El& el) : m_el(&el) {}  // NOLINT: an element is read through its attributes
  Attrs(const xml::Flat& f, uint32_t start) : m_flat(&f), m_start(start) {}
  std::optional<std::string_view> operator()(std::string_view name) const;

 private:
  const El* m_el = nullptr;
  const xml::Flat* m_flat = nullptr;
  uint32_t m_start = 0;
};

namespace story {

/// Most open complex fields in one story.
inline constexpr size_t MAX_FIELDS = 32;
/// Most result items one field collects.
inline constexpr size_t MAX_FIELD_ITEMS = 100'000;
/// Block depth from which tables become a paragraph of their text.
inline constexpr uint32_t TABLE_TEXT_DEPTH = 96;
/// Deepest nesting any recursive story reader goes to.
inline constexpr uint32_t MAX_DEPTH = 256;

/// Tab kept, line feed and carriage return as spaces, every other control
/// character and U+FFFC removed.
std::string clean_text(std::string_view text);
/// Whether the text is printable ASCII only, which `clean_text` leaves as it is.
bool is_plain_ascii(std::string_view text);
/// The first 1,023 characters with control characters as spaces, trimmed.
std::string placeholder_of(std::string_view text);
/// Whether the first character of an instruction after ASCII white space
/// is ASCII and none of `letters`: a quick test that its first word is
/// none of the words starting with them (false: look closer).
bool led_by_other_ascii(std::string_view instr, std::string_view letters);
/// A table of contents, or an instruction starting with "ADDIN" (any case).
bool is_range_instr(std::string_view instr);
/// The alternative of an "mc:AlternateContent" to read, or none.
const El* children_of_choice(const El& alternate);
/// False when the attribute is absent or "0", "off" or "false".
bool on_off_attr(const El& el, std::string_view name);
/// The enclosed-character form of a field, when it is one.
std::optional<doc::eq::Enclosure> enclosure(const FieldState& field);
/// The last paragraph of a block list, descending into the last cell of a
/// trailing table (at most 24 - depth levels); unshared for writing.
doc::Paragraph* last_para_mut(doc::BlockList& blocks, uint32_t depth = 0);
/// The first `count` characters of a text.
std::string_view first_chars(std::string_view text, size_t count);
/// A code point written as hexadecimal ("F0E0", "+2612"), trimmed; nothing
/// when unreadable, above 32 bits, not a scalar value or below U+0020.
std::optional<char32_t> hex_char(std::string_view text);

// ---------------------------------------------------------- tables
// (tables.cpp)

/// An element found by `collect`, with the block-level content controls
/// that open before it and how many close after it.
using Collected = std::pair<const El*, doc::ControlWrap>;
/// Appends the children of `parent` named `name`, in document order, also
/// those inside block-level content controls (each control read and kept
/// open until an element takes it) and custom XML elements, searching at
/// most 8 levels down. Callers start at depth 0 with no open controls and
/// drop what is left open.
void collect(const El& parent, std::string_view name, std::vector<Collected>& out,
             std::vector<doc::ContentControl>& open, uint32_t depth);
// ---------------------------------------------------------- end of tables

}  // namespace story

namespace sdt {

/// Most items of a list control.
inline constexpr size_t MAX_ITEMS = 1000;
/// Most bytes of markup a control keeps.
inline constexpr size_t MAX_MARKUP = 65'536;

/// A control's properties; none gives the default control.
doc::ContentControl sdt_pr(const El* sdt_pr, bool block);
/// The markup of `w:sdtEndPr`, or empty when absent or too long.
std::string sdt_end_pr(const El* end_pr);
/// An on/off property element of a control.
bool on(const El& el);
/// An attribute value made safe for the model: control characters and
/// U+FFFC removed, at most 1,024 characters.
std::string text(std::optional<std::string_view> value);
/// A check-box state's character and font.
std::pair<char32_t, std::string> symbol(const El* el, char32_t fallback);
/// The `w:listItem` children of a list control, at most `max`.
std::vector<doc::ListItem> items(const El& el, size_t max = MAX_ITEMS);

}  // namespace sdt

}  // namespace brivel::docx::read
