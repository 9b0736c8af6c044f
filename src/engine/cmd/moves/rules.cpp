// The rules of tracked moves: which revisions are still in use, which runs
// a move touches, and the names of new moves.
#include "engine/cmd/moves/moves.h"

#include "doc/document/document.h"

#include <fmt/format.h>

namespace brivel::engine::cmd::moves {
namespace {

// Lists nested deeper than this are not looked at, as in the document's
// walk of paragraphs.
constexpr uint32_t MAX_DEPTH = 16;

bool marks(const doc::CharProps& props, uint32_t revision) { return props.ins == revision || props.del == revision; }

bool used_in(const doc::BlockList& blocks, uint32_t revision, uint32_t depth) {
  if (depth > MAX_DEPTH) return false;
  for (const auto& block : blocks) {
    if (const doc::Paragraph* para = block->para()) {
      if (marks(*para->mark, revision)) return true;
      for (const doc::Run& run : para->runs) {
        if (marks(*run.props, revision)) return true;
      }
    } else if (const doc::Table* table = block->table()) {
      for (const doc::Row& row : table->rows) {
        for (const doc::Cell& cell : row.cells) {
          if (used_in(cell.blocks, revision, depth + 1)) return true;
        }
      }
    }
  }
  return false;
}

bool in_move(const std::optional<uint32_t>& revision, std::span<const doc::Revision> revisions,
             const std::set<std::string, std::less<>>& names) {
  if (!revision || *revision >= revisions.size()) return false;
  const auto& name = revisions[*revision].move_name;
  return name && names.count(*name) > 0;
}

}  // namespace

bool in_use(const doc::Document& doc, uint32_t revision) {
  if (used_in(doc.body, revision, 0)) return true;
  for (const auto& [number, part] : doc.parts) {
    if (used_in(part.blocks, revision, 0)) return true;
  }
  return false;
}

std::vector<MoveSegment> move_segments(const doc::Paragraph& para, std::span<const doc::Revision> revisions,
                                       const std::set<std::string, std::less<>>& names) {
  std::vector<MoveSegment> out;
  for (const doc::RunRange& run : para.run_ranges()) {
    const bool inserted = in_move(run.props->ins, revisions, names);
    const bool deleted = in_move(run.props->del, revisions, names);
    if (inserted || deleted) out.push_back(MoveSegment{run.range.start, run.range.end, inserted, deleted});
  }
  return out;
}

std::string new_move_name(std::span<const doc::Revision> revisions) {
  std::set<std::string, std::less<>> used;
  for (const doc::Revision& r : revisions) {
    if (r.move_name) used.insert(*r.move_name);
  }
  // At most one name per revision is taken, so a free one comes within
  // revisions.size() + 1 tries.
  for (uint64_t n = 1;; ++n) {
    std::string name = fmt::format("move{}", n);
    if (!used.count(name)) return name;
  }
}

}  // namespace brivel::engine::cmd::moves
