/*
 * Matches alignment words to RubyAlign and defines the JSON form of ruby objects, with the
 * alignment written by the same names in both.
 */
#include "doc/object/ruby.h"

#include "doc/object/object_json.h"

namespace brivel::doc {

std::optional<RubyAlign> ruby_align_from_ooxml(std::string_view word) {
  for (size_t k = 0; k < RUBY_ALIGN_NAMES.size(); ++k) {
    // The index is the enumerator's value, so the name table must keep the enum's order: "left" is
    // at 3, which is RubyAlign::Left.
    if (RUBY_ALIGN_NAMES[k] == word) return static_cast<RubyAlign>(k);
  }
  return std::nullopt;
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::RubyAlign, brivel::doc::RUBY_ALIGN_NAMES, "enum RubyAlign")

namespace brivel::doc::obj {

namespace {

using json::FIELD_DEFAULT;

bool omit_empty_lang(const void* rec) { return static_cast<const Ruby*>(rec)->lang.empty(); }
// Dereferences props without a check, relying on the rule that a Ruby always has them.
bool omit_empty_props(const void* rec) { return static_cast<const Ruby*>(rec)->props->is_empty(); }

// The sizes differ on purpose: size and raise must be present, while base_size falls back to 0,
// which means not recorded.
constexpr json::FieldDesc RUBY_FIELDS[] = {
    json::field<&Ruby::base>("base"),
    json::field<&Ruby::ruby>("ruby"),
    json::field<&Ruby::align>("align", FIELD_DEFAULT),
    required_f32_field<&Ruby::size>("size"),
    required_f32_field<&Ruby::raise>("raise"),
    defaulted_f32_field<&Ruby::base_size>("base_size"),
    json::field<&Ruby::lang>("lang", FIELD_DEFAULT, omit_empty_lang),
    json::field<&Ruby::props>("props", FIELD_DEFAULT, omit_empty_props),
};

}  // namespace

const json::RecordDesc RUBY_DESC{"struct variant InlineObject::Ruby",
                                 "struct variant InlineObject::Ruby with 8 elements", RUBY_FIELDS};

}  // namespace brivel::doc::obj
