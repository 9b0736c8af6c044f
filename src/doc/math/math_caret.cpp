// The equation caret: units, arguments, clamping and movement.
#include "doc/math/math_edit.h"

#include "json/codec.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::doc::math_edit {

// Maps a caret, given as a path of argument steps plus a unit offset, onto a tree of formula nodes
// and works out where it can go next. child_of, nav_children and vertical_target know the node
// kinds: which list an argument index means, in what order arguments are visited, and which one
// lies above or below. The searches and moves build on these and measure lists with units and
// node_start. The moves and home_end run clamp first, so their later steps start from a path that
// resolves. Nothing here changes the nodes or keeps state between calls; child_mut and resolve_mut
// only hand out writable lists.
size_t node_units(const MNode& node) {
  if (const MRun* r = node.as<MRun>()) return unicode::count_chars(r->text);
  return 1;
}

size_t units(const NodeList& list) {
  size_t n = 0;
  for (const MNode& node : list) n += node_units(node);
  return n;
}

size_t node_start(const NodeList& list, size_t i) {
  size_t n = 0;
  // An index past the end is cut to the length and gives the units of the whole list. For a run
  // "ab", a fraction and a run "c", index 2 gives 2 + 1 = 3.
  for (size_t k = 0; k < std::min(i, list.size()); ++k) n += node_units(list[k]);
  return n;
}

size_t byte_at(std::string_view text, size_t n) { return unicode::char_offset(text, n); }

namespace {

// The cell of a matrix with the flat index, or nothing.
template <typename M>
auto matrix_cell(M& m, size_t arg) -> decltype(&m.rows[0][0]) {
  // Rows may differ in length, so the index is reduced row by row. With rows of 2 and 3 cells,
  // index 3 leaves 3 - 2 = 1 and lands on the second cell of the second row.
  for (auto& row : m.rows) {
    if (arg < row.size()) return &row[arg];
    arg -= row.size();
  }
  return nullptr;
}

// Serves both child and child_mut: the constness of N carries over to the returned pointer, so the
// argument numbering is written down once.
template <typename N>
auto child_of(N& node, size_t arg) -> decltype(&std::get<mnode::Frac>(node.value).num) {
  using List = std::remove_pointer_t<decltype(&std::get<mnode::Frac>(node.value).num)>;
  // A visitor must return one type for all alternatives, hence the explicit List*; the nullptr
  // branches would otherwise deduce a type of their own.
  return std::visit(
      [&](auto& v) -> List* {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, MRun>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Frac>) {
          return arg == 0 ? &v.num : arg == 1 ? &v.den : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Script>) {
          return arg == 0 ? &v.base : arg == 1 ? &v.sub : arg == 2 ? &v.sup : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Rad>) {
          return arg == 0 ? &v.deg : arg == 1 ? &v.e : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Nary>) {
          return arg == 0 ? &v.sub : arg == 1 ? &v.sup : arg == 2 ? &v.e : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Delim>) {
          return arg < v.elems.size() ? &v.elems[arg] : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Func>) {
          return arg == 0 ? &v.name : arg == 1 ? &v.e : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Lim>) {
          return arg == 0 ? &v.e : arg == 1 ? &v.lim : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::EqArr>) {
          return arg < v.rows.size() ? &v.rows[arg] : nullptr;
        } else if constexpr (std::is_same_v<T, mnode::Matrix>) {
          return matrix_cell(v, arg);
        } else {
          // Kinds not named above must have a list member e, or this fails to compile. A new kind
          // with further lists needs its own branch, since only e is reachable here.
          return arg == 0 ? &v.e : nullptr;
        }
      },
      node.value);
}

// Must count cells the way matrix_cell walks them, because nav_children offers each index below
// this total as an argument.
size_t matrix_cells(const mnode::Matrix& m) {
  size_t n = 0;
  for (const auto& row : m.rows) n += row.size();
  return n;
}

std::vector<size_t> counting(size_t n) {
  std::vector<size_t> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = k;
  return v;
}

}  // namespace

const NodeList* child(const MNode& node, size_t arg) { return child_of(node, arg); }
NodeList* child_mut(MNode& node, size_t arg) { return child_of(node, arg); }

// move_right enters a structure at the front of this order and move_left at the back. Each index
// returned must be one that child resolves.
std::vector<size_t> nav_children(const MNode& node) {
  return std::visit(
      [](const auto& v) -> std::vector<size_t> {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, MRun>) {
          return {};
        } else if constexpr (std::is_same_v<T, mnode::Frac> || std::is_same_v<T, mnode::Func> ||
                             std::is_same_v<T, mnode::Lim>) {
          return {0, 1};
        } else if constexpr (std::is_same_v<T, mnode::Script>) {
          switch (v.kind) {
            case ScriptKind::Sup: return {0, 2};
            case ScriptKind::Sub: return {0, 1};
            case ScriptKind::SubSup: return {0, 1, 2};
            // The scripts stand before the base here, so the order differs from the numbering:
            // sub, sup, then base.
            case ScriptKind::Pre: return {1, 2, 0};
          }
          return {};
        } else if constexpr (std::is_same_v<T, mnode::Rad>) {
          // Hiding the degree doesn't renumber anything: the radicand remains argument 1.
          if (v.deg_hide) return {1};
          return {0, 1};
        } else if constexpr (std::is_same_v<T, mnode::Nary>) {
          std::vector<size_t> order;
          if (!v.sub_hide) order.push_back(0);
          if (!v.sup_hide) order.push_back(1);
          order.push_back(2);
          return order;
        } else if constexpr (std::is_same_v<T, mnode::Delim>) {
          return counting(v.elems.size());
        } else if constexpr (std::is_same_v<T, mnode::EqArr>) {
          return counting(v.rows.size());
        } else if constexpr (std::is_same_v<T, mnode::Matrix>) {
          return counting(matrix_cells(v));
        } else {
          return {0};
        }
      },
      node.value);
}

// Content in a hidden argument doesn't count: a radical with a hidden, filled degree and an empty
// radicand is reported as empty.
bool all_empty(const MNode& node) {
  for (size_t a : nav_children(node)) {
    const NodeList* l = child(node, a);
    if (l && !l->empty()) return false;
  }
  return true;
}

// Searches depth first, so an empty argument nested in an earlier argument wins over an empty one
// that comes later at this level.
std::optional<std::vector<MathStep>> first_empty(const MNode& node, size_t depth) {
  if (depth > MAX_PATH) return std::nullopt;
  for (size_t a : nav_children(node)) {
    const NodeList* l = child(node, a);
    if (!l) return std::nullopt;
    if (l->empty()) return std::vector<MathStep>{{0, a}};
    for (size_t k = 0; k < l->size(); ++k) {
      if (auto p = first_empty((*l)[k], depth + 1)) {
        // The nested result starts with the placeholder node index 0, which is replaced by k while
        // its argument index is kept. If a numerator holds a run and then a radical with an empty
        // radicand, the nested {0,1} becomes {0,0}, {1,1}.
        std::vector<MathStep> out{{0, a}, {k, (*p)[0][1]}};
        out.insert(out.end(), p->begin() + 1, p->end());
        return out;
      }
    }
  }
  return std::nullopt;
}

// Here `current` must be the path that leads to `list`. It serves as a stack: each step is pushed
// for the recursion and popped afterwards, so the caller gets it back unchanged.
void arg_paths(const NodeList& list, std::vector<MathStep>& current, std::vector<std::vector<MathStep>>& out,
               size_t depth) {
  // The size is tested before appending, so the list can reach MAX_ARG_PATHS + 1 entries, the
  // extra one being the starting path.
  if (depth > MAX_PATH || out.size() > MAX_ARG_PATHS) return;
  out.push_back(current);
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t a : nav_children(list[i])) {
      const NodeList* l = child(list[i], a);
      if (!l) continue;
      current.push_back({i, a});
      arg_paths(*l, current, out, depth + 1);
      current.pop_back();
    }
  }
}

// An empty path yields the top-level list itself.
const NodeList* resolve(const NodeList& nodes, const std::vector<MathStep>& path) {
  const NodeList* list = &nodes;
  for (const MathStep& s : path) {
    if (s[0] >= list->size()) return nullptr;
    list = child((*list)[s[0]], s[1]);
    if (!list) return nullptr;
  }
  return list;
}

NodeList* resolve_mut(NodeList& nodes, const std::vector<MathStep>& path) {
  NodeList* list = &nodes;
  for (const MathStep& s : path) {
    if (s[0] >= list->size()) return nullptr;
    list = child_mut((*list)[s[0]], s[1]);
    if (!list) return nullptr;
  }
  return list;
}

// Keeps the longest leading part of the path that resolves, up to MAX_PATH steps. Hidden arguments
// are accepted, because child is asked and not nav_children.
MathPos clamp(const NodeList& nodes, const MathPos& pos) {
  MathPos out;
  const NodeList* list = &nodes;
  for (const MathStep& s : pos.path) {
    if (out.path.size() >= MAX_PATH) break;
    // The node is gone, so the caret goes to the end of the last list reached.
    if (s[0] >= list->size()) {
      out.off = units(*list);
      return out;
    }
    const NodeList* next = child((*list)[s[0]], s[1]);
    // The node exists but has no such argument, so the caret goes just before that node.
    if (!next) {
      out.off = node_start(*list, s[0]);
      return out;
    }
    out.path.push_back(s);
    list = next;
  }
  out.off = std::min(pos.off, units(*list));
  return out;
}

namespace {

// Where a unit offset falls in a list: the node holding unit `unit` and
// whether that unit is a character of a run other than its first, or the
// first node starting there.
struct UnitHit {
  bool inside_run = false;
  std::optional<size_t> node;  // the first node whose start equals the unit
};

UnitHit hit_unit(const NodeList& list, size_t unit) {
  UnitHit hit;
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    size_t n = node_units(list[i]);
    if (start == unit) {
      hit.node = i;
      return hit;
    }
    // For a run "abc" starting at 0, unit 0 has matched above as the node's start, 1 and 2 are
    // inside the run, and 3 belongs to whatever follows.
    if (list[i].is<MRun>() && start < unit && unit < start + n) {
      hit.inside_run = true;
      return hit;
    }
    start += n;
  }
  return hit;
}

// Gives the position in the visiting order, not the argument index: argument 0 in {1, 2, 0} is at
// 2. A caret in a hidden argument gets nothing.
std::optional<size_t> index_in(const std::vector<size_t>& order, size_t a) {
  auto it = std::find(order.begin(), order.end(), a);
  if (it == order.end()) return std::nullopt;
  return static_cast<size_t>(it - order.begin());
}

MathPos with_step(std::vector<MathStep> path, MathStep step, size_t off) {
  path.push_back(step);
  return MathPos{std::move(path), off};
}

}  // namespace

// With a one-character run before a fraction, the caret goes from offset 1 into the numerator,
// from its end into the denominator, and from there to offset 2 of the outer list.
std::optional<MathPos> move_right(const NodeList& nodes, const MathPos& pos_in) {
  MathPos p = clamp(nodes, pos_in);
  const NodeList* list = resolve(nodes, p.path);
  if (!list) return std::nullopt;
  size_t total = units(*list);
  if (p.off < total) {
    UnitHit hit = hit_unit(*list, p.off);
    if (hit.inside_run) return MathPos{p.path, p.off + 1};
    if (hit.node) {
      const MNode& n = (*list)[*hit.node];
      auto order = nav_children(n);
      if (!order.empty()) return with_step(p.path, {*hit.node, order.front()}, 0);
    }
    // Reached at the first character of a run and at a structure with no argument to visit, such
    // as a matrix without cells; both are passed as one unit.
    return MathPos{p.path, p.off + 1};
  }
  if (p.path.empty()) return std::nullopt;
  MathStep last = p.path.back();
  std::vector<MathStep> outer(p.path.begin(), p.path.end() - 1);
  const NodeList* parent = resolve(nodes, outer);
  if (!parent || last[0] >= parent->size()) return std::nullopt;
  const MNode& s = (*parent)[last[0]];
  auto order = nav_children(s);
  auto at = index_in(order, last[1]);
  if (at && *at + 1 < order.size()) return with_step(outer, {last[0], order[*at + 1]}, 0);
  // A structure is one unit wide in its parent, so just after it is its start plus one. A caret in
  // a hidden argument also leaves this way.
  return MathPos{outer, node_start(*parent, last[0]) + 1};
}

std::optional<MathPos> move_left(const NodeList& nodes, const MathPos& pos_in) {
  MathPos p = clamp(nodes, pos_in);
  const NodeList* list = resolve(nodes, p.path);
  if (!list) return std::nullopt;
  if (p.off > 0) {
    // The unit to cross is the one before the caret, so it is looked up at off - 1; a structure
    // found there is entered at the end of its last visited argument.
    UnitHit hit = hit_unit(*list, p.off - 1);
    if (hit.inside_run) return MathPos{p.path, p.off - 1};
    if (hit.node) {
      const MNode& n = (*list)[*hit.node];
      auto order = nav_children(n);
      if (!order.empty()) {
        const NodeList* arg = child(n, order.back());
        return with_step(p.path, {*hit.node, order.back()}, arg ? units(*arg) : 0);
      }
    }
    return MathPos{p.path, p.off - 1};
  }
  if (p.path.empty()) return std::nullopt;
  MathStep last = p.path.back();
  std::vector<MathStep> outer(p.path.begin(), p.path.end() - 1);
  const NodeList* parent = resolve(nodes, outer);
  if (!parent || last[0] >= parent->size()) return std::nullopt;
  const MNode& s = (*parent)[last[0]];
  auto order = nav_children(s);
  auto at = index_in(order, last[1]);
  if (at && *at > 0) {
    const NodeList* prev = child(s, order[*at - 1]);
    return with_step(outer, {last[0], order[*at - 1]}, prev ? units(*prev) : 0);
  }
  // Leaving to the left stops just before the structure, so nothing is added to its start.
  return MathPos{outer, node_start(*parent, last[0])};
}

namespace {

// The argument a vertical move from argument `n` of the structure reaches.
std::optional<size_t> vertical_target(const MNode& s, size_t n, bool up) {
  if (const auto* f = s.as<mnode::Frac>()) {
    (void)f;
    if (up && n == 1) return 0;
    if (!up && n == 0) return 1;
    return std::nullopt;
  }
  if (const auto* sc = s.as<mnode::Script>()) {
    // Written as exclusions so that SubSup and Pre count as having both scripts.
    bool has_sup = sc->kind != ScriptKind::Sub;
    bool has_sub = sc->kind != ScriptKind::Sup;
    if (up && has_sup && (n == 0 || n == 1)) return 2;
    if (!up && has_sub && (n == 0 || n == 2)) return 1;
    return std::nullopt;
  }
  if (const auto* na = s.as<mnode::Nary>()) {
    // The operand, argument 2, has no vertical target, so from there the search goes on in the
    // enclosing structures.
    if (up && n == 0 && !na->sup_hide) return 1;
    if (!up && n == 1 && !na->sub_hide) return 0;
    return std::nullopt;
  }
  if (const auto* l = s.as<mnode::Lim>()) {
    // The limit lies below the base unless the limit is upper.
    size_t above = l->upper ? 1 : 0;
    size_t below = l->upper ? 0 : 1;
    if (up && n == below) return above;
    if (!up && n == above) return below;
    return std::nullopt;
  }
  if (const auto* e = s.as<mnode::EqArr>()) {
    if (n >= e->rows.size()) return std::nullopt;
    if (up && n > 0) return n - 1;
    if (!up && n + 1 < e->rows.size()) return n + 1;
    return std::nullopt;
  }
  if (const auto* m = s.as<mnode::Matrix>()) {
    // Turns the flat cell index into a row and a column, then the target cell back into a flat
    // index.
    size_t before = 0;
    for (size_t r = 0; r < m->rows.size(); ++r) {
      size_t len = m->rows[r].size();
      if (n < before + len) {
        size_t c = n - before;
        size_t target;
        if (up) {
          if (r == 0) return std::nullopt;
          target = r - 1;
        } else {
          if (r + 1 >= m->rows.size()) return std::nullopt;
          target = r + 1;
        }
        size_t tlen = m->rows[target].size();
        // An empty target row has no cell to go to, and tlen - 1 would wrap round.
        if (tlen == 0) return std::nullopt;
        size_t cells_before = 0;
        for (size_t k = 0; k < target; ++k) cells_before += m->rows[k].size();
        // A shorter target row takes its last cell. With rows of 3 and 2 cells, moving down from
        // cell 2 gives 3 + min(2, 1) = 4.
        return cells_before + std::min(c, tlen - 1);
      }
      before += len;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MathPos> move_vertical(const NodeList& nodes, const MathPos& pos_in, bool up) {
  MathPos p = clamp(nodes, pos_in);
  if (p.path.empty()) return std::nullopt;
  // The list each step starts from, so the search from the innermost out
  // need not walk the path again.
  std::vector<const NodeList*> lists{&nodes};
  for (const MathStep& s : p.path) {
    const NodeList* next = child((*lists.back())[s[0]], s[1]);
    if (!next) return std::nullopt;
    lists.push_back(next);
  }
  // Goes from the innermost structure outwards; lists[k] is the list that step k indexes, which
  // clamp has made sure is in range.
  for (size_t k = p.path.size(); k-- > 0;) {
    const MathStep& step = p.path[k];
    const MNode& s = (*lists[k])[step[0]];
    auto target = vertical_target(s, step[1], up);
    if (!target) continue;
    const NodeList* t = child(s, *target);
    if (!t) continue;
    std::vector<MathStep> path(p.path.begin(), p.path.begin() + static_cast<std::ptrdiff_t>(k));
    size_t tu = units(*t);
    // The offset is only meaningful when the innermost structure is the one moved in: offset 5
    // over a 3-unit denominator becomes 3. After a move in an outer structure it belonged to a
    // deeper list, so the caret goes to the end.
    size_t off = k + 1 == p.path.size() ? std::min(p.off, tu) : tu;
    return with_step(std::move(path), {step[0], *target}, off);
  }
  return std::nullopt;
}

// The second press goes straight to the top-level list, however deep the caret is, not to the next
// enclosing argument.
MathPos home_end(const NodeList& nodes, const MathPos& pos_in, bool end) {
  MathPos p = clamp(nodes, pos_in);
  const NodeList* list = resolve(nodes, p.path);
  size_t total = list ? units(*list) : 0;
  if (!end) {
    if (p.off != 0 || p.path.empty()) return MathPos{p.path, 0};
    return MathPos{};
  }
  if (p.off != total || p.path.empty()) return MathPos{p.path, total};
  return MathPos{{}, units(nodes)};
}

// Holes are kept as indices into the collected paths, so document order is plain number order.
// With holes 2 and 5 and the caret in 5, going forward wraps to 2.
std::optional<MathPos> next_placeholder(const NodeList& nodes, const MathPos& pos, bool backward) {
  std::vector<std::vector<MathStep>> paths;
  std::vector<MathStep> scratch;
  arg_paths(nodes, scratch, paths, 0);
  std::vector<size_t> holes;
  for (size_t k = 0; k < paths.size(); ++k) {
    // The top-level list is not a placeholder, even when the equation is empty.
    if (paths[k].empty()) continue;
    const NodeList* l = resolve(nodes, paths[k]);
    if (l && l->empty()) holes.push_back(k);
  }
  if (holes.empty()) return std::nullopt;
  // Entry 0 is the top-level path, which arg_paths appends first. A caret path that isn't among
  // those collected is searched from there too.
  size_t c = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (paths[k] == pos.path) {
      c = k;
      break;
    }
  }
  if (!backward) {
    for (size_t h : holes) {
      if (h > c) return MathPos{paths[h], 0};
    }
    return MathPos{paths[holes.front()], 0};
  }
  for (size_t k = holes.size(); k-- > 0;) {
    if (holes[k] < c) return MathPos{paths[holes[k]], 0};
  }
  return MathPos{paths[holes.back()], 0};
}

}  // namespace brivel::doc::math_edit

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

const json::FieldDesc MATH_POS_FIELDS[] = {
    json::field<&MathPos::path>("path", FIELD_DEFAULT),
    json::field<&MathPos::off>("off", FIELD_DEFAULT),
};

}  // namespace

// The element count in the text is written by hand and must follow the number of entries in
// MATH_POS_FIELDS.
const json::RecordDesc MATH_POS_DESC{"struct MathPos", "struct MathPos with 2 elements", MATH_POS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::MathPos, brivel::doc::MATH_POS_DESC)
