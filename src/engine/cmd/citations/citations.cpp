// The command table of sources, citations, styles and generated lists.

#include "engine/cmd/citations/citations.h"

#include "base/try.h"
#include "doc/core/source.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/references.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::engine::cmd::citations {
namespace {

// Maintains the document's source list and inserts or refreshes the fields made from it. A
// citation field is joined to its source by tag alone, so replacing a source is followed by a
// refresh of the citations and then of the generated lists. The citation style is held by both the
// session and the document's settings, and its handler sets the two together. The bibliography and
// the tables of figures and authorities share one generator, which is given a field instruction
// and a heading. Marking a citation is separate: it leaves a hidden field beside the selection.
constexpr std::string_view RESEARCH_OFFLINE =
    "Researcher needs an online service; Brivel keeps your documents offline.";

// The source list is a plain vector changed in place, so add_source has to count the change and
// set the dirty flag itself.
void mark_changed(Session& session) {
  ++session.changes;
  session.dirty = true;
}

// Only the letters and digits of a text.
std::string letters_and_digits(std::string_view text) {
  // Steps by code point, not by byte, so a letter of several bytes is kept whole: "O'Brien" gives
  // "OBrien" and "Müller-Lund" gives "MüllerLund".
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (unicode::is_alphabetic(d.cp) || unicode::is_numeric(d.cp)) out.append(text.substr(at, d.len));
    at += d.len;
  }
  return out;
}

// The tag of a source given without one: the first author's last name and
// the year, each as letters and digits only, so that the tag is one word of
// the citation field that names it.
std::string made_tag(const doc::Source& source) {
  // O'Brien with the year 2019 gives "OBrien2019"; without an author the same year gives
  // "Source2019".
  const std::vector<Author> list = authors(source.author);
  return letters_and_digits(list.empty() ? std::string_view("Source") : std::string_view(list[0].last)) +
         letters_and_digits(source.year);
}

// Decodes each code point, so white space outside ASCII is tested as well.
bool has_white_space(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (unicode::is_white_space(d.cp)) return true;
    at += d.len;
  }
  return false;
}

// `key` names the parameter in errors from inside the source, "add" or "source" here. A tag that
// was given is kept unaltered; only an empty one is made up.
[[nodiscard]] CmdResult<doc::Source> read_source(const json::Value& value, std::string_view key) {
  auto read = json::from_value<doc::Source>(value);
  if (!read) return std::unexpected(p::nested_error(key, read.error()));
  if (read->tag.empty()) read->tag = made_tag(*read);
  return std::move(*read);
}

// Adds a source, or replaces the first with its tag and refreshes what
// shows it; returns its tag.
[[nodiscard]] CmdResult<std::string> add_source(Session& session, doc::Source source) {
  // Copied first, because both branches move the source away and the tag is still to be returned.
  std::string tag = source.tag;
  std::vector<doc::Source>& list = session.doc.sources;
  auto same = std::find_if(list.begin(), list.end(), [&](const doc::Source& s) { return s.tag == tag; });
  if (same != list.end()) {
    *same = std::move(source);
    // The replaced source keeps its place in the list. Fields hold text made from the old data, so
    // citations and generated lists are both rebuilt.
    auto refreshed = refresh_citations(session);
    if (!refreshed) return std::unexpected(std::move(refreshed).error());
    auto updated = update_generated(session);
    if (!updated) return std::unexpected(std::move(updated).error());
  } else {
    list.push_back(std::move(source));
  }
  mark_changed(session);
  return tag;
}

// Lists the sources in stored order, which needn't be the order of the bibliography.
json::Value source_list(const Session& session) {
  json::Array out;
  out.reserve(session.doc.sources.size());
  for (const doc::Source& s : session.doc.sources) out.push_back(json::to_value(s));
  return json::Value(std::move(out));
}

// The text starts with "[", so a length above 1 means that a name is already there and a comma is
// due: two styles give ["APA", "MLA"].
std::string style_names() {
  std::string out = "[";
  for (const CiteStyle& style : styles()) {
    if (out.size() > 1) out += ", ";
    out += '"';
    out += style.name;
    out += '"';
  }
  return out + "]";
}

// The work is already done when this runs, as its result is the argument; this passes an error on
// or answers with the selection.
[[nodiscard]] CmdResult<json::Value> list_result(Session& session, CmdResult<void> done) {
  if (!done) return std::unexpected(std::move(done).error());
  return sel_result(session);
}

// A missing style means APA. The table's own name is stored rather than the given text, so other
// spellings that find_style accepts end up as one.
[[nodiscard]] CmdResult<json::Value> citation_style(Session& session, const json::Value& params) {
  const std::string_view given = p::str(params, "style").value_or("APA");
  const CiteStyle* style = find_style(given);
  if (!style) return std::unexpected(CmdError::bad_params("style must be one of " + style_names()));
  session.citation_style = std::string(style->name);
  session.doc.settings.bib_style = std::string(style->name);
  // Runs after both fields are set, so that the citations are rewritten in the new style.
  auto updated = update_citations(session);
  if (!updated) return std::unexpected(std::move(updated).error());
  return json::Value::object({{"style", json::Value(style->name)}});
}

// The test is for presence, so an empty `title` gives an empty heading; the style's own heading is
// used when none is given.
[[nodiscard]] CmdResult<json::Value> bibliography(Session& session, const json::Value& params) {
  const std::optional<std::string_view> given = p::str(params, "title");
  const std::string title(given ? *given : style_or_first(session.citation_style).heading);
  return list_result(session, generated_list(session, "BIBLIOGRAPHY", title));
}

// The label goes into the field instruction in quotes, as in TOC \c "Figure". The list gets no
// heading.
[[nodiscard]] CmdResult<json::Value> table_of_figures(Session& session, const json::Value& params) {
  const std::string label(p::str(params, "label").value_or("Figure"));
  return list_result(session, generated_list(session, "TOC \\c \"" + label + "\"", ""));
}

// TOA is the field that gathers the TA marks, which mark_citation inserts.
[[nodiscard]] CmdResult<json::Value> table_of_authorities(Session& session, const json::Value&) {
  return list_result(session, generated_list(session, "TOA", "Table of Authorities"));
}

// Serves both "Update Table" rows. It passes on no kind of list, so the two commands do the same.
[[nodiscard]] CmdResult<json::Value> update_lists(Session& session, const json::Value&) {
  return list_result(session, update_generated(session));
}

// A given `entry` wins over the selection. The answer returns the entry with its quotes, although
// the field holds it without them.
[[nodiscard]] CmdResult<json::Value> mark_citation(Session& session, const json::Value& params) {
  std::string entry_text;
  if (const auto given = p::str(params, "entry")) {
    entry_text = std::string(*given);
  } else {
    // The citation as a reader sees it: not the text deleted under tracking.
    const auto [start, end] = session.sel.ordered();
    // Trimmed so that a selection of nothing but white space counts as empty and is refused below.
    entry_text = std::string(unicode::trim(seen_copy(session.doc, start, end).plain_text()));
  }
  if (entry_text.empty()) return std::unexpected(CmdError::bad_params("select a citation or give `entry`"));
  // Quotes enclose the entry inside the field instruction, and one within it would end it early:
  // Smith v. "Jones" is stored as Smith v. Jones.
  std::string unquoted;
  for (char c : entry_text) {
    if (c != '"') unquoted += c;
  }
  // Hidden text, so that the mark doesn't show among the words of the citation.
  doc::CharProps hidden;
  hidden.hidden = true;
  // Under tracking the mark is an insertion, which Reject All takes away.
  if (session.doc.settings.track_changes) hidden.ins = new_revision(session, doc::RevisionKind::Insert);
  // The mark goes beside a check box, which holds only its symbol.
  const auto [from, to] = session.sel.ordered();
  // The ordered end is used whichever way the selection was dragged, so the mark follows the
  // citation. The selection itself isn't changed.
  const doc::Pos end = controls::beside_check_boxes(session, from, to).second;
  doc::obj::Field mark{"TA \\l \"" + unquoted + "\"", "", false, false};
  auto placed = session.doc.insert_object(end, std::move(mark), hidden);
  if (!placed) return std::unexpected(CmdError::from(placed.error()));
  return json::Value::object({{"entry", json::Value(entry_text)}});
}

// Answers with success and available = false; the explanation travels in last_error instead of a
// command error.
[[nodiscard]] CmdResult<json::Value> researcher(Session& session, const json::Value&) {
  session.last_error = std::string(RESEARCH_OFFLINE);
  return json::Value::object({{"available", json::Value(false)}});
}

constexpr std::string_view CITATIONS = "References › Citations & Bibliography";
constexpr std::string_view CAPTIONS = "References › Captions";
constexpr std::string_view AUTHORITIES = "References › Table of Authorities";

// The row count is part of the type. The style names in the citationStyle row are written by hand,
// while the error message builds its list from styles(), so a new style needs adding to this text
// too. The last row leaves out its final member, which takes its default.
const std::array<CommandSpec, 12> SPECS = {{
    {"references.sources", "Manage Sources", CITATIONS, "", R"~({"add"?: Source, "remove"?: tag} → list)~", always,
     sources, true, outside(Untracked::Bookmarks)},
    {"references.citation", "Insert Citation", CITATIONS, "",
     R"~({"tag"?: string, "source"?: Source (added if new), "pages"?: string})~", always, citation, true, RECORDED},
    {"references.citationStyle", "Style", CITATIONS, "",
     R"~({"style": "APA|Chicago|GB/T 7714|GOST (name sort)|GOST (title sort)|Harvard (Anglia)|IEEE|ISO 690 (author-date)|ISO 690 (numerical)|MLA|SIST02|Turabian" (Word's style names work too)})~",
     always, citation_style, true, outside(Untracked::Settings)},
    {"references.bibliography", "Bibliography", CITATIONS, "", R"~({"title"?: string})~", always, bibliography,
     true, refused("inserting a bibliography")},
    {"references.tableOfFigures", "Insert Table of Figures", CAPTIONS, "",
     R"~({"label"?: "Figure|Table|Equation"})~", always, table_of_figures, true, refused("inserting a table of figures")},
    {"references.updateFigures", "Update Table", CAPTIONS, "", "{}", always, update_lists, true, refused("updating a generated table")},
    {"references.markCitation", "Mark Citation", AUTHORITIES, "Alt+Shift+I", R"~({"entry"?: string})~", always,
     mark_citation, true, RECORDED},
    {"references.tableOfAuthorities", "Insert Table of Authorities", AUTHORITIES, "", "{}", always,
     table_of_authorities, true, refused("inserting a table of authorities")},
    {"references.updateAuthorities", "Update Table", AUTHORITIES, "", "{}", always, update_lists, true, refused("updating a generated table")},
    {"insert.crossReference", "Cross-reference", "Insert › Links", "",
     R"~({"to": "heading|bookmark|figure|table", "target": string (text / name / number), "show"?: "text|page|number|aboveBelow"} or {} to list targets)~",
     always, cross_ref, true, RECORDED},
    {"references.noteOptions", "Footnote and Endnote", "References › Footnotes", "",
     R"~({"kind"?: "footnote|endnote", "pos"?: "pageBottom|beneathText" (footnotes) | "sectEnd|docEnd" (endnotes), "numFmt"?: "decimal|lowerRoman|upperRoman|lowerLetter|upperLetter|…", "numStart"?: 1-32767, "numRestart"?: "continuous|eachSect|eachPage" (each page: footnotes only), "scope"?: "document|section", "footnoteFormat"?: …, "endnoteFormat"?: …} — no settings: the options in effect at the caret)~",
     always, references::note_options, true, outside(Untracked::Settings)},
    {"references.researcher", "Researcher", "References › Research", "", "{}", always, researcher, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// Adding comes before removing, so with both given the returned list shows the outcome of both.
CmdResult<json::Value> sources(Session& session, const json::Value& params) {
  const json::Value* add = p::get(params, "add");
  if (add) {
    auto source = read_source(*add, "add");
    if (!source) return std::unexpected(std::move(source).error());
    auto added = add_source(session, std::move(*source));
    if (!added) return std::unexpected(std::move(added).error());
  }
  bool removed = false;
  if (const auto tag = p::str(params, "remove")) {
    std::vector<doc::Source>& list = session.doc.sources;
    // The sizes are compared because a tag that matches nothing removes nothing, and such a call
    // then counts as a plain listing. Every source with the tag goes, not just the first.
    const size_t before = list.size();
    std::erase_if(list, [&](const doc::Source& s) { return s.tag == *tag; });
    removed = list.size() != before;
  }
  // A plain listing leaves no undo step behind.
  if (!add && !removed) session.unchanged = true;
  return source_list(session);
}

// Works in a fixed order: check the parameters, store a given source, look up the tag, work out
// the number, then replace the selection with the field.
CmdResult<json::Value> citation(Session& session, const json::Value& params) {
  const std::optional<std::string_view> given_tag = p::str(params, "tag");
  const json::Value* given_source = p::get(params, "source");
  if (!given_tag && !given_source) return std::unexpected(CmdError::bad_params("give `tag` or `source`"));
  // Held here until the tag check has passed, so a source whose tag has white space never enters
  // the list.
  std::optional<doc::Source> source;
  if (given_source) {
    auto read = read_source(*given_source, "source");
    if (!read) return std::unexpected(std::move(read).error());
    source = std::move(*read);
  }
  // The field keeps the tag as one word of its instruction: a tag with
  // white space in it would be read back cut short and never find its
  // source again.
  if ((given_tag && has_white_space(*given_tag)) || (source && has_white_space(source->tag))) {
    return std::unexpected(CmdError::bad_params("a tag can't contain white space"));
  }
  std::string tag;
  if (source) {
    auto added = add_source(session, std::move(*source));
    if (!added) return std::unexpected(std::move(added).error());
    tag = std::move(*added);
  }
  // With both parameters given, the source is stored under its own tag but the field cites `tag`,
  // which must then be found in the list by itself.
  if (given_tag) tag = std::string(*given_tag);

  const std::vector<doc::Source>& list = session.doc.sources;
  const auto found = std::find_if(list.begin(), list.end(), [&](const doc::Source& s) { return s.tag == tag; });
  // Checked before the selection is deleted, so an unknown tag doesn't cost the user the selected
  // text.
  if (found == list.end()) return std::unexpected(CmdError::bad_params("no source `" + tag + "`"));
  // A copy, not a reference into the list, so it stays valid whatever the edits below do.
  const doc::Source cited = *found;
  const std::string pages(p::str(params, "pages").value_or(""));

  const CiteStyle& style = style_or_first(session.citation_style);
  const std::vector<size_t> order = bib_order(session.doc, style.order);
  // Numbers count from 1. A source that isn't in the order yet gets the next one: with three
  // ordered sources the second gives 2 and a new one 4.
  size_t number = order.size() + 1;
  for (size_t k = 0; k < order.size(); ++k) {
    if (session.doc.sources[order[k]].tag == tag) {
      number = k + 1;
      break;
    }
  }

  // Taken while the selection still stands, since deleting it changes the text and caret that the
  // properties go by.
  const doc::CharProps typing = inserted_props(session);
  auto at = delete_for_insert(session);
  if (!at) return std::unexpected(std::move(at).error());
  // The field carries its instruction as well as the text shown, so a later refresh can rebuild
  // the text from tag and pages.
  auto after = session.doc.insert_object(
      *at, doc::obj::Field{citation_instr(tag, pages), cite(cited, style.name, number, pages), false, false}, typing);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  // The caret goes behind the field, and goal_x is dropped because it belonged to the old place.
  session.sel = Selection::caret(*after);
  session.goal_x.reset();
  // The number was worked out before this field was in the text, and a new citation can shift the
  // numbers of others, so numeric styles rewrite the citations once more.
  if (style.form.kind == FormKind::Numeric) {
    auto refreshed = refresh_citations(session);
    if (!refreshed) return std::unexpected(std::move(refreshed).error());
  }
  return json::Value::object({{"tag", json::Value(tag)}});
}

}  // namespace brivel::engine::cmd::citations
