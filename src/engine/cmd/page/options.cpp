// The whole page setup record and the section options: vertical
// alignment, column order, a different first page, odd and even headers,
// the page number format, and the caret's section as a query.

#include "engine/cmd/page/handlers.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/style/num_format.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <algorithm>

namespace brivel::engine::cmd::page {
namespace {

constexpr uint64_t MAX_PAGE_NUMBER_START = 100000;

// The keys a record always writes; a record given with all of them is a
// whole page setup, one with fewer a change to the current one.
const json::Object& always_written() {
  static const json::Value keys = json::to_value(doc::SectionProps{});
  return *keys.as_object();
}

bool is_whole_record(const json::Value& given) {
  const json::Object* members = given.as_object();
  if (!members) return true;
  return std::all_of(always_written().begin(), always_written().end(),
                     [&](const auto& member) { return members->contains(member.first); });
}

// The section with the given keys put over its JSON form, read back as a
// record so that a bad value fails as the record's reader says. A null
// clears a field the record may leave out; any other null reaches the
// reader.
[[nodiscard]] CmdResult<doc::SectionProps> merged(const doc::SectionProps& current, const json::Value& given) {
  json::Value value = json::to_value(current);
  json::Object& members = *value.as_object();
  for (const auto& [key, v] : *given.as_object()) {
    if (v.is_null() && !always_written().contains(key)) {
      members.erase(key);
    } else {
      members.insert_or_assign(key, v);
    }
  }
  auto read = json::from_value<doc::SectionProps>(value);
  if (!read) return std::unexpected(p::nested_error("section", read.error()));
  return std::move(*read);
}

// "value" when it is a boolean, else the opposite of the caret section's flag.
bool flag_target(const Session& session, const json::Value& params, bool doc::SectionProps::*flag) {
  return p::boolean(params, "value").value_or(!(sect(session).*flag));
}

}  // namespace

CmdResult<json::Value> page_setup(Session& session, const json::Value& params) {
  const json::Value* given = p::get(params, "section");
  if (!given) {
    session.request_ui(json::Value::object({{"open", json::Value("pageSetup")}}));
    session.unchanged = true;
    return sect_json(session);
  }
  if (is_whole_record(*given)) {
    auto read = json::from_value<doc::SectionProps>(*given);
    if (!read) return std::unexpected(p::nested_error("section", read.error()));
    return with_sect(session, [&](doc::SectionProps& s) { s = *read; });
  }
  // A bad value fails even when the selection touches no section.
  TRY(merged(sect(session), *given));
  std::optional<CmdError> failure;
  json::Value result = with_sect(session, [&](doc::SectionProps& s) {
    if (failure) return;
    auto next = merged(s, *given);
    if (next) {
      s = std::move(*next);
    } else {
      failure = next.error();
    }
  });
  if (failure) return std::unexpected(*failure);
  return result;
}

CmdResult<json::Value> vertical_align(Session& session, const json::Value& params) {
  const std::optional<std::string_view> value = p::str(params, "value");
  const doc::VAlign align = value == "center" ? doc::VAlign::Center
                            : value == "bottom" ? doc::VAlign::Bottom
                                                : doc::VAlign::Top;
  return with_sect(session, [&](doc::SectionProps& s) { s.valign = align; });
}

CmdResult<json::Value> section_rtl(Session& session, const json::Value& params) {
  const bool rtl = flag_target(session, params, &doc::SectionProps::rtl);
  return with_sect(session, [&](doc::SectionProps& s) { s.rtl = rtl; });
}

CmdResult<json::Value> different_first_page(Session& session, const json::Value& params) {
  const bool title_page = flag_target(session, params, &doc::SectionProps::title_page);
  return with_sect(session, [&](doc::SectionProps& s) { s.title_page = title_page; });
}

CmdResult<json::Value> different_odd_even(Session& session, const json::Value& params) {
  bool& setting = session.doc.settings.even_odd_headers;
  setting = p::boolean(params, "value").value_or(!setting);
  return sel_result(session);
}

CmdResult<json::Value> page_number_format(Session& session, const json::Value& params) {
  std::optional<doc::NumFormat> format;
  if (const auto name = p::str(params, "format")) format = doc::num_format_from_ooxml(*name);
  std::optional<uint32_t> start;
  if (const auto n = count_param(params, "start")) start = static_cast<uint32_t>(std::min(*n, MAX_PAGE_NUMBER_START));
  return with_sect(session, [&](doc::SectionProps& s) {
    if (format) s.page_num_format = *format;
    s.page_num_start = start;
  });
}

CmdResult<json::Value> section(Session& session, const json::Value&) { return sect_json(session); }

}  // namespace brivel::engine::cmd::page
