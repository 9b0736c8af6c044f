/*
 * Searches an XML tree held in memory, gathers its text and turns it back into markup. An element
 * owns an ordered list of nodes, each either a text or a further element, and every query walks
 * that list in document order. The queries that go below the direct children pass through
 * recursive helpers that count their depth and stop quietly at a limit. Names are compared as
 * written, prefix included, except that an attribute lookup may fall back to the bare name.
 */
#include "docx/xml/element.h"

#include "docx/uris.h"
#include "docx/xml/writer.h"

namespace brivel::docx {

namespace {

// The recursive queries give up below this depth, so no tree can exhaust the
// stack through them (the parser never builds deeper trees anyway).
constexpr int MAX_QUERY_DEPTH = 256;

// The colon has to follow the marker directly, so a longer prefix that merely begins with it does
// not count. The size test keeps the index inside the name.
bool has_unknown_prefix(std::string_view name) {
  return name.size() > uri::UNKNOWN_PREFIX.size() && name.starts_with(uri::UNKNOWN_PREFIX) &&
         name[uri::UNKNOWN_PREFIX.size()] == ':';
}

// Depth first: a child is tested, then everything below it, before its next sibling. The starting
// element itself is never a match.
const El* find_go(const El& el, std::string_view name, int depth) {
  if (depth > MAX_QUERY_DEPTH) return nullptr;
  for (const Node& node : el.nodes) {
    const El* child = node.el();
    if (!child) continue;
    if (child->name == name) return child;
    if (const El* found = find_go(*child, name, depth + 1)) return found;
  }
  return nullptr;
}

void deep_text_go(const El& el, std::string& out, int depth) {
  if (depth > MAX_QUERY_DEPTH) return;
  for (const Node& node : el.nodes) {
    if (const std::string* text = node.text()) {
      out.append(*text);
    } else {
      // A node that is not text is taken to be an element, so the pointer is used without a test.
      deep_text_go(*node.el(), out, depth + 1);
    }
  }
}

void to_xml_go(const El& el, std::string& out, int depth) {
  // A name starting "#" is the parser's mark of content cut at the depth
  // limit, which is no XML name.
  if (depth > MAX_QUERY_DEPTH || has_unknown_prefix(el.name) || el.name.starts_with('#')) return;
  out.push_back('<');
  out.append(el.name);
  for (const Attr& attr : el.attrs) {
    // Only the attribute is dropped here; an element with such a prefix was left out above
    // together with its whole content.
    if (has_unknown_prefix(attr.name)) continue;
    out.push_back(' ');
    out.append(attr.name);
    out.append("=\"");
    xml::esc_into(out, attr.value);
    out.push_back('"');
  }
  // This looks at the nodes held, not at those written: an element whose children are all skipped
  // comes out as a start and end tag.
  if (el.nodes.empty()) {
    out.append("/>");
    return;
  }
  out.push_back('>');
  for (const Node& node : el.nodes) {
    if (const std::string* text = node.text()) {
      xml::esc_into(out, *text);
    } else {
      to_xml_go(*node.el(), out, depth + 1);
    }
  }
  out.append("</");
  out.append(el.name);
  out.push_back('>');
}

}  // namespace

// The special members are defined here, where both types are complete: El holds a list of Nodes,
// and a Node can lead back to an El.
El::El() = default;
El::El(std::string name) : name(std::move(name)) {}
El::El(const El&) = default;
El::El(El&&) noexcept = default;
El& El::operator=(const El&) = default;
El& El::operator=(El&&) noexcept = default;
El::~El() = default;
bool operator==(const El& a, const El& b) { return a.name == b.name && a.attrs == b.attrs && a.nodes == b.nodes; }

Node::Node(const Node&) = default;
Node::Node(Node&&) noexcept = default;
Node& Node::operator=(const Node&) = default;
Node& Node::operator=(Node&&) noexcept = default;
Node::~Node() = default;
bool operator==(const Node& a, const Node& b) { return a.m_value == b.m_value; }

// An exact match anywhere wins over the fallback, which drops the prefix: "w:val" also finds a
// plain "val", but asking for "val" does not find "w:val".
std::optional<std::string_view> El::attr(std::string_view wanted) const {
  for (const Attr& a : attrs)
    if (a.name == wanted) return a.value;
  const size_t colon = wanted.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view local_part = wanted.substr(colon + 1);
  for (const Attr& a : attrs)
    if (a.name == local_part) return a.value;
  return std::nullopt;
}

const El* El::child(std::string_view wanted) const {
  for (const Node& node : nodes)
    if (const El* el = node.el(); el && el->name == wanted) return el;
  return nullptr;
}

// An empty result may mean that there is no such child or that the child has no value; callers
// that care must use child().
std::optional<std::string_view> El::child_val(std::string_view wanted) const {
  const El* el = child(wanted);
  return el ? el->attr("w:val") : std::nullopt;
}

// The range points into the node list, so adding or removing nodes during a walk can leave it
// dangling.
ElRange El::children(std::string_view wanted) const {
  return {nodes.data(), nodes.data() + nodes.size(), wanted};
}

ElRange El::els() const { return {nodes.data(), nodes.data() + nodes.size(), std::nullopt}; }

const El* El::find(std::string_view wanted) const { return find_go(*this, wanted, 0); }

// Direct text only: for an element holding "x", a child with "y", then "z", this gives "xz" and
// deep_text gives "xyz".
std::string El::text() const {
  std::string out;
  for (const Node& node : nodes)
    if (const std::string* t = node.text()) out.append(*t);
  return out;
}

std::string El::deep_text() const {
  std::string out;
  deep_text_go(*this, out, 0);
  return out;
}

std::string_view El::local() const {
  const std::string_view n = name;
  const size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string El::to_xml() const {
  std::string out;
  to_xml_go(*this, out, 0);
  return out;
}

namespace xml {

// Text that follows text joins the same node, so "ab" then "cd" is one node "abcd" and pieces of a
// run compare equal to the whole.
void push_text(El& el, std::string_view text) {
  if (!el.nodes.empty()) {
    if (std::string* last = el.nodes.back().text()) {
      last->append(text);
      return;
    }
  }
  el.nodes.emplace_back(std::string(text));
}

}  // namespace xml
}  // namespace brivel::docx
