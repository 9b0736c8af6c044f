// Links and bookmarks: insert.link, insert.removeLink and insert.bookmark.
// A hyperlink is character formatting (the `link` target and the character
// style "Hyperlink"); a bookmark is a pair of start and end objects carrying
// its name.

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/paste/paste.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/cmd/seen.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace brivel::engine::cmd::insert {
namespace {

constexpr size_t MAX_URL_BYTES = 4096;
constexpr size_t MAX_BOOKMARK_CHARS = 40;
constexpr std::string_view HYPERLINK_STYLE = "Hyperlink";
constexpr std::string_view BAD_URL = "bad url";
constexpr std::string_view BAD_BOOKMARK =
    "bookmark names start with a letter, have no spaces and at most 40 characters";
constexpr uint64_t ANCHOR_BYTES = doc::OBJECT_ANCHOR.size();
// Tables nested deeper than this are not searched, as the model's own
// paragraph walks do not go deeper.
constexpr uint32_t MAX_TABLE_DEPTH = 16;
constexpr size_t PREFETCH_DISTANCE = 16;

// Schemes whose links run code or carry a whole document when followed in
// an exported HTML page or PDF.
constexpr std::array<std::string_view, 3> REFUSED_SCHEMES = {"javascript", "vbscript", "data"};

// The scheme as a browser reads it: tabs and line breaks anywhere are
// dropped, and so are leading spaces and control characters; the scheme is
// what stands before the first ":" (none without one).
bool refused_scheme(std::string_view url) {
  std::string cleaned;
  cleaned.reserve(url.size());
  for (char c : url) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (cleaned.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
    cleaned += c;
  }
  const size_t colon = cleaned.find(':');
  if (colon == std::string::npos) return false;
  const std::string_view scheme = std::string_view(cleaned).substr(0, colon);
  for (std::string_view refused : REFUSED_SCHEMES) {
    if (ascii::iequals(scheme, refused)) return true;
  }
  return false;
}

bool good_bookmark_name(std::string_view name) {
  if (name.empty() || name.find(' ') != std::string_view::npos) return false;
  if (name.front() >= '0' && name.front() <= '9') return false;
  return unicode::count_chars(name) <= MAX_BOOKMARK_CHARS;
}

bool has_bookmark_start(const doc::Paragraph& para) {
  for (const doc::InlineObject& object : para.objects) {
    if (object.as<doc::InlineObject::BookmarkStart>()) return true;
  }
  return false;
}

bool holds_start(const doc::Paragraph& para, std::string_view name) {
  for (const doc::InlineObject& object : para.objects) {
    const auto* start = object.as<doc::InlineObject::BookmarkStart>();
    if (start && start->name == name) return true;
  }
  return false;
}

void prefetch_block(const Arc<doc::Block>& block) {
  const auto* at = reinterpret_cast<const char*>(block.get());
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
}

void paragraphs_in_table(const doc::Table& table, std::string_view name, doc::Path& path, uint32_t depth,
                         std::vector<doc::Path>& found);

// A block of the list at `path`: a paragraph holding a start of the name is
// noted, a table searched.
void search_block(const doc::Block& block, std::string_view name, doc::Path& path, uint32_t depth,
                  std::vector<doc::Path>& found) {
  if (const doc::Paragraph* para = block.para()) {
    if (holds_start(*para, name)) found.push_back(path);
  } else if (const doc::Table* table = block.table(); table && depth < MAX_TABLE_DEPTH) {
    paragraphs_in_table(*table, name, path, depth + 1, found);
  }
}

void paragraphs_in_list(const doc::BlockList& blocks, std::string_view name, doc::Path& path, uint32_t depth,
                        std::vector<doc::Path>& found) {
  uint32_t i = 0;
  for (const Arc<doc::Block>& held : blocks) {
    path.push(i++);
    search_block(*held, name, path, depth, found);
    path.pop();
  }
}

void paragraphs_in_table(const doc::Table& table, std::string_view name, doc::Path& path, uint32_t depth,
                         std::vector<doc::Path>& found) {
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const doc::Row& row = table.rows[r];
    for (size_t c = 0; c < row.cells.size(); ++c) {
      path.push(static_cast<uint32_t>(r));
      path.push(static_cast<uint32_t>(c));
      paragraphs_in_list(row.cells[c].blocks, name, path, depth, found);
      path.pop();
      path.pop();
    }
  }
}

void start_names(const doc::BlockList& blocks, uint32_t depth, std::vector<std::string>& names);

// The names of the bookmark starts in a block, tables descended.
void start_names(const doc::Block& block, uint32_t depth, std::vector<std::string>& names) {
  if (const doc::Paragraph* para = block.para()) {
    for (const doc::InlineObject& object : para->objects) {
      if (const auto* start = object.as<doc::InlineObject::BookmarkStart>()) names.push_back(start->name);
    }
  } else if (const doc::Table* table = block.table(); table && depth < MAX_TABLE_DEPTH) {
    for (const doc::Row& row : table->rows) {
      for (const doc::Cell& cell : row.cells) start_names(cell.blocks, depth + 1, names);
    }
  }
}

void start_names(const doc::BlockList& blocks, uint32_t depth, std::vector<std::string>& names) {
  for (const Arc<doc::Block>& held : blocks) start_names(*held, depth, names);
}

// The bookmark starts of a chunk of the body: (name, offset of the block
// holding it), sorted, so that the blocks of one name are found by a
// binary search, in reading order.
using Candidates = std::vector<std::pair<std::string, uint16_t>>;

Candidates candidates_of(const doc::BlockList::ChunkView& view) {
  Candidates out;
  std::vector<std::string> names;
  for (size_t off = 0; off < view.size; ++off) {
    // Each block lies elsewhere in memory, and on a long story nearly every
    // one is a cache miss: the blocks a few steps ahead are fetched while
    // this one is looked at.
    if (off + PREFETCH_DISTANCE < view.size) prefetch_block(view.blocks[off + PREFETCH_DISTANCE]);
    const doc::Block& block = *view.blocks[off];
    const doc::Paragraph* para = block.para();
    if (para ? !has_bookmark_start(*para) : !block.is_table()) continue;
    names.clear();
    start_names(block, 0, names);
    for (std::string& name : names) out.emplace_back(std::move(name), static_cast<uint16_t>(off));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// What candidates_of found in checked chunks, by the stamp that names a
// chunk's content (the same stamp, the same blocks), for every session of
// the process: a command looks again only at the chunks changed since the
// last one, which keeps the search of a long body short. The stamps of the
// last list searched are kept in order too, so that the chunks that did not
// change since are matched without a lookup.
class CandidateMemo {
 public:
  /// The paragraphs of the list (tables descended) that hold a
  /// bookmarkStart of the name, in reading order.
  std::vector<doc::Path> search(const doc::BlockList& blocks, std::string_view name) {
    std::vector<doc::Path> found;
    doc::Path path;
    const size_t chunks = blocks.chunk_count();
    const std::lock_guard lock(m_mutex);
    // Stamps of chunks long gone stay behind until the memo is full; then
    // it starts again (never during a search, which holds its entries).
    if (m_known.size() + chunks > MEMO_LIMIT) {
      m_known.clear();
      m_last_stamps.clear();
      m_last.clear();
    }
    std::vector<uint64_t> stamps(chunks);
    std::vector<const Candidates*> now(chunks);
    for (size_t k = 0; k < chunks; ++k) {
      const doc::BlockList::ChunkView view = blocks.chunk(k);
      Candidates unchecked;
      const Candidates* candidates = &unchecked;
      if (view.stamp == 0) {
        unchecked = candidates_of(view);
      } else if (k < m_last.size() && m_last_stamps[k] == view.stamp) {
        candidates = m_last[k];
      } else if (auto it = m_known.find(view.stamp); it != m_known.end()) {
        candidates = it->second.get();
      } else {
        auto made = std::make_unique<const Candidates>(candidates_of(view));
        candidates = made.get();
        m_known.emplace(view.stamp, std::move(made));
      }
      stamps[k] = view.stamp;
      now[k] = view.stamp ? candidates : nullptr;

      auto it = std::lower_bound(candidates->begin(), candidates->end(), name,
                                 [](const auto& entry, std::string_view key) { return entry.first < key; });
      for (; it != candidates->end() && it->first == name; ++it) {
        path.push(static_cast<uint32_t>(view.start + it->second));
        search_block(*view.blocks[it->second], name, path, 0, found);
        path.pop();
      }
    }
    m_last_stamps = std::move(stamps);
    m_last = std::move(now);
    return found;
  }

 private:
  static constexpr size_t MEMO_LIMIT = 8192;
  std::mutex m_mutex;
  std::unordered_map<uint64_t, std::unique_ptr<const Candidates>> m_known;
  std::vector<uint64_t> m_last_stamps;
  std::vector<const Candidates*> m_last;
};

// The paragraphs of the body (tables descended) that hold a bookmarkStart
// of the name, in reading order.
std::vector<doc::Path> body_paragraphs_with_start(const doc::BlockList& body, std::string_view name) {
  static CandidateMemo memo;
  return memo.search(body, name);
}

// The offset of the last object of kind K named `name` (or the first, with
// `first`), if any.
template <typename K>
std::optional<uint64_t> named_object(const doc::Paragraph& para, std::string_view name, bool first) {
  const std::vector<uint64_t> offsets = para.object_offsets();
  std::optional<uint64_t> found;
  for (size_t n = 0; n < para.objects.size() && n < offsets.size(); ++n) {
    const auto* object = para.objects[n].template as<K>();
    if (!object || object->name != name) continue;
    found = offsets[n];
    if (first) break;
  }
  return found;
}

// Removes the body's bookmarks of the name, last to first: each start, and
// the first end of that name in the start's paragraph. Positions in a
// paragraph that loses anchors before them move back with the text.
[[nodiscard]] CmdResult<void> remove_bookmarks(doc::Document& d, std::string_view name,
                                              std::span<doc::Pos*> keep) {
  const std::vector<doc::Path> paths = body_paragraphs_with_start(d.body, name);
  const auto removed = [&](const doc::Path& where, uint64_t off) {
    for (doc::Pos* pos : keep) {
      if (pos->story == doc::StoryRef::body() && pos->path == where && pos->off > off) pos->off -= ANCHOR_BYTES;
    }
  };
  for (size_t k = paths.size(); k-- > 0;) {
    auto para = d.para_mut(doc::StoryRef::body(), paths[k]);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    doc::Paragraph& p = **para;
    while (const auto start = named_object<doc::InlineObject::BookmarkStart>(p, name, false)) {
      if (auto done = p.delete_range(*start, *start + ANCHOR_BYTES); !done) {
        return std::unexpected(CmdError::from(done.error()));
      }
      removed(paths[k], *start);
      if (const auto end = named_object<doc::InlineObject::BookmarkEnd>(p, name, true)) {
        if (auto done = p.delete_range(*end, *end + ANCHOR_BYTES); !done) {
          return std::unexpected(CmdError::from(done.error()));
        }
        removed(paths[k], *end);
      }
    }
  }
  return {};
}

// When the selection holds only whole check boxes (and nothing else of the
// paragraph): the place just after the last of them.
std::optional<doc::Pos> only_check_boxes(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (start == end || start.story != end.story || start.path != end.path) return std::nullopt;
  const doc::Paragraph* para = session.doc.para(start.story, start.path);
  if (!para) return std::nullopt;
  doc::Pos at = start;
  while (at.off < end.off) {
    const auto object = para->object_at(at.off);
    if (!object || !object->first->as<doc::InlineObject::ControlStart>()) return std::nullopt;
    const doc::Pos inside{at.story, at.path, at.off + doc::OBJECT_ANCHOR.size()};
    const doc::Pos after = controls::past_check_boxes(session, inside);
    if (after == inside || after.path != at.path || after.off <= at.off) return std::nullopt;
    at = after;
  }
  return at == end ? std::optional<doc::Pos>(at) : std::nullopt;
}

// Objects that mark a place or tie the text to something else (a note, a
// comment, a control, a field's ends, a range of permission) and content
// read from a file that the model does not know: copying one makes a
// second of it.
bool marks_or_ties(const doc::InlineObject& object) {
  namespace o = doc::obj;
  return !(object.is<o::Image>() || object.is<o::Graphic>() || object.is<o::Shape>() || object.is<o::Group>() ||
           object.is<o::Field>() || object.is<o::Equation>() || object.is<o::Ruby>());
}

// A link has no recorded form of its own, in the model or in a Word file:
// under tracking, linking selected text deletes it and inserts a linked
// copy in its place, as a word processor records it, so that rejecting
// gives the text back unlinked and accepting leaves what linking leaves.
// Text already deleted stays deleted and is not copied. A selection
// holding objects that a copy would double (a bookmark, a note's
// reference, a comment's range, a control) is refused.
template <typename F>
[[nodiscard]] CmdResult<json::Value> link_tracked(Session& session, const doc::Pos& start, const doc::Pos& end,
                                                  const F& linked) {
  // What the range holds is read in the document: a copy leaves some
  // markers out.
  bool doubles = false;
  for (const doc::Path& path : session.doc.paths_between(start, end)) {
    const doc::Paragraph* para = session.doc.para(start.story, path);
    if (!para) continue;
    const uint64_t from = path == start.path ? start.off : 0;
    const uint64_t to = path == end.path ? end.off : para->text.size();
    const std::vector<uint64_t> anchors = para->object_offsets();
    for (size_t k = 0; k < anchors.size() && k < para->objects.size(); ++k) {
      doubles = doubles || (anchors[k] >= from && anchors[k] < to && marks_or_ties(para->objects[k]));
    }
  }
  // The copy is the range as a reader sees it (seen_copy): text and rows
  // already deleted stay deleted and are not copied, and paragraphs a
  // deleted break joins come as the one paragraph they read as.
  doc::Fragment copy = seen_copy(session.doc, start, end);
  doubles = doubles || !copy.parts.empty();
  for (doc::Block& block : copy.blocks) {
    paste::each_para(block, 0, [&](doc::Paragraph& para) {
      for (doc::Run& run : para.runs) linked(run.props.make_mut());
    });
  }
  if (doubles) {
    TRY(refuse_untracked(session, "linking text that holds bookmarks, notes, comments, controls or fields"));
  }
  session.sel = Selection{start, end};
  TRY(paste::insert(session, std::move(copy)));
  // The linked copy is selected, as the text is when it is linked in place.
  session.sel = Selection{start, session.sel.focus};
  return sel_result(session);
}

}  // namespace

CmdResult<json::Value> link(Session& session, const json::Value& params) {
  const std::optional<std::string_view> given = p::str(params, "url");
  if (!given) {
    // Without a target the host's link dialog opens; nothing changes.
    session.request_ui(json::Value::object({{"open", json::Value("link")}}));
    session.unchanged = true;
    return sel_result(session);
  }
  const std::string url(*given);
  if (url.empty() || url.size() > MAX_URL_BYTES || refused_scheme(url)) {
    return std::unexpected(CmdError::bad_params(std::string(BAD_URL)));
  }
  // The style is built in; a document opened from a file may lack it.
  use_builtin_style(session.doc, HYPERLINK_STYLE);
  const auto linked = [&url](doc::CharProps& c) {
    c.link = url;
    c.style = std::string(HYPERLINK_STYLE);
  };
  // A check box holds only its symbol: the link goes beside it, and a
  // selection of nothing but whole boxes is a place after them, where the
  // link's text goes.
  controls::leave_check_boxes(session);
  if (const std::optional<doc::Pos> after = only_check_boxes(session)) session.sel = Selection::caret(*after);

  if (!session.sel.is_collapsed()) {
    const auto [start, end] = session.sel.ordered();
    if (session.doc.settings.track_changes) return link_tracked(session, start, end, linked);
    if (auto done = session.doc.format_range(start, end, linked); !done) {
      return std::unexpected(CmdError::from(done.error()));
    }
    return sel_result(session);
  }

  const std::string_view text = p::str(params, "text").value_or(url);
  doc::CharProps props = content_props(session);
  linked(props);
  // In a content control showing its placeholder, the link replaces the
  // placeholder, as typed text does.
  const doc::Pos at = TRY(delete_for_insert(session));
  auto after = session.doc.insert_text(at, text, props);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection::caret(*after);
  // What is typed next does not continue the link.
  session.typing = doc::CharProps{};
  return sel_result(session);
}

CmdResult<json::Value> remove_link(Session& session, const json::Value&) {
  return format::apply(session, [](doc::CharProps& c) {
    c.link.reset();
    // Only the style that came with the link; a style of the user's stays.
    if (c.style && *c.style == HYPERLINK_STYLE) c.style.reset();
  });
}

CmdResult<json::Value> bookmark(Session& session, const json::Value& params) {
  const std::string name(unicode::trim(TRY(p::req_str(params, "name"))));
  if (!good_bookmark_name(name)) return std::unexpected(CmdError::bad_params(std::string(BAD_BOOKMARK)));

  // A bookmark never starts or ends inside a check box, which holds only
  // its symbol.
  controls::leave_check_boxes(session);
  auto [start, end] = session.sel.ordered();
  // The selection keeps its place in the text when earlier bookmarks of
  // the name are taken out before it in its paragraph.
  std::array<doc::Pos*, 4> keep = {&start, &end, &session.sel.anchor, &session.sel.focus};
  TRY(remove_bookmarks(session.doc, name, keep));

  // The end first, so that the start's position stays where it was; for a
  // caret both go there, the start before the end.
  if (auto done = session.doc.insert_object(end, doc::InlineObject::BookmarkEnd{name}, doc::CharProps{}); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  if (auto done = session.doc.insert_object(start, doc::InlineObject::BookmarkStart{name}, doc::CharProps{}); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::insert
