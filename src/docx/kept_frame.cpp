/*
 * Fingerprints drawing objects through a SipHash of their compact JSON, and puts current text box
 * content into kept markup. `frame_print` asks `printed_story` whether the object's story text
 * belongs in the print, and otherwise falls back to `object_print`. `with_box_contents` works
 * apart from the prints: it scans the markup once by string search, and the well-formedness check
 * comes last, on the finished result.
 */
#include "docx/kept_frame.h"

#include "base/siphash.h"
#include "doc/object/inline_object.h"
#include "docx/xml/well_formed.h"
#include "json/codec.h"

namespace brivel::docx {

uint64_t object_print(const doc::InlineObject& object) {
  const std::string text = json::to_compact(object);
  SipHasher13 h;
  h.write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // 0 stands for "no print taken".
  return std::max<uint64_t>(h.finish(), 1);
}

// Gives a story only for a shape that has both a warp and a story; `frame_print` leaves its `text`
// argument unused for everything else.
std::optional<uint32_t> printed_story(const doc::InlineObject& object) {
  const auto* s = object.as<doc::InlineObject::Shape>();
  if (!s || !s->extra.warp || !s->story) return std::nullopt;
  return s->story;
}

uint64_t frame_print(const doc::InlineObject& object, std::string_view text) {
  if (!printed_story(object)) return object_print(object);
  std::string all = json::to_compact(object);
  // The NUL marks where the JSON ends and the text begins, since JSON holds no raw NUL.
  all += '\0';
  all += text;
  SipHasher13 h;
  h.write(std::span(reinterpret_cast<const uint8_t*>(all.data()), all.size()));
  return std::max<uint64_t>(h.finish(), 1);
}

std::optional<std::string> with_box_contents(std::string_view markup, std::span<const std::string> contents) {
  constexpr std::string_view OPEN = "<w:txbxContent", CLOSE = "</w:txbxContent>";
  // A fallback that shows no text box's text stays as it is.
  // Markup that is not well-formed is never written back, whatever it
  // came from.
  if (markup.find(OPEN) == std::string_view::npos) {
    if (xml::markup_error(markup)) return std::nullopt;
    return std::string(markup);
  }
  std::string out;
  size_t at = 0, used = 0;
  while (true) {
    // `OPEN` has no closing bracket, so it also finds tags with attributes and the empty form.
    const size_t start = markup.find(OPEN, at);
    if (start == std::string_view::npos) break;
    const size_t tag_end = markup.find('>', start);
    if (tag_end == std::string_view::npos) return std::nullopt;
    // A box without content is written as one empty element.
    const bool empty = markup[tag_end - 1] == '/';
    // The matching end: nested boxes open and close in between.
    size_t depth = 1, scan = tag_end + 1, end = tag_end + 1;
    while (!empty) {
      const size_t o = markup.find(OPEN, scan), c = markup.find(CLOSE, scan);
      if (c == std::string_view::npos) return std::nullopt;
      // An opening before the next close is a nested box. For open, open, close, close the depth
      // runs 1, 2, 1, 0, so the second close ends the outer box.
      if (o != std::string_view::npos && o < c) {
        const size_t oe = markup.find('>', o);
        if (oe == std::string_view::npos) return std::nullopt;
        // A nested empty element has no end tag, so counting it would leave the depth one too
        // high.
        if (markup[oe - 1] != '/') ++depth;
        scan = oe + 1;
        continue;
      }
      scan = c + CLOSE.size();
      if (--depth == 0) {
        end = c;
        break;
      }
    }
    // The markup has more top-level boxes than there are contents; the check after the loop
    // catches the opposite case.
    if (used == contents.size()) return std::nullopt;
    out.append(markup.substr(at, start - at));
    out.append("<w:txbxContent>");
    out.append(contents[used++]);
    out.append(CLOSE);
    // Going on behind the whole box drops its old content, nested boxes included, so those take no
    // entry of `contents`.
    at = empty ? tag_end + 1 : end + CLOSE.size();
  }
  if (used != contents.size()) return std::nullopt;
  out.append(markup.substr(at));
  if (xml::markup_error(out)) return std::nullopt;
  return out;
}

}  // namespace brivel::docx
