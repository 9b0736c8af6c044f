/*
 * Ties the settings record to its JSON form through a table with one descriptor per key, which the
 * record description at the end gathers for the JSON codec. Descriptors made from a member pointer
 * serve every key but the password hash attributes, whose name and value pairs have their own
 * write, value and read callbacks. The callbacks receive the record as an untyped pointer, so the
 * table fits only a Settings object. The record's special members and its default colour list are
 * defined here too.
 */
#include "doc/document/settings.h"

#include "base/try.h"
#include "json/codec.h"

namespace brivel::doc {

Settings::Settings() = default;
Settings::Settings(const Settings&) = default;
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(const Settings&) = default;
Settings& Settings::operator=(Settings&&) noexcept = default;
Settings::~Settings() = default;
// Compares member by member, so the order of theme colours and hash attributes counts, and a
// record holding a NaN length is unequal even to itself.
bool operator==(const Settings&, const Settings&) = default;

std::vector<Rgb> default_theme_colors() {
  // The position gives the slot, so entries must not be reordered: index 4, {21, 96, 130}, is
  // accent1 and index 10, {70, 120, 134}, is hlink.
  return {
      {0, 0, 0},     {255, 255, 255}, {14, 40, 65},   {232, 232, 232}, {21, 96, 130},  {233, 113, 50},
      {25, 107, 36}, {15, 158, 213},  {160, 43, 147}, {78, 167, 46},   {70, 120, 134}, {150, 96, 125},
  };
}

namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;
using HashAttrs = std::vector<std::pair<std::string, std::string>>;

// The cast is unchecked: rec must point to the Settings itself, not to one of its members.
const Settings& settings(const void* rec) { return *static_cast<const Settings*>(rec); }

bool omit_empty_footnote_pr(const void* rec) { return settings(rec).footnote_pr.is_empty(); }
bool omit_empty_endnote_pr(const void* rec) { return settings(rec).endnote_pr.is_empty(); }
// Leaving the key out loses nothing, because a missing key keeps the default, which is also false.
bool omit_false_protect_formatting(const void* rec) { return !settings(rec).protect_formatting; }
bool omit_empty_protect_hash(const void* rec) { return settings(rec).protect_hash.empty(); }

// The hash attributes: an array of [name, value] arrays.
void write_hash_attrs(json::Writer& w, const void* rec) {
  // Arrays of pairs, such as [["w:hashValue","abc"]], keep the order and any repeated name, which
  // an object keyed by name might not.
  w.begin_array();
  for (const auto& [name, value] : settings(rec).protect_hash) {
    w.begin_array();
    w.string(name);
    w.string(value);
    w.end_array();
  }
  w.end_array();
}

// Builds the same nested shape as write_hash_attrs, but as a value in memory; a change to one must
// be made to the other.
json::Value hash_attrs_value(const void* rec) {
  json::Value out = json::Value::array();
  for (const auto& [name, value] : settings(rec).protect_hash) out.push(json::Value::array({name, value}));
  return out;
}

[[nodiscard]] json::Result<void> read_hash_attrs(json::De& de, void* rec) {
  HashAttrs& out = static_cast<Settings*>(rec)->protect_hash;
  // Pairs already in the record are replaced, not added to. An error further on returns early and
  // leaves the pairs read so far in the record.
  out.clear();
  TRY(de.begin_seq("a sequence"));
  for (;;) {
    bool more = TRY(de.next_element());
    if (!more) break;
    std::pair<std::string, std::string> attr;
    TRY(json::read_fixed_seq(de, 2, "a tuple of size 2", [&](size_t k, json::De& d) {
      // Element 0 is the name and element 1 the value.
      return json::Codec<std::string>::read(d, k == 0 ? attr.first : attr.second);
    }));
    // Reached only when both strings were read, so a half-read pair is never stored.
    out.push_back(std::move(attr));
  }
  // The list started empty and grew by one per pass, so its size is the number of elements read.
  return de.end(json::Form::Seq, out.size());
}

json::FieldDesc hash_attrs_field(std::string_view key) {
  json::FieldDesc d;
  d.key = key;
  d.flags = FIELD_DEFAULT;
  d.omit = omit_empty_protect_hash;
  d.write = write_hash_attrs;
  d.to_value = hash_attrs_value;
  d.read = read_hash_attrs;
  return d;
}

// Absent keys keep the defaults of Settings{} (not the empty values of
// their types). pageColor, watermark and protection are written as null
// when unset; the rest of the optional keys are left out when unset, the
// note options when empty, protectFormatting when false and protectHash
// when empty. The float lengths are written as finite numbers so that they
// always read back.
const json::FieldDesc SETTINGS_FIELDS[] = {
    json::field<&Settings::track_changes>("trackChanges", FIELD_DEFAULT),
    json::finite_f32_field<&Settings::default_tab>("defaultTab"),
    json::field<&Settings::even_odd_headers>("evenOddHeaders", FIELD_DEFAULT),
    json::field<&Settings::mirror_margins>("mirrorMargins", FIELD_DEFAULT),
    json::field<&Settings::auto_hyphenation>("autoHyphenation", FIELD_DEFAULT),
    json::finite_f32_field<&Settings::hyphenation_zone>("hyphenationZone"),
    json::field<&Settings::hyphenate_caps>("hyphenateCaps", FIELD_DEFAULT),
    json::field<&Settings::consecutive_hyphen_limit>("consecutiveHyphenLimit", FIELD_DEFAULT),
    json::field<&Settings::page_color>("pageColor", FIELD_NULL_WHEN_UNSET),
    json::field<&Settings::watermark>("watermark", FIELD_NULL_WHEN_UNSET),
    json::field<&Settings::major_font>("majorFont", FIELD_DEFAULT),
    json::field<&Settings::minor_font>("minorFont", FIELD_DEFAULT),
    json::field<&Settings::theme_colors>("themeColors", FIELD_DEFAULT),
    json::field<&Settings::theme_name>("themeName", FIELD_DEFAULT),
    json::field<&Settings::footnote_format>("footnoteFormat", FIELD_DEFAULT),
    json::field<&Settings::endnote_format>("endnoteFormat", FIELD_DEFAULT),
    json::field<&Settings::footnote_pr>("footnotePr", FIELD_DEFAULT, omit_empty_footnote_pr),
    json::field<&Settings::endnote_pr>("endnotePr", FIELD_DEFAULT, omit_empty_endnote_pr),
    json::field<&Settings::protection>("protection", FIELD_NULL_WHEN_UNSET),
    json::field<&Settings::protect_formatting>("protectFormatting", FIELD_DEFAULT, omit_false_protect_formatting),
    hash_attrs_field("protectHash"),
    json::field<&Settings::compat_mode>("compatMode", FIELD_DEFAULT),
    json::finite_f32_field<&Settings::grid_h>("gridH"),
    json::finite_f32_field<&Settings::grid_v>("gridV"),
    json::field<&Settings::math>("math"),
    json::field<&Settings::bib_style>("bibStyle"),
    json::field<&Settings::attached_template>("attachedTemplate"),
    json::field<&Settings::link_styles>("linkStyles", FIELD_DEFAULT),
};

}  // namespace

// The 28 in the message is typed by hand and equals the number of table entries; adding or
// removing a field means changing it too.
const json::RecordDesc SETTINGS_DESC{"struct Settings", "struct Settings with 28 elements", SETTINGS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Settings, brivel::doc::SETTINGS_DESC)
