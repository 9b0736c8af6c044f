/*
 * Turns the compact path texts of the icon table into polylines, caches them and paints them on a
 * square canvas, next to the lookups by id, category and search words. A text is cut into tokens,
 * which parse_path reads command by command into pieces. The cache joins the pieces of each icon's
 * paths and stores them under the icon's table index, and render relies on that index to find
 * them. The cache is the one piece of shared state: it is filled once on first use and only read
 * afterwards.
 */
#include "render/icon_lib.h"

#include "render/canvas.h"

#include "base/ascii.h"
#include "base/log.h"
#include "base/try.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace brivel::render::icon_lib {
namespace {

// The order must match the enumerators of Category: category_name indexes this array with the enum
// value, and parse_category casts an index back to the enum.
constexpr std::string_view CATEGORY_NAMES[] = {"Arrows",  "Communication", "Office",     "People",    "Nature",
                                               "Weather", "Shapes",        "Symbols",    "Technology", "Transport"};
constexpr float GRID = 24;
constexpr double STROKE = 2;
constexpr double STEP_DEG = 7.5;
// One full turn, 48 × 7.5° = 360°, so this must change together with STEP_DEG or circles would
// stop short or overlap.
constexpr int CIRCLE_STEPS = 48;
constexpr uint32_t MIN_SIZE = 8, MAX_SIZE = 4096;

// Strips ASCII white space only. A no-break space around an id therefore stays and makes `find`
// miss, whereas `white_space` below would accept it as a separator.
std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) { return ascii::to_lower(s); }

// The length of the white-space character (any Unicode white space) at the
// start of `s`, or 0.
size_t white_space(std::string_view s) {
  // The cast matters where char is signed: a byte such as 0xC2 would otherwise be negative and
  // fail the comparisons below.
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  if (s.empty()) return 0;
  const uint8_t c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  uint32_t cp = 0;
  size_t len = 0;
  // Two- and three-byte UTF-8 forms are enough, as no white space lies above U+FFFF. After the
  // lead byte 0xC2 the second byte equals the code point, so C2 A0 is U+00A0; E2 80 89 gives
  // 0x2000 | 0 | 9 = U+2009.
  if (c == 0xC2 && s.size() >= 2) cp = b(1), len = 2;  // U+0080..U+00BF
  else if ((c & 0xF0) == 0xE0 && s.size() >= 3)
    cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F), len = 3;
  else return 0;
  const bool white = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                     cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
  return white ? len : 0;
}

struct Token {
  bool command = false;
  char letter = 0;
  std::string_view text;
};

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splitting never fails; bad characters become number tokens that `number` refuses later. A minus
// sign can only open a token, so "3-4" gives "3" and "-4". Exponents are not read: "1e5" gives
// "1", the command 'e' and "5". The tokens view `text`, which must outlive them.
std::vector<Token> tokens(std::string_view text) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    if (const size_t w = white_space(text.substr(i)); w > 0 || text[i] == ',') {
      i += std::max<size_t>(w, 1);
      continue;
    }
    if (ascii_letter(text[i])) {
      out.push_back({true, text[i], text.substr(i, 1)});
      ++i;
      continue;
    }
    // The first character is taken whatever it is, which admits a sign and guarantees that the
    // loop advances.
    size_t end = i + 1;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    out.push_back({false, 0, text.substr(i, end - i)});
    i = end;
  }
  return out;
}

// The whole token has to be consumed: "1.5.2" stops after 1.5 and is refused, as are "-" and "+5".
// from_chars ignores the locale, so the decimal point is a dot everywhere.
[[nodiscard]] std::expected<float, std::string> number(std::string_view token) {
  float v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(v))
    return std::unexpected(fmt::format("bad number \"{}\"", token));
  return v;
}

// -1 marks an unknown command, which includes lower-case letters: all coordinates are absolute. No
// count may exceed the six slots of `n` in parse_path.
int arity(char command) {
  switch (command) {
    case 'M': case 'L': return 2;
    case 'Q': return 4;
    case 'C': return 6;
    case 'A': return 5;
    case 'O': return 3;
    case 'R': return 5;
    case 'Z': return 0;
    default: return -1;
  }
}

// `line` is the polyline being drawn and its last point is the current point; an empty `line`
// means there is none.
struct Builder {
  std::vector<Piece> pieces;
  std::vector<std::pair<float, float>> line;

  // The current polyline as an open piece (a lone point is dropped).
  void finish(bool closed) {
    if (line.size() >= 2) pieces.push_back(Piece{std::move(line), closed, false});
    // Moving from the vector leaves its content unspecified, so it is cleared before the next
    // piece starts.
    line.clear();
  }
};

}  // namespace

std::string_view category_name(Category category) { return CATEGORY_NAMES[static_cast<size_t>(category)]; }

std::optional<Category> parse_category(std::string_view text) {
  const std::string wanted = lower(trim(text));
  for (size_t i = 0; i < std::size(CATEGORY_NAMES); ++i)
    if (lower(CATEGORY_NAMES[i]) == wanted) return static_cast<Category>(i);
  return std::nullopt;
}

// `last` is left out, so 0 to 48 yields 48 distinct points and the closing edge comes from the
// piece's closed flag. As y grows downwards, angles run clockwise on screen: i = 12 is 90°, the
// lowest point (cx, cy + r).
std::vector<std::pair<float, float>> flatten(float cx, float cy, float r, int first, int last) {
  std::vector<std::pair<float, float>> out;
  for (int i = first; i < last; ++i) {
    const double a = i * STEP_DEG * M_PI / 180;
    out.emplace_back(float(cx + r * std::cos(a)), float(cy + r * std::sin(a)));
  }
  return out;
}

std::expected<std::vector<Piece>, std::string> parse_path(std::string_view text, bool fill) {
  const std::vector<Token> toks = tokens(text);
  Builder b;
  char previous = 0;
  size_t i = 0;
  while (i < toks.size()) {
    char command = 0;
    if (toks[i].command) {
      command = toks[i].letter;
      ++i;
      if (arity(command) < 0) return std::unexpected(fmt::format("unknown command '{}'", command));
    } else if (previous == 'M' || previous == 'L') {
      // Further pairs after M or L are line ends, so "M4 8 20 8" reads as "M4 8 L20 8". Q and C
      // repeat as themselves; the other commands need their letter each time.
      command = 'L';
    } else if (previous == 'Q' || previous == 'C') {
      command = previous;
    } else {
      return std::unexpected(std::string("number without a command"));
    }
    const int count = arity(command);
    std::array<float, 6> n{};
    for (int k = 0; k < count; ++k, ++i) {
      if (i >= toks.size() || toks[i].command) return std::unexpected(fmt::format("{} needs {} numbers", command, count));
      n[size_t(k)] = TRY(number(toks[i].text));
    }
    // L, Q and C need an open polyline. Z, O and R leave none behind, so an M or A has to come
    // before the next L; Z does not return to the start point.
    const auto need_point = [&]() -> std::expected<void, std::string> {
      if (b.line.empty()) return std::unexpected(fmt::format("{} without a current point", command));
      return {};
    };
    switch (command) {
      case 'M':
        b.finish(false);
        b.line.emplace_back(n[0], n[1]);
        break;
      case 'L':
        TRY(need_point());
        b.line.emplace_back(n[0], n[1]);
        break;
      case 'Q': {
        TRY(need_point());
        // The point is copied on purpose: a reference into `line` would dangle once emplace_back
        // reallocates.
        const auto [x0, y0] = b.line.back();
        // Starts at 1 because the start point is already in `line`, and ends at t = 1, exactly on
        // the end point. For "M5 19 Q5 5 19 5", k = 6 gives t = 0.5 and the point (8.5, 8.5).
        for (int k = 1; k <= 12; ++k) {
          const float t = float(k) / 12, u = 1 - t;
          b.line.emplace_back(u * u * x0 + 2 * u * t * n[0] + t * t * n[2], u * u * y0 + 2 * u * t * n[1] + t * t * n[3]);
        }
        break;
      }
      case 'C': {
        TRY(need_point());
        const auto [x0, y0] = b.line.back();
        for (int k = 1; k <= 16; ++k) {
          const float t = float(k) / 16, u = 1 - t;
          b.line.emplace_back(u * u * u * x0 + 3 * u * u * t * n[0] + 3 * u * t * t * n[2] + t * t * t * n[4],
                              u * u * u * y0 + 3 * u * u * t * n[1] + 3 * u * t * t * n[3] + t * t * t * n[5]);
        }
        break;
      }
      case 'A': {
        const float cx = n[0], cy = n[1], r = n[2], a0 = n[3], a1 = n[4];
        // The limit of two turns also bounds the work below to 720 / 7.5 = 96 steps.
        if (!(r > 0) || !(std::abs(a1 - a0) <= 720)) return std::unexpected(std::string("bad arc"));
        // Rounding up keeps each step at 7.5° or less: a sweep from -45 to 225 is 270°, hence 36
        // steps and 37 points. An end angle below the start runs the arc backwards.
        const int steps = std::max(int(std::ceil(std::abs(double(a1) - a0) / STEP_DEG)), 2);
        // Both ends are added to the current polyline, so a straight edge links an earlier point
        // to the arc, and consecutive arcs join up. With no current point the arc starts a
        // polyline of its own.
        for (int k = 0; k <= steps; ++k) {
          const double a = (double(a0) + k * (double(a1) - a0) / steps) * M_PI / 180;
          b.line.emplace_back(float(cx + r * std::cos(a)), float(cy + r * std::sin(a)));
        }
        break;
      }
      case 'O': {
        if (!(n[2] > 0)) return std::unexpected(std::string("bad circle"));
        b.finish(false);
        b.pieces.push_back(Piece{flatten(n[0], n[1], n[2], 0, CIRCLE_STEPS), true, false});
        break;
      }
      case 'R': {
        const float x = n[0], y = n[1], w = n[2], h = n[3];
        if (!(w > 0) || !(h > 0)) return std::unexpected(std::string("bad rectangle"));
        b.finish(false);
        // The radius is cut to half the shorter side so that corners cannot overlap: a 10 × 4
        // rectangle with radius 3 gets 2. The size check above keeps the upper bound above zero,
        // as clamp requires.
        const float r = std::clamp(n[4], 0.0f, std::min(w, h) / 2);
        // Corner centres clockwise from the top right, each with its start angle. For "R3.5 3.5 17
        // 17 1" the first centre is (19.5, 4.5) and its quarter turn runs from (19.5, 3.5) to
        // (20.5, 4.5). The straight sides arise from joining one corner's last point to the next
        // corner's first.
        const std::array<std::tuple<float, float, int>, 4> corners = {
            std::tuple{x + w - r, y + r, -90}, {x + w - r, y + h - r, 0}, {x + r, y + h - r, 90}, {x + r, y + r, 180}};
        std::vector<std::pair<float, float>> points;
        for (const auto& [ccx, ccy, start] : corners)
          for (int k = 0; k <= 6; ++k) {
            const double a = (start + 15.0 * k) * M_PI / 180;
            const std::pair<float, float> p{float(ccx + r * std::cos(a)), float(ccy + r * std::sin(a))};
            // With radius 0 the seven points of a corner coincide; dropping repeats leaves a plain
            // four-point rectangle.
            if (points.empty() || points.back() != p) points.push_back(p);
          }
        if (points.size() > 1 && points.front() == points.back()) points.pop_back();
        b.pieces.push_back(Piece{std::move(points), true, false});
        break;
      }
      case 'Z':
        b.finish(true);
        break;
      default:
        break;
    }
    // Stores the implied command too, so a run of bare pairs after M continues as L.
    previous = command;
  }
  b.finish(false);
  // Filled pieces count as closed even without a Z in the text.
  if (fill)
    for (Piece& p : b.pieces) p.fill = true, p.closed = true;
  return std::move(b.pieces);
}

std::expected<std::vector<Piece>, std::string> parse(const Icon& icon) {
  std::vector<Piece> out;
  for (const IconPath& path : icon.paths) {
    auto pieces = parse_path(path.text, path.fill);
    if (!pieces) return std::unexpected(fmt::format("{}: {}", icon.id, pieces.error()));
    out.insert(out.end(), std::make_move_iterator(pieces->begin()), std::make_move_iterator(pieces->end()));
  }
  return out;
}

// Concurrent first callers wait in call_once until the list is complete; nothing changes it
// afterwards, so the returned reference can be read without a lock.
const std::vector<std::vector<Piece>>& pieces() {
  static std::once_flag once;
  static std::vector<std::vector<Piece>> all;
  std::call_once(once, [] {
    for (const Icon& icon : table()) {
      auto parsed = parse(icon);
      if (!parsed) {
        log::write(log::Level::Error, "brivel_render::icon_lib", fmt::format("icon library: {}", parsed.error()));
        // The empty entry keeps later icons at their table index.
        all.emplace_back();
        continue;
      }
      all.push_back(std::move(*parsed));
    }
  });
  return all;
}

std::optional<Icon> find(std::string_view id) {
  const std::string_view wanted = trim(id);
  for (const Icon& icon : table())
    if (icon.id == wanted) return icon;
  return std::nullopt;
}

// Words may match in different places: "east arrow" finds arrow-right by keyword and id. Matching
// is by substring, and a query without words accepts every icon of the category.
std::vector<Icon> search(std::string_view query, std::optional<Category> category) {
  std::vector<std::string> words;
  for (size_t i = 0; i < query.size();) {
    if (const size_t w = white_space(query.substr(i))) {
      i += w;
      continue;
    }
    size_t end = i;
    while (end < query.size() && white_space(query.substr(end)) == 0) ++end;
    words.push_back(lower(query.substr(i, end - i)));
    i = end;
  }
  std::vector<Icon> out;
  for (const Icon& icon : table()) {
    if (category && icon.category != *category) continue;
    // Label and category name are lowered here, but ids and keywords are compared as stored and so
    // must be lower case in the table.
    const std::string label = lower(icon.label), cat = lower(category_name(icon.category));
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
      if (icon.id.find(w) != std::string_view::npos || label.find(w) != std::string::npos ||
          cat.find(w) != std::string::npos)
        return true;
      return std::any_of(icon.keywords.begin(), icon.keywords.end(),
                         [&](std::string_view k) { return k.find(w) != std::string_view::npos; });
    });
    if (all) out.push_back(icon);
  }
  return out;
}

Rendered render(const Icon& icon, uint32_t size, Rgb colour) {
  size = std::clamp(size, MIN_SIZE, MAX_SIZE);
  Canvas canvas(size, size);
  // Stroke width scales with the shape: at size 48 the factor is 2 and a stroke is 4 pixels wide.
  const Transform m = Transform::scale(double(size) / GRID);
  const Color paint = color(colour, 1);
  StrokeStyle style;
  style.width = STROKE;
  style.join = Join::Round;
  style.cap = Cap::Round;
  style.miter_limit = 4;
  const auto& table_icons = table();
  // The shape comes from the table entry with the same id, not from the paths of the `icon` passed
  // in.
  const auto at = std::find_if(table_icons.begin(), table_icons.end(), [&](const Icon& i) { return i.id == icon.id; });
  if (at != table_icons.end()) {
    for (const Piece& piece : pieces()[size_t(at - table_icons.begin())]) {
      if (piece.points.empty()) continue;
      auto path = std::make_shared<Path>();
      for (size_t k = 0; k < piece.points.size(); ++k) {
        fonts::PathEl e;
        e.kind = k == 0 ? fonts::PathEl::Kind::MoveTo : fonts::PathEl::Kind::LineTo;
        e.points[0] = {piece.points[k].first, piece.points[k].second};
        path->elements.push_back(e);
      }
      // Close joins the last point to the first, so a stroked outline gets a join there instead of
      // two caps.
      if (piece.closed) {
        fonts::PathEl e;
        e.kind = fonts::PathEl::Kind::Close;
        path->elements.push_back(e);
      }
      if (piece.fill) canvas.fill(m, std::move(path), paint);
      else canvas.stroke(m, std::move(path), paint, style);
    }
  }
  // An icon is small: bands of fewer rows than this cost more in threads
  // started and joined than they save.
  constexpr uint32_t BAND_ROWS = 512;
  // Rounds up, so there is at least one band: sizes up to 512 ask for 1 thread, 513 for 2 and 4096
  // for 8, capped by default_threads.
  const unsigned threads = std::min<unsigned>(default_threads(), (size + BAND_ROWS - 1) / BAND_ROWS);
  return Rendered{canvas.rasterise(threads), size, size, 0};
}

}  // namespace brivel::render::icon_lib
