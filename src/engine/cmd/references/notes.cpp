// Footnotes and endnotes: inserting, converting, visiting and listing them,
// and their numbering options.

#include "engine/cmd/references/references.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/section/note_props.h"
#include "doc/style/num_format.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/field_code.h"
#include "engine/cmd/note_places.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/support.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::references {
namespace {

// Inserts, converts and lists footnotes and endnotes, moves the caret from one reference to the
// next, and sets numbering options. A new note is a part with its own story plus a reference in
// the text that carries the part's id, and the note's own paragraph opens with the same reference.
// Inserting therefore creates the part first and touches the text last. The options command checks
// all its parameters before it writes, either to sections or to the document's settings.
constexpr size_t MARK_MAX = 10;
// A float, because the start number is clamped before it is converted to an integer.
constexpr float NOTE_START_MAX = 32767;

// Trimmed before counting, so outer spaces don't use up the ten places. The limit counts kept code
// points, not bytes, and dropped control characters don't count.
std::string clean_mark(std::string_view given) {
  const std::string_view trimmed = trim_field_space(given);
  std::string mark;
  size_t chars = 0;
  for (size_t at = 0; at < trimmed.size() && chars < MARK_MAX;) {
    const unicode::Decoded d = unicode::decode_utf8(trimmed, at);
    if (!is_control_char(d.cp)) {
      mark.append(trimmed.substr(at, d.len));
      ++chars;
    }
    at += d.len;
  }
  return mark;
}

// An anchor in a paragraph's text stands for an inline object. One that arrived inside plain note
// text would have no object behind it and would upset the pairing of anchors and objects.
std::string without_anchors(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t found = text.find(doc::OBJECT_ANCHOR, at);
    const size_t stop = found == std::string_view::npos ? text.size() : found;
    out.append(text.substr(at, stop - at));
    at = found == std::string_view::npos ? text.size() : found + doc::OBJECT_ANCHOR.size();
  }
  return out;
}

// The position in NUM_FORMAT_NAMES is cast straight to the enum, so the table and doc::NumFormat
// must keep the same order.
std::optional<doc::NumFormat> format_named(std::string_view name) {
  for (size_t k = 0; k < doc::NUM_FORMAT_NAMES.size(); ++k) {
    if (doc::NUM_FORMAT_NAMES[k] == name) return static_cast<doc::NumFormat>(k);
  }
  return std::nullopt;
}

// A missing key is a success that holds nullopt, which callers take as "leave unchanged"; only a
// name that is given but unknown is an error.
[[nodiscard]] CmdResult<std::optional<doc::NumFormat>> read_format(const json::Value& params, std::string_view key) {
  const auto name = p::str(params, key);
  if (!name) return std::nullopt;
  const auto found = format_named(*name);
  if (!found) return std::unexpected(CmdError::bad_params(fmt::format("unknown number format {}", quoted(*name))));
  return found;
}

doc::NoteProps& props_of(doc::SectionProps& section, bool endnotes) {
  return endnotes ? section.endnote_pr : section.footnote_pr;
}

}  // namespace

CmdResult<json::Value> note(Session& session, const json::Value& params, doc::NoteKind kind) {
  doc::Document& d = session.doc;
  // The reference takes the selection's place, as typed text would.
  const doc::Pos place = session.sel.ordered().first;
  // Checked before any style, part or text is added, so a refused note leaves the document as it
  // was.
  if (!takes_notes(d, place.story)) {
    return std::unexpected(CmdError::failed("a note can't go here (only in the text or a text box)"));
  }
  const bool endnote = kind == doc::NoteKind::Endnote;
  const std::string text = without_anchors(p::str(params, "text").value_or(""));
  const std::string mark = clean_mark(p::str(params, "mark").value_or(""));
  doc::CharProps ref_props;
  ref_props.style = std::string(endnote ? "EndnoteReference" : "FootnoteReference");
  // With change tracking on, the reference and the note's text are an
  // insertion, as typed text is.
  doc::CharProps text_props;
  if (d.settings.track_changes) {
    // One revision is made and shared, so the reference and the note's text belong to the same
    // insertion.
    ref_props.ins = new_revision(session, doc::RevisionKind::Insert);
    text_props.ins = ref_props.ins;
  }

  use_builtin_style(d, endnote ? "EndnoteText" : "FootnoteText");
  use_builtin_style(d, endnote ? "EndnoteReference" : "FootnoteReference");
  doc::Paragraph para = doc::Paragraph().styled(endnote ? "EndnoteText" : "FootnoteText");
  // The part starts out empty because its id is needed first: the reference inside the note's own
  // paragraph carries it. set_story below then supplies the content.
  auto added = d.add_part(endnote ? doc::PartKind::Endnote : doc::PartKind::Footnote, doc::BlockList());
  if (!added) return std::unexpected(CmdError::from(added.error()));
  const uint32_t id = *added;
  const doc::obj::NoteRef ref{kind, id, mark};
  if (auto done = para.insert_object(0, ref, doc::CharPropsRef(ref_props)); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  // The space keeps the mark apart from the text, and is there even when the text is empty.
  if (auto done = para.insert_text(para.text.size(), " " + text, doc::CharPropsRef(text_props)); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  doc::BlockList story;
  story.push_back(doc::para_block(std::move(para)));
  if (auto done = d.set_story(doc::StoryRef::part(id), std::move(story)); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  // The selected text is removed only once the note's story is in place. The reference goes to the
  // position returned here, not to `place`, which was read before the deletion.
  const doc::Pos at = TRY(delete_for_insert(session));
  if (auto done = d.insert_object(at, ref, ref_props); !done) return std::unexpected(CmdError::from(done.error()));
  // The caret moves into the new note, after its text, so that typing goes on there.
  session.sel = Selection::caret(d.end_of(doc::StoryRef::part(id)));
  return json::Value::object({{"id", json::Value(static_cast<uint64_t>(id))}});
}

CmdResult<json::Value> footnote(Session& session, const json::Value& params) {
  return note(session, params, doc::NoteKind::Footnote);
}

CmdResult<json::Value> endnote(Session& session, const json::Value& params) {
  return note(session, params, doc::NoteKind::Endnote);
}

CmdResult<json::Value> convert_notes(Session& session, const json::Value& params) {
  const std::string_view to = TRY(p::req_str(params, "to"));
  bool to_endnotes = false;
  bool to_footnotes = false;
  if (to == "endnote" || to == "endnotes") {
    to_endnotes = true;
  } else if (to == "footnote" || to == "footnotes") {
    to_footnotes = true;
  } else if (to == "swap") {
    // Both directions go into a single call. Done one after the other, the second conversion would
    // also catch the notes that the first had just changed.
    to_endnotes = to_footnotes = true;
  } else {
    return std::unexpected(
        CmdError::bad_params(fmt::format("unknown `to` {}; use endnote, footnote or swap", quoted(to))));
  }
  // Never under tracking (the command table refuses it): a note's kind has
  // no recorded form, in the model or in a Word file, and a reviewer could
  // only get a converted note back as another note, numbered anew.
  const size_t converted = session.doc.convert_notes(to_endnotes, to_footnotes);
  return json::Value::object({{"converted", json::Value(static_cast<uint64_t>(converted))}});
}

// Moves the caret to the first note reference after it in the body, or back to the first of all
// when none follows. The kind isn't checked, so endnote references are stops too. Without any
// reference the selection stays as it is.
CmdResult<json::Value> next_footnote(Session& session, const json::Value&) {
  const doc::Document& d = session.doc;
  std::optional<doc::Pos> first;
  std::optional<doc::Pos> next;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para || para->objects.empty()) continue;
    const std::vector<uint64_t> anchors = para->object_offsets();
    for (size_t k = 0; k < anchors.size() && k < para->objects.size(); ++k) {
      if (!para->objects[k].is<doc::obj::NoteRef>()) continue;
      const doc::Pos at{doc::StoryRef::body(), path, anchors[k]};
      if (!first) first = at;
      // Strictly after, so repeated calls move on: with references at offsets 5 and 12 of one
      // paragraph, a caret at 5 goes to 12, and the next call wraps round to 5.
      if (at > session.sel.focus) {
        next = at;
        break;
      }
    }
    if (next) break;
  }
  if (const auto target = next ? next : first) session.sel = Selection::caret(*target);
  return sel_result(session);
}

// Goes through the document's parts, so the list follows their order and not the order of the
// references in the text.
CmdResult<json::Value> notes(Session& session, const json::Value&) {
  json::Value list = json::Value::array();
  for (const auto& [id, part] : session.doc.parts) {
    if (part.kind != doc::PartKind::Footnote && part.kind != doc::PartKind::Endnote) continue;
    list.push(json::Value::object({
        {"id", json::Value(static_cast<uint64_t>(id))},
        {"kind", json::Value(part.kind == doc::PartKind::Footnote ? "footnote" : "endnote")},
        {"text", json::Value(session.doc.plain_text(doc::StoryRef::part(id)))},
    }));
  }
  return list;
}

// Sets the options that are given and returns those in force at the selection. `kind` picks the
// notes that pos, numFmt, numStart and numRestart apply to, footnotes by default; footnoteFormat
// and endnoteFormat name their own kind and are document-wide whatever the scope.
CmdResult<json::Value> note_options(Session& session, const json::Value& params) {
  const auto footnote_format = TRY(read_format(params, "footnoteFormat"));
  const auto endnote_format = TRY(read_format(params, "endnoteFormat"));
  bool endnotes = false;
  if (const auto kind = p::str(params, "kind")) {
    if (*kind == "endnote") {
      endnotes = true;
    } else if (*kind != "footnote") {
      return std::unexpected(
          CmdError::bad_params(fmt::format("unknown `kind` {}; use footnote or endnote", quoted(*kind))));
    }
  }
  std::optional<doc::NotePos> pos;
  if (const auto given = p::str(params, "pos")) {
    pos = doc::note_pos_from_ooxml(*given);
    // The two kinds have separate sets of places, so "docEnd" is refused for footnotes although it
    // is a known name. Unknown names end in the same error.
    const bool fits = pos && (endnotes ? (*pos == doc::NotePos::SectEnd || *pos == doc::NotePos::DocEnd)
                                       : (*pos == doc::NotePos::PageBottom || *pos == doc::NotePos::BeneathText));
    if (!fits) {
      return std::unexpected(CmdError::bad_params(fmt::format("`pos` {} doesn't apply here; use {}", quoted(*given),
                                                              endnotes ? "sectEnd or docEnd"
                                                                       : "pageBottom or beneathText")));
    }
  }
  std::optional<doc::NoteRestart> restart;
  if (const auto given = p::str(params, "numRestart")) {
    restart = doc::note_restart_from_ooxml(*given);
    if (!restart) {
      return std::unexpected(CmdError::bad_params(
          fmt::format("unknown `numRestart` {}; use continuous, eachSect or eachPage", quoted(*given))));
    }
    if (endnotes && *restart == doc::NoteRestart::EachPage) {
      return std::unexpected(CmdError::bad_params("endnotes can't start again on each page"));
    }
  }
  const auto num_fmt = TRY(read_format(params, "numFmt"));
  std::optional<uint32_t> start;
  if (const auto given = p::f32(params, "numStart")) {
    // Out-of-range numbers are pulled in, not refused: 0 becomes 1, 2.6 becomes 3 and 40000
    // becomes 32767. The clamp has to come before the cast, since converting a negative or too
    // large float to an unsigned integer is undefined.
    start = static_cast<uint32_t>(std::clamp(std::round(*given), 1.0f, NOTE_START_MAX));
  }
  bool section_scope = false;
  if (const auto scope = p::str(params, "scope")) {
    if (*scope == "section") {
      section_scope = true;
    } else if (*scope != "document") {
      return std::unexpected(
          CmdError::bad_params(fmt::format("unknown `scope` {}; use document or section", quoted(*scope))));
    }
  }

  doc::Document& d = session.doc;
  // With none of these given nothing is written here, so a call without parameters just reads the
  // current options.
  if (pos || num_fmt || start || restart) {
    if (section_scope) {
      each_section(session, [&](doc::SectionProps& section) {
        doc::NoteProps& props = props_of(section, endnotes);
        // Only the given options are assigned; the section keeps its other values.
        if (pos) props.pos = pos;
        if (num_fmt) props.num_fmt = num_fmt;
        if (start) props.num_start = start;
        if (restart) props.num_restart = restart;
      });
    } else {
      doc::NoteProps& whole = endnotes ? d.settings.endnote_pr : d.settings.footnote_pr;
      // The document-wide format has its own setting beside the note props, so it is stored there
      // and not in `whole`.
      if (num_fmt) (endnotes ? d.settings.endnote_format : d.settings.footnote_format) = *num_fmt;
      if (pos) whole.pos = pos;
      if (start) whole.num_start = start;
      if (restart) whole.num_restart = restart;
      // The section ends are copied out first, so that no loop over sections() is running while
      // section_mut opens sections for writing.
      std::vector<size_t> ends;
      for (const auto& [end, props] : d.sections()) ends.push_back(end);
      for (size_t end : ends) {
        doc::NoteProps& props = props_of(d.section_mut(end), endnotes);
        // A section's own value would still apply there instead of the new document-wide one, so
        // it is cleared, but only for the options just set: a new start number leaves a section's
        // own position alone.
        if (pos) props.pos.reset();
        if (num_fmt) props.num_fmt.reset();
        if (start) props.num_start.reset();
        if (restart) props.num_restart.reset();
      }
    }
  }
  // Written last, so in document scope footnoteFormat wins over a numFmt given for footnotes in
  // the same call, and endnoteFormat likewise for endnotes.
  if (footnote_format) d.settings.footnote_format = *footnote_format;
  if (endnote_format) d.settings.endnote_format = *endnote_format;

  // Read after the writes, so the answer shows the new state. It covers both kinds, whichever one
  // was changed.
  const doc::SectionProps here = sect(session);
  return json::Value::object({
      {"endnote", json::Codec<doc::NoteOptions>::to_value(d.note_options(here, true))},
      {"endnoteFormat", json::Value(doc::ooxml(d.settings.endnote_format))},
      {"footnote", json::Codec<doc::NoteOptions>::to_value(d.note_options(here, false))},
      {"footnoteFormat", json::Value(doc::ooxml(d.settings.footnote_format))},
  });
}

}  // namespace brivel::engine::cmd::references
