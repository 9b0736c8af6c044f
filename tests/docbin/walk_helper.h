#pragma once
// The character walk of a built file, for the tests of the walk and of what
// it collects (fields, note references, bookmarks, table rows).

#include "docbin/fib.h"
#include "docbin/fkp.h"
#include "docbin/fmt.h"
#include "docbin/piece.h"
#include "docbin/stsh.h"
#include "docbin/walk.h"

#include "doc_builder.h"

#include <string>
#include <vector>

namespace brivel::docbin::test {

struct Walked {
  std::vector<ParaOut> paragraphs;
  WalkTally tally;
};

/// The walk of [first, end) of the file `plan` makes, with the notes and
/// bookmark marks given.
inline Walked walk_of(const DocPlan& plan, uint32_t first = 0, uint32_t end = NO_CP,
                      std::span<const NoteAt> notes = {},
                      std::span<const std::pair<uint32_t, notes::Mark>> marks = {}) {
  const Streams s = doc_streams(plan);
  const Bytes& word = *s.word;
  const Bytes& table = *s.table0;
  auto fib = *Fib::parse(word);
  auto pieces = *PieceTable::parse(table, fib.fc(PAIR_CLX), fib.lcb(PAIR_CLX));
  auto chpx = *Bins::parse(table, fib.fc(PAIR_CHPX_BINS), fib.lcb(PAIR_CHPX_BINS));
  auto papx = *Bins::parse(table, fib.fc(PAIR_PAPX_BINS), fib.lcb(PAIR_PAPX_BINS));
  auto fonts = stsh::fonts(table, fib.fc(PAIR_FONTS), fib.lcb(PAIR_FONTS));
  auto styles = *stsh::parse(table, fib.fc(PAIR_STSH), fib.lcb(PAIR_STSH));
  std::vector<std::string> ids;
  for (const auto& style : styles) ids.push_back(fmt::style_id(style.name));
  WalkContext context{word, {}, pieces, chpx, papx, fonts, styles, ids};
  context.notes = notes;
  context.marks = marks;
  ParagraphBudget budget;
  Walked out;
  out.paragraphs = *walk(context, first, end, budget, out.tally);
  return out;
}

inline std::vector<std::string> texts(const Walked& w) {
  std::vector<std::string> out;
  for (const ParaOut& p : w.paragraphs) out.push_back(p.paragraph.text);
  return out;
}

}  // namespace brivel::docbin::test
