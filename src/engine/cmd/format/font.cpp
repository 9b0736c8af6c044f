// The Font group's value commands: font, size and the size ladder, colour,
// highlight, shading, character spacing, scale and position.

#include "base/ascii.h"
#include "base/try.h"
#include "doc/props/highlight.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/format/handlers.h"
#include "engine/p.h"
#include "engine/session.h"
#include "fonts/word.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::format {
namespace {

// Font sizes in points. size() refuses values outside these bounds, while set_size() pulls them
// in.
constexpr float MIN_SIZE = 1;
constexpr float MAX_SIZE = 1638;
// Counted in bytes of UTF-8, not characters: 42 characters of three bytes each fit, 43 do not.
constexpr size_t MAX_FONT_NAME = 128;

// The steps for growing and shrinking, in points. They must stay in ascending order, because
// step_size takes the first larger value going up and the last smaller one going down.
constexpr std::array<float, 17> LADDER = {8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// One highlight colour with two of the names it answers to; highlight() takes a third from
// doc::HIGHLIGHT_NAMES.
struct HighlightRow {
  doc::Highlight value;
  std::string_view ooxml;
  std::string_view label;
};

// In the order the names are tried: the OOXML name "green" is bright green.
constexpr std::array<HighlightRow, 17> HIGHLIGHTS = {{
    {doc::Highlight::None, "none", "No Color"},
    {doc::Highlight::Yellow, "yellow", "Yellow"},
    {doc::Highlight::BrightGreen, "green", "Bright Green"},
    {doc::Highlight::Turquoise, "cyan", "Turquoise"},
    {doc::Highlight::Pink, "magenta", "Pink"},
    {doc::Highlight::Blue, "blue", "Blue"},
    {doc::Highlight::Red, "red", "Red"},
    {doc::Highlight::DarkBlue, "darkBlue", "Dark Blue"},
    {doc::Highlight::Teal, "darkCyan", "Teal"},
    {doc::Highlight::Green, "darkGreen", "Green"},
    {doc::Highlight::Violet, "darkMagenta", "Violet"},
    {doc::Highlight::DarkRed, "darkRed", "Dark Red"},
    {doc::Highlight::DarkYellow, "darkYellow", "Dark Yellow"},
    {doc::Highlight::Gray50, "darkGray", "Gray-50%"},
    {doc::Highlight::Gray25, "lightGray", "Gray-25%"},
    {doc::Highlight::Black, "black", "Black"},
    {doc::Highlight::White, "white", "White"},
}};

// Lets label names be typed loosely: "Gray-50%" and "gray 50" both lose their separators and then
// differ only in case.
std::string without_separators(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '-' && c != ' ' && c != '%') out += c;
  }
  return out;
}

// A font name parameter: absent, or a string 1..128 bytes long once trimmed.
[[nodiscard]] CmdResult<std::optional<std::string>> font_name(const json::Value& params, std::string_view key) {
  const json::Value* v = p::get(params, key);
  // An absent key is no error here; the caller decides whether it can do without the name.
  if (!v) return std::optional<std::string>();
  const std::string* text = v->as_string();
  // A value that is not a string leaves the view empty and is refused below with the same message
  // as blank text.
  const std::string_view trimmed = text ? unicode::trim(*text) : std::string_view();
  if (!text || trimmed.empty() || trimmed.size() > MAX_FONT_NAME) {
    return std::unexpected(CmdError::bad_params(fmt::format("bad font name `{}`", key)));
  }
  return std::optional<std::string>(std::string(trimmed));
}

[[nodiscard]] CmdResult<json::Value> set_size(Session& session, float value) {
  const float size = std::clamp(value, MIN_SIZE, MAX_SIZE);
  // Sets the size for complex scripts together with the ordinary one, so mixed text keeps one
  // size.
  return apply(session, [&](doc::CharProps& c) { c.size = c.size_cs = size; });
}

// The size of the first run of the text concerned.
float base_size(const Session& session) {
  const std::vector<doc::ResolvedChar> entries = resolved(session);
  // Falls back to 12 points when nothing is resolved.
  return entries.empty() ? 12.0f : entries.front().size;
}

// The step is worked out once, from the first run, and the result goes to all the text concerned,
// so a selection of mixed sizes ends up in a single size.
[[nodiscard]] CmdResult<json::Value> step_size(Session& session, int direction) {
  const float base = base_size(session);
  float to = 0;
  if (direction > 0) {
    // The margin of 0.01 keeps a size that is on the ladder, give or take a rounding error, from
    // stepping to itself.
    const float g = base + 0.01f;
    const auto it = std::find_if(LADDER.begin(), LADDER.end(), [&](float v) { return v > g; });
    // Past the ladder the size goes to the next multiple of ten: 72 gives (7 + 1) * 10 = 80, then
    // 90. Close to the top the result can pass MAX_SIZE, and set_size brings 1640 back to 1638.
    to = it != LADDER.end() ? *it : (std::floor(base / 10) + 1) * 10;
  } else {
    const float s = base - 0.01f;
    // The result when no ladder value is smaller. Otherwise the loop keeps the last value below s:
    // from 12 it passes 8, 9, 10 and 10.5 and ends on 11.
    to = 1;
    for (float v : LADDER) {
      if (v < s) to = v;
    }
  }
  return set_size(session, to);
}

// Moves by a fixed amount without regard to the ladder: 10.5 plus 1 gives 11.5. At either bound
// set_size holds the size where it is.
[[nodiscard]] CmdResult<json::Value> nudge_size(Session& session, float delta) {
  return set_size(session, base_size(session) + delta);
}

}  // namespace

CmdResult<json::Value> font(Session& session, const json::Value& params) {
  const std::optional<std::string> name = TRY(font_name(params, "name"));
  const std::optional<std::string> east_asia = TRY(font_name(params, "eastAsia"));
  if (!name && !east_asia) return std::unexpected(CmdError::bad_params("`name` or `eastAsia` (string) is required"));
  std::optional<std::string> ea = east_asia;
  // A name given alone also becomes the East Asian font when it resolves to an East Asian face;
  // with any other face the text keeps the East Asian font it has. An explicit "eastAsia" is never
  // overridden.
  if (!ea && name) {
    const fonts::word::Resolved face = fonts::word::resolve(*name, false, false);
    if (face.face.get() && face.face->is_east_asian()) ea = name;
  }
  return apply(session, [&](doc::CharProps& c) {
    // Only the fonts that were given or derived are written, so setting "eastAsia" alone leaves
    // the others untouched.
    if (name) c.font = c.font_cs = *name;
    if (ea) c.font_ea = *ea;
  });
}

CmdResult<json::Value> size(Session& session, const json::Value& params) {
  const float value = TRY(p::req_f32(params, "size"));
  if (value < MIN_SIZE || value > MAX_SIZE) {
    return std::unexpected(CmdError::bad_params("size must be between 1 and 1638"));
  }
  // The nearest half point, halves away from zero.
  return set_size(session, std::round(value * 2) / 2);
}

CmdResult<json::Value> grow_font(Session& session, const json::Value&) { return step_size(session, 1); }
CmdResult<json::Value> shrink_font(Session& session, const json::Value&) { return step_size(session, -1); }
CmdResult<json::Value> grow_font1(Session& session, const json::Value&) { return nudge_size(session, 1); }
CmdResult<json::Value> shrink_font1(Session& session, const json::Value&) { return nudge_size(session, -1); }

CmdResult<json::Value> color(Session& session, const json::Value& params) {
  const std::string_view text = TRY(p::req_str(params, "color"));
  doc::TextColor value = doc::TextColor::automatic();
  // The two words for the automatic colour are matched in any case before the text is tried as a
  // hex value.
  if (!ascii::iequals(text, "auto") && !ascii::iequals(text, "automatic")) {
    const std::optional<doc::Rgb> rgb = doc::Rgb::parse(text);
    if (!rgb) return std::unexpected(CmdError::bad_params("color must be RRGGBB or auto"));
    value = doc::TextColor::of(*rgb);
  }
  return apply(session, [&](doc::CharProps& c) { c.color = value; });
}

CmdResult<json::Value> highlight(Session& session, const json::Value& params) {
  // Without a colour the command highlights in yellow.
  const std::string_view text = p::str(params, "color").value_or("yellow");
  const std::string bare = without_separators(text);
  std::optional<doc::Highlight> value;
  for (const HighlightRow& row : HIGHLIGHTS) {
    // All names of a row are tried before the next row, so row order settles clashes: "green"
    // meets BrightGreen's OOXML name before it can reach the label of Green. The third name is
    // looked up by the enum's number, so HIGHLIGHT_NAMES has to follow the order of
    // doc::Highlight.
    if (ascii::iequals(text, row.ooxml) || ascii::iequals(bare, without_separators(row.label)) ||
        ascii::iequals(text, doc::HIGHLIGHT_NAMES[static_cast<size_t>(row.value)])) {
      value = row.value;
      break;
    }
  }
  if (!value) return std::unexpected(CmdError::bad_params(fmt::format("unknown highlight colour `{}`", text)));
  return apply(session, [&](doc::CharProps& c) { c.highlight = *value; });
}

CmdResult<json::Value> shading(Session& session, const json::Value& params) {
  const auto text = p::str(params, "color");
  // No colour, or text that does not parse as one, gives an empty value, and applying that clears
  // the shading instead of reporting an error.
  const std::optional<doc::Rgb> value = text ? doc::Rgb::parse(*text) : std::nullopt;
  return apply(session, [&](doc::CharProps& c) { c.shading = value; });
}

CmdResult<json::Value> spacing(Session& session, const json::Value& params) {
  // Out-of-range numbers are pulled to the nearest bound, not refused as in size(): 150 becomes
  // 100. Negative values are allowed.
  const float value = std::clamp(TRY(p::req_f32(params, "points")), -100.0f, 100.0f);
  return apply(session, [&](doc::CharProps& c) { c.spacing = value; });
}

CmdResult<json::Value> scale(Session& session, const json::Value& params) {
  // The lower bound of 1 percent keeps the scale above zero.
  const float value = std::clamp(TRY(p::req_f32(params, "percent")), 1.0f, 600.0f);
  return apply(session, [&](doc::CharProps& c) { c.scale = value; });
}

CmdResult<json::Value> position(Session& session, const json::Value& params) {
  // The range is the same in both directions, and 0 is a valid value inside it.
  const float value = std::clamp(TRY(p::req_f32(params, "points")), -1584.0f, 1584.0f);
  return apply(session, [&](doc::CharProps& c) { c.position = value; });
}

}  // namespace brivel::engine::cmd::format
