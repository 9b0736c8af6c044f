// AutoFormat as you type: smart quotes, lists, dashes, and at Enter border
// lines and tables.
#include "engine/cmd/text/text.h"
#include "engine/cmd/text/common.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/cmd/tools/autocorrect.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace brivel::engine::cmd::text {
namespace {

using doc::Pos;

constexpr std::string_view AUTOFORMAT = "AutoFormat";
// A table made from a typed row has at most this many columns.
constexpr size_t MAX_TYPED_COLUMNS = 63;
constexpr float MIN_TEXT_WIDTH = 36;
constexpr float MIN_COLUMN_WIDTH = 6;

bool opens_quote(char32_t c) {
  return unicode::is_white_space(c) || c == '(' || c == '[' || c == '{' || c == '<' || c == 0x2014 || c == 0x2013;
}

enum class Pref : uint8_t { Bullets, Numbering };

struct Marker {
  std::string_view text;
  doc::ListKind kind;
  Pref pref;
  bool bullet;
};

const std::array<Marker, 12> MARKERS = {{
    {"* ", doc::ListKind(doc::ListKind::Bullet), Pref::Bullets, true},
    {"- ", doc::ListKind::glyph_of(U'-'), Pref::Bullets, true},
    {"> ", doc::ListKind::glyph_of(U'\u27A2'), Pref::Bullets, true},
    {"-> ", doc::ListKind::glyph_of(U'\u2794'), Pref::Bullets, true},
    {"=> ", doc::ListKind::glyph_of(U'\u21E8'), Pref::Bullets, true},
    {"1. ", doc::ListKind(doc::ListKind::Number), Pref::Numbering, false},
    {"1) ", doc::ListKind(doc::ListKind::NumberParen), Pref::Numbering, false},
    {"I. ", doc::ListKind(doc::ListKind::Outline), Pref::Numbering, false},
    {"A. ", doc::ListKind(doc::ListKind::UpperLetter), Pref::Numbering, false},
    {"a) ", doc::ListKind(doc::ListKind::LowerLetter), Pref::Numbering, false},
    {"a. ", doc::ListKind(doc::ListKind::LowerLetterDot), Pref::Numbering, false},
    {"i. ", doc::ListKind(doc::ListKind::LowerRoman), Pref::Numbering, false},
}};

struct LineRule {
  char character;
  doc::BorderStyle style;
  float width;
};

const std::array<LineRule, 6> LINE_RULES = {{
    {'-', doc::BorderStyle::Single, 0.75f},
    {'=', doc::BorderStyle::Double, 0.75f},
    {'*', doc::BorderStyle::Dotted, 2.25f},
    {'_', doc::BorderStyle::Thick, 1.5f},
    {'#', doc::BorderStyle::Triple, 0.75f},
    {'~', doc::BorderStyle::Wave, 0.75f},
}};

// Replaces `count` bytes at `at` of the caret's paragraph with a dash in the
// properties in force there, and moves the caret to `caret`.
[[nodiscard]] CmdResult<void> put_dash(Session& s, const Pos& p, uint64_t at, uint64_t count, std::string_view dash, uint64_t caret) {
  auto para = s.doc.para_mut(p.story, p.path);
  if (!para) return std::unexpected(doc_error(para.error()));
  const doc::CharProps props = (*para)->props_at(at);
  if (auto d = (*para)->delete_range(at, at + count); !d) return std::unexpected(doc_error(d.error()));
  if (auto i = (*para)->insert_text(at, dash, props); !i) return std::unexpected(doc_error(i.error()));
  s.sel = Selection::caret(Pos{p.story, p.path, caret});
  return {};
}

// The paragraph holding the caret as a reader sees it: a deleted break
// joins it to the paragraphs before it, deleted text is not there.
struct SeenLine {
  std::string text;  // up to the end of the caret's paragraph
  bool at_end;       // only unseen text follows the caret
  bool listed;       // the paragraph shows a list's numbering
};

SeenLine seen_line(const doc::Document& d, const Pos& p) {
  const doc::ParaPropsRef props = seen_props(d, p.story, p.path);
  const bool listed = props->numbering && props->numbering->num != 0;
  return SeenLine{SeenText(d, p).text(), seen_end(d, p), listed};
}

std::optional<doc::Border> border_line(const Session& s, const Pos& p) {
  const AutoCorrectOptions& ac = s.prefs.autocorrect;
  if (!ac.enabled || !ac.border_lines) return {};
  const SeenLine line = seen_line(s.doc, p);
  const std::string& x = line.text;
  if (x.size() <= 2 || !line.at_end || line.listed) return {};
  if (std::any_of(x.begin(), x.end(), [&](char c) { return c != x[0]; })) return {};
  for (const LineRule& rule : LINE_RULES) {
    if (rule.character == x[0]) return doc::Border{rule.style, rule.width, std::nullopt, 1.0f};
  }
  return {};
}

// Takes away what was typed to ask for a list or a line, from `start` to
// the end of the caret's paragraph: under tracking as a tracked deletion
// (the user's own insertion goes for real), else for real.
[[nodiscard]] CmdResult<void> clear_typed(Session& s, const Pos& start, const Pos& caret) {
  const doc::Paragraph* a = s.doc.para(caret.story, caret.path);
  if (!a) return std::unexpected(CmdError::failed("no paragraph at the caret"));
  if (s.doc.settings.track_changes) {
    auto marked = track_delete(s, start, Pos{caret.story, caret.path, a->text.size()});
    if (!marked) return std::unexpected(std::move(marked).error());
    return {};
  }
  auto para = s.doc.para_mut(caret.story, caret.path);
  if (!para) return std::unexpected(doc_error(para.error()));
  if (auto cleared = (*para)->delete_range(0, (*para)->text.size()); !cleared) {
    return std::unexpected(doc_error(cleared.error()));
  }
  return {};
}

// Under tracking, the paragraph properties a command set in place of
// `was` are a tracked formatting change, as the recording after each
// command makes of them where the text stays (here the typed text goes).
void record_props(Session& s, const Pos& at, const doc::ParaProps& was) {
  if (!s.doc.settings.track_changes || !s.prefs.tracking.track_formatting) return;
  auto para = s.doc.para_mut(at.story, at.path);
  if (!para) return;
  const std::vector<doc::Revision> earlier = s.doc.revisions;
  fmt_revisions::Recorder recorder(s.user_name, s.now_iso(), earlier, s.doc.revisions);
  auto [changed, value] = recorder.change(was, *(*para)->props);
  if (changed) (*para)->props.make_mut().fmt_change = std::move(value);
}

// The column sizes of a typed row such as +---+--+; none when it is no row.
std::optional<std::vector<uint32_t>> table_row(const Session& s, const doc::Paragraph& a, const Pos& p) {
  const std::string& x = a.text;
  if (!p.story.is_body() || p.path.size() != 1 || !s.prefs.autocorrect.enabled || p.off != x.size() ||
      detail::is_list_item(a) || x.size() < 2 || x.front() != '+' || x.back() != '+') {
    return {};
  }
  std::vector<uint32_t> sizes;
  uint32_t size = 0;
  for (size_t k = 1; k < x.size(); ++k) {
    if (x[k] == '+') {
      if (size == 0 || sizes.size() == MAX_TYPED_COLUMNS) return {};
      sizes.push_back(size);
      size = 0;
    } else if (x[k] == '-') {
      size += 1;
    } else {
      return {};
    }
  }
  return sizes;
}

// The text width of the section holding a body block.
float text_width(const doc::Document& d, size_t block) {
  const doc::SectionProps& section = d.section_at(block);
  return std::max(section.page_w - section.margin_left - section.margin_right - section.gutter, MIN_TEXT_WIDTH);
}

[[nodiscard]] CmdResult<void> make_table(Session& s, const Pos& p, const std::vector<uint32_t>& sizes) {
  doc::Document& d = s.doc;
  const float width = text_width(d, p.path[0]);
  doc::Table table = doc::Table::make(1, static_cast<uint32_t>(sizes.size()), width);
  uint64_t total = 0;
  for (uint32_t size : sizes) total += size;
  const float sum = total == 0 ? 1.0f : static_cast<float>(total);
  for (size_t i = 0; i < sizes.size() && i < table.grid.size() && i < table.rows[0].cells.size(); ++i) {
    const float w = std::max(static_cast<float>(sizes[i]) * width / sum, MIN_COLUMN_WIDTH);
    table.grid[i] = w;
    table.rows[0].cells[i].props.width = w;
  }
  // Under tracking the typed row is a tracked deletion and the table an
  // insertion, row by row.
  if (track_new_table(s, table)) {
    const doc::Paragraph* typed = d.para(p.story, p.path);
    if (!typed) return std::unexpected(CmdError::failed("no paragraph at the caret"));
    if (auto marked = track_delete(s, Pos{p.story, p.path, 0}, Pos{p.story, p.path, typed->text.size()}); !marked) {
      return std::unexpected(std::move(marked).error());
    }
  } else {
    auto para = d.para_mut(p.story, p.path);
    if (!para) return std::unexpected(doc_error(para.error()));
    if (auto cleared = (*para)->delete_range(0, (*para)->text.size()); !cleared) {
      return std::unexpected(doc_error(cleared.error()));
    }
  }
  if (auto put = d.insert_block(p.story, p.path, doc::Block(std::move(table))); !put) {
    return std::unexpected(doc_error(put.error()));
  }
  doc::Path cell = p.path;
  for (uint32_t k : {0u, 0u, 0u}) cell.push(k);
  s.sel = Selection::caret(Pos{p.story, cell, 0});
  return {};
}

void set_bottom(doc::Paragraph& para, const doc::Border& border) {
  if (!para.props->borders) para.props.make_mut().borders = doc::Borders{};
  para.props.make_mut().borders->bottom = border;
  restamp(para);
}

}  // namespace

std::string_view detail::smart_quote(const Session& s, std::string_view typed) {
  const AutoCorrectOptions& ac = s.prefs.autocorrect;
  if (typed != "\"" && typed != "'") return typed;
  if (!ac.enabled || !ac.smart_quotes) return typed;
  const bool double_quote = typed == "\"";
  const Pos& p = s.sel.focus;
  bool opening = true;
  if (p.off != 0) {
    const doc::Paragraph* a = s.doc.para(p.story, p.path);
    if (!a || p.off > a->text.size() || !a->is_boundary(p.off)) return typed;
  }
  // The character before as a reader sees it: deleted text is passed
  // over, and a deleted break joins the paragraph before, as AutoCorrect
  // reads it.
  const SeenText seen(s.doc, p);
  const uint64_t before = seen.seen_of(p.off);
  if (before != 0) opening = opens_quote(unicode::decode_utf8_before(seen.text(), before).cp);
  if (double_quote) return opening ? "\u201C" : "\u201D";
  return opening ? "\u2018" : "\u2019";
}

CmdResult<void> detail::autoformat_pass(Session& s, char typed) {
  const Pos at = s.sel.focus;
  std::optional<doc::Paragraph> kept;
  if (const doc::Paragraph* a = s.doc.para(at.story, at.path)) kept = *a;
  const Selection kept_sel = s.sel;
  const AutoCorrectOptions& ac = s.prefs.autocorrect;

  bool listed = false;
  if (typed == ' ' && ac.enabled) {
    auto made = list_autoformat(s);
    if (!made) return std::unexpected(std::move(made).error());
    listed = *made;
  }
  if (!listed) {
    if (auto fixed = tools::autocorrect_word(s, tools::AtEnter::No); !fixed) return std::unexpected(std::move(fixed).error());
    if (typed == ' ' && s.prefs.autocorrect.enabled && s.prefs.autocorrect.dashes) {
      if (auto dashed = dash_autoformat(s); !dashed) return std::unexpected(std::move(dashed).error());
    }
  }

  if (!kept) return {};
  const doc::Paragraph* now = s.doc.para(at.story, at.path);
  if (now && *now == *kept) return {};
  doc::Document before = s.doc;
  auto slot = before.para_mut(at.story, at.path);
  if (!slot) return {};
  **slot = std::move(*kept);
  restamp(**slot);
  s.push_undo(AUTOFORMAT, std::move(before), kept_sel);
  return {};
}

CmdResult<bool> list_autoformat(Session& s) {
  const Pos p = s.sel.focus;
  const doc::Paragraph* a = s.doc.para(p.story, p.path);
  if (!a) return false;
  const SeenLine line = seen_line(s.doc, p);
  if (line.listed || !line.at_end) return false;
  const auto marker =
      std::find_if(MARKERS.begin(), MARKERS.end(), [&](const Marker& m) { return m.text == line.text; });
  if (marker == MARKERS.end()) return false;
  const AutoCorrectOptions& ac = s.prefs.autocorrect;
  if (!(marker->pref == Pref::Bullets ? ac.bullets : ac.numbering)) return false;

  // The list goes on the paragraph the reader sees: the first of those a
  // deleted break joins the caret's to, whose properties it shows.
  const Pos first{p.story, seen_first(s.doc, p.story, p.path), 0};
  const doc::Paragraph* shown = s.doc.para(first.story, first.path);
  if (!shown) return false;
  const doc::ParaProps was = *shown->props;
  if (auto cleared = clear_typed(s, first, p); !cleared) return std::unexpected(std::move(cleared).error());

  doc::Numbering& numbering = s.doc.numbering;
  uint32_t list = 0;
  if (marker->bullet) {
    const std::optional<uint32_t> found = numbering.find_kind(marker->kind);
    list = found ? *found : numbering.add_list(marker->kind);
  } else {
    // Numbers start afresh in every list typed this way.
    list = numbering.add_list(marker->kind);
  }
  auto para = s.doc.para_mut(first.story, first.path);
  if (!para) return std::unexpected(doc_error(para.error()));
  (*para)->props.make_mut().numbering = doc::NumRef{list, 0};
  (*para)->props.make_mut().style = std::string("ListParagraph");
  restamp(**para);
  record_props(s, first, was);
  // The style is built in; a document opened from a file may lack it.
  use_builtin_style(s.doc, "ListParagraph");
  s.sel = Selection::caret(past_unseen(s.doc, Pos{p.story, p.path, 0}, Toward::Before));
  return true;
}

CmdResult<void> dash_autoformat(Session& s) {
  const Pos p = s.sel.focus;
  const doc::Paragraph* a = s.doc.para(p.story, p.path);
  const uint64_t o = p.off;
  if (!a || o == 0 || o > a->text.size() || !a->is_boundary(o) || a->text[o - 1] != ' ') return {};
  const std::string_view t = unicode::trim_end(std::string_view(a->text).substr(0, o));
  constexpr std::string_view EN_DASH = "\u2013";
  constexpr std::string_view EM_DASH = "\u2014";
  constexpr auto npos = std::string_view::npos;

  if (const size_t e = t.rfind(" -- "); e != npos) {
    const std::string_view rest = t.substr(e + 4);
    if (!rest.empty() && rest.find(' ') == npos) return put_dash(s, p, e + 1, 2, EN_DASH, o + 1);
  }
  if (const size_t r = t.rfind(" - "); r != npos) {
    if (t.substr(r + 3).find(' ') == npos) return put_dash(s, p, r + 1, 1, EN_DASH, o + 2);
  }
  if (const size_t i = t.rfind("--"); i != npos && i > 0 && t[i - 1] != ' ') {
    return put_dash(s, p, i, 2, EM_DASH, o + 1);
  }
  return {};
}

CmdResult<bool> detail::enter_autoformat(Session& s, const Pos& p) {
  const doc::Paragraph* a = s.doc.para(p.story, p.path);
  if (!a) return false;
  const std::optional<doc::Border> line = border_line(s, p);
  std::optional<std::vector<uint32_t>> columns;
  if (!line) columns = table_row(s, *a, p);
  if (!line && !columns) return false;

  // The state a plain Enter leaves becomes the undo step, so that Undo
  // gives back the typed row with a new paragraph after it.
  doc::Document before = s.doc;
  const Selection before_sel = s.sel;
  auto split = split_para_as(s, p, true);
  if (!split) return std::unexpected(std::move(split).error());
  doc::Document split_doc = std::move(s.doc);
  const Selection split_sel = Selection::caret(*split);
  s.doc = std::move(before);
  s.sel = before_sel;

  if (line) {
    if (auto drawn = apply_border_line(s, p, *line); !drawn) return std::unexpected(std::move(drawn).error());
  } else if (auto made = make_table(s, p, *columns); !made) {
    return std::unexpected(std::move(made).error());
  }
  s.goal_x.reset();
  s.push_undo(AUTOFORMAT, std::move(split_doc), split_sel);
  return true;
}

CmdResult<void> apply_border_line(Session& s, const Pos& pos, const doc::Border& border) {
  doc::Document& d = s.doc;
  // The line goes under the paragraph the reader sees before the typed
  // one: past tables deleted whole, before the paragraphs a deleted break
  // joins the typed one to.
  const Pos start{pos.story, seen_first(d, pos.story, pos.path), 0};
  if (auto cleared = clear_typed(s, start, pos); !cleared) return std::unexpected(std::move(cleared).error());
  const doc::Path before_path = seen_neighbour(d, pos.story, start.path, Toward::Before);
  if (!before_path.empty() && d.para(pos.story, before_path)) {
    auto b = d.para_mut(pos.story, before_path);
    if (!b) return std::unexpected(doc_error(b.error()));
    set_bottom(**b, border);
    s.sel = Selection::caret(start);
    return {};
  }
  doc::ParaProps was;
  {
    auto a = d.para_mut(start.story, start.path);
    if (!a) return std::unexpected(doc_error(a.error()));
    was = *(*a)->props;
    set_bottom(**a, border);
  }
  auto split = split_para_as(s, start, true);
  if (!split) return std::unexpected(std::move(split).error());
  auto next = d.para_mut(split->story, split->path);
  if (!next) return std::unexpected(doc_error(next.error()));
  (*next)->props.make_mut().borders.reset();
  restamp(**next);
  // The break just made changes the number of paragraphs, which the
  // recording after the command passes over: the line is recorded here.
  record_props(s, start, was);
  s.sel = Selection::caret(*split);
  return {};
}

}  // namespace brivel::engine::cmd::text
