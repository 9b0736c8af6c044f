// The body's words: character and paragraph formatting, special
// characters, paragraph ends and what kind of paragraph each is, fields
// (links), pictures and bookmarks.

#include "formats/rtf/reader_state.h"

#include "base/ascii.h"
#include "formats/model/from_doc.h"
#include "formats/model/picture.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::formats::rtf {
namespace {

// Zero stands for "no character": body_word tests the result as a truth value, so a word mapped to
// U+0000 here would fall through to the formatting switch.
char32_t special_char(W w) {
  switch (w) {
    case W::Tab:
      return 0x0009;
    case W::Line:
      return 0x000A;
    case W::Page:
      return 0x000C;
    case W::Emdash:
      return 0x2014;
    case W::Endash:
      return 0x2013;
    case W::Emspace:
      return 0x2003;
    case W::Enspace:
      return 0x2002;
    case W::Qmspace:
      return 0x2005;
    case W::Bullet:
      return 0x2022;
    case W::Lquote:
      return 0x2018;
    case W::Rquote:
      return 0x2019;
    case W::Ldblquote:
      return 0x201C;
    case W::Rdblquote:
      return 0x201D;
    case W::Zwj:
      return 0x200D;
    case W::Zwnj:
      return 0x200C;
    default:
      return 0;
  }
}

// The heading level a style name gives: "heading" and a number from 0 to
// 255 (an optional "+" before it), 0 read as 1 and above 6 as 6.
std::optional<uint8_t> heading_by_name(std::string_view name) {
  // The match is case-sensitive, so the caller passes the name in lower case, as end_para does.
  // "heading 2" gives 2, "heading 9" gives 6, and "heading 2 char" gives nothing because the rest
  // is not all digits.
  if (!name.starts_with("heading")) return std::nullopt;
  std::string_view rest = unicode::trim(name.substr(7));
  if (rest.starts_with('+')) rest.remove_prefix(1);
  // At most three digits are let through, which keeps the sum below from overflowing.
  if (rest.empty() || rest.size() > 3 || !std::ranges::all_of(rest, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  uint32_t level = 0;
  for (const char c : rest) level = level * 10 + static_cast<uint32_t>(c - '0');
  if (level > 255) return std::nullopt;
  return static_cast<uint8_t>(std::clamp<uint32_t>(level, 1, 6));
}

}  // namespace

std::optional<doc::Rgb> Reader::colour(int32_t index) const {
  // A negative index reads as entry 0. One past the table gives no colour, so \cf or \cb with such
  // an index clears the colour set before.
  const auto at = static_cast<size_t>(std::max(index, 0));
  return at < m_colours.size() ? m_colours[at] : std::nullopt;
}

// Applies one control word of the body. Character words change the format in m_st at once;
// paragraph words are only noted there and take effect when end_para reads them, so their order
// within the paragraph does not matter unless \pard or a repeated word comes between. Words with
// no case here go on to table_word.
void Reader::body_word(const Word& word) {
  model::Fmt& format = m_st.format;
  if (const char32_t c = special_char(word.w)) {
    ch(c);
    return;
  }
  switch (word.w) {
    case W::B:
      format.bold = word.on();
      return;
    case W::I:
      format.italic = word.on();
      return;
    case W::Ul:
      format.underline = word.on();
      return;
    case W::Ulnone:
      format.underline = false;
      return;
    case W::Strike:
      format.strike = word.on();
      return;
    case W::Super:
      format.superscript = word.on();
      // Superscript and subscript exclude each other, so either word clears the other's flag even
      // when it switches its own off.
      format.subscript = false;
      return;
    case W::Sub:
      format.subscript = word.on();
      format.superscript = false;
      return;
    case W::Nosupersub:
      format.superscript = false;
      format.subscript = false;
      return;
    case W::V:
      m_st.hidden = word.on();
      return;
    case W::F: {
      const auto found = m_fonts.find(word.n());
      // A font number missing from the font table leaves both the face and the code flag as they
      // were.
      if (found == m_fonts.end()) return;
      // A monospaced face marks code rather than naming a font.
      if (model::is_mono(found->second)) {
        format.code = true;
        format.font.reset();
      } else {
        format.code = false;
        format.font = found->second;
      }
      return;
    }
    case W::Fs:
      // The size comes in half points: \fs24 gives 12 points. Zero, a negative number or none at
      // all removes the size, so the text falls back to having none of its own.
      if (word.n() > 0) format.size = std::clamp(static_cast<float>(word.n()) / 2.0f, 1.0f, 1638.0f);
      else format.size.reset();
      return;
    case W::Cf:
      format.color = colour(word.n());
      return;
    case W::Cb:
      format.highlight = colour(word.n());
      return;
    case W::Plain: {
      // A link survives: \plain inside a field's result keeps it linked.
      model::Fmt plain;
      plain.link = std::move(format.link);
      format = std::move(plain);
      // The hidden flag lives beside the format, not in it, so replacing the format alone would
      // leave the text hidden.
      m_st.hidden = false;
      return;
    }
    case W::Pard:
      m_st.list_override.reset();
      m_st.style = 0;
      m_st.outline_level.reset();
      m_st.dest = Dest::Body;
      m_st.in_table = false;
      // The depth goes back to 1, not 0, so that a following \intbl without \itap means a table at
      // the first level; para_depth ignores it while in_table is false.
      m_st.itap = 1;
      m_st.page_break = false;
      m_st.align.reset();
      m_st.list_level = 0;
      return;
    case W::S:
      m_st.style = word.n();
      return;
    case W::Ql:
      m_st.align = doc::Align::Left;
      return;
    case W::Qc:
      m_st.align = doc::Align::Center;
      return;
    case W::Qr:
      m_st.align = doc::Align::Right;
      return;
    case W::Qj:
      m_st.align = doc::Align::Justify;
      return;
    case W::Outlinelevel:
      // Levels 0 to 8 make a heading in end_para; 9 is kept as a value of its own that makes none.
      m_st.outline_level = static_cast<uint8_t>(std::clamp(word.n(), 0, 9));
      return;
    case W::Ls:
      m_st.list_override = word.n();
      return;
    case W::Ilvl:
      m_st.list_level = static_cast<uint8_t>(std::clamp(word.n(), 0, 8));
      return;
    case W::Intbl:
      m_st.in_table = true;
      return;
    case W::Itap:
      // \itap0 is a paragraph outside tables.
      m_st.itap = std::max(word.n(), 0);
      m_st.in_table = m_st.itap > 0;
      return;
    case W::Pagebb:
      m_st.page_break = word.on();
      return;
    case W::Brdrb:
      // Kept on the reader instead of in m_st, and cleared by end_para, so it holds for one
      // paragraph only.
      m_bottom_border = true;
      return;
    case W::Paperw:
    case W::Paperh:
    case W::Margl:
    case W::Margr:
    case W::Margt:
    case W::Margb:
    case W::Landscape:
    case W::Sectd:
    case W::Pgwsxn:
    case W::Pghsxn:
    case W::Marglsxn:
    case W::Margrsxn:
    case W::Margtsxn:
    case W::Margbsxn:
    case W::Lndscpsxn:
      page_word(word);
      return;
    case W::Par:
    case W::Sect:
      end_para(para_depth());
      return;
    case W::Field:
      start_field();
      return;
    case W::Fldrslt:
      // The field's instruction must have been gathered by now, since the link is worked out from
      // it here. An instruction that is no hyperlink leaves the format's link alone, so a field of
      // another kind inside a link's result stays linked.
      if (m_st.field && *m_st.field < m_instructions.size()) {
        if (auto target = hyperlink(m_instructions[*m_st.field])) format.link = std::move(*target);
      }
      return;
    case W::U:
      unicode(word.n());
      return;
    default:
      table_word(word, 1);
      return;
  }
}

// Fills two page records, one for the document and one for the section. \sectd empties the
// section's record and leaves the document's untouched.
void Reader::page_word(const Word& word) {
  if (word.w == W::Sectd) {
    m_section_page = {};
    return;
  }
  if (word.w == W::Landscape || word.w == W::Lndscpsxn) {
    (word.w == W::Landscape ? m_page : m_section_page).landscape = word.on();
    return;
  }
  // A length without its number says nothing.
  if (!word.has_param) return;
  // Lengths come in twentieths of a point: \paperw12240 gives 612 points.
  const float points = static_cast<float>(word.param) / 20.0F;
  switch (word.w) {
    case W::Paperw: m_page.width = points; return;
    case W::Paperh: m_page.height = points; return;
    case W::Margl: m_page.margin_left = points; return;
    case W::Margr: m_page.margin_right = points; return;
    case W::Margt: m_page.margin_top = points; return;
    case W::Margb: m_page.margin_bottom = points; return;
    case W::Pgwsxn: m_section_page.width = points; return;
    case W::Pghsxn: m_section_page.height = points; return;
    case W::Marglsxn: m_section_page.margin_left = points; return;
    case W::Margrsxn: m_section_page.margin_right = points; return;
    case W::Margtsxn: m_section_page.margin_top = points; return;
    case W::Margbsxn: m_section_page.margin_bottom = points; return;
    default: return;
  }
}

// The number of tables around the current paragraph, 0 outside them. \itap alone does not decide
// it: without in_table the depth is 0, and nesting beyond MAX_TABLE_DEPTH is counted as that
// depth.
size_t Reader::para_depth() const {
  if (!m_st.in_table) return 0;
  return static_cast<size_t>(std::clamp<int32_t>(m_st.itap, 1, static_cast<int32_t>(MAX_TABLE_DEPTH)));
}

// Finishes the gathered paragraph: picks its kind, resolves its list item, strips from its runs
// what the kind already says, then files it at the given table depth. The kind has to be settled
// before the runs are stripped, and the list number is taken here, so paragraphs must end in
// document order.
void Reader::end_para(size_t depth) {
  model::Para para = std::move(m_para);
  // A moved-from paragraph has no dependable content, so the next one starts from a fresh value.
  m_para = model::Para{};

  std::string name;
  // The name stays empty when the style number is not in the style sheet, and then no name below
  // matches. Names are tried before the outline level, so a "Title" paragraph with \outlinelevel0
  // is a title, not a heading.
  if (const auto found = m_styles.find(m_st.style); found != m_styles.end()) name = ascii::to_lower(found->second);
  if (const auto level = heading_by_name(name)) {
    para.kind = model::ParaKind::Heading;
    para.level = *level;
  } else if (m_st.style != 0 && (name == "code" || name == "plain text" || name == "html preformatted")) {
    para.kind = model::ParaKind::Code;
  } else if (m_st.style != 0 && name == "title") {
    para.kind = model::ParaKind::Title;
  } else if (m_st.style != 0 && (name == "quote" || name == "intense quote")) {
    para.kind = model::ParaKind::Quote;
  } else if (m_st.outline_level && *m_st.outline_level < 9) {
    para.kind = model::ParaKind::Heading;
    // Outline levels count from 0 and headings from 1 to 6: 0 gives 1, 5 gives 6, and 8 also gives
    // 6.
    para.level = static_cast<uint8_t>(std::min<uint8_t>(*m_st.outline_level, 5) + 1);
  } else if (para.inlines.empty() && m_bottom_border) {
    // An empty paragraph with only a bottom border is a horizontal rule.
    para.kind = model::ParaKind::Rule;
  }
  m_bottom_border = false;
  // A style no kind stands for is kept by its name.
  if (para.kind == model::ParaKind::Normal && m_st.style != 0 && !name.empty() && name != "normal") {
    // The look-up cannot fail, since a name that is not empty came from this same entry. The name
    // is stored with its own capitals, not in the lower case used for matching.
    para.style = m_styles.find(m_st.style)->second;
  }

  para.page_break = m_st.page_break;
  para.align = m_st.align;

  if (m_st.list_override) {
    const uint8_t level = std::min<uint8_t>(m_st.list_level, 8);
    // This plain item is what remains when the override, its list or the level is unknown.
    para.list = model::ListInfo{false, level};
    if (const auto over = m_overrides.find(*m_st.list_override); over != m_overrides.end()) {
      if (const auto list = m_lists.find(over->second); list != m_lists.end() && level < list->second.size()) {
        // The list counts its levels on through the document, from each
        // level's start; an item restarts the levels below it.
        const RtfLevel& def = list->second[level];
        // Counts belong to the list, not the override, so two overrides of one list continue the
        // same numbering.
        model::ListCount& counts = m_list_counts[over->second];
        if (const auto starts = m_override_starts.find(*m_st.list_override); starts != m_override_starts.end()) {
          uint16_t& applied = m_override_applied[*m_st.list_override];
          // An override's own starts are applied once per level. If its first item is at level 1,
          // the start for level 1 is applied and levels 1 to 8 are marked; a later first item at
          // level 0 still gets the start for level 0, but level 1 is not restarted from the
          // override again.
          for (const auto& [at, start] : starts->second) {
            if (at >= level && !(applied & (1u << at))) counts.restart(at, start);
          }
          for (uint8_t k = level; k < 9; ++k) applied = static_cast<uint16_t>(applied | (1u << k));
        }
        const uint32_t number = counts.next(level, def.start);
        counts.take(level, number);
        para.list->ordered = def.numbered;
        para.list->list = flow_list(over->second, list->second);
        // A level that is neither numbered nor unnumbered leaves both number and format unset.
        if (def.numbered) {
          para.list->number = number;
          // A legal level writes its number in decimal (zero-padded stays).
          para.list->format = def.legal && def.format != doc::NumFormat::DecimalZero ? doc::NumFormat::Decimal : def.format;
        } else if (def.unnumbered) {
          para.list->format = doc::NumFormat::None;
        }
      }
    }
  }

  // The paragraph's kind carries what its runs said about size, weight,
  // slant and the code face.
  const model::ParaKind kind = para.kind;
  for (model::Inline& item : para.inlines) {
    model::Inline::Text* run = item.as<model::Inline::Text>();
    if (!run) continue;
    // Each kind drops only part of the formatting: a title keeps its bold and a quote its size,
    // while a code paragraph also loses the font and the code flag on its runs.
    if (kind == model::ParaKind::Heading || kind == model::ParaKind::Title || kind == model::ParaKind::Code)
      run->fmt.size.reset();
    if (kind == model::ParaKind::Heading || kind == model::ParaKind::Code) run->fmt.bold = false;
    if (kind == model::ParaKind::Code) {
      run->fmt.code = false;
      run->fmt.font.reset();
    }
    if (kind == model::ParaKind::Quote) run->fmt.italic = false;
  }

  m_has_content = false;
  // The paragraph that passes the limit is dropped, and m_stop is set along with the flag for the
  // report of size.
  if (++m_paragraphs > MAX_PARAGRAPHS) {
    m_too_large = true;
    m_stop = true;
    return;
  }
  if (depth == 0) {
    // An open table must be closed before the paragraph is added, or the paragraph would come
    // ahead of the table it follows.
    close_table();
    m_blocks.emplace_back(std::move(para));
  } else {
    close_deeper(depth);
    table_at(depth).cell_blocks.emplace_back(std::move(para));
  }
}

// --- fields

void Reader::start_field() {
  if (m_instructions.size() >= MAX_FIELDS) return;
  m_instructions.emplace_back();
  // The state holds an index, not a pointer, because m_instructions may move its strings as
  // further fields are added.
  m_st.field = static_cast<uint32_t>(m_instructions.size() - 1);
}

// Gives the target of a hyperlink instruction, or nothing for other instructions and empty
// addresses. HYPERLINK \l "part2" gives "#part2": the switch marks a place inside the document,
// and the quoted text is the address.
std::optional<std::string> hyperlink(std::string_view instruction) {
  instruction = unicode::trim(instruction);
  if (instruction.size() < 9 || !(instruction.starts_with("HYPERLINK") || instruction.starts_with("hyperlink")))
    return std::nullopt;
  const std::string_view rest = instruction.substr(9);
  const bool local = rest.find("\\l") != std::string_view::npos;
  std::string_view address;
  if (const size_t quote = rest.find('"'); quote != std::string_view::npos) {
    address = rest.substr(quote + 1);
    // Without a closing quote the address runs to the end of the instruction.
    if (const size_t end = address.find('"'); end != std::string_view::npos) address = address.substr(0, end);
  } else {
    // With no quotes, the first word that does not begin with a backslash is the address, so
    // switches before it are passed over.
    bool found = false;
    size_t k = 0;
    while (k < rest.size() && !found) {
      while (k < rest.size() && unicode::is_white_space(static_cast<unsigned char>(rest[k]))) ++k;
      const size_t start = k;
      while (k < rest.size() && !unicode::is_white_space(static_cast<unsigned char>(rest[k]))) ++k;
      const std::string_view piece = rest.substr(start, k - start);
      if (!piece.empty() && !piece.starts_with('\\')) {
        address = piece;
        found = true;
      }
    }
    if (!found) return std::nullopt;
  }
  std::string target;
  for (size_t k = 0; k < address.size(); ++k) {
    // Only the escaped quote is decoded, as a bare one would have ended the address; other escapes
    // stay. Adding 2 here and 1 in the loop passes over all three characters.
    if (address.substr(k).starts_with("%22")) {
      target += '"';
      k += 2;
    } else {
      target += address[k];
    }
  }
  if (target.empty()) return std::nullopt;
  if (local && !target.starts_with('#')) target.insert(0, "#");
  return target;
}

// --- pictures and bookmarks

void Reader::open_picture() {
  // The group depth marks the picture as open until finish_picture clears it; everything below
  // removes what an earlier picture left.
  m_picture_depth = depth();
  m_picture.clear();
  m_nibble.reset();
  m_picture_format = PictureFormat::None;
  m_goal_w.reset();
  m_goal_h.reset();
  m_scale_x = 0;
  m_scale_y = 0;
}

void Reader::picture_word(const Word& word) {
  // Goals are twentieths of a point, held to 0.05 to 1584 points. Scales are percentages held to
  // at least 1, so a given scale never equals the 0 that means none was given.
  const auto goal = [&] { return static_cast<float>(std::clamp(word.n(), 1, 31680)) / 20.0f; };
  const auto scale = [&] { return static_cast<uint32_t>(std::clamp(word.n(), 1, 1000)); };
  switch (word.w) {
    case W::Pngblip:
      m_picture_format = PictureFormat::Png;
      return;
    case W::Jpegblip:
      m_picture_format = PictureFormat::Jpeg;
      return;
    case W::Picwgoal:
      m_goal_w = goal();
      return;
    case W::Pichgoal:
      m_goal_h = goal();
      return;
    case W::Picscalex:
      m_scale_x = scale();
      return;
    case W::Picscaley:
      m_scale_y = scale();
      return;
    default:
      return;
  }
}

void Reader::finish_picture() {
  m_picture_depth.reset();
  m_nibble.reset();
  std::vector<uint8_t> bytes = std::move(m_picture);
  m_picture.clear();
  if (m_picture_format != PictureFormat::None && !bytes.empty()) {
    std::optional<float> w = m_goal_w;
    std::optional<float> h = m_goal_h;
    // Each side is scaled by itself: a goal of 2880 is 144 points, and at 50 percent 72. A scale
    // without a goal has no size to act on and is ignored.
    if (w && m_scale_x > 0) *w = *w * static_cast<float>(m_scale_x) / 100.0f;
    if (h && m_scale_y > 0) *h = *h * static_cast<float>(m_scale_y) / 100.0f;
    if (auto img = model::make_img(std::move(bytes), w, h, std::string())) {
      m_para.inlines.push_back(model::Inline{model::Inline::Image{std::move(*img)}});
      m_has_content = true;
      return;
    }
  }
  // Reached when the format is not PNG or JPEG, when there are no bytes, or when make_img gives no
  // image; the picture is then counted in the report and adds nothing to the paragraph.
  count(&ReadReport::pictures);
}

// Turns the gathered name into a start or an end mark, as m_bookmark_end says. The name is trimmed
// and the buffer emptied first, so a blank name adds nothing and leaves nothing for the next
// bookmark.
void Reader::finish_bookmark() {
  m_bookmark_depth.reset();
  const std::string name(unicode::trim(m_bookmark));
  m_bookmark.clear();
  if (name.empty()) return;
  if (m_bookmark_end) {
    // An end right after its start marks a point, which the start alone
    // stands for.
    const model::Inline::Bookmark* start =
        m_para.inlines.empty() ? nullptr : m_para.inlines.back().as<model::Inline::Bookmark>();
    if (!(start && start->name == name)) m_para.inlines.push_back(model::Inline{model::Inline::BookmarkEnd{name}});
    return;
  }
  m_para.inlines.push_back(model::Inline{model::Inline::Bookmark{name}});
  // Only a start gets here; an end returns above without marking the paragraph as having content.
  m_has_content = true;
}

}  // namespace brivel::formats::rtf
