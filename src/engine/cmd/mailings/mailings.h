#pragma once
// Mail merge: the Mailings tab's commands and the steps they share.
//
// How it works
// ------------
// The session keeps the recipient list (MergeState). A merge field is a
// simple field object whose instruction is MERGEFIELD, ADDRESSBLOCK,
// GREETINGLINE or one of the rules IF, NEXT, NEXTIF, SKIPIF, MERGEREC; its
// result shows «Name» placeholders or, in preview, the current record's
// values. `refresh` rewrites those results in the body, headers and
// footers; "mailings.finish" copies the body once per record with every
// merge field replaced by its text. Envelopes and labels build new
// documents (or, for an envelope, a first section) from fixed tables.

#include "engine/cmd_error.h"
#include "engine/command.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::doc {
class BlockList;
}

namespace brivel::engine::cmd::mailings {

/// The 17 rows of the Mailings tab, in ribbon order.
std::span<const CommandSpec> specs();

/// Availability: records loaded.
std::optional<std::string_view> has_recipients(const Session& session);
/// Availability: field names or records loaded.
std::optional<std::string_view> has_list(const Session& session);

// --- recipients (recipients.cpp)

/// The text of one cell: the first field named `name` ignoring ASCII case;
/// empty for no such field, no such record or a short row.
std::string value(const Session& session, size_t row, std::string_view name);
/// The address roles ("firstName", "city", …) mapped to the field names
/// that fill them, or null.
json::Value address_map(std::span<const std::string> fields);
/// A JSON value as cell text: null empty, a string itself, anything else
/// its compact JSON.
std::string cell(const json::Value& value);
/// The rows of delimited text (comma, semicolon or tab, chosen by the
/// first line); rows of only empty cells are dropped; at most 100001 rows.
std::vector<std::vector<std::string>> parse_csv(std::string_view text);
/// The ASCII-lowercased extension of a path's last component, or none
/// (".csv" has none, "a." an empty one).
std::optional<std::string> extension(std::string_view path);

// --- merge fields (fields.cpp)

/// What one merge field does for a record.
struct MergeText {
  std::string text;
};
struct MergeNext {};
struct MergeSkip {};
using MergeAction = std::variant<MergeText, MergeNext, MergeSkip>;

/// The name, between double quotes when it holds a blank.
std::string quote(std::string_view name);
/// The field name of a MERGEFIELD instruction (the word in capitals).
std::optional<std::string> mergefield_name(std::string_view instr);
/// What a merge field shows while not merged; none for other fields.
std::optional<std::string> placeholder(std::string_view instr);
/// A merge field evaluated for a 0-based record; none for other fields.
std::optional<MergeAction> act(const Session& session, std::string_view instr, size_t record);
/// An IF, NEXTIF or SKIPIF condition for a record, and the texts of the
/// branches after the comparison value.
struct Condition {
  bool holds = false;
  std::vector<std::string> branches;
};
Condition condition(const Session& session, std::string_view instr, size_t record);
/// A text read as a number the way conditions read them: optional "+" or
/// "-", digits with fraction and exponent, inf, infinity, nan in any case.
std::optional<double> read_number(std::string_view text);
/// Whether the blocks hold a merge field (tables searched to depth 32).
bool has_merge_fields(const doc::BlockList& blocks, size_t depth);
/// Inserts a merge field at the selection and refreshes the merge fields.
[[nodiscard]] CmdResult<json::Value> insert_field(Session& session, std::string instr, std::string result);

/// The address block of a record: name, company, address, city line and
/// country, the empty ones dropped, joined by line feeds.
std::string address_block(const Session& session, size_t record);
/// "Dear {first last}," or "Dear Sir or Madam,".
std::string greeting(const Session& session, size_t record);

// --- preview and merge (merge.cpp)

/// Rewrites the shown result of every merge field of the body, headers
/// and footers.
void refresh(Session& session);
/// The distinct MERGEFIELD names of the body, headers and footers, in
/// order of first use.
std::vector<std::string> merge_fields(const Session& session);
/// Replaces the merge fields of the blocks by their texts for the record
/// under `cursor`, moving it on NEXT fields; false when a SKIPIF holds.
bool merge_blocks(const Session& session, doc::BlockList& blocks, size_t& cursor, size_t end, size_t depth);

// --- handlers
[[nodiscard]] CmdResult<json::Value> start(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> recipients(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> edit_recipients(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> match_fields(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_merge_field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_address_block(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_greeting_line(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> rules(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> highlight_fields(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> preview(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> next(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> previous(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> find_recipient(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> check_errors(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> finish(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> envelopes(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> labels(Session& session, const json::Value& params);

/// Keeps the session's document among its versions under `label` when it
/// has unsaved changes, before a command replaces it.
void keep_before_replacing(Session& session, std::string_view label);

// --- labels (labels.cpp)

/// One label stock: its sheet and the place of its labels, points.
struct LabelProduct {
  std::string_view id;
  std::string_view kind;
  std::string_view paper;
  uint32_t cols = 0;
  uint32_t rows = 0;
  float width = 0;
  float height = 0;
  float top = 0;
  float side = 0;
  float h_pitch = 0;
  float v_pitch = 0;

  /// The product with exactly this id.
  static const LabelProduct* by_id(std::string_view id);
};

}  // namespace brivel::engine::cmd::mailings
