#include "doc/props/line_spacing.h"

#include "base/try.h"
#include "json/codec.h"

#include <optional>

namespace brivel::doc {

void append_debug(std::string& out, const LineSpacing& spacing) {
  constexpr std::array<std::string_view, 3> names = {"Multiple", "AtLeast", "Exactly"};
  out += names[static_cast<size_t>(spacing.rule)];
  out += '(';
  json::append_debug_f32(out, spacing.value);
  out += ')';
}

}  // namespace brivel::doc

// The JSON form is {"rule": name, "value": number}: the rule is the tag of
// an adjacently tagged union, the number its content. Reading accepts the
// members in either order, skips other keys, and always reads the rule
// before the number; the array form is [rule, number].

namespace brivel::json {
namespace {

using doc::LINE_SPACING_RULE_NAMES;
using doc::LineSpacing;

constexpr std::string_view EXPECTING = "adjacently tagged enum LineSpacing";
constexpr std::string_view RULE = "rule";
constexpr std::string_view VALUE = "value";

enum class Member : uint8_t { Rule, Value };

// The next of "rule" and "value", skipping every other key with its value.
[[nodiscard]] Result<std::optional<Member>> next_member(De& de) {
  for (;;) {
    auto key = TRY(de.next_key());
    if (!key) return std::optional<Member>{};
    if (*key == RULE) return std::optional<Member>(Member::Rule);
    if (*key == VALUE) return std::optional<Member>(Member::Value);
    TRY(de.skip());
  }
}

// The rule under "rule": a name, or {"name": null}.
[[nodiscard]] Result<LineSpacing::Rule> read_rule(De& de) {
  size_t index = TRY(read_unit_enum(de, LINE_SPACING_RULE_NAMES, "variant of enum LineSpacing"));
  return static_cast<LineSpacing::Rule>(index);
}

// After both members: a further "rule" or "value" is a duplicate.
[[nodiscard]] Result<void> finish_map(De& de) {
  auto more = TRY(next_member(de));
  if (more) return std::unexpected(Error::duplicate_field(*more == Member::Rule ? RULE : VALUE));
  return de.end(Form::Map, 0);
}

[[nodiscard]] Result<void> read_map(De& de, LineSpacing& out) {
  auto first = TRY(next_member(de));
  if (!first) return std::unexpected(Error::missing_field(RULE));
  if (*first == Member::Rule) {
    out.rule = TRY(read_rule(de));
    auto second = TRY(next_member(de));
    if (!second) return std::unexpected(Error::missing_field(VALUE));
    if (*second == Member::Rule) return std::unexpected(Error::duplicate_field(RULE));
    TRY(Codec<float>::read(de, out.value));
    return finish_map(de);
  }
  // The number comes first: hold it until the rule is known.
  Content held = TRY(de.capture());
  auto second = TRY(next_member(de));
  if (!second) return std::unexpected(Error::missing_field(RULE));
  if (*second == Member::Value) return std::unexpected(Error::duplicate_field(VALUE));
  out.rule = TRY(read_rule(de));
  ContentDe value(held);
  if (auto r = Codec<float>::read(value, out.value); !r) return std::unexpected(de.fix(std::move(r).error()));
  return finish_map(de);
}

[[nodiscard]] Result<void> read_seq(De& de, LineSpacing& out) {
  if (!TRY(de.next_element())) return std::unexpected(Error::invalid_length(0, EXPECTING));
  // Only the plain name here (or, from buffered content, the index).
  Identifier id = TRY(de.read_identifier("variant identifier"));
  out.rule = static_cast<LineSpacing::Rule>(TRY(variant_index(id, LINE_SPACING_RULE_NAMES)));
  if (!TRY(de.next_element())) return std::unexpected(Error::invalid_length(1, EXPECTING));
  TRY(Codec<float>::read(de, out.value));
  return de.end(Form::Seq, 2);
}

}  // namespace

void Codec<LineSpacing>::write(Writer& w, const LineSpacing& v) {
  w.begin_object();
  w.key(RULE);
  w.string(LINE_SPACING_RULE_NAMES[static_cast<size_t>(v.rule)]);
  // "value" refuses null, so the number is always finite (-0 stays -0.0).
  w.key(VALUE);
  w.f32(finite_f32(v.value));
  w.end_object();
}

Value Codec<LineSpacing>::to_value(const LineSpacing& v) {
  Value obj{Object{}};
  obj.set(RULE, Value(LINE_SPACING_RULE_NAMES[static_cast<size_t>(v.rule)]));
  obj.set(VALUE, Value(static_cast<double>(finite_f32(v.value))));
  return obj;
}

Result<void> Codec<LineSpacing>::read(De& de, LineSpacing& out) {
  out = LineSpacing{};
  Form form = TRY(de.begin_struct(EXPECTING));
  return form == Form::Map ? read_map(de, out) : read_seq(de, out);
}

}  // namespace brivel::json
