#include "layout/page/pass_memo.h"

#include "doc/document/document.h"
#include "doc/section/section_props.h"

#include <algorithm>
#include <iterator>

namespace brivel::layout::page {

// A new field here is state the pass may carry from block to block: compare
// and restore it below (`same_builder`, `Carried`), then update the size.
static_assert(sizeof(PageBuilder) == 584, "a page builder field is missing from the pass memo's checkpoints");
// (The context's num index is a lookup made from the document, and its
// tallies of paragraph layouts and page-loop rounds are counts, not state.)
static_assert(sizeof(Ctx) == 448, "a layout context field is missing from the pass memo's checkpoints");
static_assert(sizeof(fields::FieldCtx) == 88, "a field context value is missing from the pass memo's checkpoints");

namespace {

bool same_items(const std::vector<Placed>& a, const std::vector<Placed>& b);

// The text-box chains of the context: the shares of the chains placed so
// far decide what their later boxes show.
struct ChainsState {
  textbox::Chains chains;
  friend bool operator==(const ChainsState& a, const ChainsState& b) {
    const textbox::Chains& x = a.chains;
    const textbox::Chains& y = b.chains;
    return x.built == y.built && x.chains == y.chains && x.index == y.index &&
           std::equal(x.laid.begin(), x.laid.end(), y.laid.begin(), y.laid.end(), [](const auto& p, const auto& q) {
             return p.first == q.first && std::equal(p.second.begin(), p.second.end(), q.second.begin(),
                                                     q.second.end(), same_items);
           });
  }
};

// The nesting guard of text boxes; between blocks no box is open, and what
// counts is what the guard would refuse.
struct BudgetState {
  doc::BoxBudget budget;
  friend bool operator==(const BudgetState& a, const BudgetState& b) {
    return a.budget.stack == b.budget.stack && a.budget.nested == b.budget.nested;
  }
};

// The running values of the layout context (its pointers and the
// shared texts belong to the pass; the laid-out line numbers are a store of
// layouts, not state).
struct Carried {
  uint32_t page = 0;
  uint32_t num_pages = 0;
  uint32_t section_pages = 0;
  uint32_t section = 0;
  doc::NumFormat page_format = doc::NumFormat::Decimal;
  para::Grid grid;
  uint64_t note_digest = 0;
  bool deleted_hidden = false;
  bool watch_page_counts = false;
  bool uses_page_counts = false;
  uint32_t equation_number = 0;
  doc::Counters counters;
  ChainsState chains;
  BudgetState box_budget;
  friend bool operator==(const Carried&, const Carried&) = default;

  static Carried of(const Ctx& ctx) {
    return Carried{ctx.fields.page,       ctx.fields.num_pages,   ctx.fields.section_pages, ctx.fields.section,
                   ctx.fields.page_format, ctx.grid,               ctx.note_digest,          ctx.deleted_hidden,
                   ctx.watch_page_counts,  ctx.uses_page_counts,   ctx.equation_number,      ctx.counters,
                   {ctx.chains},           {ctx.box_budget}};
  }
  void put(Ctx& ctx) const {
    ctx.fields.page = page;
    ctx.fields.num_pages = num_pages;
    ctx.fields.section_pages = section_pages;
    ctx.fields.section = section;
    ctx.fields.page_format = page_format;
    ctx.grid = grid;
    ctx.note_digest = note_digest;
    ctx.deleted_hidden = deleted_hidden;
    ctx.watch_page_counts = watch_page_counts;
    ctx.uses_page_counts = uses_page_counts;
    ctx.equation_number = equation_number;
    ctx.counters = counters;
    ctx.chains = chains.chains;
    ctx.box_budget = box_budget.budget;
  }
};

}  // namespace

struct Checkpoint {
  size_t section = 0;
  size_t block = 0;
  /// The builder without its pages and page marks.
  PageBuilder builder;
  /// The number of pages, the current (last) page and its mark. Once the
  /// pass is over, a current page that the page the pass finished begins
  /// with is kept as that page and its count of items (`later`,
  /// `later_items`) instead of a copy. Once shared that way the page is
  /// gone, so it is kept on the heap rather than holding a page's room in
  /// every checkpoint of a long document.
  size_t pages = 0;
  para::HeapOptional<Page> page;
  std::shared_ptr<const Page> later;
  size_t later_items = 0;
  std::optional<size_t> mark;
  Carried ctx;
  PassCarry carry;
  /// The number of cache lookups made before it.
  size_t looked_up = 0;
};

// A checkpoint as a memo holds it: shared, with the number of cache lookups
// its pass made before it.
struct Noted {
  std::shared_ptr<const Checkpoint> cp;
  size_t looked_up = 0;
};

struct PassMemo {
  // The inputs.
  uint64_t fingerprint = 0;
  LayoutOptions options;
  PageCounts counts;
  FootnotePages footnote_pages;
  std::vector<std::pair<size_t, doc::SectionProps>> sections;
  doc::Settings settings;
  doc::PartMap parts;
  doc::NoteSeparators footnote_separators;
  doc::NoteSeparators endnote_separators;
  std::shared_ptr<const fields::NoteNums> notes;
  std::string title;
  std::string author;
  doc::BlockList body;
  // What the pass did.
  /// Shared with the memos before and after that hold the same ones: a
  /// checkpoint is never changed once noted, and handing it on copies a
  /// pointer. The count of lookups before each is the memo's own (the
  /// checkpoint's own `looked_up` is not read here).
  std::vector<Noted> checkpoints;
  /// The state after the last block (pages in `pages` and `marks`).
  std::optional<Checkpoint> end;
  /// A pass that stopped early: the block it stopped before (its last
  /// checkpoint's); it placed nothing from there on.
  std::optional<size_t> stopped;
  /// With `stopped`: the last complete pass's memo, whose pages past the
  /// stop a later pass may still take over.
  std::shared_ptr<PassMemo> tail;
  PageList pages;
  std::vector<size_t> marks;
  std::vector<CachedPara*> looked_up;
  /// What the pass finished of its pages.
  std::shared_ptr<const FinishedPages> finished;
};

namespace {

// Equal in everything drawn or read later; items of kinds that are not
// compared here count as different, which only costs a take-over.
bool same_item(const Placed& a, const Placed& b) {
  if (a.item.index() != b.item.index()) return false;
  if (const auto* x = std::get_if<Lines>(&a.item)) {
    const auto& y = std::get<Lines>(b.item);
    return x->path == y.path && x->story == y.story && x->layout == y.layout && x->first_line == y.first_line &&
           x->end_line == y.end_line && x->origin == y.origin && x->turn == y.turn;
  }
  if (const auto* x = std::get_if<Fill>(&a.item)) {
    const auto& y = std::get<Fill>(b.item);
    return x->rect == y.rect && x->color == y.color;
  }
  if (const auto* x = std::get_if<Rule>(&a.item)) {
    const auto& y = std::get<Rule>(b.item);
    return x->border == y.border && x->x0 == y.x0 && x->y0 == y.y0 && x->x1 == y.x1 && x->y1 == y.y1;
  }
  if (const auto* x = std::get_if<Cell>(&a.item)) {
    const auto& y = std::get<Cell>(b.item);
    return x->path == y.path && x->story == y.story && x->rect == y.rect && x->row == y.row && x->cell == y.cell &&
           x->merged == y.merged;
  }
  if (const auto* x = item_as<Object>(a)) {
    const auto& y = *item_as<Object>(b);
    return x->path == y.path && x->story == y.story && x->offset == y.offset && x->rect == y.rect &&
           x->spin == y.spin && x->anchor == y.anchor && x->wrap == y.wrap && x->text_box == y.text_box &&
           x->text_box_story == y.text_box_story;
  }
  return false;
}

bool same_items(const std::vector<Placed>& a, const std::vector<Placed>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_item);
}

bool same_boxes(const std::vector<NoteBox>& a, const std::vector<NoteBox>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const NoteBox& x, const NoteBox& y) {
    return x.note == y.note && x.height == y.height && x.cont == y.cont && same_items(x.items, y.items);
  });
}

bool same_sep(const std::shared_ptr<const NoteSep>& a, const std::shared_ptr<const NoteSep>& b) {
  if ((a == nullptr) != (b == nullptr)) return false;
  return a == b || (a->height == b->height && same_items(a->items, b->items));
}

// Page `a` with only its first `a_items` items against `b`.
bool same_page_start(const Page& a, size_t a_items, const Page& b) {
  return a_items <= a.items.size() &&
         std::equal(a.items.begin(), a.items.begin() + static_cast<std::ptrdiff_t>(a_items), b.items.begin(),
                    b.items.end(), same_item) &&
         same_items(a.header_items, b.header_items) &&
         same_items(a.footer_items, b.footer_items) && a.header == b.header && a.footer == b.footer &&
         a.section == b.section && a.body == b.body && a.first_block == b.first_block && a.w == b.w && a.h == b.h &&
         a.markup_width == b.markup_width && a.number == b.number;
}

bool same_page(const Page& a, const Page& b) { return same_page_start(a, a.items.size(), b); }

// The current page a checkpoint noted.
bool has_page(const Checkpoint& cp) { return cp.page.has_value() || cp.later != nullptr; }
bool same_noted_page(const Checkpoint& cp, const Page& page) {
  return cp.page ? same_page(*cp.page, page) : same_page_start(*cp.later, cp.later_items, page);
}
Page noted_page(const Checkpoint& cp) {
  if (cp.page) return *cp.page;
  Page page = *cp.later;
  page.items.erase(page.items.begin() + static_cast<std::ptrdiff_t>(cp.later_items), page.items.end());
  return page;
}

// Keeps a checkpoint's current page as the start of the page the pass
// finished from it, when it is that, instead of a copy.
void share_noted_page(Checkpoint& cp, const PageList& pages) {
  if (!cp.page || cp.pages == 0 || cp.pages > pages.size()) return;
  const Page& later = pages[cp.pages - 1];
  const size_t n = cp.page->items.size();
  if (!same_page_start(later, n, *cp.page)) return;
  cp.later = pages.hold(cp.pages - 1);
  cp.later_items = n;
  cp.page.reset();
}

// Everything of two builders but their pages and page marks; the page setups
// are the same when the section indices are (the pass sets both together).
bool same_builder(const PageBuilder& a, const PageBuilder& b) {
  const auto same_wraps = [](const std::vector<WrapArea>& x, const std::vector<WrapArea>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const WrapArea& p, const WrapArea& q) {
      return p.rect == q.rect && p.top_bottom == q.top_bottom && p.side == q.side;
    });
  };
  const auto same_prev = [](const std::optional<PrevPara>& x, const std::optional<PrevPara>& y) { return x == y; };
  return a.section_index == b.section_index && a.columns == b.columns && a.column == b.column &&
         a.cursor == b.cursor && a.top == b.top && a.bottom == b.bottom && a.flow_bottom == b.flow_bottom &&
         a.foot_top == b.foot_top && a.least_bottom == b.least_bottom && a.body_top == b.body_top &&
         a.even_room == b.even_room && a.first_room == b.first_room && a.columns_bottom == b.columns_bottom && a.first_flow == b.first_flow &&
         a.page_counter == b.page_counter && a.line_counter == b.line_counter && same_boxes(a.notes, b.notes) &&
         same_boxes(a.carry, b.carry) && same_sep(a.seps.separator, b.seps.separator) &&
         same_sep(a.seps.continuation, b.seps.continuation) && same_sep(a.seps.notice, b.seps.notice) &&
         a.float_tables == b.float_tables && same_wraps(a.wraps, b.wraps) && same_prev(a.prev_para, b.prev_para) &&
         a.content_bottom == b.content_bottom && a.column_break == b.column_break &&
         a.balance_cap == b.balance_cap && a.endless == b.endless && a.notes_beneath == b.notes_beneath &&
         a.page_notes_beneath == b.page_notes_beneath && a.flowed_on == b.flowed_on;
}

Checkpoint note(size_t section, size_t block, const PageBuilder& builder, const Ctx& ctx, const PassCarry& carry,
                size_t looked_up) {
  // Copy everything but the pages: the page list is moved aside for the copy.
  PageBuilder& b = const_cast<PageBuilder&>(builder);
  PageList pages = std::move(b.pages);
  std::vector<size_t> marks = std::move(b.page_marks);
  b.pages.clear();
  b.page_marks.clear();
  Checkpoint cp{section, block, b, pages.size(), {}, nullptr, 0, std::nullopt, Carried::of(ctx), carry, looked_up};
  b.pages = std::move(pages);
  b.page_marks = std::move(marks);
  if (!b.pages.empty()) cp.page = b.pages.back();
  if (!b.page_marks.empty()) cp.mark = b.page_marks.back();
  return cp;
}

bool same_state(const Checkpoint& cp, const PageBuilder& builder, const Ctx& ctx, const PassCarry& carry) {
  if (cp.pages != builder.pages.size() || cp.carry != carry) return false;
  if (cp.mark != (builder.page_marks.empty() ? std::nullopt : std::optional<size_t>(builder.page_marks.back())))
    return false;
  if (has_page(cp) != !builder.pages.empty()) return false;
  if (has_page(cp) && !same_noted_page(cp, builder.pages.back())) return false;
  return same_builder(cp.builder, builder) && cp.ctx == Carried::of(ctx);
}

// Puts a noted builder state back, keeping the pass's pages and marks.
void put_builder(const PageBuilder& from, PageBuilder& to, const doc::SectionProps* setup) {
  PageList pages = std::move(to.pages);
  std::vector<size_t> marks = std::move(to.page_marks);
  to = from;
  to.section = setup;
  to.pages = std::move(pages);
  to.page_marks = std::move(marks);
}

bool same_inputs(const PassMemo& a, const PassMemo& b) {
  return a.fingerprint == b.fingerprint && a.options == b.options && a.counts == b.counts &&
         a.footnote_pages == b.footnote_pages && a.title == b.title && a.author == b.author &&
         (a.notes == b.notes || (a.notes && b.notes && *a.notes == *b.notes)) && a.settings == b.settings &&
         a.footnote_separators == b.footnote_separators && a.endnote_separators == b.endnote_separators &&
         a.parts == b.parts;
}

}  // namespace

PassRecall::PassRecall(LayoutCache& cache, PassInputs inputs, const Ctx& ctx)
    : m_cache(cache), m_inputs(std::move(inputs)), m_new(std::make_shared<PassMemo>()) {
  const doc::Document& document = *m_inputs.document;
  PassMemo& memo = *m_new;
  memo.fingerprint = cache.fingerprint;
  memo.options = *m_inputs.options;
  memo.counts = *m_inputs.counts;
  memo.footnote_pages = *m_inputs.footnote_pages;
  for (const auto& [last, props] : *m_inputs.sections) memo.sections.emplace_back(last, *props);
  memo.settings = document.settings;
  memo.parts = document.parts;
  memo.footnote_separators = document.footnote_separators;
  memo.endnote_separators = document.endnote_separators;
  memo.notes = ctx.fields.notes;
  memo.title = ctx.fields.title ? *ctx.fields.title : std::string();
  memo.author = ctx.fields.author ? *ctx.fields.author : std::string();
  memo.body = document.body;
  for (const auto& [pass, old] : cache.memos) {
    if (old && same_inputs(*old, memo)) {
      m_old = old;
      m_finished = old->finished;
      break;
    }
  }
  if (!m_old || (!m_old->end && !m_old->stopped)) {
    m_old.reset();
    return;
  }
  memo.checkpoints.reserve(m_old->checkpoints.size() + 16);
  // The blocks that are not the very blocks placed before.
  const doc::BlockList& before = m_old->body;
  const doc::BlockList& now = document.body;
  const size_t common = std::min(before.size(), now.size());
  auto b = before.begin();
  auto n = now.begin();
  size_t first = 0;
  while (first < common && Arc<doc::Block>::ptr_eq(*b, *n)) {
    ++first;
    ++b;
    ++n;
  }
  // A pass that stopped placed nothing from its stop on: a checkpoint
  // there is the last one it can resume from, and nothing is taken over.
  if (m_old->stopped) first = std::min(first, *m_old->stopped + 1);
  m_first_changed = first;
  // What the rest may be taken over from: the memo of a complete pass,
  // which a stopped pass keeps as its tail.
  m_tail = m_old->stopped ? m_old->tail : m_old;
  const doc::BlockList& placed = m_tail ? m_tail->body : before;
  // The blocks from `m_same_from` on are the very blocks placed before, at
  // the same places, in the same sections.
  m_same_from = now.size() + 1;
  if (m_tail && m_tail->end && placed.size() == now.size() && m_tail->sections == memo.sections) {
    auto rb = placed.end();
    auto rn = now.end();
    size_t from = now.size();
    while (from > first) {
      --rb;
      --rn;
      if (!Arc<doc::Block>::ptr_eq(*rb, *rn)) break;
      --from;
    }
    m_same_from = first == now.size() ? 0 : from;
  }
  // The last checkpoint before the first changed block whose section (and
  // every section before it) is set up and ends as before.
  for (size_t i = m_old->checkpoints.size(); i-- > 0;) {
    const Checkpoint& cp = *m_old->checkpoints[i].cp;
    if (cp.block >= first) continue;
    if (cp.section < m_inputs.balanced.size() && m_inputs.balanced[cp.section]) continue;
    bool same = cp.section < memo.sections.size() && cp.section < m_old->sections.size();
    for (size_t s = 0; same && s <= cp.section; ++s) {
      same = memo.sections[s].second == m_old->sections[s].second &&
             (s == cp.section || memo.sections[s].first == m_old->sections[s].first);
    }
    if (same) m_start = i;
    break;
  }
}

PassRecall::~PassRecall() = default;

std::optional<std::pair<size_t, size_t>> PassRecall::start() const {
  if (!m_start) return std::nullopt;
  const Checkpoint& cp = *m_old->checkpoints[*m_start].cp;
  return std::pair{cp.section, cp.block};
}

void PassRecall::restore_start(PageBuilder& builder, Ctx& ctx, PassCarry& carry) {
  if (!m_start) return;
  PassMemo& old = *m_old;
  const Checkpoint& cp = *old.checkpoints[*m_start].cp;
  const size_t looked_up = old.checkpoints[*m_start].looked_up;
  builder.pages.clear();
  builder.page_marks.clear();
  const size_t before = cp.pages == 0 ? 0 : cp.pages - 1;
  builder.pages.reserve(std::max(old.pages.size(), cp.pages));
  builder.pages.append(old.pages, 0, before);
  if (has_page(cp)) builder.pages.push_back(noted_page(cp));
  builder.page_marks.assign(old.marks.begin(), old.marks.begin() + static_cast<std::ptrdiff_t>(before));
  if (cp.mark) builder.page_marks.push_back(*cp.mark);
  put_builder(cp.builder, builder, m_inputs.setups.at(cp.builder.section_index));
  cp.ctx.put(ctx);
  carry = cp.carry;
  // The paragraphs before count as looked up again.
  for (size_t i = 0; i < looked_up; ++i) {
    m_cache.use(*old.looked_up[i]);
    m_cache.looked_up.push_back(old.looked_up[i]);
  }
  m_new->checkpoints.insert(m_new->checkpoints.end(), old.checkpoints.begin(),
                            old.checkpoints.begin() + static_cast<std::ptrdiff_t>(*m_start));
  m_next_old = m_tail == m_old ? *m_start : 0;
}

bool PassRecall::before_block(size_t section, size_t block, PageBuilder& builder, Ctx& ctx, PassCarry& carry,
                              bool take_over) {
  if (m_last_pages && *m_last_pages == builder.pages.size()) return false;
  m_last_pages = builder.pages.size();
  // The page setup is the one of the section, as the pass sets it.
  if (builder.section_index >= m_inputs.setups.size() || builder.section != m_inputs.setups[builder.section_index])
    return false;
  if (take_over && m_tail && m_tail->end && block >= m_same_from) {
    PassMemo& old = *m_tail;
    while (m_next_old < old.checkpoints.size() && old.checkpoints[m_next_old].cp->block < block) ++m_next_old;
    if (m_next_old < old.checkpoints.size() && old.checkpoints[m_next_old].cp->block == block &&
        old.checkpoints[m_next_old].cp->section == section &&
        same_state(*old.checkpoints[m_next_old].cp, builder, ctx, carry)) {
      // The rest is what the pass before placed from this very state.
      const Checkpoint& cp = *old.checkpoints[m_next_old].cp;
      const size_t keep = cp.pages == 0 ? 0 : cp.pages - 1;
      const size_t cp_looked_up = old.checkpoints[m_next_old].looked_up;
      builder.pages.resize(keep);
      builder.page_marks.resize(std::min(builder.page_marks.size(), keep));
      builder.pages.append(old.pages, keep, old.pages.size());
      builder.page_marks.insert(builder.page_marks.end(), old.marks.begin() + static_cast<std::ptrdiff_t>(keep),
                                old.marks.end());
      put_builder(old.end->builder, builder, m_inputs.setups.at(old.end->builder.section_index));
      old.end->ctx.put(ctx);
      carry = old.end->carry;
      const size_t base = m_cache.looked_up.size();
      for (size_t i = cp_looked_up; i < old.looked_up.size(); ++i) {
        m_cache.use(*old.looked_up[i]);
        m_cache.looked_up.push_back(old.looked_up[i]);
      }
      for (size_t i = m_next_old; i < old.checkpoints.size(); ++i) {
        m_new->checkpoints.push_back(
            Noted{old.checkpoints[i].cp, old.checkpoints[i].looked_up - cp_looked_up + base});
      }
      m_new->end = std::move(old.end);
      m_new->end->looked_up = m_cache.looked_up.size();
      return true;
    }
  }
  m_noted.push_back(std::make_shared<Checkpoint>(note(section, block, builder, ctx, carry, m_cache.looked_up.size())));
  m_new->checkpoints.push_back(Noted{m_noted.back(), m_cache.looked_up.size()});
  return false;
}

bool PassRecall::noted(size_t section, size_t block) const {
  return !m_new->checkpoints.empty() && m_new->checkpoints.back().cp->block == block &&
         m_new->checkpoints.back().cp->section == section;
}

void PassRecall::after_blocks(const PageBuilder& builder, const Ctx& ctx, const PassCarry& carry) {
  PassMemo& memo = *m_new;
  // The end state is taken over only with the page setup the pass sets for
  // its section; a builder left on another one keeps no end (nor any reuse).
  const bool own_setup =
      builder.section_index < m_inputs.setups.size() && builder.section == m_inputs.setups[builder.section_index];
  if (!memo.end && own_setup)
    memo.end = note(builder.section_index, m_inputs.document->body.size(), builder, ctx, carry,
                    m_cache.looked_up.size());
  publish(builder);
}

void PassRecall::after_stop(size_t block, const PageBuilder& builder) {
  PassMemo& memo = *m_new;
  memo.stopped = block;
  memo.end.reset();
  memo.tail = m_tail;
  publish(builder);
}

void PassRecall::publish(const PageBuilder& builder) {
  PassMemo& memo = *m_new;
  memo.pages = builder.pages;
  memo.marks = builder.page_marks;
  memo.looked_up = m_cache.looked_up;
  // The pages are done: a checkpoint whose page they keep needs no copy.
  // Its own pages are not changed from here on, as the memo shares them.
  for (const std::shared_ptr<Checkpoint>& cp : m_noted) share_noted_page(*cp, memo.pages);
  m_noted.clear();
  std::erase_if(m_cache.memos, [&](const auto& slot) { return slot.second == m_old; });
  m_cache.memos.insert(m_cache.memos.begin(), {m_cache.pass, m_new});
  if (m_cache.memos.size() > MAX_PASS_MEMOS) m_cache.memos.resize(MAX_PASS_MEMOS);
  m_old.reset();
}

void PassRecall::keep_finished(std::shared_ptr<const FinishedPages> finished) {
  m_new->finished = std::move(finished);
  m_finished.reset();
}

}  // namespace brivel::layout::page
