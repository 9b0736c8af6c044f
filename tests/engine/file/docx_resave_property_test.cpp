// Random command sequences, each saved as Word, reopened and saved again:
// the second trip must change nothing (the two reopened documents are equal
// in the JSON document form, the two saved packages hold the same parts),
// and the first must keep the text of every story the commands made. A
// fault prints its seed and the commands; the environment variables
// BRIVEL_RESAVE_SEED (one seed) and BRIVEL_RESAVE_COUNT (how many seeds, 40
// by default) run others.

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "docx/zip/zip_reader.h"
#include "engine/cmd/registry.h"
#include "engine/io/io.h"
#include "engine/session.h"
#include "json/reader.h"
#include "support/files.h"
#include "support/seeds.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using Rng = std::mt19937_64;

// A 4 × 4 PNG.
constexpr std::string_view PNG_BASE64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4IScHRwzEcQCxYxBBO0tjggAAAABJRU5ErkJggg==";

using ::brivel::test::env_number;

size_t pick(Rng& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

bool run(Session& s, std::string_view id, const std::string& params) {
  auto p = json::parse(params);
  return p && s.run(id, *p).has_value();
}

// An offset in the paragraph's text where a caret may stand: the start of a
// character, never inside an object's anchor.
uint64_t caret_offset(const doc::Paragraph& para, Rng& rng) {
  std::vector<uint64_t> stops{0};
  for (size_t i = 0; i < para.text.size();) {
    const auto b = static_cast<unsigned char>(para.text[i]);
    i += b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    stops.push_back(std::min(i, para.text.size()));
  }
  return stops[pick(rng, stops.size())];
}

// The caret (or, with `range`, a selection within one paragraph) at a
// random place of the body.
bool place(Session& s, Rng& rng, bool range) {
  const std::vector<doc::Path> paths = s.doc.para_paths(doc::StoryRef::body());
  if (paths.empty()) return false;
  const doc::Path& path = paths[pick(rng, paths.size())];
  const doc::Paragraph* para = s.doc.para(doc::StoryRef::body(), path);
  if (!para) return false;
  uint64_t a = caret_offset(*para, rng), b = range ? caret_offset(*para, rng) : a;
  if (b < a) std::swap(a, b);
  s.sel = Selection{doc::Pos{doc::StoryRef::body(), path, a}, doc::Pos{doc::StoryRef::body(), path, b}};
  return true;
}

std::string word(Rng& rng) {
  static const std::vector<std::string> WORDS = {"alpha", "Beta", "gamma delta", "épée", "中文", "x&y<z>", "tab\there",
                                                 "Ωmega", "42", "\"quoted\"", "end."};
  return WORDS[pick(rng, WORDS.size())];
}

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\t') {
      out += "\\t";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

struct Step {
  const char* what;
  // Whether the step needs a selection in place of a caret.
  bool range;
  std::function<std::string(Rng&)> command;  // "id params"
};

// What a user does. A step's command is "id params", several of them one
// a line; the line "@select-note" selects the start of the last footnote's
// text.
const std::vector<Step> STEPS = {
    {"type", false, [](Rng& r) { return "text.insert {\"text\":" + json_text(word(r) + " ") + "}"; }},
    {"new paragraph", false, [](Rng&) { return std::string("text.newParagraph {}"); }},
    {"bold", true, [](Rng&) { return std::string("format.bold {}"); }},
    {"italic", true, [](Rng&) { return std::string("format.italic {}"); }},
    {"underline", true, [](Rng&) { return std::string("format.underline {}"); }},
    {"size", true, [](Rng& r) { return "format.size {\"size\":" + std::to_string(8 + pick(r, 20)) + "}"; }},
    {"colour", true, [](Rng&) { return std::string("format.color {\"color\":\"C00000\"}"); }},
    {"highlight", true, [](Rng&) { return std::string("format.highlight {\"color\":\"yellow\"}"); }},
    {"align", false, [](Rng& r) {
       static const char* V[] = {"left", "center", "right", "justify"};
       return std::string("para.align {\"value\":\"") + V[pick(r, 4)] + "\"}";
     }},
    {"heading", false, [](Rng& r) { return "para.style {\"style\":\"Heading" + std::to_string(1 + pick(r, 3)) + "\"}"; }},
    {"bullets", false, [](Rng&) { return std::string("para.bullets {}"); }},
    {"spacing", false, [](Rng&) { return std::string("para.spacing {\"before\":6,\"after\":12}"); }},
    {"table", false, [](Rng& r) {
       return "insert.table {\"rows\":" + std::to_string(1 + pick(r, 3)) + ",\"cols\":" + std::to_string(1 + pick(r, 3)) + "}";
     }},
    {"footnote", false, [](Rng& r) { return "references.footnote {\"text\":" + json_text(word(r)) + "}"; }},
    {"endnote", false, [](Rng& r) { return "references.endnote {\"text\":" + json_text(word(r)) + "}"; }},
    {"comment", true, [](Rng& r) { return "review.newComment {\"text\":" + json_text(word(r)) + "}"; }},
    {"link", false, [](Rng&) { return std::string("insert.link {\"url\":\"https://example.org/a?b=1&c=2\",\"text\":\"site\"}"); }},
    {"bookmark", true, [](Rng& r) { return "insert.bookmark {\"name\":\"mark" + std::to_string(pick(r, 1000)) + "\"}"; }},
    {"text box", false, [](Rng& r) { return "insert.textBox {\"text\":" + json_text(word(r)) + "}"; }},
    {"shape", false, [](Rng& r) {
       static const char* K[] = {"rectangle", "ellipse", "triangle", "star", "line"};
       return std::string("insert.shape {\"kind\":\"") + K[pick(r, 5)] + "\"}";
     }},
    {"picture", false, [](Rng&) { return "insert.picture {\"data\":\"" + std::string(PNG_BASE64) + "\"}"; }},
    {"equation", false, [](Rng&) { return std::string("insert.equation {\"linear\":\"a^2+b^2=c^2\"}"); }},
    {"header", false, [](Rng& r) { return "insert.header {\"text\":" + json_text(word(r)) + "}"; }},
    {"margins", false, [](Rng&) { return std::string("layout.margins {\"preset\":\"narrow\"}"); }},
    {"orientation", false, [](Rng&) { return std::string("layout.orientation {\"value\":\"landscape\"}"); }},
    {"columns", false, [](Rng&) { return std::string("layout.columns {\"count\":2}"); }},
    {"page break", false, [](Rng&) { return std::string("insert.pageBreak {}"); }},
    {"symbol", false, [](Rng&) { return std::string("insert.symbol {\"char\":\"\\u2603\"}"); }},
    {"field", false, [](Rng&) { return std::string("insert.field {\"instr\":\"PAGE\"}"); }},
    {"caption", false, [](Rng&) { return std::string("references.caption {\"label\":\"Figure\",\"text\":\"cap\"}"); }},
    {"track changes", false, [](Rng&) { return std::string("review.trackChanges {}"); }},
    {"delete", true, [](Rng&) { return std::string("text.delete {}"); }},
    {"undo", false, [](Rng&) { return std::string("edit.undo {}"); }},
    {"numbered equation", false,
     [](Rng&) { return std::string("insert.equation {\"linear\":\"a+b\"}\nequation.number {\"value\":true}"); }},
    {"picture in a text box", false,
     [](Rng&) { return "insert.textBox {\"text\":\"hello\"}\ninsert.picture {\"data\":\"" + std::string(PNG_BASE64) + "\"}"; }},
    {"citation style", false, [](Rng&) { return std::string("references.citationStyle {\"style\":\"Chicago\"}"); }},
    {"comment in a note", false,
     [](Rng&) { return std::string("references.footnote {\"text\":\"note text\"}\n@select-note\nreview.newComment {\"text\":\"on the note\"}"); }},
    {"drop cap", false, [](Rng&) { return std::string("insert.dropCap {\"lines\":3}"); }},
};


// Selects the first characters of the last footnote's text.
bool select_note(Session& s) {
  std::optional<uint32_t> last;
  for (const auto& [id, part] : s.doc.parts)
    if (part.kind == doc::PartKind::Footnote) last = id;
  if (!last) return false;
  const doc::StoryRef story = doc::StoryRef::part(*last);
  const std::vector<doc::Path> paths = s.doc.para_paths(story);
  if (paths.empty()) return false;
  const doc::Paragraph* para = s.doc.para(story, paths.back());
  if (!para) return false;
  const uint64_t end = para->text.size();
  s.sel = Selection{doc::Pos{story, paths.back(), end >= 4 ? end - 4 : 0}, doc::Pos{story, paths.back(), end}};
  return true;
}

// Runs a step's commands; what was done, for the log.
std::string run_step(Session& s, const std::string& commands) {
  std::string log;
  size_t start = 0;
  while (start <= commands.size()) {
    size_t end = commands.find('\n', start);
    if (end == std::string::npos) end = commands.size();
    const std::string line = commands.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    bool done = false;
    if (line == "@select-note") {
      done = select_note(s);
    } else {
      const size_t space = line.find(' ');
      done = run(s, line.substr(0, space), line.substr(space + 1));
    }
    log += "  " + line + (done ? "\n" : "  (refused)\n");
  }
  return log;
}

std::string json_of(const doc::Document& doc) {
  auto saved = io::save_bytes_opts("model.json", doc, std::nullopt);
  if (!saved) return "not saved: " + saved.error();
  return std::string(saved->bytes.begin(), saved->bytes.end());
}

// The text of every story the document shows, sorted: the reader may
// number parts anew. A note whose reference was deleted is shown nowhere
// (and not written).
std::vector<std::string> story_texts(const doc::Document& doc) {
  std::vector<doc::StoryRef> from{doc::StoryRef::body()};
  for (const auto& [id, part] : doc.parts)
    if (part.kind == doc::PartKind::Header || part.kind == doc::PartKind::Footer || part.kind == doc::PartKind::Comment)
      from.push_back(doc::StoryRef::part(id));
  const auto shown = doc.reachable(from, [](const doc::InlineObject& o) {
    std::vector<std::pair<uint32_t, std::vector<doc::PartKind>>> out;
    if (const auto* note = o.as<doc::InlineObject::NoteRef>()) {
      out.push_back({note->id, {doc::PartKind::Footnote, doc::PartKind::Endnote}});
    } else if (o.is<doc::InlineObject::Shape>() || o.is<doc::InlineObject::Group>()) {
      for (uint32_t box : o.text_boxes()) out.push_back({box, {doc::PartKind::TextBox}});
    }
    return out;
  });
  std::vector<std::string> texts;
  for (const doc::StoryRef& story : shown) texts.push_back(doc.plain_text(story));
  std::sort(texts.begin(), texts.end());
  return texts;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += "  [" + t + "]\n";
  return out;
}

// Where the JSON forms first differ, with some context.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 120 ? at - 120 : 0;
  return "first saved and reopened: ..." + a.substr(from, 240) + "\nsecond: ..." + b.substr(from, 240);
}

struct Trip {
  doc::Document doc;
  // The saved package's part names, sorted.
  std::vector<std::string> parts;
};

std::expected<Trip, std::string> docx_trip(const doc::Document& doc) {
  auto saved = io::save_bytes_opts("trip.docx", doc, std::nullopt);
  if (!saved) return std::unexpected("not saved: " + saved.error());
  auto opened = io::open_bytes("trip.docx", saved->bytes);
  if (!opened) return std::unexpected("not opened again: " + opened.error());
  Trip trip{std::move(*opened), {}};
  if (auto zip = docx::zip::ZipReader::open(saved->bytes))
    for (const auto& entry : zip->entries()) trip.parts.push_back(entry.name);
  std::sort(trip.parts.begin(), trip.parts.end());
  return trip;
}

// Where a sequence starts: a new document, or a Word file holding what the
// model keeps as read (pictures with their markup, an embedded object, a
// diagram, drawings of other programs).
const std::vector<std::string> STARTS = {
    "",
    "cli/data/picture-and-equation.docx",
    "docx/data/kept/ole-object.docx",
    "docx/data/diagram/picture.docx",
    "engine/objects/data/peer_drawings/lo.docx",
    "engine/objects/data/peer_drawings/pandoc.docx",
};

doc::Document start(const std::string& file) {
  if (file.empty()) return doc::Document();
  const std::vector<uint8_t> bytes = ::brivel::test::read_bytes(std::string(BRIVEL_TESTS_ROOT) + "/" + file);
  auto opened = io::open_bytes(file, bytes);
  EXPECT_TRUE(opened) << file;
  return opened ? std::move(*opened) : doc::Document();
}

TEST(DocxResave, RandomCommandsSurviveASecondTripUnchanged) {
  const auto registry = std::make_shared<const Registry>(cmd::registry());
  const uint64_t only = env_number("BRIVEL_RESAVE_SEED", 0);
  const uint64_t count = only ? 1 : env_number("BRIVEL_RESAVE_COUNT", 40);
  const std::vector<Step>& steps_in_use = STEPS;
  size_t failures = 0;
  for (uint64_t k = 0; k < count && failures < 3; ++k) {
    const uint64_t seed = only ? only : 1 + k;
    Rng rng(seed);
    const std::string& from = STARTS[pick(rng, STARTS.size())];
    Session s(start(from), registry);
    std::string log = "  (from " + (from.empty() ? std::string("a new document") : from) + ")\n";
    const size_t steps = 4 + pick(rng, 16);
    for (size_t i = 0; i < steps; ++i) {
      const size_t at = pick(rng, steps_in_use.size());
      const Step& step = steps_in_use[at];
      if (!place(s, rng, step.range)) continue;
      log += run_step(s, step.command(rng));
    }
    const auto first = docx_trip(s.doc);
    if (!first) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (BRIVEL_RESAVE_SEED=" << seed << "): " << first.error() << "\n" << log;
      continue;
    }
    const auto second = docx_trip(first->doc);
    if (!second) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (BRIVEL_RESAVE_SEED=" << seed << "), second trip: " << second.error() << "\n"
                    << log;
      continue;
    }
    const std::vector<std::string> made = story_texts(s.doc), read = story_texts(first->doc);
    const std::string a = json_of(first->doc), b = json_of(second->doc);
    // The file saved again holds the same parts under the same names.
    const bool same_parts = first->parts == second->parts;
    if (made != read || a != b || !same_parts) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (BRIVEL_RESAVE_SEED=" << seed << "), commands:\n"
                    << log
                    << (made != read ? "story texts made:\n" + joined(made) + "read back:\n" + joined(read) : "")
                    << (a != b ? first_difference(a, b) : "")
                    << (same_parts ? "" : "parts saved first:\n" + joined(first->parts) + "saved again:\n" + joined(second->parts));
    }
  }
}

}  // namespace
}  // namespace brivel::engine
