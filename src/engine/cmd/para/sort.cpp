// Sorting the selected paragraphs of one block list by their text. Whole
// blocks move, so every paragraph keeps its formatting, list membership,
// objects and edit stamp.

#include "engine/cmd/para/para.h"

#include "base/arc.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace brivel::engine::cmd::para {
namespace {

// The text without Unicode white space at either end.
std::string_view trimmed(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, begin);
    if (!unicode::is_white_space(d.cp)) break;
    begin += d.len;
  }
  size_t end = text.size();
  while (end > begin) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, end);
    if (!unicode::is_white_space(d.cp)) break;
    end -= d.len;
  }
  return text.substr(begin, end - begin);
}

// The number the leading ASCII digits of the trimmed text spell, if any.
std::optional<double> leading_number(std::string_view text) {
  const std::string_view t = trimmed(text);
  size_t n = 0;
  while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  double value = 0;
  std::from_chars(t.data(), t.data() + n, value);
  return value;
}

}  // namespace

std::strong_ordering natural_cmp(std::string_view a, std::string_view b) {
  const std::optional<double> na = leading_number(a);
  const std::optional<double> nb = leading_number(b);
  if (na && nb && *na != *nb) return *na < *nb ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

CmdResult<json::Value> sort(Session& session, const json::Value& params) {
  const bool descending = p::boolean(params, "descending").value_or(false);
  const auto [start, end] = session.sel.ordered();
  const auto& sp = start.path.indices;
  const auto& ep = end.path.indices;
  if (sp.size() != ep.size() || !std::equal(sp.begin(), sp.end() - (sp.empty() ? 0 : 1), ep.begin())) {
    return std::unexpected(CmdError::failed("select paragraphs in one place to sort"));
  }
  const size_t first = start.path.last();
  const size_t last = end.path.last();
  auto container = session.doc.container_mut(start.story, start.path);
  if (!container) return std::unexpected(CmdError::from(container.error()));
  doc::BlockList& blocks = **container;
  if (last >= blocks.size() || first > last + 1) return std::unexpected(CmdError::failed("bad range"));
  for (size_t k = first; k <= last; ++k) {
    if (blocks[k]->is_table()) {
      return std::unexpected(CmdError::failed("sorting tables isn't supported here; use Table › Sort"));
    }
  }
  if (last > first) {
    struct Keyed {
      std::string key;
      Arc<doc::Block> block;
    };
    // Keys once per block: the order they give is the same as working them
    // out per comparison, at a fraction of the cost.
    std::vector<Keyed> keyed;
    keyed.reserve(last - first + 1);
    for (size_t k = first; k <= last; ++k) {
      keyed.push_back({unicode::to_lower(blocks[k]->para()->plain_text()), blocks[k]});
    }
    std::ranges::stable_sort(keyed, [descending](const Keyed& x, const Keyed& y) {
      const std::strong_ordering c = natural_cmp(x.key, y.key);
      return descending ? c > 0 : c < 0;
    });
    for (size_t k = first; k <= last; ++k) {
      blocks[k] = std::move(keyed[k - first].block);
    }
  }
  doc::Pos anchor = start;
  anchor.off = 0;
  session.sel = Selection{anchor, end};
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::para
