#include "docx/xml/flat.h"

namespace brivel::docx::xml {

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

El Flat::shell(uint32_t i) const {
  El el{std::string(name(i))};
  for (uint32_t a = i + 1; items[a].kind == Kind::Attr; ++a)
    el.attrs.push_back(Attr{std::string(name(a)), std::string(value(a))});
  return el;
}

void Flat::shell(uint32_t i, El& el) const {
  el.name.assign(name(i));
  size_t attrs = 0;
  for (uint32_t at = i + 1; items[at].kind == Kind::Attr; ++at, ++attrs) {
    if (attrs == el.attrs.size()) el.attrs.emplace_back();
    el.attrs[attrs].name.assign(name(at));
    el.attrs[attrs].value.assign(value(at));
  }
  el.attrs.resize(attrs);
  el.nodes.clear();
}

void Flat::to_el(uint32_t i, El& el) const {
  el.name.assign(name(i));
  uint32_t at = i + 1;
  size_t attrs = 0;
  for (; items[at].kind == Kind::Attr; ++at, ++attrs) {
    if (attrs == el.attrs.size()) el.attrs.emplace_back();
    el.attrs[attrs].name.assign(name(at));
    el.attrs[attrs].value.assign(value(at));
  }
  el.attrs.resize(attrs);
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
  el.nodes.erase(el.nodes.begin() + static_cast<std::ptrdiff_t>(nodes), el.nodes.end());
}

El Flat::to_el(uint32_t i) const {
  El root = shell(i);
  // The open elements, innermost last: each is the last child of the one
  // before, so the pointers stay valid while children are added to it.
  std::vector<El*> open{&root};
  for (uint32_t at = content(i); !open.empty(); ++at) {
    const Item& item = items[at];
    if (item.kind == Kind::End) {
      open.pop_back();
    } else if (item.kind == Kind::Text) {
      open.back()->nodes.emplace_back(std::string(text(at)));
    } else if (item.kind == Kind::Start) {
      El* child = open.back()->nodes.emplace_back(shell(at)).el();
      open.push_back(child);
      at = content(at) - 1;
    }
  }
  return root;
}

void Flat::text(std::string_view t) {
  // A text item just before has its characters at the end of the buffer.
  if (!items.empty() && items.back().kind == Kind::Text) {
    chars.append(t);
    items.back().len += static_cast<uint32_t>(t.size());
    return;
  }
  items.push_back(Item{Kind::Text, 0, static_cast<uint32_t>(chars.size()), static_cast<uint32_t>(t.size()), 0, 0});
  chars.append(t);
}

}  // namespace brivel::docx::xml
