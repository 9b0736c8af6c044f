// The format module's table, the target rule, apply and resolved, and the
// toggles, underlining, character styles, whole-property overlays, the font
// dialog and the two resets.

#include "engine/cmd/format/format.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/format/state.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/props_params.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"
#include "json/number_text.h"
#include "unicode/unicode.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <functional>

namespace brivel::engine::cmd::format {
namespace {

// The list of resolved entries stops growing past this many, after a whole
// paragraph or row.
constexpr size_t MAX_ENTRIES = 10000;

// A word character of the caret test: narrower than the paragraph model's
// word class, which spreads the word once the caret is known to be in one.
bool word_char(char32_t c) { return c == '\'' || c == '_' || unicode::is_alphabetic(c) || unicode::is_numeric(c); }

// Formats the text from `start` to `end`. Under tracking the paragraph
// the reader sees there reads without its deleted text: a range holding
// the whole of what is seen of it formats the break that stays once the
// changes are accepted (that of the last paragraph joined into it), as
// formatting a paragraph's whole text untracked formats its break.
[[nodiscard]] CmdResult<void> format_text(Session& session, const doc::Pos& start, const doc::Pos& end,
                                          const Change& change) {
  doc::Document& d = session.doc;
  const bool tracked = d.settings.track_changes && start.story == end.story;
  // A deleted break that joins its paragraph to the next is part of the
  // paragraph the reader sees there: it is formatted with the whole of
  // that paragraph or not at all, whatever the range holds of the
  // paragraph it ends. Whichever of the joined breaks stays once accepted
  // then shows what formatting the seen paragraph gives its break
  // untracked.
  std::vector<std::pair<doc::Path, doc::CharPropsRef>> left_as_they_were;
  std::vector<doc::Path> taken_whole;
  if (tracked) {
    for (const doc::Path& path : d.paths_between(start, end)) {
      if (!joined_to_next(d, start.story, path)) continue;
      const doc::Paragraph* para = d.para(start.story, path);
      if (!para) continue;
      const bool held = (path != start.path || start.off == 0) && (path != end.path || end.off >= para->text.size());
      const bool whole = seen_whole(d, start, end, path);
      if (held && !whole) left_as_they_were.emplace_back(path, para->mark);
      if (!held && whole) taken_whole.push_back(path);
    }
  }
  if (auto done = d.format_range(start, end, change); !done) return std::unexpected(CmdError::from(done.error()));
  if (!tracked) return {};
  for (const auto& [path, mark] : left_as_they_were) {
    auto writable = d.para_mut(start.story, path);
    if (!writable) return std::unexpected(CmdError::from(writable.error()));
    (*writable)->mark = mark;
  }
  for (const doc::Path& path : taken_whole) {
    auto writable = d.para_mut(start.story, path);
    if (!writable) return std::unexpected(CmdError::from(writable.error()));
    change((*writable)->mark.make_mut());
    (*writable)->rev = doc::para::next_rev();
  }
  std::optional<doc::Path> done_last;
  for (const doc::Path& at : {start.path, end.path}) {
    const doc::Path last = seen_last(d, start.story, at);
    if (last == done_last) continue;
    done_last = last;
    const doc::Paragraph* para = d.para(start.story, last);
    if (!para || !seen_whole(d, start, end, last)) continue;
    // The break format_range formatted: that of a paragraph whose whole
    // text the range holds.
    const bool inside = start.path <= last && last <= end.path;
    const uint64_t from = last == start.path ? start.off : 0;
    const uint64_t to = last == end.path ? end.off : para->text.size();
    if (inside && from == 0 && to == para->text.size()) continue;
    auto writable = d.para_mut(start.story, last);
    if (!writable) return std::unexpected(CmdError::from(writable.error()));
    change((*writable)->mark.make_mut());
    (*writable)->rev = doc::para::next_rev();
  }
  return {};
}

std::optional<std::string_view> para_style(const doc::Paragraph* para) {
  if (para && para->props->style) return std::string_view(*para->props->style);
  return std::nullopt;
}

// The paragraph style each paragraph of a walk in reading order shows.
// Under tracking that is the style of the seen paragraph holding it: a
// paragraph that a deleted break joins to the one before shows the first
// one's, which accepting leaves. Along a run of joined paragraphs the
// first is carried over from the one before, so a walk stays linear.
class ShownStyle {
 public:
  ShownStyle(const doc::Document& document, doc::StoryRef story)
      : m_document(document), m_story(story), m_tracked(document.settings.track_changes) {}

  std::optional<std::string_view> of(const doc::Path& path, const doc::Paragraph& para) {
    if (!m_tracked) return para_style(&para);
    doc::Path first = path;
    if (!starts_seen(m_document, m_story, path)) {
      const doc::Path before = seen_neighbour(m_document, m_story, path, Toward::Before);
      first = m_last && before == m_last->path ? m_last->first : seen_first(m_document, m_story, path);
    }
    m_last = Walked{path, first};
    return para_style(first == path ? &para : m_document.para(m_story, first));
  }

  /// Whether the walk takes the run, or any run of the paragraph at the
  /// path: under tracking deleted text and tables deleted whole are not
  /// seen, so their formatting decides nothing.
  bool seen(const doc::Run& run) const { return !m_tracked || !run.props->del; }
  bool seen(const doc::Path& path) const { return !m_tracked || !in_unseen_table(m_document, m_story, path); }

 private:
  const doc::Document& m_document;
  doc::StoryRef m_story;
  bool m_tracked;
  struct Walked {
    doc::Path path;
    doc::Path first;  // of the seen paragraph holding it
  };
  std::optional<Walked> m_last;
};

// Resolves every seen run of `para` overlapping the open span (from, to)
// and hands it to `visit`; false when the visitor asked to stop.
bool collect(const doc::Document& d, ShownStyle& shown, const doc::Path& path, const doc::Paragraph& para,
             uint64_t from, uint64_t to, size_t& count, const std::function<bool(const doc::ResolvedChar&)>& visit) {
  if (!shown.seen(path)) return true;
  const auto style = shown.of(path, para);
  uint64_t start = 0;
  for (const doc::Run& run : para.runs) {
    const uint64_t end = start + run.len;
    if (end > from && start < to && shown.seen(run)) {
      count += 1;
      if (!visit(d.styles->resolve_char_in(style, nullptr, *run.props))) return false;
    }
    start = end;
  }
  return true;
}

// The resolved entries of the text concerned, in document order, each
// handed to `visit` until it answers false (see resolved()).
void each_resolved(const Session& session, const std::function<bool(const doc::ResolvedChar&)>& visit) {
  const doc::Document& d = session.doc;
  size_t count = 0;
  for (const auto& [a, b] : column_rows(session)) {
    if (const doc::Paragraph* para = d.para(a.story, a.path)) {
      ShownStyle shown(d, a.story);
      if (!collect(d, shown, a.path, *para, a.off, b.off, count, visit)) return;
    }
    if (count > MAX_ENTRIES) break;
  }
  if (count > 0) return;

  const auto typing_entry = [&](const doc::Pos& at) {
    const doc::Paragraph* para = d.para(at.story, at.path);
    ShownStyle shown(d, at.story);
    return d.styles->resolve_char_in(para ? shown.of(at.path, *para) : std::nullopt, nullptr, session.typing_props());
  };
  const std::optional<Target> t = target(session);
  if (!t) {
    visit(typing_entry(session.sel.focus));
    return;
  }
  // Paragraph by paragraph rather than listing the range first: a toggle
  // over a long range mostly stops at its first paragraph.
  ShownStyle shown(d, t->start.story);
  const auto visit_para = [&](const doc::Path& path) {
    const doc::Paragraph* para = d.para(t->start.story, path);
    if (!para) return true;
    const uint64_t from = path == t->start.path ? t->start.off : 0;
    const uint64_t to = path == t->end.path ? t->end.off : para->text.size();
    return collect(d, shown, path, *para, from, to, count, visit) && count <= MAX_ENTRIES;
  };
  if (t->start.story == t->end.story && d.para(t->start.story, t->start.path)) {
    for (std::optional<doc::Path> path = t->start.path; path && *path <= t->end.path;
         path = d.next_para(t->start.story, *path)) {
      if (!visit_para(*path)) return;
    }
  } else {
    for (const doc::Path& path : d.paths_between(t->start, t->end)) {
      if (!visit_para(path)) return;
    }
  }
  if (count == 0) visit(typing_entry(t->start));
}

// True when some entry of the text concerned lacks the attribute; the walk
// stops at the first such entry.
bool some_lack(const Session& session, const std::function<bool(const doc::ResolvedChar&)>& has) {
  bool lacking = false;
  each_resolved(session, [&](const doc::ResolvedChar& e) {
    lacking = !has(e);
    return !lacking;
  });
  return lacking;
}

// --- toggles ----------------------------------------------------------------

struct Toggle {
  std::string_view id;
  std::string_view label;
  std::string_view location;
  std::string_view shortcut;
  std::string_view params;
  bool (*has)(const doc::ResolvedChar&);
  void (*set)(doc::CharProps&, bool);
};

doc::Border char_border() { return doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 0}; }

constexpr std::string_view VALUE = R"~({"value"?: bool})~";

const std::array<Toggle, 14> TOGGLES = {{
    {"format.bold", "Bold", "Home › Font", "Mod+B", VALUE, [](const doc::ResolvedChar& e) { return e.bold; },
     [](doc::CharProps& c, bool v) { c.bold = c.bold_cs = v; }},
    {"format.italic", "Italic", "Home › Font", "Mod+I", VALUE, [](const doc::ResolvedChar& e) { return e.italic; },
     [](doc::CharProps& c, bool v) { c.italic = c.italic_cs = v; }},
    {"format.strikethrough", "Strikethrough", "Home › Font", "", VALUE,
     [](const doc::ResolvedChar& e) { return e.strike; }, [](doc::CharProps& c, bool v) { c.strike = v; }},
    {"format.border", "Character Border", "Home › Font", "", VALUE,
     [](const doc::ResolvedChar& e) { return e.border.has_value(); },
     [](doc::CharProps& c, bool v) {
       if (v) c.border = char_border();
       else c.border.reset();
     }},
    {"format.doubleStrikethrough", "Double Strikethrough", "Home › Font › Font", "", VALUE,
     [](const doc::ResolvedChar& e) { return e.double_strike; },
     [](doc::CharProps& c, bool v) { c.double_strike = v; }},
    {"format.subscript", "Subscript", "Home › Font", "Mod+=", VALUE,
     [](const doc::ResolvedChar& e) { return e.vert_align == doc::VertAlign::Subscript; },
     [](doc::CharProps& c, bool v) { c.vert_align = v ? doc::VertAlign::Subscript : doc::VertAlign::Baseline; }},
    {"format.superscript", "Superscript", "Home › Font", "Mod+Shift+=", VALUE,
     [](const doc::ResolvedChar& e) { return e.vert_align == doc::VertAlign::Superscript; },
     [](doc::CharProps& c, bool v) { c.vert_align = v ? doc::VertAlign::Superscript : doc::VertAlign::Baseline; }},
    {"format.allCaps", "All Caps", "Home › Font › Font", "Mod+Shift+A", VALUE,
     [](const doc::ResolvedChar& e) { return e.caps; }, [](doc::CharProps& c, bool v) { c.caps = v; }},
    {"format.smallCaps", "Small Caps", "Home › Font › Font", "Mod+Shift+K", VALUE,
     [](const doc::ResolvedChar& e) { return e.small_caps; }, [](doc::CharProps& c, bool v) { c.small_caps = v; }},
    {"format.hidden", "Hidden", "Home › Font › Font", "Mod+Shift+H", VALUE,
     [](const doc::ResolvedChar& e) { return e.hidden; }, [](doc::CharProps& c, bool v) { c.hidden = v; }},
    {"format.outline", "Outline", "Home › Font › Text Effects", "", VALUE,
     [](const doc::ResolvedChar& e) { return e.outline; }, [](doc::CharProps& c, bool v) { c.outline = v; }},
    {"format.shadow", "Shadow", "Home › Font › Text Effects", "", VALUE,
     [](const doc::ResolvedChar& e) { return e.shadow; }, [](doc::CharProps& c, bool v) { c.shadow = v; }},
    {"format.emboss", "Emboss", "Home › Font › Font", "", VALUE,
     [](const doc::ResolvedChar& e) { return e.emboss; }, [](doc::CharProps& c, bool v) { c.emboss = v; }},
    {"format.engrave", "Engrave", "Home › Font › Font", "", VALUE,
     [](const doc::ResolvedChar& e) { return e.engrave; }, [](doc::CharProps& c, bool v) { c.engrave = v; }},
}};

// "value" when it is a boolean; else on unless every entry already has the
// attribute.
template <size_t I>
[[nodiscard]] CmdResult<json::Value> toggle(Session& session, const json::Value& params) {
  const Toggle& t = TOGGLES[I];
  const auto given = p::boolean(params, "value");
  const bool value = given ? *given : some_lack(session, t.has);
  return apply(session, [&](doc::CharProps& c) { t.set(c, value); });
}

template <size_t I>
constexpr CommandSpec toggle_spec() {
  const Toggle& t = TOGGLES[I];
  return CommandSpec{t.id, t.label, t.location, t.shortcut, t.params, always, toggle<I>, true, RECORDED};
}

// --- underline, styles, overlays and resets -------------------------------------

[[nodiscard]] CmdResult<json::Value> underline_as(Session& session, const json::Value& params) {
  std::optional<doc::Underline> value;
  if (auto style = p::str(params, "style")) {
    value = doc::underline_from_ooxml(*style);
    if (p::boolean(params, "value") == false) value = doc::Underline::None;
  } else if (auto on = p::boolean(params, "value")) {
    value = *on ? doc::Underline::Single : doc::Underline::None;
  } else {
    const bool lacking =
        some_lack(session, [](const doc::ResolvedChar& e) { return e.underline != doc::Underline::None; });
    value = lacking ? doc::Underline::Single : doc::Underline::None;
  }
  return apply(session, [&](doc::CharProps& c) { c.underline = *value; });
}

[[nodiscard]] CmdResult<json::Value> underline(Session& session, const json::Value& params) {
  return underline_as(session, params);
}

[[nodiscard]] CmdResult<json::Value> double_underline(Session& session, const json::Value&) {
  return underline_as(session, json::Value::object({{"style", json::Value("double")}}));
}

[[nodiscard]] CmdResult<json::Value> word_underline(Session& session, const json::Value&) {
  return underline_as(session, json::Value::object({{"style", json::Value("words")}}));
}

[[nodiscard]] CmdResult<json::Value> char_style(Session& session, const json::Value& params) {
  const std::string_view name = TRY(p::req_str(params, "style"));
  const doc::Style* style = find_style(session.doc, name);
  if (!style) return std::unexpected(CmdError::bad_params(fmt::format("no style `{}`", name)));
  const std::string id = style->id;
  return apply(session, [&](doc::CharProps& c) { c.style = id; });
}

[[nodiscard]] CmdResult<json::Value> set(Session& session, const json::Value& params) {
  const json::Value* given = p::get(params, "props");
  auto props = TRY(char_props_param(given ? *given : json::Value(), "props"));
  if (!props.size_cs) props.size_cs = props.size;
  if (!props.bold_cs) props.bold_cs = props.bold;
  if (!props.italic_cs) props.italic_cs = props.italic;
  return apply(session, [&](doc::CharProps& c) { c.overlay(props); });
}

[[nodiscard]] CmdResult<json::Value> font_dialog(Session& session, const json::Value&) {
  session.request_ui(json::Value::object({{"open", json::Value("font")}}));
  return sel_result(session);
}

// "format.clear" (paragraphs too) and "format.resetChar" (the character
// style kept); a column selection counts as the plain range between its
// anchor and focus. The paragraphs cleared are every one of the seen
// paragraphs there, so that the one accepting leaves is cleared.
[[nodiscard]] CmdResult<json::Value> clear_or_reset(Session& session, bool clear) {
  const std::optional<Target> t = target(session);
  const auto empty_para = [](doc::ParaProps& p) { p = doc::ParaProps{}; };
  if (t) {
    auto chars = format_text(session, t->start, t->end, [&](doc::CharProps& c) {
      OptString style = c.style;
      c = c.cleared();
      if (!clear) c.style = std::move(style);
    });
    if (!chars) return std::unexpected(std::move(chars).error());
    if (clear) {
      auto paras = session.doc.format_paragraphs(t->start.story, seen_range_paths(session.doc, t->start, t->end),
                                                 empty_para);
      if (!paras) return std::unexpected(CmdError::from(paras.error()));
    }
  } else {
    session.typing = doc::CharProps{};
    if (clear) {
      const doc::Pos& caret = session.sel.focus;
      auto paras = session.doc.format_paragraphs(caret.story, seen_range_paths(session.doc, caret, caret), empty_para);
      if (!paras) return std::unexpected(CmdError::from(paras.error()));
    }
  }
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> clear(Session& session, const json::Value&) {
  return clear_or_reset(session, true);
}

[[nodiscard]] CmdResult<json::Value> reset_char(Session& session, const json::Value&) {
  return clear_or_reset(session, false);
}

[[nodiscard]] CmdResult<json::Value> state_cmd(Session& session, const json::Value&) { return state(session); }

const std::array<CommandSpec, 37> SPECS = {{
    toggle_spec<0>(),  // bold
    toggle_spec<1>(),  // italic
    {"format.underline", "Underline", "Home › Font", "Mod+U",
     R"~({"value"?: bool, "style"?: "single|double|thick|dotted|dash|dotDash|dotDotDash|wave|words"})~", always,
     underline, true, RECORDED},
    {"format.doubleUnderline", "Double Underline", "Home › Font › Underline", "Mod+Shift+D", "{}", always,
     double_underline, true, RECORDED},
    {"format.wordUnderline", "Underline Words Only", "Home › Font › Underline", "Mod+Shift+W", "{}", always,
     word_underline, true, RECORDED},
    toggle_spec<2>(),   // strikethrough
    toggle_spec<3>(),   // border
    toggle_spec<4>(),   // doubleStrikethrough
    toggle_spec<5>(),   // subscript
    toggle_spec<6>(),   // superscript
    toggle_spec<7>(),   // allCaps
    toggle_spec<8>(),   // smallCaps
    toggle_spec<9>(),   // hidden
    toggle_spec<10>(),  // outline
    toggle_spec<11>(),  // shadow
    toggle_spec<12>(),  // emboss
    toggle_spec<13>(),  // engrave
    {"format.font", "Font", "Home › Font", "Mod+Shift+F", R"~({"name"?: string, "eastAsia"?: string})~", always,
     font, true, RECORDED},
    {"format.size", "Font Size", "Home › Font", "Mod+Shift+P", R"~({"size": number})~", always, size, true, RECORDED},
    {"format.growFont", "Increase Font Size", "Home › Font", "Mod+Shift+. / Mod+Shift+>", "{}", always, grow_font,
     true, RECORDED},
    {"format.shrinkFont", "Decrease Font Size", "Home › Font", "Mod+Shift+, / Mod+Shift+<", "{}", always,
     shrink_font, true, RECORDED},
    {"format.growFont1", "Grow Font 1 Point", "Home › Font", "Mod+]", "{}", always, grow_font1, true, RECORDED},
    {"format.shrinkFont1", "Shrink Font 1 Point", "Home › Font", "Mod+[", "{}", always, shrink_font1, true, RECORDED},
    {"format.color", "Font Color", "Home › Font", "", R"~({"color": "RRGGBB" | "auto"})~", always, color, true, RECORDED},
    {"format.highlight", "Text Highlight Color", "Home › Font", "Mod+Alt+H",
     R"~({"color": "yellow|brightGreen|turquoise|pink|blue|red|darkBlue|teal|green|violet|darkRed|darkYellow|gray50|gray25|black|none"})~",
     always, highlight, true, RECORDED},
    {"format.shading", "Character Shading", "Home › Font", "", R"~({"color": "RRGGBB" | null})~", always, shading,
     true, RECORDED},
    {"format.changeCase", "Change Case", "Home › Font", "Shift+F3",
     R"~({"mode"?: "sentence|lower|upper|title|toggle"})~", always, change_case, true, refused("changing case")},
    {"format.clear", "Clear All Formatting", "Home › Font", "", "{}", always, clear, true, RECORDED},
    {"format.resetChar", "Reset Character Formatting", "Home › Font", "Mod+Space", "{}", always, reset_char, true, RECORDED},
    {"format.spacing", "Character Spacing", "Home › Font › Font › Advanced", "", R"~({"points": number})~", always,
     spacing, true, RECORDED},
    {"format.scale", "Character Scale", "Home › Font › Font › Advanced", "", R"~({"percent": number})~", always,
     scale, true, RECORDED},
    {"format.position", "Character Position", "Home › Font › Font › Advanced", "", R"~({"points": number})~",
     always, position, true, RECORDED},
    {"format.charStyle", "Apply Character Style", "Home › Styles", "", R"~({"style": string})~", always, char_style,
     true, RECORDED},
    {"format.set", "Set Character Formatting", "Home › Font › Font", "",
     R"~({"props": CharProps (a colour also as "RRGGBB")})~", always, set,
     true, RECORDED},
    {"format.fontDialog", "Font Dialog", "Home › Font", "Mod+D", "{}", always, font_dialog, false},
    {"format.enclose", "Enclose Characters", "Home › Font", "",
     R"~({"shape": "circle|square|triangle|diamond" | null, "style"?: "shrink|enlarge", "text"?: string})~", always,
     enclose, true, refused("enclosing characters")},
    {"format.state", "Formatting at Selection", "Home › Font", "", "{}", always, state_cmd, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

std::optional<Target> target(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (start != end) return Target{start, end};
  const doc::Paragraph* para = session.doc.para(start.story, start.path);
  if (!para || !para->is_boundary(start.off)) return std::nullopt;
  // The characters either side of the caret are the ones a reader sees
  // there, deleted text and deleted breaks passed over, and so is the word.
  const SeenText seen(session.doc, doc::Pos{start.story, seen_last(session.doc, start.story, start.path), 0});
  const std::string& text = seen.text();
  const std::optional<uint64_t> at = seen.seen_of(start.path, start.off);
  if (!at) return std::nullopt;
  const uint64_t off = *at;
  if (off == 0 || off >= text.size()) return std::nullopt;
  const char32_t before = unicode::decode_utf8_before(text, off).cp;
  const char32_t after = unicode::decode_utf8(text, off).cp;
  if (!word_char(before) || !word_char(after)) return std::nullopt;
  auto [from, to] = seen_word(session.doc, start, false);
  return Target{std::move(from), std::move(to)};
}

std::vector<std::pair<doc::Pos, doc::Pos>> column_rows(const Session& session) {
  std::vector<std::pair<doc::Pos, doc::Pos>> out;
  const auto segments = session.column_segments();
  if (!segments) return out;
  for (const auto& [a, b] : *segments) {
    doc::Pos x = session.doc.clamp(a);
    doc::Pos y = session.doc.clamp(b);
    if (x == y || x.story != y.story || x.path != y.path) continue;
    if (y < x) std::swap(x, y);
    out.emplace_back(std::move(x), std::move(y));
  }
  return out;
}

CmdResult<json::Value> apply(Session& session, const Change& change) {
  const std::vector<std::pair<doc::Pos, doc::Pos>> rows = column_rows(session);
  if (!rows.empty()) {
    for (const auto& [a, b] : rows) {
      if (auto done = session.doc.format_range(a, b, change); !done) {
        return std::unexpected(CmdError::from(done.error()));
      }
    }
    return sel_result(session);
  }
  if (const std::optional<Target> t = target(session)) {
    TRY(format_text(session, t->start, t->end, change));
    return sel_result(session);
  }
  doc::CharProps typing = session.typing_props();
  change(typing);
  session.typing = std::move(typing);
  const doc::Pos& caret = session.sel.focus;
  // An empty paragraph takes the format on its break; under tracking, one
  // the reader sees empty, on the break that stays once it is accepted.
  const bool tracked = session.doc.settings.track_changes;
  const doc::Path at = tracked ? seen_last(session.doc, caret.story, caret.path) : caret.path;
  const doc::Paragraph* para = session.doc.para(caret.story, at);
  if (para && (tracked ? seen_empty(session.doc, caret.story, caret.path) : para->text.empty())) {
    // Formatted from the look the deletion of its text left it.
    TRY(settle_emptied_mark(session, caret.story, at));
    if (auto writable = session.doc.para_mut(caret.story, at)) {
      change((*writable)->mark.make_mut());
      (*writable)->rev = doc::para::next_rev();
    }
  }
  return sel_result(session);
}

std::vector<doc::ResolvedChar> resolved(const Session& session) {
  std::vector<doc::ResolvedChar> out;
  each_resolved(session, [&](const doc::ResolvedChar& e) {
    out.push_back(e);
    return true;
  });
  return out;
}

json::Value f32_value(float value) {
  if (!std::isfinite(value)) return json::Value();
  // Whole and half numbers of this size print as their exact value (the
  // shortest text that reads back as the same float has no other digits),
  // so the double is the float itself: no text round trip.
  constexpr float EXACT_LIMIT = 2097152.0f;  // 2^21
  if (const float twice = value * 2.0f; std::fabs(value) < EXACT_LIMIT && std::trunc(twice) == twice) {
    return json::Value(static_cast<double>(value));
  }
  std::string text;
  json::append_f32(text, value);
  double wide = 0;
  std::from_chars(text.data(), text.data() + text.size(), wide);
  return json::Value(wide);
}

}  // namespace brivel::engine::cmd::format
