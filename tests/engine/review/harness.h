#pragma once
// The harness the tests of tracked edits share: steps written as a user
// gives them on the command line, walking the change list, a pair of
// sessions that make the same edits with tracking on and off, the picture
// of a document two answers are compared by, shrinking a failing sequence,
// the seeds and switches read from the environment, and pandoc's reading
// of a tracked file.

#include "answers.h"
#include "full_shape.h"
#include "whole_document.h"

#include "doc/object/inline_object.h"
#include "json/writer.h"
#include "support/commands.h"
#include "support/seeds.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::answers {

using ::brivel::test::env_number;
using ::brivel::test::env_on;
using ::brivel::test::env_text;
using ::brivel::test::SeedRun;

// ------------------------------------------------------------------ steps

/// "id={json}" steps, as a user gives them on the command line; "id" alone
/// means empty parameters.
using Steps = std::vector<std::string>;

/// Sets the caret at `off` of the body paragraph at `path` ("3" or "2,0,1,0").
inline std::string caret(std::string_view path, uint64_t off) {
  return fmt::format(R"(caret.set={{"pos":{{"story":"body","path":[{}],"off":{}}}}})", path, off);
}
inline std::string caret(uint32_t block, uint64_t off) { return caret(std::to_string(block), off); }

/// Selects from (path a, a_off) to (path b, b_off) of the body.
inline std::string range(std::string_view a, uint64_t a_off, std::string_view b, uint64_t b_off) {
  return fmt::format(
      R"(select.range={{"anchor":{{"story":"body","path":[{}],"off":{}}},"focus":{{"story":"body","path":[{}],"off":{}}}}})",
      a, a_off, b, b_off);
}
inline std::string range(uint32_t a, uint64_t a_off, uint32_t b, uint64_t b_off) {
  return range(std::to_string(a), a_off, std::to_string(b), b_off);
}

/// Runs the steps in order. With `strict` the first failing step stops the
/// run and its text is returned; otherwise a failing step (which rolled
/// itself back) is passed over.
inline std::string try_steps(Session& s, const Steps& steps, bool strict = true) {
  for (const std::string& step : steps) {
    const size_t eq = step.find('=');
    const std::string id = step.substr(0, eq);
    const std::string p = eq == std::string::npos ? "{}" : step.substr(eq + 1);
    auto r = s.run(id, params(p));
    if (!r && strict) return step + ": " + r.error().to_string();
  }
  return "";
}

/// Runs the steps, each of which must succeed.
inline void run_steps(Session& s, const Steps& steps, const std::string& label) {
  const std::string failed = try_steps(s, steps);
  ASSERT_EQ(failed, "") << label;
}

// ------------------------------------------------------------ the change list

/// Whether a paragraph holds a change of its own: a run or its mark
/// inserted, deleted or reformatted, or its properties changed.
inline bool holds_change(const doc::Paragraph& p) {
  if (p.mark->ins || p.mark->del || p.mark->fmt_change || p.props->fmt_change || p.props->num_change) return true;
  for (const doc::RunRange& run : p.run_ranges()) {
    if (run.props->ins || run.props->del || run.props->fmt_change) return true;
  }
  return false;
}

/// The caret on the next change of the paragraph at (story, path): the
/// first run that holds one, else the end of its text (its mark), else
/// its start (its properties); none when it holds none.
inline std::optional<doc::Pos> change_in(const doc::Document& d, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* p = d.para(story, path);
  if (!p || !holds_change(*p)) return std::nullopt;
  for (const doc::RunRange& run : p->run_ranges()) {
    if (run.props->ins || run.props->del || run.props->fmt_change) return doc::Pos{story, path, run.range.start};
  }
  if (p->mark->ins || p->mark->del || p->mark->fmt_change) return doc::Pos{story, path, p->text.size()};
  return doc::Pos{story, path, 0};
}

/// Whether any story but the body still holds a change.
inline bool changes_outside_body(const doc::Document& d) {
  for (const auto& [number, part] : d.parts) {
    const doc::StoryRef story = doc::StoryRef::part(number);
    for (const doc::Path& path : d.para_paths(story)) {
      if (change_in(d, story, path)) return true;
    }
  }
  return false;
}

/// The document once the change list has been walked with Next Change and
/// each change answered in turn. Next Change walks the body; the changes
/// of the other stories (a text box's, a WordArt's, a note's) are answered
/// where a user meets them, with the caret on each in its story, the last
/// paragraph first. `failure` (when given) gets what went wrong: a command
/// that failed, or changes left after `limit` answers.
inline doc::Document walked(const doc::Document& d, bool accept, std::string* failure = nullptr, int limit = 500) {
  Session s = session_over(d);
  const auto answer = [&]() -> bool {
    auto r = s.run(accept ? "review.accept" : "review.reject", params("{}"));
    if (!r && failure) *failure = r.error().to_string();
    return r.has_value();
  };
  int k = 0;
  for (; k < limit && !cmd::review::changes(s.doc).empty(); ++k) {
    auto next = s.run("review.nextChange", params("{}"));
    if (!next) {
      if (failure) *failure = next.error().to_string();
      return std::move(s.doc);
    }
    if (!answer()) return std::move(s.doc);
  }
  std::vector<uint32_t> numbers;
  for (const auto& [number, part] : s.doc.parts) numbers.push_back(number);
  for (const uint32_t number : numbers) {
    const doc::StoryRef story = doc::StoryRef::part(number);
    std::vector<doc::Path> paths = s.doc.para_paths(story);
    for (size_t i = paths.size(); i-- > 0 && k < limit;) {
      // An answer that finds nothing at the caret moves on to the next
      // change, so a paragraph is left once an answer leaves it as it was.
      for (std::optional<doc::Pos> at = change_in(s.doc, story, paths[i]); at && k < limit; ++k) {
        const doc::Paragraph* before = s.doc.para(story, paths[i]);
        s.sel = Selection::caret(*at);
        if (!answer()) return std::move(s.doc);
        const std::optional<doc::Pos> next = change_in(s.doc, story, paths[i]);
        if (next == at && s.doc.para(story, paths[i]) == before) break;
        at = next;
      }
    }
  }
  if (failure && (!cmd::review::changes(s.doc).empty() || changes_outside_body(s.doc))) {
    *failure = "changes left after walking";
  }
  return std::move(s.doc);
}

/// walked(), failing the test when a command fails or changes are left.
inline doc::Document walked_strictly(const doc::Document& d, bool accept) {
  std::string failure;
  doc::Document out = walked(d, accept, &failure);
  EXPECT_EQ(failure, "") << (accept ? "accepting" : "rejecting") << " change by change";
  return out;
}

/// Answers one change, the `index`-th the walk from the start meets, then
/// all the rest the same way.
inline doc::Document one_then_all(const doc::Document& d, size_t index, bool accept) {
  Session s = session_over(d);
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  for (size_t k = 0; k <= index; ++k) {
    if (!s.run("review.nextChange", params("{}"))) break;
  }
  EXPECT_TRUE(s.run(accept ? "review.accept" : "review.reject", params("{}")));
  EXPECT_TRUE(s.run(accept ? "review.acceptAll" : "review.rejectAll", params("{}")));
  return std::move(s.doc);
}

/// Answers every change of the document selected whole.
inline doc::Document selected_whole(const doc::Document& d, bool accept) {
  Session s = session_over(d);
  EXPECT_TRUE(s.run("select.all", params("{}")));
  auto r = s.run(accept ? "review.accept" : "review.reject", params("{}"));
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return std::move(s.doc);
}

/// "; kind start-end" for each change of the body.
inline std::string listed_positions(const doc::Document& d) {
  std::string out;
  for (const cmd::review::Change& c : cmd::review::changes(d)) {
    out += "; " + c.kind + " " + pos_text(c.start) + "-" + pos_text(c.end);
  }
  return out;
}

// ------------------------------------------------------------ the rule

/// How every change of a tracked document is answered.
enum class Answering : uint8_t {
  All,            // Accept All or Reject All
  OneByOne,       // Next Change and an answer, again and again
  SelectedWhole,  // the document selected whole, answered as a selection
};

/// Whether the documents are saved as Word and read again first.
enum class Saved : uint8_t { No, AsWord };

/// The document once every change is answered the given way.
inline doc::Document answered(const doc::Document& d, bool accept, Answering how) {
  switch (how) {
    case Answering::All: return resolved(d, accept);
    case Answering::OneByOne: return walked_strictly(d, accept);
    case Answering::SelectedWhole: return selected_whole(d, accept);
  }
  return d;
}

inline std::string_view answering_name(Answering how) {
  switch (how) {
    case Answering::All: return "all at once";
    case Answering::OneByOne: return "one by one";
    case Answering::SelectedWhole: return "with the document selected";
  }
  return "";
}

/// What rejecting never takes back: a list or style definition an edit
/// added or changed. No tracked form records definitions, and a word
/// processor keeps them once the changes using them are rejected; what uses
/// them (a paragraph's list and style) is compared all the same.
inline constexpr std::string_view KEPT_DEFINITIONS[] = {"numbering", "styles"};

/// Where a document some answers gave parts from the one they must give
/// (whole_difference), leaving KEPT_DEFINITIONS out where they rejected;
/// empty when it is the same.
inline std::string answer_difference(const doc::Document& got, const doc::Document& want, bool accept,
                                     std::span<const std::string_view> left_out = {}) {
  if (accept) return whole_difference(got, want, left_out);
  std::vector<std::string_view> rejecting(left_out.begin(), left_out.end());
  rejecting.insert(rejecting.end(), std::begin(KEPT_DEFINITIONS), std::end(KEPT_DEFINITIONS));
  return whole_difference(got, want, rejecting);
}

/// The rule every tracked edit is held to, comparing whole documents
/// (whole_difference): accepting every change of `tracked` gives
/// `untracked`, the same edit made without tracking, and rejecting every
/// change gives `original`, the document before the edit. Empty when both
/// hold; else which answer breaks it, and where the documents part.
/// Rejecting leaves KEPT_DEFINITIONS out besides. `left_out` names
/// top-level members of the document file a test leaves out, where it says
/// why.
inline std::string rule_broken(const doc::Document& tracked, const doc::Document& untracked,
                               const doc::Document& original, Answering how = Answering::All, Saved saved = Saved::No,
                               std::span<const std::string_view> left_out = {}) {
  // Saved, each of the three is read back from its own file, whose parts
  // are numbered as that file gives them; a tracked file holds the text
  // boxes of its deleted and inserted text besides. The answers are then
  // compared as a reader of them saved has them.
  const bool as_word = saved == Saved::AsWord;
  const auto as_read = [&](const doc::Document& d) { return as_word ? docx_round_trip(d) : d; };
  const doc::Document read = as_read(tracked);
  std::string out;
  if (const std::string d =
          answer_difference(as_read(answered(read, true, how)), as_read(untracked), true, left_out);
      !d.empty()) {
    out += fmt::format("accepting {} differs from the untracked edit at {}\n", answering_name(how), d);
  }
  if (const std::string d =
          answer_difference(as_read(answered(read, false, how)), as_read(original), false, left_out);
      !d.empty()) {
    out += fmt::format("rejecting {} differs from the original at {}\n", answering_name(how), d);
  }
  return out;
}

/// rule_broken as it stands, then once all three documents are saved as
/// Word and read again (marked so in what it says).
inline std::string rule_broken_kept(const doc::Document& tracked, const doc::Document& untracked,
                                    const doc::Document& original, Answering how = Answering::All,
                                    std::span<const std::string_view> left_out = {}) {
  std::string out = rule_broken(tracked, untracked, original, how, Saved::No, left_out);
  const std::string saved = rule_broken(tracked, untracked, original, how, Saved::AsWord, left_out);
  if (!saved.empty()) out += "saved as Word and read again: " + saved;
  return out;
}

// ------------------------------------------------------------ the pair

using Rng = std::mt19937_64;

inline uint64_t pick(Rng& rng, uint64_t n) { return n == 0 ? 0 : rng() % n; }

/// An offset of a visible paragraph on a character boundary; now and then
/// one of its ends, where breaks and joins happen.
inline uint64_t offset_in(Rng& rng, const Visible& v) {
  uint64_t off = pick(rng, v.text.size() + 1);
  if (rng() % 3 == 0) off = rng() % 2 == 0 ? 0 : v.text.size();
  while (off > 0 && off < v.text.size() && (static_cast<unsigned char>(v.text[off]) & 0xC0) == 0x80) --off;
  return off;
}

/// Where an edit acts, in the paragraphs a reader sees: chosen on the
/// untracked document and found again in the tracked one.
struct Target {
  size_t para = 0;
  uint64_t off = 0;
};

inline doc::Pos at(const Session& s, const Target& t) {
  const std::vector<Visible> v = visible(s.doc);
  return tracked_pos(v.at(t.para), t.off);
}

/// The message of a command that has no tracked form.
inline constexpr std::string_view UNTRACKABLE = "can't be tracked: turn off Track Changes";

/// Two sessions over one document, one editing untracked, one tracked.
struct Pair {
  Session& untracked;
  Session& tracked;
  /// Whether both documents have been saved as Word and read again.
  bool saved = false;
};

/// Runs a command in both sessions where their selections stand, the
/// tracked one first. Empty when they agree: both made the edit, both
/// refused it, or the tracked one refused it as a change that can't be
/// tracked and left its document as it was (the untracked one then makes
/// no edit either). Otherwise what went wrong. `refused` (when given) tells
/// whether the tracked session refused the command.
/// `tracked_p`, when given, are the tracked session's parameters (a place on
/// its pages, which show the deleted text too).
/// With `any_refusal`, a refusal with any message counts as one of a
/// change that can't be tracked.
inline std::string both_here(Pair& pair, std::string_view id, std::string_view p, bool* refused = nullptr,
                             std::string_view tracked_p = {}, bool any_refusal = false) {
  Session& t = pair.tracked;
  const doc::Document before = t.doc;
  auto r = t.run(id, params(tracked_p.empty() ? p : tracked_p));
  if (refused) *refused = !r;
  if (!r && (any_refusal || r.error().to_string().find(UNTRACKABLE) != std::string::npos)) {
    if (!whole_difference(t.doc, before).empty() ||
        cmd::review::changes(t.doc).size() != cmd::review::changes(before).size()) {
      return fmt::format("{} refused with tracking on but changed the document: {}", id, r.error().to_string());
    }
    return "";
  }
  auto u = pair.untracked.run(id, params(p));
  if (u && !r) return fmt::format("{} failed with tracking on: {}", id, r.error().to_string());
  if (!u && r) return fmt::format("{} worked only with tracking on (untracked: {})", id, u.error().to_string());
  return "";
}

/// Runs a command in both sessions with the selection given in the
/// paragraphs a reader sees, as both_here.
inline std::string both(Pair& pair, std::string_view id, std::string_view p, const Target& a, const Target& f) {
  for (Session* s : {&pair.untracked, &pair.tracked}) s->sel = Selection{at(*s, a), at(*s, f)};
  return both_here(pair, id, p);
}

/// Empty when the two sessions show the same paragraphs to a reader, else
/// where they part.
inline std::string same_reading(const Pair& pair) {
  const std::vector<Visible> u = visible(pair.untracked.doc);
  const std::vector<Visible> t = visible(pair.tracked.doc);
  if (u.size() != t.size()) return "the tracked document shows another number of paragraphs";
  for (size_t k = 0; k < u.size(); ++k) {
    if (u[k].text != t[k].text) return fmt::format("paragraph {} reads otherwise with tracking on", k);
  }
  return "";
}

/// Saves both documents as Word and opens them again.
inline std::string save_and_reopen(Pair& pair) {
  pair.untracked = session_over(docx_round_trip(pair.untracked.doc));
  const std::string author = pair.tracked.user_name;
  pair.tracked = session_over(docx_round_trip(pair.tracked.doc));
  pair.tracked.user_name = author;
  pair.saved = true;
  if (!pair.tracked.doc.settings.track_changes) return "tracking is off after saving and opening again";
  return "";
}

// ------------------------------------------------------------ random edits

/// The kinds of edit the random sequences make. A caller chooses those it
/// wants; a kind named more than once is drawn as often more.
enum class EditKind : uint8_t {
  Type,
  DeleteInside,
  DeleteAcross,
  DeleteWhole,
  DeleteAroundTable,
  Backspace,
  DeleteKey,
  Enter,
  PasteLines,
  Bold,
  Italic,
  Style,
  RowInsert,
  RowDelete,
};

/// One random edit: its kind, and the seed that chooses where and how.
struct RandomEdit {
  EditKind kind;
  uint64_t seed;
};

/// Between 1 and `longest` edits drawn from `kinds`.
std::vector<RandomEdit> random_edits(uint64_t seed, std::span<const EditKind> kinds, size_t longest);

/// Makes one edit in both sessions of the pair, where a reader of the
/// untracked document sees its paragraphs (deletions now and then followed
/// by the key the user presses next); `log` says what was done. Empty when
/// both sessions agree, else what went wrong. An edit with nowhere to act
/// (no table to delete over) does nothing and leaves `log` empty.
std::string make_edit(Pair& pair, const RandomEdit& edit, std::string& log);

// ------------------------------------------------------------ shrinking

/// The shortest sequence found that still fails: items dropped one at a
/// time while `fails` holds.
template <typename Item>
std::vector<Item> shrink(std::vector<Item> items, const std::function<bool(const std::vector<Item>&)>& fails) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (size_t k = 0; k < items.size() && items.size() > 1; ++k) {
      std::vector<Item> fewer = items;
      fewer.erase(fewer.begin() + static_cast<ptrdiff_t>(k));
      if (fails(fewer)) {
        items = std::move(fewer);
        smaller = true;
        --k;
      }
    }
  }
  return items;
}

// ------------------------------------------------------------ the picture

namespace detail {

inline std::string anchor_name(const doc::InlineObject& o) {
  if (const auto* b = o.as<doc::InlineObject::BookmarkStart>()) return "[" + b->name;
  if (const auto* b = o.as<doc::InlineObject::BookmarkEnd>()) return b->name + "]";
  if (const auto* c = o.as<doc::InlineObject::CommentStart>()) return "{c" + std::to_string(c->id);
  if (const auto* c = o.as<doc::InlineObject::CommentEnd>()) return "c" + std::to_string(c->id) + "}";
  return std::string(doc::INLINE_OBJECT_TYPES[o.value.index()]);
}

inline void picture_of(const doc::BlockList& blocks, std::string& out, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (const auto& block : blocks) {
    if (const doc::Paragraph* p = block->para()) {
      const doc::ParaProps shown = p->props->formatting();
      out += indent + "P " + json::Codec<doc::ParaProps>::to_value(shown).to_compact();
      if (p->section) {
        doc::SectionProps section = *p->section;
        section.fmt_change.reset();
        out += " section " + json::Codec<doc::SectionProps>::to_value(section).to_compact();
      }
      out += " " + p->text + "\n";
      // Runs split where a change once stood read the same once joined.
      doc::Paragraph plain = *p;
      plain.normalize();
      // Runs apart only in what is no formatting (a link's target) show as one.
      std::string run_props;
      uint64_t run_start = 0;
      uint64_t run_end = 0;
      const auto flush = [&] {
        if (run_end > run_start && run_props != "{}") {
          out += indent + fmt::format("  run {}-{} {}\n", run_start, run_end, run_props);
        }
      };
      for (const doc::RunRange& r : plain.run_ranges()) {
        std::string props = json::Codec<doc::CharProps>::to_value(r.props->formatting()).to_compact();
        if (props == run_props && r.range.start == run_end) {
          run_end = r.range.end;
          continue;
        }
        flush();
        run_props = std::move(props);
        run_start = r.range.start;
        run_end = r.range.end;
      }
      flush();
      const std::string mark = json::Codec<doc::CharProps>::to_value(p->mark->formatting()).to_compact();
      if (mark != "{}") out += indent + "  mark " + mark + "\n";
      // Anchors and objects by kind and place: tracking records no change
      // of an object's own formatting.
      if (!p->objects.empty()) {
        out += indent + " ";
        for (const doc::InlineObject& o : p->objects) out += " " + anchor_name(o);
        out += "\n";
      }
    } else if (const doc::Table* t = block->table()) {
      out += indent + "Table " + std::to_string(t->rows.size()) + " rows\n";
      for (const doc::Row& row : t->rows) {
        out += indent + " Row " + std::to_string(row.cells.size()) + " cells\n";
        for (const doc::Cell& cell : row.cells) {
          out += indent + "  Cell\n";
          picture_of(cell.blocks, out, depth + 2);
        }
      }
    }
  }
}

}  // namespace detail

/// The body as two answers are compared: each paragraph's text, direct
/// properties and section break (as full_shape shows them), its runs'
/// formatting, and its anchors (bookmarks, comment ranges, field marks and
/// objects) with their places; tables with their cells.
inline std::string body_picture(const doc::Document& d) {
  std::string out;
  detail::picture_of(d.body, out, 0);
  return out;
}

// ------------------------------------------------------------ peers

/// pandoc's plain-text reading of DOCX bytes with the given way of taking
/// tracked changes ("accept", "reject"); empty when pandoc can't read it.
inline std::string pandoc_reading(const std::vector<uint8_t>& bytes, std::string_view mode) {
  const ::brivel::test::TempDir dir("brivel-review");
  const std::string file = (dir.path() / "in.docx").string();
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return ::brivel::test::command_output("pandoc --track-changes=" + std::string(mode) + " -t plain --wrap=none '" + file +
                              "' 2>/dev/null");
}

inline bool have_pandoc() { return ::brivel::test::succeeds("pandoc --version"); }

}  // namespace brivel::engine::answers
