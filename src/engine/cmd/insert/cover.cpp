// insert.coverPage: the one built-in cover page, always put before the
// body's first block, whatever the selection. An earlier cover is not
// looked for: a second one goes in front of the first.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "doc/props/border.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/insert/date_picture.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

#include <string>
#include <string_view>

namespace brivel::engine::cmd::insert {
namespace {

constexpr doc::Rgb ACCENT{0x15, 0x60, 0x82};
constexpr float TITLE_SIZE = 44;
constexpr float TITLE_RULE_WIDTH = 2;
constexpr float TITLE_RULE_SPACE = 6;
constexpr size_t EMPTY_ABOVE_TITLE = 8;
constexpr size_t EMPTY_BELOW_SUBTITLE = 14;
constexpr std::string_view DATE_PICTURE = "MMMM d, yyyy";
constexpr std::string_view PAGE_BREAK = "\f";

void empty_paras(doc::Fragment& fragment, size_t count) {
  for (size_t k = 0; k < count; ++k) fragment.blocks.emplace_back(doc::Paragraph());
}

}  // namespace

CmdResult<json::Value> cover_page(Session& session, const json::Value& params) {
  const std::string title(p::str(params, "title").value_or("Document Title"));
  const std::string subtitle(p::str(params, "subtitle").value_or("Document subtitle"));
  const std::string author(p::str(params, "author").value_or(session.user_name));
  const std::string date = format_date(session, DATE_PICTURE);

  // Copied in from the built-in sheet when the document lacks them.
  use_builtin_style(session.doc, "Title");
  use_builtin_style(session.doc, "Subtitle");
  doc::Fragment cover;
  empty_paras(cover, EMPTY_ABOVE_TITLE);
  {
    doc::CharProps look;
    look.size = TITLE_SIZE;
    look.color = doc::TextColor::of(ACCENT);
    doc::Paragraph para = doc::Paragraph::with_text(title, look).styled("Title");
    doc::Borders rule;
    rule.bottom = doc::Border{doc::BorderStyle::Single, TITLE_RULE_WIDTH, ACCENT, TITLE_RULE_SPACE};
    para.props.make_mut().borders = rule;
    cover.blocks.emplace_back(std::move(para));
  }
  cover.blocks.emplace_back(doc::Paragraph::with_text(subtitle, doc::CharProps{}).styled("Subtitle"));
  empty_paras(cover, EMPTY_BELOW_SUBTITLE);
  {
    doc::CharProps look;
    look.bold = true;
    look.color = doc::TextColor::of(ACCENT);
    cover.blocks.emplace_back(doc::Paragraph::with_text(author, look));
  }
  // The date paragraph ends in a page break, so the document's own text
  // starts on the next page.
  cover.blocks.emplace_back(doc::Paragraph::with_text(date + std::string(PAGE_BREAK), doc::CharProps{}));

  // Whole paragraphs in front of the first block: none of them takes the
  // old first paragraph's style or joins its text, and a body that begins
  // with a table gets its cover before the table, not in its first cell.
  for (size_t k = 0; k < cover.blocks.size(); ++k) {
    auto put = session.doc.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(k)),
                                        std::move(cover.blocks[k]));
    if (!put) return std::unexpected(CmdError::from(put.error()));
  }
  session.sel = Selection::caret(session.doc.start_of(doc::StoryRef::body()));
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::insert
