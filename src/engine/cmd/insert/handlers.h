#pragma once
// The Insert module's handlers, one file per group of commands.

#include "doc/props/char_props.h"
#include "engine/command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::insert {

/// The typing properties for content a command puts in itself (a linked
/// text, a field): inserted_props, so that what goes in after deleted
/// text is not deleted too, and is tracked as inserted.
doc::CharProps content_props(Session& session);

// insert.cpp: breaks, drop caps, lines, text from a file.
[[nodiscard]] CmdResult<json::Value> page_break(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> blank_page(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> drop_cap(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> horizontal_line(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> text_from_file(Session& session, const json::Value& params);

// table.cpp
[[nodiscard]] CmdResult<json::Value> table(Session& session, const json::Value& params);

// links.cpp
[[nodiscard]] CmdResult<json::Value> link(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_link(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> bookmark(Session& session, const json::Value& params);

// fields.cpp
[[nodiscard]] CmdResult<json::Value> date_time(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> date_field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> time_field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> page_field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> symbol(Session& session, const json::Value& params);

// header_footer.cpp: headers, footers and page numbers.
struct HfPart {
  CmdResult<uint32_t> id;
  /// The part was made (and the caret section's reference set) just now.
  bool created = false;
};
/// The default header (or footer) part of the caret's section, made with
/// one empty "Header" ("Footer") paragraph when the section names none or
/// names a part that is gone.
HfPart hf_part(Session& session, bool header);
[[nodiscard]] CmdResult<json::Value> header_footer(Session& session, const json::Value& params, bool header);
[[nodiscard]] CmdResult<json::Value> edit_hf(Session& session, bool header);
[[nodiscard]] CmdResult<json::Value> header(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> footer(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> edit_header(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> edit_footer(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> close_header(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_header(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_footer(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> page_number(Session& session, const json::Value& params);

// cover.cpp
[[nodiscard]] CmdResult<json::Value> cover_page(Session& session, const json::Value& params);

// pictures.cpp
/// Checks picture bytes (at most 200 MB, a readable picture), stores them
/// once, sizes the picture (0.75 pt a pixel, or to `width`, then fitted to
/// the caret section's text width) and puts it into the selected drawing
/// canvas or in place of the selection, selected.
[[nodiscard]] CmdResult<json::Value> place_picture(Session& session, std::vector<uint8_t> bytes,
                                                   std::optional<float> width, std::string alt);
[[nodiscard]] CmdResult<json::Value> picture(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> icon(Session& session, const json::Value& params);

// shapes.cpp
/// Refuses while the caret is in a text box's story.
std::optional<std::string_view> outside_text_box(const Session& session);
[[nodiscard]] CmdResult<json::Value> shape(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> text_box(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::insert
