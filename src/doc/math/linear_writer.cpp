// Writing a node list in the linear format.
#include "doc/math/math_linear.h"

#include "unicode/unicode.h"

namespace brivel::doc::math {

namespace {

void put(std::string& out, char32_t c) { unicode::append_utf8(out, c); }

void write_node(const MNode& node, std::string& out, size_t depth);

void list(const NodeList& l, std::string& out, size_t depth) { lin_arg(l, out, depth + 1); }
void operand(const NodeList& l, std::string& out, size_t depth) { lin_operand(l, out, depth + 1); }

std::u32string_view bracket_closer(char32_t open) {
  switch (open) {
    case U'(': return U")";
    case U'[': return U"]";
    case U'{': return U"}";
    case U'\u2308': return U"\u2309";
    case U'\u230A': return U"\u230B";
    case U'\u27E6': return U"\u27E7";
    case U'\u27E8': return U"\u27E9";
    case U'\u3008': return U"\u3009";
    case U'\u3016': return U"\u3017";
    default: return U"";
  }
}

void write_delim(const mnode::Delim& d, std::string& out, size_t depth) {
  auto elements = [&] {
    for (size_t k = 0; k < d.elems.size(); ++k) {
      if (k > 0) put(out, U'\u2502');
      list(d.elems[k], out, depth);
    }
  };
  if (!d.beg && !d.end) {
    put(out, U'\u3016');
    elements();
    put(out, U'\u3017');
  } else if (d.beg && d.end && bracket_closer(*d.beg) == std::u32string_view(&*d.end, 1)) {
    put(out, *d.beg);
    elements();
    put(out, *d.end);
  } else {
    // An explicit frame holds whatever characters there are.
    put(out, U'\u251C');
    if (d.beg) put(out, *d.beg);
    elements();
    if (d.end) put(out, *d.end);
    put(out, U'\u2524');
  }
}

char32_t frac_slash(FracKind kind) {
  switch (kind) {
    case FracKind::Bar: return U'/';
    case FracKind::Skewed: return U'\u2044';
    case FracKind::Linear: return U'\u2215';
    case FracKind::NoBar: return U'\u00A6';
  }
  return U'/';
}

void write_node(const MNode& node, std::string& out, size_t depth) {
  if (const auto* r = node.as<MRun>()) {
    out += r->text;
  } else if (const auto* f = node.as<mnode::Frac>()) {
    operand(f->num, out, depth);
    put(out, frac_slash(f->kind));
    operand(f->den, out, depth);
  } else if (const auto* s = node.as<mnode::Script>()) {
    switch (s->kind) {
      case ScriptKind::Sup:
        operand(s->base, out, depth);
        out += '^';
        operand(s->sup, out, depth);
        break;
      case ScriptKind::Sub:
        operand(s->base, out, depth);
        out += '_';
        operand(s->sub, out, depth);
        break;
      case ScriptKind::SubSup:
        operand(s->base, out, depth);
        out += '_';
        operand(s->sub, out, depth);
        out += '^';
        operand(s->sup, out, depth);
        break;
      case ScriptKind::Pre:
        out += '_';
        operand(s->sub, out, depth);
        out += '^';
        operand(s->sup, out, depth);
        put(out, U'\u2592');
        operand(s->base, out, depth);
        break;
    }
  } else if (const auto* rad = node.as<mnode::Rad>()) {
    put(out, U'\u221A');
    if (rad->deg_hide || rad->deg.empty()) {
      operand(rad->e, out, depth);
    } else {
      out += '(';
      list(rad->deg, out, depth);
      out += '&';
      list(rad->e, out, depth);
      out += ')';
    }
  } else if (const auto* n = node.as<mnode::Nary>()) {
    put(out, n->chr);
    if (!n->sub_hide && !n->sub.empty()) {
      out += '_';
      operand(n->sub, out, depth);
    }
    if (!n->sup_hide && !n->sup.empty()) {
      out += '^';
      operand(n->sup, out, depth);
    }
    put(out, U'\u2592');
    operand(n->e, out, depth);
  } else if (const auto* d = node.as<mnode::Delim>()) {
    write_delim(*d, out, depth);
  } else if (const auto* fn = node.as<mnode::Func>()) {
    list(fn->name, out, depth);
    put(out, U'\u2061');
    operand(fn->e, out, depth);
  } else if (const auto* lim = node.as<mnode::Lim>()) {
    operand(lim->e, out, depth);
    put(out, lim->upper ? U'\u2534' : U'\u252C');
    operand(lim->lim, out, depth);
  } else if (const auto* acc = node.as<mnode::Acc>()) {
    operand(acc->e, out, depth);
    put(out, acc->chr);
  } else if (const auto* bar = node.as<mnode::Bar>()) {
    put(out, bar->top ? U'\u00AF' : U'\u2581');
    operand(bar->e, out, depth);
  } else if (const auto* bb = node.as<mnode::BorderBox>()) {
    put(out, U'\u25AD');
    operand(bb->e, out, depth);
  } else if (const auto* box = node.as<mnode::Boxed>()) {
    put(out, U'\u25A1');
    operand(box->e, out, depth);
  } else if (const auto* g = node.as<mnode::GroupChr>()) {
    put(out, g->chr);
    operand(g->e, out, depth);
  } else if (const auto* eq = node.as<mnode::EqArr>()) {
    // A numbered one-row array is the equation with its number.
    if (eq->rows.size() == 1 && has_number_mark(eq->rows[0])) {
      list(eq->rows[0], out, depth);
    } else {
      put(out, U'\u2588');
      out += '(';
      for (size_t k = 0; k < eq->rows.size(); ++k) {
        if (k > 0) out += '@';
        list(eq->rows[k], out, depth);
      }
      out += ')';
    }
  } else if (const auto* m = node.as<mnode::Matrix>()) {
    put(out, U'\u25A0');
    out += '(';
    for (size_t r = 0; r < m->rows.size(); ++r) {
      if (r > 0) out += '@';
      for (size_t c = 0; c < m->rows[r].size(); ++c) {
        if (c > 0) out += '&';
        list(m->rows[r][c], out, depth);
      }
    }
    out += ')';
  } else if (const auto* ph = node.as<mnode::Phant>()) {
    put(out, U'\u27E1');
    operand(ph->e, out, depth);
  }
}

// A run that stands as an operand without parentheses: one character that
// is no operator or space, or a word or number of two or more characters.
bool bare_run(std::string_view text) {
  size_t count = 0;
  bool word = true;
  char32_t first = 0;
  for (size_t k = 0; k < text.size();) {
    unicode::Decoded d = unicode::decode_utf8(text, k);
    k += d.len;
    if (count == 0) first = d.cp;
    ++count;
    if (!(d.cp == U'.' || unicode::is_alphabetic(d.cp) || unicode::is_numeric(d.cp))) word = false;
  }
  if (count == 1) {
    switch (first) {
      case U'+': case U'-': case U'\u2212': case U'=': case U'/': case U'^': case U'_': case U' ':
        return false;
      default:
        return true;
    }
  }
  return count >= 2 && word;
}

}  // namespace

void lin_arg(const NodeList& l, std::string& out, size_t depth) {
  if (depth > MAX_DEPTH) return;
  for (const MNode& n : l) write_node(n, out, depth);
}

void lin_operand(const NodeList& l, std::string& out, size_t depth) {
  std::string text;
  lin_arg(l, text, depth);
  bool bare = false;
  if (l.size() == 1 && !text.empty()) {
    if (l[0].is<mnode::Delim>()) bare = true;
    else if (const auto* r = l[0].as<MRun>()) bare = bare_run(r->text);
  }
  if (bare) {
    out += text;
  } else {
    out += '(';
    out += text;
    out += ')';
  }
}

std::string to_linear(const NodeList& l) {
  std::string out;
  lin_arg(l, out, 0);
  return out;
}

NodeList parse_linear(std::string_view text) { return math_linear::parse(text); }

}  // namespace brivel::doc::math
