// Accepting and rejecting recorded formatting changes.
#include "engine/cmd/fmt_revisions/fmt_revisions.h"

#include "doc/document/document.h"

namespace brivel::engine::cmd::fmt_revisions {
namespace {

// Rejecting puts `old` back; either way no recorded change is left.
template <typename T>
void resolve_whole(T& props, bool accept) {
  if (!props.fmt_change) return;
  if (!accept) {
    // The earlier state is reached through the change that `props` itself holds, so it is taken
    // into a local before the assignment overwrites that change.
    T old = std::move(*props.fmt_change->old);
    props = std::move(old);
  }
  // This runs after the assignment too, so a change carried by the restored state is cleared as
  // well.
  props.fmt_change.reset();
}

}  // namespace

void resolve_char(doc::CharProps& props, bool accept) {
  if (!props.fmt_change) return;
  if (!accept) {
    doc::CharProps old = props.fmt_change->old->formatting();
    // The link and both marks are taken from the current run before it is overwritten; otherwise
    // rejecting formatting would also lose a tracked insertion or deletion.
    old.link = std::move(props.link);
    old.ins = props.ins;
    old.del = props.del;
    props = std::move(old);
  }
  props.fmt_change.reset();
}

void resolve_para(doc::ParaProps& props, bool accept) {
  // Placed before the early return so that the numbering record goes even when no formatting
  // change is recorded.
  props.num_change.reset();
  if (!props.fmt_change) return;
  if (!accept) {
    doc::ParaProps old = props.fmt_change->old->formatting();
    props = std::move(old);
  }
  props.fmt_change.reset();
}

void resolve_row(doc::Row& row, bool accept) {
  // The row's own insertion and deletion are changes of their own, not
  // part of its formatting: restoring the earlier formatting keeps them.
  const std::optional<uint32_t> ins = row.props.ins;
  const std::optional<uint32_t> del = row.props.del;
  resolve_whole(row.props, accept);
  // Written back whichever way it was resolved; after accepting, these are the values already
  // there.
  row.props.ins = ins;
  row.props.del = del;
}

void resolve_cell(doc::Cell& cell, bool accept) { resolve_whole(cell.props, accept); }

void resolve_table(doc::Table& table, bool accept) { resolve_whole(table.props, accept); }

void resolve_section(doc::SectionProps& props, bool accept) {
  if (!props.fmt_change) return;
  if (!accept) {
    doc::SectionProps old = std::move(*props.fmt_change->old);
    // The current references replace those of the earlier state and must be moved out before
    // `props` is assigned.
    old.headers = std::move(props.headers);
    old.footers = std::move(props.footers);
    props = std::move(old);
  }
  props.fmt_change.reset();
}

void resolve_containers(doc::BlockList& blocks, bool accept, uint32_t depth) {
  // The outermost list has depth 0 and each table cell adds one, so lists at depth 16 are still
  // resolved and those at 17 are left as they are.
  if (depth > MAX_DEPTH || blocks.empty()) return;
  const doc::BlockList& view = blocks;
  for (size_t i = 0; i < view.size(); ++i) {
    const doc::Block& block = *view[i];
    if (block.is_table()) {
      doc::Table& table = *blocks[i].make_mut().table();
      resolve_table(table, accept);
      for (doc::Row& row : table.rows) {
        resolve_row(row, accept);
        for (doc::Cell& cell : row.cells) {
          resolve_cell(cell, accept);
          resolve_containers(cell.blocks, accept, depth + 1);
        }
      }
    } else if (const doc::Paragraph* para = block.para(); para && para->section && (*para->section).fmt_change) {
      // Writing goes through the block that make_mut gives, not through `para`, which was read
      // from the const view.
      doc::Paragraph& changed = *blocks[i].make_mut().para();
      resolve_section(*changed.section, accept);
      // Only paragraphs whose section break had a recorded change get a new rev; the others keep
      // theirs.
      changed.rev = doc::para::next_rev();
    }
  }
}

}  // namespace brivel::engine::cmd::fmt_revisions
