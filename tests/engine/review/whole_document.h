#pragma once
// Two documents compared whole, as the JSON document file holds them:
// every story, note, comment, header and footer, section, table, cell,
// equation, field, style, list definition and setting. The tests of tracked
// edits hold Accept All to the untracked edit and Reject All to the
// original with it, so that nothing a change touches is left unseen.
//
// What no answer can give back is never compared: who made a change and
// when, the numbers that tie marks to the table of recorded changes, the
// file's own properties, the markup a file said a control's markers in,
// and the Track Changes switch itself. Parts are compared in the order a
// reader meets them, not by their numbers. A test may
// leave out more top-level members of the file by name, for edits that a
// word processor makes outside tracking (a style's definition, a comment's
// text): it names them where it decides so, never here.

#include "doc/document/document.h"
#include "json/codec.h"
#include "json/value.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::engine::answers {

/// Keys left out wherever they stand: who and when, the revision numbers,
/// and the markup a Word file said a control's markers in. The markers'
/// looks are compared in their runs; the markup is kept from the file only
/// to be put back while the look is unchanged, and what it is depends on
/// the text beside the marker when the file was saved (a comment's marker
/// there, a change since answered).
inline constexpr std::string_view UNCOMPARED_KEYS[] = {"author", "date", "revision", "rsid", "rprXml", "endPrXml"};

/// Top-level members of the document file left out of every comparison:
/// the file's own properties (saved times, last author), the table of
/// recorded changes (an answered change may leave its record behind,
/// pointed at by nothing) and, in the settings, the Track Changes switch.
inline constexpr std::string_view UNCOMPARED_MEMBERS[] = {"core", "revisions"};
inline constexpr std::string_view UNCOMPARED_SETTINGS[] = {"trackChanges"};

namespace whole_detail {

template <size_t N>
bool listed(const std::string_view (&list)[N], std::string_view key) {
  return std::find(std::begin(list), std::end(list), key) != std::end(list);
}

inline std::string shown(const json::Value* v) {
  if (!v) return "(nothing)";
  std::string text = v->to_compact();
  if (text.size() > 600) text = text.substr(0, 600) + "…";
  return text;
}

inline std::string difference(const json::Value* a, const json::Value* b, const std::string& path) {
  const json::Value null;
  const json::Value& x = a ? *a : null;
  const json::Value& y = b ? *b : null;
  if (x.is_object() && y.is_object()) {
    const json::Object& ox = *x.as_object();
    const json::Object& oy = *y.as_object();
    auto ix = ox.begin();
    auto iy = oy.begin();
    // Both are sorted by key: walk them side by side.
    while (ix != ox.end() || iy != oy.end()) {
      const bool take_x = iy == oy.end() || (ix != ox.end() && ix->first <= iy->first);
      const bool take_y = ix == ox.end() || (iy != oy.end() && iy->first <= ix->first);
      const std::string& key = take_x ? ix->first : iy->first;
      if (!listed(UNCOMPARED_KEYS, key) && !(path == ".settings" && listed(UNCOMPARED_SETTINGS, key))) {
        std::string d = difference(take_x ? &ix->second : nullptr, take_y ? &iy->second : nullptr, path + "." + key);
        if (!d.empty()) return d;
      }
      if (take_x) ++ix;
      if (take_y) ++iy;
    }
    return "";
  }
  if (x.is_array() && y.is_array()) {
    const json::Array& ax = *x.as_array();
    const json::Array& ay = *y.as_array();
    for (size_t k = 0; k < std::min(ax.size(), ay.size()); ++k) {
      std::string d = difference(&ax[k], &ay[k], fmt::format("{}[{}]", path, k));
      if (!d.empty()) return d;
    }
    if (ax.size() != ay.size()) {
      const size_t k = std::min(ax.size(), ay.size());
      return fmt::format("{}: {} items against {}; the first apart: {} against {}", path, ax.size(), ay.size(),
                         shown(k < ax.size() ? &ax[k] : nullptr), shown(k < ay.size() ? &ay[k] : nullptr));
    }
    return "";
  }
  if (x == y) return "";
  return fmt::format("{}: {} against {}", path.empty() ? "." : path, shown(a), shown(b));
}

// Calls `ref` on every member of `v` that names a part (a note's
// reference, a text box's story and the next box of its chain, a
// comment's part, a section's headers and footers), in the order the
// document holds them, and `into` on every other member it walks into;
// `skip` names a top-level member left unwalked.
template <class Ref>
void each_part_ref(json::Value& v, const Ref& ref, std::string_view skip = {}) {
  if (json::Array* items = v.as_array()) {
    for (json::Value& item : *items) each_part_ref(item, ref);
    return;
  }
  json::Object* o = v.as_object();
  if (!o) return;
  const json::Value* type = o->get("type");
  const bool note_ref = type && type->as_string() && *type->as_string() == "noteRef";
  for (auto&& [key, member] : *o) {
    if (!skip.empty() && key == skip) continue;
    if (key == "story" || key == "part" || (key == "id" && note_ref) || (key == "next" && member.as_u64())) {
      ref(member);
    } else if ((key == "headers" || key == "footers") && member.as_object()) {
      for (auto&& [which, r] : *member.as_object()) ref(r);
    } else {
      each_part_ref(member, ref);
    }
  }
}

// The parts numbered 1, 2, 3... in the order a reader meets them (the
// body and the rest of the file first, then each part met in turn, then
// the parts nothing names, by their old numbers), and every reference to a
// part with them. The numbers only tie anchors to parts: a Word file keeps
// none of them, a reader numbers the parts as it meets them, an answer
// that takes a part away leaves a gap, and a pasted note's new part may
// take a lower number than the one it was copied from. Two documents that
// differ in them alone are the same document; a reference to the wrong
// part still shows, as the part's content under its new number.
inline void renumber_parts(json::Value& v) {
  json::Object* top = v.as_object();
  json::Value* parts = top ? v.get("parts") : nullptr;
  json::Object* members = parts ? parts->as_object() : nullptr;
  if (!members) return;
  std::vector<std::pair<uint64_t, std::string>> numbers;
  for (const auto& [key, part] : *members) {
    uint64_t n = 0;
    const auto [end, fault] = std::from_chars(key.data(), key.data() + key.size(), n);
    if (fault != std::errc() || end != key.data() + key.size()) return;  // not a document file: leave it be
    numbers.emplace_back(n, key);
  }
  std::sort(numbers.begin(), numbers.end());
  std::map<uint64_t, std::string> key_of;
  for (const auto& [n, key] : numbers) key_of.emplace(n, key);
  std::map<uint64_t, uint64_t> dense;
  std::vector<uint64_t> met;
  const auto meet = [&](json::Value& r) {
    const std::optional<uint64_t> n = r.as_u64();
    if (n && key_of.contains(*n) && dense.emplace(*n, dense.size() + 1).second) met.push_back(*n);
  };
  each_part_ref(v, meet, "parts");
  for (size_t next = 0, last = 0;; ) {
    for (; next < met.size(); ++next) each_part_ref(*members->get(key_of.at(met[next])), meet);
    while (last < numbers.size() && dense.contains(numbers[last].first)) ++last;
    if (last == numbers.size()) break;
    dense.emplace(numbers[last].first, dense.size() + 1);
    met.push_back(numbers[last].first);
  }
  const auto mapped = [&](json::Value& r) {
    const std::optional<uint64_t> n = r.as_u64();
    if (!n) return;
    const auto it = dense.find(*n);
    r = it == dense.end() ? json::Value(fmt::format("no part {}", *n)) : json::Value(it->second);
  };
  each_part_ref(v, mapped);
  json::Object renumbered;
  for (const auto& [n, key] : numbers) renumbered.insert_or_assign(std::to_string(dense.at(n)), std::move(*members->get(key)));
  *parts = json::Value(std::move(renumbered));
}

}  // namespace whole_detail

/// The document as the JSON document file holds it, less the members left
/// out of every comparison and those named in `left_out`.
inline json::Value whole_value(const doc::Document& d, std::span<const std::string_view> left_out = {}) {
  json::Value v = json::Codec<doc::Document>::to_value(d);
  if (json::Object* o = v.as_object()) {
    erase_if(*o, [&](const auto& member) {
      return whole_detail::listed(UNCOMPARED_MEMBERS, member.first) ||
             std::find(left_out.begin(), left_out.end(), member.first) != left_out.end();
    });
  }
  whole_detail::renumber_parts(v);
  return v;
}

/// Empty when the two documents are the same as the document file holds
/// them (but for what is left out), else the first place where they part,
/// as a path into the file ("body[3].runs[1].props.bold"), with both
/// values.
inline std::string whole_difference(const doc::Document& got, const doc::Document& want,
                                    std::span<const std::string_view> left_out = {}) {
  const json::Value a = whole_value(got, left_out);
  const json::Value b = whole_value(want, left_out);
  return whole_detail::difference(&a, &b, "");
}

}  // namespace brivel::engine::answers
