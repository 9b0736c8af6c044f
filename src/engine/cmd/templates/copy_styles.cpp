// Copying styles between style sheets with the list definitions they use,
// and the Organizer's list of a sheet's styles.
#include "engine/cmd/templates/templates.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "unicode/properties.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace brivel::engine::cmd::templates {
namespace {

// The first style of a sheet by id and by display name (ASCII letters
// folded), kept up to date while styles are stored.
class SheetIndex {
 public:
  explicit SheetIndex(const doc::StyleSheet& sheet) {
    for (size_t k = 0; k < sheet.styles.size(); ++k) add(sheet.styles[k], k);
  }
  std::optional<size_t> by_id(std::string_view id) const {
    auto it = m_ids.find(std::string(id));
    if (it == m_ids.end()) return std::nullopt;
    return it->second;
  }
  std::optional<size_t> by_name(std::string_view name) const {
    auto it = m_names.find(ascii::to_lower(name));
    if (it == m_names.end()) return std::nullopt;
    return it->second;
  }
  // Records a style stored at `index`; earlier entries win, as lookups in
  // the sheet take the first match.
  void add(const doc::Style& style, size_t index) {
    m_ids.emplace(style.id, index);
    m_names.emplace(ascii::to_lower(style.name), index);
  }

 private:
  std::unordered_map<std::string, size_t> m_ids;
  std::unordered_map<std::string, size_t> m_names;
};

// The largest id of a list of records, or nothing when it is empty.
template <typename Record>
std::optional<uint32_t> highest_id(const std::vector<Record>& records) {
  std::optional<uint32_t> high;
  for (const Record& r : records) high = std::max(high.value_or(0), r.id);
  return high;
}

class Copier {
 public:
  Copier(doc::Document& document, const doc::Document& templ)
      : m_doc(document), m_templ(templ), m_tsheet(*templ.styles), m_tindex(m_tsheet) {}

  CopyReport run(std::span<const std::string> requested) {
    collect(requested);
    doc::StyleSheet& sheet = m_doc.styles.make_mut();
    SheetIndex index(sheet);
    copy(sheet, index);
    repair(sheet, index);
    return std::move(m_report);
  }

 private:
  // The requested styles and the partners they bring, at most
  // MAX_COPIED_STYLES; the work list is taken from its end.
  void collect(std::span<const std::string> requested) {
    const SheetIndex doc_index(*m_doc.styles);
    std::vector<std::string> work(requested.begin(), requested.end());
    std::unordered_set<std::string> handled;
    while (!work.empty() && m_collected.size() < MAX_COPIED_STYLES) {
      std::string id = std::move(work.back());
      work.pop_back();
      if (!handled.insert(id).second) continue;
      const std::optional<size_t> at = m_tindex.by_id(id);
      if (!at) continue;
      const doc::Style& style = m_tsheet.styles[*at];
      m_collected.insert(id);
      if (style.linked) {
        if (auto partner = m_tindex.by_id(*style.linked)) {
          const doc::Style& other = m_tsheet.styles[*partner];
          if (other.linked && *other.linked == style.id) work.push_back(other.id);
        }
      }
      if (style.based_on) {
        if (auto parent = m_tindex.by_id(*style.based_on)) {
          const doc::Style& base = m_tsheet.styles[*parent];
          if (!doc_index.by_name(base.name)) work.push_back(base.id);
        }
      }
    }
  }

  // Stores each collected style, in the template's order, under the name
  // it matches or a free id.
  void copy(doc::StyleSheet& sheet, SheetIndex& index) {
    std::unordered_set<std::string> taken;
    for (size_t k = 0; k < m_tsheet.styles.size(); ++k) {
      const doc::Style& style = m_tsheet.styles[k];
      // A later style sharing an id is never what the id names.
      if (!m_collected.contains(style.id) || !taken.insert(style.id).second) continue;
      std::string target;
      if (const std::optional<size_t> match = index.by_name(style.name)) {
        const doc::Style& existing = sheet.styles[*match];
        if (existing.kind != style.kind) {
          m_report.skipped.push_back(style.name);
          continue;
        }
        target = existing.id;
        m_report.replaced.push_back(style.name);
      } else {
        target = index.by_id(style.id) ? sheet.new_id(style.name) : style.id;
        // The sheet always has a free id, but a style is never stored over
        // one that holds it.
        if (index.by_id(target)) {
          m_report.skipped.push_back(style.name);
          continue;
        }
        m_report.added.push_back(style.name);
      }
      doc::Style copied = style;
      copied.id = target;
      const std::optional<size_t> holder = index.by_id(target);
      if (holder && sheet.styles[*holder].builtin) copied.builtin = true;
      if (holder) {
        sheet.styles[*holder] = std::move(copied);
      } else {
        sheet.styles.push_back(std::move(copied));
        index.add(sheet.styles.back(), sheet.styles.size() - 1);
      }
      m_map.emplace(style.id, target);
      m_copied.push_back({k, target});
    }
  }

  // A template style reference as the document knows it: the copy's id,
  // else the document's style of the same name, else nothing.
  std::optional<std::string> mapped(const std::optional<std::string>& ref, const doc::StyleSheet& sheet,
                                    const SheetIndex& index) const {
    if (!ref) return std::nullopt;
    if (auto it = m_map.find(*ref); it != m_map.end()) return it->second;
    if (auto at = m_tindex.by_id(*ref)) {
      if (auto same = index.by_name(m_tsheet.styles[*at].name)) return sheet.styles[*same].id;
    }
    return std::nullopt;
  }

  void repair(doc::StyleSheet& sheet, const SheetIndex& index) {
    for (const auto& [from, target] : m_copied) {
      const doc::Style& source = m_tsheet.styles[from];
      std::optional<std::string> based_on = mapped(source.based_on, sheet, index);
      if (based_on == target) based_on.reset();
      std::optional<std::string> next = mapped(source.next, sheet, index);
      std::optional<std::string> linked;
      if (source.linked) {
        if (auto it = m_map.find(*source.linked); it != m_map.end()) linked = it->second;
      }
      std::optional<doc::NumRef> numbering = source.para.numbering;
      if (numbering && numbering->num != 0) {
        const std::optional<uint32_t> num = import_num(numbering->num, index);
        if (num) {
          numbering->num = *num;
        } else {
          numbering.reset();
        }
      }
      const size_t at = *index.by_id(target);
      doc::Style& style = sheet.styles[at];
      style.based_on = std::move(based_on);
      style.next = std::move(next);
      style.linked = std::move(linked);
      style.para.numbering = numbering;
    }
  }

  // The document's num id for a template num, imported with its abstract
  // list on first use; nothing when the template lacks either or the ids
  // are exhausted.
  std::optional<uint32_t> import_num(uint32_t num_id, const SheetIndex& index) {
    if (auto it = m_nums.find(num_id); it != m_nums.end()) return it->second;
    const doc::Num* num = m_templ.numbering.num(num_id);
    const doc::AbstractNum* abstract = m_templ.numbering.abstract_of(num_id);
    if (!num || !abstract) return std::nullopt;
    constexpr uint32_t LARGEST = std::numeric_limits<uint32_t>::max();
    doc::Numbering& numbering = m_doc.numbering;
    const std::optional<uint32_t> high_abstract = highest_id(numbering.abstracts);
    const std::optional<uint32_t> high_num = highest_id(numbering.nums);
    if (high_abstract == LARGEST || high_num == LARGEST) return std::nullopt;
    doc::AbstractNum fresh = *abstract;
    fresh.id = high_abstract ? *high_abstract + 1 : 0;
    for (doc::Level& level : fresh.levels) {
      if (!level.style) continue;
      if (auto it = m_map.find(*level.style); it != m_map.end()) {
        level.style = it->second;
      } else if (!index.by_id(*level.style)) {
        level.style.reset();
      }
    }
    doc::Num fresh_num = *num;
    fresh_num.id = high_num ? *high_num + 1 : 1;
    fresh_num.abstract_id = fresh.id;
    numbering.abstracts.push_back(std::move(fresh));
    numbering.nums.push_back(fresh_num);
    m_nums.emplace(num_id, fresh_num.id);
    return fresh_num.id;
  }

  doc::Document& m_doc;
  const doc::Document& m_templ;
  const doc::StyleSheet& m_tsheet;
  const SheetIndex m_tindex;
  std::unordered_set<std::string> m_collected;
  // Template id to the id of its copy.
  std::unordered_map<std::string, std::string> m_map;
  // The copies in copying order: template index and target id.
  std::vector<std::pair<size_t, std::string>> m_copied;
  // Template num id to the imported num id.
  std::unordered_map<uint32_t, uint32_t> m_nums;
  CopyReport m_report;
};

json::Value names(const std::vector<std::string>& list) {
  json::Value out = json::Value::array();
  for (const std::string& name : list) out.push(json::Value(name));
  return out;
}

}  // namespace

json::Value CopyReport::to_json() const {
  return json::Value::object({{"added", names(added)}, {"replaced", names(replaced)}, {"skipped", names(skipped)}});
}

CopyReport copy_styles(doc::Document& document, const doc::Document& templ, std::span<const std::string> requested) {
  return Copier(document, templ).run(requested);
}

json::Value style_list(const doc::StyleSheet& sheet) {
  std::vector<std::pair<std::string, const doc::Style*>> order;
  order.reserve(sheet.styles.size());
  for (const doc::Style& style : sheet.styles) order.emplace_back(unicode::to_lower(style.name), &style);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json::Value out = json::Value::array();
  for (const auto& [key, style] : order) {
    out.push(json::Value::object({{"builtIn", json::Value(style->builtin)},
                                  {"id", json::Value(style->id)},
                                  {"name", json::Value(style->name)},
                                  {"type", json::Value(doc::STYLE_KIND_NAMES[static_cast<size_t>(style->kind)])}}));
  }
  return out;
}

}  // namespace brivel::engine::cmd::templates
