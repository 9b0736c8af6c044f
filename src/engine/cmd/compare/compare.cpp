// "review.compare" and "review.combine": the block script, merged
// paragraphs and the result.
#include "engine/cmd/compare/compare.h"

#include "base/try.h"
#include "doc/block/block_list.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/seen.h"
#include "engine/io/io.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace brivel::engine::cmd::compare {
namespace {

// Accepted and not acted upon; reported back in this order.
constexpr std::array<std::string_view, 6> NOT_HONOURED = {"moves",     "comments",  "headersFooters",
                                                          "footnotes", "textBoxes", "fields"};

CmdError out_of_memory() { return CmdError::failed("out of memory"); }

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// A paragraph that anchors an object is written whole, never rebuilt from
// its text, so that its pictures, fields and markers stay.
bool anchors_object(const doc::Paragraph& para) {
  return !para.objects.empty() || para.text.find(doc::OBJECT_ANCHOR) != std::string::npos;
}

// A text without its object anchors.
std::string without_anchors(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    if (text.substr(k, doc::OBJECT_ANCHOR.size()) == doc::OBJECT_ANCHOR) {
      k += doc::OBJECT_ANCHOR.size();
    } else {
      out += text[k++];
    }
  }
  return out;
}

// Marks a reader does not see and a tracked change cannot hold: where they
// stand is no difference between two blocks.
bool is_marker(const doc::InlineObject& object) {
  return std::holds_alternative<doc::InlineObject::BookmarkStart>(object.value) ||
         std::holds_alternative<doc::InlineObject::BookmarkEnd>(object.value) ||
         std::holds_alternative<doc::InlineObject::CommentStart>(object.value) ||
         std::holds_alternative<doc::InlineObject::CommentEnd>(object.value) ||
         std::holds_alternative<doc::InlineObject::PermStart>(object.value) ||
         std::holds_alternative<doc::InlineObject::PermEnd>(object.value);
}

// The original paragraph laid over the text of the revised one, whose
// objects (comment marks, bookmarks) stand elsewhere or differ but whose
// text is the same: the revised text and objects with the original's
// paragraph properties, mark and the formatting of each character (the
// anchors keep their own). Nothing when the texts without anchors differ,
// or any object but the markers: taking the revised objects would drop
// the original's with no change to reject.
std::optional<doc::Paragraph> laid_over(const doc::Paragraph& original, const doc::Paragraph& revised) {
  if (without_anchors(original.text) != without_anchors(revised.text)) return std::nullopt;
  const auto content = [](const doc::Paragraph& para) {
    std::vector<const doc::InlineObject*> out;
    for (const doc::InlineObject& object : para.objects) {
      if (!is_marker(object)) out.push_back(&object);
    }
    return out;
  };
  if (!std::ranges::equal(content(original), content(revised), [](auto* a, auto* b) { return *a == *b; })) {
    return std::nullopt;
  }
  // The formatting of each byte of the original's text without anchors.
  std::vector<const doc::CharPropsRef*> formats;
  formats.reserve(original.text.size());
  uint64_t at = 0;
  for (const doc::Run& run : original.runs) {
    for (uint64_t k = at; k < at + run.len && k < original.text.size(); ++k) {
      const bool anchor = original.text.compare(k, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0 ||
                          (k >= 1 && original.text.compare(k - 1, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0) ||
                          (k >= 2 && original.text.compare(k - 2, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0);
      if (!anchor) formats.push_back(&run.props);
    }
    at += run.len;
  }
  doc::Paragraph out = revised;
  out.props = original.props;
  out.mark = original.mark;
  out.runs.clear();
  size_t plain = 0;
  at = 0;
  for (const doc::Run& run : revised.runs) {
    for (uint64_t k = at; k < at + run.len;) {
      const bool anchor = revised.text.compare(k, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0;
      const uint64_t len = anchor ? doc::OBJECT_ANCHOR.size() : 1;
      const doc::CharPropsRef& props = anchor || plain >= formats.size() ? run.props : *formats[plain];
      if (!anchor) ++plain;
      if (!out.runs.empty() && out.runs.back().props == props) {
        out.runs.back().len += len;
      } else {
        out.runs.push_back(doc::Run{len, props});
      }
      k += len;
    }
    at += run.len;
  }
  out.normalize();
  return out;
}

// The comparison keys of blocks. A block's key is the key of its text, in
// which every object other than a marker (a note reference, a picture, a
// shape, a field or its markers) stands as a number of its own, the same
// for equal objects: two paragraphs whose text is alike but whose objects
// differ are not the same paragraph, or taking the revised one would drop
// the original's objects with no change to reject. Markers count for
// nothing, as in the plain text.
class BlockKeys {
 public:
  explicit BlockKeys(const CompareOptions& options) : m_options(options) {}

  std::string key(const doc::Block& block) {
    if (const doc::Paragraph* para = block.para()) {
      // A paragraph that ends a section never matches one that does not:
      // the break is part of what it is.
      std::string key = m_options.key(text(block, 0));
      if (para->section) key.append("\0section", 8);
      return key;
    }
    std::string key("\0table\0", 7);
    key += m_options.key(text(block, 0));
    return key;
  }

 private:
  // The block's text as block_text gives it, with each paragraph's as
  // para_text gives it.
  std::string text(const doc::Block& block, uint32_t depth) {
    return block_text(block, depth, [this](const doc::Paragraph& para) { return para_text(para); });
  }

  // A paragraph's plain text with each object but the markers written as
  // NUL, its number, NUL, and then its own text.
  std::string para_text(const doc::Paragraph& para) {
    std::string out;
    out.reserve(para.text.size());
    const std::string_view t(para.text);
    size_t index = 0;
    for (size_t p = 0; p < t.size();) {
      const size_t at = t.find(doc::OBJECT_ANCHOR, p);
      out.append(t.substr(p, at == std::string_view::npos ? std::string_view::npos : at - p));
      if (at == std::string_view::npos) break;
      if (index < para.objects.size()) {
        const doc::InlineObject& object = para.objects[index];
        if (!is_marker(object)) {
          out += '\0';
          out += std::to_string(number(object));
          out += '\0';
        }
        out.append(object.plain_text());
      }
      ++index;
      p = at + doc::OBJECT_ANCHOR.size();
    }
    return out;
  }

  // The number of an object: that of an equal one met before, else a new
  // one. Objects are looked for among those of the same kind and text.
  size_t number(const doc::InlineObject& object) {
    std::vector<size_t>& alike = m_alike[{object.value.index(), std::string(object.plain_text())}];
    for (size_t n : alike) {
      if (*m_objects[n] == object) return n;
    }
    m_objects.push_back(&object);
    alike.push_back(m_objects.size() - 1);
    return m_objects.size() - 1;
  }

  const CompareOptions& m_options;
  // Into the blocks compared, which outlive the keys.
  std::vector<const doc::InlineObject*> m_objects;
  std::map<std::pair<size_t, std::string>, std::vector<size_t>> m_alike;
};

// Which blocks of a run of differing blocks face each other: the
// original's d blocks against the revised document's a blocks. Two
// paragraphs are merged word by word only when they are the same
// paragraph edited: at least half their words in common, or one of them
// empty, or the run is one paragraph against one. The pairs keep the order
// of both sides and are chosen for the most words in common (in a run too
// long for that, the k-th block faces the k-th when they are alike). The
// blocks between two pairs are written whole, an original one (deleted)
// and a revised one (inserted) in turn. At the end of the body the last
// paragraphs of both sides are merged whatever they hold: each side's last
// paragraph ends its body, and only a merged paragraph can be the last on
// both sides.
class Pairing {
 public:
  // One block of output: the original's block, the revised one's, or both
  // merged (indices into the run).
  struct Step {
    std::optional<size_t> original;
    std::optional<size_t> revised;
  };

  Pairing(const CompareOptions& options, std::span<const doc::Block* const> originals,
          std::span<const doc::Block* const> revised, bool ends_body)
      : m_options(options), m_originals(originals), m_revised(revised), m_ends_body(ends_body) {}

  std::vector<Step> steps() {
    size_t d = m_originals.size();
    size_t a = m_revised.size();
    std::vector<Step> out;
    if (d == 0 || a == 0) {
      whole(out, 0, d, 0, a);
      return out;
    }
    const bool last_merged = m_ends_body && mergeable(*m_originals[d - 1], *m_revised[a - 1]);
    if (last_merged) {
      --d;
      --a;
    }
    if (d == 1 && a == 1 && mergeable(*m_originals[0], *m_revised[0])) {
      out.push_back(Step{0, 0});
    } else if (d > 0 && a > 0) {
      for (size_t k = 0; k < d; ++k) m_bag_o.push_back(bag(*m_originals[k]));
      for (size_t k = 0; k < a; ++k) m_bag_r.push_back(bag(*m_revised[k]));
      if (d * a > MAX_CELLS) {
        in_order(out, d, a);
      } else {
        best_pairs(out, d, a);
      }
    } else {
      whole(out, 0, d, 0, a);
    }
    if (last_merged) out.push_back(Step{d, a});
    return out;
  }

 private:
  // The blocks [k0, k1) of the original and [l0, l1) of the revised side
  // written whole, one of each in turn.
  static void whole(std::vector<Step>& out, size_t k0, size_t k1, size_t l0, size_t l1) {
    while (k0 < k1 || l0 < l1) {
      if (k0 < k1) out.push_back(Step{k0++, std::nullopt});
      if (l0 < l1) out.push_back(Step{std::nullopt, l0++});
    }
  }

  // The k-th block against the k-th, merged when alike.
  void in_order(std::vector<Step>& out, size_t d, size_t a) const {
    for (size_t k = 0; k < std::max(d, a); ++k) {
      if (k < d && k < a && score(k, k) > 0) {
        out.push_back(Step{k, k});
      } else {
        whole(out, k, std::min(k + 1, d), k, std::min(k + 1, a));
      }
    }
  }

  // The pairs of most words in common, in the order of both sides.
  void best_pairs(std::vector<Step>& out, size_t d, size_t a) const {
    // best[k][l]: the most words in common pairing the blocks from k and l
    // on; a pair counts one more than its words, so that a pair with an
    // empty paragraph counts too.
    const size_t w = a + 1;
    std::vector<uint64_t> best((d + 1) * w, 0);
    std::vector<uint64_t> pair_score(d * a, 0);
    for (size_t k = d; k-- > 0;) {
      for (size_t l = a; l-- > 0;) {
        const uint64_t here = score(k, l);
        pair_score[k * a + l] = here;
        uint64_t v = std::max(best[(k + 1) * w + l], best[k * w + l + 1]);
        if (here > 0) v = std::max(v, best[(k + 1) * w + l + 1] + here);
        best[k * w + l] = v;
      }
    }
    size_t k = 0;
    size_t l = 0;
    size_t k_from = 0;
    size_t l_from = 0;
    while (k < d && l < a) {
      const uint64_t here = pair_score[k * a + l];
      if (here > 0 && best[k * w + l] == best[(k + 1) * w + l + 1] + here) {
        whole(out, k_from, k, l_from, l);
        out.push_back(Step{k++, l++});
        k_from = k;
        l_from = l;
      } else if (best[k * w + l] == best[(k + 1) * w + l]) {
        ++k;
      } else {
        ++l;
      }
    }
    whole(out, k_from, d, l_from, a);
  }

  // Runs longer than this (original blocks times revised blocks) are
  // paired in order.
  static constexpr size_t MAX_CELLS = size_t{1} << 16;

  // Only paragraphs are merged, and only those that anchor no object.
  static bool mergeable(const doc::Block& block) {
    const doc::Paragraph* para = block.para();
    return para && !anchors_object(*para);
  }
  // Two blocks that may be merged: paragraphs that anchor no object and
  // both end a section or neither does (a merged paragraph has one break,
  // which cannot be there on one side only).
  static bool mergeable(const doc::Block& original, const doc::Block& revised) {
    return mergeable(original) && mergeable(revised) &&
           original.para()->section.has_value() == revised.para()->section.has_value();
  }

  // The words of a mergeable paragraph as sorted numbers (trailing spaces
  // dropped), or nothing for any other block.
  std::optional<std::vector<uint32_t>> bag(const doc::Block& block) {
    if (!mergeable(block)) return std::nullopt;
    std::vector<uint32_t> out;
    for (const std::string& token : tokens(block.para()->text, false)) {
      std::string key = m_options.key(token);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      if (key.empty()) continue;
      out.push_back(m_words.try_emplace(std::move(key), static_cast<uint32_t>(m_words.size())).first->second);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // 0 for blocks not to be merged; otherwise one more than the words they
  // have in common. Two paragraphs that end a section are merged whatever
  // their words, before any other pair: merged, the section break stays
  // on its own mark on both sides, its settings tracked. Left whole, one
  // of them would have to go with its mark, which cannot leave a table or
  // the paragraph before it without taking a section break along or
  // leaving one behind.
  uint64_t score(size_t k, size_t l) const {
    const std::optional<std::vector<uint32_t>>& x = m_bag_o[k];
    const std::optional<std::vector<uint32_t>>& y = m_bag_r[l];
    if (!x || !y || !mergeable(*m_originals[k], *m_revised[l])) return 0;
    const uint64_t sections = m_originals[k]->para()->section ? SECTION_PAIR : 0;
    if (x->empty() || y->empty()) return sections + 1;
    uint64_t common = 0;
    for (size_t i = 0, j = 0; i < x->size() && j < y->size();) {
      if ((*x)[i] == (*y)[j]) {
        ++common;
        ++i;
        ++j;
      } else if ((*x)[i] < (*y)[j]) {
        ++i;
      } else {
        ++j;
      }
    }
    // At least half the words of both together.
    if (!sections && 4 * common < x->size() + y->size()) return 0;
    return sections + common + 1;
  }

  // More than the words of any run in common.
  static constexpr uint64_t SECTION_PAIR = uint64_t{1} << 40;

  const CompareOptions& m_options;
  std::span<const doc::Block* const> m_originals;
  std::span<const doc::Block* const> m_revised;
  bool m_ends_body;
  std::vector<std::optional<std::vector<uint32_t>>> m_bag_o;
  std::vector<std::optional<std::vector<uint32_t>>> m_bag_r;
  std::unordered_map<std::string, uint32_t> m_words;
};

enum class Mark : uint8_t { Inserted, Deleted };

// The runs of one paragraph, read forward piece by piece into a merged
// paragraph: each piece keeps its run's formatting (shared), or that
// formatting with the revision mark (made once per run).
class Pieces {
 public:
  Pieces(const doc::Paragraph& para, uint32_t revision, Mark mark)
      : m_para(para), m_revision(revision), m_mark(mark), m_marked(para.runs.size()) {}

  // Appends the bytes a..b (a never before the last call's a).
  void append(doc::Paragraph& out, uint64_t a, uint64_t b, bool marked) {
    while (m_run < m_para.runs.size() && m_start + m_para.runs[m_run].len <= a) {
      m_start += m_para.runs[m_run].len;
      ++m_run;
    }
    uint64_t start = m_start;
    for (size_t k = m_run; k < m_para.runs.size() && start < b; ++k) {
      const uint64_t end = start + m_para.runs[k].len;
      const uint64_t from = std::max(a, start);
      const uint64_t to = std::min(b, end);
      if (from < to) {
        out.text.append(m_para.text, from, to - from);
        out.runs.push_back(doc::Run{to - from, marked ? marked_props(k) : m_para.runs[k].props});
      }
      start = end;
    }
  }

 private:
  const doc::CharPropsRef& marked_props(size_t k) {
    if (!m_marked[k]) {
      doc::CharProps props = *m_para.runs[k].props;
      (m_mark == Mark::Inserted ? props.ins : props.del) = m_revision;
      m_marked[k] = doc::CharPropsRef(std::move(props));
    }
    return *m_marked[k];
  }

  const doc::Paragraph& m_para;
  uint32_t m_revision;
  Mark m_mark;
  std::vector<std::optional<doc::CharPropsRef>> m_marked;
  size_t m_run = 0;
  uint64_t m_start = 0;
};

struct Ids {
  uint32_t insertion = 0;
  uint32_t deletion = 0;
};

// One paragraph of the original and the revised paragraph facing it,
// merged token by token. Neither anchors an object, so their texts are
// their plain texts. The merged paragraph has the revised paragraph's
// properties and the formatting of its words; where the original's
// differ (its style, its list level, the formatting of a word both keep),
// they are recorded as tracked formatting changes, so that rejecting gives
// the original paragraph back and accepting keeps the revised one.
[[nodiscard]] CmdResult<doc::Paragraph> merged(const CompareOptions& options, const doc::Paragraph& original,
                                               const doc::Paragraph& revised, Ids ids,
                                               fmt_revisions::Recorder& recorder) {
  const std::string& o_text = original.text;
  const std::string& r_text = revised.text;
  const bool characters = options.characters && char_count(o_text) <= MAX_CHAR_LEVEL &&
                          char_count(r_text) <= MAX_CHAR_LEVEL;
  const std::vector<std::string> o_tokens = tokens(o_text, characters);
  const std::vector<std::string> r_tokens = tokens(r_text, characters);
  std::vector<std::string> o_keys;
  o_keys.reserve(o_tokens.size());
  for (const std::string& t : o_tokens) o_keys.push_back(options.key(t));
  std::vector<std::string> r_keys;
  r_keys.reserve(r_tokens.size());
  for (const std::string& t : r_tokens) r_keys.push_back(options.key(t));
  const std::optional<std::vector<Op>> ops = lcs_ops(o_keys, r_keys);
  if (!ops) return std::unexpected(out_of_memory());

  doc::Paragraph out;
  out.props = revised.props;
  out.mark = revised.mark;
  out.section = revised.section;
  out.text.reserve(o_text.size() + r_text.size());
  // The same text as the original had it: the words both keep in the
  // original's formatting, the rest as in `out`.
  doc::Paragraph before;
  before.props = original.props;
  before.mark = original.mark;
  before.text.reserve(out.text.capacity());
  Pieces from_original(original, ids.deletion, Mark::Deleted);
  Pieces from_revised(revised, ids.insertion, Mark::Inserted);
  Pieces kept_original(original, ids.deletion, Mark::Deleted);
  Pieces before_deleted(original, ids.deletion, Mark::Deleted);
  Pieces before_inserted(revised, ids.insertion, Mark::Inserted);
  Pieces before_kept(revised, ids.insertion, Mark::Inserted);
  uint64_t o_at = 0;
  uint64_t r_at = 0;
  size_t i = 0;
  size_t j = 0;
  for (const Op op : *ops) {
    switch (op) {
      case Op::Keep:
        from_revised.append(out, r_at, r_at + r_tokens[j].size(), false);
        // Equal keys of unequal texts (case or white space not counted)
        // keep the revised text: there is no earlier formatting to match.
        if (o_tokens[i] == r_tokens[j]) {
          kept_original.append(before, o_at, o_at + o_tokens[i].size(), false);
        } else {
          before_kept.append(before, r_at, r_at + r_tokens[j].size(), false);
        }
        r_at += r_tokens[j].size();
        o_at += o_tokens[i].size();
        ++i;
        ++j;
        break;
      case Op::Delete:
        from_original.append(out, o_at, o_at + o_tokens[i].size(), true);
        before_deleted.append(before, o_at, o_at + o_tokens[i].size(), true);
        o_at += o_tokens[i].size();
        ++i;
        break;
      case Op::Insert:
        from_revised.append(out, r_at, r_at + r_tokens[j].size(), true);
        before_inserted.append(before, r_at, r_at + r_tokens[j].size(), true);
        r_at += r_tokens[j].size();
        ++j;
        break;
    }
  }
  out.normalize();
  before.normalize();
  recorder.para(before, out);
  return out;
}

// The look of a paragraph's mark on one side: a change recorded in it
// gives the original's.
doc::CharProps mark_look(const doc::CharProps& mark, bool accepted) {
  if (!accepted && mark.fmt_change) return mark.fmt_change->old->formatting();
  return mark.formatting();
}

// Whether any text of the paragraph stays on one side.
bool shows_text(const doc::Paragraph& para, bool accepted) {
  return std::any_of(para.runs.begin(), para.runs.end(),
                     [&](const doc::Run& run) { return run.len > 0 && !removed_by(*run.props, accepted); });
}

// Paragraphs removed or added whole are marked with their own breaks. A
// break is resolved by joining its paragraph with the next one, which a
// break before a table or at the end of the body cannot do: the paragraph
// would stay behind, empty, in the document that resolving all should
// give back. So such a break gives its mark back to the break before the
// paragraphs marked alike, where there is one: joining there leaves no
// empty paragraph, here or in other programs. The last break of the body
// ends it on both sides and keeps no mark, which could never be resolved.
class Breaks {
 public:
  Breaks(doc::BlockList& blocks, Ids ids, bool deleted, const std::function<uint32_t()>& format_revision)
      : m_blocks(blocks), m_ids(ids), m_deleted(deleted), m_format_revision(format_revision) {}

  void mend() {
    const doc::BlockList& view = m_blocks;
    for (size_t k = 0; k + 1 < view.size(); ++k) {
      const doc::Paragraph* para = view[k]->para();
      if (!para || !marked(*para->mark) || !whole_table(*view[k + 1])) continue;
      size_t first = k;
      while (first > 0 && view[first - 1]->para() && marked(*view[first - 1]->para()->mark)) --first;
      if (give_back(first)) set(k, false);
    }
    if (view.empty() || !view.back()->para() || !marked(*view.back()->para()->mark)) return;
    // Back from the last break to the first that can take its mark, every
    // break on the way marked: the paragraphs join up into that one once
    // the tables between them are gone.
    set(view.size() - 1, false);
    for (size_t k = view.size() - 1; k > 0; --k) {
      const doc::Block& before = *view[k - 1];
      if (whole_table(before)) continue;
      const doc::Paragraph* para = before.para();
      if (!para) break;
      if (para->mark->ins || para->mark->del) {
        if (!marked(*para->mark)) break;
        continue;
      }
      const bool gone = whole(before);
      set(k - 1, true);
      if (!gone) {
        joined_into(k - 1);
        break;
      }
    }
  }

 private:
  // The last break of the body, its mark moved up onto the paragraph at
  // `into`, ends on the side where the paragraphs between go that
  // paragraph joined with them; on the other side it still ends its own.
  // Where that paragraph shows no text, the joined one takes the look of
  // the last break, which must then be that paragraph's own look there: a
  // look needed on one side only is kept as a recorded change, the
  // rejected look the old one, as is one that the text deleted from the
  // last paragraph would otherwise give its break once accepted.
  void joined_into(size_t into) {
    const doc::BlockList& view = m_blocks;
    const doc::Paragraph& lead = *view[into]->para();
    const bool accepted = m_deleted;
    if (shows_text(lead, accepted)) return;
    const size_t last = view.size() - 1;
    const doc::Paragraph& end = *view[last]->para();
    std::array<doc::CharProps, 2> looks = {mark_look(*end.mark, true), mark_look(*end.mark, false)};
    looks[accepted ? 0 : 1] = mark_look(*lead.mark, accepted);
    doc::CharProps mark = looks[0];
    const bool emptied = accepted && !(emptied_look(end).formatting() == looks[0]);
    if (!(looks[0] == looks[1]) || emptied) {
      mark.fmt_change = doc::PropChange<doc::CharProps>{m_format_revision(), looks[1]};
    }
    mark.ins = end.mark->ins;
    mark.del = end.mark->del;
    mark.link = end.mark->link;
    if (mark == *end.mark) return;
    doc::Paragraph& para = *m_blocks[last].make_mut().para();
    para.mark = doc::CharPropsRef(std::move(mark));
    para.rev = doc::para::next_rev();
  }

  bool marked(const doc::CharProps& props) const {
    return m_deleted ? props.del == m_ids.deletion : props.ins == m_ids.insertion;
  }
  bool whole_table(const doc::Block& block) const {
    const doc::Table* table = block.table();
    if (!table || table->rows.empty()) return false;
    return std::all_of(table->rows.begin(), table->rows.end(), [&](const doc::Row& row) {
      return m_deleted ? row.props.del == m_ids.deletion : row.props.ins == m_ids.insertion;
    });
  }
  // A block wholly removed or added: a table every row of which is, or a
  // paragraph whose break is. A merged paragraph all of whose text is
  // marked stays, empty, on the other side.
  bool whole(const doc::Block& block) const {
    if (whole_table(block)) return true;
    const doc::Paragraph* para = block.para();
    return para && marked(*para->mark);
  }
  // Marks the break of the paragraph before block `first`, when it is a
  // paragraph whose break nothing marks yet and that ends no section: a
  // section break goes with its own mark, and that paragraph stays. The
  // break before the table then stays marked: resolving passes over the
  // table that goes with it and joins the paragraph after.
  bool give_back(size_t first) {
    if (first == 0) return false;
    const doc::Paragraph* before = std::as_const(m_blocks)[first - 1]->para();
    if (!before || before->mark->ins || before->mark->del || before->section) return false;
    set(first - 1, true);
    return true;
  }
  void set(size_t at, bool on) {
    doc::Paragraph* para = m_blocks[at].make_mut().para();
    doc::CharProps& mark = para->mark.make_mut();
    if (m_deleted) {
      mark.del = on ? std::optional<uint32_t>(m_ids.deletion) : std::nullopt;
    } else {
      mark.ins = on ? std::optional<uint32_t>(m_ids.insertion) : std::nullopt;
    }
    para->rev = doc::para::next_rev();
  }

  doc::BlockList& m_blocks;
  Ids m_ids;
  bool m_deleted;
  const std::function<uint32_t()>& m_format_revision;
};

// Paragraphs removed or added whole, between two paragraphs, have their
// breaks moved up by one. Resolving removes a break by joining its
// paragraph with the next, and the joined paragraph keeps the first one's
// properties; so a paragraph that goes must be joined into the paragraph
// before it, never the paragraph after it into it, or that paragraph would
// take the style of the one that went. The break before a deleted
// paragraph is therefore marked deleted, the break before an inserted one
// inserted, and the break before the paragraph after them all stays: each
// side keeps its own paragraphs with their own properties.
//
// Without a paragraph before them (at the start of the body or after a
// table), the first paragraphs that go on one side are joined forward
// into the first one that stays there: their breaks go on that side, the
// break of the last of them on both, and the first of them takes, on that
// side, the properties of the one it joins, as a tracked paragraph change.
//
// A section break goes with its paragraph's mark, which a table after it
// keeps on both sides; so next to one, before a table, the marks move up
// only when each side then ends on the section break it had, and carry
// the section breaks along with them (sections_moved_up), and otherwise
// each paragraph keeps its own mark (forward_to_table).
class Shifts {
 public:
  Shifts(doc::BlockList& blocks, Ids ids, const std::function<uint32_t()>& format_revision)
      : m_blocks(blocks), m_ids(ids), m_format_revision(format_revision) {}

  void shift() {
    past_tables();
    const doc::BlockList& view = m_blocks;
    for (size_t k = 0; k < view.size();) {
      if (kind(k) == Kind::None) {
        ++k;
        continue;
      }
      size_t end = k;
      while (end < view.size() && kind(end) != Kind::None) ++end;
      run(k, end);
      k = end;
    }
  }

 private:
  enum class Kind : uint8_t { None, Deleted, Inserted };

  // A paragraph removed or added whole by the comparison.
  Kind kind(size_t at) const {
    const doc::Paragraph* para = std::as_const(m_blocks)[at]->para();
    if (!para) return Kind::None;
    const doc::CharProps& mark = *para->mark;
    const bool deleted = mark.del == m_ids.deletion && !mark.ins;
    const bool inserted = mark.ins == m_ids.insertion && !mark.del;
    if (!deleted && !inserted) return Kind::None;
    for (const doc::Run& run : para->runs) {
      if (deleted ? run.props->del != m_ids.deletion : run.props->ins != m_ids.insertion) return Kind::None;
    }
    return deleted ? Kind::Deleted : Kind::Inserted;
  }

  // A paragraph that ends a section, removed or added whole, followed by
  // blocks that go on the other side, tables among them, is written after
  // the last of those tables, and so are the paragraphs of its own side
  // among them: they never stand with those blocks on either side, and
  // there its break can join a paragraph after it instead of standing
  // before a table, where it could neither go nor leave its section break
  // behind.
  void past_tables() {
    const doc::BlockList& view = m_blocks;
    for (size_t k = 0; k + 1 < view.size(); ++k) {
      const Kind going = kind(k);
      if (going == Kind::None || !view[k]->para()->section) continue;
      const Kind other = going == Kind::Deleted ? Kind::Inserted : Kind::Deleted;
      size_t to = k;
      for (size_t at = k + 1; at < view.size() && (kind(at) != Kind::None || whole_table(*view[at], other)); ++at) {
        if (view[at]->table()) to = at;
      }
      if (to == k) continue;
      std::vector<Arc<doc::Block>> order;
      for (const bool own_side : {false, true}) {
        for (size_t at = k; at <= to; ++at) {
          if ((kind(at) == going) == own_side) order.push_back(view[at]);
        }
      }
      for (size_t at = k; at <= to; ++at) m_blocks[at] = order[at - k];
      k = to;
    }
  }

  bool whole_table(const doc::Block& block, Kind kind) const {
    const doc::Table* table = block.table();
    if (!table || table->rows.empty()) return false;
    return std::all_of(table->rows.begin(), table->rows.end(), [&](const doc::Row& row) {
      return kind == Kind::Deleted ? row.props.del == m_ids.deletion : row.props.ins == m_ids.insertion;
    });
  }

  // The run [first, end) of whole paragraphs. After a paragraph whose
  // break stays, whatever follows; otherwise only before a paragraph (the
  // breaks before a table and at the end of the body are mended apart).
  void run(size_t first, size_t end) {
    const doc::BlockList& view = m_blocks;
    const doc::Paragraph* before = first > 0 ? view[first - 1]->para() : nullptr;
    const bool after_para = before && !before->mark->ins && !before->mark->del;
    std::vector<Kind> kinds;
    for (size_t k = first; k < end; ++k) kinds.push_back(kind(k));
    // A break moved up onto a paragraph that ends a section would take
    // the section along when resolved; so would one moved off a paragraph
    // of the run that ends one.
    const bool sections = ends_section(first, end) || (before && before->section);
    // Past tables that go on the side of the last of them, the paragraph
    // they join stays.
    const doc::Block* past = block_at(joined_past(end, kinds.back()));
    if (sections && past && past->para()) {
      forward(first, end, kinds);
      return;
    }
    // Before a table or at the end of the body, the breaks move up below
    // when the section breaks can move with them; before a table they
    // may otherwise stay.
    bool carried = false;
    if (sections && !(after_para && sections_moved_up(first, end, kinds))) {
      if (end < view.size() && forward_to_table(first, end, kinds)) return;
      carried = !after_para;
    }
    // The paragraph the first ones join, on the side where they go, past
    // the tables that go on that side too.
    size_t next = end;
    while (next < view.size() && (whole_table(*view[next], kinds[0]) || kind(next) == kinds[0])) ++next;
    size_t leading = 1;
    while (leading < kinds.size() && kinds[leading] == kinds[0]) ++leading;
    // Without a paragraph before them, the first ones need one that stays
    // on their side after them: in the run, or right after it.
    if (!after_para && leading == kinds.size() && !(next < view.size() && view[next]->para())) return;
    // Every break of the run cleared, then set again as they are to go.
    for (size_t k = first; k < end; ++k) clear(k);
    if (after_para) {
      for (size_t k = first; k < end; ++k) add(k - 1, kinds[k - first]);
      marks_moved_up(first, end, kinds);
      return;
    }
    for (size_t k = first + 1; k < end; ++k) add(k - 1, kinds[k - first]);
    for (size_t k = first; k < first + leading; ++k) add(k, kinds[0]);
    if (carried) sections_follow_marks(first, end, kinds);
    const doc::Paragraph* joined = std::as_const(m_blocks)[first + leading < end ? first + leading : next]->para();
    if (!joined) return;
    const doc::Paragraph& lead = *std::as_const(m_blocks)[first]->para();
    const doc::ParaProps own = lead.props->formatting();
    // The joined paragraph's properties on that side: a change recorded
    // in them gives the original's.
    const doc::ParaProps theirs = kinds[0] == Kind::Inserted && joined->props->fmt_change
                                      ? joined->props->fmt_change->old->formatting()
                                      : joined->props->formatting();
    if (own == theirs || lead.props->fmt_change) return;
    doc::Paragraph& changed = *m_blocks[first].make_mut().para();
    doc::ParaProps props = kinds[0] == Kind::Deleted ? theirs : own;
    props.fmt_change = doc::PropChange<doc::ParaProps>{m_format_revision(), kinds[0] == Kind::Deleted ? own : theirs};
    changed.props = doc::ParaPropsRef(std::move(props));
    changed.rev = doc::para::next_rev();
  }

  // Before the breaks of a run after a paragraph move up by one, its
  // section breaks move along with them: a break then ends, on the side
  // where the paragraph after it stays, the paragraph that stays there
  // last, and so carries that one's section break. The last break of the
  // run stays on both sides and ends the last paragraph of each: false,
  // with nothing changed, when those two do not end alike.
  bool sections_moved_up(size_t first, size_t end, const std::vector<Kind>& kinds) {
    using Section = decltype(doc::Paragraph::section);
    const doc::BlockList& view = m_blocks;
    Section accepted = view[first - 1]->para()->section;
    Section rejected = accepted;
    std::vector<Section> moved(end - first);
    for (size_t k = first; k < end; ++k) {
      (kinds[k - first] == Kind::Inserted ? accepted : rejected) = view[k]->para()->section;
      if (k + 1 < end) {
        moved[k - first] = kinds[k + 1 - first] == Kind::Inserted ? accepted : rejected;
      } else if (accepted == rejected) {
        moved[k - first] = accepted;
      } else {
        return false;
      }
    }
    for (size_t k = first; k < end; ++k) {
      if (view[k]->para()->section == moved[k - first]) continue;
      doc::Paragraph& para = *m_blocks[k].make_mut().para();
      para.section = moved[k - first];
      para.rev = doc::para::next_rev();
    }
    return true;
  }

  // Once the breaks of a run with no paragraph before it are set, each
  // break that stays on a side ends there the paragraph of that side whose
  // text stands last before it, and so carries that paragraph's section
  // break, where the paragraphs of the run that end one have theirs moved.
  // Nothing changes unless the last break of the run stays on both sides
  // and every break that stays on both ends paragraphs that end alike.
  void sections_follow_marks(size_t first, size_t end, const std::vector<Kind>& kinds) {
    using Section = decltype(doc::Paragraph::section);
    const doc::BlockList& view = m_blocks;
    const doc::CharProps& last = *view[end - 1]->para()->mark;
    if (last.ins || last.del) return;
    // The paragraph whose text stands last on each side (accepted,
    // rejected) since the last break that stays there.
    std::array<std::optional<size_t>, 2> owners;
    std::vector<Section> moved(end - first);
    for (size_t k = first; k < end; ++k) {
      const doc::Paragraph& para = *view[k]->para();
      owners[kinds[k - first] == Kind::Inserted ? 0 : 1] = k;
      const std::array<bool, 2> stays = {!para.mark->del, !para.mark->ins};
      std::optional<Section> need;
      for (size_t side = 0; side < 2; ++side) {
        if (!stays[side]) continue;
        if (!owners[side]) return;
        const Section& own = view[*owners[side]]->para()->section;
        if (need && !(*need == own)) return;
        need = own;
        owners[side].reset();
      }
      moved[k - first] = need ? std::move(*need) : para.section;
    }
    for (size_t k = first; k < end; ++k) {
      if (view[k]->para()->section == moved[k - first]) continue;
      doc::Paragraph& para = *m_blocks[k].make_mut().para();
      para.section = moved[k - first];
      para.rev = doc::para::next_rev();
    }
  }

  // Once the breaks of a run after a paragraph moved up by one, a mark
  // ends, on a side where it stays and its own paragraph's text goes, the
  // paragraph that stays there last, joined with those that go between.
  // The joined paragraph keeps the look of the first one's mark while that
  // one holds text; an empty one takes the look of the mark it is joined
  // to, which must then be its own look there. Everywhere else a mark
  // keeps its own look: on the side where its paragraph stays, that
  // paragraph's text keeps it whichever mark ends it. A mark needing two
  // looks keeps the rejected one as a recorded change, as does one that
  // stays where its own paragraph's text goes on accepting, where it
  // must: resolving otherwise gives a break emptied of its text the look
  // of that text.
  void marks_moved_up(size_t first, size_t end, const std::vector<Kind>& kinds) {
    const doc::BlockList& view = m_blocks;
    // The paragraph that stays last on each side (accepted, rejected), by
    // its mark as the comparison made it, and whether it holds text there.
    struct Owner {
      const doc::CharProps* mark;
      bool empty;
    };
    const doc::Paragraph& lead = *view[first - 1]->para();
    std::array<Owner, 2> owners = {Owner{&*lead.mark, !shows_text(lead, true)},
                                   Owner{&*lead.mark, !shows_text(lead, false)}};
    std::vector<doc::CharProps> moved;
    moved.reserve(end - first);
    for (size_t k = first; k < end; ++k) {
      const doc::Paragraph& para = *view[k]->para();
      const bool inserted = kinds[k - first] == Kind::Inserted;
      const size_t own_side = inserted ? 0 : 1;
      owners[own_side] = Owner{&*para.mark, para.text.empty()};
      const bool last = k + 1 == end;
      // Where the text goes, the mark stays too for the last of the run,
      // and where the next paragraph of the run goes.
      const bool stays_other = last || (kinds[k + 1 - first] == Kind::Inserted) == !inserted;
      std::array<doc::CharProps, 2> looks = {mark_look(*para.mark, true), mark_look(*para.mark, false)};
      const Owner& other = owners[1 - own_side];
      const bool ends_empty = stays_other && other.empty;
      if (ends_empty) looks[1 - own_side] = mark_look(*other.mark, !inserted);
      doc::CharProps mark = looks[0];
      const bool emptied = ends_empty && !inserted && shows_text(para, false) &&
                           !(emptied_look(para).formatting() == looks[0]);
      if (!(looks[0] == looks[1]) || emptied) mark.fmt_change = doc::PropChange<doc::CharProps>{m_format_revision(), looks[1]};
      moved.push_back(std::move(mark));
    }
    for (size_t k = first; k < end; ++k) {
      const doc::CharProps& now = *view[k]->para()->mark;
      doc::CharProps mark = std::move(moved[k - first]);
      mark.ins = now.ins;
      mark.del = now.del;
      mark.link = now.link;
      if (mark == now) continue;
      doc::Paragraph& para = *m_blocks[k].make_mut().para();
      para.mark = doc::CharPropsRef(std::move(mark));
      para.rev = doc::para::next_rev();
    }
  }

  // A run before a table, next to a section break, whose breaks cannot
  // move up: each paragraph keeps its own break, as forward() has it, the
  // paragraphs of one side written first and joined into those of the
  // other. Those last have nothing to join on the side where they go: they
  // are left empty before the table there, and an empty paragraph whose
  // break goes before a table goes with it, when it ends no section. So
  // none of them may end one, and the table must stay on their side (were
  // it to go too, their breaks would join what follows it).
  bool forward_to_table(size_t first, size_t end, std::vector<Kind>& kinds) {
    const doc::BlockList& view = m_blocks;
    for (const Kind last : {Kind::Deleted, Kind::Inserted}) {
      bool fits = !whole_table(*view[end], last) && std::find(kinds.begin(), kinds.end(), last) != kinds.end();
      for (size_t k = first; k < end && fits; ++k) fits = kinds[k - first] != last || !view[k]->para()->section;
      if (!fits) continue;
      std::vector<Arc<doc::Block>> order;
      for (const bool lasts : {false, true}) {
        for (size_t k = first; k < end; ++k) {
          if ((kinds[k - first] == last) == lasts) order.push_back(view[k]);
        }
      }
      for (size_t k = first; k < end; ++k) {
        if (!Arc<doc::Block>::ptr_eq(view[k], order[k - first])) m_blocks[k] = order[k - first];
        kinds[k - first] = kind(k);
      }
      forward(first, end, kinds);
      return true;
    }
    return false;
  }

  // The block from `at` on that stays on the side where `going` goes:
  // the paragraphs and tables that go there too are passed over, as
  // resolving passes over them (the tables go first). The body's size
  // when nothing stays.
  size_t joined_past(size_t at, Kind going) const {
    const doc::BlockList& view = m_blocks;
    while (at < view.size() && (kind(at) == going || whole_table(*view[at], going))) ++at;
    return at;
  }
  const doc::Block* block_at(size_t at) const {
    const doc::BlockList& view = m_blocks;
    return at < view.size() ? &*view[at] : nullptr;
  }

  bool ends_section(size_t first, size_t end) const {
    for (size_t k = first; k < end; ++k) {
      if (std::as_const(m_blocks)[k]->para()->section) return true;
    }
    return false;
  }

  // The properties a paragraph shows on one side: a change recorded in
  // them gives the original's.
  static doc::ParaProps shown(const doc::Paragraph& para, bool accepted) {
    if (!accepted && para.props->fmt_change) return para.props->fmt_change->old->formatting();
    return para.props->formatting();
  }

  // A run next to a section break, before a paragraph: a section break
  // goes with its own paragraph mark, so no break moves here. Each paragraph keeps its own break marked, and is joined, on the
  // side where it goes, into the next paragraph that stays there; it shows
  // that paragraph's properties on that side, as a tracked paragraph
  // change, and the joined paragraph keeps them and the section break of
  // its own mark.
  void forward(size_t first, size_t end, const std::vector<Kind>& kinds) {
    std::vector<std::optional<doc::ParaProps>> theirs(end - first);
    for (size_t k = first; k < end; ++k) {
      const Kind going = kinds[k - first];
      size_t into = k + 1;
      while (into < end && kinds[into - first] == going) ++into;
      if (into == end) into = joined_past(end, going);
      // Before a table that stays they join nothing: they are left empty
      // and go.
      const doc::Block* next = block_at(into);
      const doc::Paragraph* joined = next ? next->para() : nullptr;
      if (joined) theirs[k - first] = shown(*joined, going == Kind::Deleted);
    }
    for (size_t k = first; k < end; ++k) {
      const doc::Paragraph& para = *std::as_const(m_blocks)[k]->para();
      const doc::ParaProps own = para.props->formatting();
      if (!theirs[k - first] || own == *theirs[k - first] || para.props->fmt_change) continue;
      const bool deleted = kinds[k - first] == Kind::Deleted;
      doc::Paragraph& changed = *m_blocks[k].make_mut().para();
      doc::ParaProps props = deleted ? *theirs[k - first] : own;
      props.fmt_change = doc::PropChange<doc::ParaProps>{m_format_revision(), deleted ? own : *theirs[k - first]};
      changed.props = doc::ParaPropsRef(std::move(props));
      changed.rev = doc::para::next_rev();
    }
  }

  void clear(size_t at) {
    doc::Paragraph* para = m_blocks[at].make_mut().para();
    doc::CharProps& mark = para->mark.make_mut();
    mark.del.reset();
    mark.ins.reset();
    para->rev = doc::para::next_rev();
  }
  void add(size_t at, Kind kind) {
    doc::Paragraph* para = m_blocks[at].make_mut().para();
    doc::CharProps& mark = para->mark.make_mut();
    (kind == Kind::Deleted ? mark.del : mark.ins) = kind == Kind::Deleted ? m_ids.deletion : m_ids.insertion;
    para->rev = doc::para::next_rev();
  }

  doc::BlockList& m_blocks;
  Ids m_ids;
  const std::function<uint32_t()>& m_format_revision;
};

void mend_breaks(doc::BlockList& blocks, Ids ids, const std::function<uint32_t()>& format_revision) {
  Breaks(blocks, ids, true, format_revision).mend();
  Breaks(blocks, ids, false, format_revision).mend();
}

// Every paragraph of a block list, tables descended (each block unshared
// on the way), down to MAX_DEPTH.
void each_para(doc::BlockList& blocks, uint32_t depth, const std::function<void(doc::Paragraph&)>& visit) {
  for (size_t k = 0; k < blocks.size(); ++k) {
    doc::Block& block = blocks[k].make_mut();
    if (doc::Paragraph* para = block.para()) {
      visit(*para);
    } else if (doc::Table* table = block.table(); table && depth < MAX_DEPTH) {
      for (doc::Row& row : table->rows) {
        for (doc::Cell& cell : row.cells) each_para(cell.blocks, depth + 1, visit);
      }
    }
  }
}

// Whether the list `id` means the same in both numberings: the same
// overrides over an abstract list of the same levels.
bool same_list(const doc::Numbering& a, const doc::Numbering& b, uint32_t id) {
  const doc::Num* x = a.num(id);
  const doc::Num* y = b.num(id);
  if (!x || !y) return !x && !y;
  if (x->start_overrides != y->start_overrides || x->level_overrides != y->level_overrides) return false;
  const doc::AbstractNum* xa = a.abstract_of(id);
  const doc::AbstractNum* ya = b.abstract_of(id);
  if (!xa || !ya) return !xa && !ya;
  return xa->levels == ya->levels;
}

uint32_t after_highest(uint32_t highest) { return highest == UINT32_MAX ? UINT32_MAX : highest + 1; }

// What the revised paragraphs need of their own document to keep their
// look once taken over: the styles the original lacks (with the styles
// they are based on or linked to), and the lists that mean something else
// in the original, or nothing, added to it under new ids, to which the
// revised paragraphs are turned.
void adopt_definitions(doc::Document& original, doc::Document& revised) {
  std::vector<std::string> wanted;
  std::map<uint32_t, uint32_t> lists;
  const auto want_style = [&](const std::optional<std::string>& id) {
    if (id && !original.styles->get(*id) && revised.styles->get(*id) &&
        std::find(wanted.begin(), wanted.end(), *id) == wanted.end()) {
      wanted.push_back(*id);
    }
  };
  each_para(revised.body, 0, [&](doc::Paragraph& para) {
    if (para.props->style) want_style(std::string(*para.props->style));
    for (const doc::Run& run : para.runs) {
      if (run.props->style) want_style(std::string(*run.props->style));
    }
    if (para.props->numbering && para.props->numbering->num != 0) lists.emplace(para.props->numbering->num, 0);
  });
  // The chains of the styles taken, read as the list grows.
  for (size_t k = 0; k < wanted.size(); ++k) {
    const doc::Style* style = revised.styles->get(wanted[k]);
    want_style(style->based_on);
    want_style(style->linked);
  }
  for (const std::string& id : wanted) {
    const doc::Style* style = revised.styles->get(id);
    if (style->para.numbering && style->para.numbering->num != 0) lists.emplace(style->para.numbering->num, 0);
  }

  uint32_t next_abstract = 0;
  for (const doc::AbstractNum& a : original.numbering.abstracts) next_abstract = std::max(next_abstract, after_highest(a.id));
  uint32_t next_list = 1;
  for (const doc::Num& n : original.numbering.nums) next_list = std::max(next_list, after_highest(n.id));
  // Ids the revised paragraphs keep (a list both documents lack keeps its
  // id) are never given to another list.
  for (const auto& [id, to] : lists) next_list = std::max(next_list, after_highest(id));
  bool renamed = false;
  for (auto& [id, to] : lists) {
    to = id;
    if (same_list(original.numbering, revised.numbering, id)) continue;
    const doc::Num* num = revised.numbering.num(id);
    if (!num) continue;
    doc::Num copy = *num;
    if (const doc::AbstractNum* abstract = revised.numbering.abstract_of(id)) {
      doc::AbstractNum a = *abstract;
      a.id = next_abstract;
      copy.abstract_id = next_abstract;
      next_abstract = after_highest(next_abstract);
      original.numbering.abstracts.push_back(std::move(a));
    }
    copy.id = next_list;
    to = next_list;
    next_list = after_highest(next_list);
    original.numbering.nums.push_back(std::move(copy));
    renamed = true;
  }
  for (const std::string& id : wanted) {
    doc::Style style = *revised.styles->get(id);
    if (style.para.numbering && style.para.numbering->num != 0) {
      style.para.numbering->num = lists.at(style.para.numbering->num);
    }
    original.styles.make_mut().upsert(std::move(style));
  }
  if (!renamed) return;
  each_para(revised.body, 0, [&](doc::Paragraph& para) {
    if (!para.props->numbering || para.props->numbering->num == 0) return;
    const uint32_t to = lists.at(para.props->numbering->num);
    if (to != para.props->numbering->num) para.props.make_mut().numbering->num = to;
  });
}

// The pictures of the revised document are in its own store. Each one its
// paragraphs and notes show goes over to the original's store, under the
// name of an equal picture stored there or a new one, so that a paragraph
// taken over shows its picture and is saved with it, and a picture alike
// on both sides has one name there.
void adopt_media(doc::Document& original, doc::Document& revised) {
  std::map<std::string, std::string> to;
  const std::function<void(doc::InlineObject&)> adopt = [&](doc::InlineObject& object) {
    if (auto* image = std::get_if<doc::InlineObject::Image>(&object.value)) {
      if (const auto known = to.find(image->media); known != to.end()) {
        image->media = known->second;
        return;
      }
      const auto bytes = revised.media.find(image->media);
      if (bytes == revised.media.end() || !bytes->second) return;
      const size_t dot = image->media.rfind('.');
      const std::string ext = dot == std::string::npos ? "png" : image->media.substr(dot + 1);
      std::string name = original.add_media(*bytes->second, ext);
      to.emplace(image->media, name);
      image->media = std::move(name);
    } else if (auto* group = std::get_if<doc::InlineObject::Group>(&object.value)) {
      for (doc::GroupChild& child : group->children) adopt(*child.obj);
    }
  };
  const auto each_object = [&](doc::Paragraph& para) {
    for (doc::InlineObject& object : para.objects) adopt(object);
  };
  each_para(revised.body, 0, each_object);
  for (auto& [id, part] : revised.parts.mut()) each_para(part.blocks, 0, each_object);
}

// The text of a note's story, as two notes are matched by.
std::string note_text(const doc::Part& part) {
  std::string out;
  for (const Arc<doc::Block>& block : part.blocks) {
    out += block_text(*block, 0);
    out += '\n';
  }
  return out;
}

// Whether a paragraph of the block shows a text box.
bool shows_text_box(const doc::Block& block) {
  bool found = false;
  doc::edit::each_para(block, 0, [&](const doc::Paragraph& para) {
    for (const doc::InlineObject& object : para.objects) found = found || !object.text_boxes().empty();
  });
  return found;
}

// The text boxes the revised paragraphs show are stories of the revised
// document, numbered as it numbers them. Each goes over to the original
// with its shape: under the id of an original box alike in all but its
// link to a next box (its blocks compared once the boxes inside it came
// over), not yet taken, so that a shape both documents keep is the same
// shape; else as a new story there, linked to the box it ran on into
// where that one came over too. So a shape taken over shows its own text
// and is saved with it, and one the comparison marks deleted keeps
// showing the original's. A reference to no box is cleared; so is one to
// a box too deep inside boxes or past the most boxes taken, which is said.
class TextBoxes {
 public:
  TextBoxes(doc::Document& original, const doc::Document& revised) : m_original(original), m_revised(revised) {
    for (const auto& [number, part] : m_original.parts) {
      if (part.kind == doc::PartKind::TextBox) m_known.emplace(note_text(part), number);
    }
  }

  // Repoints the references of the blocks to the original's boxes.
  [[nodiscard]] CmdResult<void> repoint(doc::BlockList& blocks, uint32_t level) {
    for (size_t k = 0; k < blocks.size(); ++k) {
      if (!shows_text_box(*std::as_const(blocks)[k])) continue;
      std::optional<CmdError> failure;
      doc::edit::each_para_mut(blocks[k].make_mut(), 0, [&](doc::Paragraph& para) {
        bool touched = false;
        for (doc::InlineObject& object : para.objects) {
          for (std::optional<uint32_t>* slot : object.text_box_slots()) {
            if (!*slot || failure) continue;
            auto to = box(**slot, level);
            if (!to) {
              failure = std::move(to).error();
              continue;
            }
            *slot = *to;
            touched = true;
          }
        }
        if (touched) para.rev = doc::para::next_rev();
      });
      if (failure) return std::unexpected(std::move(*failure));
    }
    return {};
  }

  // Links the new boxes as their revised ones were linked; the warning
  // for the boxes left out, if any.
  std::optional<std::string> finish() {
    for (const auto& [from, to] : m_added) {
      const std::optional<uint32_t>& next = m_revised.parts.at(from).body.next;
      if (!next) continue;
      const auto linked = m_to.find(*next);
      if (linked == m_to.end() || !linked->second || *linked->second == to) continue;
      m_original.parts.mut().at(to).body.next = *linked->second;
    }
    if (m_left_out == 0) return std::nullopt;
    return std::to_string(m_left_out) + " text box" + (m_left_out == 1 ? "" : "es") +
           " of the revised document nested too deep or past the most taken over " +
           (m_left_out == 1 ? "was" : "were") + " left out";
  }

 private:
  // The original's id for the revised box `id`; nothing clears the
  // reference.
  [[nodiscard]] CmdResult<std::optional<uint32_t>> box(uint32_t id, uint32_t level) {
    if (const auto known = m_to.find(id); known != m_to.end()) return known->second;
    const auto part = m_revised.parts.find(id);
    if (part == m_revised.parts.end() || part->second.kind != doc::PartKind::TextBox) return std::nullopt;
    if (level >= MAX_BOX_LEVELS || m_budget == 0) {
      ++m_left_out;
      return std::nullopt;
    }
    --m_budget;
    // A box inside itself ends there.
    m_to.emplace(id, std::nullopt);
    doc::BlockList blocks = part->second.blocks;
    TRY(repoint(blocks, level + 1));
    const doc::TextBody& body = part->second.body;
    std::optional<uint32_t> found;
    const auto [from, to] = m_known.equal_range(note_text(part->second));
    for (auto it = from; it != to && !found; ++it) {
      const doc::Part& own = m_original.parts.at(it->second);
      if (std::ranges::find(m_taken, it->second) == m_taken.end() && alike_but_link(own.body, body) &&
          own.blocks == blocks) {
        found = it->second;
      }
    }
    if (!found) {
      auto added = m_original.add_part(doc::PartKind::TextBox, std::move(blocks));
      if (!added) return std::unexpected(CmdError::from(added.error()));
      doc::TextBody& own = m_original.parts.mut().at(*added).body;
      own = body;
      own.next.reset();
      m_added.emplace_back(id, *added);
      found = *added;
    }
    m_taken.push_back(*found);
    m_to[id] = found;
    return found;
  }

  // Two boxes' bodies alike but for the box each runs on into.
  static bool alike_but_link(doc::TextBody a, const doc::TextBody& b) {
    a.next = b.next;
    return a == b;
  }

  // As deep as pasting takes boxes inside boxes, and as many.
  static constexpr uint32_t MAX_BOX_LEVELS = 8;
  static constexpr uint32_t MAX_BOXES = 4096;

  doc::Document& m_original;
  const doc::Document& m_revised;
  // The original's boxes by their text.
  std::multimap<std::string, uint32_t> m_known;
  std::map<uint32_t, std::optional<uint32_t>> m_to;
  std::vector<uint32_t> m_taken;
  // (revised id, new id) of the boxes added.
  std::vector<std::pair<uint32_t, uint32_t>> m_added;
  uint32_t m_budget = MAX_BOXES;
  size_t m_left_out = 0;
};

// The text boxes the revised body and notes show, taken over into the
// original (see TextBoxes); the warning for boxes left out goes with the
// reader's.
[[nodiscard]] CmdResult<void> adopt_text_boxes(doc::Document& original, doc::Document& revised,
                                               std::vector<std::string>& warnings) {
  TextBoxes boxes(original, revised);
  TRY(boxes.repoint(revised.body, 0));
  // The notes' stories go over with the references taken (adopt_notes).
  for (auto& [id, part] : revised.parts.mut()) {
    if (part.kind == doc::PartKind::Footnote || part.kind == doc::PartKind::Endnote) TRY(boxes.repoint(part.blocks, 0));
  }
  if (std::optional<std::string> warning = boxes.finish()) warnings.push_back(std::move(*warning));
  return {};
}

// Whether a note of the original (`own`, numbered `number`) is the
// revised document's note `from`, alike in everything, its objects and
// formatting too: its own mark names its own number.
bool same_note(const doc::BlockList& own, uint32_t number, const doc::BlockList& blocks, uint32_t from) {
  doc::BlockList renamed = blocks;
  each_para(renamed, 0, [&](doc::Paragraph& para) {
    for (doc::InlineObject& mark : para.objects) {
      auto* named = std::get_if<doc::InlineObject::NoteRef>(&mark.value);
      if (named && named->id == from) named->id = number;
    }
  });
  return renamed == own;
}

// The notes the revised paragraphs refer to are the revised document's own,
// numbered as it numbers its stories. Each goes over to the original with
// the references: under the id of an original note of the same kind, alike
// in all, not yet taken (the same note, kept), else as a story of its own
// there. So a reference taken over names the note it named, and one the
// comparison marks deleted keeps naming the original's. Fails only when
// the original has no room for another story.
[[nodiscard]] CmdResult<void> adopt_notes(doc::Document& original, doc::Document& revised) {
  std::map<uint32_t, uint32_t> to;
  std::vector<uint32_t> taken;
  std::optional<CmdError> failure;
  const auto kind_of = [](doc::NoteKind kind) {
    return kind == doc::NoteKind::Endnote ? doc::PartKind::Endnote : doc::PartKind::Footnote;
  };
  each_para(revised.body, 0, [&](doc::Paragraph& para) {
    if (failure) return;
    for (doc::InlineObject& object : para.objects) {
      auto* ref = std::get_if<doc::InlineObject::NoteRef>(&object.value);
      if (!ref) continue;
      if (const auto known = to.find(ref->id); known != to.end()) {
        ref->id = known->second;
        continue;
      }
      const auto note = revised.parts.find(ref->id);
      if (note == revised.parts.end()) continue;
      const doc::PartKind kind = kind_of(ref->kind);
      const std::string text = note_text(note->second);
      std::optional<uint32_t> id;
      for (const auto& [number, part] : original.parts) {
        if (part.kind == kind && std::ranges::find(taken, number) == taken.end() && note_text(part) == text &&
            same_note(part.blocks, number, note->second.blocks, ref->id)) {
          id = number;
          break;
        }
      }
      if (!id) {
        auto added = original.add_part(kind, note->second.blocks);
        if (!added) {
          failure = CmdError::from(added.error());
          return;
        }
        id = *added;
        // The note's own mark names the note it stands in: the new story's
        // number, not the revised document's.
        const uint32_t from = ref->id;
        each_para(original.parts.mut().at(*id).blocks, 0, [&](doc::Paragraph& own) {
          for (doc::InlineObject& mark : own.objects) {
            auto* named = std::get_if<doc::InlineObject::NoteRef>(&mark.value);
            if (named && named->id == from) {
              named->id = *id;
              own.rev = doc::para::next_rev();
            }
          }
        });
      }
      taken.push_back(*id);
      to.emplace(ref->id, *id);
      ref->id = *id;
    }
  });
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

bool ends_section(const doc::Block& block) {
  const doc::Paragraph* para = block.para();
  return para && para->section;
}

// A paragraph that ends a section, deleted among the blocks before one
// kept block and inserted, alike, among those after it (or inserted before
// and deleted after): the same paragraph moved past the kept one. Either
// of the two may be the one kept, and the script keeps the paragraph with
// the section break. Kept the other way, the one kept would stand between
// the break deleted and the break inserted, and a mark after it would have
// to end a section on one side and not on the other.
void keep_section_breaks(std::vector<Op>& script, std::span<const std::string> o_keys,
                         std::span<const std::string> r_keys, const doc::BlockList& o_blocks,
                         const doc::BlockList& r_blocks) {
  // The first alike pair of section-ending paragraphs, one among the
  // original's blocks [o0, o1) and one among the revised blocks [r0, r1).
  const auto alike = [&](size_t o0, size_t o1, size_t r0, size_t r1) -> std::optional<std::pair<size_t, size_t>> {
    for (size_t x = o0; x < o1; ++x) {
      if (!ends_section(*o_blocks[x])) continue;
      for (size_t y = r0; y < r1; ++y) {
        if (o_keys[x] == r_keys[y] && ends_section(*r_blocks[y])) return std::pair{x, y};
      }
    }
    return std::nullopt;
  };
  size_t oi = 0;
  size_t ri = 0;
  for (size_t k = 0; k < script.size(); ++k) {
    const bool lone_keep = script[k] == Op::Keep && k > 0 && k + 1 < script.size() &&
                           script[k - 1] != Op::Keep && script[k + 1] != Op::Keep;
    if (lone_keep && !ends_section(*o_blocks[oi])) {
      // The runs of changes before and after the kept pair (oi, ri).
      size_t before = k;
      size_t d1 = 0;
      size_t a1 = 0;
      while (before > 0 && script[before - 1] != Op::Keep) (script[--before] == Op::Delete ? d1 : a1) += 1;
      size_t after = k + 1;
      size_t d2 = 0;
      size_t a2 = 0;
      for (; after < script.size() && script[after] != Op::Keep; ++after) (script[after] == Op::Delete ? d2 : a2) += 1;
      std::optional<std::pair<size_t, size_t>> pair = alike(oi - d1, oi, ri + 1, ri + 1 + a2);
      if (!pair) pair = alike(oi + 1, oi + 1 + d2, ri - a1, ri);
      if (pair) {
        const auto [x, y] = *pair;
        const size_t o_from = oi - d1;
        const size_t r_from = ri - a1;
        size_t at = before;
        const auto put = [&](Op op, size_t n) {
          for (size_t m = 0; m < n; ++m) script[at++] = op;
        };
        put(Op::Delete, x - o_from);
        put(Op::Insert, y - r_from);
        put(Op::Keep, 1);
        put(Op::Delete, oi + d2 - x);
        put(Op::Insert, ri + a2 - y);
        // Walked again from the start of the first run, the pair kept now
        // ends a section and stays.
        k = before;
        oi = o_from;
        ri = r_from;
      }
    }
    if (script[k] != Op::Insert) ++oi;
    if (script[k] != Op::Delete) ++ri;
  }
}

// Two section breaks alike but for a change recorded on either.
bool same_section(const doc::SectionProps& a, const doc::SectionProps& b) {
  doc::SectionProps x = a;
  doc::SectionProps y = b;
  x.fmt_change.reset();
  y.fmt_change.reset();
  return x == y;
}

// A section's settings the revised document changed, as a tracked change
// of them: `now` takes the revised settings and keeps the original's
// for rejecting. False when they are alike.
bool record_section(doc::SectionProps& now, const doc::SectionProps& original, const doc::SectionProps& revised,
                    const std::function<uint32_t()>& revision) {
  if (same_section(original, revised)) return false;
  now = revised;
  now.fmt_change = doc::PropChange<doc::SectionProps>{revision(), original};
  return true;
}

}  // namespace

CmdResult<json::Value> compare(Session& session, const json::Value& params) {
  const std::optional<std::string_view> text = p::str(params, "text");
  const std::optional<std::string_view> path = p::str(params, "path");
  if (!text && !path) {
    return std::unexpected(CmdError::bad_params("`path` or `text` of the revised document is required"));
  }
  const std::string_view show_in = p::str(params, "showIn").value_or("original");
  if (show_in != "original" && show_in != "revised" && show_in != "new") {
    return std::unexpected(CmdError::bad_params(R"(`showIn` is "original", "revised" or "new")"));
  }
  std::vector<std::string> warnings;
  doc::Document revised;
  if (text) {
    revised = doc::Document::from_text(*text);
  } else {
    auto opened = io::open_path_with(session.files, std::string(*path), std::nullopt);
    if (!opened) return std::unexpected(CmdError::failed(opened.error()));
    revised = std::move(opened->doc);
    warnings = std::move(opened->warnings);
  }
  const std::optional<std::string_view> original_path = p::str(params, "original");
  if (original_path) {
    auto opened = io::open_path_with(session.files, std::string(*original_path), std::nullopt);
    if (!opened) return std::unexpected(CmdError::failed(opened.error()));
    session.doc = std::move(opened->doc);
    session.doc.ensure_nonempty();
    warnings.insert(warnings.end(), opened->warnings.begin(), opened->warnings.end());
  }

  CompareOptions options;
  options.case_changes = p::boolean(params, "caseChanges").value_or(true);
  options.white_space = p::boolean(params, "whiteSpace").value_or(true);
  options.formatting = p::boolean(params, "formatting").value_or(true);
  if (auto level = p::str(params, "level")) options.characters = *level == "char" || *level == "character";
  json::Value not_honoured = json::Value::array();
  for (std::string_view name : NOT_HONOURED) {
    if (p::get(params, name)) not_honoured.push(json::Value(name));
  }
  std::string author(unicode::trim(p::str(params, "author").value_or("")));
  if (author.empty()) author = session.user_name;
  const std::string date = session.now_iso();

  doc::Document& document = session.doc;
  adopt_definitions(document, revised);
  adopt_media(document, revised);
  if (auto boxes = adopt_text_boxes(document, revised, warnings); !boxes) {
    return std::unexpected(std::move(boxes).error());
  }
  if (auto notes = adopt_notes(document, revised); !notes) return std::unexpected(std::move(notes).error());
  const std::vector<doc::Revision> earlier = document.revisions;
  const Ids ids{static_cast<uint32_t>(document.revisions.size()),
                static_cast<uint32_t>(document.revisions.size() + 1)};
  document.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, author, date));
  document.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, author, date));

  const doc::BlockList& o_blocks = std::as_const(document).body;
  const doc::BlockList& r_blocks = std::as_const(revised).body;
  BlockKeys block_keys(options);
  std::vector<std::string> o_keys;
  o_keys.reserve(o_blocks.size());
  for (const Arc<doc::Block>& b : o_blocks) o_keys.push_back(block_keys.key(*b));
  std::vector<std::string> r_keys;
  r_keys.reserve(r_blocks.size());
  for (const Arc<doc::Block>& b : r_blocks) r_keys.push_back(block_keys.key(*b));
  std::optional<std::vector<Op>> script = lcs_ops(o_keys, r_keys);
  if (!script) return std::unexpected(out_of_memory());
  keep_section_breaks(*script, o_keys, r_keys, o_blocks, r_blocks);

  const auto mark_deleted = [&](doc::CharProps& p) { p.del = ids.deletion; };
  const auto mark_inserted = [&](doc::CharProps& p) { p.ins = ids.insertion; };
  doc::BlockList out;
  uint64_t changes = 0;
  size_t oi = 0;
  size_t ri = 0;
  for (size_t k = 0; k < script->size();) {
    if ((*script)[k] == Op::Keep) {
      const Arc<doc::Block>& o = o_blocks[oi];
      const Arc<doc::Block>& r = r_blocks[ri];
      const doc::Paragraph* op = o->para();
      const doc::Paragraph* rp = r->para();
      const bool same_formatting =
          op && rp && op->runs == rp->runs && op->props == rp->props && op->mark == rp->mark;
      // Texts alike but for where their objects stand (comment marks,
      // bookmarks): the original's formatting laid over the revised text.
      const std::optional<doc::Paragraph> over =
          op && rp && options.formatting && op->text != rp->text ? laid_over(*op, *rp) : std::nullopt;
      if (op && rp && options.formatting && (op->text == rp->text || over) && !same_formatting) {
        doc::Paragraph copy = *rp;
        const size_t revisions_before = document.revisions.size();
        fmt_revisions::Recorder recorder(author, date, earlier, document.revisions);
        recorder.para(over ? *over : *op, copy);
        if (document.revisions.size() != revisions_before || !(copy == *rp)) {
          ++changes;
          out.push_back(doc::para_block(std::move(copy)));
        } else {
          out.push_back(r);
        }
      } else if (o->table() && r->table() && options.formatting && !Arc<doc::Block>::ptr_eq(o, r)) {
        // A table of the same text: the formatting of its paragraphs
        // compared cell by cell, as that of a paragraph.
        doc::BlockList before;
        before.push_back(o);
        doc::BlockList now;
        now.push_back(r);
        const size_t revisions_before = document.revisions.size();
        fmt_revisions::Recorder recorder(author, date, earlier, document.revisions);
        recorder.blocks(before, now, 0);
        if (document.revisions.size() != revisions_before) ++changes;
        out.push_back(std::as_const(now)[0]);
      } else {
        // Unchanged blocks are taken from the revised document, shared.
        out.push_back(r);
      }
      // A section break both keep whose settings the revised document
      // changed (how the section starts, its margins): the change is
      // tracked, so that rejecting gives the original's back.
      if (op && rp && op->section && rp->section && !same_section(*op->section, *rp->section)) {
        doc::Paragraph copy = *out.back()->para();
        fmt_revisions::Recorder sections(author, date, earlier, document.revisions);
        if (record_section(*copy.section, *op->section, *rp->section, [&] { return sections.rid(); })) {
          out.back() = doc::para_block(std::move(copy));
          ++changes;
        }
      }
      ++oi;
      ++ri;
      ++k;
      continue;
    }
    size_t deletes = 0;
    size_t inserts = 0;
    while (k < script->size() && (*script)[k] != Op::Keep) {
      ((*script)[k] == Op::Delete ? deletes : inserts) += 1;
      ++k;
    }
    changes += std::max(deletes, inserts);
    std::vector<const doc::Block*> o_run;
    std::vector<const doc::Block*> r_run;
    for (size_t n = 0; n < deletes; ++n) o_run.push_back(&*o_blocks[oi + n]);
    for (size_t n = 0; n < inserts; ++n) r_run.push_back(&*r_blocks[ri + n]);
    const bool ends_body = oi + deletes == o_blocks.size() && ri + inserts == r_blocks.size();
    for (const Pairing::Step& step : Pairing(options, o_run, r_run, ends_body).steps()) {
      if (step.original && step.revised) {
        fmt_revisions::Recorder recorder(author, date, earlier, document.revisions);
        const doc::Paragraph& o_para = *o_run[*step.original]->para();
        const doc::Paragraph& r_para = *r_run[*step.revised]->para();
        auto para = merged(options, o_para, r_para, ids, recorder);
        if (!para) return std::unexpected(std::move(para).error());
        // Merged paragraphs both end a section or neither does; the
        // revised settings of the break are tracked as a change.
        if (o_para.section && r_para.section && para->section) {
          record_section(*para->section, *o_para.section, *r_para.section, [&] { return recorder.rid(); });
        }
        out.push_back(doc::para_block(std::move(*para)));
      } else if (step.original) {
        out.push_back(doc::make_block(mark_block(*o_run[*step.original], mark_deleted, 0)));
      } else {
        out.push_back(doc::make_block(mark_block(*r_run[*step.revised], mark_inserted, 0)));
      }
    }
    oi += deletes;
    ri += inserts;
  }

  fmt_revisions::Recorder shifted(author, date, earlier, document.revisions);
  const std::function<uint32_t()> format_revision = [&] { return shifted.rid(); };
  Shifts(out, ids, format_revision).shift();
  mend_breaks(out, ids, format_revision);
  document.body = std::move(out);
  // The body's last section, whose settings stand apart from any
  // paragraph.
  if (record_section(document.last_section, doc::SectionProps(document.last_section), revised.last_section,
                     [&] { return shifted.rid(); })) {
    ++changes;
  }
  document.ensure_nonempty();
  if (show_in != "original" || original_path) session.path.reset();
  session.sel = Selection::caret(document.start_of(doc::StoryRef::body()));

  json::Value result = json::Value::object({{"author", json::Value(author)},
                                            {"changes", json::Value(changes)},
                                            {"notHonoured", std::move(not_honoured)}});
  // What a reader passed over, only when it passed over something.
  if (!warnings.empty()) {
    json::Value list = json::Value::array();
    for (std::string& w : warnings) list.push(json::Value(std::move(w)));
    result.set("warnings", std::move(list));
  }
  return result;
}

}  // namespace brivel::engine::cmd::compare
