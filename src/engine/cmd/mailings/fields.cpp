// Merge fields: their instructions, what they show before merging, what
// they give for a record (rules and conditions included), the commands
// that insert them, and the address block and greeting line.

#include "base/ascii.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/cmd/mailings/text.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>

namespace brivel::engine::cmd::mailings {

std::string_view trim_white(std::string_view text) { return unicode::trim(text); }

// Decodes whole UTF-8 characters, so that any Unicode white space ends the word, not just an ASCII
// blank. Text without white space comes back whole, blank text as an empty view. The view points
// into the caller's text and must not outlive it.
std::string_view first_word(std::string_view text) {
  text = trim_white(text);
  size_t end = 0;
  while (end < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, end);
    if (unicode::is_white_space(d.cp)) break;
    end += d.len;
  }
  return text.substr(0, end);
}

namespace {

constexpr std::string_view MERGEFIELD = "MERGEFIELD";

// Changes ASCII letters alone; the bytes of longer UTF-8 characters fall outside a to z and pass
// through untouched.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The comparison of a condition: less, equal, greater, or unordered (NaN).
enum class Order { Less, Equal, Greater, Unordered };

// Compares as numbers when both sides read as numbers, so "10" is greater than "9". If either side
// doesn't, both are compared as raw text, byte by byte and with case and blanks counting: "10" is
// less than "9a" because '1' sorts before '9'.
Order compare(std::string_view field, std::string_view wanted) {
  const auto a = read_number(trim_white(field));
  const auto b = read_number(trim_white(wanted));
  if (a && b) {
    // Both tests below are false for a NaN, which would then pass for equal.
    if (std::isnan(*a) || std::isnan(*b)) return Order::Unordered;
    return *a < *b ? Order::Less : *a > *b ? Order::Greater : Order::Equal;
  }
  const int c = field.compare(wanted);
  return c < 0 ? Order::Less : c > 0 ? Order::Greater : Order::Equal;
}

// "<>" comes before the unordered case, so a NaN differs from everything and meets no other
// comparison. Whatever isn't one of the operators named here, "=" and an empty text included,
// tests for equality.
bool truth(std::string_view op, Order order) {
  if (op == "<>") return order != Order::Equal;
  if (order == Order::Unordered) return false;
  if (op == ">") return order == Order::Greater;
  if (op == "<") return order == Order::Less;
  if (op == "<=") return order != Order::Greater;
  if (op == ">=") return order != Order::Less;
  return order == Order::Equal;
}

// The role values of a record through the address field map.
struct Roles {
  json::Value map;
  const Session& session;
  size_t record;

  // A role that is unmapped, or mapped to something other than a string, gives an empty text,
  // which `joined` then leaves out.
  std::string get(std::string_view role) const {
    const json::Value* field = map.get(role);
    const std::string* name = field ? field->as_string() : nullptr;
    return name ? value(session, record, *name) : std::string();
  }
};

// Puts the separator between non-empty parts alone, so a missing part leaves no stray blank, comma
// or empty line behind.
std::string joined(std::initializer_list<std::string> parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

// Without the quotes, `mergefield_name` would stop at the first blank and read First Name back as
// First.
std::string quote(std::string_view name) {
  if (name.find(' ') == std::string_view::npos) return std::string(name);
  return fmt::format("\"{}\"", name);
}

// The keyword must be in capitals, unlike the other field words, which go through `upper`. A
// quoted name runs to the next quote, or to the end if there is none; an unquoted one is a single
// word, so switches after it are ignored. No name at all gives an empty string, not none.
std::optional<std::string> mergefield_name(std::string_view instr) {
  const std::string_view t = trim_white(instr);
  if (!t.starts_with(MERGEFIELD)) return std::nullopt;
  const std::string_view rest = trim_white(t.substr(MERGEFIELD.size()));
  if (rest.starts_with('"')) {
    const std::string_view inside = rest.substr(1);
    return std::string(inside.substr(0, inside.find('"')));
  }
  return std::string(first_word(rest));
}

// Callers rely on the difference between none, meaning no merge field, and an empty string,
// meaning a merge field that shows nothing, such as NEXT.
std::optional<std::string> placeholder(std::string_view instr) {
  if (const auto name = mergefield_name(instr)) return fmt::format("\u00ab{}\u00bb", *name);
  const std::string word = upper(first_word(instr));
  if (word == "IF") {
    // An IF counts as a merge field just when it mentions MERGEFIELD. `act` makes the same test,
    // and the two must agree, or a field would be shown as a merge field but not merged.
    if (instr.find(MERGEFIELD) != std::string_view::npos) return std::string();
    return std::nullopt;
  }
  if (word == "NEXT" || word == "NEXTIF" || word == "SKIPIF" || word == "MERGEREC") return std::string();
  if (word == "ADDRESSBLOCK") return std::string("\u00abAddressBlock\u00bb");
  if (word == "GREETINGLINE") return std::string("\u00abGreetingLine\u00bb");
  return std::nullopt;
}

std::optional<double> read_number(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // from_chars takes no leading plus, hence its removal above. A second sign has to be refused
    // here, since "+-5" would otherwise read as -5.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  // from_chars reads "nan(…)" too, which no one writes as a number.
  if (text.empty() || text.find('(') != std::string_view::npos) return std::nullopt;
  double out = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
  // The number must take up the whole text, so "12 kg" is none. This comes before the range check,
  // so that "1e999x" is refused too and doesn't become infinity.
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range of a double: the nearest value, as the reader
    // would round it.
    const bool negative = text.starts_with('-');
    const size_t e = text.find_first_of("eE");
    // from_chars reports too large and too small with the same error and leaves `out` unchanged,
    // so the sign of the exponent decides: "1e-999" gives zero, "1e999" infinity.
    const bool tiny = e != std::string_view::npos && text.substr(e + 1).starts_with('-');
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (error != std::errc()) return std::nullopt;
  return out;
}

// Reads the field from the first pair of braces, and the operator, comparison value and branches
// from the text after the closing brace. The branches are copies and may outlive the instruction;
// `wanted` is a view into it, used before returning.
Condition condition(const Session& session, std::string_view s, size_t record) {
  std::string_view inner;
  if (const size_t open = s.find('{'); open != std::string_view::npos) {
    const size_t close = s.find('}', open + 1);
    inner = s.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  }
  const size_t close = s.find('}');
  const std::string_view rest = close == std::string_view::npos ? std::string_view() : s.substr(close + 1);

  std::string_view op = trim_white(rest);
  // Keeps the leading run of operator characters. When nothing follows them the search gives npos,
  // which min turns into the full length.
  op = op.substr(0, std::min(op.find_first_not_of("<=>"), op.size()));

  Condition out;
  std::string_view wanted;
  size_t piece = 0;
  size_t at = 0;
  // Splits at each double quote, so odd pieces lie inside quotes and even ones between them. For =
  // "Paris" "yes" "no", piece 1 is Paris, piece 3 yes and piece 5 no. The last piece has no quote
  // after it and is still handled before the loop ends.
  while (true) {
    const size_t q = rest.find('"', at);
    const std::string_view text = rest.substr(at, q == std::string_view::npos ? std::string_view::npos : q - at);
    if (piece == 1) wanted = text;
    if (piece >= 3 && piece % 2 == 1) out.branches.emplace_back(text);
    if (q == std::string_view::npos) break;
    at = q + 1;
    ++piece;
  }
  const auto name = mergefield_name(inner);
  // Braces without a MERGEFIELD compare as an empty text.
  const std::string field = name ? value(session, record, *name) : std::string();
  out.holds = truth(op, compare(field, wanted));
  return out;
}

// None tells the caller that the field isn't a merge field. A rule whose condition fails gives an
// empty MergeText instead, so the field still counts as merged and leaves no text.
std::optional<MergeAction> act(const Session& session, std::string_view instr, size_t record) {
  const std::string_view t = trim_white(instr);
  if (const auto name = mergefield_name(t)) return MergeText{value(session, record, *name)};
  const std::string word = upper(first_word(t));
  if (word == "IF") {
    if (t.find(MERGEFIELD) == std::string_view::npos) return std::nullopt;
    Condition c = condition(session, t, record);
    // Branch 0 is the text for a condition that holds, branch 1 the other. Either may be absent
    // from the instruction, and then merges to nothing.
    const size_t branch = c.holds ? 0 : 1;
    return MergeText{branch < c.branches.size() ? std::move(c.branches[branch]) : std::string()};
  }
  if (word == "NEXT") return MergeNext{};
  if (word == "NEXTIF") {
    if (condition(session, t, record).holds) return MergeNext{};
    return MergeText{};
  }
  if (word == "SKIPIF") {
    if (condition(session, t, record).holds) return MergeSkip{};
    return MergeText{};
  }
  // Records count from 0 inside the engine, but the first one shows as 1.
  if (word == "MERGEREC") return MergeText{std::to_string(record + 1)};
  if (word == "ADDRESSBLOCK") return MergeText{address_block(session, record)};
  if (word == "GREETINGLINE") return MergeText{greeting(session, record)};
  return std::nullopt;
}

// `depth` grows by one with each table inside a table, which bounds the recursion; fields nested
// deeper than the limit count as absent.
bool has_merge_fields(const doc::BlockList& blocks, size_t depth) {
  if (depth > 32) return false;
  for (const auto& block : blocks) {
    if (const doc::Paragraph* para = block->para()) {
      for (const doc::InlineObject& object : para->objects) {
        const auto* field = object.as<doc::obj::Field>();
        // Tests whether there is a placeholder, not its text, because rules such as NEXT have an
        // empty one.
        if (field && placeholder(field->instr)) return true;
      }
    } else if (const doc::Table* table = block->table()) {
      for (const doc::Row& row : table->rows) {
        for (const doc::Cell& c : row.cells) {
          if (has_merge_fields(c.blocks, depth + 1)) return true;
        }
      }
    }
  }
  return false;
}

// Reads the character properties before the selected content is deleted, then puts the field where
// the deletion left off. The caret moves behind the field only once the insertion has succeeded.
CmdResult<json::Value> insert_field(Session& session, std::string instr, std::string result) {
  const doc::CharProps props = inserted_props(session);
  auto at = delete_for_insert(session);
  if (!at) return std::unexpected(std::move(at).error());
  auto after = session.doc.insert_object(*at, doc::obj::Field{std::move(instr), std::move(result), false, false}, props);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection::caret(*after);
  session.goal_x.reset();
  // Runs after the insertion so that the new field is covered too; the `result` passed in is just
  // its first text.
  refresh(session);
  return sel_result(session);
}

CmdResult<json::Value> insert_merge_field(Session& session, const json::Value& params) {
  auto name = p::req_str(params, "field");
  if (!name) return std::unexpected(std::move(name).error());
  return insert_field(session, "MERGEFIELD " + quote(*name), fmt::format("\u00ab{}\u00bb", *name));
}

CmdResult<json::Value> insert_address_block(Session& session, const json::Value&) {
  return insert_field(session, "ADDRESSBLOCK", "\u00abAddressBlock\u00bb");
}

CmdResult<json::Value> insert_greeting_line(Session& session, const json::Value&) {
  return insert_field(session, "GREETINGLINE", "\u00abGreetingLine\u00bb");
}

CmdResult<json::Value> rules(Session& session, const json::Value& params) {
  // A missing rule means NEXT, and so does an unknown one through the last branch below.
  const std::string rule = upper(p::str(params, "rule").value_or("NEXT"));
  const std::string field = quote(p::str(params, "field").value_or("Field"));
  const std::string_view value_text = p::str(params, "value").value_or("");
  const std::string_view then_text = p::str(params, "then").value_or("");
  const std::string_view else_text = p::str(params, "else").value_or("");
  // The texts go between double quotes, which nothing escapes: a quote in
  // one would end it early and make the rest a rule of its own.
  const auto refuse_quotes = [](std::initializer_list<std::pair<std::string_view, std::string_view>> texts)
      -> std::optional<CmdError> {
    for (const auto& [key, text] : texts) {
      if (text.find('"') != std::string_view::npos) {
        return CmdError::bad_params(fmt::format("`{}` can't contain a double quote", key));
      }
    }
    return std::nullopt;
  };
  std::string instr;
  if (rule == "MERGEREC") {
    instr = "MERGEREC";
  } else if (rule == "SKIPIF" || rule == "NEXTIF") {
    if (auto refused = refuse_quotes({{"value", value_text}})) return std::unexpected(std::move(*refused));
    instr = fmt::format("{} {{ MERGEFIELD {} }} = \"{}\"", rule, field, value_text);
  } else if (rule == "IF") {
    if (auto refused = refuse_quotes({{"value", value_text}, {"then", then_text}, {"else", else_text}})) {
      return std::unexpected(std::move(*refused));
    }
    // The layout has to match what `condition` takes apart. Field City, value Paris, then Bonjour,
    // else Hello give IF { MERGEFIELD City } = "Paris" "Bonjour" "Hello"; the doubled braces print
    // as single ones.
    instr = fmt::format("IF {{ MERGEFIELD {} }} = \"{}\" \"{}\" \"{}\"", field, value_text, then_text, else_text);
  } else {
    instr = "NEXT";
  }
  return insert_field(session, std::move(instr), "");
}

CmdResult<json::Value> highlight_fields(Session& session, const json::Value& params) {
  MergeState& state = session.merge;
  // Without a value the command toggles the current state.
  state.highlight = p::boolean(params, "value").value_or(!state.highlight);
  return json::Value::object({{"value", json::Value(state.highlight)}});
}

std::string address_block(const Session& session, size_t record) {
  const Roles r{address_map(session.merge.fields), session, record};
  const std::string name = joined({r.get("title"), r.get("firstName"), r.get("lastName")}, " ");
  // State and postal code are joined first, so the comma stands between them and the city: Austin,
  // TX 78701. Without a state it becomes Austin, 78701, and without a city TX 78701.
  const std::string city = joined({r.get("city"), joined({r.get("state"), r.get("postal")}, " ")}, ", ");
  return joined({name, r.get("company"), r.get("address"), city, r.get("country")}, "\n");
}

std::string greeting(const Session& session, size_t record) {
  const Roles r{address_map(session.merge.fields), session, record};
  // The title takes no part, so a record with just a last name gives Dear Smith,.
  const std::string name = joined({r.get("firstName"), r.get("lastName")}, " ");
  return name.empty() ? std::string("Dear Sir or Madam,") : fmt::format("Dear {},", name);
}

}  // namespace brivel::engine::cmd::mailings
