#pragma once
// What a layout pass remembers of itself, so that the next pass over the
// same cache takes over the pages it can prove unchanged instead of placing
// them again.
//
// How this works. Placing the body is a deterministic walk over the
// blocks: what the pass carries from one block to the next (the page
// builder's state, the current page, the running values of the layout
// context) together with the blocks still to come and the inputs of the
// whole pass decide everything placed from there on. So a pass notes that
// carried state at the first block it places on each new page (a
// checkpoint), and keeps the pages it built and its state after the last
// block. The next pass, when every input of the pass is the same (the
// cache's fingerprint, the options, the assumed page counts, the footnote
// pages, the note numbers, the sections, the settings and the note and
// separator stories):
// - begins at the last checkpoint before the first block that is not the
//   very block placed before, with the pages before it and the state noted
//   there: placing the same blocks from the same state again would give
//   the same;
// - after the change, compares its carried state with the checkpoint the
//   pass before noted at the same block; when they are equal and every block
//   from there on is the very block placed before (and the body has as many
//   blocks), the rest of the pages and the state after the last block are
//   taken from the pass before.
// Blocks are compared by identity: the memo holds the body's blocks, and a
// shared block is copied before it is changed, so the same block is the same
// content. Paragraphs on the pages taken over still count as used by the
// pass for the cache's trimming, as if they had been looked up again.
// Pages are shared, never copied, between the memo, the builder and the
// layouts (see `PageList`), and the memo keeps what the pass finished of
// them (`FinishedPages`), so a pass that begins late pays only for the
// pages it places.
//
// Everything a pass carries between blocks must be in the checkpoint: a new
// field of the page builder, of the layout context or of the pass's own
// running state has to be compared and restored here (the sizes of the
// builder and the context are checked when this file is compiled). The
// blocks of a section whose columns are balanced get no checkpoints (see
// `PassInputs::balanced`).

#include "layout/page/layout_cache.h"
#include "layout/page/layout_pass.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::layout::page {

struct PassMemo;
struct Checkpoint;

/// The pass's own running state besides the builder and the context.
struct PassCarry {
  /// The current page was started by a page break and holds nothing yet.
  bool fresh_break = false;
  friend bool operator==(const PassCarry&, const PassCarry&) = default;
};

/// The inputs of a pass that the pages depend on besides the body's blocks.
struct PassInputs {
  const doc::Document* document = nullptr;
  const LayoutOptions* options = nullptr;
  const PageCounts* counts = nullptr;
  const FootnotePages* footnote_pages = nullptr;
  /// The body's sections as the pass takes them (last block, page setup).
  const std::vector<std::pair<size_t, const doc::SectionProps*>>* sections = nullptr;
  /// The page setup the builder uses in each section, by section index.
  std::vector<const doc::SectionProps*> setups;
  /// By section index: the section's columns are balanced. Balancing lays
  /// the section's last page out again from a snapshot taken before one of
  /// its blocks, state that no checkpoint holds, so the pass notes no
  /// checkpoint in such a section and never begins in one.
  std::vector<bool> balanced;
};

/// The pages a pass finished (turned, with their headers and footers,
/// mirrored, indexed), the pages it finished them from, and what the
/// finishing depended on besides those pages and the pass's inputs. A
/// later pass with the same inputs takes a finished page over when it
/// finishes the very same page in the same state.
struct FinishedPages {
  /// The pages as the pass left them before finishing.
  PageList from;
  PageList pages;
  PageIndex index;
  /// Per page: the `HeaderUse` bits of its header and footer.
  std::vector<uint8_t> uses;
  /// The page counts the headers and footers saw: all pages, by section.
  size_t total = 0;
  std::vector<uint32_t> section_pages;
  /// The context's running values as the headers and footers were begun.
  para::Grid grid;
  doc::Counters counters;
  uint32_t equation_number = 0;
};

/// One pass's use of the memo of the pass before: where it may begin, the
/// checkpoints it notes, and the take-over of the rest.
class PassRecall {
 public:
  /// Looks up the memo of an earlier pass with the same inputs (after the
  /// cache's `begin_pass` and the note numbering, with `ctx` set up).
  PassRecall(LayoutCache& cache, PassInputs inputs, const Ctx& ctx);
  ~PassRecall();
  PassRecall(const PassRecall&) = delete;
  PassRecall& operator=(const PassRecall&) = delete;

  /// The (section index, block index) the pass begins placing at, when it
  /// begins after the first block.
  std::optional<std::pair<size_t, size_t>> start() const;
  /// Puts the pass into the state noted at `start()`.
  void restore_start(PageBuilder& builder, Ctx& ctx, PassCarry& carry);
  /// Before placing block `block` of section `section`: notes a checkpoint
  /// when the block is the first on a page, and returns true when the rest
  /// of the body was taken over from the pass before (never without
  /// `take_over`): the builder, the context and `carry` then hold the state
  /// after the last block.
  bool before_block(size_t section, size_t block, PageBuilder& builder, Ctx& ctx, PassCarry& carry,
                    bool take_over = true);
  /// After the last block (or the take-over): keeps this pass's memo in the
  /// cache for the next pass.
  void after_blocks(const PageBuilder& builder, const Ctx& ctx, const PassCarry& carry);
  /// True when `before_block` has just noted a checkpoint at this block.
  bool noted(size_t section, size_t block) const;
  /// For a pass that stopped before block `block` (where it noted its last
  /// checkpoint): keeps this pass's memo, so that the next pass resumes
  /// there at the latest.
  void after_stop(size_t block, const PageBuilder& builder);
  /// What the pass before with the same inputs finished, if anything.
  const FinishedPages* finished_before() const { return m_finished.get(); }
  /// Keeps what this pass finished for the next pass (after `after_blocks`
  /// or `after_stop`).
  void keep_finished(std::shared_ptr<const FinishedPages> finished);

 private:
  /// Puts this pass's memo first in the cache, in place of the old one.
  void publish(const PageBuilder& builder);


  LayoutCache& m_cache;
  PassInputs m_inputs;
  /// The memo of the pass before with the same inputs, if any.
  std::shared_ptr<PassMemo> m_old;
  /// The memo of the complete pass whose pages may be taken over: the
  /// old memo, or the one a stopped old memo kept.
  std::shared_ptr<PassMemo> m_tail;
  /// The memo this pass builds.
  std::shared_ptr<PassMemo> m_new;
  /// The checkpoints this pass noted, until it publishes its memo.
  std::vector<std::shared_ptr<Checkpoint>> m_noted;
  /// What the pass before with the same inputs finished.
  std::shared_ptr<const FinishedPages> m_finished;
  /// The first body block that is not the very block the old memo placed.
  size_t m_first_changed = 0;
  /// From this block on the body is the very body placed before (past the
  /// end when it is not).
  size_t m_same_from = 0;
  /// The start checkpoint's index in the old memo.
  std::optional<size_t> m_start;
  /// The next old checkpoint to compare with.
  size_t m_next_old = 0;
  /// Page count at the last noted checkpoint.
  std::optional<size_t> m_last_pages;
};

/// The memos a cache keeps, most recent first: one per set of pass inputs
/// (the passes of one layout may assume different page counts).
inline constexpr size_t MAX_PASS_MEMOS = 2;

}  // namespace brivel::layout::page
