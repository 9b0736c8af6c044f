// Footnotes and endnotes: each ordinary note a story part, remembered by
// its id for the note references of the body; the separator notes the
// document's own note separators.

#include "docx/read/reader.h"

#include "docx/units.h"
#include "docx/xml/parse.h"

namespace brivel::docx::read {

std::expected<void, DocxError> Reader::read_notes(std::string_view part, bool footnotes) {
  const auto bytes = pkg().get(part);
  if (!bytes) return {};
  const auto root = xml::parse(*bytes);
  if (!root) return std::unexpected(root.error());
  const Rels rels = pkg().rels(part);

  const std::string_view element = footnotes ? "w:footnote" : "w:endnote";
  const doc::NoteKind kind = footnotes ? doc::NoteKind::Footnote : doc::NoteKind::Endnote;
  auto& ids = footnotes ? footnote_ids : endnote_ids;
  doc::NoteSeparators& separators = footnotes ? doc.footnote_separators : doc.endnote_separators;

  for (const El& note : root->children(element)) {
    const auto type = note.attr("w:type");
    if (!type || *type == "normal") {
      const auto id = units::int_of(note.attr("w:id").value_or(""));
      if (!id) continue;
      if (!story_room(footnotes ? "footnotes" : "endnotes")) continue;
      const auto made = doc.add_part(footnotes ? doc::PartKind::Footnote : doc::PartKind::Endnote, {});
      if (!made) {
        stories_left_out[footnotes ? "footnotes" : "endnotes"] += 1;
        continue;
      }
      current_note = std::pair{kind, *made};
      StoryCtx ctx;
      doc::BlockList blocks;
      read_blocks(ctx, note, rels, blocks, 0);
      flush_pending(ctx, blocks);
      close_fields(ctx, blocks);
      current_note.reset();
      charge_story(blocks);
      if (!blocks.empty()) doc.parts.mut().at(*made).blocks = std::move(blocks);
      // A later note with the same id takes the entry over; the earlier
      // part stays.
      ids.insert_or_assign(*id, *made);
      continue;
    }
    std::optional<doc::BlockList>* slot = nullptr;
    if (*type == "separator") slot = &separators.separator;
    else if (*type == "continuationSeparator") slot = &separators.continuation_separator;
    else if (*type == "continuationNotice") slot = &separators.continuation_notice;
    if (!slot || *slot) continue;
    separators_allowed = true;
    StoryCtx ctx;
    doc::BlockList blocks;
    read_blocks(ctx, note, rels, blocks, 0);
    flush_pending(ctx, blocks);
    close_fields(ctx, blocks);
    separators_allowed = false;
    if (blocks.empty()) blocks.push_back(doc::para_block(doc::Paragraph()));
    *slot = std::move(blocks);
  }
  return {};
}

}  // namespace brivel::docx::read
