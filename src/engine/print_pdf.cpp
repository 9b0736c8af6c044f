// The session's output layouts and PDF printing of a planned page list.

#include "engine/session.h"
#include "engine/p.h"

#include "layout/page/caret.h"
#include "layout/page/layout_pass.h"
#include "pdf/export.h"

namespace brivel::engine {

// One flag decides both the balloons and the deleted text, so the page count can differ between
// output with and without markup. print_pdf has to export the same layout it planned with.
std::shared_ptr<const layout::page::DocLayout> Session::export_layout_with(bool comments) const {
  layout::page::LayoutCache cache;
  layout::page::LayoutOptions options;
  options.width = 0;
  options.mode = layout::page::ViewMode::Print;
  options.proof_options = {true, true, true, true};
  options.balloons = comments && prefs.tracking.comments;
  // Output without markup draws no deleted text, so none is laid out.
  options.hide_deleted = !comments;
  return std::make_shared<const layout::page::DocLayout>(layout::page::layout(doc, cache, options));
}

// A start without a caret position counts as page 0. An end that has none, or lies on an earlier
// page, falls back to the start's page, so the second number is never below the first.
std::pair<size_t, size_t> Session::current_pages(const layout::page::DocLayout& layout) const {
  const auto [start, end] = sel.ordered();
  const auto first_caret = layout::page::caret_on(layout, start, caret_page);
  const size_t first = first_caret ? first_caret->page : 0;
  const auto last_caret = layout::page::caret_on(layout, end, caret_page);
  const size_t last = last_caret && last_caret->page >= first ? last_caret->page : first;
  return {first, last};
}

CmdResult<PrintedPdf> Session::print_pdf(const json::Value& params, const PrintPlanner& planner) const {
  const json::Value* given = p::get(params, "markup");
  // Only a real boolean overrides the preference; a value of another type is ignored.
  const bool markup = given && given->is_bool() ? given->bool_value() : prefs.print_markup;
  const auto laid = export_layout_with(markup);
  auto plan = planner(params, laid->pages.size(), current_pages(*laid));
  if (!plan) return std::unexpected(std::move(plan).error());
  pdf::PdfOptions options;
  // Copied, not moved, because the plan is also returned to the caller, who reports its counts.
  options.pages = plan->pages;
  options.tagged = plan->copies < 2;
  options.markup = markup;
  options.comments = markup && prefs.tracking.comments;
  options.compress = true;
  auto written = pdf::export_layout(doc, *laid, options);
  if (!written) return std::unexpected(CmdError::failed(written.error().text()));
  return PrintedPdf{std::move(written->bytes), std::move(*plan), std::move(written->warnings)};
}

}  // namespace brivel::engine
