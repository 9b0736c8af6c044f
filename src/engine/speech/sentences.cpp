/*
 * Turns a stretch of a story into utterances whose positions point back into the document. The
 * walk hands over paragraphs in reading order, and each goes through the same stages: its text is
 * decoded into characters with a parallel list of source bytes, the characters are cut into index
 * ranges, and each range is made into tidy text. Positions come from the source list by range
 * index, so tidying the text never shifts them. The buffers are shared by all paragraphs of a call
 * and must be cleared before each one.
 */
#include "engine/speech/sentences.h"

#include "doc/document/document.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <string>

namespace brivel::engine::speech {
namespace {

constexpr char32_t OBJECT_ANCHOR = 0xFFFC;
// U+FFFC takes three bytes in UTF-8, so an anchor at offset 10 covers bytes 10 to 13.
constexpr uint64_t ANCHOR_BYTES = 3;

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return unicode::is_white_space(c);
}

bool is_alphanumeric(char32_t c) {
  // Setting bit 0x20 folds capitals onto small letters: 'Q' (0x51) becomes 'q' (0x71), while '@'
  // and '[' land just outside a to z.
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

bool is_terminator(char32_t c) {
  switch (c) {
    case U'.':
    case U'!':
    case U'?':
    case U'\u2026':
    case U'\u3002':
    case U'\uFF01':
    case U'\uFF1F':
      return true;
    default:
      return false;
  }
}

bool is_closing(char32_t c) {
  // The marks . ! ? are here as well as in is_terminator, so a run such as "?!" or "..." closes
  // one sentence instead of several.
  switch (c) {
    case U'!':
    case U'"':
    case U'\'':
    case U')':
    case U'.':
    case U'?':
    case U']':
    case U'\u00BB':
    case U'\u201D':
    case U'\u2019':
      return true;
    default:
      return false;
  }
}

// Entries are in lower case and without the final full stop, because is_abbreviation lowers the
// word and split leaves that stop out: "e.g." is looked up as "e.g".
constexpr std::array<std::u32string_view, 47> ABBREVIATIONS = {
    U"al",   U"e.g",  U"i.e",   U"eg",   U"ie",   U"cf",   U"vs",   U"etc",   U"fig", U"figs",  U"eq",  U"eqs",
    U"no",   U"nos",  U"p",     U"pp",   U"vol",  U"vols", U"ch",   U"chap",  U"sec", U"tab",   U"ref", U"refs",
    U"dr",   U"mr",   U"mrs",   U"ms",   U"prof", U"st",   U"approx", U"ca",  U"resp", U"ed",  U"eds", U"suppl",
    U"jr",   U"sr",   U"inc",   U"ltd",  U"co",   U"dept", U"est",  U"min",   U"max", U"viz",   U"ibid",
};

// The replacements that tidy a sentence, in the order they are applied.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> TIDYING = {{
    {"()", ""},
    {"[]", ""},
    {"( )", ""},
    {"[ ]", ""},
    {" .", "."},
    {" ,", ","},
    {" ;", ";"},
    {" :", ":"},
    {"  ", " "},
}};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  while (at != std::string::npos) {
    out.append(text, done, at - done);
    out.append(to);
    // The search goes on in the old text, so matches that a replacement creates are missed: four
    // spaces become two here, and one only in the caller's next pass.
    done = at + from.size();
    at = text.find(from, done);
  }
  out.append(text, done, std::string::npos);
  text = std::move(out);
}

// A tidying pass would change the text: it holds a bracket, or a space
// before a space or one of . , ; :
bool needs_tidying(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[') return true;
    if (c == ' ' && i + 1 < text.size()) {
      const char n = text[i + 1];
      if (n == ' ' || n == '.' || n == ',' || n == ';' || n == ':') return true;
    }
  }
  return false;
}

// The characters [a, b) with every white space run made one space, and
// tidied until a pass changes nothing.
std::string spoken_text(std::u32string_view chars, size_t a, size_t b) {
  std::string text;
  text.reserve((b - a) + 8);
  bool pending_space = false;
  for (size_t i = a; i < b; ++i) {
    const char32_t c = chars[i];
    if (is_space(c)) {
      // A space is owed only once some text exists and is written only before a further character,
      // so neither end gets one.
      pending_space = !text.empty();
      continue;
    }
    if (pending_space) text.push_back(' ');
    pending_space = false;
    unicode::append_utf8(text, c);
  }
  // One pass may not be enough: "Smith ( ) ." loses its brackets and one space to become "Smith
  // .", and the second pass gives "Smith.".
  while (needs_tidying(text)) {
    const size_t before = text.size();
    for (const auto& [from, to] : TIDYING) replace_all(text, from, to);
    // Filled brackets, as in "(a)", keep needs_tidying true for good. Every replacement shortens
    // the text, so an equal length means that nothing changed and the loop must end.
    if (text.size() == before) break;
  }
  // Every white space character became a plain space above.
  const size_t first = text.find_first_not_of(' ');
  // Tidying can leave a space at an end, as "() Next" becomes " Next", or leave nothing, as with
  // "( )".
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last + 1 - first);
}

bool has_alphanumeric(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto d = unicode::decode_utf8(text, at);
    if (is_alphanumeric(d.cp)) return true;
    at += d.len;
  }
  return false;
}

// The byte ranges of one paragraph that a citation covers, both ends
// included.
struct Covered {
  uint64_t first = 0;
  uint64_t last = 0;
};

// The spoken characters of one paragraph and the bytes each stands for.
struct Spoken {
  std::u32string chars;
  std::vector<std::pair<uint64_t, uint64_t>> source;

  void clear() {
    chars.clear();
    source.clear();
  }
  // Appending to both lists together keeps them equally long, which lets a character index from
  // split be used on `source`.
  void add(char32_t c, uint64_t start, uint64_t end) {
    chars.push_back(c);
    source.emplace_back(start, end);
  }
};

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Matches only a field held as a single object; complex fields are left out through the covered
// ranges instead.
bool is_citation_object(const doc::InlineObject& object) {
  const auto* field = std::get_if<doc::InlineObject::Field>(&object.value);
  return field && is_citation_code(field->instr);
}

void build_spoken(const doc::Paragraph& para, uint64_t read_from, uint64_t read_to, const std::vector<Covered>& covered,
                  bool skip_citations, Spoken& out) {
  const std::string& text = para.text;
  size_t object = 0;
  for (uint64_t o = 0; o < text.size();) {
    const auto d = unicode::decode_utf8(text, o);
    const uint64_t next = o + d.len;
    const bool anchor = d.cp == OBJECT_ANCHOR;
    // Counts each anchor, even one that is not read, because objects are matched to anchors by
    // order. Skipping one would give every later anchor the wrong object.
    const size_t k = anchor ? object++ : 0;
    // A character belongs to the stretch by its first byte, with `read_to` itself left out, unlike
    // the covered ranges below.
    bool read = o >= read_from && o < read_to;
    for (size_t r = 0; read && r < covered.size(); ++r) {
      if (o >= covered[r].first && o <= covered[r].last) read = false;
    }
    if (read) {
      if (anchor) {
        if (k < para.objects.size() && !(skip_citations && is_citation_object(para.objects[k]))) {
          const std::string_view readable = para.objects[k].plain_text();
          for (size_t at = 0; at < readable.size();) {
            const auto r = unicode::decode_utf8(readable, at);
            // Each character of the object's text maps to the whole anchor, so a sentence that
            // begins or ends inside that text gets a position at the anchor's edge.
            out.add(r.cp, o, o + ANCHOR_BYTES);
            at += r.len;
          }
        }
      } else if (d.cp == 0x09 || d.cp == 0x0A || d.cp == 0x0C || d.cp == 0x0E) {
        // These are single bytes, hence o + 1. 0x0E is not white space to is_space, so without
        // this it would be spoken as a character and could not separate sentences.
        out.add(U' ', o, o + 1);
      } else {
        out.add(d.cp, o, next);
      }
    }
    o = next;
  }
}

// Tables nested deeper than this are not read (as the model lists a
// story's paragraphs).
constexpr uint32_t MAX_TABLE_DEPTH = 16;

// Calls `visit(path, paragraph)` for every paragraph of `blocks` in reading
// order, table cells included, until it answers false; false then.
template <typename Visit>
bool each_para(const doc::BlockList& blocks, doc::Path& path, uint32_t depth, Visit& visit) {
  // Answers true, so a table that is too deep is passed over and the walk goes on after it.
  if (depth > MAX_TABLE_DEPTH) return true;
  for (size_t i = 0; i < blocks.size(); ++i) {
    path.push(static_cast<uint32_t>(i));
    const doc::Block& block = *blocks[i];
    bool more = true;
    if (const doc::Paragraph* para = block.para()) {
      more = visit(path, *para);
    } else if (const doc::Table* table = block.table()) {
      for (size_t r = 0; more && r < table->rows.size(); ++r) {
        for (size_t c = 0; more && c < table->rows[r].cells.size(); ++c) {
          // A path into a cell reads block, row, column, then the block within the cell.
          path.push(static_cast<uint32_t>(r));
          path.push(static_cast<uint32_t>(c));
          more = each_para(table->rows[r].cells[c].blocks, path, depth + 1, visit);
          path.pop();
          path.pop();
        }
      }
    }
    // Popped before the stop is passed on, so the path is as it was at entry whether or not the
    // walk ended early.
    path.pop();
    if (!more) return false;
  }
  return true;
}

// Some paragraph of the story opens a complex citation field (looked for
// first, since most stories have none and finding the fields' ranges walks
// the whole story).
bool opens_citation(const doc::BlockList& blocks) {
  bool found = false;
  auto visit = [&](const doc::Path&, const doc::Paragraph& para) {
    for (const doc::InlineObject& object : para.objects) {
      const auto* start = std::get_if<doc::InlineObject::FieldStart>(&object.value);
      if (start && is_citation_code(start->instr)) found = true;
    }
    return !found;
  };
  doc::Path path;
  each_para(blocks, path, 0, visit);
  return found;
}

// The sentence ranges of the spoken characters.
void split(std::u32string_view c, std::vector<std::pair<size_t, size_t>>& ranges) {
  const size_t n = c.size();
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    size_t next = i + 1;
    if (is_terminator(c[i])) {
      size_t j = i + 1;
      while (j < n && is_closing(c[j])) ++j;
      // When the mark ends no sentence, the scan resumes after the whole run, so the last stop of
      // "etc.)." is not tested on its own.
      next = j;
      // Anything but white space after the run keeps the sentence open, so "3.14" is not cut.
      const bool followed = j < n && !is_space(c[j]);
      bool ends = !followed;
      if (ends && c[i] == U'.') {
        // Walks back over the word before the stop, not past the sentence's start. For "see Fig.
        // 3" it finds "Fig", a known abbreviation, and the sentence goes on.
        size_t w = i;
        while (w > start && (is_alphanumeric(c[w - 1]) || c[w - 1] == U'.')) --w;
        ends = !is_abbreviation(c.substr(w, i - w));
      }
      if (ends) {
        push_trimmed(c, start, j, ranges);
        start = j;
        i = j;
        continue;
      }
    }
    i = next;
    // A long sentence is cut only at white space, so a stretch without any may run past
    // SENTENCE_CUT.
    if (i < n && i - start >= SENTENCE_CUT && is_space(c[i])) {
      push_trimmed(c, start, i, ranges);
      start = i;
    }
  }
  // Keeps a last piece without an end mark, such as a heading; if nothing is left, push_trimmed
  // adds nothing.
  push_trimmed(c, start, n, ranges);
}

}  // namespace

bool is_abbreviation(std::u32string_view word) {
  if (word.empty()) return false;
  std::string lowered;
  for (char32_t c : word) unicode::append_lower(lowered, c);
  // append_lower writes UTF-8, so the result is decoded again to compare with the UTF-32 table.
  std::u32string lower;
  for (size_t at = 0; at < lowered.size();) {
    const auto d = unicode::decode_utf8(lowered, at);
    lower.push_back(d.cp);
    at += d.len;
  }
  char32_t single = 0;
  size_t letters = 0;
  for (char32_t c : lower) {
    if (c == U'.') continue;
    single = c;
    ++letters;
  }
  // With a count of one, `single` is the only character besides stops. "J" passes, "5" does not as
  // it is no letter, and "U.S" has two and is not in the table.
  if (letters == 1 && unicode::is_alphabetic(single)) return true;
  return std::find(ABBREVIATIONS.begin(), ABBREVIATIONS.end(), std::u32string_view(lower)) != ABBREVIATIONS.end();
}

void push_trimmed(std::u32string_view chars, size_t start, size_t end, std::vector<std::pair<size_t, size_t>>& ranges) {
  while (start < end && is_space(chars[start])) ++start;
  while (end > start && is_space(chars[end - 1])) --end;
  // A kept range is never empty, which sentences() needs when it reads source[b - 1].
  if (start < end) ranges.emplace_back(start, end);
}

bool is_citation_code(std::string_view instruction) {
  const std::string_view text = unicode::trim_start(instruction);
  size_t word_end = 0;
  while (word_end < text.size()) {
    const auto d = unicode::decode_utf8(text, word_end);
    if (is_space(d.cp)) break;
    word_end += d.len;
  }
  const std::string word = upper_ascii(text.substr(0, word_end));
  if (word == "CITATION" || word == "BIBLIOGRAPHY") return true;
  if (word != "ADDIN") return false;
  // Skips the five bytes of "ADDIN". The codes are compared as prefixes, so whatever follows them
  // in the instruction does not matter.
  const std::string code = upper_ascii(unicode::trim_start(text.substr(5)));
  static constexpr std::array<std::string_view, 7> CODES = {
      "ZOTERO_ITEM", "ZOTERO_BIBL", "CSL_CITATION", "CSL_BIBLIOGRAPHY", "MENDELEY", "EN.CITE", "EN.REFLIST",
  };
  return std::any_of(CODES.begin(), CODES.end(), [&](std::string_view c) { return code.starts_with(c); });
}

std::vector<Utterance> sentences(const doc::Document& document, const doc::Pos& from, const std::optional<doc::Pos>& to,
                                 bool skip_citations) {
  const doc::StoryRef story = from.story;
  std::vector<Utterance> list;
  const doc::BlockList* blocks = document.story(story);
  if (!blocks) return list;
  std::vector<std::pair<doc::Pos, doc::Pos>> citations;
  if (skip_citations && opens_citation(*blocks)) {
    for (const doc::FieldRange& field : document.field_ranges(story)) {
      if (is_citation_code(field.instr)) citations.emplace_back(field.start, field.end);
    }
  }
  Spoken spoken;
  std::vector<Covered> covered;
  std::vector<std::pair<size_t, size_t>> ranges;
  auto visit = [&](const doc::Path& path, const doc::Paragraph& para) {
    // Paragraphs before the start are passed over with true; false, as on the next line, ends the
    // whole walk.
    if (path < from.path) return true;
    if ((to && path > to->path) || list.size() >= MAX_UTTERANCES) return false;
    const uint64_t read_from = path == from.path ? from.off : 0;
    const uint64_t read_to = to && path == to->path ? to->off : UINT64_MAX;
    covered.clear();
    for (const auto& [start, end] : citations) {
      if (start.path > path || end.path < path) continue;
      // A field from offset 40 of one paragraph to offset 5 two paragraphs later covers 40 to the
      // end, then a whole paragraph, then 0 to 5.
      covered.push_back(Covered{start.path == path ? start.off : 0, end.path == path ? end.off : UINT64_MAX});
    }
    spoken.clear();
    build_spoken(para, read_from, read_to, covered, skip_citations, spoken);
    ranges.clear();
    split(spoken.chars, ranges);
    for (const auto& [a, b] : ranges) {
      if (list.size() >= MAX_UTTERANCES) return false;
      std::string text = spoken_text(spoken.chars, a, b);
      // A range without a letter or digit, such as "***", is dropped here and does not count
      // towards MAX_UTTERANCES.
      if (!has_alphanumeric(text)) continue;
      list.push_back(Utterance{std::move(text), doc::Pos{story, path, spoken.source[a].first},
                               doc::Pos{story, path, spoken.source[b - 1].second}});
    }
    return true;
  };
  doc::Path path;
  each_para(*blocks, path, 0, visit);
  return list;
}

}  // namespace brivel::engine::speech
