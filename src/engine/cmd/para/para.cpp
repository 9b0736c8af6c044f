// The paragraph module's table (with the style commands of styles.cpp,
// update_to_match.cpp and gallery.cpp), its two shared operations (the
// target paragraphs and the current paragraph), and the alignment,
// direction, pagination-flag, outline-level, direct-property, dialog and
// reset commands.

#include "engine/cmd/para/para.h"
#include "engine/cmd/seen.h"

#include "doc/document/document.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "base/try.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::para {
namespace {

using doc::Align;

// What an alignment button asks of every target.
enum class Request : uint8_t { Reset, LeftSeen, RightSeen, Center, Justify, Distribute };

// The stored alignment for a request on a paragraph of the given direction:
// stored left and right are the start and end sides of the reading order.
Align stored(Request request, bool rtl) {
  // Only the two as-seen requests depend on direction. In a right-to-left paragraph the reading
  // order starts at the right edge, so LeftSeen stores Right and RightSeen stores Left; in a
  // left-to-right one they store Left and Right. The other requests store the same value for both
  // directions.
  switch (request) {
    case Request::Reset: return Align::Left;
    case Request::LeftSeen: return rtl ? Align::Right : Align::Left;
    case Request::RightSeen: return rtl ? Align::Left : Align::Right;
    case Request::Center: return Align::Center;
    case Request::Justify: return Align::Justify;
    case Request::Distribute: return Align::Distribute;
  }
  // Every enumerator returns inside the switch, so this is reached only by a value outside the
  // enumeration. It gives such a value the same result as Reset.
  return Align::Left;
}

// Turns one button request into a stored alignment for each target separately, because the same
// request can need different stored values within one selection. With LeftSeen, a target that sets
// bidi true gets Right, while its neighbour that sets bidi false gets Left.
[[nodiscard]] CmdResult<json::Value> apply_request(Session& session, Request request) {
  // Resolved once, before the edit starts, and used as the direction of targets that do not set
  // bidi themselves.
  const bool rtl = cur(session).bidi;
  // The target's own direct bidi wins over the fallback. An edit that changed bidi in the same
  // callback would have to do so before this line, since the alignment depends on it.
  return fmt(session, [&](doc::ParaProps& props) { props.align = stored(request, props.bidi.value_or(rtl)); });
}

// One toggle of the four pagination flags: "value" when it is a boolean,
// else off when the caret's own paragraph has the flag set true, on
// otherwise (a flag inherited from a style counts as unset).
[[nodiscard]] CmdResult<json::Value> pagination(Session& session, const json::Value& params,
                                                std::optional<bool> doc::ParaProps::*flag) {
  bool value = true;
  // A given boolean is written as it is, without looking at the document, so repeating the command
  // with the same value does not toggle anything.
  if (auto given = p::boolean(params, "value")) {
    value = *given;
  } else {
    // The focus is used directly here, not the paragraph that cur would pick, because the toggle
    // looks at direct properties before any style is resolved.
    const doc::Pos& focus = session.sel.focus;
    const doc::Paragraph* para = session.doc.para(focus.story, focus.path);
    // Unset, explicit false and a missing paragraph all lead to true; only an explicit true leads
    // to false. Switching off therefore stores an explicit false and does not go back to unset.
    value = !(para && ((*para->props).*flag).value_or(false));
  }
  // The value was settled once above, so a mixed selection ends up uniform: if the caret's
  // paragraph has the flag and two others lack it, all three targets get false.
  return fmt(session, [&](doc::ParaProps& props) { props.*flag = value; });
}

// The four pagination toggles read a flag, else decide by the caret's
// paragraph.
constexpr std::string_view PAGINATION_FLAG = R"~({"value"?: bool (else the opposite of the caret's paragraph)})~";

// Each row joins a command's id, label, menu place, shortcut, parameter hint and handler. The
// array size is written out: an extra row will not compile without raising 57, while a removed row
// would leave an empty entry at the end unless it is lowered. Rows whose flag after the handler is
// false leave out the last field, which then takes its default. The hint is only text, so a
// handler that changes its parameters needs its hint changed by hand.
const std::array<CommandSpec, 57> SPECS = {{
    {"para.alignLeft", "Align Left", "Home › Paragraph", "Mod+L", "{}", always, align_left, true, RECORDED},
    {"para.alignCenter", "Center", "Home › Paragraph", "Mod+E", "{}", always, align_center, true, RECORDED},
    {"para.alignRight", "Align Right", "Home › Paragraph", "Mod+R", "{}", always, align_right, true, RECORDED},
    {"para.justify", "Justify", "Home › Paragraph", "Mod+J", "{}", always, justify, true, RECORDED},
    {"para.distribute", "Distributed", "Home › Paragraph", "Mod+Shift+J", "{}", always, distribute, true, RECORDED},
    {"para.align", "Alignment", "Home › Paragraph", "",
     R"~({"value": "left|center|right|justify|distribute (as seen on the page) | start|end (reading direction)"})~",
     always, align, true, RECORDED},
    {"para.rtl", "Right-to-Left Text Direction", "Home › Paragraph", "",
     R"~({"value"?: bool (false = left to right)})~", always, rtl, true, RECORDED},
    {"para.ltr", "Left-to-Right Text Direction", "Home › Paragraph", "",
     R"~({"value"?: bool (false = right to left)})~", always, ltr, true, RECORDED},
    {"para.indent", "Increase Indent", "Home › Paragraph", "Mod+M", "{}", always, indent, true, RECORDED},
    {"para.outdent", "Decrease Indent", "Home › Paragraph", "Mod+Shift+M", "{}", always, outdent, true, RECORDED},
    {"para.hangingIndent", "Hanging Indent", "Home › Paragraph › Paragraph", "Mod+T", "{}", always, hanging_indent,
     true, RECORDED},
    {"para.removeHanging", "Reduce Hanging Indent", "Home › Paragraph › Paragraph", "Mod+Shift+T", "{}", always,
     remove_hanging, true, RECORDED},
    {"para.indents", "Indents", "Layout › Paragraph", "",
     R"~({"left"?: pt, "right"?: pt, "firstLine"?: pt (negative = hanging)})~", always, indents, true, RECORDED},
    {"para.lineSpacing", "Line and Paragraph Spacing", "Home › Paragraph", "",
     R"~({"value": number (multiple) } | {"atLeast": pt} | {"exactly": pt})~", always, line_spacing, true, RECORDED},
    {"para.single", "Single Spacing", "Home › Paragraph › Line Spacing", "Mod+1", "{}", always, single, true, RECORDED},
    {"para.double", "Double Spacing", "Home › Paragraph › Line Spacing", "Mod+2", "{}", always, double_spacing, true, RECORDED},
    {"para.oneAndHalf", "1.5 Line Spacing", "Home › Paragraph › Line Spacing", "Mod+5", "{}", always, one_and_half,
     true, RECORDED},
    {"para.spacing", "Paragraph Spacing", "Layout › Paragraph", "", R"~({"before"?: pt, "after"?: pt})~", always,
     spacing, true, RECORDED},
    {"para.addSpaceBefore", "Add Space Before Paragraph", "Home › Paragraph › Line Spacing", "Mod+0", "{}", always,
     add_space_before, true, RECORDED},
    {"para.removeSpaceAfter", "Remove Space After Paragraph", "Home › Paragraph › Line Spacing", "", "{}", always,
     remove_space_after, true, RECORDED},
    {"para.reset", "Reset Paragraph Formatting", "Home › Paragraph", "Mod+Q", "{}", always, reset, true, RECORDED},
    {"para.style", "Apply Style", "Home › Styles", "", R"~({"style": string (name or id)})~", always, apply_style,
     true, RECORDED},
    {"para.normal", "Normal Style", "Home › Styles", "Mod+Shift+N", "{}", always, normal, true, RECORDED},
    {"para.heading1", "Heading 1", "Home › Styles", "Mod+Alt+1", "{}", always, heading1, true, RECORDED},
    {"para.heading2", "Heading 2", "Home › Styles", "Mod+Alt+2", "{}", always, heading2, true, RECORDED},
    {"para.heading3", "Heading 3", "Home › Styles", "Mod+Alt+3", "{}", always, heading3, true, RECORDED},
    {"para.bullets", "Bullets", "Home › Paragraph", "Mod+Shift+L", R"~({"kind"?: "bullet" | single char, "off"?: bool})~",
     always, bullets, true, RECORDED},
    {"para.numbering", "Numbering", "Home › Paragraph", "",
     R"~({"kind"?: "numbered|numberedParen|upperLetter|lowerLetter|lowerRoman|outline", "off"?: bool})~", always,
     numbering, true, RECORDED},
    {"para.multilevel", "Multilevel List", "Home › Paragraph", "", R"~({"kind"?: "legal|outline", "off"?: bool})~",
     always,
     multilevel, true, RECORDED},
    {"para.listLevel", "Change List Level", "Home › Paragraph › Bullets", "", R"~({"level": 0-8})~", always,
     list_level, true, RECORDED},
    {"para.restartNumbering", "Restart at 1", "Home › Paragraph › Numbering", "", "{}", always, restart_numbering,
     true, RECORDED},
    {"para.moveUp", "Move Paragraph Up", "Home › Paragraph", "Alt+Shift+Up", "{}", always, move_up, true, RECORDED},
    {"para.moveDown", "Move Paragraph Down", "Home › Paragraph", "Alt+Shift+Down", "{}", always, move_down, true, RECORDED},
    {"para.promote", "Promote", "Home › Paragraph", "Alt+Shift+Left", "{}", always, promote, true, RECORDED},
    {"para.demote", "Demote", "Home › Paragraph", "Alt+Shift+Right", "{}", always, demote, true, RECORDED},
    {"para.shading", "Shading", "Home › Paragraph", "", R"~({"color": "RRGGBB" | null})~", always, shading, true, RECORDED},
    {"para.borders", "Borders", "Home › Paragraph", "",
     R"~({"kind": "bottom|top|left|right|none|all|outside|inside|horizontalLine", "width"?: pt, "color"?: "RRGGBB", "style"?: "single|double|dotted|dashed|thick|triple|dotDash|wave", "sides"?: Sides} where Sides = {"top"|"left"|"bottom"|"right"|"between": {"style"?, "width"?: pt, "color"?: "RRGGBB"} | null}: exactly these sides (others off), instead of `kind`)~",
     always, borders, true, RECORDED},
    {"para.sort", "Sort", "Home › Paragraph", "", R"~({"descending"?: bool})~", always, sort, true, refused("sorting paragraphs")},
    {"para.keepNext", "Keep with Next", "Home › Paragraph › Line and Page Breaks", "", PAGINATION_FLAG, always,
     keep_next, true, RECORDED},
    {"para.keepLines", "Keep Lines Together", "Home › Paragraph › Line and Page Breaks", "", PAGINATION_FLAG, always,
     keep_lines, true, RECORDED},
    {"para.pageBreakBefore", "Page Break Before", "Home › Paragraph › Line and Page Breaks", "", PAGINATION_FLAG,
     always,
     page_break_before, true, RECORDED},
    {"para.widowControl", "Widow/Orphan Control", "Home › Paragraph › Line and Page Breaks", "", PAGINATION_FLAG,
     always,
     widow_control, true, RECORDED},
    {"para.asianTypography", "Asian Typography", "Home › Paragraph › Asian Typography", "",
     R"~({"kinsoku"?: bool (East Asian line-breaking rules), "wordWrap"?: bool (false: Latin words may break at any character), "overflowPunct"?: bool (hanging punctuation), "topLinePunct"?: bool (compress punctuation at the start of a line), "autoSpaceDE"?: bool (space between Asian and Latin text), "autoSpaceDN"?: bool (space between Asian text and numbers)} — flags left out stay as they are; returns the flags at the caret)~",
     always, asian_typography, true, RECORDED},
    {"para.tabs", "Tabs", "Home › Paragraph › Paragraph", "",
     R"~({"tabs"?: [TabStop] (replace the direct stops), "set"?: [TabStop], "clear"?: [pt], "clearAll"?: bool, "default"?: pt} where TabStop = {"pos": pt, "align"?: "left|center|right|decimal|bar", "leader"?: "none|dot|hyphen|underscore|middleDot"})~",
     always, tabs, true, RECORDED},
    {"para.outlineLevel", "Outline Level", "Home › Paragraph › Paragraph", "",
     R"~({"level"?: 0-9 (missing or not a number: unset)})~", always, outline_level, true, RECORDED},
    {"para.set", "Set Paragraph Formatting", "Home › Paragraph › Paragraph", "", R"~({"props": ParaProps})~", always,
     set, true, RECORDED},
    {"para.dialog", "Paragraph Settings", "Home › Paragraph", "", "{}", always, dialog, false},
    {"styles.create", "Create a Style", "Home › Styles", "",
     R"~({"name": string, "basedOn"?: string, "fromSelection"?: bool})~", always, create_style, true, outside(Untracked::Definitions)},
    {"styles.modify", "Modify Style", "Home › Styles", "",
     R"~({"style": string, "chr"?: CharProps, "para"?: ParaProps, "name"?: string, "next"?: string})~", always,
     modify_style, true, outside(Untracked::Definitions)},
    {"styles.updateToMatch", "Update Style to Match Selection", "Home › Styles", "", R"~({"style"?: string})~",
     always, update_to_match, true, outside(Untracked::Definitions)},
    {"styles.delete", "Delete Style", "Home › Styles", "",
     R"~({"style": string (name or id; custom styles only)})~", always, delete_style, true, outside(Untracked::Definitions)},
    {"styles.manage", "Manage Styles", "Home › Styles", "",
     R"~({"sort"?: "recommended|alphabetical"} → [{id, name, type: "paragraph|character|linked|table", builtIn, inGallery, hidden, basedOn, priority, format}])~",
     always, manage_styles, false},
    {"styles.setVisibility", "Show or Hide Style", "Home › Styles", "",
     R"~({"style": string, "gallery"?: bool (Styles gallery, w:qFormat), "hidden"?: bool (hidden from style lists, w:semiHidden)})~",
     always, set_visibility, true, outside(Untracked::Definitions)},
    {"styles.list", "Styles", "Home › Styles", "", "{}", always, list_styles, false},
    {"styles.pane", "Styles Pane", "Home › Styles", "Mod+Alt+Shift+S", "{}", always, styles_pane, false},
    {"styles.apply", "Apply Styles", "Home › Styles", "Mod+Shift+S", R"~({"style"?: string (name or id)})~", always,
     apply_styles, false},
    {"styles.addToGallery", "Add to Style Gallery", "Home › Styles", "",
     R"~({"style": string (name or id), "value"?: bool (false: take it out)})~", always, add_to_gallery, true, outside(Untracked::Definitions)},
}};

}  // namespace

// The span refers to the static table and copies nothing, so it stays usable after the call
// returns.
std::span<const CommandSpec> specs() { return SPECS; }

// The selection is put in document order first, so a selection dragged backwards gives the same
// pair as one dragged forwards. The two path functions below do the same.
std::pair<doc::Pos, doc::Pos> seen_selection(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  return seen_range(session.doc, start, end);
}

// This list comes from seen_paths, whereas the edits made through fmt take their targets from
// seen_changed_paths. The two helpers are not interchangeable, so a command should choose
// deliberately between them.
std::vector<doc::Path> seen_selected_paths(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  return seen_paths(session.doc, start, end);
}

// These are the targets of every command that goes through fmt, so a change here alters what all
// of those commands format.
std::vector<doc::Path> seen_changed_paths(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  return seen_range_paths(session.doc, start, end);
}

// The shared route for property edits: it collects the targets, runs the callback on their
// properties and answers with the selection result. Callers pass lambdas that refer to their own
// local variables, so the callback must not be kept after this call returns.
CmdResult<json::Value> fmt(Session& session, const std::function<void(doc::ParaProps&)>& edit) {
  // The paths are worked out before formatting begins, so they describe the document as it was
  // before the edit. A path alone does not name its story, which is why the focus's story is
  // passed with them.
  if (auto done = session.doc.format_paragraphs(session.sel.focus.story, seen_changed_paths(session), edit); !done) {
    // A document error is converted to a command error and returned before any selection result is
    // built.
    return std::unexpected(CmdError::from(done.error()));
  }
  return sel_result(session);
}

// Finds the paragraph whose formatting stands for the selection and returns its properties with
// styles resolved. The toggling alignment buttons compare against this result, so it decides
// whether a press applies an alignment or resets it.
doc::ResolvedPara cur(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  const doc::Pos& focus = session.sel.focus;
  doc::Path path = focus.path;
  // A focus at the end of the selection that is inside a paragraph (not
  // at the start of one after the first) is in the last paragraph itself:
  // only other ends need the selection's paragraphs listed.
  const bool last_itself = session.doc.para(focus.story, focus.path) != nullptr &&
                           (focus.off != 0 || focus.path == start.path);
  // Take a selection from the middle of paragraph 2 to offset 0 of paragraph 5, with the focus at
  // that end. The focus is not inside paragraph 5's text, so the listed targets decide; if they
  // stop at paragraph 4, that one is used. With the focus at the start of the selection, or with a
  // plain caret in a paragraph, the focus's own path stays.
  if (focus == end && !last_itself) {
    const std::vector<doc::Path> targets = session.doc.para_paths_in(start, end);
    // An empty list leaves the focus's path in place, and the check also keeps back() from being
    // called on an empty vector.
    if (!targets.empty() && targets.back() != focus.path) path = targets.back();
  }
  // What the reader sees there: the first of the paragraphs joined to it
  // by deleted marks, whose properties stay once they are accepted.
  path = seen_first(session.doc, focus.story, path);
  // The lookup is repeated because the path may have moved away from the focus twice by now.
  const doc::Paragraph* para = session.doc.para(focus.story, path);
  const doc::ParaProps none;
  // When no paragraph is found, resolution starts from empty properties, so callers always get a
  // value and need no null check.
  return session.doc.styles->resolve_para_in(para ? *para->props : none, nullptr);
}

// In right-to-left text a stored Right is what the reader sees as left, so a second press there
// resets to the start side, seen at the right. In left-to-right text LeftSeen and Reset both store
// Left, so a second press changes nothing and needs no test.
CmdResult<json::Value> align_left(Session& session, const json::Value&) {
  const doc::ResolvedPara now = cur(session);
  return apply_request(session, now.bidi && now.align == Align::Right ? Request::Reset : Request::LeftSeen);
}

// The current paragraph alone decides for the whole selection: if it is centered, every target is
// reset, even those that were not centered. Reset stores Left, the start side, so a right-to-left
// paragraph goes back to the right edge.
CmdResult<json::Value> align_center(Session& session, const json::Value&) {
  return apply_request(session, cur(session).align == Align::Center ? Request::Reset : Request::Center);
}

// The mirror of align_left: only left-to-right text can toggle here, because in right-to-left text
// RightSeen and Reset both store Left.
CmdResult<json::Value> align_right(Session& session, const json::Value&) {
  const doc::ResolvedPara now = cur(session);
  return apply_request(session, !now.bidi && now.align == Align::Right ? Request::Reset : Request::RightSeen);
}

// The test uses the resolved alignment, so a paragraph justified only by its style also counts as
// justified, and the press then stores a direct Left on it.
CmdResult<json::Value> justify(Session& session, const json::Value&) {
  return apply_request(session, cur(session).align == Align::Justify ? Request::Reset : Request::Justify);
}

CmdResult<json::Value> distribute(Session& session, const json::Value&) {
  return apply_request(session, cur(session).align == Align::Distribute ? Request::Reset : Request::Distribute);
}

// Unlike the buttons, this sets the named alignment without toggling, so sending the same value
// twice gives the same result.
CmdResult<json::Value> align(Session& session, const json::Value& params) {
  // A parameter error returns from here through TRY, before anything is edited.
  const std::string_view value = TRY(p::req_str(params, "value"));
  struct Name {
    std::string_view name;
    Request request;
  };
  // "both" is accepted as a second name for justify, although the parameter hint does not list it.
  static constexpr Name SEEN[] = {{"left", Request::LeftSeen},     {"right", Request::RightSeen},
                                  {"center", Request::Center},     {"justify", Request::Justify},
                                  {"both", Request::Justify},      {"distribute", Request::Distribute}};
  // Reading-order names already match the stored form, so they skip the direction lookup. On a
  // right-to-left paragraph "start" stores Left, the same as "right" does, while "left" stores
  // Right.
  if (value == "start" || value == "end") {
    const Align stored_align = value == "start" ? Align::Left : Align::Right;
    return fmt(session, [&](doc::ParaProps& props) { props.align = stored_align; });
  }
  for (const Name& n : SEEN) {
    if (n.name == value) return apply_request(session, n.request);
  }
  // Names are matched exactly, including case, so "Left" ends here as a parameter error and the
  // document is untouched.
  return std::unexpected(CmdError::bad_params(fmt::format("unknown alignment `{}`", value)));
}

// Only bidi is written. Since alignment is stored by reading order, a paragraph with stored Left
// moves to the right edge when it becomes right-to-left, without its alignment being edited.
CmdResult<json::Value> rtl(Session& session, const json::Value& params) {
  const bool value = p::boolean(params, "value").value_or(true);
  return fmt(session, [&](doc::ParaProps& props) { props.bidi = value; });
}

CmdResult<json::Value> ltr(Session& session, const json::Value& params) {
  // The negation comes after the default: a missing value gives true and so bidi false, while an
  // explicit false gives bidi true, the same as the rtl command.
  const bool value = !p::boolean(params, "value").value_or(true);
  return fmt(session, [&](doc::ParaProps& props) { props.bidi = value; });
}

CmdResult<json::Value> keep_next(Session& session, const json::Value& params) {
  return pagination(session, params, &doc::ParaProps::keep_next);
}

CmdResult<json::Value> keep_lines(Session& session, const json::Value& params) {
  return pagination(session, params, &doc::ParaProps::keep_lines);
}

CmdResult<json::Value> page_break_before(Session& session, const json::Value& params) {
  return pagination(session, params, &doc::ParaProps::page_break_before);
}

CmdResult<json::Value> widow_control(Session& session, const json::Value& params) {
  return pagination(session, params, &doc::ParaProps::widow_control);
}

// Sets one level on every target, or removes the direct level when the parameter is missing, not a
// number or negative.
CmdResult<json::Value> outline_level(Session& session, const json::Value& params) {
  std::optional<uint8_t> level;
  const json::Value* given = p::get(params, "level");
  if (given && given->is_number()) {
    const double v = *given->as_f64();
    // The number is rounded down and capped before the cast, because converting a double too large
    // for uint8_t is undefined. So 3.7 gives 3 and 12 gives 9, while -0.5 fails the test and
    // leaves the level unset.
    if (v >= 0) level = static_cast<uint8_t>(std::min(std::floor(v), 9.0));
  }
  return fmt(session, [&](doc::ParaProps& props) { props.outline_level = level; });
}

CmdResult<json::Value> set(Session& session, const json::Value& params) {
  // A missing "props" is decoded as a default JSON value, so the decoder decides whether it is
  // accepted.
  const json::Value* given = p::get(params, "props");
  auto props = json::from_value<doc::ParaProps>(given ? *given : json::Value());
  // Decoding finishes before fmt is called, so malformed properties change no paragraph. The error
  // is reported under "props" to show which parameter it belongs to.
  if (!props) return std::unexpected(p::nested_error("props", props.error()));
  // An overlay never carries the tracked earlier states.
  return fmt(session, [&](doc::ParaProps& target) { target.overlay(*props); });
}

// Only asks the interface to open the paragraph dialog; no formatting changes here.
CmdResult<json::Value> dialog(Session& session, const json::Value&) {
  session.request_ui(json::Value::object({{"open", json::Value("paragraph")}}));
  return sel_result(session);
}

// Starts each target from empty properties and copies back just the style, numbering and drop cap
// fields. Everything else set directly is dropped, including alignment, bidi and outline level. A
// field added to ParaProps later is also lost on reset unless it is copied here.
CmdResult<json::Value> reset(Session& session, const json::Value&) {
  return fmt(session, [](doc::ParaProps& props) {
    doc::ParaProps kept;
    // The style can be moved out because props is overwritten below; nothing may read props.style
    // between here and that assignment.
    kept.style = std::move(props.style);
    kept.numbering = props.numbering;
    kept.drop_cap = props.drop_cap;
    kept.drop_cap_kind = props.drop_cap_kind;
    // The replacement must come last, since the lines above still read the old values from props.
    props = std::move(kept);
  });
}

}  // namespace brivel::engine::cmd::para
