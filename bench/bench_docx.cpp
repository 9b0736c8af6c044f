// The DOCX layer on the path of every open and save: parsing a document part
// into the element tree (1 MB and 10 MB), the strict well-formedness test of
// parts carried byte for byte (1 MB and 10 MB), opening a package and reading every
// part (20 and 200 parts), and writing parts and packages.
#include "doc/document/document.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"
#include "docx/xml/writer.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brivel::docx;

// Text of varying words, so that parts compress about as well as real ones.
std::string sentence(uint32_t& seed) {
  // Some of the words hold &, <, > or quotes, which XML text or attributes may need escaped, and
  // one holds a two-byte UTF-8 letter, so the parts built from them are not plain ASCII runs.
  static constexpr std::string_view WORDS[] = {
      "the",    "quick",   "brown",  "fox",     "jumps",   "over",     "lazy",   "dog",      "while",
      "text",   "flows",   "on",     "Tom",     "&",       "Jerry",    "said",   "\"hello\"", "to",
      "<world>", "caf\xC3\xA9", "owners", "agreed", "meeting", "minutes", "budget", "2024",    "report",
      "section", "figure", "table",  "results", "however", "therefore", "which", "contract", "party"};
  std::string out;
  // Six to fourteen words, from the seed as it comes in: seed 1 gives 6 + 1 = 7. The seed belongs
  // to the caller, so the next call goes on from where this one stopped.
  const int count = 6 + static_cast<int>(seed % 9);
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The index comes from the upper half of the seed, because the low bits of a generator modulo
    // 2^32 repeat after a short cycle.
    out.append(WORDS[(seed >> 16) % std::size(WORDS)]);
    out.push_back(' ');
  }
  return out;
}

// A body part shaped like real ones: paragraphs with properties, runs with
// formatting, text with the odd escaped character and white space kept.
std::string document_xml(size_t target_bytes, uint32_t seed = 1) {
  // The seed is a local copy here, so equal arguments give the same text byte for byte and runs
  // stay comparable.
  W w;
  w.open("w:document", xml::body_ns());
  w.open("w:body");
  // The size is tested only between paragraphs, so the text can pass the target by up to a
  // paragraph plus the closing tags; callers therefore count the real size of the text. A target
  // of 0 gives an empty body.
  for (size_t i = 0; w.buf.size() < target_bytes; ++i) {
    w.open("w:p", {{"w14:paraId", "1A2B3C4D"}, {"w:rsidR", "00A1B2C3"}, {"w:rsidRDefault", "00A1B2C3"}});
    w.open("w:pPr");
    w.val("w:pStyle", i % 7 == 0 ? "Heading1" : "Normal");
    w.empty("w:spacing", {{"w:before", "120"}, {"w:after", "240"}, {"w:line", "276"}, {"w:lineRule", "auto"}});
    w.empty("w:ind", {{"w:left", "720"}, {"w:hanging", "360"}});
    w.close("w:pPr");
    for (int r = 0; r < 3; ++r) {
      w.open("w:r", {{"w:rsidRPr", "00D4E5F6"}});
      w.open("w:rPr");
      w.empty("w:rFonts", {{"w:ascii", "Aptos"}, {"w:hAnsi", "Aptos"}, {"w:cs", "Times New Roman"}});
      // Bold goes to the middle run of the three alone, so neighbouring runs differ in formatting.
      if (r == 1) w.empty("w:b");
      w.val("w:sz", "24");
      w.val("w:lang", "en-US");
      w.close("w:rPr");
      // Each sentence ends in a space, which the preserve setting keeps significant. The call also
      // moves the seed on, so the next run starts from a new state.
      w.leaf("w:t", {{"xml:space", "preserve"}}, sentence(seed));
      w.close("w:r");
    }
    w.close("w:p");
  }
  w.close("w:body");
  w.close("w:document");
  return w.buf;
}

// The text is built before the loop and not timed. The tree is destroyed at the end of each pass,
// so freeing it is part of the figure.
void BM_XmlParse(benchmark::State& state) {
  // The argument is in MiB: 10 << 20 is 10,485,760 bytes.
  const std::string text = document_xml(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    auto root = xml::parse(text);
    if (!root) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_XmlWellFormed(benchmark::State& state) {
  const std::string text = document_xml(static_cast<size_t>(state.range(0)) << 20);
  // A view of the string's own bytes, without a copy, so the string must outlive the loop.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    auto fault = xml::well_formed_error(bytes);
    // The reverse of the parse's test: a value here means an error, and an empty result means the
    // text passed.
    if (fault) state.SkipWithError("not well-formed");
    benchmark::DoNotOptimize(fault);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlWellFormed)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Times document_xml itself, so the figure covers picking the words as well as writing the tags.
void BM_XmlWrite(benchmark::State& state) {
  const size_t target = static_cast<size_t>(state.range(0)) << 20;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = document_xml(target);
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_XmlWrite)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// A package of `parts` parts: mostly XML parts of 20 to 200 KB, every tenth
// a stored picture of 100 KB.
std::vector<package::Entry> package_parts(size_t parts) {
  std::vector<package::Entry> entries;
  uint32_t seed = 12345;
  for (size_t i = 0; i < parts; ++i) {
    // Indexes 9, 19, 29 and so on become pictures: 2 among 20 parts, 20 among 200.
    if (i % 10 == 9) {
      std::vector<uint8_t> picture(100 * 1024);
      // Pseudo-random bytes hardly compress. The seed runs on from one picture to the next, so
      // their contents differ.
      for (auto& b : picture) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
      entries.emplace_back("word/media/image" + std::to_string(i) + ".png", std::move(picture));
    } else {
      // Here i % 10 is 0 to 8, so the target sizes climb from 20 KiB to 180 KiB and start over
      // after each picture. The index also seeds the text, so parts with the same target still
      // differ in wording.
      const std::string xml_text = document_xml(20 * 1024 + (i % 10) * 20 * 1024, static_cast<uint32_t>(i));
      entries.emplace_back("word/part" + std::to_string(i) + ".xml", std::vector<uint8_t>(xml_text.begin(), xml_text.end()));
    }
  }
  return entries;
}

// Sums the sizes before compression, the base of the package benchmarks' rates. Ten parts have
// targets of 900 KiB of XML plus 100 KiB of picture, so 20 parts come to a little over 2,000 KiB.
size_t total_bytes(const std::vector<package::Entry>& entries) {
  size_t n = 0;
  for (const auto& [name, data] : entries) n += data.size();
  return n;
}

void BM_PackageOpenReadAll(benchmark::State& state) {
  const auto entries = package_parts(static_cast<size_t>(state.range(0)));
  const auto archive = package::zip_entries(entries);
  if (!archive) return state.SkipWithError("zip_entries failed");
  for (auto _ : state) {
    // A new package is opened in each pass, so nothing one package object holds can speed up the
    // next pass.
    auto package = Package::open(*archive);
    if (!package) return state.SkipWithError("open failed");
    size_t sum = 0;
    // The names come from the very entries that were zipped, so each lookup asks for a part that
    // was put in. Adding up the sizes gives the loop a result that depends on every read.
    for (const auto& [name, data] : entries) sum += package->get(name)->size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes(entries)));
  // The compressed size in units of 10^6 bytes, to set against the uncompressed bytes behind the
  // rate.
  state.counters["archive_MB"] = static_cast<double>(archive->size()) / 1e6;
}
BENCHMARK(BM_PackageOpenReadAll)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PackageOpenParseAll(benchmark::State& state) {
  const auto entries = package_parts(static_cast<size_t>(state.range(0)));
  const auto archive = package::zip_entries(entries);
  if (!archive) return state.SkipWithError("zip_entries failed");
  for (auto _ : state) {
    auto package = Package::open(*archive);
    if (!package) return state.SkipWithError("open failed");
    for (const auto& [name, data] : entries) {
      // Pictures are passed over, as they are not XML.
      if (!name.ends_with(".xml")) continue;
      auto root = package->xml(name);
      benchmark::DoNotOptimize(root);
    }
  }
  // The base is all parts, pictures included, as in BM_PackageOpenReadAll, so the two rates can be
  // compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes(entries)));
}
BENCHMARK(BM_PackageOpenParseAll)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ZipEntries(benchmark::State& state) {
  const auto entries = package_parts(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto archive = package::zip_entries(entries);
    benchmark::DoNotOptimize(archive);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes(entries)));
}
BENCHMARK(BM_ZipEntries)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);


// A package whose styles part holds `n` styles with run and paragraph
// formatting, and whose numbering part holds n / 4 nine-level lists.
std::vector<uint8_t> styled_package(int n) {
  // The leading space lets this follow an element name directly.
  const std::string ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::string styles = "<w:styles" + ns + "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>";
  for (int i = 0; i < n; ++i) {
    // Each style is based on the one at half its index, so the styles form a tree with short
    // chains: S5 leads to S2, S1 and S0, and S1999 reaches S0 in 11 steps.
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\"><w:name w:val=\"Style " +
              std::to_string(i) + "\"/><w:basedOn w:val=\"S" + std::to_string(i / 2) +
              "\"/><w:pPr><w:spacing w:before=\"120\" w:after=\"60\" w:line=\"276\"/><w:ind w:left=\"720\" w:hanging=\"360\"/>"
              "<w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/></w:tabs></w:pPr><w:rPr><w:rFonts w:ascii=\"Georgia\"/><w:b/>"
              "<w:color w:val=\"1F4E79\"/><w:sz w:val=\"28\"/></w:rPr></w:style>";
  }
  styles += "</w:styles>";
  std::string numbering = "<w:numbering" + ns + ">";
  // With n = 200 this makes 50 lists and 450 levels, with 2000 it makes 500 and 4,500.
  for (int a = 0; a < n / 4; ++a) {
    numbering += "<w:abstractNum w:abstractNumId=\"" + std::to_string(a) + "\">";
    for (int l = 0; l < 9; ++l)
      numbering += "<w:lvl w:ilvl=\"" + std::to_string(l) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
                   "<w:lvlText w:val=\"%1.\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>";
    // The list number is one above the abstract one because numId 0 means "no list" in
    // WordprocessingML.
    numbering += "</w:abstractNum><w:num w:numId=\"" + std::to_string(a + 1) + "\"><w:abstractNumId w:val=\"" +
                 std::to_string(a) + "\"/></w:num>";
  }
  numbering += "</w:numbering>";
  // Targets are relative to the folder of the document part, so styles.xml means word/styles.xml.
  // They must match the part names below.
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
      "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>"
      "</Relationships>";
  // The body is left empty so that the read is mostly the styles and lists.
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"word/document.xml", "<w:document" + ns + "><w:body/></w:document>"},
      {"word/_rels/document.xml.rels", rels},
      {"word/styles.xml", styles},
      {"word/numbering.xml", numbering},
  };
  std::vector<brivel::docx::package::Entry> entries;
  for (const auto& [name, text] : parts) entries.emplace_back(name, std::vector<uint8_t>(text.begin(), text.end()));
  return *brivel::docx::package::zip_entries(entries);
}

void BM_ReadStylesAndLists(benchmark::State& state) {
  const auto bytes = styled_package(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto doc = brivel::docx::read::read(bytes);
    benchmark::DoNotOptimize(doc);
  }
  // The rate is over the compressed package, unlike the other package benchmarks, so it does not
  // compare with theirs.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadStylesAndLists)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
