#pragma once
// ContentControl: one content control (a structured document tag): its
// kind with the kind's own settings, its lock, its placeholder, and the
// markup that the model keeps only to write it back.
//
// A control's region is marked either by two inline objects in paragraph
// text (a controlStart, which owns the ContentControl, and a controlEnd) or
// by the ControlWrap of a table, row or cell (control_wrap.h). Nothing in a
// ContentControl refers to the document; a copy shares nothing with its
// source, and equality compares every field.
//
// JSON (read from an already parsed value, so that every source reads it
// alike):
//   ContentControl: {"id"?, "tag", "title", "lock", "placeholder",
//     "showingPlaceholder", "temporary", "kind", "placeholderText", "block",
//     "rprXml"?, "extra"?, "endPrXml"?}: "id" only when set, the last three
//     only when not empty, the rest always. Every key may be missing (the
//     default control's value); or an array of the thirteen values in order.
//   ControlKind: {"type": name, ...the variant's keys, all always written};
//     the tag anywhere, by name or by index; or [tag, values...].
//   ListItem: {"display", "value"}; ControlLock: its name.

#include "base/tagged.h"
#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::doc {

/// What the user may not change.
enum class ControlLock : uint8_t {
  Unlocked,
  /// The control itself can't be deleted.
  SdtLocked,
  /// Its contents can't be edited.
  ContentLocked,
  /// Both.
  SdtContentLocked,
};
constexpr std::array<std::string_view, 4> CONTROL_LOCK_NAMES = {"unlocked", "sdtLocked", "contentLocked",
                                                                "sdtContentLocked"};

/// One entry of a combo box or drop-down list.
struct ListItem {
  /// The text shown in the list.
  std::string display;
  /// The value stored when the entry is chosen.
  std::string value;
  friend bool operator==(const ListItem&, const ListItem&) = default;
};

/// The kinds of content control with their own settings.
namespace control_kinds {

struct RichText {
  friend bool operator==(const RichText&, const RichText&) = default;
};

/// Plain text.
struct Text {
  /// May hold several lines (paragraphs).
  bool multi_line = false;
  friend bool operator==(const Text&, const Text&) = default;
};

struct CheckBox {
  bool checked = false;
  /// The symbol shown when checked, and its font.
  char32_t checked_char = U'\u2612';
  std::string checked_font;
  /// The symbol shown when not checked, and its font.
  char32_t unchecked_char = U'\u2610';
  std::string unchecked_font;
  friend bool operator==(const CheckBox&, const CheckBox&) = default;
};

/// A list that also takes typed text.
struct ComboBox {
  /// In display order.
  std::vector<ListItem> items;
  /// The value last chosen; empty when none.
  std::string last_value;
  friend bool operator==(const ComboBox&, const ComboBox&) = default;
};

/// A list whose entry must be chosen from its items.
struct DropDown {
  std::vector<ListItem> items;
  std::string last_value;
  friend bool operator==(const DropDown&, const DropDown&) = default;
};

/// A date; each setting empty when unset.
struct Date {
  /// The chosen date.
  std::string full_date;
  /// The display format.
  std::string format;
  /// Language tag.
  std::string lid;
  /// Calendar type.
  std::string calendar;
  /// How the date is stored when mapped to data.
  std::string store_as;
  friend bool operator==(const Date&, const Date&) = default;
};

struct Picture {
  friend bool operator==(const Picture&, const Picture&) = default;
};

/// A building-block gallery.
struct Gallery {
  /// A building-block list rather than a single building-block object.
  bool list = false;
  std::string gallery;
  std::string category;
  bool unique = false;
  friend bool operator==(const Gallery&, const Gallery&) = default;
};

struct RepeatingSection {
  std::string title;
  /// Sections may not be inserted or deleted.
  bool no_insert_delete = false;
  friend bool operator==(const RepeatingSection&, const RepeatingSection&) = default;
};

/// One item of a repeating section.
struct RepeatingSectionItem {
  friend bool operator==(const RepeatingSectionItem&, const RepeatingSectionItem&) = default;
};

}  // namespace control_kinds

/// The names of the kinds, in order: the JSON tag and its index.
constexpr std::array<std::string_view, 10> CONTROL_KIND_NAMES = {
    "richText", "text", "checkBox", "comboBox", "dropDown", "date", "picture", "gallery", "repeatingSection",
    "repeatingSectionItem"};

/// The type of a control and its type-specific settings. Rich text by default.
struct ControlKind : TaggedVariant<ControlKind> {
  using RichText = control_kinds::RichText;
  using Text = control_kinds::Text;
  using CheckBox = control_kinds::CheckBox;
  using ComboBox = control_kinds::ComboBox;
  using DropDown = control_kinds::DropDown;
  using Date = control_kinds::Date;
  using Picture = control_kinds::Picture;
  using Gallery = control_kinds::Gallery;
  using RepeatingSection = control_kinds::RepeatingSection;
  using RepeatingSectionItem = control_kinds::RepeatingSectionItem;

  /// The kinds in the order of CONTROL_KIND_NAMES.
  using Kind = std::variant<RichText, Text, CheckBox, ComboBox, DropDown, Date, Picture, Gallery, RepeatingSection,
                            RepeatingSectionItem>;

  Kind value;

  ControlKind() = default;
  template <typename K>
  requires std::is_constructible_v<Kind, K&&> &&
      (!std::is_same_v<std::remove_cvref_t<K>, ControlKind>)ControlKind(K&& kind)
      : value(std::forward<K>(kind)) {}  // NOLINT: any kind converts

  std::string_view name() const { return CONTROL_KIND_NAMES[value.index()]; }

  friend bool operator==(const ControlKind&, const ControlKind&) = default;
};

struct ContentControl {
  /// Numeric id; none when the control has none.
  std::optional<int64_t> id;
  /// Free text by which programs find a control; empty when none.
  std::string tag;
  /// The title shown to the user; empty when none.
  std::string title;
  ControlLock lock = ControlLock::Unlocked;
  /// Name of the building block holding the placeholder text; empty when none.
  std::string placeholder;
  /// What is shown now is the placeholder text.
  bool showing_placeholder = false;
  /// Carried and written back.
  bool temporary = false;
  ControlKind kind;
  /// Shown while the control has no content; empty: none.
  std::string placeholder_text;
  /// Wraps whole paragraphs (markers at paragraph start and end) or tables,
  /// rows and cells; otherwise a control inside a paragraph.
  bool block = false;
  /// Markup kept verbatim for writing the control back: its own run
  /// properties, further properties (one element each, in order) and the
  /// end-of-control properties.
  std::string rpr_xml;
  std::vector<std::string> extra;
  std::string end_pr_xml;
  /// Prints of the looks that the kept run properties gave the start
  /// marker, and those in the kept end-of-control properties the end
  /// marker, when they were read; none when there were none. The writer
  /// puts the kept markup back only while its marker still looks that way.
  /// Notes of the read: neither compared nor kept in the JSON form.
  std::optional<uint64_t> start_look_print;
  std::optional<uint64_t> end_look_print;

  /// A new control of the given kind with the kind's placeholder text
  /// ("Type here.", "Pick an option.", "Pick a date." or none) and every
  /// other field as in the default control.
  static ContentControl make(ControlKind kind);

  ContentControl();
  ContentControl(const ContentControl&);
  ContentControl(ContentControl&&) noexcept;
  ContentControl& operator=(const ContentControl&);
  ContentControl& operator=(ContentControl&&) noexcept;
  ~ContentControl();
  friend bool operator==(const ContentControl&, const ContentControl&);
};

/// The placeholder text that ContentControl::make gives a kind.
std::string_view default_placeholder_text(const ControlKind& kind);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ControlLock)
BRIVEL_JSON_DECLARE(brivel::doc::ListItem)
BRIVEL_JSON_DECLARE(brivel::doc::ControlKind)
BRIVEL_JSON_DECLARE(brivel::doc::ContentControl)
