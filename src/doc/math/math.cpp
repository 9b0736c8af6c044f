/*
 * Builds, copies, compares, measures and tidies trees of equation nodes. lists_of names the node
 * lists of each structure; each_list and each_list_pair pick the variant and hand those lists to a
 * callback. Copying, comparing and destroying combine a shallow step on one node with a work list
 * of child lists still to visit, which keeps the call stack flat. depth_of and merge do recurse,
 * and both stop at a level limit. The pairwise walks need two nodes of the same variant and shape,
 * which shallow_copy and shallow_equal establish beforehand.
 */
#include "doc/math/math.h"

#include <algorithm>

namespace brivel::doc {

MRun MRun::make(std::string text) {
  MRun r;
  r.text = std::move(text);
  return r;
}

MRun MRun::plain(std::string text) {
  MRun r = make(std::move(text));
  // Unset and Plain are different values of sty, so a run made here does not join one from make in
  // merge_runs.
  r.sty = MSty::Plain;
  return r;
}

namespace {

template <typename T>
using Bare = std::remove_cvref_t<T>;

// Calls f(x-list, y-list) for each node list of two structures of the same
// type, in field order. x and y may be the same object.
template <typename X, typename Y, typename F>
void lists_of(X& x, Y& y, F&& f) {
  using T = Bare<X>;
  // A structure with several lists needs a branch of its own: the last branch hands over e alone,
  // and copying, comparing and destroying would pass over the other lists.
  if constexpr (std::is_same_v<T, mnode::Frac>) {
    f(x.num, y.num);
    f(x.den, y.den);
  } else if constexpr (std::is_same_v<T, mnode::Script>) {
    f(x.base, y.base);
    f(x.sub, y.sub);
    f(x.sup, y.sup);
  } else if constexpr (std::is_same_v<T, mnode::Rad>) {
    f(x.deg, y.deg);
    f(x.e, y.e);
  } else if constexpr (std::is_same_v<T, mnode::Nary>) {
    f(x.sub, y.sub);
    f(x.sup, y.sup);
    f(x.e, y.e);
  } else if constexpr (std::is_same_v<T, mnode::Delim>) {
    // Only the size of x is read, here and for rows and cells below, so y must have the same
    // shape.
    for (size_t k = 0; k < x.elems.size(); ++k) f(x.elems[k], y.elems[k]);
  } else if constexpr (std::is_same_v<T, mnode::Func>) {
    f(x.name, y.name);
    f(x.e, y.e);
  } else if constexpr (std::is_same_v<T, mnode::Lim>) {
    f(x.e, y.e);
    f(x.lim, y.lim);
  } else if constexpr (std::is_same_v<T, mnode::EqArr>) {
    for (size_t k = 0; k < x.rows.size(); ++k) f(x.rows[k], y.rows[k]);
  } else if constexpr (std::is_same_v<T, mnode::Matrix>) {
    for (size_t r = 0; r < x.rows.size(); ++r) {
      for (size_t c = 0; c < x.rows[r].size(); ++c) f(x.rows[r][c], y.rows[r][c]);
    }
  } else if constexpr (!std::is_same_v<T, MRun>) {
    // Acc, Bar, BorderBox, Boxed, GroupChr, Phant: one argument.
    f(x.e, y.e);
  }
}

// Node lists of one node.
template <typename N, typename F>
void each_list(N& node, F&& f) {
  // The node is paired with itself and the second list ignored, so one table of lists serves both
  // kinds of walk. N may be const, and f then receives const lists.
  std::visit([&](auto& v) { lists_of(v, v, [&](auto& l, auto&) { f(l); }); }, node.value);
}

// Node lists of two nodes of the same variant, side by side.
template <typename A, typename B, typename F>
void each_list_pair(A& a, B& b, F&& f) {
  std::visit(
      [&](auto& x) {
        // std::get throws std::bad_variant_access if b holds another alternative, so callers make
        // sure of equal variants first.
        auto& y = std::get<Bare<decltype(x)>>(b.value);
        lists_of(x, y, f);
      },
      a.value);
}

// The node without its arguments: every field copied, every node list
// empty, lists of lists and matrix rows of the same shape.
MNode::Kind shallow_copy(const MNode::Kind& kind) {
  return std::visit(
      [](const auto& v) -> MNode::Kind {
        using T = Bare<decltype(v)>;
        if constexpr (std::is_same_v<T, MRun>) {
          return v;
        } else if constexpr (std::is_same_v<T, mnode::Frac>) {
          return mnode::Frac{v.kind, {}, {}};
        } else if constexpr (std::is_same_v<T, mnode::Script>) {
          return mnode::Script{v.kind, {}, {}, {}};
        } else if constexpr (std::is_same_v<T, mnode::Rad>) {
          // These aggregates are filled by position: the first braces are deg, the last are e.
          // Reordering the fields of a struct means reordering them here.
          return mnode::Rad{{}, v.deg_hide, {}};
        } else if constexpr (std::is_same_v<T, mnode::Nary>) {
          return mnode::Nary{v.chr, v.lim_loc, v.grow, v.sub_hide, v.sup_hide, {}, {}, {}};
        } else if constexpr (std::is_same_v<T, mnode::Delim>) {
          // As many empty lists as the source has elements, so that each_list_pair can index both
          // sides alike.
          return mnode::Delim{v.beg, v.end, v.sep, v.grow, v.shp_match, std::vector<NodeList>(v.elems.size())};
        } else if constexpr (std::is_same_v<T, mnode::Func>) {
          return mnode::Func{};
        } else if constexpr (std::is_same_v<T, mnode::Lim>) {
          return mnode::Lim{v.upper, {}, {}};
        } else if constexpr (std::is_same_v<T, mnode::Acc>) {
          return mnode::Acc{v.chr, {}};
        } else if constexpr (std::is_same_v<T, mnode::Bar>) {
          return mnode::Bar{v.top, {}};
        } else if constexpr (std::is_same_v<T, mnode::BorderBox>) {
          return mnode::BorderBox{v.hide, v.strike, {}};
        } else if constexpr (std::is_same_v<T, mnode::Boxed>) {
          return mnode::Boxed{};
        } else if constexpr (std::is_same_v<T, mnode::GroupChr>) {
          return mnode::GroupChr{v.chr, v.top, {}};
        } else if constexpr (std::is_same_v<T, mnode::EqArr>) {
          return mnode::EqArr{std::vector<NodeList>(v.rows.size())};
        } else if constexpr (std::is_same_v<T, mnode::Matrix>) {
          mnode::Matrix m;
          m.rows.reserve(v.rows.size());
          // Builds a row of that many empty cells. Rows may differ in length: source rows of 2 and
          // 3 cells give rows of 2 and 3 empty ones.
          for (const auto& row : v.rows) m.rows.emplace_back(row.size());
          m.col_jc = v.col_jc;
          return m;
        } else {
          // Stops the build when a new variant has no branch above.
          static_assert(std::is_same_v<T, mnode::Phant>);
          return mnode::Phant{v.show, v.zero_wid, v.zero_asc, v.zero_desc, {}};
        }
      },
      kind);
}

// Same variant and equal fields, the arguments aside (their shapes included).
bool shallow_equal(const MNode& a, const MNode& b) {
  // Must come first, because the std::get below throws on different alternatives.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = Bare<decltype(x)>;
        const T& y = std::get<T>(b.value);
        if constexpr (std::is_same_v<T, MRun>) {
          return x == y;
        } else if constexpr (std::is_same_v<T, mnode::Frac> || std::is_same_v<T, mnode::Script>) {
          return x.kind == y.kind;
        } else if constexpr (std::is_same_v<T, mnode::Rad>) {
          return x.deg_hide == y.deg_hide;
        } else if constexpr (std::is_same_v<T, mnode::Nary>) {
          return x.chr == y.chr && x.lim_loc == y.lim_loc && x.grow == y.grow && x.sub_hide == y.sub_hide &&
                 x.sup_hide == y.sup_hide;
        } else if constexpr (std::is_same_v<T, mnode::Delim>) {
          // The element count is part of the shape: operator== pairs the elements by index once
          // this has returned true.
          return x.beg == y.beg && x.end == y.end && x.sep == y.sep && x.grow == y.grow &&
                 x.shp_match == y.shp_match && x.elems.size() == y.elems.size();
        } else if constexpr (std::is_same_v<T, mnode::Func> || std::is_same_v<T, mnode::Boxed>) {
          return true;
        } else if constexpr (std::is_same_v<T, mnode::Lim>) {
          return x.upper == y.upper;
        } else if constexpr (std::is_same_v<T, mnode::Acc>) {
          return x.chr == y.chr;
        } else if constexpr (std::is_same_v<T, mnode::Bar>) {
          return x.top == y.top;
        } else if constexpr (std::is_same_v<T, mnode::BorderBox>) {
          return x.hide == y.hide && x.strike == y.strike;
        } else if constexpr (std::is_same_v<T, mnode::GroupChr>) {
          return x.chr == y.chr && x.top == y.top;
        } else if constexpr (std::is_same_v<T, mnode::EqArr>) {
          return x.rows.size() == y.rows.size();
        } else if constexpr (std::is_same_v<T, mnode::Matrix>) {
          if (x.rows.size() != y.rows.size() || x.col_jc != y.col_jc) return false;
          for (size_t r = 0; r < x.rows.size(); ++r) {
            // Equal row counts still allow rows of 2 and 3 cells, so each length is compared
            // before operator== pairs the cells.
            if (x.rows[r].size() != y.rows[r].size()) return false;
          }
          return true;
        } else {
          return x.show == y.show && x.zero_wid == y.zero_wid && x.zero_asc == y.zero_asc &&
                 x.zero_desc == y.zero_desc;
        }
      },
      a.value);
}

// Whether destroying the node the ordinary way would go more than two
// levels deep.
bool has_nested_structures(MNode& node) {
  bool nested = false;
  each_list(node, [&](NodeList& list) {
    // Looks one level down only. A fraction of plain runs gives false; one with a radical in its
    // numerator gives true.
    for (const MNode& n : list) nested = nested || !n.is<MRun>();
  });
  return nested;
}

}  // namespace

MNode::MNode() = default;

// The arguments are copied level by level from a work list instead of by
// recursion, so that no depth of tree can exhaust the stack.
MNode::MNode(const MNode& other) : value(shallow_copy(other.value)) {
  std::vector<std::pair<NodeList*, const NodeList*>> work;
  auto push = [&](NodeList& d, const NodeList& s) {
    // An empty source needs no entry, as shallow_copy has already left its target empty.
    if (!s.empty()) work.emplace_back(&d, &s);
  };
  each_list_pair(*this, other, push);
  while (!work.empty()) {
    // The pair is copied out before pop_back, because push adds entries to work and may move its
    // storage.
    auto [dst, src] = work.back();
    work.pop_back();
    // Reserved, so the nodes already added (and the lists queued inside
    // them) stay where they are.
    dst->reserve(src->size());
    for (const MNode& s : *src) {
      // The new node starts with empty lists of the right shape; queueing them with their sources
      // is what fills them on a later turn.
      MNode& d = dst->emplace_back(shallow_copy(s.value));
      each_list_pair(d, s, push);
    }
  }
}

// noexcept matters to std::vector: a growing NodeList then moves its nodes instead of deep-copying
// them.
MNode::MNode(MNode&& other) noexcept : value(std::move(other.value)) {}

MNode& MNode::operator=(const MNode& other) {
  if (this != &other) {
    // The copy is complete before value changes, so a failed allocation leaves this node as it
    // was.
    MNode copy(other);
    value = std::move(copy.value);
  }
  return *this;
}

MNode& MNode::operator=(MNode&& other) noexcept {
  // Taken out first: `other` may lie inside what is replaced.
  Kind taken(std::move(other.value));
  value = std::move(taken);
  return *this;
}

// Arguments are taken apart level by level, so that every node is
// destroyed with empty arguments.
MNode::~MNode() {
  // Nodes emptied by the loop below also return here from their own destructors, since their lists
  // hold nothing any more. That is what keeps destruction from nesting.
  if (is<MRun>() || !has_nested_structures(*this)) return;
  std::vector<NodeList> pending;
  auto take = [&](NodeList& list) {
    if (!list.empty()) pending.push_back(std::move(list));
  };
  each_list(*this, take);
  while (!pending.empty()) {
    // Moved out of pending first, since take appends to pending while these nodes are visited. The
    // nodes die at the end of each turn, their arguments already taken.
    NodeList list = std::move(pending.back());
    pending.pop_back();
    for (MNode& n : list) each_list(n, take);
  }
}

bool operator==(const MNode& a, const MNode& b) {
  if (!shallow_equal(a, b)) return false;
  std::vector<std::pair<const NodeList*, const NodeList*>> work;
  auto push = [&](const NodeList& x, const NodeList& y) { work.emplace_back(&x, &y); };
  each_list_pair(a, b, push);
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    // The loop indexes y by the size of x, so the sizes must agree first.
    if (x->size() != y->size()) return false;
    for (size_t k = 0; k < x->size(); ++k) {
      // Has to precede each_list_pair, which relies on equal variants and shapes.
      if (!shallow_equal((*x)[k], (*y)[k])) return false;
      each_list_pair((*x)[k], (*y)[k], push);
    }
  }
  return true;
}

Math::Math() = default;
Math::Math(const Math&) = default;
Math::Math(Math&&) noexcept = default;
Math& Math::operator=(const Math&) = default;
Math& Math::operator=(Math&&) noexcept = default;
Math::~Math() = default;
bool operator==(const Math& a, const Math& b) {
  // The source markup counts too: equal trees with different omml make unequal equations.
  return a.linear == b.linear && a.nodes == b.nodes && a.omml == b.omml && a.jc == b.jc;
}

namespace math {

void for_each_list(MNode& node, const std::function<void(NodeList&)>& f) { each_list(node, f); }

void for_each_list(const MNode& node, const std::function<void(const NodeList&)>& f) { each_list(node, f); }

size_t depth_of(const MNode& node, size_t cap) {
  size_t best = 1;
  if (cap == 0) return best;
  each_list(node, [&](const NodeList& l) {
    // Each level passes on one less. With cap 2, a chain of five nested fractions gives 1 + (1 +
    // 1) = 3, that is cap + 1, which says only that the limit is exceeded.
    if (best <= cap) best = std::max(best, 1 + depth_of(l, cap - 1));
  });
  return best;
}

size_t depth_of(const NodeList& list, size_t cap) {
  size_t best = 0;
  for (const MNode& n : list) {
    best = std::max(best, depth_of(n, cap));
    if (best > cap) break;
  }
  return best;
}

namespace {

NodeList merge(NodeList list, size_t depth) {
  NodeList out;
  out.reserve(list.size());
  for (MNode& n : list) {
    if (const MRun* run = n.as<MRun>()) {
      // Compared with the end of out, not with the previous input node, so a series of alike runs
      // collapses into one: "a", "b", "c" become "ab", then "abc". A structure in between keeps
      // runs apart.
      MRun* last = out.empty() ? nullptr : out.back().as<MRun>();
      if (last && runs_join(*last, *run)) {
        last->text += run->text;
        continue;
      }
    } else if (depth < MAX_NESTING && (n.is<mnode::Frac>() || n.is<mnode::Script>() || n.is<mnode::Rad>() ||
                                       n.is<mnode::Nary>() || n.is<mnode::Delim>() || n.is<mnode::Func>())) {
      // The list is moved into the by-value parameter and then replaced by the result. Lists at
      // depth MAX_NESTING still get their runs joined, but the structures in them are not entered.
      each_list(n, [&](NodeList& l) { l = merge(std::move(l), depth + 1); });
    }
    out.push_back(std::move(n));
  }
  return out;
}

}  // namespace

NodeList merge_runs(NodeList list) { return merge(std::move(list), 0); }

bool runs_join(const MRun& a, const MRun& b) {
  // brk is tested on b alone: a join keeps the fields of a, so a break on a survives while one on
  // b would be lost. A NaN size compares unequal and prevents the join.
  return !b.brk && a.sty == b.sty && a.scr == b.scr && a.nor == b.nor && a.lit == b.lit && a.size == b.size &&
         a.color == b.color && a.font == b.font;
}

bool has_number_mark(const NodeList& list) {
  return std::any_of(list.begin(), list.end(), [](const MNode& n) {
    // A structure gives a null pointer here, so a '#' inside a fraction does not count.
    const MRun* r = n.as<MRun>();
    return r && !r->lit && r->text.find('#') != std::string::npos;
  });
}

}  // namespace math
}  // namespace brivel::doc
