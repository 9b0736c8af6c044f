/*
 * Feeds a part's XML to a handler as one flat stream and decodes attributes only on request. The
 * walk counts element levels itself, including those it withholds, so that each end is judged at
 * the level of its start. A start event carries its attributes as raw text; a handler that wants
 * some of them calls back into the attribute functions while the event's views still hold.
 */
#include "formats/sheet/walk.h"

#include "docx/xml/pull.h"
#include "docx/xml/pull_common.h"
#include "docx/xml/utf8.h"

#include <algorithm>
#include <array>

namespace brivel::formats::sheet {

namespace xml = docx::xml;

std::string_view local_name(std::string_view qualified) {
  const size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

namespace {

void count_deep(WalkEnd& end) {
  if (end.deep_elements < UINT64_MAX) ++end.deep_elements;
}

}  // namespace

WalkEnd walk(std::string_view input, EvHandler handler) {
  WalkEnd end;
  xml::PullParser parser(input);
  uint64_t depth = 0;
  std::string piece;  // decoded references and CDATA sections
  xml::Event event;
  for (;;) {
    // The second call is made only when the first gives no event, and it alone can report an
    // error.
    if (!parser.next_common(event)) {
      auto next = parser.next();
      if (!next) {
        // A parse error ends the walk; the caller says so.
        end.broken = true;
        return end;
      }
      event = *next;
    }
    switch (event.kind) {
      case xml::EventKind::Start:
        if (depth < UINT64_MAX) ++depth;
        if (depth <= MAX_DEPTH) {
          handler(Ev{Ev::Kind::Start, event.name, event.content});
        } else {
          count_deep(end);
        }
        break;
      case xml::EventKind::End:
        // Tested before the level drops, so an end sees the depth its start saw: both pass at 256
        // and both are withheld at 257.
        if (depth <= MAX_DEPTH) handler(Ev{Ev::Kind::End, local_name(event.name), {}});
        // Without this test an end at level 0 would wrap the unsigned depth, and all later events
        // would be withheld.
        if (depth > 0) --depth;
        break;
      case xml::EventKind::Empty:
        // An empty element never raises depth, hence the strict test: under depth 255 it is level
        // 256 and passes, under 256 it is counted instead.
        if (depth < MAX_DEPTH) {
          handler(Ev{Ev::Kind::Start, event.name, event.content});
          handler(Ev{Ev::Kind::End, local_name(event.name), {}});
        } else {
          count_deep(end);
        }
        break;
      case xml::EventKind::Text:
        if (depth <= MAX_DEPTH) {
          // Text that is not valid UTF-8 counts as no text at all.
          const std::string_view text = xml::valid_utf8(event.content) ? event.content : std::string_view();
          handler(Ev{Ev::Kind::Text, {}, text});
        }
        break;
      case xml::EventKind::CData:
        if (depth <= MAX_DEPTH) {
          piece.clear();
          xml::append_lossy(piece, event.content);
          handler(Ev{Ev::Kind::Text, {}, piece});
        }
        break;
      case xml::EventKind::Ref:
        if (depth <= MAX_DEPTH) {
          // One character, or nothing for a reference we cannot resolve.
          piece.clear();
          // Cleared again so that nothing a failed call may have appended reaches the handler.
          if (!xml::resolve_reference(event.name, piece)) piece.clear();
          handler(Ev{Ev::Kind::Text, {}, piece});
        }
        break;
      case xml::EventKind::Eof:
        return end;
      case xml::EventKind::Comment:
      case xml::EventKind::Decl:
      case xml::EventKind::PI:
      case xml::EventKind::DocType:
        break;
    }
  }
}

namespace {

std::string attribute_value(std::string_view raw) {
  const bool plain = raw.find_first_of("&\t\n\r") == std::string_view::npos;
  if (plain && xml::valid_utf8(raw)) return std::string(raw);
  std::string value;
  if (xml::valid_utf8(raw) && xml::normalize_attr_value(raw, value)) return value;
  // Starts again from the raw text, so references stay as written here.
  return xml::lossy(raw);
}

}  // namespace

// The slots must come in empty, since a filled one counts as found and is never overwritten.
// Prefixes are ignored in matching: r:id="rId1" fills the slot for "id", while sheetId does not.
void attrs(const Ev& start, std::span<const std::string_view> names, std::span<std::optional<std::string>> values) {
  xml::AttrReader reader(start.text);
  xml::RawAttr raw;
  // The names accepted so far, to pass over a duplicate as the parser
  // rejects it.
  std::array<std::string_view, MAX_ATTRIBUTES> seen;
  size_t accepted = 0;
  size_t missing = names.size();
  while (missing > 0 && accepted < MAX_ATTRIBUTES && reader.next(raw)) {
    // Compares qualified names, so a:x and b:x are both accepted. Skipped duplicates do not use up
    // the limit.
    if (std::find(seen.begin(), seen.begin() + accepted, raw.name) != seen.begin() + accepted) continue;
    seen[accepted++] = raw.name;
    const std::string_view local = local_name(raw.name);
    for (size_t i = 0; i < names.size(); ++i) {
      if (!values[i] && local == names[i]) {
        values[i] = attribute_value(raw.value);
        --missing;
      }
    }
  }
}

std::optional<std::string> attr(const Ev& start, std::string_view name) {
  std::optional<std::string> value;
  attrs(start, std::span<const std::string_view>(&name, 1), std::span<std::optional<std::string>>(&value, 1));
  return value;
}

}  // namespace brivel::formats::sheet
