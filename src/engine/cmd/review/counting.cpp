// Word count and the thesaurus of the Review tab's Proofing group.
#include "engine/cmd/review/review.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/document/plain_text.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/review/count_memo.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "layout/page/placed.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>
#include <variant>

namespace brivel::engine::cmd::review {
namespace {

struct TextCounts {
  uint64_t words = 0;
  uint64_t characters = 0;
  uint64_t with_spaces = 0;
  uint64_t paragraphs = 0;

  TextCounts& operator+=(const TextCounts& other) {
    words += other.words;
    characters += other.characters;
    with_spaces += other.with_spaces;
    paragraphs += other.paragraphs;
    return *this;
  }
};

// A story a chunk's objects lead to: a note's (footnote or endnote) or a
// shape's text box.
struct StoryLink {
  uint32_t id = 0;
  bool note = false;
};

// One chunk of a counted story's block list: its content stamp (0 when it
// had changed since last checked, then never found again), the counts of
// its blocks' plain text and the stories its objects lead to, in reading
// order.
struct ChunkRecord {
  uint64_t stamp = 0;
  TextCounts counts;
  std::vector<StoryLink> links;
};

}  // namespace

struct CountRecords {
  // The chunks of the last count, story after story.
  std::vector<ChunkRecord> chunks;
  // The layout `story_lines` was taken from.
  std::weak_ptr<const PageLayout> layout;
  std::map<doc::StoryRef, uint64_t> story_lines;
};

CountMemo::CountMemo() = default;
CountMemo::CountMemo(CountMemo&&) noexcept = default;
CountMemo& CountMemo::operator=(CountMemo&&) noexcept = default;
CountMemo::~CountMemo() = default;

CountRecords& CountMemo::records() {
  if (!m_records) m_records = std::make_unique<CountRecords>();
  return *m_records;
}

namespace {

struct Entry {
  std::string_view word;
  std::array<std::string_view, 5> synonyms;
};

// Head words in lookup order; unused synonym slots are empty.
constexpr std::array<Entry, 29> THESAURUS = {{
    {"good", {"fine", "excellent", "decent", "solid", "worthy"}},
    {"bad", {"poor", "inferior", "faulty", "unpleasant"}},
    {"big", {"large", "huge", "sizable", "vast", "major"}},
    {"small", {"little", "tiny", "compact", "minor", "modest"}},
    {"fast", {"quick", "rapid", "swift", "speedy"}},
    {"slow", {"unhurried", "gradual", "leisurely", "sluggish"}},
    {"happy", {"glad", "cheerful", "content", "joyful", "pleased"}},
    {"sad", {"unhappy", "sorrowful", "downcast", "gloomy"}},
    {"important", {"significant", "key", "vital", "essential", "major"}},
    {"show", {"display", "reveal", "present", "demonstrate"}},
    {"make", {"create", "build", "produce", "craft", "form"}},
    {"use", {"employ", "apply", "utilize", "operate"}},
    {"help", {"assist", "aid", "support", "serve"}},
    {"start", {"begin", "launch", "open", "initiate"}},
    {"end", {"finish", "close", "conclude", "stop"}},
    {"say", {"state", "tell", "remark", "mention"}},
    {"think", {"believe", "consider", "reckon", "suppose"}},
    {"new", {"fresh", "novel", "recent", "modern"}},
    {"old", {"aged", "former", "ancient", "vintage"}},
    {"beautiful", {"lovely", "attractive", "gorgeous", "stunning"}},
    {"easy", {"simple", "effortless", "straightforward"}},
    {"hard", {"difficult", "tough", "demanding", "firm"}},
    {"work", {"labor", "effort", "job", "task", "operate"}},
    {"idea", {"concept", "notion", "thought", "plan"}},
    {"change", {"alter", "modify", "adjust", "shift"}},
    {"great", {"excellent", "superb", "terrific", "considerable"}},
    {"very", {"extremely", "highly", "truly", "really"}},
    {"shared", {"common", "joint", "communal", "mutual"}},
    {"community", {"group", "society", "collective", "circle"}},
}};

TextCounts count_text(std::string_view text) {
  TextCounts out;
  out.words = doc::count_words(text);
  bool piece_has_text = false;
  for (size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    pos += d.len;
    // ASCII needs no property lookup: its white space is tab to carriage
    // return and the space.
    const bool white = d.cp < 0x80 ? (d.cp == ' ' || (d.cp >= 0x09 && d.cp <= 0x0D)) : unicode::is_white_space(d.cp);
    if (d.cp == '\n') {
      if (piece_has_text) ++out.paragraphs;
      piece_has_text = false;
      continue;
    }
    ++out.with_spaces;
    if (!white) {
      ++out.characters;
      piece_has_text = true;
    }
  }
  if (piece_has_text) ++out.paragraphs;
  return out;
}

// A selection of one picture, graphic, shape or group counts as no
// selection: the whole document is counted then.
bool counts_selection(const Session& session) {
  if (session.sel.anchor == session.sel.focus) return false;
  const auto object = objects::object_selection(session);
  if (!object) return true;
  const doc::InlineObject& o = *object->second;
  return !(o.is<doc::InlineObject::Image>() || o.is<doc::InlineObject::Graphic>() ||
           o.is<doc::InlineObject::Shape>() || o.is<doc::InlineObject::Group>());
}

// The record of a chunk counted afresh: its blocks' plain text built into
// `scratch` and counted, and the links of its objects (those of table
// cells too, as deep as the paragraph walk goes).
ChunkRecord count_chunk(const doc::BlockList::ChunkView& view, std::string& scratch) {
  ChunkRecord record;
  record.stamp = view.stamp;
  scratch.clear();
  const auto add_links = [&](const doc::Paragraph& p) {
    for (const doc::InlineObject& o : p.objects) {
      if (const auto* note = o.as<doc::InlineObject::NoteRef>()) {
        record.links.push_back(StoryLink{note->id, true});
      } else if (o.is<doc::InlineObject::Shape>() || o.is<doc::InlineObject::Group>()) {
        for (uint32_t box : o.text_boxes()) record.links.push_back(StoryLink{box, false});
      }
    }
  };
  for (size_t k = 0; k < view.size; ++k) {
    const doc::Block& block = *view.blocks[k];
    doc::text_of(block, scratch, 0);
    if (const doc::Paragraph* p = block.para()) {
      add_links(*p);
    } else {
      doc::edit::each_para(block, 0, add_links);
    }
  }
  record.counts = count_text(scratch);
  return record;
}

// The text counts of the stories word count counts (with text boxes: the
// body and the notes and text boxes reached from it, as
// Document::counted_stories finds them, in its order), with those stories.
struct StoryCounts {
  TextCounts counts;
  std::vector<doc::StoryRef> stories;
};

StoryCounts count_stories(const doc::Document& doc, bool boxes, CountRecords& records) {
  std::vector<ChunkRecord> old = std::move(records.chunks);
  records.chunks.clear();
  // The chunks usually come in the order of the last count: each is looked
  // for where the last one found was left, and by its stamp anywhere only
  // when it is not there.
  std::unordered_map<uint64_t, size_t> by_stamp;
  bool indexed = false;
  size_t expected = 0;
  std::string scratch;
  const auto record_of = [&](const doc::BlockList::ChunkView& view) -> const ChunkRecord& {
    if (view.stamp != 0) {
      size_t at = old.size();
      if (expected < old.size() && old[expected].stamp == view.stamp) {
        at = expected;
      } else {
        if (!indexed) {
          for (size_t k = 0; k < old.size(); ++k) {
            if (old[k].stamp != 0) by_stamp.emplace(old[k].stamp, k);
          }
          indexed = true;
        }
        if (const auto it = by_stamp.find(view.stamp); it != by_stamp.end()) at = it->second;
      }
      if (at < old.size()) {
        expected = at + 1;
        records.chunks.push_back(old[at]);
        return records.chunks.back();
      }
    }
    records.chunks.push_back(count_chunk(view, scratch));
    return records.chunks.back();
  };

  StoryCounts out;
  out.stories.push_back(doc::StoryRef::body());
  std::set<doc::StoryRef> seen{doc::StoryRef::body()};
  std::vector<StoryLink> links;
  for (size_t s = 0; s < out.stories.size(); ++s) {
    const doc::BlockList* blocks = doc.story(out.stories[s]);
    if (!blocks) continue;
    links.clear();
    for (size_t k = 0; k < blocks->chunk_count(); ++k) {
      const ChunkRecord& record = record_of(blocks->chunk(k));
      out.counts += record.counts;
      if (boxes) links.insert(links.end(), record.links.begin(), record.links.end());
    }
    for (const StoryLink& link : links) {
      const auto part = doc.parts.find(link.id);
      if (part == doc.parts.end()) continue;
      const doc::PartKind kind = part->second.kind;
      const bool fits = link.note ? kind == doc::PartKind::Footnote || kind == doc::PartKind::Endnote
                                  : kind == doc::PartKind::TextBox;
      if (fits && seen.insert(doc::StoryRef::part(link.id)).second) out.stories.push_back(doc::StoryRef::part(link.id));
    }
  }
  return out;
}

// The lines of the counted stories' paragraph pieces on the pages. Page
// layout places the paragraphs of table cells beside the others; their
// longer paths tell them apart, and they are not counted. The lines of
// every story are taken in one walk over the pages of a layout not seen
// before.
uint64_t counted_lines(const std::shared_ptr<const PageLayout>& laid, const layout::page::DocLayout& pages,
                       std::span<const doc::StoryRef> stories, CountRecords& records) {
  if (records.layout.lock() != laid) {
    records.story_lines.clear();
    for (const auto& page : pages.pages) {
      for (const layout::page::Placed& placed : page.items) {
        const auto* piece = std::get_if<layout::page::Lines>(&placed.item);
        if (!piece || piece->end_line < piece->first_line || piece->path.size() != 1) continue;
        records.story_lines[piece->story] += piece->end_line - piece->first_line;
      }
    }
    records.layout = laid;
  }
  uint64_t lines = 0;
  for (const doc::StoryRef story : stories) {
    if (const auto it = records.story_lines.find(story); it != records.story_lines.end()) lines += it->second;
  }
  return lines;
}

}  // namespace

std::vector<std::string_view> synonyms(std::string_view word) {
  for (const Entry& entry : THESAURUS) {
    if (entry.word != word) continue;
    std::vector<std::string_view> out;
    for (std::string_view s : entry.synonyms) {
      if (!s.empty()) out.push_back(s);
    }
    return out;
  }
  return {};
}

CmdResult<json::Value> word_count(Session& session, const json::Value& params) {
  if (const auto value = p::boolean(params, "includeTextBoxes")) session.prefs.include_text_boxes = *value;
  const bool boxes = session.prefs.include_text_boxes;
  CountRecords& records = session.count_memo.records();
  StoryCounts whole = count_stories(session.doc, boxes, records);
  const TextCounts counts = counts_selection(session) ? count_text(session.selected_text()) : whole.counts;

  uint64_t lines = 0;
  uint64_t pages = 0;
  if (const auto laid = session.layout()) {
    pages = laid->page_count();
    if (const layout::page::DocLayout* doc_layout = laid->doc_layout())
      lines = counted_lines(laid, *doc_layout, whole.stories, records);
  }
  return json::Value::object({
      {"characters", counts.characters},
      {"charactersWithSpaces", counts.with_spaces},
      {"includeTextBoxes", boxes},
      {"lines", lines},
      {"pages", pages},
      {"paragraphs", counts.paragraphs},
      {"words", counts.words},
  });
}

CmdResult<json::Value> thesaurus(Session& session, const json::Value& params) {
  std::string word;
  if (const auto given = p::str(params, "word")) {
    word = unicode::to_lower(*given);
  } else {
    if (!session.doc.para_at(session.sel.focus)) return std::unexpected(CmdError::failed("no word"));
    // The word a reader sees at the caret, without its deleted text.
    const auto [from, to] = seen_word(session.doc, session.sel.focus, false);
    const doc::Paragraph* para = session.doc.para_at(from);
    const std::string piece = para && from.path == to.path ? seen_text(*para, from.off, to.off) : std::string();
    word = unicode::to_lower(unicode::trim(piece));
  }
  json::Value list = json::Value::array();
  for (std::string_view s : synonyms(word)) list.push(s);
  return json::Value::object({{"synonyms", std::move(list)}, {"word", std::move(word)}});
}

}  // namespace brivel::engine::cmd::review
