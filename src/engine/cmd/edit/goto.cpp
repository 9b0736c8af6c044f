// Go To and Go Back: the caret jumps to a page, a bookmark or a paragraph,
// or back through the places of the latest edits.
#include <fmt/format.h>

#include <algorithm>

#include "doc/document/document.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"

namespace brivel::engine::cmd::edit {
namespace {

// The first bookmark of the body with exactly this name, in reading order.
std::optional<doc::Pos> find_bookmark(const doc::Document& document, std::string_view name) {
  const doc::StoryRef body = doc::StoryRef::body();
  for (std::optional<doc::Path> path = document.start_of(body).path; path; path = document.next_para(body, *path)) {
    const doc::Paragraph* para = document.para(body, *path);
    if (!para || para->objects.empty()) continue;
    const std::vector<uint64_t> anchors = para->object_offsets();
    for (size_t n = 0; n < anchors.size() && n < para->objects.size(); ++n) {
      const auto* start = para->objects[n].as<doc::InlineObject::BookmarkStart>();
      if (start && start->name == name) return doc::Pos{body, *path, anchors[n]};
    }
  }
  return std::nullopt;
}

// The n-th paragraph of the body (from 0) in reading order, table cells
// included.
std::optional<doc::Path> nth_body_para(const doc::Document& document, uint64_t n) {
  const doc::StoryRef body = doc::StoryRef::body();
  std::optional<doc::Path> path = document.start_of(body).path;
  if (!document.para(body, *path)) return std::nullopt;
  for (; path && n > 0; --n) path = document.next_para(body, *path);
  return path;
}

[[nodiscard]] CmdResult<json::Value> go_to_page(Session& session, uint64_t page) {
  // Laid out through the page asked for (all of it when there are fewer).
  const std::shared_ptr<const PageLayout> layout =
      session.layout_pages(static_cast<size_t>(std::clamp<uint64_t>(page, 1, UINT32_MAX)));
  if (!layout) return std::unexpected(CmdError::not_available(fmt::format("edit.goto: {}", NO_PAGE_LAYOUT)));
  std::optional<size_t> reached;
  if (const size_t pages = layout->page_count(); pages > 0) {
    // Pages count from 1; 0 means the first, beyond the last the last.
    const size_t index = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(page, 1) - 1, pages - 1));
    if (auto start = layout->first_body_line(index)) {
      session.sel = Selection::caret(*start);
      session.caret_page = index;
      reached = index;
    }
  }
  session.request_ui(json::Value::object({{"scrollTo", json::Value("caret")}}));
  // The page gone to, so that a number beyond the last page or a page
  // without body text does not pass for the page asked for.
  json::Value result = sel_result(session);
  result.set("page", reached ? json::Value(static_cast<uint64_t>(*reached + 1)) : json::Value());
  return result;
}

}  // namespace

[[nodiscard]] CmdResult<json::Value> go_to(Session& session, const json::Value& params) {
  // The first target present with a usable value decides.
  if (const std::optional<uint64_t> page = p::u64(params, "page")) return go_to_page(session, *page);
  if (const std::optional<std::string_view> name = p::str(params, "bookmark")) {
    const std::optional<doc::Pos> found = find_bookmark(session.doc, *name);
    if (!found) return std::unexpected(CmdError::failed(fmt::format("no bookmark `{}`", *name)));
    session.sel = Selection::caret(*found);
    return sel_result(session);
  }
  if (const std::optional<uint64_t> number = p::u64(params, "paragraph")) {
    const uint64_t wanted = std::max<uint64_t>(*number, 1);
    auto path = nth_body_para(session.doc, wanted - 1);
    // A number beyond the last paragraph is refused rather than passed
    // over: the caret would stay where it was under a success.
    if (!path) {
      return std::unexpected(CmdError::failed(fmt::format("no paragraph {}: the document has {}", wanted,
                                                          session.doc.para_count(doc::StoryRef::body()))));
    }
    session.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), std::move(*path), 0});
    return sel_result(session);
  }
  session.request_ui(json::Value::object({{"open", json::Value("goto")}}));
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> go_back(Session& session, const json::Value&) {
  const std::optional<doc::Pos> place = session.go_back();
  if (!place) return std::unexpected(CmdError::failed("no edits to go back to yet"));
  session.sel = Selection::caret(*place);
  session.goal_x.reset();
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::edit
