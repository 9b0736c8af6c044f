#include "docx/xml/parse.h"

#include "base/try.h"
#include "docx/xml/bytes.h"
#include "docx/xml/ns_scope.h"
#include "docx/xml/pull_common.h"
#include "docx/xml/utf8.h"

#include <algorithm>
#include <cstring>
#include <memory>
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

// An attribute value that normalisation leaves as it is: ASCII without
// references or white space other than spaces (nearly every value).
bool plain_value(std::string_view value) {
  for (const char c : value) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80 || c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
  }
  return true;
}

// Keeps the storage of finished pieces for the pieces after them: a body
// is thousands of small trees of much the same shape, and building each in
// the vectors and strings of one before costs no allocation at all. Bounded,
// so a huge piece leaves no more behind than its count of vectors below.
class Pool {
 public:
  // Takes the storage of `el`'s subtree; `el` is left empty.
  void recycle(El& el, size_t depth = 0) {
    for (Node& node : el.nodes) {
      if (El* child = node.el()) {
        if (depth < MAX_OPEN_ELEMENTS) recycle(*child, depth + 1);
      } else if (std::string* text = node.text(); text->capacity() > SHORT && m_texts.size() < MAX_KEPT) {
        m_texts.push_back(std::move(*text));
      }
    }
    el.nodes.clear();
    el.attrs.clear();
    el.name.clear();
    if (el.nodes.capacity() && m_nodes.size() < MAX_KEPT) m_nodes.push_back(std::move(el.nodes));
    if (el.attrs.capacity() && m_attrs.size() < MAX_KEPT) m_attrs.push_back(std::move(el.attrs));
  }

  // Gives `el` (without attributes) a kept attribute list, if there is one.
  void take_attrs(El& el) {
    if (m_attrs.empty()) return;
    el.attrs = std::move(m_attrs.back());
    m_attrs.pop_back();
  }
  // Gives `el` (without children) a kept child list, if there is one.
  void take_nodes(El& el) {
    if (m_nodes.empty()) return;
    el.nodes = std::move(m_nodes.back());
    m_nodes.pop_back();
  }
  // A string holding `text`, in kept storage when the text is long.
  std::string text(std::string_view text) {
    if (text.size() <= SHORT || m_texts.empty()) return std::string(text);
    std::string out = std::move(m_texts.back());
    m_texts.pop_back();
    out.assign(text);
    return out;
  }

 private:
  // What std::string holds without an allocation of its own.
  static constexpr size_t SHORT = 15;
  static constexpr size_t MAX_KEPT = 4096;
  std::vector<std::vector<Node>> m_nodes;
  std::vector<std::vector<Attr>> m_attrs;
  std::vector<std::string> m_texts;
};

// Builds the tree from events, each element in the place where it stays:
// its parent's children (the innermost open element is always the last
// child of the one around it, so the pointers to the open elements stay
// valid while children are added), the root, or in split mode the piece.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::span<const uri::NsPair> extra) : m_ns(extra) { m_open.reserve(32); }

  // Split mode: the root's children and those of its first child named
  // `container` are built one at a time as pieces instead of into the tree.
  void split(std::string_view container) {
    m_container = container;
    m_splitting = true;
  }

  size_t open_count() const { return m_open.size() + m_piece_open; }
  // The normalised name of the innermost open element (one must be open).
  std::string_view innermost_name() const {
    if (m_piece_open) return m_piece.flat.name(m_flat_open.back());
    return m_open.back()->name;
  }
  bool done() const { return m_root.has_value() && open_count() == 0; }
  std::optional<El>& root() { return m_root; }
  // The root element once its start tag is read (split mode), without children.
  const El* open_root() const { return m_open.empty() ? nullptr : m_open.front(); }

  // Split mode: the piece finished by the last event, if it finished one.
  SplitParser::Piece* ready() { return m_ready ? &m_piece : nullptr; }
  // Split mode: the piece handed out is done with; its storage is kept.
  void release() {
    if (!m_ready) return;
    m_ready = false;
    if (m_piece_built) m_pool.recycle(m_piece.el);
    m_piece_built = false;
  }

  void start(const Event& ev, bool empty) {
    // Inside a piece, where nearly every element of a body is.
    if (m_piece_open) [[likely]] {
      flat_start(ev, empty);
      return;
    }
    start_outside(ev, empty);
  }

  void end() {
    m_ns.close();
    if (m_piece_open) [[likely]] {
      m_piece.flat.end(m_flat_open.back());
      m_flat_open.pop_back();
      if (--m_piece_open == 0) m_ready = true;
      return;
    }
    m_open.pop_back();
    if (m_container_open && m_open.size() == 1) m_container_open = false;  // its children went out already
  }

  // Appends text to the innermost open element, merging with a text just before.
  void text(std::string_view text) {
    if (m_piece_open) [[likely]] {
      m_piece.flat.text(text);
      return;
    }
    if (m_splitting) return;  // text between the pieces is not kept
    El& el = *m_open.back();
    if (!el.nodes.empty()) {
      if (std::string* last = el.nodes.back().text()) {
        last->append(text);
        return;
      }
    }
    if (el.nodes.capacity() == 0) m_pool.take_nodes(el);
    el.nodes.emplace_back(m_pool.text(text));
  }

  // Split mode: builds the tree of the piece handed out, once.
  El& piece_tree() {
    if (!m_piece_built) {
      m_piece_built = true;
      build_el(0, m_piece.el);
    }
    return m_piece.el;
  }

  void close_all() {
    skipping = 0;
    while (open_count()) end();
  }

  // The element about to open lies past the nesting limit: it and all it
  // holds are not read, and a CUT_ELEMENT stands in the innermost open
  // element in its place, so a reader can tell that something is missing
  // there. The start tags and end tags inside it are then only counted.
  void mark_cut() {
    skipping = 1;
    if (m_piece_open) {
      Flat& flat = m_piece.flat;
      const uint32_t at = flat.start();
      flat.chars.append(CUT_ELEMENT);
      flat.items[at].len = static_cast<uint32_t>(CUT_ELEMENT.size());
      flat.end(at);
      return;
    }
    El& parent = *m_open.back();
    if (parent.nodes.capacity() == 0) m_pool.take_nodes(parent);
    parent.nodes.emplace_back(El(std::string(CUT_ELEMENT)));
  }

  // Elements of a cut subtree still open (0: not in one).
  size_t skipping = 0;
  // References to entities XML does not define met in attribute values
  // since the count was last taken; each stands for nothing, as in text.
  size_t unknown_entities = 0;
  // Attributes read with an undeclared prefix since they were last taken.
  std::vector<std::string> undeclared;

 private:
  // An element outside the pieces: the root, a child of the root, or any
  // element of a whole parse.
  [[gnu::noinline]] void start_outside(const Event& ev, bool empty) {
    El* el = nullptr;
    bool container = false;
    if (m_open.empty()) {
      el = &m_root.emplace();
    } else if (piece_level()) {
      begin_piece(m_open.size() == 2);
      flat_start(ev, empty);
      return;
    } else if (m_splitting && m_open.size() == 1) {
      // A child of the root that may be the container: it goes nowhere
      // until its name is known.
      el = &m_container_el;
      el->name.clear();
      el->attrs.clear();
      container = true;
    } else {
      El& parent = *m_open.back();
      if (parent.nodes.capacity() == 0) m_pool.take_nodes(parent);
      el = parent.nodes.emplace_back(std::in_place_type<El>).el();
    }
    fill_element(ev, *el);
    if (container) {
      if (!m_container_seen && el->name == m_container) {
        // The container: its children come out as pieces; an empty one
        // gives nothing.
        m_container_seen = true;
        if (empty) {
          m_ns.close();
          el->attrs.clear();
        } else {
          m_container_open = true;
          m_open.push_back(el);
        }
        return;
      }
      // Another child of the root: a piece of its own.
      begin_piece(false);
      Flat& flat = m_piece.flat;
      const uint32_t at = flat.start();
      flat.chars.append(el->name);
      flat.items[at].len = static_cast<uint32_t>(el->name.size());
      for (const Attr& attr : el->attrs) add_flat_attr(attr.name, attr.value);
      el->attrs.clear();
      open_flat(at, empty);
      return;
    }
    if (empty) m_ns.close();
    else m_open.push_back(el);
  }

  // Whether an element opened now (none of a piece being open) is a piece:
  // its parent is the root (and it is not the container) or the open container.
  bool piece_level() const {
    return m_splitting && ((m_open.size() == 1 && m_container_seen) || (m_open.size() == 2 && m_container_open));
  }

  void begin_piece(bool in_container) {
    m_piece.in_container = in_container;
    m_piece.flat.clear();
    m_piece.el = El();
    m_piece_built = false;
  }

  void add_flat_attr(std::string_view name, std::string_view value) {
    Flat& flat = m_piece.flat;
    Flat::Item item{Flat::Kind::Attr, 0, static_cast<uint32_t>(flat.chars.size()), static_cast<uint32_t>(name.size()),
                    0, 0};
    flat.chars.append(name);
    item.value_off = static_cast<uint32_t>(flat.chars.size());
    item.value_len = static_cast<uint32_t>(value.size());
    flat.chars.append(value);
    flat.items.push_back(item);
  }

  // After the Start item `at` and its attributes: an empty element ends at
  // once (ending the piece when it is the piece), another stays open.
  void open_flat(uint32_t at, bool empty) {
    if (empty) {
      m_ns.close();
      m_piece.flat.end(at);
      if (m_piece_open == 0) m_ready = true;
      return;
    }
    m_flat_open.push_back(at);
    ++m_piece_open;
  }

  // What a tag gave, by the tag as written.
  static constexpr size_t MAX_TAG = 96;
  static constexpr size_t TAG_SLOTS = 256;
  struct TagEntry {
    uint64_t gen = 0;
    uint32_t tag_len = 0;
    char tag[MAX_TAG];
    // The Start item and its attributes, offsets from the start of `chars`.
    std::vector<Flat::Item> items;
    std::string chars;
  };

  // A slot by the tag's length and its first and last bytes (the name's
  // first letters and the last value's tail tell most tags apart), taken
  // from the top of the products, where every input bit counts.
  static size_t tag_slot(std::string_view tag) {
    static_assert(TAG_SLOTS == 256);
    const size_t n = tag.size();
    const char* const p = tag.data();
    uint64_t head = 0, tail = 0;
    if (n >= 8) {
      head = word_at<uint64_t>(p);
      tail = word_at<uint64_t>(p + n - 8);
    } else if (n >= 4) {
      head = word_at<uint32_t>(p);
      tail = word_at<uint32_t>(p + n - 4);
    } else if (n > 0) {
      // All of one to three bytes, without a loop.
      head = uint64_t{static_cast<uint8_t>(p[0])} | uint64_t{static_cast<uint8_t>(p[n / 2])} << 8 |
             uint64_t{static_cast<uint8_t>(p[n - 1])} << 16;
    }
    const uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
    return static_cast<size_t>(h >> 56);
  }

  // An element of a piece: as `fill_element`, into the piece's items.
  void flat_start(const Event& ev, bool empty) {
    // The same tag as before (name and attributes byte for byte, as most
    // tags of a body are) gives the same items while the namespace
    // declarations stay as they were.
    const std::string_view tag(ev.name.data(), static_cast<size_t>(ev.content.data() + ev.content.size() - ev.name.data()));
    if (tag.size() > MAX_TAG) [[unlikely]] {
      flat_start_new(ev, empty, nullptr);
      return;
    }
    TagEntry& entry = m_tags[tag_slot(tag)];
    if (entry.gen != m_ns.generation() || entry.tag_len != tag.size() || !same_bytes(entry.tag, tag.data(), tag.size())) {
      flat_start_new(ev, empty, &entry);
      return;
    }
    m_ns.open();
    Flat& flat = m_piece.flat;
    const auto at = static_cast<uint32_t>(flat.items.size());
    const auto base = static_cast<uint32_t>(flat.chars.size());
    flat.chars.append(entry.chars);
    // The Start item, then its attributes.
    Flat::Item item = entry.items[0];
    item.off += base;
    flat.items.push_back(item);
    for (size_t k = 1; k < entry.items.size(); ++k) {
      item = entry.items[k];
      item.off += base;
      item.value_off += base;
      flat.items.push_back(item);
    }
    open_flat(at, empty);
  }

  // A tag not met before (or not since the declarations changed): reads
  // its name and attributes, and remembers what they gave in `entry`.
  [[gnu::noinline]] void flat_start_new(const Event& ev, bool empty, TagEntry* entry) {
    Flat& flat = m_piece.flat;
    const bool declares = read_attrs(ev);
    const uint32_t at = flat.start();
    m_ns.element_name(ev.name, flat.chars);
    flat.items[at].len = static_cast<uint32_t>(flat.chars.size() - flat.items[at].off);
    for (const RawAttr& raw : m_raw) {
      Flat::Item item{Flat::Kind::Attr, 0, static_cast<uint32_t>(flat.chars.size()), 0, 0, 0};
      m_ns.attr_name(raw.name, flat.chars);
      item.len = static_cast<uint32_t>(flat.chars.size() - item.off);
      note_undeclared(raw.name, flat.name(at), std::string_view(flat.chars).substr(item.off, item.len));
      item.value_off = static_cast<uint32_t>(flat.chars.size());
      append_value(raw.value, flat.chars);
      item.value_len = static_cast<uint32_t>(flat.chars.size() - item.value_off);
      flat.items.push_back(item);
    }
    // A tag whose values lost a reference is read afresh each time, so
    // that each loss is counted.
    if (entry && !declares && unknown_entities == 0) {
      const std::string_view tag(ev.name.data(),
                                 static_cast<size_t>(ev.content.data() + ev.content.size() - ev.name.data()));
      remember_tag(*entry, tag, at);
    }
    open_flat(at, empty);
  }

  // Keeps the items of the tag just read (Start item `at` and its
  // attributes, the last items of the piece) for the next time it comes.
  void remember_tag(TagEntry& entry, std::string_view tag, uint32_t at) {
    const Flat& flat = m_piece.flat;
    const uint32_t base = flat.items[at].off;
    entry.gen = m_ns.generation();
    entry.tag_len = static_cast<uint32_t>(tag.size());
    std::memcpy(entry.tag, tag.data(), tag.size());
    entry.chars.assign(flat.chars, base, std::string::npos);
    entry.items.assign(flat.items.begin() + at, flat.items.end());
    for (Flat::Item& item : entry.items) {
      item.off -= base;
      item.value_off = item.kind == Flat::Kind::Attr ? item.value_off - base : 0;
    }
  }

  // The element of the piece's items starting at `i`, built into `el`
  // (empty) in kept storage.
  void build_el(uint32_t i, El& el) {
    const Flat& flat = m_piece.flat;
    el.name.assign(flat.name(i));
    uint32_t at = i + 1;
    if (flat.items[at].kind == Flat::Kind::Attr) {
      m_pool.take_attrs(el);
      for (; flat.items[at].kind == Flat::Kind::Attr; ++at) {
        Attr& attr = el.attrs.emplace_back();
        attr.name.assign(flat.name(at));
        attr.value.assign(flat.value(at));
      }
    }
    if (at == flat.items[i].end) return;
    m_pool.take_nodes(el);
    for (; at < flat.items[i].end; at = flat.next(at)) {
      if (flat.is_text(at)) el.nodes.emplace_back(m_pool.text(flat.text(at)));
      else build_el(at, *el.nodes.emplace_back(std::in_place_type<El>).el());
    }
  }

  // Enters the element's namespace scope, applies its declarations and
  // keeps its other attributes in `m_raw`; whether it declared anything.
  bool read_attrs(const Event& ev) {
    m_ns.open();
    m_raw.clear();
    AttrReader reader(ev.content);
    RawAttr raw;
    bool declares = false;
    while (reader.next(raw)) {
      if (NsScope::is_declaration(raw.name)) {
        m_ns.declare(raw.name, raw.value);
        declares = true;
      } else {
        m_raw.push_back(raw);
      }
    }
    return declares;
  }

  // Appends an attribute value as written, normalised.
  void append_value(std::string_view value, std::string& out) {
    if (plain_value(value)) {
      out.append(value);
    } else if (value.find_first_of("&\t\n\r") == std::string_view::npos && valid_utf8(value)) {
      out.append(value);
    } else if (normalize_attr_value(value, m_scratch, &unknown_entities)) {
      out.append(m_scratch);
    } else {
      out.append(lossy(value));
    }
  }

  // Enters the element's namespace scope and fills `el` (new) without children.
  void fill_element(const Event& ev, El& el) {
    read_attrs(ev);
    m_ns.element_name(ev.name, el.name);
    if (m_raw.empty()) return;
    if (el.attrs.capacity() == 0) m_pool.take_attrs(el);
    el.attrs.resize(m_raw.size());
    for (size_t i = 0; i < m_raw.size(); ++i) {
      Attr& attr = el.attrs[i];
      m_ns.attr_name(m_raw[i].name, attr.name);
      note_undeclared(m_raw[i].name, el.name, attr.name);
      attr.value.clear();
      append_value(m_raw[i].value, attr.value);
    }
  }

  // A prefixed attribute that came out with no prefix: its prefix is not
  // declared (a declared one always gives a prefix, "?" at the least).
  void note_undeclared(std::string_view raw, std::string_view element, std::string_view name) {
    if (raw.find(':') == std::string_view::npos || name.find(':') != std::string_view::npos) [[likely]]
      return;
    if (undeclared.size() < Leniency::MAX_UNDECLARED) undeclared.push_back(std::string(element) + " " + std::string(name));
  }

  NsScope m_ns;
  std::vector<El*> m_open;  // the open elements, outermost first
  std::optional<El> m_root;
  std::vector<RawAttr> m_raw;
  std::string m_scratch;
  Pool m_pool;
  // Split mode.
  bool m_splitting = false;
  std::string_view m_container;
  El m_container_el;
  bool m_container_seen = false;
  bool m_container_open = false;
  SplitParser::Piece m_piece;
  bool m_ready = false;
  bool m_piece_built = false;
  // Elements of the piece open, and their Start items.
  size_t m_piece_open = 0;
  std::vector<uint32_t> m_flat_open;
  std::vector<TagEntry> m_tags = std::vector<TagEntry>(TAG_SLOTS);
};

// The input as UTF-8: UTF-16 by its byte-order mark decoded into `decoded`,
// a UTF-8 byte-order mark skipped.
std::string_view as_utf8(std::string_view input, std::string& decoded) {
  if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFE && static_cast<uint8_t>(input[1]) == 0xFF) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), true);
    return decoded;
  }
  if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFF && static_cast<uint8_t>(input[1]) == 0xFE) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), false);
    return decoded;
  }
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  return input;
}

// Elements cut past the nesting limit by the parses of this thread.
thread_local uint64_t t_cuts = 0;
void note_cut() { ++t_cuts; }

// What one event did to the tree: nothing to report, the end of the part,
// or a failure.
enum class Step { Go, Done };

// Where a piece of the input starts in it (0 for text from elsewhere).
size_t offset_in(std::string_view piece, std::string_view input) {
  const auto at = reinterpret_cast<uintptr_t>(piece.data());
  const auto start = reinterpret_cast<uintptr_t>(input.data());
  return at >= start && at + piece.size() <= start + input.size() ? at - start : 0;
}

// Text that is not UTF-8. A part cut inside a character (the input ends
// in the first byte or bytes of one) keeps the text before it, and the
// cut is noted at the end as any other; any other fault fails the part,
// its place counted from the part's start.
[[gnu::noinline]] std::expected<void, DocxError> ill_formed_text(std::string_view content, std::string_view input,
                                                                  TreeBuilder& tree) {
  const size_t offset = offset_in(content, input);
  const size_t whole = whole_characters(content);
  if (whole < content.size() && offset + content.size() == input.size()) {
    if (whole > 0) tree.text(content.substr(0, whole));
    return {};
  }
  return std::unexpected(decode_error(*utf8_error(content, offset)));
}

// Feeds one event to the tree, applying the limits. Inlined into the
// loops that read events, so the common events cost no call of their own.
[[nodiscard, gnu::always_inline]] inline std::expected<Step, DocxError> feed(const Event& ev, TreeBuilder& tree, size_t& elements, size_t max_elements,
                                    std::string& scratch, Leniency& noted, std::string_view input) {
  switch (ev.kind) {
    case EventKind::Start:
    case EventKind::Empty:
      if (++elements > max_elements) return std::unexpected(DocxError::limit("too many XML elements"));
      if (tree.skipping) [[unlikely]] {
        if (ev.kind == EventKind::Start) ++tree.skipping;
        break;
      }
      if (ev.kind == EventKind::Start && tree.open_count() >= MAX_OPEN_ELEMENTS) [[unlikely]] {
        tree.mark_cut();
        note_cut();
        break;
      }
      tree.start(ev, ev.kind == EventKind::Empty);
      if (tree.unknown_entities || !tree.undeclared.empty()) [[unlikely]] {
        noted.unknown_entities += tree.unknown_entities;
        tree.unknown_entities = 0;
        for (std::string& name : tree.undeclared) {
          auto& list = noted.undeclared_attributes;
          if (list.size() < Leniency::MAX_UNDECLARED && std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(std::move(name));
        }
        tree.undeclared.clear();
      }
      break;
    case EventKind::End:
      if (tree.skipping) [[unlikely]] {
        --tree.skipping;
        break;
      }
      // Closed by position: the end tag's name is not compared.
      tree.end();
      break;
    case EventKind::Text:
      if (tree.skipping) [[unlikely]] break;
      if (tree.open_count() == 0) break;
      if (!valid_utf8(ev.content)) [[unlikely]] {
        TRY(ill_formed_text(ev.content, input, tree));
        break;
      }
      tree.text(ev.content);
      break;
    case EventKind::CData:
      if (tree.skipping || tree.open_count() == 0) break;
      scratch.clear();
      append_lossy(scratch, ev.content);
      tree.text(scratch);
      break;
    case EventKind::Ref:
      if (auto error = utf8_error(ev.name, offset_in(ev.name, input))) return std::unexpected(decode_error(*error));
      if (tree.skipping || tree.open_count() == 0) break;
      scratch.clear();
      if (resolve_reference(ev.name, scratch)) tree.text(scratch);
      else if (!ev.name.starts_with('#')) ++noted.unknown_entities;
      break;
    case EventKind::DocType:
      noted.doctype = true;
      break;
    case EventKind::Comment:
    case EventKind::Decl:
    case EventKind::PI:
      break;
    case EventKind::Eof:
      tree.close_all();
      if (!tree.root()) return std::unexpected(DocxError::xml("no root element"));
      return Step::Done;
  }
  return tree.done() ? Step::Done : Step::Go;
}

// The next event; the end when the input ends inside markup (a part cut
// inside a tag reads as one cut after the elements before the tag), once
// an element is open: before that nothing was read, and the parser's
// description of the fault says more. `end_at` is where the input ends for
// the reader.
[[nodiscard]] inline std::expected<Event, DocxError> next_event(PullParser& parser, const TreeBuilder& tree,
                                                                size_t& end_at) {
  Event ev;
  if (parser.next_common(ev)) [[likely]]
    return ev;
  auto next = parser.next();
  if (next) return next;
  const auto cut = parser.cut_at();
  if (!cut || tree.open_count() == 0) return std::unexpected(std::move(next).error());
  end_at = *cut;
  return Event{EventKind::Eof, {}, {}};
}

// Notes a cut when the input ends (at `end_at`) with elements open.
void note_end(const TreeBuilder& tree, std::string_view text, size_t end_at, Leniency& noted) {
  if (tree.open_count() == 0 || noted.cut) return;
  noted.cut = true;
  noted.open_element = std::string(tree.innermost_name());
  noted.cut_place = text_place(text, end_at);
}

}  // namespace

std::string Leniency::cut_fault() const {
  return "the part ends with the element " + open_element + " open" + cut_place;
}

uint64_t cuts_in_this_thread() { return t_cuts; }

namespace {

[[nodiscard]] std::expected<El, DocxError> parse_all(std::string_view input, std::span<const uri::NsPair> extra, size_t max_elements,
                                       Leniency& noted) {
  std::string decoded;
  const std::string_view text = as_utf8(input, decoded);
  PullParser parser(text);
  TreeBuilder tree(extra);
  size_t elements = 0;
  std::string scratch;
  size_t end_at = text.size();
  for (;;) {
    const Event ev = TRY(next_event(parser, tree, end_at));
    if (ev.kind == EventKind::Eof) note_end(tree, text, end_at, noted);
    if (TRY(feed(ev, tree, elements, max_elements, scratch, noted, text)) == Step::Done) return std::move(*tree.root());
  }
}

}  // namespace

std::expected<El, DocxError> parse_ns(std::string_view input, std::span<const uri::NsPair> extra) {
  Leniency noted;
  return parse_all(input, extra, MAX_ELEMENTS, noted);
}

std::expected<El, DocxError> parse_noting(std::string_view input, Leniency& noted, std::span<const uri::NsPair> extra) {
  return parse_all(input, extra, MAX_ELEMENTS, noted);
}

std::expected<El, DocxError> detail::parse_ns_limited(std::string_view input, std::span<const uri::NsPair> extra,
                                                      size_t max_elements) {
  Leniency noted;
  return parse_all(input, extra, max_elements, noted);
}

// ------------------------------------------------------------------ SplitParser

struct SplitParser::State {
  std::string decoded;
  std::string_view text;
  PullParser parser;
  TreeBuilder tree;
  size_t elements = 0;
  size_t max_elements;
  std::string scratch;
  bool done = false;
  Leniency noted;

  State(std::string_view input, std::span<const uri::NsPair> extra, std::string_view container, size_t max)
      : parser(std::string_view()), tree(extra), max_elements(max) {
    text = as_utf8(input, decoded);
    parser = PullParser(text);
    tree.split(container);
  }

  // Reads events until a piece is ready, the root has opened (when
  // `until_root`), or the part ends.
  [[nodiscard]] std::expected<void, DocxError> advance(bool until_root) {
    size_t end_at = text.size();
    while (!done && !tree.ready() && !(until_root && tree.open_root())) {
      const Event ev = TRY(next_event(parser, tree, end_at));
      if (ev.kind == EventKind::Eof) note_end(tree, text, end_at, noted);
      if (TRY(feed(ev, tree, elements, max_elements, scratch, noted, text)) == Step::Done) done = true;
    }
    return {};
  }
};

SplitParser::SplitParser(std::string_view bytes, std::span<const uri::NsPair> extra, std::string_view container,
                         size_t max_elements)
    : m_state(std::make_unique<State>(bytes, extra, container, max_elements)) {}
SplitParser::~SplitParser() = default;

std::expected<El, DocxError> SplitParser::root() {
  TRY(m_state->advance(true));
  if (const El* open = m_state->tree.open_root()) {
    El root(open->name);
    root.attrs = open->attrs;
    return root;
  }
  if (m_state->tree.root()) {
    El root(m_state->tree.root()->name);
    root.attrs = m_state->tree.root()->attrs;
    return root;
  }
  return std::unexpected(DocxError::xml("no root element"));
}

std::expected<SplitParser::Piece*, DocxError> SplitParser::next() {
  Piece* piece = TRY(next_flat());
  if (piece) tree();
  return piece;
}

std::expected<SplitParser::Piece*, DocxError> SplitParser::next_flat() {
  State& st = *m_state;
  st.tree.release();
  TRY(st.advance(false));
  return st.tree.ready();
}

El& SplitParser::tree() { return m_state->tree.piece_tree(); }

const Leniency& SplitParser::leniency() const { return m_state->noted; }

}  // namespace brivel::docx::xml
