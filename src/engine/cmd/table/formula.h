#pragma once
// The formula language of table formula fields, as other word processors
// write it in "= (formula)" fields: numbers, + - * / ^ and parentheses,
// cell references (A1: column letters, then the row number counted from 1;
// cells by their index in the row) and the list functions SUM, AVERAGE,
// COUNT, MAX, MIN and PRODUCT, whose arguments are values, cells, ranges
// (A1:B3) and the directions ABOVE, BELOW, LEFT and RIGHT from the formula's
// own cell. A cell without a number counts as 0 in arithmetic and is passed
// over in a list.

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::table {

/// The value of `formula` (upper-cased ASCII, its leading "=" optional) in
/// the cell (row, cell) of `table`; or why it has none: why it does not read
/// and at which character of `formula`, or a division by zero.
[[nodiscard]] std::expected<double, std::string> evaluate_formula(std::string_view formula, const doc::Table& table,
                                                                  uint32_t row, uint32_t cell);

}  // namespace brivel::engine::cmd::table
