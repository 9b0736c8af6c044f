// Previewing and finishing the merge: the refresh of merge-field results,
// the walk through the records, the check for unknown fields and the
// merged document.

#include "base/ascii.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/io/io.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/properties.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace brivel::engine::cmd::mailings {
namespace {

// Fills merge fields with recipient values, either in place for a preview or in a separate merged
// document. refresh() rewrites field results inside the session's own document and keeps the
// fields, so the commands that move state.current or switch the preview call it afterwards.
// finish() works on copies: merge_blocks() turns the fields into plain text for one record at a
// time, and the pieces are gathered into a document that is saved or takes the place of the
// session's. Both paths hand a record cursor by reference through nested blocks, so a next-record
// field also moves the fields that follow it.
constexpr size_t MAX_DEPTH = 32;
// The merged body stops growing past this many blocks.
constexpr size_t MAX_MERGED_BLOCKS = 200'000;
// Part ids are 32-bit, but finish() counts them in 64 bits, so adding one to the highest id can't
// wrap to 0. Its check uses >=, so this last id itself is not handed out.
constexpr uint64_t LAST_PART_ID = 0xFFFF'FFFF;
constexpr size_t VERSION_LIMIT = 50;

// Tests for the same placeholder() that paragraph() tests, so a paragraph passed on from here has
// at least one result to rewrite.
bool para_has_merge_fields(const doc::Paragraph& para) {
  for (const doc::InlineObject& object : para.objects) {
    const auto* field = object.as<doc::obj::Field>();
    if (field && placeholder(field->instr)) return true;
  }
  return false;
}

// The header and footer parts, by ascending id.
std::vector<uint32_t> header_footer_ids(const doc::Document& d) {
  std::vector<uint32_t> ids;
  for (const auto& [id, part] : d.parts) {
    if (part.kind == doc::PartKind::Header || part.kind == doc::PartKind::Footer) ids.push_back(id);
  }
  return ids;
}

// Carries the settings of one refresh through the nested blocks. `count` is the number of records
// and caps the cursor; `changed` tells refresh() whether any paragraph was rewritten.
struct Refresher {
  const Session& session;
  bool preview = false;
  size_t count = 0;
  bool changed = false;

  void blocks(doc::BlockList& list, size_t& cursor, size_t depth) {
    if (depth > MAX_DEPTH) return;
    for (size_t i = 0; i < list.size(); ++i) {
      // Blocks are inspected through a const view first, because make_mut() gives up sharing. It
      // is called once a merge field is known to be inside, so plain blocks stay shared with other
      // copies of the document.
      const doc::Block& seen = *std::as_const(list)[i];
      if (const doc::Paragraph* para = seen.para()) {
        if (!para_has_merge_fields(*para)) continue;
        paragraph(*list[i].make_mut().para(), cursor);
      } else if (const doc::Table* table = seen.table()) {
        bool any = false;
        for (const doc::Row& row : table->rows) {
          for (const doc::Cell& c : row.cells) any = any || has_merge_fields(c.blocks, depth + 1);
        }
        if (!any) continue;
        // The cursor runs on from cell to cell in row order, so a next-record field in one cell
        // moves the cells after it to the following record.
        for (doc::Row& row : list[i].make_mut().table()->rows) {
          for (doc::Cell& c : row.cells) blocks(c.blocks, cursor, depth + 1);
        }
      }
    }
  }

  void paragraph(doc::Paragraph& para, size_t& cursor) {
    for (doc::InlineObject& object : para.objects) {
      auto* field = object.as<doc::obj::Field>();
      if (!field) continue;
      auto shown = placeholder(field->instr);
      if (!shown) continue;
      // Outside the preview the result is the placeholder text. In the preview it starts out
      // empty, so a field that yields no text, such as a skip or a next-record field, shows
      // nothing instead of its name.
      if (preview) {
        shown = std::string();
        const auto action = act(session, field->instr, cursor);
        if (const auto* text = action ? std::get_if<MergeText>(&*action) : nullptr) {
          shown = text->text;
        } else if (action && std::holds_alternative<MergeNext>(*action)) {
          // The cursor may reach `count`, one past the last row, but goes no further. value()
          // gives empty text for that row, so surplus labels on a sheet can stay blank.
          cursor = std::min(cursor + 1, count);
        }
      }
      field->result = std::move(*shown);
    }
    // The paragraph gets a new revision even when each result came out the same as before.
    para.rev = doc::para::next_rev();
    changed = true;
  }
};

// The properties of the run covering the byte at `off`, else the mark's.
doc::CharPropsRef props_covering(const doc::Paragraph& para, uint64_t off) {
  // A run covers its start but not its end. With runs of 4 and 6 bytes, offset 4 belongs to the
  // second run, and offset 10 falls through to the paragraph mark.
  uint64_t start = 0;
  for (const doc::Run& run : para.runs) {
    if (off >= start && off < start + run.len) return run.props;
    start += run.len;
  }
  return para.mark;
}

// Ids missing from the map stay as they are, so headers without merge fields remain shared by the
// sections of all records.
void remap(doc::HeaderSet& set, const std::map<uint32_t, uint32_t>& ids) {
  for (std::optional<uint32_t>* ref : {&set.default_, &set.first, &set.even}) {
    if (!*ref) continue;
    if (const auto found = ids.find(**ref); found != ids.end()) *ref = found->second;
  }
}

void remap(doc::SectionProps& section, const std::map<uint32_t, uint32_t>& ids) {
  remap(section.headers, ids);
  remap(section.footers, ids);
}

json::Value record_json(const Session& session, std::initializer_list<json::Member> extra) {
  json::Value out = json::Value::object(extra);
  // Callers see records counted from 1, while state.current counts from 0. With an empty list this
  // still reports record 1.
  out.set("record", json::Value(static_cast<uint64_t>(session.merge.current + 1)));
  return out;
}

}  // namespace

void refresh(Session& session) {
  const MergeState& state = session.merge;
  // Without any records the preview has nothing to show, so the fields keep their placeholder text
  // even while state.preview is on.
  Refresher r{session, state.preview && !state.rows.empty(), state.rows.size()};
  size_t cursor = state.current;
  r.blocks(session.doc.body, cursor, 0);
  for (const uint32_t id : header_footer_ids(session.doc)) {
    // Each header or footer starts at the current record again; otherwise next-record fields in
    // the body would shift the values shown there.
    cursor = state.current;
    r.blocks(session.doc.parts[id].blocks, cursor, 0);
  }
  if (r.changed) session.changes += 1;
}

std::vector<std::string> merge_fields(const Session& session) {
  std::vector<std::string> names;
  std::vector<doc::StoryRef> stories = {doc::StoryRef::body()};
  for (const uint32_t id : header_footer_ids(session.doc)) stories.push_back(doc::StoryRef::part(id));
  for (const doc::StoryRef story : stories) {
    for (const doc::Path& path : session.doc.para_paths(story)) {
      const doc::Paragraph* para = session.doc.para(story, path);
      if (!para) continue;
      for (const doc::InlineObject& object : para->objects) {
        const auto* field = object.as<doc::obj::Field>();
        const auto name = field ? mergefield_name(field->instr) : std::nullopt;
        // Names are kept in order of first use, body first. The comparison is exact, so "City" and
        // "city" are both listed, though value() finds the same column for either.
        if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(*name);
      }
    }
  }
  return names;
}

// Replaces the merge fields in `blocks` with text for the record at `cursor`, in document order.
// It returns false as soon as a field asks to skip the record; the blocks may be half merged by
// then, so finish() throws its body copy away. `end` is the exclusive end of the range being
// merged.
bool merge_blocks(const Session& session, doc::BlockList& blocks, size_t& cursor, size_t end, size_t depth) {
  if (depth > MAX_DEPTH) return true;
  const size_t past_last = session.merge.rows.size();
  for (size_t i = 0; i < blocks.size(); ++i) {
    const doc::Block& seen = *std::as_const(blocks)[i];
    if (const doc::Table* table = seen.table()) {
      bool any = false;
      for (const doc::Row& row : table->rows) {
        for (const doc::Cell& c : row.cells) any = any || has_merge_fields(c.blocks, depth + 1);
      }
      // A block without merge fields stays shared with the main document.
      if (!any) continue;
      for (doc::Row& row : blocks[i].make_mut().table()->rows) {
        for (doc::Cell& c : row.cells) {
          if (!merge_blocks(session, c.blocks, cursor, end, depth + 1)) return false;
        }
      }
      continue;
    }
    const doc::Paragraph* para = seen.para();
    if (!para || para->objects.empty()) continue;
    // Every field object is evaluated: a field of another kind gives no
    // action and stays.
    std::vector<std::pair<uint64_t, std::string>> replaced;
    const std::vector<uint64_t> offsets = para->object_offsets();
    for (size_t k = 0; k < offsets.size() && k < para->objects.size(); ++k) {
      const auto* field = para->objects[k].as<doc::obj::Field>();
      if (!field) continue;
      // A cursor that has reached `end` must not show a record outside the chosen range. With 10
      // rows and `end` at 4, a next-record field can bring the cursor to 4, which is a real row,
      // so row 10 is asked for instead and value() gives empty text for it.
      const auto action = act(session, field->instr, cursor < end ? cursor : past_last);
      if (!action) continue;
      if (std::holds_alternative<MergeSkip>(*action)) return false;
      if (std::holds_alternative<MergeNext>(*action)) {
        cursor = std::min(cursor + 1, end);
        // The next-record field itself leaves no text, but it is still queued so that its object
        // is removed.
        replaced.emplace_back(offsets[k], std::string());
      } else {
        replaced.emplace_back(offsets[k], std::get<MergeText>(*action).text);
      }
    }
    // Leaving before make_mut() keeps a paragraph without replacements shared.
    if (replaced.empty()) continue;
    doc::Paragraph& own = *blocks[i].make_mut().para();
    // Working from the last field to the first keeps the stored offsets valid. With fields at 5
    // and 20, text put in at 20 doesn't move 5, while the other order would shift 20.
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
      // The properties are read before the deletion, since the run that holds them may be gone
      // afterwards. An object takes three bytes of the paragraph's text, hence the range.
      const doc::CharPropsRef props = props_covering(own, it->first);
      if (!own.delete_range(it->first, it->first + 3)) continue;
      (void)own.insert_text(it->first, it->second, props);
    }
    own.rev = doc::para::next_rev();
  }
  return true;
}

// Stores a copy of the document as a version if it has unsaved changes. It must run before
// set_document(), as it copies whatever the session holds at that moment. Beyond 50 versions the
// oldest go first.
void keep_before_replacing(Session& session, std::string_view label) {
  if (!session.dirty) return;
  session.versions.push_back(Version{std::string(label), session.now_iso(), session.doc});
  if (session.versions.size() > VERSION_LIMIT) {
    session.versions.erase(session.versions.begin(),
                           session.versions.begin() + static_cast<std::ptrdiff_t>(session.versions.size() - VERSION_LIMIT));
  }
}

CmdResult<json::Value> preview(Session& session, const json::Value& params) {
  MergeState& state = session.merge;
  // Without "value" the command toggles the preview.
  state.preview = p::boolean(params, "value").value_or(!state.preview);
  refresh(session);
  return record_json(session, {{"preview", json::Value(state.preview)}});
}

namespace {

// Moves by `by` records, stops at either end without wrapping round, and turns the preview on.
// From record 0, a step of -1 stays at 0.
[[nodiscard]] CmdResult<json::Value> step(Session& session, int64_t by) {
  MergeState& state = session.merge;
  // Counting an empty list as one record keeps n - 1 from wrapping below zero, so `current` stays
  // 0 and "of" reports 1.
  const size_t n = std::max<size_t>(state.rows.size(), 1);
  if (by < 0) {
    const auto back = static_cast<size_t>(-by);
    state.current = state.current > back ? state.current - back : 0;
  } else {
    state.current = std::min(state.current + static_cast<size_t>(by), n - 1);
  }
  state.current = std::min(state.current, n - 1);
  state.preview = true;
  refresh(session);
  return record_json(session, {{"of", json::Value(static_cast<uint64_t>(n))}});
}

}  // namespace

CmdResult<json::Value> next(Session& session, const json::Value&) { return step(session, 1); }
CmdResult<json::Value> previous(Session& session, const json::Value&) { return step(session, -1); }

CmdResult<json::Value> find_recipient(Session& session, const json::Value& params) {
  auto text = p::req_str(params, "text");
  if (!text) return std::unexpected(std::move(text).error());
  const std::string wanted = unicode::to_lower(*text);
  MergeState& state = session.merge;
  // The search begins at the first row on each call, not after the current record, and takes the
  // first cell that contains the text in any letter case. A failed search leaves the current
  // record and the preview as they were.
  for (size_t r = 0; r < state.rows.size(); ++r) {
    for (const std::string& c : state.rows[r]) {
      if (unicode::to_lower(c).find(wanted) == std::string::npos) continue;
      state.current = r;
      state.preview = true;
      refresh(session);
      return record_json(session, {});
    }
  }
  return std::unexpected(CmdError::failed("no matching recipient"));
}

CmdResult<json::Value> check_errors(Session& session, const json::Value&) {
  json::Value unknown = json::Value::array();
  bool ok = true;
  for (const std::string& name : merge_fields(session)) {
    const auto& fields = session.merge.fields;
    // Names are compared without regard to case, as value() does, so a field that passes here also
    // finds its column in the merge.
    if (std::any_of(fields.begin(), fields.end(), [&](const std::string& f) { return ascii::iequals(f, name); })) {
      continue;
    }
    ok = false;
    unknown.push(json::Value(name));
  }
  return json::Value::object({{"ok", json::Value(ok)},
                              {"unknownFields", std::move(unknown)},
                              {"records", json::Value(static_cast<uint64_t>(session.merge.rows.size()))}});
}

CmdResult<json::Value> finish(Session& session, const json::Value& params) {
  const MergeState& state = session.merge;
  const doc::Document& main = session.doc;
  const size_t count = state.rows.size();
  size_t start = 0;
  // "from" and "to" count from 1 and include both ends, while start and end form a 0-based
  // half-open range. From 3 to 5 gives start 2 and end 5, which are rows 2, 3 and 4. A "from" of 0
  // means the first record, and a "to" past the list is cut to its length.
  if (const auto from = p::u64(params, "from"); from && *from > 0) start = static_cast<size_t>(*from - 1);
  size_t end = count;
  if (const auto to = p::u64(params, "to")) end = static_cast<size_t>(std::min<uint64_t>(*to, count));
  // An empty range would leave an empty document in place of the user's.
  if (start >= end) return std::unexpected(CmdError::failed("the range holds no records to merge"));

  const bool directory = state.kind == "directory";
  std::vector<uint32_t> templates;
  for (const uint32_t id : header_footer_ids(main)) {
    if (has_merge_fields(main.parts.at(id).blocks, 0)) templates.push_back(id);
  }
  // Headers that hold merge fields need their own text for each record, which takes a section per
  // record. A directory runs its records together, so it keeps one set of headers.
  const bool sections = !templates.empty() && !directory;

  doc::Document merged = main;
  merged.body = doc::BlockList();
  // The parts are ordered by id, so the last key is the highest and every id from here up is free.
  uint64_t next_free = main.parts.empty() ? 1 : uint64_t{main.parts.rbegin()->first} + 1;
  // Section properties sit on a section's last paragraph, except for the final section, whose
  // properties the document holds. A record's closing section therefore waits here until it is
  // known whether another record follows.
  std::optional<doc::SectionProps> pending;
  std::optional<size_t> first_merged;
  size_t merged_count = 0;

  for (size_t t = start; t < end;) {
    doc::BlockList copy = main.body;
    size_t cursor = t;
    const bool keep = merge_blocks(session, copy, cursor, end, 0);
    // Records used up by next-record fields are not merged again. If a sheet starting at record 0
    // moves on twice, the cursor ends at 2 and the next sheet starts at 3. A skipped record moves
    // on by the same rule.
    const size_t next_record = cursor + 1;
    if (!keep) {
      t = next_record;
      continue;
    }
    if (!sections) {
      if (merged_count > 0 && !directory && !merged.body.empty()) {
        const doc::Block& last = *std::as_const(merged.body).back();
        if (last.is_para()) {
          doc::Paragraph& para = *merged.body.back().make_mut().para();
          // The form feed that parts two records takes the formatting of the text before it, or of
          // the paragraph mark if there is none.
          const doc::CharPropsRef props = para.runs.empty() ? para.mark : para.runs.back().props;
          (void)para.insert_text(para.text.size(), "\f", props);
        }
      }
    } else {
      std::map<uint32_t, uint32_t> ids;
      for (const uint32_t id : templates) {
        if (next_free >= LAST_PART_ID) {
          return std::unexpected(CmdError::failed("too many headers and footers to merge"));
        }
        doc::Part part = main.parts.at(id);
        // The copied header starts at the record's first row, wherever the body's cursor has got
        // to. The result is ignored, so a skip found in a header doesn't drop the record.
        size_t part_cursor = t;
        (void)merge_blocks(session, part.blocks, part_cursor, end, 0);
        const auto new_id = static_cast<uint32_t>(next_free++);
        merged.parts[new_id] = std::move(part);
        ids[id] = new_id;
      }
      // The first section of each record is made to start on a new page; later ones keep the start
      // chosen in the main document. If no paragraph in the copy ends a section, the final section
      // is the first one and gets the new page.
      bool first_break = true;
      for (size_t i = 0; i < copy.size(); ++i) {
        const doc::Paragraph* para = std::as_const(copy)[i]->para();
        if (!para || !para->section) continue;
        doc::SectionProps& section = *copy[i].make_mut().para()->section;
        remap(section, ids);
        if (first_break) section.start = doc::SectionStart::NextPage;
        first_break = false;
      }
      doc::SectionProps final_section = main.last_section;
      remap(final_section, ids);
      if (first_break) final_section.start = doc::SectionStart::NextPage;
      // This runs before the new record is appended, so the body's last block still belongs to the
      // record before it. A table can't hold section properties, so an empty paragraph is added
      // after one.
      if (pending) {
        if (merged.body.empty() || std::as_const(merged.body).back()->is_table()) {
          merged.body.push_back(doc::para_block(doc::Paragraph()));
        }
        merged.body.back().make_mut().para()->section = std::move(*pending);
      }
      pending = std::move(final_section);
    }
    for (const auto& block : std::as_const(copy)) merged.body.push_back(block);
    if (!first_merged) first_merged = t;
    merged_count += 1;
    // The limit is tested after a whole record is in, so the body can pass it by up to one record,
    // and the record count tells how far the merge came.
    if (merged.body.size() > MAX_MERGED_BLOCKS || next_record >= end) break;
    t = next_record;
  }
  if (merged_count == 0) return std::unexpected(CmdError::failed("every record in the range was skipped"));

  // The sections now refer to the copies made per record, so the original header parts are
  // dropped.
  if (pending) {
    merged.last_section = std::move(*pending);
    for (const uint32_t id : templates) merged.parts.erase(id);
  } else {
    for (const uint32_t id : templates) {
      // One set of headers serves the whole document here, so they take their values from the
      // first record that wasn't skipped, not from the start of the range.
      size_t cursor = first_merged.value_or(start);
      (void)merge_blocks(session, merged.parts[id].blocks, cursor, end, 0);
    }
  }
  merged.ensure_nonempty();

  const json::Value records = json::Value(static_cast<uint64_t>(merged_count));
  if (const auto path = p::str(params, "path")) {
    auto saved = io::save_path_with(session.files, std::string(*path), merged, std::nullopt, std::nullopt);
    if (!saved) return std::unexpected(CmdError::failed(std::move(saved).error()));
    // The session's document is as it was: no undo step for this.
    session.unchanged = true;
    json::Value result = json::Value::object({{"records", records}, {"path", json::Value(*path)}});
    if (!saved->warnings.empty()) {
      json::Value warnings = json::Value::array();
      for (const std::string& w : saved->warnings) warnings.push(json::Value(w));
      result.set("warnings", std::move(warnings));
    }
    return result;
  }
  keep_before_replacing(session, "Before Finish & Merge");
  // `main` refers to the session's document, so the merged one must be complete before this call
  // replaces it.
  session.set_document(std::move(merged));
  // The merged document has no file yet; keeping the path would tie it to the main document's
  // file.
  session.path.reset();
  session.merge.preview = false;
  return json::Value::object({{"records", records}});
}

}  // namespace brivel::engine::cmd::mailings
