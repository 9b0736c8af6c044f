#pragma once
// Headers, footers and mirrored pages.
//
// How this works. While the body is paginated, `body_top_for` and
// `foot_top_for` measure how far a section's header reaches down and its
// footer up, so the body starts below the one and ends above the other;
// `body_room` bounds both, so that a header or footer taller than the page
// still leaves the body room on it (see `HEADER_SHARE`).
// When all pages exist, `lay_headers` gives every page the header and
// footer its section chooses for it (first page, even page or default,
// each reference inherited from earlier sections when a section has none
// of its own), laid out with the page's own page number, section number and
// page counts; page-count fields there never restart the pass. A story
// that shows the same on every page is laid out once for every place it
// stands at (`HeaderMemo`), not once per page. A layout
// that streams its pages lays each page's out with `lay_page_headers` as
// the page is handed over: with the page counts and running values (list
// counters, equation numbers) that an earlier run found at the end of the
// body where they show any. Last, when the document mirrors its margins,
// `mirror_pages` shifts the content of even-numbered pages sideways,
// leaving the page border rules in place.

#include "layout/page/box.h"
#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"
#include "doc/section/section_props.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::layout::page {

/// A section's header and footer references after inheritance.
struct HeaderRefs {
  doc::HeaderSet headers;
  doc::HeaderSet footers;
};

/// Whether the blocks (and the cells of their tables, to a bounded depth)
/// hold nothing whose layout depends on where the story is laid out: no
/// list numbers, equations or text boxes (running values the whole pass
/// carries on) and no field that `running_field` picks by its
/// instruction.
bool holds_no_running_values(const doc::Document& document, const doc::BlockList& blocks,
                             bool (*running_field)(std::string_view instr), int depth = 0);

/// The references of every section: each kind (default, first, even) its
/// own or the nearest earlier section's.
std::vector<HeaderRefs> inherited_refs(const std::vector<const doc::SectionProps*>& sections);

/// Where the body starts on pages of section `props` showing `header`.
float body_top_for(Ctx& ctx, const doc::SectionProps& props, std::optional<uint32_t> header);

/// Where the footer area starts on pages of section `props` showing
/// `footer`; the largest finite float without a footer.
float foot_top_for(Ctx& ctx, const doc::SectionProps& props, std::optional<uint32_t> footer);

/// How much of a page a header and a footer may take: the header reaches
/// down at most `HEADER_SHARE` of the height between its distance from the
/// top edge and the footer's from the bottom edge (the top and bottom
/// margins stand in for a header or footer the page does not show), and
/// the footer reaches up no further than leaves the body `BODY_SHARE` of
/// that height below the header. A header taller than that stops where the
/// body's room begins; a footer taller than its room runs off the page's
/// foot. Either way the body keeps its room on the page, down past the
/// bottom margin where that margin would leave it less.
inline constexpr float HEADER_SHARE = 0.8f;
inline constexpr float BODY_SHARE = 0.2f;

/// The body's room on pages of section `props` whose header reaches down
/// to `reach` (`body_top_for`) and whose footer area starts at `foot_top`
/// (`foot_top_for`), with the header and footer bounded as `HEADER_SHARE`
/// says. `header` and `footer` tell whether the page shows one.
BodyRoom bounded_room(const doc::SectionProps& props, bool header, float reach, bool footer, float foot_top);

/// `bounded_room` of the body below `header` and above `footer`.
BodyRoom body_room(Ctx& ctx, const doc::SectionProps& props, std::optional<uint32_t> header,
                   std::optional<uint32_t> footer);

/// The header (or footer) of `refs` a page shows: the first-page one on a
/// title page's first page, the even one on even page numbers when the
/// document has different even pages, else the default. Either of the
/// first two may be none: such a page shows no header.
std::optional<uint32_t> chosen_story(const doc::HeaderSet& refs, bool title_page, bool first_of_section,
                                     bool even_odd, uint32_t number);

/// What laying one page's header and footer showed about the page.
enum HeaderUse : uint8_t {
  /// A page-count field was laid out: the page depends on the page count
  /// and its section's.
  COUNTED = 1,
  /// The context's running values (list counters, equation numbers, linked
  /// text boxes) changed or were there to be read: later pages depend on
  /// this one's header and footer.
  CARRIED = 2,
};

/// Header and footer boxes kept while the pages of one layout get theirs:
/// a story that shows the same on every page (no page fields, list
/// numbers, equations or text boxes) is laid out once per place it stands
/// at, not once per page.
class HeaderMemo {
 public:
  HeaderMemo();
  ~HeaderMemo();
  HeaderMemo(const HeaderMemo&) = delete;
  HeaderMemo& operator=(const HeaderMemo&) = delete;

  /// The box of part `id` laid out in `width` at `origin` (for section
  /// `section`), from the memo when it was laid out there before.
  BoxLayout box(Ctx& ctx, uint32_t id, const doc::Part& part, float width, size_t section, const BoxOrigin& origin);
  /// Boxes laid out (not taken from the memo), for the tests.
  size_t laid() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

/// Lays the header and footer of every page for which `lay(i)` is true
/// (every page without it) out at its place, with the page's own field
/// values; `lay` is asked in page order. A page without a header or
/// footer is left as it is. `uses`, when given, gets the `HeaderUse` bits
/// of each page laid.
void lay_headers(Ctx& ctx, PageList& pages, const std::vector<const doc::SectionProps*>& sections,
                 const std::function<bool(size_t)>& lay = {}, std::vector<uint8_t>* uses = nullptr);

/// The page counts the headers of a page show.
struct HeaderCounts {
  uint32_t pages = 1;
  uint32_t section_pages = 1;
};

/// Lays one page's header and footer out as `lay_headers` does; `first`
/// when the page is the first of its section. Sets the context's page
/// field values and leaves them so.
/// With `memo`, stories that show the same on every page come from it.
void lay_page_headers(Ctx& ctx, Page& page, const std::vector<const doc::SectionProps*>& sections,
                      const std::vector<HeaderRefs>& refs, bool first, HeaderCounts counts,
                      HeaderMemo* memo = nullptr);

/// Shifts the content of even-numbered pages by their section's right
/// margin less left margin and gutter (of pages `from` on).
void mirror_pages(PageList& pages, const std::vector<const doc::SectionProps*>& sections, size_t from = 0);
/// The same for page `i` alone.
void mirror_page(PageList& pages, size_t i, const std::vector<const doc::SectionProps*>& sections);
/// The same for one page, not shared with another list.
void mirror_page(Page& page, const std::vector<const doc::SectionProps*>& sections);

}  // namespace brivel::layout::page
