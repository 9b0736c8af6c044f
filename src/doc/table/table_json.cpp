// JSON of tables, rows and cells, and of the block union that holds them.
// A table is written only as a block: {"kind": "table", "props", "grid",
// "rows", "controls"?}. Nothing is normalised on writing or checked on
// reading beyond the form.
#include "doc/block/block.h"

#include "json/build_budget.h"
#include "json/codec.h"

#include <array>
#include <fmt/format.h>

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

template <typename T>
bool omit_empty_controls(const void* rec) {
  return static_cast<const T*>(rec)->controls.is_empty();
}

// Grid widths without a JSON number would not read back ("grid" refuses
// null): they are written as the nearest finite value.
json::FieldDesc grid_field() {
  json::FieldDesc d = json::field<&Table::grid>("grid");
  d.write = [](json::Writer& w, const void* rec) {
    w.begin_array();
    for (float v : static_cast<const Table*>(rec)->grid) w.f32(json::finite_f32(v));
    w.end_array();
  };
  d.to_value = [](const void* rec) {
    json::Value v = json::Value::array();
    for (float x : static_cast<const Table*>(rec)->grid) v.push(json::Value(static_cast<double>(json::finite_f32(x))));
    return v;
  };
  return d;
}

const json::FieldDesc TABLE_FIELDS[] = {
    json::field<&Table::props>("props", FIELD_DEFAULT),
    grid_field(),
    json::field<&Table::rows>("rows"),
    json::field<&Table::controls>("controls", FIELD_DEFAULT, omit_empty_controls<Table>),
};
const json::FieldDesc ROW_FIELDS[] = {
    json::field<&Row::props>("props", FIELD_DEFAULT),
    json::field<&Row::cells>("cells"),
    json::field<&Row::controls>("controls", FIELD_DEFAULT, omit_empty_controls<Row>),
};
const json::FieldDesc CELL_FIELDS[] = {
    json::field<&Cell::props>("props", FIELD_DEFAULT),
    json::field<&Cell::blocks>("blocks"),
    json::field<&Cell::controls>("controls", FIELD_DEFAULT, omit_empty_controls<Cell>),
};

constexpr std::array<std::string_view, 2> BLOCK_KINDS = {"para", "table"};

// Levels of tables being read on this thread: a reader of any source stops
// where the model's nesting limit does.
thread_local uint32_t g_table_level = 0;

class TableLevel {
 public:
  TableLevel() { ++g_table_level; }
  ~TableLevel() { --g_table_level; }
  TableLevel(const TableLevel&) = delete;
  TableLevel& operator=(const TableLevel&) = delete;
  bool beyond() const { return g_table_level > MAX_TABLE_NESTING; }
};

// A block in memory: the block and its shared handle's count.
constexpr size_t BLOCK_COST = sizeof(Block) + 16;

}  // namespace

const json::RecordDesc TABLE_DESC{"struct Table", "struct Table with 4 elements", TABLE_FIELDS};
const json::RecordDesc ROW_DESC{"struct Row", "struct Row with 3 elements", ROW_FIELDS};
const json::RecordDesc CELL_DESC{"struct Cell", "struct Cell with 3 elements", CELL_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Table, brivel::doc::TABLE_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Row, brivel::doc::ROW_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Cell, brivel::doc::CELL_DESC)

void brivel::json::Codec<brivel::doc::Block>::write(Writer& w, const doc::Block& b) {
  w.begin_object();
  w.key("kind");
  w.string(doc::BLOCK_KINDS[b.value.index()]);
  if (const doc::Paragraph* p = b.para()) doc::write_paragraph_members(w, *p);
  else write_fields(w, b.table(), doc::TABLE_DESC);
  w.end_object();
}

brivel::json::Value brivel::json::Codec<brivel::doc::Block>::to_value(const doc::Block& b) {
  Value v = Value::object({{"kind", doc::BLOCK_KINDS[b.value.index()]}});
  if (const doc::Paragraph* p = b.para()) doc::paragraph_members_to_value(v, *p);
  else fields_to_value(v, b.table(), doc::TABLE_DESC);
  return v;
}

void brivel::json::Codec<brivel::doc::BlockList>::write(Writer& w, const doc::BlockList& v) {
  w.begin_array();
  for (const Arc<doc::Block>& b : v) Codec<doc::Block>::write(w, *b);
  w.end_array();
}

brivel::json::Value brivel::json::Codec<brivel::doc::BlockList>::to_value(const doc::BlockList& v) {
  Array items;
  items.reserve(v.size());
  for (const Arc<doc::Block>& b : v) items.push_back(Codec<doc::Block>::to_value(*b));
  return Value(std::move(items));
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::BlockList>::read(De& de, doc::BlockList& out) {
  out.clear();
  if (auto r = de.begin_seq("a sequence"); !r) return r;
  for (;;) {
    auto more = de.next_element();
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) break;
    if (auto r = charge_build(doc::BLOCK_COST + doc::BlockList::append_cost(out.size())); !r)
      return std::unexpected(std::move(r).error());
    // Straight into the new handle's own block: reading into a separate
    // one and replacing would allocate and free a large block each time.
    Arc<doc::Block> block;
    if (auto r = Codec<doc::Block>::read(de, block.make_mut()); !r) return r;
    out.push_back(std::move(block));
  }
  // A list that is empty or ends in a table is given an empty paragraph
  // once the document is read (one shared block, but a place of its own):
  // paid for now, so that a file of many empty cells cannot build past
  // its bound afterwards.
  if (out.empty() || out.back()->is_table()) {
    if (auto r = charge_build(doc::BlockList::append_cost(out.size())); !r) return std::unexpected(std::move(r).error());
  }
  return de.end(Form::Seq, out.size());
}

// The tag may stand anywhere, so the block is buffered first; inside a
// cell (read from buffered content) the tag may also be the arm's number.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::Block>::read(De& de, doc::Block& out) {
  return read_internally_tagged(de, "kind", doc::BLOCK_KINDS, "internally tagged enum Block",
                                [&](size_t variant, De& body) -> Result<void> {
                                  // In place: a paragraph is a record of some size.
                                  if (variant == 0) {
                                    if (!out.is_para()) out.value.emplace<doc::Paragraph>();
                                    return Codec<doc::Paragraph>::read(body, *out.para());
                                  }
                                  doc::TableLevel level;
                                  if (level.beyond()) {
                                    return std::unexpected(Error::custom(fmt::format(
                                        "tables nested more than {} levels deep", doc::MAX_TABLE_NESTING)));
                                  }
                                  // A table's record lies beside its block.
                                  if (auto r = charge_build(sizeof(doc::Table)); !r) return r;
                                  if (!out.is_table()) out.value.emplace<Box<doc::Table>>();
                                  return Codec<doc::Table>::read(body, *out.table());
                                });
}
