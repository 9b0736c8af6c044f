// The built-in icons. Every path lies on the 24-unit design grid and is
// drawn with round 2-unit strokes unless marked as filled; circles are
// written with O and rounded rectangles with R.

#include "render/icon_lib.h"

namespace brivel::render::icon_lib {
namespace {

using C = Category;
using K = std::string_view;
// Becomes the `fill` member of an IconPath and holds for its whole text, so an icon that mixes
// outlines and solid parts needs several records; calendar strokes its frame and then fills its
// dots. Records paint in the order listed. A stroke adds one unit on either side of its line: "O12
// 12 9" reaches a radius of 10 and spans 2 to 22 on the 24-unit grid. Shapes near the border must
// leave that unit free, or the canvas edge cuts them off.
constexpr bool S = false;  // stroked
// A filled path gets no stroke around it, so "O12 7.5 1.25" is a dot exactly 2.5 units across.
// Each piece of the text is painted as a fill of its own: the five circles of calendar are five
// separate fills, and a second shape inside the first would paint over it rather than cut a hole.
// No Z is needed, since parse_path closes filled pieces itself.
constexpr bool F = true;   // filled

// Puts the keywords and paths of one icon into constexpr arrays, in namespaces named by the stem
// so that the array names can repeat. They have static storage, which the spans in the table
// depend on. The id, label and category that the table holds come from ROW further down. Path
// records contain commas and so arrive as several macro arguments, which __VA_ARGS__ puts together
// again. The compiler does not check the path texts: a mistake in one surfaces when `pieces` first
// parses the table, where it is logged and leaves that icon blank.
#define ICON(id, label, category, keywords, ...)                          \
  namespace kw_##id { constexpr K words[] = keywords; }                   \
  namespace p_##id { constexpr IconPath paths[] = {__VA_ARGS__}; }
// Carries a keyword list through ICON as one argument. The preprocessor splits arguments at commas
// even inside braces, but not inside parentheses, so a bare {"next", "forward"} would fall apart.
// Keywords must be lower case, because `search` lowers the query but not the keywords: "East"
// becomes "east" and finds arrow-right. Each list needs at least one word, as the array takes its
// length from it.
#define W(...) {__VA_ARGS__}

// Ids are not identifiers everywhere ("arrow-right"), so each record names
// its arrays by a C++-safe stem.
ICON(arrow_right, "Arrow Right", C::Arrows, W("next", "forward", "east"), {S, "M3.5 12 L20 12 M14 6 L20 12 L14 18"})
ICON(arrow_left, "Arrow Left", C::Arrows, W("back", "previous", "west"), {S, "M20.5 12 L4 12 M10 6 L4 12 L10 18"})
ICON(arrow_up, "Arrow Up", C::Arrows, W("up", "north", "increase"), {S, "M12 20.5 L12 4 M6 10 L12 4 L18 10"})
ICON(arrow_down, "Arrow Down", C::Arrows, W("down", "south", "decrease"), {S, "M12 3.5 L12 20 M6 14 L12 20 L18 14"})
ICON(refresh, "Refresh", C::Arrows, W("reload", "repeat", "cycle", "rotate"), {S, "A12 12 7.5 -45 225"},
     {S, "M2.7 6.7 L6.7 6.7 L6.7 10.7"})
ICON(swap, "Swap", C::Arrows, W("exchange", "switch", "trade", "reverse"), {S, "M4 8 L20 8 M16 4 L20 8 L16 12"},
     {S, "M20 16 L4 16 M8 12 L4 16 L8 20"})
ICON(mail, "Mail", C::Communication, W("email", "envelope", "letter", "message"),
     {S, "R2.5 5 19 14 2 M3.5 6.5 L12 13 L20.5 6.5"})
ICON(chat, "Chat", C::Communication, W("conversation", "talk", "comment", "speech"),
     {S, "M4 5 L20 5 Q21 5 21 6 L21 15 Q21 16 20 16 L9 16 L5 20 L5 16 L4 16 Q3 16 3 15 L3 6 Q3 5 4 5 Z"})
ICON(megaphone, "Megaphone", C::Communication, W("announce", "broadcast", "loud", "marketing"),
     {S, "M3 10 L3 14 L7 14 L17 19 L17 5 L7 10 Z M7 14 L8.5 20 L11 20 L10 15.5 M20 9.5 L20 14.5"})
ICON(bell, "Bell", C::Communication, W("notification", "alarm", "ring", "reminder"),
     {S, "M6 16 L6 11 A12 11 6 180 360 L18 16 L20 18 L4 18 Z M10 21 L14 21"})
ICON(inbox, "Inbox", C::Communication, W("tray", "incoming", "messages", "received"),
     {S, "R3 4 18 16 2 M3 13 L8 13 L9.5 16 L14.5 16 L16 13 L21 13"})
ICON(document, "Document", C::Office, W("file", "page", "paper", "text"),
     {S, "M6 2.5 L14 2.5 L19 7.5 L19 21.5 L6 21.5 Z M14 2.5 L14 7.5 L19 7.5 M9 12 L16 12 M9 16 L16 16"})
ICON(folder, "Folder", C::Office, W("directory", "files", "archive"),
     {S, "M3 6 Q3 4.5 4.5 4.5 L9 4.5 L11 7 L19.5 7 Q21 7 21 8.5 L21 18 Q21 19.5 19.5 19.5 L4.5 19.5 Q3 19.5 3 18 Z"})
ICON(calendar, "Calendar", C::Office, W("date", "schedule", "month", "event"),
     {S, "R3 5 18 16 2 M3 10 L21 10 M8 3 L8 7 M16 3 L16 7"},
     {F, "O8 13.8 1.1 O12 13.8 1.1 O16 13.8 1.1 O8 17.4 1.1 O12 17.4 1.1"})
ICON(clipboard, "Clipboard", C::Office, W("paste", "tasks", "list", "copy"),
     {S, "R5 4 14 17.5 2 R8.5 2.5 7 3.5 1 M8.5 11 L15.5 11 M8.5 15 L13.5 15"})
ICON(pencil, "Pencil", C::Office, W("edit", "write", "draw", "pen"), {S, "M4 20 L5 15.5 L16 4.5 L19.5 8 L8.5 19 Z M14 6.5 L17.5 10"})
ICON(briefcase, "Briefcase", C::Office, W("work", "business", "job", "bag"),
     {S, "R3 7 18 13 2 M9 7 L9 5 Q9 4 10 4 L14 4 Q15 4 15 5 L15 7 M3 12.5 L21 12.5"})
ICON(bar_chart, "Bar Chart", C::Office, W("statistics", "graph", "data", "report"), {S, "M4 3.5 L4 20.5 L20.5 20.5"},
     {F, "R6.5 12 3 7 0.5 R11 7 3 12 0.5 R15.5 10 3 9 0.5"})
ICON(person, "Person", C::People, W("user", "account", "profile", "individual"),
     {S, "O12 7.5 4 M4.5 21 Q4.5 13.5 12 13.5 Q19.5 13.5 19.5 21"})
ICON(group, "Group", C::People, W("team", "people", "users", "community"),
     {S, "O9 8 3.5 O17 9 2.8 M2.5 20 Q2.5 13.5 9 13.5 Q15.5 13.5 15.5 20 M17 14 Q21.5 14 21.5 19"})
ICON(smiley, "Smiley", C::People, W("happy", "face", "emoji", "smile"), {S, "O12 12 9.5 M8 14.5 Q12 18 16 14.5"},
     {F, "O9 9.5 1.1 O15 9.5 1.1"})
ICON(person_add, "Add Person", C::People, W("user", "invite", "new", "join"),
     {S, "O10 7.5 4 M3 21 Q3 13.5 10 13.5 Q14 13.5 15.5 16 M19 13 L19 19 M16 16 L22 16"})
ICON(badge, "Badge", C::People, W("id", "card", "identity", "member"), {S, "R4 3 16 18 2 O12 10 3 M8 17 L16 17"})
ICON(leaf, "Leaf", C::Nature, W("plant", "green", "eco", "organic"), {S, "M5 19 Q5 5 19 5 Q19 19 5 19 Z M5 19 L13 11"})
ICON(tree, "Tree", C::Nature, W("forest", "pine", "wood", "park"),
     {S, "M12 3 L18.5 12 L15 12 L19.5 18 L4.5 18 L9 12 L5.5 12 Z M12 18 L12 21.5"})
ICON(flower, "Flower", C::Nature, W("blossom", "bloom", "garden", "spring"),
     {S, "O12 12 2.5 O12 6.5 3 O12 17.5 3 O6.5 12 3 O17.5 12 3"})
ICON(mountain, "Mountain", C::Nature, W("peak", "hill", "landscape", "hiking"), {S, "M2 20 L9 8 L13 14 L16 10 L22 20 Z"})
ICON(paw, "Paw", C::Nature, W("pet", "animal", "dog", "cat"),
     {S, "M8 18 Q8 12.5 12.5 12.5 Q17 12.5 16 18 Q15.5 20 12 19 Q8.5 20 8 18 Z"},
     {F, "O7 9 1.8 O11 6 1.8 O15 7 1.8 O18 11 1.8"})
ICON(sun, "Sun", C::Weather, W("sunny", "bright", "day", "summer"),
     {S, "O12 12 4.5 M12 2 L12 4 M12 20 L12 22 M2 12 L4 12 M20 12 L22 12 M4.9 4.9 L6.3 6.3 M17.7 17.7 L19.1 19.1 "
         "M4.9 19.1 L6.3 17.7 M17.7 6.3 L19.1 4.9"})
ICON(cloud, "Cloud", C::Weather, W("cloudy", "overcast", "storage"),
     {S, "M7 18 A7 14.5 3.5 90 270 A12 11 5 180 360 A17 14.5 3.5 270 450 Z"})
ICON(rain, "Rain", C::Weather, W("rainy", "shower", "wet", "drizzle"),
     {S, "M7 15 A7 11.5 3.5 90 270 A12 8 5 180 360 A17 11.5 3.5 270 450 Z M8 18 L7 21 M12 18 L11 21 M16 18 L15 21"})
ICON(lightning, "Lightning", C::Weather, W("bolt", "thunder", "storm", "electric"),
     {S, "M13 2 L4.5 13.5 L11 13.5 L10 22 L19.5 10 L13 10 Z"})
ICON(moon, "Moon", C::Weather, W("night", "dark", "lunar", "sleep"),
     {S, "M20.5 14 Q19 20.5 12.5 20.5 Q3.5 20.5 3.5 11.5 Q3.5 5 10 3.5 Q7 10.5 11 14.5 Q15 18 20.5 14 Z"})
ICON(snowflake, "Snowflake", C::Weather, W("snow", "winter", "cold", "frost"),
     {S, "M12 2 L12 22 M3.3 7 L20.7 17 M3.3 17 L20.7 7 M9.5 3.5 L12 6 L14.5 3.5 M9.5 20.5 L12 18 L14.5 20.5"})
ICON(droplet, "Droplet", C::Weather, W("water", "drop", "liquid", "humidity"),
     {S, "M12 2.5 Q5 10.5 5 14.5 Q5 21.5 12 21.5 Q19 21.5 19 14.5 Q19 10.5 12 2.5 Z"})
ICON(circle, "Circle", C::Shapes, W("round", "ring", "dot"), {S, "O12 12 9"})
ICON(square, "Square", C::Shapes, W("box", "rectangle", "block"), {S, "R3.5 3.5 17 17 1"})
ICON(triangle, "Triangle", C::Shapes, W("delta", "pyramid", "polygon"), {S, "M12 3 L21.5 20 L2.5 20 Z"})
ICON(star, "Star", C::Shapes, W("favourite", "favorite", "rating", "bookmark"),
     {S, "M12 2.8 L14.47 9.4 L21.51 9.71 L15.99 14.1 L17.88 20.89 L12 17 L6.12 20.89 L8.01 14.1 L2.49 9.71 L9.53 9.4 Z"})
ICON(hexagon, "Hexagon", C::Shapes, W("polygon", "cell", "honeycomb"),
     {S, "M12 2.5 L20.5 7.25 L20.5 16.75 L12 21.5 L3.5 16.75 L3.5 7.25 Z"})
ICON(heart, "Heart", C::Symbols, W("love", "like", "health", "care"),
     {S, "M12 20.5 L4 12.5 Q1.5 9.5 3.5 6.5 Q6.5 3 10 5.5 L12 7.5 L14 5.5 Q17.5 3 20.5 6.5 Q22.5 9.5 20 12.5 Z"})
ICON(check, "Check", C::Symbols, W("done", "ok", "yes", "complete"), {S, "M4 12.5 L9.5 18 L20 6.5"})
ICON(plus, "Plus", C::Symbols, W("add", "new", "create", "more"), {S, "M12 4 L12 20 M4 12 L20 12"})
ICON(info, "Information", C::Symbols, W("info", "about", "help", "details"), {S, "O12 12 9.5 M12 10.5 L12 16.5"},
     {F, "O12 7.5 1.25"})
ICON(warning, "Warning", C::Symbols, W("caution", "alert", "danger", "attention"), {S, "M12 3 L22 20.5 L2 20.5 Z M12 9.5 L12 14.5"},
     {F, "O12 17.5 1.2"})
ICON(question, "Question", C::Symbols, W("help", "ask", "faq", "unknown"),
     {S, "O12 12 9.5 M9.3 9.3 Q9.3 6.8 12 6.8 Q14.7 6.8 14.7 9.3 Q14.7 11 12 12.3 L12 13.6"}, {F, "O12 16.8 1.2"})
ICON(flag, "Flag", C::Symbols, W("mark", "report", "goal", "milestone"), {S, "M5 21.5 L5 3 M5 4 L18.5 4 L15.5 9 L18.5 14 L5 14"})
ICON(lightbulb, "Light Bulb", C::Symbols, W("idea", "light", "tip", "insight"),
     {S, "M9 18 L15 18 M10 21.5 L14 21.5 M9 18 L9 15.5 Q5.5 13.5 5.5 9.5 A12 9.5 6.5 180 360 Q18.5 13.5 15 15.5 L15 18"})
ICON(laptop, "Laptop", C::Technology, W("computer", "notebook", "portable"), {S, "R4 4.5 16 11 1.5 M2 19.5 L22 19.5"})
ICON(mobile, "Mobile Phone", C::Technology, W("phone", "smartphone", "cell", "telephone"), {S, "R6.5 2 11 20 2 M10.5 18.5 L13.5 18.5"})
ICON(wifi, "Wireless", C::Technology, W("wifi", "signal", "network", "internet"), {S, "A12 19.5 4.5 225 315"},
     {S, "A12 19.5 9 225 315"}, {S, "A12 19.5 13.5 225 315"}, {F, "O12 19.5 1.4"})
ICON(monitor, "Monitor", C::Technology, W("screen", "display", "desktop", "computer"),
     {S, "R2.5 3.5 19 13 1.5 M8 20.5 L16 20.5 M12 16.5 L12 20.5"})
ICON(battery, "Battery", C::Technology, W("charge", "energy", "level"), {S, "R2.5 7 17 10 1.5 M21.5 10.5 L21.5 13.5"},
     {F, "R5 9.5 8 5 0.5"})
ICON(code, "Code", C::Technology, W("programming", "developer", "brackets", "html"),
     {S, "M8 7 L3 12 L8 17 M16 7 L21 12 L16 17 M14 4.5 L10 19.5"})
ICON(power, "Power", C::Technology, W("on", "off", "switch", "shutdown"), {S, "M12 2.5 L12 11.5"}, {S, "A12 13 8 -60 240"})
ICON(car, "Car", C::Transport, W("auto", "vehicle", "drive", "automobile"),
     {S, "M3 16.5 L3 12 L5.5 6.5 L18.5 6.5 L21 12 L21 16.5 Z M3 12 L21 12"}, {F, "O7.5 16.5 2 O16.5 16.5 2"})
ICON(bicycle, "Bicycle", C::Transport, W("bike", "cycle", "ride", "cycling"),
     {S, "O6 16 4 O18 16 4 M6 16 L10 9 L16 9 L18 16 M10 9 L12.5 16 L16 9 M8.5 6.5 L11.5 6.5 M15 6 L17 6"})
ICON(airplane, "Airplane", C::Transport, W("plane", "flight", "travel", "airport"),
     {S, "M2.5 13.5 L10 11 L10 5 Q12 1.5 14 5 L14 11 L21.5 13.5 L21.5 15.5 L14 14 L14 18.5 L16.5 20.5 L16.5 21.5 "
         "L12 20.5 L7.5 21.5 L7.5 20.5 L10 18.5 L10 14 L2.5 15.5 Z"})
ICON(bus, "Bus", C::Transport, W("transit", "coach", "public", "school"), {S, "R4.5 3 15 16 2 M4.5 12 L19.5 12 M4.5 7 L19.5 7"},
     {F, "O8 15.5 1.1 O16 15.5 1.1"}, {S, "M7 19 L7 21 M17 19 L17 21"})
ICON(sailboat, "Sailboat", C::Transport, W("boat", "sail", "sea", "yacht"),
     {S, "M12 2.5 L12 16 M12 3.5 L19.5 14 L12 14 M10 5 L4.5 14 L10 14 Z M2.5 17 L21.5 17 L19 20.5 L5 20.5 Z"})
ICON(map_pin, "Map Pin", C::Transport, W("location", "place", "marker", "gps"),
     {S, "M12 21.5 Q4.5 14 4.5 9.5 A12 9.5 7.5 180 360 Q19.5 14 12 21.5 Z O12 9.5 2.8"})

#undef ICON
#undef W

#define ROW(stem, id, label, category) Icon{id, label, kw_##stem::words, p_##stem::paths, category}

constexpr Icon TABLE[] = {
    ROW(arrow_right, "arrow-right", "Arrow Right", C::Arrows),
    ROW(arrow_left, "arrow-left", "Arrow Left", C::Arrows),
    ROW(arrow_up, "arrow-up", "Arrow Up", C::Arrows),
    ROW(arrow_down, "arrow-down", "Arrow Down", C::Arrows),
    ROW(refresh, "refresh", "Refresh", C::Arrows),
    ROW(swap, "swap", "Swap", C::Arrows),
    ROW(mail, "mail", "Mail", C::Communication),
    ROW(chat, "chat", "Chat", C::Communication),
    ROW(megaphone, "megaphone", "Megaphone", C::Communication),
    ROW(bell, "bell", "Bell", C::Communication),
    ROW(inbox, "inbox", "Inbox", C::Communication),
    ROW(document, "document", "Document", C::Office),
    ROW(folder, "folder", "Folder", C::Office),
    ROW(calendar, "calendar", "Calendar", C::Office),
    ROW(clipboard, "clipboard", "Clipboard", C::Office),
    ROW(pencil, "pencil", "Pencil", C::Office),
    ROW(briefcase, "briefcase", "Briefcase", C::Office),
    ROW(bar_chart, "bar-chart", "Bar Chart", C::Office),
    ROW(person, "person", "Person", C::People),
    ROW(group, "group", "Group", C::People),
    ROW(smiley, "smiley", "Smiley", C::People),
    ROW(person_add, "person-add", "Add Person", C::People),
    ROW(badge, "badge", "Badge", C::People),
    ROW(leaf, "leaf", "Leaf", C::Nature),
    ROW(tree, "tree", "Tree", C::Nature),
    ROW(flower, "flower", "Flower", C::Nature),
    ROW(mountain, "mountain", "Mountain", C::Nature),
    ROW(paw, "paw", "Paw", C::Nature),
    ROW(sun, "sun", "Sun", C::Weather),
    ROW(cloud, "cloud", "Cloud", C::Weather),
    ROW(rain, "rain", "Rain", C::Weather),
    ROW(lightning, "lightning", "Lightning", C::Weather),
    ROW(moon, "moon", "Moon", C::Weather),
    ROW(snowflake, "snowflake", "Snowflake", C::Weather),
    ROW(droplet, "droplet", "Droplet", C::Weather),
    ROW(circle, "circle", "Circle", C::Shapes),
    ROW(square, "square", "Square", C::Shapes),
    ROW(triangle, "triangle", "Triangle", C::Shapes),
    ROW(star, "star", "Star", C::Shapes),
    ROW(hexagon, "hexagon", "Hexagon", C::Shapes),
    ROW(heart, "heart", "Heart", C::Symbols),
    ROW(check, "check", "Check", C::Symbols),
    ROW(plus, "plus", "Plus", C::Symbols),
    ROW(info, "info", "Information", C::Symbols),
    ROW(warning, "warning", "Warning", C::Symbols),
    ROW(question, "question", "Question", C::Symbols),
    ROW(flag, "flag", "Flag", C::Symbols),
    ROW(lightbulb, "lightbulb", "Light Bulb", C::Symbols),
    ROW(laptop, "laptop", "Laptop", C::Technology),
    ROW(mobile, "mobile", "Mobile Phone", C::Technology),
    ROW(wifi, "wifi", "Wireless", C::Technology),
    ROW(monitor, "monitor", "Monitor", C::Technology),
    ROW(battery, "battery", "Battery", C::Technology),
    ROW(code, "code", "Code", C::Technology),
    ROW(power, "power", "Power", C::Technology),
    ROW(car, "car", "Car", C::Transport),
    ROW(bicycle, "bicycle", "Bicycle", C::Transport),
    ROW(airplane, "airplane", "Airplane", C::Transport),
    ROW(bus, "bus", "Bus", C::Transport),
    ROW(sailboat, "sailboat", "Sailboat", C::Transport),
    ROW(map_pin, "map-pin", "Map Pin", C::Transport),
};

#undef ROW

// Adding an icon takes an ICON record, a ROW with the same stem and a new count here. The check
// sees the rows only: an ICON without a ROW still compiles but is not listed, and neither repeated
// ids nor path errors are noticed. Ids have to be unique, because `find` and `render` both stop at
// the first match, so a second icon with the same id would be drawn with the first one's shape.
static_assert(std::size(TABLE) == 61);

}  // namespace

// The span views a constant with static storage, so it and the views inside each Icon stay valid
// for the whole run, and copying an Icon copies no text. The row order is also the index into
// `pieces` and the order of search results. For example, refresh is row 4, and `pieces()[4]` holds
// two polylines: the arc, which ends near (6.7, 6.7), and the arrow head, whose corner lies at
// that point.
std::span<const Icon> table() { return TABLE; }

}  // namespace brivel::render::icon_lib
