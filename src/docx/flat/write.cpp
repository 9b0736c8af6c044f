// The Flat OPC writer, and the check that keeps its inline parts inside
// the element that holds them.

#include "docx/flat/flat.h"

#include "base/ascii.h"
#include "base/base64.h"
#include "docx/package/content_type.h"
#include "docx/uris.h"
#include "docx/write/write.h"
#include "docx/xml/pull.h"
#include "docx/xml/utf8.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <vector>

namespace brivel::docx::flat {

namespace {

// Base64 lines of binary parts.
constexpr size_t BASE64_LINE = 76;

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that no XML name holds and that would let a name run into the
// markup around it.
bool name_ok(std::string_view name) {
  if (name.empty()) return false;
  const char first = name.front();
  if ((first >= '0' && first <= '9') || first == '-' || first == '.') return false;
  return name.find_first_of("<>\"'&!?;=/") == std::string_view::npos;
}

// The characters XML 1.0 cannot hold, in text already known to be UTF-8:
// C0 controls other than tab, line feed and carriage return, U+FFFE, U+FFFF.
bool chars_ok(std::string_view text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
    if (b == 0xEF && k + 2 < text.size() && static_cast<unsigned char>(text[k + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[k + 2]) & 0xFE) == 0xBE)
      return false;
  }
  return true;
}

// A start tag's attributes as a strict parser reads them: each a name, "=",
// a quoted value without "<" whose references resolve, separated by white
// space, no name twice.
bool attrs_ok(std::string_view text) {
  std::vector<std::string_view> names;
  size_t at = 0;
  std::string scratch;
  for (;;) {
    const size_t space_start = at;
    while (at < text.size() && is_space(text[at])) ++at;
    if (at >= text.size()) return true;
    if (at == space_start) return false;  // attributes must be apart
    const size_t name_start = at;
    while (at < text.size() && !is_space(text[at]) && text[at] != '=') ++at;
    const std::string_view name = text.substr(name_start, at - name_start);
    if (!name_ok(name)) return false;
    while (at < text.size() && is_space(text[at])) ++at;
    if (at >= text.size() || text[at] != '=') return false;
    ++at;
    while (at < text.size() && is_space(text[at])) ++at;
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
    const size_t close = text.find(text[at], at + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view value = text.substr(at + 1, close - at - 1);
    if (value.find('<') != std::string_view::npos || !xml::normalize_attr_value(value, scratch)) return false;
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
    at = close + 1;
  }
}

// Whether `text` is one well-formed element and nothing after it but white
// space: start and end tags match, references resolve, no declaration or
// document type inside. Anything else could end the data element early
// when written unescaped.
bool one_element(std::string_view text) {
  if (!chars_ok(text)) return false;
  xml::PullParser parser(text);
  std::vector<std::string_view> open;
  bool closed = false;
  std::string scratch;
  for (bool first = true;; first = false) {
    const auto event = parser.next();
    if (!event) return false;
    switch (event->kind) {
      case xml::EventKind::Eof:
        return closed;
      case xml::EventKind::Start:
      case xml::EventKind::Empty:
        if (closed || !name_ok(event->name) || !attrs_ok(event->content)) return false;
        if (event->kind == xml::EventKind::Start) open.push_back(event->name);
        else if (open.empty()) closed = true;
        break;
      case xml::EventKind::End:
        if (open.empty() || open.back() != event->name) return false;
        open.pop_back();
        if (open.empty()) closed = true;
        break;
      case xml::EventKind::Text:
        if (closed) {
          for (const char c : event->content)
            if (!is_space(c)) return false;
        } else if (event->content.find("]]>") != std::string_view::npos) {
          return false;
        }
        break;
      case xml::EventKind::Ref:
        scratch.clear();
        if (closed || !xml::resolve_reference(event->name, scratch)) return false;
        break;
      case xml::EventKind::CData:
        if (closed) return false;
        break;
      case xml::EventKind::Comment:
        if (closed || event->content.find("--") != std::string_view::npos || event->content.ends_with('-'))
          return false;
        break;
      case xml::EventKind::PI:
        if (closed) return false;
        break;
      case xml::EventKind::Decl:
      case xml::EventKind::DocType:
        return false;
    }
    // The element must come first.
    if (first && event->kind != xml::EventKind::Start && event->kind != xml::EventKind::Empty) return false;
  }
}

}  // namespace

std::optional<std::string_view> inline_text(std::span<const uint8_t> bytes, std::string_view content_type) {
  const std::string type = ascii::to_lower(content_type);
  if (!type.ends_with("+xml") && !type.ends_with("/xml")) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (xml::utf8_error(text)) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  if (text.starts_with("<?xml")) {
    const size_t end = text.find("?>");
    if (end == std::string_view::npos) return std::nullopt;
    text.remove_prefix(end + 2);
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  }
  if (text.empty() || text.front() != '<' || text.find("<!DOCTYPE") != std::string_view::npos) return std::nullopt;
  if (!one_element(text)) return std::nullopt;
  return text;
}

std::expected<std::string, DocxError> write(const doc::Document& doc, write::WriteReport* report) {
  auto parts = write::write_parts(doc, Flavor::Document, report);
  if (!parts) return std::unexpected(std::move(parts).error());

  Package types_only;
  for (const auto& [name, bytes] : *parts)
    if (name == "[Content_Types].xml") types_only.parts.emplace(name, bytes);
  const ContentTypes types = ContentTypes::read(types_only);

  std::string out(xml::DECLARATION);
  out += "\n<?mso-application progid=\"Word.Document\"?>\n<pkg:package xmlns:pkg=\"";
  out += NS_PKG;
  out += "\">";
  for (const auto& [name, bytes] : *parts) {
    if (name == "[Content_Types].xml") continue;
    // Every part the writer makes has its type; one it does not name takes
    // what its name implies.
    std::string_view type = types.of(name).value_or(package::implied_content_type({}, name));
    if (type.empty()) type = uri::CT_OCTET_STREAM;
    out += "<pkg:part pkg:name=\"";
    xml::esc_into(out, "/" + name);
    out += "\" pkg:contentType=\"";
    xml::esc_into(out, type);
    out += '"';
    if (const auto text = inline_text(bytes, type)) {
      out += "><pkg:xmlData>";
      out += *text;
      out += "</pkg:xmlData></pkg:part>";
    } else {
      out += " pkg:compression=\"store\"><pkg:binaryData>";
      out += base64::encode(bytes, BASE64_LINE);
      out += "</pkg:binaryData></pkg:part>";
    }
  }
  out += "</pkg:package>";
  return out;
}

}  // namespace brivel::docx::flat
