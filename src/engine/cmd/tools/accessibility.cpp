#include "engine/cmd/tools/accessibility.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/graphics/freeform.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::accessibility {
namespace {

using doc::InlineObject;

bool blank(std::string_view text) { return unicode::trim(text).empty(); }

json::Value path_json(const doc::Path& path) {
  json::Value out = json::Value::array();
  for (uint32_t k : path.indices) out.push(json::Value(k));
  return out;
}

doc::Pos body_pos(const doc::Path& path, uint64_t off) { return doc::Pos{doc::StoryRef::body(), path, off}; }

json::Value action(std::string_view label, std::string_view command, json::Value params) {
  return json::Value::object(
      {{"command", json::Value(command)}, {"label", json::Value(label)}, {"params", std::move(params)}});
}

json::Value issue(std::string_view kind, std::string_view rule, std::string title) {
  return json::Value::object(
      {{"issue", json::Value(std::move(title))}, {"kind", json::Value(kind)}, {"rule", json::Value(rule)}});
}

// The placement, alternative text and "what" of the objects the rules
// look at; nothing for other kinds.
struct ObjectFacts {
  const doc::Float* placement = nullptr;
  std::string_view alt;
  std::string_view what;
  bool graphic = false;
};

std::optional<ObjectFacts> facts_of(const InlineObject& object) {
  if (const auto* image = object.as<InlineObject::Image>()) {
    return ObjectFacts{&image->float_, image->alt, image->embedded ? "object" : "picture", false};
  }
  if (const auto* graphic = object.as<InlineObject::Graphic>()) {
    return ObjectFacts{&graphic->float_, graphic->alt, "chart", true};
  }
  if (const auto* shape = object.as<InlineObject::Shape>()) {
    return ObjectFacts{&shape->float_, shape->float_.alt.text, shape->story ? "textBox" : "shape", false};
  }
  if (const auto* group = object.as<InlineObject::Group>()) {
    return ObjectFacts{&group->float_, group->float_.alt.text, "group", false};
  }
  return std::nullopt;
}

// A text box whose story holds a table or text speaks for itself.
bool text_box_with_content(const doc::Document& document, const InlineObject::Shape& shape) {
  if (!shape.story) return false;
  auto part = document.parts.find(*shape.story);
  if (part == document.parts.end()) return false;
  for (const Arc<doc::Block>& block : part->second.blocks) {
    if (block->is_table()) return true;
    if (const doc::Paragraph* para = block->para(); para && !blank(para->plain_text())) return true;
  }
  return false;
}

bool cell_blank(const doc::Cell& cell) {
  for (const Arc<doc::Block>& block : cell.blocks) {
    const doc::Paragraph* para = block->para();
    if (!para || !blank(para->text)) return false;
  }
  return true;
}

double luminance(doc::Rgb c) {
  auto channel = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

int rank(const json::Value& issue) {
  const json::Value* kind = issue.get("kind");
  const std::string* text = kind ? kind->as_string() : nullptr;
  if (text && *text == "error") return 0;
  if (text && *text == "warning") return 1;
  return 2;
}

constexpr doc::Rgb WHITE{0xFF, 0xFF, 0xFF};

}  // namespace

double contrast_ratio(doc::Rgb a, doc::Rgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Checker::Checker(const doc::Document& document) : m_doc(document) {}

void Checker::add(json::Value issue) {
  if (m_issues.size() < ISSUES_HELD) m_issues.push_back(std::move(issue));
}

void Checker::run() {
  const doc::StoryRef body = doc::StoryRef::body();
  for (const doc::Path& path : m_doc.para_paths(body)) {
    const doc::Paragraph* para = m_doc.para(body, path);
    if (!para) continue;
    if (path.size() >= 4) {
      std::vector<uint32_t> table(path.indices.begin(), path.indices.end() - 3);
      if (m_table_set.insert(table).second) m_tables.push_back(doc::Path{std::move(table)});
    }
    objects(path, *para);
    const bool top_blank = path.size() == 1 && blank(para->text);
    if (top_blank && (m_blank_run.empty() || path[0] == m_blank_run.back()[0] + 1)) {
      m_blank_run.push_back(path);
    } else {
      blank_run(m_blank_run);
      m_blank_run.clear();
      if (top_blank) m_blank_run.push_back(path);
    }
    const doc::ResolvedPara resolved = m_cache.para(*m_doc.styles, *para->props, {});
    heading(path, *para, resolved);
    link_text(path, *para);
    contrast(path, *para, resolved);
  }
  blank_run(m_blank_run);
  m_blank_run.clear();
  for (const doc::Path& path : m_tables) {
    if (const doc::Table* t = m_doc.table(body, path)) table(path, *t);
  }
  if (blank(m_doc.core.title)) {
    json::Value found = issue("tip", "docTitle", "Document has no title");
    found.set("fix", json::Value("file.properties {title}"));
    add(std::move(found));
  }
}

void Checker::objects(const doc::Path& path, const doc::Paragraph& para) {
  for (uint64_t off : para.object_offsets()) {
    const auto anchored = para.object_at(off);
    if (!anchored) continue;
    const InlineObject& object = *anchored->first;
    const std::optional<ObjectFacts> facts = facts_of(object);
    if (!facts || object.is_decorative()) continue;
    const auto* shape = object.as<InlineObject::Shape>();
    // An ink drawing is handwriting, not a picture to describe.
    if (shape && shape->freeform && (*shape->freeform)->ink) continue;
    auto place = [&](json::Value found) {
      found.set("where", path_json(path));
      found.set("pos", pos_json(body_pos(path, off)));
      found.set("select", json::Value::object({{"anchor", pos_json(body_pos(path, off))},
                                               {"focus", pos_json(body_pos(path, off + 3))}}));
      found.set("what", json::Value(facts->what));
      add(std::move(found));
    };
    const bool described = !blank(facts->alt) || !blank(facts->placement->alt.title);
    if (!described && !(shape && text_box_with_content(m_doc, *shape))) {
      json::Value found = issue("error", "altText",
                                facts->graphic ? "Chart or diagram has no alternative text" : "Missing alternative text");
      found.set("fix", json::Value("Describe it in the Alt Text pane (object.altText), or mark it decorative"));
      found.set("action", action("Mark as decorative", "object.altText",
                                 json::Value::object({{"decorative", json::Value(true)}})));
      place(std::move(found));
    }
    if (facts->placement->wrap != doc::Wrap::Inline) {
      json::Value found = issue("tip", "floating", "Object isn't in line with text, so its reading order is unclear");
      found.set("fix", json::Value("Place it in line with text (Layout › Wrap Text)"));
      found.set("action",
                action("In Line with Text", "arrange.wrap", json::Value::object({{"wrap", json::Value("inline")}})));
      place(std::move(found));
    }
  }
}

void Checker::blank_run(const std::vector<doc::Path>& run) {
  if (run.size() < 3) return;
  json::Value found = issue("tip", "blankParagraphs", fmt::format("{} empty paragraphs in a row", run.size()));
  found.set("fix", json::Value("Use Space Before/After (Layout › Paragraph) or a page break instead of empty paragraphs"));
  found.set("where", path_json(run.front()));
  found.set("pos", pos_json(body_pos(run.front(), 0)));
  add(std::move(found));
}

void Checker::heading(const doc::Path& path, const doc::Paragraph& para, const doc::ResolvedPara& resolved) {
  if (!resolved.outline_level) return;
  if (blank(para.plain_text())) return;
  const uint8_t level = *resolved.outline_level;
  if (m_previous_heading && level > *m_previous_heading + 1) {
    json::Value found = issue("warning", "headingOrder",
                              fmt::format("Heading level skipped (Heading {} after Heading {})", level + 1,
                                          *m_previous_heading + 1));
    found.set("fix", json::Value("Use the next heading level down, so the outline has no gaps"));
    found.set("where", path_json(path));
    found.set("pos", pos_json(body_pos(path, 0)));
    add(std::move(found));
  }
  m_previous_heading = level;
}

void Checker::link_text(const doc::Path& path, const doc::Paragraph& para) {
  const bool linked = std::any_of(para.runs.begin(), para.runs.end(), [](const doc::Run& r) { return r.props->link; });
  if (!linked) return;
  if (unicode::to_lower(para.plain_text()).find("click here") == std::string::npos) return;
  json::Value found = issue("tip", "linkText", "Link text \"click here\" isn't descriptive");
  found.set("where", path_json(path));
  found.set("pos", pos_json(body_pos(path, 0)));
  add(std::move(found));
}

void Checker::contrast(const doc::Path& path, const doc::Paragraph& para, const doc::ResolvedPara& resolved) {
  // What lies behind the text: the innermost cell's shading, else its
  // table's, else the page colour, else white; the paragraph's own shading
  // over that.
  std::optional<doc::Rgb> behind;
  if (path.size() >= 4) {
    const doc::Path table_path{std::vector<uint32_t>(path.indices.begin(), path.indices.end() - 3)};
    if (const doc::Table* t = m_doc.table(doc::StoryRef::body(), table_path)) {
      const uint32_t row = path[path.size() - 3];
      const uint32_t cell = path[path.size() - 2];
      if (row < t->rows.size() && cell < t->rows[row].cells.size()) behind = t->rows[row].cells[cell].props.shading;
      if (!behind) behind = t->props.shading;
    }
  }
  if (!behind) behind = m_doc.settings.page_color;
  const doc::Rgb background = resolved.shading ? *resolved.shading : behind.value_or(WHITE);
  std::optional<std::string_view> style;
  if (para.props->style) style = *para.props->style;
  for (const doc::RunRange& run : para.run_ranges()) {
    const std::string_view text =
        std::string_view(para.text).substr(run.range.start, run.range.end - run.range.start);
    if (blank(text) || run.props->hidden == true) continue;
    const doc::ResolvedChar chr = m_cache.chr(*m_doc.styles, style, {}, *run.props);
    const std::optional<doc::Rgb> colour = chr.color.rgb();
    if (!colour) continue;
    const doc::Rgb back = chr.highlight ? *chr.highlight : chr.shading ? *chr.shading : background;
    const double ratio = contrast_ratio(*colour, back);
    const double needed = chr.size >= 18 || (chr.bold && chr.size >= 14) ? 3.0 : 4.5;
    if (ratio >= needed) continue;
    json::Value found = issue(ratio < 3.0 ? "warning" : "tip", "contrast",
                              fmt::format("Text is hard to read: contrast {:.1f}:1, {}:1 needed", ratio, needed));
    found.set("fix", json::Value("Use a darker or lighter text colour, or change the shading behind it"));
    found.set("where", path_json(path));
    found.set("pos", pos_json(body_pos(path, 0)));
    add(std::move(found));
    return;
  }
}

void Checker::table(const doc::Path& path, const doc::Table& t) {
  auto at_cell = [&](json::Value found, uint32_t row, uint32_t cell) {
    doc::Path first = path;
    first.push(row);
    first.push(cell);
    first.push(0);
    found.set("where", path_json(path));
    found.set("pos", pos_json(body_pos(first, 0)));
    add(std::move(found));
  };
  const bool described = (t.props.caption && !blank(*t.props.caption)) ||
                         (t.props.description && !blank(*t.props.description));
  if (!described) {
    json::Value found = issue("warning", "tableAltText", "Table has no alternative text");
    found.set("fix", json::Value("Give it a title or description (table.altText)"));
    at_cell(std::move(found), 0, 0);
  }
  if (t.rows.size() >= 2 && !t.rows[0].props.header) {
    json::Value found = issue("warning", "tableHeader", "Table has no header row");
    found.set("fix", json::Value("Repeat the first row as a header row (table.repeatHeader)"));
    found.set("action", action("Repeat Header Rows", "table.repeatHeader",
                               json::Value::object({{"value", json::Value(true)}})));
    at_cell(std::move(found), 0, 0);
  }
  std::vector<std::vector<bool>> blanks(t.rows.size());
  bool all_blank = true;
  size_t widest = 0;
  bool merged = false;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const doc::Row& row = t.rows[r];
    widest = std::max(widest, row.cells.size());
    for (const doc::Cell& cell : row.cells) {
      const bool b = cell_blank(cell);
      blanks[r].push_back(b);
      all_blank = all_blank && b;
      merged = merged || cell.span() > 1 || cell.props.vmerge != doc::VMerge::None;
    }
  }
  if (!all_blank && t.rows.size() != 1) {
    for (size_t r = 0; r < blanks.size(); ++r) {
      if (blanks[r].empty() || !std::all_of(blanks[r].begin(), blanks[r].end(), [](bool b) { return b; })) continue;
      json::Value found = issue("warning", "blankRow", fmt::format("Row {} of a table is empty: it looks like spacing", r + 1));
      found.set("fix", json::Value("Delete the row and use cell margins or spacing instead"));
      at_cell(std::move(found), static_cast<uint32_t>(r), 0);
    }
    if (widest >= 2) {
      const size_t columns = std::min<size_t>(widest, 63);
      for (size_t c = 0; c < columns; ++c) {
        bool empty = true;
        for (const std::vector<bool>& row : blanks) {
          if (c < row.size() && !row[c]) empty = false;
        }
        if (!empty) continue;
        json::Value found =
            issue("warning", "blankColumn", fmt::format("Column {} of a table is empty: it looks like spacing", c + 1));
        found.set("fix", json::Value("Delete the column and use cell margins instead"));
        at_cell(std::move(found), 0, static_cast<uint32_t>(c));
      }
    }
  }
  if (merged) {
    json::Value found = issue("tip", "mergedCells", "Table has merged cells, which screen readers can lose track of");
    found.set("fix", json::Value("Split the merged cells (Table Layout › Merge)"));
    at_cell(std::move(found), 0, 0);
  }
}

std::vector<json::Value> check(const doc::Document& document) {
  Checker checker(document);
  checker.run();
  std::vector<json::Value>& issues = checker.issues();
  std::stable_sort(issues.begin(), issues.end(),
                   [](const json::Value& a, const json::Value& b) { return rank(a) < rank(b); });
  if (issues.size() > ISSUES_RETURNED) issues.resize(ISSUES_RETURNED);
  return std::move(issues);
}

}  // namespace brivel::engine::cmd::accessibility

namespace brivel::engine::cmd::tools {

CmdResult<json::Value> accessibility(Session& session, const json::Value&) {
  std::vector<json::Value> issues = accessibility::check(session.doc);
  const bool ok = issues.empty();
  json::Value list = json::Value::array();
  for (json::Value& found : issues) list.push(std::move(found));
  return json::Value::object({{"issues", std::move(list)}, {"ok", json::Value(ok)}});
}

}  // namespace brivel::engine::cmd::tools
