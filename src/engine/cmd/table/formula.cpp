/*
 * Reads a table formula and computes its value in one pass, without building a tree.
 * evaluate_formula hands the text, the table and the formula's own cell to a Parser whose methods
 * mirror the grammar: expression calls term, term calls power, and so on down to primary, which
 * reads numbers, parentheses, cells and function calls. They share the cursor m_pos and return
 * either a double or an error text that callers pass straight up. Function lists go through call
 * and list_item, which gather numbers and directions for aggregate to reduce.
 */
#include "engine/cmd/table/formula.h"

#include "doc/table/table.h"
#include "engine/cmd/table/table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace brivel::engine::cmd::table {
namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int MAX_DEPTH = 64;
// Column letters beyond "ZZ" and rows beyond this name no cell of a table.
constexpr uint64_t MAX_ROW = 32767;

enum class Function : uint8_t { Sum, Average, Count, Max, Min, Product };

struct FunctionName {
  std::string_view name;
  Function function;
};
// Names are compared whole and in upper case, so the formula must arrive upper-cased: `sum(A1)` is
// refused at its first letter.
constexpr FunctionName FUNCTIONS[] = {{"SUM", Function::Sum},         {"AVERAGE", Function::Average},
                                      {"COUNT", Function::Count},     {"MAX", Function::Max},
                                      {"MIN", Function::Min},         {"PRODUCT", Function::Product}};

enum class Direction : uint8_t { Above, Below, Left, Right };

struct DirectionName {
  std::string_view name;
  Direction direction;
};
constexpr DirectionName DIRECTIONS[] = {
    {"ABOVE", Direction::Above}, {"BELOW", Direction::Below}, {"LEFT", Direction::Left}, {"RIGHT", Direction::Right}};

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cell reference: (row, cell index), both from 0.
struct CellAt {
  uint64_t row = 0;
  uint64_t cell = 0;
};

// One parser serves one formula. It holds a view of the text and a reference to the table, so both
// must outlive it, and run does not rewind m_pos for a second go.
class Parser {
 public:
  Parser(std::string_view text, const doc::Table& table, uint32_t row, uint32_t cell)
      : m_text(text), m_table(table), m_row(row), m_cell(cell) {}

  std::expected<double, std::string> run() {
    if (peek() == '=') ++m_pos;
    skip_space();
    if (at_end()) return fail("the formula is empty");
    auto value = expression(0);
    if (!value) return value;
    skip_space();
    // The grammar stops quietly at the first thing it cannot use, so leftover text has to be
    // refused here; otherwise `2 3` would give 2.
    if (!at_end()) return fail(fmt::format("unexpected `{}`", m_text[m_pos]));
    return value;
  }

 private:
  using Value = std::expected<double, std::string>;

  bool at_end() const { return m_pos >= m_text.size(); }
  // The '\0' at the end matches no letter, digit or operator, so loops and tests built on peek
  // stop there without a bounds check of their own.
  char peek() const { return at_end() ? '\0' : m_text[m_pos]; }
  void skip_space() {
    while (!at_end() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
  }
  // Blanks are skipped even when the character does not match, so a failed take can move m_pos,
  // but only past spaces and tabs.
  bool take(char c) {
    skip_space();
    if (peek() != c) return false;
    ++m_pos;
    return true;
  }
  std::unexpected<std::string> fail(std::string why) const {
    // m_pos counts from 0 and the message from 1.
    return std::unexpected(fmt::format("{} at character {}", why, m_pos + 1));
  }

  // A list that does not go on where it should end.
  std::unexpected<std::string> unclosed() {
    skip_space();
    if (at_end()) return fail("`)` is missing");
    return fail(fmt::format("unexpected `{}`", peek()));
  }

  // The number of a cell, when it holds one.
  std::optional<double> number_at(uint64_t row, uint64_t cell) const {
    if (row >= m_table.rows.size()) return std::nullopt;
    const auto& cells = m_table.rows[row].cells;
    // Rows can differ in length, so the index is checked against its own row. Callers choose what
    // an empty result means: 0 in arithmetic, passed over in a list.
    if (cell >= cells.size()) return std::nullopt;
    return read_number(cell_text(cells[cell]), "$,");
  }

  // expression := term (("+" | "-") term)*
  Value expression(int depth) {
    // Depth grows with each parenthesis, sign, exponent and function call, not with each operator:
    // a long sum stays in the loop below, while 65 nested parentheses are refused.
    if (depth > MAX_DEPTH) return fail("the formula nests too deeply");
    Value left = term(depth);
    while (left) {
      if (take('+')) {
        const Value right = term(depth);
        if (!right) return right;
        *left += *right;
      } else if (take('-')) {
        const Value right = term(depth);
        if (!right) return right;
        *left -= *right;
      } else {
        break;
      }
    }
    // The loop folds from the left, so 10-4-3 is (10-4)-3 = 3.
    return left;
  }

  // term := power (("*" | "/") power)*
  Value term(int depth) {
    Value left = power(depth);
    while (left) {
      if (take('*')) {
        const Value right = power(depth);
        if (!right) return right;
        *left *= *right;
      } else if (take('/')) {
        const Value right = power(depth);
        if (!right) return right;
        // Negative zero compares equal to 0 and is caught as well. The text is built without fail,
        // so it carries no character position.
        if (*right == 0) return std::unexpected(std::string("the formula divides by zero"));
        *left /= *right;
      } else {
        break;
      }
    }
    return left;
  }

  // power := unary ("^" power)?  (right-associative)
  Value power(int depth) {
    // The sign belongs to the base, so -2^2 is (-2)^2 = 4. The exponent is read by power itself,
    // so 2^3^2 is 2^9 = 512.
    Value base = unary(depth);
    if (!base || !take('^')) return base;
    const Value exponent = power(depth + 1);
    if (!exponent) return exponent;
    return std::pow(*base, *exponent);
  }

  // unary := ("-" | "+") unary | primary
  Value unary(int depth) {
    // Checked here as well as in expression, because a run of signs or of `^` recurses without
    // passing through expression.
    if (depth > MAX_DEPTH) return fail("the formula nests too deeply");
    if (take('-')) {
      const Value v = unary(depth + 1);
      if (!v) return v;
      return -*v;
    }
    if (take('+')) return unary(depth + 1);
    return primary(depth);
  }

  // primary := number | "(" expression ")" | FUNCTION "(" list ")" | cell
  Value primary(int depth) {
    skip_space();
    if (at_end()) return fail("the formula ends too soon");
    const char c = peek();
    if (is_digit(c) || c == '.') return number();
    if (c == '(') {
      ++m_pos;
      Value inner = expression(depth + 1);
      if (!inner) return inner;
      if (!take(')')) return unclosed();
      return inner;
    }
    if (!is_letter(c)) return fail(fmt::format("unexpected `{}`", c));
    const size_t name_start = m_pos;
    while (is_letter(peek())) ++m_pos;
    const std::string_view name = m_text.substr(name_start, m_pos - name_start);
    // Letters followed directly by a digit can only be a cell, so this is settled before functions
    // and names are looked up.
    if (is_digit(peek())) {
      size_t token_end = m_pos;
      while (token_end < m_text.size() && is_digit(m_text[token_end])) ++token_end;
      // cell_ref reads the letters itself, so the cursor goes back to the start of the name.
      m_pos = name_start;
      const std::optional<CellAt> ref = cell_ref();
      if (!ref) {
        // A failed cell_ref leaves m_pos part-way through; going back makes the message point at
        // the start of the reference.
        m_pos = name_start;
        return fail(fmt::format("`{}` names no cell", m_text.substr(name_start, token_end - name_start)));
      }
      skip_space();
      // Without this check `A1:B2` in plain arithmetic would end as a vague complaint about an
      // unexpected `:`.
      if (peek() == ':') return fail("a range stands only in a function's list");
      return number_at(ref->row, ref->cell).value_or(0.0);
    }
    skip_space();
    const bool opens = peek() == '(';
    if (opens) {
      for (const FunctionName& f : FUNCTIONS) {
        if (f.name == name) {
          ++m_pos;  // "("
          return call(f.function, depth + 1);
        }
      }
    }
    // The errors below should point at the name, not at what follows it.
    m_pos = name_start;
    if (opens) return fail(fmt::format("unknown function `{}`", name));
    for (const DirectionName& d : DIRECTIONS) {
      if (d.name == name) return fail(fmt::format("{} stands only in a function's list", name));
    }
    return fail(fmt::format("unknown name `{}`", name));
  }

  Value number() {
    const size_t start = m_pos;
    while (is_digit(peek())) ++m_pos;
    if (peek() == '.') {
      ++m_pos;
      while (is_digit(peek())) ++m_pos;
    }
    // An exponent is taken only when a digit follows the E and its optional sign. In `2E+` the
    // number ends at 2 and the E is left for the caller to refuse.
    if (peek() == 'E') {
      size_t k = m_pos + 1;
      if (k < m_text.size() && (m_text[k] == '+' || m_text[k] == '-')) ++k;
      if (k < m_text.size() && is_digit(m_text[k])) {
        m_pos = k;
        while (is_digit(peek())) ++m_pos;
      }
    }
    double value = 0;
    const char* first = m_text.data() + start;
    const char* last = m_text.data() + m_pos;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return fail("the number is too large");
    // A lone `.` passes the scan above but holds no digits, so from_chars rejects it and the error
    // points at its start.
    if (ec != std::errc() || end != last) {
      m_pos = start;
      return fail("bad number");
    }
    return value;
  }

  // Column letters then a row number from 1.
  std::optional<CellAt> cell_ref() {
    uint64_t column = 0;
    size_t letters = 0;
    while (is_letter(peek())) {
      // Letters count in base 26 with A as 1: AB is 1*26+2 = 28, cell index 27, and ZZ is 702,
      // index 701.
      column = column * 26 + static_cast<uint64_t>(peek() - 'A' + 1);
      ++m_pos;
      if (++letters > 2) return std::nullopt;
    }
    uint64_t row = 0;
    size_t digits = 0;
    while (is_digit(peek())) {
      row = row * 10 + static_cast<uint64_t>(peek() - '0');
      ++m_pos;
      // Five digits reach at most 99999, so the row cannot overflow before it is compared with
      // MAX_ROW.
      if (++digits > 5) return std::nullopt;
    }
    // With at least one letter and a row of 1 or more, neither subtraction below can wrap. B3
    // becomes row 2, cell 1.
    if (letters == 0 || digits == 0 || row == 0 || row > MAX_ROW) return std::nullopt;
    return CellAt{row - 1, column - 1};
  }

  // The numbers of the cells in a direction from the formula's cell.
  void direction_numbers(Direction direction, std::vector<double>& out) const {
    const uint64_t rows = m_table.rows.size();
    // A formula row outside the table counts as having no cells, so LEFT and RIGHT then find
    // nothing.
    const uint64_t row_cells = m_row < rows ? m_table.rows[m_row].cells.size() : 0;
    auto add = [&](uint64_t r, uint64_t c) {
      if (auto n = number_at(r, c)) out.push_back(*n);
    };
    switch (direction) {
      case Direction::Above:
        for (uint64_t r = 0; r < std::min<uint64_t>(m_row, rows); ++r) add(r, m_cell);
        break;
      case Direction::Below:
        // Widened before adding 1, so the largest uint32_t row does not wrap round to 0. ABOVE and
        // BELOW follow the same cell index in each row.
        for (uint64_t r = uint64_t{m_row} + 1; r < rows; ++r) add(r, m_cell);
        break;
      case Direction::Left:
        for (uint64_t c = 0; c < std::min<uint64_t>(m_cell, row_cells); ++c) add(m_row, c);
        break;
      case Direction::Right:
        for (uint64_t c = uint64_t{m_cell} + 1; c < row_cells; ++c) add(m_row, c);
        break;
    }
  }

  // list := item ("," item)* ")"; item := direction | cell (":" cell)? | expression
  Value call(Function function, int depth) {
    std::vector<double> numbers;
    std::vector<Direction> directions;
    // An empty list such as `SUM()` is allowed and reaches aggregate with no numbers.
    if (!take(')')) {
      do {
        skip_space();
        if (!list_item(numbers, directions, depth)) return std::unexpected(m_error);
      } while (take(','));
      if (!take(')')) return unclosed();
    }
    // Cells above and to the left in one list: the row to the left only.
    const bool left = std::ranges::find(directions, Direction::Left) != directions.end();
    // Directions wait until the whole list is read, because LEFT may come after ABOVE:
    // SUM(ABOVE,LEFT) and SUM(LEFT,ABOVE) must both drop ABOVE.
    for (Direction d : directions) {
      if (!(left && d == Direction::Above)) direction_numbers(d, numbers);
    }
    return aggregate(function, numbers);
  }

  // Reads one item and adds to one of the two vectors. False means m_error holds the reason, which
  // call returns.
  bool list_item(std::vector<double>& numbers, std::vector<Direction>& directions, int depth) {
    const size_t start = m_pos;
    size_t end = start;
    while (end < m_text.size() && is_letter(m_text[end])) ++end;
    const std::string_view word = m_text.substr(start, end - start);
    for (const DirectionName& d : DIRECTIONS) {
      if (d.name == word) {
        m_pos = end;
        skip_space();
        if (peek() == ',' || peek() == ')') {
          directions.push_back(d.direction);
          return true;
        }
        m_error = unclosed().error();
        return false;
      }
    }
    // The cell is tried first by itself, because a bare cell without a number is passed over,
    // while in arithmetic it counts as 0. With A1 blank, COUNT(A1) is 0 but COUNT(A1+0) is 1.
    if (end > start && end < m_text.size() && is_digit(m_text[end])) {
      // A cell, or a range of cells.
      const std::optional<CellAt> from = cell_ref();
      if (from) {
        skip_space();
        if (peek() == ':') {
          ++m_pos;
          skip_space();
          const std::optional<CellAt> to = cell_ref();
          if (!to) {
            m_error = fail("the range's end names no cell").error();
            return false;
          }
          // The corners may come in either order, so B3:A1 covers the same cells as A1:B3. Parts
          // beyond the table are passed over by number_at.
          for (uint64_t r = std::min(from->row, to->row); r <= std::max(from->row, to->row); ++r) {
            for (uint64_t c = std::min(from->cell, to->cell); c <= std::max(from->cell, to->cell); ++c) {
              if (auto n = number_at(r, c)) numbers.push_back(*n);
            }
          }
          return true;
        }
        skip_space();
        if (peek() == ',' || peek() == ')') {
          if (auto n = number_at(from->row, from->cell)) numbers.push_back(*n);
          return true;
        }
      }
      // Arithmetic with cells: read the item again as an expression.
      m_pos = start;
    }
    const Value value = expression(depth + 1);
    if (!value) {
      m_error = value.error();
      return false;
    }
    numbers.push_back(*value);
    return true;
  }

  static double aggregate(Function function, const std::vector<double>& numbers) {
    // Negative zero is the neutral start for addition: -0.0 + x is x even when x is itself -0.0,
    // which a start of 0.0 would turn positive.
    double sum = -0.0;
    for (double n : numbers) sum += n;
    switch (function) {
      case Function::Sum:
        return sum;
      case Function::Average:
        // Only cells that gave a number are in the divisor: 2, blank and 4 average to 6/2 = 3.
        return numbers.empty() ? 0.0 : sum / static_cast<double>(numbers.size());
      case Function::Count:
        return static_cast<double>(numbers.size());
      // Over no numbers MAX and MIN give 0, not the far end of the double range.
      case Function::Max:
        return numbers.empty() ? 0.0 : *std::ranges::max_element(numbers);
      case Function::Min:
        return numbers.empty() ? 0.0 : *std::ranges::min_element(numbers);
      case Function::Product: {
        double product = 1.0;
        for (double n : numbers) product *= n;
        return product;
      }
    }
    return sum;
  }

  std::string_view m_text;
  size_t m_pos = 0;
  const doc::Table& m_table;
  uint32_t m_row;
  uint32_t m_cell;
  // Carries an error from list_item, which returns only a bool, to call.
  std::string m_error;
};

}  // namespace

std::expected<double, std::string> evaluate_formula(std::string_view formula, const doc::Table& table, uint32_t row,
                                                    uint32_t cell) {
  return Parser(formula, table, row, cell).run();
}

}  // namespace brivel::engine::cmd::table
