/*
 * Recognises Zotero's fields by their instruction prefix, lists them across the body and its
 * notes, and stores the preferences text as numbered custom properties. Scanned ranges pass
 * through story_fields, which keeps those with the prefix, then live_fields, which drops deleted
 * ones; list merges the results by position. set_prefs swaps one field type for the other and
 * get_prefs swaps it back, so the two must change together. check_prefs and set_prefs share one
 * splitter and so refuse the same texts.
 */
#include "zotero/fields.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/core.h>

namespace brivel::zotero {

doc::Pos ZField::content_start() const {
  doc::Pos p = start;
  p.off += ANCHOR_BYTES;
  return p;
}

doc::Pos ZField::after() const {
  doc::Pos p = end;
  p.off += ANCHOR_BYTES;
  return p;
}

// Within one paragraph, with the start anchor at offset 10 and the end anchor at 20, offsets 13 to
// 20 are inside. An empty result still has one such position, where content_start equals end.
bool ZField::contains(const doc::Pos& pos) const {
  if (pos.story != start.story) return false;
  return content_start() <= pos && pos <= end;
}

namespace fields {
namespace {

constexpr std::string_view FIELD_TYPE_FIELD = R"(name="fieldType" value="Field")";
constexpr std::string_view FIELD_TYPE_MARK = R"(name="fieldType" value="ReferenceMark")";

// Inserted text is not searched again. The from argument must not be empty: find would match at
// the same offset forever.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    const size_t found = text.find(from, pos);
    if (found == std::string_view::npos) break;
    out.append(text.substr(pos, found - pos));
    out.append(to);
    pos = found + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// An event met while listing: a field of the body, or a note reference.
struct Event {
  doc::Pos pos;
  // A body field (index into `body`), or a note's part id and number.
  bool is_note = false;
  size_t field = 0;
  uint32_t part = 0;
  uint32_t number = 0;
};

bool is_note_part(const doc::Document& document, uint32_t id) {
  auto it = document.parts.find(id);
  return it != document.parts.end() &&
         (it->second.kind == doc::PartKind::Footnote || it->second.kind == doc::PartKind::Endnote);
}

}  // namespace

std::optional<std::string> zotero_code(std::string_view instruction) {
  const std::string_view text = unicode::trim_start(instruction);
  if (text.size() < CODE_PREFIX.size() || !ascii::iequals(text.substr(0, CODE_PREFIX.size()), CODE_PREFIX)) {
    return std::nullopt;
  }
  return std::string(unicode::trim(text.substr(CODE_PREFIX.size())));
}

std::string stored_code(std::string_view code) { return fmt::format("{}{}", CODE_PREFIX, unicode::trim(code)); }

std::optional<uint64_t> pref_index(std::string_view name) {
  if (name.size() < PREF_PREFIX.size() + 1 || !ascii::iequals(name.substr(0, PREF_PREFIX.size()), PREF_PREFIX)) {
    return std::nullopt;
  }
  std::string_view digits = name.substr(PREF_PREFIX.size());
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic wraps silently. With value
    // 1844674407370955161, a digit 5 reaches exactly the 64-bit maximum and passes, while a digit
    // 6 lowers the bound to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool can_insert_at(const doc::Document& document, const doc::Pos& pos) {
  // Only the story is checked, not the path or offset.
  return pos.story.is_body() || is_note_part(document, pos.story.id);
}

std::vector<ZField> story_fields(std::span<const doc::FieldRange> ranges, uint32_t note_index) {
  std::vector<ZField> out;
  for (const doc::FieldRange& range : ranges) {
    std::optional<std::string> code = zotero_code(range.instr);
    if (!code) continue;
    out.push_back(ZField{range.start, range.end, std::move(*code), note_index});
  }
  return out;
}

namespace {

// A field whose start is marked deleted (a tracked deletion not yet
// accepted) is gone as far as Zotero is concerned.
std::vector<ZField> live_fields(const doc::Document& document, std::vector<ZField> found) {
  std::erase_if(found, [&](const ZField& f) {
    const doc::Paragraph* p = document.para(f.start.story, f.start.path);
    // One byte past the start falls inside the three-byte anchor, not on its boundary with the
    // text before. A field whose paragraph is not found is kept.
    return p && p->props_at(f.start.off + 1).del.has_value();
  });
  return found;
}

}  // namespace

std::vector<ZField> list(const doc::Document& document) {
  const std::vector<doc::FieldRange> ranges = doc::fields::scan_story(doc::StoryRef::body(), document.body).ranges;
  const std::vector<ZField> body = live_fields(document, story_fields(ranges, 0));

  std::vector<Event> events;
  events.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) events.push_back(Event{body[i].start, false, i, 0, 0});

  uint32_t footnotes = 0;
  uint32_t endnotes = 0;
  for (const doc::Path& path : document.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* p = document.para(doc::StoryRef::body(), path);
    if (!p || p->objects.empty()) continue;
    for (uint64_t off : p->object_offsets()) {
      auto found = p->object_at(off);
      if (!found) continue;
      const auto* ref = std::get_if<doc::obj::NoteRef>(&found->first->value);
      if (!ref) continue;
      uint32_t& counter = ref->kind == doc::NoteKind::Footnote ? footnotes : endnotes;
      // A custom mark does not advance the count, and footnotes and endnotes count separately.
      // Footnotes marked automatic, custom, automatic get 1, 1 and 2; a custom one before any
      // automatic gets 1 from the max below, so 0 still means the body.
      if (ref->custom.empty() && counter < UINT32_MAX) counter += 1;
      events.push_back(Event{doc::Pos{doc::StoryRef::body(), path, off}, true, 0, ref->id, std::max(counter, 1u)});
    }
  }
  // Body fields were queued ahead of the note references, so the sort is what interleaves them. In
  // one paragraph, a field at 5, a reference at 40 and a field at 60 give the first field, the
  // note's fields, then the second field.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.pos < b.pos; });

  std::vector<ZField> out;
  out.reserve(body.size());
  for (const Event& e : events) {
    if (!e.is_note) {
      out.push_back(body[e.field]);
      continue;
    }
    const std::vector<doc::FieldRange> inside = document.field_ranges(doc::StoryRef::part(e.part));
    for (ZField& f : live_fields(document, story_fields(inside, e.number))) out.push_back(std::move(f));
  }
  return out;
}

std::string get_prefs(const doc::Document& document) {
  // One pass over the properties: the first of each name, lower-cased.
  std::unordered_map<std::string, const std::string*> by_name;
  for (const doc::CustomProp& p : document.custom_props) {
    if (!pref_index(p.name)) continue;
    by_name.try_emplace(ascii::to_lower(p.name), &p.value);
  }
  std::string text;
  for (size_t n = 1; n <= MAX_PREF_PIECES; ++n) {
    auto it = by_name.find(fmt::format("zotero_pref_{}", n));
    if (it == by_name.end()) break;
    text += *it->second;
  }
  // Replaced only after joining, because a cut may fall inside the attribute and then neither
  // piece alone would match.
  return replace_all(text, FIELD_TYPE_FIELD, FIELD_TYPE_MARK);
}

namespace {

// The pieces of a stored text, cut at every 255th character.
[[nodiscard]] std::expected<std::vector<std::string_view>, std::string> pieces_of(std::string_view stored) {
  // These are views into the stored text, which must outlive them. Empty text gives no pieces.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  size_t chars = 0;
  for (size_t pos = 0; pos < stored.size();) {
    pos += unicode::decode_utf8(stored, pos).len;
    // Counting decoded characters keeps a multi-byte character whole within one piece. A text of
    // 600 characters gives pieces of 255, 255 and 90, the last closed by the end-of-text test.
    if (++chars == PREF_PIECE_CHARS || pos >= stored.size()) {
      if (pieces.size() == MAX_PREF_PIECES) {
        return std::unexpected(fmt::format("Zotero's document preferences are longer than {} pieces of {} characters",
                                           MAX_PREF_PIECES, PREF_PIECE_CHARS));
      }
      pieces.push_back(stored.substr(start, pos - start));
      start = pos;
      chars = 0;
    }
  }
  return pieces;
}

}  // namespace

std::expected<void, std::string> check_prefs(std::string_view text) {
  // Read only success or the error from this result: the pieces view a temporary string that ends
  // with this statement.
  auto pieces = pieces_of(replace_all(text, FIELD_TYPE_MARK, FIELD_TYPE_FIELD));
  if (!pieces) return std::unexpected(pieces.error());
  return {};
}

std::expected<void, std::string> set_prefs(doc::Document& document, std::string_view text) {
  const std::string stored = replace_all(text, FIELD_TYPE_MARK, FIELD_TYPE_FIELD);
  // Cut before anything is removed, so that a refusal leaves the document untouched.
  auto pieces = pieces_of(stored);
  if (!pieces) return std::unexpected(pieces.error());
  // Old pieces must go first: get_prefs takes the first property of each name, and a shorter new
  // text would otherwise run on into leftover higher numbers. Spellings such as ZOTERO_PREF_+2 are
  // removed too.
  std::erase_if(document.custom_props, [](const doc::CustomProp& p) { return pref_index(p.name).has_value(); });
  // No piece is left after the removal, so each goes on the end.
  for (size_t i = 0; i < pieces->size(); ++i) {
    document.custom_props.push_back(
        doc::CustomProp{fmt::format("{}{}", PREF_PREFIX, i + 1), "lpwstr", std::string((*pieces)[i])});
  }
  return {};
}

}  // namespace fields
}  // namespace brivel::zotero
