// Every Word fixture of the tests, opened, edited and saved as Word again:
// each XML part of each saved package must be well-formed to an XML parser
// other than ours (libxml2's xmllint). Our own reader forgives markup that
// Word, LibreOffice and python-docx refuse, so a round trip through us alone
// would hide a broken part.

#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "docx/zip/zip_reader.h"
#include "engine/cmd/registry.h"
#include "engine/io/io.h"
#include "engine/session.h"
#include "json/reader.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

namespace fs = std::filesystem;

// The largest part written out for the check; every fixture's parts are far
// below it.
constexpr uint64_t MAX_PART = 64ull << 20;
// Object anchors tried per document when looking for a picture or a canvas.
constexpr size_t MAX_TRIES = 64;

bool run(Session& s, std::string_view id, std::string_view params) {
  auto p = json::parse(params);
  return p && s.run(id, *p).has_value();
}

// Selects each object anchor of the body in turn until `id` succeeds on one.
bool on_first_object(Session& s, std::string_view id, std::string_view params) {
  size_t tries = 0;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = s.doc.para(doc::StoryRef::body(), path);
    if (!para || para->objects.empty()) continue;
    for (size_t at = para->text.find(doc::OBJECT_ANCHOR); at != std::string::npos;
         at = para->text.find(doc::OBJECT_ANCHOR, at + 1)) {
      if (++tries > MAX_TRIES) return false;
      s.sel = Selection{doc::Pos{doc::StoryRef::body(), path, at},
                        doc::Pos{doc::StoryRef::body(), path, at + doc::OBJECT_ANCHOR.size()}};
      if (run(s, id, params)) return true;
    }
  }
  return false;
}

struct Edit {
  const char* what;
  // False when the document has nothing the edit applies to.
  std::function<bool(Session&)> apply;
};

const std::array<Edit, 6> EDITS = {{
    {"watermark added", [](Session& s) { return run(s, "design.watermark", R"({"text":"ADDED <&> \"x\""})"); }},
    {"watermark changed",
     [](Session& s) {
       return s.doc.settings.watermark &&
              run(s, "design.watermark", R"({"text":"CHANGED","color":"FF0000","diagonal":false})");
     }},
    {"watermark removed",
     [](Session& s) { return s.doc.settings.watermark && run(s, "design.watermark", R"({"remove":true})"); }},
    {"picture recoloured", [](Session& s) { return on_first_object(s, "picture.color", R"({"mode":"grayscale"})"); }},
    {"canvas member moved",
     [](Session& s) { return on_first_object(s, "canvas.member", R"({"index":0,"x":12,"y":6})"); }},
    {"word typed",
     [](Session& s) {
       s.sel = Selection::caret(doc::Pos::body(0, 0));
       return run(s, "text.insert", R"({"text":"word "})");
     }},
}};

bool is_word_file(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".docx" || ext == ".docm" || ext == ".dotx" || ext == ".dotm";
}

bool is_xml_part(std::string_view name) {
  return name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
}

// Writes the XML parts of a saved package into `dir`, numbered; returns
// (file, "fixture: edit: part name") pairs. A part equal to one in `seen`
// (the same part saved after another edit) is checked once.
std::vector<std::pair<fs::path, std::string>> unpack(const std::vector<uint8_t>& bytes, const fs::path& dir,
                                                     const std::string& label, std::set<std::string>& seen) {
  std::vector<std::pair<fs::path, std::string>> files;
  auto zip = docx::zip::ZipReader::open(bytes);
  if (!zip) {
    ADD_FAILURE() << label << ": the saved package is no ZIP archive";
    return files;
  }
  fs::create_directories(dir);
  for (size_t i = 0; i < zip->entries().size(); ++i) {
    const std::string& name = zip->entries()[i].name;
    if (!is_xml_part(name)) continue;
    auto data = zip->locate(i);
    std::optional<std::vector<uint8_t>> text;
    if (data) {
      if (auto read = docx::zip::ZipReader::read(*data, MAX_PART, 0)) text = std::move(*read);
    }
    if (!text) {
      ADD_FAILURE() << label << ": " << name << " cannot be read back";
      continue;
    }
    if (!seen.emplace(text->begin(), text->end()).second) continue;
    const fs::path file = dir / (std::to_string(i) + ".xml");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(text->data()),
                                                 static_cast<std::streamsize>(text->size()));
    files.emplace_back(file, label + ": " + name);
  }
  return files;
}

// xmllint's complaints about the files, in one run for all of them.
std::string xmllint(const std::vector<std::pair<fs::path, std::string>>& files) {
  std::string command = "xmllint --noout --nonet";
  for (const auto& [file, label] : files) command += " '" + file.string() + "'";
  command += " 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> chunk{};
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) out.append(chunk.data(), n);
    ::pclose(pipe);
  }
  // Name each complaint by the fixture, the edit and the part.
  for (const auto& [file, label] : files) {
    const std::string path = file.string();
    for (size_t at = out.find(path); at != std::string::npos; at = out.find(path, at + label.size()))
      out.replace(at, path.size(), label);
  }
  return out;
}

TEST(SavedParts, EveryWordFixtureStaysWellFormedAfterEdits) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  std::vector<fs::path> fixtures;
  for (const auto& entry : fs::recursive_directory_iterator(BRIVEL_TESTS_ROOT))
    if (entry.is_regular_file() && is_word_file(entry.path())) fixtures.push_back(entry.path());
  std::sort(fixtures.begin(), fixtures.end());
  ASSERT_FALSE(fixtures.empty());

  const auto registry = std::make_shared<const Registry>(cmd::registry());
  const ::brivel::test::TempDir tmp("brivel-saved-parts");
  std::array<size_t, EDITS.size()> applied{};
  for (const fs::path& fixture : fixtures) {
    const std::string name = fs::relative(fixture, BRIVEL_TESTS_ROOT).string();
    const std::vector<uint8_t> bytes = ::brivel::test::read_bytes(fixture);
    // Fixtures that are meant not to open (broken, encrypted) have nothing
    // to save.
    auto opened = io::open_bytes(fixture.filename().string(), bytes);
    if (!opened) continue;
    const fs::path dir = tmp / std::to_string(&fixture - fixtures.data());
    std::vector<std::pair<fs::path, std::string>> parts;
    std::set<std::string> seen;
    for (size_t e = 0; e < EDITS.size(); ++e) {
      Session s(*opened, registry);
      if (!EDITS[e].apply(s)) continue;
      ++applied[e];
      const std::string label = name + ": " + EDITS[e].what;
      auto saved = io::save_bytes_opts("saved.docx", s.doc, std::nullopt);
      if (!saved) {
        ADD_FAILURE() << label << ": not saved: " << saved.error();
        continue;
      }
      auto files = unpack(saved->bytes, dir / std::to_string(e), label, seen);
      parts.insert(parts.end(), files.begin(), files.end());
    }
    if (!parts.empty()) {
      EXPECT_EQ(xmllint(parts), "");
    }
    fs::remove_all(dir);
  }
  // Every edit of the table met a fixture it applies to, so none of them
  // passes by checking nothing.
  for (size_t e = 0; e < EDITS.size(); ++e) EXPECT_GT(applied[e], 0u) << EDITS[e].what;
}

}  // namespace
}  // namespace brivel::engine
