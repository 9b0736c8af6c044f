// Marking index entries: the XE instruction, the cleaning of entry texts,
// and Mark All.

#include "engine/cmd/index/index.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/table/table.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

namespace brivel::engine::cmd::index {
namespace {

constexpr size_t MAX_ENTRY_CHARS = 200;
constexpr std::string_view ENTRY_STYLE = "ListEntry";

CmdError bad(std::string message) { return CmdError::bad_params(std::move(message)); }

// A parameter's cleaned text; empty when it is not a string.
std::string cleaned(const json::Value& params, std::string_view key) {
  const std::optional<std::string_view> text = p::str(params, key);
  return text ? clean(*text) : std::string();
}

bool is_word_char(char32_t c) { return unicode::is_alphabetic(c) || unicode::is_numeric(c); }

// The end of the first whole-word occurrence of `word` in `text`.
std::optional<uint64_t> whole_word(std::string_view text, std::string_view word) {
  size_t from = 0;
  while (from <= text.size()) {
    const size_t at = text.find(word, from);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t end = at + word.size();
    const bool before_ok = at == 0 || !is_word_char(unicode::decode_utf8_before(text, at).cp);
    const bool after_ok = end >= text.size() || !is_word_char(unicode::decode_utf8(text, end).cp);
    if (before_ok && after_ok) return end;
    from = at + 1;
  }
  return std::nullopt;
}

bool skipped_style(const doc::Paragraph& para) {
  if (!para.props->style) return false;
  const std::string_view style = *para.props->style;
  return style == ENTRY_STYLE || style.starts_with("TOC");
}

bool holds_instr(const doc::Paragraph& para, std::string_view instr) {
  for (const doc::InlineObject& object : para.objects) {
    const auto* field = object.as<doc::obj::Field>();
    if (field && field->instr == instr) return true;
  }
  return false;
}

// The end of the word in every paragraph of `blocks` (under `prefix`, which
// is restored) that Mark All gives an XE field, in reading order, table
// cells included.
void find_places(const doc::BlockList& blocks, doc::Path& prefix, std::string_view word, std::string_view instr,
                 std::vector<doc::Pos>& out, uint32_t depth) {
  if (depth > doc::MAX_WALK_DEPTH) return;
  for (size_t i = 0; i < blocks.size(); ++i) {
    prefix.push(static_cast<uint32_t>(i));
    const doc::Block& block = *blocks[i];
    if (const doc::Paragraph* para = block.para()) {
      if (!skipped_style(*para) && !holds_instr(*para, instr)) {
        if (const std::optional<uint64_t> at = whole_word(para->text, word)) {
          out.push_back(doc::Pos{doc::StoryRef::body(), prefix, *at});
        }
      }
    } else if (const doc::Table* table = block.table()) {
      for (size_t r = 0; r < table->rows.size(); ++r) {
        for (size_t c = 0; c < table->rows[r].cells.size(); ++c) {
          prefix.push(static_cast<uint32_t>(r));
          prefix.push(static_cast<uint32_t>(c));
          find_places(table->rows[r].cells[c].blocks, prefix, word, instr, out, depth + 1);
          prefix.pop();
          prefix.pop();
        }
      }
    }
    prefix.pop();
  }
}

doc::InlineObject xe_field(const std::string& instr) { return doc::obj::Field{instr, "", false, false}; }

// A field hidden as entry marks are; under tracking an insertion, which
// Reject All takes away.
doc::CharProps hidden(Session& session) {
  doc::CharProps props;
  props.hidden = true;
  if (session.doc.settings.track_changes) props.ins = new_revision(session, doc::RevisionKind::Insert);
  return props;
}

}  // namespace

std::string clean(std::string_view text) {
  std::string out;
  size_t kept = 0;
  for (size_t at = 0; at < text.size() && kept < MAX_ENTRY_CHARS;) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    at += d.len;
    const bool printable = (d.cp >= 0x20 && d.cp <= 0x7E && d.cp != '"') || d.cp >= 0xA0;
    if (!printable) continue;
    unicode::append_utf8(out, d.cp);
    ++kept;
  }
  return std::string(unicode::trim(out));
}

CmdResult<json::Value> mark_entry(Session& session, const json::Value& params) {
  doc::Document& d = session.doc;
  const std::optional<std::string_view> given = p::str(params, "entry");
  // The entry as a reader sees it: not the text deleted under tracking.
  const auto [from, to] = session.sel.ordered();
  const std::string seen = seen_copy(session.doc, from, to).plain_text();
  const std::string entry = clean(given ? std::string(*given) : seen);
  if (entry.empty()) return std::unexpected(bad("select a word or give `entry`"));

  std::string instr;
  if (!params.is_object()) {
    instr = fmt::format("XE \"{}\"", entry);
  } else {
    const std::string sub = cleaned(params, "subentry");
    instr = sub.empty() ? fmt::format("XE \"{}\"", entry) : fmt::format("XE \"{}:{}\"", entry, sub);
    const std::string see = cleaned(params, "crossReference");
    if (!see.empty()) {
      instr += fmt::format(" \\t \"{}\"", see);
    } else if (const auto mark = p::str(params, "bookmark"); mark && !unicode::trim(*mark).empty()) {
      bool known = false;
      for (const auto& [name, pos] : d.bookmarks()) known = known || name == *mark;
      if (!known) return std::unexpected(bad(fmt::format("no bookmark `{}`", *mark)));
      instr += fmt::format(" \\r {}", unicode::trim(*mark));
    }
    if (p::boolean(params, "bold") == true) instr += " \\b";
    if (p::boolean(params, "italic") == true) instr += " \\i";
  }

  if (p::boolean(params, "all") != true) {
    const auto [start, end] = session.sel.ordered();
    // The entry goes beside a check box, which holds only its symbol.
    auto put = d.insert_object(controls::beside_check_boxes(session, start, end).second, xe_field(instr), hidden(session));
    if (!put) return std::unexpected(CmdError::from(put.error()));
    return json::Value::object({{"entry", json::Value(entry)}, {"marked", json::Value(uint64_t{1})}});
  }

  std::string word;
  if (const auto text = p::str(params, "text")) {
    word = std::string(*text);
  } else {
    word = std::string(unicode::trim(seen));
    if (word.empty()) word = entry;
  }
  if (word.empty()) return std::unexpected(bad("nothing to look for"));

  // Inserting an object moves no block, so the places are found first and
  // filled afterwards; one shared set of properties serves every field.
  std::vector<doc::Pos> places;
  doc::Path prefix;
  find_places(d.body, prefix, word, instr, places, 0);
  // An entry found inside a check box goes beside it: a box holds only its
  // symbol. A paragraph gets one entry, so moving it disturbs no other.
  for (doc::Pos& at : places) at = controls::past_check_boxes(session, at);
  const doc::CharPropsRef props(hidden(session));
  for (const doc::Pos& at : places) {
    auto para = d.para_mut(at.story, at.path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    if (auto put = (*para)->insert_object(at.off, xe_field(instr), props); !put) {
      return std::unexpected(CmdError::from(put.error()));
    }
  }
  const uint64_t marked = places.size();
  session.clamp_selection();
  return json::Value::object({{"entry", json::Value(entry)}, {"marked", json::Value(marked)}});
}

}  // namespace brivel::engine::cmd::index
