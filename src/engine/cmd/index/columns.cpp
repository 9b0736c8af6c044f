// The index's own continuous section when it is set in columns.

#include "engine/cmd/index/index.h"

#include "doc/document/document.h"
#include "engine/session.h"

namespace brivel::engine::cmd::index {
namespace {

// Gives the index a section of its own by placing one section break on the heading paragraph and
// another on the last entry, or undoes that split. Both ways rely on rebuild having already
// replaced the entries, with the old section passed in as kept. Each paragraph whose break changes
// gets a new revision number.
[[nodiscard]] CmdResult<doc::Paragraph*> block_para(doc::Document& d, size_t block) {
  auto para = d.para_mut(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(block)));
  if (!para) return std::unexpected(CmdError::from(para.error()));
  return *para;
}

}  // namespace

CmdResult<void> columns(Session& session, size_t t, size_t n, uint32_t c, const std::optional<doc::SectionProps>& kept) {
  doc::Document& d = session.doc;
  if (c >= 2 && n >= 1) {
    // The first block after the index: with t = 5 and n = 3 the entries are blocks 6 to 8 and this
    // is 9. It must exist so that something follows the index's section, hence the empty paragraph
    // added at the end of the body.
    const size_t o = t + n + 1;
    if (o >= d.body.size()) {
      auto put = d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(o)),
                                doc::Block(doc::Paragraph()));
      if (!put) return std::unexpected(CmdError::from(put.error()));
    }
    doc::SectionProps base;
    for (const auto& [last, props] : d.sections()) {
      // Sections are listed with their last block, so the first one reaching o is the section that
      // holds the text after the index.
      if (last >= o) {
        base = *props;
        break;
      }
    }
    auto head = block_para(d, t);
    if (!head) return std::unexpected(std::move(head).error());
    // The text before the index keeps the page setup it had.
    const bool had_break = static_cast<bool>((*head)->section);
    if (!had_break) {
      (*head)->section = base;
      (*head)->rev = doc::para::next_rev();
    }
    doc::SectionProps own = kept ? *kept : base;
    own.columns.count = c;
    own.columns.widths.clear();
    own.start = doc::SectionStart::Continuous;
    // The index continues the page numbering instead of repeating a restart copied from the
    // surrounding section.
    own.page_num_start.reset();
    auto last = block_para(d, t + n);
    if (!last) return std::unexpected(std::move(last).error());
    (*last)->section = std::move(own);
    (*last)->rev = doc::para::next_rev();
    // Only a fresh split changes the text after the index: it flows on without a new page or a
    // numbering restart. With a break already on the heading, the following section is left as it
    // is.
    if (!had_break) {
      doc::SectionProps& after = d.section_mut(o);
      after.start = doc::SectionStart::Continuous;
      after.page_num_start.reset();
    }
    return {};
  }
  // Without a saved section the index had no columns of its own, so there is nothing to merge.
  if (!kept) return {};
  auto head = block_para(d, t);
  if (!head) return std::unexpected(std::move(head).error());
  if (!(*head)->section) return {};
  // Read before the break is cleared, because the merged section must begin and number its pages
  // as the part before the index did.
  const doc::SectionStart start = (*head)->section->start;
  const std::optional<uint32_t> restart = (*head)->section->page_num_start;
  (*head)->section = std::nullopt;
  (*head)->rev = doc::para::next_rev();
  // With the heading's break gone, block t belongs to the section that follows, so this reaches
  // the merged one.
  doc::SectionProps& merged = d.section_mut(t);
  merged.start = start;
  merged.page_num_start = restart;
  return {};
}

}  // namespace brivel::engine::cmd::index
