// The four built-in documents that "file.new" starts from, as a user gets
// them through Session::run.
#include "templates_support.h"

#include "doc/object/inline_object.h"
#include "doc/style/numbering.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <string>
#include <vector>

namespace brivel::engine::templates_test {
namespace {

// Begins with a session that already has text and a path, so that leftovers of the old document
// would show. The clock is fixed at the given Unix time and holds it by value, since the session
// outlives this call.
Session new_from(std::string_view templ, int64_t now = 1709629622) {
  Session s = session_over(test::document({"old text"}));
  s.path = "/tmp/old.docx";
  s.clock = [now] { return now; };
  run_ok(s, "file.new", R"({"template": )" + json_text(templ) + "}");
  return s;
}

// Gives "" for a paragraph without a style, which lets the tables below write "" for plain body
// text.
std::string style_of(const doc::Paragraph& p) { return p.props->style.value_or(""); }

// One run's text.
std::string run_text(const doc::Paragraph& p, size_t k) {
  // The ranges are byte offsets worked out from the run lengths. The index is not checked, so
  // callers first make sure the run exists.
  const std::vector<doc::RunRange> runs = p.run_ranges();
  return p.text.substr(runs[k].range.start, runs[k].range.end - runs[k].range.start);
}

// Compares the sample document with a table, one row per block, then looks closer at the runs that
// carry formatting.
TEST(SampleDocuments, HandbookBodyBlockByBlock) {
  Session s = new_from("sample");
  EXPECT_FALSE(s.path);
  // Starting a new document is not a step to undo: the stack is empty afterwards, and the old path
  // is gone.
  EXPECT_TRUE(s.undo_stack.empty());
  const doc::Document& d = s.doc;
  EXPECT_EQ(d.core.title, "The Open Studio Handbook");
  EXPECT_EQ(d.core.creator, "Brivel");
  // Fatal on purpose, because the loop and the checks after it index blocks up to 21.
  ASSERT_EQ(d.body.size(), 22u);
  // Style, number of runs and the text (or how it begins, for the long
  // paragraphs) of every paragraph; the table is row 14.
  struct Row {
    // A null style marks the table's row, while "" means a paragraph without a style.
    const char* style;
    size_t runs;
    const char* text;
  };
  const Row rows[22] = {
      {"Title", 1, "The Open Studio Handbook"},
      {"Subtitle", 1, "How a small community of makers shares space, tools and time"},
      {"", 5, "Every Thursday evening the old print shop on Alder Street fills with people who make things. Painters"},
      {"Heading1", 1, "Why share a studio?"},
      {"", 1, "Rent is the obvious reason, but it is not the best one."},
      {"Quote", 1, "A studio is a place where unfinished things are welcome."},
      {"Heading2", 1, "What we agree on"},
      {"ListParagraph", 2, "Clean as you go. Leave a table the way you would like to find it."},
      {"ListParagraph", 2, "Label what is yours. Unlabelled supplies on the commons shelf are fair game."},
      {"ListParagraph", 2, "Ask before you borrow. Even from the shelf, a quick note helps everyone keep track."},
      {"ListParagraph", 2, "Quiet hours run from 9 to 11 on weekday mornings."},
      {"Heading2", 1, "Shared equipment"},
      {"", 1, "The table below lists what the membership owns together and who keeps each item in working order."},
      {nullptr, 0, nullptr},
      {"Heading2", 1, "Opening the studio"},
      {"ListParagraph", 1, "Switch on the main breaker by the door."},
      {"ListParagraph", 1, "Open both skylights unless it is raining."},
      {"ListParagraph", 1, "Start the kettle. This step is not optional."},
      {"ListParagraph", 1, "Check the booking sheet for the kiln and press."},
      {"Heading1", 1, "Membership"},
      {"", 3, "Membership is pay what you can, reviewed every season."},
      {"", 3, "Questions go to the front desk, or to the notice board by the sink. Visit the community board for events."},
  };
  for (size_t k = 0; k < 22; ++k) {
    SCOPED_TRACE("block " + std::to_string(k + 1));
    // The table's row holds null pointers, so it has to be left before the comparisons below use
    // them.
    if (!rows[k].style) {
      EXPECT_TRUE(d.body[k]->is_table());
      continue;
    }
    const doc::Paragraph* p = d.body[k]->para();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(style_of(*p), rows[k].style);
    EXPECT_EQ(p->runs.size(), rows[k].runs);
    // The table may give just the beginning of a paragraph. The lengths of the long runs are
    // checked separately further down.
    EXPECT_TRUE(p->text.starts_with(rows[k].text)) << p->text;
    // No anchor character means that no paragraph of the body holds an inline object.
    EXPECT_EQ(p->text.find(doc::OBJECT_ANCHOR), std::string::npos);
  }

  // The formatted runs and the long ones with their lengths.
  const doc::Paragraph& intro = *d.body[2]->para();
  // The five runs alternate: plain, bold "Painters", plain, italic "letterpress", plain. Runs 0, 2
  // and 4 must therefore have empty properties.
  EXPECT_EQ(run_text(intro, 1), "Painters");
  EXPECT_EQ(intro.runs[1].props->bold, true);
  EXPECT_EQ(run_text(intro, 3), "letterpress");
  EXPECT_EQ(intro.runs[3].props->italic, true);
  for (size_t k : {0u, 2u, 4u}) EXPECT_TRUE(intro.runs[k].props->is_empty()) << k;
  EXPECT_TRUE(run_text(intro, 4).starts_with(" regulars claim the back room, and somebody always brings bread."));
  // Lengths are in bytes. Together with the beginning checked above, this notices text lost or
  // added later in the run without quoting all of it.
  EXPECT_EQ(intro.runs[4].len, 260u);
  EXPECT_EQ(d.body[4]->para()->runs[0].len, 277u);
  // Block 21 of the table. The phrase in the middle run is both bold and coloured, between two
  // other runs.
  const doc::Paragraph& membership = *d.body[20]->para();
  EXPECT_EQ(run_text(membership, 1), "pay what you can");
  EXPECT_EQ(membership.runs[1].props->bold, true);
  EXPECT_EQ(membership.runs[1].props->color, doc::TextColor::of(doc::Rgb{0x15, 0x60, 0x82}));
  EXPECT_TRUE(run_text(membership, 2).starts_with(", reviewed every season."));
  EXPECT_EQ(membership.runs[2].len, 212u);
  const doc::Paragraph& questions = *d.body[21]->para();
  EXPECT_EQ(run_text(questions, 1), "Visit the community board");
  // The link run carries a character style as well as its target. The target is checked by its
  // scheme alone, and the runs on either side must have no link.
  EXPECT_EQ(questions.runs[1].props->style, "Hyperlink");
  EXPECT_TRUE(questions.runs[1].props->link && questions.runs[1].props->link->starts_with("https://"));
  EXPECT_FALSE(questions.runs[0].props->link || questions.runs[2].props->link);
  // The quotation has spacing set on the paragraph itself, beside its Quote style.
  EXPECT_EQ(d.body[5]->para()->props->space_before, 12.0f);
  // The four bulleted items share one pattern: a bold opening run, then a plain one for the rest.
  for (size_t k = 7; k <= 10; ++k) {
    EXPECT_EQ(d.body[k]->para()->runs[0].props->bold, true) << k;
    EXPECT_TRUE(d.body[k]->para()->runs[1].props->is_empty()) << k;
  }
  // Nothing else carries formatting of its own.
  for (size_t k : {0u, 1u, 3u, 4u, 5u, 6u, 11u, 12u, 14u, 15u, 19u}) {
    // The paragraphs listed have one run each, as the table above requires, so run 0 covers the
    // whole text.
    EXPECT_TRUE(d.body[k]->para()->runs[0].props->is_empty()) << k;
  }
}

TEST(SampleDocuments, HandbookListsTableHeaderAndFooter) {
  // A new document may bring lists of its own. Its count is the base, so that the test measures
  // just what the template adds.
  const doc::Document blank;
  Session s = new_from("sample");
  const doc::Document& d = s.doc;
  // Two new lists, bulleted then numbered, each item at level 0.
  ASSERT_EQ(d.numbering.nums.size(), blank.numbering.nums.size() + 2);
  // The ids are read from the end of the list, because the template's two lists come after those
  // already there: bullets second to last, numbers last.
  const uint32_t bullets = d.numbering.nums[d.numbering.nums.size() - 2].id;
  const uint32_t numbers = d.numbering.nums.back().id;
  EXPECT_EQ(d.numbering.level(bullets, 0)->format, doc::NumFormat::Bullet);
  EXPECT_EQ(d.numbering.level(numbers, 0)->format, doc::NumFormat::Decimal);
  for (size_t k = 0; k < d.body.size(); ++k) {
    const doc::Paragraph* p = d.body[k]->para();
    // para() gives null for the table, which has no numbering to look at.
    if (!p) continue;
    const std::optional<doc::NumRef> ref = p->props->numbering;
    // Blocks 7 to 10 are the bulleted items and 15 to 18 the numbered steps. Any other paragraph
    // must have no numbering, so headings and body text cannot slip into a list.
    if (k >= 7 && k <= 10) {
      EXPECT_EQ(ref, (doc::NumRef{bullets, 0})) << k;
    } else if (k >= 15 && k <= 18) {
      EXPECT_EQ(ref, (doc::NumRef{numbers, 0})) << k;
    } else {
      EXPECT_FALSE(ref) << k;
    }
  }

  const doc::Table& table = *d.body[13]->table();
  EXPECT_EQ(table.props.style, "GridTable4AccentBlue");
  ASSERT_EQ(table.rows.size(), 5u);
  // Four equal columns of 117 make 468, the same figure as the right tab stop in the resume.
  EXPECT_EQ(table.grid, (std::vector<float>{117, 117, 117, 117}));
  EXPECT_TRUE(table.rows[0].props.header);
  for (size_t r = 1; r < 5; ++r) EXPECT_FALSE(table.rows[r].props.header) << r;
  // The null entries are stewards' names, which are checked by their form and not word for word.
  const char* fixed[5][4] = {
      {"Equipment", "Location", "Steward", "Booking"},
      {"Etching press", "Back room", nullptr, "Sign-up sheet"},
      {"Kiln (cone 10)", "Yard shed", nullptr, "48 h notice"},
      {"Large-format printer", "Office", nullptr, "Calendar"},
      {"Light table", "North windows", "Anyone", "First come"},
  };
  for (size_t r = 0; r < 5; ++r) {
    ASSERT_EQ(table.rows[r].cells.size(), 4u);
    for (size_t c = 0; c < 4; ++c) {
      const doc::BlockList& blocks = table.rows[r].cells[c].blocks;
      ASSERT_EQ(blocks.size(), 1u);
      const doc::Paragraph* p = blocks[0]->para();
      ASSERT_NE(p, nullptr);
      EXPECT_FALSE(p->props->style) << r << c;
      // In "Mara K." the length is 7, so the third character from the end is at index 4, the
      // space. The length test comes first and stops the subtraction from wrapping on a very short
      // text.
      if (fixed[r][c]) {
        EXPECT_EQ(p->text, fixed[r][c]);
      } else {
        // A first name and an initial: "Mara K."
        EXPECT_TRUE(p->text.size() >= 4 && p->text.ends_with(".") && p->text[p->text.size() - 3] == ' ') << p->text;
      }
    }
  }

  // Fatal, since both ids are dereferenced to look up their parts.
  ASSERT_TRUE(d.last_section.headers.default_ && d.last_section.footers.default_);
  const doc::Part& header = d.parts.at(*d.last_section.headers.default_);
  EXPECT_EQ(header.kind, doc::PartKind::Header);
  ASSERT_EQ(header.blocks.size(), 1u);
  const doc::Paragraph& head = *header.blocks[0]->para();
  // Two tabs in a row separate the title from the edition, with nothing between them.
  EXPECT_EQ(head.text, "The Open Studio Handbook\t\tSpring edition");
  EXPECT_EQ(style_of(head), "Header");
  ASSERT_TRUE(head.props->borders);
  const doc::Borders& borders = *head.props->borders;
  // A thin grey line under the header. The check that follows makes sure that the other sides have
  // none.
  EXPECT_EQ(borders.bottom, (doc::Border{doc::BorderStyle::Single, 0.5f, doc::Rgb{0xBF, 0xBF, 0xBF}, 4.0f}));
  EXPECT_FALSE(borders.top || borders.left || borders.right || borders.between || borders.inside_v);

  const doc::Part& footer = d.parts.at(*d.last_section.footers.default_);
  EXPECT_EQ(footer.kind, doc::PartKind::Footer);
  ASSERT_EQ(footer.blocks.size(), 1u);
  const doc::Paragraph& foot = *footer.blocks[0]->para();
  EXPECT_EQ(style_of(foot), "Footer");
  EXPECT_EQ(foot.props->align, doc::Align::Center);
  // The footer's text is nothing but one anchor character, which stands for the single object
  // checked next.
  EXPECT_EQ(foot.text, doc::OBJECT_ANCHOR);
  ASSERT_EQ(foot.objects.size(), 1u);
  const auto* field = foot.objects[0].as<doc::InlineObject::Field>();
  ASSERT_NE(field, nullptr);
  // The page number is a field and not typed text: the instruction says what to compute, and "1"
  // is the result stored with it.
  EXPECT_EQ(field->instr, "PAGE");
  EXPECT_EQ(field->result, "1");
  // The header and the footer are the only parts, so the sample brings no notes, comments or text
  // boxes.
  EXPECT_EQ(d.parts.size(), 2u);
}

// Compares the report and the letter with their full paragraph lists, the letter at several
// moments because it contains the date.
TEST(SampleDocuments, TemplatesWithPlaceholderText) {
  // (template, clock, the body: style or "" and text, "|" between paragraphs)
  struct Case {
    const char* templ;
    int64_t now;
    std::vector<std::pair<const char*, const char*>> body;
  };
  const std::vector<std::pair<const char*, const char*>> report = {
      {"Title", "Report Title"},
      {"Subtitle", "Subtitle or date"},
      {"Heading1", "Summary"},
      {"", "Summarise the findings in two or three sentences."},
      {"Heading1", "Background"},
      {"", "Describe the context and the question the report answers."},
      {"Heading1", "Findings"},
      {"Heading2", "First finding"},
      {"", "Explain the evidence."},
      {"Heading1", "Recommendations"},
      {"", "List what should happen next."},
  };
  // Builds the expected letter around a date, the one paragraph that changes between cases. The
  // null text is the sender's line, which is checked by its parts at the end of the test.
  auto letter = [](const char* date) {
    return std::vector<std::pair<const char*, const char*>>{
        {"Title", "Your Name"},
        {"", nullptr},
        {"", ""},
        {"", date},
        {"", ""},
        {"", "Recipient Name"},
        {"", "Title, Company"},
        {"", "Street Address"},
        {"", ""},
        {"", "Dear Recipient,"},
        {"", "Start with a sentence that says why you are writing. Keep paragraphs short and specific, and close "
             "with what you would like to happen next."},
        {"", "Thank you for your time."},
        {"", "Sincerely,"},
        {"", ""},
        {"", "Your Name"},
    };
  };
  // The last two moments are one second apart, on either side of midnight UTC, so the day must
  // change from 17 to 18 exactly there. The report has no date, so its clock can be 0.
  const Case cases[] = {
      {"report", 0, report},
      // 2024-03-05 09:07:02 and 2025-12-18 00:00:00 UTC: no leading zero,
      // the English month name, the four-digit year.
      {"letter", 1709629622, letter("March 5, 2024")},
      {"letter", 1766016000, letter("December 18, 2025")},
      {"letter", 1766015999, letter("December 17, 2025")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " at " + std::to_string(c.now));
    Session s = new_from(c.templ, c.now);
    // Fatal, because the loop indexes the body by the expected list.
    ASSERT_EQ(s.doc.body.size(), c.body.size());
    for (size_t k = 0; k < c.body.size(); ++k) {
      const doc::Paragraph* p = s.doc.body[k]->para();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(style_of(*p), c.body[k].first) << k;
      if (c.body[k].second) {
        EXPECT_EQ(p->text, c.body[k].second) << k;
      }
      // An empty paragraph may have no run at all, so the test allows zero and looks at run 0 only
      // where there is one.
      EXPECT_LE(p->runs.size(), 1u) << k;
      if (!p->runs.empty()) {
        EXPECT_TRUE(p->runs[0].props->is_empty()) << k;
      }
    }
    // Unlike the handbook, these templates set no document title and add no header or footer.
    EXPECT_TRUE(s.doc.core.title.empty());
    EXPECT_EQ(s.doc.parts.size(), 0u);
  }
  // The letter's sender line: parts between middle dots, an e-mail address last.
  Session l = new_from("letter");
  // A reference into the session's document, so the session is kept in a variable of its own and
  // must outlive it. The bytes C2 B7 are the middle dot in UTF-8.
  const std::string& sender = l.doc.body[1]->para()->text;
  EXPECT_TRUE(sender.starts_with("123 Your Street \xC2\xB7 City, ST 00000 \xC2\xB7 ")) << sender;
  EXPECT_NE(sender.find('@'), std::string::npos);
}

// Checks that the dates line up at the right edge by means of a tab stop, and that headings, dated
// entries and the undated skills line each have their own form.
TEST(SampleDocuments, ResumeEntriesSitFlushRight) {
  Session s = new_from("resume");
  const doc::Document& d = s.doc;
  ASSERT_EQ(d.body.size(), 9u);
  const doc::Paragraph& name = *d.body[0]->para();
  EXPECT_EQ(style_of(name), "Title");
  // The name is a placeholder, so the test asks for a space between two words and not for a
  // certain name.
  EXPECT_NE(name.text.find(' '), std::string::npos);
  const std::string& contact = d.body[1]->para()->text;
  EXPECT_TRUE(contact.starts_with("Illustrator \xC2\xB7 ")) << contact;
  EXPECT_NE(contact.find('@'), std::string::npos);
  // (block, heading or entry text, dates; nullptr for a heading)
  struct Entry {
    size_t block;
    const char* text;
    // Null for a heading, and "" for an entry without dates. The loop treats the two differently.
    const char* dates;
    bool heading;
  };
  // The bytes E2 80 93 are an en dash in UTF-8. The space after them also ends the hex escape,
  // which would otherwise swallow the digits of a year.
  const Entry entries[] = {
      {2, "Experience", nullptr, true},
      {3, "Lead Illustrator, Harbor Books", "2021 \xE2\x80\x93 present", false},
      {4, "Freelance Illustrator", "2016 \xE2\x80\x93 2021", false},
      {5, "Education", nullptr, true},
      {6, "BFA Illustration, Coastal College of Art", "2016", false},
      {7, "Skills", nullptr, true},
      {8, "Ink, gouache, digital painting, book layout, lettering", "", false},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.text);
    const doc::Paragraph& p = *d.body[e.block]->para();
    if (e.heading) {
      EXPECT_EQ(style_of(p), "Heading1");
      EXPECT_EQ(p.text, e.text);
      // Leaving here keeps a heading's null dates from reaching the std::string below, which
      // cannot be built from a null pointer.
      continue;
    }
    EXPECT_EQ(style_of(p), "");
    ASSERT_TRUE(p.props->tabs);
    ASSERT_EQ(p.props->tabs->size(), 1u);
    // Every entry has the right-aligned stop at 468, even the skills line that has no dates to
    // align.
    EXPECT_EQ(p.props->tabs->at(0), (doc::TabStop{468.0f, doc::TabAlign::Right, doc::TabLeader::None}));
    const std::string dates = e.dates;
    if (dates.empty()) {
      // Without dates there is no trailing tab and no second run.
      EXPECT_EQ(p.text, e.text);
      EXPECT_EQ(p.runs.size(), 1u);
      continue;
    }
    EXPECT_EQ(p.text, std::string(e.text) + "\t" + dates);
    // The tab belongs to the italic second run together with the dates: "\t2016" is one run and
    // the entry's text before it is plain.
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_TRUE(p.runs[0].props->is_empty());
    EXPECT_EQ(run_text(p, 1), "\t" + dates);
    EXPECT_EQ(p.runs[1].props->italic, true);
  }
}

// Template names match exactly: a capital, a longer word or a leading space is enough to miss. An
// unknown name, a value that is not a string and missing parameters are no errors either, and lead
// to a blank document.
TEST(SampleDocuments, OtherNamesGiveABlankDocument) {
  for (const char* p : {R"({"template": "Sample"})", R"({"template": "letters"})", R"({"template": "blank"})",
                        R"({"template": " sample"})", R"({"template": ["sample"]})", R"({})", R"([])"}) {
    Session s = session_over(test::document({"old text"}));
    s.path = "/tmp/old.docx";
    auto r = s.run("file.new", params(p));
    ASSERT_TRUE(r) << p;
    // Equality with a new Document shows that nothing of "old text" is left, and the path must be
    // cleared just as with a known template.
    EXPECT_EQ(s.doc, doc::Document()) << p;
    EXPECT_FALSE(s.path) << p;
  }
}

}  // namespace
}  // namespace brivel::engine::templates_test
