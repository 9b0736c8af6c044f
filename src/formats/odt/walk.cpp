/*
 * Runs the pull parser over one XML part and hands its events to a handler as starts, ends and
 * text, with the bytes brought into valid UTF-8 on the way; the helpers after it look up
 * attributes and read numbers and lengths. `walk` fills a single attribute list through `attrs_of`
 * and reuses its text buffers for each event, so a handler must copy what it wants to keep. The
 * number readers give nothing for text they cannot read whole, which lets callers fall back to a
 * default.
 */
#include "formats/odt/walk.h"

#include "docx/xml/pull.h"
#include "docx/xml/pull_common.h"
#include "docx/xml/utf8.h"

#include <charconv>
#include <cmath>

namespace brivel::formats::odt {

namespace xml = docx::xml;

namespace {

// A name as the handler sees it: the bytes themselves when they are valid
// UTF-8, else a repaired copy in `storage`.
std::string_view name_text(std::string_view raw, std::string& storage) {
  // The view may point into `storage`, so the caller must keep that alive and unchanged while the
  // view is in use.
  if (xml::valid_utf8(raw)) return raw;
  storage = xml::lossy(raw);
  return storage;
}

// The value normalised as XML attribute values are, or the raw text with
// invalid UTF-8 replaced when it cannot be.
void attribute_value(std::string_view raw, std::string& out) {
  const bool plain = raw.find_first_of("&\t\n\r") == std::string_view::npos;
  if (plain && xml::valid_utf8(raw)) {
    out.assign(raw);
    return;
  }
  if (xml::normalize_attr_value(raw, out)) return;
  out.clear();
  xml::append_lossy(out, raw);
}

}  // namespace

void attrs_of(std::string_view raw, Attrs& out) {
  out.clear();
  xml::AttrReader reader(raw);
  xml::RawAttr attr;
  while (out.size() < MAX_ATTRIBUTES && reader.next(attr)) {
    // `pair` is a reference into the list's vector, which a later `next()` may reallocate, so it
    // is filled completely before the loop goes round.
    Attrs::Pair& pair = out.next();
    if (xml::valid_utf8(attr.name)) {
      pair.first.assign(attr.name);
    } else {
      xml::append_lossy(pair.first, attr.name);
    }
    attribute_value(attr.value, pair.second);
  }
}

bool walk(std::string_view input, EvHandler handler, std::string* fault) {
  xml::PullParser parser(input);
  Attrs attrs;
  std::string piece;
  std::string name;
  xml::Event event;
  for (;;) {
    // A false here does not end the walk: the full `next` then supplies the event or the error.
    if (!parser.next_common(event)) {
      auto next = parser.next();
      if (!next) {
        if (fault) *fault = next.error().detail();
        return false;
      }
      event = *next;
    }
    switch (event.kind) {
      case xml::EventKind::Start:
      case xml::EventKind::Empty: {
        attrs_of(event.content, attrs);
        const std::string_view qualified = name_text(event.name, name);
        if (!handler(Ev{Ev::Kind::Start, qualified, &attrs})) return true;
        // An empty element gets its end right away, so a handler sees it like one with separate
        // tags and no content.
        if (event.kind == xml::EventKind::Empty && !handler(Ev{Ev::Kind::End, qualified, nullptr})) return true;
        break;
      }
      case xml::EventKind::End:
        if (!handler(Ev{Ev::Kind::End, name_text(event.name, name), nullptr})) return true;
        break;
      case xml::EventKind::Text: {
        // Text that is not valid UTF-8 is no text at all: it is not repaired.
        const std::string_view text = xml::valid_utf8(event.content) ? event.content : std::string_view();
        if (!handler(Ev{Ev::Kind::Text, text, nullptr})) return true;
        break;
      }
      case xml::EventKind::CData:
        // Unlike plain text, CDATA with invalid bytes is repaired rather than replaced by an empty
        // piece.
        piece.clear();
        xml::append_lossy(piece, event.content);
        if (!handler(Ev{Ev::Kind::Text, piece, nullptr})) return true;
        break;
      case xml::EventKind::Ref:
        piece.clear();
        if (!xml::resolve_reference(event.name, piece)) piece.clear();
        if (!handler(Ev{Ev::Kind::Text, piece, nullptr})) return true;
        break;
      case xml::EventKind::Eof:
        return true;
      case xml::EventKind::Comment:
      case xml::EventKind::Decl:
      case xml::EventKind::PI:
      case xml::EventKind::DocType:
        break;
    }
  }
}

const std::string* get(const Attrs& attrs, std::string_view name) {
  for (const auto& [key, value] : attrs) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string_view local(std::string_view qualified) {
  const size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view SPACE = " \t\r\n";
  const size_t first = text.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

std::optional<uint64_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Asks for a digit first, so a second sign is refused. The end check below refuses trailing
  // text: "+12" gives 12 and "12pt" nothing, as does a number past 64 bits.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> length(std::string_view text) {
  struct Unit {
    std::string_view suffix;
    float multiply;
    float divide;
  };
  // Applied in single precision: multiply, then divide, as the unit's
  // exact definition reads (72 / 2.54 has no exact float).
  static constexpr Unit UNITS[] = {{"pt", 1, 1},  {"in", 72, 1},    {"cm", 72, 2.54f},
                                   {"mm", 72, 25.4f}, {"pc", 12, 1}, {"px", 0.75f, 1}};
  text = trim(text);
  const Unit* unit = nullptr;
  if (text.size() >= 2) {
    for (const Unit& u : UNITS) {
      if (text.ends_with(u.suffix)) {
        unit = &u;
        text.remove_suffix(2);
        text = trim(text);
        break;
      }
    }
  }
  bool negative = false;
  // from_chars takes no plus sign, so the sign is read by hand; the check after it refuses a
  // second one, which from_chars would accept in "+-5".
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An unknown unit was not removed above, so "2em" stops before the end and gives nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  // from_chars also reads "inf" and "nan".
  if (!std::isfinite(value)) return std::nullopt;
  if (!unit) return value;
  // "16px" gives 16 * 0.75 = 12 points, and "1in" gives 72.
  return value * unit->multiply / unit->divide;
}

}  // namespace brivel::formats::odt
