// Recorded formatting changes as property differences and as words.
#include "engine/cmd/fmt_revisions/fmt_revisions.h"

#include "doc/section/section_props.h"
#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"
#include "json/codec.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <cmath>
#include <fmt/format.h>
#include <initializer_list>

namespace brivel::engine::cmd::fmt_revisions {
namespace {

// The items of two JSON forms: the current members that differ, then the
// members that are gone; `left_out` keys take no part.
std::vector<json::Value> diff(json::Value earlier, json::Value current, std::initializer_list<std::string_view> left_out) {
  // Both sides must be JSON objects; any other form gives an empty list, not an error.
  json::Object* old_members = earlier.as_object();
  json::Object* new_members = current.as_object();
  if (!old_members || !new_members) return {};
  // The keys are erased from both by-value copies, so neither loop below can report them and the
  // caller's records stay untouched.
  for (std::string_view key : left_out) {
    if (auto it = old_members->find(key); it != old_members->end()) old_members->erase(it);
    if (auto it = new_members->find(key); it != new_members->end()) new_members->erase(it);
  }
  std::vector<json::Value> items;
  for (const auto& [key, value] : *new_members) {
    const auto it = old_members->find(key);
    // A member counts as different when it is new or its value is not equal; equal members are
    // passed over silently.
    if (it == old_members->end() || !(it->second == value)) {
      items.push_back(json::Value::object({{"prop", key}, {"value", value}}));
    }
  }
  for (const auto& [key, value] : *old_members) {
    if (new_members->find(key) != new_members->end()) continue;
    // A missing member has no current value to show. A boolean that is gone is reported as false,
    // so `phrase` words a lost "bold" as "Not bold"; other kinds get null, which `phrase` turns
    // into "(default)".
    items.push_back(json::Value::object(
        {{"prop", key}, {"value", value.kind() == json::Value::Kind::Bool ? json::Value(false) : json::Value()}}));
  }
  return items;
}

// A number with at most two decimals, without trailing zeros.
std::string number_text(double v) {
  // Infinity and NaN have no digits to trim, so they are shown as "0".
  if (!std::isfinite(v)) return "0";
  // Two decimals guarantee a point in the text, so trimming zeros stops there at the latest: 100
  // goes "100.00", "100.", "100" and keeps its own zeros, while 10.5 gives "10.5".
  std::string text = fmt::format("{:.2f}", v);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A small negative such as -0.001 is formatted as "-0.00" and trimmed to "-0"; the sign is
  // dropped here.
  if (text == "-0") text = "0";
  return text;
}

std::string phrase(const json::Value& item) {
  const json::Value* prop = item.get("prop");
  // A missing or non-string "prop" gives an empty label instead of a failure.
  const std::string label = words(prop && prop->as_string() ? std::string_view(*prop->as_string()) : std::string_view());
  const json::Value* value = item.get("value");
  if (!value || value->is_null()) return fmt::format("{}: (default)", label);
  switch (value->kind()) {
    case json::Value::Kind::Bool:
      return *value->as_bool() ? label : fmt::format("Not {}", unicode::to_lower(label));
    case json::Value::Kind::Unsigned:
    case json::Value::Kind::Signed:
    case json::Value::Kind::Float:
      return fmt::format("{}: {}", label, number_text(*value->as_f64()));
    case json::Value::Kind::String:
      return fmt::format("{}: {}", label, *value->as_string());
    default:
      // Arrays and objects have no wording of their own and are shown as compact JSON.
      return fmt::format("{}: {}", label, value->to_compact());
  }
}

}  // namespace

std::vector<json::Value> char_diff(const doc::CharProps& props) {
  if (!props.fmt_change) return {};
  // Both sides go through formatting(), so no key has to be left out by name here.
  return diff(json::to_value(props.fmt_change->old->formatting()), json::to_value(props.formatting()), {});
}

std::vector<json::Value> para_diff(const doc::ParaProps& props) {
  if (!props.fmt_change) return {};
  return diff(json::to_value(props.fmt_change->old->formatting()), json::to_value(props.formatting()), {});
}

std::vector<json::Value> table_diff(const doc::TableProps& props) {
  if (!props.fmt_change) return {};
  // The whole record is serialized, its recorded change included; without leaving that key out,
  // the change would list itself as a difference.
  return diff(json::to_value(*props.fmt_change->old), json::to_value(props), {"fmtChange"});
}

std::vector<json::Value> row_diff(const doc::RowProps& props) {
  if (!props.fmt_change) return {};
  // A row's insertion and deletion marks are tracked changes of their own, which `resolve_row`
  // keeps either way, so they are not listed as formatting.
  return diff(json::to_value(*props.fmt_change->old), json::to_value(props), {"fmtChange", "ins", "del"});
}

std::vector<json::Value> cell_diff(const doc::CellProps& props) {
  if (!props.fmt_change) return {};
  return diff(json::to_value(*props.fmt_change->old), json::to_value(props), {"fmtChange"});
}

std::vector<json::Value> section_diff(const doc::SectionProps& props) {
  if (!props.fmt_change) return {};
  // Rejecting keeps the current headers and footers, so a difference in them is not reported as
  // something to undo.
  return diff(json::to_value(*props.fmt_change->old), json::to_value(props), {"fmtChange", "headers", "footers"});
}

std::string words(std::string_view key) {
  std::string out;
  size_t chars = 0;
  // `at` counts bytes and `chars` counts code points, so the limit never cuts a multi-byte
  // character in half.
  for (size_t at = 0; at < key.size() && chars < MAX_LABEL_CHARS; ++chars) {
    const unicode::Decoded d = unicode::decode_utf8(key, at);
    if (chars == 0) {
      unicode::append_upper(out, d.cp);
    } else if (unicode::is_uppercase(d.cp)) {
      // Each capital after the first character starts a new word, so a run of them is split up:
      // "showURL" becomes "Show u r l".
      std::string one;
      unicode::append_utf8(one, d.cp);
      out += ' ';
      out += unicode::to_lower(one);
    } else {
      out.append(key, at, d.len);
    }
    at += d.len;
  }
  return out;
}

std::string describe(std::span<const json::Value> items) {
  if (items.empty()) return "Formatted";
  std::string out = "Formatted: ";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += phrase(items[i]);
  }
  return out;
}

}  // namespace brivel::engine::cmd::fmt_revisions
