/*
 * Merges, subtracts and filters character property records in which any field may be unset. One
 * list of member pointers drives the overlay, the subtraction and the debug text, while type tests
 * at compile time single out the fields that need other handling. The methods that split off links
 * and tracked changes name their fields by hand, so a new field has to be weighed there
 * separately. The const overloads copy the record and let the rvalue overloads do the work in
 * place.
 */
#include "doc/char_props.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace brivel::doc {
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
  // minus compares against this name, so renaming it here changes more than the debug text.
  visit("font_ea", &CharProps::font_ea);
  visit("size_cs", &CharProps::size_cs);
  visit("bold_cs", &CharProps::bold_cs);
  visit("italic_cs", &CharProps::italic_cs);
  visit("lang_bidi", &CharProps::lang_bidi);
  visit("link", &CharProps::link);
  visit("ins", &CharProps::ins);
  visit("del", &CharProps::del);
  visit("fmt_change", &CharProps::fmt_change);
}

// Applying a member pointer to an lvalue gives a reference, which is stripped here to compare the
// declared type.
template <typename Member>
using FieldOf = std::remove_cvref_t<decltype(std::declval<CharProps&>().*std::declval<Member>())>;

template <typename Member>
constexpr bool IS_TEXT_EFFECTS = std::is_same_v<FieldOf<Member>, std::optional<Box<TextEffects>>>;
template <typename Member>
constexpr bool IS_FMT_CHANGE = std::is_same_v<FieldOf<Member>, std::optional<PropChange<CharProps>>>;

}  // namespace

// A field set in `other` wins and an unset one leaves this record's value alone. A format change
// is copied like any plain field.
void CharProps::overlay(const CharProps& other) {
  visit_fields([&](std::string_view, auto member) {
    if constexpr (!IS_TEXT_EFFECTS<decltype(member)>) {
      if (other.*member) this->*member = other.*member;
    }
  });
  // Text effects merge part by part; the other record's present but empty
  // effects still leave a present record here.
  if (other.text_effects) {
    // The merge needs a record to write into; effects already here are kept and merged over.
    if (!text_effects) text_effects = Box<TextEffects>(TextEffects::empty());
    (*text_effects)->overlay(**other.text_effects);
  }
}

CharProps CharProps::overlaid(const CharProps& other) && {
  overlay(other);
  return std::move(*this);
}

// The temporary copy selects the rvalue overload; calling it on *this would recurse without end.
CharProps CharProps::overlaid(const CharProps& other) const& { return CharProps(*this).overlaid(other); }

// Drops what `other` already says. A field set there but unset here stays unset, so overlaying the
// result on `other` brings that field back.
CharProps CharProps::minus(const CharProps& other) && {
  visit_fields([&](std::string_view name, auto member) {
    using Member = decltype(member);
    if constexpr (!IS_TEXT_EFFECTS<Member> && !IS_FMT_CHANGE<Member>) {
      // Leaves only the visitor, so this field is kept even when equal and the walk goes on.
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

// The counterpart of formatting: each field survives in exactly one of the two. A new field is
// dropped here and kept there unless both are changed.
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
  // The style goes only together with a link; without one, the same style stays.
  if (link && style == "Hyperlink") out.style.reset();
  out.link.reset();
  return out;
}

bool CharProps::is_empty() const { return *this == CharProps{}; }

void append_debug(std::string& out, const CharProps& props) {
  DebugStruct fields(out, "CharProps");
  visit_fields([&](std::string_view name, auto member) { fields.field(name, props.*member); });
  fields.finish();
}

}  // namespace brivel::doc
