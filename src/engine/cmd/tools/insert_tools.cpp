#include "engine/cmd/tools/insert_tools.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "doc/table/table.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/properties.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::tools {
namespace {

// The core properties a field can show, by lower-cased name.
struct PropertyField {
  std::string_view name;
  // The field instruction; the DOCPROPERTY ones name the property in lower
  // case.
  std::string_view instr;
  std::string doc::CoreProps::*value;
};

constexpr std::array<PropertyField, 8> PROPERTY_FIELDS = {{
    {"title", "TITLE", &doc::CoreProps::title},
    {"author", "AUTHOR", &doc::CoreProps::creator},
    {"creator", "AUTHOR", &doc::CoreProps::creator},
    {"subject", "DOCPROPERTY subject", &doc::CoreProps::subject},
    {"keywords", "DOCPROPERTY keywords", &doc::CoreProps::keywords},
    {"comments", "DOCPROPERTY comments", &doc::CoreProps::description},
    {"description", "DOCPROPERTY description", &doc::CoreProps::description},
    {"category", "DOCPROPERTY category", &doc::CoreProps::category},
}};

// "X", a space and the rule the signature goes on.
constexpr std::string_view SIGNATURE_RULE = "X ______________________________";
constexpr std::string_view SIGNATURE_STYLE = "NoSpacing";

constexpr std::string_view DEFAULT_SPREADSHEET = "A,B,C\n1,2,3\n4,5,6";
constexpr std::string_view SPREADSHEET_STYLE = "GridTable1Light";
// As wide as a table's grid can be.
constexpr size_t MAX_SPREADSHEET_COLS = 63;

}  // namespace

CmdResult<json::Value> doc_property(Session& session, const json::Value& params) {
  const std::string name = unicode::to_lower(p::str(params, "name").value_or("Title"));
  const auto field = std::find_if(PROPERTY_FIELDS.begin(), PROPERTY_FIELDS.end(),
                                  [&name](const PropertyField& f) { return f.name == name; });
  if (field == PROPERTY_FIELDS.end()) return std::unexpected(CmdError::bad_params("unknown property"));
  const doc::CharProps props = inserted_props(session);
  const doc::Pos at = TRY(delete_for_insert(session));
  doc::InlineObject object{doc::InlineObject::Field{std::string(field->instr), session.doc.core.*field->value}};
  auto after = session.doc.insert_object(at, std::move(object), props);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection::caret(*after);
  return sel_result(session);
}

CmdResult<json::Value> signature_line(Session& session, const json::Value& params) {
  const std::string_view signer = p::str(params, "signer").value_or("");
  const std::string_view title = p::str(params, "title").value_or("");
  const doc::Pos at = TRY(delete_for_insert(session));
  doc::Fragment block;
  for (const std::string_view line : {SIGNATURE_RULE, signer, title}) {
    if (line.empty()) continue;
    block.blocks.emplace_back(doc::Paragraph::with_text(line, {}).styled(std::string(SIGNATURE_STYLE)));
  }
  // Pasted alone, one paragraph gives only its text to the paragraph it
  // lands in. A block of several gives its style to an unformatted
  // paragraph it starts in; so does the rule alone, so that a signature
  // line is a "NoSpacing" paragraph however many lines it has.
  const doc::Paragraph* target = session.doc.para(at.story, at.path);
  const bool restyle = block.blocks.size() == 1 && target && target->props == doc::ParaProps{};
  auto after = session.doc.insert_fragment(at, block);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  if (restyle) {
    auto para = session.doc.para_mut(at.story, at.path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    (*para)->props = block.blocks[0].para()->props;
    (*para)->rev = doc::para::next_rev();
  }
  // A document from a file may lack the style; a saved file then defines it.
  use_builtin_style(session.doc, SIGNATURE_STYLE);
  session.sel = Selection::caret(*after);
  return sel_result(session);
}

CmdResult<json::Value> insert_object(Session& session, const json::Value& params) {
  const std::string_view path = TRY(p::req_str(params, "path"));
  return session.run("insert.textFromFile", json::Value::object({{"path", json::Value(path)}}));
}

CmdResult<json::Value> insert_spreadsheet(Session& session, const json::Value& params) {
  const std::string_view text = p::str(params, "csv").value_or(DEFAULT_SPREADSHEET);
  const std::vector<std::vector<std::string>> cells = mailings::parse_csv(text);
  size_t widest = 0;
  for (const std::vector<std::string>& row : cells) widest = std::max(widest, row.size());
  const size_t rows = std::max<size_t>(cells.size(), 1);
  const size_t cols = std::clamp<size_t>(widest, 1, MAX_SPREADSHEET_COLS);
  TRY(session.run("insert.table", json::Value::object({{"rows", json::Value(rows)},
                                                       {"cols", json::Value(cols)},
                                                       {"style", json::Value(SPREADSHEET_STYLE)}})));
  // "insert.table" leaves the caret in the new table's first cell.
  const doc::Pos caret = session.sel.focus;
  if (caret.path.size() <= 3) return sel_result(session);
  const doc::Path table_path(std::vector<uint32_t>(caret.path.indices.begin(), caret.path.indices.end() - 3));
  auto table = session.doc.table_mut(caret.story, table_path);
  if (!table) return std::unexpected(CmdError::from(table.error()));
  std::vector<doc::Row>& table_rows = (*table)->rows;
  for (size_t r = 0; r < cells.size() && r < table_rows.size(); ++r) {
    std::vector<doc::Cell>& row = table_rows[r].cells;
    // Under tracking the text is part of its row's insertion.
    doc::CharProps look;
    look.ins = table_rows[r].props.ins;
    for (size_t c = 0; c < cells[r].size() && c < row.size(); ++c) {
      doc::Paragraph para = doc::Paragraph::with_text(cells[r][c], look);
      para.mark = doc::CharProps{};
      row[c].blocks = {doc::para_block(std::move(para))};
    }
  }
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::tools
