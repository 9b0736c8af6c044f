#include "engine/session.h"

#include "doc/math/math_edit.h"
#include "doc/math/math_linear.h"
#include "engine/cmd/citations/citations.h"
#include "engine/cmd/registry.h"
#include "engine/cmd/seen.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <limits>

namespace brivel::engine {
namespace {

// The document's bibliography style in the style's own spelling when it is
// a known one, else "APA".
std::string citation_style_of(const doc::Document& doc) {
  if (doc.settings.bib_style) {
    if (const auto* style = cmd::citations::find_style(*doc.settings.bib_style)) return std::string(style->name);
  }
  return "APA";
}

// The caret of the equation being edited, repaired against its node tree:
// the path holds (node index, argument index) pairs. An equation known only
// by its linear text is edited as the tree that text gives.
void clamp_math_caret(const doc::obj::Equation& equation, MathEdit& edit) {
  doc::MathPos pos;
  for (size_t k = 0; k + 1 < edit.path.size(); k += 2) pos.path.push_back({edit.path[k], edit.path[k + 1]});
  pos.off = static_cast<size_t>(edit.caret);
  doc::NodeList parsed;
  if (equation.math.nodes.empty() && !equation.math.linear && !equation.linear.empty()) {
    parsed = doc::math_linear::parse(equation.linear);
  }
  const doc::MathPos fixed = doc::math_edit::clamp(parsed.empty() ? equation.math.nodes : parsed, pos);
  edit.path.clear();
  for (const doc::MathStep& step : fixed.path) {
    edit.path.push_back(static_cast<uint32_t>(std::min<size_t>(step[0], std::numeric_limits<uint32_t>::max())));
    edit.path.push_back(static_cast<uint32_t>(std::min<size_t>(step[1], std::numeric_limits<uint32_t>::max())));
  }
  edit.caret = fixed.off;
}

}  // namespace

Session::Session(doc::Document document)
    : Session(std::move(document), std::make_shared<const Registry>(cmd::registry())) {}

Session::Session(doc::Document document, std::shared_ptr<const Registry> table)
    : doc(std::move(document)), registry(std::move(table)) {
  sel = Selection::caret(doc.start_of(doc::StoryRef::body()));
  citation_style = citation_style_of(doc);
}

Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

void Session::set_document(doc::Document document) {
  generation += 1;
  citation_style = citation_style_of(document);
  doc = std::move(document);
  doc.ensure_nonempty();
  if (password) password->wipe();
  password.reset();
  read_warnings.clear();
  tracked_style_copies.clear();
  sel = Selection::caret(doc.start_of(doc::StoryRef::body()));
  typing.reset();
  selected_objects.clear();
  column.reset();
  column_mode = false;
  goal_x.reset();
  caret_page = 0;
  back_history.clear();
  back_cursor = 0;
  view.outline.collapsed.clear();
  reset_history();
  changes += 1;
  dirty = false;
  relayout();
}

doc::CharProps Session::typing_props() const {
  if (typing) return *typing;
  const doc::Paragraph* para = doc.para(sel.focus.story, sel.focus.path);
  if (!para) return doc::CharProps{};
  const uint64_t caret = sel.focus.off;
  // Under tracking, a paragraph whose text is all deleted reads empty, as
  // do paragraphs joined by deleted breaks holding none: typing takes the
  // look the break accepting keeps shows, as in an empty paragraph.
  if (doc.settings.track_changes && cmd::reads_emptied(doc, sel.focus.story, sel.focus.path)) {
    const doc::CharProps look = cmd::emptied_look(doc, sel.focus.story, sel.focus.path);
    return look.link ? look.unlinked() : look;
  }
  // Under tracking the text around the caret is what a reader sees: the
  // look of deleted text, or of a paragraph joined on by a deleted break,
  // is not what typing there takes once the deletions are accepted.
  if (doc.settings.track_changes) {
    std::optional<doc::CharProps> after;
    if (const std::optional<doc::CharProps> before = cmd::seen_typing_look(doc, sel.focus, &after)) {
      // A link goes on only where the seen character after the caret
      // carries the same one, as below.
      if (!before->link || (after && after->link == before->link)) return *before;
      return before->unlinked();
    }
    if (after) return after->link ? after->unlinked() : *after;
  }
  if (caret == 0) {
    const doc::CharProps& first = para->runs.empty() ? *para->mark : *para->runs.front().props;
    return first.link ? first.unlinked() : first;
  }
  // The run that ends at or after the caret and starts before it.
  const doc::CharProps* found = nullptr;
  uint64_t start = 0;
  for (const doc::Run& run : para->runs) {
    const uint64_t end = start + run.len;
    if (start < caret && end >= caret) {
      found = run.props.get();
      break;
    }
    start = end;
  }
  const doc::CharProps& props = found ? *found : *para->mark;
  if (!props.link) return props;
  if (caret >= para->text.size()) return props.unlinked();
  // Inside the text: the link goes on only when the run holding the
  // caret's character carries the same link, so typing at either edge of a
  // hyperlink does not extend it.
  const doc::CharProps* holding = nullptr;
  start = 0;
  for (const doc::Run& run : para->runs) {
    const uint64_t end = start + run.len;
    if (end > caret) {
      holding = run.props.get();
      break;
    }
    start = end;
  }
  if (!holding || holding->link != props.link) return props.unlinked();
  return props;
}

void Session::request_ui(json::Value request) {
  if (ui_requests.size() >= UI_REQUEST_LIMIT) {
    ui_requests.erase(ui_requests.begin(), ui_requests.begin() + static_cast<std::ptrdiff_t>(ui_requests.size() - UI_REQUEST_LIMIT + 1));
  }
  ui_requests.push_back(std::move(request));
}

std::string Session::user_initials() const {
  const std::string_view own = unicode::trim(initials);
  if (!own.empty()) return std::string(own);
  std::string out;
  bool in_word = false;
  for (const auto item : unicode::Utf8Chars(user_name)) {
    const bool space = unicode::is_white_space(item.cp);
    if (!space && !in_word) unicode::append_utf8(out, item.cp);
    in_word = !space;
  }
  return out;
}

std::string Session::now_iso() const { return cmd::iso_time(clock ? clock() : cmd::now_unix()); }

void Session::stamp_save() {
  const std::string now = now_iso();
  doc.core.modified = now;
  if (doc.core.created.empty()) doc.core.created = now;
  doc.core.last_modified_by = user_name;
  if (doc.core.revision < std::numeric_limits<uint32_t>::max()) doc.core.revision += 1;
}

std::string Session::selected_text() const {
  const auto [start, end] = sel.ordered();
  return doc.copy_range(start, end).plain_text();
}

void Session::clamp_selection() {
  sel.anchor = doc.clamp(sel.anchor);
  sel.focus = doc.clamp(sel.focus);
  leave_equation_left_by_selection();
  if (!math_edit) return;
  const doc::Paragraph* para = doc.para(math_edit->pos.story, math_edit->pos.path);
  const auto object = para ? para->object_at(math_edit->pos.off) : std::nullopt;
  const doc::obj::Equation* equation = object ? object->first->as<doc::obj::Equation>() : nullptr;
  if (!equation) {
    math_edit.reset();
    return;
  }
  clamp_math_caret(*equation, *math_edit);
}

void Session::leave_equation_left_by_selection() {
  if (math_edit && sel != Selection::caret(math_edit->pos)) math_edit.reset();
}

std::optional<std::string_view> needs_layout(const Session& session) {
  if (session.layouter) return std::nullopt;
  return NO_PAGE_LAYOUT;
}

LayoutNeed LayoutNeed::merged(const LayoutNeed& other) const {
  LayoutNeed out;
  out.all = all || other.all;
  out.pages = std::max(pages, other.pages);
  if (block && other.block) out.block = std::max(*block, *other.block);
  else out.block = block ? block : other.block;
  return out;
}

std::shared_ptr<const PageLayout> Session::layout() { return layout_for(LayoutNeed{std::nullopt, 0, true}); }

std::shared_ptr<const PageLayout> Session::kept_layout() const {
  if (!layouter || !m_layout || !(layout_key() == m_layout_key)) return nullptr;
  return m_layout->covers(LayoutNeed{std::nullopt, 0, true}) ? m_layout : nullptr;
}

std::shared_ptr<const PageLayout> Session::layout_to(const doc::Pos& pos) {
  // Headers, footers and notes show on pages anywhere: only the caret's
  // page and the next are asked for. Other stories need everything.
  if (pos.story.is_body() && !pos.path.empty()) return layout_for(LayoutNeed{pos.path[0], 0, false});
  const doc::PartKind* kind = nullptr;
  if (const auto part = doc.parts.find(pos.story.id); part != doc.parts.end()) kind = &part->second.kind;
  if (kind && (*kind == doc::PartKind::Header || *kind == doc::PartKind::Footer))
    return layout_for(LayoutNeed{std::nullopt, static_cast<size_t>(caret_page) + 2, false});
  return layout();
}

std::shared_ptr<const PageLayout> Session::layout_pages(size_t pages) {
  return layout_for(LayoutNeed{std::nullopt, pages, false});
}

std::shared_ptr<const PageLayout> Session::layout_for(const LayoutNeed& need) {
  if (!layouter) return nullptr;
  LayoutKey key = layout_key();
  const bool same = m_layout && key == m_layout_key;
  if (same && m_layout->covers(need)) return m_layout;
  // Reaching further in the same document keeps what was asked before.
  m_need = same ? m_need.merged(need) : need;
  m_layout = layouter->lay_out_part(*this, m_need);
  m_layout_key = std::move(key);
  return m_layout;
}

bool Session::hides_deleted() const {
  const TrackingOptions& t = prefs.tracking;
  return !(view.show_markup && t.insertions_deletions) || t.delete_mark == "hidden";
}

bool Session::deletions_in_balloons() const {
  const TrackingOptions& t = prefs.tracking;
  return t.insertions_deletions && view.show_markup && t.balloons == "revisions" && view.mode == ViewMode::Print &&
         !view.comments_pane && !view.read_mode && !view.multi_page;
}

Session::LayoutKey Session::layout_key() const {
  LayoutKey key;
  key.changes = changes;
  key.generation = generation;
  key.web_width = view.mode == ViewMode::Print ? 0.0f : view.web_width;
  key.mode = view.mode;
  key.proofing = view.proofing;
  if (view.mode == ViewMode::Outline) key.outline = view.outline;
  key.hide_deleted = hides_deleted();
  key.deletions_in_balloons = deletions_in_balloons();
  return key;
}

void Session::relayout() {
  m_layout.reset();
  if (layouter) layouter->clear_cache();
}

std::optional<std::vector<Segment>> Session::column_segments() const {
  if (!column || column->anchor != sel.anchor || column->focus != sel.focus) return std::nullopt;
  return column->rows;
}

bool Session::step_lifts_protection(bool redo) const {
  const doc::Settings& now = doc.settings;
  if (!now.protection) return false;
  const std::vector<Arc<Undo>>& stack = redo ? redo_stack : undo_stack;
  if (stack.empty()) return false;
  const doc::Settings& then = stack.back()->doc.settings;
  return then.protection != now.protection || then.protect_formatting != now.protect_formatting ||
         then.protect_hash != now.protect_hash;
}

}  // namespace brivel::engine
