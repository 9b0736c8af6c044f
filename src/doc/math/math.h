#pragma once
// The equation model: Math (one equation), its tree of MNode values and the
// runs of equation text (MRun). Every structure mirrors one element of
// Office Math Markup; every argument of a structure is a node list, and an
// empty list is an empty argument (the slot the user fills in).
//
// How deep a tree may be
// ----------------------
// Trees come from files, command parameters and typed text, so nothing
// that walks one may let its depth exhaust the stack:
//   - copying, comparing and destroying a node work without recursion, at
//     any depth;
//   - the readers build no tree deeper than they can walk: the linear
//     format reader stays within MAX_DEPTH levels (an operator that would
//     nest deeper is read as text), the JSON reader refuses nodes nested
//     more than MAX_NESTING levels ("recursion limit exceeded");
//   - every other walk (merge_runs, the writers, the reader's clean-up)
//     descends at most MAX_NESTING levels (the linear writer MAX_DEPTH)
//     and leaves deeper lists alone.
//
// JSON (math_json.cpp): a node is {"t": tag, ...fields}, every field of a
// structure always written (an absent character or limit location as
// null), a run's formatting only when set; read with the tag anywhere, by
// name or by index, or as an array [tag, fields...]. A Math is {"nodes",
// "omml", "jc", "linear"}, each left out at its default.

#include "base/tagged.h"
#include "doc/math/math_props.h"
#include "doc/props/color.h"
#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::doc {

struct MNode;
/// An ordered list of nodes: an equation's top level or one argument.
using NodeList = std::vector<MNode>;

/// Justification of an equation on a line of its own.
enum class MathJc : uint8_t { CenterGroup, Center, Left, Right };
constexpr std::array<std::string_view, 4> MATH_JC_NAMES = {"centerGroup", "center", "left", "right"};

/// Math style of a run; plain is upright.
enum class MSty : uint8_t { Plain, Bold, Italic, BoldItalic };
constexpr std::array<std::string_view, 4> MSTY_NAMES = {"plain", "bold", "italic", "boldItalic"};

/// Math alphabet of a run.
enum class MScr : uint8_t { Roman, Script, Fraktur, DoubleStruck, SansSerif, Monospace };
constexpr std::array<std::string_view, 6> MSCR_NAMES = {"roman",        "script",    "fraktur",
                                                        "doubleStruck", "sansSerif", "monospace"};

/// Stacked with a bar, skewed, linear (in one line), stacked without a bar.
enum class FracKind : uint8_t { Bar, Skewed, Linear, NoBar };
constexpr std::array<std::string_view, 4> FRAC_KIND_NAMES = {"bar", "skewed", "linear", "noBar"};

/// Superscript only, subscript only, both, both written before the base.
enum class ScriptKind : uint8_t { Sup, Sub, SubSup, Pre };
constexpr std::array<std::string_view, 4> SCRIPT_KIND_NAMES = {"sup", "sub", "subSup", "pre"};

/// Limits under and over an operator, or as sub- and superscripts.
enum class LimLoc : uint8_t { UndOvr, SubSup };
constexpr std::array<std::string_view, 2> LIM_LOC_NAMES = {"undOvr", "subSup"};

/// Justification of a matrix column.
enum class ColJc : uint8_t { Center, Left, Right };
constexpr std::array<std::string_view, 3> COL_JC_NAMES = {"center", "left", "right"};

/// A run of equation text with its formatting.
struct MRun {
  std::string text;
  /// Unset: the equation's default style.
  std::optional<MSty> sty;
  MScr scr = MScr::Roman;
  /// Normal text, not math.
  bool nor = false;
  /// Literal: the characters are not interpreted as operators (and never
  /// make an equation-number mark).
  bool lit = false;
  /// Points.
  std::optional<float> size;
  std::optional<Rgb> color;
  /// Font family.
  std::optional<std::string> font;
  /// A manual line break at this run; the value is the alignment position.
  std::optional<uint8_t> brk;

  /// A run of the text with every other field at its default.
  static MRun make(std::string text);
  /// The same, upright (style plain).
  static MRun plain(std::string text);

  /// Sizes compare as numbers: a run whose size is NaN equals no run.
  friend bool operator==(const MRun&, const MRun&) = default;
};

/// The structures of equations, one per Office Math element.
namespace mnode {

/// A fraction (m:f).
struct Frac {
  FracKind kind = FracKind::Bar;
  NodeList num;
  NodeList den;
};

/// Sub- and superscripts (m:sSup, m:sSub, m:sSubSup, m:sPre).
struct Script {
  ScriptKind kind = ScriptKind::Sup;
  NodeList base;
  NodeList sub;
  NodeList sup;
};

/// A radical (m:rad).
struct Rad {
  NodeList deg;
  bool deg_hide = false;
  NodeList e;
};

/// An n-ary operator with its limits and operand (m:nary).
struct Nary {
  char32_t chr = U'\u2211';
  /// Unset: not given.
  std::optional<LimLoc> lim_loc;
  bool grow = false;
  bool sub_hide = false;
  bool sup_hide = false;
  NodeList sub;
  NodeList sup;
  NodeList e;
};

/// Delimiters around elements (m:d).
struct Delim {
  /// Unset: none.
  std::optional<char32_t> beg;
  std::optional<char32_t> end;
  /// Separator between elements; unset: not given.
  std::optional<char32_t> sep;
  bool grow = true;
  bool shp_match = false;
  std::vector<NodeList> elems;
};

/// A function applied to an argument (m:func).
struct Func {
  NodeList name;
  NodeList e;
};

/// A limit under (m:limLow) or over (m:limUpp) a base.
struct Lim {
  bool upper = false;
  NodeList e;
  NodeList lim;
};

/// An accent (m:acc).
struct Acc {
  char32_t chr = U'\u0302';
  NodeList e;
};

/// A bar over or under its base (m:bar).
struct Bar {
  bool top = false;
  NodeList e;
};

/// A box with borders (m:borderBox).
struct BorderBox {
  /// Top, bottom, left, right.
  std::array<bool, 4> hide{};
  /// Horizontal, vertical, bottom-left to top-right, top-left to bottom-right.
  std::array<bool, 4> strike{};
  NodeList e;
};

/// A logical box (m:box).
struct Boxed {
  NodeList e;
};

/// A grouping character over or under its content (m:groupChr).
struct GroupChr {
  char32_t chr = U'\u23DF';
  bool top = false;
  NodeList e;
};

/// An equation array: one node list per row (m:eqArr).
struct EqArr {
  std::vector<NodeList> rows;
};

/// A matrix: rows of cells (m:m).
struct Matrix {
  std::vector<std::vector<NodeList>> rows;
  /// Per column, in column order.
  std::vector<ColJc> col_jc;
};

/// Content drawn or only taking up space (m:phant).
struct Phant {
  bool show = true;
  bool zero_wid = false;
  bool zero_asc = false;
  bool zero_desc = false;
  NodeList e;
};

}  // namespace mnode

/// The tags of the nodes, in variant order: the JSON "t" and its index.
constexpr std::array<std::string_view, 16> MNODE_TAGS = {"run",   "frac", "script",    "rad",   "nary",     "delim",
                                                         "func",  "lim",  "acc",       "bar",   "borderBox", "boxed",
                                                         "groupChr", "eqArr", "matrix", "phant"};

/// One node of an equation tree.
struct MNode : TaggedVariant<MNode> {
  using Run = MRun;
  using Frac = mnode::Frac;
  using Script = mnode::Script;
  using Rad = mnode::Rad;
  using Nary = mnode::Nary;
  using Delim = mnode::Delim;
  using Func = mnode::Func;
  using Lim = mnode::Lim;
  using Acc = mnode::Acc;
  using Bar = mnode::Bar;
  using BorderBox = mnode::BorderBox;
  using Boxed = mnode::Boxed;
  using GroupChr = mnode::GroupChr;
  using EqArr = mnode::EqArr;
  using Matrix = mnode::Matrix;
  using Phant = mnode::Phant;

  /// The variants in the order of MNODE_TAGS.
  using Kind = std::variant<Run, Frac, Script, Rad, Nary, Delim, Func, Lim, Acc, Bar, BorderBox, Boxed, GroupChr,
                            EqArr, Matrix, Phant>;

  Kind value;

  MNode();
  template <typename K>
  requires std::is_constructible_v<Kind, K&&> &&
      (!std::is_same_v<std::remove_cvref_t<K>, MNode>)MNode(K&& kind)
      : value(std::forward<K>(kind)) {}  // NOLINT: any variant converts

  /// Deep copies and destruction without recursion (see the top).
  MNode(const MNode& other);
  MNode(MNode&& other) noexcept;
  /// Safe when `other` lies inside this node.
  MNode& operator=(const MNode& other);
  MNode& operator=(MNode&& other) noexcept;
  ~MNode();

  std::string_view tag() const { return MNODE_TAGS[value.index()]; }

  /// Same variant, every field equal; compared without recursion.
  friend bool operator==(const MNode& a, const MNode& b);
};

/// One equation.
struct Math {
  NodeList nodes;
  /// The Office Math markup it was read from, verbatim; empty when none.
  std::string omml;
  MathJc jc = MathJc::CenterGroup;
  /// Shown in its linear form instead of built up.
  bool linear = false;

  Math();
  Math(const Math&);
  Math(Math&&) noexcept;
  Math& operator=(const Math&);
  Math& operator=(Math&&) noexcept;
  ~Math();
  friend bool operator==(const Math&, const Math&);
};

namespace math {

/// The linear format's depth: its writer writes nothing below it and its
/// reader builds no tree deeper.
inline constexpr size_t MAX_DEPTH = 64;
/// The most levels of nodes any walk descends and the JSON reader accepts.
inline constexpr size_t MAX_NESTING = 128;

/// Calls f on each node list of the node, in field order: num, den; base,
/// sub, sup; deg, e; sub, sup, e; every element; name, e; e, lim; e; every
/// row; every cell of every row. Runs have none.
void for_each_list(MNode& node, const std::function<void(NodeList&)>& f);
void for_each_list(const MNode& node, const std::function<void(const NodeList&)>& f);

/// The number of levels of nodes in the list (0 for an empty list, 1 for
/// runs only), counted no further than `cap` + 1.
size_t depth_of(const NodeList& list, size_t cap = MAX_NESTING);
/// The same for a list holding just the node.
size_t depth_of(const MNode& node, size_t cap = MAX_NESTING);

/// Joins adjacent runs of equal formatting (the later run must have no
/// break), inside fractions, scripts, radicals, n-ary operators, delimiters
/// and functions as well; other structures are kept as they are.
NodeList merge_runs(NodeList list);
/// Whether merge_runs joins `next` onto `last`: `next` has no break and both
/// are formatted alike.
bool runs_join(const MRun& last, const MRun& next);

/// Whether a run of the list's top level (not literal) holds '#', the mark
/// of a numbered equation.
bool has_number_mark(const NodeList& list);

}  // namespace math
}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::MathJc)
BRIVEL_JSON_DECLARE(brivel::doc::MSty)
BRIVEL_JSON_DECLARE(brivel::doc::MScr)
BRIVEL_JSON_DECLARE(brivel::doc::FracKind)
BRIVEL_JSON_DECLARE(brivel::doc::ScriptKind)
BRIVEL_JSON_DECLARE(brivel::doc::LimLoc)
BRIVEL_JSON_DECLARE(brivel::doc::ColJc)
BRIVEL_JSON_DECLARE(brivel::doc::MRun)
BRIVEL_JSON_DECLARE(brivel::doc::MNode)
BRIVEL_JSON_DECLARE(brivel::doc::NodeList)
BRIVEL_JSON_DECLARE(brivel::doc::Math)
