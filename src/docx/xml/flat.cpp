/*
 * Queries an element held as a flat item list and turns it back into a tree. The loops stop at an
 * item's kind or at the End index stored in a Start, so an element must be closed before they read
 * it. The tree conversions share one routine for the name and attributes, then recurse over the
 * content, overwriting what the target already holds.
 */
#include "docx/xml/flat.h"

namespace brivel::docx::xml {

// An End follows the last attribute at the latest, so the loops need no bounds check. For "w:val"
// the exact name is tried on every attribute before "val" is, so an exact match wins even when it
// stands later.
std::optional<std::string_view> Flat::attr(uint32_t start, std::string_view wanted) const {
  uint32_t i = start + 1;
  for (; items[i].kind == Kind::Attr; ++i)
    if (name(i) == wanted) return value(i);
  const size_t colon = wanted.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view local_part = wanted.substr(colon + 1);
  for (i = start + 1; items[i].kind == Kind::Attr; ++i)
    if (name(i) == local_part) return value(i);
  return std::nullopt;
}

std::optional<uint32_t> Flat::child(uint32_t start, std::string_view wanted) const {
  const uint32_t end = items[start].end;
  for (uint32_t i = content(start); i < end; i = next(i))
    if (is_start(i) && name(i) == wanted) return i;
  return std::nullopt;
}

// The lengths keep equal characters apart: name "ab" with text "c" and name "a" with text "bc"
// both give "abc", but lengths 2, 1 against 1, 2.
void Flat::key(uint32_t i, std::string& out) const {
  out.clear();
  const auto put = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
  // The items' kinds and lengths, then their characters, which lie one
  // after the other in the buffer.
  uint32_t chars_end = items[i].off;
  for (uint32_t at = i; at <= items[i].end; ++at) {
    const Item& item = items[at];
    out.push_back(static_cast<char>(item.kind));
    // An End has offset 0 and would reset chars_end.
    if (item.kind == Kind::End) continue;
    put(item.len);
    chars_end = item.off + item.len;
    if (item.kind == Kind::Attr) {
      put(item.value_len);
      chars_end = item.value_off + item.value_len;
    }
  }
  out.append(chars, items[i].off, chars_end - items[i].off);
}

El Flat::shell(uint32_t i) const {
  El el;
  shell(i, el);
  return el;
}

namespace {

// Gives `el` the name and attributes of the Start item `i`, reusing its
// storage; the index of the item after the attributes.
uint32_t fill_start(const Flat& f, uint32_t i, El& el) {
  el.name.assign(f.name(i));
  uint32_t at = i + 1;
  size_t attrs = 0;
  for (; f.items[at].kind == Flat::Kind::Attr; ++at, ++attrs) {
    if (attrs == el.attrs.size()) el.attrs.emplace_back();
    el.attrs[attrs].name.assign(f.name(at));
    el.attrs[attrs].value.assign(f.value(at));
  }
  // Drops attributes left over from a longer earlier use of `el`.
  el.attrs.resize(attrs);
  return at;
}

}  // namespace

void Flat::shell(uint32_t i, El& el) const {
  fill_start(*this, i, el);
  el.nodes.clear();
}

void Flat::to_el(uint32_t i, El& el) const {
  uint32_t at = fill_start(*this, i, el);
  size_t nodes = 0;
  for (; at < items[i].end; at = next(at), ++nodes) {
    if (is_text(at)) {
      if (nodes < el.nodes.size() && el.nodes[nodes].is_text()) el.nodes[nodes].text()->assign(text(at));
      else if (nodes < el.nodes.size()) el.nodes[nodes] = Node(std::string(text(at)));
      else el.nodes.emplace_back(std::string(text(at)));
    } else {
      if (nodes == el.nodes.size()) el.nodes.emplace_back(std::in_place_type<El>);
      else if (!el.nodes[nodes].is_el()) el.nodes[nodes] = Node(std::in_place_type<El>);
      to_el(at, *el.nodes[nodes].el());
    }
  }
  // Removes children left from an earlier use; resize cannot do it, as Node has no default
  // constructor.
  el.nodes.erase(el.nodes.begin() + static_cast<std::ptrdiff_t>(nodes), el.nodes.end());
}

El Flat::to_el(uint32_t i) const {
  El el;
  to_el(i, el);
  return el;
}

void Flat::text(std::string_view t) {
  // A text item just before has its characters at the end of the buffer.
  if (!items.empty() && items.back().kind == Kind::Text) {
    chars.append(t);
    items.back().len += static_cast<uint32_t>(t.size());
    return;
  }
  // The offset is the buffer's size before the append.
  items.push_back(Item{Kind::Text, 0, static_cast<uint32_t>(chars.size()), static_cast<uint32_t>(t.size()), 0, 0});
  chars.append(t);
}

}  // namespace brivel::docx::xml
