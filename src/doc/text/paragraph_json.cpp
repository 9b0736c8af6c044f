// JSON of paragraphs and runs. A paragraph never stands alone in the
// document file: the block writer puts "kind" first and these members after
// it. Reading takes a fresh stamp per paragraph and repairs nothing: run
// lengths and object counts stay as written.
#include "doc/text/paragraph.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

bool omit_empty_run_props(const void* rec) { return static_cast<const Run*>(rec)->props->is_empty(); }

const json::FieldDesc RUN_FIELDS[] = {
    json::field<&Run::len>("len"),
    json::field<&Run::props>("props", json::FIELD_DEFAULT, omit_empty_run_props),
};

bool omit_default_props(const void* rec) { return static_cast<const Paragraph*>(rec)->props->is_empty(); }
bool omit_empty_mark(const void* rec) { return static_cast<const Paragraph*>(rec)->mark->is_empty(); }
bool omit_no_objects(const void* rec) { return static_cast<const Paragraph*>(rec)->objects.empty(); }

const json::FieldDesc PARAGRAPH_FIELDS[] = {
    json::field<&Paragraph::text>("text"),
    json::field<&Paragraph::runs>("runs"),
    json::field<&Paragraph::props>("props", json::FIELD_DEFAULT, omit_default_props),
    json::field<&Paragraph::mark>("mark", json::FIELD_DEFAULT, omit_empty_mark),
    json::field<&Paragraph::objects>("objects", json::FIELD_DEFAULT, omit_no_objects),
    json::field<&Paragraph::section>("section"),
};

}  // namespace

const json::RecordDesc RUN_DESC{"struct Run", "struct Run with 2 elements", RUN_FIELDS};
const json::RecordDesc PARAGRAPH_DESC{"struct Paragraph", "struct Paragraph with 6 elements", PARAGRAPH_FIELDS};

void write_paragraph_members(json::Writer& w, const Paragraph& p) { json::write_fields(w, &p, PARAGRAPH_DESC); }

void paragraph_members_to_value(json::Value& obj, const Paragraph& p) { json::fields_to_value(obj, &p, PARAGRAPH_DESC); }

}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::Run>::write(Writer& w, const doc::Run& v) { write_record(w, &v, doc::RUN_DESC); }
brivel::json::Value brivel::json::Codec<brivel::doc::Run>::to_value(const doc::Run& v) {
  return record_to_value(&v, doc::RUN_DESC);
}
// As a new run, without building one per run: a list's runs are read into
// fresh records, whose properties are empty.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::Run>::read(De& de, doc::Run& out) {
  out.len = 0;
  if (!out.props.is_shared_empty()) out.props = doc::CharPropsRef();
  return read_record(de, &out, doc::RUN_DESC);
}
brivel::json::Result<void> brivel::json::Codec<brivel::doc::Run>::read_fresh(De& de, doc::Run& out) {
  return read_record(de, &out, doc::RUN_DESC);
}
void brivel::json::Codec<brivel::doc::Paragraph>::write(Writer& w, const doc::Paragraph& v) {
  write_record(w, &v, doc::PARAGRAPH_DESC);
}
brivel::json::Value brivel::json::Codec<brivel::doc::Paragraph>::to_value(const doc::Paragraph& v) {
  return record_to_value(&v, doc::PARAGRAPH_DESC);
}
// Into a paragraph with a fresh stamp. A new block's paragraph is already
// empty, and then only the stamp is renewed instead of building and moving
// in a whole new record.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::Paragraph>::read(De& de, doc::Paragraph& out) {
  const bool empty = out.text.empty() && out.runs.empty() && out.objects.empty() && !out.section &&
                     out.props->is_empty() && out.mark->is_empty();
  if (empty) out.rev = doc::para::next_rev();
  else out = doc::Paragraph{};
  return read_record(de, &out, doc::PARAGRAPH_DESC);
}
