// The paragraph builder and the stateless story routines.

#include "docx/read/story.h"

#include "base/ascii.h"
#include "docx/read/reader.h"
#include "docx/xml/flat.h"

#include "unicode/unicode.h"

#include <cstring>
#include <limits>

namespace brivel::docx::read {

// ------------------------------------------------------------------ PB

void PB::push_run(uint64_t len, const doc::CharProps& props) {
  // A zero length adds no run, so the list holds no empty runs from here.
  if (len == 0) return;
  // Merging keeps neighbouring runs distinct: "ab" and then "cd" with equal properties make one
  // run of length 4, not two of length 2.
  if (!runs.empty() && runs.back().props == props) {
    runs.back().len += len;
    return;
  }
  // The properties go to the shared pool when a new run is needed, and a merge skips that work.
  runs.push_back(doc::Run{len, doc::CharPropsPool::share(props)});
}

void PB::push_run(uint64_t len, const doc::CharPropsRef& props) {
  if (len == 0) return;
  if (!runs.empty() && runs.back().props == props) {
    runs.back().len += len;
    return;
  }
  runs.push_back(doc::Run{len, props});
}

void PB::push_text(std::string_view t, const doc::CharProps& props) {
  if (t.empty()) return;
  // Text and run grow together by the same number of bytes. The run lengths have to add up to the
  // size of `text`, so neither may be changed alone.
  text += t;
  push_run(t.size(), props);
}

void PB::push_text(std::string_view t, const doc::CharPropsRef& props) {
  if (t.empty()) return;
  text += t;
  push_run(t.size(), props);
}

void PB::push_obj(doc::InlineObject&& object, const doc::CharProps& props) {
  // The anchor in the text and the entry in `objects` are added in step, so the nth anchor stands
  // for the nth object. Two objects in a row with equal properties share one run of 6 bytes.
  text += doc::OBJECT_ANCHOR;
  objects.push_back(std::move(object));
  push_run(doc::OBJECT_ANCHOR.size(), props);
}

void PB::push_obj(doc::InlineObject&& object, const doc::CharPropsRef& props) {
  text += doc::OBJECT_ANCHOR;
  objects.push_back(std::move(object));
  push_run(doc::OBJECT_ANCHOR.size(), props);
}

std::optional<std::string_view> Attrs::operator()(std::string_view name) const {
  // The constructors set exactly one of the two pointers, so a null `m_el` means that `m_flat` is
  // there to be read.
  return m_el ? m_el->attr(name) : m_flat->attr(m_start, name);
}

namespace story {

std::string_view first_chars(std::string_view text, size_t count) {
  // A text of no more bytes than that has no more characters either.
  if (text.size() <= count) return text;
  // The cut falls on a character boundary, so a multi-byte character is not split. The result is a
  // view into `text` and lives no longer than its bytes.
  return text.substr(0, unicode::char_offset(text, count));
}

bool is_plain_ascii(std::string_view text) {
  // Eight bytes at a time: a byte from 0x80 up sets its top bit, a byte
  // below 0x20 borrows when 0x20 is taken from it, and 0x7F is zero once
  // flipped by 0x7F (the borrow test is exact for "some byte").
  constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
  // For n = 0x20 the byte 0x1F borrows and ends with its top bit set, while 0x41 becomes 0x21 and
  // does not. Masking with ~w leaves out bytes whose own top bit was already set.
  const auto below = [&](uint64_t w, uint64_t n) { return ((w - ones * n) & ~w & tops) != 0; };
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    // Copying the bytes avoids reading a 64-bit value from an unaligned address. Byte order makes
    // no difference, since the tests ask about the word as a whole.
    std::memcpy(&w, text.data() + i, sizeof w);
    if ((w & tops) || below(w, 0x20) || below(w ^ (ones * 0x7F), 1)) return false;
  }
  // The last bytes, up to seven, are tested singly with the same limits as the words above.
  for (; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b >= 0x7F) return false;
  }
  return true;
}

std::string clean_text(std::string_view text) {
  // Nearly all text is printable ASCII, which stays as it is.
  if (is_plain_ascii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (const auto [cp, off, len] : unicode::Utf8Chars(text)) {
    // A tab is kept, but is_plain_ascii refuses it, so text with tabs takes this slower path.
    if (cp == U'\t') out += '\t';
    else if (cp == U'\n' || cp == U'\r') out += ' ';
    else if (cp < 0x20 || cp == 0xFFFC) continue;
    else out.append(text.substr(off, len));
  }
  return out;
}

std::string placeholder_of(std::string_view text) {
  std::string out;
  // Cutting comes before trimming, so leading white space counts towards the 1,023 characters and
  // the result may be shorter.
  for (const auto [cp, off, len] : unicode::Utf8Chars(first_chars(text, 1023))) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) out += ' ';
    else out.append(text.substr(off, len));
  }
  return std::string(unicode::trim(out));
}

bool led_by_other_ascii(std::string_view instr, std::string_view letters) {
  for (const char ch : instr) {
    if (ch == ' ' || (ch >= '\t' && ch <= '\r')) continue;
    // A character outside ASCII may be white space that this test does not know, so the answer is
    // false and the caller does the full check.
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
    for (const char l : letters)
      if (ch == l) return false;
    return true;
  }
  return false;
}

bool is_range_instr(std::string_view instr) {
  // Most instructions show by their first character that they are neither.
  if (led_by_other_ascii(instr, "tTaA")) return false;
  if (is_toc(instr)) return true;
  const std::string_view rest = unicode::trim_start(instr);
  // This is a prefix test without a word boundary; the size check comes first because shorter text
  // cannot match.
  return rest.size() >= 5 && ascii::iequals(rest.substr(0, 5), "addin");
}

namespace {

// The namespaces a Choice may require and still be read. A Choice is taken
// over its Fallback only when the reader makes at least as much of it: the
// drawing namespaces hold drawings and VML shapes, which the reader counts
// as passed over in either branch. The other extension namespaces ("w14"
// ink, "w16se" emoji, "w15", "w16" and the comment and content-control id
// namespaces) hold elements the reader cannot read, while their Fallback
// carries the same content in a form it reads (an emoji as text, ink as a
// picture), so they are not listed.
bool understood_prefix(std::string_view p) {
  static constexpr std::string_view KNOWN[] = {"v", "wps", "wpg", "wpc", "wp14", "a14"};
  for (const std::string_view k : KNOWN)
    if (k == p) return true;
  return false;
}

bool choice_accepted(const El& choice) {
  // A choice with no requirement, or with a blank one, is accepted.
  const auto requires_ = choice.attr("Requires");
  if (!requires_) return true;
  std::string_view rest = *requires_;
  while (true) {
    rest = unicode::trim_start(rest);
    if (rest.empty()) return true;
    size_t end = 0;
    // Finds the end of the next prefix in bytes. With Requires "wps wp14" the first pass gives
    // "wps" and the second "wp14".
    for (const auto [cp, off, len] : unicode::Utf8Chars(rest)) {
      if (unicode::is_white_space(cp)) break;
      end = off + len;
    }
    // One unknown prefix refuses the whole choice, as a choice needs all the namespaces it lists.
    // An empty prefix is unknown too, so the loop cannot stand still.
    if (!understood_prefix(rest.substr(0, end))) return false;
    rest = rest.substr(end);
  }
}

}  // namespace

const El* children_of_choice(const El& alternate) {
  // The first acceptable choice in document order wins over later ones and over the fallback.
  for (const El& c : alternate.children("mc:Choice"))
    if (choice_accepted(c)) return &c;
  if (const El* fallback = alternate.child("mc:Fallback")) return fallback;
  // With no acceptable choice and no fallback, the first choice is returned although its
  // requirements are not met, so its content is not lost. The result is null when there is no
  // choice at all.
  return alternate.child("mc:Choice");
}

bool on_off_attr(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  // Here a missing attribute means off, unlike sdt::on, where a property element without a value
  // means on.
  if (!v) return false;
  return !(*v == "0" || *v == "off" || *v == "false");
}

std::optional<doc::eq::Enclosure> enclosure(const FieldState& field) {
  // Only an EQ field is one, and most instructions show they are not by
  // their first character.
  const std::string_view instr = field.instr;
  if (led_by_other_ascii(instr, "eE")) return std::nullopt;
  const auto parsed = doc::eq::Enclosure::parse(field.instr);
  if (!parsed) return std::nullopt;
  // The parsed form does not say where its symbol stood, so the instruction is scanned for the
  // first character that gives the same shape. Its offset is needed to look up the font size.
  std::optional<size_t> symbol_at;
  for (const auto [cp, off, len] : unicode::Utf8Chars(instr)) {
    if (doc::eq::shape_from_symbol(instr.substr(off, len)) == parsed->shape) {
      symbol_at = off;
      break;
    }
  }
  if (!symbol_at) return std::nullopt;
  // The search for the enclosed text starts at the symbol and uses its first character alone,
  // since the text may be spread over several pieces. If it is not found, the symbol's own size
  // stands in.
  size_t text_at = *symbol_at;
  if (!parsed->text.empty()) {
    const size_t first_len = unicode::decode_utf8(parsed->text, 0).len;
    const size_t found = instr.find(parsed->text.substr(0, first_len), *symbol_at);
    if (found != std::string_view::npos) text_at = found;
  }
  auto size_at = [&](size_t pos) -> std::optional<float> {
    std::optional<float> size;
    for (const auto& [off, s] : field.sizes) {
      // Offsets were recorded as the instruction grew, so they ascend and the last piece beginning
      // at or before `pos` holds it. With pieces at 0, 6 and 9, position 7 takes the size recorded
      // at 6. A piece without a size gives none.
      if (off > pos) break;
      size = s;
    }
    return size;
  };
  const auto s = size_at(*symbol_at), t = size_at(text_at);
  const auto b = field.props->size;
  bool enlarge = false;
  if (s) {
    // The symbol must be larger than the text, and the text no smaller than the field's base size.
    // Symbol 18, text 12, base 12 gives Enlarge; symbol 12, text 8, base 12 gives Shrink, because
    // there the text was made smaller. The 0.01 absorbs float rounding.
    if (t) enlarge = *s > *t + 0.01f && (!b || *t >= *b - 0.01f);
    else enlarge = !b || *s > *b + 0.01f;
  }
  doc::eq::Enclosure out = *parsed;
  out.style = enlarge ? doc::eq::EncloseStyle::Enlarge : doc::eq::EncloseStyle::Shrink;
  return out;
}

doc::Paragraph* last_para_mut(doc::BlockList& blocks, uint32_t depth) {
  doc::BlockList* at = &blocks;
  while (true) {
    if (at->empty()) return nullptr;
    // Blocks may be shared, so each one on the path is unshared before going deeper; otherwise a
    // write through the result could show up in another holder of the block.
    doc::Block& last = at->back().make_mut();
    if (doc::Paragraph* p = last.para()) return p;
    doc::Table* t = last.table();
    // A last block that is neither a paragraph nor a table ends the search with null. It does not
    // go back to an earlier paragraph, so callers must handle null even for a list that has
    // blocks.
    if (!t || depth >= 24 || t->rows.empty() || t->rows.back().cells.empty()) return nullptr;
    ++depth;
    at = &t->rows.back().cells.back().blocks;
  }
}

std::optional<char32_t> hex_char(std::string_view text) {
  std::string_view s = unicode::trim(text);
  // One leading plus sign is accepted; a text of nothing but the sign is refused by the next test.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (const char c : s) {
    const auto d = ascii::hex_value(c);
    if (!d) return std::nullopt;
    v = v * 16 + *d;
    // Testing after each digit keeps `v` within 32 bits before the next multiplication, so long
    // input cannot wrap round to a valid value. "F0E0" runs through 15, 240 and 3854 to 61664.
    if (v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  // Surrogates are refused because they are not characters and have no valid UTF-8 form.
  if (v < 0x20 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(v);
}

}  // namespace story

// ------------------------------------------------------------------ sdt

namespace sdt {

std::string text(std::optional<std::string_view> value) {
  std::string out;
  if (!value) return out;
  size_t kept = 0;
  for (const auto [cp, off, len] : unicode::Utf8Chars(*value)) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFC) continue;
    // Removed characters do not count towards the limit, which is in characters and not bytes, so
    // the result may take up to 4,096 bytes.
    if (kept == 1024) break;
    out.append(value->substr(off, len));
    ++kept;
  }
  return out;
}

bool on(const El& el) {
  // The value may be written under any of three prefixes; the first one present decides, even when
  // a later one differs.
  auto v = el.attr("w:val");
  if (!v) v = el.attr("w14:val");
  if (!v) v = el.attr("w15:val");
  if (!v) return true;
  return !(*v == "0" || *v == "off" || *v == "false");
}

namespace {

bool on_child(const El& el, std::string_view name) {
  const El* c = el.child(name);
  return c && on(*c);
}

std::string val_of(const El* el) { return el ? text(el->attr("w:val")) : std::string(); }

}  // namespace

std::pair<char32_t, std::string> symbol(const El* el, char32_t fallback) {
  if (!el) return {fallback, {}};
  char32_t c = fallback;
  if (const auto v = el->attr("w14:val")) {
    // An unreadable code, or the object anchor, leaves the fallback character in place, while the
    // font is still taken from the element.
    if (const auto h = story::hex_char(*v); h && *h != 0xFFFC) c = *h;
  }
  return {c, text(el->attr("w14:font"))};
}

std::vector<doc::ListItem> items(const El& el, size_t max) {
  std::vector<doc::ListItem> out;
  for (const El& item : el.children("w:listItem")) {
    if (out.size() >= max) break;
    out.push_back(doc::ListItem{text(item.attr("w:displayText")), text(item.attr("w:value"))});
  }
  return out;
}

// Goes through the children once in document order. When several elements set the same field the
// last one wins, which also holds for the control's kind.
doc::ContentControl sdt_pr(const El* pr, bool block) {
  doc::ContentControl c;
  c.block = block;
  if (!pr) return c;
  size_t extra_len = 0;
  for (const El& ch : pr->els()) {
    const std::string_view n = ch.name;
    if (n == "w:id") {
      // A later id replaces an earlier one even when it cannot be read, in which case the control
      // ends up without an id.
      c.id.reset();
      if (const auto v = ch.attr("w:val")) {
        std::string_view s = unicode::trim(*v);
        bool neg = false;
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
          neg = s.front() == '-';
          s.remove_prefix(1);
        }
        bool ok = !s.empty();
        // Accumulated negatively so that the smallest value fits.
        int64_t acc = 0;
        for (const char d : s) {
          if (d < '0' || d > '9') { ok = false; break; }
          const int64_t digit = d - '0';
          // Refuses a digit that would pass the smallest 64-bit value, before the multiplication
          // that would overflow. Division rounds towards zero, which makes the bound exact. "12"
          // goes from 0 to -1 to -12 and is negated at the end.
          if (acc < (std::numeric_limits<int64_t>::min() + digit) / 10) { ok = false; break; }
          acc = acc * 10 - digit;
        }
        // The smallest value has no positive counterpart, so it is accepted with a minus sign and
        // refused without one; negating it would overflow.
        if (ok && !neg && acc == std::numeric_limits<int64_t>::min()) ok = false;
        if (ok) c.id = neg ? acc : -acc;
      }
    } else if (n == "w:rPr") {
      c.rpr_xml = ch.to_xml();
    } else if (n == "w:tag") {
      c.tag = text(ch.attr("w:val"));
    } else if (n == "w:alias") {
      c.title = text(ch.attr("w:val"));
    } else if (n == "w:lock") {
      const auto v = ch.attr("w:val").value_or("");
      c.lock = v == "sdtLocked"          ? doc::ControlLock::SdtLocked
               : v == "contentLocked"    ? doc::ControlLock::ContentLocked
               : v == "sdtContentLocked" ? doc::ControlLock::SdtContentLocked
                                         : doc::ControlLock::Unlocked;
    } else if (n == "w:placeholder") {
      c.placeholder = val_of(ch.child("w:docPart"));
    } else if (n == "w:showingPlcHdr") {
      c.showing_placeholder = on(ch);
    } else if (n == "w:temporary") {
      c.temporary = on(ch);
    } else if (n == "w:richText") {
      c.kind = doc::ControlKind::RichText{};
    } else if (n == "w:text") {
      const auto ml = ch.attr("w:multiLine");
      c.kind = doc::ControlKind::Text{ml && !(*ml == "0" || *ml == "off" || *ml == "false")};
    } else if (n == "w14:checkbox") {
      doc::ControlKind::CheckBox box;
      box.checked = on_child(ch, "w14:checked");
      // The state element may be missing; symbol then returns the default ballot box character and
      // an empty font.
      std::tie(box.checked_char, box.checked_font) = symbol(ch.child("w14:checkedState"), U'\u2612');
      std::tie(box.unchecked_char, box.unchecked_font) = symbol(ch.child("w14:uncheckedState"), U'\u2610');
      c.kind = std::move(box);
    } else if (n == "w:comboBox") {
      c.kind = doc::ControlKind::ComboBox{items(ch), text(ch.attr("w:lastValue"))};
    } else if (n == "w:dropDownList") {
      c.kind = doc::ControlKind::DropDown{items(ch), text(ch.attr("w:lastValue"))};
    } else if (n == "w:date") {
      doc::ControlKind::Date d;
      d.full_date = text(ch.attr("w:fullDate"));
      d.format = val_of(ch.child("w:dateFormat"));
      d.lid = val_of(ch.child("w:lid"));
      d.calendar = val_of(ch.child("w:calendar"));
      d.store_as = val_of(ch.child("w:storeMappedDataAs"));
      c.kind = std::move(d);
    } else if (n == "w:picture") {
      c.kind = doc::ControlKind::Picture{};
    } else if (n == "w:docPartObj" || n == "w:docPartList") {
      doc::ControlKind::Gallery g;
      g.list = n == "w:docPartList";
      g.gallery = val_of(ch.child("w:docPartGallery"));
      g.category = val_of(ch.child("w:docPartCategory"));
      g.unique = on_child(ch, "w:docPartUnique");
      c.kind = std::move(g);
    } else if (n == "w15:repeatingSection") {
      doc::ControlKind::RepeatingSection r;
      if (const El* t = ch.child("w15:sectionTitle")) {
        // The title's value is looked up under both prefixes, as files may write either.
        auto v = t->attr("w:val");
        if (!v) v = t->attr("w15:val");
        r.title = text(v);
      }
      r.no_insert_delete = on_child(ch, "w15:doNotAllowInsertDeleteSection");
      c.kind = std::move(r);
    } else if (n == "w15:repeatingSectionItem") {
      c.kind = doc::ControlKind::RepeatingSectionItem{};
    } else {
      std::string xml = ch.to_xml();
      // Elements not handled above are kept as markup while their total stays within the limit.
      // One that does not fit is left out whole, but a smaller one after it can still be kept:
      // with 60,000 bytes held, 10,000 are refused and 5,000 accepted.
      if (!xml.empty() && extra_len + xml.size() <= MAX_MARKUP) {
        extra_len += xml.size();
        c.extra.push_back(std::move(xml));
      }
    }
  }
  // A control that does not show its placeholder keeps the text only in a
  // building block of the file: it prompts with its kind's text, as a
  // control made here does. The caller puts shown text in its place.
  if (!c.showing_placeholder) c.placeholder_text = std::string(doc::default_placeholder_text(c.kind));
  return c;
}

std::string sdt_end_pr(const El* end_pr) {
  if (!end_pr) return {};
  std::string xml = end_pr->to_xml();
  // Markup over the limit is dropped whole, since a cut piece would no longer be well-formed XML.
  if (xml.size() > MAX_MARKUP) return {};
  return xml;
}

}  // namespace sdt

}  // namespace brivel::docx::read
