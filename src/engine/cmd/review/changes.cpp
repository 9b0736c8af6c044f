// The list of tracked changes, its JSON form and the walk through it.
#include "engine/cmd/review/review.h"

#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/review/para_walk.h"
#include "engine/cmd/review/rules.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "json/number_text.h"
#include "json/writer.h"

#include <algorithm>
#include <tuple>
#include <utility>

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
};

Found format_found(uint64_t start, uint64_t end, std::vector<json::Value> props, uint32_t rev) {
  return Found{start, end, false, Kind::Format, rev, std::move(props)};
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
    if (auto kind = mark_kind(doc, row.props)) out.push_back(Found{0, 0, false, kind->first, kind->second, {}});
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
    if (auto kind = mark_kind(doc, props)) out.push_back(Found{start, pos, false, kind->first, kind->second, {}});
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
    out.push_back(Found{len, next ? 0 : len, next, kind->first, kind->second, {}});
  }
  if (para.section && (*para.section).fmt_change) {
    out.push_back(format_found(len, len, fr::section_diff(*para.section), (*para.section).fmt_change->rev));
  }
}

bool has_any(const doc::Paragraph& para, const ParaVisit& v) {
  if (para.props->fmt_change || para.mark->ins || para.mark->del || para.mark->fmt_change) return true;
  if (para.section && (*para.section).fmt_change) return true;
  if (v.table && v.index == 0) return true;
  for (const doc::Run& run : para.runs) {
    const doc::CharProps& props = *run.props;
    if (props.ins || props.del || props.fmt_change) return true;
  }
  return false;
}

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

// The "text" of a change within one paragraph.
std::string found_text(const doc::Document& doc, const ParaVisit& v, const Found& f) {
  if (f.start == f.end) return {};
  if (auto own = own_text(v.para, f.start, f.end)) return std::move(*own);
  const doc::StoryRef body = doc::StoryRef::body();
  return doc.copy_range(doc::Pos{body, v.path, f.start}, doc::Pos{body, v.path, f.end}).plain_text();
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

// {"off", "path", "story": "body"}, as pos_json gives it.
json::Value body_pos_json(const doc::Path& path, uint64_t off) {
  json::Array items;
  items.reserve(path.size());
  for (uint32_t i : path.indices) items.emplace_back(i);
  Members members;
  members.reserve(3);
  add(members, "off", off);
  add(members, "path", std::move(items));
  add(members, "story", std::string_view("body"));
  return json::Value(json::Object(json::Object::Sorted{}, std::move(members)));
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

// The listing as a tree of values, entry by entry.
json::Value list_tree(const doc::Document& doc) {
  json::Array out;
  walk_changes(doc, nullptr, true, [&](const ParaVisit& v, const std::vector<Found>& found) {
    for (const Found& f : found) {
      if (f.end_next) {
        out.push_back(change_json(doc, to_change(v.path, f)));
        continue;
      }
      out.push_back(make_json(doc, f.kind, f.rev, body_pos_json(v.path, f.start), body_pos_json(v.path, f.end),
                              found_text(doc, v, f), f.props));
    }
    return true;
  });
  if (auto last = last_section_change(doc)) out.push_back(change_json(doc, *last));
  return json::Value(std::move(out));
}

// The listing's JSON text, written as make_json's and pos_json's trees
// are, members in key order, by the writer's own rules for strings and
// numbers. What repeats is written once: each revision's author and date,
// each paragraph's path and story.
class ListingText {
 public:
  explicit ListingText(const doc::Document& doc) : m_doc(doc) { m_out += '['; }

  // A change of the paragraph last begun.
  void change(const ParaVisit& v, const Found& f) {
    const bool is_format = f.kind == Kind::Format;
    const bool is_move = f.kind == Kind::MoveFrom || f.kind == Kind::MoveTo;
    const doc::Revision* r = revision(m_doc, f.rev);
    m_out += m_first ? "{" : ",{";
    m_first = false;
    m_out += who(f.rev);
    if (is_format) {
      m_out += ",\"description\":";
      string(fr::describe(f.props));
    }
    if (is_move) m_out += f.kind == Kind::MoveFrom ? ",\"description\":\"Moved from\"" : ",\"description\":\"Moved to\"";
    m_out += ",\"end\":{\"off\":";
    json::append_u64(m_out, f.end);
    m_out += m_pos_tail;
    m_out += ",\"kind\":\"";
    m_out += kind_name(f.kind);
    m_out += '"';
    if (is_move && r && r->move_name) {
      m_out += ",\"move\":";
      string(*r->move_name);
    }
    if (is_format) {
      m_out += ",\"props\":[";
      for (size_t k = 0; k < f.props.size(); ++k) {
        if (k > 0) m_out += ',';
        // entry, props, the value's own levels
        value(f.props[k], 3);
      }
      m_out += ']';
    }
    m_out += ",\"start\":{\"off\":";
    json::append_u64(m_out, f.start);
    m_out += m_pos_tail;
    m_out += ",\"text\":";
    if (f.start == f.end) m_out += "\"\"";
    else if (auto own = own_piece(v.para, f.start, f.end)) string(*own);
    else string(found_text(m_doc, v, f));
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

std::vector<Change> changes(const doc::Document& doc) {
  std::vector<Change> out;
  walk_changes(doc, nullptr, true, [&](const ParaVisit& v, std::vector<Found>& found) {
    for (Found& f : found) out.push_back(to_change(v.path, std::move(f)));
    return true;
  });
  if (auto last = last_section_change(doc)) out.push_back(std::move(*last));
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
  walk_changes(doc, nullptr, true, [&](const ParaVisit& v, const std::vector<Found>& found) {
    text.para(v.path);
    for (const Found& f : found) {
      if (f.end_next) text.tree(change_json(doc, to_change(v.path, f)));
      else text.change(v, f);
    }
    return true;
  });
  if (auto last = last_section_change(doc)) text.tree(change_json(doc, *last));
  if (auto written = std::move(text).finish()) return std::move(*written);
  // Text that would not read back as given (a string that is not UTF-8):
  // the tree, as it is.
  return list_tree(doc);
}

CmdResult<json::Value> nav_change(Session& session, int direction) {
  const doc::Document& doc = session.doc;
  const auto [s, e] = session.sel.ordered();
  const bool forward = direction >= 1;
  const std::optional<Change> last = last_section_change(doc);
  std::optional<Change> hit;
  // The list runs in reading order, every change starting in its own
  // paragraph (the last section's at the end), so the search starts at the
  // selection's paragraph and stops at the first change that qualifies.
  if (forward) {
    const auto qualifies = [&](const Change& c) { return c.start >= e && (c.start > s || c.end > e); };
    if (e.story == doc::StoryRef::body()) {
      walk_changes(doc, &e.path, true, [&](const ParaVisit& v, std::vector<Found>& found) {
        for (Found& f : found) {
          Change c = to_change(v.path, std::move(f));
          if (qualifies(c)) {
            hit = std::move(c);
            return false;
          }
        }
        return true;
      });
    }
    if (!hit && last && qualifies(*last)) hit = last;
    if (!hit) {
      // Round to the first change.
      walk_changes(doc, nullptr, true, [&](const ParaVisit& v, std::vector<Found>& found) {
        hit = to_change(v.path, std::move(found.front()));
        return false;
      });
      if (!hit) hit = last;
    }
  } else {
    const auto qualifies = [&](const Change& c) { return c.end <= s && (c.end < e || c.start < s); };
    if (last && qualifies(*last)) hit = last;
    if (!hit) {
      const doc::Path* from = s.story == doc::StoryRef::body() ? &s.path : nullptr;
      walk_changes(doc, from, false, [&](const ParaVisit& v, std::vector<Found>& found) {
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
          Change c = to_change(v.path, std::move(*it));
          if (qualifies(c)) {
            hit = std::move(c);
            return false;
          }
        }
        return true;
      });
    }
    if (!hit) {
      // Round to the last change.
      hit = last;
      if (!hit) {
        walk_changes(doc, nullptr, false, [&](const ParaVisit& v, std::vector<Found>& found) {
          hit = to_change(v.path, std::move(found.back()));
          return false;
        });
      }
    }
  }
  if (!hit) return sel_result(session);
  session.sel = Selection{hit->start, hit->end};
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::review
