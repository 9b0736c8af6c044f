#include "doc/props/para_props.h"

#include <string_view>
#include <type_traits>

namespace brivel::doc {

ParaProps::ParaProps(const ParaProps&) = default;
ParaProps::ParaProps(ParaProps&&) noexcept = default;
ParaProps& ParaProps::operator=(const ParaProps&) = default;
ParaProps& ParaProps::operator=(ParaProps&&) noexcept = default;
ParaProps::~ParaProps() = default;
bool operator==(const ParaProps&, const ParaProps&) = default;

namespace {

// Calls visit(name, member) for every field, in declaration order. The one
// list keeps overlay and the debug text in step with the record.
template <typename Visit>
void visit_fields(Visit&& visit) {
  visit("style", &ParaProps::style);
  visit("align", &ParaProps::align);
  visit("indent_left", &ParaProps::indent_left);
  visit("indent_right", &ParaProps::indent_right);
  visit("indent_first", &ParaProps::indent_first);
  visit("indent_left_chars", &ParaProps::indent_left_chars);
  visit("indent_right_chars", &ParaProps::indent_right_chars);
  visit("indent_first_chars", &ParaProps::indent_first_chars);
  visit("space_before", &ParaProps::space_before);
  visit("space_after", &ParaProps::space_after);
  visit("line_spacing", &ParaProps::line_spacing);
  visit("contextual_spacing", &ParaProps::contextual_spacing);
  visit("mirror_indents", &ParaProps::mirror_indents);
  visit("keep_next", &ParaProps::keep_next);
  visit("keep_lines", &ParaProps::keep_lines);
  visit("page_break_before", &ParaProps::page_break_before);
  visit("widow_control", &ParaProps::widow_control);
  visit("outline_level", &ParaProps::outline_level);
  visit("numbering", &ParaProps::numbering);
  visit("tabs", &ParaProps::tabs);
  visit("shading", &ParaProps::shading);
  visit("borders", &ParaProps::borders);
  visit("suppress_hyphens", &ParaProps::suppress_hyphens);
  visit("suppress_line_numbers", &ParaProps::suppress_line_numbers);
  visit("bidi", &ParaProps::bidi);
  visit("drop_cap", &ParaProps::drop_cap);
  visit("kinsoku", &ParaProps::kinsoku);
  visit("word_wrap", &ParaProps::word_wrap);
  visit("overflow_punct", &ParaProps::overflow_punct);
  visit("top_line_punct", &ParaProps::top_line_punct);
  visit("auto_space_de", &ParaProps::auto_space_de);
  visit("auto_space_dn", &ParaProps::auto_space_dn);
  visit("num_change", &ParaProps::num_change);
  visit("fmt_change", &ParaProps::fmt_change);
  visit("snap_to_grid", &ParaProps::snap_to_grid);
  visit("space_before_auto", &ParaProps::space_before_auto);
  visit("space_after_auto", &ParaProps::space_after_auto);
  visit("space_before_lines", &ParaProps::space_before_lines);
  visit("space_after_lines", &ParaProps::space_after_lines);
  visit("frame", &ParaProps::frame);
}

template <typename Member>
using FieldOf = std::remove_cvref_t<decltype(std::declval<ParaProps&>().*std::declval<Member>())>;

// The tracked-change fields, which overlay leaves alone.
template <typename Member>
constexpr bool IS_CHANGE_RECORD = std::is_same_v<FieldOf<Member>, std::optional<Box<NumChange>>> ||
                                  std::is_same_v<FieldOf<Member>, std::optional<PropChange<ParaProps>>>;

}  // namespace

void ParaProps::overlay(const ParaProps& other) {
  visit_fields([&](std::string_view, auto member) {
    if constexpr (!IS_CHANGE_RECORD<decltype(member)>) {
      if (other.*member) this->*member = other.*member;
    }
  });
}

ParaProps ParaProps::formatting() const {
  ParaProps out = *this;
  out.num_change.reset();
  out.fmt_change.reset();
  return out;
}

void ParaProps::cancel_char_indents(bool left, bool right, bool first) {
  if (left) indent_left_chars = 0.0f;
  if (right) indent_right_chars = 0.0f;
  if (first) indent_first_chars = 0.0f;
}

bool ParaProps::is_empty() const {
  // Field by field, without building a default record to compare with
  // (writers ask this of every paragraph).
  bool empty = true;
  visit_fields([&](std::string_view, auto member) { empty = empty && !(this->*member).has_value(); });
  return empty;
}

void append_debug(std::string& out, const ParaProps& props) {
  DebugStruct fields(out, "ParaProps");
  visit_fields([&](std::string_view name, auto member) { fields.field(name, props.*member); });
  fields.finish();
}

}  // namespace brivel::doc
