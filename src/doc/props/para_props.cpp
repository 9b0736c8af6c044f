#include "doc/props/para_props.h"

#include "json/codec.h"

namespace brivel::doc {

ParaProps::ParaProps(const ParaProps&) = default;
ParaProps::ParaProps(ParaProps&&) noexcept = default;
ParaProps& ParaProps::operator=(const ParaProps&) = default;
ParaProps& ParaProps::operator=(ParaProps&&) noexcept = default;
ParaProps::~ParaProps() = default;
bool operator==(const ParaProps&, const ParaProps&) = default;

// The field table, in para_props_json.cpp, drives overlay, is_empty and
// the debug text.
extern const json::RecordDesc PARA_PROPS_DESC;

void ParaProps::overlay(const ParaProps& other) { json::overlay_fields(this, &other, PARA_PROPS_DESC); }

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
  return json::fields_unset(this, PARA_PROPS_DESC);
}

void append_debug(std::string& out, DropCapKind value) { out += value == DropCapKind::Margin ? "Margin" : "Drop"; }

void append_debug(std::string& out, const ParaProps& props) { json::append_record_debug(out, &props, PARA_PROPS_DESC); }

}  // namespace brivel::doc
