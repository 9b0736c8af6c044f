// The DOCX writer: a whole package from a document with plain paragraphs
// (1,000 and 10,000), properties and bibliography sources, reported in
// package bytes per second; and the 500-page benchmark document (formatted
// runs, hyperlinks, tables, a header and a footer): its main part alone in
// bytes of document.xml per second, the whole package, and reading that
// package back for comparison, also in bytes of document.xml per second.
// The same document with the built-in style sheet, a list item every tenth
// paragraph, a footnote and a comment on every page: written whole and read
// back, in bytes of all its parts per second.
#include "doc/document/document.h"
#include "doc_generator.h"
#include "docx/read/reader.h"
#include "docx/write/parts.h"
#include "docx/write/rels.h"
#include "docx/write/story.h"
#include "docx/write/write.h"
#include "story_package.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

using namespace brivel;

doc::Document sample(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i)
    text += "Paragraph " + std::to_string(i) + " holds a sentence of ordinary words & a tab\there.\n";
  doc::Document d = doc::Document::from_text(text);
  d.core.title = "Benchmark";
  d.core.creator = "Brivel";
  for (int i = 0; i < 50; ++i) {
    doc::Source s;
    s.tag = "S" + std::to_string(i);
    s.kind = "article";
    s.author = "Smith, John Paul; Doe, Jane";
    s.title = "A title";
    s.accessed = "2024-05-06";
    d.sources.push_back(std::move(s));
  }
  d.custom_props.push_back({"Client", "lpwstr", "Acme"});
  return d;
}

void BM_WriteAs(benchmark::State& state) {
  const doc::Document d = sample(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = docx::write::write_as(d, docx::Flavor::Document);
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteAs)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The parts alone, without the ZIP writer's deflating.
void BM_WriteParts(benchmark::State& state) {
  const doc::Document d = sample(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    auto parts = docx::write::write_parts(d, docx::Flavor::Document);
    bytes = 0;
    for (const auto& part : *parts) bytes += part.second.size();
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteParts)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// About twelve paragraphs a page.
constexpr size_t PARAS_PER_PAGE = 12;

const doc::Document& pages_document(size_t pages) {
  static std::map<size_t, doc::Document> built;
  auto it = built.find(pages);
  if (it == built.end()) it = built.emplace(pages, bench::build_document(pages * PARAS_PER_PAGE)).first;
  return it->second;
}

void BM_WriteMainPart(benchmark::State& state) {
  const doc::Document& d = pages_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    docx::write::Writer writer(d);
    docx::write::PartRels rels;
    const std::string main = docx::write::main_part(writer, rels);
    bytes = main.size();
    benchmark::DoNotOptimize(main);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["document_mb"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteMainPart)->Arg(500)->Unit(benchmark::kMillisecond);

// The whole package, deflated; bytes are those of document.xml.
void BM_WritePackagePages(benchmark::State& state) {
  const doc::Document& d = pages_document(static_cast<size_t>(state.range(0)));
  const auto parts = docx::write::write_parts(d, docx::Flavor::Document);
  size_t main_size = 0;
  for (const auto& [name, bytes] : *parts)
    if (name == "word/document.xml") main_size = bytes.size();
  size_t package = 0;
  for (auto _ : state) {
    auto out = docx::write::write_as(d, docx::Flavor::Document);
    package = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(main_size) * state.iterations());
  state.counters["package_mb"] = static_cast<double>(package) / 1e6;
}
BENCHMARK(BM_WritePackagePages)->Arg(500)->Unit(benchmark::kMillisecond);

// Reading the package written above, for comparison.
void BM_ReadWrittenPages(benchmark::State& state) {
  const doc::Document& d = pages_document(static_cast<size_t>(state.range(0)));
  const auto parts = docx::write::write_parts(d, docx::Flavor::Document);
  size_t main_size = 0;
  for (const auto& [name, bytes] : *parts)
    if (name == "word/document.xml") main_size = bytes.size();
  const auto package = docx::write::write_as(d, docx::Flavor::Document);
  for (auto _ : state) {
    auto back = docx::read::read(*package);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(main_size) * state.iterations());
}
BENCHMARK(BM_ReadWrittenPages)->Arg(500)->Unit(benchmark::kMillisecond);

// The story-reading benchmark's 500-page package (fields, bookmarks,
// hyperlinks, tracked insertions), read once and written back: the main
// part, in bytes of the document.xml written per second.
void BM_WriteReadStories(benchmark::State& state) {
  const auto [package, read_size] = bench::story_package(static_cast<int>(state.range(0)));
  const auto d = docx::read::read(package);
  size_t bytes = 0;
  for (auto _ : state) {
    docx::write::Writer writer(*d);
    docx::write::PartRels rels;
    const std::string main = docx::write::main_part(writer, rels);
    bytes = main.size();
    benchmark::DoNotOptimize(main);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["document_mb"] = static_cast<double>(bytes) / 1e6;
  state.counters["read_document_mb"] = static_cast<double>(read_size) / 1e6;
}
BENCHMARK(BM_WriteReadStories)->Arg(500)->Unit(benchmark::kMillisecond);

// The 500-page document with the stories of the styles, numbering, notes
// and comments parts.
const doc::Document& notes_document(size_t pages) {
  static std::map<size_t, doc::Document> built;
  auto it = built.find(pages);
  if (it != built.end()) return it->second;
  doc::Document d = bench::build_document(pages * PARAS_PER_PAGE);
  d.styles = Arc<doc::StyleSheet>(doc::StyleSheet::builtin());
  d.numbering.abstracts.push_back(doc::AbstractNum{1, std::nullopt, doc::levels_for(doc::ListKind::Number)});
  d.numbering.nums.push_back(doc::Num{1, 1, {}, {}});
  uint32_t next_part = 1'000'000;
  uint32_t comment_id = 0;
  size_t paragraph = 0;
  for (auto& block : d.body) {
    doc::Paragraph* p = block.make_mut().para();
    if (!p) continue;
    if (paragraph % 10 == 0) p->props.make_mut().numbering = doc::NumRef{1, 0};
    if (paragraph % PARAS_PER_PAGE == 0) {
      const uint32_t note = next_part++;
      doc::Part part;
      part.kind = doc::PartKind::Footnote;
      part.blocks = doc::BlockList{doc::para_block(doc::Paragraph::with_text("A footnote of the page.", {}))};
      d.parts.emplace(note, std::move(part));
      (void)p->insert_object(p->text.size(), doc::InlineObject(doc::InlineObject::NoteRef{doc::NoteKind::Footnote, note, {}}),
                             {});
      const uint32_t text = next_part++;
      doc::Part comment_part;
      comment_part.kind = doc::PartKind::Comment;
      comment_part.blocks = doc::BlockList{doc::para_block(doc::Paragraph::with_text("A remark on the page.", {}))};
      d.parts.emplace(text, std::move(comment_part));
      doc::Comment comment;
      comment.author = "Reviewer";
      comment.date = "2026-01-01T00:00:00Z";
      comment.part = text;
      d.comments.emplace(comment_id, comment);
      (void)p->insert_object(0, doc::InlineObject(doc::InlineObject::CommentStart{comment_id}), {});
      (void)p->insert_object(p->text.size(), doc::InlineObject(doc::InlineObject::CommentEnd{comment_id}), {});
      ++comment_id;
    }
    ++paragraph;
  }
  return built.emplace(pages, std::move(d)).first->second;
}

size_t parts_size(const doc::Document& d) {
  const auto parts = docx::write::write_parts(d, docx::Flavor::Document);
  size_t bytes = 0;
  for (const auto& part : *parts) bytes += part.second.size();
  return bytes;
}

void BM_WriteNotesPages(benchmark::State& state) {
  const doc::Document& d = notes_document(static_cast<size_t>(state.range(0)));
  const size_t bytes = parts_size(d);
  for (auto _ : state) {
    auto out = docx::write::write_parts(d, docx::Flavor::Document);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["parts_mb"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteNotesPages)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// Reading that package back, in the same bytes, for comparison.
void BM_ReadNotesPages(benchmark::State& state) {
  const doc::Document& d = notes_document(static_cast<size_t>(state.range(0)));
  const size_t bytes = parts_size(d);
  const auto package = docx::write::write_as(d, docx::Flavor::Document);
  for (auto _ : state) {
    auto back = docx::read::read(*package);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReadNotesPages)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
