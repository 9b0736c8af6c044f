// Blocks and paragraphs: the body step, the walk over a story's blocks, the
// paragraph with its properties and mark, the markers, the end of a story,
// and the table-of-contents normalisation of the body.

#include "docx/read/reader.h"

#include "base/try.h"
#include "docx/units.h"

#include <algorithm>

namespace brivel::docx::read {

namespace {

constexpr size_t MAX_PERM_IDS = 100'000;
constexpr size_t DROP_CAP_MAX_TEXT = 16;

// The properties of the first run with text, or the mark's.
doc::CharProps first_run_props(const doc::Paragraph& p) {
  for (const doc::Run& r : p.runs)
    if (r.len != 0) return *r.props;
  return p.mark;
}

bool is_toc_entry(const doc::Block& b) {
  const doc::Paragraph* p = b.para();
  if (!p || p->section) return false;
  const auto& style = p->props->style;
  return style && style->size() >= 3 && style->starts_with("TOC") && *style != "TOCHeading";
}

// The text of a table read past the depth limit, for the one paragraph that
// stands for it: the cells of a row apart by a tab (an empty cell keeps its
// tab), their paragraphs and the rows apart by a space, so that words of
// different cells never run together. Only run text counts: the white space
// between elements and field instructions are not the table's text.
// The separator owed before the next text: a space, or as many tabs as
// cells have ended since the last text.
struct Gap {
  size_t tabs = 0;
  bool space = false;
  bool empty() const { return tabs == 0 && !space; }
};

void flat_table_text(const El& el, std::string& out, Gap& gap, uint32_t depth) {
  if (depth > story::MAX_DEPTH) return;
  for (const El& c : el.els()) {
    if (c.name == "w:t") {
      const std::string text = c.text();
      if (text.empty()) continue;
      if (!out.empty()) {
        if (gap.tabs) out.append(gap.tabs, '\t');
        else if (gap.space) out.push_back(' ');
      }
      gap = Gap{};
      out.append(text);
      continue;
    }
    flat_table_text(c, out, gap, depth + 1);
    if (c.name == "w:tc") {
      gap.space = false;
      ++gap.tabs;
    } else if (c.name == "w:tr" || (c.name == "w:p" && gap.empty())) {
      gap = Gap{0, true};
    }
  }
}

std::string flat_table_text(const El& tbl) {
  std::string out;
  Gap gap;
  flat_table_text(tbl, out, gap, 0);
  return out;
}

bool ends_with_anchor(const doc::Paragraph& p) { return p.text.ends_with(doc::OBJECT_ANCHOR); }

// Brings a table of contents that follows a "TOCHeading" paragraph to one
// shape: the heading ends with the TOC field object, the entries follow as
// plain paragraphs.
void normalize_toc(doc::BlockList& blocks) {
  for (size_t i = 1; i < blocks.size(); ++i) {
    const doc::Paragraph* h = blocks[i - 1]->para();
    if (!h || h->props->style != std::optional<std::string>("TOCHeading")) continue;
    bool has_field = false;
    for (const auto& o : h->objects)
      if (const auto* f = o.as<doc::InlineObject::Field>(); f && is_toc(f->instr)) has_field = true;
    if (has_field) continue;
    const doc::Paragraph* p = blocks[i]->para();
    if (!p || p->text.size() < 3 || !p->text.starts_with(doc::OBJECT_ANCHOR) || p->objects.empty()) continue;
    const doc::InlineObject& s = p->objects.front();
    doc::InlineObject::Field moved;
    std::optional<size_t> end_para;
    if (const auto* f = s.as<doc::InlineObject::Field>(); f && f->result.empty() && is_toc(f->instr)) {
      moved = *f;
    } else if (const auto* fs = s.as<doc::InlineObject::FieldStart>(); fs && is_toc(fs->instr)) {
      int count = 0;
      bool give_up = false;
      for (size_t j = i; j < blocks.size() && !end_para && !give_up; ++j) {
        if (!is_toc_entry(*blocks[j])) {
          give_up = true;
          break;
        }
        const doc::Paragraph& e = *blocks[j]->para();
        for (size_t k = 0; k < e.objects.size(); ++k) {
          if (e.objects[k].is<doc::InlineObject::FieldStart>()) {
            ++count;
          } else if (e.objects[k].is<doc::InlineObject::FieldEnd>()) {
            if (count == 0) {
              give_up = true;
              break;
            }
            if (--count == 0) {
              // The match must be the paragraph's last character.
              if (k + 1 == e.objects.size() && ends_with_anchor(e) &&
                  (j + 1 >= blocks.size() || !is_toc_entry(*blocks[j + 1])))
                end_para = j;
              else give_up = true;
              break;
            }
          }
        }
      }
      if (!end_para) continue;
      moved = doc::InlineObject::Field{fs->instr, {}, fs->locked, false};
    } else {
      continue;
    }
    const doc::CharProps props = first_run_props(*p);
    if (end_para) {
      doc::Paragraph& e = *blocks[*end_para].make_mut().para();
      (void)e.delete_range(e.text.size() - 3, e.text.size());
    }
    doc::Paragraph& pm = *blocks[i].make_mut().para();
    (void)pm.delete_range(0, 3);
    doc::Paragraph& hm = *blocks[i - 1].make_mut().para();
    (void)hm.insert_object(hm.text.size(), std::move(moved), props);
  }
}

}  // namespace

namespace {

// Notes where each paragraph below `el`, the tree built from the items'
// element starting at `i`, starts in the items. The tree holds one node
// for each content item, in order.
void index_paras(const xml::Flat& f, uint32_t i, const El& el, std::vector<std::pair<const El*, uint32_t>>& out,
                 size_t depth) {
  size_t k = 0;
  for (uint32_t at = f.content(i); at < f.items[i].end; at = f.next(at), ++k) {
    if (!f.is_start(at)) continue;
    if (k >= el.nodes.size() || !el.nodes[k].is_el()) return;
    const El& child = *el.nodes[k].el();
    if (child.name == "w:p") out.emplace_back(&child, at);
    else if (depth < xml::MAX_OPEN_ELEMENTS) index_paras(f, at, child, out, depth + 1);
  }
}

}  // namespace

std::expected<void, DocxError> Reader::read_body(xml::SplitParser& main, const Rels& rels) {
  StoryCtx ctx;
  doc::BlockList blocks;
  bool background = false;
  std::optional<El> sect;
  // Only the root's first background and first body count; the body's
  // blocks come one at a time, so its whole tree is never held.
  while (auto piece = TRY(main.next_flat())) {
    // Paragraphs of the body, nearly all of it, are read from the items.
    if (piece->in_container && piece->flat.name(0) == "w:p") {
      add_para(ctx, read_para(ctx, piece->flat, rels, 0), blocks);
      continue;
    }
    // So are tables without wrappers around their rows and cells, while no
    // part has lost content at the depth limit (which the tree reader
    // looks for in each table).
    if (piece->in_container && piece->flat.name(0) == "w:tbl" && xml::cuts_in_this_thread() == cuts_before &&
        plain_table(piece->flat, 0)) {
      if (auto t = read_table(ctx, piece->flat, 0, rels, 0))
        blocks.push_back(doc::make_block(doc::Block(std::move(*t))));
      continue;
    }
    const El& el = main.tree();
    if (!piece->in_container) {
      if (el.name == "w:background" && !background) {
        background = true;
        if (const auto color = el.attr("w:color"))
          if (const auto rgb = doc::Rgb::parse(*color)) doc.settings.page_color = *rgb;
      }
      continue;
    }
    if (el.name == "w:sectPr") {
      if (!sect) sect = std::move(main.tree());
      continue;
    }
    if (el.name == "w:tbl") {
      index_paras(piece->flat, 0, el, piece_paras, 0);
      std::sort(piece_paras.begin(), piece_paras.end());
      piece_items = &piece->flat;
    }
    read_block(ctx, el, rels, blocks, 0);
    piece_items = nullptr;
    piece_paras.clear();
  }
  flush_pending(ctx, blocks);
  close_fields(ctx, blocks);
  normalize_toc(blocks);
  if (main.leniency().any()) {
    // How much of a cut document was read, by what a reader sees.
    size_t paragraphs = 0, tables = 0;
    for (const Arc<doc::Block>& block : blocks) (block->para() ? paragraphs : tables) += 1;
    std::string amount = " (" + std::to_string(paragraphs) + (paragraphs == 1 ? " paragraph" : " paragraphs");
    if (tables) amount += " and " + std::to_string(tables) + (tables == 1 ? " table" : " tables");
    say_read_past(part_name, main.leniency(), "the document", amount + ")");
  }
  doc.body = std::move(blocks);
  // Its headers and footers are read after those of the body's section breaks.
  if (sect) doc.last_section = read_section(*sect, rels);
  return {};
}

void Reader::read_blocks(StoryCtx& ctx, const El& story, const Rels& rels, doc::BlockList& out, uint32_t depth) {
  if (depth > story::MAX_DEPTH) return;
  for (const El& c : story.els()) read_block(ctx, c, rels, out, depth);
}

void Reader::read_blocks(StoryCtx& ctx, const xml::Flat& f, uint32_t story, const Rels& rels, doc::BlockList& out,
                         uint32_t depth) {
  if (depth > story::MAX_DEPTH) return;
  for (uint32_t c = f.content(story); c < f.items[story].end; c = f.next(c)) {
    if (!f.is_start(c)) continue;
    const std::string_view n = f.name(c);
    if (n == "w:p") {
      add_para(ctx, read_para(ctx, f, rels, depth, c), out);
    } else if (n == "w:tbl" && depth < story::TABLE_TEXT_DEPTH && xml::cuts_in_this_thread() == cuts_before &&
               plain_table(f, c)) {
      if (auto t = read_table(ctx, f, c, rels, depth)) out.push_back(doc::make_block(doc::Block(std::move(*t))));
    } else if (n != "w:tcPr") {
      // As the body reads a piece's tree: its paragraphs from the items.
      with_tree(f, c, [&](const El& el) {
        const bool outermost = piece_items == nullptr;
        if (outermost) {
          index_paras(f, c, el, piece_paras, 0);
          std::sort(piece_paras.begin(), piece_paras.end());
          piece_items = &f;
        }
        read_block(ctx, el, rels, out, depth);
        if (outermost) {
          piece_items = nullptr;
          piece_paras.clear();
        }
      });
    }
  }
}

void Reader::read_block(StoryCtx& ctx, const El& c, const Rels& rels, doc::BlockList& out, uint32_t depth) {
  {
    const std::string_view n = c.name;
    if (n == "w:p") {
      add_para(ctx, read_para(ctx, c, rels, depth), out);
    } else if (n == "w:tbl") {
      if (cut_object(c, "a table")) return;
      if (depth < story::TABLE_TEXT_DEPTH) {
        if (auto t = read_table(ctx, c, rels, depth)) out.push_back(doc::make_block(doc::Block(std::move(*t))));
      } else {
        out.push_back(doc::para_block(doc::Paragraph::with_text(story::clean_text(flat_table_text(c)), {})));
      }
    } else if (n == "w:sdt") {
      read_block_sdt(ctx, c, rels, out, depth);
    } else if (n == "w:ins" || n == "w:moveTo" || n == "w:customXml" || n == "w:smartTag") {
      read_blocks(ctx, c, rels, out, depth + 1);
    } else if (n == "mc:AlternateContent") {
      if (const El* alt = story::children_of_choice(c)) read_blocks(ctx, *alt, rels, out, depth + 1);
    } else if (n == "w:bookmarkStart" || n == "w:bookmarkEnd" || n == "w:commentRangeStart" ||
               n == "w:commentRangeEnd" || n == "w:permStart" || n == "w:permEnd") {
      if (auto obj = marker(c.name, c)) ctx.pending.push_back(std::move(*obj));
    } else if (n == "w:moveFromRangeStart" || n == "w:moveFromRangeEnd" || n == "w:moveToRangeStart" ||
               n == "w:moveToRangeEnd") {
      move_range(c);
    }
  }
}

namespace {

// A paragraph: its properties from `ppr` (none: the defaults), its
// content from `inline_content`.
// `known`: the properties read before, standing for a `ppr` that holds
// nothing else.
template <typename Inline>
doc::Paragraph para_with(Reader& r, StoryCtx& ctx, const El* ppr, const Rels& rels, Inline&& inline_content,
                         const Reader::ParaFormat* known = nullptr) {
  doc::Paragraph para;
  // The r.builders are kept through the read (one per paragraph being read:
  // a text box's paragraphs are read inside another), so their buffers grow
  // once, and the paragraph gets its text and runs in allocations of the
  // right size.
  if (r.builders_used == r.builders.size()) r.builders.push_back(std::make_unique<PB>());
  PB& pb = *r.builders[r.builders_used++];
  struct Release {
    size_t& used;
    ~Release() { --used; }
  } release{r.builders_used};
  pb.text.clear();
  pb.runs.clear();
  pb.objects.clear();
  r.moves.last_closed = {};
  for (doc::InlineObject& o : ctx.pending) pb.push_obj(std::move(o), doc::CharPropsRef());
  ctx.pending.clear();

  const El* mark_move[2] = {nullptr, nullptr};
  if (ppr) {
    auto [pp, mark] = r.props.ppr(*ppr);
    if (const El* rpr = ppr->child("w:rPr")) {
      for (const El& c : rpr->els()) {
        if (c.name == "w:ins") mark.ins = r.revision_named(doc::RevisionKind::Insert, c, std::nullopt);
        else if (c.name == "w:del") mark.del = r.revision_named(doc::RevisionKind::Delete, c, std::nullopt);
        else if (c.name == "w:moveFrom") mark_move[0] = &c;
        else if (c.name == "w:moveTo") mark_move[1] = &c;
      }
      mark.fmt_change = r.rpr_change(*rpr);
    }
    if (const El* change = ppr->child("w:pPrChange")) {
      doc::ParaProps old;
      if (const El* before = change->child("w:pPr")) old = r.props.ppr(*before).first.formatting();
      pp.fmt_change = doc::PropChange<doc::ParaProps>{
          r.revision_named(doc::RevisionKind::Format, *change, std::nullopt), Box<doc::ParaProps>(std::move(old))};
    }
    if (pp.numbering) {
      if (const El* num_pr = ppr->child("w:numPr"))
        if (const El* nc = num_pr->child("w:numberingChange"))
          pp.num_change = Box<doc::NumChange>(
              doc::NumChange{r.revision_named(doc::RevisionKind::Format, *nc, std::nullopt),
                             std::string(story::first_chars(nc->attr("w:original").value_or(""), 256))});
    }
    if (const El* sect = ppr->child("w:sectPr")) para.section = r.read_section(*sect, rels);
    // Paragraphs of equal formatting share one record.
    para.props = doc::ParaPropsPool::share(std::move(pp));
    para.mark = doc::CharPropsPool::share(std::move(mark));
  } else if (known) {
    para.props = known->first;
    para.mark = known->second;
  }

  inline_content(pb);
  r.flush_fields(ctx, pb);
  if (mark_move[0]) para.mark.make_mut().del = r.move_revision(0, *mark_move[0], true);
  if (mark_move[1]) para.mark.make_mut().ins = r.move_revision(1, *mark_move[1], true);

  para.text.assign(pb.text);
  para.runs.reserve(pb.runs.size());
  for (doc::Run& run : pb.runs) para.runs.push_back(std::move(run));
  // Moved one by one like the runs: the paragraph's objects take one
  // allocation of their size, and the builder keeps its buffer.
  para.objects.reserve(pb.objects.size());
  for (doc::InlineObject& object : pb.objects) para.objects.push_back(std::move(object));
  pb.objects.clear();
  para.normalize();
  return para;
}

}  // namespace

void Reader::add_para(StoryCtx& ctx, doc::Paragraph p, doc::BlockList& out) {
  // A dropped capital's frame paragraph joins the paragraph it belongs to.
  if (!out.empty() && !p.props->drop_cap && &*out.back() != ctx.merged_frame) {
    const doc::Paragraph* last = out.back()->para();
    if (last && last->props->drop_cap && !last->section && last->text.size() <= DROP_CAP_MAX_TEXT) {
      doc::Paragraph l = *last;
      out.pop_back();
      const auto drop = l.props->drop_cap;
      const auto kind = l.props->drop_cap_kind;
      doc::ParaProps props = p.props;
      l.append(std::move(p));
      l.props = std::move(props);
      l.props.make_mut().drop_cap = drop;
      l.props.make_mut().drop_cap_kind = kind;
      out.push_back(doc::para_block(std::move(l)));
      // The merged paragraph keeps the drop cap but takes no further
      // paragraph.
      ctx.merged_frame = &*out.back();
      return;
    }
  }
  out.push_back(Arc<doc::Block>::make(std::move(p)));
}

doc::Paragraph Reader::read_para(StoryCtx& ctx, const El& el, const Rels& rels, uint32_t depth) {
  if (!piece_paras.empty()) {
    const auto it = std::lower_bound(piece_paras.begin(), piece_paras.end(), std::pair<const El*, uint32_t>(&el, 0));
    if (it != piece_paras.end() && it->first == &el) return read_para(ctx, *piece_items, rels, depth, it->second);
  }
  return para_with(*this, ctx, el.child("w:pPr"), rels, [&](PB& pb) {
    if (depth <= story::MAX_DEPTH - 1) {
      for (const El& c : el.els()) read_inline(ctx, pb, c, rels, RunCtx{}, depth + 1);
    }
  });
}

doc::Paragraph Reader::read_para(StoryCtx& ctx, const xml::Flat& f, const Rels& rels, uint32_t depth,
                                 uint32_t start) {
  const auto inline_content = [&](PB& pb) {
    if (depth > story::MAX_DEPTH - 1) return;
    for (uint32_t c = f.content(start); c < f.items[start].end; c = f.next(c))
      if (f.is_start(c)) read_inline(ctx, pb, f, c, rels, RunCtx{}, depth + 1);
  };
  const auto ppr = f.child(start, "w:pPr");
  if (!ppr) return para_with(*this, ctx, nullptr, rels, inline_content);
  // Properties that are formatting alone (no mark, change or section) are
  // read once for each distinct form.
  bool formatting_alone = true;
  std::optional<uint32_t> num_pr;
  for (uint32_t c = f.content(*ppr); c < f.items[*ppr].end && formatting_alone; c = f.next(c)) {
    if (!f.is_start(c)) continue;
    const std::string_view n = f.name(c);
    if (n == "w:rPr" || n == "w:pPrChange" || n == "w:sectPr") formatting_alone = false;
    else if (n == "w:numPr" && !num_pr) num_pr = c;
  }
  if (formatting_alone && !(num_pr && f.child(*num_pr, "w:numberingChange"))) {
    f.key(*ppr, memo_key);
    auto it = ppr_memo.find(memo_key);
    if (it == ppr_memo.end()) {
      auto [pp, mark] = with_tree(f, *ppr, [&](const El& el) { return props.ppr(el); });
      ParaFormat made{doc::ParaPropsPool::share(std::move(pp)), doc::CharPropsPool::share(std::move(mark))};
      if (ppr_memo.size() >= MAX_FORMAT_MEMO) return para_with(*this, ctx, nullptr, rels, inline_content, &made);
      it = ppr_memo.emplace(memo_key, std::move(made)).first;
    }
    return para_with(*this, ctx, nullptr, rels, inline_content, &it->second);
  }
  return with_tree(f, *ppr, [&](const El& el) { return para_with(*this, ctx, &el, rels, inline_content); });
}


void Reader::flush_pending(StoryCtx& ctx, doc::BlockList& out) {
  if (ctx.pending.empty()) return;
  if (doc::Paragraph* p = story::last_para_mut(out)) {
    for (doc::InlineObject& o : ctx.pending) {
      const doc::CharPropsRef props = p->runs.empty() ? doc::CharPropsRef() : p->runs.back().props;
      p->text += doc::OBJECT_ANCHOR;
      p->objects.push_back(std::move(o));
      p->runs.push_back(doc::Run{doc::OBJECT_ANCHOR.size(), props});
    }
    p->normalize();
  }
  ctx.pending.clear();
}

std::optional<doc::InlineObject> Reader::marker(std::string_view n, Attrs attr) {
  const std::string key(attr("w:id").value_or(""));
  if (n == "w:bookmarkStart") {
    const auto name = attr("w:name").value_or("");
    if (name.empty() || name.size() > 256) return std::nullopt;
    bookmarks[key] = std::string(name);
    return doc::InlineObject::BookmarkStart{std::string(name)};
  }
  if (n == "w:bookmarkEnd") {
    const auto it = bookmarks.find(key);
    if (it == bookmarks.end()) {
      ++lone_bookmark_ends;
      return std::nullopt;
    }
    return doc::InlineObject::BookmarkEnd{it->second};
  }
  if (n == "w:commentRangeStart") {
    const auto it = comment_ids.find(key);
    if (it == comment_ids.end()) return std::nullopt;
    return doc::InlineObject::CommentStart{it->second};
  }
  if (n == "w:commentRangeEnd") {
    const auto it = comment_ids.find(key);
    if (it == comment_ids.end()) return std::nullopt;
    comments_closed.insert(it->second);
    return doc::InlineObject::CommentEnd{it->second};
  }
  if (n == "w:permStart") {
    if (perm_ids.size() >= MAX_PERM_IDS) return std::nullopt;
    const auto id = perm_ids.try_emplace(key, static_cast<uint32_t>(perm_ids.size())).first->second;
    auto bounded = [](std::optional<std::string_view> v) {
      return v && !v->empty() && v->size() <= 256 ? std::string(*v) : std::string();
    };
    std::string group = bounded(attr("w:edGrp")), editor = bounded(attr("w:ed"));
    if (group.empty() && editor.empty()) return std::nullopt;
    return doc::InlineObject::PermStart{id, std::move(group), std::move(editor)};
  }
  if (n == "w:permEnd") {
    const auto it = perm_ids.find(key);
    if (it == perm_ids.end()) return std::nullopt;
    return doc::InlineObject::PermEnd{it->second};
  }
  return std::nullopt;
}

}  // namespace brivel::docx::read
