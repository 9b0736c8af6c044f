/*
 * Translates between symbol names and characters, and maps plain letters and digits to their
 * styled mathematical forms. A name is looked up in a constant table first; failing that, an
 * alphabet prefix plus one letter or digit is passed to math_alnum, so "doubleR" gives U+211D. The
 * way back from a character to a name uses the table alone. The styled forms come from adding an
 * offset to the start of an alphabet, with small exception tables consulted first where Unicode
 * keeps the character elsewhere. All tables are constant, so the functions share no changing
 * state.
 */
#include "doc/math/math_symbols.h"

#include <array>

namespace brivel::doc {

namespace math_symbols {
namespace {

// Order matters: where a character has two names, name_of gives the first.
constexpr std::array<Symbol, 324> TABLE = {{
    // Greek small letters and variants.
    {"alpha", U'\u03B1'}, {"beta", U'\u03B2'}, {"gamma", U'\u03B3'}, {"delta", U'\u03B4'},
    {"epsilon", U'\u03F5'}, {"varepsilon", U'\u03B5'}, {"zeta", U'\u03B6'}, {"eta", U'\u03B7'},
    {"theta", U'\u03B8'}, {"vartheta", U'\u03D1'}, {"iota", U'\u03B9'}, {"kappa", U'\u03BA'},
    {"varkappa", U'\u03F0'}, {"lambda", U'\u03BB'}, {"mu", U'\u03BC'}, {"nu", U'\u03BD'},
    {"xi", U'\u03BE'}, {"omicron", U'\u03BF'}, {"pi", U'\u03C0'}, {"varpi", U'\u03D6'},
    {"rho", U'\u03C1'}, {"varrho", U'\u03F1'}, {"sigma", U'\u03C3'}, {"varsigma", U'\u03C2'},
    {"tau", U'\u03C4'}, {"upsilon", U'\u03C5'}, {"phi", U'\u03D5'}, {"varphi", U'\u03C6'},
    {"chi", U'\u03C7'}, {"psi", U'\u03C8'}, {"omega", U'\u03C9'},
    // Greek capitals, digamma.
    {"Alpha", U'\u0391'}, {"Beta", U'\u0392'}, {"Gamma", U'\u0393'}, {"Delta", U'\u0394'},
    {"Epsilon", U'\u0395'}, {"Zeta", U'\u0396'}, {"Eta", U'\u0397'}, {"Theta", U'\u0398'},
    {"Iota", U'\u0399'}, {"Kappa", U'\u039A'}, {"Lambda", U'\u039B'}, {"Mu", U'\u039C'},
    {"Nu", U'\u039D'}, {"Xi", U'\u039E'}, {"Omicron", U'\u039F'}, {"Pi", U'\u03A0'},
    {"Rho", U'\u03A1'}, {"Sigma", U'\u03A3'}, {"Tau", U'\u03A4'}, {"Upsilon", U'\u03A5'},
    {"Phi", U'\u03A6'}, {"Chi", U'\u03A7'}, {"Psi", U'\u03A8'}, {"Omega", U'\u03A9'},
    {"digamma", U'\u03DD'},
    // Operators.
    {"pm", U'\u00B1'}, {"mp", U'\u2213'}, {"times", U'\u00D7'}, {"div", U'\u00F7'},
    {"cdot", U'\u22C5'}, {"bullet", U'\u2219'}, {"ast", U'\u2217'}, {"star", U'\u22C6'},
    {"circ", U'\u2218'}, {"oplus", U'\u2295'}, {"ominus", U'\u2296'}, {"otimes", U'\u2297'},
    {"oslash", U'\u2298'}, {"odot", U'\u2299'}, {"cup", U'\u222A'}, {"cap", U'\u2229'},
    {"uplus", U'\u228E'}, {"sqcup", U'\u2294'}, {"sqcap", U'\u2293'}, {"vee", U'\u2228'},
    {"wedge", U'\u2227'}, {"setminus", U'\u2216'}, {"wr", U'\u2240'}, {"diamond", U'\u22C4'},
    {"dagger", U'\u2020'}, {"ddagger", U'\u2021'}, {"amalg", U'\u2A3F'}, {"dotplus", U'\u2214'},
    {"ltimes", U'\u22C9'}, {"rtimes", U'\u22CA'},
    // Relations.
    {"le", U'\u2264'}, {"leq", U'\u2264'}, {"ge", U'\u2265'}, {"geq", U'\u2265'},
    {"ne", U'\u2260'}, {"neq", U'\u2260'}, {"approx", U'\u2248'}, {"equiv", U'\u2261'},
    {"sim", U'\u223C'}, {"simeq", U'\u2243'}, {"cong", U'\u2245'}, {"propto", U'\u221D'},
    {"ll", U'\u226A'}, {"gg", U'\u226B'}, {"prec", U'\u227A'}, {"succ", U'\u227B'},
    {"preceq", U'\u227C'}, {"succeq", U'\u227D'}, {"subset", U'\u2282'}, {"supset", U'\u2283'},
    {"subseteq", U'\u2286'}, {"supseteq", U'\u2287'}, {"sqsubseteq", U'\u2291'}, {"sqsupseteq", U'\u2292'},
    {"in", U'\u2208'}, {"ni", U'\u220B'}, {"notin", U'\u2209'}, {"perp", U'\u22A5'},
    {"parallel", U'\u2225'}, {"mid", U'\u2223'}, {"nmid", U'\u2224'}, {"asymp", U'\u224D'},
    {"doteq", U'\u2250'}, {"models", U'\u22A8'}, {"vdash", U'\u22A2'}, {"dashv", U'\u22A3'},
    {"bowtie", U'\u22C8'}, {"coloneq", U'\u2254'}, {"defeq", U'\u225D'}, {"triangleq", U'\u225C'},
    {"nless", U'\u226E'}, {"ngtr", U'\u226F'}, {"nleq", U'\u2270'}, {"ngeq", U'\u2271'},
    {"nsim", U'\u2241'}, {"ncong", U'\u2247'}, {"nequiv", U'\u2262'}, {"nsubset", U'\u2284'},
    {"nsupset", U'\u2285'}, {"nsubseteq", U'\u2288'}, {"nsupseteq", U'\u2289'}, {"subsetneq", U'\u228A'},
    {"supsetneq", U'\u228B'}, {"lesssim", U'\u2272'}, {"gtrsim", U'\u2273'}, {"therefore", U'\u2234'},
    {"because", U'\u2235'},
    // Arrows.
    {"rightarrow", U'\u2192'}, {"to", U'\u2192'}, {"leftarrow", U'\u2190'}, {"gets", U'\u2190'},
    {"leftrightarrow", U'\u2194'}, {"uparrow", U'\u2191'}, {"downarrow", U'\u2193'}, {"updownarrow", U'\u2195'},
    {"Rightarrow", U'\u21D2'}, {"Leftarrow", U'\u21D0'}, {"Leftrightarrow", U'\u21D4'}, {"Uparrow", U'\u21D1'},
    {"Downarrow", U'\u21D3'}, {"Updownarrow", U'\u21D5'}, {"longrightarrow", U'\u27F6'},
    {"longleftarrow", U'\u27F5'}, {"longleftrightarrow", U'\u27F7'}, {"Longrightarrow", U'\u27F9'},
    {"Longleftarrow", U'\u27F8'}, {"Longleftrightarrow", U'\u27FA'}, {"implies", U'\u27F9'},
    {"iff", U'\u27FA'}, {"mapsto", U'\u21A6'}, {"longmapsto", U'\u27FC'}, {"nearrow", U'\u2197'},
    {"searrow", U'\u2198'}, {"swarrow", U'\u2199'}, {"nwarrow", U'\u2196'}, {"hookleftarrow", U'\u21A9'},
    {"hookrightarrow", U'\u21AA'}, {"leftharpoonup", U'\u21BC'}, {"leftharpoondown", U'\u21BD'},
    {"rightharpoonup", U'\u21C0'}, {"rightharpoondown", U'\u21C1'}, {"rightleftharpoons", U'\u21CC'},
    {"leftrightharpoons", U'\u21CB'}, {"circlearrowleft", U'\u21BA'}, {"circlearrowright", U'\u21BB'},
    // Large operators.
    {"sum", U'\u2211'}, {"prod", U'\u220F'}, {"coprod", U'\u2210'}, {"int", U'\u222B'},
    {"iint", U'\u222C'}, {"iiint", U'\u222D'}, {"oint", U'\u222E'}, {"oiint", U'\u222F'},
    {"oiiint", U'\u2230'}, {"bigcup", U'\u22C3'}, {"bigcap", U'\u22C2'}, {"bigvee", U'\u22C1'},
    {"bigwedge", U'\u22C0'}, {"bigoplus", U'\u2A01'}, {"bigotimes", U'\u2A02'}, {"bigodot", U'\u2A00'},
    {"biguplus", U'\u2A04'}, {"bigsqcup", U'\u2A06'},
    // Delimiters.
    {"langle", U'\u27E8'}, {"rangle", U'\u27E9'}, {"lceil", U'\u2308'}, {"rceil", U'\u2309'},
    {"lfloor", U'\u230A'}, {"rfloor", U'\u230B'}, {"lbrack", U'['}, {"rbrack", U']'},
    {"lbrace", U'{'}, {"rbrace", U'}'}, {"Vert", U'\u2016'}, {"norm", U'\u2016'},
    {"vert", U'|'}, {"lbbrack", U'\u27E6'}, {"rbbrack", U'\u27E7'},
    // Letterlike and other symbols.
    {"infty", U'\u221E'}, {"partial", U'\u2202'}, {"nabla", U'\u2207'}, {"forall", U'\u2200'},
    {"exists", U'\u2203'}, {"nexists", U'\u2204'}, {"neg", U'\u00AC'}, {"lnot", U'\u00AC'},
    {"emptyset", U'\u2205'}, {"varnothing", U'\u2205'}, {"hbar", U'\u210F'}, {"ell", U'\u2113'},
    {"Re", U'\u211C'}, {"Im", U'\u2111'}, {"wp", U'\u2118'}, {"aleph", U'\u2135'},
    {"beth", U'\u2136'}, {"gimel", U'\u2137'}, {"daleth", U'\u2138'}, {"degree", U'\u00B0'},
    {"angle", U'\u2220'}, {"measuredangle", U'\u2221'}, {"sphericalangle", U'\u2222'},
    {"rightangle", U'\u221F'}, {"triangle", U'\u25B3'}, {"square", U'\u25A1'}, {"blacksquare", U'\u25A0'},
    {"qed", U'\u220E'}, {"top", U'\u22A4'}, {"bot", U'\u22A5'}, {"cdots", U'\u22EF'},
    {"ldots", U'\u2026'}, {"dots", U'\u2026'}, {"vdots", U'\u22EE'}, {"ddots", U'\u22F1'},
    {"adots", U'\u22F0'}, {"prime", U'\u2032'}, {"dprime", U'\u2033'}, {"trprime", U'\u2034'},
    {"dd", U'\u2146'}, {"Dd", U'\u2145'}, {"ee", U'\u2147'}, {"ii", U'\u2148'},
    {"jj", U'\u2149'}, {"imath", U'\u0131'}, {"jmath", U'\u0237'}, {"complement", U'\u2201'},
    {"Angstrom", U'\u00C5'}, {"mho", U'\u2127'}, {"eth", U'\u00F0'}, {"flat", U'\u266D'},
    {"natural", U'\u266E'}, {"sharp", U'\u266F'}, {"clubsuit", U'\u2663'}, {"diamondsuit", U'\u2662'},
    {"heartsuit", U'\u2661'}, {"spadesuit", U'\u2660'},
    // Spaces.
    {"quad", U'\u2003'}, {"emsp", U'\u2003'}, {"ensp", U'\u2002'}, {"thicksp", U'\u2005'},
    {"medsp", U'\u205F'}, {"thinsp", U'\u2009'}, {"hairsp", U'\u200A'}, {"nbsp", U'\u00A0'},
    {"zwsp", U'\u200B'},
    // The structure characters of the linear format.
    {"sqrt", U'\u221A'}, {"cbrt", U'\u221B'}, {"qdrt", U'\u221C'}, {"matrix", U'\u25A0'},
    {"eqarray", U'\u2588'}, {"above", U'\u2534'}, {"below", U'\u252C'}, {"of", U'\u2592'},
    {"naryand", U'\u2592'}, {"funcapply", U'\u2061'}, {"box", U'\u25A1'}, {"rect", U'\u25AD'},
    {"overbar", U'\u00AF'}, {"underbar", U'\u2581'}, {"phantom", U'\u27E1'}, {"overbrace", U'\u23DE'},
    {"underbrace", U'\u23DF'}, {"overparen", U'\u23DC'}, {"underparen", U'\u23DD'}, {"atop", U'\u00A6'},
    {"over", U'/'}, {"ldiv", U'\u2215'}, {"sdiv", U'\u2044'}, {"begin", U'\u3016'},
    {"end", U'\u3017'}, {"left", U'\u251C'}, {"right", U'\u2524'}, {"eqno", U'#'},
    {"placeholder", U'\u2B1A'},
    // Accents: the combining marks themselves.
    {"hat", U'\u0302'}, {"check", U'\u030C'}, {"tilde", U'\u0303'}, {"acute", U'\u0301'},
    {"grave", U'\u0300'}, {"dot", U'\u0307'}, {"ddot", U'\u0308'}, {"dddot", U'\u20DB'},
    {"breve", U'\u0306'}, {"bar", U'\u0305'}, {"Bar", U'\u033F'}, {"vec", U'\u20D7'},
    {"tvec", U'\u20E1'}, {"lhvec", U'\u20D0'}, {"hvec", U'\u20D1'},
}};

// Plain range tests, independent of the locale. A byte of a multi-byte UTF-8 character fails them
// whether char is signed or not.
bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Ties the start of a name to the alphabet that symbol() asks math_alnum for, always in its
// regular upright form.
struct Prefix {
  std::string_view text;
  MScr alphabet;
};
// No entry is the beginning of another, so at most one can match a name. The length test in
// symbol() relies on the shortest being six characters; a shorter entry would need that test
// lowered.
constexpr std::array<Prefix, 3> PREFIXES = {{
    {"double", MScr::DoubleStruck},
    {"script", MScr::Script},
    {"fraktur", MScr::Fraktur},
}};

}  // namespace

// The view refers to a constant with static storage, so it stays valid for the whole run of the
// program. Its order is the one name_of searches in.
std::span<const Symbol> table() { return TABLE; }

// Names are case-sensitive: "delta" and "Delta" are different characters. The table is searched
// before the prefixes, so a full name in it wins over a prefixed reading.
std::optional<char32_t> symbol(std::string_view name) {
  for (const Symbol& s : TABLE) {
    if (s.name == name) return s.chr;
  }
  // The shortest prefix has six characters, so a shorter name cannot match. A bare "double" passes
  // here and is turned away by the length test below.
  if (name.size() < 6) return std::nullopt;
  for (const Prefix& p : PREFIXES) {
    if (!name.starts_with(p.text)) continue;
    // A prefixed name is one letter or digit after the prefix, nothing more;
    // a name that starts with a prefix and fails this tries no other rule.
    if (name.size() != p.text.size() + 1 || !is_ascii_alnum(name.back())) return std::nullopt;
    char32_t c = static_cast<unsigned char>(name.back());
    char32_t mapped = math::math_alnum(c, false, false, p.alphabet);
    // math_alnum returns its input when the alphabet has no form for it. For "script5" the digit
    // comes back unchanged, so the name is unknown rather than a plain 5.
    if (mapped == c) return std::nullopt;
    return mapped;
  }
  return std::nullopt;
}

// Of several names the earliest in the table is given: U+2264 is "le", not "leq", and U+25A0 is
// "blacksquare", not "matrix". Prefixed names are not rebuilt: U+211D, which symbol() gives for
// "doubleR", has no name here, while U+211C, the result of "frakturR", comes back as "Re".
std::optional<std::string_view> name_of(char32_t c) {
  for (const Symbol& s : TABLE) {
    if (s.chr == c) return s.name;
  }
  return std::nullopt;
}

}  // namespace math_symbols

namespace math {
namespace {

// A Letterlike Symbols character that stands in for a hole of the block.
struct Hole {
  // The ASCII letter as it is passed to latin().
  char32_t letter;
  // The character to use in place of the computed code point, which Unicode leaves unassigned.
  char32_t chr;
};

// Applies to the regular weight alone, as bold script has no gaps. For B the sum would be 0x1D49C
// + 1 = U+1D49D, which is unassigned; the letter is U+212C.
constexpr std::array<Hole, 11> SCRIPT_HOLES = {{{U'B', U'\u212C'},
                                                {U'E', U'\u2130'},
                                                {U'F', U'\u2131'},
                                                {U'H', U'\u210B'},
                                                {U'I', U'\u2110'},
                                                {U'L', U'\u2112'},
                                                {U'M', U'\u2133'},
                                                {U'R', U'\u211B'},
                                                {U'e', U'\u212F'},
                                                {U'g', U'\u210A'},
                                                {U'o', U'\u2134'}}};
// Regular weight only, like the script table. For C the sum would be 0x1D504 + 2 = U+1D506, a gap;
// the letter is U+212D.
constexpr std::array<Hole, 5> FRAKTUR_HOLES = {
    {{U'C', U'\u212D'}, {U'H', U'\u210C'}, {U'I', U'\u2111'}, {U'R', U'\u211C'}, {U'Z', U'\u2128'}}};
// The gaps are all capitals, so small double-struck letters always come from the sum.
constexpr std::array<Hole, 7> DOUBLE_HOLES = {{{U'C', U'\u2102'},
                                               {U'H', U'\u210D'},
                                               {U'N', U'\u2115'},
                                               {U'P', U'\u2119'},
                                               {U'Q', U'\u211A'},
                                               {U'R', U'\u211D'},
                                               {U'Z', U'\u2124'}}};

// An empty result means that the letter has no exception and its code point can be computed.
template <size_t N>
std::optional<char32_t> hole(const std::array<Hole, N>& holes, char32_t c) {
  for (const Hole& h : holes) {
    if (h.letter == c) return h.chr;
  }
  return std::nullopt;
}

// Capital and small bases of a Latin alphabet form.
struct Bases {
  // The form of A, or of capital alpha when greek() uses the type; the other capitals follow in
  // alphabetical order.
  char32_t capital;
  // The form of a, or of small alpha, counted on in the same way.
  char32_t small;
};

// Styles an alphabet does not have are ignored: script and fraktur disregard italic, double-struck
// and monospace disregard both flags. Sans-serif has all four combinations.
std::optional<Bases> latin_bases(MScr alphabet, bool bold, bool italic) {
  switch (alphabet) {
    case MScr::Roman:
      if (bold && italic) return Bases{0x1D468, 0x1D482};
      if (bold) return Bases{0x1D400, 0x1D41A};
      if (italic) return Bases{0x1D434, 0x1D44E};
      // Regular upright Roman is the ASCII letter itself, so there is no base and latin() returns
      // its input.
      return std::nullopt;
    case MScr::Script:
      return bold ? Bases{0x1D4D0, 0x1D4EA} : Bases{0x1D49C, 0x1D4B6};
    case MScr::Fraktur:
      return bold ? Bases{0x1D56C, 0x1D586} : Bases{0x1D504, 0x1D51E};
    case MScr::DoubleStruck:
      return Bases{0x1D538, 0x1D552};
    case MScr::SansSerif:
      if (bold && italic) return Bases{0x1D63C, 0x1D656};
      if (bold) return Bases{0x1D5D4, 0x1D5EE};
      if (italic) return Bases{0x1D608, 0x1D622};
      return Bases{0x1D5A0, 0x1D5BA};
    case MScr::Monospace:
      return Bases{0x1D670, 0x1D68A};
  }
  // Reached only by a value that is none of the cases above.
  return std::nullopt;
}

// Expects an ASCII letter. The exceptions must be tried before the sum, which would otherwise give
// an unassigned code point for those letters.
char32_t latin(char32_t c, bool bold, bool italic, MScr alphabet) {
  // Italic small h is the one gap in the italic alphabet: 0x1D44E + 7 = U+1D455 is unassigned, and
  // the Planck constant sign U+210E serves instead.
  if (alphabet == MScr::Roman && italic && !bold && c == U'h') return U'\u210E';
  if (alphabet == MScr::Script && !bold) {
    if (auto h = hole(SCRIPT_HOLES, c)) return *h;
  }
  if (alphabet == MScr::Fraktur && !bold) {
    if (auto h = hole(FRAKTUR_HOLES, c)) return *h;
  }
  // Bold is not tested here, since latin_bases gives the same double-struck alphabet for either
  // weight and the gaps are therefore the same.
  if (alphabet == MScr::DoubleStruck) {
    if (auto h = hole(DOUBLE_HOLES, c)) return *h;
  }
  auto bases = latin_bases(alphabet, bold, italic);
  if (!bases) return c;
  // Capitals come before small letters in ASCII, so one comparison separates them. Bold B is
  // 0x1D400 + 1 = U+1D401, bold b is 0x1D41A + 1 = U+1D41B.
  return c <= U'Z' ? bases->capital + (c - U'A') : bases->small + (c - U'a');
}

// Expects an ASCII digit. There is no italic parameter because Unicode has no italic digits. Bold
// Roman 7 is 0x1D7CE + 7 = U+1D7D5.
char32_t digit(char32_t c, bool bold, MScr alphabet) {
  char32_t d = c - U'0';
  switch (alphabet) {
    case MScr::Roman:
      return bold ? 0x1D7CE + d : c;
    case MScr::Script:
    case MScr::Fraktur:
      // Unicode has no script or fraktur digits. Returning the input unchanged is what tells
      // symbol() that there is no such form.
      return c;
    case MScr::DoubleStruck:
      return 0x1D7D8 + d;
    case MScr::SansSerif:
      return bold ? 0x1D7EC + d : 0x1D7E2 + d;
    case MScr::Monospace:
      return 0x1D7F6 + d;
  }
  return c;
}

// The seven variant forms that follow the small letters of each Greek
// alphabet, at small base + 25 … 31.
constexpr std::array<char32_t, 7> GREEK_VARIANTS = {U'\u2202', U'\u03F5', U'\u03D1', U'\u03F0',
                                                    U'\u03D5', U'\u03F1', U'\u03D6'};

// Works for Roman with bold, italic or both; with other settings, and for characters outside the
// ranges below, the input comes back unchanged. As the last stop of math_alnum, it also receives
// everything that is no ASCII letter or digit.
char32_t greek(char32_t c, bool bold, bool italic, MScr alphabet) {
  if (alphabet != MScr::Roman || (!bold && !italic)) return c;
  // In each pair the small base lies 26 places after the capital one: 25 places for the capitals
  // and one for nabla.
  Bases b = bold && italic ? Bases{0x1D71C, 0x1D736} : bold ? Bases{0x1D6A8, 0x1D6C2} : Bases{0x1D6E2, 0x1D6FC};
  // U+03A2 is unassigned among the Greek capitals. The matching place in the styled alphabets
  // holds the capital theta symbol, so without the exclusion an unassigned code would turn into
  // that letter.
  if (c >= U'\u0391' && c <= U'\u03A9' && c != U'\u03A2') return b.capital + (c - U'\u0391');
  // The range has 25 characters because it includes final sigma U+03C2. They fill offsets 0 to 24,
  // which is why the variants start at 25.
  if (c >= U'\u03B1' && c <= U'\u03C9') return b.small + (c - U'\u03B1');
  // The variant forms are mapped only when italic is set; upright bold returns them as they are.
  if (!italic) return c;
  for (size_t k = 0; k < GREEK_VARIANTS.size(); ++k) {
    // The order of GREEK_VARIANTS is the order in the block, so the index is the offset. Italic
    // U+03F5 has k = 1 and gives 0x1D6FC + 25 + 1 = U+1D716.
    if (GREEK_VARIANTS[k] == c) return b.small + 25 + static_cast<char32_t>(k);
  }
  return c;
}

}  // namespace

// Sorts the character into Latin letter, digit or the rest, and lets one helper style it. A
// character without a form in the wanted style is returned unchanged, so a caller can detect that
// by comparing, as symbol() does.
char32_t math_alnum(char32_t c, bool bold, bool italic, MScr alphabet) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return latin(c, bold, italic, alphabet);
  if (c >= U'0' && c <= U'9') return digit(c, bold, alphabet);
  return greek(c, bold, italic, alphabet);
}

}  // namespace math
}  // namespace brivel::doc
