#include "doc/props/char_props.h"

#include "doc/props/prop_change_json.h"
#include "json/codec.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace brivel::doc {

CharProps::CharProps(const CharProps&) = default;
CharProps::CharProps(CharProps&&) noexcept = default;
CharProps& CharProps::operator=(const CharProps&) = default;
CharProps& CharProps::operator=(CharProps&&) noexcept = default;
CharProps::~CharProps() = default;
bool operator==(const CharProps&, const CharProps&) = default;

namespace {

// Calls visit(name, member) for every field, in declaration order. The one
// list keeps overlay, minus and the debug text in step with the record.
template <typename Visit>
void visit_fields(Visit&& visit) {
  visit("style", &CharProps::style);
  visit("font", &CharProps::font);
  visit("size", &CharProps::size);
  visit("bold", &CharProps::bold);
  visit("italic", &CharProps::italic);
  visit("underline", &CharProps::underline);
  visit("underline_color", &CharProps::underline_color);
  visit("strike", &CharProps::strike);
  visit("double_strike", &CharProps::double_strike);
  visit("color", &CharProps::color);
  visit("highlight", &CharProps::highlight);
  visit("shading", &CharProps::shading);
  visit("border", &CharProps::border);
  visit("vert_align", &CharProps::vert_align);
  visit("caps", &CharProps::caps);
  visit("small_caps", &CharProps::small_caps);
  visit("hidden", &CharProps::hidden);
  visit("spacing", &CharProps::spacing);
  visit("scale", &CharProps::scale);
  visit("position", &CharProps::position);
  visit("kern", &CharProps::kern);
  visit("outline", &CharProps::outline);
  visit("shadow", &CharProps::shadow);
  visit("emboss", &CharProps::emboss);
  visit("engrave", &CharProps::engrave);
  visit("text_effects", &CharProps::text_effects);
  visit("lang", &CharProps::lang);
  visit("no_proof", &CharProps::no_proof);
  visit("rtl", &CharProps::rtl);
  visit("cs", &CharProps::cs);
  visit("font_cs", &CharProps::font_cs);
  visit("font_ea", &CharProps::font_ea);
  visit("size_cs", &CharProps::size_cs);
  visit("bold_cs", &CharProps::bold_cs);
  visit("italic_cs", &CharProps::italic_cs);
  visit("lang_bidi", &CharProps::lang_bidi);
  visit("link", &CharProps::link);
  visit("ins", &CharProps::ins);
  visit("del", &CharProps::del);
  visit("fmt_change", &CharProps::fmt_change);
  visit("font_hansi", &CharProps::font_hansi);
  visit("font_theme", &CharProps::font_theme);
  visit("font_hansi_theme", &CharProps::font_hansi_theme);
  visit("font_ea_theme", &CharProps::font_ea_theme);
  visit("font_cs_theme", &CharProps::font_cs_theme);
  visit("lang_ea", &CharProps::lang_ea);
}

template <typename Member>
using FieldOf = std::remove_cvref_t<decltype(std::declval<CharProps&>().*std::declval<Member>())>;

template <typename Member>
constexpr bool IS_TEXT_EFFECTS = std::is_same_v<FieldOf<Member>, std::optional<Box<TextEffects>>>;
template <typename Member>
constexpr bool IS_FMT_CHANGE = std::is_same_v<FieldOf<Member>, std::optional<PropChange<CharProps>>>;

}  // namespace

void CharProps::overlay(const CharProps& other) {
  visit_fields([&](std::string_view, auto member) {
    if constexpr (!IS_TEXT_EFFECTS<decltype(member)>) {
      if (other.*member) this->*member = other.*member;
    }
  });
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
  visit_fields([&](std::string_view name, auto member) {
    using Member = decltype(member);
    if constexpr (!IS_TEXT_EFFECTS<Member> && !IS_FMT_CHANGE<Member>) {
      if (name == "font_ea") return;
      if (this->*member == other.*member) (this->*member).reset();
    }
  });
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
  // Field by field, without building a default record to compare with
  // (writers ask this of every run).
  bool empty = true;
  visit_fields([&](std::string_view, auto member) { empty = empty && !(this->*member).has_value(); });
  return empty;
}

void append_debug(std::string& out, const CharProps& props) {
  DebugStruct fields(out, "CharProps");
  visit_fields([&](std::string_view name, auto member) { fields.field(name, props.*member); });
  fields.finish();
}

}  // namespace brivel::doc

namespace brivel::doc {
namespace {
// Declaration order: the key order of both texts and the element order of
// the array form. Every field is optional: left out when unset, unset when
// absent or null.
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
    json::field<&CharProps::text_effects>("textEffects"),
    json::field<&CharProps::lang>("lang"),
    json::field<&CharProps::no_proof>("noProof"),
    json::field<&CharProps::rtl>("rtl"),
    json::field<&CharProps::cs>("cs"),
    json::field<&CharProps::font_cs>("fontCs"),
    json::field<&CharProps::font_ea>("fontEa"),
    json::field<&CharProps::size_cs>("sizeCs"),
    json::field<&CharProps::bold_cs>("boldCs"),
    json::field<&CharProps::italic_cs>("italicCs"),
    json::field<&CharProps::lang_bidi>("langBidi"),
    json::field<&CharProps::link>("link"),
    json::field<&CharProps::ins>("ins"),
    json::field<&CharProps::del>("del"),
    json::field<&CharProps::fmt_change>("fmtChange"),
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
