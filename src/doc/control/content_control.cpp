/*
 * Defines the value operations of content controls and their translation to and from JSON. Tables
 * of fields describe the control and the settings of each kind, and generic routines walk them
 * through untyped pointers. The index of the active variant alternative picks both the settings
 * record and its table, so the two must agree in order. Writing goes straight to a writer or
 * builds a value tree, while reading first captures the whole value and then fills the record from
 * it.
 */
#include "doc/control/content_control.h"

#include "base/try.h"
#include "doc/json/char_json.h"
#include "doc/json/tagged_value.h"
#include "json/codec.h"

namespace brivel::doc {

ContentControl::ContentControl() = default;
ContentControl::ContentControl(const ContentControl&) = default;
ContentControl::ContentControl(ContentControl&&) noexcept = default;
ContentControl& ContentControl::operator=(const ContentControl&) = default;
ContentControl& ContentControl::operator=(ContentControl&&) noexcept = default;
ContentControl::~ContentControl() = default;
// Written out field by field: a field added to the struct but not here would let controls that
// differ in it compare equal. The id counts too, so two otherwise identical controls with
// different ids are unequal.
bool operator==(const ContentControl& a, const ContentControl& b) {
  return a.id == b.id && a.tag == b.tag && a.title == b.title && a.lock == b.lock && a.placeholder == b.placeholder &&
         a.showing_placeholder == b.showing_placeholder && a.temporary == b.temporary && a.kind == b.kind &&
         a.placeholder_text == b.placeholder_text && a.block == b.block && a.rpr_xml == b.rpr_xml &&
         a.extra == b.extra && a.end_pr_xml == b.end_pr_xml;
}

// The views returned refer to string literals, so they stay valid for the whole run. Kinds not
// tested here, such as CheckBox and RepeatingSection, get an empty text.
std::string_view default_placeholder_text(const ControlKind& kind) {
  if (kind.is<control_kinds::RichText>() || kind.is<control_kinds::Text>() || kind.is<control_kinds::Gallery>()) return "Type here.";
  if (kind.is<control_kinds::ComboBox>() || kind.is<control_kinds::DropDown>()) return "Pick an option.";
  if (kind.is<control_kinds::Date>()) return "Pick a date.";
  return "";
}

ContentControl ContentControl::make(ControlKind kind) {
  ContentControl c;
  // Taken from `kind` before the next line moves it away. Everything but the kind and this text
  // keeps its default, the id included.
  c.placeholder_text = std::string(default_placeholder_text(kind));
  c.kind = std::move(kind);
  return c;
}

namespace {

using json::FIELD_DEFAULT;

// ------------------------------------------------------------ kinds

constexpr json::FieldDesc TEXT_FIELDS[] = {json::field<&control_kinds::Text::multi_line>("multiLine", FIELD_DEFAULT)};
// The two characters go through char_field and the fonts through json::field. No row here has
// FIELD_DEFAULT, unlike most settings of the other kinds.
constexpr json::FieldDesc CHECK_BOX_FIELDS[] = {
    json::field<&control_kinds::CheckBox::checked>("checked"),
    char_field<&control_kinds::CheckBox::checked_char>("checkedChar"),
    json::field<&control_kinds::CheckBox::checked_font>("checkedFont"),
    char_field<&control_kinds::CheckBox::unchecked_char>("uncheckedChar"),
    json::field<&control_kinds::CheckBox::unchecked_font>("uncheckedFont"),
};
constexpr json::FieldDesc COMBO_BOX_FIELDS[] = {
    json::field<&control_kinds::ComboBox::items>("items"),
    json::field<&control_kinds::ComboBox::last_value>("lastValue", FIELD_DEFAULT),
};
// The same keys as for ComboBox, but the rows are bound to members of a different struct, so one
// table can't serve both kinds.
constexpr json::FieldDesc DROP_DOWN_FIELDS[] = {
    json::field<&control_kinds::DropDown::items>("items"),
    json::field<&control_kinds::DropDown::last_value>("lastValue", FIELD_DEFAULT),
};
constexpr json::FieldDesc DATE_FIELDS[] = {
    json::field<&control_kinds::Date::full_date>("fullDate", FIELD_DEFAULT),
    json::field<&control_kinds::Date::format>("format", FIELD_DEFAULT),
    json::field<&control_kinds::Date::lid>("lid", FIELD_DEFAULT),
    json::field<&control_kinds::Date::calendar>("calendar", FIELD_DEFAULT),
    json::field<&control_kinds::Date::store_as>("storeAs", FIELD_DEFAULT),
};
constexpr json::FieldDesc GALLERY_FIELDS[] = {
    json::field<&control_kinds::Gallery::list>("list", FIELD_DEFAULT),
    json::field<&control_kinds::Gallery::gallery>("gallery", FIELD_DEFAULT),
    json::field<&control_kinds::Gallery::category>("category", FIELD_DEFAULT),
    json::field<&control_kinds::Gallery::unique>("unique", FIELD_DEFAULT),
};
constexpr json::FieldDesc REPEATING_SECTION_FIELDS[] = {
    json::field<&control_kinds::RepeatingSection::title>("title", FIELD_DEFAULT),
    json::field<&control_kinds::RepeatingSection::no_insert_delete>("noInsertDelete", FIELD_DEFAULT),
};

// The second text of each description gives the number of fields by hand and has to follow its
// table: DATE_FIELDS has five rows, so its text says 5. Nothing here checks that at compile time.
const json::RecordDesc TEXT_DESC{"struct variant ControlKind::Text", "struct variant ControlKind::Text with 1 element",
                                 TEXT_FIELDS};
const json::RecordDesc CHECK_BOX_DESC{"struct variant ControlKind::CheckBox",
                                      "struct variant ControlKind::CheckBox with 5 elements", CHECK_BOX_FIELDS};
const json::RecordDesc COMBO_BOX_DESC{"struct variant ControlKind::ComboBox",
                                      "struct variant ControlKind::ComboBox with 2 elements", COMBO_BOX_FIELDS};
const json::RecordDesc DROP_DOWN_DESC{"struct variant ControlKind::DropDown",
                                      "struct variant ControlKind::DropDown with 2 elements", DROP_DOWN_FIELDS};
const json::RecordDesc DATE_DESC{"struct variant ControlKind::Date", "struct variant ControlKind::Date with 5 elements",
                                 DATE_FIELDS};
const json::RecordDesc GALLERY_DESC{"struct variant ControlKind::Gallery",
                                    "struct variant ControlKind::Gallery with 4 elements", GALLERY_FIELDS};
const json::RecordDesc REPEATING_SECTION_DESC{"struct variant ControlKind::RepeatingSection",
                                              "struct variant ControlKind::RepeatingSection with 2 elements",
                                              REPEATING_SECTION_FIELDS};

// The field table of each kind, in kind order; null for kinds without settings.
const json::RecordDesc* const KIND_DESCS[] = {
    nullptr, &TEXT_DESC, &CHECK_BOX_DESC, &COMBO_BOX_DESC, &DROP_DOWN_DESC, &DATE_DESC, nullptr, &GALLERY_DESC,
    &REPEATING_SECTION_DESC, nullptr,
};
// Catches a kind added without an entry, but only by count. Two entries in the wrong order would
// still compile, and a record would then be read or written through another type's members.
static_assert(std::size(KIND_DESCS) == std::variant_size_v<ControlKind::Kind>);

// Gives the address of the settings inside `k`, valid only while `k` lives and keeps its
// alternative. The type is lost, so the caller must pair the pointer with the table at the same
// index.
const void* active(const ControlKind& k) {
  return std::visit([](const auto& v) -> const void* { return &v; }, k.value);
}

template <size_t... I>
void* emplace_kind(ControlKind::Kind& v, size_t index, std::index_sequence<I...>) {
  void* out = nullptr;
  (void)((index == I ? (out = &v.template emplace<I>(), true) : false) || ...);
  // Still null when no alternative has this index; `v` is then unchanged.
  return out;
}

// ------------------------------------------------------------ controls

bool omit_empty_rpr(const void* rec) { return static_cast<const ContentControl*>(rec)->rpr_xml.empty(); }
// These tests take an untyped record because the field table does, and the cast holds only for
// rows of CONTENT_CONTROL_FIELDS. A key left out for an empty value reads back as the default
// through FIELD_DEFAULT.
bool omit_empty_extra(const void* rec) { return static_cast<const ContentControl*>(rec)->extra.empty(); }
bool omit_empty_end_pr(const void* rec) { return static_cast<const ContentControl*>(rec)->end_pr_xml.empty(); }

// Every key may be missing: the default control's value.
const json::FieldDesc CONTENT_CONTROL_FIELDS[] = {
    json::field<&ContentControl::id>("id"),
    json::field<&ContentControl::tag>("tag", FIELD_DEFAULT),
    json::field<&ContentControl::title>("title", FIELD_DEFAULT),
    json::field<&ContentControl::lock>("lock", FIELD_DEFAULT),
    json::field<&ContentControl::placeholder>("placeholder", FIELD_DEFAULT),
    json::field<&ContentControl::showing_placeholder>("showingPlaceholder", FIELD_DEFAULT),
    json::field<&ContentControl::temporary>("temporary", FIELD_DEFAULT),
    json::field<&ContentControl::kind>("kind", FIELD_DEFAULT),
    json::field<&ContentControl::placeholder_text>("placeholderText", FIELD_DEFAULT),
    json::field<&ContentControl::block>("block", FIELD_DEFAULT),
    json::field<&ContentControl::rpr_xml>("rprXml", FIELD_DEFAULT, omit_empty_rpr),
    json::field<&ContentControl::extra>("extra", FIELD_DEFAULT, omit_empty_extra),
    json::field<&ContentControl::end_pr_xml>("endPrXml", FIELD_DEFAULT, omit_empty_end_pr),
};
const json::RecordDesc CONTENT_CONTROL_DESC{"struct ContentControl", "struct ContentControl with 13 elements",
                                            CONTENT_CONTROL_FIELDS};

constexpr json::FieldDesc LIST_ITEM_FIELDS[] = {
    json::field<&ListItem::display>("display", FIELD_DEFAULT),
    json::field<&ListItem::value>("value", FIELD_DEFAULT),
};
const json::RecordDesc LIST_ITEM_DESC{"struct ListItem", "struct ListItem with 2 elements", LIST_ITEM_FIELDS};

}  // namespace
}  // namespace brivel::doc

// These stand outside the namespace, hence the full names; the descriptions in the unnamed
// namespace can still be reached through brivel::doc within this source file.
BRIVEL_JSON_ENUM_IMPL(brivel::doc::ControlLock, brivel::doc::CONTROL_LOCK_NAMES, "enum ControlLock")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::ListItem, brivel::doc::LIST_ITEM_DESC)

void brivel::json::Codec<brivel::doc::ControlKind>::write(Writer& w, const doc::ControlKind& v) {
  // The settings are written into the same object as "type", not nested under it. A kind whose
  // table entry is null gives an object with "type" alone.
  w.begin_object();
  w.key("type");
  w.string(v.name());
  if (const RecordDesc* desc = doc::KIND_DESCS[v.index()]) write_fields(w, doc::active(v), *desc);
  w.end_object();
}

// Builds as a tree what write sends to a writer; a change to the layout of one must be made in the
// other.
brivel::json::Value brivel::json::Codec<brivel::doc::ControlKind>::to_value(const doc::ControlKind& v) {
  Value out = Value::object({{"type", v.name()}});
  if (const RecordDesc* desc = doc::KIND_DESCS[v.index()]) fields_to_value(out, doc::active(v), *desc);
  return out;
}

// A kind is read from its parsed value: a fault of the tag is reported
// before any fault of the settings, wherever "type" stands.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::ControlKind>::read(De& de, doc::ControlKind& out) {
  // A failure of the capture itself returns from here directly and does not pass through de.fix
  // below.
  Content value = TRY(de.capture());
  // TRY returns from the enclosing function, so the steps sit in a lambda: every failure in them
  // ends up at the one place that calls de.fix.
  auto read = [&]() -> Result<void> {
    auto [k, rest] = TRY(doc::tagged::split(std::move(value), "type", doc::CONTROL_KIND_NAMES,
                                            "internally tagged enum ControlKind"));
    constexpr size_t N = std::variant_size_v<doc::ControlKind::Kind>;
    // The kind is switched before its settings are read, so if they then fail, `out` already holds
    // the new kind, perhaps partly filled. `k` picks the table below as well, which keeps record
    // and table matched.
    void* rec = doc::emplace_kind(out.value, k, std::make_index_sequence<N>{});
    if (const RecordDesc* desc = doc::KIND_DESCS[k]) return doc::tagged::read_fields(std::move(rest), rec, *desc);
    return doc::tagged::read_no_fields(std::move(rest));
  };
  if (auto r = read(); !r) return std::unexpected(de.fix(std::move(r).error()));
  return {};
}

void brivel::json::Codec<brivel::doc::ContentControl>::write(Writer& w, const doc::ContentControl& v) {
  write_record(w, &v, doc::CONTENT_CONTROL_DESC);
}

brivel::json::Value brivel::json::Codec<brivel::doc::ContentControl>::to_value(const doc::ContentControl& v) {
  return record_to_value(&v, doc::CONTENT_CONTROL_DESC);
}

// Read from its parsed value, like the kind inside it, so that every source
// reads a control alike (the lock's {"name": {}} form, the kind's tag by
// index).
brivel::json::Result<void> brivel::json::Codec<brivel::doc::ContentControl>::read(De& de, doc::ContentControl& out) {
  // Clears whatever the caller's object held, so that a missing key can't leave an old value
  // behind. This comes before the capture, so even a failed read loses the former content.
  out = doc::ContentControl{};
  ContentDe body(TRY(de.capture()));
  // Errors met in the captured value go through de.fix before they are returned, as for the kind.
  // Fields read before the failure stay in `out`, which the caller should not use then.
  if (auto r = read_record(body, &out, doc::CONTENT_CONTROL_DESC); !r) return std::unexpected(de.fix(std::move(r).error()));
  return {};
}
