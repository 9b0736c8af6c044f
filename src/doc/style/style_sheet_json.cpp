// JSON of the style sheet, its styles and their kind.
#include "doc/style/style_sheet.h"

#include "base/try.h"
#include "json/codec.h"

BRIVEL_JSON_ENUM_IMPL(brivel::doc::StyleKind, brivel::doc::STYLE_KIND_NAMES, "enum StyleKind")

namespace brivel::doc {
namespace {
using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

bool omit_unlocked(const void* rec) { return !static_cast<const Style*>(rec)->locked; }

// Every key written, null for an unset value, but "locked", written only
// when true. Every key may be missing on read.
const json::FieldDesc STYLE_FIELDS[] = {
    json::field<&Style::id>("id", FIELD_DEFAULT),
    json::field<&Style::name>("name", FIELD_DEFAULT),
    json::field<&Style::kind>("kind", FIELD_DEFAULT),
    json::field<&Style::based_on>("basedOn", FIELD_NULL_WHEN_UNSET),
    json::field<&Style::next>("next", FIELD_NULL_WHEN_UNSET),
    json::field<&Style::linked>("linked", FIELD_NULL_WHEN_UNSET),
    json::field<&Style::para>("para", FIELD_DEFAULT),
    json::field<&Style::chr>("chr", FIELD_DEFAULT),
    json::field<&Style::priority>("priority", FIELD_NULL_WHEN_UNSET),
    json::field<&Style::quick>("quick", FIELD_DEFAULT),
    json::field<&Style::hidden>("hidden", FIELD_DEFAULT),
    json::field<&Style::builtin>("builtin", FIELD_DEFAULT),
    json::field<&Style::locked>("locked", FIELD_DEFAULT, omit_unlocked),
    json::field<&Style::table>("table", FIELD_NULL_WHEN_UNSET),
};
static_assert(std::size(STYLE_FIELDS) == 14);

// The sheet is read into this staging record first, so that the built-in
// sheet is built only when the text leaves a key out. Each member refuses
// null, like the sheet's own fields.
struct SheetRead {
  std::optional<CharProps> default_chr;
  std::optional<ParaProps> default_para;
  std::optional<bool> default_para_present;
  std::optional<std::vector<Style>> styles;
};

// A row for an optional staging member that reads its value like a plain
// one: null is refused, as for the sheet's own field.
template <auto Member>
constexpr json::FieldDesc present_field(std::string_view key) {
  using M = typename json::member_traits<decltype(Member)>::type::value_type;
  json::FieldDesc d = json::field<Member>(key);
  d.read = [](json::De& de, void* rec) -> json::Result<void> {
    auto& slot = static_cast<SheetRead*>(rec)->*Member;
    return json::Codec<M>::read(de, slot.emplace());
  };
  return d;
}

const json::FieldDesc SHEET_READ_FIELDS[] = {
    present_field<&SheetRead::default_chr>("defaultChr"),
    present_field<&SheetRead::default_para>("defaultPara"),
    present_field<&SheetRead::default_para_present>("defaultParaPresent"),
    present_field<&SheetRead::styles>("styles"),
};

const json::FieldDesc STYLE_SHEET_FIELDS[] = {
    json::field<&StyleSheet::default_chr>("defaultChr"),
    json::field<&StyleSheet::default_para>("defaultPara"),
    json::field<&StyleSheet::default_para_present>("defaultParaPresent"),
    json::field<&StyleSheet::styles>("styles"),
};

const json::RecordDesc SHEET_READ_DESC{"struct StyleSheet", "struct StyleSheet with 4 elements", SHEET_READ_FIELDS};

}  // namespace

void append_compact_json(std::string& out, const StyleSheet& sheet) {
  json::Writer w(out, json::Writer::Style::Compact);
  json::Codec<StyleSheet>::write(w, sheet);
}

const json::RecordDesc STYLE_DESC{"struct Style", "struct Style with 14 elements", STYLE_FIELDS};
const json::RecordDesc STYLE_SHEET_DESC{"struct StyleSheet", "struct StyleSheet with 4 elements", STYLE_SHEET_FIELDS};

void append_debug(std::string& out, const Style& v) { json::append_record_debug(out, &v, STYLE_DESC); }
void append_debug(std::string& out, const StyleSheet& v) { json::append_record_debug(out, &v, STYLE_SHEET_DESC); }

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Style, brivel::doc::STYLE_DESC)

void brivel::json::Codec<brivel::doc::StyleSheet>::write(Writer& w, const doc::StyleSheet& v) {
  write_record(w, &v, doc::STYLE_SHEET_DESC);
}

brivel::json::Value brivel::json::Codec<brivel::doc::StyleSheet>::to_value(const doc::StyleSheet& v) {
  return record_to_value(&v, doc::STYLE_SHEET_DESC);
}

// A key the text leaves out takes the built-in sheet's value.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::StyleSheet>::read(De& de, doc::StyleSheet& out) {
  doc::SheetRead read;
  TRY(read_record(de, &read, doc::SHEET_READ_DESC));
  doc::StyleSheet sheet = doc::StyleSheet::empty();
  if (!read.default_chr || !read.default_para || !read.default_para_present || !read.styles) {
    sheet = doc::StyleSheet::builtin();
  }
  if (read.default_chr) sheet.default_chr = std::move(*read.default_chr);
  if (read.default_para) sheet.default_para = std::move(*read.default_para);
  if (read.default_para_present) sheet.default_para_present = *read.default_para_present;
  if (read.styles) sheet.styles = std::move(*read.styles);
  out = std::move(sheet);
  return {};
}

template <>
const brivel::json::RecordDesc& brivel::json::record_desc<brivel::doc::StyleSheet>() {
  return doc::STYLE_SHEET_DESC;
}
