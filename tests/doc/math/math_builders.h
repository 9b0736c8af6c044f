/*
 * Builds equation trees in one expression, so that a test can state its input or wanted tree in a
 * form close to the formula. Single runs come from r and up, L turns runs or nodes into a list,
 * and the remaining helpers take such lists as the arguments of a structure. Arguments are passed
 * by value and moved into the node, so the caller's lists are not shared with it.
 */
#pragma once
// Short builders of equation trees for the tests.

#include "doc/math/math.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace brivel::doc::mtest {

inline MNode r(std::string text) { return MRun::make(std::move(text)); }
inline MNode up(std::string text) { return MRun::plain(std::move(text)); }

inline NodeList L(std::initializer_list<MNode> nodes) { return NodeList(nodes); }
// The result holds one run even for an empty string; an empty list is written {}.
inline NodeList L(std::string text) { return L({r(std::move(text))}); }

inline MNode frac(NodeList num, NodeList den, FracKind kind = FracKind::Bar) {
  return mnode::Frac{kind, std::move(num), std::move(den)};
}
inline MNode sup(NodeList base, NodeList s) { return mnode::Script{ScriptKind::Sup, std::move(base), {}, std::move(s)}; }
inline MNode sub(NodeList base, NodeList s) { return mnode::Script{ScriptKind::Sub, std::move(base), std::move(s), {}}; }
inline MNode subsup(NodeList base, NodeList b, NodeList t) {
  return mnode::Script{ScriptKind::SubSup, std::move(base), std::move(b), std::move(t)};
}
inline MNode pre(NodeList base, NodeList b, NodeList t) {
  return mnode::Script{ScriptKind::Pre, std::move(base), std::move(b), std::move(t)};
}
inline MNode rad(NodeList deg, NodeList e, bool hide = false) { return mnode::Rad{std::move(deg), hide, std::move(e)}; }
/// A radical as the linear reader makes it: a hidden degree when empty.
inline MNode root(NodeList deg, NodeList e) {
  // Must be read before deg is moved from in the call below.
  bool hide = deg.empty();
  return rad(std::move(deg), std::move(e), hide);
}
inline MNode nary(char32_t chr, NodeList lo, NodeList hi, NodeList e) {
  mnode::Nary n;
  n.chr = chr;
  // An empty limit counts as hidden. Both flags are set before the lists are moved away.
  n.sub_hide = lo.empty();
  n.sup_hide = hi.empty();
  n.sub = std::move(lo);
  n.sup = std::move(hi);
  n.e = std::move(e);
  return n;
}
/// A delimiter as the linear reader makes it (grow set, "|" between two or more).
inline MNode delim(std::optional<char32_t> beg, std::optional<char32_t> end, std::vector<NodeList> elems) {
  mnode::Delim d;
  d.beg = beg;
  d.end = end;
  // Also has to come before the move of elems; a single element leaves sep unset.
  if (elems.size() >= 2) d.sep = U'|';
  d.elems = std::move(elems);
  return d;
}
inline MNode func(NodeList name, NodeList e) { return mnode::Func{std::move(name), std::move(e)}; }
inline MNode lim(bool upper, NodeList e, NodeList l) { return mnode::Lim{upper, std::move(e), std::move(l)}; }
inline MNode acc(char32_t chr, NodeList e) { return mnode::Acc{chr, std::move(e)}; }
inline MNode bar(bool top, NodeList e) { return mnode::Bar{top, std::move(e)}; }
inline MNode matrix(std::vector<std::vector<NodeList>> rows) { return mnode::Matrix{std::move(rows), {}}; }
inline MNode eqarr(std::vector<NodeList> rows) { return mnode::EqArr{std::move(rows)}; }

/// `levels` fractions, each the numerator of the next, around one run.
inline NodeList nested_fracs(size_t levels) {
  NodeList list = L("x");
  for (size_t k = 0; k < levels; ++k) {
    NodeList outer;
    // push_back moves the new node in, whereas an initializer list would copy it at each level.
    outer.push_back(frac(std::move(list), L("y")));
    list = std::move(outer);
  }
  return list;
}

}  // namespace brivel::doc::mtest
