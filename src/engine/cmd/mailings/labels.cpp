// Labels: one sheet of label stock as a new document, a page whose margins
// put a fixed table exactly over the labels, with spacer columns and rows
// where the stock leaves gaps.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/p.h"
#include "engine/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

namespace brivel::engine::cmd::mailings {
namespace {

// The A4 stock is measured in millimetres.
constexpr float PT_PER_MM = 72.0f / 25.4f;
// For example, 63.5 mm is 180 points.
constexpr float mm(float v) { return v * PT_PER_MM; }

// The numbers follow the order of LabelProduct: columns, rows, width, height, top, side, then the
// two pitches. A pitch runs from the start of one label to the start of the next, so 189 wide at a
// pitch of 198 leaves a gap of 9. The first entry is the default product, so its place matters.
constexpr std::array<LabelProduct, 9> PRODUCTS = {{
    {"letter-3x10", "address", "Letter", 3, 10, 189, 72, 36, 13.5f, 198, 72},
    {"letter-2x10", "address", "Letter", 2, 10, 288, 72, 36, 11.25f, 301.5f, 72},
    {"letter-2x7", "address", "Letter", 2, 7, 288, 96, 60, 11.25f, 301.5f, 96},
    {"letter-2x5", "shipping", "Letter", 2, 5, 288, 144, 36, 11.25f, 301.5f, 144},
    {"letter-4x20", "return", "Letter", 4, 20, 126, 36, 36, 21.6f, 147.6f, 36},
    {"a4-3x7", "address", "A4", 3, 7, mm(63.5f), mm(38.1f), mm(15.15f), mm(7.21f), mm(66.04f), mm(38.1f)},
    {"a4-2x7", "address", "A4", 2, 7, mm(99.1f), mm(38.1f), mm(15.15f), mm(4.65f), mm(101.6f), mm(38.1f)},
    {"a4-3x8", "address", "A4", 3, 8, mm(63.5f), mm(33.9f), mm(12.9f), mm(7.21f), mm(66.04f), mm(33.9f)},
    {"a4-2x4", "shipping", "A4", 2, 4, mm(99.1f), mm(67.7f), mm(13.1f), mm(4.65f), mm(101.6f), mm(67.7f)},
}};

// These caps apply to counts given by the caller. With spacers between the labels, the table stays
// within 79 rows and 19 columns.
constexpr uint64_t MAX_ROWS = 40;
constexpr uint64_t MAX_COLS = 10;
constexpr size_t MAX_LINES = 20;
// A gap narrower than this is no gap worth a spacer.
constexpr float MIN_GAP = 0.5f;
constexpr float TEXT_INDENT = 9.0f;

// One row or column of the table: a label, or the spacer between two labels.
struct Slot {
  float size = 0;
  bool label = false;
};

// Puts a spacer between labels but none after the last: 3 labels of 189 at a pitch of 198 give
// 189, 9, 189, 9, 189. A pitch smaller than the label counts as no gap.
std::vector<Slot> slots(uint64_t n, float size, float pitch) {
  const float gap = std::max(pitch - size, 0.0f);
  std::vector<Slot> out;
  for (uint64_t i = 0; i < n; ++i) {
    out.push_back({size, true});
    if (i + 1 < n && gap > MIN_GAP) out.push_back({gap, false});
  }
  return out;
}

// A given 0 becomes 1 and one above the cap becomes the cap; without a number the product's own
// count stands.
uint64_t count_param(const json::Value& params, std::string_view key, uint64_t product, uint64_t cap) {
  const auto given = p::u64(params, key);
  if (!given) return product;
  return std::clamp<uint64_t>(*given, 1, cap);
}

// A 1-based position of "single": a non-negative integer, 0 and anything
// else counting as 1.
uint64_t position(const json::Value& single, std::string_view key) {
  const json::Value* v = single.get(key);
  const auto n = v && v->is_integer() ? v->as_u64() : std::nullopt;
  return n && *n > 0 ? *n : 1;
}

// Makes one paragraph per line and drops lines past MAX_LINES. Empty text still yields one empty
// paragraph, so a blank label's cell isn't left without a block.
doc::BlockList label_blocks(std::string_view text) {
  doc::BlockList blocks;
  size_t at = 0;
  for (size_t line = 0; line < MAX_LINES; ++line) {
    const size_t lf = text.find('\n', at);
    const std::string_view part = text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    doc::Paragraph para = doc::Paragraph::with_text(part, doc::CharProps()).styled("NoSpacing");
    doc::ParaProps& props = para.props.make_mut();
    props.align = doc::Align::Left;
    props.indent_left = TEXT_INDENT;
    blocks.push_back(doc::para_block(std::move(para)));
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return blocks;
}

}  // namespace

// The pointer leads into the constant table, so it stays valid and the caller must not free it.
const LabelProduct* LabelProduct::by_id(std::string_view id) {
  for (const LabelProduct& product : PRODUCTS) {
    if (product.id == id) return &product;
  }
  return nullptr;
}

// Builds the whole sheet apart from the session and swaps it in at the end, so an unknown product
// returns with the open document unchanged.
CmdResult<json::Value> labels(Session& session, const json::Value& params) {
  const LabelProduct* product = &PRODUCTS[0];
  if (const auto id = p::str(params, "product")) {
    product = LabelProduct::by_id(*id);
    if (!product) return std::unexpected(CmdError::bad_params(fmt::format("unknown label product `{}`", *id)));
  }
  const uint64_t rows = count_param(params, "rows", product->rows, MAX_ROWS);
  const uint64_t cols = count_param(params, "cols", product->cols, MAX_COLS);

  const json::Value* single_param = p::get(params, "single");
  std::optional<std::pair<uint64_t, uint64_t>> single;
  if (single_param && !single_param->is_null()) {
    single = {1, 1};
    if (single_param->is_object()) {
      // Row 99 on a sheet of ten rows means row 10.
      single = {std::min(position(*single_param, "row"), rows), std::min(position(*single_param, "col"), cols)};
    }
  }
  const std::optional<std::string_view> given_text = p::str(params, "text");
  const std::string text(given_text.value_or("Name\nAddress\nCity, ST 00000"));
  bool from_recipients = false;
  if (!single) {
    // An explicit flag wins. Without one, recipients are used when some are loaded and the caller
    // gave no text.
    from_recipients = p::boolean(params, "fromRecipients").value_or(!session.merge.rows.empty() && !given_text);
  }

  const std::vector<Slot> col_slots = slots(cols, product->width, product->h_pitch);
  const std::vector<Slot> row_slots = slots(rows, product->height, product->v_pitch);

  doc::Document sheet;
  doc::SectionProps& section = sheet.last_section;
  const bool a4 = product->paper == "A4";
  section.page_w = a4 ? 595.3f : 612.0f;
  section.page_h = a4 ? 841.9f : 792.0f;
  section.margin_top = product->top;
  section.margin_bottom = 0;
  section.margin_left = product->side;
  // What the labels leave of the page width: 612 - 13.5 - 2 × 198 - 189 = 13.5 for letter-3x10.
  // More columns than fit would make it negative, hence the floor of 0. `cols` is at least 1, so
  // the subtraction can't wrap.
  section.margin_right = std::max(
      section.page_w - product->side - static_cast<float>(cols - 1) * product->h_pitch - product->width, 0.0f);
  section.header = 0;
  section.footer = 0;

  doc::Table table = doc::Table::make(static_cast<uint32_t>(row_slots.size()), static_cast<uint32_t>(col_slots.size()),
                                      product->width);
  table.props.style.reset();
  table.props.borders = doc::Borders{};
  table.props.fixed = true;
  table.grid.clear();
  // The grid needs one width per column slot, in the same order as the cells below.
  for (const Slot& slot : col_slots) table.grid.push_back(slot.size);

  uint64_t filled = 0;
  size_t record = 0;
  uint64_t label_row = 0;
  for (size_t r = 0; r < row_slots.size() && r < table.rows.size(); ++r) {
    doc::Row& row = table.rows[r];
    row.props.height = row_slots[r].size;
    // An exact height keeps a long address from pushing the rows below it off their labels.
    row.props.height_rule = doc::HeightRule::Exact;
    // `label_row` and `label_col` count labels from 1, whereas `r` and `c` count spacers too. On
    // letter-3x10 the cell at index 2 is the second label, which is how `single` addresses it.
    if (row_slots[r].label) ++label_row;
    uint64_t label_col = 0;
    for (size_t c = 0; c < col_slots.size() && c < row.cells.size(); ++c) {
      doc::Cell& cell = row.cells[c];
      cell.props.width = col_slots[c].size;
      // Spacer cells get their width, set just above, but no text.
      if (!row_slots[r].label || !col_slots[c].label) continue;
      ++label_col;
      std::string content;
      if (single) {
        if (single->first == label_row && single->second == label_col) content = text;
      } else if (from_recipients) {
        if (record < session.merge.rows.size()) content = address_block(session, record);
        // Moves on even past the last record, so the remaining labels stay blank.
        ++record;
      } else {
        content = text;
      }
      cell.props.valign = doc::VAlign::Center;
      cell.blocks = label_blocks(content);
      // A record whose address is empty uses up its label without counting as filled.
      if (!content.empty()) ++filled;
    }
  }
  doc::BlockList body;
  body.push_back(doc::make_block(doc::Block(std::move(table))));
  body.push_back(doc::para_block(doc::Paragraph()));
  sheet.body = std::move(body);

  // Has to come before set_document, which replaces the document to be kept.
  keep_before_replacing(session, "Before Labels");
  session.set_document(std::move(sheet));
  // The sheet is a new document, so it must not stay tied to the file of the one it replaced.
  session.path.reset();
  return json::Value::object({{"labels", json::Value(single ? uint64_t{1} : cols * rows)},
                              {"filled", json::Value(filled)},
                              {"product", json::Value(product->id)}});
}

}  // namespace brivel::engine::cmd::mailings
