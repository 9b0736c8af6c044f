// Caret movement: by characters, words, lines, paragraphs, pages and story
// ends, and placing the caret by position or page point.
#include "engine/cmd/caret/caret.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/try.h"
#include "doc/core/bidi.h"
#include "doc/document/document.h"
#include "engine/cmd/caret/steps.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

namespace brivel::engine::cmd::caret {
namespace {

using Step = doc::Pos (*)(const Session&, const doc::Pos&);

// Answers null when the position names no paragraph, so callers test the result before they read
// its text or direction.
const doc::Paragraph* para_of(const Session& session, const doc::Pos& pos) {
  return session.doc.para(pos.story, pos.path);
}

// Right-to-left text or a right-to-left paragraph: the arrow keys follow
// the display there.
bool is_bidi(const Session& session, const doc::Paragraph& para) {
  // The text is tested first, so a left-to-right paragraph holding one right-to-left word counts
  // too. The styles are resolved only when the text has no such character.
  return doc::bidi::has_rtl(para.text) || para_rtl(session, para);
}

// Shared body of the moves that work on the model alone. The step starts from the focus, and when
// it cannot move it answers the same position, yet without `extend` the selection still collapses
// there. Clearing goal_x makes the next line move start from the caret's new column.
json::Value mv(Session& session, const json::Value& params, Step step) {
  const bool extend = extend_of(params);
  session.goal_x.reset();
  apply(session, step(session, session.sel.focus), extend);
  return sel_result(session);
}

// The laid-out document for a command that cannot do without it. Such
// commands are refused before they run when there is no layout; this
// covers a handler called some other way. The pages are laid out through
// the one after the caret's (or through `pages` pages).
[[nodiscard]] CmdResult<std::shared_ptr<const PageLayout>> layout_for(Session& session, std::string_view id,
                                                                      std::optional<uint64_t> pages = std::nullopt) {
  // Beyond any real document: the whole of it.
  constexpr uint64_t MOST_PAGES = 1'000'000'000;
  // The page count is capped before the cast, so it keeps its value where size_t has only 32 bits.
  std::shared_ptr<const PageLayout> layout =
      pages ? session.layout_pages(static_cast<size_t>(std::min(*pages, MOST_PAGES)))
            : session.layout_to(session.sel.focus);
  if (layout) return layout;
  return std::unexpected(CmdError::not_available(fmt::format("{}: {}", id, NO_PAGE_LAYOUT)));
}

// Where a step in display order lands in a right-to-left paragraph.
doc::Pos visual_target(Session& session, const doc::Pos& focus, const doc::Paragraph& para, bool to_left) {
  // Starting as NotLaidOut lets a missing layout and a caret the layout cannot step from end in
  // the same fallback below.
  VisualStep step = NotLaidOut{};
  if (std::shared_ptr<const PageLayout> layout = session.layout_to(focus)) {
    step = layout->visual_step(focus, to_left ? Side::Left : Side::Right, session.caret_page);
  }
  // A position inside the line is final; the rest handles a step that runs off the line's edge.
  if (const doc::Pos* next = std::get_if<doc::Pos>(&step)) return *next;
  const LineEdge* edge = std::get_if<LineEdge>(&step);
  // With nothing laid out there is no display order to follow, so the arrows fall back to stored
  // order, where left means backwards.
  if (!edge) return to_left ? left(session, focus) : right(session, focus);
  // Turns the arrow's side into a direction in the text. Left in a right-to-left line gives true
  // == true, towards the end; left in a left-to-right line gives true == false, towards the start.
  const bool towards_end = to_left == edge->rtl;
  if (towards_end) {
    // Stepping right from the paragraph's very end crosses to the start of the next paragraph, or
    // stays at that end in the story's last one.
    if (edge->last_line) return right(session, doc::Pos{focus.story, focus.path, para.text.size()});
    return doc::Pos{focus.story, focus.path, edge->end};
  }
  // A start other than 0 means the paragraph has earlier lines, so the caret goes one boundary
  // back from the line's start, into the text before it.
  if (edge->start != 0) return doc::Pos{focus.story, focus.path, para.prev_boundary(edge->start)};
  // The first line has nothing before it in the paragraph; a step left from offset 0 leads to the
  // end of the previous paragraph.
  return left(session, doc::Pos{focus.story, focus.path, 0});
}

// Tries three cases in order: collapse an existing selection, step through the model in plain
// left-to-right text, or step in display order. The collapse must come first, since it moves the
// caret to an edge of the selection and not one stop beyond it.
[[nodiscard]] CmdResult<json::Value> left_right(Session& session, const json::Value& params, bool to_left) {
  const bool extend = extend_of(params);
  const doc::Pos focus = session.sel.focus;
  const doc::Paragraph* para = para_of(session, focus);
  if (!extend && !session.sel.is_collapsed()) {
    // An arrow key only collapses a selection, to the side it points at.
    const auto [start, end] = session.sel.ordered();
    // The direction comes from the paragraph holding the focus, even when the selection spans
    // paragraphs of both directions. Without a paragraph it counts as left to right.
    const bool rtl = para && para_rtl(session, *para);
    // Left in a left-to-right paragraph gives true != false, the start; left in a right-to-left
    // one gives true != true, which is false, so the end.
    const doc::Pos& target = to_left != rtl ? start : end;
    session.sel = Selection::caret(target);
    session.goal_x.reset();
    return sel_result(session);
  }
  // Plain left-to-right text needs no layout, because there display order and stored order agree.
  if (!para || !is_bidi(session, *para)) return mv(session, params, to_left ? left : right);
  session.goal_x.reset();
  apply(session, visual_target(session, focus, *para, to_left), extend);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> caret_left(Session& s, const json::Value& params) {
  return left_right(s, params, true);
}
[[nodiscard]] CmdResult<json::Value> caret_right(Session& s, const json::Value& params) {
  return left_right(s, params, false);
}

// Moves one line up or down through the layout. Unlike the other moves it keeps goal_x: the value
// goes into the layout call and the answered x is stored for the next one, so a run of line moves
// can hold its column.
[[nodiscard]] CmdResult<json::Value> vert(Session& session, const json::Value& params, Vertical direction,
                                          std::string_view id) {
  const bool extend = extend_of(params);
  // A missing layout returns here, before the selection or any other caret state has changed.
  const std::shared_ptr<const PageLayout> layout = TRY(layout_for(session, id));
  const doc::Pos focus = session.sel.focus;
  doc::Pos target;
  if (auto moved = layout->vertical(focus, session.goal_x, direction, session.caret_page)) {
    target = std::move(moved->pos);
    session.goal_x = moved->x;
  } else {
    // With no line to go to, up ends at the start of the story and down at its end, and goal_x
    // keeps its value.
    target = direction == Vertical::Up ? session.doc.start_of(focus.story) : session.doc.end_of(focus.story);
  }
  // The page is looked up for the new target, with the old page passed in to guide the search. If
  // the target has no place in the layout, the old page stays.
  if (auto place = layout->caret_on(target, session.caret_page)) session.caret_page = place->page;
  apply(session, target, extend);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> caret_up(Session& s, const json::Value& params) {
  return vert(s, params, Vertical::Up, "caret.up");
}
[[nodiscard]] CmdResult<json::Value> caret_down(Session& s, const json::Value& params) {
  return vert(s, params, Vertical::Down, "caret.down");
}

[[nodiscard]] CmdResult<json::Value> word_move(Session& session, const json::Value& params, bool to_left) {
  // In a right-to-left paragraph the word to the left is the next one.
  const doc::Paragraph* para = para_of(session, session.sel.focus);
  // Only the paragraph's own direction decides here. Right-to-left words inside a left-to-right
  // paragraph do not swap the keys, unlike in left_right, which also looks at the text.
  const bool rtl = para && para_rtl(session, *para);
  return mv(session, params, to_left != rtl ? word_left : word_right);
}

[[nodiscard]] CmdResult<json::Value> caret_word_left(Session& s, const json::Value& params) {
  return word_move(s, params, true);
}
[[nodiscard]] CmdResult<json::Value> caret_word_right(Session& s, const json::Value& params) {
  return word_move(s, params, false);
}

[[nodiscard]] CmdResult<json::Value> line_end(Session& session, const json::Value& params, bool home,
                                              std::string_view id) {
  const bool extend = extend_of(params);
  const std::shared_ptr<const PageLayout> layout = TRY(layout_for(session, id));
  doc::Pos target = session.sel.focus;
  // When the layout knows no line for the caret, the target stays the focus, so without `extend` a
  // selection collapses there.
  if (auto bounds = layout->line_bounds(target, session.caret_page)) target = home ? bounds->first : bounds->second;
  session.goal_x.reset();
  apply(session, target, extend);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> caret_home(Session& s, const json::Value& params) {
  return line_end(s, params, true, "caret.home");
}
[[nodiscard]] CmdResult<json::Value> caret_end(Session& s, const json::Value& params) {
  return line_end(s, params, false, "caret.end");
}

[[nodiscard]] CmdResult<json::Value> caret_para_up(Session& s, const json::Value& params) {
  return mv(s, params, para_up);
}
[[nodiscard]] CmdResult<json::Value> caret_para_down(Session& s, const json::Value& params) {
  return mv(s, params, para_down);
}

[[nodiscard]] CmdResult<json::Value> story_end(Session& session, const json::Value& params, bool start) {
  const bool extend = extend_of(params);
  session.goal_x.reset();
  // The ends are those of the story the focus is in, so "caret.docStart" and "caret.docEnd" do not
  // leave that story.
  const doc::StoryRef story = session.sel.focus.story;
  apply(session, start ? session.doc.start_of(story) : session.doc.end_of(story), extend);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> caret_doc_start(Session& s, const json::Value& params) {
  return story_end(s, params, true);
}
[[nodiscard]] CmdResult<json::Value> caret_doc_end(Session& s, const json::Value& params) {
  return story_end(s, params, false);
}

// Moves by finding the caret's point on the page, then asking which text lies at that same point
// on the neighbouring page.
[[nodiscard]] CmdResult<json::Value> page_move(Session& session, const json::Value& params, Vertical direction,
                                               std::string_view id) {
  const bool extend = extend_of(params);
  const std::shared_ptr<const PageLayout> layout = TRY(layout_for(session, id));
  const doc::Pos focus = session.sel.focus;
  const std::optional<CaretPlace> place = layout->caret_on(focus, session.caret_page);
  // Without a place on a page there is no point to carry over, so the selection is left exactly as
  // it was, even without `extend`.
  if (!place) return sel_result(session);
  // Pages count from 0 and the move stops at both ends: with 3 pages, page 2 stays since 2 + 1 < 3
  // is false. The layout reaches one page past the caret's, so page_count is enough for this test
  // even when later pages are not laid out.
  uint64_t target = place->page;
  if (direction == Vertical::Up) {
    if (target > 0) target -= 1;
  } else if (const size_t pages = layout->page_count(); target + 1 < pages) {
    target += 1;
  }
  // One point below the caret's top lands inside the line at the same
  // height on the target page.
  const doc::Pos hit = layout->hit(target, place->x, place->y + 1.0f, focus.story).value_or(focus);
  // The target page is kept even when the hit test found nothing and the caret stays at the old
  // focus.
  session.caret_page = target;
  apply(session, hit, extend);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> caret_page_up(Session& s, const json::Value& params) {
  return page_move(s, params, Vertical::Up, "caret.pageUp");
}
[[nodiscard]] CmdResult<json::Value> caret_page_down(Session& s, const json::Value& params) {
  return page_move(s, params, Vertical::Down, "caret.pageDown");
}

// One text for both refusals in caret_set: parameters that are no object, and a page point with a
// part missing.
constexpr std::string_view SET_REQUIRED = "`pos` or `page`/`x`/`y` required";

// Takes a model position or a page point; `pos` wins when both are given, and a faulty `pos` is
// refused without trying the point. Only the point form needs a layout, which is why the command's
// row says `always` and the check is made inside.
[[nodiscard]] CmdResult<json::Value> caret_set(Session& session, const json::Value& params) {
  if (!params.is_object()) return std::unexpected(CmdError::bad_params(std::string(SET_REQUIRED)));
  const bool extend = extend_of(params);
  doc::Pos target;
  if (const json::Value* given = p::get(params, "pos")) {
    auto pos = parse_pos(*given);
    if (!pos) return std::unexpected(pos_error("pos", *given));
    target = std::move(*pos);
  } else {
    const auto page = p::u64(params, "page");
    const auto x = p::f32(params, "x");
    const auto y = p::f32(params, "y");
    // This tests presence, not value: page 0 and coordinates of 0 are valid.
    if (!page || !x || !y) return std::unexpected(CmdError::bad_params(std::string(SET_REQUIRED)));
    const doc::StoryRef story = story_param(session, params);
    // The page is the caret's page from here on, also when no text is hit.
    session.caret_page = *page;
    // Page n needs n + 1 pages laid out. The limit is applied before adding 1, since the largest
    // uint64_t would otherwise wrap to 0; that page becomes 4294967296 here and is then capped at
    // 1000000000 in layout_for.
    const std::shared_ptr<const PageLayout> layout =
        TRY(layout_for(session, "caret.set", std::min<uint64_t>(*page, UINT32_MAX) + 1));
    auto hit = layout->hit(*page, *x, *y, story);
    // A miss leaves the selection alone, though caret_page has already changed.
    if (!hit) return std::unexpected(CmdError::bad_params("no text on that page"));
    target = std::move(*hit);
  }
  // The position is copied before clamping so that the comparison below can tell whether clamping
  // changed it.
  const doc::Pos asked = target;
  target = session.doc.clamp(target);
  session.goal_x.reset();
  apply(session, target, extend);
  json::Value result = sel_result(session);
  // A position past the end goes to the nearest one there is; the caller
  // learns that it is not the one asked for.
  if (target != asked) result.set("clamped", json::Value(true));
  return result;
}

constexpr std::string_view EXTEND = R"~({"extend"?: bool})~";
constexpr std::string_view NONE = "{}";
constexpr std::string_view NAV = "Navigation";

// The rows marked needs_layout are those whose handlers fail without a layout. caret.left and
// caret.right are not among them because they can fall back to stored order. The array size must
// follow the number of rows: a surplus row does not compile, while a missing one would leave an
// empty entry at the end.
const std::array<CommandSpec, 24> SPECS = {{
    {"caret.left", "Left", NAV, "Left", EXTEND, always, caret_left, false},
    {"caret.right", "Right", NAV, "Right", EXTEND, always, caret_right, false},
    {"caret.up", "Up", NAV, "Up", EXTEND, needs_layout, caret_up, false},
    {"caret.down", "Down", NAV, "Down", EXTEND, needs_layout, caret_down, false},
    {"caret.wordLeft", "Word Left", NAV, "Mod+Left / Alt+Left", EXTEND, always, caret_word_left, false},
    {"caret.wordRight", "Word Right", NAV, "Mod+Right / Alt+Right", EXTEND, always, caret_word_right, false},
    {"caret.home", "Line Start", NAV, "Home", EXTEND, needs_layout, caret_home, false},
    {"caret.end", "Line End", NAV, "End", EXTEND, needs_layout, caret_end, false},
    {"caret.paraUp", "Paragraph Up", NAV, "Mod+Up / Alt+Up", EXTEND, always, caret_para_up, false},
    {"caret.paraDown", "Paragraph Down", NAV, "Mod+Down / Alt+Down", EXTEND, always, caret_para_down, false},
    {"caret.docStart", "Document Start", NAV, "Mod+Home", EXTEND, always, caret_doc_start, false},
    {"caret.docEnd", "Document End", NAV, "Mod+End", EXTEND, always, caret_doc_end, false},
    {"caret.pageUp", "Page Up", NAV, "PageUp", EXTEND, needs_layout, caret_page_up, false},
    {"caret.pageDown", "Page Down", NAV, "PageDown", EXTEND, needs_layout, caret_page_down, false},
    {"caret.set", "Set Caret", NAV, "",
     R"~({"pos": Pos, "extend"?: bool} | {"page": n, "x": pt, "y": pt, "story"?: Story, "extend"?: bool})~"
     R"~( → {"anchor", "focus", "clamped"?: true (past the end: the nearest position there is)})~",
     always, caret_set, false},
    {"select.all", "Select All", "Home › Editing › Select", "Mod+A", NONE, always, select_all, false},
    {"select.range", "Select Range", NAV, "", R"~({"anchor": Pos, "focus": Pos})~", always, select_range, false},
    {"select.word", "Select Word", NAV, "", NONE, always, select_word, false},
    {"select.sentence", "Select Sentence", NAV, "", NONE, always, select_sentence, false},
    {"select.paragraph", "Select Paragraph", NAV, "", NONE, always, select_paragraph, false},
    {"select.dragUnit", "Extend Selection by Units", NAV, "",
     R"~({"unit": "word|sentence|paragraph", "start": Pos, "end": Pos, "pos": Pos})~", always, drag_unit, false},
    {"select.line", "Select Line", NAV, "", NONE, needs_layout, select_line, false},
    {"select.text", "Select Text", NAV, "", R"~({"text": string, "occurrence"?: n})~", always, select_text, false},
    {"select.collapse", "Collapse Selection", NAV, "Escape", R"~({"end"?: bool (true: to the end)})~", always, select_collapse, false},
}};

}  // namespace

// The span points into the static table, so it stays valid after the call and callers own nothing.
std::span<const CommandSpec> specs() { return SPECS; }

namespace {

// Bookmark and permission marks take no room on the line; a step that
// stopped on them would leave the caret where it was on the screen.
bool invisible_mark(const doc::Paragraph& para, uint64_t off) {
  // No object at the offset means ordinary text, which is a visible stop. Objects other than the
  // four mark kinds below are stops as well.
  const auto found = para.object_at(off);
  if (!found) return false;
  const doc::InlineObject& object = *found->first;
  return object.as<doc::obj::BookmarkStart>() || object.as<doc::obj::BookmarkEnd>() ||
         object.as<doc::obj::PermStart>() || object.as<doc::obj::PermEnd>();
}

}  // namespace

// One caret stop backwards in stored order. At the start of the story it answers the position it
// was given, so callers need no separate check for that.
doc::Pos left(const Session& session, const doc::Pos& pos) {
  const doc::Paragraph* para = para_of(session, pos);
  if (para && pos.off != 0) {
    // Back over the marks just before the caret, then one visible stop.
    uint64_t at = pos.off;
    while (at > 0 && invisible_mark(*para, para->prev_boundary(at))) at = para->prev_boundary(at);
    // With text "ab", a mark and "c", a caret just after the mark first backs to offset 2 and then
    // lands on 1. If only marks lay before the caret, `at` is 0 and the search goes on in the
    // previous paragraph.
    if (at > 0) return doc::Pos{pos.story, pos.path, para->prev_boundary(at)};
  }
  const std::optional<doc::Path> prev = session.doc.prev_para(pos.story, pos.path);
  if (!prev) return pos;
  const doc::Paragraph* before = session.doc.para(pos.story, *prev);
  return doc::Pos{pos.story, *prev, before ? before->text.size() : 0};
}

// The mirror of left: one caret stop forwards, crossing to offset 0 of the next paragraph, and the
// same position back at the end of the story.
doc::Pos right(const Session& session, const doc::Pos& pos) {
  const doc::Paragraph* para = para_of(session, pos);
  if (para && pos.off < para->text.size()) {
    // Over the marks at the caret, then one visible stop.
    uint64_t at = pos.off;
    while (at < para->text.size() && invisible_mark(*para, at)) at = para->next_boundary(at);
    // When only marks remain up to the paragraph's end, no visible stop is left here and the step
    // moves on to the next paragraph.
    if (at < para->text.size()) return doc::Pos{pos.story, pos.path, para->next_boundary(at)};
  }
  const std::optional<doc::Path> next = session.doc.next_para(pos.story, pos.path);
  if (!next) return pos;
  return doc::Pos{pos.story, *next, 0};
}

doc::Pos word_left(const Session& session, const doc::Pos& pos) {
  const doc::Paragraph* para = para_of(session, pos);
  // At the paragraph's start this takes a single step, to the end of the previous paragraph, and
  // does not go on over a word there.
  if (!para || pos.off == 0) return left(session, pos);
  const std::string_view text = para->text;
  // Decoding backwards must begin within the text, so the offset is clamped first. From there `at`
  // moves by whole characters.
  size_t at = para->clamp(pos.off);
  // Back over what is not a word, then over the word itself.
  while (at > 0) {
    // In "foo  bar" with the caret at 5, this loop backs over both spaces to 3 and the next one
    // over "foo" to 0. From 8 it stops at once and the next loop ends at 5.
    const unicode::Decoded c = unicode::decode_utf8_before(text, at);
    if (doc::bidi::is_word_char(c.cp)) break;
    at -= c.len;
  }
  while (at > 0) {
    const unicode::Decoded c = unicode::decode_utf8_before(text, at);
    if (!doc::bidi::is_word_char(c.cp)) break;
    at -= c.len;
  }
  return doc::Pos{pos.story, pos.path, at};
}

doc::Pos word_right(const Session& session, const doc::Pos& pos) {
  const doc::Paragraph* para = para_of(session, pos);
  // Inside the text the paragraph finds the word's end itself; at its end, right crosses to the
  // start of the next paragraph, not past its first word.
  if (para && pos.off < para->text.size()) return doc::Pos{pos.story, pos.path, para->word_end(pos.off)};
  return right(session, pos);
}

doc::Pos para_up(const Session& session, const doc::Pos& pos) {
  // From inside a paragraph the first press goes only to its start; the next one reaches the
  // paragraph before. In the first paragraph the caret stays at 0.
  if (pos.off != 0) return doc::Pos{pos.story, pos.path, 0};
  const std::optional<doc::Path> prev = session.doc.prev_para(pos.story, pos.path);
  return doc::Pos{pos.story, prev ? *prev : pos.path, 0};
}

doc::Pos para_down(const Session& session, const doc::Pos& pos) {
  // The current offset does not matter while a next paragraph exists. In the last one the caret
  // goes to its end.
  if (const std::optional<doc::Path> next = session.doc.next_para(pos.story, pos.path)) {
    return doc::Pos{pos.story, *next, 0};
  }
  const doc::Paragraph* para = para_of(session, pos);
  return doc::Pos{pos.story, pos.path, para ? para->text.size() : 0};
}

std::pair<doc::Pos, doc::Pos> unit_range(const Session& session, const doc::Pos& pos, Unit unit) {
  // A position without a paragraph gives an empty range at that position instead of an error.
  if (!para_of(session, pos)) return {pos, pos};
  // Each unit is the one a reader sees: a deleted break joins paragraphs
  // into one, deleted text is not there.
  switch (unit) {
    case Unit::Word: return seen_word(session.doc, pos, true);
    case Unit::Sentence: return seen_sentence(session.doc, pos);
    case Unit::Paragraph: break;
  }
  return seen_paragraph(session.doc, pos);
}

bool para_rtl(const Session& session, const doc::Paragraph& para) {
  // Reads the direction from the resolved properties, not from the paragraph's own ones directly.
  return session.doc.styles->resolve_para(para.props).bidi;
}

// Comparing with true makes a missing `extend` count as false.
bool extend_of(const json::Value& params) { return p::boolean(params, "extend") == true; }

// Shared last step of the moves: the focus always moves, while the anchor stays behind only when
// extending. The typing properties are dropped with every move. goal_x is left to the callers,
// because vert has to keep the value it has just stored.
void apply(Session& session, const doc::Pos& pos, bool extend) {
  session.sel.focus = pos;
  if (!extend) session.sel.anchor = pos;
  session.typing.reset();
}

}  // namespace brivel::engine::cmd::caret
