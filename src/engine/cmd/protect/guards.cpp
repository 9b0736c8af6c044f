// The guards of document protection: which commands run, and whether a
// guarded one changed anything outside the editable regions.
#include "engine/cmd/protect/protect.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <initializer_list>
#include <utility>

namespace brivel::engine::cmd::protect {
namespace {

using doc::Block;
using doc::BlockList;
using doc::InlineObject;
using doc::Paragraph;

// Lists deeper than this hold nothing that the guards look at, as in the
// document's own walk of paragraph paths.
constexpr uint32_t MAX_DEPTH = 16;

constexpr std::string_view ANCHOR = doc::OBJECT_ANCHOR;

bool is_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string json_quoted(std::string_view text) { return json::Value(std::string(text)).to_compact(); }

// ------------------------------------------------------------- check_before

// The style a style-applying command names; none for other commands and
// for "para.style" or "format.charStyle" without a text "style".
std::optional<std::string> named_style(std::string_view id, const json::Value& params) {
  if (id == "para.style" || id == "format.charStyle") {
    const json::Value* style = params.get("style");
    if (style && style->as_string()) return *style->as_string();
    return std::nullopt;
  }
  if (id == "para.normal") return "Normal";
  if (id == "para.heading1") return "Heading1";
  if (id == "para.heading2") return "Heading2";
  if (id == "para.heading3") return "Heading3";
  return std::nullopt;
}

bool direct_formatting(std::string_view id) {
  if (id.starts_with("format.")) return !is_one_of(id, {"format.state", "format.changeCase", "format.fontDialog"});
  if (id.starts_with("para.")) return !is_one_of(id, {"para.dialog", "para.sort"});
  for (std::string_view prefix : {"styles.create", "styles.modify", "styles.update", "styles.delete"}) {
    if (id.starts_with(prefix)) return true;
  }
  return false;
}

// The commands that would take the record of changes away: accepting or
// rejecting changes, and switching tracking off ("review.trackChanges"
// without a value turns it over, and tracking is on under this mode).
bool erases_record(std::string_view id, const json::Value& params) {
  if (id.starts_with("review.accept") || id.starts_with("review.reject")) return true;
  if (id != "review.trackChanges") return false;
  const json::Value* value = params.get("value");
  return !(value && value->as_bool() == true);
}

bool comment_command(std::string_view id) {
  return id.starts_with("review.") && (id.find("Comment") != std::string_view::npos || id == "review.reply");
}

// The commands that fill in a form: typing, pasting and deleting (with the
// selection inside a control whose contents may change), and those that
// set a control's value.
bool fills_text(std::string_view id) {
  return is_one_of(id, {"text.insert", "edit.paste", "edit.pasteText", "edit.pasteMerge", "text.delete",
                        "text.backspace", "text.deleteWordBack", "text.deleteWordForward"});
}
bool sets_control_value(std::string_view id) {
  return is_one_of(id, {"developer.toggleCheckBox", "developer.chooseItem", "developer.setDate"});
}

bool contents_editable(doc::ControlLock lock) {
  return lock == doc::ControlLock::Unlocked || lock == doc::ControlLock::SdtLocked;
}

bool selection_in_open_control(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  const auto around_start = controls::control_around(session, start);
  if (!around_start || !contents_editable(around_start->control.lock)) return false;
  const auto around_end = controls::control_around(session, end);
  return around_end && around_end->start == around_start->start;
}

// ------------------------------------------------------------ editable ids

// Calls visit on each object a paragraph anchors, as the document pairs
// them: the n-th U+FFFC with the n-th object, while both last.
template <typename F>
void each_anchored(const Paragraph& p, F&& visit) {
  if (p.objects.empty()) return;
  size_t n = 0;
  for (size_t at = p.text.find(ANCHOR); at != std::string::npos && n < p.objects.size();
       at = p.text.find(ANCHOR, at + ANCHOR.size())) {
    visit(p.objects[n++]);
  }
}

// Calls visit on the paragraphs of blocks [from, to) of a list that anchor
// objects (those in tables included): the only ones that can hold
// permission markers or controls. The list steps over the rest.
template <typename F>
void each_anchoring(const BlockList& blocks, size_t from, size_t to, uint32_t depth, F& visit) {
  if (depth > MAX_DEPTH) return;
  for (size_t i = blocks.next_with_objects(from); i < to; i = blocks.next_with_objects(i + 1)) {
    const Block& block = *blocks[i];
    if (const Paragraph* p = block.para()) {
      if (!p->objects.empty()) visit(*p);
    } else if (const doc::Table* t = block.table()) {
      for (const doc::Row& row : t->rows) {
        for (const doc::Cell& cell : row.cells) each_anchoring(cell.blocks, 0, cell.blocks.size(), depth + 1, visit);
      }
    }
  }
}

template <typename F>
void each_paragraph(const BlockList& blocks, uint32_t depth, F& visit) {
  each_anchoring(blocks, 0, blocks.size(), depth, visit);
}

// The ids of the permission ranges the user may edit, sorted, each once.
std::vector<uint32_t> editable_ids(const doc::Document& doc, std::string_view user) {
  std::vector<uint32_t> ids;
  auto visit = [&](const Paragraph& p) {
    each_anchored(p, [&](const InlineObject& o) {
      if (const auto* start = o.as<InlineObject::PermStart>(); start && editable_by(start->group, start->editor, user))
        ids.push_back(start->id);
    });
  };
  each_paragraph(doc.body, 0, visit);
  for (const auto& [number, part] : doc.parts) each_paragraph(part.blocks, 0, visit);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// ------------------------------------------------------------------ walker

// The walk of one document's stories that lists what lies outside the
// editable regions. Without an output it only follows which regions and
// controls are open, which is all a block shared by both documents needs.
class Walker {
 public:
  Walker(const std::vector<uint32_t>& ids, Scope scope, std::vector<Piece>* out)
      : m_ids(ids), m_scope(scope), m_out(out) {}

  // The open regions and controls: what the content after this point
  // depends on.
  struct State {
    std::vector<uint32_t> regions;
    std::vector<bool> controls;
    friend bool operator==(const State&, const State&) = default;
  };

  void start_story() { m_state = State{}; }
  const State& state() const { return m_state; }
  void set_state(State state) { m_state = std::move(state); }
  void set_output(std::vector<Piece>* out) { m_out = out; }

  void list(const BlockList& blocks, uint32_t depth) {
    if (depth > MAX_DEPTH) return;
    if (!m_out) {
      follow(blocks, 0, blocks.size(), depth);
      return;
    }
    for (const auto& block : blocks) this->block(*block, depth);
  }

  // Only follows the open regions and controls over blocks [from, to):
  // blocks without objects can't change them and are stepped over.
  void follow(const BlockList& blocks, size_t from, size_t to, uint32_t depth) {
    const auto saved = std::exchange(m_out, nullptr);
    for (size_t i = blocks.next_with_objects(from); i < to; i = blocks.next_with_objects(i + 1)) block(*blocks[i], depth);
    m_out = saved;
  }

  void block(const Block& block, uint32_t depth) {
    if (const Paragraph* p = block.para()) {
      para(*p);
    } else if (const doc::Table* t = block.table()) {
      table(*t, depth);
    }
  }

 private:
  bool outside() const {
    return m_state.regions.empty() && (m_state.controls.empty() || !m_state.controls.back());
  }
  bool collected(uint32_t id) const { return std::binary_search(m_ids.begin(), m_ids.end(), id); }
  void emit(Piece piece) {
    if (m_out && outside()) m_out->push_back(std::move(piece));
  }
  void flush(const doc::CharProps& props) {
    if (m_pending.empty()) return;
    if (m_out && outside()) m_out->push_back(Piece{Piece::Text{std::move(m_pending), props}});
    m_pending.clear();
  }

  void table(const doc::Table& t, uint32_t depth) {
    emit(Piece{Piece::TableProps{t.props, t.grid}});
    for (const doc::Row& row : t.rows) {
      emit(Piece{Piece::RowProps{row.props}});
      for (const doc::Cell& cell : row.cells) {
        emit(Piece{Piece::CellProps{cell.props}});
        list(cell.blocks, depth + 1);
      }
    }
  }

  void para(const Paragraph& p) {
    // Without objects nothing opens or closes, and nothing is listed when
    // only the state is wanted.
    if (!m_out && p.objects.empty()) return;
    const std::string& text = p.text;
    size_t anchors = 0;
    uint64_t start = 0;
    for (const doc::Run& run : p.runs) {
      // A run beyond the text or off character boundaries is passed
      // over; the next one still starts after it.
      const uint64_t from = start;
      const uint64_t to = run.len > UINT64_MAX - from ? UINT64_MAX : from + run.len;
      start = to;
      if (to > text.size() || !p.is_boundary(from) || !p.is_boundary(to)) continue;
      const doc::CharProps& props = *run.props;
      uint64_t at = from;
      while (at < to) {
        const size_t found = text.find(ANCHOR, at);
        const uint64_t stop = found == std::string::npos || found >= to ? to : found;
        if (m_out && outside() && stop > at) m_pending.append(text, at, stop - at);
        if (stop == to) break;
        anchor(p, anchors++, props);
        at = stop + ANCHOR.size();
      }
      flush(props);
    }
    const bool carries_section = p.section.has_value();
    if (m_out && outside()) {
      m_out->push_back(Piece{Piece::Mark{*p.props, *p.mark,
                                         carries_section ? std::optional<doc::SectionProps>(*p.section)
                                                         : std::nullopt}});
    }
  }

  void anchor(const Paragraph& p, size_t n, const doc::CharProps& props) {
    const InlineObject* object = n < p.objects.size() ? &p.objects[n] : nullptr;
    if (object) {
      if (const auto* start = object->as<InlineObject::PermStart>(); start && collected(start->id)) {
        flush(props);
        m_state.regions.push_back(start->id);
        return;
      }
      if (const auto* end = object->as<InlineObject::PermEnd>(); end && collected(end->id)) {
        flush(props);
        const auto it = std::find(m_state.regions.rbegin(), m_state.regions.rend(), end->id);
        if (it != m_state.regions.rend()) m_state.regions.erase(std::next(it).base());
        return;
      }
      if (m_scope == Scope::RegionsAndControls) {
        if (const auto* start = object->as<InlineObject::ControlStart>()) {
          const bool open = contents_editable(start->control->lock);
          flush(props);
          // The anchor of a control whose contents may change holds its
          // value (a check box's state, a date), which filling in sets.
          if (!open) emit(Piece{Piece::Object{*object}});
          m_state.controls.push_back(open);
          return;
        }
        if (object->is<InlineObject::ControlEnd>() && !m_state.controls.empty()) {
          flush(props);
          const bool open = m_state.controls.back();
          m_state.controls.pop_back();
          if (!open) emit(Piece{Piece::Object{*object}});
          return;
        }
      }
    }
    flush(props);
    emit(Piece{Piece::Object{object ? std::optional<InlineObject>(*object) : std::nullopt}});
  }

  const std::vector<uint32_t>& m_ids;
  Scope m_scope;
  std::vector<Piece>* m_out;
  State m_state;
  std::string m_pending;
};

// Every story's blocks, the body first, then the parts by number.
std::vector<const BlockList*> stories(const doc::Document& doc) {
  std::vector<const BlockList*> out{&doc.body};
  for (const auto& [number, part] : doc.parts) out.push_back(&part.blocks);
  return out;
}

std::vector<Piece> pieces(const doc::Document& doc, const std::vector<uint32_t>& ids, Scope scope) {
  std::vector<Piece> out;
  Walker walker(ids, scope, &out);
  for (const BlockList* story : stories(doc)) {
    walker.start_story();
    walker.list(*story, 0);
  }
  return out;
}

// What no region covers: the records of the document as a whole.
bool wide_records_equal(const doc::Document& a, const doc::Document& b) {
  if (!(a.styles == b.styles) || !(a.numbering == b.numbering) || !(a.last_section == b.last_section) ||
      !(a.sources == b.sources) || !(a.custom_props == b.custom_props) || !(a.core == b.core)) {
    return false;
  }
  if (a.settings.track_changes == b.settings.track_changes) return a.settings == b.settings;
  doc::Settings other = b.settings;
  other.track_changes = a.settings.track_changes;
  return a.settings == other;
}

// The blocks two lists share at their start and, after those, at their
// end: the very same shared blocks, found by identity alone.
struct Shared {
  size_t prefix = 0;
  size_t suffix = 0;
};

Shared shared_ends(const BlockList& a, const BlockList& b) {
  Shared out;
  const size_t shorter = std::min(a.size(), b.size());
  for (auto ia = a.begin(), ib = b.begin(); out.prefix < shorter && Arc<Block>::ptr_eq(*ia, *ib); ++ia, ++ib) {
    ++out.prefix;
  }
  for (auto ra = a.rbegin(), rb = b.rbegin(); out.prefix + out.suffix < shorter && Arc<Block>::ptr_eq(*ra, *rb);
       ++ra, ++rb) {
    ++out.suffix;
  }
  return out;
}

// The ids of the user's permission starts in blocks [from, to) of a list,
// in the order met (duplicates kept).
void editable_starts(const BlockList& blocks, size_t from, size_t to, std::string_view user,
                     std::vector<uint32_t>& out) {
  auto visit = [&](const Paragraph& p) {
    each_anchored(p, [&](const InlineObject& o) {
      if (const auto* start = o.as<InlineObject::PermStart>(); start && editable_by(start->group, start->editor, user))
        out.push_back(start->id);
    });
  };
  each_anchoring(blocks, from, to, 0, visit);
}

// One story of both documents: the shared blocks at the start are followed
// for the open regions only, the differing middle is listed in full, and
// the shared blocks at the end count as equal when the same regions are
// open entering them. False when equality is not proven.
bool story_proven_equal(const BlockList& a, const BlockList& b, const Shared& shared, const std::vector<uint32_t>& ids,
                        Scope scope) {
  // Every block shared: nothing to compare, whatever is open.
  if (shared.prefix + shared.suffix == a.size() && a.size() == b.size()) return true;
  Walker walk_shared(ids, scope, nullptr);
  walk_shared.follow(a, 0, shared.prefix, 0);

  std::vector<Piece> pieces_a;
  std::vector<Piece> pieces_b;
  Walker walk_a(ids, scope, &pieces_a);
  Walker walk_b(ids, scope, &pieces_b);
  walk_a.set_state(walk_shared.state());
  walk_b.set_state(walk_shared.state());
  for (size_t i = shared.prefix; i < a.size() - shared.suffix; ++i) walk_a.block(*a[i], 0);
  for (size_t i = shared.prefix; i < b.size() - shared.suffix; ++i) walk_b.block(*b[i], 0);
  return pieces_a == pieces_b && walk_a.state() == walk_b.state();
}

// Proves, without listing what both documents share, that nothing outside
// the regions differs; false when that can't be shown this way.
bool proven_equal(const doc::Document& before, const doc::Document& after, std::string_view user, Scope scope) {
  if (before.parts.size() != after.parts.size()) return false;
  std::vector<std::pair<const BlockList*, const BlockList*>> lists{{&before.body, &after.body}};
  for (auto ia = before.parts.begin(), ib = after.parts.begin(); ia != before.parts.end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
    lists.emplace_back(&ia->second.blocks, &ib->second.blocks);
  }
  // The user's regions are the same in both when the differing blocks hold
  // the same starts of them: the shared blocks hold the same by identity.
  std::vector<Shared> shared;
  shared.reserve(lists.size());
  std::vector<uint32_t> starts_a;
  std::vector<uint32_t> starts_b;
  for (const auto& [a, b] : lists) {
    shared.push_back(shared_ends(*a, *b));
    editable_starts(*a, shared.back().prefix, a->size() - shared.back().suffix, user, starts_a);
    editable_starts(*b, shared.back().prefix, b->size() - shared.back().suffix, user, starts_b);
  }
  std::sort(starts_a.begin(), starts_a.end());
  std::sort(starts_b.begin(), starts_b.end());
  if (starts_a != starts_b) return false;
  const std::vector<uint32_t> ids = editable_ids(before, user);
  for (size_t k = 0; k < lists.size(); ++k) {
    if (!story_proven_equal(*lists[k].first, *lists[k].second, shared[k], ids, scope)) return false;
  }
  return true;
}

// Whether the user may edit some region of the document.
bool has_region(const doc::Document& doc, std::string_view user) {
  bool found = false;
  auto visit = [&](const Paragraph& p) {
    if (found) return;
    each_anchored(p, [&](const InlineObject& o) {
      const auto* start = o.as<InlineObject::PermStart>();
      found = found || (start && editable_by(start->group, start->editor, user));
    });
  };
  each_paragraph(doc.body, 0, visit);
  for (auto it = doc.parts.begin(); !found && it != doc.parts.end(); ++it) each_paragraph(it->second.blocks, 0, visit);
  return found;
}

}  // namespace

bool editable_by(std::string_view group, std::string_view editor, std::string_view user) {
  if (ascii::iequals(group, "everyone")) return true;
  return !editor.empty() && ascii::iequals(editor, unicode::trim(user));
}

bool editable_by(const doc::PermRange& range, std::string_view user) {
  return editable_by(range.group, range.editor, user);
}

CmdResult<bool> check_before(const Session& session, std::string_view id, const json::Value& params) {
  const doc::Settings& settings = session.doc.settings;
  if (!settings.protection) return false;
  if (id == "review.restrict" || id.starts_with("file.") || id == "edit.undo" || id == "edit.redo") return false;

  if (settings.protect_formatting) {
    if (const auto name = named_style(id, params)) {
      for (const doc::Style& style : session.doc.styles->styles) {
        if (style.locked && (style.id == *name || ascii::iequals(style.name, *name))) {
          return std::unexpected(
              CmdError::not_available(fmt::format("{}: the style {} is locked in this document", id, json_quoted(*name))));
        }
      }
    } else if (direct_formatting(id)) {
      return std::unexpected(CmdError::not_available(fmt::format("{}: formatting is limited to the document's styles", id)));
    }
  }

  const std::string& mode = *settings.protection;
  const auto read_only = [&] {
    return std::unexpected(CmdError::not_available(fmt::format("{}: the document is protected (read only)", id)));
  };
  const auto user_has_region = [&] { return has_region(session.doc, session.user_name); };
  if (mode == "forms") {
    // Filling in the form is what this protection is for.
    if (sets_control_value(id) || (fills_text(id) && selection_in_open_control(session))) return true;
    return read_only();
  }
  if (mode == "readOnly") {
    if (user_has_region()) return true;
    return read_only();
  }
  if (mode == "comments") {
    if (comment_command(id)) return false;
    if (user_has_region()) return true;
    return std::unexpected(CmdError::not_available(fmt::format("{}: only comments are allowed in this document", id)));
  }
  if (mode == "trackedChanges" && erases_record(id, params)) {
    return std::unexpected(
        CmdError::not_available(fmt::format("{}: changes are tracked in this protected document", id)));
  }
  return false;
}

std::vector<Piece> outside(const doc::Document& doc, std::string_view user, Scope scope) {
  return pieces(doc, editable_ids(doc, user), scope);
}

bool outside_unchanged_full(const doc::Document& before, const doc::Document& after, std::string_view user,
                            Scope scope) {
  return wide_records_equal(before, after) && outside(before, user, scope) == outside(after, user, scope);
}

bool shortcut_proves_unchanged(const doc::Document& before, const doc::Document& after, std::string_view user,
                               Scope scope) {
  return proven_equal(before, after, user, scope);
}

bool outside_unchanged(const doc::Document& before, const doc::Document& after, std::string_view user, Scope scope) {
  if (!wide_records_equal(before, after)) return false;
  if (proven_equal(before, after, user, scope)) return true;
  return outside(before, user, scope) == outside(after, user, scope);
}

bool outside_unchanged(const doc::Document& before, const Session& session, std::string_view user_name) {
  const Scope scope = before.settings.protection && *before.settings.protection == "forms" ? Scope::RegionsAndControls
                                                                                         : Scope::Regions;
  return outside_unchanged(before, session.doc, user_name, scope);
}

bool protection_lifted(const doc::Document& current, const doc::Document& other) {
  const doc::Settings& c = current.settings;
  const doc::Settings& o = other.settings;
  if (!c.protection) return false;
  if (!o.protection) return true;
  return !(*c.protection == *o.protection && c.protect_formatting == o.protect_formatting &&
           c.protect_hash == o.protect_hash);
}

}  // namespace brivel::engine::cmd::protect
