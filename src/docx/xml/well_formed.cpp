/*
 * Tells whether a part's bytes are XML that a strict reader accepts, giving the first fault as
 * text or nothing. `check` drops a byte-order mark, decodes UTF-16, and refuses ill-formed UTF-8
 * and forbidden characters; only then does `Checker` pull events from the lenient tokenizer and
 * apply the rules that one leaves out: matching tags, attribute syntax, the declaration, one root,
 * declared prefixes. The order matters, as each stage relies on what the one before has ruled out.
 * A fragment of markup takes the same path inside a temporary root, without the prefix rule.
 */
#include "docx/xml/well_formed.h"

#include "base/ascii.h"
#include "docx/xml/pull.h"
#include "docx/xml/pull_common.h"
#include "docx/xml/utf8.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace brivel::docx::xml {

namespace {

using tokens::is_space;

// UTF-16 after its byte-order mark, decoded strictly: half a character or
// an unpaired surrogate is a fault, where the lenient decoder would put a
// replacement character.
std::optional<std::string> utf16_fault(std::span<const uint8_t> units, bool big_endian) {
  // Comes first so that `unit` can read two bytes at any even index below the size.
  if (units.size() % 2) return "the UTF-16 text ends in half a character";
  const auto unit = [&](size_t i) -> uint32_t {
    return big_endian ? (uint32_t{units[i]} << 8) | units[i + 1] : (uint32_t{units[i + 1]} << 8) | units[i];
  };
  for (size_t i = 0; i < units.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs a low one right after it; the end of the input counts as none. The
      // reported byte is `i + 2` because the caller has cut off the two bytes of the byte-order
      // mark.
      if (i + 2 >= units.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF)
        return "an unpaired UTF-16 surrogate at byte " + std::to_string(i + 2);
      // Skips the low half of the pair; the loop's own step then passes the high half.
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return "an unpaired UTF-16 surrogate at byte " + std::to_string(i + 2);
    }
  }
  return std::nullopt;
}

// The first character XML cannot hold (a control character other than tab,
// line feed and carriage return, U+FFFE or U+FFFF) in well-formed UTF-8.
std::optional<std::string> bad_char(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Testing single bytes is enough: in well-formed UTF-8 each byte of a longer character is 80
    // or above, so a byte below 20 is a whole character.
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
      static constexpr char HEX[] = "0123456789ABCDEF";
      return std::string("the character U+00") + HEX[b >> 4] + HEX[b & 15] + ", which XML cannot hold," + text_place(text, i);
    }
    // U+FFFE is EF BF BE and U+FFFF is EF BF BF; masking the lowest bit of the third byte matches
    // both at once.
    if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
      return std::string("the character U+FFF") + (text[i + 2] == '\xBE' ? "E" : "F") + ", which XML cannot hold," +
             text_place(text, i);
  }
  return std::nullopt;
}

// The encodings, besides UTF-8, that XML readers know and that read ASCII
// text as ASCII: a part of ASCII text declaring one of them reads the same
// everywhere.
bool ascii_compatible(std::string_view lower) {
  constexpr std::string_view NAMES[] = {"us-ascii", "ascii",  "iso-646", "latin1", "iso-latin-1", "shift_jis",
                                        "euc-jp",   "euc-kr", "gb2312",  "gbk",    "gb18030",     "big5",
                                        "koi8-r",   "koi8-u", "tis-620", "macintosh"};
  for (const std::string_view name : NAMES)
    if (lower == name) return true;
  // Matches a prefix followed by a decimal number in a range: "iso-8859-15" gives 15, within 1 to
  // 16, while "windows-1259" falls outside 1250 to 1258.
  const auto numbered = [&](std::string_view prefix, int low, int high) {
    if (!lower.starts_with(prefix)) return false;
    const std::string_view digits = lower.substr(prefix.size());
    // Four digits at most keep `n` at 9999 or less, so the sum cannot overflow.
    if (digits.empty() || digits.size() > 4) return false;
    int n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    return n >= low && n <= high;
  };
  return numbered("iso-8859-", 1, 16) || numbered("iso8859-", 1, 16) || numbered("windows-", 1250, 1258) ||
         numbered("cp", 1250, 1258);
}

// Works on bytes: every byte of a non-ASCII character is accepted, without decoding it or looking
// it up in XML's name tables.
bool name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A digit, "-" or "." may follow but not begin a name: "a-1" passes, "-a" and the empty name do
// not.
bool valid_name(std::string_view name) {
  if (name.empty() || !name_start(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) { return name_char(static_cast<unsigned char>(c)); });
}

// The prefix of a qualified name ("w" of "w:p"), empty when it has none.
std::string_view prefix_of(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
}

// One pass over one text. Names are kept as views into that text, so its storage must outlive the
// checker; `m_open` and `m_declared` grow and shrink together as elements open and close.
class Checker {
 public:
  Checker(std::string_view text, bool utf16, bool prefixes)
      : m_text(text), m_utf16(utf16), m_prefixes(prefixes), m_parser(text) {}

  std::optional<std::string> run() {
    for (;;) {
      // Taken before the event is read, so a fault found in the event is placed at its start and
      // not after it.
      const size_t start = m_parser.position();
      auto ev = m_parser.next();
      if (!ev) return ev.error().detail();
      // The end event is judged before the loop stops on it; that is where an unclosed element or
      // a missing root comes out.
      if (auto fault = event(*ev, start)) return fault;
      if (ev->kind == EventKind::Eof) return std::nullopt;
    }
  }

 private:
  std::optional<std::string> fail(std::string what, size_t offset) const { return what + text_place(m_text, offset); }

  // Judges one event against the state left by those before it. `outside` is taken before a tag
  // changes the stack, so it tells whether the tag itself stands at the top level.
  std::optional<std::string> event(const Event& ev, size_t start) {
    const bool first = m_events++ == 0;
    const bool outside = m_open.empty();
    switch (ev.kind) {
      case EventKind::Decl:
        // Even white space before the declaration is a fault: it is read as a text event, so the
        // declaration is no longer the first.
        if (!first || start != 0) return fail("an XML declaration after the start", start);
        return declaration(ev.content, start);
      case EventKind::PI: {
        // The target runs to the first white space; without any, the search gives npos and the
        // minimum takes the whole content. "xml" in any case is reserved and cannot be a target.
        const std::string_view target = ev.content.substr(0, std::min(ev.content.size(), ev.content.find_first_of(" \t\r\n")));
        if (!valid_name(target) || ascii::iequals(target, "xml")) return fail("a malformed processing instruction", start);
        return std::nullopt;
      }
      case EventKind::Comment:
        // The final "-" is tested apart because it would meet the closing delimiter as "--->",
        // which the search of the content alone cannot see.
        if (ev.content.find("--") != std::string_view::npos || ev.content.ends_with('-'))
          return fail("\"--\" inside a comment", start);
        return std::nullopt;
      case EventKind::DocType:
        // A package part may not hold one: its entities could expand
        // without bound in any program that reads the part.
        return fail("a document type declaration, which a package part may not hold,", start);
      case EventKind::Text:
        if (outside) {
          // White space may stand before and after the root, so only other characters are a fault.
          if (!std::all_of(ev.content.begin(), ev.content.end(), is_space))
            return fail("text outside the root element", start);
        } else if (ev.content.find("]]>") != std::string_view::npos) {
          return fail("\"]]>\" in text", start);
        }
        return std::nullopt;
      case EventKind::CData:
        if (outside) return fail("a CDATA section outside the root element", start);
        return std::nullopt;
      case EventKind::Ref: {
        if (outside) return fail("a reference outside the root element", start);
        // Only character references and the five predefined entities can resolve. Nothing else
        // could be declared, since a document type is refused above.
        if (!reference(ev.name)) return fail("the reference &" + lossy(ev.name) + "; that stands for nothing", start);
        return std::nullopt;
      }
      case EventKind::Start:
      case EventKind::Empty: {
        // An empty stack alone does not tell the first root from a second one; the flag does. It
        // is also set for an empty-element root, which is never pushed.
        if (outside && m_root_seen) return fail("a second root element", start);
        m_root_seen = true;
        return element(ev, start);
      }
      case EventKind::End: {
        // The tokenizer does not pair tags, so it is done here, by the raw names: "</w:p>" closes
        // only "w:p".
        if (m_open.empty() || m_open.back() != ev.name)
          return fail("the end tag </" + lossy(ev.name) + "> does not close " +
                          (m_open.empty() ? std::string("an open element") : "the open element " + lossy(m_open.back())),
                      start);
        // After the pop the stack size is the depth of the parent, so declarations deeper than
        // that belonged to the closed element and go with it. Closing an element at depth 2 leaves
        // size 1 and drops the entries of depth 2.
        m_open.pop_back();
        while (!m_declared.empty() && m_declared.back().depth > m_open.size()) m_declared.pop_back();
        return std::nullopt;
      }
      case EventKind::Eof:
        if (!m_open.empty()) return fail("the part ends with the element " + lossy(m_open.back()) + " open", start);
        if (!m_root_seen) return fail("no root element", start);
        return std::nullopt;
    }
    return std::nullopt;
  }

  // The declaration exactly as XML allows it: version, then an optional
  // encoding, then an optional standalone, each once, quoted, with white
  // space before each. Other programs refuse a part whose declaration is
  // anything else.
  std::optional<std::string> declaration(std::string_view content, size_t start) {
    const auto malformed = [&](std::string_view why) { return fail("a malformed XML declaration (" + std::string(why) + ")", start); };
    // The items are first collected as written, then checked for order and then for values, so a
    // syntax fault is reported before a wrong value.
    std::vector<std::pair<std::string_view, std::string_view>> pseudo;
    size_t i = 3;  // after "xml"
    for (;;) {
      const size_t space_start = i;
      while (i < content.size() && is_space(content[i])) ++i;
      if (i == content.size()) break;
      // No white space was passed, so this item touches the one before it, as in
      // version="1.0"encoding="UTF-8", or touches "xml".
      if (i == space_start) return malformed("no white space before " + lossy(content.substr(i, 16)));
      const size_t name_at = i;
      while (i < content.size() && content[i] >= 'a' && content[i] <= 'z') ++i;
      const std::string_view name = content.substr(name_at, i - name_at);
      // The name may be empty when a character other than a to z stands here; the message then
      // shows at least that one byte.
      if (name != "version" && name != "encoding" && name != "standalone")
        return malformed("an unknown item " + lossy(content.substr(name_at, std::max<size_t>(name.size(), 1))));
      while (i < content.size() && is_space(content[i])) ++i;
      if (i == content.size() || content[i] != '=') return malformed(std::string(name) + " without a value");
      ++i;
      while (i < content.size() && is_space(content[i])) ++i;
      if (i == content.size() || (content[i] != '"' && content[i] != '\''))
        return malformed(std::string(name) + " without quotes");
      const size_t close = content.find(content[i], i + 1);
      if (close == std::string_view::npos) return malformed(std::string(name) + " without its closing quote");
      pseudo.emplace_back(name, content.substr(i + 1, close - i - 1));
      i = close + 1;
    }
    constexpr std::string_view ORDER[] = {"version", "encoding", "standalone"};
    // `next` only moves forward, which catches both wrong order and repeats. With encoding before
    // version, encoding matches at 1 and leaves 2; version is then sought from 2, is not found,
    // and `next` reaches 3.
    size_t next = 0;
    for (const auto& [name, value] : pseudo) {
      while (next < 3 && ORDER[next] != name) ++next;
      if (next == 3) return malformed(std::string(name) + " out of its place or given twice");
      ++next;
    }
    // The walk above lets items be missing, so an encoding alone would pass it; the version is
    // required here.
    if (pseudo.empty() || pseudo[0].first != "version") return malformed("no version");
    const std::string_view version = pseudo[0].second;
    // "1." and at least one digit: "1.0" and "1.1" pass, "1." and "2.0" do not.
    if (version.size() < 3 || !version.starts_with("1.") ||
        !std::all_of(version.begin() + 2, version.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return malformed("the version " + lossy(version));
    std::optional<std::string_view> named;
    for (const auto& [name, value] : pseudo) {
      if (name == "standalone" && value != "yes" && value != "no") return malformed("the standalone value " + lossy(value));
      if (name != "encoding") continue;
      const bool ok = !value.empty() && ((value[0] >= 'a' && value[0] <= 'z') || (value[0] >= 'A' && value[0] <= 'Z')) &&
                      std::all_of(value.begin(), value.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                               c == '_' || c == '-';
                      });
      if (!ok) return malformed("the encoding name " + lossy(value));
      named = value;
    }
    // The encoding it names must be the one the bytes are in: a program
    // that trusts it would misread the part.
    if (!named) return std::nullopt;
    const std::string encoding = ascii::to_lower(*named);
    // By prefix, so that "utf-16le" and "utf-16be" count as UTF-16 too.
    const bool says_utf16 = encoding.starts_with("utf-16") || encoding.starts_with("utf16");
    const bool says_utf8 = encoding == "utf-8" || encoding == "utf8";
    // A name no reader knows makes every program refuse the part, whatever
    // its bytes are.
    if (!says_utf16 && !says_utf8 && !ascii_compatible(encoding))
      return fail("a declared encoding (" + lossy(*named) + ") that XML readers do not know", start);
    // Asked of the whole text, since one character beyond ASCII is enough to make the two
    // encodings read differently.
    const bool ascii_only = std::all_of(m_text.begin(), m_text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // UTF-16 bytes must be declared as UTF-16. Other bytes may be declared as UTF-8, or as an
    // ASCII-compatible encoding if they are all ASCII: "iso-8859-1" passes over plain "abc" but
    // not once the text holds "é" in UTF-8.
    if (m_utf16 ? !says_utf16 : (says_utf16 || (!says_utf8 && !ascii_only)))
      return fail("a declared encoding (" + lossy(*named) + ") the part is not in", start);
    return std::nullopt;
  }

  // Only the verdict is wanted; the resolved character goes to a scratch string and is dropped.
  bool reference(std::string_view body) const {
    std::string scratch;
    return resolve_reference(body, scratch);
  }

  // Whether a prefix is bound where the element just read stands: by its
  // own declarations or those of the elements around it ("xml" always is).
  bool declared(std::string_view prefix) const {
    if (prefix.empty() || prefix == "xml") return true;
    // A search of the whole list is enough, because the declarations of closed elements have
    // already been removed from it.
    return std::any_of(m_declared.begin(), m_declared.end(), [&](const Declared& d) { return d.prefix == prefix; });
  }

  // A start or empty tag: its name and attributes. With prefixes checked,
  // each prefix of the element's and its attributes' names must be
  // declared: a namespace-aware reader (every office program) refuses the
  // part otherwise, though plain XML tools read it.
  std::optional<std::string> element(const Event& ev, size_t start) {
    if (!valid_name(ev.name)) return fail("a malformed element name", start);
    const std::string_view t = ev.content;
    std::vector<std::string_view> names;
    // The depth this element has once open, taken before it is pushed: 1 for the root, whose
    // parent stack is empty.
    const size_t depth = m_open.size() + 1;
    size_t i = 0;
    while (i < t.size()) {
      const size_t space_start = i;
      while (i < t.size() && is_space(t[i])) ++i;
      // White space after the last attribute is allowed, so the end is tested before the
      // separation of attributes is.
      if (i == t.size()) break;
      // No space was passed though an attribute follows, as in a="1"b="2". The tokenizer's
      // attribute text starts right after the name, so this holds for the first attribute too.
      if (i == space_start) return fail("attributes not separated by white space", start);
      const size_t name_start = i;
      while (i < t.size() && !is_space(t[i]) && t[i] != '=') ++i;
      const std::string_view name = t.substr(name_start, i - name_start);
      if (!valid_name(name)) return fail("a malformed attribute in " + lossy(ev.name), start);
      while (i < t.size() && is_space(t[i])) ++i;
      if (i == t.size() || t[i] != '=') return fail("the attribute " + lossy(name) + " without a value", start);
      ++i;
      while (i < t.size() && is_space(t[i])) ++i;
      if (i == t.size() || (t[i] != '"' && t[i] != '\'')) return fail("the attribute " + lossy(name) + " without quotes", start);
      // Closes at the same kind of quote that opened the value; the other kind is an ordinary
      // character inside it.
      const size_t close = t.find(t[i], i + 1);
      if (close == std::string_view::npos) return fail("the attribute " + lossy(name) + " without its closing quote", start);
      const std::string_view value = t.substr(i + 1, close - i - 1);
      i = close + 1;
      if (value.find('<') != std::string_view::npos) return fail("\"<\" in the value of " + lossy(name), start);
      // Each "&" must reach a ";" with a resolvable body between. In "a&amp;b" the "&" is at 1 and
      // the ";" at 5, so the body is "amp"; a bare "&" fails for want of a ";" or because what
      // precedes the next one does not resolve.
      for (size_t amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', amp + 1)) {
        const size_t semi = value.find(';', amp + 1);
        if (semi == std::string_view::npos || !reference(value.substr(amp + 1, semi - amp - 1)))
          return fail("a \"&\" that begins no reference in the value of " + lossy(name), start);
      }
      names.push_back(name);
      // Only recorded here; prefixes are looked up after the loop, because a tag may use a prefix
      // before the attribute that declares it. `substr(6)` leaves "w" of "xmlns:w".
      if (m_prefixes && name.starts_with("xmlns:")) m_declared.push_back({name.substr(6), depth});
    }
    // Sorting puts equal names side by side, so one pass over neighbours finds a repeat. Names are
    // compared as written, prefix included.
    std::sort(names.begin(), names.end());
    if (const auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
      return fail("the attribute " + lossy(*twice) + " given twice", start);
    if (m_prefixes) {
      const auto undeclared = [&](std::string_view name, std::string_view what) {
        return fail("the prefix " + lossy(prefix_of(name)) + " of " + std::string(what) + lossy(name) +
                        ", which the part does not declare,",
                    start);
      };
      if (!declared(prefix_of(ev.name))) return undeclared(ev.name, "the element ");
      for (const std::string_view name : names) {
        // These attributes make declarations, so "xmlns" is not itself a prefix to look up.
        if (name == "xmlns" || name.starts_with("xmlns:")) continue;
        if (!declared(prefix_of(name))) return undeclared(name, "the attribute ");
      }
    }
    // A start tag leaves its name and declarations for its end tag to remove. An empty element
    // gets no end event, so its declarations must go at once or its next siblings would see them.
    if (ev.kind == EventKind::Start) {
      m_open.push_back(ev.name);
    } else {
      while (!m_declared.empty() && m_declared.back().depth == depth) m_declared.pop_back();
    }
    return std::nullopt;
  }

  struct Declared {
    std::string_view prefix;
    // The nesting of the element that declares it (the root is 1).
    size_t depth;
  };

  std::string_view m_text;
  bool m_utf16;
  bool m_prefixes;
  PullParser m_parser;
  // A stack in order of depth, innermost last, so closing an element only needs to pop from the
  // back.
  std::vector<Declared> m_declared;
  size_t m_events = 0;
  bool m_root_seen = false;
  // The raw names of the open elements, root first; its size is the current depth.
  std::vector<std::string_view> m_open;
};

}  // namespace

namespace {

std::optional<std::string> check(std::span<const uint8_t> bytes, bool prefixes) {
  // Declared out here because `text` may view it until the checker has run.
  std::string decoded;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool utf16 = false;
  // The mark is the only sign of UTF-16 looked for; without it the bytes are taken as UTF-8. FE FF
  // means the high byte comes first.
  if (bytes.size() >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    const bool big_endian = bytes[0] == 0xFE;
    if (auto fault = utf16_fault(bytes.subspan(2), big_endian)) return fault;
    decoded = utf16_to_utf8(bytes.subspan(2), big_endian);
    text = decoded;
    utf16 = true;
  } else if (text.starts_with("\xEF\xBB\xBF")) {
    // Removed so that a declaration stands at offset 0, where the checker demands it.
    text.remove_prefix(3);
  }
  // Must precede the character check, which assumes well-formed UTF-8. Decoded UTF-16 passes
  // through here as well.
  if (auto fault = utf8_error(text)) return "text that is not UTF-8 (" + *fault + ")";
  if (auto fault = bad_char(text)) return fault;
  return Checker(text, utf16, prefixes).run();
}

}  // namespace

std::optional<std::string> well_formed_error(std::span<const uint8_t> bytes) { return check(bytes, true); }

std::optional<std::string> markup_error(std::string_view markup) {
  // Its pieces under one root; a declaration or a document type inside
  // is then out of place, as it would be in the part it goes into.
  std::string whole;
  // The 7 is the length of "<f>" and "</f>" together.
  whole.reserve(markup.size() + 7);
  whole += "<f>";
  whole += markup;
  whole += "</f>";
  // The tree it was written from holds no declarations: the part it goes
  // into declares the prefixes.
  auto fault = check(std::span(reinterpret_cast<const uint8_t*>(whole.data()), whole.size()), false);
  if (!fault) return std::nullopt;
  // The place is cut off because it counts the added "<f>" and is no position in the caller's
  // markup. Some messages have a comma before the place, which is then left at the end and removed
  // too.
  if (const size_t place = fault->rfind(" at line "); place != std::string::npos) fault->resize(place);
  while (!fault->empty() && fault->back() == ',') fault->pop_back();
  return fault;
}

// The content type decides when it says something: one ending in "xml" is enough, and "image/png"
// rules a part out even if it is named "a.xml". Only an empty or generic binary type leaves the
// choice to the name's extension. Case does not matter in either.
bool is_xml_part(std::string_view name, std::string_view content_type) {
  const std::string type = ascii::to_lower(content_type);
  if (type.ends_with("xml")) return true;
  if (!type.empty() && type != "application/octet-stream") return false;
  const std::string lower = ascii::to_lower(name);
  return lower.ends_with(".xml") || lower.ends_with(".rels");
}

}  // namespace brivel::docx::xml
