// Row building: a node list becomes a row of atoms with caret stops; every
// node goes to the layout of its kind, and every argument list comes back
// through `sub`/`arg` one level deeper.

#include "doc/math/math.h"
#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::layout::math {

namespace {

// Merges a set of lambdas into one callable, so that overload resolution picks the branch for the
// alternative `std::visit` holds. A node kind with no matching branch fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Deduces the base list from the braced lambdas, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Gives the unfilled caret stops of the current list one common top and bottom, whatever their own
// baseline. At em 10 with ascent 5 and descent 1, a stop at y 0 gets up 7.2 and down 2.2, and one
// at y 2 gets 5.2 and 4.2. Call it once the box has its final ascent and descent and while `path`
// still names the list; stops of inner lists have a longer path and keep their values.
void Ctx::fill_extents(Bx& box, float em) const {
  for (Slot& slot : box.slots) {
    if (slot.up > 0 || slot.down > 0 || slot.path != path) continue;
    slot.up = std::max(box.ascent, 0.72f * em) - slot.y;
    slot.down = slot.y + std::max(box.descent, 0.22f * em);
  }
}

// Each atom is paired with its alignment group, the number of "&" marks met so far, the mark's own
// atom included. `off` is the caret offset of the first node: 0 for a whole argument, `mark + 1`
// for the text of an equation number.
std::vector<RowAtom> Ctx::row(const doc::NodeList& nodes, MathStyle style, size_t depth, size_t off) {
  std::vector<RowAtom> out;
  if (depth > MAX_ROW_DEPTH || nodes.empty()) return out;
  uint32_t group = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    // `work` is a member, so the count runs on across nested rows. Past the limit the atoms built
    // so far are returned.
    if (++work > MAX_WORK) return out;
    const doc::MNode& node = nodes[i];
    if (const auto* run = std::get_if<doc::MRun>(&node.value)) {
      const size_t first = out.size();
      for (RunPart& part : run_atoms(*run, style, off, path)) {
        if (part.tag == RunPart::Tag::AlignMark) ++group;
        out.emplace_back(std::move(part.box), group);
      }
      // The break goes on the run's first atom only; a run that gave no atoms has nowhere to carry
      // it.
      if (run->brk && out.size() > first) out[first].first.brk = run->brk;
      // Counts characters, not bytes or atoms, to match the caret offsets. After the run "ab", a
      // fraction gets stops 2 and 3, and the next run starts at 3.
      off += unicode::count_chars(run->text);
      continue;
    }
    // These kinds give several atoms that join the row separately, so that spacing acts between
    // them and their neighbours. The stops before and after the structure therefore sit on the
    // first and last atom.
    if (std::holds_alternative<doc::mnode::Nary>(node.value) || std::holds_alternative<doc::mnode::Func>(node.value)) {
      indices.push_back(i);
      std::vector<Bx> boxes = op_atoms(node, style, depth + 1);
      indices.pop_back();
      if (!boxes.empty()) {
        boxes.front().slots.push_back(Slot{path, off, 0, 0, 0, 0});
        boxes.back().slots.push_back(Slot{path, off + 1, boxes.back().width, 0, 0, 0});
        for (Bx& b : boxes) out.emplace_back(std::move(b), group);
      }
      off += 1;
      continue;
    }
    // `sub` reads the top of `indices` as the node's position when it extends `path`, so the push
    // must enclose the layout call.
    indices.push_back(i);
    Bx box = depth == MAX_ROW_DEPTH ? Bx{} : this->node(node, style, depth + 1);
    indices.pop_back();
    box.slots.push_back(Slot{path, off, 0, 0, 0, 0});
    box.slots.push_back(Slot{path, off + 1, box.width, 0, 0, 0});
    off += 1;
    out.emplace_back(std::move(box), group);
  }
  return out;
}

Bx Ctx::arg(const doc::NodeList& nodes, MathStyle style, size_t depth) {
  std::vector<RowAtom> atoms = row(nodes, style, depth, 0);
  std::vector<Bx> boxes;
  boxes.reserve(atoms.size());
  for (RowAtom& a : atoms) boxes.push_back(std::move(a.first));
  const float s = level_size(style);
  Bx box = compose(std::move(boxes), style, s);
  fill_extents(box, s);
  return box;
}

// Step `k` must be the argument's number within its node, since the caret stops record it. `path`
// is extended before the layout and restored after it, because both branches copy it into their
// stops.
Bx Ctx::sub(size_t k, const doc::NodeList& nodes, MathStyle style, size_t depth) {
  path.push_back({indices.empty() ? 0 : indices.back(), k});
  Bx box = nodes.empty() ? placeholder(style) : arg(nodes, style, depth);
  path.pop_back();
  return box;
}

std::vector<Bx> Ctx::arg_lists(std::span<const doc::NodeList> lists, size_t k0, MathStyle style, size_t depth) {
  std::vector<Bx> out;
  out.reserve(lists.size());
  for (size_t j = 0; j < lists.size(); ++j) out.push_back(sub(k0 + j, lists[j], style, depth));
  return out;
}

Bx Ctx::node(const doc::MNode& node, MathStyle style, size_t depth) {
  using namespace doc::mnode;
  // `depth` already counts one step from `row` and most branches add another: a fraction in a row
  // at depth 4 gets depth 6.
  return std::visit(
      Overloaded{
          [&](const doc::MRun& run) {
            std::vector<Bx> boxes;
            for (RunPart& part : run_atoms(run, style, 0, path)) boxes.push_back(std::move(part.box));
            return compose(std::move(boxes), style, level_size(style));
          },
          [&](const Nary&) { return compose(op_atoms(node, style, depth), style, level_size(style)); },
          [&](const Func&) { return compose(op_atoms(node, style, depth), style, level_size(style)); },
          [&](const Frac& f) { return fraction(f, style, depth + 1); },
          [&](const Script& sc) {
            Bx base = sub(0, sc.base, style, depth + 1);
            std::optional<Bx> below, above;
            if (sc.kind != doc::ScriptKind::Sup) below = sub(1, sc.sub, style.subscript(), depth + 1);
            if (sc.kind != doc::ScriptKind::Sub) above = sub(2, sc.sup, style.superscript(), depth + 1);
            if (sc.kind != doc::ScriptKind::Pre) {
              // Read before the call, since the order in which arguments are evaluated is
              // unspecified and `base` is moved from there.
              const GlyphBase glyph_base = base.glyph ? GlyphBase::Yes : GlyphBase::No;
              return attach(std::move(base), std::move(below), std::move(above), style, glyph_base);
            }
            // Pre-scripts stand before the base, which gives the classes.
            Bx box = attach(Bx{}, std::move(below), std::move(above), style, GlyphBase::No);
            // `put` leaves the width alone, so it is added by hand: scripts 6 wide and a base 10
            // wide put the base at x 6 and make 16.
            const float x = box.width;
            box.left = base.left;
            box.right = base.right;
            box.width += base.width;
            box.put(std::move(base), x, 0);
            return box;
          },
          [&](const Rad& r) { return radical(r, style, depth + 1); },
          [&](const Delim& d) { return delimited(d, style, depth + 1); },
          [&](const Lim& l) {
            Bx base = sub(0, l.e, style, depth + 1);
            // Saved before `base` is moved away, so that the finished box is spaced like its base.
            const Cls left = base.left, right = base.right;
            const auto place = l.upper ? MathStyle::LimitPlace::Above : MathStyle::LimitPlace::Below;
            std::optional<Bx> limit = sub(1, l.lim, style.limit(place), depth + 1);
            Bx box = l.upper ? limits(std::move(base), std::nullopt, std::move(limit), 0, style, BigOperator::No)
                             : limits(std::move(base), std::move(limit), std::nullopt, 0, style, BigOperator::No);
            box.left = left;
            box.right = right;
            return box;
          },
          [&](const Acc& a) { return accent(a, style, depth + 1); },
          [&](const Bar& b) { return bar(b, style, depth + 1); },
          [&](const BorderBox& b) { return border_box(b, style, depth + 1); },
          [&](const GroupChr& g) { return group_char(g, style, depth + 1); },
          [&](const Boxed& b) { return sub(0, b.e, style, depth + 1); },
          [&](const EqArr& e) { return std::move(eq_rows(e.rows, style, depth + 1).box); },
          [&](const Matrix& m) { return matrix(m, style, depth + 1); },
          [&](const Phant& p) {
            // Hiding drops the drawing but keeps the caret stops, whose extents `sub` has already
            // filled, so zeroing the ascent or descent does not shorten the caret.
            Bx box = sub(0, p.e, style, depth + 1);
            if (!p.show) box.items.clear();
            if (p.zero_wid) box.width = 0;
            if (p.zero_asc) box.ascent = 0;
            if (p.zero_desc) box.descent = 0;
            box.glyph.reset();
            return box;
          },
      },
      node.value);
}

}  // namespace brivel::layout::math
