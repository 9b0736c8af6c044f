// The parts that describe the document: core and extended properties, and
// the bibliography sources with their item properties.

#include "docx/write/parts.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "docx/uris.h"
#include "docx/xml/writer.h"

#include <array>

namespace brivel::docx::write {

namespace {

// The one item id of the bibliography's custom XML item.
constexpr std::string_view SOURCES_ITEM_ID = "{3315B9A8-2323-4554-B8B2-1234567890AB}";
constexpr std::string_view BLANKS = " \t\n\r\f\v";

// Text made up only of blanks gives an empty view. The result points into the caller's text, so
// that text must outlive it.
std::string_view trim(std::string_view s) {
  const size_t a = s.find_first_not_of(BLANKS);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(BLANKS) - a + 1);
}

// Empty pieces are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece.
// date_parts relies on this to count positions, while write_name_list skips the blanks itself.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    i = s.find_first_not_of(BLANKS, i);
    if (i == std::string_view::npos) break;
    // The last word has no blank after it, so the search returns npos; taking the smaller value
    // turns that into the end of the text.
    const size_t end = std::min(s.find_first_of(BLANKS, i), s.size());
    out.push_back(s.substr(i, end - i));
    i = end;
  }
  return out;
}

bool ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

struct KindRow {
  std::string_view kind;
  std::string_view type;
};
// Keys must be in lower case, because source_type lower-cases the kind before comparing and a
// capital here would never match. Several kinds may share one type.
constexpr std::array<KindRow, 28> SOURCE_TYPES = {{
    {"book", "Book"},
    {"misc", "Misc"},
    {"other", "Misc"},
    {"thesis", "Thesis"},
    {"standard", "Standard"},
    {"soundrecording", "SoundRecording"},
    {"performance", "Performance"},
    {"patent", "Patent"},
    {"interview", "Interview"},
    {"film", "Film"},
    {"art", "Art"},
    {"case", "Case"},
    {"conference", "ConferenceProceedings"},
    {"proceedings", "ConferenceProceedings"},
    {"conferenceproceedings", "ConferenceProceedings"},
    {"report", "Report"},
    {"electronicsource", "ElectronicSource"},
    {"documentfrominternetsite", "DocumentFromInternetSite"},
    {"site", "InternetSite"},
    {"website", "InternetSite"},
    {"internetsite", "InternetSite"},
    {"periodical", "ArticleInAPeriodical"},
    {"articleinaperiodical", "ArticleInAPeriodical"},
    {"article", "JournalArticle"},
    {"journal", "JournalArticle"},
    {"journalarticle", "JournalArticle"},
    {"chapter", "BookSection"},
    {"booksection", "BookSection"},
}};

// The case of the kind does not matter: "WebSite" gives "InternetSite". A kind missing from the
// table is written as "Book", so each source gets a type.
std::string_view source_type(std::string_view kind) {
  const std::string key = ascii::to_lower(kind);
  for (const KindRow& row : SOURCE_TYPES)
    if (row.kind == key) return row.type;
  return "Book";
}

// The year, month and day of an accessed date, in the order written.
std::vector<std::string_view> date_parts(std::string_view trimmed) {
  // A hyphen takes precedence over a slash, which is considered only when the text has no hyphen.
  const char sep = trimmed.find('-') != std::string_view::npos   ? '-'
                   : trimmed.find('/') != std::string_view::npos ? '/'
                                                                 : '\0';
  if (sep != '\0') {
    std::vector<std::string_view> pieces = split(trimmed, sep);
    // Only two or three pieces count as a date. "2024-03-05" splits into three, while
    // "2024-03-05-1" has four and comes back whole as a single part.
    if (pieces.size() == 2 || pieces.size() == 3) {
      for (std::string_view& p : pieces) p = trim(p);
      return pieces;
    }
  }
  return {trimmed};
}

// Keeps optional fields from leaving empty elements behind.
void leaf_if(W& w, std::string_view name, std::string_view text) {
  if (!text.empty()) w.leaf(name, {}, text);
}

// The tag and type are written even when the tag is empty; the other fields appear only when they
// have text. Author and editor are free text that write_name_list breaks into persons.
void write_source(W& w, const doc::Source& src) {
  w.open("b:Source");
  w.leaf("b:Tag", {}, src.tag);
  w.leaf("b:SourceType", {}, source_type(src.kind));
  if (!src.author.empty() || !src.editor.empty()) {
    // The outer b:Author groups all contributors and the inner one is the author role, so the
    // repeated name is intended. The group is also needed when there is only an editor.
    w.open("b:Author");
    if (!src.author.empty()) {
      w.open("b:Author");
      write_name_list(w, src.author);
      w.close("b:Author");
    }
    if (!src.editor.empty()) {
      w.open("b:Editor");
      write_name_list(w, src.editor);
      w.close("b:Editor");
    }
    w.close("b:Author");
  }
  leaf_if(w, "b:Title", src.title);
  leaf_if(w, "b:Year", src.year);
  leaf_if(w, "b:Month", src.month);
  leaf_if(w, "b:Day", src.day);
  leaf_if(w, "b:City", src.city);
  leaf_if(w, "b:Publisher", src.publisher);
  leaf_if(w, "b:JournalName", src.journal);
  leaf_if(w, "b:Edition", src.edition);
  leaf_if(w, "b:Volume", src.volume);
  leaf_if(w, "b:Issue", src.issue);
  leaf_if(w, "b:Pages", src.pages);
  leaf_if(w, "b:URL", src.url);
  if (!src.accessed.empty()) {
    const std::string_view trimmed = trim(src.accessed);
    if (!trimmed.empty()) {
      static constexpr std::array<std::string_view, 3> NAMES = {"b:YearAccessed", "b:MonthAccessed",
                                                                "b:DayAccessed"};
      const std::vector<std::string_view> parts = date_parts(trimmed);
      // Parts are matched to names by position, and an empty one is skipped without moving the
      // rest: "2024--05" writes the year and the day but no month.
      for (size_t i = 0; i < parts.size() && i < NAMES.size(); ++i) leaf_if(w, NAMES[i], parts[i]);
    }
    // The text is also written whole and untrimmed, so nothing is lost when it could not be split.
    w.leaf("b:Accessed", {}, src.accessed);
  }
  if (!src.doi.empty()) {
    w.leaf("b:DOI", {}, src.doi);
    w.leaf("b:StandardNumber", {}, src.doi);
  }
  w.close("b:Source");
}

}  // namespace

// Persons are separated by semicolons, each as "Last, First Middle". Blank entries, such as the
// one after a trailing semicolon, are skipped. The list element is written even if no person
// remains.
void write_name_list(W& w, std::string_view names) {
  w.open("b:NameList");
  for (const std::string_view piece : split(names, ';')) {
    const std::string_view person = trim(piece);
    if (person.empty()) continue;
    // Without a comma the whole entry becomes the last name, so "National Library" stays in one
    // piece and gets no first name.
    std::string_view last = person;
    std::string_view given;
    // Only the first comma divides the name; later ones stay with the given names.
    if (const size_t comma = person.find(','); comma != std::string_view::npos) {
      last = trim(person.substr(0, comma));
      given = trim(person.substr(comma + 1));
    }
    w.open("b:Person");
    w.leaf("b:Last", {}, last);
    const std::vector<std::string_view> given_words = words(given);
    if (!given_words.empty()) {
      w.leaf("b:First", {}, given_words[0]);
      if (given_words.size() > 1) {
        // Everything after the first given name is joined with single spaces, whatever blanks
        // stood between: "Last, A B  C" gives first "A" and middle "B C".
        std::string middle;
        for (size_t i = 1; i < given_words.size(); ++i) {
          if (i > 1) middle.push_back(' ');
          middle.append(given_words[i]);
        }
        w.leaf("b:Middle", {}, middle);
      }
    }
    w.close("b:Person");
  }
  w.close("b:NameList");
}

// Empty properties are left out, and a revision of 0 counts as not set.
std::string core_part(const doc::CoreProps& core) {
  W w;
  w.open("cp:coreProperties", {{"xmlns:cp", uri::NS_CP},
                               {"xmlns:dc", uri::NS_DC},
                               {"xmlns:dcterms", uri::NS_DCTERMS},
                               {"xmlns:dcmitype", "http://purl.org/dc/dcmitype/"},
                               {"xmlns:xsi", uri::NS_XSI}});
  leaf_if(w, "dc:title", core.title);
  leaf_if(w, "dc:subject", core.subject);
  leaf_if(w, "dc:creator", core.creator);
  leaf_if(w, "cp:keywords", core.keywords);
  leaf_if(w, "dc:description", core.description);
  leaf_if(w, "cp:lastModifiedBy", core.last_modified_by);
  leaf_if(w, "cp:category", core.category);
  if (core.revision != 0) w.leaf("cp:revision", {}, std::to_string(core.revision));
  // The core properties format requires this type on both dates. The text is written as stored, so
  // it must already be in W3CDTF form, such as "2024-03-05T10:00:00Z".
  if (!core.created.empty()) w.leaf("dcterms:created", {{"xsi:type", "dcterms:W3CDTF"}}, core.created);
  if (!core.modified.empty()) w.leaf("dcterms:modified", {{"xsi:type", "dcterms:W3CDTF"}}, core.modified);
  w.close("cp:coreProperties");
  return std::move(w.buf);
}

std::string app_part(const doc::Document& doc) {
  // Words and paragraphs are both counted over the body story alone, so the two figures describe
  // the same text.
  const uint64_t word_count = doc::count_words(doc.plain_text(doc::StoryRef::body()));
  const size_t paragraphs = doc.para_count(doc::StoryRef::body());
  W w;
  w.open("Properties", {{"xmlns", uri::NS_EP}, {"xmlns:vt", uri::NS_VT}});
  w.leaf("Application", {}, "Brivel");
  w.leaf("Words", {}, std::to_string(word_count));
  w.leaf("Paragraphs", {}, std::to_string(paragraphs));
  w.leaf("DocSecurity", {}, "0");
  w.close("Properties");
  return std::move(w.buf);
}

// A chosen bibliography style is reason enough for the part even without sources; a style made up
// only of blanks is not.
bool has_sources_part(const doc::Document& doc) {
  return !doc.sources.empty() || (doc.settings.bib_style && !trim(*doc.settings.bib_style).empty());
}

std::string sources_part(const std::vector<doc::Source>& sources, const std::optional<std::string>& bib_style) {
  // A missing or blank style becomes "APA", so the root element always names one.
  std::string_view style_name = bib_style ? trim(*bib_style) : std::string_view();
  if (style_name.empty()) style_name = "APA";
  // The file name takes only the style's ASCII letters and digits, while StyleName keeps the full
  // text: "ISO 690" selects "\ISO690.XSL". A style with none of these characters falls back to the
  // APA file but keeps its own name.
  std::string key;
  for (const char c : style_name)
    if (ascii_alnum(c)) key.push_back(c);
  if (key.empty()) key = "APA";
  const std::string selected = "\\" + key + ".XSL";

  W w;
  w.open("b:Sources",
         {{"SelectedStyle", selected}, {"StyleName", style_name}, {"xmlns:b", uri::NS_B}, {"xmlns", uri::NS_B}});
  for (const doc::Source& src : sources) write_source(w, src);
  w.close("b:Sources");
  return std::move(w.buf);
}

// The schema reference names the same namespace as the root that sources_part writes, which marks
// the item as a bibliography. The two have to change together.
std::string item_props_part() {
  W w;
  w.open("ds:datastoreItem", {{"xmlns:ds", "http://schemas.openxmlformats.org/officeDocument/2006/customXml"},
                              {"ds:itemID", SOURCES_ITEM_ID}});
  w.open("ds:schemaRefs");
  w.empty("ds:schemaRef", {{"ds:uri", uri::NS_B}});
  w.close("ds:schemaRefs");
  w.close("ds:datastoreItem");
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
