// What a document inserted from another file brings besides its text. Its
// revision ids index its own revision list, its list ids its own lists and
// its bookmark names may be names this document already uses: each is made
// to fit before the content is adopted, so that the inserted changes keep
// who made them, its lists keep numbering and its references keep pointing
// at its own bookmarks.

#include "engine/cmd/insert/bring.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/edit/fragment.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/note_places.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace brivel::engine::cmd::insert {
namespace {

// Tables nest at most this deep in what documents keep.
constexpr uint32_t MAX_DEPTH = 64;
// Bookmark names are at most this many characters.
constexpr size_t MAX_BOOKMARK_CHARS = 40;
// The renamed bookmarks a message names one by one.
constexpr size_t NAMED_RENAMES = 5;

// Every block of every story of the document, tables descended, each
// unshared on the way.
template <typename Para, typename Table>
void each_block(doc::BlockList& blocks, uint32_t depth, Para&& on_para, Table&& on_table) {
  // Blocks at depths 0 to 64 are visited; anything nested deeper is left as it is.
  if (depth > MAX_DEPTH) return;
  for (Arc<doc::Block>& shared : blocks) {
    doc::Block& block = shared.make_mut();
    if (doc::Paragraph* para = block.para()) {
      on_para(*para);
    } else if (doc::Table* table = block.table()) {
      // The table itself is handled before its cells. The callbacks are passed down as plain
      // lvalues, not forwarded, because each is called many times.
      on_table(*table);
      for (doc::Row& row : table->rows) {
        for (doc::Cell& cell : row.cells) each_block(cell.blocks, depth + 1, on_para, on_table);
      }
    }
  }
}

template <typename Para, typename Table>
void each_story_block(doc::Document& d, Para&& on_para, Table&& on_table) {
  for (const doc::StoryRef story : d.story_refs()) {
    if (doc::BlockList* blocks = d.story_mut(story)) each_block(*blocks, 0, on_para, on_table);
  }
}

// The read-only counterpart of each_story_block: it unshares nothing, so it can also walk the
// target document.
void each_story_para(const doc::Document& d, const std::function<void(const doc::Paragraph&)>& visit) {
  for (const doc::StoryRef story : d.story_refs()) {
    const doc::BlockList* blocks = d.story(story);
    if (!blocks) continue;
    for (const Arc<doc::Block>& block : *blocks) doc::edit::each_para(*block, 0, visit);
  }
}

// ------------------------------------------------------------ revisions

class RevisionMap {
 public:
  // Keeps references only, so both documents must outlive the map. The source list is read, while
  // the target list grows as ids are met.
  RevisionMap(doc::Document& target, const doc::Document& source) : m_target(target), m_source(source) {}

  // Rewrites a source id in place to its place in the target's list, copying the revision over on
  // first sight. With 3 revisions in the target, source ids 5, 5, 2 become 3, 3, 4. An id beyond
  // the source's list gets a new revision of the given kind with empty texts. Each stored id must
  // pass through here just once, since a second pass would take the new number for a source id.
  void id(uint32_t& rev, doc::RevisionKind kind) {
    auto found = m_renames.find(rev);
    if (found == m_renames.end()) {
      // The list's size before the push is the index the new entry will have.
      const auto next = static_cast<uint32_t>(m_target.revisions.size());
      m_target.revisions.push_back(rev < m_source.revisions.size() ? m_source.revisions[rev]
                                                                  : doc::Revision::make(kind, "", ""));
      found = m_renames.emplace(rev, next).first;
    }
    rev = found->second;
  }

  void id(std::optional<uint32_t>& rev, doc::RevisionKind kind) {
    if (rev) id(*rev, kind);
  }

  template <typename T>
  void change(std::optional<doc::PropChange<T>>& change) {
    if (!change) return;
    id(change->rev, doc::RevisionKind::Format);
    // The old properties kept inside a change can carry revision ids of their own, so they are
    // mapped too.
    if (change->old.get()) props(*change->old);
  }

  void props(doc::CharProps& p) {
    id(p.ins, doc::RevisionKind::Insert);
    id(p.del, doc::RevisionKind::Delete);
    change(p.fmt_change);
  }
  void props(doc::ParaProps& p) {
    if (p.num_change) id((*p.num_change)->rev, doc::RevisionKind::Format);
    change(p.fmt_change);
  }
  void props(doc::SectionProps& p) { change(p.fmt_change); }
  void props(doc::TableProps& p) { change(p.fmt_change); }
  void props(doc::CellProps& p) { change(p.fmt_change); }
  void props(doc::RowProps& p) {
    id(p.ins, doc::RevisionKind::Insert);
    id(p.del, doc::RevisionKind::Delete);
    change(p.fmt_change);
  }

 private:
  doc::Document& m_target;
  const doc::Document& m_source;
  // Source id to target id. One map serves the whole source, so a revision used in many places
  // stays a single entry in the target.
  std::map<uint32_t, uint32_t> m_renames;
};

// Asked before make_mut, so that properties without tracked changes stay shared.
bool char_props_tracked(const doc::CharProps& p) { return p.ins || p.del || p.fmt_change; }

// ------------------------------------------------------------ bookmarks

// Where a token of a field instruction stands: [start, end) of its text,
// quotation marks excluded.
struct Token {
  size_t start = 0;
  size_t end = 0;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The instruction's tokens, as far as a bookmark's place among them needs:
// quoted ones from mark to mark, plain ones to white space or a mark.
std::vector<Token> tokens(std::string_view instr) {
  // For REF "my mark" \h the result is [0,3), [5,12) and [14,16). The offsets point into the
  // original text so that renamed_instr can replace one token and leave all else untouched.
  std::vector<Token> out;
  size_t i = 0;
  while (i < instr.size()) {
    while (i < instr.size() && is_space(instr[i])) ++i;
    if (i >= instr.size()) break;
    if (instr[i] == '"') {
      // Starts after the opening mark. A backslash takes the next character with it, so an escaped
      // mark doesn't end the token; without a closing mark the token runs to the end of the text.
      const size_t start = ++i;
      while (i < instr.size() && instr[i] != '"') i += instr[i] == '\\' && i + 1 < instr.size() ? 2 : 1;
      out.push_back({start, std::min(i, instr.size())});
      if (i < instr.size()) ++i;
    } else {
      const size_t start = i;
      while (i < instr.size() && !is_space(instr[i]) && instr[i] != '"') ++i;
      out.push_back({start, i});
    }
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Changes ASCII letters only, so the bytes of multi-byte characters pass through unaltered.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The first `limit` characters of the text.
std::string_view first_chars(std::string_view text, size_t limit) {
  size_t at = 0;
  // Steps by whole decoded characters, so the cut doesn't fall inside a multi-byte sequence.
  for (size_t n = 0; n < limit && at < text.size(); ++n) at += unicode::decode_utf8(text, at).len;
  return text.substr(0, at);
}

// A name like `name` that none of `taken` is: the name, "_", a number,
// cut to the longest a bookmark name may be.
std::string fresh_name(std::string_view name, const std::set<std::string, std::less<>>& taken) {
  for (uint64_t k = 1;; ++k) {
    const std::string suffix = "_" + std::to_string(k);
    // Room shrinks as the number grows: a 40-character name keeps its first 38 characters before
    // "_1" and 37 before "_10". Shortened names can coincide, which is why the finished candidate
    // is what gets checked.
    const size_t room = MAX_BOOKMARK_CHARS > suffix.size() ? MAX_BOOKMARK_CHARS - suffix.size() : 0;
    std::string candidate = std::string(first_chars(name, room)) + suffix;
    if (!taken.contains(candidate)) return candidate;
  }
}

// Bookmark ends, field instructions and links must change along with the bookmark starts, or they
// would go on naming the target's bookmark of the old name.
void rename_in(doc::Paragraph& para, const std::map<std::string, std::string>& renames) {
  bool touched = false;
  for (doc::InlineObject& object : para.objects) {
    // An object is of one kind, so at most one of these two pointers gets set.
    std::string* name = nullptr;
    std::string* instr = nullptr;
    if (auto* start = object.as<doc::InlineObject::BookmarkStart>()) name = &start->name;
    if (auto* end = object.as<doc::InlineObject::BookmarkEnd>()) name = &end->name;
    if (auto* field = object.as<doc::InlineObject::Field>()) instr = &field->instr;
    if (auto* field = object.as<doc::InlineObject::FieldStart>()) instr = &field->instr;
    if (name) {
      if (const auto found = renames.find(*name); found != renames.end()) {
        *name = found->second;
        touched = true;
      }
    } else if (instr) {
      if (std::optional<std::string> renamed = renamed_instr(*instr, renames)) {
        *instr = std::move(*renamed);
        touched = true;
      }
    }
  }
  for (doc::Run& run : para.runs) {
    const OptString& link = run.props->link;
    // A link starting with "#" points inside the document; any other link can't name a bookmark.
    if (!link || !link->starts_with('#')) continue;
    const auto found = renames.find(link->substr(1));
    if (found == renames.end()) continue;
    // The shared run properties are made mutable only once a rename is certain.
    run.props.make_mut().link = "#" + found->second;
    touched = true;
  }
  if (touched) para.rev = doc::para::next_rev();
}

size_t drop_comment_anchors(doc::Paragraph& para, std::set<uint32_t>& dropped) {
  const std::vector<uint64_t> offsets = para.object_offsets();
  size_t removed = 0;
  // Goes from the last object to the first, because the offsets were taken before any deletion:
  // with anchors at 4 and 10, removing the one at 10 leaves 4 valid. The smaller of the two sizes
  // bounds the index for both lists.
  for (size_t k = std::min(offsets.size(), para.objects.size()); k-- > 0;) {
    std::optional<uint32_t> id;
    if (const auto* start = para.objects[k].as<doc::InlineObject::CommentStart>()) id = start->id;
    if (const auto* end = para.objects[k].as<doc::InlineObject::CommentEnd>()) id = end->id;
    if (!id) continue;
    if (para.delete_range(offsets[k], offsets[k] + doc::OBJECT_ANCHOR.size())) {
      // The start and end anchors of a comment share its id, so the set counts that comment once.
      dropped.insert(*id);
      ++removed;
    }
  }
  return removed;
}

}  // namespace

// Moves the source's revisions into the target and renumbers every reference the walk reaches. Run
// it once per source, before its content is adopted: after a first run the ids already belong to
// the target, and the source's list is empty.
void bring_revisions(doc::Document& target, doc::Document& source) {
  RevisionMap map(target, source);
  const auto on_para = [&](doc::Paragraph& para) {
    bool touched = false;
    for (doc::Run& run : para.runs) {
      if (!char_props_tracked(*run.props)) continue;
      map.props(run.props.make_mut());
      touched = true;
    }
    if (char_props_tracked(*para.mark)) {
      map.props(para.mark.make_mut());
      touched = true;
    }
    // These two fields are what the paragraph overload of props maps, so nothing tracked is missed
    // by testing them first.
    if (para.props->fmt_change || para.props->num_change) {
      map.props(para.props.make_mut());
      touched = true;
    }
    if (para.section && (*para.section).fmt_change) {
      map.props(*para.section);
      touched = true;
    }
    if (touched) para.rev = doc::para::next_rev();
  };
  const auto on_table = [&](doc::Table& table) {
    // Covers the table's own properties, its rows and its cells. Paragraphs and nested tables
    // inside the cells get their own callbacks from each_block.
    map.props(table.props);
    for (doc::Row& row : table.rows) {
      map.props(row.props);
      for (doc::Cell& cell : row.cells) map.props(cell.props);
    }
  };
  each_story_block(source, on_para, on_table);
  // The file's revisions are all placed: none of its ids is left to name
  // one of this document's.
  source.revisions.clear();
}

std::vector<uint32_t> shared_lists(const doc::Document& target, const doc::Document& source) {
  std::vector<uint32_t> out;
  // Each abstract id is looked up in its own document's numbering, since the two lists may point
  // to equal definitions under different ids.
  const auto abstract_of = [](const doc::Numbering& numbering, uint32_t id) -> const doc::AbstractNum* {
    for (const doc::AbstractNum& a : numbering.abstracts) {
      if (a.id == id) return &a;
    }
    return nullptr;
  };
  for (const doc::Num& theirs : source.numbering.nums) {
    for (const doc::Num& ours : target.numbering.nums) {
      if (ours.id != theirs.id || ours.start_overrides != theirs.start_overrides ||
          ours.level_overrides != theirs.level_overrides)
        continue;
      const doc::AbstractNum* a = abstract_of(source.numbering, theirs.abstract_id);
      const doc::AbstractNum* b = abstract_of(target.numbering, ours.abstract_id);
      // Same id, same overrides and equal levels and name are all required; a list whose
      // definition can't be found on either side doesn't count as shared.
      if (a && b && a->levels == b->levels && a->name == b->name) out.push_back(theirs.id);
    }
  }
  return out;
}

std::optional<std::string> renamed_instr(std::string_view instr, const std::map<std::string, std::string>& renames) {
  const std::vector<Token> found = tokens(instr);
  // A field name alone has no argument that could be a bookmark. This also guarantees that token 1
  // exists for the REF family below.
  if (found.size() < 2) return std::nullopt;
  const std::string name = upper(instr.substr(found[0].start, found[0].end - found[0].start));
  std::optional<size_t> at;
  if (name == "REF" || name == "PAGEREF" || name == "NOTEREF") {
    at = 1;
  } else if (name == "HYPERLINK") {
    // Stops one token early so that a switch always has a token after it. HYPERLINK \l "old" gives
    // index 2, the quoted name.
    for (size_t k = 1; k + 1 < found.size(); ++k) {
      const std::string_view t = instr.substr(found[k].start, found[k].end - found[k].start);
      if (t == "\\l" || t == "\\L") {
        at = k + 1;
        break;
      }
    }
  }
  if (!at) return std::nullopt;
  const Token& token = found[*at];
  // The bookmark is matched by its exact text, case included, unlike the field name and the
  // switch.
  const auto renamed = renames.find(std::string(instr.substr(token.start, token.end - token.start)));
  if (renamed == renames.end()) return std::nullopt;
  // Only the characters between the token's offsets are replaced; quotation marks, switches and
  // spacing stay as written.
  std::string out(instr.substr(0, token.start));
  out += renamed->second;
  out += instr.substr(token.end);
  return out;
}

std::vector<std::string> rename_clashing_bookmarks(const doc::Document& target, doc::Document& source) {
  std::set<std::string, std::less<>> ours;
  std::set<std::string, std::less<>> theirs;
  // Builds a visitor that collects names from bookmark starts alone; the set removes repeats.
  const auto names_of = [](std::set<std::string, std::less<>>& into) {
    return [&into](const doc::Paragraph& para) {
      for (const doc::InlineObject& object : para.objects) {
        if (const auto* start = object.as<doc::InlineObject::BookmarkStart>()) into.insert(start->name);
      }
    };
  };
  each_story_para(target, names_of(ours));
  each_story_para(source, names_of(theirs));

  std::map<std::string, std::string> renames;
  // Holds the names of both documents plus each new one as it is chosen. If the target has A and
  // the source has A and A_1, then A becomes A_2, because A_1 would merge two bookmarks of the
  // source.
  std::set<std::string, std::less<>> taken = ours;
  taken.insert(theirs.begin(), theirs.end());
  for (const std::string& name : theirs) {
    if (!ours.contains(name)) continue;
    std::string fresh = fresh_name(name, taken);
    taken.insert(fresh);
    renames.emplace(name, std::move(fresh));
  }
  // Leaves before the mutable walk, so a source without clashes isn't unshared.
  if (renames.empty()) return {};
  // All renames are applied in one walk from a finished map, so a new name is never renamed again.
  // The empty table callback is enough, as paragraphs in cells are reached anyway.
  each_story_block(
      source, [&](doc::Paragraph& para) { rename_in(para, renames); }, [](doc::Table&) {});

  std::string named;
  size_t shown = 0;
  for (const auto& [from, to] : renames) {
    if (shown == NAMED_RENAMES) break;
    named += fmt::format("{}\"{}\" is \"{}\"", shown == 0 ? "" : ", ", from, to);
    ++shown;
  }
  // With 7 renames, five are named and the message ends in "and 2 more".
  if (renames.size() > shown) named += fmt::format(" and {} more", renames.size() - shown);
  return {fmt::format("{} bookmark{} of the inserted file renamed, as this document has {} of {} name{}: {}",
                      renames.size(), renames.size() == 1 ? "" : "s", renames.size() == 1 ? "one" : "bookmarks",
                      renames.size() == 1 ? "that" : "those", renames.size() == 1 ? "" : "s", named)};
}

std::vector<std::string> fit_sections_to(doc::StoryRef story, doc::Fragment& fragment) {
  // The main text may hold sections, so nothing is changed there.
  if (story.is_body()) return {};
  size_t dropped = 0;
  // The first paragraph joins the one at the insertion point, which keeps
  // its own: its break is no section of the file's that goes missing.
  bool first = true;
  for (doc::Block& block : fragment.blocks) {
    doc::edit::each_para_mut(block, 0, [&](doc::Paragraph& para) {
      if (para.section) {
        // Counts every break except one on the very first paragraph, which is cleared like the
        // others but not reported. If it was the only one, no message is returned.
        dropped += first ? 0 : 1;
        para.section.reset();
        para.rev = doc::para::next_rev();
      }
      first = false;
    });
  }
  if (dropped == 0) return {};
  return {fmt::format("{} section break{} of the inserted file left out, with {} headers and footers: sections "
                      "divide only the main text",
                      dropped, dropped == 1 ? "" : "s", dropped == 1 ? "its" : "their")};
}

std::vector<std::string> fit_comments_to(const doc::Document& d, doc::StoryRef story, doc::Fragment& fragment) {
  // Outside a comment the anchors are fine where they are and the fragment stays untouched.
  if (!in_comment(d, story)) return {};
  // One set spans the fragment's blocks and its parts, so a comment with anchors in both is
  // reported once.
  std::set<uint32_t> dropped;
  const auto drop = [&](doc::Paragraph& para) { drop_comment_anchors(para, dropped); };
  for (doc::Block& block : fragment.blocks) doc::edit::each_para_mut(block, 0, drop);
  // The fragment's text boxes land in the comment too.
  for (auto& [id, part] : fragment.parts) {
    // Blocks in the parts are held through shared handles, unlike the fragment's own blocks, and
    // must be unshared before the anchors are cut.
    for (Arc<doc::Block>& block : part.blocks) doc::edit::each_para_mut(block.make_mut(), 0, drop);
  }
  if (dropped.empty()) return {};
  return {fmt::format("{} comment{} of the inserted file left out: a comment can't hold comments", dropped.size(),
                      dropped.size() == 1 ? "" : "s")};
}

}  // namespace brivel::engine::cmd::insert
