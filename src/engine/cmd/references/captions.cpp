// Captions and the renumbering of SEQ and STYLEREF fields.

#include "engine/cmd/references/references.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "doc/style/list_labels.h"
#include "doc/style/num_format.h"
#include "doc/table/table.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/field_code.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/support.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/fields/fields.h"
#include "unicode/unicode.h"

#include <array>
#include <map>
#include <unordered_map>

namespace brivel::engine::cmd::references {
namespace {

// Builds caption paragraphs and works out the results of SEQ and STYLEREF fields. A caption goes
// in with empty field results; the renumbering then walks the body once in document order,
// carrying heading counts, list counters and one counter per SEQ identifier from field to field.
// New results are gathered during the walk and written only after it, so the tree isn't changed
// while it is being read. The bookmark functions stand apart from this: they find the text between
// a bookmark's start and its end mark.
constexpr size_t LABEL_MAX = 40;
constexpr std::array<std::string_view, 5> SEPARATORS = {"-", ".", ":", "\u2014", "\u2013"};

// Quotes and backslashes go because the label also ends up in a field instruction, where they are
// syntax. The limit counts kept code points, not bytes, so no character is cut in half. A label
// with nothing left becomes "Figure".
std::string clean_label(std::string_view given) {
  std::string label;
  size_t chars = 0;
  for (size_t at = 0; at < given.size() && chars < LABEL_MAX;) {
    const unicode::Decoded d = unicode::decode_utf8(given, at);
    if (!is_control_char(d.cp) && d.cp != '"' && d.cp != '\\') {
      label.append(given.substr(at, d.len));
      ++chars;
    }
    at += d.len;
  }
  std::string trimmed(trim_field_space(label));
  return trimmed.empty() ? std::string("Figure") : trimmed;
}

// Runs of field space count as one break, so no empty words come out. The views point into `text`,
// which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  size_t start = std::string_view::npos;
  while (at < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (is_field_space(d.cp)) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += d.len;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// The label's last word without the punctuation around it ("Chapter 2."
// gives "2", "(iv)" gives "iv"); empty when nothing is left.
std::string label_number(std::string_view label) {
  const auto all = words(label);
  if (all.empty()) return {};
  std::string_view word = all.back();
  const auto keeps = [](char32_t c) { return unicode::is_alphabetic(c) || unicode::is_numeric(c); };
  // Only the ends are stripped: "Section 2.1." gives "2.1", with the inner point kept. A word of
  // punctuation alone is used up here, and the second loop then has nothing to do.
  while (!word.empty()) {
    const unicode::Decoded d = unicode::decode_utf8(word, 0);
    if (keeps(d.cp)) break;
    word.remove_prefix(d.len);
  }
  while (!word.empty()) {
    const unicode::Decoded d = unicode::decode_utf8_before(word, word.size());
    if (keeps(d.cp)) break;
    word.remove_suffix(d.len);
  }
  return std::string(word);
}

// Stays at the top value instead of wrapping to 0; a SEQ field can set its count that high with
// \r.
uint32_t add_one(uint32_t n) { return n == UINT32_MAX ? n : n + 1; }

// The number a STYLEREF or SEQ argument names: "Heading 2", "2", "+2".
std::optional<uint64_t> heading_arg(std::string_view arg) {
  // The prefix is matched with its capital H. "Heading 2" leaves " 2", which the trim turns into
  // "2".
  if (arg.size() >= 7 && arg.starts_with("Heading")) arg.remove_prefix(7);
  return read_unsigned(trim_field_space(arg), UINT64_MAX);
}

// State of one SEQ identifier: `count` is the last number given out, `key` the heading count under
// which it last started over. Both begin at 0, so a field with \s that comes before the first
// heading of its level causes no restart.
struct Sequence {
  uint32_t count = 0;
  uint32_t key = 0;
};

// Indexed by heading level, with ten slots so that levels 1 to 9 need no offset. `count` runs on
// through the document and isn't set back by a higher heading, while `number` and `text` describe
// the latest heading of the level.
struct Headings {
  std::array<uint32_t, 10> count{};
  std::array<std::string, 10> number;
  std::array<std::string, 10> text;
};

// The new result of a field, or nothing to leave it alone.
std::optional<std::string> field_result(const doc::obj::Field& field, Headings& headings,
                                        std::unordered_map<std::string, Sequence>& sequences) {
  if (field.locked) return std::nullopt;
  const FieldCode code = FieldCode::parse(field.instr);
  if (code.args.empty()) return std::nullopt;
  if (code.name == "STYLEREF") {
    const auto n = heading_arg(code.args[0]);
    if (!n || *n < 1 || *n > 9) return std::nullopt;
    // Before the first heading of that level both strings are empty. That is still a result and
    // clears the field, unlike the nullopt above, which leaves it alone.
    return code.has('s') || code.has('n') ? headings.number[*n] : headings.text[*n];
  }
  if (code.name != "SEQ") return std::nullopt;
  // The first use of an identifier creates its sequence at 0.
  Sequence& seq = sequences[code.args[0]];
  std::optional<uint32_t> key;
  if (const auto level = code.arg('s')) {
    // A level that isn't a number from 1 to 9 leaves `key` empty, and the field then counts as if
    // it had no \s.
    if (const auto n = read_unsigned(*level, UINT64_MAX); n && *n >= 1 && *n <= 9) key = headings.count[*n];
  }
  // Has to come before the counting below. With \s 1 after the first Heading 1, key 0 differs from
  // 1, so the count restarts and the field gets 1, the next one 2; after the second Heading 1 the
  // key is 2 and the field gets 1 again.
  if (key && seq.key != *key) {
    seq.count = 0;
    seq.key = *key;
  }
  const auto restart = code.arg('r');
  const auto restart_at = restart ? read_unsigned(*restart, UINT32_MAX) : std::nullopt;
  // \r sets the number itself: \r 5 gives 5, and the next plain field 6. It wins over \c, which
  // repeats the current count. A \r whose value can't be read falls through to the other cases.
  if (restart_at) {
    seq.count = static_cast<uint32_t>(*restart_at);
  } else if (!code.has('c')) {
    seq.count = add_one(seq.count);
  }
  // Comes after the counting, so a hidden field still takes its number and only shows nothing.
  if (code.has('h')) return std::string();
  return doc::format(layout::fields::format_switch(field.instr).value_or(doc::NumFormat::Decimal), seq.count);
}

}  // namespace

// Case carries meaning here: "roman" gives small numerals and "ROMAN" capitals. An unknown name
// falls back to ARABIC instead of failing.
std::string_view seq_format(std::string_view name) {
  if (name == "alphabetic" || name == "lowerLetter") return "alphabetic";
  if (name == "ALPHABETIC" || name == "upperLetter") return "ALPHABETIC";
  if (name == "roman" || name == "lowerRoman") return "roman";
  if (name == "ROMAN" || name == "upperRoman") return "ROMAN";
  return "ARABIC";
}

// With `only`, just the field at that path and index is rewritten, but the whole body is still
// walked, since a field's number depends on the headings and fields before it.
CmdResult<void> update_seq(Session& session, const BodyField* only) {
  doc::Document& d = session.doc;
  const doc::NumIndex numbering(d.numbering);
  doc::Counters counters;
  Headings headings;
  std::unordered_map<std::string, Sequence> sequences;
  // The numbering a style gives its paragraphs, by style id.
  std::map<std::string, std::optional<doc::NumRef>, std::less<>> style_numbering;
  const auto numbering_of = [&](const doc::Paragraph& para) -> std::optional<doc::NumRef> {
    // Numbering set on the paragraph itself wins over what its style gives.
    if (para.props->numbering) return para.props->numbering;
    const std::string_view style = para.props->style ? std::string_view(*para.props->style) : std::string_view();
    auto found = style_numbering.find(style);
    if (found == style_numbering.end()) {
      // Only the style goes into the lookup, not the paragraph's other formatting, so the answer
      // fits every paragraph of that style and can be kept. Paragraphs without a style share the
      // empty key.
      doc::ParaProps only_style;
      only_style.style = para.props->style;
      found = style_numbering.emplace(std::string(style), d.styles->resolve_para_in(only_style, nullptr).numbering)
                  .first;
    }
    return found->second;
  };
  // The body is walked in place, cells included: a long document holds
  // few fields, and listing every paragraph's path first costs more than
  // the renumbering itself.
  std::vector<std::pair<doc::Path, std::vector<std::pair<size_t, std::string>>>> changed;
  // Paragraphs of equal formatting share one record: what it says about
  // lists and headings is worked out once for a run of them.
  const doc::ParaProps* last_props = nullptr;
  std::optional<doc::NumRef> last_numbering;
  std::optional<uint8_t> last_heading;
  const auto visit = [&](const doc::Paragraph& para, const doc::Path& path) {
    const doc::ParaProps* props = &*para.props;
    // Compared by address: an equal record stored elsewhere is merely worked out again.
    if (props != last_props) {
      last_props = props;
      last_numbering = numbering_of(para);
      last_heading = heading_style_level(para);
    }
    std::optional<doc::ListLabel> label;
    // A num of 0 means no list. Labels are taken for paragraphs without fields too, ahead of the
    // early return below, because later heading numbers depend on the list items before them.
    if (last_numbering && last_numbering->num != 0) {
      label = counters.next_label(numbering, last_numbering->num, last_numbering->level);
    }
    if (const auto level = last_heading) {
      headings.count[*level] = add_one(headings.count[*level]);
      // The list label gives the number if it holds one, so "Chapter 2." is kept as "2"; otherwise
      // the running count does, so the third unnumbered heading of a level gets "3". This is done
      // before the paragraph's own fields are read, so a field inside a heading sees that heading.
      std::string number = label ? label_number(label->text) : std::string();
      headings.number[*level] = number.empty() ? std::to_string(headings.count[*level]) : std::move(number);
      headings.text[*level] = std::string(trim_field_space(para.plain_text()));
    }
    if (para.objects.empty()) return;
    std::vector<std::pair<size_t, std::string>> results;
    const bool wanted = !only || only->path == path;
    for (size_t k = 0; k < para.objects.size(); ++k) {
      const auto* field = para.objects[k].as<doc::obj::Field>();
      if (!field) continue;
      // Every field before the one wanted still counts in its sequence.
      auto result = field_result(*field, headings, sequences);
      if (!wanted || (only && k != only->index)) continue;
      // Results that already match are left out, so an up-to-date paragraph adds nothing to
      // `changed`.
      if (result && *result != field->result) results.emplace_back(k, std::move(*result));
    }
    if (!results.empty()) changed.emplace_back(path, std::move(results));
  };
  doc::Path path;
  // The lambda gets itself as an argument in order to recurse. `path` is shared by all levels, so
  // each push needs its pop: the first block in row 0, cell 1 of a table at block 3 is visited as
  // 3, 0, 1, 0. Tables at the depth limit are skipped with their contents.
  const auto walk = [&](const auto& self, const doc::BlockList& blocks, uint32_t depth) -> void {
    for (size_t k = 0; k < blocks.size(); ++k) {
      path.push(static_cast<uint32_t>(k));
      const doc::Block& block = *blocks[k];
      if (const doc::Paragraph* para = block.para()) {
        visit(*para, path);
      } else if (const doc::Table* table = block.table(); table && depth < doc::fields::MAX_TABLE_DEPTH) {
        for (size_t r = 0; r < table->rows.size(); ++r) {
          for (size_t c = 0; c < table->rows[r].cells.size(); ++c) {
            path.push(static_cast<uint32_t>(r));
            path.push(static_cast<uint32_t>(c));
            self(self, table->rows[r].cells[c].blocks, depth + 1);
            path.pop();
            path.pop();
          }
        }
      }
      path.pop();
    }
  };
  walk(walk, d.body, 0);
  return set_field_results(session, std::move(changed));
}

// Adds a caption next to the top-level block that holds the caret. Label "Figure" with chapter 1
// and text "Map" gives "Figure ", STYLEREF 1 \s, "-", SEQ Figure \* ARABIC \s 1 and ": Map".
CmdResult<json::Value> caption(Session& session, const json::Value& params) {
  const std::string label = clean_label(p::str(params, "label").value_or("Figure"));
  std::string identifier;
  // SEQ reads its identifier as one argument, so the words are joined: "Data Table" becomes
  // Data_Table.
  for (std::string_view word : words(label)) {
    if (!identifier.empty()) identifier += '_';
    identifier += word;
  }
  const std::string text(p::str(params, "text").value_or(""));
  const bool above = p::str(params, "position") == std::optional<std::string_view>("above");
  const std::string_view format = seq_format(p::str(params, "format").value_or("ARABIC"));
  std::optional<uint64_t> chapter;
  // A chapter outside 1 to 9 is ignored, not refused, and the caption gets no chapter number.
  if (const auto n = p::u64(params, "chapter"); n && *n >= 1 && *n <= 9) chapter = *n;
  std::string_view separator = "-";
  if (const auto given = p::str(params, "separator")) {
    for (std::string_view known : SEPARATORS) {
      if (*given == known) separator = known;
    }
  }

  use_builtin_style(session.doc, "Caption");
  doc::Paragraph para = doc::Paragraph().styled("Caption");
  const doc::CharPropsRef plain;
  const auto check = [](std::expected<void, doc::DocError> done) -> CmdResult<void> {
    if (!done) return std::unexpected(CmdError::from(done.error()));
    return {};
  };
  const auto append_text = [&](std::string_view s) -> CmdResult<void> {
    // Each piece goes at the current end of the paragraph, so the order of the calls below is the
    // order in the caption.
    auto done = para.insert_text(para.text.size(), s, plain);
    if (!done) return std::unexpected(CmdError::from(done.error()));
    return {};
  };
  const auto append_field = [&](std::string instr) {
    return check(para.insert_object(para.text.size(), doc::obj::Field{std::move(instr), "", false, false}, plain));
  };
  if (p::boolean(params, "excludeLabel") != true) TRY(append_text(label + " "));
  std::string seq = "SEQ " + identifier + " \\* " + std::string(format);
  // The same level goes into both fields: STYLEREF shows the chapter number and \s restarts the
  // sequence at each such heading, so the first figure under the second chapter reads "2-1".
  if (chapter) {
    TRY(append_field("STYLEREF " + std::to_string(*chapter) + " \\s"));
    TRY(append_text(separator));
    seq += " \\s " + std::to_string(*chapter);
  }
  TRY(append_field(std::move(seq)));
  if (!text.empty()) TRY(append_text(": " + text));

  const doc::Pos& caret = session.sel.focus;
  // Only the first path step counts, so a caret inside a table cell puts the caption beside the
  // whole table. From block 4, "above" inserts at 4 and pushes that block down; any other position
  // inserts at 5.
  const uint32_t top = caret.path.empty() ? 0 : caret.path[0];
  const uint32_t index = above ? top : top + 1;
  auto inserted = session.doc.insert_block(caret.story, doc::Path::top(index), doc::Block(std::move(para)));
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  TRY(update_seq(session));
  // `para` was moved into the document, so the paragraph is looked up again to put the caret at
  // its end.
  const doc::Paragraph* placed = session.doc.para(caret.story, doc::Path::top(index));
  const doc::StoryRef story = caret.story;
  session.sel = Selection::caret(doc::Pos{story, doc::Path::top(index), placed ? placed->text.size() : 0});
  return sel_result(session);
}

// The first bookmark of that name is used; nothing comes back if there is none.
std::optional<std::string> bookmark_text(const doc::Document& document, std::string_view name) {
  for (const auto& [found, pos] : document.bookmarks()) {
    if (found == name) return bookmark_text_at(document, name, pos);
  }
  return std::nullopt;
}

std::optional<std::string> bookmark_text_at(const doc::Document& document, std::string_view name,
                                            const doc::Pos& start) {
  const doc::Paragraph* para = document.para(start.story, start.path);
  if (!para) return std::nullopt;
  // Stands when no matching end mark follows in this paragraph, so a bookmark that runs on into
  // later paragraphs gives the text up to the end of its first one.
  uint64_t end = para->text.size();
  const std::vector<uint64_t> anchors = para->object_offsets();
  for (size_t k = 0; k < anchors.size() && k < para->objects.size(); ++k) {
    // An end mark at or before the start can't close this bookmark, even with the same name.
    if (anchors[k] <= start.off) continue;
    const auto* close = para->objects[k].as<doc::obj::BookmarkEnd>();
    if (close && close->name == name) {
      end = anchors[k];
      break;
    }
  }
  doc::Pos to = start;
  to.off = end;
  // What a reader sees there: text deleted under tracking is no part of it.
  return std::string(trim_field_space(seen_copy(document, start, to).plain_text()));
}

}  // namespace brivel::engine::cmd::references
