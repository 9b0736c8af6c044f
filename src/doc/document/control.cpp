#include "doc/document/control.h"

#include "doc/document/document.h"
#include "doc/text/anchors.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brivel::doc {

size_t ControlEvent::block() const {
  return std::visit([](const auto& e) { return e.block; }, value);
}

const ContentControl* ControlEvent::control() const {
  if (const auto* e = as<BlockOpen>()) return e->control;
  if (const auto* e = as<InlineStart>()) return e->control;
  return nullptr;
}

Pos ControlRange::content_start() const {
  Pos p = start;
  p.off = start.off > std::numeric_limits<uint64_t>::max() - 3 ? std::numeric_limits<uint64_t>::max() : start.off + 3;
  return p;
}

bool ControlRange::contains(const Pos& pos) const {
  if (pos.story != start.story) return false;
  // Same story from here on, so the positions order by path, then offset.
  return content_start() <= pos && pos <= end;
}

namespace control {
namespace {

// A path element; an index beyond 32 bits becomes the largest one.
uint32_t index32(size_t i) {
  return i > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(i);
}

Path with_index(const Path& prefix, size_t i) {
  Path p = prefix;
  p.push(index32(i));
  return p;
}

bool is_marker(const InlineObject& o) { return o.is<InlineObject::ControlStart>() || o.is<InlineObject::ControlEnd>(); }

void paragraph_events(const Paragraph& p, size_t block, std::vector<ControlEvent>& out) {
  if (std::none_of(p.objects.begin(), p.objects.end(), is_marker)) return;
  std::vector<uint64_t> anchors = p.object_offsets();
  size_t n = std::min(anchors.size(), p.objects.size());
  for (size_t k = 0; k < n; ++k) {
    const InlineObject& o = p.objects[k];
    if (const auto* s = o.as<InlineObject::ControlStart>()) {
      out.push_back(ControlEvent::InlineStart{anchors[k], s->control.get(), block});
    } else if (o.is<InlineObject::ControlEnd>()) {
      out.push_back(ControlEvent::Close{anchors[k], block});
    }
  }
}

// Calls `each` with (table index, row index, cell index, cell) for every
// cell of every table of the list.
template <typename F>
void each_cell(const BlockList& blocks, F&& each) {
  for (size_t t = 0; t < blocks.size(); ++t) {
    const Table* table = blocks[t]->table();
    if (!table) continue;
    for (size_t r = 0; r < table->rows.size(); ++r) {
      for (size_t c = 0; c < table->rows[r].cells.size(); ++c) each(t, r, c, table->rows[r].cells[c]);
    }
  }
}

// Runs `inner` on the cell's block list with the prefix extended by the
// cell's place, restoring the prefix afterwards.
template <typename F>
void enter_cell(Path& prefix, size_t t, size_t r, size_t c, F&& inner) {
  prefix.push(index32(t));
  prefix.push(index32(r));
  prefix.push(index32(c));
  inner();
  prefix.pop();
  prefix.pop();
  prefix.pop();
}

void walk_level(const BlockList& blocks, uint32_t depth, const std::function<void(const ContentControl&)>& visit) {
  if (depth > MAX_LEVEL) return;
  for (const Arc<Block>& b : blocks) {
    if (const Table* t = b->table()) {
      for (const ContentControl& c : t->controls.open) visit(c);
      for (const Row& row : t->rows) {
        for (const ContentControl& c : row.controls.open) visit(c);
        for (const Cell& cell : row.cells) {
          for (const ContentControl& c : cell.controls.open) visit(c);
          walk_level(cell.blocks, depth + 1, visit);
        }
      }
    } else if (const Paragraph* p = b->para()) {
      for (const InlineObject& o : p->objects) {
        if (const auto* s = o.as<InlineObject::ControlStart>()) visit(*s->control);
      }
    }
  }
}

bool has_hidden_closes(const BlockList& blocks, uint32_t level);

// Whether the table closes more controls than its events can show, or a
// table of the lists inside its cells does (down to MAX_LEVEL).
bool has_hidden_closes(const Table& t, uint32_t level) {
  if (t.controls.close > MAX_WRAP_CLOSES) return true;
  for (const Row& row : t.rows) {
    for (const Cell& cell : row.cells) {
      if (has_hidden_closes(cell.blocks, level + 1)) return true;
    }
  }
  return false;
}

bool has_hidden_closes(const BlockList& blocks, uint32_t level) {
  if (level > MAX_LEVEL) return false;
  return std::any_of(blocks.begin(), blocks.end(), [&](const Arc<Block>& b) {
    const Table* t = b->table();
    return t && has_hidden_closes(*t, level);
  });
}

// Lowers every close count that has_hidden_closes finds to MAX_WRAP_CLOSES,
// copying only the blocks on the way to one.
void drop_hidden_closes(BlockList& blocks, uint32_t level) {
  if (level > MAX_LEVEL) return;
  for (Arc<Block>& b : blocks) {
    if (!b->table() || !has_hidden_closes(*b->table(), level)) continue;
    Table& t = *b.make_mut().table();
    t.controls.close = std::min(t.controls.close, MAX_WRAP_CLOSES);
    for (Row& row : t.rows) {
      for (Cell& cell : row.cells) drop_hidden_closes(cell.blocks, level + 1);
    }
  }
}

}  // namespace

std::vector<ControlEvent> control_events(const BlockList& blocks) {
  std::vector<ControlEvent> out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = *blocks[i];
    if (const Table* t = b.table()) {
      for (const ContentControl& c : t->controls.open) out.push_back(ControlEvent::BlockOpen{&c, i});
      uint32_t closes = std::min(t->controls.close, MAX_WRAP_CLOSES);
      for (uint32_t k = 0; k < closes; ++k) out.push_back(ControlEvent::Close{std::nullopt, i});
    } else if (const Paragraph* p = b.para()) {
      paragraph_events(*p, i, out);
    }
  }
  return out;
}

namespace {

// Calls open() and close() for the markers of one block in list order,
// from event `first` up to (not including) event `last`.
template <typename Open, typename Close>
void block_markers(const Block& b, size_t first, size_t last, bool backward, Open&& open, Close&& close) {
  if (const Paragraph* p = b.para()) {
    if (std::none_of(p->objects.begin(), p->objects.end(), is_marker)) return;
    last = std::min(last, anchored_objects(*p));
    auto one = [&](size_t k) {
      if (p->objects[k].is<InlineObject::ControlStart>()) {
        open();
      } else if (p->objects[k].is<InlineObject::ControlEnd>()) {
        close();
      }
    };
    if (backward) {
      for (size_t k = last; k-- > first;) one(k);
    } else {
      for (size_t k = first; k < last; ++k) one(k);
    }
  } else if (const Table* t = b.table()) {
    const size_t opens = t->controls.open.size();
    last = std::min<size_t>(last, opens + std::min(t->controls.close, MAX_WRAP_CLOSES));
    if (backward) {
      for (size_t k = last; k-- > first;) k < opens ? open() : close();
    } else {
      for (size_t k = first; k < last; ++k) k < opens ? open() : close();
    }
  }
}

}  // namespace

size_t opens_at(const BlockList& blocks, EventPlace at) {
  // Walked backward: a close waits for its open; an open that finds none
  // waiting is still unclosed at the place.
  size_t waiting = 0;
  size_t unclosed = 0;
  const auto open = [&] {
    if (waiting > 0) {
      --waiting;
    } else {
      ++unclosed;
    }
  };
  const auto close = [&] { ++waiting; };
  if (at.block < blocks.size()) block_markers(*blocks[at.block], 0, at.event, true, open, close);
  for (size_t b = std::min(at.block, blocks.size()); b-- > 0;) {
    const BlockList::ChunkView c = blocks.chunk(blocks.chunk_holding(b));
    if (c.stamp != 0 && b == c.start + c.size - 1) {
      const size_t paired = std::min<size_t>(waiting, c.control_opens);
      unclosed += c.control_opens - paired;
      waiting = waiting - paired + c.control_closes;
      b = c.start;
      continue;
    }
    block_markers(*blocks[b], 0, SIZE_MAX, true, open, close);
  }
  return unclosed;
}

size_t closes_from(const BlockList& blocks, EventPlace at) {
  size_t open_count = 0;
  size_t unmatched = 0;
  const auto open = [&] { ++open_count; };
  const auto close = [&] {
    if (open_count > 0) {
      --open_count;
    } else {
      ++unmatched;
    }
  };
  if (at.block >= blocks.size()) return 0;
  block_markers(*blocks[at.block], at.event, SIZE_MAX, false, open, close);
  for (size_t b = at.block + 1; b < blocks.size(); ++b) {
    const BlockList::ChunkView c = blocks.chunk(blocks.chunk_holding(b));
    if (c.stamp != 0 && b == c.start) {
      const size_t paired = std::min<size_t>(open_count, c.control_closes);
      unmatched += c.control_closes - paired;
      open_count = open_count - paired + c.control_opens;
      b = c.start + c.size - 1;
      continue;
    }
    block_markers(*blocks[b], 0, SIZE_MAX, false, open, close);
  }
  return unmatched;
}

Pairing pair_events(std::span<const ControlEvent> events) {
  Pairing out;
  std::vector<size_t> stack;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].opens()) {
      stack.push_back(i);
    } else if (stack.empty()) {
      out.unmatched.push_back(i);
    } else {
      size_t open = stack.back();
      stack.pop_back();
      out.pairs.push_back(ControlPair{open, i, stack.size()});
    }
  }
  out.unmatched.insert(out.unmatched.end(), stack.begin(), stack.end());
  std::sort(out.unmatched.begin(), out.unmatched.end());
  return out;
}

void scan(StoryRef story, const BlockList& blocks, Path& prefix, uint32_t level, std::vector<ControlRange>& out) {
  if (level > MAX_LEVEL) return;
  std::vector<ControlEvent> events = control_events(blocks);
  for (const ControlPair& pair : pair_events(events).pairs) {
    const auto* start = events[pair.open].as<ControlEvent::InlineStart>();
    const auto* close = events[pair.close].as<ControlEvent::Close>();
    if (!start || !close || !close->off) continue;
    out.push_back(ControlRange{*start->control, Pos{story, with_index(prefix, start->block), start->off},
                               Pos{story, with_index(prefix, close->block), *close->off}, pair.depth});
  }
  each_cell(blocks, [&](size_t t, size_t r, size_t c, const Cell& cell) {
    enter_cell(prefix, t, r, c, [&] { scan(story, cell.blocks, prefix, level + 1, out); });
  });
}

void orphans(const BlockList& blocks, Path& prefix, uint32_t level, std::vector<InlineOrphan>& inline_out,
             std::vector<BlockOrphan>& block_out) {
  if (level > MAX_LEVEL) return;
  std::vector<ControlEvent> events = control_events(blocks);
  for (size_t i : pair_events(events).unmatched) {
    const ControlEvent& e = events[i];
    Path path = with_index(prefix, e.block());
    if (const auto* s = e.as<ControlEvent::InlineStart>()) {
      inline_out.push_back(InlineOrphan{std::move(path), s->off});
    } else if (const auto* c = e.as<ControlEvent::Close>()) {
      if (c->off) {
        inline_out.push_back(InlineOrphan{std::move(path), *c->off});
      } else {
        block_out.push_back(BlockOrphan{std::move(path), 0, false});
      }
    } else {
      // The entry's place in its table's open list: the opens of the same
      // table stand right before it.
      size_t n = 0;
      while (n < i && events[i - n - 1].is<ControlEvent::BlockOpen>() && events[i - n - 1].block() == e.block()) ++n;
      block_out.push_back(BlockOrphan{std::move(path), n, true});
    }
  }
  each_cell(blocks, [&](size_t t, size_t r, size_t c, const Cell& cell) {
    enter_cell(prefix, t, r, c, [&] { orphans(cell.blocks, prefix, level + 1, inline_out, block_out); });
  });
}

void walk_controls(const BlockList& blocks, const std::function<void(const ContentControl&)>& visit) {
  walk_level(blocks, 0, visit);
}

void balance_blocks(std::span<Block> blocks) {
  // The blocks move into a scratch document, where the document's own
  // removal does the work, and come back afterwards. Moving keeps every
  // block (and its stamp) as it was when nothing needs removing.
  Document scratch;
  scratch.body.clear();
  scratch.body.reserve(blocks.size());
  for (Block& b : blocks) scratch.body.push_back(make_block(std::move(b)));
  // Closes beyond what one table's events show could never be paired, nor
  // found unpaired: a copy keeps no more than the events see, so that it
  // ends without any close left over.
  drop_hidden_closes(scratch.body, 0);

  std::vector<InlineOrphan> inline_orphans;
  std::vector<BlockOrphan> block_orphans;
  Path prefix;
  orphans(scratch.body, prefix, 0, inline_orphans, block_orphans);
  if (!inline_orphans.empty() || !block_orphans.empty()) {
    scratch.remove_orphans(StoryRef::body(), std::move(inline_orphans), std::move(block_orphans));
  }
  for (size_t k = 0; k < blocks.size(); ++k) blocks[k] = std::move(scratch.body[k].make_mut());
}

}  // namespace control
}  // namespace brivel::doc
