// Random command sequences, each saved as Word, reopened and saved again:
// the second trip must change nothing (the two reopened documents are equal
// in the JSON document form, the two packages saved from them hold the same
// parts with the same bytes), and the first must keep the text of every
// story the commands made. The steps are drawn from every command of the
// command table that changes the document, with parameters that make it do
// what it is for where it needs some, and from a few steps of several
// commands. A fault prints its seed and the commands; the environment
// variables BRIVEL_RESAVE_SEED (one seed), BRIVEL_RESAVE_COUNT (how many
// seeds, 100 by default) and BRIVEL_RESAVE_FIRST (the first of them, 1 by
// default) run others. Faults of the package reader and
// writer that are known and being mended elsewhere stay out of the draw and
// the checks unless BRIVEL_RESAVE_KNOWN is set.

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
#include "support/temp_dir.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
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

// The Word file that insert.textFromFile and insert.object insert: text
// with a footnote, an endnote, a comment and a text box.
std::string g_insert_file;

void write_insert_file(const std::string& path, const std::shared_ptr<const Registry>& registry) {
  Session s(doc::Document(), registry);
  const auto must = [&](std::string_view id, const std::string& params) {
    auto p = json::parse(params);
    auto r = p ? s.run(id, *p) : CmdResult<json::Value>(json::Value());
    EXPECT_TRUE(r) << id << (r ? "" : ": " + r.error().to_string());
  };
  must("text.insert", R"({"text":"Inserted text "})");
  must("references.footnote", R"({"text":"inserted footnote"})");
  s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::body()));
  must("references.endnote", R"({"text":"inserted endnote"})");
  s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::body()));
  must("text.newParagraph", "{}");
  must("text.insert", R"({"text":"remarked upon"})");
  s.sel = Selection{doc::Pos::body(1, 0), doc::Pos::body(1, 8)};
  must("review.newComment", R"({"text":"inserted comment"})");
  s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::body()));
  must("insert.textBox", R"({"text":"inserted box"})");
  auto saved = io::save_bytes_opts(path, s.doc, std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(saved->bytes.data()), static_cast<std::streamsize>(saved->bytes.size()));
}

bool known_faults_too() { return env_number("BRIVEL_RESAVE_KNOWN", 0) != 0; }

struct Step {
  std::string what;
  // Whether the step needs a selection in place of a caret.
  bool range;
  std::function<std::string(Rng&)> command;  // "id params"
  // Set: the step shows a fault of the package reader or writer that is
  // known and being mended (what it is); drawn only with
  // BRIVEL_RESAVE_KNOWN set.
  const char* known = nullptr;
};

// What a user does in several commands, or with parameters that make a
// command do more than its table row below does. A step's command is "id
// params", several of them one a line; the line "@select-note" selects the
// end of the last footnote's text, "@note-start" puts the caret at its start.
const std::vector<Step> HAND_MADE = {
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
    {"rotated picture", false,
     [](Rng& r) {
       static const char* D[] = {"90", "180", "270"};
       return "insert.picture {\"data\":\"" + std::string(PNG_BASE64) + "\"}\narrange.rotation {\"degrees\":" + D[pick(r, 3)] + "}";
     }},
    {"picture rotated at an odd angle", false,
     [](Rng& r) {
       static const char* D[] = {"30", "175", "301"};
       return "insert.picture {\"data\":\"" + std::string(PNG_BASE64) + "\"}\narrange.rotation {\"degrees\":" + D[pick(r, 3)] + "}";
     }},
    {"controls", false,
     [](Rng& r) {
       static const char* K[] = {"richText", "plainText", "comboBox", "dropDown", "datePicker", "checkBox", "picture"};
       return std::string("developer.") + K[pick(r, 7)] + " {\"tag\":\"t" + std::to_string(pick(r, 100)) +
              "\",\"items\":[\"one\",\"two\"]}";
     }},
    {"table in a control", false,
     [](Rng&) { return std::string("developer.richText {}\ninsert.table {\"rows\":2,\"cols\":2}\ntext.insert {\"text\":\"Z\"}"); }},
    {"link in a control", false,
     [](Rng&) { return std::string("developer.richText {}\ninsert.link {\"url\":\"https://example.org\",\"text\":\"ln\"}"); }},
    {"text from a file", false, [](Rng&) { return "insert.textFromFile {\"path\":" + json_text(g_insert_file) + "}"; }},
    {"a note whose mark is not in its first paragraph", false,
     [](Rng& r) {
       return std::string("references.footnote {\"text\":\"note text\"}\n@note-start\ntext.insert {\"text\":") +
              (pick(r, 2) ? "\"lead\\r\"" : "\"\\r\"") + "}";
     }},
    {"a filled control with a placeholder of its own", false,
     [](Rng& r) {
       static const char* K[] = {"richText", "plainText", "comboBox", "datePicker"};
       return std::string("developer.") + K[pick(r, 4)] +
              " {}\ndeveloper.properties {\"placeholder\":\"Own prompt\"}\ntext.insert {\"text\":\"filled\"}";
     }},
    {"object from a file", false, [](Rng&) { return "insert.object {\"path\":" + json_text(g_insert_file) + "}"; }},
};

// Commands of the table left out of the draw: they work on files, the
// system or the host, not on the document alone.
bool left_out(std::string_view id) {
  static const std::vector<std::string_view> PREFIXES = {"file.", "readAloud.", "zotero."};
  for (std::string_view prefix : PREFIXES) {
    if (id.starts_with(prefix)) return true;
  }
  return false;
}

// Parameters that make a command of the table do what it is for; every
// other command runs without any.
std::string given_params(std::string_view id, Rng& r) {
  static const std::map<std::string_view, std::function<std::string(Rng&)>> GIVEN = {
      {"text.insert", [](Rng& r) { return "{\"text\":" + json_text(word(r)) + "}"; }},
      {"insert.link", [](Rng&) { return std::string(R"({"url":"https://example.org/a?b=1&c=2","text":"site"})"); }},
      {"insert.bookmark", [](Rng& r) { return R"({"name":"mark)" + std::to_string(pick(r, 1000)) + "\"}"; }},
      {"review.newComment", [](Rng& r) { return "{\"text\":" + json_text(word(r)) + "}"; }},
      {"references.footnote", [](Rng& r) { return "{\"text\":" + json_text(word(r)) + "}"; }},
      {"references.endnote", [](Rng& r) { return "{\"text\":" + json_text(word(r)) + "}"; }},
      {"references.caption", [](Rng&) { return std::string(R"({"label":"Figure","text":"cap"})"); }},
      {"references.markEntry", [](Rng&) { return std::string(R"({"entry":"term"})"); }},
      {"references.citation", [](Rng&) {
         return std::string(R"({"source":{"author":"Smith, John","year":"2020","title":"A Study"}})");
       }},
      {"insert.table", [](Rng& r) {
         return "{\"rows\":" + std::to_string(1 + pick(r, 3)) + ",\"cols\":" + std::to_string(1 + pick(r, 3)) + "}";
       }},
      {"insert.picture", [](Rng&) { return "{\"data\":\"" + std::string(PNG_BASE64) + "\"}"; }},
      {"insert.icon", [](Rng&) { return std::string(R"({"id":"star"})"); }},
      {"insert.shape", [](Rng& r) {
         static const char* K[] = {"rectangle", "ellipse", "triangle", "star", "line", "arrow"};
         return std::string("{\"kind\":\"") + K[pick(r, 6)] + "\"}";
       }},
      {"insert.textBox", [](Rng& r) { return "{\"text\":" + json_text(word(r)) + "}"; }},
      {"insert.header", [](Rng& r) { return "{\"text\":" + json_text(word(r)) + "}"; }},
      {"insert.footer", [](Rng& r) { return "{\"text\":" + json_text(word(r)) + "}"; }},
      {"insert.symbol", [](Rng&) { return std::string(R"({"char":"\u2603"})"); }},
      {"insert.field", [](Rng&) { return std::string(R"({"instr":"PAGE"})"); }},
      {"insert.equation", [](Rng&) { return std::string(R"({"linear":"a^2+b^2=c^2"})"); }},
      {"insert.wordArt", [](Rng&) { return std::string(R"({"text":"art"})"); }},
      {"insert.chart", [](Rng&) { return std::string(R"({"type":"column"})"); }},
      {"insert.spreadsheet", [](Rng&) { return std::string(R"({"csv":"a,b\n1,2"})"); }},
      {"insert.signatureLine", [](Rng&) { return std::string(R"({"signer":"Me","title":"Boss"})"); }},
      {"insert.textFromFile", [](Rng&) { return "{\"path\":" + json_text(g_insert_file) + "}"; }},
      {"insert.object", [](Rng&) { return "{\"path\":" + json_text(g_insert_file) + "}"; }},
      {"arrange.rotation", [](Rng& r) {
         static const char* D[] = {"90", "180", "270"};
         return std::string("{\"degrees\":") + D[pick(r, 3)] + "}";
       }},
      {"format.size", [](Rng& r) { return "{\"size\":" + std::to_string(8 + pick(r, 20)) + "}"; }},
      {"format.color", [](Rng&) { return std::string(R"({"color":"C00000"})"); }},
      {"format.highlight", [](Rng&) { return std::string(R"({"color":"yellow"})"); }},
      {"format.font", [](Rng&) { return std::string(R"({"family":"Liberation Serif"})"); }},
      {"para.style", [](Rng& r) { return "{\"style\":\"Heading" + std::to_string(1 + pick(r, 3)) + "\"}"; }},
      {"para.align", [](Rng& r) {
         static const char* V[] = {"left", "center", "right", "justify"};
         return std::string("{\"value\":\"") + V[pick(r, 4)] + "\"}";
       }},
      {"para.spacing", [](Rng&) { return std::string(R"({"before":6,"after":12})"); }},
      {"layout.margins", [](Rng&) { return std::string(R"({"preset":"narrow"})"); }},
      {"layout.orientation", [](Rng&) { return std::string(R"({"value":"landscape"})"); }},
      {"layout.columns", [](Rng&) { return std::string(R"({"count":2})"); }},
      {"developer.comboBox", [](Rng&) { return std::string(R"({"items":["one",{"display":"Two","value":"2"}]})"); }},
      {"developer.dropDown", [](Rng&) { return std::string(R"({"items":["one","two"]})"); }},
      {"developer.datePicker", [](Rng&) { return std::string(R"({"date":"2024-02-29"})"); }},
      {"developer.setDate", [](Rng&) { return std::string(R"({"date":"2024-03-05"})"); }},
      {"developer.chooseItem", [](Rng&) { return std::string(R"({"index":1})"); }},
      {"developer.properties", [](Rng&) { return std::string(R"({"title":"Title","tag":"tag","lockDelete":true})"); }},
      {"references.citationStyle", [](Rng&) { return std::string(R"({"style":"Chicago"})"); }},
  };
  const auto found = GIVEN.find(id);
  return found == GIVEN.end() ? std::string("{}") : found->second(r);
}

// Every command of the table that changes the document, as one step.
std::vector<Step> table_steps(const Registry& registry) {
  std::vector<Step> out;
  for (const CommandSpec& spec : registry.specs()) {
    if (!spec.mutates || left_out(spec.id)) continue;
    const std::string id(spec.id);
    for (const bool range : {false, true}) {
      out.push_back({id, range, [id](Rng& r) { return id + " " + given_params(id, r); }});
    }
  }
  return out;
}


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

// The caret at the start of the last footnote's text.
bool note_start(Session& s) {
  std::optional<uint32_t> last;
  for (const auto& [id, part] : s.doc.parts)
    if (part.kind == doc::PartKind::Footnote) last = id;
  if (!last) return false;
  const std::vector<doc::Path> paths = s.doc.para_paths(doc::StoryRef::part(*last));
  if (paths.empty()) return false;
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(*last), paths.front(), 0});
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
    } else if (line == "@note-start") {
      done = note_start(s);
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

// The text of every story the document shows that has any, sorted: the
// reader may number parts anew. A note whose reference was deleted is shown nowhere
// (and not written).
std::vector<std::string> story_texts(const doc::Document& doc) {
  // The headers and footers a section shows (one removed stays among the
  // parts, shown nowhere and saved nowhere) and the comments.
  std::vector<doc::StoryRef> from{doc::StoryRef::body()};
  std::set<uint32_t> shown_parts;
  for (const auto& [at, section] : doc.sections()) {
    for (const doc::HeaderSet* set : {&section->headers, &section->footers}) {
      for (const auto& id : {set->default_, set->first, set->even})
        if (id) shown_parts.insert(*id);
    }
  }
  for (const auto& [id, part] : doc.parts) {
    const bool story_of_page = part.kind == doc::PartKind::Header || part.kind == doc::PartKind::Footer;
    if ((story_of_page && shown_parts.contains(id)) || part.kind == doc::PartKind::Comment)
      from.push_back(doc::StoryRef::part(id));
  }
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
  // A story without text keeps none: a watermark is written in a header
  // of its own, which the reader then holds.
  for (const doc::StoryRef& story : shown) {
    if (std::string text = doc.plain_text(story); !text.empty()) texts.push_back(std::move(text));
  }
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

// A saved package's parts by name, with their bytes.
using Parts = std::map<std::string, std::string>;

std::expected<Parts, std::string> parts_of(std::span<const uint8_t> bytes) {
  auto zip = docx::zip::ZipReader::open(bytes);
  if (!zip) return std::unexpected(std::string("not a package"));
  Parts parts;
  for (size_t k = 0; k < zip->entries().size(); ++k) {
    auto where = zip->locate(k);
    if (!where) return std::unexpected("part " + zip->entries()[k].name + " not found");
    auto data = docx::zip::ZipReader::read(*where, uint64_t{1} << 30, 0);
    if (!data) return std::unexpected("part " + zip->entries()[k].name + " not read");
    parts[zip->entries()[k].name] = std::string(data->begin(), data->end());
  }
  return parts;
}

std::expected<Parts, std::string> saved_parts(const doc::Document& doc) {
  auto saved = io::save_bytes_opts("trip.docx", doc, std::nullopt);
  if (!saved) return std::unexpected("not saved: " + saved.error());
  return parts_of(saved->bytes);
}

struct Trip {
  doc::Document doc;
  Parts parts;
};

std::expected<Trip, std::string> docx_trip(const doc::Document& doc) {
  auto saved = io::save_bytes_opts("trip.docx", doc, std::nullopt);
  if (!saved) return std::unexpected("not saved: " + saved.error());
  auto opened = io::open_bytes("trip.docx", saved->bytes);
  if (!opened) return std::unexpected("not opened again: " + opened.error());
  auto parts = parts_of(saved->bytes);
  if (!parts) return std::unexpected(parts.error());
  return Trip{std::move(*opened), std::move(*parts)};
}

// The parts two saves differ in: those only one holds, and those whose
// bytes differ, with where they first do.
std::string part_differences(const Parts& a, const Parts& b) {
  std::string out;
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end()) {
      out += "  " + name + " only in the first\n";
    } else if (other->second != bytes) {
      size_t at = 0;
      while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at]) ++at;
      const size_t from = at > 60 ? at - 60 : 0;
      out += "  " + name + " differs: ..." + bytes.substr(from, 160) + "\n   against ..." +
             other->second.substr(from, 160) + "\n";
    }
  }
  for (const auto& [name, bytes] : b) {
    if (!a.contains(name)) out += "  " + name + " only in the second\n";
  }
  return out;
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
  const uint64_t count = only ? 1 : env_number("BRIVEL_RESAVE_COUNT", 100);
  const uint64_t first_seed = env_number("BRIVEL_RESAVE_FIRST", 1);
  const bool known = known_faults_too();
  ::brivel::test::TempDir dir("resave");
  g_insert_file = (dir.path() / "insert.docx").string();
  write_insert_file(g_insert_file, registry);

  std::vector<Step> hand_made;
  for (const Step& step : HAND_MADE) {
    if (known || !step.known) hand_made.push_back(step);
  }
  const std::vector<Step> from_table = table_steps(*registry);
  size_t failures = 0;
  for (uint64_t k = 0; k < count && failures < 3; ++k) {
    const uint64_t seed = only ? only : first_seed + k;
    Rng rng(seed);
    const std::string& from = STARTS[pick(rng, STARTS.size())];
    Session s(start(from), registry);
    std::string log = "  (from " + (from.empty() ? std::string("a new document") : from) + ")\n";
    const size_t steps = 4 + pick(rng, 16);
    for (size_t i = 0; i < steps; ++i) {
      // Half the steps from each list: the hand-made ones would be rare
      // among the whole table.
      const std::vector<Step>& list = pick(rng, 2) == 0 ? hand_made : from_table;
      const Step& step = list[pick(rng, list.size())];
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
    const auto third = second ? saved_parts(second->doc) : std::expected<Parts, std::string>(Parts());
    if (!second || !third) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (BRIVEL_RESAVE_SEED=" << seed
                    << "), second trip: " << (second ? third.error() : second.error()) << "\n"
                    << log;
      continue;
    }
    const std::vector<std::string> made = story_texts(s.doc), read = story_texts(first->doc);
    const std::string a = json_of(first->doc), b = json_of(second->doc);
    // Saved again, the file holds the same parts with the same bytes.
    const std::string resaved = part_differences(second->parts, *third);
    // The first save already gives what every later one does. Markup kept
    // from files other programs wrote (namespace declarations repeated on
    // inner elements, empty elements written open and closed) is still
    // copied as it came at the first save: compared only on request there.
    const std::string first_save =
        known || from.empty() ? part_differences(first->parts, second->parts) : "";
    std::vector<std::string> first_names, second_names;
    for (const auto& [name, bytes] : first->parts) first_names.push_back(name);
    for (const auto& [name, bytes] : second->parts) second_names.push_back(name);
    const bool same_names = first_names == second_names;
    if (made != read || a != b || !resaved.empty() || !first_save.empty() || !same_names) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (BRIVEL_RESAVE_SEED=" << seed << "), commands:\n"
                    << log
                    << (made != read ? "story texts made:\n" + joined(made) + "read back:\n" + joined(read) : "")
                    << (a != b ? first_difference(a, b) : "")
                    << (resaved.empty() ? "" : "saved again:\n" + resaved)
                    << (first_save.empty() ? "" : "the first save against the second:\n" + first_save)
                    << (same_names ? "" : "parts saved first:\n" + joined(first_names) + "saved again:\n" + joined(second_names));
    }
  }
}

}  // namespace
}  // namespace brivel::engine
