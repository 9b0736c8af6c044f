/*
 * Builds four ready-made documents in memory: a handbook that exercises many kinds of formatting,
 * and a letter, a report and a résumé with text to overwrite. Small helpers turn styled text into
 * paragraphs, wrap the paragraphs as blocks and hand the finished list to with_body, which makes
 * it the document's whole body. The handbook alone also registers lists, a title and creator, a
 * table, and header and footer parts. The builders share no changeable state, so each call returns
 * a fresh document, and only the letter depends on an argument.
 */
#include "engine/cmd/tools/sample.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "engine/cmd/insert/date_picture.h"

#include <array>

namespace brivel::engine::cmd::sample {
namespace {

// A stretch of text with one formatting. The text is only viewed, not owned, so it must outlive
// the call to para, which copies it into the paragraph.
struct Span {
  std::string_view text;
  doc::CharProps props;
};

doc::CharProps bold() {
  doc::CharProps p;
  p.bold = true;
  return p;
}

doc::CharProps italic() {
  doc::CharProps p;
  p.italic = true;
  return p;
}

// Joins the spans with nothing between them, so spaces and punctuation must be in the spans
// themselves. A run stores its length in bytes, not its position, and the lengths must add up to
// the text's size: "Membership is " gives 14 and "pay what you can" 16, so the third run starts at
// byte 30.
doc::Paragraph para(std::initializer_list<Span> spans, std::optional<std::string> style = std::nullopt) {
  doc::Paragraph p;
  for (const Span& s : spans) {
    p.text += s.text;
    p.runs.push_back(doc::Run{s.text.size(), s.props});
  }
  p.props.make_mut().style = std::move(style);
  return p;
}

// One paragraph in one formatting. Empty text returns early without any run, where para would add
// a run of length zero; the footer and the letter's blank lines rely on this path.
doc::Paragraph plain(std::string_view text, std::optional<std::string> style = std::nullopt) {
  if (text.empty()) {
    doc::Paragraph p;
    p.props.make_mut().style = std::move(style);
    return p;
  }
  return para({{text, {}}}, std::move(style));
}

// Gives each paragraph a block of its own, in order, in the list form that table cells and header
// or footer parts take.
doc::BlockList blocks(std::vector<doc::Paragraph> paras) {
  doc::BlockList out;
  for (doc::Paragraph& p : paras) out.push_back(Arc<doc::Block>(doc::Block{std::move(p)}));
  return out;
}

// Replaces the body and nothing else, so a title or lists already set on the document survive.
// Clearing first means that no block the document started with stays ahead of the given ones.
doc::Document with_body(doc::Document d, std::vector<doc::Block> body) {
  d.body.clear();
  for (doc::Block& b : body) d.body.push_back(Arc<doc::Block>(std::move(b)));
  return d;
}

doc::Block block(doc::Paragraph p) { return doc::Block{std::move(p)}; }

// Starts with a space because it directly follows the italic "letterpress". The literals are cut
// in mid-word and the compiler joins them without a separator, so "a" and "greements" become
// "agreements"; adding a space at a cut would split a word.
constexpr std::string_view INTRO_TAIL =
    " regulars claim the back room, and somebody always brings bread. This handbook collects what we have"
    " learned about sharing one roof: how the rooms are used, who looks after the machines, and the few a"
    "greements that keep the place friendly for all of us, daily.";
constexpr std::string_view WHY =
    "Rent is the obvious reason, but it is not the best one. Working next to other makers means a second "
    "pair of eyes when a print will not register, a loan of the right brush at the right moment, and a re"
    "minder that all work goes through an awkward middle. We all finish more here.";
// Starts with a comma because it continues the sentence after "pay what you can".
constexpr std::string_view MEMBERSHIP_TAIL =
    ", reviewed every season. New members shadow a regular for their first two visits, take one cleaning "
    "shift a month, and are welcome at the season meetings, where the rota and next year's workshops are "
    "agreed upon.";

}  // namespace

// The lists are registered before the body is built, since their items need the ids, and the
// header and footer are attached to the last section at the end.
doc::Document sample_document() {
  doc::Document d;
  d.core.title = "The Open Studio Handbook";
  d.core.creator = "Brivel";
  const uint32_t bullets = d.numbering.add_list(doc::ListKind{doc::ListKind::Bullet});
  const uint32_t numbers = d.numbering.add_list(doc::ListKind{doc::ListKind::Number});

  // The marker comes from the list reference, so an item's text holds no bullet or number. Items
  // given the same id belong to one list, which is how the four opening steps count as one
  // sequence.
  auto item = [](uint32_t num, std::initializer_list<Span> spans) {
    doc::Paragraph p = para(spans, "ListParagraph");
    p.props.make_mut().numbering = doc::NumRef{num, 0};
    return p;
  };

  doc::Paragraph quote = plain("A studio is a place where unfinished things are welcome.", "Quote");
  quote.props.make_mut().space_before = 12.0f;

  // The row and column counts must match CELLS: the fill loop below takes its bounds from CELLS
  // and indexes the table without checking.
  doc::Table table = doc::Table::make(5, 4, 468.0f);
  table.props.style = "GridTable4AccentBlue";
  table.rows[0].props.header = true;
  static constexpr std::array<std::array<std::string_view, 4>, 5> CELLS = {{
      {"Equipment", "Location", "Steward", "Booking"},
      {"Etching press", "Back room", "Mara K.", "Sign-up sheet"},
      {"Kiln (cone 10)", "Yard shed", "Tomas R.", "48 h notice"},
      {"Large-format printer", "Office", "Ines W.", "Calendar"},
      {"Light table", "North windows", "Anyone", "First come"},
  }};
  // Assigns each cell a whole new block list, so whatever make put there is replaced, not added
  // to.
  for (size_t r = 0; r < CELLS.size(); ++r) {
    for (size_t c = 0; c < CELLS[r].size(); ++c) table.rows[r].cells[c].blocks = blocks({plain(CELLS[r][c])});
  }

  // Starts from bold and adds a colour, so the accent is both. The link's target and its style are
  // both character formatting, carried by the one run that uses them.
  doc::CharProps accent = bold();
  accent.color = doc::TextColor::of(doc::Rgb{0x15, 0x60, 0x82});
  doc::CharProps link;
  link.style = "Hyperlink";
  link.link = "https://example.org/open-studio/board";

  std::vector<doc::Block> body;
  body.push_back(block(plain("The Open Studio Handbook", "Title")));
  body.push_back(block(plain("How a small community of makers shares space, tools and time", "Subtitle")));
  body.push_back(block(para({{"Every Thursday evening the old print shop on Alder Street fills with people who make "
                              "things. ",
                              {}},
                             {"Painters", bold()},
                             {" set up by the north windows, ", {}},
                             {"letterpress", italic()},
                             {INTRO_TAIL, {}}})));
  body.push_back(block(plain("Why share a studio?", "Heading1")));
  body.push_back(block(plain(WHY)));
  body.push_back(block(std::move(quote)));
  body.push_back(block(plain("What we agree on", "Heading2")));
  body.push_back(block(item(bullets, {{"Clean as you go. ", bold()}, {"Leave a table the way you would like to find it.", {}}})));
  body.push_back(block(item(bullets, {{"Label what is yours. ", bold()}, {"Unlabelled supplies on the commons shelf are fair game.", {}}})));
  body.push_back(block(item(bullets, {{"Ask before you borrow. ", bold()}, {"Even from the shelf, a quick note helps everyone keep track.", {}}})));
  body.push_back(block(item(bullets, {{"Quiet hours ", bold()}, {"run from 9 to 11 on weekday mornings.", {}}})));
  body.push_back(block(plain("Shared equipment", "Heading2")));
  body.push_back(block(plain("The table below lists what the membership owns together and who keeps each item in "
                             "working order.")));
  // Wrapped directly because block() takes only a paragraph. The table is moved from here on and
  // must not be used again.
  body.push_back(doc::Block{std::move(table)});
  body.push_back(block(plain("Opening the studio", "Heading2")));
  body.push_back(block(item(numbers, {{"Switch on the main breaker by the door.", {}}})));
  body.push_back(block(item(numbers, {{"Open both skylights unless it is raining.", {}}})));
  body.push_back(block(item(numbers, {{"Start the kettle. This step is not optional.", {}}})));
  body.push_back(block(item(numbers, {{"Check the booking sheet for the kiln and press.", {}}})));
  body.push_back(block(plain("Membership", "Heading1")));
  body.push_back(block(para({{"Membership is ", {}}, {"pay what you can", accent}, {MEMBERSHIP_TAIL, {}}})));
  body.push_back(block(para({{"Questions go to the front desk, or to the notice board by the sink. ", {}},
                             {"Visit the community board", link},
                             {" for events.", {}}})));
  // The document passes through with_body and back, keeping its core properties and the list
  // definitions that the items refer to.
  d = with_body(std::move(d), std::move(body));

  doc::Paragraph header = plain("The Open Studio Handbook\t\tSpring edition", "Header");
  // The unwanted sides are reset outright, so the single line under the header does not depend on
  // what a fresh Borders holds.
  doc::Borders borders;
  borders.top.reset();
  borders.left.reset();
  borders.right.reset();
  borders.between.reset();
  borders.inside_v.reset();
  borders.bottom = doc::Border{doc::BorderStyle::Single, 0.5f, doc::Rgb{0xBF, 0xBF, 0xBF}, 4.0f};
  header.props.make_mut().borders = borders;
  // The part only shows once its id is set on the section. If add_part yields no id, the document
  // is still returned, without a header; the footer below is treated the same way.
  if (auto id = d.add_part(doc::PartKind::Header, blocks({std::move(header)}))) d.last_section.headers.default_ = *id;

  doc::Paragraph footer = plain("", "Footer");
  footer.props.make_mut().align = doc::Align::Center;
  // An inline object needs three things in step: the anchor in the text, a run covering the
  // anchor's bytes, and the object itself. The text is set before the run because the run's length
  // is read from it.
  footer.text = std::string(doc::OBJECT_ANCHOR);
  footer.runs.push_back(doc::Run{footer.text.size(), {}});
  footer.objects.push_back(doc::InlineObject{doc::InlineObject::Field{"PAGE", "1"}});
  if (auto id = d.add_part(doc::PartKind::Footer, blocks({std::move(footer)}))) d.last_section.footers.default_ = *id;
  return d;
}

// Only the date line varies. A time of 0, for example, gives "January 1, 1970".
doc::Document letter(int64_t unix_time) {
  // The date picture of the Insert tab's dates: the English month name, the
  // day without a leading zero, the four-digit year.
  const std::string date = insert::format_date("MMMM d, yyyy", unix_time);

  std::vector<doc::Block> body;
  body.push_back(block(plain("Your Name", "Title")));
  // The escapes are the UTF-8 bytes of a middle dot. A hex escape takes in every hex digit that
  // follows, so the space after it also marks its end.
  body.push_back(block(plain("123 Your Street \xC2\xB7 City, ST 00000 \xC2\xB7 you@example.com")));
  // Vertical gaps are real empty paragraphs, not paragraph spacing.
  body.push_back(block(plain("")));
  body.push_back(block(plain(date)));
  body.push_back(block(plain("")));
  body.push_back(block(plain("Recipient Name")));
  body.push_back(block(plain("Title, Company")));
  body.push_back(block(plain("Street Address")));
  body.push_back(block(plain("")));
  body.push_back(block(plain("Dear Recipient,")));
  body.push_back(block(plain("Start with a sentence that says why you are writing. Keep paragraphs short and "
                             "specific, and close with what you would like to happen next.")));
  body.push_back(block(plain("Thank you for your time.")));
  body.push_back(block(plain("Sincerely,")));
  body.push_back(block(plain("")));
  body.push_back(block(plain("Your Name")));
  return with_body(doc::Document(), std::move(body));
}

doc::Document report() {
  // An empty first member means body text without a named style. The array size must follow the
  // rows: a spare element would become an empty pair and so a blank paragraph at the end.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> ROWS = {{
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
  }};
  std::vector<doc::Block> body;
  for (const auto& [style, text] : ROWS) {
    // Turns the empty marker into no style at all, rather than a style whose name is empty.
    body.push_back(block(plain(text, style.empty() ? std::nullopt : std::optional<std::string>(style))));
  }
  return with_body(doc::Document(), std::move(body));
}

// The entry helper puts dates at the right edge with a tab stop instead of spaces, so they line up
// whatever the length of the text before them.
doc::Document resume() {
  auto entry = [](std::string_view text, std::string_view dates) {
    doc::Paragraph p = plain(text);
    p.props.make_mut().tabs = std::vector<doc::TabStop>{doc::TabStop{468.0f, doc::TabAlign::Right, doc::TabLeader::None}};
    if (!dates.empty()) {
      // The tab belongs to the italic run, and the length counts bytes: "2021 – present" is 16
      // bytes, as the dash takes three, so with the tab the run is 17 long. Empty dates, as in the
      // skills line, add neither tab nor run.
      const std::string tail = "\t" + std::string(dates);
      p.text += tail;
      p.runs.push_back(doc::Run{tail.size(), italic()});
    }
    return p;
  };
  std::vector<doc::Block> body;
  body.push_back(block(plain("Alex Morgan", "Title")));
  body.push_back(block(plain("Illustrator \xC2\xB7 alex.morgan@example.com \xC2\xB7 alexmorgan.example")));
  body.push_back(block(plain("Experience", "Heading1")));
  body.push_back(block(entry("Lead Illustrator, Harbor Books", "2021 \xE2\x80\x93 present")));
  body.push_back(block(entry("Freelance Illustrator", "2016 \xE2\x80\x93 2021")));
  body.push_back(block(plain("Education", "Heading1")));
  body.push_back(block(entry("BFA Illustration, Coastal College of Art", "2016")));
  body.push_back(block(plain("Skills", "Heading1")));
  body.push_back(block(entry("Ink, gouache, digital painting, book layout, lettering", "")));
  return with_body(doc::Document(), std::move(body));
}

}  // namespace brivel::engine::cmd::sample
