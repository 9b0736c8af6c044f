/*
 * Implements the field commands on top of one sorted list of a story's simple and complex fields.
 * A handler asks for the selected fields, then reopens each paragraph by position and changes the
 * anchor object there. The list entries own copies of the instruction and position, so they stay
 * readable while paragraphs are edited, but their offsets hold only as long as no text before them
 * moves. Unlinking is the one command here that itself removes anchors, and it therefore works
 * from the back of the story to the front.
 */
#include "engine/cmd/fields/fields.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/references.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "layout/fields/fields.h"
#include "layout/page/placed.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::engine::cmd::fields {
namespace {

// The width of an object's anchor in paragraph offsets, equal to the UTF-8 length of U+FFFC, the
// character that set_code refuses in an instruction. Selecting, finding and deleting a field all
// rely on it.
constexpr uint64_t ANCHOR_BYTES = 3;
constexpr size_t MAX_CODE_BYTES = 4096;
constexpr std::string_view NO_FIELD = "there is no field in the selection";

CmdError no_field() { return CmdError::failed(std::string(NO_FIELD)); }

// Gives write access to the paragraph holding a position and turns a document error into a command
// error, so that handlers can pass it on with TRY.
[[nodiscard]] CmdResult<doc::Paragraph*> open(Session& session, const doc::Pos& pos) {
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  return *para;
}

// An explicit value sets the view state, so repeating the command changes nothing more; without
// one the state flips. The reply carries the state after the change.
[[nodiscard]] CmdResult<json::Value> field_codes(Session& session, const json::Value& params) {
  const std::optional<bool> value = p::boolean(params, "value");
  session.view.field_codes = value ? *value : !session.view.field_codes;
  session.relayout();
  return json::Value::object({{"value", json::Value(session.view.field_codes)}});
}

[[nodiscard]] CmdResult<json::Value> lock(Session& session, const json::Value&) { return set_locked(session, true); }
[[nodiscard]] CmdResult<json::Value> unlock(Session& session, const json::Value&) { return set_locked(session, false); }
[[nodiscard]] CmdResult<json::Value> next(Session& session, const json::Value&) { return go(session, true); }
[[nodiscard]] CmdResult<json::Value> previous(Session& session, const json::Value&) { return go(session, false); }

// An empty selection of fields gives an empty array here, not the error that locking or unlinking
// reports.
[[nodiscard]] CmdResult<json::Value> list_selected(Session& session, const json::Value&) {
  json::Array out;
  for (const FieldAt& field : selected(session)) out.push_back(field.json());
  return json::Value(std::move(out));
}

// The array size must follow the number of rows: a missing row would leave an empty entry at the
// end. The flag after the handler is true for the rows whose handlers change paragraphs and false
// for those that only touch the view or selection, or just read.
const std::array<CommandSpec, 9> SPECS = {{
    {"view.fieldCodes", "Field Codes", "View › Show", "Alt+F9", R"~({"value"?: bool})~", always, field_codes, false},
    {"fields.toggleCode", "Toggle Field Codes", "Insert › Text › Quick Parts", "Shift+F9", "{}", always, toggle_code,
     true, outside(Untracked::Bookmarks)},
    {"fields.setCode", "Edit Field Code", "Insert › Text › Quick Parts", "", R"~({"code": string})~", always, set_code,
     true, refused("editing a field code")},
    {"fields.unlink", "Unlink Fields", "Insert › Text › Quick Parts", "Mod+Shift+F9", "{}", always, unlink, true, refused("unlinking a field")},
    {"fields.lock", "Lock Fields", "Insert › Text › Quick Parts", "Mod+F11", "{}", always, lock, true, outside(Untracked::Bookmarks)},
    {"fields.unlock", "Unlock Fields", "Insert › Text › Quick Parts", "Mod+Shift+F11", "{}", always, unlock, true, outside(Untracked::Bookmarks)},
    {"fields.next", "Next Field", "Insert › Text › Quick Parts", "F11", "{}", always, next, false},
    {"fields.previous", "Previous Field", "Insert › Text › Quick Parts", "Shift+F11", "{}", always, previous, false},
    {"fields.selected", "Selected Fields", "Insert › Text › Quick Parts", "", "{}", always, list_selected, false},
}};

// The file-name part of a path: after the last "/", invalid UTF-8
// replaced. A backslash is an ordinary character of a file name here.
std::string file_name(const std::optional<std::string>& path) {
  if (!path) return {};
  std::string_view name = *path;
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (size_t at = 0; at < name.size();) {
    const unicode::Decoded d = unicode::decode_utf8(name, at);
    unicode::append_utf8(out, d.cp);
    at += d.len;
  }
  return out;
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// "range" tells the two kinds apart for the receiver: true for a complex field, which has an end
// anchor, false for a simple one.
json::Value FieldAt::json() const {
  return json::Value::object({{"code", json::Value(code)},
                              {"instr", json::Value(instr)},
                              {"locked", json::Value(locked)},
                              {"pos", pos_json(pos)},
                              {"range", json::Value(end.has_value())}});
}

// Simple fields come from the objects of each paragraph, complex ones from the document's field
// ranges; a "fieldStart" object fails the cast in the first pass and so is not listed twice.
std::vector<FieldAt> story_fields(const doc::Document& document, doc::StoryRef story) {
  std::vector<FieldAt> out;
  for (const doc::Path& path : document.para_paths(story)) {
    const doc::Paragraph* para = document.para(story, path);
    if (!para || para->objects.empty()) continue;
    for (uint64_t at : para->object_offsets()) {
      const auto object = para->object_at(at);
      const auto* field = object ? object->first->as<doc::obj::Field>() : nullptr;
      if (!field) continue;
      out.push_back({doc::Pos{story, path, at}, field->instr, std::nullopt, field->locked, field->code});
    }
  }
  for (const doc::FieldRange& range : document.field_ranges(story)) {
    out.push_back({range.start, range.instr, range.end, range.locked, false});
  }
  // The two passes append one kind after the other, so sorting is what interleaves them. go and
  // selected both depend on this order when they stop at the first match.
  std::stable_sort(out.begin(), out.end(), [](const FieldAt& a, const FieldAt& b) { return a.pos < b.pos; });
  return out;
}

// Looks only in the story where the selection starts. The range is half open: with a field at 5, a
// selection from 5 to 8 takes it and one from 2 to 5 does not. A range in which no field starts
// falls through to the caret lookup, with its start as the caret.
std::vector<FieldAt> selected(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  const std::vector<FieldAt> all = story_fields(session.doc, start.story);
  std::vector<FieldAt> out;
  if (start != end) {
    for (const FieldAt& field : all) {
      if (start <= field.pos && field.pos < end) out.push_back(field);
    }
    if (!out.empty()) return out;
  }
  auto simple_at = [&](uint64_t off) -> const FieldAt* {
    for (const FieldAt& field : all) {
      if (!field.end && field.pos.path == start.path && field.pos.off == off) return &field;
    }
    return nullptr;
  };
  const FieldAt* found = simple_at(start.off);
  // A caret right behind a simple field sits one anchor further on: at 8 it finds the field at 5.
  // The test before the subtraction keeps the unsigned offset from wrapping near the paragraph
  // start. A field directly after the caret wins over one directly before it.
  if (!found && start.off >= ANCHOR_BYTES) found = simple_at(start.off - ANCHOR_BYTES);
  if (found) return {*found};
  // Walking backwards meets the latest start first, which for nested fields is the innermost one
  // around the caret. A caret exactly at the start anchor is still outside; one exactly at the end
  // anchor's offset is inside.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->end && it->pos < start && start <= *it->end) return {*it};
  }
  return {};
}

// Moves to the nearest field in the given direction and wraps at the ends of the story. With
// fields at 5 and 20, going forward from a selected field at 5 picks 20, and once more returns to
// 5.
CmdResult<json::Value> go(Session& session, bool forward) {
  const auto [start, end] = session.sel.ordered();
  const std::vector<FieldAt> all = story_fields(session.doc, start.story);
  if (all.empty()) return std::unexpected(CmdError::failed("the document has no fields"));
  const FieldAt* chosen = nullptr;
  if (forward) {
    const bool collapsed = start == end;
    for (const FieldAt& field : all) {
      // A bare caret may pick the field that starts right at it. With a selection that field is
      // passed over; otherwise repeating the command would stay on the field it has just selected.
      if (collapsed ? field.pos >= start : field.pos > start) {
        chosen = &field;
        break;
      }
    }
    if (!chosen) chosen = &all.front();
  } else {
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->pos < start) {
        chosen = &*it;
        break;
      }
    }
    if (!chosen) chosen = &all.back();
  }
  // The selection must cover the last anchor too: a complex field with anchors at 5 and 12 is
  // selected from 5 to 15. Starting from the end position also keeps the path right when the field
  // ends in another paragraph.
  doc::Pos focus = chosen->end.value_or(chosen->pos);
  focus.off += ANCHOR_BYTES;
  session.sel = Selection{chosen->pos, focus};
  return sel_result(session);
}

// Each simple field flips on its own, so a mixed selection stays mixed. Complex fields have no
// code flag and are left out; a selection of nothing else counts as having no field.
CmdResult<json::Value> toggle_code(Session& session, const json::Value&) {
  std::vector<FieldAt> simple;
  for (FieldAt& field : selected(session)) {
    if (!field.end) simple.push_back(std::move(field));
  }
  if (simple.empty()) return std::unexpected(no_field());
  for (const FieldAt& field : simple) {
    doc::Paragraph* para = TRY(open(session, field.pos));
    if (auto object = para->object_at_mut(field.pos.off)) {
      if (auto* f = object->first->as<doc::obj::Field>()) f->code = !f->code;
    }
    // The object is changed in place, so the paragraph is given a fresh revision by hand, as in
    // the other handlers that write through object_at_mut.
    para->rev = doc::para::next_rev();
  }
  return json::Value::object({{"fields", json::Value(static_cast<uint64_t>(simple.size()))}});
}

// Finding nothing to clear is a success, unlike in the handlers. Complex fields are passed over by
// the same test, because story_fields lists them with code set to false.
CmdResult<void> show_results(Session& session) {
  for (const FieldAt& field : selected(session)) {
    if (!field.code) continue;
    doc::Paragraph* para = TRY(open(session, field.pos));
    if (auto object = para->object_at_mut(field.pos.off)) {
      if (auto* f = object->first->as<doc::obj::Field>()) f->code = false;
    }
    para->rev = doc::para::next_rev();
  }
  return {};
}

CmdResult<json::Value> set_locked(Session& session, bool locked) {
  const std::vector<FieldAt> fields = selected(session);
  if (fields.empty()) return std::unexpected(no_field());
  for (const FieldAt& field : fields) {
    doc::Paragraph* para = TRY(open(session, field.pos));
    if (auto object = para->object_at_mut(field.pos.off)) {
      // At most one of the two casts matches. The lock of a complex field is kept on its
      // "fieldStart" object, so the end anchor needs no change.
      if (auto* f = object->first->as<doc::obj::Field>()) f->locked = locked;
      if (auto* f = object->first->as<doc::obj::FieldStart>()) f->locked = locked;
    }
    para->rev = doc::para::next_rev();
  }
  return json::Value::object(
      {{"fields", json::Value(static_cast<uint64_t>(fields.size()))}, {"locked", json::Value(locked)}});
}

// Edits only the first selected field, even when several are selected. The parameter is checked
// before the selection, so a bad code is reported as such even where there is no field.
CmdResult<json::Value> set_code(Session& session, const json::Value& params) {
  const std::string code(unicode::trim(TRY(p::req_str(params, "code"))));
  // The length is counted in bytes after trimming: 4096 pass, 4097 do not. The three-byte sequence
  // is U+FFFC in UTF-8, the object replacement character.
  if (code.empty() || code.size() > MAX_CODE_BYTES || code.find("\xEF\xBF\xBC") != std::string::npos) {
    return std::unexpected(CmdError::bad_params("bad field code"));
  }
  const std::vector<FieldAt> fields = selected(session);
  if (fields.empty()) return std::unexpected(no_field());
  const FieldAt& first = fields.front();
  doc::Paragraph* para = TRY(open(session, first.pos));
  if (auto object = para->object_at_mut(first.pos.off)) {
    if (auto* f = object->first->as<doc::obj::Field>()) f->instr = code;
    if (auto* f = object->first->as<doc::obj::FieldStart>()) f->instr = code;
  }
  para->rev = doc::para::next_rev();
  // Must come after the instruction is written, so that the update works from the new code and not
  // the old one.
  TRY(references::update_fields(session));
  return json::Value::object({{"instr", json::Value(code)}});
}

// Builds the context for the field text from the current layout and the document's properties.
// Without a layout the field is treated as standing on page 1 of 1; with a layout that cannot
// place the position, the page stays 1 but the count is real.
std::string shown_text(Session& session, const doc::Pos& pos) {
  const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
  const auto object = para ? para->object_at(pos.off) : std::nullopt;
  const auto* field = object ? object->first->as<doc::obj::Field>() : nullptr;
  if (!field) return {};
  // Copies, so that nothing below reads through the field pointer once the layout has been
  // requested.
  const std::string instr = field->instr;
  const std::string result = field->result;

  ::brivel::layout::fields::FieldCtx ctx;
  const std::shared_ptr<const PageLayout> laid = session.layout();
  uint32_t page = 1;
  uint32_t count = 1;
  if (laid) {
    count = static_cast<uint32_t>(std::min<uint64_t>(laid->page_count(), UINT32_MAX));
    if (const auto place = laid->caret_on(pos, 0); place && place->page < laid->page_count()) {
      const ::brivel::layout::page::DocLayout* pages = laid->doc_layout();
      // The number stored with the laid-out page comes first, as it need not equal the page's
      // place in the document. The fallback turns the zero-based index into a count from one, so
      // index 0 gives page 1.
      page = pages && place->page < pages->pages.size()
                 ? pages->pages[place->page].number
                 : static_cast<uint32_t>(std::min<uint64_t>(place->page + 1, UINT32_MAX));
    }
  }
  ctx.page = page;
  ctx.num_pages = count;
  ctx.section_pages = count;
  ctx.section = 1;
  ctx.title = std::make_shared<const std::string>(session.doc.core.title);
  ctx.author = std::make_shared<const std::string>(session.doc.core.creator);
  ctx.file_name = std::make_shared<const std::string>(file_name(session.path));
  return ::brivel::layout::fields::field_text(instr, result, ctx).first;
}

// A complex field loses its two anchors and keeps the result text between them; a simple field is
// replaced by the text it shows. These texts are all gathered before the first edit, so page
// numbers reflect the document as it stood.
CmdResult<json::Value> unlink(Session& session, const json::Value&) {
  const std::vector<FieldAt> fields = selected(session);
  if (fields.empty()) return std::unexpected(no_field());
  std::vector<std::pair<doc::Pos, std::string>> edits;
  for (const FieldAt& field : fields) {
    if (field.end) {
      edits.emplace_back(*field.end, std::string());
      edits.emplace_back(field.pos, std::string());
    } else {
      edits.emplace_back(field.pos, shown_text(session, field.pos));
    }
  }
  // Later positions go first so that pending offsets stay valid. With anchors at 5 and 12,
  // removing 12 leaves 5 alone, while removing 5 first would shift the other to 9.
  std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
  // Works only on the sorted list, since unique compares neighbours. No anchor may be handled
  // twice: after the first deletion its offset points at whatever follows.
  edits.erase(std::unique(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              edits.end());
  for (const auto& [pos, text] : edits) {
    doc::Paragraph* para = TRY(open(session, pos));
    if (!para->object_at(pos.off)) continue;
    // The properties of the run holding the anchor, so that the text that
    // replaces it looks as the field did.
    doc::CharProps props = *para->mark;
    // Has to run before the deletion, while the anchor still belongs to a run. If no run covers
    // it, the paragraph mark's properties chosen above stand.
    for (const doc::RunRange& run : para->run_ranges()) {
      if (run.range.start <= pos.off && pos.off < run.range.end) {
        props = *run.props;
        break;
      }
    }
    auto removed = para->delete_range(pos.off, pos.off + ANCHOR_BYTES);
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
    // Empty text means a plain removal, as for both anchors of a complex field or a simple field
    // that shows nothing.
    if (!text.empty()) {
      auto put = para->insert_text(pos.off, text, doc::CharPropsRef(props));
      if (!put) return std::unexpected(CmdError::from(put.error()));
    }
  }
  // Deleting anchors can leave the selection past the end of the shortened text, so it is clamped
  // once all edits are done. The reply counts fields, not edits: a complex field counts once.
  session.clamp_selection();
  return json::Value::object({{"fields", json::Value(static_cast<uint64_t>(fields.size()))}});
}

}  // namespace brivel::engine::cmd::fields
