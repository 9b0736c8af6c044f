// Typing, breaks and deletion.
#include "engine/cmd/text/text.h"
#include "engine/cmd/text/common.h"

#include "doc/document/control.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/cmd/tools/autocorrect.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace brivel::engine::cmd::text {
namespace {

using doc::Pos;

// Overtype: selects up to as many characters after the caret as the text
// has, stopping at the paragraph's end and before an object anchor.
void select_overwritten(Session& s, std::string_view text) {
  const Pos caret = s.sel.focus;
  const doc::Paragraph* para = s.doc.para(caret.story, caret.path);
  if (!para || caret.off > para->text.size() || !para->is_boundary(caret.off)) return;
  const size_t n = unicode::count_chars(text);
  const std::string_view rest = std::string_view(para->text).substr(caret.off);
  size_t covered = 0;
  size_t taken = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(rest)) {
    if (taken == n || cp == 0xFFFC) break;
    covered = off + len;
    taken += 1;
  }
  if (covered == 0) return;
  s.sel.anchor = Pos{caret.story, caret.path, caret.off + covered};
}

bool breaks_lines(std::string_view text) {
  return text.find_first_of("\r\n\x0B") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}

bool triggers_autoformat(std::string_view typed) {
  return typed.size() == 1 && std::string_view(" ,.;:!?").find(typed[0]) != std::string_view::npos;
}

// Breaks and symbols replace any selection and skip overtype and AutoFormat.
template <const char* CHARACTER>
[[nodiscard]] CmdResult<json::Value> insert_char(Session& s, const json::Value&) {
  if (auto done = type_text(s, CHARACTER); !done) return std::unexpected(std::move(done).error());
  return sel_result(s);
}

constexpr char LINE_BREAK[] = "\n";
constexpr char PAGE_BREAK[] = "\x0C";
constexpr char COLUMN_BREAK[] = "\x0E";
constexpr char NBSP[] = "\u00A0";
constexpr char NB_HYPHEN[] = "\u2011";
constexpr char OPTIONAL_HYPHEN[] = "\u00AD";
constexpr char EM_DASH[] = "\u2014";
constexpr char COPYRIGHT[] = "\u00A9";
constexpr char REGISTERED[] = "\u00AE";
constexpr char TRADEMARK[] = "\u2122";
constexpr char ELLIPSIS[] = "\u2026";

// Deletes the selection, then puts back a content control's placeholder.
[[nodiscard]] CmdResult<json::Value> delete_and_restore(Session& s) {
  if (auto deleted = delete_selection(s); !deleted) return std::unexpected(std::move(deleted).error());
  if (auto restored = controls::restore_placeholder(s); !restored) return std::unexpected(std::move(restored).error());
  return sel_result(s);
}

// Which rows of a table a walk into it passes over.
enum class Rows { All, PastDeleted };

// The last paragraph in reading order inside the table at `path`: walks
// that table only, from its end. With Rows::PastDeleted a row marked
// deleted is passed over, as a reader does not see it (the last paragraph
// of the table when every row is).
std::optional<doc::Path> last_para_in_table(const doc::Table& table, const doc::Path& path, Rows rows = Rows::All) {
  const bool past_deleted = rows == Rows::PastDeleted && std::ranges::any_of(table.rows, [](const doc::Row& row) {
                              return !row.props.del;
                            });
  for (size_t r = table.rows.size(); r-- > 0;) {
    const doc::Row& row = table.rows[r];
    if (past_deleted && row.props.del) continue;
    for (size_t c = row.cells.size(); c-- > 0;) {
      doc::Path cell = path;
      cell.push(static_cast<uint32_t>(r));
      cell.push(static_cast<uint32_t>(c));
      if (auto found = last_para_in_blocks(row.cells[c].blocks, cell)) return found;
    }
  }
  return std::nullopt;
}

// Whether the break between the paragraphs at `a` and `b` (the next one)
// is an edge of a block-level content control: `a` ends with the end of
// one, or `b` starts with the start of one. Joining the two would put the
// control inside a paragraph, so Delete and Backspace leave that break.
// Under tracking the edge is where a reader sees it: the last seen
// character before the break and the first after it, past deleted text
// and the paragraphs deleted breaks join (a control whose anchor is
// deleted goes once accepted, and is no edge).
bool block_control_edge(const doc::Document& d, doc::StoryRef story, const doc::Path& a, const doc::Path& b) {
  const doc::Paragraph* first = d.para(story, a);
  const doc::Paragraph* second = d.para(story, b);
  if (!first || !second) return false;
  doc::Pos before{story, a, first->text.size()};
  doc::Pos after{story, b, 0};
  if (d.settings.track_changes) {
    before = past_unseen(d, before, Toward::Before);
    after = past_unseen(d, after, Toward::After);
  }
  const auto anchor_at = [&](const doc::Pos& at) {
    const doc::Paragraph* p = d.para(story, at.path);
    return p && at.off + doc::OBJECT_ANCHOR.size() <= p->text.size() &&
           std::string_view(p->text).substr(at.off, doc::OBJECT_ANCHOR.size()) == doc::OBJECT_ANCHOR;
  };
  const bool may_end = before.off >= doc::OBJECT_ANCHOR.size() &&
                       anchor_at(doc::Pos{story, before.path, before.off - doc::OBJECT_ANCHOR.size()});
  const bool may_start = anchor_at(after);
  if (!may_end && !may_start) return false;
  for (const doc::ControlRange& range : d.control_ranges(story)) {
    if (!range.control.block) continue;
    if (may_end && range.end.path == before.path && range.end.off + doc::OBJECT_ANCHOR.size() == before.off) return true;
    if (may_start && range.start.path == after.path && range.start.off == after.off) return true;
  }
  return false;
}

// Whether a reader sees no text in the paragraph: none, or under tracking
// only text marked deleted.
bool no_seen_text(const Session& s, const doc::Paragraph& para) {
  return para.text.empty() || (s.doc.settings.track_changes && unseen_text(para));
}

// Backspace at offset 0 of paragraph `para` at `at`.
[[nodiscard]] CmdResult<void> backspace_at_start(Session& s, const Pos& at, const doc::Paragraph& para) {
  doc::Document& d = s.doc;
  const auto edit = [&](auto&& change) -> CmdResult<void> {
    auto mut = d.para_mut(at.story, at.path);
    if (!mut) return std::unexpected(doc_error(mut.error()));
    change(**mut);
    return {};
  };
  if (detail::is_list_item(para)) {
    return edit([](doc::Paragraph& p) {
      p.props.make_mut().numbering = doc::NumRef{0, 0};
      restamp(p);
    });
  }
  if (para.props->style && *para.props->style == "ListParagraph") {
    return edit([](doc::Paragraph& p) { leave_list(p); });
  }
  if (para.props->indent_first.value_or(0) > 0 || para.props->indent_first_chars.value_or(0) > 0) {
    return edit([](doc::Paragraph& p) {
      p.props.make_mut().indent_first = 0.0f;
      p.props.make_mut().indent_first_chars = 0.0f;
      restamp(p);
    });
  }
  if (at.path.empty() || at.path.last() == 0) {
    s.unchanged = true;
    return {};
  }
  // Under tracking a table deleted whole is not there for the reader: the
  // paragraph before it is what Backspace joins to.
  doc::Path before_path = at.path.with_last(at.path.last() - 1);
  if (d.settings.track_changes) before_path = seen_neighbour(d, at.story, at.path, Toward::Before);
  const doc::Block* before = before_path.empty() ? nullptr : d.block(at.story, before_path);
  if (!before) {
    s.unchanged = true;
    return {};
  }
  if (before->is_para() && block_control_edge(d, at.story, before_path, at.path)) {
    s.unchanged = true;
    return {};
  }
  if (const doc::Paragraph* b = before->para()) {
    const Pos end_of_b{at.story, before_path, b->text.size()};
    if (d.settings.track_changes) {
      s.sel = Selection{end_of_b, at};
      auto deleted = delete_selection(s);
      if (!deleted) return std::unexpected(std::move(deleted).error());
      return {};
    }
    auto joined = d.delete_range(end_of_b, at);
    if (!joined) return std::unexpected(doc_error(joined.error()));
    s.sel = Selection::caret(*joined);
    return {};
  }
  const doc::Table* table = before->table();
  if (!table) {
    s.unchanged = true;
    return {};
  }
  const std::optional<doc::Path> last =
      last_para_in_table(*table, before_path, d.settings.track_changes ? Rows::PastDeleted : Rows::All);
  // Tracked, the paragraph a reader sees runs on to the last one deleted
  // breaks join to it: that one's break is the one to go, and whether the
  // paragraph reads empty is asked of all of them.
  const doc::Path own_last = d.settings.track_changes ? seen_last(d, at.story, at.path) : at.path;
  const doc::BlockList* container = d.container(at.story, own_last);
  const bool is_last_block = !container || own_last.last() + 1 >= container->size();
  if (d.settings.track_changes && seen_empty(d, at.story, at.path) && !is_last_block) {
    // Tracked, the empty paragraph's break is deleted: accepting removes
    // the paragraph, rejecting keeps it.
    auto marked = track_delete_mark(s, at.story, own_last);
    if (!marked) return std::unexpected(std::move(marked).error());
    if (*marked) {
      if (last) {
        const doc::Paragraph* t = d.para(at.story, *last);
        s.sel = Selection::caret(Pos{at.story, *last, t ? t->text.size() : 0});
      }
      return {};
    }
  }
  if (para.text.empty() && !is_last_block) {
    if (auto removed = d.remove_block(at.story, at.path); !removed) return std::unexpected(doc_error(removed.error()));
  }
  if (last) {
    const doc::Paragraph* t = d.para(at.story, *last);
    s.sel = Selection::caret(Pos{at.story, *last, t ? t->text.size() : 0});
  }
  return {};
}

// Delete at the end of paragraph `para` at `at`.
[[nodiscard]] CmdResult<void> delete_at_end(Session& s, const Pos& at, const doc::Paragraph& para) {
  doc::Document& d = s.doc;
  if (at.path.empty()) {
    s.unchanged = true;
    return {};
  }
  const bool tracked = d.settings.track_changes;
  // Under tracking a table deleted whole is not there for the reader.
  const auto after_of = [&](const doc::Path& path) {
    return tracked ? seen_neighbour(d, at.story, path, Toward::After) : path.with_last(path.last() + 1);
  };
  doc::Path next_path = after_of(at.path);
  const doc::Block* next = next_path.empty() ? nullptr : d.block(at.story, next_path);
  // Under tracking, paragraphs deleted whole (text and break) before a
  // table or at the end are not there for a reader: what follows them is
  // what Delete meets.
  while (next && tracked) {
    const doc::Paragraph* passed = next->para();
    const doc::Path after = after_of(next_path);
    const doc::Block* beyond = after.empty() ? nullptr : d.block(at.story, after);
    if (!passed || !unseen_para(*passed) || (beyond && beyond->is_para())) break;
    next_path = after;
    next = beyond;
  }
  if (!next) {
    s.unchanged = true;
    return {};
  }
  if (next->is_para() && block_control_edge(d, at.story, at.path, next_path)) {
    s.unchanged = true;
    return {};
  }
  const Pos next_start{at.story, next_path, 0};
  if (next->is_para()) {
    if (d.settings.track_changes) {
      const doc::BlockList* container = d.container(at.story, at.path);
      const size_t blocks_before = container ? container->size() : 0;
      s.sel = Selection{at, next_start};
      auto deleted = delete_selection(s);
      if (!deleted) return std::unexpected(std::move(deleted).error());
      const doc::BlockList* after = d.container(at.story, at.path);
      const doc::Paragraph* a = d.para(at.story, at.path);
      if (after && after->size() == blocks_before && a && a->mark->del) s.sel = Selection::caret(next_start);
      return {};
    }
    auto joined = d.delete_range(at, next_start);
    if (!joined) return std::unexpected(doc_error(joined.error()));
    s.sel = Selection::caret(at);
    return {};
  }
  // The first paragraph of its list stays before a table. Under tracking
  // so does one that only paragraphs deleted whole with their breaks
  // precede: they go when accepted.
  bool first_seen = at.path.last() == 0;
  if (d.settings.track_changes && !first_seen) {
    first_seen = seen_neighbour(d, at.story, seen_first(d, at.story, at.path), Toward::Before).empty();
  }
  if (!next->is_table() || !no_seen_text(s, para) || first_seen) {
    s.unchanged = true;
    return {};
  }
  doc::Path cell = at.path;
  for (uint32_t k : {0u, 0u, 0u}) cell.push(k);
  if (d.settings.track_changes) {
    // Tracked, the empty paragraph's break is deleted: accepting removes
    // the paragraph, rejecting keeps it.
    auto marked = track_delete_mark(s, at.story, at.path);
    if (!marked) return std::unexpected(std::move(marked).error());
    if (*marked) {
      // The paragraph stays until accepted: the table follows it, and
      // the caret goes into its first row a reader sees.
      doc::Path in_table = next_path;
      const doc::Table* table = d.table(at.story, next_path);
      uint32_t row = 0;
      while (table && row + 1 < table->rows.size() && table->rows[row].props.del) ++row;
      for (uint32_t k : {row, 0u, 0u}) in_table.push(k);
      s.sel = Selection::caret(Pos{at.story, std::move(in_table), 0});
      return {};
    }
    // Text another author deleted stays until answered.
    if (!para.text.empty()) {
      s.unchanged = true;
      return {};
    }
  }
  if (auto removed = d.remove_block(at.story, at.path); !removed) return std::unexpected(doc_error(removed.error()));
  s.sel = Selection::caret(Pos{at.story, cell, 0});
  return {};
}

[[nodiscard]] CmdResult<json::Value> line_break(Session& s, const json::Value& p) { return insert_char<LINE_BREAK>(s, p); }

const std::array<CommandSpec, 20> SPECS = {{
    {"text.insert", "Type Text", "Editing", "", R"({"text": string})", always, insert, true, RECORDED},
    {"text.newParagraph", "New Paragraph", "Editing", "Enter", "{}", always, new_paragraph, true, RECORDED},
    {"text.lineBreak", "Line Break", "Editing", "Shift+Enter", "{}", always, line_break, true, RECORDED},
    {"text.pageBreak", "Page Break", "Insert › Pages", "Mod+Enter", "{}", always, insert_char<PAGE_BREAK>, true, RECORDED},
    {"text.columnBreak", "Column Break", "Layout › Breaks", "Mod+Shift+Enter", "{}", always,
     insert_char<COLUMN_BREAK>, true, RECORDED},
    {"text.tab", "Tab", "Editing", "Tab", "{}", always, tab, true, RECORDED},
    {"text.backTab", "Shift+Tab", "Editing", "Shift+Tab", "{}", always, back_tab, true, RECORDED},
    {"text.backspace", "Backspace", "Editing", "Backspace", "{}", always, backspace, true, RECORDED},
    {"text.delete", "Delete", "Editing", "Delete", "{}", always, delete_forward, true, RECORDED},
    {"text.deleteWordBack", "Delete Previous Word", "Editing", "Mod+Backspace / Alt+Backspace", "{}", always,
     delete_word_back, true, RECORDED},
    {"text.deleteWordForward", "Delete Next Word", "Editing", "Mod+Delete / Alt+Delete", "{}", always,
     delete_word_fwd, true, RECORDED},
    {"text.nbsp", "Nonbreaking Space", "Insert › Symbols", "Mod+Shift+Space", "{}", always, insert_char<NBSP>, true, RECORDED},
    {"text.nbHyphen", "Nonbreaking Hyphen", "Insert › Symbols", "Mod+Shift+-", "{}", always, insert_char<NB_HYPHEN>,
     true, RECORDED},
    {"text.optionalHyphen", "Optional Hyphen", "Insert › Symbols", "Mod+-", "{}", always,
     insert_char<OPTIONAL_HYPHEN>, true, RECORDED},
    {"text.toggleUnicode", "Toggle Unicode Character", "Editing", "Alt+X", "{}", always, toggle_unicode, true, RECORDED},
    {"text.emDash", "Em Dash", "Insert › Symbols", "Mod+Alt+-", "{}", always, insert_char<EM_DASH>, true, RECORDED},
    {"text.copyright", "Copyright Sign", "Insert › Symbols", "Mod+Alt+C", "{}", always, insert_char<COPYRIGHT>, true, RECORDED},
    {"text.registered", "Registered Sign", "Insert › Symbols", "Mod+Alt+R", "{}", always, insert_char<REGISTERED>,
     true, RECORDED},
    {"text.trademark", "Trademark Sign", "Insert › Symbols", "Mod+Alt+T", "{}", always, insert_char<TRADEMARK>, true, RECORDED},
    {"text.ellipsis", "Ellipsis", "Insert › Symbols", "Mod+Alt+.", "{}", always, insert_char<ELLIPSIS>, true, RECORDED},
}};

}  // namespace

void restamp(doc::Paragraph& para) { para.rev = doc::para::next_rev(); }

std::optional<doc::Path> last_para_in_blocks(const doc::BlockList& blocks, const doc::Path& prefix) {
  for (size_t b = blocks.size(); b-- > 0;) {
    doc::Path here = prefix;
    here.push(static_cast<uint32_t>(b));
    if (blocks[b]->is_para()) return here;
    if (const doc::Table* inner = blocks[b]->table()) {
      if (auto found = last_para_in_table(*inner, here)) return found;
    }
  }
  return std::nullopt;
}

std::span<const CommandSpec> specs() { return SPECS; }

bool detail::is_list_item(const doc::Paragraph& para) {
  return para.props->numbering && para.props->numbering->num != 0;
}

CmdResult<json::Value> insert(Session& s, const json::Value& params) {
  auto text = p::req_str(params, "text");
  if (!text) return std::unexpected(std::move(text).error());
  const std::string typed(*text);
  const bool raw = p::boolean(params, "raw") == std::optional<bool>(true);

  if (!s.sel.is_collapsed()) {
    if (!s.prefs.typing_replaces_selection) s.sel = Selection::caret(s.sel.ordered().first);
  } else if (s.prefs.overtype && !breaks_lines(typed)) {
    select_overwritten(s, typed);
  }
  const std::string_view to_type = raw ? std::string_view(typed) : detail::smart_quote(s, typed);
  if (auto done = type_text(s, to_type); !done) return std::unexpected(std::move(done).error());
  if (!raw && triggers_autoformat(typed)) {
    if (auto pass = detail::autoformat_pass(s, typed[0]); !pass) return std::unexpected(std::move(pass).error());
  }
  return sel_result(s);
}

CmdResult<json::Value> new_paragraph(Session& s, const json::Value&) {
  // Enter does nothing inside a single-line text control, a check box or a
  // drop-down list.
  if (controls::refuses_paragraph(s)) {
    s.unchanged = true;
    return sel_result(s);
  }
  if (auto prepared = controls::prepare_edit(s); !prepared) return std::unexpected(std::move(prepared).error());
  auto deleted = delete_selection(s);
  if (!deleted) return std::unexpected(std::move(deleted).error());
  Pos at = *deleted;

  auto made = detail::enter_autoformat(s, at);
  if (!made) return std::unexpected(std::move(made).error());
  if (*made) return sel_result(s);

  if (s.sel.is_collapsed() && at.off != 0) {
    if (auto fixed = tools::autocorrect_word(s, tools::AtEnter::Yes); !fixed) {
      return std::unexpected(std::move(fixed).error());
    }
    at = s.sel.focus;
  }
  auto split = split_para_as(s, at, true);
  if (!split) return std::unexpected(std::move(split).error());
  s.sel = Selection::caret(*split);
  s.goal_x.reset();
  return sel_result(s);
}

CmdResult<json::Value> backspace(Session& s, const json::Value&) {
  s.goal_x.reset();
  s.typing.reset();
  if (!s.sel.is_collapsed()) {
    if (auto deleted = delete_selection(s); !deleted) return std::unexpected(std::move(deleted).error());
  } else {
    const Pos at = s.doc.settings.track_changes ? past_unseen(s.doc, s.sel.focus, Toward::Before) : s.sel.focus;
    const doc::Paragraph* para = s.doc.para(at.story, at.path);
    if (!para) {
      s.unchanged = true;
    } else if (at.off > 0) {
      s.sel = Selection{Pos{at.story, at.path, para->backspace_from(at.off)}, at};
      if (auto deleted = delete_selection(s); !deleted) return std::unexpected(std::move(deleted).error());
    } else {
      // A copy: the edits below may replace the paragraph.
      const doc::Paragraph kept = *para;
      if (auto done = backspace_at_start(s, at, kept); !done) return std::unexpected(std::move(done).error());
    }
  }
  if (auto restored = controls::restore_placeholder(s); !restored) return std::unexpected(std::move(restored).error());
  return sel_result(s);
}

CmdResult<json::Value> delete_forward(Session& s, const json::Value&) {
  s.goal_x.reset();
  s.typing.reset();
  if (!s.sel.is_collapsed()) {
    if (auto deleted = delete_selection(s); !deleted) return std::unexpected(std::move(deleted).error());
  } else {
    const Pos at = s.doc.settings.track_changes ? past_unseen(s.doc, s.sel.focus, Toward::After) : s.sel.focus;
    const doc::Paragraph* para = s.doc.para(at.story, at.path);
    if (!para) {
      s.unchanged = true;
    } else if (at.off < para->text.size()) {
      s.sel = Selection{at, Pos{at.story, at.path, para->next_boundary(at.off)}};
      if (auto deleted = delete_selection(s); !deleted) return std::unexpected(std::move(deleted).error());
    } else {
      const doc::Paragraph kept = *para;
      if (auto done = delete_at_end(s, at, kept); !done) return std::unexpected(std::move(done).error());
    }
  }
  if (auto restored = controls::restore_placeholder(s); !restored) return std::unexpected(std::move(restored).error());
  return sel_result(s);
}

// Under tracking the word deleted is the one the reader sees next to the
// caret, past the deleted text there and without the deleted text in it; where none is seen before or after
// the caret in its paragraph, the key deletes the break as Backspace or
// Delete does.
CmdResult<json::Value> delete_word_back(Session& s, const json::Value& params) {
  const Pos at = s.doc.settings.track_changes ? past_unseen(s.doc, s.sel.focus, Toward::Before) : s.sel.focus;
  if (!s.sel.is_collapsed() || at.off == 0) return backspace(s, params);
  const doc::Paragraph* para = s.doc.para(at.story, at.path);
  if (!para) {
    s.unchanged = true;
    return sel_result(s);
  }
  const uint64_t start = s.doc.settings.track_changes ? seen_word_edge(*para, at.off, Toward::Before)
                                                      : para->word_start(at.off);
  s.sel = Selection{Pos{at.story, at.path, start}, at};
  return delete_and_restore(s);
}

CmdResult<json::Value> delete_word_fwd(Session& s, const json::Value& params) {
  const bool tracked = s.doc.settings.track_changes;
  const Pos at = tracked ? past_unseen(s.doc, s.sel.focus, Toward::After) : s.sel.focus;
  const doc::Paragraph* para = s.doc.para(at.story, at.path);
  const bool at_end = para && (tracked ? seen_end(s.doc, at) : at.off >= para->text.size());
  if (!s.sel.is_collapsed() || at_end) return delete_forward(s, params);
  if (!para) {
    s.unchanged = true;
    return sel_result(s);
  }
  const uint64_t end = tracked ? seen_word_edge(*para, at.off, Toward::After) : para->word_end(at.off);
  s.sel = Selection{at, Pos{at.story, at.path, end}};
  return delete_and_restore(s);
}

}  // namespace brivel::engine::cmd::text
