/*
 * Finds fields by walking a story's blocks and pairing start markers with end markers through a
 * stack. scan_story begins with an empty path at depth 0, then sorts the ranges that the recursive
 * scan collected in one shared Scan.
 */
#include "doc/document/fields.h"

#include "doc/block/block.h"

#include <algorithm>

namespace brivel::doc::fields {

void scan(StoryRef story, const BlockList& blocks, Path& path, uint32_t depth, Scan& out) {
  if (depth > MAX_TABLE_DEPTH) return;
  struct Open {
    std::string instr;
    bool locked;
    Pos start;
  };
  // Each block list has its own stack: a field may run over several paragraphs of the list, but a
  // start inside a cell never pairs with an end outside it.
  std::vector<Open> stack;
  for (size_t b = 0; b < blocks.size(); ++b) {
    path.push(static_cast<uint32_t>(b));
    const Block& block = *blocks[b];
    if (const Table* t = block.table()) {
      for (size_t r = 0; r < t->rows.size(); ++r) {
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          path.push(static_cast<uint32_t>(r));
          path.push(static_cast<uint32_t>(c));
          scan(story, t->rows[r].cells[c].blocks, path, depth + 1, out);
          path.pop();
          path.pop();
        }
      }
    } else if (const Paragraph* p = block.para()) {
      std::vector<uint64_t> anchors = p->object_offsets();
      for (size_t n = 0; n < anchors.size() && n < p->objects.size(); ++n) {
        const InlineObject& o = p->objects[n];
        if (const auto* start = std::get_if<InlineObject::FieldStart>(&o.value)) {
          stack.push_back(Open{start->instr, start->locked, Pos{story, path, anchors[n]}});
        } else if (o.is<InlineObject::FieldEnd>()) {
          if (stack.empty()) {
            out.unmatched.emplace_back(path, anchors[n]);
          } else {
            Open open = std::move(stack.back());
            stack.pop_back();
            // The stack size is taken after the pop, so the field does not count itself: with B
            // inside A, B gets 1 and A gets 0.
            out.ranges.push_back(FieldRange{std::move(open.instr), open.locked, std::move(open.start),
                                            Pos{story, path, anchors[n]}, static_cast<uint32_t>(stack.size())});
          }
        }
      }
    }
    path.pop();
  }
  for (Open& open : stack) out.unmatched.emplace_back(std::move(open.start.path), open.start.off);
}

Scan scan_story(StoryRef story, const BlockList& blocks) {
  Path path;
  Scan out;
  scan(story, blocks, path, 0, out);
  // A range is added when its field closes, which puts an inner field before its outer one until
  // this sort.
  std::stable_sort(out.ranges.begin(), out.ranges.end(), [](const FieldRange& a, const FieldRange& b) {
    if (a.start.path != b.start.path) return a.start.path < b.start.path;
    return a.start.off < b.start.off;
  });
  return out;
}

}  // namespace brivel::doc::fields
