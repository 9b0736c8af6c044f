// File information, document properties, the user name and the layout
// summary.

#include "engine/cmd/file/file.h"

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"
#include "engine/page_layout.h"
#include "engine/page_layouter.h"
#include "layout/page/layout_pass.h"
#include "layout/page/placed.h"
#include "unicode/unicode.h"

#include <fmt/core.h>

#include <cmath>
#include <memory>

namespace brivel::engine::cmd::file {
namespace {

// Reports on the session's document and changes what describes it: its properties and the user
// name. info uses a layout the session has kept, or else streams one just to count its pages,
// while layout_summary asks the session for a layout and answers with an error if there is none.
// properties writes straight into the document and relies on the rollback in Session::run, whereas
// set_author cleans and checks the name before storing it. Lengths and times that are not finite
// are answered as null.
constexpr size_t MAX_CUSTOM_NAME_CHARS = 255;
// Measured in bytes (1024 × 1024), while the two name limits count characters: a name of 255
// two-byte letters takes 510 bytes and still fits.
constexpr size_t MAX_CUSTOM_VALUE_BYTES = 1048576;
constexpr size_t MAX_USER_NAME_CHARS = 255;

// Text that is not valid UTF-8 has each ill-formed part replaced by U+FFFD.
std::string valid_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unicode::Decoded d = unicode::decode_utf8(s, i);
    // A real U+FFFD in the text decodes to the same value and is written back as itself, so the
    // two cases can share this branch.
    if (d.cp == unicode::REPLACEMENT_CHARACTER) {
      unicode::append_utf8(out, d.cp);
    } else {
      out.append(s.substr(i, d.len));
    }
    // The step is the decoded length, also for an ill-formed part, so the loop relies on that
    // length never being zero.
    i += d.len;
  }
  return out;
}

// Counts code points, not bytes: "é" stored as one code point counts 1 although it takes two
// bytes, and 2 when stored as "e" with a combining accent.
size_t char_count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += unicode::decode_utf8(s, i).len) ++n;
  return n;
}

// Counts the pages of a layout and drops them; it needs no page finished.
class PageCounter final : public layout::page::PageSink {
 public:
  // There is nothing to reset, since the count comes from the result of layout_streamed and not
  // from this class.
  void restart() override {}
  void take(size_t, layout::page::Page&&) override {}
  bool wants_finished() const override { return false; }
};

}  // namespace

/// Trims, drops control characters, keeps the first 255 characters and
/// trims the end again.
std::string clean_user_name(std::string_view raw) {
  // Made valid first, so that the loop below copies only well-formed characters. `s` is a view
  // into this string, which therefore has to be a named local that outlives it.
  const std::string text = valid_text(raw);
  const std::string_view s = unicode::trim(text);
  std::string out;
  size_t kept = 0;
  // The limit counts characters kept, not read: 300 letters with 10 control characters among them
  // still give 255 letters.
  for (size_t i = 0; i < s.size() && kept < MAX_USER_NAME_CHARS;) {
    const unicode::Decoded d = unicode::decode_utf8(s, i);
    // Leaves out U+0000 to U+001F and U+007F to U+009F. They are dropped and not replaced by a
    // space, so "Ann", a tab and "Lee" become "AnnLee".
    if (!(d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F))) {
      out.append(s.substr(i, d.len));
      ++kept;
    }
    i += d.len;
  }
  // The cut can fall just after a space inside the name, which would then end it. The result may
  // be empty, and set_author refuses that.
  return std::string(unicode::trim_end(out));
}

CmdResult<json::Value> info(Session& session, const json::Value&) {
  json::Value result = json::Value::object();
  // A path may hold bytes that are not UTF-8, so the answer gets a cleaned copy while the session
  // keeps the real one for saving. A document without a file answers null.
  result.set("path", session.path ? json::Value(valid_text(*session.path)) : json::Value());
  result.set("dirty", json::Value(session.dirty));
  // The session's layout when page layout made it and it is current; else
  // the pages are counted as they are laid out, none of them kept: with the
  // session's view under page layout, else (no layouter, or a stand-in) as
  // printed.
  const std::shared_ptr<const PageLayout> kept = session.kept_layout();
  // Null when no layout is kept and also when the kept one has no DocLayout; both lead to the
  // count below. `kept` must stay in scope because `laid` points into what it owns.
  const layout::page::DocLayout* laid = kept ? kept->doc_layout() : nullptr;
  size_t pages = 0;
  double ms = 0;
  if (laid != nullptr) {
    pages = laid->pages.size();
    ms = laid->ms;
  } else {
    // A dynamic_cast of a null pointer gives null, so a session without a layouter needs no test
    // of its own.
    const bool paged = dynamic_cast<const PageLayouter*>(session.layouter.get()) != nullptr;
    layout::page::LayoutOptions options = paged ? layout_options(session) : layout::page::LayoutOptions{};
    // Proofing marks are drawn over the lines and move nothing: counting
    // pages does without them.
    options.proofing = false;
    PageCounter counter;
    const layout::page::Streamed streamed = layout::page::layout_streamed(session.doc, options, counter);
    pages = streamed.pages;
    ms = streamed.ms;
  }
  result.set("pages", json::Value(static_cast<uint64_t>(pages)));
  result.set("layoutMs", std::isfinite(ms) ? json::Value(ms) : json::Value());
  result.set("words", json::Value(session.doc.word_count()));
  result.set("paragraphs", json::Value(static_cast<uint64_t>(session.doc.para_count(doc::StoryRef::body()))));
  result.set("properties", json::to_value(session.doc.core));
  result.set("trackChanges", json::Value(session.doc.settings.track_changes));
  result.set("comments", json::Value(static_cast<uint64_t>(session.doc.comments.size())));
  result.set("sections", json::Value(static_cast<uint64_t>(session.doc.sections().size())));
  // Tells whether a password is set for saving, which can differ from the file on disk between
  // file.encrypt and the next save.
  result.set("encrypted", json::Value(session.password.has_value()));
  // What the reader passed over when the document was opened, only when it
  // passed over something.
  if (!session.read_warnings.empty()) {
    json::Value warnings = json::Value::array();
    for (const std::string& w : session.read_warnings) warnings.push(json::Value(w));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

CmdResult<json::Value> properties(Session& session, const json::Value& params) {
  // Pairs a parameter with a pointer to its member, so that one loop serves the six fields. Two
  // names differ: `author` is stored in `creator` and `comments` in `description`.
  struct Field {
    std::string_view param;
    std::string doc::CoreProps::*field;
  };
  static constexpr Field FIELDS[] = {
      {"title", &doc::CoreProps::title},       {"subject", &doc::CoreProps::subject},
      {"author", &doc::CoreProps::creator},    {"keywords", &doc::CoreProps::keywords},
      {"comments", &doc::CoreProps::description}, {"category", &doc::CoreProps::category},
  };
  for (const Field& f : FIELDS) {
    // A field whose parameter is left out keeps its value, so a call without parameters changes
    // nothing and just reads the properties.
    if (auto v = p::str(params, f.param)) session.doc.core.*f.field = std::string(*v);
  }
  // Session::run rolls the whole command back on a failure below, the
  // core fields above included.
  if (const json::Value* custom = p::get(params, "custom")) {
    const json::Object* entries = custom->as_object();
    if (!entries) return std::unexpected(CmdError::bad_params("`custom` must be an object of name → string or null"));
    // Entries are applied one by one, so when the third is refused the first two are already in
    // the document and the rollback has to remove them.
    for (const auto& [name, value] : *entries) {
      // Trimming serves the blank test only; the name is passed on as it was given, and its outer
      // spaces count towards the limit.
      if (unicode::trim(name).empty() || char_count(name) > MAX_CUSTOM_NAME_CHARS) {
        return std::unexpected(
            CmdError::bad_params(fmt::format("custom property names are 1–{} characters", MAX_CUSTOM_NAME_CHARS)));
      }
      if (value.is_null()) {
        session.doc.remove_custom_prop(name);
      } else if (value.is_string() && value.string_value().size() <= MAX_CUSTOM_VALUE_BYTES) {
        session.doc.set_custom_prop(name, value.string_value());
      } else {
        return std::unexpected(CmdError::bad_params(fmt::format(
            "custom property `{}` must be a string (≤ {} bytes) or null", name, MAX_CUSTOM_VALUE_BYTES)));
      }
    }
  }
  // Built after the changes, and it lists all custom properties, not just those the call named.
  json::Value result = json::to_value(session.doc.core);
  json::Value list = json::Value::array();
  for (const doc::CustomProp& prop : session.doc.custom_props) {
    list.push(json::Value::object(
        {{"name", json::Value(prop.name)}, {"kind", json::Value(prop.kind)}, {"value", json::Value(prop.value)}}));
  }
  result.set("custom", std::move(list));
  return result;
}

CmdResult<json::Value> set_author(Session& session, const json::Value& params) {
  auto name = p::req_str(params, "name");
  if (!name) return std::unexpected(name.error());
  std::string cleaned = clean_user_name(*name);
  // Tested after cleaning, so a name made only of spaces or control characters is refused as well.
  // The answer carries the cleaned name, which may differ from the one sent.
  if (cleaned.empty()) return std::unexpected(CmdError::bad_params("`name` must not be blank"));
  session.user_name = cleaned;
  json::Value result = sel_result(session);
  result.set("name", json::Value(std::move(cleaned)));
  return result;
}

CmdResult<json::Value> layout_summary(Session& session, const json::Value&) {
  const std::shared_ptr<const PageLayout> laid = session.layout();
  // Unlike info, which can count pages without a kept layout, this needs a layout object, also to
  // place the caret.
  if (!laid) return std::unexpected(CmdError::not_available(std::string(NO_LAYOUT)));
  auto length = [](float v) { return std::isfinite(v) ? json::Value(static_cast<double>(v)) : json::Value(); };
  auto part = [](const std::optional<uint32_t>& id) { return id ? json::Value(static_cast<uint64_t>(*id)) : json::Value(); };
  json::Value pages = json::Value::array();
  json::Value ms;
  // The entries have two shapes: full records here, and only `number` in the other branch, where
  // `ms` stays null too.
  if (const layout::page::DocLayout* doc_layout = laid->doc_layout()) {
    for (const layout::page::Page& page : doc_layout->pages) {
      pages.push(json::Value::object({{"number", json::Value(static_cast<uint64_t>(page.number))},
                                      {"w", length(page.w)},
                                      {"h", length(page.h)},
                                      {"section", json::Value(static_cast<uint64_t>(page.section))},
                                      {"lines", json::Value(page.line_count())},
                                      {"firstBlock", json::Value(static_cast<uint64_t>(page.first_block))},
                                      {"header", part(page.header)},
                                      {"footer", part(page.footer)}}));
    }
    if (std::isfinite(doc_layout->ms)) ms = json::Value(doc_layout->ms);
  } else {
    // A layout without pages of its own says only how many there are.
    for (size_t i = 0; i < laid->page_count(); ++i)
      pages.push(json::Value::object({{"number", json::Value(static_cast<uint64_t>(i + 1))}}));
  }
  json::Value caret;
  // Places the focus end of the selection only. When the layout has no place for it, `caret` stays
  // null.
  if (const auto place = laid->caret_on(session.sel.focus, session.caret_page)) {
    caret = json::Value::object({{"page", json::Value(place->page)},
                                 {"x", length(place->x)},
                                 {"y", length(place->y)},
                                 {"h", length(place->height)}});
  }
  return json::Value::object({{"pages", std::move(pages)}, {"caret", std::move(caret)}, {"ms", std::move(ms)}});
}

}  // namespace brivel::engine::cmd::file
