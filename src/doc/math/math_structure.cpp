// Structure actions: what the user can do to the structures around the
// caret (change a fraction's kind, add a script, insert a matrix row, …).
#include "doc/math/math_edit.h"

#include <algorithm>

namespace brivel::doc::math_edit {
namespace {

// Takes the level first although Action stores the id first. The ids pushed here are the strings
// that change() and apply_structure compare against, so an id renamed in one place must be renamed
// in the other.
void push(std::vector<Action>& out, size_t level, std::string_view id, std::string_view label) {
  out.push_back(Action{id, level, label});
}

// The Unicode integral signs: U+222B to U+2233 run from the single integral to the contour forms,
// and U+2A0C is the quadruple integral, which lies outside that range.
bool is_integral(char32_t c) { return (c >= U'\u222B' && c <= U'\u2233') || c == U'\u2A0C'; }

// An explicit location wins. Without one the character decides: an integral sets its limits at the
// side, any other operator, such as U+2211, under and over.
LimLoc effective_lim_loc(const mnode::Nary& n) {
  if (n.lim_loc) return *n.lim_loc;
  return is_integral(n.chr) ? LimLoc::SubSup : LimLoc::UndOvr;
}

// Offers only what changes something in the node's present state, and ends each structure's group
// with "remove", which apply_structure handles itself instead of passing it to change(). A run
// gets no action.
void actions_of(const MNode& node, size_t level, std::vector<Action>& out) {
  if (const auto* f = node.as<mnode::Frac>()) {
    if (f->kind != FracKind::Bar) push(out, level, "frac.bar", "Change to Stacked Fraction");
    if (f->kind != FracKind::Skewed) push(out, level, "frac.skewed", "Change to Skewed Fraction");
    if (f->kind != FracKind::Linear) push(out, level, "frac.linear", "Change to Linear Fraction");
    if (f->kind != FracKind::NoBar) push(out, level, "frac.noBar", "Remove Fraction Bar");
    push(out, level, "remove", "Remove Fraction");
  } else if (const auto* s = node.as<mnode::Script>()) {
    switch (s->kind) {
      case ScriptKind::Sup: push(out, level, "script.addSub", "Add Subscript"); break;
      case ScriptKind::Sub: push(out, level, "script.addSup", "Add Superscript"); break;
      case ScriptKind::SubSup:
        push(out, level, "script.removeSub", "Remove Subscript");
        push(out, level, "script.removeSup", "Remove Superscript");
        break;
      // Pre-scripts can be neither split nor extended, so the removal below is their sole action.
      case ScriptKind::Pre: break;
    }
    push(out, level, "remove", "Remove Scripts");
  } else if (const auto* r = node.as<mnode::Rad>()) {
    push(out, level, "rad.toggleDegree", r->deg_hide ? "Show Degree" : "Hide Degree");
    push(out, level, "remove", "Remove Radical");
  } else if (const auto* n = node.as<mnode::Nary>()) {
    // Tests the location in effect rather than the stored one, so a sum without a stored location
    // is offered the side position and not the under-over position it already has.
    if (effective_lim_loc(*n) == LimLoc::SubSup) {
      push(out, level, "nary.limitsUnder", "Change Limit Location to Under-Over");
    } else {
      push(out, level, "nary.limitsSide", "Change Limit Location to Subscript-Superscript");
    }
    push(out, level, "nary.toggleLower", n->sub_hide ? "Show Lower Limit" : "Hide Lower Limit");
    push(out, level, "nary.toggleUpper", n->sup_hide ? "Show Upper Limit" : "Hide Upper Limit");
    push(out, level, "nary.toggleGrow", n->grow ? "Don't Grow with Argument" : "Grow with Argument");
    push(out, level, "remove", "Remove Operator");
  } else if (const auto* d = node.as<mnode::Delim>()) {
    push(out, level, "delim.addSeparator", "Insert Argument After");
    // Matches the test in change_delim, which refuses to delete the last argument.
    if (d->elems.size() >= 2) push(out, level, "delim.deleteArgument", "Delete Argument");
    push(out, level, "delim.toggleGrow", d->grow ? "Don't Stretch Brackets" : "Stretch Brackets");
    push(out, level, "remove", "Remove Brackets");
  } else if (const auto* b = node.as<mnode::Bar>()) {
    push(out, level, "bar.flip", b->top ? "Change to Underbar" : "Change to Overbar");
    push(out, level, "remove", "Remove Structure");
  } else if (const auto* g = node.as<mnode::GroupChr>()) {
    push(out, level, "group.flip", g->top ? "Move Character Below" : "Move Character Above");
    push(out, level, "remove", "Remove Structure");
  } else if (node.is<mnode::EqArr>()) {
    push(out, level, "eqarr.rowAbove", "Insert Equation Before");
    push(out, level, "eqarr.rowBelow", "Insert Equation After");
    push(out, level, "eqarr.deleteRow", "Delete Equation");
    push(out, level, "remove", "Remove Structure");
  } else if (node.is<mnode::Matrix>()) {
    push(out, level, "matrix.rowAbove", "Insert Row Above");
    push(out, level, "matrix.rowBelow", "Insert Row Below");
    push(out, level, "matrix.colBefore", "Insert Column Before");
    push(out, level, "matrix.colAfter", "Insert Column After");
    push(out, level, "matrix.deleteRow", "Delete Row");
    push(out, level, "matrix.deleteCol", "Delete Column");
    push(out, level, "remove", "Remove Matrix");
  } else if (node.is<mnode::Acc>()) {
    push(out, level, "remove", "Remove Accent");
  } else if (!node.is<MRun>()) {
    // func, lim, borderBox, boxed, phant.
    push(out, level, "remove", "Remove Structure");
  }
}

// The list that steps 0 … level−1 of the path lead to.
NodeList* list_at_level(NodeList& nodes, const std::vector<MathStep>& path, size_t level) {
  // Level 0 gives an empty path. The level must not exceed the path's length, which
  // apply_structure checks first, and the result may be null.
  return resolve_mut(nodes, std::vector<MathStep>(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(level)));
}

// Pairs the top and bottom square bracket, parenthesis and curly bracket. Applying it twice gives
// the first character back, and a character without a partner stays as it is.
char32_t mirrored_group(char32_t c) {
  switch (c) {
    case U'\u23B4': return U'\u23B5';
    case U'\u23B5': return U'\u23B4';
    case U'\u23DC': return U'\u23DD';
    case U'\u23DD': return U'\u23DC';
    case U'\u23DE': return U'\u23DF';
    case U'\u23DF': return U'\u23DE';
    default: return c;
  }
}

// The result of one change: the caret it asks for.
enum class Caret { Unchanged, Into };
// With Into, the caret goes to the start of argument arg of the changed structure; with Unchanged,
// arg is ignored and the caret stays where it was. An empty optional instead of a Change means
// that the id does not belong to the node.
struct Change {
  Caret caret = Caret::Unchanged;
  size_t arg = 0;
};

// Sets the kind alone, so the numerator and denominator survive each change. An id with the
// "frac." prefix that matches none of the three tests gives the stacked form.
std::optional<Change> change_frac(mnode::Frac& f, std::string_view id) {
  if (!id.starts_with("frac.")) return std::nullopt;
  if (id == "frac.skewed") {
    f.kind = FracKind::Skewed;
  } else if (id == "frac.linear") {
    f.kind = FracKind::Linear;
  } else if (id == "frac.noBar") {
    f.kind = FracKind::NoBar;
  } else {
    f.kind = FracKind::Bar;
  }
  return Change{};
}

// Argument 1 is the subscript and argument 2 the superscript. Adding one moves the caret into the
// new script; removing one moves it into the script that stays. The node's kind is not tested
// here: actions_of offers each id just for the kinds it fits.
std::optional<Change> change_script(mnode::Script& s, std::string_view id) {
  if (id == "script.addSub") {
    s.kind = ScriptKind::SubSup;
    return Change{Caret::Into, 1};
  }
  if (id == "script.addSup") {
    s.kind = ScriptKind::SubSup;
    return Change{Caret::Into, 2};
  }
  if (id == "script.removeSub") {
    s.kind = ScriptKind::Sup;
    // Emptied as well as hidden, so that adding a subscript later starts with an empty one.
    s.sub.clear();
    return Change{Caret::Into, 2};
  }
  if (id == "script.removeSup") {
    s.kind = ScriptKind::Sub;
    s.sup.clear();
    return Change{Caret::Into, 1};
  }
  return std::nullopt;
}

// Argument 0 is the degree and argument 1 the radicand. Hiding the degree also empties it, and the
// caret moves to the radicand because it may have stood in the degree.
std::optional<Change> change_rad(mnode::Rad& r, std::string_view id) {
  if (id != "rad.toggleDegree") return std::nullopt;
  r.deg_hide = !r.deg_hide;
  if (r.deg_hide) {
    r.deg.clear();
    return Change{Caret::Into, 1};
  }
  return Change{Caret::Into, 0};
}

// Arguments 0 and 1 are the lower and upper limit, argument 2 the operand. The location ids store
// an explicit value, which from then on overrides the default that effective_lim_loc derives from
// the character.
std::optional<Change> change_nary(mnode::Nary& n, std::string_view id) {
  if (id == "nary.limitsSide") {
    n.lim_loc = LimLoc::SubSup;
    return Change{};
  }
  if (id == "nary.limitsUnder") {
    n.lim_loc = LimLoc::UndOvr;
    return Change{};
  }
  if (id == "nary.toggleLower") {
    n.sub_hide = !n.sub_hide;
    // A hidden limit loses its content, so the caret leaves for the operand; a limit shown again
    // is empty and receives the caret.
    if (n.sub_hide) {
      n.sub.clear();
      return Change{Caret::Into, 2};
    }
    return Change{Caret::Into, 0};
  }
  if (id == "nary.toggleUpper") {
    n.sup_hide = !n.sup_hide;
    if (n.sup_hide) {
      n.sup.clear();
      return Change{Caret::Into, 2};
    }
    return Change{Caret::Into, 1};
  }
  if (id == "nary.toggleGrow") {
    n.grow = !n.grow;
    return Change{};
  }
  return std::nullopt;
}

// Here a is the index of the argument that holds the caret. With three arguments and a = 1, the
// new empty one goes in at index 2 and takes the caret.
std::optional<Change> change_delim(mnode::Delim& d, std::string_view id, size_t a) {
  if (id == "delim.addSeparator") {
    size_t at = std::min(a + 1, d.elems.size());
    d.elems.insert(d.elems.begin() + static_cast<std::ptrdiff_t>(at), NodeList{});
    // Two arguments need a character between them, so a missing separator becomes a vertical bar;
    // one already set is kept.
    if (!d.sep) d.sep = U'|';
    return Change{Caret::Into, at};
  }
  if (id == "delim.deleteArgument") {
    if (d.elems.size() < 2) return std::nullopt;
    size_t k = std::min(a, d.elems.size() - 1);
    d.elems.erase(d.elems.begin() + static_cast<std::ptrdiff_t>(k));
    // The size is read after the erase. Deleting the last of three arguments (k = 2) leaves two,
    // so the caret goes to index 1.
    return Change{Caret::Into, std::min(k, d.elems.size() - 1)};
  }
  if (id == "delim.toggleGrow") {
    d.grow = !d.grow;
    return Change{};
  }
  return std::nullopt;
}

// Here a is the row of the caret. At the row limit, or when asked to delete the sole row, it
// returns a plain Change: the id counts as handled, the rows stay and the caret keeps its place.
std::optional<Change> change_eqarr(mnode::EqArr& e, std::string_view id, size_t a) {
  if (!id.starts_with("eqarr.")) return std::nullopt;
  size_t rows = e.rows.size();
  if (id == "eqarr.rowAbove" || id == "eqarr.rowBelow") {
    if (rows >= MAX_ROWS) return Change{};
    // Inserting at the caret's own index pushes that row down. With a = 1, "rowAbove" inserts at 1
    // and "rowBelow" at 2.
    size_t at = std::min(id == "eqarr.rowAbove" ? a : a + 1, rows);
    e.rows.insert(e.rows.begin() + static_cast<std::ptrdiff_t>(at), NodeList{});
    return Change{Caret::Into, at};
  }
  if (id == "eqarr.deleteRow") {
    if (rows < 2) return Change{};
    size_t k = std::min(a, rows - 1);
    e.rows.erase(e.rows.begin() + static_cast<std::ptrdiff_t>(k));
    return Change{Caret::Into, std::min(k, e.rows.size() - 1)};
  }
  return Change{};
}

// Here a numbers the cells row by row across the whole matrix. It is split into row r and column
// k, the edit picks the target r2 and k2, and these are turned back into a cell number at the end.
// Rows may differ in length, so each insertion or erasure is bounded by the row it touches.
std::optional<Change> change_matrix(mnode::Matrix& m, std::string_view id, size_t a) {
  if (!id.starts_with("matrix.")) return std::nullopt;
  // The widest row sets the column count. Starting at 1 gives a new row at least one cell for the
  // caret.
  size_t columns = 1;
  for (const auto& row : m.rows) columns = std::max(columns, row.size());
  size_t rows = m.rows.size();
  size_t r = 0, k = 0;
  {
    size_t before = 0;
    bool found = false;
    for (size_t i = 0; i < rows; ++i) {
      // With two rows of three cells and a = 4, row 0 covers cells 0 to 2, so before becomes 3 and
      // the cell is row 1, column 1.
      if (a < before + m.rows[i].size()) {
        r = i;
        k = a - before;
        found = true;
        break;
      }
      before += m.rows[i].size();
    }
    // A number past the last cell falls back to the first cell.
    if (!found) r = k = 0;
  }
  size_t r2 = r, k2 = k;
  auto empty_row = [&] { return std::vector<NodeList>(columns); };
  if (id == "matrix.rowAbove") {
    // The new row takes index r, so the unchanged r2 already points the caret into it.
    if (rows < MAX_ROWS) m.rows.insert(m.rows.begin() + static_cast<std::ptrdiff_t>(std::min(r, rows)), empty_row());
  } else if (id == "matrix.rowBelow") {
    if (rows < MAX_ROWS) {
      r2 = r + 1;
      m.rows.insert(m.rows.begin() + static_cast<std::ptrdiff_t>(std::min(r2, rows)), empty_row());
    }
  } else if (id == "matrix.colBefore") {
    if (columns < MAX_COLUMNS && rows > 0) {
      // A row shorter than k gets its new cell at its end.
      for (auto& row : m.rows) row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(k, row.size())), NodeList{});
    }
  } else if (id == "matrix.colAfter") {
    if (columns < MAX_COLUMNS) {
      k2 = k + 1;
      for (auto& row : m.rows) row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(k2, row.size())), NodeList{});
    }
  } else if (id == "matrix.deleteRow") {
    if (rows >= 2) {
      m.rows.erase(m.rows.begin() + static_cast<std::ptrdiff_t>(std::min(r, rows - 1)));
      // Here rows is still the count before the erase, so rows - 2 is the last row left. Deleting
      // row 2 of three puts the caret in row 1.
      r2 = std::min(r, rows - 2);
    }
  } else if (id == "matrix.deleteCol") {
    if (columns >= 2) {
      for (auto& row : m.rows) {
        // A row too short to have column k loses nothing.
        if (k < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(k));
      }
      k2 = std::min(k, columns - 2);
    }
  }
  // Counts the cells above the target row in the edited matrix. In a 2 by 2 matrix with a = 3,
  // "colAfter" gives r2 = 1 and k2 = 2; row 0 now has three cells, so the caret goes to cell 5.
  size_t cell = 0;
  for (size_t i = 0; i < std::min(r2, m.rows.size()); ++i) cell += m.rows[i].size();
  return Change{Caret::Into, cell + k2};
}

// Hands the id to the function for the node's type; a is the argument that holds the caret. Types
// whose sole action is "remove" reach the end and give nothing.
std::optional<Change> change(MNode& node, std::string_view id, size_t a) {
  if (auto* f = node.as<mnode::Frac>()) return change_frac(*f, id);
  if (auto* s = node.as<mnode::Script>()) return change_script(*s, id);
  if (auto* r = node.as<mnode::Rad>()) return change_rad(*r, id);
  if (auto* n = node.as<mnode::Nary>()) return change_nary(*n, id);
  if (auto* d = node.as<mnode::Delim>()) return change_delim(*d, id, a);
  if (auto* b = node.as<mnode::Bar>()) {
    if (id != "bar.flip") return std::nullopt;
    b->top = !b->top;
    return Change{};
  }
  if (auto* g = node.as<mnode::GroupChr>()) {
    if (id != "group.flip") return std::nullopt;
    g->top = !g->top;
    // The character is swapped along with the side, so that a brace moved from above (U+23DE) to
    // below (U+23DF) still faces its base.
    g->chr = mirrored_group(g->chr);
    return Change{};
  }
  if (auto* e = node.as<mnode::EqArr>()) return change_eqarr(*e, id, a);
  if (auto* m = node.as<mnode::Matrix>()) return change_matrix(*m, id, a);
  return std::nullopt;
}

}  // namespace

// Lists the innermost structure's actions first. Each action carries its structure's index in the
// path, which apply_structure expects back as level together with the same position.
std::vector<Action> structure_actions(const NodeList& nodes, const MathPos& pos) {
  MathPos p = clamp(nodes, pos);
  std::vector<Action> out;
  // The structure at each level, found once from the outside in.
  std::vector<const MNode*> structures;
  const NodeList* list = &nodes;
  for (const MathStep& s : p.path) {
    if (!list || s[0] >= list->size()) break;
    structures.push_back(&(*list)[s[0]]);
    list = child((*list)[s[0]], s[1]);
  }
  // The decrement inside the test lets the unsigned counter reach 0 and stop: two structures are
  // visited as 1, then 0.
  for (size_t level = structures.size(); level-- > 0;) actions_of(*structures[level], level, out);
  return out;
}

// Returns the new caret, or nothing if the level, the node or the id does not fit. The position is
// clamped as in structure_actions, so a level taken from there names the same structure while the
// nodes are unchanged.
std::optional<MathPos> apply_structure(NodeList& nodes, const MathPos& pos, size_t level, std::string_view id) {
  MathPos p = clamp(nodes, pos);
  if (level >= p.path.size()) return std::nullopt;
  NodeList* list = list_at_level(nodes, p.path, level);
  if (!list) return std::nullopt;
  size_t n = p.path[level][0];
  size_t a = p.path[level][1];
  if (n >= list->size()) return std::nullopt;
  std::vector<MathStep> before(p.path.begin(), p.path.begin() + static_cast<std::ptrdiff_t>(level));
  // Must be taken before the list changes. The dissolved content starts where the structure stood,
  // so the same offset serves as the caret afterwards.
  size_t u = node_start(*list, n);
  if (id == "remove") {
    if ((*list)[n].is<MRun>()) return std::nullopt;
    NodeList content = dissolve(std::move((*list)[n]));
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(n));
    // The content goes in at the index just vacated, which keeps its order relative to the
    // neighbours.
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(n), std::make_move_iterator(content.begin()),
                 std::make_move_iterator(content.end()));
    return MathPos{std::move(before), u};
  }
  auto done = change((*list)[n], id, a);
  if (!done) return std::nullopt;
  MathPos caret = p;
  // The old path below this level may lead into an argument that was removed or shifted, so the
  // caret's path is rebuilt from the steps before the level plus one step into the chosen
  // argument.
  if (done->caret == Caret::Into) {
    caret.path = before;
    caret.path.push_back({n, done->arg});
    caret.off = 0;
  }
  // Tidying may alter the nodes the caret's path refers to, hence the clamp after it.
  tidy(nodes);
  return clamp(nodes, caret);
}

}  // namespace brivel::doc::math_edit
