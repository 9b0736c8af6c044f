/*
 * Turns RTF bytes into a model::Flow and, through import(), into a doc::Document. parse() checks
 * the signature, then run() splits the bytes into braces, control words and runs of text. Words
 * pass through handle(), which drops fallback characters and attaches the star and group-start
 * marks, to word(), which acts by the destination in m_st; characters end in text(), which sorts
 * by the same destination. m_st is saved at "{" and restored at "}", so a destination or format
 * ends with its group, while tables, pictures and blocks collect in members that outlive it.
 * finish() comes last, as it moves the results out.
 */
#include "formats/rtf/rtf_reader.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "formats/model/to_doc.h"
#include "formats/rtf/reader_state.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::formats::rtf {
namespace {

// The format of an RTF number type (\levelnfc); none for a type the flow has
// no format for.
std::optional<doc::NumFormat> rtf_num_format(int32_t type) {
  // Types 23 and 255 also end in the default; word() tells them apart with the level's numbered
  // and unnumbered flags, and flow_list() writes other numbered types without a format as Decimal.
  switch (type) {
    case 0:
      return doc::NumFormat::Decimal;
    case 1:
      return doc::NumFormat::UpperRoman;
    case 2:
      return doc::NumFormat::LowerRoman;
    case 3:
      return doc::NumFormat::UpperLetter;
    case 4:
      return doc::NumFormat::LowerLetter;
    case 5:
      return doc::NumFormat::Ordinal;
    case 6:
      return doc::NumFormat::CardinalText;
    case 7:
      return doc::NumFormat::OrdinalText;
    case 22:
      return doc::NumFormat::DecimalZero;
    default:
      return std::nullopt;
  }
}

// The names are views of string literals, so word_of() can use them as map keys without copying
// them.
struct Known {
  std::string_view name;
  W w;
};

// Every control word the reader acts on, by its exact name (RTF compares
// case). The groups passed over are sorted by what the user loses with
// them, so that the read can say so.
constexpr Known KNOWN_WORDS[] = {
    {"fonttbl", W::Fonttbl}, {"colortbl", W::Colortbl}, {"stylesheet", W::Stylesheet},
    {"listtable", W::Listtable}, {"listoverridetable", W::Listoverridetable}, {"fldinst", W::Fldinst},
    {"pict", W::Pict}, {"bkmkstart", W::Bkmkstart}, {"bkmkend", W::Bkmkend}, {"info", W::Info}, {"shppict", W::Shppict},
    {"upr", W::Upr}, {"ud", W::Ud},
    {"title", W::Title}, {"author", W::Author}, {"subject", W::Subject}, {"keywords", W::Keywords},
    {"doccomm", W::Doccomm}, {"creatim", W::Creatim},
    {"header", W::SkipHeader}, {"footer", W::SkipHeader}, {"headerl", W::SkipHeader}, {"headerr", W::SkipHeader},
    {"headerf", W::SkipHeader}, {"footerl", W::SkipHeader}, {"footerr", W::SkipHeader}, {"footerf", W::SkipHeader},
    {"footnote", W::SkipNote}, {"annotation", W::SkipComment}, {"object", W::SkipObject}, {"do", W::SkipObject},
    {"shpinst", W::SkipObject},
    {"xe", W::Skip}, {"tc", W::Skip}, {"sp", W::Skip}, {"pn", W::Skip}, {"txe", W::Skip}, {"vern", W::Skip},
    {"falt", W::Skip}, {"atnid", W::Skip}, {"pntext", W::Skip}, {"buptim", W::Skip}, {"edmins", W::Skip},
    {"revtbl", W::Skip}, {"docvar", W::Skip}, {"panose", W::Skip}, {"pgptbl", W::Skip}, {"private", W::Skip},
    {"comment", W::Skip}, {"company", W::Skip}, {"manager", W::Skip}, {"revtime", W::Skip},
    {"printim", W::Skip}, {"version", W::Skip}, {"rsidtbl", W::Skip}, {"mmathPr", W::Skip}, {"filetbl", W::Skip},
    {"objdata", W::Skip}, {"fontemb", W::Skip}, {"htmltag", W::Skip}, {"listtext", W::Skip},
    {"operator", W::Skip}, {"category", W::Skip}, {"nofpages", W::Skip}, {"nofwords", W::Skip},
    {"nofchars", W::Skip}, {"xmlnstbl", W::Skip}, {"pgdsctbl", W::Skip}, {"fontfile", W::Skip},
    {"mhtmltag", W::Skip}, {"pnseclvl", W::Skip}, {"atnauthor", W::Skip}, {"hlinkbase", W::Skip},
    {"themedata", W::Skip}, {"datastore", W::Skip}, {"generator", W::Skip}, {"userprops", W::Skip},
    {"nonshppict", W::Skip}, {"background", W::Skip}, {"listpicture", W::Skip}, {"latentstyles", W::Skip},
    {"colorschememapping", W::Skip}, {"nonesttables", W::Skip},
    {"f", W::F}, {"red", W::Red}, {"green", W::Green}, {"blue", W::Blue}, {"s", W::S}, {"cs", W::Cs},
    {"ds", W::Ds}, {"ts", W::Ts}, {"list", W::List}, {"listlevel", W::Listlevel}, {"levelnfc", W::Levelnfc},
    {"levelnfcn", W::Levelnfcn}, {"levelstartat", W::Levelstartat}, {"levellegal", W::Levellegal},
    {"leveltext", W::Leveltext}, {"levelnumbers", W::Levelnumbers}, {"listid", W::Listid}, {"ls", W::Ls},
    {"listoverride", W::Listoverride}, {"lfolevel", W::Lfolevel}, {"listoverridestartat", W::Listoverridestartat},
    {"yr", W::Yr}, {"mo", W::Mo}, {"dy", W::Dy}, {"hr", W::Hr}, {"min", W::Min},
    {"u", W::U}, {"uc", W::Uc},
    {"b", W::B}, {"i", W::I}, {"ul", W::Ul}, {"uld", W::Ul}, {"ulw", W::Ul}, {"uldb", W::Ul}, {"ulth", W::Ul},
    {"ulthd", W::Ul}, {"uldash", W::Ul}, {"ulwave", W::Ul}, {"uldashd", W::Ul}, {"ulhwave", W::Ul},
    {"ulldash", W::Ul}, {"uldashdd", W::Ul}, {"ulnone", W::Ulnone}, {"strike", W::Strike}, {"striked", W::Strike},
    {"super", W::Super}, {"up", W::Super}, {"sub", W::Sub}, {"dn", W::Sub}, {"nosupersub", W::Nosupersub},
    {"v", W::V}, {"fs", W::Fs}, {"cf", W::Cf}, {"cb", W::Cb}, {"chcbpat", W::Cb}, {"highlight", W::Cb},
    {"plain", W::Plain},
    {"tab", W::Tab}, {"line", W::Line}, {"page", W::Page}, {"emdash", W::Emdash}, {"endash", W::Endash},
    {"emspace", W::Emspace}, {"enspace", W::Enspace}, {"qmspace", W::Qmspace}, {"bullet", W::Bullet},
    {"lquote", W::Lquote}, {"rquote", W::Rquote}, {"ldblquote", W::Ldblquote}, {"rdblquote", W::Rdblquote},
    {"zwj", W::Zwj}, {"zwnj", W::Zwnj},
    {"pard", W::Pard}, {"ql", W::Ql}, {"qc", W::Qc}, {"qr", W::Qr}, {"qj", W::Qj}, {"qd", W::Qj},
    {"outlinelevel", W::Outlinelevel}, {"li", W::Li}, {"lin", W::Lin}, {"fi", W::Fi}, {"ilvl", W::Ilvl}, {"intbl", W::Intbl}, {"itap", W::Itap}, {"pagebb", W::Pagebb},
    {"brdrb", W::Brdrb}, {"par", W::Par}, {"sect", W::Sect}, {"nestcell", W::Nestcell}, {"cell", W::Cell},
    {"row", W::Row},
    {"field", W::Field}, {"fldrslt", W::Fldrslt}, {"pngblip", W::Pngblip}, {"jpegblip", W::Jpegblip},
    {"picwgoal", W::Picwgoal}, {"pichgoal", W::Pichgoal}, {"picscalex", W::Picscalex},
    {"picscaley", W::Picscaley},
    {"trowd", W::Trowd}, {"trhdr", W::Trhdr}, {"clcbpat", W::Clcbpat}, {"clmgf", W::Clmgf}, {"clmrg", W::Clmrg},
    {"clvmgf", W::Clvmgf}, {"clvmrg", W::Clvmrg}, {"cellx", W::Cellx},
    {"nesttableprops", W::Nesttableprops}, {"nestrow", W::Nestrow},
    {"paperw", W::Paperw}, {"paperh", W::Paperh}, {"margl", W::Margl}, {"margr", W::Margr}, {"margt", W::Margt},
    {"margb", W::Margb}, {"landscape", W::Landscape}, {"sectd", W::Sectd}, {"pgwsxn", W::Pgwsxn},
    {"pghsxn", W::Pghsxn}, {"marglsxn", W::Marglsxn}, {"margrsxn", W::Margrsxn}, {"margtsxn", W::Margtsxn},
    {"margbsxn", W::Margbsxn}, {"lndscpsxn", W::Lndscpsxn},
    {"bin", W::Bin},
};

constexpr bool is_letter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
constexpr bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }

// The bytes that end a run of text.
constexpr std::array<bool, 256> RUN_END = [] {
  std::array<bool, 256> ends{};
  // NUL and line breaks end a run because run() drops them: "Hel", a line break and "lo" reach the
  // paragraph as "Hello". A byte added here also needs its own case in run(), or text_run() would
  // stop on it without moving on.
  for (const uint8_t b : {uint8_t{'\\'}, uint8_t{'{'}, uint8_t{'}'}, uint8_t{0}, uint8_t{'\n'}, uint8_t{'\r'}})
    ends[b] = true;
  return ends;
}();

// A parameter may have ten digits, up to 9,999,999,999, which int32_t can't hold; such a value
// becomes 2,147,483,647 instead of wrapping to some other number.
int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Entry numbers of character, section and table styles: −|N| − 1, so that
// they never meet a paragraph style's number.
int32_t other_style_number(int32_t n) {
  // Worked in 64 bits because the smallest int32_t has no positive counterpart; the cap then keeps
  // −magnitude − 1 in range. \cs15 gives −16 and \cs0 gives −1, so even number 0 stays apart from
  // paragraph style 0.
  const int64_t magnitude = std::min<int64_t>(n < 0 ? -int64_t{n} : int64_t{n}, std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(-magnitude - 1);
}

// A table entry's name: white space around it and trailing ";" go.
std::string_view entry_name(std::string_view name) {
  // Trimmed again after the semicolons go, as white space may stand before them: " Arial ; "
  // becomes "Arial ;", then "Arial ", then "Arial".
  name = unicode::trim(name);
  while (name.ends_with(';')) name.remove_suffix(1);
  return unicode::trim(name);
}

// The Gregorian rule: 2000 is a leap year, 1900 is not.
bool leap(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes DAYS; finish() clamps it before the call.
uint32_t days_in(uint32_t year, uint32_t month) {
  constexpr std::array<uint32_t, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : DAYS[month - 1];
}

// Writes the last two decimal digits, so 7 gives "07" but 123 would give "23"; callers keep the
// value below 100.
void two_digits(std::string& out, uint32_t v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

std::string plural(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

W word_of(std::string_view name) {
  // Built on the first call and shared by later ones. emplace() keeps the first entry of a
  // repeated name, so a second line for the same word in KNOWN_WORDS would have no effect.
  static const std::unordered_map<std::string_view, W> table = [] {
    std::unordered_map<std::string_view, W> words;
    words.reserve(std::size(KNOWN_WORDS) * 2);
    for (const Known& known : KNOWN_WORDS) words.emplace(known.name, known.w);
    return words;
  }();
  const auto found = table.find(name);
  return found == table.end() ? W::Unknown : found->second;
}

// Makes up to three sentences: one joining what was not read, one for cells nested too deep and
// one for pictures. Counters at 0 add nothing, so a read without losses gives an empty list.
std::vector<std::string> ReadReport::lines() const {
  std::vector<std::string> parts;
  if (headers_and_footers) parts.push_back(plural(headers_and_footers, "header or footer", "headers and footers"));
  if (notes) parts.push_back(plural(notes, "footnote or endnote", "footnotes and endnotes"));
  if (comments) parts.push_back(plural(comments, "comment", "comments"));
  if (objects) parts.push_back(plural(objects, "embedded object or drawing", "embedded objects and drawings"));
  std::vector<std::string> out;
  if (!parts.empty()) {
    std::string what = parts[0];
    // The last part is joined with "and", those before it with commas: one header, two footnotes
    // and one comment give "1 header or footer, 2 footnotes or endnotes and 1 comment", with each
    // noun in the form its count asks for.
    for (size_t k = 1; k < parts.size(); ++k) what += (k + 1 == parts.size() ? " and " : ", ") + parts[k];
    out.push_back(what + " not read");
  }
  if (nested_cells) {
    out.push_back(plural(nested_cells, "cell", "cells") +
                  " of tables nested more than " + std::to_string(MAX_TABLE_DEPTH) +
                  " deep read as paragraphs of the enclosing cell");
  }
  if (pictures) {
    out.push_back(plural(pictures, "picture", "pictures") +
                  " left out: only PNG and JPEG pictures are read from RTF");
  }
  return out;
}

// --- tokens

void Reader::run(std::span<const uint8_t> bytes) {
  // Each turn moves pos forward, or the loop would not end. NUL and line breaks leave the
  // group-start and star marks alone, so a word on the line after "{" still counts as the group's
  // first.
  size_t pos = 0;
  while (pos < bytes.size() && !m_stop) {
    switch (bytes[pos]) {
      case 0:
      case '\n':
      case '\r':
        ++pos;
        break;
      case '{':
        open_group();
        ++pos;
        break;
      case '}':
        close_group();
        ++pos;
        break;
      case '\\':
        // control_word() reads the byte after the backslash without a check of its own, so a
        // backslash that ends the input stops the read here.
        if (pos + 1 >= bytes.size()) return;
        control_word(bytes, pos);
        break;
      default:
        text_run(bytes, pos);
    }
  }
}

// Reads one token from the backslash at pos and leaves pos just behind it. A symbol is the
// backslash and one more byte, or four bytes for a hex character; a word is letters, an optional
// number and one optional space. In "\fs24 x" the name is "fs", the parameter 24, and pos ends at
// "x".
void Reader::control_word(std::span<const uint8_t> bytes, size_t& pos) {
  const size_t n = bytes.size();
  const uint8_t next = bytes[pos + 1];
  if (!is_letter(next)) {
    // A control symbol.
    size_t used = 2;
    switch (next) {
      case '\\':
      case '{':
      case '}':
        ch(next);
        break;
      case '~':
        ch(0x00A0);
        break;
      case '_':
        ch(0x2011);
        break;
      case '-':
        ch(0x00AD);
        break;
      case '\n':
      case '\r':
        // A backslash before a line break is \par. Of a CR LF pair only the CR is used up here;
        // run() drops the LF, so one paragraph ends and not two.
        handle(Word{W::Par});
        break;
      case '*':
        // Returns before m_group_start is cleared below: the word after \* must still be seen as
        // the first of its group, since word() passes over an unclaimed group only when it has
        // both marks.
        m_starred = true;
        pos += 2;
        return;
      case '\'': {
        std::optional<uint8_t> value;
        // Both hex digits must lie within the input. If they don't, or aren't hex, only the
        // backslash and the apostrophe are used up and what follows is read as text.
        if (pos + 3 < n) {
          const auto high = ascii::hex_value(static_cast<char>(bytes[pos + 2]));
          const auto low = ascii::hex_value(static_cast<char>(bytes[pos + 3]));
          if (high && low) value = static_cast<uint8_t>(*high << 4 | *low);
          else if (bytes[pos + 2] == '+' && low) value = *low;
        }
        if (!value) break;
        used = 4;
        // text() decodes picture data from pairs of hex digits, so the byte is spelled out as two
        // digits again: 0xE9 goes on as "e9".
        if (m_st.dest == Dest::Picture) {
          constexpr std::string_view HEX = "0123456789abcdef";
          const char pair[2] = {HEX[*value >> 4], HEX[*value & 15]};
          text(std::string_view(pair, 2));
        } else {
          ch(doc::encoding::cp1252(*value));
        }
        break;
      }
      default:
        break;
    }
    pos += used;
    m_group_start = false;
    return;
  }

  size_t p = pos + 1;
  const size_t name_start = p;
  while (p < n && p - name_start < MAX_NAME && is_letter(bytes[p])) ++p;
  const std::string_view name(reinterpret_cast<const char*>(bytes.data()) + name_start, p - name_start);
  Word word{word_of(name)};
  size_t q = p;
  // A minus sign belongs to the word only when a digit follows: \li-360 has the parameter −360,
  // while in "\b-x" the "-x" stays text.
  const bool negative = q + 1 < n && bytes[q] == '-' && is_digit(bytes[q + 1]);
  if (negative) ++q;
  const size_t digits_start = q;
  int64_t value = 0;
  while (q < n && q - digits_start < MAX_DIGITS && is_digit(bytes[q])) value = value * 10 + (bytes[q++] - '0');
  // Without digits p stays behind the name and has_param stays false, which Word::on() needs to
  // tell \b (on) from \b0 (off).
  if (q > digits_start) {
    word.has_param = true;
    word.param = clamp32(negative ? -value : value);
    p = q;
  }
  // Just one space belongs to the word as its delimiter; a second one is text.
  if (p < n && bytes[p] == ' ') ++p;
  pos = p;

  if (word.w == W::Bin) {
    // Raw bytes: picture data in a picture, passed over elsewhere.
    const size_t wanted = word.has_param && word.param > 0 ? static_cast<size_t>(word.param) : 0;
    // Raw bytes may hold braces and backslashes, so they are stepped over by count, never scanned.
    // The count is cut to the bytes left, which keeps pos within the input. A block that would
    // take the picture past MAX_PICTURE_BYTES is left out whole.
    const size_t take = std::min(wanted, n - pos);
    if (m_st.dest == Dest::Picture && m_picture.size() + take <= MAX_PICTURE_BYTES)
      m_picture.insert(m_picture.end(), bytes.begin() + static_cast<ptrdiff_t>(pos),
                       bytes.begin() + static_cast<ptrdiff_t>(pos + take));
    pos += take;
    return;
  }
  // Set before handle(), from the depth of the \info group itself. In "{\rtf1{\info{\title X}}}"
  // that is 2; \title stands at depth 3, which info_deep() accepts because it is deeper.
  // close_group() clears it when the group ends.
  if (word.w == W::Info) m_info_depth = depth();
  handle(word);
}

void Reader::handle(const Word& given) {
  // The fallback characters after \u: a word counts as one of them, except
  // the words that end paragraphs, cells and rows.
  const bool counts = m_st.dest == Dest::Body || m_st.dest == Dest::InfoField || m_st.dest == Dest::FieldInst ||
                      m_st.dest == Dest::BookmarkName;
  if (m_skip > 0 && counts && given.w != W::Par && given.w != W::Pard && given.w != W::Cell && given.w != W::Row) {
    // The word is used up as one fallback character and has no other effect.
    --m_skip;
    m_group_start = false;
    return;
  }
  // The star and group-start marks belong to this word alone, so they are copied into it and
  // cleared before it is acted on; left set, they would also mark the next word.
  Word marked = given;
  marked.starred = m_starred;
  marked.group_start = m_group_start;
  m_starred = false;
  m_group_start = false;
  word(marked);
}

void Reader::text_run(std::span<const uint8_t> bytes, size_t& pos) {
  // run() calls this only at a byte that doesn't end a run, so at least one byte is taken.
  const size_t start = pos;
  while (pos < bytes.size() && !RUN_END[bytes[pos]]) ++pos;
  m_group_start = false;
  size_t from = start;
  while (m_skip > 0 && from < pos) {
    --m_skip;
    ++from;
  }
  if (from == pos) return;
  const std::span<const uint8_t> run = bytes.subspan(from, pos - from);
  // ASCII bytes are the same in Windows-1252 and UTF-8, so such a run goes on in one piece.
  // Otherwise each byte is decoded on its own; m_skip is 0 by then, so ch() drops none of them.
  if (std::ranges::all_of(run, [](uint8_t b) { return b < 0x80; })) {
    text(std::string_view(reinterpret_cast<const char*>(run.data()), run.size()));
    return;
  }
  for (const uint8_t b : run) ch(doc::encoding::cp1252(b));
}

// --- groups

void Reader::open_group() {
  m_skip = 0;
  // Past the limit groups are only counted. close_group() takes from that count first, so each
  // saved state stays paired with its own closing brace.
  if (m_stack.size() >= MAX_SAVED_STATES) {
    ++m_overflow;
  } else {
    m_stack.push_back(m_st);
  }
  m_group_start = true;
  m_starred = false;
}

// Finishes what the closing group collected, then restores the state from before it. The order
// matters: the entry to store is chosen by the destination and information field of the closing
// group, and the picture and bookmark are finished before m_st is replaced.
void Reader::close_group() {
  m_skip = 0;
  m_group_start = false;
  if (m_overflow > 0) {
    --m_overflow;
  } else {
    if (m_st.dest == Dest::FontTable && !m_font_name.empty()) commit_font();
    else if (m_st.dest == Dest::StyleSheet && !m_style_name.empty()) commit_style();
    else if (m_st.dest == Dest::InfoField) store_info();
    // A closing brace too many finds nothing saved and leaves the state as it is.
    if (!m_stack.empty()) {
      St popped = std::move(m_stack.back());
      m_stack.pop_back();
      // The depth is compared after the pop, so only the group that began the picture ends it. The
      // same holds for the bookmark below: for one begun at depth 3, closing a nested group goes
      // from 4 to 3 and does nothing, while closing its own goes to 2 and finishes it.
      if (m_picture_depth && depth() < *m_picture_depth) finish_picture();
      if (m_bookmark_depth && depth() < *m_bookmark_depth) finish_bookmark();
      m_st = std::move(popped);
    }
  }
  if (m_info_depth && depth() < *m_info_depth) m_info_depth.reset();
  if (m_creatim_depth && depth() < *m_creatim_depth) m_creatim_depth.reset();
  m_starred = false;
}

// --- words by destination

void Reader::word(const Word& word) {
  // The count of fallback characters is group state like the font: set in
  // any group, a passed-over one included (the \ud form of a \upr text,
  // the information group), it holds for the groups nested in it.
  if (word.w == W::Uc) {
    m_st.uc = static_cast<uint8_t>(std::clamp(word.n(), 0, 8));
    return;
  }
  if (m_st.dest == Dest::Skipped) {
    skipped_word(word);
    return;
  }
  // Must come before the test for starred groups: known destinations are starred too, as in
  // "{\*\bkmkstart name}", and would otherwise be passed over.
  if (destination(word)) return;
  // An unknown starred group is one this reader may pass over.
  if (word.starred && word.group_start) {
    m_st.dest = Dest::Skipped;
    return;
  }
  switch (m_st.dest) {
    case Dest::Body:
      body_word(word);
      return;
    case Dest::FontTable:
      if (word.w == W::F) {
        // The name collected so far is dropped, so that text before this \f can't become part of
        // the new font's name.
        m_font_number = word.n();
        m_font_name.clear();
      }
      return;
    case Dest::ColorTable: {
      const int index = word.w == W::Red ? 0 : word.w == W::Green ? 1 : word.w == W::Blue ? 2 : -1;
      if (index >= 0) {
        m_rgb[static_cast<size_t>(index)] = static_cast<uint8_t>(std::clamp(word.n(), 0, 255));
        // Tells an entry with components from a bare ";", which text() records as no colour.
        // Components that aren't given stay 0, so \red255 alone makes pure red.
        m_rgb_given = true;
      }
      return;
    }
    case Dest::StyleSheet:
      if (word.w == W::S) {
        m_style_number = word.n();
        m_style_name.clear();
      } else if (word.w == W::Cs || word.w == W::Ds || word.w == W::Ts) {
        // Character, section and table styles share m_styles with paragraph styles; their negative
        // numbers keep \cs1 from replacing \s1.
        m_style_number = other_style_number(word.n());
        m_style_name.clear();
      }
      return;
    case Dest::ListTable:
      if (word.w == W::List) {
        m_list_levels.clear();
        m_list_id = 0;
      } else if (word.w == W::Listlevel) {
        if (m_list_levels.size() < MAX_LIST_LEVELS) m_list_levels.emplace_back();
      } else if (word.w == W::Levelnfc || word.w == W::Levelnfcn) {
        if (!m_list_levels.empty()) {
          // 23 is a bullet and 255 no number at all.
          m_list_levels.back().numbered = word.n() != 23 && word.n() != 255;
          m_list_levels.back().unnumbered = word.n() == 255;
          m_list_levels.back().format = rtf_num_format(word.n());
        }
      } else if (word.w == W::Levelstartat) {
        // A negative start is ignored and the level keeps its start of 1.
        if (!m_list_levels.empty() && word.n() >= 0) m_list_levels.back().start = static_cast<uint32_t>(word.n());
      } else if (word.w == W::Levellegal) {
        if (!m_list_levels.empty()) m_list_levels.back().legal = word.on();
      } else if (word.w == W::Li || word.w == W::Lin || word.w == W::Fi) {
        // Indents no page holds are left to the defaults.
        const float points = static_cast<float>(word.n()) / 20.0f;
        if (!m_list_levels.empty() && std::fabs(points) <= model::MAX_LIST_INDENT) {
          // RTF gives indents in twips, 20 to a point, and a hanging indent as a negative first
          // line: \li720 is an indent of 36 points and \fi-360 a hanging of 18.
          if (word.w == W::Fi) m_list_levels.back().hanging = -points;
          else m_list_levels.back().indent = points;
        }
      } else if (word.w == W::Listid) {
        m_list_id = word.n();
        // Stores a copy of the levels read since \list, so \listid has to follow them in the
        // group. When the table is full, nothing more is stored, not even for an id it already
        // has.
        if (m_lists.size() < MAX_TABLE_ENTRIES) m_lists[m_list_id] = m_list_levels;
      }
      return;
    case Dest::ListOverrideTable:
      if (word.w == W::Listoverride) {
        m_lfo_levels = 0;
        m_lfo_starts.clear();
      } else if (word.w == W::Listid) {
        m_override_list = word.n();
      } else if (word.w == W::Lfolevel) {
        // The override's levels in order, from level 0.
        m_lfo_levels += 1;
        // Cleared for each level, so that a restart given for one doesn't carry over to the next.
        m_lfo_startat = false;
      } else if (word.w == W::Listoverridestartat) {
        m_lfo_startat = true;
      } else if (word.w == W::Levelstartat) {
        // A start counts only after \listoverridestartat in the same level. In the second
        // \lfolevel, \levelstartat5 records level 1 with start 5, as levels are numbered from 0
        // here.
        if (m_lfo_startat && m_lfo_levels >= 1 && m_lfo_levels <= 9 && word.n() >= 0 && m_lfo_starts.size() < 9)
          m_lfo_starts.emplace_back(static_cast<uint8_t>(m_lfo_levels - 1), static_cast<uint32_t>(word.n()));
      } else if (word.w == W::Ls) {
        if (m_overrides.size() < MAX_TABLE_ENTRIES) {
          // \ls completes the override: it ties its number to the list id and the starts read
          // before it, so it has to come after them.
          m_overrides[word.n()] = m_override_list;
          if (!m_lfo_starts.empty()) m_override_starts[word.n()] = m_lfo_starts;
        }
      }
      return;
    case Dest::InfoField:
    case Dest::FieldInst:
    case Dest::BookmarkName:
    case Dest::LevelText:
    case Dest::LevelNumbers:
      if (word.w == W::U) unicode(word.n());
      return;
    case Dest::Picture:
      picture_word(word);
      return;
    case Dest::NestedRow:
      nested_row_word(word);
      return;
    case Dest::Skipped:
      return;
  }
}

// Returns true when the word is used up, mostly after giving the group a new destination, and
// false to leave the word to word(). The destination is set in m_st, so close_group() undoes it.
bool Reader::destination(const Word& word) {
  switch (word.w) {
    case W::Leveltext:
    case W::Levelnumbers:
      // An override may hold list levels of its own; there the word is refused, and its text goes
      // with the rest of the override table. Clearing the string lets the last \leveltext of a
      // level win.
      if (m_st.dest != Dest::ListTable || m_list_levels.empty()) return false;
      m_st.dest = word.w == W::Leveltext ? Dest::LevelText : Dest::LevelNumbers;
      (word.w == W::Leveltext ? m_list_levels.back().level_text : m_list_levels.back().level_numbers).clear();
      return true;
    case W::Fonttbl:
      m_st.dest = Dest::FontTable;
      return true;
    case W::Colortbl:
      m_st.dest = Dest::ColorTable;
      return true;
    case W::Stylesheet:
      m_st.dest = Dest::StyleSheet;
      return true;
    case W::Listtable:
      m_st.dest = Dest::ListTable;
      return true;
    case W::Listoverridetable:
      m_st.dest = Dest::ListOverrideTable;
      return true;
    case W::Fldinst:
      // text() keeps an instruction only when m_st.field names a field, so a \fldinst met without
      // one starts a field first.
      if (!m_st.field) start_field();
      m_st.dest = Dest::FieldInst;
      return true;
    case W::Pict:
      open_picture();
      m_st.dest = Dest::Picture;
      return true;
    case W::Bkmkstart:
    case W::Bkmkend:
      // The depth of the group holding the word; close_group() finishes the name once the depth
      // falls below it.
      m_bookmark_depth = depth();
      m_bookmark.clear();
      m_bookmark_end = word.w == W::Bkmkend;
      m_st.dest = Dest::BookmarkName;
      return true;
    case W::Nesttableprops:
      // Only a group that reads body text may become a row definition. Elsewhere the word is
      // refused, and if it is starred, word() then passes over its group.
      if (m_st.dest != Dest::Body) return false;
      m_st.dest = Dest::NestedRow;
      return true;
    case W::Shppict:
      // Its picture is the one to read; the \nonshppict twin is skipped.
      return true;
    case W::Upr:
      // The ANSI form is passed over; its \ud twin carries the same text in
      // Unicode and is read in this group's destination.
      m_st.upr_outer = m_st.dest;
      m_st.dest = Dest::Skipped;
      return true;
    case W::Ud:
      return true;
    case W::SkipHeader:
    case W::SkipNote:
    case W::SkipComment:
    case W::SkipObject:
      // Counted only when body text is being read. A footnote inside a header never comes here, as
      // word() sends the words of a skipped group to skipped_word(), so the loss is reported once,
      // as a header.
      if (m_st.dest == Dest::Body) {
        count(word.w == W::SkipHeader    ? &ReadReport::headers_and_footers
              : word.w == W::SkipNote    ? &ReadReport::notes
              : word.w == W::SkipComment ? &ReadReport::comments
                                         : &ReadReport::objects);
      }
      m_st.dest = Dest::Skipped;
      return true;
    case W::Info:
    case W::Skip:
      m_st.dest = Dest::Skipped;
      return true;
    case W::Author:
    case W::Subject:
    case W::Keywords:
    case W::Doccomm:
    case W::Creatim:
      // Only inside the information group; elsewhere their text is body text.
      if (!info_deep()) return false;
      skipped_word(word);
      return true;
    default:
      return false;
  }
}

void Reader::skipped_word(const Word& word) {
  if (word.w == W::Upr) {
    m_st.upr_outer = m_st.dest;
    return;
  }
  if (m_st.upr_outer) {
    // The ANSI form of a \upr group: only its \ud twin is read.
    if (word.w == W::Ud) {
      m_st.dest = *m_st.upr_outer;
      m_st.upr_outer.reset();
    }
    return;
  }
  // Outside the information group a passed-over group stays passed over whatever its words say.
  if (!info_deep()) return;
  switch (word.w) {
    case W::Title:
    case W::Author:
    case W::Subject:
    case W::Keywords:
    case W::Doccomm:
      m_st.dest = Dest::InfoField;
      // Only notes which text is being read; store_info() puts it into m_meta when the group
      // closes.
      m_st.info = word.w == W::Title     ? InfoField::Title
                  : word.w == W::Author  ? InfoField::Author
                  : word.w == W::Subject ? InfoField::Subject
                  : word.w == W::Keywords ? InfoField::Keywords
                                          : InfoField::Description;
      return;
    case W::Creatim:
      m_creatim_depth = depth();
      return;
    case W::Yr:
    case W::Mo:
    case W::Dy:
    case W::Hr:
    case W::Min: {
      // Other times of the information group, such as \printim, use the same words; only those
      // inside \creatim count.
      if (!m_creatim_depth || m_st.dest != Dest::Skipped) return;
      // The defaults stand in for parts not given: \yr2020 alone becomes 1 January 2020, 00:00.
      if (!m_created) m_created = Created{};
      const auto value = static_cast<uint32_t>(std::clamp(word.n(), 0, 9999));
      (word.w == W::Yr   ? m_created->year
       : word.w == W::Mo ? m_created->month
       : word.w == W::Dy ? m_created->day
       : word.w == W::Hr ? m_created->hour
                         : m_created->minute) = value;
      return;
    }
    default:
      return;
  }
}

// --- text

void Reader::text(std::string_view text) {
  // The text is UTF-8 and may be a piece of a longer one, since words, braces and line breaks
  // split it. Names and half-read bytes are therefore kept in members between calls.
  switch (m_st.dest) {
    case Dest::Body:
      // Hidden text leaves m_has_content unset, so it can't by itself make end_row() add a cell
      // for text after the last \cell.
      if (m_st.hidden) return;
      m_para.push_text(text, m_st.format);
      m_has_content = true;
      return;
    case Dest::Skipped:
    case Dest::ListTable:
    case Dest::ListOverrideTable:
    case Dest::NestedRow:
      return;
    case Dest::LevelText:
    case Dest::LevelNumbers:
      if (!m_list_levels.empty()) {
        std::u32string& into = m_st.dest == Dest::LevelText ? m_list_levels.back().level_text
                                                             : m_list_levels.back().level_numbers;
        for (size_t k = 0; k < text.size() && into.size() < MAX_LEVEL_TEXT;) {
          const auto decoded = unicode::decode_utf8(text, k);
          into.push_back(decoded.cp);
          // Moves on by at least one byte, so that a decoded length of 0 can't stall the loop.
          k += std::max<size_t>(decoded.len, 1);
        }
      }
      return;
    case Dest::FontTable:
      for (const char c : text) {
        // A semicolon ends an entry. One that lacks it is stored by close_group() when its group
        // ends.
        if (c == ';') commit_font();
        else m_font_name += c;
      }
      return;
    case Dest::ColorTable:
      for (const char c : text) {
        if (c != ';') continue;
        // Each ";" makes one entry, with or without a colour, because colours are looked up by
        // position. A table starting with ";" has no colour at index 0 and its first given colour
        // at index 1.
        if (m_colours.size() < MAX_TABLE_ENTRIES) {
          m_colours.push_back(m_rgb_given ? std::optional<doc::Rgb>(doc::Rgb{m_rgb[0], m_rgb[1], m_rgb[2]})
                                          : std::nullopt);
        }
        m_rgb = {};
        m_rgb_given = false;
      }
      return;
    case Dest::StyleSheet:
      for (const char c : text) {
        if (c == ';') commit_style();
        else m_style_name += c;
      }
      return;
    case Dest::InfoField:
      m_info_text += text;
      return;
    case Dest::FieldInst:
      // The length is tested before the text is added, so the last piece may take the instruction
      // past the limit.
      if (m_st.field && *m_st.field < m_instructions.size() && m_instructions[*m_st.field].size() <= MAX_INSTRUCTION)
        m_instructions[*m_st.field] += text;
      return;
    case Dest::Picture:
      for (const char c : text) {
        const auto nibble = ascii::hex_value(c);
        if (!nibble) continue;
        // The first digit of a pair waits in m_nibble, across calls too: "8", a line break and "9"
        // still give 0x89. Other characters between digits are passed over.
        if (!m_nibble) {
          m_nibble = *nibble;
          continue;
        }
        if (m_picture.size() < MAX_PICTURE_BYTES) m_picture.push_back(static_cast<uint8_t>(*m_nibble << 4 | *nibble));
        // Cleared even when the byte is dropped at the size limit, so the digits stay in pairs.
        m_nibble.reset();
      }
      return;
    case Dest::BookmarkName:
      if (m_bookmark.size() <= MAX_BOOKMARK_NAME) m_bookmark += text;
      return;
  }
}

void Reader::ch(char32_t c) {
  if (m_skip > 0) {
    --m_skip;
    return;
  }
  std::string utf8;
  unicode::append_utf8(utf8, c);
  text(utf8);
}

void Reader::unicode(int32_t value) {
  // N modulo 65,536: negative values count back from 65,536.
  const auto unit = static_cast<uint16_t>(static_cast<uint32_t>(value));
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // The first half of a surrogate pair waits here for the second and adds no character itself.
    m_high_surrogate = unit;
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (m_high_surrogate) {
      const char32_t c = 0x10000 + ((char32_t{*m_high_surrogate} - 0xD800) << 10) + (char32_t{unit} - 0xDC00);
      m_high_surrogate.reset();
      ch(c);
    } else {
      // A second half without a first becomes the replacement character, as a lone surrogate can't
      // be written in UTF-8.
      ch(0xFFFD);
    }
  } else {
    m_high_surrogate.reset();
    ch(unit);
  }
  // Set after ch(), which would otherwise count the character itself as a fallback and drop it.
  // Each half of a surrogate pair brings its own fallback characters.
  m_skip = m_st.uc;
}

// --- the header's tables and the information group

std::optional<std::string> Reader::level_template(const RtfLevel& level) {
  // With \leveltext\'02\'00.; and \levelnumbers\'01; the text is 2, 0, ".", ";" and the positions
  // are 1 and the code of ";", 59. The length 2 cuts off the text's ";", and 59 lies beyond it and
  // is ignored. Position 1 holds level 0 and gives "%1", then "." follows: "%1.".
  const std::u32string& text = level.level_text;
  // A count larger than the text, as when it was cut at MAX_LEVEL_TEXT, is reduced to the
  // characters present, so the loops below stay within the string.
  if (text.empty()) return std::nullopt;
  // The first character counts the characters that follow it.
  const size_t length = std::min<size_t>(text[0], text.size() - 1);
  std::vector<bool> number_at(length + 1, false);
  for (const char32_t position : level.level_numbers) {
    if (position >= 1 && position <= length) number_at[position] = true;
  }
  std::string out;
  for (size_t k = 1; k <= length; ++k) {
    const char32_t c = text[k];
    // Levels are 0 to 8 in RTF and 1 to 9 in the template, so a single digit is enough.
    if (number_at[k] && c <= 8) {
      out += '%';
      out += static_cast<char>('1' + c);
      continue;
    }
    // Control characters that don't stand for a number are left out of the label.
    if (c < 0x20) continue;
    unicode::append_utf8(out, c);
  }
  // May be empty, which differs from none: flow_list() keeps an empty label as it is and gives a
  // numbered level its default only when there is no \leveltext.
  return out;
}

uint32_t Reader::flow_list(int32_t id, const std::vector<RtfLevel>& levels) {
  // Flow lists are numbered from 1, in the order their ids are first used. The first call for an
  // id fixes the list's levels; later calls return its number and ignore the levels passed.
  const auto [found, added] = m_flow_list_of.try_emplace(id, static_cast<uint32_t>(m_flow_lists.size() + 1));
  if (!added) return found->second;
  model::ListDef& def = m_flow_lists.emplace_back();
  for (size_t k = 0; k < levels.size() && k < 9; ++k) {
    const RtfLevel& level = levels[k];
    model::ListLevelDef& out = def.levels.emplace_back();
    const std::optional<std::string> text = level_template(level);
    if (level.unnumbered) {
      out.format = doc::NumFormat::None;
      out.text = text.value_or(std::string());
    } else if (!level.numbered) {
      out.format = doc::NumFormat::Bullet;
      out.text = text.value_or(std::string());
    } else {
      // An unsupported number type is shown in decimal. With no \leveltext, the second level (k =
      // 1) gets the label "%2.".
      out.format = level.format.value_or(doc::NumFormat::Decimal);
      // A level without \leveltext shows its number and a period.
      out.text = text.value_or("%" + std::to_string(k + 1) + ".");
    }
    out.start = level.start;
    out.legal = level.legal;
    out.indent = level.indent;
    out.hanging = level.hanging;
  }
  return found->second;
}

void Reader::commit_font() {
  const std::string buffer = std::move(m_font_name);
  // A moved-from string has no specified content, so it is cleared before the next entry is added
  // to it.
  m_font_name.clear();
  const std::string_view name = entry_name(buffer);
  // A font without a name is not recorded, whereas commit_style() below does keep a style without
  // one. A number given twice keeps the later name while the table has room.
  if (!name.empty() && m_fonts.size() < MAX_TABLE_ENTRIES) m_fonts[m_font_number] = std::string(name);
}

void Reader::commit_style() {
  const std::string buffer = std::move(m_style_name);
  m_style_name.clear();
  if (m_styles.size() < MAX_TABLE_ENTRIES) m_styles[m_style_number] = std::string(entry_name(buffer));
}

void Reader::store_info() {
  const std::string buffer = std::move(m_info_text);
  m_info_text.clear();
  // Trimmed only now that the value is complete, as spaces at the edges of single pieces may lie
  // between words.
  std::string value(unicode::trim(buffer));
  switch (m_st.info) {
    case InfoField::Title:
      m_meta.title = std::move(value);
      break;
    case InfoField::Author:
      m_meta.author = std::move(value);
      break;
    case InfoField::Subject:
      m_meta.subject = std::move(value);
      break;
    case InfoField::Keywords:
      m_meta.keywords = std::move(value);
      break;
    case InfoField::Description:
      m_meta.description = std::move(value);
      break;
    case InfoField::None:
      break;
  }
}

void Reader::count(uint64_t ReadReport::*what) {
  // The report is optional; without one nothing is counted.
  if (m_report) m_report->*what += 1;
}

model::Flow Reader::finish() {
  // Groups still open are abandoned, an open picture or bookmark with them.
  if (m_has_content || !m_para.inlines.empty()) end_para(para_depth());
  // Comes after the last paragraph has ended, so that one standing in a cell is in its table
  // before the tables close, innermost first.
  close_table();
  // Without a year, or with year 0, there is no creation date, whatever the other parts say.
  if (m_created && m_created->year != 0) {
    const Created& c = *m_created;
    // Clamped before the day, as days_in() needs a month from 1 to 12.
    const uint32_t month = std::clamp<uint32_t>(c.month, 1, 12);
    // A day the month does not have (30 February) is its last day, so that
    // no impossible date reaches the document's properties.
    const uint32_t day = std::clamp<uint32_t>(c.day, 1, days_in(c.year, month));
    std::string created = std::to_string(c.year);
    // ISO 8601 writes four digits for the year, so 987 becomes "0987". skipped_word() caps it at
    // 9999, so there are never more.
    created.insert(0, created.size() < 4 ? 4 - created.size() : 0, '0');
    created += '-';
    two_digits(created, month);
    created += '-';
    two_digits(created, day);
    created += 'T';
    two_digits(created, std::min<uint32_t>(c.hour, 23));
    created += ':';
    two_digits(created, std::min<uint32_t>(c.minute, 59));
    created += ":00Z";
    m_meta.created = std::move(created);
  }
  // The flow has at least one block: an input of just "{\rtf1}" gives one empty paragraph.
  if (m_blocks.empty()) m_blocks.emplace_back(model::Para{});
  model::Flow flow{std::move(m_blocks), std::move(m_meta), std::move(m_flow_lists)};
  flow.page = m_page;
  // Replaces a document value only when the section gives its own: after \paperw12240 and
  // \pgwsxn15840 the section's width holds, while margins the section doesn't name stay the
  // document's.
  const auto over = [](const auto& section, auto& document) {
    if (section) document = section;
  };
  over(m_section_page.width, flow.page.width);
  over(m_section_page.height, flow.page.height);
  over(m_section_page.margin_top, flow.page.margin_top);
  over(m_section_page.margin_bottom, flow.page.margin_bottom);
  over(m_section_page.margin_left, flow.page.margin_left);
  over(m_section_page.margin_right, flow.page.margin_right);
  over(m_section_page.landscape, flow.page.landscape);
  return flow;
}

// --- entry points

std::expected<model::Flow, std::string> parse(std::span<const uint8_t> bytes, ReadReport* report) {
  // White space before the signature is passed over; anything else there makes the input not RTF.
  size_t start = 0;
  while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\n' ||
                                  bytes[start] == '\f' || bytes[start] == '\r'))
    ++start;
  constexpr std::string_view SIGNATURE = "{\\rtf";
  // Still begins with "{", because run() has to open the outermost group itself for its closing
  // brace to match.
  const std::span<const uint8_t> rest = bytes.subspan(start);
  if (rest.size() < SIGNATURE.size() ||
      !std::equal(SIGNATURE.begin(), SIGNATURE.end(), rest.begin(),
                  [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
    return std::unexpected(std::string(NOT_RTF));
  Reader reader(report);
  reader.run(rest);
  // Tested before finish(): once the paragraph budget has run out, the caller gets an error and
  // not part of a document.
  if (reader.too_large()) return std::unexpected(std::string(TOO_MANY_PARAGRAPHS));
  return reader.finish();
}

std::expected<model::Flow, std::string> parse(std::string_view text, ReadReport* report) {
  return parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), report);
}

std::expected<doc::Document, std::string> import(std::span<const uint8_t> bytes, ReadReport* report) {
  auto flow = parse(bytes, report);
  // The error text of parse() is passed on unchanged, and no document is built.
  if (!flow) return std::unexpected(std::move(flow).error());
  return model::to_doc(*flow);
}

std::expected<doc::Document, std::string> import(std::string_view text, ReadReport* report) {
  return import(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), report);
}

}  // namespace brivel::formats::rtf
