// Writing a node list in the linear format.
#include "doc/math/math_linear.h"

#include "doc/math/math_latex.h"
#include "unicode/unicode.h"

namespace brivel::doc::math {

namespace {

void put(std::string& out, char32_t c) { unicode::append_utf8(out, c); }

void write_node(const MNode& node, std::string& out, size_t depth);

// The reader takes an operand in one of three ways, and each is written so
// that it reads back whole (see lin_operand):
//   - an operand after a prefix (a denominator, a radicand, an n-ary
//     operand, a function's argument, a bar, a box): up to the next
//     operator, brackets unwrapped;
//   - a script (of a base, before a base, on an n-ary operator) or a
//     limit: one character, one number or one bracketed group (unwrapped
//     when round or invisible);
//   - a base before a postfix (the base of a script, an accent or a
//     limit): only the node just before the operator.
enum class Operand : uint8_t { Prefix, Script, Base, ScriptBase };

void write_operand(const NodeList& l, std::string& out, size_t depth, Operand kind);

void list(const NodeList& l, std::string& out, size_t depth) { lin_arg(l, out, depth + 1); }
void operand(const NodeList& l, std::string& out, size_t depth) { lin_operand(l, out, depth + 1); }
void script(const NodeList& l, std::string& out, size_t depth) { write_operand(l, out, depth + 1, Operand::Script); }
void base(const NodeList& l, std::string& out, size_t depth) { write_operand(l, out, depth + 1, Operand::Base); }
void script_base(const NodeList& l, std::string& out, size_t depth) {
  write_operand(l, out, depth + 1, Operand::ScriptBase);
}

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

// A run the reader reads as a word of its own: a function name.
bool is_name_run(const MNode& node) {
  const MRun* r = node.as<MRun>();
  return r && math_latex::is_function_name(r->text);
}

// A function's name. A script on a function name keeps the name bare
// ("log_2⁡x"): the reader takes a name's scripts with the name.
void write_func_name(const NodeList& name, std::string& out, size_t depth) {
  if (depth + 1 <= MAX_DEPTH && name.size() == 1) {
    if (const auto* s = name[0].as<mnode::Script>();
        s && s->kind != ScriptKind::Pre && s->base.size() == 1 && is_name_run(s->base[0])) {
      list(s->base, out, depth + 1);
      if (s->kind != ScriptKind::Sup) {
        out += '_';
        script(s->sub, out, depth + 1);
      }
      if (s->kind != ScriptKind::Sub) {
        out += '^';
        script(s->sup, out, depth + 1);
      }
      return;
    }
  }
  list(name, out, depth);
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
        script_base(s->base, out, depth);
        out += '^';
        script(s->sup, out, depth);
        break;
      case ScriptKind::Sub:
        script_base(s->base, out, depth);
        out += '_';
        script(s->sub, out, depth);
        break;
      case ScriptKind::SubSup:
        script_base(s->base, out, depth);
        out += '_';
        script(s->sub, out, depth);
        out += '^';
        script(s->sup, out, depth);
        break;
      case ScriptKind::Pre:
        out += '_';
        script(s->sub, out, depth);
        out += '^';
        script(s->sup, out, depth);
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
      script(n->sub, out, depth);
    }
    if (!n->sup_hide && !n->sup.empty()) {
      out += '^';
      script(n->sup, out, depth);
    }
    put(out, U'\u2592');
    operand(n->e, out, depth);
  } else if (const auto* d = node.as<mnode::Delim>()) {
    write_delim(*d, out, depth);
  } else if (const auto* fn = node.as<mnode::Func>()) {
    write_func_name(fn->name, out, depth);
    put(out, U'\u2061');
    operand(fn->e, out, depth);
  } else if (const auto* lim = node.as<mnode::Lim>()) {
    // A function name before its limit is read as one word ("lim┬(x→0)").
    if (lim->e.size() == 1 && is_name_run(lim->e[0])) {
      list(lim->e, out, depth);
    } else {
      base(lim->e, out, depth);
    }
    put(out, lim->upper ? U'\u2534' : U'\u252C');
    script(lim->lim, out, depth);
  } else if (const auto* acc = node.as<mnode::Acc>()) {
    base(acc->e, out, depth);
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

// One character the reader takes as an operand by itself: no operator,
// space or script character.
bool lone_char(std::string_view text) {
  if (text.empty()) return false;
  unicode::Decoded d = unicode::decode_utf8(text, 0);
  if (d.len != text.size()) return false;
  return d.cp != U'^' && d.cp != U'_' && !math_linear::is_boundary(d.cp);
}

// A number the reader reads as one script: ASCII digits and '.', from a digit.
bool script_number(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

// A word or number of two or more characters, read up to the next operator.
bool word(std::string_view text) {
  size_t count = 0;
  for (size_t k = 0; k < text.size();) {
    unicode::Decoded d = unicode::decode_utf8(text, k);
    k += d.len;
    ++count;
    if (!(d.cp == U'.' || unicode::is_alphabetic(d.cp) || unicode::is_numeric(d.cp))) return false;
  }
  return count >= 2;
}

// A delimiter with one element that is round or has no brackets: the reader
// takes such brackets as grouping and keeps only what they hold.
bool plain_delim(const mnode::Delim& d) {
  return d.elems.size() == 1 && ((!d.beg && !d.end) || (d.beg == U'(' && d.end == U')'));
}

// A delimiter written with a matching bracket pair that a script reads as
// one group and keeps.
bool script_delim(const mnode::Delim& d) {
  if (!d.beg || !d.end || bracket_closer(*d.beg) != std::u32string_view(&*d.end, 1)) return false;
  if (*d.beg == U'(' || *d.beg == U'\u3016') return d.elems.size() >= 2;
  return std::u32string_view(U"[{\u2308\u230A\u27E6\u27E8\u3008").find(*d.beg) != std::u32string_view::npos;
}

bool stands_bare(const NodeList& l, Operand kind) {
  if (l.size() != 1) return false;
  if (const auto* r = l[0].as<MRun>()) {
    if (lone_char(r->text)) return true;
    if (kind == Operand::Script) return script_number(r->text);
    return kind == Operand::Prefix && word(r->text);
  }
  if (const auto* d = l[0].as<mnode::Delim>()) {
    switch (kind) {
      case Operand::Script: return script_delim(*d);
      // The reader keeps a script's base as it is unless the brackets are
      // invisible (see below).
      case Operand::ScriptBase: return d->beg || d->end || d->elems.size() != 1;
      case Operand::Prefix:
      case Operand::Base: return !plain_delim(*d);
    }
  }
  return false;
}

void write_operand(const NodeList& l, std::string& out, size_t depth, Operand kind) {
  std::string text;
  lin_arg(l, text, depth);
  if (!text.empty() && stands_bare(l, kind)) {
    out += text;
  } else if (kind == Operand::ScriptBase) {
    // In parentheses a base reads back as a delimiter; the invisible
    // brackets group it and vanish (the reader unwraps them there).
    put(out, U'\u3016');
    out += text;
    put(out, U'\u3017');
  } else {
    out += '(';
    out += text;
    out += ')';
  }
}

// Whether the reader would take the end of what precedes a fraction into
// its numerator: anything but a run ending in an operator or a space.
bool joins_numerator(const MNode& before) {
  const MRun* r = before.as<MRun>();
  if (!r) return true;
  if (r->text.empty()) return true;
  size_t k = r->text.size() - 1;
  while (k > 0 && (static_cast<unsigned char>(r->text[k]) & 0xC0) == 0x80) --k;
  return !math_linear::is_boundary(unicode::decode_utf8(r->text, k).cp);
}

// What the operand a node's text ends with would go on to read of the text
// after it: an operand after a prefix written bare reads on to the next
// operator, a number as a script reads on over digits.
enum class Tail : uint8_t { Closed, Operand, Number };

Tail tail_of(const MNode& node) {
  auto prefix = [](const NodeList& l) { return stands_bare(l, Operand::Prefix) ? Tail::Operand : Tail::Closed; };
  auto number = [](const NodeList& l) {
    const MRun* r = l.size() == 1 ? l[0].as<MRun>() : nullptr;
    return r && script_number(r->text) ? Tail::Number : Tail::Closed;
  };
  if (const auto* f = node.as<mnode::Frac>()) return prefix(f->den);
  if (const auto* rad = node.as<mnode::Rad>()) return rad->deg_hide || rad->deg.empty() ? prefix(rad->e) : Tail::Closed;
  if (const auto* n = node.as<mnode::Nary>()) return prefix(n->e);
  if (const auto* fn = node.as<mnode::Func>()) return prefix(fn->e);
  if (const auto* b = node.as<mnode::Bar>()) return prefix(b->e);
  if (const auto* bb = node.as<mnode::BorderBox>()) return prefix(bb->e);
  if (const auto* box = node.as<mnode::Boxed>()) return prefix(box->e);
  if (const auto* g = node.as<mnode::GroupChr>()) return prefix(g->e);
  if (const auto* ph = node.as<mnode::Phant>()) return prefix(ph->e);
  if (const auto* sc = node.as<mnode::Script>()) {
    if (sc->kind == ScriptKind::Pre) return prefix(sc->base);
    return number(sc->kind == ScriptKind::Sub ? sc->sub : sc->sup);
  }
  if (const auto* lim = node.as<mnode::Lim>()) return number(lim->lim);
  return Tail::Closed;
}

// Whether text beginning with `next` would be read into that tail.
bool reads_on(Tail tail, std::string_view next) {
  if (tail == Tail::Closed || next.empty()) return false;
  char32_t c = unicode::decode_utf8(next, 0).cp;
  if (tail == Tail::Number) return (c >= U'0' && c <= U'9') || c == U'.';
  return !math_linear::is_boundary(c);
}

}  // namespace

void lin_arg(const NodeList& l, std::string& out, size_t depth) {
  if (depth > MAX_DEPTH) return;
  Tail tail = Tail::Closed;
  std::string next;
  for (size_t k = 0; k < l.size(); ++k) {
    // A space sets a node apart where the reader would otherwise join it
    // to what comes before: a fraction's numerator reaching back into the
    // letters or structure before it ("x 1/2"), or an operand or number
    // reading on into what follows ("a/b c", "x^2 3"). The reader drops it.
    if (k > 0 && l[k].is<mnode::Frac>() && joins_numerator(l[k - 1])) {
      out += ' ';
      write_node(l[k], out, depth);
    } else if (tail != Tail::Closed) {
      next.clear();
      write_node(l[k], next, depth);
      if (reads_on(tail, next)) out += ' ';
      out += next;
    } else {
      write_node(l[k], out, depth);
    }
    tail = tail_of(l[k]);
  }
}

void lin_operand(const NodeList& l, std::string& out, size_t depth) { write_operand(l, out, depth, Operand::Prefix); }

std::string to_linear(const NodeList& l) {
  std::string out;
  lin_arg(l, out, 0);
  return out;
}

NodeList parse_linear(std::string_view text) { return math_linear::parse(text); }

}  // namespace brivel::doc::math
