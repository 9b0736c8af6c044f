// The phonetic guide: ruby text over a run of plain text. The base text
// moves into one ruby object; the paragraph keeps only its anchor.

#include "engine/cmd/phonetic/phonetic.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::phonetic {
namespace {

using doc::obj::Ruby;

// Offsets count UTF-8 bytes, and U+FFFC takes three of them, so a guide's anchor spans `off` to
// `off + 3`.
constexpr uint64_t ANCHOR_BYTES = 3;
constexpr size_t MAX_CHARS = 255;
constexpr float MAX_POINTS = 1584;
constexpr char32_t ANCHOR = 0xFFFC;

// Tabs and line breaks fall in the first range, so they count as control characters too.
bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

// Object anchors and control characters dropped, cut to 255 characters.
std::string cleaned(std::string_view text) {
  std::string out;
  size_t chars = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    if (cp == ANCHOR || is_control(cp)) continue;
    // Tested after the skip above, so dropped characters don't use up the limit.
    if (chars == MAX_CHARS) break;
    out.append(text, off, len);
    chars += 1;
  }
  return out;
}

float default_size(float base) { return std::max(1.0f, std::floor(base) * 0.5f); }

// Size 5 over base 10.5 with offset 0 gives 1 + 8.4 = 9.4. `state` and `phonetic` solve this sum
// for the offset, and the creation of a guide writes it out again, so the factors 0.2 and 0.8 must
// change in all of those places together.
float raise_for(float size, float base, float offset) {
  return std::clamp(0.2f * size + 0.8f * base + offset, 0.0f, MAX_POINTS);
}

// Null stands for a missing paragraph, no object at the offset, or an object of another kind. The
// pointer leads into the document, so don't keep it across an edit.
const Ruby* ruby_object(const doc::Document& d, const doc::Pos& at) {
  const doc::Paragraph* para = d.para(at.story, at.path);
  if (!para) return nullptr;
  const auto found = para->object_at(at.off);
  return found ? found->first->as<Ruby>() : nullptr;
}

// Round to one decimal, -0 as 0; null when not finite.
json::Value one_decimal(float v) {
  if (!std::isfinite(v)) return json::Value();
  double r = std::round(static_cast<double>(v) * 10) / 10;
  // -0.04 rounds to -0, which compares equal to 0 and is replaced by plain 0.
  if (r == 0) r = 0;
  return json::Value(r);
}

}  // namespace

// Finds the run holding the byte at the offset and resolves its size together with the paragraph's
// style. With runs of 5 and 4 bytes, offset 5 belongs to the second run, and offset 9 falls back
// to the paragraph mark.
float base_size(const doc::Document& d, const doc::Pos& at) {
  const doc::Paragraph* para = d.para(at.story, at.path);
  if (!para) return 10.5f;
  const doc::CharProps* props = para->mark.get();
  uint64_t end = 0;
  for (const doc::Run& run : para->runs) {
    end += run.len;
    if (end > at.off) {
      props = run.props.get();
      break;
    }
  }
  std::optional<std::string_view> style;
  if (para->props->style) style = *para->props->style;
  const float size = d.styles->resolve_char_in(style, nullptr, *props).size;
  // Has to come before the clamp, which would pass a NaN through.
  if (!std::isfinite(size)) return 10.5f;
  return std::clamp(size, 1.0f, MAX_POINTS);
}

std::optional<doc::Pos> ruby_at(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  const doc::Document& d = session.doc;
  if (!d.para(start.story, start.path) || start.story != end.story || start.path != end.path) return std::nullopt;
  // With guides on both sides of the caret, the one after it wins.
  if (start.off == end.off) {
    if (ruby_object(d, start)) return start;
    // Offsets are unsigned: without this test, a caret near the paragraph's start would wrap
    // around.
    if (start.off >= ANCHOR_BYTES) {
      doc::Pos before = start;
      before.off -= ANCHOR_BYTES;
      if (ruby_object(d, before)) return before;
    }
    return std::nullopt;
  }
  if (end.off - start.off == ANCHOR_BYTES && ruby_object(d, start)) return start;
  return std::nullopt;
}

json::Value state(const Session& session) {
  if (const std::optional<doc::Pos> at = ruby_at(session)) {
    // Not null, because `ruby_at` returns just those positions where `ruby_object` found a guide.
    const Ruby& r = *ruby_object(session.doc, *at);
    const float b = r.base_size > 0 ? r.base_size : base_size(session.doc, *at);
    // The raise formula solved for the offset: 9.4 - 8.4 - 1 = 0. A raise that was clamped gives
    // back another offset than was asked for: size 5, base 10.5 and offset -20 store a raise of 0,
    // which reads as -9.4.
    const float offset = r.raise - 0.8f * b - 0.2f * r.size;
    return json::Value::object({{"base", json::Value(r.base)},
                                {"ruby", json::Value(r.ruby)},
                                {"align", json::Value(doc::RUBY_ALIGN_NAMES[static_cast<size_t>(r.align)])},
                                {"size", format::f32_value(r.size)},
                                {"offset", one_decimal(offset)},
                                {"existing", json::Value(true)}});
  }
  const auto [start, end] = session.sel.ordered();
  std::string base;
  // A selection across paragraphs can't take a guide, so its base is reported as empty.
  if (start.story == end.story && start.path == end.path) base = cleaned(session.selected_text());
  const doc::Paragraph* para = session.doc.para(start.story, start.path);
  const float b = base_size(session.doc, start);
  const float size = para && std::isfinite(b) ? default_size(b) : 5.0f;
  return json::Value::object({{"base", json::Value(base)},
                              {"ruby", json::Value("")},
                              {"align", json::Value("center")},
                              {"size", format::f32_value(size)},
                              {"offset", json::Value(0.0)},
                              {"existing", json::Value(false)}});
}

namespace {

// Without "ruby" it asks for the dialog and reports the state, changing no text. Otherwise a guide
// at the selection is changed, or taken away when the text is empty; with no guide there, a new
// one is made. The parameters are checked before the document is touched.
[[nodiscard]] CmdResult<json::Value> phonetic(Session& session, const json::Value& params) {
  const json::Value* ruby_param = p::get(params, "ruby");
  if (!ruby_param) {
    session.request_ui(json::Value::object({{"open", json::Value("phonetic")}}));
    return state(session);
  }
  std::string text;
  if (const std::string* given = ruby_param->as_string()) {
    // Trimmed after cleaning, so text of nothing but blanks ends up empty and, like null, asks for
    // removal.
    text = std::string(unicode::trim(cleaned(*given)));
  } else if (!ruby_param->is_null()) {
    return std::unexpected(CmdError::bad_params("`ruby` must be a string or null"));
  }
  std::optional<doc::RubyAlign> align;
  if (auto name = p::str(params, "align")) {
    align = doc::ruby_align_from_ooxml(*name);
    if (!align) return std::unexpected(CmdError::bad_params(fmt::format("unknown alignment `{}`", *name)));
  }
  std::optional<float> size;
  if (auto v = p::f32(params, "size")) size = std::clamp(*v, 1.0f, MAX_POINTS);
  std::optional<float> offset;
  if (auto v = p::f32(params, "offset")) offset = std::clamp(*v, -MAX_POINTS, MAX_POINTS);

  doc::Document& d = session.doc;
  if (const std::optional<doc::Pos> at = ruby_at(session)) {
    auto writable = d.para_mut(at->story, at->path);
    if (!writable) return std::unexpected(CmdError::from(writable.error()));
    doc::Paragraph* para = *writable;
    // Used unchecked, since `ruby_at` has just found a guide at this offset.
    auto found = para->object_at_mut(at->off);
    Ruby& r = *found->first->as<Ruby>();
    doc::Pos after = *at;
    after.off += ANCHOR_BYTES;
    if (!text.empty()) {
      const float b = r.base_size > 0 ? r.base_size : base_size(d, *at);
      // Taken before the size is overwritten, so that a new size alone keeps the offset: with base
      // 10.5 and offset 0, going from size 5 to 10 moves the raise from 9.4 to 10.4.
      const float current = r.raise - 0.8f * b - 0.2f * r.size;
      r.ruby = text;
      if (align) r.align = *align;
      if (size) r.size = *size;
      r.raise = raise_for(r.size, b, offset.value_or(current));
      r.base_size = b;
      // The object was written in place, not through an edit call of the document, so the
      // paragraph gets its new revision here.
      para->rev = doc::para::next_rev();
      session.sel = Selection{*at, after};
      return state(session);
    }
    // Base text and properties are copied out first, because the deletion removes the object that
    // `r` refers to.
    const std::string base_text = r.base;
    const doc::CharProps props = para->props_at(at->off + 1);
    auto removed = d.delete_range(*at, after);
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
    auto inserted = d.insert_text(*removed, base_text, props);
    if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
    session.sel = Selection{*removed, *inserted};
    return state(session);
  }
  if (text.empty()) return std::unexpected(CmdError::failed("no phonetic guide at the selection"));

  // A check box's symbol is its value: no guide goes over it.
  controls::leave_check_boxes(session);
  // Read after the check boxes are left, so the tests below see the selection as that call leaves
  // it.
  const auto [start, end] = session.sel.ordered();
  if (start.story != end.story || start.path != end.path) {
    return std::unexpected(CmdError::failed("select the text, within one paragraph, to set a phonetic guide over"));
  }
  const doc::Paragraph* para = d.para(start.story, start.path);
  if (!para) return std::unexpected(CmdError::failed("no paragraph at the selection"));
  const auto plain_only = [] {
    return std::unexpected(CmdError::failed("a phonetic guide goes over plain text (no objects, tabs or breaks)"));
  };
  // A bare caret is refused here too. The range must lie within the text and on character
  // boundaries before it is cut out as bytes.
  if (start.off >= end.off || end.off > para->text.size() || !para->is_boundary(start.off) ||
      !para->is_boundary(end.off)) {
    return plain_only();
  }
  const std::string base_text = para->text.substr(start.off, end.off - start.off);
  size_t chars = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(base_text)) {
    // Refused rather than dropped as in `cleaned`: the range is deleted below, so whatever the
    // base left out would be lost from the document.
    if (cp == ANCHOR || is_control(cp)) return plain_only();
    chars += 1;
  }
  if (chars > MAX_CHARS) {
    return std::unexpected(CmdError::failed(fmt::format("a phonetic guide covers at most {} characters", MAX_CHARS)));
  }
  const float b = base_size(d, start);
  // One set of properties goes to the anchor, so a base of mixed formatting doesn't keep its
  // separate runs. It is read, like the base size, while the text is still in place.
  const doc::CharProps props = para->props_at(para->next_boundary(start.off));
  Ruby r;
  r.base = base_text;
  r.ruby = text;
  r.size = size.value_or(default_size(b));
  r.raise = std::clamp(0.2f * r.size + offset.value_or(0) + 0.8f * b, 0.0f, MAX_POINTS);
  r.base_size = b;
  r.align = align.value_or(doc::RubyAlign::Center);
  auto removed = d.delete_range(start, end);
  if (!removed) return std::unexpected(CmdError::from(removed.error()));
  auto inserted = d.insert_object(start, doc::InlineObject(std::move(r)), props);
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  // Selects exactly the anchor, so `ruby_at` finds the new guide and the returned state describes
  // it as existing.
  session.sel = Selection{start, *inserted};
  return state(session);
}

const std::array<CommandSpec, 1> SPECS = {{
    {"format.phonetic", "Phonetic Guide", "Home › Font", "",
     R"~({"ruby"?: string | null, "align"?: "center|distributeLetter|distributeSpace|left|right|rightVertical", "size"?: number, "offset"?: number})~",
     always, phonetic, true, refused("a phonetic guide")},
}};

}  // namespace

// The span points into the constant table, which lasts as long as the program.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::phonetic
