/*
 * Turns print settings into an ordered list of pages and writes that print as a PDF file.
 * print_pdf_to_file settles the target path, then gives the session a callback; once the document
 * is laid out, the callback runs plan with the page count and the selection's pages. plan builds a
 * base list from the range name, with parse_page_range reading typed text, then filters it by
 * parity and last repeats it for the copies. Typed text and messages count pages from 1, the lists
 * from 0.
 */
#include "engine/print/print_plan.h"

#include "base/ascii.h"
#include "engine/p.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

namespace brivel::engine::print {
namespace {

// Counts decoded characters instead of bytes, so a character of several bytes uses up one place of
// the limit. The loop moves on by the decoded length and so needs it to be at least 1.
size_t scalar_count(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) at += unicode::decode_utf8(text, at).len;
  return count;
}

// Drops white space inside the text as well as around it: " 2 - 4 " becomes "2-4", and "1 2"
// becomes "12".
std::string without_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // for ASCII.
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c != ' ' && (c < 0x09 || c > 0x0D)) out.push_back(c);
      ++at;
      continue;
    }
    const auto d = unicode::decode_utf8(text, at);
    if (!unicode::is_white_space(d.cp)) out.append(text.substr(at, d.len));
    at += d.len;
  }
  return out;
}

// An optional "+" and decimal digits, within 64 bits.
std::optional<uint64_t> page_number(std::string_view text) {
  // One sign at most is taken off. "+" alone is then empty and refused, and "++5" fails on its
  // second sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Both builtins return true on overflow, so a number past 64 bits is refused and can't wrap
    // round to a small, valid page.
    if (__builtin_mul_overflow(value, uint64_t(10), &value) || __builtin_add_overflow(value, uint64_t(c - '0'), &value))
      return std::nullopt;
  }
  return value;
}

std::string not_a_page(std::string_view part) { return fmt::format("`{}` isn't a page or a range like 2-4", part); }

// The page number a side gives, checked against the page count.
[[nodiscard]] std::expected<uint64_t, std::string> side(std::string_view text, std::string_view part,
                                                       size_t page_count) {
  // `text` is the number to read and `part` the entry it came from, so the message for "2-x"
  // quotes all of `2-x`.
  const auto number = page_number(text);
  if (!number) return std::unexpected(not_a_page(part));
  if (*number == 0 || *number > page_count) {
    return std::unexpected(fmt::format("page {} doesn't exist; the document has {} page{}", *number, page_count,
                                       page_count == 1 ? "" : "s"));
  }
  return *number;
}

// An absent value, one that isn't a number, a negative and zero all give 1, and larger counts stop
// at MAX_COPIES. Fractions are cut: 2.7 gives 2, while 0.5 becomes 0 and then 1.
uint32_t copies_of(const json::Value* value) {
  uint64_t copies = 1;
  if (value && value->kind() == json::Value::Kind::Unsigned) {
    copies = value->u64_value();
  } else if (value && value->is_number()) {
    const double d = *value->as_f64();
    // The cast below is defined only for values that fit in 64 bits, so NaN, infinities, negatives
    // and anything from 2^64 up are taken out first.
    if (!std::isfinite(d) || d < 0) {
      copies = 1;
    } else if (d >= 18446744073709551616.0) {
      copies = std::numeric_limits<uint64_t>::max();
    } else {
      copies = static_cast<uint64_t>(d);
    }
  }
  if (copies == 0) return 1;
  return copies > MAX_COPIES ? MAX_COPIES : static_cast<uint32_t>(copies);
}

}  // namespace

// Entries are split at commas and semicolons, and the first bad one ends the parse with its
// message. With 8 pages, "5, 1-3" gives the pairs (5,5) and (1,3), which sort and merge into 0, 1,
// 2, 4.
std::expected<std::vector<uint32_t>, std::string> parse_page_range(std::string_view text, size_t page_count) {
  if (scalar_count(text) > MAX_RANGE_CHARS) return std::unexpected("the page range is too long");
  if (page_count == 0) return std::unexpected("the document has no pages");
  // The ranges chosen, from 1; merged once all are read, so the work
  // follows the text and the pages chosen, not the page count.
  std::vector<std::pair<uint64_t, uint64_t>> chosen;
  size_t at = 0;
  // `<=` lets empty text and a trailing comma make one more round with an empty part, which is
  // skipped. After the last part `at` is size + 1, which ends the loop.
  while (at <= text.size()) {
    const size_t cut = text.find_first_of(",;", at);
    const size_t end = cut == std::string_view::npos ? text.size() : cut;
    const std::string part = without_white_space(text.substr(at, end - at));
    at = end + 1;
    if (part.empty()) continue;
    uint64_t first = 0;
    uint64_t last = 0;
    // Only the first dash splits. In "1-2-3" the right side is "2-3", which page_number refuses.
    const size_t dash = part.find('-');
    if (dash == std::string::npos) {
      auto page = side(part, part, page_count);
      if (!page) return std::unexpected(std::move(page).error());
      first = last = *page;
    } else {
      // Without this test a lone dash would have two open sides and choose the whole document.
      if (part == "-") return std::unexpected(not_a_page(part));
      const std::string_view left = std::string_view(part).substr(0, dash);
      const std::string_view right = std::string_view(part).substr(dash + 1);
      if (left.empty()) {
        first = 1;
      } else {
        auto page = side(left, part, page_count);
        if (!page) return std::unexpected(std::move(page).error());
        first = *page;
      }
      if (right.empty()) {
        last = page_count;
      } else {
        auto page = side(right, part, page_count);
        if (!page) return std::unexpected(std::move(page).error());
        last = *page;
      }
      // Equal ends pass, so "3-3" is page 3 alone.
      if (first > last) return std::unexpected(fmt::format("`{}` runs backwards", part));
    }
    chosen.emplace_back(first, last);
  }
  if (chosen.empty()) return std::unexpected("type the pages to print, like 1-3, 5");
  std::sort(chosen.begin(), chosen.end());
  std::vector<uint32_t> pages;
  uint64_t next = 1;  // the first page not yet listed
  for (const auto& [first, last] : chosen) {
    // Starting at `next` skips pages already listed. For (1,4), (2,3), (3,6) the first pair lists
    // 1 to 4, the second nothing, the third 5 and 6.
    for (uint64_t p = std::max(first, next); p <= last; ++p) pages.push_back(static_cast<uint32_t>(p - 1));
    // The maximum keeps a range lying inside an earlier one from pulling `next` back: after (1,4),
    // the pair (2,3) would set it to 4 and page 4 could be listed twice.
    next = std::max(next, last + 1);
  }
  return pages;
}

CmdResult<PrintPlan> plan(const json::Value& settings, size_t page_count, size_t first, size_t last) {
  std::optional<std::string_view> pages_text = p::str(settings, "pages");
  if (pages_text) {
    // Blank text counts as absent, so without a range name it means "all" and not "custom".
    pages_text = unicode::trim(*pages_text);
    if (pages_text->empty()) pages_text.reset();
  }
  const std::string_view range = p::str(settings, "range").value_or(pages_text ? "custom" : "all");
  // Guards the subtraction, which would wrap round to a huge index for a page count of 0.
  const size_t last_page = page_count == 0 ? 0 : page_count - 1;

  std::vector<uint32_t> list;
  if (range == "all") {
    list.reserve(page_count);
    for (size_t p = 0; p < page_count; ++p) list.push_back(static_cast<uint32_t>(p));
  } else if (range == "current") {
    list.push_back(static_cast<uint32_t>(std::min(first, last_page)));
  } else if (range == "selection") {
    // Both ends are held to the last page, and the end is never before the start. With 5 pages,
    // first 3 and last 9 give pages 3 and 4.
    const size_t s = std::min(first, last_page);
    const size_t e = std::max(s, std::min(last, last_page));
    for (size_t p = s; p <= e; ++p) list.push_back(static_cast<uint32_t>(p));
  } else if (range == "custom") {
    auto parsed = parse_page_range(pages_text.value_or(""), page_count);
    if (!parsed) return std::unexpected(CmdError::bad_params(std::move(parsed).error()));
    list = std::move(*parsed);
  } else {
    return std::unexpected(
        CmdError::bad_params(fmt::format("unknown range `{}`; use all, current, selection or custom", range)));
  }

  const std::string_view parity = p::str(settings, "parity").value_or("all");
  if (parity == "odd" || parity == "even") {
    // Pages count from 0 here, so the odd page numbers 1, 3, 5 are the even indexes 0, 2, 4.
    const uint32_t keep = parity == "odd" ? 0 : 1;
    std::erase_if(list, [&](uint32_t page) { return page % 2 != keep; });
  } else if (parity != "all") {
    return std::unexpected(CmdError::bad_params(fmt::format("unknown parity `{}`; use all, odd or even", parity)));
  }
  // Parity can empty a list that had pages: page 1 alone with "even" leaves nothing.
  if (list.empty()) return std::unexpected(CmdError::bad_params("no pages to print with these settings"));

  PrintPlan result;
  result.chosen = list.size();
  result.copies = copies_of(p::get(settings, "copies"));
  // Tested before the repeated list is built, so an oversized job costs no memory. 2000 pages × 3
  // copies is refused; 5000 × 1 just fits.
  if (result.chosen * result.copies > MAX_OUTPUT_PAGES) {
    return std::unexpected(CmdError::bad_params(fmt::format("{} pages × {} copies is more than the {} pages one print "
                                                            "job can hold",
                                                            result.chosen, result.copies, MAX_OUTPUT_PAGES)));
  }
  result.pages.reserve(list.size() * result.copies);
  if (p::boolean(settings, "collate").value_or(true)) {
    for (uint32_t c = 0; c < result.copies; ++c) result.pages.insert(result.pages.end(), list.begin(), list.end());
  } else {
    for (uint32_t page : list) result.pages.insert(result.pages.end(), result.copies, page);
  }
  return result;
}

CmdResult<json::Value> print_pdf_to_file(Session& session, const json::Value& params) {
  auto path = p::req_str(params, "path");
  if (!path) return std::unexpected(path.error());
  std::string target(*path);
  // Only a lower-cased copy is tested, so "Report.PDF" stays as typed and "report" becomes
  // "report.pdf".
  if (!ascii::to_lower(target).ends_with(".pdf")) target = fmt::format("{}.pdf", target);
  // A path that may not be written is refused before the pages are laid out.
  if (session.files.confined()) {
    if (auto place = session.files.place_for_write(target); !place)
      return std::unexpected(CmdError::failed(std::move(place).error().text));
  }
  // A callback is needed because the page count and the selection's pages are known only after the
  // session has laid out the document.
  const PrintPlanner planner = [](const json::Value& settings, size_t page_count, std::pair<size_t, size_t> selection) {
    return plan(settings, page_count, selection.first, selection.second);
  };
  auto printed = session.print_pdf(params, planner);
  if (!printed) return std::unexpected(std::move(printed).error());
  // This is a view into `printed`, which has to stay alive and unchanged until the write is done.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(printed->bytes.data()), printed->bytes.size());
  // Through the safe writer: the target is replaced whole or left alone,
  // and a pipe or a device named as the target is refused.
  if (auto wrote = session.files.write(target, bytes); !wrote)
    return std::unexpected(CmdError::failed(std::move(wrote).error()));
  // "pages" counts the repeats and "chosen" doesn't: 3 pages in 2 copies answer 6 and 3.
  json::Value result = json::Value::object({
      {"path", json::Value(target)},
      {"pages", json::Value(static_cast<uint64_t>(printed->plan.pages.size()))},
      {"chosen", json::Value(printed->plan.chosen)},
      {"copies", json::Value(printed->plan.copies)},
      {"bytes", json::Value(static_cast<uint64_t>(printed->bytes.size()))},
  });
  if (!printed->warnings.empty()) {
    json::Value warnings = json::Value::array();
    for (const std::string& w : printed->warnings) warnings.push(json::Value(w));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

}  // namespace brivel::engine::print
