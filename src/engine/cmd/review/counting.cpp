// Word count and the thesaurus of the Review tab's Proofing group.
#include "engine/cmd/review/review.h"

#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/review/rules.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "layout/page/placed.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <variant>

namespace brivel::engine::cmd::review {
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

struct TextCounts {
  uint64_t words = 0;
  uint64_t characters = 0;
  uint64_t with_spaces = 0;
  uint64_t paragraphs = 0;
};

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

// The lines of the counted stories' paragraph pieces on the pages. Page
// layout places the paragraphs of table cells beside the others; their
// longer paths tell them apart, and they are not counted.
uint64_t counted_lines(const layout::page::DocLayout& pages, std::span<const doc::StoryRef> stories) {
  uint64_t lines = 0;
  for (const auto& page : pages.pages) {
    for (const layout::page::Placed& placed : page.items) {
      const auto* piece = std::get_if<layout::page::Lines>(&placed.item);
      if (!piece || piece->end_line < piece->first_line || piece->path.size() != 1) continue;
      if (std::find(stories.begin(), stories.end(), piece->story) == stories.end()) continue;
      lines += piece->end_line - piece->first_line;
    }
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
  const std::vector<doc::StoryRef> stories =
      boxes ? session.doc.counted_stories() : std::vector<doc::StoryRef>{doc::StoryRef::body()};

  std::string text;
  if (counts_selection(session)) {
    text = session.selected_text();
  } else {
    const std::vector<std::string> texts = story_texts(session.doc, stories);
    for (size_t k = 0; k < texts.size(); ++k) {
      if (k > 0) text += '\n';
      text += texts[k];
    }
  }
  const TextCounts counts = count_text(text);

  uint64_t lines = 0;
  uint64_t pages = 0;
  if (const auto laid = session.layout()) {
    pages = laid->page_count();
    if (const layout::page::DocLayout* doc_layout = laid->doc_layout()) lines = counted_lines(*doc_layout, stories);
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
    const doc::Paragraph* para = session.doc.para_at(session.sel.focus);
    if (!para) return std::unexpected(CmdError::failed("no word"));
    const doc::ByteRange range = para->word_at(session.sel.focus.off);
    std::string_view piece;
    if (range.start <= range.end && range.end <= para->text.size() && para->is_boundary(range.start) &&
        para->is_boundary(range.end)) {
      piece = std::string_view(para->text).substr(range.start, range.end - range.start);
    }
    word = unicode::to_lower(unicode::trim(piece));
  }
  json::Value list = json::Value::array();
  for (std::string_view s : synonyms(word)) list.push(s);
  return json::Value::object({{"synonyms", std::move(list)}, {"word", std::move(word)}});
}

}  // namespace brivel::engine::cmd::review
