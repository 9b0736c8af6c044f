// Typing and deleting inside an equation, and the clean-up after an edit.
#include "doc/math/math_edit.h"

#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::doc::math_edit {
namespace {

// Text may join an existing run only when the run's nor flag equals the requested one and the run
// is not lit; other nodes refuse it.
bool accepts_typing(const MNode& node, bool nor) {
  const MRun* r = node.as<MRun>();
  return r && r->nor == nor && !r->lit;
}

// With nor set the run also gets the Plain style; otherwise it keeps the style MRun::make gave it.
MRun typed_run(std::string_view text, bool nor) {
  MRun r = MRun::make(std::string(text));
  r.nor = nor;
  if (nor) r.sty = MSty::Plain;
  return r;
}

// Formatting equality of two runs; brk is not formatting.
bool same_format(const MRun& a, const MRun& b) {
  return a.sty == b.sty && a.scr == b.scr && a.nor == b.nor && a.lit == b.lit && a.size == b.size &&
         a.color == b.color && a.font == b.font;
}

// Removes the character with index c from the run's text (nothing when the
// run has no such character).
void erase_char(MRun& r, size_t c) {
  // Both ends are byte offsets, so a multi-byte character is removed whole.
  size_t from = byte_at(r.text, c);
  size_t to = byte_at(r.text, c + 1);
  r.text.erase(from, to - from);
}

// The node just before (back) or after the unit boundary `unit` ... see
// delete_back / delete_forward: the first node starting at `unit`, else the
// run covering it, with the character index inside it.
struct Covering {
  size_t index;
  size_t chr;
};

// Adds up node units until it reaches `unit`: with runs "ab" and "cd", unit 3 gives index 1 and
// chr 1, the "d". A unit at or past the end gives nothing.
std::optional<Covering> covering(const NodeList& list, size_t unit) {
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (start == unit) return Covering{i, 0};
    size_t n = node_units(list[i]);
    if (list[i].is<MRun>() && start < unit && unit < start + n) return Covering{i, unit - start};
    start += n;
  }
  return std::nullopt;
}

// The path must have at least one step; both callers return first when it is empty.
std::vector<MathStep> parent_path(const std::vector<MathStep>& path) {
  return std::vector<MathStep>(path.begin(), path.end() - 1);
}

}  // namespace

// Returns the index at which a node can be inserted to stand at `offset`, cutting a run in two if
// needed: offset 1 in a lone run "abc" leaves "a" and "bc" and returns 1. The end of the list
// gives list.size().
size_t split_at(NodeList& list, size_t offset) {
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (start == offset) return i;
    size_t n = node_units(list[i]);
    if (const MRun* r = list[i].as<MRun>(); r && start < offset && offset < start + n) {
      size_t cut = byte_at(r->text, offset - start);
      // Copied before the resize below cuts this text off the head; the copy also carries the
      // run's formatting.
      MRun tail = *r;
      tail.text = r->text.substr(cut);
      list[i].as<MRun>()->text.resize(cut);
      // The insertion may move the list's storage, so `r` must not be used after it.
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, MNode(std::move(tail)));
      return i + 1;
    }
    start += n;
  }
  return list.size();
}

// Flattens a structure into one list by moving out the contents of its children in navigation
// order, skipping children that have no list. delete_back uses it to unwrap a structure without
// losing what was typed in it.
NodeList dissolve(MNode node) {
  NodeList out;
  for (size_t a : nav_children(node)) {
    NodeList* l = child_mut(node, a);
    if (!l) continue;
    for (MNode& n : *l) out.push_back(std::move(n));
  }
  return out;
}

// Drops empty runs and joins neighbours of equal format, then does the same in nested lists down
// to MAX_PATH. Node indexes can change, so callers work out unit offsets beforehand.
void tidy(NodeList& list, size_t depth) {
  if (depth > MAX_PATH) return;
  NodeList kept;
  kept.reserve(list.size());
  for (MNode& node : list) {
    if (MRun* r = node.as<MRun>()) {
      // Skipped before the merge test, so the runs around an empty one can join: "ab", "", "cd"
      // becomes "abcd".
      if (r->text.empty()) continue;
      // A run with brk set is not appended to the one before it, so its break survives; this is
      // why same_format can ignore brk.
      if (!r->brk && !kept.empty()) {
        if (MRun* last = kept.back().as<MRun>(); last && same_format(*last, *r)) {
          last->text += r->text;
          continue;
        }
      }
    }
    kept.push_back(std::move(node));
  }
  list = std::move(kept);
  for (MNode& node : list) {
    if (node.is<MRun>()) continue;
    math::for_each_list(node, [&](NodeList& l) { tidy(l, depth + 1); });
  }
}

// Typing inside a run extends it if accepts_typing allows, else splits it around a new run. The
// caret moves by characters, not bytes: "x" at offset 1 of "ab" gives "axb" and offset 2.
MathPos insert_text(NodeList& nodes, const MathPos& pos, std::string_view text, bool nor) {
  MathPos p = clamp(nodes, pos);
  size_t n = unicode::count_chars(text);
  if (n == 0) return p;
  NodeList* list = resolve_mut(nodes, p.path);
  if (!list) return p;
  size_t o = p.off;
  size_t start = 0;
  for (size_t i = 0; i < list->size(); ++i) {
    size_t len = node_units((*list)[i]);
    if (MRun* r = (*list)[i].as<MRun>(); r && start < o && o < start + len) {
      if (accepts_typing((*list)[i], nor)) {
        r->text.insert(byte_at(r->text, o - start), text);
      } else {
        size_t at = split_at(*list, o);
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), MNode(typed_run(text, nor)));
      }
      return MathPos{p.path, o + n};
    }
    start += len;
  }
  // At a node boundary.
  size_t i = list->size();
  // The loop above matched only offsets strictly inside a run, so the count restarts to find the
  // node that begins at the caret; `i` stays at list->size() when the caret is at the end.
  start = 0;
  for (size_t k = 0; k < list->size(); ++k) {
    if (start == o) {
      i = k;
      break;
    }
    start += node_units((*list)[k]);
  }
  // The run on the left is tried first, so typing at a border continues the text before the caret;
  // the right one is next, and a new run is the last resort.
  if (i > 0 && accepts_typing((*list)[i - 1], nor)) {
    (*list)[i - 1].as<MRun>()->text += text;
  } else if (i < list->size() && accepts_typing((*list)[i], nor)) {
    MRun* r = (*list)[i].as<MRun>();
    r->text.insert(0, text);
  } else {
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(i), MNode(typed_run(text, nor)));
  }
  return MathPos{p.path, o + n};
}

MathPos insert_nodes(NodeList& nodes, const MathPos& pos, NodeList inserted) {
  MathPos p = clamp(nodes, pos);
  NodeList* list = resolve_mut(nodes, p.path);
  if (!list) return p;
  // Measured before the nodes are moved out of `inserted`.
  size_t m = units(inserted);
  size_t count = inserted.size();
  size_t i = std::min(split_at(*list, p.off), list->size());
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(inserted.begin()),
               std::make_move_iterator(inserted.end()));
  // The caret goes to the first empty slot among the new nodes. This returns before tidy, which
  // could merge earlier runs and make `k` name another node.
  for (size_t k = i; k < i + count; ++k) {
    if (auto f = first_empty((*list)[k])) {
      MathPos out{p.path, 0};
      // Only the child number of the first step is kept; its node index is replaced by `k`, the
      // place in the real list.
      out.path.push_back({k, (*f)[0][1]});
      out.path.insert(out.path.end(), f->begin() + 1, f->end());
      return out;
    }
  }
  size_t before = node_start(*list, i);
  tidy(nodes);
  return clamp(nodes, MathPos{p.path, before + m});
}

// Backspace. A character or an all-empty structure before the caret is removed, while a filled
// structure is only entered, at the end of its last child. At the start of a child the caret steps
// to the previous child, or the structure is unwrapped if this is the first one.
MathPos delete_back(NodeList& nodes, const MathPos& pos) {
  MathPos p = clamp(nodes, pos);
  NodeList* list = resolve_mut(nodes, p.path);
  if (!list) return p;
  if (p.off > 0) {
    auto hit = covering(*list, p.off - 1);
    if (!hit) return p;
    MNode& node = (*list)[hit->index];
    if (MRun* r = node.as<MRun>()) {
      erase_char(*r, hit->chr);
      tidy(nodes);
      return clamp(nodes, MathPos{p.path, p.off - 1});
    }
    if (all_empty(node)) {
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(hit->index));
      tidy(nodes);
      return clamp(nodes, MathPos{p.path, p.off - 1});
    }
    auto order = nav_children(node);
    const NodeList* last = child(node, order.back());
    MathPos out{p.path, last ? units(*last) : 0};
    out.path.push_back({hit->index, order.back()});
    return out;
  }
  if (p.path.empty()) return p;
  MathStep step = p.path.back();
  std::vector<MathStep> q = parent_path(p.path);
  NodeList* parent = resolve_mut(nodes, q);
  if (!parent || step[0] >= parent->size()) return p;
  // Taken before the structure is erased; it becomes the caret's offset in the parent list.
  size_t s = node_start(*parent, step[0]);
  MNode& node = (*parent)[step[0]];
  auto order = nav_children(node);
  bool empty = all_empty(node);
  if (empty || (!order.empty() && order.front() == step[1])) {
    // Moved out first because `node` refers into the parent list and is gone after the erase;
    // `order` and `empty` were read earlier for the same reason.
    MNode taken = std::move(node);
    parent->erase(parent->begin() + static_cast<std::ptrdiff_t>(step[0]));
    if (!empty) {
      NodeList content = dissolve(std::move(taken));
      parent->insert(parent->begin() + static_cast<std::ptrdiff_t>(step[0]),
                     std::make_move_iterator(content.begin()), std::make_move_iterator(content.end()));
    }
    tidy(nodes);
    return clamp(nodes, MathPos{q, s});
  }
  auto it = std::find(order.begin(), order.end(), step[1]);
  if (it != order.end() && it != order.begin()) {
    size_t prev = *(it - 1);
    const NodeList* l = child(node, prev);
    MathPos out{q, l ? units(*l) : 0};
    out.path.push_back({step[0], prev});
    return out;
  }
  // Reached when the child is not in the navigation order: the caret goes in front of the
  // structure.
  return MathPos{q, s};
}

// Mirror of delete_back, except that a filled structure is never unwrapped: at the end of a child
// the caret goes to the start of the next one, and from the last it leaves the structure.
MathPos delete_forward(NodeList& nodes, const MathPos& pos) {
  MathPos p = clamp(nodes, pos);
  NodeList* list = resolve_mut(nodes, p.path);
  if (!list) return p;
  size_t total = units(*list);
  if (p.off < total) {
    auto hit = covering(*list, p.off);
    if (!hit) return p;
    MNode& node = (*list)[hit->index];
    if (MRun* r = node.as<MRun>()) {
      erase_char(*r, hit->chr);
      tidy(nodes);
      // The offset stays, since the following content has moved up to the caret.
      return clamp(nodes, p);
    }
    if (all_empty(node)) {
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(hit->index));
      tidy(nodes);
      return clamp(nodes, p);
    }
    auto order = nav_children(node);
    MathPos out{p.path, 0};
    out.path.push_back({hit->index, order.front()});
    return out;
  }
  if (p.path.empty()) return p;
  MathStep step = p.path.back();
  std::vector<MathStep> q = parent_path(p.path);
  NodeList* parent = resolve_mut(nodes, q);
  if (!parent || step[0] >= parent->size()) return p;
  size_t s = node_start(*parent, step[0]);
  MNode& node = (*parent)[step[0]];
  if (all_empty(node)) {
    parent->erase(parent->begin() + static_cast<std::ptrdiff_t>(step[0]));
    tidy(nodes);
    return clamp(nodes, MathPos{q, s});
  }
  auto order = nav_children(node);
  auto it = std::find(order.begin(), order.end(), step[1]);
  if (it != order.end() && it + 1 != order.end()) {
    MathPos out{q, 0};
    out.path.push_back({step[0], *(it + 1)});
    return out;
  }
  // Just after the structure, which counts as one unit in its parent.
  return MathPos{q, s + 1};
}

}  // namespace brivel::doc::math_edit
