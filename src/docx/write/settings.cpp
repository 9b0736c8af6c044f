// The settings part and the theme part.

#include "docx/write/parts.h"
#include "docx/write/story.h"

#include "doc/document/document.h"
#include "docx/uris.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::docx::write {

namespace {

// The compatibility setting's namespace, which its "w:uri" names.
constexpr std::string_view WORD_SETTINGS_URI = "http://schemas.microsoft.com/office/word";

// The attributes of a password hash that protection may carry, in the order
// they are written; any other name in the model is not written.
constexpr std::array<std::string_view, 16> PROTECTION_ATTRS = {
    "w:algorithmName",       "w:hashValue",          "w:saltValue",    "w:spinCount",
    "w:cryptProviderType",   "w:cryptAlgorithmClass", "w:cryptAlgorithmType", "w:cryptAlgorithmSid",
    "w:cryptSpinCount",      "w:cryptProvider",      "w:algIdExt",     "w:algIdExtSource",
    "w:cryptProviderTypeExt", "w:cryptProviderTypeExtSource", "w:hash", "w:salt",
};

// `color` is the hex value used when the settings give none for this slot.
struct ThemeSlot {
  std::string_view name;
  std::string_view color;
};
// The order carries meaning: a slot's position is also its index in the settings' theme_colors,
// and the color scheme's children are written in this order.
constexpr std::array<ThemeSlot, 12> THEME_SLOTS = {{
    {"dk1", "000000"},     {"lt1", "FFFFFF"},     {"dk2", "0E2841"},     {"lt2", "E8E8E8"},
    {"accent1", "156082"}, {"accent2", "E97132"}, {"accent3", "196B24"}, {"accent4", "0F9ED5"},
    {"accent5", "A02B93"}, {"accent6", "4EA72E"}, {"hlink", "467886"},   {"folHlink", "96607D"},
}};

constexpr std::string_view BLANKS = " \t\n\r\f\v";

// Returns a view into the argument, so the string behind it must outlive the result. A text of
// blanks only gives an empty view.
std::string_view trim(std::string_view s) {
  const size_t a = s.find_first_not_of(BLANKS);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(BLANKS) - a + 1);
}

// Whether an optional length is written: finite and away from its default.
bool differs(float value, float fallback) { return std::isfinite(value) && std::fabs(value - fallback) > 0.01f; }

void note_options(W& w, std::string_view wrapper, std::string_view note, const doc::NoteProps& options,
                  doc::NumFormat format, bool part_written, bool continuation_notice) {
  // Works on a copy because the number format comes in separately and replaces the one in the
  // options, even when that one is unset.
  doc::NoteProps inner = options;
  inner.num_fmt = format;
  w.open(wrapper);
  story::note_pr_inner(w, inner);
  // These ids refer to separator notes inside the notes part. Without that part they would point
  // at nothing, so they are listed only when it is written, and the third only when there is a
  // continuation notice.
  if (part_written) {
    w.empty(note, {{"w:id", "-1"}});
    w.empty(note, {{"w:id", "0"}});
    if (continuation_notice) w.empty(note, {{"w:id", "1"}});
  }
  w.close(wrapper);
}

// Call only when s.protection has a value, as it is dereferenced unchecked. With "none" no w:edit
// is written, but enforcement still is, so a lock on formatting alone can be expressed.
void document_protection(W& w, const doc::Settings& s) {
  std::vector<xml::AttrPair> attrs;
  if (*s.protection != "none") attrs.emplace_back("w:edit", *s.protection);
  if (s.protect_formatting) attrs.emplace_back("w:formatting", "1");
  attrs.emplace_back("w:enforcement", "1");
  // Looping over the known names and not over the model's entries fixes the order and drops
  // unknown names. It also takes just the first of several entries with the same name, since an
  // XML element may not repeat an attribute.
  for (const std::string_view name : PROTECTION_ATTRS) {
    const auto it = std::find_if(s.protect_hash.begin(), s.protect_hash.end(),
                                 [&](const auto& entry) { return entry.first == name; });
    if (it != s.protect_hash.end()) attrs.emplace_back(name, it->second);
  }
  w.empty("w:documentProtection", attrs);
}

}  // namespace

// Converts points to twentieths of a point, with the limits given in points: 12.5 becomes 250.
// Clamping comes before the multiplication, so an infinite value ends at a limit. NaN gives 0 even
// when the lower limit is above that, so callers that need another fallback must test for it
// first.
std::string twips(double points, double lo, double hi) {
  if (std::isnan(points)) return "0";
  const double v = std::round(std::clamp(points, lo, hi) * 20.0);
  if (!std::isfinite(v)) return "0";
  return std::to_string(static_cast<int64_t>(v));
}

namespace math {

void math_pr(W& w, const doc::MathProps& props) {
  // Both tables are indexed by the enum's numeric value, so their order has to match the order of
  // the enumerators.
  static constexpr std::array<std::string_view, 3> BRK_BIN = {"before", "after", "repeat"};
  static constexpr std::array<std::string_view, 3> BRK_BIN_SUB = {"--", "-+", "+-"};
  w.open("m:mathPr");
  w.empty("m:brkBin", {{"m:val", BRK_BIN[static_cast<size_t>(props.brk_bin)]}});
  w.empty("m:brkBinSub", {{"m:val", BRK_BIN_SUB[static_cast<size_t>(props.brk_bin_sub)]}});
  // The schema allows either w:wrapRight's math counterpart or an indent, not both, so the indent
  // is ignored when wrapping to the right.
  if (props.wrap_right) {
    w.empty("m:wrapRight");
  } else {
    // NaN or infinity becomes 72 points, written as 1440. Leaving it to twips() would give 0 for
    // NaN and the upper limit for infinity.
    const double indent = std::isfinite(props.wrap_indent) ? props.wrap_indent : 72.0;
    w.empty("m:wrapIndent", {{"m:val", twips(indent, 0, 1584)}});
  }
  w.close("m:mathPr");
}

}  // namespace math

std::string settings_part(const doc::Document& doc, NotesWritten notes, PartRels& rels) {
  const doc::Settings& s = doc.settings;
  // The relationship is made before any output because its id is needed further down. A path that
  // is blank after trimming adds no relationship, and then no w:attachedTemplate either.
  std::string template_id;
  if (s.attached_template) {
    const std::string_view path = trim(*s.attached_template);
    if (!path.empty()) template_id = rels.add(uri::REL_ATTACHED_TEMPLATE, path, true);
  }

  W w;
  // The schema fixes the sequence of the children that follow, so a new setting must be put in at
  // its place in that order.
  w.open("w:settings", xml::body_ns());
  w.empty("w:zoom", {{"w:percent", "100"}});
  // Word shows a page color only when this switch is on.
  if (s.page_color) w.empty("w:displayBackgroundShape");
  if (s.mirror_margins) w.empty("w:mirrorMargins");
  if (!template_id.empty()) w.empty("w:attachedTemplate", {{"r:id", template_id}});
  if (s.link_styles) w.empty("w:linkStyles");
  if (s.track_changes) w.empty("w:trackRevisions");
  if (s.protection) document_protection(w, s);
  // Written whatever its value. A tab distance of 0 is raised to 1 point, which comes out as 20.
  w.val("w:defaultTabStop", twips(s.default_tab, 1, 1584));
  if (s.auto_hyphenation) w.empty("w:autoHyphenation");
  if (s.consecutive_hyphen_limit != 0)
    w.val("w:consecutiveHyphenLimit", std::to_string(std::min<uint32_t>(s.consecutive_hyphen_limit, 32767)));
  // Lengths that match their default, within a hundredth of a point, are left out. Here that is 18
  // points, or 360 as written; for the grid spacings below it is 9 points, or 180.
  if (differs(s.hyphenation_zone, 18.0f)) w.val("w:hyphenationZone", twips(s.hyphenation_zone, 0, 1584));
  if (!s.hyphenate_caps) w.empty("w:doNotHyphenateCaps");
  if (s.even_odd_headers) w.empty("w:evenAndOddHeaders");
  if (differs(s.grid_h, 9.0f)) w.val("w:drawingGridHorizontalSpacing", twips(s.grid_h, 0.5, 1584));
  if (differs(s.grid_v, 9.0f)) w.val("w:drawingGridVerticalSpacing", twips(s.grid_v, 0.5, 1584));
  w.val("w:characterSpacingControl", "doNotCompress");
  note_options(w, "w:footnotePr", "w:footnote", s.footnote_pr, s.footnote_format, notes.footnotes,
               doc.footnote_separators.continuation_notice.has_value());
  note_options(w, "w:endnotePr", "w:endnote", s.endnote_pr, s.endnote_format, notes.endnotes,
               doc.endnote_separators.continuation_notice.has_value());
  w.open("w:compat");
  // Keeps the mode in the range 11 to 15, so 0 is written as 11 and 16 as 15.
  const uint32_t mode = std::clamp<uint32_t>(s.compat_mode, 11, 15);
  w.empty("w:compatSetting",
          {{"w:name", "compatibilityMode"}, {"w:uri", WORD_SETTINGS_URI}, {"w:val", std::to_string(mode)}});
  w.close("w:compat");
  if (s.math) math::math_pr(w, *s.math);
  w.close("w:settings");
  // `buf` is a member, so without the move it would be copied. The writer must not be used after
  // this.
  return std::move(w.buf);
}

std::string theme_part(const doc::Settings& s) {
  // One name serves the theme and its color, font and format schemes.
  const std::string_view name = s.theme_name.empty() ? std::string_view("Craft") : std::string_view(s.theme_name);
  W w;
  w.open("a:theme", {{"xmlns:a", uri::NS_A}, {"name", name}});
  w.open("a:themeElements");

  w.open("a:clrScheme", {{"name", name}});
  for (size_t i = 0; i < THEME_SLOTS.size(); ++i) {
    const std::string tag = "a:" + std::string(THEME_SLOTS[i].name);
    // Colors are matched by position. With only two given, dk1 and lt1 take them and the slots
    // from dk2 on keep their built-in values; colors past the twelfth are ignored.
    const std::string color = i < s.theme_colors.size() ? s.theme_colors[i].hex() : std::string(THEME_SLOTS[i].color);
    w.open(tag);
    w.empty("a:srgbClr", {{"val", color}});
    w.close(tag);
  }
  w.close("a:clrScheme");

  w.open("a:fontScheme", {{"name", name}});
  for (const auto& [tag, face] : {std::pair<std::string_view, std::string_view>{"a:majorFont", s.major_font},
                                  std::pair<std::string_view, std::string_view>{"a:minorFont", s.minor_font}}) {
    w.open(tag);
    w.empty("a:latin", {{"typeface", face}});
    // The schema requires the East Asian and complex script entries beside the Latin one, so they
    // are written with an empty typeface.
    w.empty("a:ea", {{"typeface", ""}});
    w.empty("a:cs", {{"typeface", ""}});
    w.close(tag);
  }
  w.close("a:fontScheme");

  // phClr stands for the color that a shape supplies when it refers to the style, so these fills
  // follow the shape's own color.
  static constexpr std::string_view SOLID_FILL = R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)";
  w.open("a:fmtScheme", {{"name", name}});
  w.open("a:fillStyleLst");
  // The schema asks for at least three entries in each of the four style lists, which is why
  // identical ones are repeated here and below.
  for (int i = 0; i < 3; ++i) w.raw(SOLID_FILL);
  w.close("a:fillStyleLst");
  w.open("a:lnStyleLst");
  // Line widths are in EMU, 12700 to a point, so these are 0.5, 1 and 1.5 points.
  for (const std::string_view width : {"6350", "12700", "19050"}) {
    w.open("a:ln", {{"w", width}, {"cap", "flat"}, {"cmpd", "sng"}, {"algn", "ctr"}});
    w.raw(SOLID_FILL);
    w.empty("a:prstDash", {{"val", "solid"}});
    w.empty("a:miter", {{"lim", "800000"}});
    w.close("a:ln");
  }
  w.close("a:lnStyleLst");
  w.open("a:effectStyleLst");
  for (int i = 0; i < 3; ++i) w.raw("<a:effectStyle><a:effectLst/></a:effectStyle>");
  w.close("a:effectStyleLst");
  w.open("a:bgFillStyleLst");
  for (int i = 0; i < 3; ++i) w.raw(SOLID_FILL);
  w.close("a:bgFillStyleLst");
  w.close("a:fmtScheme");

  w.close("a:themeElements");
  w.empty("a:objectDefaults");
  w.empty("a:extraClrSchemeLst");
  w.close("a:theme");
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
