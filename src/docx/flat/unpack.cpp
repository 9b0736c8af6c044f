// The Flat OPC reader and the sniffing of Word XML files.

#include "docx/flat/flat.h"

#include "base/base64.h"
#include "base/log.h"
#include "docx/uris.h"
#include "docx/xml/ns_scope.h"
#include "docx/xml/pull.h"
#include "docx/xml/utf8.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::docx::flat {

namespace {

constexpr std::string_view LOG_TARGET = "brivel_docx::flat";

// The prefixes names are matched by: ours for the two file kinds.
constexpr std::array<uri::NsPair, 2> SNIFF_NS = {{{"pkg", NS_PKG}, {"w2003", NS_WORDML_2003}}};

// The text to parse: UTF-16 (by its byte-order mark) decoded into `owned`,
// else the bytes without a UTF-8 byte-order mark.
std::string_view decode_input(std::span<const uint8_t> bytes, std::string& owned) {
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    owned = xml::utf16_to_utf8(bytes.subspan(2), bytes[0] == 0xFE);
    return owned;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

// The normalised name of an element, with its declarations entered into
// the scope (the caller closes the scope).
std::string open_element(xml::NsScope& scope, const xml::Event& event) {
  scope.open();
  xml::AttrReader attrs(event.content);
  xml::RawAttr a;
  while (attrs.next(a))
    if (xml::NsScope::is_declaration(a.name)) scope.declare(a.name, a.value);
  std::string name;
  scope.element_name(event.name, name);
  return name;
}

std::string_view local_of(std::string_view raw) {
  const size_t colon = raw.rfind(':');
  return colon == std::string_view::npos ? raw : raw.substr(colon + 1);
}

// The value of the first well-formed attribute with this local name, its
// references decoded (taken raw, made valid UTF-8, when they do not decode).
std::string attr(std::string_view attr_text, std::string_view local) {
  xml::AttrReader attrs(attr_text);
  xml::RawAttr a;
  while (attrs.next(a)) {
    if (local_of(a.name) != local || xml::NsScope::is_declaration(a.name)) continue;
    std::string value;
    if (xml::normalize_attr_value(a.value, value)) return value;
    return xml::lossy(a.value);
  }
  return {};
}

using Decls = std::vector<std::pair<std::string_view, std::string_view>>;

// The namespace declarations of a start tag that can be copied onto a
// part's root as they stand.
Decls ns_decls(std::string_view attr_text) {
  Decls out;
  xml::AttrReader attrs(attr_text);
  xml::RawAttr a;
  while (attrs.next(a) && out.size() < MAX_SCOPE_DECLS) {
    if (!xml::NsScope::is_declaration(a.name)) continue;
    if (a.value.find('"') != std::string_view::npos) continue;
    out.emplace_back(a.name, a.value);
  }
  return out;
}

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where an element name ends inside its start tag.
constexpr bool ends_name(char c) { return is_space(c) || c == '/' || c == '>'; }

// An inline part's bytes: the fragment from its first element on, that
// element given the namespace declarations in scope, innermost first.
std::string with_scope(std::string_view text, const std::vector<Decls>& stack) {
  size_t at = 0;
  for (;;) {
    while (at < text.size() && is_space(text[at])) ++at;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      const size_t end = text.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
    } else if (rest.starts_with("<?")) {
      const size_t end = text.find("?>", at + 2);
      if (end == std::string_view::npos) break;
      at = end + 2;
    } else {
      break;
    }
  }
  if (at >= text.size() || text[at] != '<') return std::string(text);
  const std::string_view fragment = text.substr(at);
  // Only an element gets declarations: a document type or a section of
  // character data at this point is kept as it stands.
  if (fragment.size() < 2 || fragment[1] == '!' || fragment[1] == '/' || fragment[1] == '?') return std::string(fragment);
  size_t name_end = 1;
  while (name_end < fragment.size() && !ends_name(fragment[name_end])) ++name_end;
  const size_t gt = fragment.find('>');
  const std::string_view start_tag = fragment.substr(0, gt == std::string_view::npos ? fragment.size() : gt);

  std::string added;
  std::vector<std::string_view> taken;
  const auto in_tag = [&](std::string_view name) {
    for (size_t k = start_tag.find(name); k != std::string_view::npos; k = start_tag.find(name, k + 1)) {
      const size_t after = k + name.size();
      if (after < start_tag.size() && (start_tag[after] == ' ' || start_tag[after] == '=')) return true;
    }
    return false;
  };
  for (auto list = stack.rbegin(); list != stack.rend(); ++list) {
    for (const auto& [name, value] : *list) {
      if (name == "xmlns:pkg") continue;
      if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
      taken.push_back(name);
      if (in_tag(name)) continue;
      added += ' ';
      added += name;
      added += "=\"";
      added += value;
      added += '"';
    }
  }
  std::string out;
  out.reserve(fragment.size() + added.size());
  out.append(fragment.substr(0, name_end));
  out.append(added);
  out.append(fragment.substr(name_end));
  return out;
}

// Stored: an XML part already stored, whose later data elements are ignored.
enum class Data : uint8_t { None, Xml, Base64, Stored };

// The part being read.
struct Part {
  std::string name;
  std::string content_type;
  Data data = Data::None;
  // Xml: the input position just after the data element's start tag.
  size_t xml_start = 0;
  // Base64: the text without white space.
  std::string base64;
  // Inside the Base64 data element, whose direct text is the data.
  bool in_base64 = false;
};

class Unpacker {
 public:
  [[nodiscard]] std::expected<void, DocxError> store(std::string_view name, std::string_view content_type,
                                                     std::vector<uint8_t> bytes) {
    while (name.starts_with('/')) name.remove_prefix(1);
    if (name.empty()) return {};
    if (m_package.parts.contains(name)) return {};
    // A name that could reach outside the package anywhere it is used later
    // is refused here as it is for ZIP entries.
    if (!package::part_name_ok(name)) {
      log::warn(LOG_TARGET, "docx: skipping a Flat OPC part with an unsafe part name");
      return {};
    }
    if (bytes.size() > package::MAX_PART_BYTES) {
      // Left out as a ZIP entry past the limit is: only the main document
      // too large refuses the file.
      log::warn(LOG_TARGET, "docx: left out part " + std::string(name) + ": it is larger than the size limit");
      m_package.too_large.insert_or_assign(std::string(name), Package::TooLarge{bytes.size(), false});
      return {};
    }
    m_total += bytes.size();
    if (m_total > package::MAX_PACKAGE_BYTES)
      return std::unexpected(DocxError::limit("the package is larger than the size limit"));
    if (!content_type.empty() && content_type.find_first_of("\r\n") == std::string_view::npos)
      m_types.emplace_back(std::string(name), std::string(content_type));
    m_package.parts.emplace(std::string(name), std::move(bytes));
    return {};
  }

  [[nodiscard]] std::expected<void, DocxError> finish_part(Part& part) {
    if (part.data != Data::Base64) return {};
    const auto bytes = base64::decode(base64::strip_padding(part.base64), base64::Decode::Unpadded);
    if (!bytes) {
      // One bad part costs that part, not the file: it is damaged, as a ZIP
      // entry that does not inflate is, and the read says so with what the
      // document goes without. A part whose name could not be a part is
      // said here.
      std::string name = part.name;
      while (name.starts_with('/')) name.erase(0, 1);
      std::string message = "docx: left out part " + name + ": its base64 data does not decode";
      log::warn(LOG_TARGET, message);
      if (package::part_name_ok(name)) m_package.damaged.insert_or_assign(name, "invalid base64 data");
      else m_package.warnings.push_back(std::move(message));
      return {};
    }
    return store(part.name, part.content_type, std::move(*bytes));
  }

  size_t stored() const { return m_package.parts.size(); }

  [[nodiscard]] std::expected<Package, DocxError> finish() && {
    if (m_package.parts.empty()) return std::unexpected(DocxError::not_word("the Flat OPC package has no parts"));
    if (!m_package.parts.contains("[Content_Types].xml")) {
      std::string text(xml::DECLARATION);
      text += "\n<Types xmlns=\"";
      text += uri::NS_CT;
      text += "\">";
      for (const auto& [name, type] : m_types) {
        text += "<Override PartName=\"";
        xml::esc_into(text, "/" + name);
        text += "\" ContentType=\"";
        xml::esc_into(text, type);
        text += "\"/>";
      }
      text += "</Types>";
      m_package.parts.emplace("[Content_Types].xml", std::vector<uint8_t>(text.begin(), text.end()));
    }
    return std::move(m_package);
  }

 private:
  Package m_package;
  std::vector<std::pair<std::string, std::string>> m_types;
  uint64_t m_total = 0;
};

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

XmlKind sniff_xml(std::span<const uint8_t> bytes) {
  std::string owned;
  xml::PullParser parser(decode_input(bytes, owned));
  for (size_t k = 0; k < MAX_SNIFF_EVENTS; ++k) {
    const auto event = parser.next();
    if (!event || event->kind == xml::EventKind::Eof) return XmlKind::Neither;
    if (event->kind != xml::EventKind::Start && event->kind != xml::EventKind::Empty) continue;
    xml::NsScope scope(SNIFF_NS);
    const std::string name = open_element(scope, *event);
    if (name == "pkg:package") return XmlKind::FlatOpc;
    if (name == "w2003:wordDocument") return XmlKind::Word2003;
    return XmlKind::Neither;
  }
  return XmlKind::Neither;
}

std::expected<Package, DocxError> unpack(std::span<const uint8_t> bytes) {
  std::string owned;
  const std::string_view text = decode_input(bytes, owned);
  xml::PullParser parser(text);
  xml::NsScope scope(SNIFF_NS);
  std::vector<Decls> decls;
  Unpacker out;
  std::optional<Part> part;
  // Elements open around the next event; the root is at depth 0.
  size_t depth = 0;

  for (;;) {
    const size_t before = parser.position();
    auto event = parser.next();
    if (!event) return std::unexpected(std::move(event).error());
    const xml::EventKind kind = event->kind;
    if (kind == xml::EventKind::Eof) break;

    if (kind == xml::EventKind::Start || kind == xml::EventKind::Empty) {
      const bool empty = kind == xml::EventKind::Empty;
      if (depth <= 2) {
        const std::string name = open_element(scope, *event);
        if (depth == 0) {
          if (name != "pkg:package")
            return std::unexpected(DocxError::not_word("the root element isn't a Flat OPC pkg:package"));
        } else if (depth == 1 && name == "pkg:part") {
          if (out.stored() >= MAX_PARTS)
            return std::unexpected(DocxError::limit("more than " + std::to_string(MAX_PARTS) + " parts"));
          part.emplace();
          part->name = attr(event->content, "name");
          part->content_type = attr(event->content, "contentType");
          if (empty) part.reset();
        } else if (depth == 2 && part && part->data == Data::None) {
          if (name == "pkg:binaryData") {
            part->data = Data::Base64;
            part->in_base64 = !empty;
          } else if (name == "pkg:xmlData") {
            part->data = empty ? Data::Base64 : Data::Xml;
            part->xml_start = parser.position();
          }
        }
        if (empty) {
          scope.close();
          if (depth == 0) break;
        } else {
          decls.push_back(ns_decls(event->content));
        }
      }
      if (!empty) ++depth;
      continue;
    }

    if (kind == xml::EventKind::End) {
      if (depth == 0) continue;  // the parser refuses this already
      --depth;
      if (depth > 2) continue;
      if (depth == 2 && part) part->in_base64 = false;
      if (depth == 2 && part && part->data == Data::Xml) {
        const std::string_view inner = text.substr(part->xml_start, before - part->xml_start);
        const std::string prepared = with_scope(inner, decls);
        if (auto stored = out.store(part->name, part->content_type, bytes_of(prepared)); !stored)
          return std::unexpected(std::move(stored).error());
        // Stored once: a later data element of the part is ignored.
        part->data = Data::Stored;
      }
      scope.close();
      decls.pop_back();
      if (depth == 1 && part) {
        if (auto finished = out.finish_part(*part); !finished) return std::unexpected(std::move(finished).error());
        part.reset();
      }
      if (depth == 0) break;
      continue;
    }

    // Text of a Base64 data element, directly inside it.
    if (depth == 3 && part && part->in_base64 &&
        (kind == xml::EventKind::Text || kind == xml::EventKind::CData || kind == xml::EventKind::Ref)) {
      std::string resolved;
      std::string_view chunk = event->content;
      if (kind == xml::EventKind::Ref) {
        if (!xml::resolve_reference(event->name, resolved))
          return std::unexpected(DocxError::xml("unknown reference &" + xml::lossy(event->name) + ";"));
        chunk = resolved;
      } else if (auto bad = xml::utf8_error(chunk)) {
        return std::unexpected(DocxError::xml(std::move(*bad)));
      }
      size_t at = 0;
      while (at < chunk.size()) {
        while (at < chunk.size() && base64::is_space(chunk[at])) ++at;
        size_t end = at;
        while (end < chunk.size() && !base64::is_space(chunk[end])) ++end;
        if (end - at > MAX_BASE64_CHARS - part->base64.size())
          return std::unexpected(DocxError::limit("a binary part is larger than the size limit"));
        part->base64.append(chunk.substr(at, end - at));
        at = end;
      }
    }
  }
  return std::move(out).finish();
}

}  // namespace brivel::docx::flat
