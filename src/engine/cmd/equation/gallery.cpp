// The gallery's tables. Texts are in the linear format: U+2B1A marks an
// empty argument, U+2061 (function application) stands between a
// function's name part and its argument, and the accent templates end in
// the combining accent they put on their base.
#include "engine/cmd/equation/gallery.h"

#include "doc/math/math_linear.h"

#include <array>
#include <optional>

namespace brivel::engine::cmd::math_gallery {
namespace {

using doc::LimLoc;

// An empty optional, which makes Template::nodes leave the limit placement as the parser set it.
constexpr std::optional<LimLoc> NO_LIMITS;
// Limits stacked under and over the operator.
constexpr std::optional<LimLoc> UND_OVR = LimLoc::UndOvr;
// Limits set beside the operator as subscript and superscript.
constexpr std::optional<LimLoc> SUB_SUP = LimLoc::SubSup;

// The gallery table as one list: a gallery row opens a gallery (id,
// label), a section row a section (name), a template row adds a template
// (id, label, linear text, limits) to the open section, and a pattern row
// adds a section of that name made from the pattern tables below.
struct Row {
  // build() handles each of these kinds in its switch; a new kind needs a case there, or its rows
  // would be skipped.
  enum Kind { Gallery, Section, Template, Pattern };
  Kind kind;
  // The id in gallery and template rows, but the section's name in section and pattern rows.
  std::string_view a;
  // The label in gallery and template rows. Section and pattern rows leave it empty, and build()
  // does not read it for them.
  std::string_view b;
  // The linear text, read from template rows only.
  std::string_view c;
  // Read from template rows only. It is needed where the linear text can't tell the placement:
  // "∑_⬚^⬚▒⬚" stands in two rows that differ just in this field.
  std::optional<LimLoc> limits;
};

constexpr Row ROWS[] = {
    {Row::Gallery, "fraction", "Fraction", "", NO_LIMITS},
    {Row::Section, "Fraction", "", "", NO_LIMITS},
    {Row::Template, "frac.stacked", "Stacked Fraction", "⬚/⬚", NO_LIMITS},
    {Row::Template, "frac.skewed", "Skewed Fraction", "⬚⁄⬚", NO_LIMITS},
    {Row::Template, "frac.linear", "Linear Fraction", "⬚∕⬚", NO_LIMITS},
    {Row::Template, "frac.nobar", "Stacked, no bar", "⬚¦⬚", NO_LIMITS},
    {Row::Section, "Common Fractions", "", "", NO_LIMITS},
    {Row::Template, "frac.dydx", "Differential", "dy/dx", NO_LIMITS},
    {Row::Template, "frac.DyDx", "Change in y over change in x", "Δy/Δx", NO_LIMITS},
    {Row::Template, "frac.partial", "Partial Differential", "∂y/∂x", NO_LIMITS},
    {Row::Template, "frac.delta", "Small change", "δy/δx", NO_LIMITS},
    {Row::Template, "frac.pi2", "Pi Over 2", "π/2", NO_LIMITS},
    {Row::Template, "frac.half", "One half", "1/2", NO_LIMITS},
    {Row::Gallery, "script", "Script", "", NO_LIMITS},
    {Row::Section, "Subscripts and Superscripts", "", "", NO_LIMITS},
    {Row::Template, "script.sup", "Superscript", "⬚^⬚", NO_LIMITS},
    {Row::Template, "script.sub", "Subscript", "⬚_⬚", NO_LIMITS},
    {Row::Template, "script.subsup", "Subscript-Superscript", "⬚_⬚^⬚", NO_LIMITS},
    {Row::Template, "script.pre", "Left Subscript-Superscript", "_⬚^⬚▒⬚", NO_LIMITS},
    {Row::Section, "Common Subscripts and Superscripts", "", "", NO_LIMITS},
    {Row::Template, "script.xy2", "Subscript-Superscript", "x_y^2", NO_LIMITS},
    {Row::Template, "script.eiwt", "Exponential", "e^(−iωt)", NO_LIMITS},
    {Row::Template, "script.x2", "Square", "x^2", NO_LIMITS},
    {Row::Template, "script.pre1n", "Left Subscript-Superscript", "_1^n▒Y", NO_LIMITS},
    {Row::Gallery, "radical", "Radical", "", NO_LIMITS},
    {Row::Section, "Radicals", "", "", NO_LIMITS},
    {Row::Template, "rad.sqrt", "Square Root", "√⬚", NO_LIMITS},
    {Row::Template, "rad.nth", "Radical with Degree", "√(⬚&⬚)", NO_LIMITS},
    {Row::Template, "rad.sqrt2", "Square Root with Degree", "√(2&⬚)", NO_LIMITS},
    {Row::Template, "rad.cbrt", "Cube Root", "√(3&⬚)", NO_LIMITS},
    {Row::Section, "Common Radicals", "", "", NO_LIMITS},
    {Row::Template, "rad.quadratic", "Quadratic Root", "(−b±√(b^2−4ac))/2a", NO_LIMITS},
    {Row::Template, "rad.hyp", "Hypotenuse", "√(a^2+b^2)", NO_LIMITS},
    {Row::Gallery, "integral", "Integral", "", NO_LIMITS},
    {Row::Pattern, "Integrals", "", "", NO_LIMITS},
    {Row::Pattern, "Contour Integrals", "", "", NO_LIMITS},
    {Row::Section, "Differentials", "", "", NO_LIMITS},
    {Row::Template, "int.dx", "Differential x", "dx", NO_LIMITS},
    {Row::Template, "int.dy", "Differential y", "dy", NO_LIMITS},
    {Row::Template, "int.dtheta", "Differential theta", "dθ", NO_LIMITS},
    {Row::Gallery, "largeOperator", "Large\nOperator", "", NO_LIMITS},
    {Row::Section, "Summations", "", "", NO_LIMITS},
    {Row::Template, "nary.sum", "Summation", "∑▒⬚", NO_LIMITS},
    {Row::Template, "nary.sumLimits", "Summation with Limits", "∑_⬚^⬚▒⬚", UND_OVR},
    {Row::Template, "nary.sumScripts", "Summation with Subscript-Superscript Limits", "∑_⬚^⬚▒⬚", SUB_SUP},
    {Row::Template, "nary.sumLower", "Summation with Lower Limit", "∑_⬚▒⬚", UND_OVR},
    {Row::Template, "nary.sumSub", "Summation with Subscript Limit", "∑_⬚▒⬚", SUB_SUP},
    {Row::Pattern, "Products and Coproducts", "", "", NO_LIMITS},
    {Row::Pattern, "Unions and Intersections", "", "", NO_LIMITS},
    {Row::Section, "Other Large Operators", "", "", NO_LIMITS},
    {Row::Template, "nary.or", "Logical OR", "⋁▒⬚", NO_LIMITS},
    {Row::Template, "nary.orLimits", "Logical OR with Limits", "⋁_⬚^⬚▒⬚", UND_OVR},
    {Row::Template, "nary.and", "Logical AND", "⋀▒⬚", NO_LIMITS},
    {Row::Template, "nary.andLimits", "Logical AND with Limits", "⋀_⬚^⬚▒⬚", UND_OVR},
    {Row::Template, "nary.oplus", "Circled Plus", "⨁▒⬚", NO_LIMITS},
    {Row::Template, "nary.otimes", "Circled Times", "⨂▒⬚", NO_LIMITS},
    {Row::Template, "nary.odot", "Circled Dot", "⨀▒⬚", NO_LIMITS},
    {Row::Template, "nary.uplus", "Union with Plus", "⨄▒⬚", NO_LIMITS},
    {Row::Template, "nary.sqcup", "Square Union", "⨆▒⬚", NO_LIMITS},
    {Row::Section, "Common Large Operators", "", "", NO_LIMITS},
    {Row::Template, "nary.binomial", "Summation over binomials", "∑_k▒〖(n¦k)〗", UND_OVR},
    {Row::Template, "nary.sum0n", "Summation from 0 to n", "∑_(i=0)^n▒⬚", UND_OVR},
    {Row::Template, "nary.double", "Double summation", "∑_(0≤i≤m,0<j<n)▒P(i,j)", UND_OVR},
    {Row::Template, "nary.prodA", "Product of A", "∏_(k=1)^n▒A_k", UND_OVR},
    {Row::Template, "nary.unionXY", "Union of intersections", "⋃_(n=1)^m▒〖(X_n∩Y_n)〗", UND_OVR},
    {Row::Gallery, "bracket", "Bracket", "", NO_LIMITS},
    {Row::Section, "Brackets", "", "", NO_LIMITS},
    {Row::Template, "brk.paren", "Parentheses", "(⬚)", NO_LIMITS},
    {Row::Template, "brk.square", "Brackets", "[⬚]", NO_LIMITS},
    {Row::Template, "brk.brace", "Braces", "{⬚}", NO_LIMITS},
    {Row::Template, "brk.angle", "Angle Brackets", "⟨⬚⟩", NO_LIMITS},
    {Row::Template, "brk.floor", "Floor", "⌊⬚⌋", NO_LIMITS},
    {Row::Template, "brk.ceil", "Ceiling", "⌈⬚⌉", NO_LIMITS},
    {Row::Template, "brk.abs", "Vertical Bars", "|⬚|", NO_LIMITS},
    {Row::Template, "brk.norm", "Double Vertical Bars", "‖⬚‖", NO_LIMITS},
    {Row::Template, "brk.dbl", "Double Square Brackets", "⟦⬚⟧", NO_LIMITS},
    {Row::Template, "brk.leftSquare", "Left Bracket Twice", "├[⬚[┤", NO_LIMITS},
    {Row::Template, "brk.rightSquare", "Right Bracket Twice", "├]⬚]┤", NO_LIMITS},
    {Row::Template, "brk.outward", "Outward Brackets", "├]⬚[┤", NO_LIMITS},
    {Row::Section, "Brackets with Separators", "", "", NO_LIMITS},
    {Row::Template, "brk.parenSep", "Parentheses with Separator", "(⬚│⬚)", NO_LIMITS},
    {Row::Template, "brk.braceSep", "Braces with Separator", "{⬚│⬚}", NO_LIMITS},
    {Row::Template, "brk.angleSep", "Angle Brackets with Separator", "⟨⬚│⬚⟩", NO_LIMITS},
    {Row::Template, "brk.angleSep2", "Angle Brackets with Two Separators", "⟨⬚│⬚│⬚⟩", NO_LIMITS},
    {Row::Section, "Single Brackets", "", "", NO_LIMITS},
    {Row::Template, "brk.leftParen", "Single Left Parenthesis", "(⬚┤", NO_LIMITS},
    {Row::Template, "brk.rightParen", "Single Right Parenthesis", "├⬚)", NO_LIMITS},
    {Row::Template, "brk.leftSquareOnly", "Single Left Bracket", "[⬚┤", NO_LIMITS},
    {Row::Template, "brk.rightSquareOnly", "Single Right Bracket", "├⬚]", NO_LIMITS},
    {Row::Template, "brk.leftBrace", "Single Left Brace", "{⬚┤", NO_LIMITS},
    {Row::Template, "brk.rightBrace", "Single Right Brace", "├⬚}", NO_LIMITS},
    {Row::Template, "brk.leftBar", "Single Left Bar", "├|⬚┤", NO_LIMITS},
    {Row::Template, "brk.leftAngle", "Single Left Angle", "⟨⬚┤", NO_LIMITS},
    {Row::Section, "Cases and Stacks", "", "", NO_LIMITS},
    {Row::Template, "brk.cases2", "Cases (Two Conditions)", "{█(⬚@⬚)┤", NO_LIMITS},
    {Row::Template, "brk.cases3", "Cases (Three Conditions)", "{█(⬚@⬚@⬚)┤", NO_LIMITS},
    {Row::Template, "brk.stack2", "Stack Object", "█(⬚@⬚)", NO_LIMITS},
    {Row::Template, "brk.stack3", "Stack Object (Three)", "█(⬚@⬚@⬚)", NO_LIMITS},
    {Row::Template, "brk.binom", "Binomial Coefficient", "(⬚¦⬚)", NO_LIMITS},
    {Row::Template, "brk.binomAngle", "Binomial Coefficient with Angle Brackets", "⟨⬚¦⬚⟩", NO_LIMITS},
    {Row::Section, "Common Brackets", "", "", NO_LIMITS},
    {Row::Template, "brk.casesAbs", "Absolute value cases", "f(x)={█(−x,&x<0@x,&x≥0)┤", NO_LIMITS},
    {Row::Template, "brk.nk", "Binomial Coefficient", "(n¦k)", NO_LIMITS},
    {Row::Template, "brk.nk2", "Binomial Coefficient (angle)", "⟨n¦k⟩", NO_LIMITS},
    {Row::Gallery, "function", "Function", "", NO_LIMITS},
    {Row::Pattern, "Trigonometric Functions", "", "", NO_LIMITS},
    {Row::Pattern, "Inverse Functions", "", "", NO_LIMITS},
    {Row::Pattern, "Hyperbolic Functions", "", "", NO_LIMITS},
    {Row::Pattern, "Inverse Hyperbolic Functions", "", "", NO_LIMITS},
    {Row::Section, "Common Functions", "", "", NO_LIMITS},
    {Row::Template, "fn.sintheta", "Sine theta", "sin\u2061θ", NO_LIMITS},
    {Row::Template, "fn.cos2x", "Cosine 2x", "cos\u20612x", NO_LIMITS},
    {Row::Template, "fn.tanIdentity", "Tangent formula", "tan\u2061θ=sin\u2061θ/cos\u2061θ", NO_LIMITS},
    {Row::Gallery, "accent", "Accent", "", NO_LIMITS},
    {Row::Section, "Accents", "", "", NO_LIMITS},
    {Row::Template, "acc.dot", "Dot", "⬚\u0307", NO_LIMITS},
    {Row::Template, "acc.ddot", "Double Dot", "⬚\u0308", NO_LIMITS},
    {Row::Template, "acc.dddot", "Triple Dot", "⬚\u20DB", NO_LIMITS},
    {Row::Template, "acc.hat", "Hat", "⬚\u0302", NO_LIMITS},
    {Row::Template, "acc.check", "Check", "⬚\u030C", NO_LIMITS},
    {Row::Template, "acc.acute", "Acute", "⬚\u0301", NO_LIMITS},
    {Row::Template, "acc.grave", "Grave", "⬚\u0300", NO_LIMITS},
    {Row::Template, "acc.breve", "Breve", "⬚\u0306", NO_LIMITS},
    {Row::Template, "acc.tilde", "Tilde", "⬚\u0303", NO_LIMITS},
    {Row::Template, "acc.bar", "Bar", "⬚\u0305", NO_LIMITS},
    {Row::Template, "acc.dbar", "Double Bar", "⬚\u033F", NO_LIMITS},
    {Row::Template, "acc.overbrace", "Overbrace", "⏞⬚", NO_LIMITS},
    {Row::Template, "acc.underbrace", "Underbrace", "⏟⬚", NO_LIMITS},
    {Row::Template, "acc.braceAbove", "Grouping Character Above", "⏞(⬚)┴⬚", NO_LIMITS},
    {Row::Template, "acc.braceBelow", "Grouping Character Below", "⏟(⬚)┬⬚", NO_LIMITS},
    {Row::Template, "acc.leftArrow", "Leftwards Arrow Above", "⬚\u20D6", NO_LIMITS},
    {Row::Template, "acc.rightArrow", "Rightwards Arrow Above", "⬚\u20D7", NO_LIMITS},
    {Row::Template, "acc.bothArrow", "Left Right Arrow Above", "⬚\u20E1", NO_LIMITS},
    {Row::Template, "acc.leftHarpoon", "Leftwards Harpoon Above", "⬚\u20D0", NO_LIMITS},
    {Row::Template, "acc.rightHarpoon", "Rightwards Harpoon Above", "⬚\u20D1", NO_LIMITS},
    {Row::Section, "Boxed Formulas", "", "", NO_LIMITS},
    {Row::Template, "acc.boxed", "Boxed Formula", "▭(⬚)", NO_LIMITS},
    {Row::Template, "acc.boxedPythagoras", "Boxed Formula (example)", "▭(a^2=b^2+c^2)", NO_LIMITS},
    {Row::Section, "Overbars and Underbars", "", "", NO_LIMITS},
    {Row::Template, "acc.overbar", "Overbar", "¯(⬚)", NO_LIMITS},
    {Row::Template, "acc.underbar", "Underbar", "▁(⬚)", NO_LIMITS},
    {Row::Section, "Common Accent Objects", "", "", NO_LIMITS},
    {Row::Template, "acc.vecA", "Vector A", "A\u20D7", NO_LIMITS},
    {Row::Template, "acc.vecAB", "Vector AB", "(AB)\u20E1", NO_LIMITS},
    {Row::Template, "acc.xbar", "x bar", "x\u0305", NO_LIMITS},
    {Row::Template, "acc.notAxorB", "A xor B", "¯(A⊕B)", NO_LIMITS},
    {Row::Gallery, "limitLog", "Limit and\nLog", "", NO_LIMITS},
    {Row::Section, "Functions", "", "", NO_LIMITS},
    {Row::Template, "lim.logBase", "Logarithm with Base", "log_⬚\u2061⬚", NO_LIMITS},
    {Row::Template, "lim.log", "Logarithm", "log\u2061⬚", NO_LIMITS},
    {Row::Template, "lim.lim", "Limit", "lim┬⬚\u2061⬚", NO_LIMITS},
    {Row::Template, "lim.min", "Minimum", "min┬⬚\u2061⬚", NO_LIMITS},
    {Row::Template, "lim.max", "Maximum", "max┬⬚\u2061⬚", NO_LIMITS},
    {Row::Template, "lim.ln", "Natural Logarithm", "ln\u2061⬚", NO_LIMITS},
    {Row::Section, "Common Functions", "", "", NO_LIMITS},
    {Row::Template, "lim.e", "Limit Example", "lim┬(n→∞)\u2061〖(1+1/n)^n〗", NO_LIMITS},
    {Row::Template, "lim.maxExample", "Maximum Example", "max┬(0≤x≤1)\u2061〖xe^(−x^2)〗", NO_LIMITS},
    {Row::Gallery, "operator", "Operator", "", NO_LIMITS},
    {Row::Section, "Common Operators", "", "", NO_LIMITS},
    {Row::Template, "op.colonEq", "Colon Equal", "≔", NO_LIMITS},
    {Row::Template, "op.eqeq", "Equal Equal", "==", NO_LIMITS},
    {Row::Template, "op.plusEq", "Plus Equal", "+=", NO_LIMITS},
    {Row::Template, "op.minusEq", "Minus Equal", "−=", NO_LIMITS},
    {Row::Template, "op.defEq", "Equal by Definition", "≝", NO_LIMITS},
    {Row::Template, "op.measured", "Measured By", "≞", NO_LIMITS},
    {Row::Template, "op.delta", "Delta Equal To", "≜", NO_LIMITS},
    {Row::Section, "Operator Structures", "", "", NO_LIMITS},
    {Row::Template, "op.leftArrowBelow", "Left Arrow with Text Below", "⟵┬⬚", NO_LIMITS},
    {Row::Template, "op.rightArrowBelow", "Right Arrow with Text Below", "⟶┬⬚", NO_LIMITS},
    {Row::Template, "op.leftArrowAbove", "Left Arrow with Text Above", "⟵┴⬚", NO_LIMITS},
    {Row::Template, "op.rightArrowAbove", "Right Arrow with Text Above", "⟶┴⬚", NO_LIMITS},
    {Row::Template, "op.LeftArrowBelow", "Double Left Arrow with Text Below", "⟸┬⬚", NO_LIMITS},
    {Row::Template, "op.RightArrowBelow", "Double Right Arrow with Text Below", "⟹┬⬚", NO_LIMITS},
    {Row::Template, "op.LeftArrowAbove", "Double Left Arrow with Text Above", "⟸┴⬚", NO_LIMITS},
    {Row::Template, "op.RightArrowAbove", "Double Right Arrow with Text Above", "⟹┴⬚", NO_LIMITS},
    {Row::Template, "op.bothArrowBelow", "Left Right Arrow with Text Below", "⟷┬⬚", NO_LIMITS},
    {Row::Template, "op.bothArrowAbove", "Left Right Arrow with Text Above", "⟷┴⬚", NO_LIMITS},
    {Row::Template, "op.BothArrowBelow", "Double Left Right Arrow with Text Below", "⟺┬⬚", NO_LIMITS},
    {Row::Template, "op.BothArrowAbove", "Double Left Right Arrow with Text Above", "⟺┴⬚", NO_LIMITS},
    {Row::Template, "op.colonEqAbove", "Text over Colon Equal", "≔┴⬚", NO_LIMITS},
    {Row::Template, "op.eqAbove", "Text over Equal", "=┴⬚", NO_LIMITS},
    {Row::Section, "Common Operator Structures", "", "", NO_LIMITS},
    {Row::Template, "op.yields", "Yields", "⟶┴(yields)", NO_LIMITS},
    {Row::Template, "op.deltaArrow", "Delta over arrow", "⟶┴∆", NO_LIMITS},
    {Row::Gallery, "matrix", "Matrix", "", NO_LIMITS},
    {Row::Section, "Empty Matrices", "", "", NO_LIMITS},
    {Row::Template, "mat.1x2", "1×2 Empty Matrix", "■(⬚&⬚)", NO_LIMITS},
    {Row::Template, "mat.2x1", "2×1 Empty Matrix", "■(⬚@⬚)", NO_LIMITS},
    {Row::Template, "mat.1x3", "1×3 Empty Matrix", "■(⬚&⬚&⬚)", NO_LIMITS},
    {Row::Template, "mat.3x1", "3×1 Empty Matrix", "■(⬚@⬚@⬚)", NO_LIMITS},
    {Row::Template, "mat.2x2", "2×2 Empty Matrix", "■(⬚&⬚@⬚&⬚)", NO_LIMITS},
    {Row::Template, "mat.2x3", "2×3 Empty Matrix", "■(⬚&⬚&⬚@⬚&⬚&⬚)", NO_LIMITS},
    {Row::Template, "mat.3x2", "3×2 Empty Matrix", "■(⬚&⬚@⬚&⬚@⬚&⬚)", NO_LIMITS},
    {Row::Template, "mat.3x3", "3×3 Empty Matrix", "■(⬚&⬚&⬚@⬚&⬚&⬚@⬚&⬚&⬚)", NO_LIMITS},
    {Row::Section, "Dots", "", "", NO_LIMITS},
    {Row::Template, "mat.cdots", "Midline Dots", "⋯", NO_LIMITS},
    {Row::Template, "mat.ldots", "Baseline Dots", "…", NO_LIMITS},
    {Row::Template, "mat.vdots", "Vertical Dots", "⋮", NO_LIMITS},
    {Row::Template, "mat.ddots", "Diagonal Dots", "⋱", NO_LIMITS},
    {Row::Template, "mat.adots", "Up Diagonal Dots", "⋰", NO_LIMITS},
    {Row::Section, "Identity Matrices", "", "", NO_LIMITS},
    {Row::Template, "mat.id2", "2×2 Identity Matrix", "■(1&0@0&1)", NO_LIMITS},
    {Row::Template, "mat.id2zeros", "2×2 Identity Matrix (sparse)", "■(1&⬚@⬚&1)", NO_LIMITS},
    {Row::Template, "mat.id3", "3×3 Identity Matrix", "■(1&0&0@0&1&0@0&0&1)", NO_LIMITS},
    {Row::Template, "mat.id3zeros", "3×3 Identity Matrix (sparse)", "■(1&⬚&⬚@⬚&1&⬚@⬚&⬚&1)", NO_LIMITS},
    {Row::Section, "Matrices with Brackets", "", "", NO_LIMITS},
    {Row::Template, "mat.paren", "2×2 Matrix in Parentheses", "(■(⬚&⬚@⬚&⬚))", NO_LIMITS},
    {Row::Template, "mat.square", "2×2 Matrix in Brackets", "[■(⬚&⬚@⬚&⬚)]", NO_LIMITS},
    {Row::Template, "mat.det", "2×2 Determinant", "|■(⬚&⬚@⬚&⬚)|", NO_LIMITS},
    {Row::Template, "mat.norm", "2×2 Matrix in Double Bars", "‖■(⬚&⬚@⬚&⬚)‖", NO_LIMITS},
    {Row::Section, "Sparse Matrices", "", "", NO_LIMITS},
    {Row::Template, "mat.sparse", "n×n Matrix", "(■(a_11&⋯&a_(1n)@⋮&⋱&⋮@a_(m1)&⋯&a_(mn)))", NO_LIMITS},
    {Row::Template, "mat.identityN", "n×n Identity Matrix", "[■(1&0&⋯&0@0&1&⋯&0@⋮&⋮&⋱&⋮@0&0&⋯&1)]", NO_LIMITS},
};

// Each integral gives three templates: plain, with limits beside it, with
// limits stacked under and over it.
struct IntegralRow {
  // Must equal the name in a pattern row of ROWS letter for letter. A mismatch gives no error; the
  // templates are just missing from the gallery.
  std::string_view section;
  // The operator character, put in front of the shared argument text to form each template's
  // linear text.
  std::string_view op;
  // The label of the plain template and the start of the other two labels.
  std::string_view name;
  // Matched by position: plain, limits beside, limits stacked. The ids are written out because
  // they follow no single rule: the simple integral has int.plain and int.limits, the double one
  // int.double and int.doubleLimits.
  std::array<std::string_view, 3> ids;
};

// Templates appear in the order of these rows. Each of the two sections has three integrals with
// three templates apiece, so each gets nine.
constexpr IntegralRow INTEGRALS[] = {
    {"Integrals", "∫", "Integral", {"int.plain", "int.limits", "int.stacked"}},
    {"Integrals", "∬", "Double Integral", {"int.double", "int.doubleLimits", "int.doubleStacked"}},
    {"Integrals", "∭", "Triple Integral", {"int.triple", "int.tripleLimits", "int.tripleStacked"}},
    {"Contour Integrals", "∮", "Contour Integral", {"int.contour", "int.contourLimits", "int.contourStacked"}},
    {"Contour Integrals", "∯", "Surface Integral", {"int.surface", "int.surfaceLimits", "int.surfaceStacked"}},
    {"Contour Integrals", "∰", "Volume Integral", {"int.volume", "int.volumeLimits", "int.volumeStacked"}},
};

// Each large operator gives four templates: plain, with limits under and
// over, with limits as scripts, with a lower limit only.
struct LargeOperatorRow {
  // Matched against a pattern row's name in the same way as for the integrals.
  std::string_view section;
  std::string_view op;
  // Used alone for the plain template; the others add " with Limits", " with Subscript-Superscript
  // Limits" or " with Lower Limit".
  std::string_view name;
  // The stem of the ids: "prod" gives nary.prod, nary.prodLimits, nary.prodScripts and
  // nary.prodLower. It must not lead to an id already written out in ROWS, since find_template
  // stops at the first match.
  std::string_view base;
};

// Two operators in each section with four templates apiece give each section eight. The summations
// are not here but written out in ROWS, where they have a fifth template, the lower limit as a
// subscript.
constexpr LargeOperatorRow LARGE_OPERATORS[] = {
    {"Products and Coproducts", "∏", "Product", "prod"},
    {"Products and Coproducts", "∐", "Coproduct", "coprod"},
    {"Unions and Intersections", "⋃", "Union", "union"},
    {"Unions and Intersections", "⋂", "Intersection", "intersection"},
};

// Each function section gives one template per function.
struct FunctionSection {
  // Both the section's name and the key that a pattern row in ROWS selects it by.
  std::string_view name;
  // Placed before the function's short name in the id. The inverse sections use "fn.a", so sin
  // becomes fn.asin.
  std::string_view id_prefix;
  // Placed after the short name in the id; "h" keeps the hyperbolic ids apart from the plain ones,
  // as in fn.sinh and fn.sin.
  std::string_view id_suffix;
  // Placed before the function's long name in the label. It brings its own trailing space, since
  // the parts are joined without any.
  std::string_view label_prefix;
  // What follows the function's name before the argument.
  std::string_view after_name;
};

// The last row with sin gives the id fn.asinh, the label "Inverse Hyperbolic Sine Function" and
// the text sinh^(−1), U+2061 and an empty argument. The h stands both in the id suffix and in the
// text after the name, because the two are built separately.
constexpr FunctionSection FUNCTION_SECTIONS[] = {
    {"Trigonometric Functions", "fn.", "", "", ""},
    {"Inverse Functions", "fn.a", "", "Inverse ", "^(−1)"},
    {"Hyperbolic Functions", "fn.", "h", "Hyperbolic ", "h"},
    {"Inverse Hyperbolic Functions", "fn.a", "h", "Inverse Hyperbolic ", "h^(−1)"},
};

// The first text goes into both the id and the linear text, the second into the label. Each
// function appears in all four sections, so one more row here adds four templates.
constexpr std::array<std::array<std::string_view, 2>, 6> FUNCTIONS = {{
    {"sin", "Sine"},
    {"cos", "Cosine"},
    {"tan", "Tangent"},
    {"csc", "Cosecant"},
    {"sec", "Secant"},
    {"cot", "Cotangent"},
}};

// Marks where the function's name part ends, so that an exponent such as ^(−1) stays with the name
// and what follows is the argument.
constexpr std::string_view FUNCTION_APPLY = "\u2061";
// The same empty-argument mark that the written-out rows of ROWS use.
constexpr std::string_view PLACEHOLDER = "⬚";

// Each group is one UTF-8 string with no separators, so it has to be split by code point, not by
// byte; many of the script letters take four bytes. A symbol may stand in more than one group, as
// ≠ does. The Scripts row mixes two Unicode blocks because letters such as ℬ and ℂ were already
// encoded among the letterlike symbols and have no second code point.
constexpr SymbolGroup SYMBOLS[] = {
    {"Basic Math", "±∞=≠~×÷!∝<≪>≫≤≥∓≅≈≡∀∁∂√∛∜∪∩∅%°℉℃∆∇∃∄∈∋←↑→↓↔∴+−¬αβγδεϵθϑμπρστφωω∗∙⋮⋯⋰⋱ℵℶ∎"},
    {"Greek Letters", "αβγδεϵζηθϑικλμνξοπϖρϱσςτυφϕχψωΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ"},
    {"Letter-Like Symbols", "∀∁ℂ∂ðℇϝℱℊℋℌℍℎℏıℑȷℒℓℕ℘ℙℚℛℜℝℤ℧Åℬℭℰℯℳℴℵℶℷℸⅅⅆⅇⅈⅉ"},
    {"Operators", "+−÷×±∓∝∕∗∘∙√∛∜∩∪⊎⊓⊔∧∨⊕⊖⊗⊘⊙⊚⊛⊞⊟⊠⊡⋄⋅⋆⋉⋊∔∸∖≀=≠<>≤≥≮≰≯≱≡∼≃≈≅≢≄≉≇∝≪≫∈∋∉⊂⊃⊆⊇≺≻≼≽⊏⊐⊑⊒∥⊥⊢⊣⋈≍∴∵∷≐≑≒≓≔≕≖≗≜≝≞≟∑∫∬∭∮∯∰∏∐⋂⋃⋀⋁⨀⨁⨂⨄⨆"},
    {"Arrows", "←→↑↓↔↕⇐⇒⇑⇓⇔⇕⟵⟶⟷⟸⟹⟺↦⟼↩↪↼↽⇀⇁↿↾⇃⇂⇋⇌⇄⇆⇇⇉⇈⇊↖↗↘↙↶↷↺↻⊸↜↝↞↠↢↣↫↬↭⇚⇛↰↱⇝"},
    {"Negated Relations", "≠≮≯≰≱≢≁≄≉≇≭≨≩⊀⊁⋠⋡∉∌⊄⊅⊈⊉⊊⊋⋢⋣⋦⋧⋨⋩⋪⋫⋬⋭∤∦⊬⊭⊮⊯∄"},
    {"Scripts", "𝒜ℬ𝒞𝒟ℰℱ𝒢ℋℐ𝒥𝒦ℒℳ𝒩𝒪𝒫𝒬ℛ𝒮𝒯𝒰𝒱𝒲𝒳𝒴𝒵𝒶𝒷𝒸𝒹ℯ𝒻ℊ𝒽𝒾𝒿𝓀𝓁𝓂𝓃ℴ𝓅𝓆𝓇𝓈𝓉𝓊𝓋𝓌𝓍𝓎𝓏𝔄𝔅ℭ𝔇𝔈𝔉𝔊ℌℑ𝔍𝔎𝔏𝔐𝔑𝔒𝔓𝔔ℜ𝔖𝔗𝔘𝔙𝔚𝔛𝔜ℨ𝔸𝔹ℂ𝔻𝔼𝔽𝔾ℍ𝕀𝕁𝕂𝕃𝕄ℕ𝕆ℙℚℝ𝕊𝕋𝕌𝕍𝕎𝕏𝕐ℤ"},
    {"Geometry", "∟∠∡∢⊾⊿⋕⊥∤∥∦∶∷∴∵∎△▭▱○◊□◇⊡⊙"},
};

// Each row is an id, a label and the linear text. The ids are also listed in the parameter text of
// insert.equation, so a new row has to be added there too. The minus signs are U+2212, not the
// ASCII hyphen. The brackets 〖 and 〗 group an argument without being shown, while parentheses
// around a whole numerator, as in the quadratic row, are taken up by the fraction.
constexpr Builtin BUILTINS[] = {
    {"pythagoras", "Sides of a right triangle", "a^2+b^2=c^2"},
    {"area", "Circle area from its radius", "A=πr^2"},
    {"quadratic", "Roots of ax²+bx+c", "x=(−b±√(b^2−4ac))/2a"},
    {"binomial", "Binomial expansion of (x+a)ⁿ", "(x+a)^n=∑_(k=0)^n▒〖(n¦k) x^k a^(n−k)〗"},
    {"expansion", "Power series of (1+x)ⁿ", "(1+x)^n=1+nx/1!+(n(n−1)x^2)/2!+⋯"},
    {"euler", "Euler's identity", "e^(iπ)+1=0"},
    {"derivative", "Derivative as a limit", "f'(x)=lim┬(h→0)\u2061〖(f(x+h)−f(x))/h〗"},
    {"taylor", "Exponential series", "e^x=1+x/1!+x^2/2!+x^3/3!+⋯,  −∞<x<∞"},
    {"gaussian", "Integral of e^(−x²)", "∫_(−∞)^∞▒e^(−x^2) dx=√π"},
    {"fourier", "Sine and cosine series of f(x)", "f(x)=a_0+∑_(n=1)^∞▒〖(a_n cos\u2061〖nπx/L〗+b_n sin\u2061〖nπx/L〗)〗"},
    // The space ends the denominator: "1/2(α±β)" would read as 1 over 2(α±β).
    {"trig1", "Sum or difference of sines", "sin\u2061α±sin\u2061β=2 sin\u2061〖1/2 (α±β)〗 cos\u2061〖1/2 (α∓β)〗"},
    {"trig2", "Sum of cosines", "cos\u2061α+cos\u2061β=2 cos\u2061〖1/2 (α+β)〗 cos\u2061〖1/2 (α−β)〗"},
    {"normal", "Normal probability density", "f(x)=1/(σ√(2π)) e^(−(x−μ)^2/(2σ^2))"},
    {"bayes", "Bayes' rule", "P(A|B)=(P(B|A)P(A))/P(B)"},
};

// The parts are only read during the call and the result owns its text, so temporary strings may
// be passed. Nothing is put between the parts; spaces must be in them.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// Fills a section by its name, which must be set before the call. All three tables are searched,
// and a name found in none of them leaves the section empty without an error. New templates go
// after those already there.
void add_pattern(Section& section) {
  for (const IntegralRow& row : INTEGRALS) {
    if (row.section != section.name) continue;
    // The templates with limits beside and with limits stacked share this text; only the placement
    // given with them tells them apart.
    const std::string limited = joined({row.op, "_⬚^⬚▒⬚"});
    // For ∫ this is "∫▒⬚", an operator with an argument and no limits, so no placement is given.
    section.templates.push_back({std::string(row.ids[0]), std::string(row.name), joined({row.op, "▒⬚"}), NO_LIMITS});
    // For integrals the limits beside the operator come first and count as the usual form, so the
    // label says just "with Limits".
    section.templates.push_back({std::string(row.ids[1]), joined({row.name, " with Limits"}), limited, SUB_SUP});
    section.templates.push_back({std::string(row.ids[2]), joined({row.name, " with Stacked Limits"}), limited, UND_OVR});
  }
  for (const LargeOperatorRow& row : LARGE_OPERATORS) {
    if (row.section != section.name) continue;
    // The same text shape as for integrals, again used for two templates.
    const std::string limited = joined({row.op, "_⬚^⬚▒⬚"});
    section.templates.push_back({joined({"nary.", row.base}), std::string(row.name), joined({row.op, "▒⬚"}), NO_LIMITS});
    // Here "with Limits" means under and over the operator, the reverse of the integrals above,
    // where the same words mean beside it.
    section.templates.push_back(
        {joined({"nary.", row.base, "Limits"}), joined({row.name, " with Limits"}), limited, UND_OVR});
    section.templates.push_back({joined({"nary.", row.base, "Scripts"}),
                                 joined({row.name, " with Subscript-Superscript Limits"}), limited, SUB_SUP});
    // Has a subscript but no superscript: ⋃ gives "⋃_⬚▒⬚", with the one limit placed below the
    // operator.
    section.templates.push_back({joined({"nary.", row.base, "Lower"}), joined({row.name, " with Lower Limit"}),
                                 joined({row.op, "_⬚▒⬚"}), UND_OVR});
  }
  // The section names differ, so at most one entry matches and a function section gets six
  // templates.
  for (const FunctionSection& kind : FUNCTION_SECTIONS) {
    if (kind.name != section.name) continue;
    for (const auto& [f, name] : FUNCTIONS) {
      // For sin in the Hyperbolic section the id is fn. + sin + h, the label Hyperbolic Sine
      // Function, and the text sinh, U+2061 and an empty argument.
      section.templates.push_back({joined({kind.id_prefix, f, kind.id_suffix}),
                                   joined({kind.label_prefix, name, " Function"}),
                                   joined({f, kind.after_name, FUNCTION_APPLY, PLACEHOLDER}), NO_LIMITS});
    }
  }
}

// Turns the flat rows into galleries, sections and templates in one pass. The last gallery and its
// last section are the open ones, so no separate position has to be kept. The texts are copied
// into strings the result owns.
std::vector<Gallery> build() {
  std::vector<Gallery> out;
  for (const Row& row : ROWS) {
    switch (row.kind) {
      case Row::Gallery:
        out.push_back({std::string(row.a), std::string(row.b), {}});
        break;
      case Row::Section:
        // Calling back() on an empty vector is undefined, so a section row relies on a gallery row
        // before it.
        out.back().sections.push_back({std::string(row.a), {}});
        break;
      case Row::Template:
        // Needs an open section in the open gallery. After a pattern row that is the pattern's own
        // section, so a template row placed there would be added behind the generated ones.
        out.back().sections.back().templates.push_back(
            {std::string(row.a), std::string(row.b), std::string(row.c), row.limits});
        break;
      case Row::Pattern:
        // The named section is put in place first, because add_pattern chooses its rows by that
        // name and appends straight into the stored section.
        out.back().sections.push_back({std::string(row.a), {}});
        add_pattern(out.back().sections.back());
        break;
    }
  }
  return out;
}

}  // namespace

// Parses the text anew on each call, so the caller gets a list of its own and can change or move
// it without affecting the gallery.
doc::NodeList Template::nodes() const {
  doc::NodeList list = doc::math_linear::parse(linear);
  // The linear text does not say where limits go, so the placement is set on the parsed operator
  // afterwards and replaces what the parser chose.
  if (limits) {
    // Only operators at the top level are changed. That is enough for the templates that carry
    // limits, as each of their texts starts with its operator; one nested inside an argument would
    // keep the parser's placement.
    for (doc::MNode& node : list) {
      if (auto* nary = node.as<doc::mnode::Nary>()) nary->lim_loc = limits;
    }
  }
  return list;
}

// Built at the first call; the language makes that initialization happen once even when threads
// call together. The list is constant afterwards, so pointers into it stay valid while the program
// runs.
const std::vector<Gallery>& galleries() {
  static const std::vector<Gallery> GALLERIES = build();
  return GALLERIES;
}

// Goes through the templates in gallery order and returns the first whose id matches exactly,
// letter case included, so a duplicate id would hide the later template. Generated templates are
// found like written-out ones. An unknown id gives null, which the caller must check.
const Template* find_template(std::string_view id) {
  for (const Gallery& gallery : galleries()) {
    for (const Section& section : gallery.sections) {
      for (const Template& t : section.templates) {
        if (t.id == id) return &t;
      }
    }
  }
  return nullptr;
}

// A view of the constant table; nothing is copied and it does not expire.
std::span<const SymbolGroup> symbols() { return SYMBOLS; }

// Like symbols(), a view of a constant table, in the order of its rows.
std::span<const Builtin> builtins() { return BUILTINS; }

// An exact match as in find_template, but over the constant table, so it does not cause the
// galleries to be built. Null means the id is unknown.
const Builtin* find_builtin(std::string_view id) {
  for (const Builtin& b : BUILTINS) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

}  // namespace brivel::engine::cmd::math_gallery
