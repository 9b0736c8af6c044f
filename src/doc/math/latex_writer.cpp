// The LaTeX math writer: one left-to-right pass appending to one text.
#include "doc/math/math_latex.h"

#include "doc/math/math_symbols.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::doc::math_latex {
namespace {

// The symbol table's structure characters of the linear format ("begin",
// "right", "phantom", "atop", …) and its accents (combining marks) come
// last; from this entry on, a name is no LaTeX command for the character,
// so such characters are written as they are.
constexpr std::string_view FIRST_STRUCTURE_NAME = "sqrt";

size_t first_structure_index() {
  auto t = math_symbols::table();
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k].name == FIRST_STRUCTURE_NAME) return k;
  }
  return t.size();
}

// The name under which the writer may write the character as a command.
std::optional<std::string_view> command_name(char32_t c) {
  static const size_t structures = first_structure_index();
  auto t = math_symbols::table();
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k].chr == c) {
      if (k >= structures) return std::nullopt;
      return t[k].name;
    }
  }
  return std::nullopt;
}

void escape_char(std::string& out, char32_t c) {
  switch (c) {
    case U'#': case U'$': case U'%': case U'&': case U'_': case U'{': case U'}':
      out += '\\';
      out += static_cast<char>(c);
      return;
    case U'\\':
      out += "\\backslash ";
      return;
    case U'\u2212':
      out += '-';
      return;
    default:
      break;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  if (auto name = command_name(c)) {
    out += '\\';
    out += *name;
    out += ' ';
    return;
  }
  unicode::append_utf8(out, c);
}

void escape(std::string& out, std::string_view text) {
  for (auto item : unicode::Utf8Chars(text)) escape_char(out, item.cp);
}

bool has_alphabetic(std::string_view text) {
  for (auto item : unicode::Utf8Chars(text)) {
    if (unicode::is_alphabetic(item.cp)) return true;
  }
  return false;
}

// Whether the braces of a text pair up, so that it can stand inside \text{}.
bool braces_pair(std::string_view text) {
  long level = 0;
  for (char c : text) {
    if (c == '{') ++level;
    if (c == '}' && --level < 0) return false;
  }
  return level == 0;
}

void write_run(const MRun& r, std::string& out) {
  if (r.nor) {
    out += "\\text{";
    if (braces_pair(r.text)) {
      out += r.text;
    } else {
      // A lone brace would end the text early or swallow what follows.
      for (char c : r.text) {
        if (c == '{' || c == '}') out += '\\';
        out += c;
      }
    }
    out += '}';
    return;
  }
  std::string_view open;
  switch (r.scr) {
    case MScr::Script: open = "\\mathcal{"; break;
    case MScr::Fraktur: open = "\\mathfrak{"; break;
    case MScr::DoubleStruck: open = "\\mathbb{"; break;
    case MScr::SansSerif: open = "\\mathsf{"; break;
    case MScr::Monospace: open = "\\mathtt{"; break;
    case MScr::Roman:
      if (r.sty == MSty::Bold) {
        open = "\\mathbf{";
      } else if (r.sty == MSty::BoldItalic) {
        open = "\\boldsymbol{";
      } else if (r.sty == MSty::Plain && has_alphabetic(r.text)) {
        if (is_function_name(r.text)) {
          out += '\\';
          out += r.text;
          out += ' ';
          return;
        }
        open = "\\mathrm{";
      }
      break;
  }
  out += open;
  escape(out, r.text);
  if (!open.empty()) out += '}';
}

std::string_view accent_command(char32_t c) {
  switch (c) {
    case U'\u0300': return "grave";
    case U'\u0301': return "acute";
    case U'\u0302': return "hat";
    case U'\u0303': return "tilde";
    case U'\u0305':
    case U'\u00AF': return "bar";
    case U'\u0306': return "breve";
    case U'\u0307': return "dot";
    case U'\u0308': return "ddot";
    case U'\u030C': return "check";
    case U'\u20D6': return "overleftarrow";
    case U'\u20DB': return "dddot";
    case U'\u20E1': return "overleftrightarrow";
    default: return "vec";
  }
}

bool is_integral(char32_t c) { return (c >= U'\u222B' && c <= U'\u2233') || c == U'\u2A0C'; }

void node(const MNode& n, std::string& out, size_t depth);

// The nodes of the list at depth + 1, when the depth permits.
void bare(const NodeList& list, std::string& out, size_t depth) {
  if (depth > MAX_DEPTH) return;
  for (const MNode& n : list) node(n, out, depth + 1);
}

void braced(const NodeList& list, std::string& out, size_t depth) {
  out += '{';
  bare(list, out, depth);
  out += '}';
}

void write_eqarr(const mnode::EqArr& e, std::string& out, size_t depth) {
  if (e.rows.size() == 1 && math::has_number_mark(e.rows[0])) {
    bare(e.rows[0], out, depth);
    return;
  }
  out += "\\begin{aligned}";
  for (size_t r = 0; r < e.rows.size(); ++r) {
    if (r > 0) out += "\\\\";
    // Rows obey the depth limit like every other argument, so arrays
    // nested in rows cannot exhaust the stack.
    if (depth > MAX_DEPTH) continue;
    for (const MNode& item : e.rows[r]) {
      const MRun* run = item.as<MRun>();
      if (!run || run->lit || run->text.find('&') == std::string::npos) {
        node(item, out, depth + 1);
        continue;
      }
      std::string_view text = run->text;
      size_t from = 0;
      while (true) {
        size_t amp = text.find('&', from);
        MRun piece = *run;
        piece.text = std::string(text.substr(from, amp == std::string_view::npos ? std::string_view::npos : amp - from));
        write_run(piece, out);
        if (amp == std::string_view::npos) break;
        out += '&';
        from = amp + 1;
      }
    }
  }
  out += "\\end{aligned}";
}

void write_matrix(const mnode::Matrix& m, std::string& out, size_t depth) {
  out += "\\begin{matrix}";
  for (size_t r = 0; r < m.rows.size(); ++r) {
    if (r > 0) out += "\\\\";
    for (size_t c = 0; c < m.rows[r].size(); ++c) {
      if (c > 0) out += '&';
      bare(m.rows[r][c], out, depth);
    }
  }
  out += "\\end{matrix}";
}

void write_lim(const mnode::Lim& l, std::string& out, size_t depth) {
  if (l.e.size() == 1) {
    if (const auto* g = l.e[0].as<mnode::GroupChr>()) {
      out += g->top ? "\\overbrace" : "\\underbrace";
      braced(g->e, out, depth + 1);
      out += l.upper ? '^' : '_';
      braced(l.lim, out, depth);
      return;
    }
    if (const MRun* r = l.e[0].as<MRun>(); r && r->sty == MSty::Plain && is_function_name(r->text) && !l.upper) {
      bare(l.e, out, depth);
      out += '_';
      braced(l.lim, out, depth);
      return;
    }
  }
  out += l.upper ? "\\overset" : "\\underset";
  braced(l.lim, out, depth);
  braced(l.e, out, depth);
}

// Whether "\\operatorname{…}" of the run's text reads back as a function
// of that name: a math run in the roman alphabet whose text holds no
// character that the reader's raw argument would change or that has a
// meaning of its own there (white space, braces, control characters, the
// number mark). The reader makes the name upright, as function names are.
bool operator_name(const MRun& r) {
  if (r.nor || r.scr != MScr::Roman || r.text.empty()) return false;
  for (auto item : unicode::Utf8Chars(r.text)) {
    if (item.cp < 0x20 || item.cp == 0x7F) return false;
    if (std::u32string_view(U" \\{}~#$%&^_").find(item.cp) != std::u32string_view::npos) return false;
  }
  return true;
}

// A name the reader reads as a function: an upright known function name as
// its command ("\\sin"), any other as "\\operatorname{sgn}". Nothing for
// a run that is neither.
bool write_name_command(const MRun& r, std::string& out) {
  if (!r.nor && r.sty == MSty::Plain && r.scr == MScr::Roman && is_function_name(r.text)) {
    out += '\\';
    out += r.text;
    return true;
  }
  if (!operator_name(r)) return false;
  out += "\\operatorname{";
  out += r.text;
  out += '}';
  return true;
}

// A function's name; a script on a function name is written "\\sin^{2}"
// rather than "{\\sin }^{2}": in braces the name would take the closing
// brace as its argument when read back. A name that is no known function
// name is written "\\operatorname{sgn}": as "\\mathrm{sgn}" it would read
// back as a run, not as the function's name.
void write_func_name(const NodeList& name, std::string& out, size_t depth) {
  if (depth <= MAX_DEPTH && name.size() == 1) {
    if (const MRun* r = name[0].as<MRun>(); r && !(r->sty == MSty::Plain && is_function_name(r->text)) &&
                                                write_name_command(*r, out)) {
      return;
    }
    if (const auto* s = name[0].as<mnode::Script>(); s && s->base.size() == 1 && s->kind != ScriptKind::Pre) {
      if (const MRun* r = s->base[0].as<MRun>(); r && write_name_command(*r, out)) {
        if (s->kind != ScriptKind::Sup) {
          out += '_';
          braced(s->sub, out, depth + 1);
        }
        if (s->kind != ScriptKind::Sub) {
          out += '^';
          braced(s->sup, out, depth + 1);
        }
        return;
      }
    }
  }
  bare(name, out, depth);
}

void node(const MNode& n, std::string& out, size_t depth) {
  std::visit(
      [&](const auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, MRun>) {
          write_run(v, out);
        } else if constexpr (std::is_same_v<T, mnode::Frac>) {
          if (v.kind == FracKind::Bar) {
            out += "\\frac";
          } else if (v.kind == FracKind::NoBar) {
            out += "\\genfrac{}{}{0pt}{}";
          }
          braced(v.num, out, depth);
          if (v.kind == FracKind::Skewed || v.kind == FracKind::Linear) out += '/';
          braced(v.den, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Script>) {
          switch (v.kind) {
            case ScriptKind::Sup:
              braced(v.base, out, depth);
              out += '^';
              braced(v.sup, out, depth);
              break;
            case ScriptKind::Sub:
              braced(v.base, out, depth);
              out += '_';
              braced(v.sub, out, depth);
              break;
            case ScriptKind::SubSup:
              braced(v.base, out, depth);
              out += '_';
              braced(v.sub, out, depth);
              out += '^';
              braced(v.sup, out, depth);
              break;
            case ScriptKind::Pre:
              out += "{}_";
              braced(v.sub, out, depth);
              out += '^';
              braced(v.sup, out, depth);
              braced(v.base, out, depth);
              break;
          }
        } else if constexpr (std::is_same_v<T, mnode::Rad>) {
          out += "\\sqrt";
          if (!v.deg_hide && !v.deg.empty()) {
            out += '[';
            bare(v.deg, out, depth);
            out += ']';
          }
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Nary>) {
          if (auto name = command_name(v.chr)) {
            out += '\\';
            out += *name;
          } else {
            unicode::append_utf8(out, v.chr);
          }
          if (v.lim_loc == LimLoc::UndOvr) {
            out += "\\limits";
          } else if (v.lim_loc == LimLoc::SubSup && !is_integral(v.chr)) {
            out += "\\nolimits";
          }
          if (!v.sub_hide && !v.sub.empty()) {
            out += '_';
            braced(v.sub, out, depth);
          }
          if (!v.sup_hide && !v.sup.empty()) {
            out += '^';
            braced(v.sup, out, depth);
          }
          out += ' ';
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Delim>) {
          out += "\\left";
          out += delim_tex(v.beg);
          for (size_t k = 0; k < v.elems.size(); ++k) {
            if (k > 0) out += "\\middle|";
            bare(v.elems[k], out, depth);
          }
          out += "\\right";
          out += delim_tex(v.end);
        } else if constexpr (std::is_same_v<T, mnode::Func>) {
          write_func_name(v.name, out, depth);
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Lim>) {
          write_lim(v, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Acc>) {
          out += '\\';
          out += accent_command(v.chr);
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Bar>) {
          out += v.top ? "\\overline" : "\\underline";
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::BorderBox>) {
          out += "\\boxed";
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Boxed>) {
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::GroupChr>) {
          out += v.top ? "\\overbrace" : "\\underbrace";
          braced(v.e, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::EqArr>) {
          write_eqarr(v, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Matrix>) {
          write_matrix(v, out, depth);
        } else if constexpr (std::is_same_v<T, mnode::Phant>) {
          out += "\\phantom";
          braced(v.e, out, depth);
        }
      },
      n.value);
}

}  // namespace

std::string delim_tex(std::optional<char32_t> c) {
  if (!c) return ".";
  switch (*c) {
    case U'{': return "\\{";
    case U'}': return "\\}";
    case U'\u2016': return "\\|";
    default: break;
  }
  std::string out;
  if (*c < 0x80) {
    out += static_cast<char>(*c);
  } else if (auto name = command_name(*c)) {
    out += '\\';
    out += *name;
    out += ' ';
  } else {
    unicode::append_utf8(out, *c);
  }
  return out;
}

std::string to_latex(const NodeList& nodes) {
  std::string out;
  for (const MNode& n : nodes) node(n, out, 1);
  return std::string(unicode::trim(out));
}

}  // namespace brivel::doc::math_latex
