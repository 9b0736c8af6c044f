// JSON of the document root and its structural records: part kinds,
// text-box bodies, parts, the parts map by id, note separators, and the
// document object of the JSON document file.
#include "doc/document/document.h"

#include "json/build_budget.h"
#include "json/codec.h"

#include <fmt/format.h>

BRIVEL_JSON_ENUM_IMPL(brivel::doc::PartKind, brivel::doc::PART_KIND_NAMES, "enum PartKind")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

bool not_auto_fit(const void* rec) { return !static_cast<const TextBody*>(rec)->auto_fit; }
bool wraps(const void* rec) { return !static_cast<const TextBody*>(rec)->no_wrap; }
bool one_column(const void* rec) { return static_cast<const TextBody*>(rec)->columns == 0; }
bool not_fitted(const void* rec) { return !static_cast<const TextBody*>(rec)->fit_text; }

const json::FieldDesc TEXT_BODY_FIELDS[] = {
    json::field<&TextBody::vert>("vert", FIELD_DEFAULT),
    json::field<&TextBody::anchor>("anchor", FIELD_DEFAULT),
    json::field<&TextBody::next>("next", FIELD_NULL_WHEN_UNSET),
    json::field<&TextBody::inset_left>("insetLeft"),
    json::field<&TextBody::inset_top>("insetTop"),
    json::field<&TextBody::inset_right>("insetRight"),
    json::field<&TextBody::inset_bottom>("insetBottom"),
    json::field<&TextBody::auto_fit>("autoFit", FIELD_DEFAULT, not_auto_fit),
    json::field<&TextBody::no_wrap>("noWrap", FIELD_DEFAULT, wraps),
    json::field<&TextBody::columns>("columns", FIELD_DEFAULT, one_column),
    json::field<&TextBody::column_gap>("columnGap"),
    json::field<&TextBody::fit_text>("fitText", FIELD_DEFAULT, not_fitted),
};

bool omit_default_body(const void* rec) { return static_cast<const Part*>(rec)->body.is_default(); }

const json::FieldDesc PART_FIELDS[] = {
    json::field<&Part::kind>("kind"),
    json::field<&Part::blocks>("blocks"),
    json::field<&Part::body>("body", FIELD_DEFAULT, omit_default_body),
};

const json::FieldDesc NOTE_SEPARATORS_FIELDS[] = {
    json::field<&NoteSeparators::separator>("separator", FIELD_NULL_WHEN_UNSET),
    json::field<&NoteSeparators::continuation_separator>("continuationSeparator", FIELD_NULL_WHEN_UNSET),
    json::field<&NoteSeparators::continuation_notice>("continuationNotice", FIELD_NULL_WHEN_UNSET),
};

}  // namespace

const json::RecordDesc TEXT_BODY_DESC{"struct TextBody", "struct TextBody with 11 elements", TEXT_BODY_FIELDS};
const json::RecordDesc PART_DESC{"struct Part", "struct Part with 3 elements", PART_FIELDS};
const json::RecordDesc NOTE_SEPARATORS_DESC{"struct NoteSeparators", "struct NoteSeparators with 3 elements",
                                            NOTE_SEPARATORS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::TextBody, brivel::doc::TEXT_BODY_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Part, brivel::doc::PART_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::NoteSeparators, brivel::doc::NOTE_SEPARATORS_DESC)

// The parts map: {"<id>": part, ...} in ascending id; reading takes the ids
// in any order, a repeated id keeping the later part.
template <>
struct brivel::json::Codec<brivel::doc::PartMap> {
  using Map = brivel::doc::PartMap;
  static void write(Writer& w, const Map& m) {
    w.begin_object();
    for (const auto& [id, part] : m) {
      w.key(std::to_string(id));
      Codec<doc::Part>::write(w, part);
    }
    w.end_object();
  }
  static Value to_value(const Map& m) {
    // Ascending ids are not ascending key text ("10" before "2"): the
    // object sorts them once.
    std::vector<Object::value_type> members;
    members.reserve(m.size());
    for (const auto& [id, part] : m) members.emplace_back(std::to_string(id), Codec<doc::Part>::to_value(part));
    return Value(Object(std::move(members)));
  }
  static Result<void> read(De& de, Map& out) {
    out.clear();
    if (auto r = de.begin_map("a map"); !r) return r;
    for (;;) {
      auto key = de.next_u32_key();
      if (!key) return std::unexpected(std::move(key).error());
      if (!*key) break;
      if (auto r = charge_build(map_node_cost(sizeof(Map::value_type))); !r) return r;
      doc::Part part;
      if (auto r = Codec<doc::Part>::read(de, part); !r) return r;
      out.insert_or_assign(**key, std::move(part));
    }
    return de.end(Form::Map, out.size());
  }
};

namespace brivel::doc {
namespace {

bool omit_no_footnote_separators(const void* rec) { return !static_cast<const Document*>(rec)->footnote_separators.any(); }
bool omit_no_endnote_separators(const void* rec) { return !static_cast<const Document*>(rec)->endnote_separators.any(); }

// Every member is optional: what the text leaves out comes from a new document.
const json::FieldDesc DOCUMENT_FIELDS[] = {
    json::field<&Document::body>("body", FIELD_DEFAULT),
    json::field<&Document::last_section>("lastSection", FIELD_DEFAULT),
    json::field<&Document::parts>("parts", FIELD_DEFAULT),
    json::field<&Document::styles>("styles", FIELD_DEFAULT),
    json::field<&Document::numbering>("numbering", FIELD_DEFAULT),
    json::field<&Document::comments>("comments", FIELD_DEFAULT),
    json::field<&Document::revisions>("revisions", FIELD_DEFAULT),
    json::field<&Document::settings>("settings", FIELD_DEFAULT),
    json::field<&Document::core>("core", FIELD_DEFAULT),
    json::field<&Document::sources>("sources", FIELD_DEFAULT),
    json::field<&Document::custom_props>("customProps", FIELD_DEFAULT),
    json::field<&Document::footnote_separators>("footnoteSeparators", FIELD_DEFAULT, omit_no_footnote_separators),
    json::field<&Document::endnote_separators>("endnoteSeparators", FIELD_DEFAULT, omit_no_endnote_separators),
};

}  // namespace

const json::RecordDesc DOCUMENT_DESC{"struct Document", "struct Document with 13 elements", DOCUMENT_FIELDS};

}  // namespace brivel::doc

// Reading starts from a new document, so every member the text leaves out
// keeps a new document's value; a failed read leaves `out` to be dropped.
void brivel::json::Codec<brivel::doc::Document>::write(Writer& w, const doc::Document& v) {
  write_record(w, &v, doc::DOCUMENT_DESC);
}
brivel::json::Value brivel::json::Codec<brivel::doc::Document>::to_value(const doc::Document& v) {
  return record_to_value(&v, doc::DOCUMENT_DESC);
}
brivel::json::Result<void> brivel::json::Codec<brivel::doc::Document>::read(De& de, doc::Document& out) {
  out = doc::Document();
  return read_record(de, &out, doc::DOCUMENT_DESC);
}

namespace brivel::doc {

namespace {

// A size of the written text a little above the real one, so the output
// is allocated once instead of being copied at every doubling (the copies
// and the fresh pages they touch cost more than the writing itself on large
// documents; reserved pages never written are never touched). The figures
// are the pretty form's bytes per member at a story's depth, rounded up: a
// run with properties takes about 135, one without 40; blocks inside table
// cells stand deeper, so their lines carry more indentation.
size_t estimate_text_size(const BlockList& blocks, size_t depth) {
  size_t n = 0;
  for (const Arc<Block>& b : blocks) {
    if (const Paragraph* p = b->para()) {
      n += 120 + p->text.size() + p->runs.size() * (96 + 24 * depth) + p->objects.size() * 256;
    } else {
      const Table& t = *b->table();
      n += 640 + t.grid.size() * 24;
      for (const Row& row : t.rows) {
        n += 256;
        for (const Cell& cell : row.cells) n += 480 + estimate_text_size(cell.blocks, depth + 1);
      }
    }
  }
  return n;
}

}  // namespace

namespace {

// Levels of JSON that one level of tables takes: the table block, its
// rows, a row, its cells, a cell and the cell's blocks.
constexpr int TABLE_JSON_LEVELS = 6;
// The reader's depth budget: the usual one for what a story's own blocks
// hold, and room for every level of tables the model keeps on top of it,
// so that a block in the deepest cell may nest as much as one in the body.
constexpr int DOCUMENT_FILE_DEPTH =
    json::Reader::DEPTH_BUDGET + TABLE_JSON_LEVELS * static_cast<int>(MAX_TABLE_NESTING);

// What reading may build (DocumentFileBound's defaults: 32 bytes for each
// byte of text, and 16 MiB in any case). The writer's text builds two to
// four bytes of document per byte; compact text without formatting up to
// about 25 (an empty cell, "{"blocks":[]}," builds a cell, its list and
// the place of the paragraph it is given).
thread_local DocumentFileBound t_bound;

// The deepest level of tables in the blocks, counting no further than
// `stop` (a document may nest deeper than the stack allows to walk).
uint32_t table_nesting(const BlockList& blocks, uint32_t level, uint32_t stop) {
  uint32_t deepest = level;
  for (const Arc<Block>& b : blocks) {
    const Table* t = b->table();
    if (!t) continue;
    if (level + 1 >= stop) return stop;
    for (const Row& row : t->rows) {
      for (const Cell& cell : row.cells) deepest = std::max(deepest, table_nesting(cell.blocks, level + 1, stop));
    }
  }
  return deepest;
}

void write_document_text(std::string& out, const Document& doc, size_t* deepest) {
  size_t estimate = 16384 + estimate_text_size(doc.body, 0);
  for (const auto& [id, part] : doc.parts) estimate += 128 + estimate_text_size(part.blocks, 0);
  out.reserve(estimate);
  json::Writer w(out, json::Writer::Style::Pretty);
  json::Codec<Document>::write(w, doc);
  if (deepest) *deepest = w.deepest();
}

}  // namespace

std::string write_document_file(const Document& doc) {
  std::string out;
  write_document_text(out, doc, nullptr);
  return out;
}

std::expected<std::string, DocError> write_readable_document_file(const Document& doc) {
  uint32_t tables = table_nesting(doc.body, 0, MAX_TABLE_NESTING + 1);
  for (const auto& [id, part] : doc.parts) tables = std::max(tables, table_nesting(part.blocks, 0, MAX_TABLE_NESTING + 1));
  if (tables > MAX_TABLE_NESTING) {
    return std::unexpected(DocError::other(
        fmt::format("tables are nested more than {0} levels deep; the document file holds at most {0}",
                    MAX_TABLE_NESTING)));
  }
  std::string out;
  size_t deepest = 0;
  write_document_text(out, doc, &deepest);
  if (deepest >= static_cast<size_t>(DOCUMENT_FILE_DEPTH)) {
    return std::unexpected(DocError::other(fmt::format(
        "content is nested {} levels deep in the document file, which reads at most {}", deepest,
        DOCUMENT_FILE_DEPTH - 1)));
  }
  return out;
}

DocumentFileBound document_file_bound() { return t_bound; }

ScopedDocumentFileBound::ScopedDocumentFileBound(DocumentFileBound bound) : m_previous(t_bound) { t_bound = bound; }
ScopedDocumentFileBound::~ScopedDocumentFileBound() { t_bound = m_previous; }

[[nodiscard]] std::expected<Document, json::Error> read_document_file(std::string_view bytes) {
  const uint64_t bound = t_bound.for_size(bytes.size());
  json::BuildBudget budget(
      bound, fmt::format("the file describes more than its size allows: over {} bytes of blocks, runs, rows, cells "
                         "and objects for its {} bytes",
                         bound, bytes.size()));
  json::BuildBudget::Scope scope(budget);
  // Runs, marks and paragraphs of equal formatting share one record.
  CharPropsPool run_formats;
  CharPropsPool::Scope share_run_formats(run_formats);
  ParaPropsPool para_formats;
  ParaPropsPool::Scope share_para_formats(para_formats);
  json::Reader r(bytes, DOCUMENT_FILE_DEPTH);
  json::TextDe de(r);
  Document out;
  if (auto res = json::Codec<Document>::read(de, out); !res) return std::unexpected(r.fix(std::move(res).error()));
  if (auto res = r.finish(); !res) return std::unexpected(std::move(res).error());
  return out;
}

}  // namespace brivel::doc
