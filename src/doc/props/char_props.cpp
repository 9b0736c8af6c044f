#include "doc/props/char_props.h"

#include "doc/props/prop_change_json.h"
#include "json/codec.h"

#include <utility>

namespace brivel::doc {

CharProps::CharProps(const CharProps&) = default;
CharProps::CharProps(CharProps&&) noexcept = default;
CharProps& CharProps::operator=(const CharProps&) = default;
CharProps& CharProps::operator=(CharProps&&) noexcept = default;
CharProps::~CharProps() = default;
bool operator==(const CharProps&, const CharProps&) = default;

extern const json::RecordDesc CHAR_PROPS_DESC;

void CharProps::overlay(const CharProps& other) {
  json::overlay_fields(this, &other, CHAR_PROPS_DESC);

  // A face given without its theme font replaces the theme font beneath:
  // left in place, the theme font would win over the face when written.
  if (other.font) {
    if (!other.font_theme) font_theme.reset();
    if (!other.font_hansi) font_hansi.reset();
    if (!other.font_hansi && !other.font_hansi_theme) font_hansi_theme.reset();
  }
  if (other.font_hansi && !other.font_hansi_theme) font_hansi_theme.reset();
  if (other.font_ea && !other.font_ea_theme) font_ea_theme.reset();
  if (other.font_cs && !other.font_cs_theme) font_cs_theme.reset();
  // Text effects merge part by part; the other record's present but empty
  // effects still leave a present record here.
  if (other.text_effects) {
    if (!text_effects) text_effects = Box<TextEffects>(TextEffects::empty());
    (*text_effects)->overlay(**other.text_effects);
  }
}

CharProps CharProps::overlaid(const CharProps& other) && {
  overlay(other);
  return std::move(*this);
}

CharProps CharProps::overlaid(const CharProps& other) const& { return CharProps(*this).overlaid(other); }

CharProps CharProps::minus(const CharProps& other) && {
  json::subtract_fields(this, &other, CHAR_PROPS_DESC);
  return std::move(*this);
}

CharProps CharProps::minus(const CharProps& other) const& { return CharProps(*this).minus(other); }

CharProps CharProps::formatting() const {
  CharProps out = *this;
  out.link.reset();
  out.ins.reset();
  out.del.reset();
  out.fmt_change.reset();
  return out;
}

CharProps CharProps::cleared() const {
  CharProps out;
  out.link = link;
  out.ins = ins;
  out.del = del;
  out.fmt_change = fmt_change;
  return out;
}

CharProps CharProps::unlinked() const {
  CharProps out = *this;
  if (link && style == "Hyperlink") out.style.reset();
  out.link.reset();
  return out;
}

bool CharProps::is_empty() const {
  // Every field is optional: tested one by one inline, which readers and
  // writers (asking this of every run) find far cheaper than a call per
  // field through the field table. The table's test sets each field in
  // turn and expects this to see it.
  return !(style.has_value() || font.has_value() || size.has_value() || bold.has_value() ||
           italic.has_value() || underline.has_value() || underline_color.has_value() || strike.has_value() ||
           double_strike.has_value() || color.has_value() || highlight.has_value() || shading.has_value() ||
           border.has_value() || vert_align.has_value() || caps.has_value() || small_caps.has_value() ||
           hidden.has_value() || spacing.has_value() || scale.has_value() || position.has_value() ||
           kern.has_value() || outline.has_value() || shadow.has_value() || emboss.has_value() ||
           engrave.has_value() || text_effects.has_value() || lang.has_value() || no_proof.has_value() ||
           rtl.has_value() || cs.has_value() || font_cs.has_value() || font_ea.has_value() ||
           size_cs.has_value() || bold_cs.has_value() || italic_cs.has_value() || lang_bidi.has_value() ||
           link.has_value() || ins.has_value() || del.has_value() || fmt_change.has_value() ||
           font_hansi.has_value() || font_theme.has_value() || font_hansi_theme.has_value() ||
           font_ea_theme.has_value() || font_cs_theme.has_value() || lang_ea.has_value());
}

void append_debug(std::string& out, const CharProps& props) { json::append_record_debug(out, &props, CHAR_PROPS_DESC); }

}  // namespace brivel::doc

namespace brivel::doc {
namespace {
using json::FIELD_NOT_OVERLAID;
using json::FIELD_NOT_SUBTRACTED;

// Declaration order: the key order of both texts and the element order of
// the array form. Every field is optional: left out when unset, unset when
// absent or null. The table also drives overlay, minus, is_empty and the
// debug text: text effects merge in overlay itself; minus keeps fontEa,
// the effects and the tracked change.
const json::FieldDesc CHAR_PROPS_FIELDS[] = {
    json::field<&CharProps::style>("style"),
    json::field<&CharProps::font>("font"),
    json::field<&CharProps::size>("size"),
    json::field<&CharProps::bold>("bold"),
    json::field<&CharProps::italic>("italic"),
    json::field<&CharProps::underline>("underline"),
    json::field<&CharProps::underline_color>("underlineColor"),
    json::field<&CharProps::strike>("strike"),
    json::field<&CharProps::double_strike>("doubleStrike"),
    json::field<&CharProps::color>("color"),
    json::field<&CharProps::highlight>("highlight"),
    json::field<&CharProps::shading>("shading"),
    json::field<&CharProps::border>("border"),
    json::field<&CharProps::vert_align>("vertAlign"),
    json::field<&CharProps::caps>("caps"),
    json::field<&CharProps::small_caps>("smallCaps"),
    json::field<&CharProps::hidden>("hidden"),
    json::field<&CharProps::spacing>("spacing"),
    json::field<&CharProps::scale>("scale"),
    json::field<&CharProps::position>("position"),
    json::field<&CharProps::kern>("kern"),
    json::field<&CharProps::outline>("outline"),
    json::field<&CharProps::shadow>("shadow"),
    json::field<&CharProps::emboss>("emboss"),
    json::field<&CharProps::engrave>("engrave"),
    json::field<&CharProps::text_effects>("textEffects", FIELD_NOT_OVERLAID | FIELD_NOT_SUBTRACTED),
    json::field<&CharProps::lang>("lang"),
    json::field<&CharProps::no_proof>("noProof"),
    json::field<&CharProps::rtl>("rtl"),
    json::field<&CharProps::cs>("cs"),
    json::field<&CharProps::font_cs>("fontCs"),
    json::field<&CharProps::font_ea>("fontEa", FIELD_NOT_SUBTRACTED),
    json::field<&CharProps::size_cs>("sizeCs"),
    json::field<&CharProps::bold_cs>("boldCs"),
    json::field<&CharProps::italic_cs>("italicCs"),
    json::field<&CharProps::lang_bidi>("langBidi"),
    json::field<&CharProps::link>("link"),
    json::field<&CharProps::ins>("ins"),
    json::field<&CharProps::del>("del"),
    json::field<&CharProps::fmt_change>("fmtChange", FIELD_NOT_SUBTRACTED),
    // Later additions come last, so that the array form of older files
    // still reads.
    json::field<&CharProps::font_hansi>("fontHansi"),
    json::field<&CharProps::font_theme>("fontTheme"),
    json::field<&CharProps::font_hansi_theme>("fontHansiTheme"),
    json::field<&CharProps::font_ea_theme>("fontEaTheme"),
    json::field<&CharProps::font_cs_theme>("fontCsTheme"),
    json::field<&CharProps::lang_ea>("langEa"),
};
static_assert(std::size(CHAR_PROPS_FIELDS) == 46);
}  // namespace
const json::RecordDesc CHAR_PROPS_DESC{"struct CharProps", "struct CharProps with 46 elements", CHAR_PROPS_FIELDS};
}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::CharProps>::write(Writer& w, const doc::CharProps& v) {
  write_record(w, &v, doc::CHAR_PROPS_DESC);
}
brivel::json::Value brivel::json::Codec<brivel::doc::CharProps>::to_value(const doc::CharProps& v) {
  return record_to_value(&v, doc::CHAR_PROPS_DESC);
}
// Reading starts from empty properties; a run's are nearly always empty
// already, and building and moving in a new record for each run costs
// more than reading its few members.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::CharProps>::read(De& de, doc::CharProps& out) {
  if (!out.is_empty()) out = doc::CharProps{};
  return read_record(de, &out, doc::CHAR_PROPS_DESC);
}

template <>
const brivel::json::RecordDesc& brivel::json::record_desc<brivel::doc::CharProps>() {
  return doc::CHAR_PROPS_DESC;
}
