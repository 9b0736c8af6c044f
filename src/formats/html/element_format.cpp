/*
 * Works out the text format of one element and a few layout facts (alignment, kept white space, a
 * page break before it). `element_format` starts from a copy of the parent's format, then applies
 * what the tag implies, then the "align" attribute, then the inline style, so a later step
 * overrides an earlier one. Style text is cut into declarations, filtered by `known_property` and
 * applied one by one by `declaration`, which gets its sizes from `css_len_pt`. Input that can't be
 * parsed as a number, length or colour leaves the inherited value as it was. `declares_border`
 * stands apart and scans the style text itself.
 */
#include "formats/html/element_format.h"

#include "base/ascii.h"
#include "doc/text/link.h"
#include "formats/model/encoding.h"
#include "formats/model/from_doc.h"
#include "formats/html/tag_key.h"
#include "formats/html/white_space.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace brivel::formats::html {
namespace {

using model::Fmt;

// Point sizes of <font size=1> to <font size=7>.
constexpr std::array<float, 7> FONT_SIZES = {7.5f, 10, 12, 13.5f, 18, 24, 36};

// A length unit in lower case and the points one of it makes: "16px" is 16 * 0.75 = 12 points. The
// relative units are measured against a fixed 12 points and not the parent's size, so "1.5em" is
// 18 and "150%" is 18 too.
struct Unit {
  std::string_view suffix;
  float factor;
};
// Tried in this order: "rem" before "em", as one ends the other.
constexpr std::array<Unit, 8> UNITS = {{{"pt", 1.0f},
                                        {"px", 0.75f},
                                        {"rem", 12.0f},
                                        {"em", 12.0f},
                                        {"in", 72.0f},
                                        {"cm", 72.0f / 2.54f},
                                        {"mm", 72.0f / 25.4f},
                                        {"%", 0.12f}}};

// A named size, compared as a whole lower-cased word.
struct Keyword {
  std::string_view name;
  float points;
};
constexpr std::array<Keyword, 7> SIZE_KEYWORDS = {{{"xx-small", 7},
                                                   {"x-small", 7.5f},
                                                   {"small", 10},
                                                   {"medium", 12},
                                                   {"large", 13.5f},
                                                   {"x-large", 18},
                                                   {"xx-large", 24}}};

// The largest font size a style may set, points.
constexpr float MAX_FONT_SIZE = 1638;

// A decimal number (optional sign, fraction and exponent), the whole text.
std::optional<float> parse_float(std::string_view text) {
  // `from_chars` takes a minus but no plus, so the plus is removed here. A second sign is refused,
  // as "+-5" would otherwise read as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: `ec` catches no number or one out of range, `end` catches trailing text
  // as in "12abc". The words "inf" and "nan" do pass, so callers test with `isfinite`.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An unsigned decimal integer with one optional leading "+"; nothing on
// any other character or past 32 bits.
std::optional<uint32_t> parse_unsigned(std::string_view text) {
  // Only one plus goes; in "++5" the second stops `from_chars`, which also takes no minus for an
  // unsigned type.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A signed 32-bit decimal integer; "+" and "-" are only signs.
std::optional<int32_t> parse_signed(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so `value` never exceeds 2^31 before the next multiplication and
    // can't overflow 64 bits, however many digits follow. The bound itself passes because
    // -2147483648 is valid.
    if (value > uint64_t{1} << 31) return std::nullopt;
  }
  // Without a minus the largest value is one less: 2147483647 passes, 2147483648 is refused.
  if (!negative && value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  // Negated in 64 bits, since 2147483648 has no positive 32-bit signed form.
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
}

// Expects lower-cased text without surrounding space. An unknown word gives nothing.
std::optional<doc::Align> align_word(std::string_view lower) {
  if (lower == "left") return doc::Align::Left;
  if (lower == "center" || lower == "middle") return doc::Align::Center;
  if (lower == "right") return doc::Align::Right;
  if (lower == "justify") return doc::Align::Justify;
  return std::nullopt;
}

// Without a comma `find` gives `npos`, and `substr` then returns the whole value.
std::string_view first_of_list(std::string_view value) { return value.substr(0, value.find(',')); }

// Strips quotes from each end on its own, whether or not they pair up. The result is a view into
// the argument's text.
std::string_view trim_quotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

// Each attribute acts alone, and one that is missing or unreadable leaves its part of the
// inherited format. A monospaced face sets the code flag in place of a font name.
void font_tag(const Attrs& attrs, Fmt& fmt) {
  if (const auto color = attr(attrs, "color")) {
    if (const auto rgb = model::parse_color(*color)) fmt.color = *rgb;
  }
  if (const auto face = attr(attrs, "face")) {
    const std::string_view name = trim_space(first_of_list(*face));
    if (model::is_mono(name)) fmt.code = true;
    else if (!name.empty()) fmt.font = std::string(name);
  }
  if (const auto size = attr(attrs, "size")) {
    if (const auto n = parse_signed(trim_space(*size))) {
      // Sizes outside the table go to its nearest end: 9 becomes 7 and gives 36 points, 0 becomes
      // 1 and gives 7.5. The clamp also keeps the index below in range.
      const int32_t index = std::clamp(*n, 1, 7);
      fmt.size = FONT_SIZES[static_cast<size_t>(index - 1)];
    }
  }
}

// Only adds to the format and never clears a flag, so nested tags accumulate: "i" inside "b" is
// bold and italic. Undoing an inherited flag is left to the style. The cases expect a lower-cased
// tag name.
void tag_format(std::string_view tag, const Attrs& attrs, Fmt& fmt) {
  switch (tag_key(tag)) {
    case tag_key("a"):
      if (const auto href = attr(attrs, "href")) {
        const std::string_view target = trim_space(*href);
        // A target that fails the check sets no link of its own; a link inherited from the parent
        // stays.
        if (doc::link::is_safe_href(target)) fmt.link = std::string(target);
      }
      break;
    case tag_key("b"):
    case tag_key("strong"):
      fmt.bold = true;
      break;
    case tag_key("i"):
    case tag_key("em"):
    case tag_key("cite"):
    case tag_key("var"):
    case tag_key("dfn"):
    case tag_key("address"):
      fmt.italic = true;
      break;
    case tag_key("u"):
    case tag_key("ins"):
      fmt.underline = true;
      break;
    case tag_key("s"):
    case tag_key("strike"):
    case tag_key("del"):
      fmt.strike = true;
      break;
    case tag_key("code"):
    case tag_key("tt"):
    case tag_key("kbd"):
    case tag_key("samp"):
      fmt.code = true;
      break;
    case tag_key("sup"):
      fmt.superscript = true;
      break;
    case tag_key("sub"):
      fmt.subscript = true;
      break;
    case tag_key("mark"):
      fmt.highlight = doc::Rgb{255, 255, 0};
      break;
    case tag_key("font"):
      font_tag(attrs, fmt);
      break;
    default:
      break;
  }
}

// Only the first family of the list counts: "Georgia, serif" looks at Georgia alone.
void font_family(std::string_view value, Fmt& fmt) {
  const std::string_view family = trim_quotes(trim_space(first_of_list(value)));
  if (family.empty()) return;
  if (model::is_mono(family) || ascii::iequals(family, "monospace")) {
    fmt.code = true;
    return;
  }
  // These words name no actual font, so the inherited one stays.
  for (std::string_view generic : {"serif", "sans-serif", "inherit", "initial"}) {
    if (ascii::iequals(family, generic)) return;
  }
  fmt.font = std::string(family);
}

// Whether the property is one `declaration` acts on: others are passed
// over before anything is lower-cased.
bool known_property(std::string_view property) {
  // Must list each property that `declaration` has a branch for: a new branch does nothing until
  // its name is added here too.
  static constexpr std::array<std::string_view, 14> KNOWN = {
      "background",      "background-color",     "break-before",   "color",       "font-family",
      "font-size",       "font-style",           "font-weight",    "page-break-before", "text-align",
      "text-decoration", "text-decoration-line", "vertical-align", "white-space",
  };
  return std::ranges::find(KNOWN, property) != KNOWN.end();
}

// Applies one declaration over what the tag and earlier declarations have set, so the last of
// several for a property wins. Expects a lower-cased property name and a trimmed value.
void declaration(std::string_view property, std::string_view value, ElementFormat& out) {
  Fmt& fmt = out.fmt;
  if (property == "color") {
    if (const auto rgb = model::parse_color(value)) fmt.color = *rgb;
    return;
  }
  if (property == "background" || property == "background-color") {
    // The shorthand may mix a colour with other words, so its words are tried in turn and the
    // first that parses as a colour becomes the highlight. If none does, the highlight stays.
    size_t at = 0;
    while (at < value.size()) {
      const size_t start = value.find_first_not_of(" \t\n\f\r", at);
      if (start == std::string_view::npos) break;
      size_t end = value.find_first_of(" \t\n\f\r", start);
      if (end == std::string_view::npos) end = value.size();
      if (const auto rgb = model::parse_color(value.substr(start, end - start))) {
        fmt.highlight = *rgb;
        break;
      }
      at = end;
    }
    return;
  }
  if (property == "font-size") {
    // The range test also drops zero, negative lengths and a product that overflowed to infinity.
    if (const auto size = css_len_pt(value); size && *size >= 1 && *size <= MAX_FONT_SIZE) fmt.size = *size;
    return;
  }
  if (property == "font-family") {
    font_family(value, fmt);
    return;
  }
  // The rest compare keywords, in any case.
  const std::string lower = ascii::to_lower(value);
  if (property == "font-weight") {
    // The prefix covers "bolder" too. Numbers are bold from 600 up, so 700 sets the flag and 400
    // clears it, as does any other word, which lets "normal" undo a bold tag or parent.
    if (lower.starts_with("bold")) fmt.bold = true;
    else if (const auto weight = parse_unsigned(lower)) fmt.bold = *weight >= 600;
    else fmt.bold = false;
  } else if (property == "font-style") {
    fmt.italic = lower == "italic" || lower == "oblique";
  } else if (property == "text-decoration" || property == "text-decoration-line") {
    // "none" is handled first, so lines named in the same value still come on. Without it, the
    // value only adds: "underline" keeps an inherited strike.
    if (lower.find("none") != std::string::npos) {
      fmt.underline = false;
      fmt.strike = false;
    }
    if (lower.find("underline") != std::string::npos) fmt.underline = true;
    if (lower.find("line-through") != std::string::npos) fmt.strike = true;
  } else if (property == "vertical-align") {
    // Both flags are set from the value, so any other word, such as "baseline", ends an inherited
    // raised or lowered position.
    fmt.superscript = lower == "super";
    fmt.subscript = lower == "sub";
  } else if (property == "text-align") {
    // An unknown word leaves the alignment that the tag or attribute gave.
    if (lower == "left" || lower == "start") out.align = doc::Align::Left;
    else if (lower == "center") out.align = doc::Align::Center;
    else if (lower == "right" || lower == "end") out.align = doc::Align::Right;
    else if (lower == "justify") out.align = doc::Align::Justify;
  } else if (property == "white-space") {
    // The prefix takes in "pre-wrap" and "pre-line"; any other value, such as "normal", ends
    // preserving taken over from the parent.
    out.preserve = lower.starts_with("pre");
  } else if (property == "page-break-before" || property == "break-before") {
    out.page_break = lower == "always" || lower == "page";
  }
}

// each_declaration without the call through std::function, and with the
// property lower-cased in a small buffer when it is short (as every
// property a declaration acts on is).
template <typename Visit>
void for_each_declaration(std::string_view style, size_t limit, Important important, Visit&& visit) {
  size_t at = 0;
  std::string long_property;
  // `limit` counts pieces examined, including empty ones and those without a colon, so a style of
  // nothing but semicolons also stops there. `at` passes the end once the last piece is taken,
  // which ends the loop.
  for (size_t examined = 0; examined < limit && at <= style.size(); ++examined) {
    size_t end = style.find(';', at);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view piece = style.substr(at, end - at);
    at = end + 1;
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view written = trim_space(piece.substr(0, colon));
    std::array<char, 32> buffer;
    std::string_view property;
    // The longest property acted on has 20 characters, so a known one never needs the heap string.
    // `property` views the buffer or `long_property`, both reused for the next piece, so a visitor
    // must copy the name to keep it.
    if (written.size() <= buffer.size()) {
      for (size_t i = 0; i < written.size(); ++i) buffer[i] = ascii::to_lower(written[i]);
      property = std::string_view(buffer.data(), written.size());
    } else {
      long_property = ascii::to_lower(written);
      property = long_property;
    }
    std::string_view value = trim_space(piece.substr(colon + 1));
    while (important == Important::Strip && value.ends_with("!important")) value.remove_suffix(10);
    // Trimmed again because removing the suffix from "red !important" leaves a space behind "red".
    visit(property, trim_space(value));
  }
}

}  // namespace

void each_declaration(std::string_view style, size_t limit, Important important,
                      const std::function<void(std::string_view property, std::string_view value)>& visit) {
  for_each_declaration(style, limit, important, visit);
}

ElementFormat element_format(std::string_view tag, const Attrs& attrs, const Fmt& parent, bool parent_preserve) {
  ElementFormat out;
  out.fmt = parent;
  out.preserve = parent_preserve;
  // The tag goes before the style, so a "b" element with "font-weight: normal" ends up not bold.
  tag_format(tag, attrs, out.fmt);
  if (const auto align = attr(attrs, "align")) out.align = align_word(ascii::to_lower(*align));
  if (tag == "center") out.align = doc::Align::Center;
  if (const auto style = attr(attrs, "style")) {
    for_each_declaration(*style, MAX_DECLARATIONS, Important::Strip,
                         [&](std::string_view property, std::string_view value) {
                           if (known_property(property)) declaration(property, value, out);
                         });
  }
  return out;
}

// Returns points, possibly zero or negative ("-4px" gives -3), so a caller must check the range it
// needs.
std::optional<float> css_len_pt(std::string_view text) {
  const std::string lower = ascii::to_lower(trim_space(text));
  const std::string_view t = lower;
  for (const Unit& unit : UNITS) {
    if (!t.ends_with(unit.suffix)) continue;
    const auto number = parse_float(trim_space(t.substr(0, t.size() - unit.suffix.size())));
    // A matching unit settles the result: "abcpx" gives nothing and isn't tried as a keyword or a
    // plain number.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return *number * unit.factor;
  }
  for (const Keyword& keyword : SIZE_KEYWORDS) {
    if (t == keyword.name) return keyword.points;
  }
  // A number without a unit counts as pixels: "16" gives 12 points.
  if (const auto number = parse_float(t); number && std::isfinite(*number)) return *number * 0.75f;
  return std::nullopt;
}

// With `use_border` unset the "border" attribute is ignored and the style alone decides.
bool declares_border(const Attrs& attrs, bool use_border) {
  if (use_border) {
    if (const auto border = attr(attrs, "border")) {
      const std::string_view value = trim_space(*border);
      // A bare attribute without a value counts as a border. "0", or text that isn't a whole
      // number, doesn't settle it, and the style is still looked at.
      if (value.empty()) return true;
      if (const auto n = parse_unsigned(value); n && *n >= 1) return true;
    }
  }
  const auto style = attr(attrs, "style");
  if (!style) return false;
  // A border's value is taken as written, only trimmed and lower-cased
  // ("!important" is not removed), and every piece is examined.
  bool shows = false;
  size_t at = 0;
  // One visible side is enough, and the scan stops there: "border: none; border-top: 1px solid"
  // shows a border, and a later "none" doesn't take it back.
  while (at <= style->size() && !shows) {
    size_t end = style->find(';', at);
    if (end == std::string_view::npos) end = style->size();
    const std::string_view piece = style->substr(at, end - at);
    at = end + 1;
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string property = ascii::to_lower(trim_space(piece.substr(0, colon)));
    if (property != "border" && property != "border-top" && property != "border-right" &&
        property != "border-bottom" && property != "border-left")
      continue;
    const std::string value = ascii::to_lower(trim_space(piece.substr(colon + 1)));
    // An empty value shows nothing. Otherwise a single word from the list below hides the border:
    // "1px solid red" shows, "0 solid red" doesn't.
    bool hidden = value.empty();
    size_t w = 0;
    while (!hidden && w < value.size()) {
      const size_t start = value.find_first_not_of(" \t\n\f\r", w);
      if (start == std::string::npos) break;
      size_t stop = value.find_first_of(" \t\n\f\r", start);
      if (stop == std::string::npos) stop = value.size();
      const std::string_view word = std::string_view(value).substr(start, stop - start);
      hidden = word == "0" || word == "0px" || word == "0pt" || word == "none" || word == "hidden";
      w = stop;
    }
    if (!hidden) shows = true;
  }
  return shows;
}

}  // namespace brivel::formats::html
