// Build-up of typed linear text (or LaTeX) into structures, math
// autocorrect of control words, and equation numbering.
#include "doc/math/math_edit.h"

#include "doc/math/math_latex.h"
#include "doc/math/math_linear.h"
#include "doc/math/math_symbols.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::doc::math_edit {
namespace {

bool is_ascii_alnum(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// A run whose text may be read again as linear text: math, not literal, in
// the roman alphabet and without a colour, size or font of its own.
bool rebuildable(const MRun& r) {
  return !r.nor && !r.lit && r.scr == MScr::Roman && !r.color && !r.size && !r.font;
}

// The opening brackets and structure characters of the linear format.
bool is_trigger(char32_t c) {
  switch (c) {
    case U'(': case U'/': case U'[': case U'^': case U'_': case U'{': case U'|':
    case U'\u00A6': case U'\u00AF': case U'\u2016': case U'\u2044': case U'\u2061': case U'\u2215':
    case U'\u221A': case U'\u221B': case U'\u221C': case U'\u2308': case U'\u230A': case U'\u23DE':
    case U'\u23DF': case U'\u251C': case U'\u252C': case U'\u2534': case U'\u2581': case U'\u2588':
    case U'\u2592': case U'\u25A0': case U'\u25A1': case U'\u25AD': case U'\u27E1': case U'\u27E8':
    case U'\u3016': case U'\u2A04': case U'\u2A06': case U'\u2A0C':
      return true;
    default:
      break;
  }
  // Combining marks, then products and sums, integrals, and the large n-ary operators.
  return (c >= U'\u0300' && c <= U'\u036F') || (c >= U'\u20D0' && c <= U'\u20FF') ||
         (c >= U'\u220F' && c <= U'\u2211') || (c >= U'\u222B' && c <= U'\u2233') ||
         (c >= U'\u22C0' && c <= U'\u22C3') || (c >= U'\u2A00' && c <= U'\u2A02');
}

bool worth_parsing(std::string_view text) {
  for (auto item : unicode::Utf8Chars(text)) {
    if (is_trigger(item.cp)) return true;
  }
  for (std::string_view name : math_latex::FUNCTION_NAMES) {
    // A plain substring test, so a name inside a longer word passes too. That costs only a parse,
    // as build_up still compares the result with the old nodes.
    if (text.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// A control word not replaced, or a bracket still open, anywhere down to
// MAX_PATH levels below.
bool unbalanced(const MNode& node, size_t depth) {
  if (const MRun* r = node.as<MRun>()) return r->text.find('\\') != std::string::npos;
  if (const auto* d = node.as<mnode::Delim>(); d && d->beg && !d->end) return true;
  // The node itself has been checked by now; the limit only keeps its arguments from being
  // entered.
  if (depth >= MAX_PATH) return false;
  bool found = false;
  math::for_each_list(node, [&](const NodeList& l) {
    for (const MNode& n : l) {
      // Leaves this list only. for_each_list still offers the remaining lists, which end here at
      // their first node.
      if (found) return;
      if (unbalanced(n, depth + 1)) found = true;
    }
  });
  return found;
}

}  // namespace

std::optional<MathPos> autocorrect(NodeList& nodes, const MathPos& pos) {
  MathPos p = clamp(nodes, pos);
  NodeList* list = resolve_mut(nodes, p.path);
  if (!list || p.off == 0) return std::nullopt;
  // The node holding the unit just before the caret.
  MRun* run = nullptr;
  size_t in_run = 0;
  size_t start = 0;
  for (MNode& node : *list) {
    size_t n = node_units(node);
    // A caret on a boundary belongs to the node before it. With runs of 3 and 2 units, offset 3
    // gives the first run and in_run 3, offset 4 the second and in_run 1.
    if (start < p.off && p.off <= start + n) {
      run = node.as<MRun>();
      in_run = p.off - start;
      if (!run) return std::nullopt;
      break;
    }
    start += n;
  }
  if (!run || run->nor || run->lit) return std::nullopt;
  std::u32string before;
  // Decoded into code points, so that an index into before can be passed to byte_at as a unit even
  // after non-ASCII text.
  for (auto item : unicode::Utf8Chars(std::string_view(run->text).substr(0, byte_at(run->text, in_run)))) {
    before.push_back(item.cp);
  }
  size_t slash = before.rfind(U'\\');
  if (slash == std::u32string::npos) return std::nullopt;
  std::string name;
  for (size_t k = slash + 1; k < before.size(); ++k) {
    // Any other character between the backslash and the caret ends the control word. It also makes
    // the cast to char below lossless.
    if (!is_ascii_alnum(before[k])) return std::nullopt;
    name.push_back(static_cast<char>(before[k]));
  }
  if (name.empty()) return std::nullopt;
  auto chr = math_symbols::symbol(name);
  if (!chr) return std::nullopt;
  size_t from = byte_at(run->text, slash);
  size_t to = byte_at(run->text, in_run);
  std::string replacement;
  unicode::append_utf8(replacement, *chr);
  run->text.replace(from, to - from, replacement);
  // The backslash and the name give way to one character, so the caret moves back by the length of
  // the name. If alpha is a known symbol, "x+\alpha" with the caret at 8 becomes three characters
  // with the caret at 8 - 5 = 3.
  return MathPos{p.path, p.off - name.size()};
}

std::optional<MathPos> build_up(NodeList& nodes, const MathPos& pos, bool latex) {
  MathPos p = clamp(nodes, pos);
  NodeList* list = resolve_mut(nodes, p.path);
  if (!list) return std::nullopt;
  size_t k = split_at(*list, p.off);
  auto give_up = [&]() -> std::optional<MathPos> {
    // Every exit after split_at goes through tidy, since the list may have been split at the caret
    // by then.
    tidy(nodes);
    return std::nullopt;
  };
  if (k > list->size()) return give_up();
  size_t s = k;
  while (s > 0) {
    // Walks back from the caret to the first node that must stay as it is. For a coloured run,
    // "a", a fraction and "/b" with k = 4, s ends at 1.
    const MNode& n = (*list)[s - 1];
    if (const MRun* r = n.as<MRun>()) {
      if (!rebuildable(*r)) break;
    } else if (n.is<mnode::EqArr>() || n.is<mnode::Matrix>()) {
      break;
    }
    --s;
  }
  if (s == k) return give_up();
  // A copy, so the list keeps its nodes until the result is accepted.
  NodeList segment(list->begin() + static_cast<std::ptrdiff_t>(s), list->begin() + static_cast<std::ptrdiff_t>(k));
  std::string text;
  math::lin_arg(segment, text, 0);
  NodeList parsed;
  if (latex) {
    parsed = math_latex::parse_latex(text);
  } else {
    if (!worth_parsing(text)) return give_up();
    parsed = math_linear::parse(text);
  }
  if (parsed.size() == 1) {
    if (auto* e = parsed[0].as<mnode::EqArr>(); e && e->rows.size() == 1 && math::has_number_mark(e->rows[0])) {
      // Taken out first, because the row lies inside the list it replaces.
      NodeList row = std::move(e->rows[0]);
      parsed = std::move(row);
    }
  }
  // Both sides are merged before comparing, so that "a", "b" against a parsed "ab" does not count
  // as a change.
  NodeList fresh = math::merge_runs(std::move(parsed));
  NodeList old = math::merge_runs(segment);
  if (fresh == old) return give_up();
  if (latex) {
    // Unequal counts mean an argument is still being typed: "\frac{a}{b" has two opening braces
    // and one closing.
    if (std::count(text.begin(), text.end(), '{') != std::count(text.begin(), text.end(), '}')) return give_up();
  } else {
    for (const MNode& n : fresh) {
      if (unbalanced(n, 0)) return give_up();
    }
  }
  // Must be computed before the insert below moves the nodes out of fresh. With 4 units before s
  // and 3 in fresh, the caret goes to 7.
  size_t off = node_start(*list, s) + units(fresh);
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(s), list->begin() + static_cast<std::ptrdiff_t>(k));
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(s), std::make_move_iterator(fresh.begin()),
               std::make_move_iterator(fresh.end()));
  tidy(nodes);
  // Clamped again because tidy has run since the offset was computed.
  return clamp(nodes, MathPos{p.path, off});
}

bool number_equation(NodeList& nodes) {
  // Once wrapped, the mark lies in a row and no longer at the top level, so a second call returns
  // false here.
  if (!math::has_number_mark(nodes)) return false;
  if (nodes.size() == 1 && nodes[0].is<mnode::EqArr>()) return false;
  mnode::EqArr arr;
  arr.rows.push_back(std::move(nodes));
  // Gives the moved-from list a definite empty state, so that the array becomes its only node.
  nodes = NodeList{};
  nodes.push_back(MNode(std::move(arr)));
  return true;
}

}  // namespace brivel::doc::math_edit
