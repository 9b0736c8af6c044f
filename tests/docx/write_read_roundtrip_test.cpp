// A document saved as a Word package and read back by our own reader keeps
// its settings, theme and properties: what the writer puts in the package
// is where the reader looks for it.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

namespace brivel::docx {
namespace {

// Fills the document that the first test compares after a round trip. A field left at its default
// would compare equal even if it were lost on the way, so a new field needs a telling value here
// and a matching check there.
doc::Document with_every_field() {
  doc::Document doc;
  doc::Settings& s = doc.settings;
  s.page_color = doc::Rgb{1, 2, 3};
  s.mirror_margins = true;
  // Backslashes and a blank make sure that whatever escaping the writer applies to the path is
  // undone by the reader.
  s.attached_template = "C:\\T\\My Normal.dotm";
  s.link_styles = true;
  s.track_changes = true;
  s.protection = "readOnly";
  s.protect_formatting = true;
  // In twentieths of a point this is 708, a whole number. The tolerance of 0.05 used in the check
  // is one such unit.
  s.default_tab = 35.4f;
  s.auto_hyphenation = true;
  s.consecutive_hyphen_limit = 3;
  s.hyphenate_caps = false;
  s.even_odd_headers = true;
  s.footnote_pr.pos = doc::NotePos::BeneathText;
  s.footnote_pr.num_start = 5;
  s.footnote_pr.num_restart = doc::NoteRestart::EachPage;
  s.footnote_format = doc::NumFormat::LowerLetter;
  s.compat_mode = 14;
  s.theme_name = "Mine";
  s.major_font = "Major Face";
  s.minor_font = "Minor Face";
  s.theme_colors.assign(12, doc::Rgb{9, 8, 7});
  doc.core.title = "Title";
  doc.core.subject = "Subject";
  doc.core.creator = "Ada";
  doc.core.keywords = "k1, k2";
  doc.core.description = "About it";
  doc.core.category = "Cat";
  doc.core.last_modified_by = "Bob";
  doc.core.created = "2026-01-02T03:04:05Z";
  doc.core.modified = "2026-02-03T04:05:06Z";
  doc.core.revision = 7;
  doc.set_custom_prop("Client", "Acme & Sons");
  // A property with an empty value is still a property and must come back, not be dropped.
  doc.set_custom_prop("Empty", "");
  return doc;
}

TEST(WriteReadRoundTrip, SettingsThemeAndProperties) {
  const doc::Document doc = with_every_field();
  auto bytes = write::write_as(doc, Flavor::Document);
  // The streamed message is evaluated only when the assertion fails, so error() isn't called on a
  // result that holds bytes.
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();

  EXPECT_EQ(back->core, doc.core);
  // Compares the whole list, so the order, the types and the empty value count as well as the
  // names.
  EXPECT_EQ(back->custom_props, doc.custom_props);
  const doc::Settings& a = doc.settings;
  const doc::Settings& b = back->settings;
  EXPECT_EQ(b.page_color, a.page_color);
  EXPECT_EQ(b.mirror_margins, a.mirror_margins);
  EXPECT_EQ(b.attached_template, a.attached_template);
  EXPECT_EQ(b.link_styles, a.link_styles);
  EXPECT_EQ(b.track_changes, a.track_changes);
  EXPECT_EQ(b.protection, a.protection);
  EXPECT_EQ(b.protect_formatting, a.protect_formatting);
  // Lengths travel in twentieths of a point.
  EXPECT_NEAR(b.default_tab, a.default_tab, 0.05);
  EXPECT_EQ(b.auto_hyphenation, a.auto_hyphenation);
  EXPECT_EQ(b.consecutive_hyphen_limit, a.consecutive_hyphen_limit);
  EXPECT_EQ(b.hyphenate_caps, a.hyphenate_caps);
  EXPECT_EQ(b.even_odd_headers, a.even_odd_headers);
  EXPECT_EQ(b.footnote_pr.pos, a.footnote_pr.pos);
  EXPECT_EQ(b.footnote_pr.num_start, a.footnote_pr.num_start);
  EXPECT_EQ(b.footnote_pr.num_restart, a.footnote_pr.num_restart);
  EXPECT_EQ(b.footnote_format, a.footnote_format);
  EXPECT_EQ(b.compat_mode, a.compat_mode);
  EXPECT_EQ(b.theme_name, a.theme_name);
  EXPECT_EQ(b.major_font, a.major_font);
  EXPECT_EQ(b.minor_font, a.minor_font);
  EXPECT_EQ(b.theme_colors, a.theme_colors);
}

TEST(WriteReadRoundTrip, NewDocumentReadsBackAsWritten) {
  const doc::Document doc;
  auto bytes = write::write_as(doc, Flavor::Document);
  ASSERT_TRUE(bytes);
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();
  // Equality here also means that saving doesn't put a date or an author of its own into a new
  // document.
  EXPECT_EQ(back->core, doc.core);
  EXPECT_EQ(back->settings.compat_mode, doc.settings.compat_mode);
  EXPECT_EQ(back->settings.theme_colors, doc.settings.theme_colors);
  EXPECT_EQ(back->plain_text(doc::StoryRef::body()), "");
}

// A drop cap comes back on its paragraph, also when the paragraph starts
// with markers (a comment or a bookmark on its first word): they go with
// the letter into the frame paragraph. A drop cap with no letter to drop
// is said, not left out in silence.
TEST(WriteReadRoundTrip, DropCapsComeBack) {
  using IO = doc::InlineObject;
  struct Case {
    const char* what;
    std::vector<IO> markers;
  };
  const Case cases[] = {
      {"plain", {}},
      {"after a comment start", {IO(IO::CommentStart{0})}},
      {"after a bookmark and a comment start", {IO(IO::BookmarkStart{"first"}), IO(IO::CommentStart{0})}},
  };
  for (const Case& c : cases) {
    doc::Document doc;
    doc::Comment comment;
    // The markers refer to comment 0, so that comment is given a content part and registered under
    // the same number before saving.
    comment.part = *doc.add_part(doc::PartKind::Comment, {});
    doc.comments.insert_or_assign(0, comment);
    doc::Paragraph p = doc::Paragraph::with_text("Drop cap", {});
    // An object takes up three positions in the paragraph's text, so marker k goes in at 3 * k. In
    // the last case the bookmark lands at 0 and the comment start at 3, right behind it and still
    // before the D.
    for (size_t k = 0; k < c.markers.size(); ++k) ASSERT_TRUE(p.insert_object(3 * k, c.markers[k], doc::CharProps{}));
    p.props.make_mut().drop_cap = 3;
    doc.body = doc::BlockList{doc::para_block(p), doc::para_block(doc::Paragraph::with_text("next", {}))};
    // Declared inside the loop, so warnings from one case can't carry over into the next.
    write::WriteReport report;
    auto bytes = write::write_as(doc, Flavor::Document, &report);
    ASSERT_TRUE(bytes) << c.what;
    EXPECT_TRUE(report.warnings.empty()) << c.what << ": " << testing::PrintToString(report.warnings);
    auto back = read::read(*bytes);
    ASSERT_TRUE(back) << c.what;
    // The dropped letter is saved in a frame paragraph of its own, so the reader has to join it to
    // the rest again. Two blocks show that it did, and that "next" was not drawn in.
    ASSERT_EQ(back->body.size(), 2u) << c.what;
    const doc::Paragraph& q = *back->body[0]->para();
    EXPECT_EQ(q.text, p.text) << c.what;
    EXPECT_EQ(q.objects, p.objects) << c.what;
    EXPECT_EQ(q.props->drop_cap, std::optional<uint8_t>(3)) << c.what;
  }
  doc::Document tabbed;
  // The leading tab stands where the letter to drop should be. The save still succeeds, and the
  // report carries a single warning with the number of paragraphs concerned.
  doc::Paragraph p = doc::Paragraph::with_text("\tDrop", {});
  p.props.make_mut().drop_cap = 2;
  tabbed.body = doc::BlockList{doc::para_block(p)};
  write::WriteReport report;
  ASSERT_TRUE(write::write_as(tabbed, Flavor::Document, &report));
  EXPECT_EQ(report.warnings,
            (std::vector<std::string>{
                "docx: left out the drop cap of 1 paragraph that does not begin with a letter followed by more text"}));
}

}  // namespace
}  // namespace brivel::docx
