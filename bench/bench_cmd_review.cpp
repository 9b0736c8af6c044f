// Tracked changes on long documents: the model's benchmark document with a
// tracked insertion and a tracked deletion in every paragraph. Through
// Session::run, mutating commands undone outside the timing:
// BM_Cmd/<id>/<paragraphs> for the change list, the walk both ways,
// accepting and rejecting the change at a caret in the middle, and
// accepting and rejecting everything. And comments on the same document
// without tracked changes, a comment on every tenth paragraph: the
// listing, the walk and deleting them all; word count with its layout
// taken from the session's cache, as a second call finds it. And the walk
// over a document with a single change, and the JSON of the change list
// alone, as a tree of values. Accepting and rejecting everything on a
// document of 2,000 paragraphs too, and at 200,000, past every cache, with
// the least any of them must do there beside them (BM_RemakeEveryParagraph);
// and a comparison of 2,000 paragraphs with the review after it. And the
// paragraph commands on a paragraph that 1,000 and 8,000 paragraphs deleted
// whole run on into (BM_Joined/<id>/<paragraphs>), whose cost must grow as
// the paragraphs do, not as their square. Milliseconds.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/registry.h"
#include "engine/io/io.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"
#include "json/value.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t SMALL = 5000;
constexpr size_t LARGE = 50000;
// Past every cache: from LARGE on, a linear cost grows with the size.
constexpr size_t VAST = 200000;
// The size of a comparison a reviewer goes through, and of accepting or
// rejecting everything on a document of that size.
constexpr size_t COMPARED = 2000;

// Every paragraph with at least four characters: its first two inserted,
// its next two deleted; `middle` is a caret inside the middle one's
// insertion.
doc::Document tracked(size_t paras, doc::Pos& middle) {
  doc::Document d = bench::build_document(paras);
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ann", "2024-01-01T00:00:00Z"));
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-01T00:00:00Z"));
  for (size_t k = 0; k < d.body.size(); ++k) {
    const doc::Paragraph* seen = d.body[k]->para();
    if (!seen || seen->text.size() < 4 || !seen->is_boundary(2) || !seen->is_boundary(4)) continue;
    doc::Paragraph& p = *d.body[k].make_mut().para();
    (void)p.format(0, 2, [](doc::CharProps& c) { c.ins = 0; });
    (void)p.format(2, 4, [](doc::CharProps& c) { c.del = 1; });
    if (k >= d.body.size() / 2 && middle.path.empty()) middle = doc::Pos::body(static_cast<uint32_t>(k), 1);
  }
  // As a session holds a document: opening one, and every command after,
  // brings the body's notes of what its blocks hold up to date.
  d.ensure_nonempty();
  return d;
}

// Times `id` with the caret at `at`, again and again; what a call changes
// is undone outside the timing.
void time_from(benchmark::State& state, Session& s, std::string_view id, const json::Value& params,
               const doc::Pos& at) {
  for (auto _ : state) {
    s.sel = Selection::caret(at);
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    while (!s.undo_stack.empty()) (void)s.undo();
    s.redo_stack.clear();
    state.ResumeTiming();
  }
}

void BM_Cmd(benchmark::State& state, const char* id) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  doc::Pos middle;
  Session s(tracked(static_cast<size_t>(state.range(0)), middle), registry);
  s.reset_history();
  const json::Value params = json::parse("{}").value();
  time_from(state, s, id, params, middle);
}

#define REVIEW_BENCH(name, id)                                                                   \
  BENCHMARK_CAPTURE(BM_Cmd, name, id)->Name("BM_Cmd/" id)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond)

REVIEW_BENCH(changes, "review.changes");
REVIEW_BENCH(next, "review.nextChange");
REVIEW_BENCH(previous, "review.previousChange");
REVIEW_BENCH(accept, "review.accept");
REVIEW_BENCH(reject, "review.reject");
REVIEW_BENCH(accept_all, "review.acceptAll")->Arg(VAST);
REVIEW_BENCH(reject_all, "review.rejectAll")->Arg(VAST);
BENCHMARK_CAPTURE(BM_Cmd, accept_all_small, "review.acceptAll")
    ->Name("BM_Cmd/review.acceptAll")
    ->Arg(COMPARED)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cmd, reject_all_small, "review.rejectAll")
    ->Name("BM_Cmd/review.rejectAll")
    ->Arg(COMPARED)
    ->Unit(benchmark::kMillisecond);

// A paragraph the reader sees as one with the many before it: "Heading
// one", then `joined` paragraphs deleted whole (text and break) under
// tracking, then "last", which they run on into. Commands at "last" read
// the whole of it; each must cost what the paragraphs cost, once.
doc::Document joined_paragraph(size_t joined) {
  doc::Document d;
  d.body.clear();
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-01T00:00:00Z"));
  const auto para = [](std::string_view text, bool deleted) {
    doc::CharProps props;
    if (deleted) props.del = 0;
    doc::Paragraph p;
    (void)p.insert_text(0, text, props);
    if (deleted) p.mark = props;
    return doc::para_block(std::move(p));
  };
  d.body.push_back(para("Heading one", false));
  for (size_t k = 0; k < joined; ++k) d.body.push_back(para("p", true));
  d.body.push_back(para("last", false));
  d.ensure_nonempty();
  return d;
}

void BM_Joined(benchmark::State& state, const char* id) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  const size_t joined = static_cast<size_t>(state.range(0));
  Session s(joined_paragraph(joined), registry);
  s.reset_history();
  const json::Value params = json::parse("{}").value();
  time_from(state, s, id, params, doc::Pos::body(static_cast<uint32_t>(joined + 1), 2));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(joined));
}

#define JOINED_BENCH(name, id) \
  BENCHMARK_CAPTURE(BM_Joined, name, id)->Name("BM_Joined/" id)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)

JOINED_BENCH(promote, "para.promote");
JOINED_BENCH(select_paragraph, "select.paragraph");
JOINED_BENCH(select_sentence, "select.sentence");
JOINED_BENCH(align_center, "para.alignCenter");

// The least that accepting or rejecting everything must do on the same
// document, where every paragraph changes: make every paragraph anew (its
// text and runs copied into a new block) in a copy of the body, and bring
// the body's notes up to date, as every command does. Its growth with the
// size is that of the memory the paragraphs take, not of any search: set
// beside BM_Cmd/review.acceptAll, it shows what of that figure is the
// machine's. The copies are freed outside the timing.
void BM_RemakeEveryParagraph(benchmark::State& state) {
  doc::Pos middle;
  const doc::Document d = tracked(static_cast<size_t>(state.range(0)), middle);
  for (auto _ : state) {
    doc::BlockList body = d.body;
    body.replace_from(0, [](size_t, const Arc<doc::Block>& block, std::optional<Arc<doc::Block>>& replacement) {
      if (block->is_para()) replacement = Arc<doc::Block>::make(*block);
      return doc::BlockList::Walk::Next;
    });
    body.mark_checked();
    benchmark::DoNotOptimize(body);
    state.PauseTiming();
    body.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemakeEveryParagraph)->Arg(SMALL)->Arg(LARGE)->Arg(VAST)->Unit(benchmark::kMillisecond);

// A comparison as a reviewer makes one: the benchmark document against a
// copy, read from a document file, with one more word in every tenth
// paragraph, every 50th paragraph gone and a new one after every 70th.
// BM_Compare/<paragraphs> times "review.compare"; BM_Compared/<id> the
// walk, the list and accepting or rejecting everything after it.
class Comparison {
 public:
  explicit Comparison(size_t paras) : m_original(bench::build_document(paras)) {
    doc::Document revised = m_original;
    for (size_t k = revised.body.size(); k-- > 0;) {
      if (!revised.body[k]->is_para()) continue;
      if (k % 50 == 49) {
        revised.body.erase(revised.body.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      if (k % 70 == 69) {
        const auto at = revised.body.begin() + static_cast<std::ptrdiff_t>(k + 1);
        revised.body.insert(at, doc::para_block(doc::Paragraph::with_text("A paragraph the revision adds.", {})));
      }
      if (k % 10 == 0) {
        doc::Paragraph* p = revised.body[k].make_mut().para();
        (void)p->insert_text(p->text.size(), " more", p->props_at(p->text.size()));
      }
    }
    m_folder = std::filesystem::temp_directory_path() / ("brivel-bench-review-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    const std::string path = (m_folder / "revised.json").string();
    m_saved = io::save_path(path, revised).has_value();
    m_params = json::Value::object({{"path", json::Value(path)}});
  }
  ~Comparison() { std::filesystem::remove_all(m_folder); }
  Comparison(const Comparison&) = delete;
  Comparison& operator=(const Comparison&) = delete;

  bool saved() const { return m_saved; }
  const doc::Document& original() const { return m_original; }
  const json::Value& params() const { return m_params; }

 private:
  doc::Document m_original;
  std::filesystem::path m_folder;
  json::Value m_params;
  bool m_saved = false;
};

void BM_Compare(benchmark::State& state) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  const Comparison comparison(static_cast<size_t>(state.range(0)));
  if (!comparison.saved()) state.SkipWithError("saving the revised document failed");
  for (auto _ : state) {
    state.PauseTiming();
    Session s(comparison.original(), registry);
    state.ResumeTiming();
    auto r = s.run("review.compare", comparison.params());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Compare)->Arg(COMPARED)->Unit(benchmark::kMillisecond);

void BM_Compared(benchmark::State& state, const char* id) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  const Comparison comparison(static_cast<size_t>(state.range(0)));
  Session s(comparison.original(), registry);
  if (auto r = s.run("review.compare", comparison.params()); !r) state.SkipWithError(r.error().to_string().c_str());
  auto listed = s.run("review.changes", json::Value::object());
  const json::Array* list = listed ? std::as_const(*listed).as_array() : nullptr;
  if (!list || list->size() < comparison.original().body.size() / 10) state.SkipWithError("too few changes");
  s.reset_history();
  const json::Value params = json::parse("{}").value();
  time_from(state, s, id, params, doc::Pos::body(static_cast<uint32_t>(s.doc.body.size() / 2), 0));
}

#define COMPARED_BENCH(name, id) \
  BENCHMARK_CAPTURE(BM_Compared, name, id)->Name("BM_Compared/" id)->Arg(COMPARED)->Unit(benchmark::kMillisecond)

COMPARED_BENCH(changes, "review.changes");
COMPARED_BENCH(next, "review.nextChange");
COMPARED_BENCH(accept, "review.accept");
COMPARED_BENCH(accept_all, "review.acceptAll");
COMPARED_BENCH(reject_all, "review.rejectAll");

// The walk at its longest: one tracked insertion, in the first paragraph,
// and the caret in the middle, so that the next change is found only after
// the search has passed the end of the document and come round, and the
// previous one only at the start.
void BM_WalkOneChange(benchmark::State& state, const char* id) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  doc::Document d = bench::build_document(static_cast<size_t>(state.range(0)));
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ann", "2024-01-01T00:00:00Z"));
  (void)d.body[0].make_mut().para()->format(0, 2, [](doc::CharProps& c) { c.ins = 0; });
  d.ensure_nonempty();
  const doc::Pos middle = doc::Pos::body(static_cast<uint32_t>(d.body.size() / 2), 0);
  Session s(std::move(d), registry);
  const json::Value params = json::parse("{}").value();
  for (auto _ : state) {
    s.sel = Selection::caret(middle);
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(BM_WalkOneChange, next, "review.nextChange")->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkOneChange, previous, "review.previousChange")
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Unit(benchmark::kMillisecond);

// What the change list's result costs by itself: the JSON objects
// "review.changes" gives for two changes in every paragraph, made and
// dropped, without looking at any document: what the listing would cost
// if it built its result as a tree of values (it writes the text instead).
void BM_ChangeJsonAlone(benchmark::State& state) {
  const auto paras = static_cast<uint32_t>(state.range(0));
  const auto pos = [](uint32_t block, uint64_t off) {
    json::Array path;
    path.reserve(1);
    path.emplace_back(block);
    return json::Value::object({{"off", off}, {"path", json::Value(std::move(path))}, {"story", "body"}});
  };
  for (auto _ : state) {
    json::Array out;
    for (uint32_t k = 0; k < paras; ++k) {
      for (const char* kind : {"insert", "delete"}) {
        out.push_back(json::Value::object({{"author", "Ann"},
                                           {"date", "2024-01-01T00:00:00Z"},
                                           {"end", pos(k, 4)},
                                           {"kind", kind},
                                           {"start", pos(k, 2)},
                                           {"text", "ab"}}));
      }
    }
    json::Value result(std::move(out));
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ChangeJsonAlone)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond);

// A comment anchored on the first two characters of every tenth paragraph
// long enough; `middle` is a caret in the middle of the body.
doc::Document commented(size_t paras, doc::Pos& middle) {
  doc::Document d = bench::build_document(paras);
  uint32_t id = 0;
  for (size_t k = 0; k < d.body.size(); k += 10) {
    const doc::Paragraph* seen = d.body[k]->para();
    if (!seen || seen->text.size() < 2 || !seen->is_boundary(2)) continue;
    doc::BlockList text;
    text.push_back(doc::para_block(doc::Paragraph::with_text("A remark", {})));
    doc::Comment comment;
    comment.author = "Ann";
    comment.date = "2024-01-01T00:00:00Z";
    comment.part = d.add_part(doc::PartKind::Comment, std::move(text)).value();
    d.comments[id] = comment;
    const auto at = static_cast<uint32_t>(k);
    (void)d.insert_object(doc::Pos::body(at, 2), doc::InlineObject(doc::InlineObject::CommentEnd{id}), {});
    (void)d.insert_object(doc::Pos::body(at, 0), doc::InlineObject(doc::InlineObject::CommentStart{id}), {});
    ++id;
  }
  middle = doc::Pos::body(static_cast<uint32_t>(d.body.size() / 2), 0);
  d.ensure_nonempty();
  return d;
}

void BM_Comments(benchmark::State& state, const char* id, const char* params_text) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  doc::Pos middle;
  Session s(commented(static_cast<size_t>(state.range(0)), middle), registry);
  s.layouter = std::make_shared<PageLayouter>();
  s.reset_history();
  const json::Value params = json::parse(params_text).value();
  // The first call lays the document out; the timed ones find it kept.
  if (std::string_view(id) == "review.wordCount") (void)s.run(id, params);
  time_from(state, s, id, params, middle);
}

#define COMMENT_BENCH(name, id, params)                                                                  \
  BENCHMARK_CAPTURE(BM_Comments, name, id, params)->Name("BM_Cmd/" id)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond)

COMMENT_BENCH(comments, "review.comments", "{}");
COMMENT_BENCH(next_comment, "review.nextComment", "{}");
COMMENT_BENCH(delete_comments, "review.deleteComment", R"({"all": true})");
COMMENT_BENCH(word_count, "review.wordCount", "{}");

}  // namespace
