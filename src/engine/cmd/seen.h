#pragma once
// What a reader sees of a tracked document: one reading that every command
// editing under change tracking or answering changes goes by.
//
// How it works. A tracked document holds what was there and what is there
// now side by side: text, paragraph breaks and table rows carry insertion
// and deletion marks. The reader sees the document as accepting every
// change would leave it, and a command acts on that, so that answering
// the changes afterwards gives what the same edit gives untracked.
//
// - An answer removes a mark's content: accepting removes what is
//   deleted, rejecting what is inserted, and either removes what was
//   inserted and deleted again (removed_by). A table goes with the last of
//   its rows. A break an answer removes where nothing follows to join it
//   to goes with the paragraph's text when the rest of that text is due
//   to go the same way (defer_removed_break), so that answering changes
//   one by one in any order gives what answering them all at once gives.
// - Unseen: text marked deleted; a paragraph deleted whole (its text and
//   its break); a table deleted whole (every row marked deleted, which
//   goes once accepted), and whatever is inside it.
// - The paragraph the reader sees: a deleted break joins its paragraph to
//   the next paragraph of its list, past any tables deleted whole between
//   them. The paragraphs so joined read as one, from the first
//   (seen_first) to the last (seen_last); the first is the one left once
//   the deletions are accepted and shows its properties (seen_props). Its
//   text is the text of them all that is not deleted: it reads empty when
//   all of that is deleted (seen_empty), and a position is at its end when
//   only deleted text follows (seen_end). The break of one that reads
//   empty shows what accepting leaves it (emptied_look): that of its last
//   paragraph, with the look of the text deleted from it, as deleting that
//   text untracked leaves a break (seen_text_look).
// - The block the reader sees before or after one (seen_neighbour,
//   seen_index) is the nearest one in the same list past any number of
//   tables deleted whole, and, when asked, of paragraphs deleted whole.
// - The text the reader sees around a position (SeenText) is the seen
//   paragraph's text up to the end of the position's paragraph, without
//   what is deleted, each byte mapped back to its paragraph and offset.
// - Ranges and positions: seen_range widens a range to whole seen
//   paragraphs, seen_range_paths lists the paragraphs a paragraph command
//   changes there and seen_paths names each seen one once; past_unseen steps
//   over deleted text and breaks to where the next seen character is, as
//   Delete and Backspace take it.
// - Content (seen_copy, drop_unseen): what a copy of a range takes is the
//   range as accepting its deletions would leave it, so that pasting it
//   (a cut, a copy, the Clipboard pane, a Quick Part, a move) never brings
//   back what a reader sees deleted.
// - A paragraph's own text (SeenPara) is a copy of it without its deleted
//   text, each seen byte mapped back to its offset: what is checked or
//   read in it (a misspelt word, the text of a finding) is what a reader
//   sees, and the range found is the stored one around it; so is the
//   word at a caret (seen_word) and the word before or after one
//   (seen_word_edge).
//
// Nothing here looks at whether tracking is on: marks are read wherever
// they are, and a document without any reads as it is. Callers that treat
// deleted text as text while tracking is off ask nothing here then.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "doc/props/props_ref.h"
#include "doc/text/paragraph.h"
#include "engine/fwd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::doc {
struct RowProps;
}  // namespace brivel::doc

namespace brivel::engine::cmd {

/// Which way a walk goes from a block or a position.
enum class Toward : uint8_t { Before, After };
/// What a walk to a neighbouring block passes over.
enum class Past : uint8_t { Tables, TablesAndParas };

/// Whether answering removes what is marked inserted and/or deleted:
/// accepting removes what is deleted, rejecting what is inserted, either
/// what is both.
/// (Inline: answering everything asks it of every run.)
inline bool answer_removes(bool inserted, bool deleted, bool accept) {
  return (inserted && deleted) || (inserted && !accept) || (deleted && accept);
}
/// The same for what carries these marks.
inline bool removed_by(const doc::CharProps& marks, bool accept) {
  return answer_removes(marks.ins.has_value(), marks.del.has_value(), accept);
}
bool removed_by(const doc::RowProps& marks, bool accept);
/// Whether answering removes every row of the table, and so the table.
bool removed_by(const doc::Table& table, bool accept);
/// Whether the paragraph holds text, all of it text that the answer
/// (`accept`) removes: answering the same way empties it.
bool text_removed_by(const doc::Paragraph& para, bool accept);
/// Where an answer removes a paragraph's break that cannot go yet (no
/// paragraph follows to join it to, and text is left, so the paragraph
/// cannot go whole either): whether the break goes later, with that text.
/// It does when all of the text is text that answering it the same way
/// removes; `mark` then takes the insertion and deletion of the text's
/// last run, so that answering the rest one by one removes the break with
/// the last of the text, as answering everything at once does. False, with
/// `mark` untouched, when it does not: the break stays.
bool defer_removed_break(const doc::Paragraph& para, bool accept, doc::CharProps& mark);

/// A table deleted whole: every row marked deleted.
bool unseen_table(const doc::Block& block);
/// Whether the paragraph at the path lies in a table deleted whole, or in
/// a table within one.
bool in_unseen_table(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// Whether none of the paragraph's text is seen: it has none, or all of it
/// is marked deleted.
bool unseen_text(const doc::Paragraph& para);
/// A paragraph deleted whole: its break and all its text marked deleted.
bool unseen_para(const doc::Paragraph& para);

/// The index of the block nearest to `i` in the list on `side`, past the
/// unseen tables (and paragraphs deleted whole, with Past::TablesAndParas);
/// none when there is none.
std::optional<size_t> seen_index(const doc::BlockList& list, size_t i, Toward side, Past past = Past::Tables);
/// The same by path: the path of that block, empty when there is none.
doc::Path seen_neighbour(const doc::Document& document, doc::StoryRef story, const doc::Path& path, Toward side,
                         Past past = Past::Tables);
/// The paragraph before the one at the path in reading order (table cells
/// included), past the paragraphs of tables deleted whole.
std::optional<doc::Path> seen_prev_para(const doc::Document& document, doc::StoryRef story, const doc::Path& path);

/// Whether the paragraph's deleted break joins it to a paragraph after it
/// (the next seen block of its list).
bool joined_to_next(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// Whether the paragraph at the path starts the seen paragraph holding it
/// (seen_first gives the path itself): no deleted break before it joins it
/// to the paragraph before. Takes no walk over the paragraphs joined after
/// it, so a loop over paragraphs asking it stays linear.
bool starts_seen(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// The first and the last of the paragraphs that read as one with the one
/// at the path; the path itself when no deleted break joins it.
doc::Path seen_first(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
doc::Path seen_last(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// The properties the paragraph at the path shows: those of seen_first.
/// Empty when there is no paragraph there.
doc::ParaPropsRef seen_props(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// The break the seen paragraph holding the one at the path shows, as
/// accepting leaves it: that of the first of its paragraphs with seen
/// text, or, where it reads empty, the break accepting leaves it
/// (emptied_look). `from` gets the path of the paragraph it is found in
/// (the last one where it reads empty). Empty when there is no paragraph
/// there.
doc::CharProps seen_break(const doc::Document& document, doc::StoryRef story, const doc::Path& path,
                          doc::Path* from = nullptr);
/// Whether the seen paragraph holding the one at the path reads empty.
bool seen_empty(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// The whole text of the seen paragraph holding the one at the path: that
/// of each of its paragraphs, first to last, without what is deleted. What
/// accepting leaves of it, as one paragraph. Empty when there is no
/// paragraph there.
std::string seen_para_text(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// Whether the paragraph at the path is part of a seen paragraph that
/// reads empty where it is not simply an empty paragraph: it holds deleted
/// text, or deleted breaks join it to others. Accepting may then leave it
/// another break than its own (emptied_look).
bool reads_emptied(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// Whether only unseen text follows the position in its seen paragraph.
bool seen_end(const doc::Document& document, const doc::Pos& pos);

/// The formatting of a paragraph's first run that holds more than
/// bookmark, comment and permission markers (which show no formatting, and
/// keep none in a file), else of its first run; none without runs.
doc::CharProps first_text_look(const doc::Paragraph& para);
/// The break of a paragraph once accepting takes its whole text away: the
/// look of its first text, as deleting that text untracked leaves a break
/// (Paragraph::emptied_mark). A break whose own formatting is a recorded
/// change keeps it: an edit made it so while the text read as gone.
doc::CharProps emptied_look(const doc::Paragraph& para);
/// The break a paragraph has once an answer took its whole text away.
/// Accepting takes away deleted text, and leaves the break as a reader
/// sees it then (emptied_look). Rejecting takes away only inserted text,
/// and putting text into a paragraph left its break as it was: the break
/// stays. Whatever takes a paragraph's text away piece by piece in an
/// answer gives the break this, not the look of the piece left till last.
doc::CharPropsRef emptied_by_answer(const doc::Paragraph& para, bool accept);
/// The break of the seen paragraph holding the one at the path, reading
/// empty, once accepted: the deleted breaks go with the paragraphs before
/// them, so it is the last one's, as emptied_look gives it (as it stands
/// where that one holds no text).
doc::CharProps emptied_look(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// The look deleting the whole text of the seen paragraph holding the one
/// at the path gives its break untracked: that of its first seen text (of
/// the first of its paragraphs holding any, without what is deleted).
/// None when it reads empty.
std::optional<doc::CharProps> seen_text_look(const doc::Document& document, doc::StoryRef story,
                                             const doc::Path& path);

/// The look of the seen character before a position in its seen paragraph
/// (across deleted breaks, past deleted text), which typing there takes;
/// none when nothing seen lies before it. `after` (when given) gets the
/// look of the first seen text after the position there, none at the seen
/// end: what typing at the start of the paragraph takes.
std::optional<doc::CharProps> seen_typing_look(const doc::Document& document, const doc::Pos& pos,
                                               std::optional<doc::CharProps>* after = nullptr);

/// Whether the range from `start` to `end` holds the whole text of the
/// seen paragraph holding the one at the path: nothing seen of it lies
/// before `start` or after `end`.
bool seen_whole(const doc::Document& document, const doc::Pos& start, const doc::Pos& end, const doc::Path& path);

/// The range from `start` to `end` widened to whole seen paragraphs: an
/// end inside paragraphs joined by deleted breaks moves to the first
/// one's start, or the last one's end. Ends no deleted break touches stay.
/// An end where the seen paragraph there starts (only unseen text before
/// it) leaves that paragraph out, as an end at a paragraph's start does
/// on the accepted document.
std::pair<doc::Pos, doc::Pos> seen_range(const doc::Document& document, doc::Pos start, doc::Pos end);
/// Every paragraph of seen_range(start, end), none in a table deleted
/// whole: each seen paragraph's first and the paragraphs joined to it.
/// What a command that changes paragraph properties changes, with change
/// tracking on or off. The last paragraph is in even where the widened end
/// lies at its start (an empty paragraph).
std::vector<doc::Path> seen_range_paths(const doc::Document& document, const doc::Pos& start, const doc::Pos& end);
/// The paragraphs of seen_range_paths the reader sees as paragraphs of
/// their own: the first of each seen paragraph.
std::vector<doc::Path> seen_paths(const doc::Document& document, const doc::Pos& start, const doc::Pos& end);

/// The position past the unseen text next to `at` on `side`, crossing
/// deleted breaks (and tables deleted whole behind them) into the
/// paragraph they join: where the next seen character is taken from.
doc::Pos past_unseen(const doc::Document& document, doc::Pos at, Toward side);

/// Leaves copied blocks as accepting their deletions would: text and rows
/// marked deleted go (a table with them), and a paragraph whose break is
/// marked deleted runs on into the next one, which keeps the first one's
/// properties.
void drop_unseen(std::vector<doc::Block>& blocks);
/// The content from `start` to `end` (in document order) as a reader sees
/// it: the copy without what is deleted, its first paragraph with the
/// properties the seen paragraph there shows, and an empty last piece (a
/// range ending at a paragraph's start) with those of the paragraph it
/// is cut from.
doc::Fragment seen_copy(const doc::Document& document, const doc::Pos& start, const doc::Pos& end);

/// A paragraph's own text as a reader sees it: a copy of the paragraph
/// without its deleted text, and where each of its bytes stands in the
/// paragraph.
class SeenPara {
 public:
  explicit SeenPara(const doc::Paragraph& para);
  SeenPara(const SeenPara&) = delete;
  SeenPara& operator=(const SeenPara&) = delete;

  /// The paragraph without its deleted text.
  const doc::Paragraph& para() const { return *m_para; }
  /// The stored offset of seen byte `v`; the paragraph's end past the last.
  uint64_t start_of(uint64_t v) const;
  /// Just after the seen byte before `v` (start_of(0) for 0).
  uint64_t end_of(uint64_t v) const;

 private:
  struct Piece {
    uint64_t seen;    // where the piece starts in the seen text
    uint64_t stored;  // and in the paragraph
    uint64_t len;
  };
  std::optional<doc::Paragraph> m_copy;  // none when nothing is deleted
  const doc::Paragraph* m_para;
  std::vector<Piece> m_pieces;
  uint64_t m_length;  // the paragraph's length
};

/// The word a reader sees at a caret (Paragraph::word_at on the text of
/// the seen paragraph holding it, with the white space after it when
/// `with_space`), from where its first seen character is stored to just
/// after its last one: a word runs on over a deleted break into the
/// paragraph it joins. Both ends stay at the caret where there is no text.
std::pair<doc::Pos, doc::Pos> seen_word(const doc::Document& document, const doc::Pos& caret, bool with_space);

/// The sentence a reader sees at a caret (Paragraph::sentence_at on the
/// text of the seen paragraph holding it, every paragraph a deleted break
/// joins to it included), from where its first seen character is stored
/// to just after its last one. Both ends stay at the caret where there is
/// no text.
std::pair<doc::Pos, doc::Pos> seen_sentence(const doc::Document& document, const doc::Pos& caret);

/// The seen paragraph holding a position as Select Paragraph takes it:
/// from the start of its first paragraph to the start of the paragraph
/// after its last one in the same list, or to the last one's end where
/// none follows there.
std::pair<doc::Pos, doc::Pos> seen_paragraph(const doc::Document& document, const doc::Pos& pos);

/// Where the word before offset `off` starts (Toward::Before), or the word
/// after it ends with the spaces after it (Toward::After), as a reader sees
/// the paragraph (Paragraph::word_start and word_end on its seen text): an
/// offset of the paragraph. What deleting a word takes.
uint64_t seen_word_edge(const doc::Paragraph& para, uint64_t off, Toward side);

/// The paragraph's text from `from` to `to` without what is deleted there.
std::string seen_text(const doc::Paragraph& para, uint64_t from, uint64_t to);

/// Whether a reader sees nothing of the object: a bookmark's, a comment's
/// or an editing permission's marker, which takes no room in the text, so
/// that the text on both sides of it reads as one.
bool unseen_mark(const doc::InlineObject& object);

/// The text the reader sees up to the end of a position's paragraph: the
/// seen paragraph's paragraphs from its first (at most MAX_PARAS back) to
/// the position's, without deleted text, with each byte's paragraph and
/// offset.
class SeenText {
 public:
  static constexpr size_t MAX_PARAS = 64;

  /// Where a seen byte stands: an index into paths() and a byte offset.
  struct At {
    uint32_t para;
    uint64_t off;
  };
  /// A run of seen bytes within one paragraph.
  struct Range {
    doc::Pos where;  // the paragraph, offset 0
    uint64_t from;
    uint64_t to;
    bool own_para;  // the position's own paragraph
  };

  SeenText(const doc::Document& document, const doc::Pos& pos);

  const std::string& text() const { return m_text; }
  /// The paragraphs read, the position's last.
  const std::vector<doc::Path>& paths() const { return m_paths; }
  /// The seen offset of offset `off` of the position's paragraph: the
  /// number of seen bytes before it.
  uint64_t seen_of(uint64_t off) const;
  /// The seen offset of offset `off` of the paragraph at `path`, one of
  /// paths(); none when it is not one of them.
  std::optional<uint64_t> seen_of(const doc::Path& path, uint64_t off) const;
  /// Where seen byte `v` stands; the position paragraph's end past the
  /// last one.
  At start_of(uint64_t v) const;
  /// Just after the seen byte before `v`.
  At end_of(uint64_t v) const;
  /// The seen bytes [a, b) as one paragraph's range; none when they lie in
  /// two paragraphs.
  std::optional<Range> range(uint64_t a, uint64_t b) const;

 private:
  uint32_t own_para() const { return static_cast<uint32_t>(m_paths.size() - 1); }

  doc::StoryRef m_story;
  std::string m_text;
  std::vector<doc::Path> m_paths;
  std::vector<At> m_at;
  uint64_t m_length = 0;  // the position paragraph's length
};

/// Where a reader sees a position stand: itself, unless it lies in a table
/// deleted whole (the outermost one holding it), which a reader does not
/// see; then the end of the nearest block before that table in its list
/// that is a paragraph (past any other tables deleted whole), else the
/// start of the nearest such one after it. The position itself when there
/// is neither.
doc::Pos seen_place(const doc::Document& document, const doc::Pos& pos);

/// Whether nothing a reader sees of the seen paragraph holding the
/// position lies before it: the position is where that paragraph's seen
/// text starts (only deleted text, deleted breaks and tables deleted whole
/// come before it there).
bool seen_from_start(const doc::Document& document, const doc::Pos& pos);

/// The runs of the paragraph within `from`..`to` that a reader sees (no
/// deletion mark), cut to that range, in order: what a command that acts
/// on the seen text of a range acts on there.
std::vector<doc::RunRange> seen_runs(const doc::Paragraph& para, uint64_t from, uint64_t to);

/// A block list read in order, one block at a time, as a reader reads it:
/// for a walk that must go over a long list once (changing blocks as it
/// goes, so that it holds no paths to ask the functions above by). It
/// tells the same as they do: a table deleted whole is unseen and joins
/// nothing; a paragraph starts a seen paragraph unless the last seen block
/// before it is a paragraph whose break is deleted (starts_seen); the seen
/// paragraph shows the properties of its first (seen_props). A table a
/// reader sees ends the seen paragraph before it.
class SeenList {
 public:
  /// What the reader sees of one block.
  struct Read {
    /// A table deleted whole: nothing of it is seen.
    bool unseen = false;
    /// A paragraph that starts a seen paragraph of its own.
    bool starts = false;
  };

  /// Reads the next block of the list.
  Read next(const doc::Block& block);
  /// The properties the seen paragraph the last paragraph read belongs to
  /// shows: its first one's. Empty before any paragraph.
  const doc::ParaPropsRef& shown() const { return m_shown; }

 private:
  doc::ParaPropsRef m_shown;
  bool m_open = false;  // the last seen block is a paragraph with a deleted break
};

/// The one reading as a command gets it from its session (Seen(session)):
/// what a reader sees of the document, asked by position. A handler whose
/// result depends on tracked text (deleted runs and breaks, tables deleted
/// whole, what a deleted break joins) asks here, never the marks of the
/// paragraphs themselves, so that every command reads a tracked document
/// as every other one does. Each question is the function above of the
/// same name. A view holds only the document's address: it reads the
/// document as it stands when asked, edits made since included.
class Seen {
 public:
  explicit Seen(const doc::Document& document) : m_document(&document) {}
  /// The reading of the session's document.
  explicit Seen(const Session& session);

  const doc::Document& document() const { return *m_document; }

  /// The paragraph at a path, when it is one a reader sees: none in a
  /// table deleted whole.
  const doc::Paragraph* para(doc::StoryRef story, const doc::Path& path) const;

  doc::Path first(doc::StoryRef story, const doc::Path& path) const { return seen_first(*m_document, story, path); }
  doc::Path last(doc::StoryRef story, const doc::Path& path) const { return seen_last(*m_document, story, path); }
  doc::ParaPropsRef props(doc::StoryRef story, const doc::Path& path) const {
    return seen_props(*m_document, story, path);
  }
  bool starts(doc::StoryRef story, const doc::Path& path) const { return starts_seen(*m_document, story, path); }
  bool empty(doc::StoryRef story, const doc::Path& path) const { return seen_empty(*m_document, story, path); }
  std::string para_text(doc::StoryRef story, const doc::Path& path) const {
    return seen_para_text(*m_document, story, path);
  }
  bool at_end(const doc::Pos& pos) const { return seen_end(*m_document, pos); }
  bool from_start(const doc::Pos& pos) const { return seen_from_start(*m_document, pos); }
  bool hidden(doc::StoryRef story, const doc::Path& path) const { return in_unseen_table(*m_document, story, path); }
  doc::Path neighbour(doc::StoryRef story, const doc::Path& path, Toward side, Past past = Past::Tables) const {
    return seen_neighbour(*m_document, story, path, side, past);
  }
  doc::Pos place(const doc::Pos& pos) const { return seen_place(*m_document, pos); }
  /// The text a reader sees in the position's paragraph from its offset to
  /// `to`.
  std::string text(const doc::Pos& from, uint64_t to) const;

 private:
  const doc::Document* m_document;
};

}  // namespace brivel::engine::cmd
