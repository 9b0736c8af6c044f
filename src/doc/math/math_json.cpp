// The JSON of equations: runs, the sixteen node variants, equations.
#include "doc/math/math.h"

#include "base/try.h"
#include "doc/json/char_json.h"
#include "doc/json/f32_json.h"
#include "doc/json/tagged_value.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;
using json::FIELD_OPTIONAL_STRICT_SEQ;

// ------------------------------------------------------------ runs

bool omit_roman(const void* rec) { return static_cast<const MRun*>(rec)->scr == MScr::Roman; }
// True means the key is left out on writing. The record comes as an untyped pointer, so these
// predicates may only stand in a table that describes MRun.
bool omit_false_nor(const void* rec) { return !static_cast<const MRun*>(rec)->nor; }
bool omit_false_lit(const void* rec) { return !static_cast<const MRun*>(rec)->lit; }

// Formatting is written only when set; on reading every key but "text" may
// be missing, and the optional ones may be null.
const json::FieldDesc MRUN_FIELDS[] = {
    json::field<&MRun::text>("text"),
    json::field<&MRun::sty>("sty"),
    json::field<&MRun::scr>("scr", FIELD_DEFAULT, omit_roman),
    json::field<&MRun::nor>("nor", FIELD_DEFAULT, omit_false_nor),
    json::field<&MRun::lit>("lit", FIELD_DEFAULT, omit_false_lit),
    json::field<&MRun::size>("size"),
    json::field<&MRun::color>("color"),
    json::field<&MRun::font>("font"),
    json::field<&MRun::brk>("brk"),
};
// The array form names the run itself when it is empty.
const json::RecordDesc MRUN_DESC{"struct MRun", "struct MRun", MRUN_FIELDS};

// ------------------------------------------------------------ structures
//
// Every field is written every time, an absent optional value as null.

using namespace mnode;

// The order of the entries matters as well as the keys, since a record can also be given in array
// form.
constexpr json::FieldDesc FRAC_FIELDS[] = {
    json::field<&Frac::kind>("kind", FIELD_DEFAULT),
    json::field<&Frac::num>("num"),
    json::field<&Frac::den>("den"),
};
// The kind carries no default because it decides which scripts are shown; either script may be
// missing, as a superscript alone has no use for "sub".
constexpr json::FieldDesc SCRIPT_FIELDS[] = {
    json::field<&Script::kind>("kind"),
    json::field<&Script::base>("base"),
    json::field<&Script::sub>("sub", FIELD_DEFAULT),
    json::field<&Script::sup>("sup", FIELD_DEFAULT),
};
constexpr json::FieldDesc RAD_FIELDS[] = {
    json::field<&Rad::deg>("deg", FIELD_DEFAULT),
    json::field<&Rad::deg_hide>("deg_hide", FIELD_DEFAULT),
    json::field<&Rad::e>("e"),
};
// The operator character goes through char_field, unlike the plain members. Both limits and their
// hide flags are defaulted, while the operand "e" is not.
constexpr json::FieldDesc NARY_FIELDS[] = {
    char_field<&Nary::chr>("chr"),
    json::field<&Nary::lim_loc>("lim_loc", FIELD_NULL_WHEN_UNSET),
    json::field<&Nary::grow>("grow", FIELD_DEFAULT),
    json::field<&Nary::sub_hide>("sub_hide", FIELD_DEFAULT),
    json::field<&Nary::sup_hide>("sup_hide", FIELD_DEFAULT),
    json::field<&Nary::sub>("sub", FIELD_DEFAULT),
    json::field<&Nary::sup>("sup", FIELD_DEFAULT),
    json::field<&Nary::e>("e"),
};
// The array form must give "beg" and "end" (they have no default there).
constexpr json::FieldDesc DELIM_FIELDS[] = {
    optional_char_field<&Delim::beg>("beg", FIELD_NULL_WHEN_UNSET | FIELD_OPTIONAL_STRICT_SEQ),
    optional_char_field<&Delim::end>("end", FIELD_NULL_WHEN_UNSET | FIELD_OPTIONAL_STRICT_SEQ),
    optional_char_field<&Delim::sep>("sep", FIELD_NULL_WHEN_UNSET),
    json::field<&Delim::grow>("grow", FIELD_DEFAULT),
    json::field<&Delim::shp_match>("shp_match", FIELD_DEFAULT),
    json::field<&Delim::elems>("elems"),
};
constexpr json::FieldDesc FUNC_FIELDS[] = {
    json::field<&Func::name>("name"),
    json::field<&Func::e>("e"),
};
// None of the three has a default, so the side the limit stands on has to be stated.
constexpr json::FieldDesc LIM_FIELDS[] = {
    json::field<&Lim::upper>("upper"),
    json::field<&Lim::e>("e"),
    json::field<&Lim::lim>("lim"),
};
constexpr json::FieldDesc ACC_FIELDS[] = {
    char_field<&Acc::chr>("chr"),
    json::field<&Acc::e>("e"),
};
constexpr json::FieldDesc BAR_FIELDS[] = {
    json::field<&Bar::top>("top"),
    json::field<&Bar::e>("e"),
};
constexpr json::FieldDesc BORDER_BOX_FIELDS[] = {
    json::field<&BorderBox::hide>("hide", FIELD_DEFAULT),
    json::field<&BorderBox::strike>("strike", FIELD_DEFAULT),
    json::field<&BorderBox::e>("e"),
};
constexpr json::FieldDesc BOXED_FIELDS[] = {json::field<&Boxed::e>("e")};
constexpr json::FieldDesc GROUP_CHR_FIELDS[] = {
    char_field<&GroupChr::chr>("chr"),
    json::field<&GroupChr::top>("top"),
    json::field<&GroupChr::e>("e"),
};
// Each row is itself a node list, so it passes through the NodeList codec and counts as one
// nesting level.
constexpr json::FieldDesc EQ_ARR_FIELDS[] = {json::field<&EqArr::rows>("rows")};
constexpr json::FieldDesc MATRIX_FIELDS[] = {
    json::field<&Matrix::rows>("rows"),
    json::field<&Matrix::col_jc>("col_jc", FIELD_DEFAULT),
};
constexpr json::FieldDesc PHANT_FIELDS[] = {
    json::field<&Phant::show>("show", FIELD_DEFAULT),
    json::field<&Phant::zero_wid>("zero_wid", FIELD_DEFAULT),
    json::field<&Phant::zero_asc>("zero_asc", FIELD_DEFAULT),
    json::field<&Phant::zero_desc>("zero_desc", FIELD_DEFAULT),
    json::field<&Phant::e>("e"),
};

// Adjacent literals are joined, so Frac with "3 elements" gives "struct variant MNode::Frac with 3
// elements". COUNT is not computed: when a field is added to a table, its count below has to be
// changed by hand.
#define BRIVEL_MNODE_DESC(NAME, Type, N, COUNT)                                                             \
  const json::RecordDesc NAME{"struct variant MNode::" #Type, "struct variant MNode::" #Type " with " COUNT, \
                              N}
BRIVEL_MNODE_DESC(FRAC_DESC, Frac, FRAC_FIELDS, "3 elements");
BRIVEL_MNODE_DESC(SCRIPT_DESC, Script, SCRIPT_FIELDS, "4 elements");
BRIVEL_MNODE_DESC(RAD_DESC, Rad, RAD_FIELDS, "3 elements");
BRIVEL_MNODE_DESC(NARY_DESC, Nary, NARY_FIELDS, "8 elements");
BRIVEL_MNODE_DESC(DELIM_DESC, Delim, DELIM_FIELDS, "6 elements");
BRIVEL_MNODE_DESC(FUNC_DESC, Func, FUNC_FIELDS, "2 elements");
BRIVEL_MNODE_DESC(LIM_DESC, Lim, LIM_FIELDS, "3 elements");
BRIVEL_MNODE_DESC(ACC_DESC, Acc, ACC_FIELDS, "2 elements");
BRIVEL_MNODE_DESC(BAR_DESC, Bar, BAR_FIELDS, "2 elements");
BRIVEL_MNODE_DESC(BORDER_BOX_DESC, BorderBox, BORDER_BOX_FIELDS, "3 elements");
BRIVEL_MNODE_DESC(BOXED_DESC, Boxed, BOXED_FIELDS, "1 element");
BRIVEL_MNODE_DESC(GROUP_CHR_DESC, GroupChr, GROUP_CHR_FIELDS, "3 elements");
BRIVEL_MNODE_DESC(EQ_ARR_DESC, EqArr, EQ_ARR_FIELDS, "1 element");
BRIVEL_MNODE_DESC(MATRIX_DESC, Matrix, MATRIX_FIELDS, "2 elements");
BRIVEL_MNODE_DESC(PHANT_DESC, Phant, PHANT_FIELDS, "5 elements");
#undef BRIVEL_MNODE_DESC

// The field table of each variant, in variant order.
const json::RecordDesc* const NODE_DESCS[] = {
    &MRUN_DESC,  &FRAC_DESC, &SCRIPT_DESC,     &RAD_DESC,   &NARY_DESC,      &DELIM_DESC,  &FUNC_DESC,   &LIM_DESC,
    &ACC_DESC,   &BAR_DESC,  &BORDER_BOX_DESC, &BOXED_DESC, &GROUP_CHR_DESC, &EQ_ARR_DESC, &MATRIX_DESC, &PHANT_DESC,
};
// Catches a variant added without a table, but not a wrong order. The order matters because the
// tables are picked by variant index and applied to an untyped pointer; a swapped pair would read
// one type through the fields of another.
static_assert(std::size(NODE_DESCS) == std::variant_size_v<MNode::Kind>);

// The pointer has lost its type and is only meaningful together with NODE_DESCS[n.index()]. It
// goes stale once the node takes another alternative.
const void* active(const MNode& n) {
  return std::visit([](const auto& v) -> const void* { return &v; }, n.value);
}

template <size_t... I>
void* emplace_variant(MNode::Kind& v, size_t index, std::index_sequence<I...>) {
  void* out = nullptr;
  (void)((index == I ? (out = &v.template emplace<I>(), true) : false) || ...);
  return out;
}

// Levels of node lists being read or written on this thread. Lists nest
// through the field tables, so the depth can't travel as an argument.
thread_local size_t g_read_depth = 0;
// Kept apart from the reading depth, so that neither direction uses up the levels of the other.
// Both write and to_value count here.
thread_local size_t g_write_depth = 0;

// Counts one list level for as long as the object lives, so the codecs below must hold it in a
// named local for the whole list.
class Level {
 public:
  // Counts before beyond() can be asked, so the outermost list is level 1.
  explicit Level(size_t& depth) : m_depth(depth) { ++m_depth; }
  // Runs on early error returns too, so a failed read doesn't leave the thread's count raised for
  // the next one.
  ~Level() { --m_depth; }
  // A copy would lower the counter a second time without having raised it.
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  /// Whether this level is one too many.
  bool beyond() const { return m_depth > math::MAX_NESTING; }

 private:
  // A reference, because the thread's own counter has to change, not a copy of it.
  size_t& m_depth;
};

// ------------------------------------------------------------ equations

bool omit_no_nodes(const void* rec) { return static_cast<const Math*>(rec)->nodes.empty(); }
bool omit_no_omml(const void* rec) { return static_cast<const Math*>(rec)->omml.empty(); }
// The value tested here must stay the one a default Math holds, or an omitted key would read back
// as something else. The same goes for the other predicates of this table.
bool omit_center_group(const void* rec) { return static_cast<const Math*>(rec)->jc == MathJc::CenterGroup; }
bool omit_not_linear(const void* rec) { return !static_cast<const Math*>(rec)->linear; }

// Unlike the structures above, an equation leaves out each key whose value is the default; one
// with only defaults writes none of the four.
const json::FieldDesc MATH_FIELDS[] = {
    json::field<&Math::nodes>("nodes", FIELD_DEFAULT, omit_no_nodes),
    json::field<&Math::omml>("omml", FIELD_DEFAULT, omit_no_omml),
    json::field<&Math::jc>("jc", FIELD_DEFAULT, omit_center_group),
    json::field<&Math::linear>("linear", FIELD_DEFAULT, omit_not_linear),
};

}  // namespace

const json::RecordDesc MATH_DESC{"struct Math", "struct Math with 4 elements", MATH_FIELDS};

}  // namespace brivel::doc

// These macros stand outside the namespace, so names are given in full. MRUN_DESC has internal
// linkage, which ties the codec of MRun to this source file.
BRIVEL_JSON_ENUM_IMPL(brivel::doc::MathJc, brivel::doc::MATH_JC_NAMES, "enum MathJc")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::MSty, brivel::doc::MSTY_NAMES, "enum MSty")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::MScr, brivel::doc::MSCR_NAMES, "enum MScr")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::FracKind, brivel::doc::FRAC_KIND_NAMES, "enum FracKind")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::ScriptKind, brivel::doc::SCRIPT_KIND_NAMES, "enum ScriptKind")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::LimLoc, brivel::doc::LIM_LOC_NAMES, "enum LimLoc")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::ColJc, brivel::doc::COL_JC_NAMES, "enum ColJc")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::MRun, brivel::doc::MRUN_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Math, brivel::doc::MATH_DESC)

void brivel::json::Codec<brivel::doc::MNode>::write(Writer& w, const doc::MNode& v) {
  // The tag and the fields share one flat object, so no structure may have a field with the key
  // "t".
  w.begin_object();
  w.key("t");
  w.string(v.tag());
  write_fields(w, doc::active(v), *doc::NODE_DESCS[v.index()]);
  w.end_object();
}

// Must produce the same keys as write, which is why both use the same table for the active
// alternative.
brivel::json::Value brivel::json::Codec<brivel::doc::MNode>::to_value(const doc::MNode& v) {
  Value out = Value::object({{"t", v.tag()}});
  fields_to_value(out, doc::active(v), *doc::NODE_DESCS[v.index()]);
  return out;
}

// A node is taken whole before it is read, so that its tag may stand
// anywhere and be given by name or by index from every source.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::MNode>::read(De& de, doc::MNode& out) {
  Content value = TRY(de.capture());
  // Wrapped in a lambda so that errors from splitting off the tag and from reading the fields
  // leave through one place, where de.fix is applied to them.
  auto read = [&]() -> Result<void> {
    auto [k, rest] =
        TRY(doc::tagged::split(std::move(value), "t", doc::MNODE_TAGS, "internally tagged enum MNode"));
    constexpr size_t N = std::variant_size_v<doc::MNode::Kind>;
    // Whatever the node held is replaced by a fresh alternative before its fields are read. The
    // same k then picks the field table, so MNODE_TAGS has to be in variant order as well.
    void* rec = doc::emplace_variant(out.value, k, std::make_index_sequence<N>{});
    return doc::tagged::read_fields(std::move(rest), rec, *doc::NODE_DESCS[k]);
  };
  if (auto r = read(); !r) return std::unexpected(de.fix(std::move(r).error()));
  return {};
}

// Node lists count the levels of a tree. Nodes below MAX_NESTING levels of
// lists are left out on writing (no reader makes such a tree, and it could
// not be read back) and refused on reading.
void brivel::json::Codec<brivel::doc::NodeList>::write(Writer& w, const doc::NodeList& v) {
  doc::Level level(doc::g_write_depth);
  w.begin_array();
  // A list one level too deep is still written, as an empty array, so the output stays well formed
  // and the field keeps its key.
  if (!level.beyond()) {
    for (const doc::MNode& n : v) Codec<doc::MNode>::write(w, n);
  }
  w.end_array();
}

brivel::json::Value brivel::json::Codec<brivel::doc::NodeList>::to_value(const doc::NodeList& v) {
  // Uses the same counter and limit as write, so both forms cut a tree at the same level.
  doc::Level level(doc::g_write_depth);
  Array items;
  if (!level.beyond()) {
    items.reserve(v.size());
    for (const doc::MNode& n : v) items.push_back(Codec<doc::MNode>::to_value(n));
  }
  return Value(std::move(items));
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::NodeList>::read(De& de, doc::NodeList& out) {
  doc::Level level(doc::g_read_depth);
  // The caller's list may hold nodes already; without this, the new ones would be appended to
  // them.
  out.clear();
  TRY(de.begin_seq("a sequence"));
  for (;;) {
    bool more = TRY(de.next_element());
    if (!more) break;
    // Checked only once an element is found, so an empty list one level too deep is accepted. That
    // is just what the writer leaves at the cut, and so its output can be read back.
    if (level.beyond()) return std::unexpected(de.fix(Error::custom("recursion limit exceeded")));
    // The node is read in place at the end of the list, so after an error the list keeps what was
    // read so far, including the unfinished node.
    TRY(Codec<doc::MNode>::read(de, out.emplace_back()));
  }
  return de.end(Form::Seq, out.size());
}
