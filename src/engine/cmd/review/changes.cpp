// The list of tracked changes, its JSON form and the walk through it.
#include "engine/cmd/review/review.h"

#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/review/rules.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"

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

// The kind of a run's or mark's insertion or deletion; an insertion wins.
std::optional<std::pair<std::string, uint32_t>> mark_kind(const doc::Document& doc, const doc::CharProps& props) {
  if (props.ins) return std::pair{std::string(is_move(doc, *props.ins) ? "moveTo" : "insert"), *props.ins};
  if (props.del) return std::pair{std::string(is_move(doc, *props.del) ? "moveFrom" : "delete"), *props.del};
  return std::nullopt;
}

Change format_change(doc::Pos start, doc::Pos end, std::vector<json::Value> props, uint32_t rev) {
  return Change{std::move(start), std::move(end), std::move(props), rev, "format"};
}

void table_changes(const doc::Document& doc, const doc::Path& path, std::vector<Change>& out) {
  if (path.size() < 4 || path.last() != 0) return;
  const auto cell_of = path.cell();
  if (!cell_of) return;
  const doc::Table* table = doc.table(doc::StoryRef::body(), cell_of->table);
  if (!table || cell_of->row >= table->rows.size()) return;
  const doc::Row& row = table->rows[cell_of->row];
  if (cell_of->cell >= row.cells.size()) return;
  const doc::Cell& cell = row.cells[cell_of->cell];
  const doc::Pos at{doc::StoryRef::body(), path, 0};
  if (cell_of->row == 0 && cell_of->cell == 0 && table->props.fmt_change) {
    out.push_back(format_change(at, at, fr::table_diff(table->props), table->props.fmt_change->rev));
  }
  if (cell_of->cell == 0 && row.props.fmt_change) {
    out.push_back(format_change(at, at, fr::row_diff(row.props), row.props.fmt_change->rev));
  }
  if (cell.props.fmt_change) {
    out.push_back(format_change(at, at, fr::cell_diff(cell.props), cell.props.fmt_change->rev));
  }
}

// The plain text of a copy of the range. A piece of one paragraph without
// object anchors is its own bytes, so the common change needs no copy of
// the document's content (copying a range builds a whole fragment).
std::string range_text(const doc::Document& doc, const doc::Pos& start, const doc::Pos& end) {
  if (start.story == end.story && start.path == end.path && start.off <= end.off) {
    const doc::Paragraph* para = doc.para(start.story, start.path);
    if (para && end.off <= para->text.size() && para->is_boundary(start.off) && para->is_boundary(end.off)) {
      const std::string_view piece = std::string_view(para->text).substr(start.off, end.off - start.off);
      if (piece.find(doc::OBJECT_ANCHOR) == std::string_view::npos) return std::string(piece);
    }
  }
  return doc.copy_range(start, end).plain_text();
}

}  // namespace

std::optional<Change> mark_change(const doc::Document& doc, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* para = doc.para(story, path);
  if (!para) return std::nullopt;
  auto kind = mark_kind(doc, *para->mark);
  if (!kind) return std::nullopt;
  const doc::Pos start{story, path, para->text.size()};
  doc::Pos end = start;
  if (has_next_para(doc, story, path)) end = doc::Pos{story, path.with_last(path.last() + 1), 0};
  return Change{start, end, {}, kind->second, std::move(kind->first)};
}

std::vector<Change> changes(const doc::Document& doc) {
  std::vector<Change> out;
  const doc::StoryRef body = doc::StoryRef::body();
  for (const doc::Path& path : doc.para_paths(body)) {
    const doc::Paragraph* para = doc.para(body, path);
    if (!para) continue;
    table_changes(doc, path, out);
    const uint64_t len = para->text.size();
    if (para->props->fmt_change) {
      out.push_back(format_change(doc::Pos{body, path, 0}, doc::Pos{body, path, len}, fr::para_diff(*para->props),
                                  para->props->fmt_change->rev));
    }
    uint64_t pos = 0;
    for (const doc::Run& run : para->runs) {
      const doc::Pos start{body, path, pos};
      const doc::Pos end{body, path, pos + run.len};
      if (auto kind = mark_kind(doc, *run.props)) {
        out.push_back(Change{start, end, {}, kind->second, std::move(kind->first)});
      }
      if (run.props->fmt_change) {
        std::vector<json::Value> diff = fr::char_diff(*run.props);
        const uint32_t rev = run.props->fmt_change->rev;
        Change* last = out.empty() ? nullptr : &out.back();
        if (last && last->kind == "format" && last->rev == rev && last->end == start && last->props == diff) {
          last->end = end;
        } else {
          out.push_back(format_change(start, end, std::move(diff), rev));
        }
      }
      pos += run.len;
    }
    const doc::Pos at_end{body, path, len};
    if (para->mark->fmt_change) {
      out.push_back(format_change(at_end, at_end, fr::char_diff(*para->mark), para->mark->fmt_change->rev));
    }
    if (auto mark = mark_change(doc, body, path)) out.push_back(std::move(*mark));
    if (para->section && (*para->section).fmt_change) {
      out.push_back(format_change(at_end, at_end, fr::section_diff(*para->section),
                                  (*para->section).fmt_change->rev));
    }
  }
  if (doc.last_section.fmt_change) {
    const doc::Pos end = doc.end_of(body);
    out.push_back(format_change(end, end, fr::section_diff(doc.last_section), doc.last_section.fmt_change->rev));
  }
  return out;
}

json::Value change_json(const doc::Document& doc, const Change& change) {
  const doc::Revision* r = revision(doc, change.rev);
  std::string text;
  if (change.start != change.end) text = range_text(doc, change.start, change.end);
  json::Value out = json::Value::object({
      {"author", r ? json::Value(r->author) : json::Value()},
      {"date", r ? json::Value(r->date) : json::Value()},
      {"end", pos_json(change.end)},
      {"kind", change.kind},
      {"start", pos_json(change.start)},
      {"text", std::move(text)},
  });
  if (change.kind == "format") {
    out.set("description", fr::describe(change.props));
    json::Value props = json::Value::array();
    for (const json::Value& item : change.props) props.push(item);
    out.set("props", std::move(props));
  } else if (change.kind == "moveFrom" || change.kind == "moveTo") {
    out.set("description", change.kind == "moveFrom" ? "Moved from" : "Moved to");
    if (r && r->move_name) out.set("move", *r->move_name);
  }
  return out;
}

CmdResult<json::Value> list_changes(Session& session, const json::Value&) {
  // Built in place: copying each change's object into the array afterwards
  // cost more than making it.
  json::Value out = json::Value::array();
  for (const Change& change : changes(session.doc)) out.push(change_json(session.doc, change));
  return out;
}

CmdResult<json::Value> nav_change(Session& session, int direction) {
  const std::vector<Change> list = changes(session.doc);
  if (list.empty()) return sel_result(session);
  const auto [s, e] = session.sel.ordered();
  const Change* found = nullptr;
  if (direction >= 1) {
    for (const Change& c : list) {
      if (c.start >= e && (c.start > s || c.end > e)) {
        found = &c;
        break;
      }
    }
    if (!found) found = &list.front();
  } else {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->end <= s && (it->end < e || it->start < s)) {
        found = &*it;
        break;
      }
    }
    if (!found) found = &list.back();
  }
  session.sel = Selection{found->start, found->end};
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::review
