// The list of tracked changes, its JSON form and the walk through it.
#include "engine/cmd/review/review.h"

#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/review/para_walk.h"
#include "engine/cmd/review/rules.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "json/number_text.h"
#include "json/writer.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::review {
namespace {

namespace fr = fmt_revisions;

const doc::Revision* revision(const doc::Document& doc, const std::optional<uint32_t>& rev) {
  if (!rev || *rev >= doc.revisions.size()) return nullptr;
  return &doc.revisions[*rev];
}

bool is_move(const doc::Document& doc, uint32_t rev) {
  const doc::Revision* r = revision(doc, rev);
  return r && r->move_name.has_value();
}

enum class Kind : uint8_t { Insert, Delete, Format, MoveFrom, MoveTo };

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Insert: return "insert";
    case Kind::Delete: return "delete";
    case Kind::Format: return "format";
    case Kind::MoveFrom: return "moveFrom";
    case Kind::MoveTo: return "moveTo";
  }
  return "format";
}

// The kind of a run's, mark's or row's insertion or deletion; an
// insertion wins.
template <typename Props>
std::optional<std::pair<Kind, uint32_t>> mark_kind(const doc::Document& doc, const Props& props) {
  if (props.ins) return std::pair{is_move(doc, *props.ins) ? Kind::MoveTo : Kind::Insert, *props.ins};
  if (props.del) return std::pair{is_move(doc, *props.del) ? Kind::MoveFrom : Kind::Delete, *props.del};
  return std::nullopt;
}

// A run or mark inserted by one revision and deleted by another (a second
// author deleting what the first inserted): two changes, each its own
// author's, resolved alone.
template <typename Props>
bool two_marks(const Props& props) {
  return props.ins && props.del && *props.ins != *props.del;
}

// The deletion kind of such a run or mark.
template <typename Props>
std::pair<Kind, uint32_t> deletion_kind(const doc::Document& doc, const Props& props) {
  return std::pair{is_move(doc, *props.del) ? Kind::MoveFrom : Kind::Delete, *props.del};
}

// A change of one paragraph, its ends as offsets in it: the list is made
// paragraph by paragraph, and positions (with their paths) are made only
// for the changes a command keeps.
struct Found {
  uint64_t start = 0;
  uint64_t end = 0;
  /// Ends at offset 0 of the next paragraph (a mark's insertion or deletion).
  bool end_next = false;
  Kind kind = Kind::Format;
  std::optional<uint32_t> rev;
  std::vector<json::Value> props;
  /// What an insertion or deletion marks: the paragraph mark, or the row
  /// the paragraph opens (else a run's text).
  bool mark = false;
  bool row = false;
  ChangePiece::Side side = ChangePiece::Side::Both;
};

Found format_found(uint64_t start, uint64_t end, std::vector<json::Value> props, uint32_t rev) {
  return Found{start, end, false, Kind::Format, rev, std::move(props)};
}

Found tracked_found(uint64_t start, uint64_t end, bool end_next, std::pair<Kind, uint32_t> kind) {
  return Found{start, end, end_next, kind.first, kind.second, {}};
}

void table_changes(const doc::Document& doc, const ParaVisit& v, std::vector<Found>& out) {
  if (!v.table || v.index != 0) return;
  const doc::Table& table = *v.table;
  const doc::Row& row = table.rows[v.row];
  const doc::Cell& cell = row.cells[v.cell];
  if (v.row == 0 && v.cell == 0 && table.props.fmt_change) {
    out.push_back(format_found(0, 0, fr::table_diff(table.props), table.props.fmt_change->rev));
  }
  // A row inserted or deleted whole: listed where the row begins, its text
  // by the changes of its cells' runs.
  if (v.cell == 0) {
    if (auto kind = mark_kind(doc, row.props)) {
      out.push_back(tracked_found(0, 0, false, *kind));
      out.back().row = true;
    }
  }
  if (v.cell == 0 && row.props.fmt_change) {
    out.push_back(format_found(0, 0, fr::row_diff(row.props), row.props.fmt_change->rev));
  }
  if (cell.props.fmt_change) out.push_back(format_found(0, 0, fr::cell_diff(cell.props), cell.props.fmt_change->rev));
}

// The changes of one paragraph in list order: its table's, row's and
// cell's when it opens a cell, its own, its runs', its mark's and its
// section break's.
void para_changes(const doc::Document& doc, const ParaVisit& v, std::vector<Found>& out) {
  const doc::Paragraph& para = v.para;
  // Where this paragraph's entries begin: a run's format change may join
  // only one of them (no change of an earlier paragraph ends inside this
  // one but a mark's insertion or deletion).
  const size_t first = out.size();
  table_changes(doc, v, out);
  const uint64_t len = para.text.size();
  if (para.props->fmt_change) {
    out.push_back(format_found(0, len, fr::para_diff(*para.props), para.props->fmt_change->rev));
  }
  uint64_t pos = 0;
  for (const doc::Run& run : para.runs) {
    const doc::CharProps& props = *run.props;
    const uint64_t start = pos;
    pos += run.len;
    if (!props.ins && !props.del && !props.fmt_change) continue;
    if (two_marks(props)) {
      out.push_back(tracked_found(start, pos, false, *mark_kind(doc, props)));
      out.back().side = ChangePiece::Side::Insertion;
      out.push_back(tracked_found(start, pos, false, deletion_kind(doc, props)));
      out.back().side = ChangePiece::Side::Deletion;
    } else if (auto kind = mark_kind(doc, props)) {
      out.push_back(tracked_found(start, pos, false, *kind));
    }
    if (props.fmt_change) {
      std::vector<json::Value> diff = fr::char_diff(props);
      const uint32_t rev = props.fmt_change->rev;
      Found* last = out.size() > first ? &out.back() : nullptr;
      if (last && last->kind == Kind::Format && !last->end_next && last->rev == rev && last->end == start &&
          last->props == diff) {
        last->end = pos;
      } else {
        out.push_back(format_found(start, pos, std::move(diff), rev));
      }
    }
  }
  if (para.mark->fmt_change) out.push_back(format_found(len, len, fr::char_diff(*para.mark), para.mark->fmt_change->rev));
  if (auto kind = mark_kind(doc, *para.mark)) {
    const bool next = v.next_is_para();
    out.push_back(tracked_found(len, next ? 0 : len, next, *kind));
    out.back().mark = true;
    if (two_marks(*para.mark)) {
      out.back().side = ChangePiece::Side::Insertion;
      out.push_back(tracked_found(len, next ? 0 : len, next, deletion_kind(doc, *para.mark)));
      out.back().mark = true;
      out.back().side = ChangePiece::Side::Deletion;
    }
  }
  if (para.section && (*para.section).fmt_change) {
    out.push_back(format_found(len, len, fr::section_diff(*para.section), (*para.section).fmt_change->rev));
  }
}

// Whether the paragraph itself carries a change the list shows.
bool own_changes(const doc::Paragraph& para) {
  if (para.props->fmt_change || para.mark->ins || para.mark->del || para.mark->fmt_change) return true;
  if (para.section && (*para.section).fmt_change) return true;
  for (const doc::Run& run : para.runs) {
    const doc::CharProps& props = *run.props;
    if (props.ins || props.del || props.fmt_change) return true;
  }
  return false;
}

// The same, or the paragraph opens a cell and so shows its table's, row's
// and cell's changes.
bool has_any(const doc::Paragraph& para, const ParaVisit& v) { return (v.table && v.index == 0) || own_changes(para); }

doc::Pos end_pos(const doc::Path& path, const Found& found) {
  const doc::StoryRef body = doc::StoryRef::body();
  if (found.end_next) return doc::Pos{body, path.with_last(path.last() + 1), 0};
  return doc::Pos{body, path, found.end};
}

Change to_change(const doc::Path& path, Found found) {
  return Change{doc::Pos{doc::StoryRef::body(), path, found.start}, end_pos(path, found), std::move(found.props),
                found.rev, kind_name(found.kind)};
}

// The recorded change of the last section, at the end of the body.
std::optional<Change> last_section_change(const doc::Document& doc) {
  if (!doc.last_section.fmt_change) return std::nullopt;
  const doc::Pos end = doc.end_of(doc::StoryRef::body());
  return Change{end, end, fr::section_diff(doc.last_section), doc.last_section.fmt_change->rev, "format"};
}

// The plain text of a copy of the range. A piece of one paragraph without
// object anchors is its own bytes, so the common change needs no copy of
// the document's content (copying a range builds a whole fragment).
std::optional<std::string_view> own_piece(const doc::Paragraph& para, uint64_t start, uint64_t end) {
  if (start > end || end > para.text.size() || !para.is_boundary(start) || !para.is_boundary(end)) return std::nullopt;
  const std::string_view piece = std::string_view(para.text).substr(start, end - start);
  if (piece.find(doc::OBJECT_ANCHOR) != std::string_view::npos) return std::nullopt;
  return piece;
}

std::optional<std::string> own_text(const doc::Paragraph& para, uint64_t start, uint64_t end) {
  if (auto piece = own_piece(para, start, end)) return std::string(*piece);
  return std::nullopt;
}

std::string range_text(const doc::Document& doc, const doc::Pos& start, const doc::Pos& end) {
  if (start.story == end.story && start.path == end.path) {
    if (const doc::Paragraph* para = doc.para(start.story, start.path)) {
      if (auto text = own_text(*para, start.off, end.off)) return std::move(*text);
    }
  }
  return doc.copy_range(start, end).plain_text();
}

// The listing is made of many small objects of a fixed shape: their
// members are built in place, keys from views of known length, into one
// vector of the right size in key order, taken over by the object as it is.
using Members = std::vector<json::Object::value_type>;

template <typename V>
void add(Members& members, std::string_view key, V&& value) {
  members.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::forward<V>(value)));
}

json::Value make_json(const doc::Document& doc, Kind kind, const std::optional<uint32_t>& rev, json::Value start,
                      json::Value end, std::string text, const std::vector<json::Value>& props) {
  const doc::Revision* r = revision(doc, rev);
  const bool is_format = kind == Kind::Format;
  const bool is_move = kind == Kind::MoveFrom || kind == Kind::MoveTo;
  Members members;
  members.reserve(is_format || is_move ? 8 : 6);
  if (r) {
    add(members, "author", r->author);
    add(members, "date", r->date);
  } else {
    add(members, "author", nullptr);
    add(members, "date", nullptr);
  }
  if (is_format) add(members, "description", fr::describe(props));
  if (is_move) add(members, "description", std::string_view(kind == Kind::MoveFrom ? "Moved from" : "Moved to"));
  add(members, "end", std::move(end));
  add(members, "kind", std::string_view(kind_name(kind)));
  if (is_move && r && r->move_name) add(members, "move", *r->move_name);
  if (is_format) add(members, "props", json::Array(props.begin(), props.end()));
  add(members, "start", std::move(start));
  add(members, "text", std::move(text));
  return json::Value(json::Object(json::Object::Sorted{}, std::move(members)));
}

Kind kind_of(std::string_view name) {
  if (name == "insert") return Kind::Insert;
  if (name == "delete") return Kind::Delete;
  if (name == "moveFrom") return Kind::MoveFrom;
  if (name == "moveTo") return Kind::MoveTo;
  return Kind::Format;
}

// The body's paragraphs from `from` on (backwards: up to it), each with its
// changes; stops when `visit` returns false.
template <typename Visit>
void walk_changes(const doc::Document& doc, const doc::Path* from, bool forward, Visit&& visit) {
  std::vector<Found> found;
  walk_paras(doc.body, from, forward, [&](const ParaVisit& v) {
    if (!has_any(v.para, v)) return true;
    found.clear();
    para_changes(doc, v, found);
    return found.empty() || visit(v, found);
  });
}

// Whether two insertions or deletions come from one edit: one kind, and
// one revision or revisions alike (an edit read back from a file may have
// a revision for every piece it marked).
bool same_origin(const doc::Document& doc, const Change& a, const Change& b) {
  if (a.kind != b.kind) return false;
  if (a.rev == b.rev) return true;
  const doc::Revision* x = revision(doc, a.rev);
  const doc::Revision* y = revision(doc, b.rev);
  return x && y && x->author == y->author && x->date == y->date && x->move_name == y->move_name;
}

// Whether `path` lies in the row whose path (table path, row index) is `row`.
bool in_row(const doc::Path& path, const doc::Path& row) {
  return path.size() > row.size() && std::equal(row.indices.begin(), row.indices.end(), path.indices.begin());
}

// Makes the list's changes from the changes of the paragraphs, met in
// reading order: joins the insertions and deletions of one edit that touch
// each other, and a row inserted or deleted whole with what its cells hold.
class GroupBuilder {
 public:
  GroupBuilder(const doc::Document& doc, std::vector<ChangeGroup>& out) : m_doc(doc), m_out(out) {}

  void add(const ParaVisit& v, std::vector<Found>& found) {
    for (Found& f : found) {
      if (f.kind == Kind::Format) {
        m_out.push_back(ChangeGroup{to_change(v.path, std::move(f)), {}, &v.para});
        continue;
      }
      const ChangePiece::Part part = f.row ? ChangePiece::Part::Row
                                           : f.mark ? ChangePiece::Part::Mark : ChangePiece::Part::Text;
      const ChangePiece::Side side = f.side;
      ChangePiece piece{v.path, f.start, f.mark || f.row ? f.start : f.end, part, f.rev.value_or(0), side};
      Change c = to_change(v.path, std::move(f));
      const auto join = [&](size_t at) {
        ChangeGroup& g = m_out[at];
        if (c.end > g.change.end) g.change.end = std::move(c.end);
        g.pieces.push_back(std::move(piece));
      };
      if (part == ChangePiece::Part::Row) {
        m_row = v.path;
        m_row.pop();
        m_row.pop();
        doc::Path table = m_row;
        table.pop();
        // Paragraphs added or removed up to a table added or removed with
        // them: the table's rows belong to the same change, since the
        // paragraph break before a table is resolved only with it.
        const bool first_row = m_row.last() == 0;
        if (first_row && m_open && same_origin(m_doc, m_out[*m_open].change, c)) {
          const ChangePiece& last = m_out[*m_open].pieces.back();
          // A table inside one already joined leaves the outer one the
          // change's: what follows it in the outer table still belongs.
          const bool inside = m_joined_table && in_row(table, *m_joined_table);
          if (!inside && last.part == ChangePiece::Part::Mark && !last.path.empty() &&
              last.path.with_last(last.path.last() + 1) == table) {
            m_joined_table = table;
            m_table_group = m_open;
          }
        }
        // The rows of a table added or removed with the paragraphs before
        // it, at any depth in it, join the change that took in the table;
        // other changes inside its rows (another author's) do not end it.
        const bool in_joined = m_joined_table && (*m_joined_table == table || in_row(table, *m_joined_table));
        if (in_joined && m_table_group && same_origin(m_doc, m_out[*m_table_group].change, c)) {
          join(*m_table_group);
          m_open_row = m_table_group;
          continue;
        }
        m_out.push_back(ChangeGroup{std::move(c), {std::move(piece)}, &v.para});
        m_open_row = m_out.size() - 1;
        continue;
      }
      const auto continues = [&](const std::optional<size_t>& open) {
        return open && m_out[*open].change.end == c.start && same_origin(m_doc, m_out[*open].change, c);
      };
      if (side == ChangePiece::Side::Deletion) {
        // A deletion inside another author's insertion stands beside that
        // insertion, which goes on past it: it continues only a deletion of
        // its own author's, inside the insertion or just before it, or the
        // row it deletes whole.
        if (m_open_row && in_row(v.path, m_row) && same_origin(m_doc, m_out[*m_open_row].change, c)) {
          join(*m_open_row);
          m_inner = m_open_row;
        } else if (continues(m_inner)) {
          join(*m_inner);
        } else if (continues(m_open)) {
          join(*m_open);
          m_inner = m_open;
        } else if (continues(m_before)) {
          join(*m_before);
          m_inner = m_before;
        } else {
          m_out.push_back(ChangeGroup{std::move(c), {std::move(piece)}, &v.para});
          m_inner = m_out.size() - 1;
        }
        continue;
      }
      if (m_open_row && in_row(v.path, m_row) && same_origin(m_doc, m_out[*m_open_row].change, c)) {
        join(*m_open_row);
        continue;
      }
      // And so is what the cells of such a table gained or lost with it,
      // past any table nested in them.
      if (m_joined_table && in_row(v.path, *m_joined_table) && m_table_group &&
          same_origin(m_doc, m_out[*m_table_group].change, c)) {
        join(*m_table_group);
        continue;
      }
      if (continues(m_open)) {
        join(*m_open);
        continue;
      }
      if (continues(m_inner)) {
        // The deletion goes on past the end of the insertion it was in.
        join(*m_inner);
        m_open = m_inner;
        continue;
      }
      m_out.push_back(ChangeGroup{std::move(c), {std::move(piece)}, &v.para});
      m_before = m_open;
      m_open = m_out.size() - 1;
    }
  }

 private:
  const doc::Document& m_doc;
  std::vector<ChangeGroup>& m_out;
  // The insertion or deletion that the next one may continue, and the row
  // inserted or deleted whole that takes in what its cells hold alike.
  std::optional<size_t> m_open;
  std::optional<size_t> m_open_row;
  // The deletion of a second author inside an insertion, which the
  // deletion of a next piece may continue; and the change open before the
  // last one began, which such a deletion may continue from before the
  // insertion it is in.
  std::optional<size_t> m_inner;
  std::optional<size_t> m_before;
  doc::Path m_row;
  std::optional<doc::Path> m_joined_table;
  std::optional<size_t> m_table_group;
};

// Where the list may be begun other than at the start. A change goes on
// past the end of a top-level block only through that block's paragraph
// mark, inserted or deleted: its change ends in the next paragraph, and a
// table that follows joins it. Past any other block nothing that comes
// after joins what came before, so the list's changes from the next block
// on are made alike whether the list is begun there or at the start. A
// stretch is a run of top-level blocks between two such places: every
// change of the list starts and ends in one stretch.
bool may_join_next(const doc::Block& block) {
  const doc::Paragraph* para = block.para();
  return para && (para->mark->ins || para->mark->del);
}

// Whether a top-level block may hold a change: a paragraph that carries
// one, or a table (not looked into here).
bool may_hold_change(const doc::Block& block) {
  if (const doc::Paragraph* para = block.para()) return own_changes(*para);
  return block.is_table();
}

// Top-level blocks [from, to).
struct Stretch {
  size_t from = 0;
  size_t to = 0;
};

// The stretch holding top-level block `k` (< the body's size).
Stretch stretch_at(const doc::BlockList& body, size_t k) {
  size_t from = k;
  while (from > 0 && may_join_next(*body[from - 1])) --from;
  size_t to = k;
  while (to + 1 < body.size() && may_join_next(*body[to])) ++to;
  return Stretch{from, to + 1};
}

// Appends the list's changes that start in the stretch, as the whole list
// has them and in its order.
void stretch_groups(const doc::Document& doc, Stretch stretch, std::vector<ChangeGroup>& out) {
  GroupBuilder builder(doc, out);
  const doc::Path from{static_cast<uint32_t>(stretch.from)};
  std::vector<Found> found;
  walk_paras(doc.body, &from, true, [&](const ParaVisit& v) {
    if (v.path[0] >= stretch.to) return false;
    if (!has_any(v.para, v)) return true;
    found.clear();
    para_changes(doc, v, found);
    if (!found.empty()) builder.add(v, found);
    return true;
  });
}

// The first change of the list, from top-level block `k` on, for which
// `pick` holds; the stretches before k's are not looked at.
template <typename Pick>
std::optional<Change> first_from(const doc::Document& doc, size_t k, Pick&& pick) {
  const doc::BlockList& body = doc.body;
  std::vector<ChangeGroup> groups;
  while (k < body.size()) {
    if (!may_hold_change(*body[k])) {
      ++k;
      continue;
    }
    const Stretch stretch = stretch_at(body, k);
    groups.clear();
    stretch_groups(doc, stretch, groups);
    for (ChangeGroup& g : groups) {
      if (pick(g.change)) return std::move(g.change);
    }
    k = stretch.to;
  }
  if (auto last = last_section_change(doc); last && pick(*last)) return last;
  return std::nullopt;
}

// The last change of the list, up to the stretch of top-level block `k`
// (every block when k is beyond the body), for which `pick` holds; the
// stretches after k's are not looked at, but the last section's change,
// last in the list, is.
template <typename Pick>
std::optional<Change> last_upto(const doc::Document& doc, size_t k, Pick&& pick) {
  if (auto last = last_section_change(doc); last && pick(*last)) return last;
  const doc::BlockList& body = doc.body;
  if (body.empty()) return std::nullopt;
  k = std::min(k, body.size() - 1);
  std::vector<ChangeGroup> groups;
  while (true) {
    while (k > 0 && !may_hold_change(*body[k])) --k;
    if (!may_hold_change(*body[k])) return std::nullopt;
    const Stretch stretch = stretch_at(body, k);
    groups.clear();
    stretch_groups(doc, stretch, groups);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      if (pick(it->change)) return std::move(it->change);
    }
    if (stretch.from == 0) return std::nullopt;
    k = stretch.from - 1;
  }
}

// The top-level block a position of the body lies in.
size_t top_block(const doc::Pos& pos) { return pos.path.empty() ? 0 : pos.path[0]; }

// The listing as a tree of values, entry by entry.
json::Value list_tree(const std::vector<ChangeGroup>& groups, const doc::Document& doc) {
  json::Array out;
  out.reserve(groups.size());
  for (const ChangeGroup& g : groups) out.push_back(change_json(doc, g.change));
  return json::Value(std::move(out));
}

// The listing's JSON text, written as make_json's and pos_json's trees
// are, members in key order, by the writer's own rules for strings and
// numbers. What repeats is written once: each revision's author and date,
// each paragraph's path and story.
class ListingText {
 public:
  explicit ListingText(const doc::Document& doc) : m_doc(doc) { m_out += '['; }

  // A change within the paragraph last begun.
  void change(const doc::Paragraph& para, const Change& c) {
    const Kind kind = kind_of(c.kind);
    const bool is_format = kind == Kind::Format;
    const bool is_move = kind == Kind::MoveFrom || kind == Kind::MoveTo;
    const doc::Revision* r = revision(m_doc, c.rev);
    const uint64_t start = c.start.off;
    const uint64_t end = c.end.off;
    m_out += m_first ? "{" : ",{";
    m_first = false;
    m_out += who(c.rev);
    if (is_format) {
      m_out += ",\"description\":";
      string(fr::describe(c.props));
    }
    if (is_move) m_out += kind == Kind::MoveFrom ? ",\"description\":\"Moved from\"" : ",\"description\":\"Moved to\"";
    m_out += ",\"end\":{\"off\":";
    json::append_u64(m_out, end);
    m_out += m_pos_tail;
    m_out += ",\"kind\":\"";
    m_out += kind_name(kind);
    m_out += '"';
    if (is_move && r && r->move_name) {
      m_out += ",\"move\":";
      string(*r->move_name);
    }
    if (is_format) {
      m_out += ",\"props\":[";
      for (size_t k = 0; k < c.props.size(); ++k) {
        if (k > 0) m_out += ',';
        // entry, props, the value's own levels
        value(c.props[k], 3);
      }
      m_out += ']';
    }
    m_out += ",\"start\":{\"off\":";
    json::append_u64(m_out, start);
    m_out += m_pos_tail;
    m_out += ",\"text\":";
    if (start == end) m_out += "\"\"";
    else if (auto own = own_piece(para, start, end)) string(*own);
    else string(m_doc.copy_range(c.start, c.end).plain_text());
    m_out += '}';
  }

  // Begins the changes of a paragraph of the body at `path`.
  void para(const doc::Path& path) {
    m_pos_tail = ",\"path\":[";
    for (size_t k = 0; k < path.size(); ++k) {
      if (k > 0) m_pos_tail += ',';
      json::append_u64(m_pos_tail, path.indices[k]);
    }
    m_pos_tail += "],\"story\":\"body\"}";
    // array, entry, position, path
    m_depth = std::max<size_t>(m_depth, 4);
  }

  // A change as a tree (those that end in another paragraph or story).
  void tree(const json::Value& entry) {
    if (!m_first) m_out += ',';
    m_first = false;
    value(entry, 1);
  }

  // The listing held as its text, or nothing when the text would not read
  // back as given.
  std::optional<json::Value> finish() && {
    m_out += ']';
    return json::Value::from_written(std::move(m_out), m_depth, m_exact);
  }

 private:
  void string(std::string_view s) {
    if (!json::append_escaped(m_out, s)) m_exact = false;
  }

  void value(const json::Value& v, size_t levels_open) {
    json::Writer w(m_out, json::Writer::Style::Compact);
    w.value(v);
    if (!w.exact()) m_exact = false;
    m_depth = std::max(m_depth, levels_open + w.deepest());
  }

  // {"author":…,"date":… of a revision, or of none.
  const std::string& who(const std::optional<uint32_t>& rev) {
    const doc::Revision* r = revision(m_doc, rev);
    if (!r) return NO_ONE;
    if (m_who.size() <= *rev) m_who.resize(*rev + 1);
    std::string& text = m_who[*rev];
    if (text.empty()) {
      text = "\"author\":";
      if (!json::append_escaped(text, r->author)) m_exact = false;
      text += ",\"date\":";
      if (!json::append_escaped(text, r->date)) m_exact = false;
    }
    return text;
  }

  static inline const std::string NO_ONE = "\"author\":null,\"date\":null";

  const doc::Document& m_doc;
  std::string m_out;
  std::string m_pos_tail;
  std::vector<std::string> m_who;
  size_t m_depth = 1;
  bool m_exact = true;
  bool m_first = true;
};

}  // namespace

std::optional<Change> mark_change(const doc::Document& doc, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* para = doc.para(story, path);
  if (!para) return std::nullopt;
  auto kind = mark_kind(doc, *para->mark);
  if (!kind) return std::nullopt;
  const doc::Pos start{story, path, para->text.size()};
  doc::Pos end = start;
  if (has_next_para(doc, story, path)) end = doc::Pos{story, path.with_last(path.last() + 1), 0};
  return Change{start, end, {}, kind->second, kind_name(kind->first)};
}

std::vector<ChangeGroup> change_groups(const doc::Document& doc) {
  std::vector<ChangeGroup> out;
  GroupBuilder builder(doc, out);
  walk_changes(doc, nullptr, true, [&](const ParaVisit& v, std::vector<Found>& found) {
    builder.add(v, found);
    return true;
  });
  if (auto last = last_section_change(doc)) out.push_back(ChangeGroup{std::move(*last), {}, nullptr});
  return out;
}

std::vector<Change> changes(const doc::Document& doc) {
  std::vector<Change> out;
  std::vector<ChangeGroup> groups = change_groups(doc);
  out.reserve(groups.size());
  for (ChangeGroup& g : groups) out.push_back(std::move(g.change));
  return out;
}

json::Value change_json(const doc::Document& doc, const Change& change) {
  std::string text;
  if (change.start != change.end) text = range_text(doc, change.start, change.end);
  return make_json(doc, kind_of(change.kind), change.rev, pos_json(change.start), pos_json(change.end),
                   std::move(text), change.props);
}

CmdResult<json::Value> list_changes(Session& session, const json::Value&) {
  const doc::Document& doc = session.doc;
  // The listing is mostly passed on as text: written as such, it is one
  // block instead of a tree of about a kilobyte in six blocks per change.
  ListingText text(doc);
  doc::Path begun;
  bool any_begun = false;
  const auto write = [&](const ChangeGroup& g) {
    const Change& c = g.change;
    if (!g.para || c.start.path != c.end.path || !c.start.story.is_body()) {
      text.tree(change_json(doc, c));
      return;
    }
    if (!any_begun || begun != c.start.path) {
      text.para(c.start.path);
      begun = c.start.path;
      any_begun = true;
    }
    text.change(*g.para, c);
  };
  // In one walk, the changes written stretch by stretch: when a stretch
  // ends, its changes are whole (nothing after joins them), so they are
  // written and their room is used again for the next ones.
  std::vector<ChangeGroup> pending;
  std::optional<GroupBuilder> builder;
  builder.emplace(doc, pending);
  const auto flush = [&] {
    for (const ChangeGroup& g : pending) write(g);
    pending.clear();
    builder.emplace(doc, pending);
  };
  std::vector<Found> found;
  size_t top = 0;
  walk_paras(doc.body, nullptr, true, [&](const ParaVisit& v) {
    if (v.path[0] != top) {
      top = v.path[0];
      if (!pending.empty() && !may_join_next(*doc.body[top - 1])) flush();
    }
    if (!has_any(v.para, v)) return true;
    found.clear();
    para_changes(doc, v, found);
    if (!found.empty()) builder->add(v, found);
    return true;
  });
  if (auto last = last_section_change(doc)) pending.push_back(ChangeGroup{std::move(*last), {}, nullptr});
  flush();
  if (auto written = std::move(text).finish()) return std::move(*written);
  // Text that would not read back as given (a string that is not UTF-8):
  // the tree, as it is.
  return list_tree(change_groups(doc), doc);
}

CmdResult<json::Value> nav_change(Session& session, int direction) {
  const doc::Document& doc = session.doc;
  const auto [s, e] = session.sel.ordered();
  // The list is sorted by start, and no change leaves its stretch: the
  // search begins at the stretch of the selection and goes on only as far
  // as the next change that qualifies, then comes round from the other end.
  std::optional<Change> hit;
  const auto any = [](const Change&) { return true; };
  // A change may lie inside another (a second author's deletion inside an
  // insertion, a run's change inside a paragraph's): from the selection of
  // one the walk goes on to the next in list order when that starts inside
  // it, and back to the one before when that ends inside it, where the
  // rule below would pass them by. Several changes over just one range are
  // one stop: the selection stands for all of them (answering it answers
  // them all), whichever way it was made.
  if (s != e && s.story.is_body() && e.story.is_body()) {
    const std::vector<ChangeGroup> near = change_groups_near(doc, top_block(s));
    if (const auto cur = selected_in(near, session.sel)) {
      const auto [first, last] = *cur;
      if (direction >= 1 && last + 1 < near.size() && near[last + 1].change.start < e) {
        hit = near[last + 1].change;
      } else if (direction < 1 && first > 0 && near[first - 1].change.end > s) {
        hit = near[first - 1].change;
      }
    }
  }
  if (!hit && direction >= 1) {
    // A change that starts before the selection's end never qualifies.
    if (e.story.is_body()) {
      hit = first_from(doc, top_block(e), [&](const Change& c) { return c.start >= e && (c.start > s || c.end > e); });
    }
    if (!hit) hit = first_from(doc, 0, any);
  } else if (!hit) {
    // A change that starts after the selection's start never qualifies:
    // its end lies after it too. Past the body, every change may.
    const size_t from = s.story.is_body() ? top_block(s) : doc.body.size();
    hit = last_upto(doc, from, [&](const Change& c) { return c.end <= s && (c.end < e || c.start < s); });
    if (!hit) hit = last_upto(doc, doc.body.size(), any);
  }
  if (!hit) return sel_result(session);
  // The change is selected for the reader to answer: where Outline view
  // hides it, it is shown, or the answer would find the caret moved away
  // from a change covering no text, and the walk would come back to it
  // for ever.
  const bool caret = hit->start == hit->end;
  outline::reveal(session, hit->start, caret);
  if (!caret) outline::reveal(session, hit->end, false);
  session.sel = Selection{hit->start, hit->end};
  return sel_result(session);
}

std::optional<std::pair<size_t, size_t>> selected_in(const std::vector<ChangeGroup>& groups, const Selection& sel) {
  const auto [s, e] = sel.ordered();
  if (s == e) return std::nullopt;
  std::optional<std::pair<size_t, size_t>> out;
  for (size_t j = 0; j < groups.size(); ++j) {
    if (groups[j].change.start != s || groups[j].change.end != e) continue;
    if (!out) out.emplace(j, j);
    out->second = j;
  }
  return out;
}

std::vector<ChangeGroup> change_groups_near(const doc::Document& doc, size_t block) {
  std::vector<ChangeGroup> out;
  if (block >= doc.body.size()) return out;
  const Stretch stretch = stretch_at(doc.body, block);
  stretch_groups(doc, stretch, out);
  // The last section's change sits at the end of the body's last paragraph.
  if (stretch.to == doc.body.size()) {
    if (auto last = last_section_change(doc)) out.push_back(ChangeGroup{std::move(*last), {}, nullptr});
  }
  return out;
}

}  // namespace brivel::engine::cmd::review
