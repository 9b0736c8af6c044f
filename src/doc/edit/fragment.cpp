// Copying content out of a document into a Fragment and pasting it back,
// with the text boxes the content shows.
//
// Pasting is not all-or-nothing: the text boxes are added before the target
// paragraph is split, and a failure while blocks are being placed leaves
// the blocks placed before it. The command layer restores its snapshot when
// a paste fails, and boxes that nothing shows are pruned after every
// command.
#include "doc/edit/fragment.h"
#include "doc/edit/kept_anchors.h"

#include "base/try.h"
#include "doc/document/control.h"
#include "doc/document/lookup.h"
#include "doc/document/plain_text.h"

#include <algorithm>
#include <set>

namespace brivel::doc {

namespace {

// The empty path addresses block 0; spelling it out lets every path below
// have a last index to replace.
Pos with_full_path(Pos pos) {
  if (pos.path.empty()) pos.path = Path{0};
  return pos;
}

bool same_container(const Path& a, const Path& b) {
  return a.size() == b.size() && std::equal(a.indices.begin(), a.indices.end() - 1, b.indices.begin());
}

// Cuts a copied paragraph down to the part of [s, e] it holds. A cut that
// does not fall on a character boundary leaves that end as it is.
void trim(Paragraph& p, const Path& path, const Pos& s, const Pos& e) {
  const uint64_t len = p.text.size();
  const uint64_t end = path == e.path ? e.off : len;
  (void)p.delete_range(std::min(end, len), len);
  const uint64_t start = path == s.path ? s.off : 0;
  (void)p.delete_range(0, std::min<uint64_t>(start, p.text.size()));
}

bool shows_text_box(const Paragraph& p) {
  return std::ranges::any_of(p.objects, [](const InlineObject& o) { return !o.text_boxes().empty(); });
}

bool block_shows_text_box(const Block& block) {
  bool found = false;
  edit::each_para(block, 0, [&](const Paragraph& p) { found = found || shows_text_box(p); });
  return found;
}

// Gives the boxes of pasted content parts of their own, depth first, so
// that the boxes inside a box are added (and numbered) before it.
class Adoption {
 public:
  Adoption(Document& doc, const std::map<uint32_t, Part>& parts) : m_doc(doc), m_parts(parts) {}

  void block(Block& block, uint32_t level) {
    if (!block_shows_text_box(block)) return;
    edit::each_para_mut(block, 0, [&](Paragraph& p) { para(p, level); });
  }

 private:
  void para(Paragraph& p, uint32_t level) {
    bool touched = false;
    for (InlineObject& o : p.objects) {
      for (std::optional<uint32_t>* slot : o.text_box_slots()) {
        if (!*slot) continue;
        touched = true;
        *slot = adopt(**slot, level);
      }
    }
    if (touched) p.rev = para::next_rev();
  }

  const Part* find(uint32_t id) const {
    if (auto it = m_parts.find(id); it != m_parts.end()) return &it->second;
    auto it = m_doc.parts.find(id);
    if (it != m_doc.parts.end() && it->second.kind == PartKind::TextBox) return &it->second;
    return nullptr;
  }

  // The id of the new part for box `id`, or nothing when the box cannot be
  // served: too deep, over the budget or not found.
  std::optional<uint32_t> adopt(uint32_t id, uint32_t level) {
    if (level >= MAX_ADOPTED_BOX_LEVELS || m_budget == 0) return std::nullopt;
    const Part* found = find(id);
    if (!found) return std::nullopt;
    --m_budget;
    // Links between boxes are not carried over: the chain they belonged to
    // is not pasted with them.
    TextBody body = found->body;
    body.next.reset();
    BlockList blocks = found->blocks;
    for (Arc<Block>& b : blocks) {
      if (block_shows_text_box(*b)) block(b.make_mut(), level + 1);
    }
    auto added = m_doc.add_part(PartKind::TextBox, std::move(blocks));
    if (!added) return std::nullopt;
    m_doc.parts.mut().at(*added).body = body;
    return *added;
  }

  Document& m_doc;
  const std::map<uint32_t, Part>& m_parts;
  uint32_t m_budget = MAX_ADOPTED_BOXES;
};

}  // namespace

Fragment Fragment::from_text(std::string_view text) {
  Fragment out;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    std::string_view piece = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    out.blocks.emplace_back(Paragraph::with_text(piece, CharProps{}));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

std::string Fragment::plain_text() const {
  BlockList list;
  list.reserve(blocks.size());
  for (const Block& b : blocks) list.push_back(make_block(b));
  std::string out;
  text_of(list, out, 0);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

namespace {

// Visits every paragraph of the blocks, those of table cells too.
template <typename F>
void each_fragment_para(std::vector<Block>& blocks, F&& visit);
template <typename F>
void each_fragment_para_in(BlockList& blocks, F& visit, uint32_t depth) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (depth > 64) return;
    Block& b = blocks[i].make_mut();
    if (Paragraph* p = b.para()) {
      visit(*p);
    } else if (Table* t = b.table()) {
      for (Row& row : t->rows) {
        for (Cell& cell : row.cells) each_fragment_para_in(cell.blocks, visit, depth + 1);
      }
    }
  }
}
template <typename F>
void each_fragment_para(std::vector<Block>& blocks, F&& visit) {
  for (Block& b : blocks) {
    if (Paragraph* p = b.para()) {
      visit(*p);
    } else if (Table* t = b.table()) {
      for (Row& row : t->rows) {
        for (Cell& cell : row.cells) each_fragment_para_in(cell.blocks, visit, 0);
      }
    }
  }
}

}  // namespace

void drop_lone_range_markers(std::vector<Block>& blocks) {
  // "c" and the id for a comment, "b" and the name for a bookmark.
  const auto key_of = [](const InlineObject& o, bool& start) -> std::optional<std::string> {
    start = o.is<InlineObject::CommentStart>() || o.is<InlineObject::BookmarkStart>();
    if (const auto* c = o.as<InlineObject::CommentStart>()) return "c" + std::to_string(c->id);
    if (const auto* c = o.as<InlineObject::CommentEnd>()) return "c" + std::to_string(c->id);
    if (const auto* b = o.as<InlineObject::BookmarkStart>()) return "b" + b->name;
    if (const auto* b = o.as<InlineObject::BookmarkEnd>()) return "b" + b->name;
    return std::nullopt;
  };
  std::set<std::string> starts;
  std::set<std::string> ends;
  each_fragment_para(blocks, [&](Paragraph& p) {
    for (const InlineObject& o : p.objects) {
      bool start = false;
      if (auto key = key_of(o, start)) (start ? starts : ends).insert(std::move(*key));
    }
  });
  if (starts.empty() && ends.empty()) return;
  each_fragment_para(blocks, [&](Paragraph& p) {
    const std::vector<uint64_t> anchors = p.object_offsets();
    for (size_t n = std::min(anchors.size(), p.objects.size()); n-- > 0;) {
      bool start = false;
      const auto key = key_of(p.objects[n], start);
      if (key && !(start ? ends : starts).contains(*key)) (void)p.delete_range(anchors[n], anchors[n] + 3);
    }
  });
}

Fragment Document::copy_range(const Pos& a, const Pos& b) const {
  auto [s, e] = edit::order(a, b);
  Fragment out;
  if (s.story != e.story) return out;

  if (same_container(s.path, e.path)) {
    if (const BlockList* list = container(s.story, s.path)) {
      for (uint64_t i = s.path.last(); i <= e.path.last() && i < list->size(); ++i) {
        const Block& block = *(*list)[i];
        const Paragraph* src = block.para();
        if (!src) {
          out.blocks.push_back(block);
          continue;
        }
        const Path path = s.path.with_last(static_cast<uint32_t>(i));
        Paragraph p = *src;
        trim(p, path, s, e);
        // A section break goes along only with the whole end of its paragraph.
        if (path == e.path && e.off < src->text.size()) p.section.reset();
        out.blocks.emplace_back(std::move(p));
      }
    }
  } else {
    // Across containers only paragraphs are copied, flattened, as a table
    // cut through cannot be reproduced.
    for (const Path& path : paths_between(s, e)) {
      const Paragraph* src = para(s.story, path);
      if (!src) continue;
      Paragraph p = *src;
      trim(p, path, s, e);
      p.section.reset();
      out.blocks.emplace_back(std::move(p));
    }
  }

  control::balance_blocks(out.blocks);
  drop_lone_range_markers(out.blocks);
  out.parts = text_box_parts(out.blocks);
  return out;
}

Fragment Document::body_fragment() const {
  Fragment out;
  out.blocks.reserve(body.size());
  for (const Arc<Block>& b : body) out.blocks.push_back(*b);
  out.parts = text_box_parts(body);
  return out;
}

void Document::adopt_text_boxes(std::vector<Block>& blocks, const std::map<uint32_t, Part>& parts) {
  Adoption adoption(*this, parts);
  for (Block& b : blocks) adoption.block(b, 0);
}

std::expected<Pos, DocError> Document::insert_fragment(const Pos& at_given, const Fragment& fragment) {
  std::vector<Block> blocks = fragment.blocks;
  if (blocks.empty()) return at_given;
  const Pos at = with_full_path(at_given);
  if (!para(at.story, at.path)) return std::unexpected(DocError::no_paragraph(at_given.path.to_string()));
  adopt_text_boxes(blocks, fragment.parts);

  if (blocks.size() == 1 && blocks[0].is_para()) {
    // Inside one paragraph: it keeps its own properties, mark and section
    // break; the pasted paragraph gives only its content.
    Paragraph pasted = std::move(*blocks[0].para());
    Paragraph* p = TRY(para_mut(at.story, at.path));
    Paragraph tail = TRY(p->split_off(at.off));
    ParaProps props = p->props;
    OptBox<SectionProps> section = tail.section;
    pasted.section.reset();
    const uint64_t n = pasted.text.size();
    p->append(std::move(pasted));
    p->append(std::move(tail));
    p->props = std::move(props);
    p->section = std::move(section);
    return Pos{at.story, at.path, at.off + n};
  }

  TRY(split_paragraph(at));
  auto path_at = [&](uint64_t index) { return at.path.with_last(static_cast<uint32_t>(index)); };
  uint64_t k = uint64_t{at.path.last()} + 1;

  if (Paragraph* first = blocks.front().para()) {
    Paragraph* p = TRY(para_mut(at.story, at.path));
    first->section.reset();
    const bool unformatted = p->props == ParaProps{};
    ParaProps props = first->props;
    p->append(std::move(*first));
    if (unformatted) p->props = std::move(props);
  } else {
    TRY(insert_block(at.story, path_at(k), std::move(blocks.front())));
    ++k;
  }
  if (blocks.size() == 1) return Pos{at.story, path_at(k), 0};

  for (size_t m = 1; m + 1 < blocks.size(); ++m) {
    TRY(insert_block(at.story, path_at(k), std::move(blocks[m])));
    ++k;
  }

  Block& last = blocks.back();
  if (last.is_table()) {
    TRY(insert_block(at.story, path_at(k), std::move(last)));
    return Pos{at.story, path_at(k + 1), 0};
  }
  // The tail of the split paragraph joins the last pasted paragraph, which
  // gives the properties and the mark; the tail gives the section break.
  Paragraph joined = std::move(*last.para());
  joined.section.reset();
  const uint64_t n = joined.text.size();
  Paragraph* tail = TRY(para_mut(at.story, path_at(k)));
  joined.append(std::move(*tail));
  *tail = std::move(joined);
  return Pos{at.story, path_at(k), n};
}

}  // namespace brivel::doc
