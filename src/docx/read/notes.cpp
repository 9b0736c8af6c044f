// Footnotes and endnotes: each ordinary note a story part, remembered by
// its id for the note references of the body; the separator notes the
// document's own note separators.

#include "docx/read/reader.h"

#include "base/try.h"
#include "docx/units.h"
#include "docx/xml/flat.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"

namespace brivel::docx::read {

namespace {

// Appends the items of one piece (an element with its subtree) to `all`,
// their offsets moved past what `all` holds; returns where it starts.
uint32_t append_piece(xml::Flat& all, const xml::Flat& piece) {
  const auto base = static_cast<uint32_t>(all.items.size());
  const auto chars = static_cast<uint32_t>(all.chars.size());
  all.chars += piece.chars;
  for (xml::Flat::Item item : piece.items) {
    if (item.kind == xml::Flat::Kind::Start) item.end += base;
    if (item.kind != xml::Flat::Kind::End) item.off += chars;
    if (item.kind == xml::Flat::Kind::Attr) item.value_off += chars;
    all.items.push_back(item);
  }
  return base;
}

// A note whose text shows no mark of its own (no w:footnoteRef) gets one
// at the start of its first paragraph, as a saved note always has: the
// number then shows from the start, and saving adds nothing that was not
// there when the file was read. The mark looks as a writer gives it.
void give_own_mark(doc::Document& d, doc::NoteKind kind, uint32_t part) {
  const doc::StoryRef story = doc::StoryRef::part(part);
  const std::vector<doc::Path> paths = d.para_paths(story);
  if (paths.empty()) return;
  for (const doc::Path& path : paths) {
    const doc::Paragraph* para = d.para(story, path);
    if (!para) continue;
    for (const doc::InlineObject& object : para->objects) {
      const auto* ref = object.as<doc::InlineObject::NoteRef>();
      if (ref && ref->kind == kind && ref->id == part) return;
    }
  }
  auto first = d.para_mut(story, paths.front());
  if (!first) return;
  doc::CharProps props;
  props.vert_align = doc::VertAlign::Superscript;
  (void)(*first)->insert_object(0, doc::InlineObject::NoteRef{kind, part, {}}, doc::CharPropsPool::share(props));
}

}  // namespace

std::expected<void, DocxError> Reader::read_notes(std::string_view part, bool footnotes) {
  const auto bytes = pkg().get(part);
  if (!bytes) {
    if (auto damage = pkg().damage(part)) return std::unexpected(std::move(*damage));
    return {};
  }
  // The notes are parsed as items, all of them before any is read (a part
  // that does not parse gives no note at all), and read from the items
  // like the body: the part's tree is never built. (A part holds at most
  // MAX_PART_BYTES, so the 32-bit offsets of the items hold all of it.)
  xml::Flat notes;
  std::vector<uint32_t> starts;
  std::vector<std::string> undeclared;
  {
    xml::SplitParser parser(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), {}, "");
    if (auto root = parser.root(); !root) return std::unexpected(root.error());
    while (const auto piece = TRY(parser.next_flat())) starts.push_back(append_piece(notes, piece->flat));
    say_read_past(part, parser.leniency(), footnotes ? "footnotes" : "endnotes");
    undeclared = parser.leniency().undeclared_attributes;
  }
  const ReadingPart reading(*this, undeclared);
  const Rels rels = rels_of(part);
  for (const uint32_t note : starts) read_note(notes, note, rels, footnotes);
  return {};
}

namespace {

// One paragraph, single spaced with no space after, holding nothing but
// the separator's own mark, unformatted.
bool plain_separator(const doc::BlockList& blocks, std::string_view type) {
  if (blocks.size() != 1) return false;
  const doc::Paragraph* p = blocks[0]->para();
  if (!p || p->section || p->objects.size() != 1 || p->text != doc::OBJECT_ANCHOR) return false;
  const auto* mark = p->objects[0].as<doc::InlineObject::Opaque>();
  if (!mark || mark->xml != "<w:r><w:" + std::string(type) + "/></w:r>") return false;
  for (const doc::Run& run : p->runs) {
    if (*run.props != doc::CharProps{}) return false;
  }
  if (*p->mark != doc::CharProps{}) return false;
  doc::ParaProps props = *p->props;
  if (props.space_after != std::optional<float>(0.0f) || props.line_spacing != std::optional(doc::LineSpacing{})) {
    return false;
  }
  props.space_after.reset();
  props.line_spacing.reset();
  return props == doc::ParaProps{};
}

}  // namespace

void Reader::read_note(const xml::Flat& f, uint32_t note, const Rels& rels, bool footnotes) {
  const std::string_view element = footnotes ? "w:footnote" : "w:endnote";
  if (f.name(note) != element) return;
  const doc::NoteKind kind = footnotes ? doc::NoteKind::Footnote : doc::NoteKind::Endnote;
  auto& ids = footnotes ? footnote_ids : endnote_ids;
  doc::NoteSeparators& separators = footnotes ? doc.footnote_separators : doc.endnote_separators;

  const auto type = f.attr(note, "w:type");
  if (!type || *type == "normal") {
    const auto id = units::int_of(f.attr(note, "w:id").value_or(""));
    if (!id) return;
    if (!story_room(footnotes ? "footnotes" : "endnotes")) return;
    const auto made = doc.add_part(footnotes ? doc::PartKind::Footnote : doc::PartKind::Endnote, {});
    if (!made) {
      stories_left_out[footnotes ? "footnotes" : "endnotes"] += 1;
      return;
    }
    current_note = std::pair{kind, *made};
    StoryCtx ctx;
    doc::BlockList blocks;
    read_blocks(ctx, f, note, rels, blocks, 0);
    flush_pending(ctx, blocks);
    close_fields(ctx, blocks);
    current_note.reset();
    charge_story(blocks);
    if (!blocks.empty()) doc.parts.mut().at(*made).blocks = std::move(blocks);
    give_own_mark(doc, kind, *made);
    // A later note with the same id takes the entry over; the earlier
    // part stays.
    ids.insert_or_assign(*id, *made);
    return;
  }
  std::optional<doc::BlockList>* slot = nullptr;
  if (*type == "separator") slot = &separators.separator;
  else if (*type == "continuationSeparator") slot = &separators.continuation_separator;
  else if (*type == "continuationNotice") slot = &separators.continuation_notice;
  if (!slot || *slot) return;
  separators_allowed = true;
  StoryCtx ctx;
  doc::BlockList blocks;
  read_blocks(ctx, f, note, rels, blocks, 0);
  flush_pending(ctx, blocks);
  close_fields(ctx, blocks);
  separators_allowed = false;
  if (blocks.empty()) blocks.push_back(doc::para_block(doc::Paragraph()));
  // The separators every file has, as a writer puts them in for a document
  // without its own, are not the document's own: kept, they would stay
  // after the last note went and come back in every later save. (A writer
  // puts in no continuation notice of its own.)
  if (*type != "continuationNotice" && plain_separator(blocks, *type)) return;
  *slot = std::move(blocks);
}

}  // namespace brivel::docx::read
