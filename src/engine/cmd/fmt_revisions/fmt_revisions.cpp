// Recording tracked formatting changes after a command.
#include "engine/cmd/fmt_revisions/fmt_revisions.h"

#include "doc/document/document.h"
#include "engine/session.h"

#include <utility>

namespace brivel::engine::cmd::fmt_revisions {
namespace {

using doc::Block;
using doc::BlockList;
using doc::Paragraph;

// Commands after which nothing is recorded: resolving tracked changes,
// history, document comparison and the file commands.
bool records_after(std::string_view id) {
  if (id.starts_with("review.accept") || id.starts_with("review.reject") || id.starts_with("file.")) return false;
  return !(id == "edit.undo" || id == "edit.redo" || id == "review.compare" || id == "review.combine");
}

template <typename T>
std::optional<doc::PropChange<T>>& change_of(T& props) {
  return props.fmt_change;
}

// The part of a record that a recorded change holds and compares: all but
// the change itself, and but what is a change of its own (a row's
// insertion and deletion) or is no formatting (a section's header and
// footer parts, which rejecting keeps).
doc::CharProps formatting_of(const doc::CharProps& props) { return props.formatting(); }
doc::ParaProps formatting_of(const doc::ParaProps& props) { return props.formatting(); }
doc::TableProps formatting_of(const doc::TableProps& props) {
  doc::TableProps out = props;
  out.fmt_change.reset();
  return out;
}
doc::RowProps formatting_of(const doc::RowProps& props) {
  doc::RowProps out = props;
  out.fmt_change.reset();
  out.ins.reset();
  out.del.reset();
  return out;
}
doc::CellProps formatting_of(const doc::CellProps& props) {
  doc::CellProps out = props;
  out.fmt_change.reset();
  return out;
}
doc::SectionProps formatting_of(const doc::SectionProps& props) {
  doc::SectionProps out = props;
  out.fmt_change.reset();
  out.headers = {};
  out.footers = {};
  return out;
}

// A byte range of both paragraphs with the decision made for it.
struct Segment {
  uint64_t start = 0;
  uint64_t end = 0;
  std::optional<doc::PropChange<doc::CharProps>> value;
};

}  // namespace

Recorder::Recorder(std::string author, std::string date, std::span<const doc::Revision> earlier,
                   std::vector<doc::Revision>& revisions)
    : m_author(std::move(author)), m_date(std::move(date)), m_earlier(earlier), m_revisions(revisions) {}

uint32_t Recorder::peek_rid() {
  if (m_rid) return *m_rid;
  if (!m_searched) {
    m_searched = true;
    for (size_t i = m_revisions.size(); i-- > 0;) {
      const doc::Revision& r = m_revisions[i];
      if (r.kind == doc::RevisionKind::Format && r.author == m_author && r.date == m_date) {
        m_found = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  return m_found ? *m_found : static_cast<uint32_t>(m_revisions.size());
}

uint32_t Recorder::rid() {
  if (m_rid) return *m_rid;
  const uint32_t index = peek_rid();
  if (!m_found) m_revisions.push_back(doc::Revision::make(doc::RevisionKind::Format, m_author, m_date));
  m_rid = index;
  return index;
}

bool Recorder::own_change(uint32_t rev) const { return rev < m_earlier.size() && m_earlier[rev].author == m_author; }

bool Recorder::own_insertion(const doc::CharProps& props) const {
  return props.ins && *props.ins < m_revisions.size() && m_revisions[*props.ins].author == m_author;
}

template <typename T>
std::pair<bool, std::optional<doc::PropChange<T>>> Recorder::decide(const T& earlier, const T& current) {
  using Change = std::optional<doc::PropChange<T>>;
  const T e = formatting_of(earlier);
  const T c = formatting_of(current);
  const Change& ef = earlier.fmt_change;
  const Change& cf = current.fmt_change;
  if (e == c) {
    // A command that rebuilt the properties and lost their recorded change
    // gets it back.
    if (!cf && ef) return {true, ef};
    return {false, std::nullopt};
  }
  // A change the command recorded itself stands: a paragraph deleted
  // whole takes the next one's properties, and keeps the first earlier
  // state a change of any author recorded before, for rejecting.
  if (cf && ef && (cf->rev != ef->rev || *cf->old != *ef->old)) return {false, std::nullopt};
  doc::PropChange<T> candidate;
  bool fresh = false;
  if (ef && own_change(ef->rev)) {
    // Put back as it was before the author's recorded change: no change
    // left to record.
    if (c == formatting_of(*ef->old)) {
      if (cf) return {true, std::nullopt};
      return {false, std::nullopt};
    }
    candidate = doc::PropChange<T>{ef->rev, ef->old};
  } else {
    candidate = doc::PropChange<T>{peek_rid(), e};
    fresh = true;
  }
  if (cf && cf->rev == candidate.rev && *cf->old == *candidate.old) return {false, std::nullopt};
  if (fresh) candidate.rev = rid();
  return {true, std::move(candidate)};
}

std::pair<bool, std::optional<doc::PropChange<doc::CharProps>>> Recorder::change(const doc::CharProps& earlier,
                                                                               const doc::CharProps& current) {
  return decide(earlier, current);
}

std::pair<bool, std::optional<doc::PropChange<doc::ParaProps>>> Recorder::change(const doc::ParaProps& earlier,
                                                                               const doc::ParaProps& current) {
  return decide(earlier, current);
}

bool Recorder::own_revision(std::optional<uint32_t> rev) const {
  return rev && *rev < m_revisions.size() && m_revisions[*rev].author == m_author;
}

bool Recorder::section(const doc::SectionProps& earlier, doc::SectionProps& current) {
  auto [changed, value] = decide(earlier, current);
  if (changed) current.fmt_change = std::move(value);
  return changed;
}

void Recorder::containers(const doc::Table& earlier, doc::Table& current) {
  // What the author inserted under tracking is taken out whole by Reject
  // All: its formatting is no change of its own, as for inserted text.
  bool all_own = !current.rows.empty();
  for (const doc::Row& row : current.rows) all_own = all_own && own_revision(row.props.ins);
  if (!all_own) {
    auto [changed, value] = decide(earlier.props, current.props);
    if (changed) current.props.fmt_change = std::move(value);
  }
  for (size_t r = 0; r < current.rows.size(); ++r) {
    const doc::Row& old_row = earlier.rows[r];
    doc::Row& row = current.rows[r];
    if (own_revision(row.props.ins) || row.cells.size() != old_row.cells.size()) continue;
    auto [changed, value] = decide(old_row.props, row.props);
    if (changed) row.props.fmt_change = std::move(value);
    for (size_t c = 0; c < row.cells.size(); ++c) {
      auto [cell_changed, cell_value] = decide(old_row.cells[c].props, row.cells[c].props);
      if (cell_changed) row.cells[c].props.fmt_change = std::move(cell_value);
    }
  }
}

void Recorder::para(const Paragraph& earlier, Paragraph& current) {
  std::vector<Segment> segments;
  const std::vector<doc::RunRange> old_runs = earlier.run_ranges();
  const std::vector<doc::RunRange> new_runs = current.run_ranges();
  size_t i = 0;
  size_t j = 0;
  while (i < old_runs.size() && j < new_runs.size()) {
    const doc::ByteRange& a = old_runs[i].range;
    const doc::ByteRange& b = new_runs[j].range;
    const uint64_t start = std::max(a.start, b.start);
    const uint64_t end = std::min(a.end, b.end);
    if (start < end && !own_insertion(*new_runs[j].props)) {
      auto [changed, value] = change(*old_runs[i].props, *new_runs[j].props);
      if (changed) segments.push_back(Segment{start, end, std::move(value)});
    }
    const bool advance_old = b.end >= a.end;
    const bool advance_new = b.end <= a.end;
    if (advance_old) ++i;
    if (advance_new) ++j;
  }
  auto mark = change(*earlier.mark, *current.mark);
  auto props = change(*earlier.props, *current.props);
  // A paragraph whose break is deleted may show the next one's properties
  // under a change the deletion recorded, whose earlier state is the
  // paragraph's own. Another author's formatting of it keeps that state:
  // replaced by what it showed, rejecting would give the deleted paragraph
  // back with the next one's style.
  const auto& was = earlier.props->fmt_change;
  if (props.first && props.second && earlier.mark->del && was && !own_change(was->rev)) props.second->old = was->old;
  if (segments.empty() && !mark.first && !props.first) return;

  for (const Segment& segment : segments) {
    // A segment the paragraph refuses stays unrecorded; the rest go on.
    (void)current.format(segment.start, segment.end,
                         [&](doc::CharProps& run) { run.fmt_change = segment.value; });
  }
  if (mark.first) current.mark.make_mut().fmt_change = std::move(mark.second);
  if (props.first) current.props.make_mut().fmt_change = std::move(props.second);
  current.normalize();
  current.rev = doc::para::next_rev();
}

void Recorder::blocks(const BlockList& earlier, BlockList& current, uint32_t depth) {
  if (depth > MAX_DEPTH || earlier.size() != current.size() || earlier.empty()) return;
  const BlockList& now = current;
  size_t index = 0;
  auto ie = earlier.begin();
  for (auto in = now.begin(); in != now.end(); ++in, ++ie, ++index) {
    // Blocks both documents share are unchanged: not even looked at.
    if (Arc<Block>::ptr_eq(*ie, *in)) continue;
    const Block& before = **ie;
    const Block& after = **in;
    if (const doc::Table* old_table = before.table()) {
      const doc::Table* new_table = after.table();
      if (!new_table || new_table->rows.size() != old_table->rows.size()) continue;
      doc::Table& table = *current[index].make_mut().table();
      if (m_containers) containers(*old_table, table);
      for (size_t r = 0; r < table.rows.size(); ++r) {
        const doc::Row& old_row = old_table->rows[r];
        doc::Row& row = table.rows[r];
        if (row.cells.empty() || row.cells.size() != old_row.cells.size()) continue;
        for (size_t c = 0; c < row.cells.size(); ++c) blocks(old_row.cells[c].blocks, row.cells[c].blocks, depth + 1);
      }
    } else if (const Paragraph* old_para = before.para()) {
      const Paragraph* new_para = after.para();
      if (!new_para || new_para->text != old_para->text) continue;
      Paragraph& changed = *current[index].make_mut().para();
      para(*old_para, changed);
      // A section break the paragraph kept: its settings' change. One the
      // author's own tracked break brought goes with that break.
      if (m_containers && old_para->section && changed.section && !own_revision(changed.mark->ins) &&
          section(*old_para->section, *changed.section)) {
        changed.rev = doc::para::next_rev();
      }
    }
  }
}

void record(Session& session, std::string_view id, const doc::Document& before) {
  doc::Document& doc = session.doc;
  if (!doc.settings.track_changes || !session.prefs.tracking.track_formatting || !records_after(id)) return;
  Recorder recorder(session.user_name, session.now_iso(), before.revisions, doc.revisions);
  recorder.with_containers();
  recorder.blocks(before.body, doc.body, 0);
  (void)recorder.section(before.last_section, doc.last_section);
  // Parts the command left alone still share the map with `before`, and
  // their blocks are skipped anyway: the map is not copied for nothing.
  if (doc::PartMap::ptr_eq(before.parts, doc.parts)) return;
  for (const auto& [number, part] : before.parts) {
    if (!doc.parts.contains(number)) continue;
    recorder.blocks(part.blocks, doc.parts.mut().at(number).blocks, 0);
  }
}

}  // namespace brivel::engine::cmd::fmt_revisions
