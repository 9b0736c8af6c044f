/*
 * Builds a document from the bytes of a binary Word file: it opens the compound file, parses the
 * FIB, loads the tables the FIB points to, then walks each story of the text into paragraphs and
 * assembles those into blocks. Text boxes, headers, footers and notes become document parts before
 * the main text is walked, because drawings and note references need the part ids. All walks draw
 * on one paragraph budget, one tally and one picture store. What could not be kept is counted
 * along the way and turned into sentences by the report.
 */
#include "docbin/read.h"

#include "docbin/drawing.h"
#include "docbin/fib.h"
#include "docbin/fkp.h"
#include "docbin/fmt.h"
#include "docbin/list.h"
#include "docbin/media.h"
#include "docbin/notes.h"
#include "docbin/officeart.h"
#include "docbin/piece.h"
#include "docbin/sections.h"
#include "docbin/stsh.h"
#include "docbin/table.h"
#include "docbin/walk.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "docx/cfb/cfb_reader.h"
#include "base/bytes.h"
#include "base/try.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace brivel::docbin {
namespace {

// Entries of a table of n + 1 positions and n records of `record` bytes.
uint64_t plc_count(uint32_t lcb, uint32_t record) { return lcb < 4 ? 0 : (uint64_t{lcb} - 4) / (4 + uint64_t{record}); }

std::string plural(uint64_t n, std::string_view one, std::string_view many) {
  return ::fmt::format("{} {}", n, n == 1 ? one : many);
}

// Derived from the size of the reference table alone: 4 bytes plus 34 per comment, so 72 bytes
// mean 2 comments. A file without comment text counts none, whatever that table holds.
void count_passed_over(const Fib& fib, ReadReport& report) {
  report.comments = fib.ccp_atn ? plc_count(fib.lcb(PAIR_COMMENT_REFS), 30) : 0;
}

// A header, footer or text box story ends with one more paragraph mark
// than its paragraphs have: the closing mark, which is not a paragraph of
// its own. Where it follows a table it stays, as a story cannot end in a
// table. (A footnote's or endnote's text has no such mark: the one after
// the last note closes the whole note story and lies outside every note.)
void drop_closing_mark(std::vector<ParaOut>& paras) {
  // A story of a single paragraph keeps it, so this never empties a story.
  if (paras.size() < 2) return;
  const ParaOut& last = paras.back();
  const ParaOut& before = paras[paras.size() - 2];
  const auto in_table = [](const table::RowInfo& row) { return row.in_table || row.row_end || row.cell_end; };
  // Only a paragraph with neither text nor objects can be the mark; one that is part of a table
  // row is left alone too.
  if (!last.paragraph.text.empty() || !last.paragraph.objects.empty() || in_table(last.row()) ||
      in_table(before.row()))
    return;
  paras.pop_back();
}

}  // namespace

// The first five counts share one sentence, the others get one each, and a zero count adds
// nothing. One text box and two comments give "1 text box, 2 comments not read".
std::vector<std::string> ReadReport::lines() const {
  std::vector<std::string> parts;
  if (pictures_and_drawings) parts.push_back(plural(pictures_and_drawings, "picture or drawing", "pictures and drawings"));
  if (text_boxes) parts.push_back(plural(text_boxes, "text box", "text boxes"));
  if (comments) parts.push_back(plural(comments, "comment", "comments"));
  if (headers_and_footers) parts.push_back(plural(headers_and_footers, "header or footer", "headers and footers"));
  if (sections)
    parts.push_back(sections == 1 ? std::string("the page setup of 1 section") : ::fmt::format("the page setup of {} sections", sections));
  std::vector<std::string> out;
  if (!parts.empty()) {
    std::string what = parts[0];
    for (size_t k = 1; k < parts.size(); ++k) what += ", " + parts[k];
    out.push_back(what + " not read");
  }
  if (unterminated_fields)
    out.push_back(plural(unterminated_fields, "field", "fields") + " without an end left out with " +
                  (unterminated_fields == 1 ? "its" : "their") + " text");
  if (unsafe_links)
    out.push_back(plural(unsafe_links, "link", "links") + " to an unsafe target kept as plain text");
  if (nested_tables)
    out.push_back(plural(nested_tables, "table holding a nested table", "tables holding nested tables") + " read as " +
                  (nested_tables == 1 ? "its" : "their") + " paragraphs");
  if (dropped_pictures)
    out.push_back(plural(dropped_pictures, "picture", "pictures") + " could not be read and " +
                  (dropped_pictures == 1 ? "was" : "were") + " left out");
  if (placeholder_pictures) {
    std::string formats;
    for (const std::string& f : placeholder_formats) formats += (formats.empty() ? "" : ", ") + f;
    out.push_back(placeholder_pictures == 1
                      ? ::fmt::format("1 picture is in a format Brivel can't draw ({}); it shows as a placeholder", formats)
                      : ::fmt::format("{} pictures are in formats Brivel can't draw ({}); they show as placeholders",
                                      placeholder_pictures, formats));
  }
  if (list_paragraphs)
    out.push_back(::fmt::format("{} shown without {} list labels", plural(list_paragraphs, "list paragraph", "list paragraphs"),
                                list_paragraphs == 1 ? "its" : "their"));
  return out;
}

std::expected<doc::Document, DocbinError> read(std::span<const uint8_t> bytes, ReadReport* report) {
  return read_with(bytes, ReadLimits{}, report);
}

// When a walk fails, the report still gets the number of paragraphs made; its other fields are
// filled only on success. An error before the first walk leaves the report untouched.
std::expected<doc::Document, DocbinError> read_with(std::span<const uint8_t> bytes, const ReadLimits& limits,
                                                    ReadReport* report) {
  auto file = docx::cfb::CfbReader::open(bytes);
  if (!file) return std::unexpected(DocbinError::not_compound_file(file.error().text));
  // A stream that is there but whose sectors cannot be followed (a loop, a
  // chain out of the file) is a damaged compound file, not a missing stream.
  std::string damage;
  const auto word = stream(*file, "WordDocument", limits.max_stream_bytes, &damage);
  if (!damage.empty()) return std::unexpected(DocbinError::not_compound_file(damage));
  if (!word) return std::unexpected(DocbinError::not_word97("no WordDocument stream"));
  if (word->size() > limits.max_stream_bytes)
    return std::unexpected(DocbinError::limit(::fmt::format("WordDocument stream is {} bytes", word->size())));
  const Fib fib = TRY(Fib::parse(*word));
  if (fib.encrypted) return std::unexpected(DocbinError::encrypted());

  auto table = stream(*file, fib.which_table ? "1Table" : "0Table", limits.max_stream_bytes, &damage);
  // The other table stream is tried only when the one the FIB names is absent; a damaged one is an
  // error and is not replaced.
  if (!table && damage.empty()) table = stream(*file, fib.which_table ? "0Table" : "1Table", limits.max_stream_bytes, &damage);
  if (!damage.empty()) return std::unexpected(DocbinError::not_compound_file(damage));
  // With neither stream present an empty one stands in, and the read then ends with an error at
  // the piece table, since no Clx fits inside it.
  if (!table) table.emplace();
  if (table->size() > limits.max_stream_bytes)
    return std::unexpected(DocbinError::limit(::fmt::format("Table stream is {} bytes", table->size())));
  // Both numbers of the Clx pair must exist before they are read. Without a piece table no text
  // can be located, so this is an error and not an empty document.
  if (fib.entries.size() <= 2 * PAIR_CLX + 1 || fib.lcb(PAIR_CLX) == 0)
    return std::unexpected(DocbinError::malformed("the FIB has no piece table (Clx)"));
  const PieceTable pieces = TRY(PieceTable::parse(*table, fib.fc(PAIR_CLX), fib.lcb(PAIR_CLX)));
  const std::vector<std::string> fonts = stsh::fonts(*table, fib.fc(PAIR_FONTS), fib.lcb(PAIR_FONTS));
  const std::vector<stsh::RawStyle> styles = TRY(stsh::parse(*table, fib.fc(PAIR_STSH), fib.lcb(PAIR_STSH)));
  const Bins chpx = TRY(Bins::parse(*table, fib.fc(PAIR_CHPX_BINS), fib.lcb(PAIR_CHPX_BINS)));
  const Bins papx = TRY(Bins::parse(*table, fib.fc(PAIR_PAPX_BINS), fib.lcb(PAIR_PAPX_BINS)));
  auto data = stream(*file, "Data", limits.max_stream_bytes, &damage);
  if (!damage.empty()) return std::unexpected(DocbinError::not_compound_file(damage));
  // The Data stream is optional: a missing one is read as empty, while a damaged one has already
  // ended the read.
  if (!data) data.emplace();
  if (data->size() > limits.max_stream_bytes)
    return std::unexpected(DocbinError::limit(::fmt::format("Data stream is {} bytes", data->size())));

  doc::Document document;
  document.body.clear();
  document.styles = Arc<doc::StyleSheet>(fmt::stylesheet(styles, fonts));

  document.numbering = list::parse(*table, fib.entries, fonts);

  std::vector<std::string> style_ids;
  style_ids.reserve(styles.size());
  // A nameless style gets an empty id instead of being skipped, so that style_ids[k] always
  // belongs to styles[k].
  for (const stsh::RawStyle& style : styles) style_ids.push_back(style.name.empty() ? std::string() : fmt::style_id(style.name));
  media::Pictures pictures;
  // A run names its character style; the style's formatting (its chain
  // resolved) is what the run's toggles reverse.
  std::vector<doc::CharProps> style_chars(styles.size());
  // Filled by style index, like style_ids. Entries that are not named character styles keep
  // default properties, so the indices still match.
  for (size_t k = 0; k < styles.size(); ++k) {
    if (styles[k].kind != 2 || style_ids[k].empty()) continue;
    for (const doc::Style& style : document.styles->styles) {
      if (style.id == style_ids[k] && style.kind == doc::StyleKind::Character) {
        style_chars[k] = style.chr;
        break;
      }
    }
  }
  // This context grows as the read goes on: the text boxes are walked with it as it stands here,
  // the headers and notes after the anchors are added, and the main text with an extended copy.
  WalkContext plain{*word, *data, pieces, chpx, papx, fonts, styles, style_ids};
  plain.style_chars = style_chars;
  plain.pictures = &pictures;
  // One budget for all stories, so the paragraph limit holds for the whole file and not for each
  // story.
  ParagraphBudget budget{limits.max_paragraphs, 0};
  WalkTally tally;
  table::AssembleTally assembled;
  uint64_t unlisted = 0;
  // Paragraphs that name a list the file does not define show no label.
  // List references are small numbers (at most a few thousand): a table
  // of the defined ones answers each paragraph without a search.
  std::vector<bool> defined;
  for (const doc::Num& num : document.numbering.nums) {
    // The table grows to the largest id seen. Ids 1 and 4 give five entries with 1 and 4 set, so a
    // paragraph naming list 3 or list 7 counts as unlisted. The cast keeps the + 1 from wrapping.
    if (num.id >= defined.size()) defined.resize(size_t{num.id} + 1, false);
    defined[num.id] = true;
  }
  auto count_unlisted = [&](const std::vector<ParaOut>& paras) {
    for (const ParaOut& p : paras) {
      const auto& numbering = p.paragraph.props->numbering;
      if (numbering && (numbering->num >= defined.size() || !defined[numbering->num])) ++unlisted;
    }
  };

  const StoryBases bases = story_bases(fib);
  // The drawings: text-box stories first (their parts come first), then
  // the floating objects of the main text and the headers.
  officeart::Content art;
  // A block that is absent or reaches outside the table stream leaves art empty, and the read goes
  // on. The blip entries in art are views of the table stream, so table must stay alive and
  // unchanged while drawings are read.
  if (fib.has(PAIR_OFFICE_ART) && uint64_t{fib.fc(PAIR_OFFICE_ART)} + fib.lcb(PAIR_OFFICE_ART) <= table->size())
    art = officeart::content(std::span<const uint8_t>(*table).subspan(fib.fc(PAIR_OFFICE_ART), fib.lcb(PAIR_OFFICE_ART)));
  std::map<uint32_t, uint32_t> text_boxes;
  uint64_t boxes_left = 0;
  // Walks the text-box stories of one table and records the part made for each lid. Story
  // positions count from the start of their own kind of text, so base turns them into CPs of the
  // whole file, and length cuts off a story that runs past that text.
  auto read_boxes = [&](size_t pair, uint32_t base, uint32_t length) -> std::expected<void, DocbinError> {
    if (!fib.has(pair)) return {};
    for (const auto& [lid, start, stop] : drawing::textbox_stories(*table, fib.fc(pair), fib.lcb(pair))) {
      const uint32_t end = std::min(stop, length);
      // Skips an empty story, one whose CPs would not fit in 32 bits, and a lid that already has a
      // part, so the first story to yield a part for a lid wins.
      if (start >= end || uint64_t{base} + end > NO_CP || text_boxes.count(lid)) continue;
      // Checked before the walk, so a box beyond the part limit uses no paragraph budget and is
      // only counted.
      if (document.parts.size() >= MAX_PARTS) {
        ++boxes_left;
        continue;
      }
      std::vector<ParaOut> paras = TRY(walk(plain, base + start, base + end, budget, tally));
      drop_closing_mark(paras);
      count_unlisted(paras);
      if (auto id = document.add_part(doc::PartKind::TextBox, table::assemble(std::move(paras), &assembled)))
        text_boxes.emplace(lid, *id);
    }
    return {};
  };
  auto boxes = read_boxes(PAIR_TEXTBOX_STORIES, bases.text_boxes, fib.ccp_txbx);
  // Runs only if the main text's boxes succeeded. Both calls fill the same map, so a lid used
  // there is not read again here.
  if (boxes) boxes = read_boxes(PAIR_HEADER_TEXTBOX_STORIES, bases.header_text_boxes, fib.ccp_hdr_txbx);
  if (!boxes) {
    if (report) report->paragraphs_made = budget.made;
    return std::unexpected(std::move(boxes).error());
  }
  // Holds a pointer to text_boxes, so the map must be complete before the anchors below are
  // resolved and must outlive this context.
  const drawing::Context drawn{art.bse, *word, &text_boxes};
  std::vector<drawing::Anchored> anchored;
  std::vector<uint32_t> dropped_anchors;
  if (fib.has(PAIR_DRAWINGS_MAIN))
    anchored = drawing::anchors(*table, fib.fc(PAIR_DRAWINGS_MAIN), fib.lcb(PAIR_DRAWINGS_MAIN), 0, art.main, drawn,
                                pictures, &dropped_anchors);
  // Header positions get the header base while the main text's get 0, which puts both lists in the
  // same CPs. They are then merged in order of first CP; the stable sort keeps a main text anchor
  // ahead of a header one at an equal position.
  if (fib.has(PAIR_DRAWINGS_HEADERS)) {
    auto more = drawing::anchors(*table, fib.fc(PAIR_DRAWINGS_HEADERS), fib.lcb(PAIR_DRAWINGS_HEADERS), bases.headers,
                                 art.header, drawn, pictures, &dropped_anchors);
    std::move(more.begin(), more.end(), std::back_inserter(anchored));
    std::stable_sort(anchored.begin(), anchored.end(),
                     [](const drawing::Anchored& a, const drawing::Anchored& b) { return a.first < b.first; });
  }
  std::sort(dropped_anchors.begin(), dropped_anchors.end());
  // Set only now, after the text boxes were walked, so text-box stories see no anchors. Headers,
  // notes and the main text do.
  plain.anchors = anchored;
  plain.dropped_anchors = dropped_anchors;
  std::vector<sections::Section> section_list = sections::parse(*word, *table, fib.entries);
  const auto stories = sections::header_stories(*table, fib.entries);
  uint64_t headers_left = 0;
  // Headers and footers: six stories per section after the note separators,
  // each one that holds text a part of its section's header or footer set.
  for (size_t k = sections::NOTE_SEPARATOR_STORIES; k < stories.size(); ++k) {
    // Counted from the first story after the separators: number 8 gives section 8 / 6 = 1 and slot
    // 8 % 6 = 2, the even footer of the second section.
    const size_t s = (k - sections::NOTE_SEPARATOR_STORIES) / sections::STORIES_PER_SECTION;
    const size_t slot = (k - sections::NOTE_SEPARATOR_STORIES) % sections::STORIES_PER_SECTION;
    const uint32_t end = std::min(stories[k].second, fib.ccp_hdd);
    const uint32_t start = stories[k].first;
    if (start >= end || uint64_t{bases.headers} + end > NO_CP) continue;
    if (s >= section_list.size() || document.parts.size() >= MAX_PARTS) {
      // The story after the last section's is the closing mark alone.
      if (end - start > 1) ++headers_left;
      continue;
    }
    auto paras = walk(plain, bases.headers + start, bases.headers + end, budget, tally);
    if (!paras) {
      if (report) report->paragraphs_made = budget.made;
      return std::unexpected(std::move(paras).error());
    }
    drop_closing_mark(*paras);
    count_unlisted(*paras);
    doc::BlockList blocks = table::assemble(std::move(*paras), &assembled);
    // A story that yields no blocks makes no part, and its slot in the header set stays unset.
    if (blocks.empty()) continue;
    // Slots 0, 1 and 4 are the even, default and first header; 2, 3 and 5 are the footers in the
    // same order.
    const bool footer = slot == 2 || slot == 3 || slot == 5;
    auto id = document.add_part(footer ? doc::PartKind::Footer : doc::PartKind::Header, std::move(blocks));
    if (!id) continue;
    doc::SectionProps& props = section_list[s].props;
    doc::HeaderSet& set = footer ? props.footers : props.headers;
    if (slot == 0 || slot == 2) {
      set.even = *id;
    } else if (slot == 1 || slot == 3) {
      set.default_ = *id;
    } else {
      set.first = *id;
    }
  }
  std::vector<uint32_t> section_ends;
  // The last section's end is left out, because its properties go to the document and not to a
  // paragraph.
  for (size_t k = 0; k + 1 < section_list.size(); ++k) section_ends.push_back(section_list[k].end);
  std::sort(section_ends.begin(), section_ends.end());

  // The note texts become parts first, so that the main text's references
  // can name them.
  std::vector<NoteAt> note_list;
  // Walks the notes of one kind into parts and records each with the position of its reference.
  // The texts are placed by base and cut at length as for text boxes, but a note keeps its last
  // paragraph, so drop_closing_mark is not called.
  auto read_notes = [&](size_t refs, size_t texts, uint32_t base, uint32_t length, doc::PartKind part,
                        doc::NoteKind kind) -> std::expected<void, DocbinError> {
    for (const notes::Note& note : notes::parse_notes(*table, fib.entries, refs, texts)) {
      const uint32_t end = std::min(note.end, length);
      if (note.start >= end || uint64_t{base} + end > NO_CP) continue;
      std::vector<ParaOut> paras = TRY(walk(plain, base + note.start, base + end, budget, tally));
      count_unlisted(paras);
      doc::BlockList blocks = table::assemble(std::move(paras), &assembled);
      if (blocks.empty() || document.parts.size() >= MAX_PARTS) continue;
      if (auto id = document.add_part(part, std::move(blocks))) note_list.push_back(NoteAt{note.ref, kind, *id});
    }
    return {};
  };
  auto footnotes = read_notes(PAIR_FOOTNOTE_REFS, PAIR_FOOTNOTE_REFS + 1, bases.footnotes, fib.ccp_ftn,
                              doc::PartKind::Footnote, doc::NoteKind::Footnote);
  if (footnotes) footnotes = read_notes(PAIR_ENDNOTE_REFS, PAIR_ENDNOTE_REFS + 1, bases.endnotes, fib.ccp_edn,
                                        doc::PartKind::Endnote, doc::NoteKind::Endnote);
  if (!footnotes) {
    if (report) report->paragraphs_made = budget.made;
    return std::unexpected(std::move(footnotes).error());
  }
  // The list holds all footnotes and then all endnotes; sorting puts it in the order of the
  // references. Notes with an equal reference keep the order in which they were added.
  std::stable_sort(note_list.begin(), note_list.end(), [](const NoteAt& a, const NoteAt& b) { return a.ref < b.ref; });
  const auto marks = notes::parse_bookmarks(*table, fib.entries);

  // Notes, bookmarks and section ends go into a copy that only the main text is walked with; the
  // other stories are walked without them.
  WalkContext full = plain;
  full.notes = note_list;
  full.marks = marks;
  full.section_ends = section_ends;
  auto main = walk(full, 0, fib.ccp_text, budget, tally);
  // Set before the error check, so a main text that fails still reports how many paragraphs were
  // made.
  if (report) report->paragraphs_made = budget.made;
  if (!main) return std::unexpected(std::move(main).error());
  count_unlisted(*main);
  // Each section but the last ends with the paragraph that ends at its end
  // position; one that ends inside a paragraph has nowhere to go.
  uint64_t sections_lost = 0;
  for (size_t k = 0; k + 1 < section_list.size(); ++k) {
    const uint32_t end = section_list[k].end;
    // The walk makes paragraphs in text order, so their end positions ascend.
    auto at = std::lower_bound(main->begin(), main->end(), end,
                               [](const ParaOut& p, uint32_t cp) { return p.end_cp < cp; });
    // With paragraphs ending at 10, 25 and 40, a section ending at 25 goes to the second one. An
    // end of 30 finds the paragraph ending at 40, does not match it, and the section counts as
    // lost.
    if (end >= fib.ccp_text || at == main->end() || at->end_cp != end) {
      ++sections_lost;
      continue;
    }
    // This has to happen before the paragraphs are moved into the body further down.
    at->paragraph.section = std::move(section_list[k].props);
  }
  // The last section has no closing paragraph to carry its properties, so the document holds them.
  // Without any section the document keeps its initial value.
  if (!section_list.empty()) document.last_section = std::move(section_list.back().props);
  // Taken after the last walk, because every walk shares this picture store through its context. A
  // name already in the media is overwritten.
  for (auto& [name, bytes] : pictures.take()) document.media.insert_or_assign(name, std::move(bytes));
  document.body = table::assemble(std::move(*main), &assembled);
  document.ensure_nonempty();

  if (report) {
    // Several of these fields count losses and not totals: sections are those whose page setup
    // found no paragraph, text boxes those beyond the part limit, and headers and footers those
    // without a section or beyond that limit.
    count_passed_over(fib, *report);
    report->sections = sections_lost;
    report->text_boxes = boxes_left;
    report->headers_and_footers = headers_left;
    report->pictures_and_drawings = tally.pictures + tally.drawings;
    report->unterminated_fields = tally.unterminated_fields;
    report->unsafe_links = tally.unsafe_links;
    report->nested_tables = assembled.nested_tables;
    report->list_paragraphs = unlisted;
    report->dropped_pictures = pictures.dropped;
    report->placeholder_pictures = pictures.placeholders;
    report->placeholder_formats = pictures.placeholder_exts;
    report->picture_attempts = pictures.attempts;
  }
  return document;
}

}  // namespace brivel::docbin
