// Style resolution over a whole document: every run of a document of 5,000
// and of 50,000 paragraphs resolved as layout resolves it (paragraph style
// chain, run style chain, direct formatting), and every paragraph of it.
//
// The sheet is the built-in one plus a realistic house style: body text two
// and three levels below Normal (with tab stops and indents in character
// units), a callout below Quote, and character styles below Strong and the
// default paragraph font. Paragraphs carry 3 to 5 runs; about a third of the
// runs name a character style and most carry some direct formatting.
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace brivel::doc;

Style paragraph_style(std::string id, std::string based_on) {
  Style s;
  s.id = id;
  s.name = std::move(id);
  s.based_on = std::move(based_on);
  s.next = s.id;
  return s;
}

StyleSheet house_sheet() {
  StyleSheet sheet = StyleSheet::builtin();

  Style body = paragraph_style("BodyText", "Normal");
  body.para.space_after = 6;
  body.para.tabs = std::vector<TabStop>{{72, TabAlign::Left, TabLeader::None}, {144, TabAlign::Left, TabLeader::None}};
  body.chr.font = "Source Serif 4";
  body.chr.size = 11;
  sheet.upsert(body);

  Style indent = paragraph_style("BodyIndent", "BodyText");
  indent.para.indent_left_chars = 2;
  indent.para.tabs = std::vector<TabStop>{{72.2f, TabAlign::Clear, TabLeader::None},
                                          {216, TabAlign::Right, TabLeader::Dot}};
  sheet.upsert(indent);

  Style note = paragraph_style("BodyNote", "BodyIndent");
  note.chr.size = 9.5f;
  note.chr.color = TextColor::of(Rgb{0x40, 0x40, 0x40});
  sheet.upsert(note);

  Style callout = paragraph_style("Callout", "Quote");
  callout.para.borders = Borders{Border{BorderStyle::Single, 1, Rgb{0x15, 0x60, 0x82}, 4}};
  callout.chr.bold = true;
  sheet.upsert(callout);

  Style code;
  code.id = "CodeChar";
  code.name = "Code";
  code.kind = StyleKind::Character;
  code.based_on = "DefaultParagraphFont";
  code.chr.font = "JetBrains Mono";
  code.chr.size = 10;
  sheet.upsert(code);

  Style key;
  key.id = "KeyTerm";
  key.name = "Key Term";
  key.kind = StyleKind::Character;
  key.based_on = "Strong";
  key.chr.color = TextColor::of(Rgb{0x0F, 0x47, 0x61});
  sheet.upsert(key);
  return sheet;
}

const char* const PARA_STYLES[] = {"BodyText", "BodyText", "BodyText", "BodyIndent", "BodyNote", "Heading1",
                                   "Heading2", "Heading3",  "ListParagraph", "Callout", "BodyText", "BodyIndent"};
const char* const RUN_STYLES[] = {"Strong", "Emphasis", "Hyperlink", "CodeChar", "KeyTerm"};

Paragraph make_para(size_t k) {
  Paragraph p;
  const size_t runs = 3 + k % 3;
  for (size_t r = 0; r < runs; ++r) {
    Run run;
    run.len = 12 + (k + r) % 40;
    p.text.append(run.len, 'x');
    const size_t n = k * 7 + r * 3;
    if (n % 3 == 0) run.props.make_mut().style = RUN_STYLES[n % std::size(RUN_STYLES)];
    if (n % 2 == 0) run.props.make_mut().bold = true;
    if (n % 5 == 0) run.props.make_mut().italic = true;
    if (n % 7 == 0) run.props.make_mut().size = 13;
    if (n % 11 == 0) run.props.make_mut().color = TextColor::of(Rgb{0xC0, 0, 0});
    if (n % 13 == 0) run.props.make_mut().lang = "pl-PL";
    p.runs.push_back(std::move(run));
  }
  // One paragraph in twelve without a style: it resolves as Normal.
  if (k % 12 != 11) p.props.make_mut().style = PARA_STYLES[k % std::size(PARA_STYLES)];
  if (k % 9 == 0) p.props.make_mut().space_before = 12;
  return p;
}

Document make_document(size_t paras) {
  Document doc;
  doc.styles = brivel::Arc<StyleSheet>(house_sheet());
  doc.body.clear();
  doc.body.reserve(paras);
  for (size_t k = 0; k < paras; ++k) doc.body.push_back(para_block(make_para(k)));
  return doc;
}

const Document& document(size_t paras) {
  static const Document small = make_document(5'000);
  static const Document large = make_document(50'000);
  return paras == 5'000 ? small : large;
}

void BM_ResolveEveryRun(benchmark::State& state) {
  const Document& doc = document(static_cast<size_t>(state.range(0)));
  const StyleSheet& sheet = *doc.styles;
  size_t runs = 0;
  for (const auto& block : doc.body) runs += block->para()->runs.size();
  for (auto _ : state) {
    for (const auto& block : doc.body) {
      const Paragraph& p = *block->para();
      const std::optional<std::string_view> style =
          p.props->style ? std::optional<std::string_view>(*p.props->style) : std::nullopt;
      for (const Run& run : p.runs) {
        ResolvedChar r = sheet.resolve_char(style, *run.props);
        benchmark::DoNotOptimize(r);
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(runs * state.iterations()));
  state.counters["runs"] = static_cast<double>(runs);
  // Seconds per run (printed with an SI prefix: "340n" is 340 ns).
  state.counters["per_run"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate |
                                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResolveEveryRun)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_ResolveEveryParagraph(benchmark::State& state) {
  const Document& doc = document(static_cast<size_t>(state.range(0)));
  const StyleSheet& sheet = *doc.styles;
  for (auto _ : state) {
    for (const auto& block : doc.body) {
      ResolvedPara r = sheet.resolve_para(block->para()->props);
      benchmark::DoNotOptimize(r);
    }
  }
  const double paras = static_cast<double>(doc.body.size());
  state.SetItemsProcessed(static_cast<int64_t>(doc.body.size() * state.iterations()));
  state.counters["per_para"] =
      benchmark::Counter(paras, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResolveEveryParagraph)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// Building the built-in sheet: every new document and every read of a
// document file that lacks a style key pays it once.
void BM_BuiltinSheet(benchmark::State& state) {
  for (auto _ : state) {
    StyleSheet sheet = StyleSheet::builtin();
    benchmark::DoNotOptimize(sheet);
  }
}
BENCHMARK(BM_BuiltinSheet)->Unit(benchmark::kMicrosecond);

}  // namespace
