// The document's side records with every field set, kept in files: the
// review records, the bibliography, the properties and the settings must
// read from every source into the same records and write back byte for
// byte, pretty and compact.
#include <gtest/gtest.h>

#include <vector>

#include "doc/core/comment.h"
#include "doc/core/core_props.h"
#include "doc/core/custom_prop.h"
#include "doc/core/revision.h"
#include "doc/document/settings.h"
#include "doc/core/source.h"
#include "json/codec.h"
#include "test_support.h"

namespace brivel::doc {
namespace {

// Builds one value in code for each group of records and holds it against two stored JSON files,
// one pretty and one compact. Review and Properties bundle two record types each so that one file
// can cover both; the macros and descriptor tables below give them their JSON form. The expected_
// functions supply the values, and check_fixture reads the files as text, as parsed content and as
// a value tree, comparing each result with the expected value. Changing a field's value here means
// changing both files with it.
struct Review {
  std::vector<Revision> revisions;
  CommentMap comments;
  friend bool operator==(const Review&, const Review&) = default;
};

struct Properties {
  CoreProps core;
  std::vector<CustomProp> custom_props;
  friend bool operator==(const Properties&, const Properties&) = default;
};

}  // namespace
}  // namespace brivel::doc

// The anonymous namespace is closed around these macros; its types can still be named from here as
// brivel::doc::Review, because its names are visible in the namespace that encloses it.
BRIVEL_JSON_DECLARE(brivel::doc::Review)
BRIVEL_JSON_DECLARE(brivel::doc::Properties)
namespace brivel::doc {
namespace {
const json::FieldDesc REVIEW_FIELDS[] = {
    json::field<&Review::revisions>("revisions"),
    json::field<&Review::comments>("comments"),
};
// The element count in the second text is written by hand, so adding a field to REVIEW_FIELDS
// means changing it here too.
const json::RecordDesc REVIEW_DESC{"struct Review", "struct Review with 2 elements", REVIEW_FIELDS};
// The key is customProps while the member is custom_props. The string is what ties the descriptor
// to the files, so the member can be renamed freely but the key cannot.
const json::FieldDesc PROPERTIES_FIELDS[] = {
    json::field<&Properties::core>("core"),
    json::field<&Properties::custom_props>("customProps"),
};
const json::RecordDesc PROPERTIES_DESC{"struct Properties", "struct Properties with 2 elements", PROPERTIES_FIELDS};
}  // namespace
}  // namespace brivel::doc
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Review, brivel::doc::REVIEW_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Properties, brivel::doc::PROPERTIES_DESC)

namespace brivel::doc {
namespace {

using test_support::read_data_text;

Review expected_review() {
  Review r;
  // The authors cover a quote that needs escaping, a letter outside ASCII and an empty text.
  r.revisions = {
      Revision::make(RevisionKind::Insert, "Ann Lee", "2024-03-01T09:30:00Z"),
      Revision::make(RevisionKind::Delete, "Bo \"B\" Chen", "2024-03-01T09:31:00Z"),
      Revision::make(RevisionKind::Format, "Zo\u00eb", "2024-03-02T10:00:00Z"),
      Revision::make(RevisionKind::Delete, "Ann Lee", "2024-03-03T11:00:00Z"),
      Revision::make(RevisionKind::Insert, "Ann Lee", "2024-03-03T11:00:00Z"),
      Revision::make(RevisionKind::Insert, "", ""),
  };
  // A delete and an insert share one move name, author and date, so the pair differs only in kind.
  r.revisions[3].move_name = "move123";
  r.revisions[4].move_name = "move123";
  // An empty name is still a present one. The first three revisions have none at all, and the
  // comparison keeps the two states apart.
  r.revisions[5].move_name = "";
  // Ids 2 and 10 tell numeric order from byte order, where "10" would come before "2".
  r.comments[2] = Comment{"Ann Lee", "AL", "2024-03-04T08:00:00Z", std::nullopt, false, 7};
  r.comments[10] = Comment{"Bo Chen", "BC", "2024-03-04T08:05:00Z", 2, true, 8};
  // The largest u32 serves as id, parent and part at once; one more would no longer fit.
  r.comments[4294967295u] = Comment{"", "", "", 4294967295u, false, 4294967295u};
  return r;
}

// Sources are filled by position with 18 texts each, so two swapped texts would still compile.
// Keep them in the order of Source's fields.
std::vector<Source> expected_sources() {
  Source book{"Knu84",
              "book",
              "Knuth, Donald E.",
              "The TeXbook",
              "1984",
              "Addison-Wesley",
              "Reading, MA",
              "",
              "A",
              "483",
              "",
              "Bibby, Duane",
              "1st",
              "",
              "",
              "",
              "",
              ""};
  // No text is empty here, so a field lost on the way shows up as a difference. The title also
  // carries curly quotes and a backslash.
  Source article{"Doe20",
                 "article",
                 "Doe, Jane; Roe, Richard",
                 "On \u201cquotes\u201d \\ and slashes",
                 "2020",
                 "ACM",
                 "New York",
                 "Journal of Examples",
                 "12",
                 "101-117",
                 "https://example.org/doe20?a=1&b=2",
                 "Poe, Edgar",
                 "2",
                 "3",
                 "March",
                 "14",
                 "2024-01-02",
                 "10.1000/xyz123"};
  // Two entries share the tag Knu84 and differ in title; a reader that merged entries by tag would
  // fail the comparison.
  Source same_tag = book;
  same_tag.title = "The METAFONTbook";
  return {book, article, same_tag, Source{}};
}

Properties expected_properties() {
  Properties p;
  // The line breaks and the tab in the fifth text have to be escaped inside a JSON string and come
  // back as single characters.
  p.core = CoreProps{"Annual report",
                     "Finances",
                     "Ann Lee",
                     "report; 2024",
                     "Line one\nLine two\ttabbed",
                     "Reports",
                     "Bo Chen",
                     "2024-01-01T00:00:00Z",
                     "2024-03-05T16:45:00Z",
                     4294967295u};
  // "Client" and "client" differ only in case, and both must stay, in this order. The raw entry
  // holds markup that is carried as plain text.
  p.custom_props = {
      {"Client", "lpwstr", "ACME \u00e9"},
      {"Count", "i4", "42"},
      {"Approved", "bool", "true"},
      {"client", "filetime", "2024-01-01T00:00:00Z"},
      {"Blob", "raw", "<vt:lpwstr>x</vt:lpwstr>"},
      {"", "lpwstr", ""},
  };
  return p;
}

Settings expected_settings() {
  Settings s;
  s.track_changes = true;
  // 35.4 has no exact float form (the nearest is about 35.4000015), unlike 0.25, 4.5 and -0.5
  // below, so this value tests rounding on the round trip.
  s.default_tab = 35.4f;
  s.even_odd_headers = true;
  s.mirror_margins = true;
  s.auto_hyphenation = true;
  s.hyphenation_zone = 0.25f;
  s.hyphenate_caps = false;
  s.consecutive_hyphen_limit = 3;
  s.page_color = Rgb{255, 250, 240};
  s.watermark = Watermark{"CONFIDENTIAL \u00e9", "Source Serif 4", {255, 0, 0}, false, false};
  s.major_font = "Inter";
  s.minor_font = "Source Sans 3";
  s.theme_colors = {{1, 2, 3}, {255, 255, 255}, {0, 0, 0}};
  s.theme_name = "Office \"2013\"";
  s.footnote_format = NumFormat::UpperLetter;
  s.endnote_format = NumFormat::KoreanDigital2;
  // The formats here differ from footnote_format and endnote_format above, so a mix-up between the
  // two pairs of fields would show. The third values, 0 and 4294967295, are the two ends of u32.
  s.footnote_pr = NoteProps{NotePos::BeneathText, NumFormat::Chicago, 0, NoteRestart::EachPage};
  s.endnote_pr = NoteProps{NotePos::SectEnd, NumFormat::Hex, 4294967295u, NoteRestart::EachSect};
  s.protection = "trackedChanges";
  s.protect_formatting = true;
  s.protect_hash = {{"w:algorithmName", "SHA-512"},
                    {"w:hashValue", "c2VjcmV0IGhhc2g="},
                    {"w:saltValue", "c2FsdA=="},
                    {"w:spinCount", "100000"}};
  s.compat_mode = 14;
  s.grid_h = 4.5f;
  s.grid_v = -0.5f;
  // Only four keys are given; the other math settings keep whatever the reader leaves for absent
  // keys.
  s.math = json::from_text<MathProps>(R"({"brkBin":"repeat","brkBinSub":"plusMinus","wrapIndent":36.5,)"
                                      R"("wrapRight":true})")
               .value();
  s.bib_style = "APA";
  s.attached_template = "C:\\Templates\\Report.dotx";
  s.link_styles = true;
  return s;
}

// Reads the pretty and compact files from every source and writes them back.
template <typename T>
void check_fixture(const std::string& name, const T& expected) {
  const std::string pretty = read_data_text("core/data/" + name + ".json");
  const std::string compact = read_data_text("core/data/" + name + ".compact.json");
  // An empty text stops the check here under the fixture's name, before the parser can report
  // something less clear. ASSERT macros return from the function, which is why it must return
  // void.
  ASSERT_FALSE(pretty.empty()) << name;
  ASSERT_FALSE(compact.empty()) << name;

  auto from_pretty = json::from_text<T>(pretty);
  ASSERT_TRUE(from_pretty) << name << ": " << from_pretty.error().to_string();
  EXPECT_EQ(*from_pretty, expected) << name;
  // Both layouts are written from the same value, so each file also checks the writer of the
  // other.
  EXPECT_EQ(json::to_pretty(*from_pretty), pretty) << name;
  EXPECT_EQ(json::to_compact(*from_pretty), compact) << name;

  auto from_compact = json::from_text<T>(compact);
  ASSERT_TRUE(from_compact) << name << ": " << from_compact.error().to_string();
  EXPECT_EQ(*from_compact, expected) << name;
  EXPECT_EQ(json::to_pretty(*from_compact), pretty) << name;

  json::Reader reader(pretty);
  auto content = reader.parse_content();
  ASSERT_TRUE(content) << name << ": " << content.error().to_string();
  auto from_content = json::from_content<T>(*content);
  ASSERT_TRUE(from_content) << name << ": " << from_content.error().to_string();
  EXPECT_EQ(*from_content, expected) << name;

  auto parsed = json::parse(pretty);
  ASSERT_TRUE(parsed) << name << ": " << parsed.error().to_string();
  auto from_value = json::from_value<T>(*parsed);
  ASSERT_TRUE(from_value) << name << ": " << from_value.error().to_string();
  EXPECT_EQ(*from_value, expected) << name;
  // This route involves no text: a failure here alone points at to_value or from_value, not at the
  // files.
  auto from_built = json::from_value<T>(json::to_value(expected));
  ASSERT_TRUE(from_built) << name << ": " << from_built.error().to_string();
  EXPECT_EQ(*from_built, expected) << name;
}

// The name picks the files: review_records stands for core/data/review_records.json and
// core/data/review_records.compact.json.
TEST(RecordsFixture, ReviewRecords) { check_fixture("review_records", expected_review()); }

TEST(RecordsFixture, Sources) { check_fixture("sources", expected_sources()); }

TEST(RecordsFixture, CoreAndCustomProperties) { check_fixture("properties", expected_properties()); }

TEST(RecordsFixture, Settings) { check_fixture("settings_full", expected_settings()); }

}  // namespace
}  // namespace brivel::doc
