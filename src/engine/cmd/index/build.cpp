// Building the index from the XE fields of the body.

#include "engine/cmd/index/index.h"

#include "doc/document/document.h"
#include "engine/cmd/citations/citations.h"
#include "engine/cmd/field_code.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::engine::cmd::index {
namespace {

// Regenerates the index paragraphs below an INDEX field. rebuild drives the work: it removes the
// old entry paragraphs while saving their tab leader and section, has collect read the XE fields
// into a sorted map, has lines turn that map into levels and formatted pieces, and writes one
// paragraph per line. The field's instruction supplies the layout settings, while the tab leader
// and the column section survive only in the old entry paragraphs. Removal must therefore come
// first and columns last, once the number of lines is known.
constexpr std::string_view ENTRY_STYLE = "ListEntry";
constexpr size_t MAX_LEVELS = 9;
// Serves both as the indent per level and as the lower bound for the text width and the tab
// position.
constexpr float STEP = 18;
constexpr uint8_t DOT = 1;

// The settings an INDEX instruction asks for.
struct Settings {
  uint32_t columns = 1;
  std::string separator = ", ";
  bool run_in = false;
  // Unset means no grouping by letter. An empty string groups with blank lines, and any other text
  // groups with letter lines, whatever that text is.
  std::optional<std::string> headings;
};

// For \c, \e and \h only the first occurrence counts, as each loop breaks after its first match. A
// missing switch leaves the default from Settings.
Settings settings(std::string_view instr) {
  const FieldCode code = FieldCode::parse(instr);
  Settings out;
  for (const auto& [letter, arg] : code.switches) {
    if (letter != U'c') continue;
    const std::string_view text = arg ? trim_field_space(*arg) : std::string_view();
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    uint64_t n = 0;
    bool ok = !digits.empty();
    for (char c : digits) {
      // Tests before multiplying that n * 10 plus the digit still fits 32 bits. For "4294967296" n
      // is 429496729 at the last digit and the limit is 429496728, so the number is rejected and
      // one column results.
      if (c < '0' || c > '9' || n > (UINT32_MAX - static_cast<uint64_t>(c - '0')) / 10) {
        ok = false;
        break;
      }
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // A readable number is clamped, so "0" gives 1, "+3" gives 3 and "12" gives 4. Unreadable or
    // missing text gives 1.
    out.columns = ok ? static_cast<uint32_t>(std::clamp<uint64_t>(n, 1, 4)) : 1;
    break;
  }
  for (const auto& [letter, arg] : code.switches) {
    if (letter != U'e') continue;
    // A switch without an argument keeps the default ", ".
    if (arg) out.separator = *arg;
    break;
  }
  out.run_in = code.has(U'r');
  for (const auto& [letter, arg] : code.switches) {
    if (letter != U'h') continue;
    // A bare \h becomes an empty string rather than unset, which asks for blank lines between the
    // letters.
    out.headings = arg.value_or("");
    break;
  }
  return out;
}

// The result points into the paragraph's own objects, so it must not be used after the paragraph
// changes.
const doc::obj::Field* index_object(const doc::Paragraph& para) {
  for (const doc::InlineObject& object : para.objects) {
    const auto* field = object.as<doc::obj::Field>();
    if (field && FieldCode::parse(field->instr).name == "INDEX") return field;
  }
  return nullptr;
}

// The style alone marks a paragraph as belonging to the index. rebuild gives it to heading lines
// and blank lines too, so the next rebuild finds and removes them with the entries.
bool is_entry(const doc::Block& block) {
  const doc::Paragraph* para = block.para();
  return para && para->props->style && *para->props->style == ENTRY_STYLE;
}

// Lower-casing each level makes "Apple" and "apple" share one node, while Node::display keeps the
// spelling to show.
Key key_of(const std::vector<std::string>& path) {
  Key key;
  key.reserve(path.size());
  for (const std::string& level : path) key.push_back(unicode::to_lower(level));
  return key;
}

// A flag that is false leaves its property unset instead of switching the formatting off
// explicitly.
doc::CharProps page_props(bool bold, bool italic) {
  doc::CharProps props;
  if (bold) props.bold = true;
  if (italic) props.italic = true;
  return props;
}

// The letter of a node: its first character upper-cased.
std::optional<std::string> letter_of(const Node& node) {
  if (node.display.empty() || node.display.front().empty()) return std::nullopt;
  std::string out;
  unicode::append_upper(out, unicode::decode_utf8(node.display.front(), 0).cp);
  return out;
}

// rebuild gets here only after writing an index, so a block without an INDEX field does not make
// the document dirty.
void mark_changed(Session& session) {
  ++session.changes;
  session.dirty = true;
}

}  // namespace

// "Fruit: apple::red" gives {"Fruit", "apple", "red"}, and ":" gives an empty path, which collect
// skips. Only the levels kept count towards the limit, and text after the ninth is dropped.
std::vector<std::string> entry_path(std::string_view entry) {
  std::vector<std::string> out;
  size_t from = 0;
  while (out.size() < MAX_LEVELS) {
    const size_t colon = entry.find(':', from);
    const std::string_view level =
        trim_field_space(entry.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (!level.empty()) out.emplace_back(level);
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  return out;
}

// With separator ", ", pages 3 and 7 and one reference "See pears" the result reads ", 3, 7; See
// pears". Without pages it reads ". See pears". The separator stands only before the first page,
// so a tab separator moves the whole page list to the tab stop.
void refs(std::vector<Piece>& pieces, const Node& node, std::string_view separator) {
  for (size_t k = 0; k < node.pages.size(); ++k) {
    pieces.emplace_back(k == 0 ? std::string(separator) : std::string(", "), doc::CharProps{});
    pieces.emplace_back(node.pages[k].text, page_props(node.pages[k].bold, node.pages[k].italic));
  }
  for (size_t k = 0; k < node.see.size(); ++k) {
    pieces.emplace_back(k == 0 && node.pages.empty() ? ". " : "; ", doc::CharProps{});
    pieces.emplace_back(node.see[k], page_props(false, true));
  }
}

// Tables are not entered. The position returned holds only until blocks are inserted or removed
// before it.
std::optional<std::pair<size_t, std::string>> index_field(const doc::BlockList& body) {
  for (size_t i = 0; i < body.size(); ++i) {
    const doc::Paragraph* para = body[i]->para();
    if (!para) continue;
    if (const doc::obj::Field* field = index_object(*para)) return std::pair{i, field->instr};
  }
  return std::nullopt;
}

// Works in two passes: the first copies each XE field's position and instruction, the second
// resolves pages and fills the nodes. Page references stay in the order the fields were found,
// since nothing sorts them afterwards.
std::map<Key, Node> collect(Session& session) {
  const doc::Document& d = session.doc;
  std::vector<std::pair<doc::Pos, std::string>> found;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para || para->objects.empty()) continue;
    for (uint64_t at : para->object_offsets()) {
      const auto object = para->object_at(at);
      const auto* field = object ? object->first->as<doc::obj::Field>() : nullptr;
      if (field && FieldCode::parse(field->instr).name == "XE") {
        found.emplace_back(doc::Pos{doc::StoryRef::body(), path, at}, field->instr);
      }
    }
  }
  const std::vector<std::pair<std::string, doc::Pos>> marks = d.bookmarks();
  // The first bookmark end of a name, in reading order.
  auto bookmark_end = [&](std::string_view name) -> std::optional<doc::Pos> {
    for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
      const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
      if (!para || para->objects.empty()) continue;
      for (uint64_t at : para->object_offsets()) {
        const auto object = para->object_at(at);
        const auto* end = object ? object->first->as<doc::obj::BookmarkEnd>() : nullptr;
        if (end && end->name == name) return doc::Pos{doc::StoryRef::body(), path, at};
      }
    }
    return std::nullopt;
  };

  std::map<Key, Node> nodes;
  for (const auto& [pos, instr] : found) {
    const FieldCode code = FieldCode::parse(instr);
    const std::vector<std::string> path = entry_path(code.args.empty() ? std::string() : code.args.front());
    if (path.empty()) continue;
    // Every prefix gets a node, so "Fruit:apple" also creates "Fruit" even when no field marks it
    // alone. The indented layout then has a parent line, and the run-in layout has a main entry to
    // join the subentry to.
    for (size_t n = 1; n <= path.size(); ++n) {
      const std::vector<std::string> prefix(path.begin(), path.begin() + static_cast<ptrdiff_t>(n));
      Node& node = nodes[key_of(prefix)];
      // The first spelling met is the one shown; a later field that differs only in case does not
      // replace it.
      if (node.display.empty()) node.display = prefix;
    }
    Node& node = nodes[key_of(path)];

    const auto see_switch = std::find_if(code.switches.begin(), code.switches.end(),
                                         [](const auto& s) { return s.first == U't'; });
    // A field with a cross-reference text adds no page, whatever its other switches say. A \t
    // without an argument falls through and is treated as a page entry.
    if (see_switch != code.switches.end() && see_switch->second) {
      const std::string& see = *see_switch->second;
      if (std::find(node.see.begin(), node.see.end(), see) == node.see.end()) node.see.push_back(see);
      continue;
    }

    std::string text = std::to_string(citations::page_of(session, pos));
    // The field's own page stands unless \r names a known bookmark. A bookmark from page 4 to page
    // 6 gives "4–6"; one that starts and ends on page 4, or has no end in the body, gives "4".
    if (const std::optional<std::string> range = code.arg(U'r')) {
      const auto start = std::find_if(marks.begin(), marks.end(), [&](const auto& m) { return m.first == *range; });
      if (start != marks.end()) {
        const uint32_t first = citations::page_of(session, start->second);
        text = std::to_string(first);
        if (const std::optional<doc::Pos> end = bookmark_end(*range)) {
          const uint32_t last = citations::page_of(session, *end);
          if (first < last) text += "\u2013" + std::to_string(last);
        }
      }
    }
    const bool bold = code.has(U'b');
    const bool italic = code.has(U'i');
    // Equal texts merge into one reference that is bold or italic if any of its fields was. Two
    // marks on page 5, one of them bold, give a single bold "5", whereas "4–6" and "5" stay
    // separate.
    const auto same = std::find_if(node.pages.begin(), node.pages.end(), [&](const PageRef& r) { return r.text == text; });
    if (same != node.pages.end()) {
      same->bold = same->bold || bold;
      same->italic = same->italic || italic;
    } else {
      node.pages.push_back({std::move(text), bold, italic});
    }
  }
  return nodes;
}

// Depends on the map's order: a main entry comes directly before its subentries, and nodes with
// the same first level are adjacent.
std::vector<std::pair<uint32_t, std::vector<Piece>>> lines(const std::map<Key, Node>& nodes, std::string_view instr) {
  const Settings set = settings(instr);
  std::vector<std::pair<uint32_t, std::vector<Piece>>> out;
  auto heading_line = [&](std::string text) {
    std::vector<Piece> pieces;
    pieces.emplace_back(std::move(text), doc::CharProps{});
    out.emplace_back(0u, std::move(pieces));
  };
  std::optional<std::string> current;
  // Called before a node's own line is added. With letters shown, ant, apple and bee get "A"
  // before ant and "B" before bee. With an empty \h argument the only extra line is a blank one
  // before bee.
  auto heading = [&](const Node& node) {
    if (!set.headings) return;
    const std::optional<std::string> letter = letter_of(node);
    const bool shown = !set.headings->empty();
    // A node without a letter closes the current group with a blank line. Resetting the letter
    // lets the next lettered node open its group afresh.
    if (!letter) {
      if (current) heading_line(std::string());
      current.reset();
    } else if (!current) {
      if (shown) heading_line(*letter);
      // The letter is remembered even when it is not shown, because the next change of letter has
      // to be noticed to place the blank line.
      current = letter;
    } else if (*current != *letter) {
      heading_line(shown ? *letter : std::string());
      current = letter;
    }
  };

  if (!set.run_in) {
    for (const auto& [key, node] : nodes) {
      heading(node);
      std::vector<Piece> pieces;
      pieces.emplace_back(node.display.back(), doc::CharProps{});
      refs(pieces, node, set.separator);
      // display must hold at least one level, or the subtraction would wrap around; collect never
      // stores an empty path.
      out.emplace_back(static_cast<uint32_t>(node.display.size() - 1), std::move(pieces));
    }
    return out;
  }
  // The outer loop takes a main entry and the inner loop moves the same iterator past its
  // subentries. Fruit on page 2, apple on 3 and apple's red on 5 give "Fruit, 2: apple, 3; apple,
  // red, 5".
  for (auto it = nodes.begin(); it != nodes.end();) {
    const auto& [key, node] = *it;
    ++it;
    if (key.size() != 1) continue;
    heading(node);
    std::vector<Piece> pieces;
    pieces.emplace_back(node.display.front(), doc::CharProps{});
    refs(pieces, node, set.separator);
    bool first = true;
    for (; it != nodes.end() && it->first.size() >= 2 && it->first.front() == key.front(); ++it) {
      const Node& sub = it->second;
      pieces.emplace_back(first ? ": " : "; ", doc::CharProps{});
      first = false;
      std::string text;
      for (size_t k = 1; k < sub.display.size(); ++k) {
        if (k > 1) text += ", ";
        text += sub.display[k];
      }
      pieces.emplace_back(std::move(text), doc::CharProps{});
      // Subentries take a comma whatever \e asks for, so a tab separator is used only before the
      // main entry's pages and one tab stop serves the line.
      refs(pieces, sub, ", ");
    }
    out.emplace_back(0u, std::move(pieces));
  }
  return out;
}

// A block out of range or without an INDEX field counts as success and changes nothing.
CmdResult<void> rebuild(Session& session, size_t t, uint8_t leader) {
  doc::Document& d = session.doc;
  if (t >= d.body.size()) return {};
  const doc::Paragraph* head = d.body[t]->para();
  const doc::obj::Field* field = head ? index_object(*head) : nullptr;
  if (!field) return {};
  // Copied because the field belongs to the document, which the steps below edit.
  const std::string instr = field->instr;

  std::optional<doc::TabLeader> remembered;
  std::optional<doc::SectionProps> kept;
  // The path stays the same throughout the loop, as each removal moves the following block up to t
  // + 1.
  const doc::Path next = doc::Path::top(static_cast<uint32_t>(t + 1));
  while (t + 1 < d.body.size() && is_entry(*d.body[t + 1])) {
    auto removed = d.remove_block(doc::StoryRef::body(), next);
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
    const doc::Paragraph* old = removed->para();
    // The leader comes from the last tab stop of the first removed entry that has tab stops.
    if (!remembered && old->props->tabs && !old->props->tabs->empty()) remembered = old->props->tabs->back().leader;
    // The index's own section sits on an entry paragraph and would be lost with it, so it is saved
    // for columns.
    if (old->section) kept = *old->section;
  }
  doc::TabLeader tab_leader = remembered.value_or(doc::TabLeader::Dot);
  // An explicit code overrides the remembered leader, including 0 for none. A code above 4, other
  // than KEEP_LEADER, becomes a dot leader.
  if (leader != KEEP_LEADER) tab_leader = static_cast<doc::TabLeader>(leader <= 4 ? leader : DOT);

  const Settings set = settings(instr);
  const std::map<Key, Node> nodes = collect(session);
  const auto made = lines(nodes, instr);

  // The tab stop of a line with a tab, right-aligned at the column's edge.
  const auto sections = d.sections();
  const doc::SectionProps base = sections.empty() ? doc::SectionProps{} : d.section_at(t + 1);
  const float width = std::max(base.page_w - base.margin_left - base.margin_right - base.gutter, STEP);
  // An index already set in columns keeps its own column spacing, which can differ from that of
  // the text around it.
  const float space = kept ? kept->columns.space : base.columns.space;
  const float n = static_cast<float>(set.columns);
  // The gaps between columns are taken off before dividing, and the stop lies 0.5 inside the
  // column's edge. A width of 468 with two columns and a space of 36 gives (468 - 36) / 2 - 0.5 =
  // 215.5.
  const float tab = std::max((width - (n - 1) * space) / n - 0.5f, STEP);

  for (size_t k = 0; k < made.size(); ++k) {
    const auto& [level, pieces] = made[k];
    doc::Paragraph para = doc::Paragraph().styled(std::string(ENTRY_STYLE));
    for (const auto& [text, props] : pieces) {
      // A blank separator line has only an empty piece, so it becomes an empty paragraph that
      // still carries the entry style.
      if (text.empty()) continue;
      auto put = para.insert_text(para.text.size(), text, doc::CharPropsRef(props));
      if (!put) return std::unexpected(CmdError::from(put.error()));
    }
    doc::ParaProps& props = para.props.make_mut();
    // The negative first-line indent makes wrapped lines hang one step deeper. Level 0 starts at 0
    // and wraps at 18; level 2 starts at 36 and wraps at 54.
    props.indent_left = static_cast<float>(level + 1) * STEP;
    props.indent_first = -STEP;
    // This stop is also where the next rebuild reads the leader back from.
    if (para.text.find('\t') != std::string::npos) {
      props.tabs = std::vector<doc::TabStop>{{tab, doc::TabAlign::Right, tab_leader}};
    }
    auto inserted =
        d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(t + 1 + k)), doc::Block(std::move(para)));
    if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  }
  // Called for a single column and for no lines as well, since an earlier section of the index may
  // have to be merged back.
  if (auto set_out = columns(session, t, made.size(), set.columns, kept); !set_out) return set_out;
  mark_changed(session);
  return {};
}

}  // namespace brivel::engine::cmd::index
