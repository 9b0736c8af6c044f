// The JSON of equations: runs, the node envelope, every structure, whole
// equations and the document's math settings, from every source.
#include "doc/document/settings.h"
#include "doc/math/math.h"
#include "doc/object/inline_object.h"

#include "json_sources.h"
#include "math_builders.h"
#include "round_trip.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::doc {
namespace {

using namespace mtest;
using source_cases::SourceCase;

/// An equation holding every variant with every field away from its default.
Math every_structure() {
  // This run is used twice below, on its own and as the denominator of the fraction, so the run
  // fields are also checked inside a structure.
  MRun run = MRun::make("x");
  run.sty = MSty::BoldItalic;
  run.scr = MScr::Fraktur;
  run.nor = true;
  run.lit = true;
  run.size = 10.5f;
  run.color = Rgb{255, 0, 0};
  run.font = "Cambria Math";
  // Zero is a value and not the absence of one: it must be written as "brk":0, whereas an unset
  // brk is left out.
  run.brk = 0;

  // Filled in by hand because the nary builder derives the hide flags from empty limits. Here both
  // limits have content and are hidden all the same, which shows that neither fact is worked out
  // from the other in the JSON.
  mnode::Nary n;
  n.chr = U'∮';
  n.lim_loc = LimLoc::SubSup;
  n.grow = true;
  n.sub_hide = true;
  n.sup_hide = true;
  n.sub = L("a");
  n.sup = L("b");
  n.e = L("f");

  // Filled in by hand too, since the builder gives only "|" as separator and leaves grow and
  // shp_match alone.
  mnode::Delim d;
  d.beg = U'⟨';
  d.end = U'𝄞';  // outside the Basic Multilingual Plane
  d.sep = U'∣';
  d.grow = false;
  d.shp_match = true;
  // The empty element in the middle has to survive as [], or the elements after it would move up
  // by one.
  d.elems = {L("a"), {}, L("b")};

  Math m;
  // The order is that of MNODE_TAGS, which the test below checks index by index. A new variant
  // belongs at the same place in both.
  m.nodes = L({
      run,
      frac(L("a"), L({run}), FracKind::NoBar),
      pre(L("C"), L("n"), L("k")),
      rad(L("3"), L("x"), true),
      n,
      d,
      func(L({up("sin")}), L("x")),
      lim(true, L("x"), L("n")),
      acc(U'\u20D7', L("v")),
      bar(true, L("z")),
      mnode::BorderBox{{true, false, true, false}, {false, true, false, true}, L("e")},
      mnode::Boxed{L("b")},
      mnode::GroupChr{U'⏞', true, L("a+b")},
      eqarr({L("a=b"), {}}),
      mnode::Matrix{{{L("1"), {}}, {L("0"), L("1")}}, {ColJc::Left, ColJc::Right}},
      mnode::Phant{false, true, true, true, L("p")},
  });
  // Carried as plain text beside the nodes. It describes a different equation from the one built
  // above, which shows that the JSON neither derives it from the tree nor compares the two.
  m.omml = "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>";
  // Not centerGroup, which is the default and would be left out.
  m.jc = MathJc::Right;
  m.linear = true;
  return m;
}

TEST(MathJson, EveryStructureWithEveryFieldRoundTrips) {
  Math m = every_structure();
  // Asserted because the loop below indexes both sequences. It also makes a variant added to the
  // tag list fail here until every_structure has an example of it.
  ASSERT_EQ(m.nodes.size(), MNODE_TAGS.size());
  for (size_t k = 0; k < m.nodes.size(); ++k) EXPECT_EQ(m.nodes[k].tag(), MNODE_TAGS[k]);
  std::string pretty = json::to_pretty(m);
  std::string compact = json::to_compact(m);
  // Checks the pretty and the compact form against the same equation.
  test_support::expect_round_trip(pretty, compact, m);
  // A round trip can't notice a renamed key or a changed order, as writer and reader would change
  // together, so the exact text is fixed here. Fields appear in a set order, with the tag first in
  // each node. The literal is one string: the adjacent raw pieces are joined by the language.
  EXPECT_EQ(compact,
            R"({"nodes":[)"
            R"({"t":"run","text":"x","sty":"boldItalic","scr":"fraktur","nor":true,"lit":true,"size":10.5,)"
            R"("color":[255,0,0],"font":"Cambria Math","brk":0},)"
            R"({"t":"frac","kind":"noBar","num":[{"t":"run","text":"a"}],"den":[{"t":"run","text":"x",)"
            R"("sty":"boldItalic","scr":"fraktur","nor":true,"lit":true,"size":10.5,"color":[255,0,0],)"
            R"("font":"Cambria Math","brk":0}]},)"
            R"({"t":"script","kind":"pre","base":[{"t":"run","text":"C"}],"sub":[{"t":"run","text":"n"}],)"
            R"("sup":[{"t":"run","text":"k"}]},)"
            R"({"t":"rad","deg":[{"t":"run","text":"3"}],"deg_hide":true,"e":[{"t":"run","text":"x"}]},)"
            R"({"t":"nary","chr":"∮","lim_loc":"subSup","grow":true,"sub_hide":true,"sup_hide":true,)"
            R"("sub":[{"t":"run","text":"a"}],"sup":[{"t":"run","text":"b"}],"e":[{"t":"run","text":"f"}]},)"
            R"({"t":"delim","beg":"⟨","end":"𝄞","sep":"∣","grow":false,"shp_match":true,)"
            R"("elems":[[{"t":"run","text":"a"}],[],[{"t":"run","text":"b"}]]},)"
            R"({"t":"func","name":[{"t":"run","text":"sin","sty":"plain"}],"e":[{"t":"run","text":"x"}]},)"
            R"({"t":"lim","upper":true,"e":[{"t":"run","text":"x"}],"lim":[{"t":"run","text":"n"}]},)"
            R"({"t":"acc","chr":"⃗","e":[{"t":"run","text":"v"}]},)"
            R"({"t":"bar","top":true,"e":[{"t":"run","text":"z"}]},)"
            R"({"t":"borderBox","hide":[true,false,true,false],"strike":[false,true,false,true],)"
            R"("e":[{"t":"run","text":"e"}]},)"
            R"({"t":"boxed","e":[{"t":"run","text":"b"}]},)"
            R"({"t":"groupChr","chr":"⏞","top":true,"e":[{"t":"run","text":"a+b"}]},)"
            R"({"t":"eqArr","rows":[[{"t":"run","text":"a=b"}],[]]},)"
            R"({"t":"matrix","rows":[[[{"t":"run","text":"1"}],[]],[[{"t":"run","text":"0"}],)"
            R"([{"t":"run","text":"1"}]]],"col_jc":["left","right"]},)"
            R"({"t":"phant","show":false,"zero_wid":true,"zero_asc":true,"zero_desc":true,)"
            R"("e":[{"t":"run","text":"p"}]}],)"
            R"("omml":"<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>","jc":"right","linear":true})");
}

// Runs are by far the shortest nodes: only text is always written, and a field at its default is
// dropped. Structures write their fields even when these are empty, false or null.
TEST(MathJson, DefaultsAreWrittenForStructuresAndLeftOutForRuns) {
  Math m;
  // The hide flags of the nary come out true because its builder was given empty limits, while
  // rad, unlike root, leaves an empty degree unhidden.
  m.nodes = L({r("x"), up("y"), rad({}, {}), nary(U'∑', {}, {}, {}), mnode::Delim{}, mnode::Phant{},
               mnode::Script{ScriptKind::Sub, L("x"), {}, {}}, mnode::Matrix{}});
  EXPECT_EQ(json::to_compact(m),
            R"({"nodes":[{"t":"run","text":"x"},{"t":"run","text":"y","sty":"plain"},)"
            R"({"t":"rad","deg":[],"deg_hide":false,"e":[]},)"
            R"({"t":"nary","chr":"∑","lim_loc":null,"grow":false,"sub_hide":true,"sup_hide":true,"sub":[],)"
            R"("sup":[],"e":[]},)"
            R"({"t":"delim","beg":null,"end":null,"sep":null,"grow":true,"shp_match":false,"elems":[]},)"
            R"({"t":"phant","show":true,"zero_wid":false,"zero_asc":false,"zero_desc":false,"e":[]},)"
            R"({"t":"script","kind":"sub","base":[{"t":"run","text":"x"}],"sub":[],"sup":[]},)"
            R"({"t":"matrix","rows":[],"col_jc":[]}]})");
  // A value tree keeps its keys sorted, the tag among them.
  EXPECT_EQ(json::to_value(frac(L("a"), L("b"))).to_compact(),
            R"({"den":[{"t":"run","text":"b"}],"kind":"bar","num":[{"t":"run","text":"a"}],"t":"frac"})");
  // The keys come out as e, name, t, although the type itself is written with the name first.
  EXPECT_EQ(json::to_value(func({}, {})).to_compact(), R"({"e":[],"name":[],"t":"func"})");
  // For a whole equation the rule is that of runs: fields at their defaults are left out, down to
  // an empty object.
  EXPECT_EQ(json::to_compact(Math{}), "{}");
  Math only_nodes;
  only_nodes.nodes = L("x");
  EXPECT_EQ(json::to_compact(only_nodes), R"({"nodes":[{"t":"run","text":"x"}]})");
}

// The tail of the message for an unknown tag. The names stand in index order, so frac is 1, rad is
// 3 and phant is 15, the last index accepted.
constexpr const char* NODE_TAG_LIST =
    "one of `run`, `frac`, `script`, `rad`, `nary`, `delim`, `func`, `lim`, `acc`, `bar`, `borderBox`, `boxed`, "
    "`groupChr`, `eqArr`, `matrix`, `phant`";

// A node is an object with its tag under "t", at any position, or an array that begins with the
// tag. The tag is a name or an index from 0 to 15. Index 16 is a fault of value, but -1, null and
// 1.0 are faults of type, as they can't be an index at all. The name is matched exactly, so "Frac"
// is unknown.
TEST(MathJson, NodesByNameOrIndexAndTheFaultsOfTheEnvelope) {
  // Declared before the table because rows keep the pointer from c_str(), which is valid only
  // while this string lives and stays unchanged.
  const std::string unknown = std::string("unknown variant `Frac`, expected ") + NODE_TAG_LIST;
  // A row gives the input and then either the JSON written back or the message of the fault.
  // Further entries hold outcomes that differ between the sources: a repeated key is a fault where
  // the keys are read one by one, but the last entry expects a normal node.
  const SourceCase cases[] = {
      {R"({"t": "frac", "num": [], "den": []})", R"({"t":"frac","kind":"bar","num":[],"den":[]})"},
      {R"({"num": [], "den": [], "t": "frac"})", R"({"t":"frac","kind":"bar","num":[],"den":[]})"},
      {R"({"t": 1, "num": [], "den": []})", R"({"t":"frac","kind":"bar","num":[],"den":[]})"},
      {R"({"t": 0, "text": "x"})", R"({"t":"run","text":"x"})"},
      {R"({"t": 15, "e": []})", R"({"t":"phant","show":true,"zero_wid":false,"zero_asc":false,"zero_desc":false,"e":[]})"},
      {R"(["rad", [], true, []])", R"({"t":"rad","deg":[],"deg_hide":true,"e":[]})"},
      {R"([3, [], true, []])", R"({"t":"rad","deg":[],"deg_hide":true,"e":[]})"},
      {R"({"text": "a", "t": "run"})", R"({"t":"run","text":"a"})"},
      {R"({"t": "Frac", "num": [], "den": []})", unknown.c_str()},
      {R"({"t": 16})", "invalid value: integer `16`, expected variant index 0 <= i < 16"},
      {R"({"t": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"t": null})", "invalid type: null, expected variant identifier"},
      {R"({"t": 1.0})", "invalid type: floating point `1.0`, expected variant identifier"},
      {R"({"num": [], "den": []})", "missing field `t`"},
      {"[]", "missing field `t`"},
      {R"({"t": "frac", "t": "frac", "num": [], "den": []})", "duplicate field `t`", nullptr,
       R"({"t":"frac","kind":"bar","num":[],"den":[]})"},
      {R"("frac")", "invalid type: string \"frac\", expected internally tagged enum MNode"},
      {"null", "invalid type: null, expected internally tagged enum MNode"},
      {"7", "invalid type: integer `7`, expected internally tagged enum MNode"},
      // A fault of the tag comes before the faults of the fields.
      {R"({"num": 1, "t": "Frac"})", unknown.c_str()},
  };
  // Reads the rows as single nodes, so the messages name MNode where the envelope itself has the
  // wrong shape.
  source_cases::expect_outcomes<MNode>(cases);

  // Elements of a list may mix the object and the array form. One faulty element fails the whole
  // list, and a single node is not accepted in place of a list of one.
  const SourceCase lists[] = {
      {R"([{"t": "run", "text": "a"}, [0, "b"]])", R"([{"t":"run","text":"a"},{"t":"run","text":"b"}])"},
      {R"({"t": "run", "text": "a"})", "invalid type: map, expected a sequence"},
      {R"([{"t": "run", "text": "a"}, {"t": "run"}])", "missing field `text`"},
  };
  source_cases::expect_outcomes<NodeList>(lists);
}

// Null means unset for sty, size, color, font and brk. For scr it is a fault, because that field
// has a default value, roman, and no unset state.
TEST(MathJson, RunsReadAndTheirFaults) {
  // The array form holds the nine fields after the tag, in written order, and may stop early once
  // text is given. The tag is not counted in the lengths: ["run"] has length 0, and the row with
  // ten values after the tag reports 10 against 9. Enum values are also accepted as a map with a
  // single key, such as {"italic": null}. An integer size is read as a float, so 11 is written
  // back as 11.0, and brk ends at 255.
  const SourceCase cases[] = {
      {R"({"t": "run", "text": "a", "sty": null, "size": null, "color": null, "font": null, "brk": null})",
       R"({"t":"run","text":"a"})"},
      {R"({"t": "run", "text": "a", "scr": "roman", "nor": false, "lit": false, "extra": 1})",
       R"({"t":"run","text":"a"})"},
      {R"({"t": "run", "text": "a", "sty": {"italic": null}, "scr": {"script": {}}, "size": 11, "brk": 255})",
       R"({"t":"run","text":"a","sty":"italic","scr":"script","size":11.0,"brk":255})"},
      {R"(["run", "a", "bold", "monospace", true, false, 9, [1, 2, 3], "F", 4])",
       R"({"t":"run","text":"a","sty":"bold","scr":"monospace","nor":true,"size":9.0,"color":[1,2,3],"font":"F","brk":4})"},
      {R"(["run", "a", null, "doubleStruck"])", R"({"t":"run","text":"a","scr":"doubleStruck"})"},
      {R"({"t": "run"})", "missing field `text`"},
      {R"(["run"])", "invalid length 0, expected struct MRun"},
      {R"(["run", "a", null, "roman", false, false, null, null, null, null, 1])",
       "invalid length 10, expected 9 elements in sequence"},
      {R"({"t": "run", "text": "a", "sty": "Bold"})",
       "unknown variant `Bold`, expected one of `plain`, `bold`, `italic`, `boldItalic`"},
      {R"({"t": "run", "text": "a", "sty": "bold", "sty": "bold"})", "duplicate field `sty`", nullptr,
       R"({"t":"run","text":"a","sty":"bold"})"},
      {R"({"t": "run", "text": "a", "scr": null})", "invalid type: null, expected string or map"},
      {R"({"t": "run", "text": "a", "nor": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"t": "run", "text": "a", "brk": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"t": "run", "text": 5})", "invalid type: integer `5`, expected a string"},
  };
  source_cases::expect_outcomes<MNode>(cases);
}

// Covers the fields inside the variants, once the tag is known. Absent optional keys take the
// type's defaults and not those of the builders: a nary without limits reads with sub_hide false,
// though the nary builder would set it to true. Unknown keys are skipped whatever they hold,
// including keys that belong to another variant, such as top on an acc.
TEST(MathJson, StructuresReadAndTheirFaults) {
  // For an array that is too short, the reported length is the position of the first missing field
  // that has no default, counted from 0 after the tag. ["rad", []] lacks deg_hide, which has a
  // default, and then e at position 2, so it reports 2 although one value was given. In a delim,
  // beg and end may be absent as keys but not as array values: ["delim"] reports 0 and ["delim",
  // "("] reports 1, while with both given the next fault is elems at 5.
  const SourceCase cases[] = {
      // Defaults of absent keys; keys of other variants are skipped.
      {R"({"t": "rad", "e": []})", R"({"t":"rad","deg":[],"deg_hide":false,"e":[]})"},
      {R"({"t": "rad", "deg": [], "e": [], "top": true, "extra": {"a": [1]}})",
       R"({"t":"rad","deg":[],"deg_hide":false,"e":[]})"},
      {R"({"t": "delim", "elems": []})",
       R"({"t":"delim","beg":null,"end":null,"sep":null,"grow":true,"shp_match":false,"elems":[]})"},
      {R"({"t": "delim", "beg": "(", "end": null, "elems": [[]]})",
       R"({"t":"delim","beg":"(","end":null,"sep":null,"grow":true,"shp_match":false,"elems":[[]]})"},
      {R"({"t": "nary", "chr": "∫", "lim_loc": null, "e": []})",
       R"({"t":"nary","chr":"∫","lim_loc":null,"grow":false,"sub_hide":false,"sup_hide":false,"sub":[],"sup":[],)"
       R"("e":[]})"},
      {R"({"t": "nary", "chr": "𝛴", "lim_loc": {"undOvr": null}, "e": []})",
       R"({"t":"nary","chr":"𝛴","lim_loc":"undOvr","grow":false,"sub_hide":false,"sup_hide":false,"sub":[],)"
       R"("sup":[],"e":[]})"},
      {R"({"t": "phant", "e": []})",
       R"({"t":"phant","show":true,"zero_wid":false,"zero_asc":false,"zero_desc":false,"e":[]})"},
      {R"({"t": "borderBox", "e": []})",
       R"({"t":"borderBox","hide":[false,false,false,false],"strike":[false,false,false,false],"e":[]})"},
      {R"({"t": "matrix", "rows": [[[]]], "col_jc": ["left", {"right": null}, {"center": {}}]})",
       R"({"t":"matrix","rows":[[[]]],"col_jc":["left","right","center"]})"},
      {R"({"t": "acc", "chr": "^", "e": [], "top": true})", R"({"t":"acc","chr":"^","e":[]})"},
      {R"({"t": "boxed", "e": [], "extra": {"any": [1, 2]}})", R"({"t":"boxed","e":[]})"},
      {R"(["script", "sub", []])", R"({"t":"script","kind":"sub","base":[],"sub":[],"sup":[]})"},
      {R"(["matrix", [[[]]]])", R"({"t":"matrix","rows":[[[]]],"col_jc":[]})"},
      {R"(["bar", true, []])", R"({"t":"bar","top":true,"e":[]})"},
      {R"j(["delim", "(", ")", null, true, false, [[]]])j",
       R"j({"t":"delim","beg":"(","end":")","sep":null,"grow":true,"shp_match":false,"elems":[[]]})j"},
      // Missing keys, in the written order.
      {R"({"t": "nary", "e": []})", "missing field `chr`"},
      {R"({"t": "nary"})", "missing field `chr`"},
      {R"({"t": "frac"})", "missing field `num`"},
      {R"({"t": "frac", "num": []})", "missing field `den`"},
      {R"({"t": "delim", "grow": true})", "missing field `elems`"},
      {R"({"t": "lim"})", "missing field `upper`"},
      {R"({"t": "script", "base": []})", "missing field `kind`"},
      {R"({"t": "groupChr", "chr": "⏟", "e": []})", "missing field `top`"},
      {R"({"t": "eqArr"})", "missing field `rows`"},
      // Repeated keys.
      {R"({"t": "frac", "num": [], "num": [], "den": []})", "duplicate field `num`", nullptr,
       R"({"t":"frac","kind":"bar","num":[],"den":[]})"},
      {R"({"t": "boxed", "e": [], "e": []})", "duplicate field `e`", nullptr, R"({"t":"boxed","e":[]})"},
      // The array form, too short and too long.
      {R"(["rad", []])", "invalid length 2, expected struct variant MNode::Rad with 3 elements"},
      {R"(["rad", [], true, [], []])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["frac"])", "invalid length 1, expected struct variant MNode::Frac with 3 elements"},
      {R"(["frac", "bar", []])", "invalid length 2, expected struct variant MNode::Frac with 3 elements"},
      {R"(["nary", "∑"])", "invalid length 7, expected struct variant MNode::Nary with 8 elements"},
      {R"(["nary"])", "invalid length 0, expected struct variant MNode::Nary with 8 elements"},
      {R"(["delim"])", "invalid length 0, expected struct variant MNode::Delim with 6 elements"},
      {R"(["delim", "("])", "invalid length 1, expected struct variant MNode::Delim with 6 elements"},
      {R"j(["delim", "(", ")"])j", "invalid length 5, expected struct variant MNode::Delim with 6 elements"},
      {R"(["phant"])", "invalid length 4, expected struct variant MNode::Phant with 5 elements"},
      {R"(["lim", true, []])", "invalid length 2, expected struct variant MNode::Lim with 3 elements"},
      {R"(["borderBox", [false, false, false, false]])",
       "invalid length 2, expected struct variant MNode::BorderBox with 3 elements"},
      {R"(["boxed"])", "invalid length 0, expected struct variant MNode::Boxed with 1 element"},
      {R"(["bar", true, [], []])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["boxed", [], []])", "invalid length 2, expected 1 element in sequence"},
      // Values of the wrong type or shape.
      {R"({"t": "rad", "deg_hide": 1, "e": []})", "invalid type: integer `1`, expected a boolean"},
      {R"({"t": "rad", "deg_hide": null, "e": []})", "invalid type: null, expected a boolean"},
      {R"({"t": "frac", "num": null, "den": []})", "invalid type: null, expected a sequence"},
      {R"({"t": "script", "kind": "sub", "base": [], "sub": null})", "invalid type: null, expected a sequence"},
      {R"({"t": "nary", "chr": "", "e": []})", "invalid value: string \"\", expected a character"},
      {R"({"t": "nary", "chr": "ab", "e": []})", "invalid value: string \"ab\", expected a character"},
      {R"({"t": "acc", "chr": 770, "e": []})", "invalid type: integer `770`, expected a character"},
      {R"({"t": "groupChr", "chr": null, "top": true, "e": []})", "invalid type: null, expected a character"},
      {R"({"t": "script", "kind": "Sub", "base": []})",
       "unknown variant `Sub`, expected one of `sup`, `sub`, `subSup`, `pre`"},
      {R"({"t": "script", "kind": 1, "base": []})", "invalid type: integer `1`, expected string or map"},
      {R"({"t": "nary", "chr": "∑", "lim_loc": "under", "e": []})",
       "unknown variant `under`, expected `undOvr` or `subSup`"},
      {R"({"t": "frac", "kind": {}, "num": [], "den": []})", "invalid value: map, expected map with a single key"},
      {R"({"t": "frac", "kind": {"bar": null, "noBar": null}, "num": [], "den": []})",
       "invalid value: map, expected map with a single key"},
      {R"({"t": "matrix", "rows": [], "col_jc": [{"left": "x"}]})",
       "invalid type: string \"x\", expected unit"},
      {R"({"t": "matrix", "rows": {}})", "invalid type: map, expected a sequence"},
      {R"({"t": "eqArr", "rows": [{}]})", "invalid type: map, expected a sequence"},
      {R"({"t": "borderBox", "hide": [true, false, false], "e": []})",
       "invalid length 3, expected an array of length 4"},
      {R"({"t": "borderBox", "strike": [true, false, false, false, true], "e": []})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"t": "borderBox", "hide": true, "e": []})", "invalid type: boolean `true`, expected an array of length 4"},
      {R"({"t": "borderBox", "hide": [1, 0, 0, 0], "e": []})", "invalid type: integer `1`, expected a boolean"},
  };
  // The character rows count characters and not bytes: "𝛴" is read as one, whereas "" and "ab" are
  // refused, as is the number 770. The hide and strike arrays need exactly four booleans; a
  // shorter one is not filled up with false.
  source_cases::expect_outcomes<MNode>(cases);
}

// Reads the two types that hold no tag: the equation as a whole and the math settings of a
// document. Both accept an object or an array of fields in written order.
TEST(MathJson, EquationsAndMathSettings) {
  // Values equal to their default disappear when written back, so an input with empty nodes, empty
  // omml, centerGroup and false gives {}. The row with five array values has three messages,
  // because the sources notice the surplus value at different points.
  const SourceCase equations[] = {
      {"{}", "{}"},
      {R"({"linear": true})", R"({"linear":true})"},
      {R"({"nodes": [], "jc": "left", "colour": 1})", R"({"jc":"left"})"},
      {R"({"nodes": [], "omml": "", "jc": "centerGroup", "linear": false})", "{}"},
      {R"([[{"t": "run", "text": "x"}], "<m/>", "center"])", R"({"nodes":[{"t":"run","text":"x"}],"omml":"<m/>","jc":"center"})"},
      {R"({"jc": "Left"})", "unknown variant `Left`, expected one of `centerGroup`, `center`, `left`, `right`"},
      {R"({"jc": {"left": null}})", R"({"jc":"left"})"},
      {R"({"omml": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"linear": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"linear": true, "linear": true})", "duplicate field `linear`", nullptr, R"({"linear":true})"},
      {R"([[], "", "left", false, 1])", "trailing characters", "invalid length 5, expected 4 elements in sequence",
       "invalid length 5, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct Math"},
  };
  source_cases::expect_outcomes<Math>(equations);

  // The settings differ from an equation in that they are written in full. The text serves the
  // first two rows and also the check of the whole document settings at the end.
  const char* all_defaults = R"({"brkBin":"before","brkBinSub":"minusMinus","wrapIndent":72.0,"wrapRight":false})";
  // Every field has a default, so both {} and [] are complete. A whole number is accepted for
  // wrapIndent and written back as a float, 36 as 36.0. In the row with the repeated key, the
  // source that does not refuse it keeps the later value, 2.0.
  const SourceCase props[] = {
      {"{}", all_defaults},
      {"[]", all_defaults},
      {R"({"brkBin": {"after": null}, "wrapIndent": 36})",
       R"({"brkBin":"after","brkBinSub":"minusMinus","wrapIndent":36.0,"wrapRight":false})"},
      {R"(["repeat", "plusMinus", 1.5, true])",
       R"({"brkBin":"repeat","brkBinSub":"plusMinus","wrapIndent":1.5,"wrapRight":true})"},
      {R"({"brkBin": "Before"})", "unknown variant `Before`, expected one of `before`, `after`, `repeat`"},
      {R"({"brkBinSub": "minus"})",
       "unknown variant `minus`, expected one of `minusMinus`, `minusPlus`, `plusMinus`"},
      {R"({"wrapRight": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"wrapIndent": "72"})", "invalid type: string \"72\", expected f32"},
      {R"({"wrapIndent": 1, "wrapIndent": 2})", "duplicate field `wrapIndent`", nullptr,
       R"({"brkBin":"before","brkBinSub":"minusMinus","wrapIndent":2.0,"wrapRight":false})"},
  };
  source_cases::expect_outcomes<MathProps>(props);

  // In the settings: null or a missing key is none, and none is not written.
  auto none = json::from_text<Settings>(R"({"math": null})");
  // Stops the test before none is dereferenced, and prints the reason the text was refused.
  ASSERT_TRUE(none) << none.error().to_string();
  EXPECT_FALSE(none->math.has_value());
  // Looks for the quoted key, so a null that was read does not come back as "math":null.
  EXPECT_EQ(json::to_compact(*none).find("\"math\""), std::string::npos);
  // An empty object is not the same as null: the settings are present and hold their defaults.
  auto empty = json::from_text<Settings>(R"({"math": {}})");
  ASSERT_TRUE(empty) << empty.error().to_string();
  // Compares the optional with a value, which holds only if it is set and equal, so no separate
  // check for has_value is needed.
  EXPECT_EQ(empty->math, MathProps{});
  // Being present, the settings are written with all four fields, even though these are defaults.
  EXPECT_NE(json::to_compact(*empty).find(std::string("\"math\":") + all_defaults), std::string::npos);
}

// Checks the equation as it sits in an inline object, with the type tag in front and the tree
// under "math".
TEST(MathJson, EquationObjectsCarryTheirTree) {
  obj::Equation eq;
  // Set by hand next to the tree. The linear text and the nodes are separate fields here, and
  // nothing in this test derives one from the other.
  eq.linear = "x^2";
  eq.display = true;
  eq.math.nodes = L({sup(L("x"), L("2"))});
  // Within "math" only the nodes appear, because omml, jc and linear are still at their defaults.
  // The script writes its empty sub all the same, as structures do.
  EXPECT_EQ(json::to_compact(InlineObject(eq)),
            R"({"type":"equation","linear":"x^2","display":true,"math":{"nodes":[{"t":"script","kind":"sup",)"
            R"("base":[{"t":"run","text":"x"}],"sub":[],"sup":[{"t":"run","text":"2"}]}]}})");
  // A tree without nodes is left out, whatever else it holds.
  eq.math.nodes.clear();
  // Gives the equation something besides nodes, so that the check below shows that the nodes alone
  // decide whether "math" is written.
  eq.math.omml = "<m:oMath/>";
  EXPECT_EQ(json::to_compact(InlineObject(eq)), R"({"type":"equation","linear":"x^2","display":true})");
}

// Writing and reading treat depth differently: the writer cuts a tree that is too deep and still
// succeeds, while the reader refuses a value that is too deep and reports an error.
TEST(MathJson, NestingIsBounded) {
  // Deeper than any reader builds: written down to MAX_NESTING levels of
  // lists (the rest as empty lists), which read back.
  NodeList deep = nested_fracs(300);
  std::string text = json::to_compact(deep);
  // Goes through a value tree instead of the text, so the bound must hold for to_value as well as
  // for to_compact.
  auto back = json::from_value<NodeList>(json::to_value(deep));
  ASSERT_TRUE(back) << back.error().to_string();
  // The depth read back equals the bound exactly, so the writer neither stops early nor goes one
  // level too far.
  EXPECT_EQ(math::depth_of(*back, 1000), math::MAX_NESTING);
  // Text written from the full tree and from the shortened one must agree. This also shows that
  // to_compact and to_value cut at the same level, and that a second pass removes nothing more.
  EXPECT_EQ(json::to_compact(*back), text);

  // A value tree nested deeper is refused.
  json::Value nodes = json::Value::array();
  // Builds the nesting from the inside out, starting with an empty list. The value tree is made by
  // hand because the writer would have cut it. A turn adds an object and an array around it, so
  // 200 turns give 400 levels of values for 200 nodes.
  for (int k = 0; k < 200; ++k) {
    json::Value node = json::Value::object({{"t", "boxed"}});
    // Moves the list built so far into the new node. The variable is then given a fresh list on
    // the next line, so its moved-from state is never read.
    node.set("e", std::move(nodes));
    nodes = json::Value::array({std::move(node)});
  }
  auto refused = json::from_value<NodeList>(nodes);
  // Has to hold before error() is called on the next line. A reader that accepted the tree would
  // stop the test here.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "recursion limit exceeded");
}

}  // namespace
}  // namespace brivel::doc
