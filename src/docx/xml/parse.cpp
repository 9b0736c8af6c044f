#include "docx/xml/parse.h"

#include "base/try.h"
#include "docx/xml/ns_scope.h"
#include "docx/xml/pull.h"
#include "docx/xml/utf8.h"

#include <optional>
#include <vector>

namespace brivel::docx::xml {

namespace {

DocxError decode_error(const std::string& description) {
  return DocxError::xml("cannot decode input using UTF-8: " + description);
}

std::span<const uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Builds the element of a start or empty tag.
El make_element(const Event& ev, const NsScope& ns, std::string& scratch) {
  El el;
  ns.element_name(ev.name, el.name);
  AttrReader reader(ev.content);
  RawAttr raw;
  while (reader.next(raw)) {
    if (NsScope::is_declaration(raw.name)) continue;
    Attr& attr = el.attrs.emplace_back();
    ns.attr_name(raw.name, attr.name);
    if (raw.value.find_first_of("&\t\n\r") == std::string_view::npos && !utf8_error(raw.value)) {
      attr.value.assign(raw.value);
    } else if (normalize_attr_value(raw.value, scratch)) {
      attr.value = scratch;
    } else {
      attr.value = lossy(raw.value);
    }
  }
  return el;
}

// Appends a finished element to its parent, or makes it the root.
void attach(El&& el, std::vector<El>& stack, std::optional<El>& root) {
  if (stack.empty()) {
    root.emplace(std::move(el));
  } else {
    stack.back().nodes.emplace_back(std::move(el));
  }
}

}  // namespace

std::expected<El, DocxError> parse_ns(std::string_view input, std::span<const uri::NsPair> extra) {
  return detail::parse_ns_limited(input, extra, MAX_ELEMENTS);
}

std::expected<El, DocxError> detail::parse_ns_limited(std::string_view input, std::span<const uri::NsPair> extra,
                                                      size_t max_elements) {
  std::string decoded;
  if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFE && static_cast<uint8_t>(input[1]) == 0xFF) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), true);
    input = decoded;
  } else if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFF && static_cast<uint8_t>(input[1]) == 0xFE) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), false);
    input = decoded;
  } else if (input.starts_with("\xEF\xBB\xBF")) {
    input.remove_prefix(3);
  }

  PullParser parser(input);
  NsScope ns(extra);
  std::vector<El> stack;
  stack.reserve(32);
  std::optional<El> root;
  size_t elements = 0;
  std::string scratch;

  for (;;) {
    const Event ev = TRY(parser.next());
    switch (ev.kind) {
      case EventKind::Start:
      case EventKind::Empty: {
        if (++elements > max_elements) return std::unexpected(DocxError::limit("too many XML elements"));
        if (ev.kind == EventKind::Start && stack.size() >= MAX_OPEN_ELEMENTS)
          return std::unexpected(DocxError::limit("XML nesting too deep"));
        ns.open(ev.content);
        El el = make_element(ev, ns, scratch);
        if (ev.kind == EventKind::Start) {
          stack.push_back(std::move(el));
        } else {
          ns.close();
          attach(std::move(el), stack, root);
        }
        break;
      }
      case EventKind::End: {
        // Closed by position: the end tag's name is not compared.
        El el = std::move(stack.back());
        stack.pop_back();
        ns.close();
        attach(std::move(el), stack, root);
        break;
      }
      case EventKind::Text:
        if (stack.empty()) break;
        if (auto error = utf8_error(ev.content)) return std::unexpected(decode_error(*error));
        push_text(stack.back(), ev.content);
        break;
      case EventKind::CData:
        if (stack.empty()) break;
        scratch.clear();
        append_lossy(scratch, ev.content);
        push_text(stack.back(), scratch);
        break;
      case EventKind::Ref: {
        if (auto error = utf8_error(ev.name)) return std::unexpected(decode_error(*error));
        if (stack.empty()) break;
        scratch.clear();
        if (resolve_reference(ev.name, scratch)) push_text(stack.back(), scratch);
        break;
      }
      case EventKind::Comment:
      case EventKind::Decl:
      case EventKind::PI:
      case EventKind::DocType:
        break;
      case EventKind::Eof:
        while (!stack.empty()) {
          El el = std::move(stack.back());
          stack.pop_back();
          attach(std::move(el), stack, root);
        }
        if (!root) return std::unexpected(DocxError::xml("no root element"));
        return std::move(*root);
    }
    if (root && stack.empty()) return std::move(*root);
  }
}

}  // namespace brivel::docx::xml
