// Bibliography sources: the custom XML parts that are source lists of the
// Office bibliography schema, each source a record of the document, with
// duplicates and empty sources left out. Names are matched by local name,
// so any prefix is accepted.

#include "docx/read/reader.h"

#include "docx/read/support.h"
#include "docx/uris.h"
#include "docx/write/source_type.h"
#include "docx/xml/parse.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <set>

namespace brivel::docx::read {

namespace {

// The limit is checked against doc.sources as a whole, so it covers all the parts of a read
// together and not one part at a time.
constexpr size_t MAX_SOURCES = 10'000;
constexpr size_t MAX_CUSTOM_XML_NAMES = 64;
// Names up to this number are probed directly in the package, which finds item parts that no
// relationship points to.
constexpr int CUSTOM_XML_ITEMS = 16;
constexpr size_t MAX_STYLE_NAME_CHARS = 64;

// Looks at direct children and takes the first match in document order. The result points into the
// tree of `el`, so that tree must outlive it.
const El* first_local(const El& el, std::string_view name) {
  for (const El& c : el.els())
    if (c.local() == name) return &c;
  return nullptr;
}

// A missing element and an empty one both give an empty string, and source_of relies on that when
// it tests whether a fallback is needed.
std::string text_of(const El& el, std::string_view name) {
  const El* c = first_local(el, name);
  return c ? c->text() : std::string();
}

// The persons of a role element (author, editor) as one text: "Last, First
// Middle" entries joined by "; ".
std::string name_list(const El& role) {
  // The persons are gathered before any text is built, so that the second search below runs when
  // no name list held a person, and the two forms are not mixed.
  std::vector<const El*> persons;
  for (const El& list : role.els())
    if (list.local() == "NameList")
      for (const El& p : list.els())
        if (p.local() == "Person") persons.push_back(&p);
  if (persons.empty())
    for (const El& p : role.els())
      if (p.local() == "Person") persons.push_back(&p);
  std::string out;
  for (const El* p : persons) {
    const std::string last = text_of(*p, "Last"), first = text_of(*p, "First"), middle = text_of(*p, "Middle");
    // Last "Smith", first "Ann" and middle "B" give "Smith, Ann B"; without a middle name the
    // entry is "Smith, Ann". With no first name the last name stands alone and a middle name is
    // dropped.
    std::string entry = first.empty() ? last : middle.empty() ? last + ", " + first : last + ", " + first + " " + middle;
    // An entry without text is skipped before the separator is added, so a blank person leaves no
    // stray "; " behind.
    if (entry.empty()) continue;
    if (!out.empty()) out += "; ";
    out += entry;
  }
  return out;
}

// Fills a record from whatever children are present; absent ones leave empty strings. Nothing is
// rejected here: read_bibliography decides afterwards whether the record is empty or a duplicate.
doc::Source source_of(const El& el) {
  doc::Source s;
  s.tag = text_of(el, "Tag");
  const El* type = first_local(el, "SourceType");
  s.kind = type ? write::from_source_type(type->text()) : std::string("book");
  if (const El* roles = first_local(el, "Author")) {
    if (const El* author = first_local(*roles, "Author")) s.author = name_list(*author);
    // The outer Author element holds the roles and an inner Author the names. When the inner one
    // is absent or yields nothing, names placed directly under the outer element are used.
    if (s.author.empty()) s.author = name_list(*roles);
    if (const El* editor = first_local(*roles, "Editor")) s.editor = name_list(*editor);
  }
  // An editor found among the roles wins over an Editor element placed directly under the source.
  if (s.editor.empty())
    if (const El* editor = first_local(el, "Editor")) s.editor = name_list(*editor);
  s.title = text_of(el, "Title");
  s.year = text_of(el, "Year");
  s.month = text_of(el, "Month");
  s.day = text_of(el, "Day");
  s.city = text_of(el, "City");
  s.publisher = text_of(el, "Publisher");
  s.journal = text_of(el, "JournalName");
  s.edition = text_of(el, "Edition");
  s.volume = text_of(el, "Volume");
  s.issue = text_of(el, "Issue");
  s.pages = text_of(el, "Pages");
  s.url = text_of(el, "URL");
  s.accessed = text_of(el, "Accessed");
  if (s.accessed.empty()) {
    const std::string y = text_of(el, "YearAccessed"), m = text_of(el, "MonthAccessed"), d = text_of(el, "DayAccessed");
    // Year "2020" and month "5" give "2020-5", with no zero padding. A day counts only when there
    // is a month, and without a year the result is empty.
    s.accessed = y.empty() || m.empty() ? y : d.empty() ? y + "-" + m : y + "-" + m + "-" + d;
  }
  s.doi = text_of(el, "DOI");
  if (s.doi.empty()) s.doi = text_of(el, "StandardNumber");
  return s;
}

}  // namespace

// Collects candidate part names in a fixed order: root relationships, main part relationships,
// then the numbered items. The order matters because read_bibliography keeps the first of two
// duplicate sources and the first style name.
std::vector<std::string> Reader::custom_xml_names(const Package& pkg, const Rels& root_rels, const Rels& main_rels) {
  std::vector<std::string> names;
  const auto add = [&](const std::string& name) {
    // A part reached both by relationship and by number is listed once, as otherwise it would be
    // parsed twice. The limit also keeps this linear search short.
    if (names.size() < MAX_CUSTOM_XML_NAMES && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  };
  for (const Rels* rels : {&root_rels, &main_rels})
    for (const Rel& rel : rels->list)
      if (package::rel_is(rel.rel_type, uri::REL_CUSTOM_XML) && !rel.external) add(rel.target);
  for (int n = 1; n <= CUSTOM_XML_ITEMS; ++n) {
    const std::string name = "customXml/item" + std::to_string(n) + ".xml";
    if (pkg.get(name)) add(name);
  }
  return names;
}

void Reader::read_bibliography(const std::vector<std::string>& names) {
  // What was accepted so far, over every part of the read: tags, and
  // (title, author or editor) of untagged sources.
  std::set<std::string, std::less<>> tags;
  std::set<std::pair<std::string, std::string>> untagged;
  for (const std::string& name : names) {
    // A full list ends the read before another part is fetched and parsed.
    if (doc.sources.size() >= MAX_SOURCES) return;
    const auto bytes = pkg().get(name);
    if (!bytes) {
      // A damaged custom XML part may have held sources.
      if (const auto damage = pkg().damage(name)) unreadable_part(name, *damage, "bibliography sources it may hold not read");
      continue;
    }
    xml::Leniency noted;
    // The parser gets a view of the part's bytes without a copy, so `bytes` has to stay alive
    // during the call.
    const auto root = xml::parse_noting(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), noted);
    // Only a bibliography is read here; other custom XML is carried, and
    // said where it is kept.
    if (root && root->local() == "Sources") say_read_past(name, noted, "bibliography sources");
    if (!root) {
      warn_unreadable("customXml bibliography", root.error());
      unreadable_part(name, root.error(), "bibliography sources it may hold not read");
      continue;
    }
    if (root->local() != "Sources") continue;
    // The first part that gives a nonblank style name settles it; a style already set is left
    // alone.
    if (!doc.settings.bib_style) {
      const auto attr = std::find_if(root->attrs.begin(), root->attrs.end(), [](const Attr& a) {
        // Drops the prefix: "b:StyleName" compares as "StyleName", and a name without a colon is
        // compared whole.
        const size_t colon = a.name.rfind(':');
        return std::string_view(a.name).substr(colon == std::string::npos ? 0 : colon + 1) == "StyleName";
      });
      if (attr != root->attrs.end())
        if (const std::string_view style = unicode::trim(attr->value); !style.empty())
          doc.settings.bib_style = std::string(story::first_chars(style, MAX_STYLE_NAME_CHARS));
    }
    for (const El& el : root->els()) {
      if (el.local() != "Source") continue;
      if (doc.sources.size() >= MAX_SOURCES) {
        warn("docx: more than " + std::to_string(MAX_SOURCES) + " bibliography sources; the rest are dropped");
        return;
      }
      doc::Source s = source_of(el);
      if (!s.tag.empty()) {
        // A tag that was already accepted drops the source, whatever its other fields say, so the
        // first one read stays.
        if (!tags.insert(s.tag).second) continue;
      } else {
        if (s.title.empty() && s.author.empty() && s.editor.empty()) continue;
        // Untagged sources are compared by title and person alone, so two that differ in nothing
        // but the year count as one. The set keeps its own strings, which lets `s` be moved below.
        if (!untagged.emplace(s.title, s.author.empty() ? s.editor : s.author).second) continue;
      }
      doc.sources.push_back(std::move(s));
    }
  }
}

}  // namespace brivel::docx::read
