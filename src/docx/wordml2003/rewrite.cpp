// Word 2003 elements rewritten one by one into their modern forms.

#include "docx/wordml2003/conv.h"

#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace brivel::docx::wordml2003 {

namespace {

// Applies to elements and attributes alike. "wx" and "aml" are absent, so their elements survive
// only where Conv::node handles them by name.
constexpr std::array<std::string_view, 20> KEPT_PREFIXES = {
    "a",   "c",   "m",   "o",   "r",   "v",   "w",   "wp",  "mc",  "xml", "pic",
    "w10", "w14", "w15", "wps", "wpg", "wpc", "dgm", "dsp", "wp14",
};

struct NumberFormat {
  uint32_t nfc;
  std::string_view name;
};

// Codes not listed, 0 among them, fall back to "decimal" in number_format. Two codes may share a
// name, as 14 and 19 do.
constexpr std::array<NumberFormat, 19> NUMBER_FORMATS = {{
    {1, "upperRoman"},
    {2, "lowerRoman"},
    {3, "upperLetter"},
    {4, "lowerLetter"},
    {5, "ordinal"},
    {6, "cardinalText"},
    {7, "ordinalText"},
    {9, "chicago"},
    {14, "decimalFullWidth"},
    {15, "decimalHalfWidth"},
    {18, "decimalEnclosedCircle"},
    {19, "decimalFullWidth"},
    {22, "decimalZero"},
    {23, "bullet"},
    {24, "ganada"},
    {25, "chosung"},
    {26, "decimalEnclosedFullstop"},
    {27, "decimalEnclosedParen"},
    {255, "none"},
}};

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The whole text must be one number in range: " +23 " gives 23, while "23x", "-1" and "4294967296"
// give nothing.
std::optional<uint32_t> parse_u32(std::string_view s) {
  s = trim(s);
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// An annotation id as written when it is a valid signed 64-bit decimal
// number, else "0".
std::string annotation_id(std::optional<std::string_view> raw) {
  if (!raw) return "0";
  std::string_view digits = *raw;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty()) return "0";
  // Checking the digits here also refuses a second sign. Without it "+-5" would lose its plus
  // below and then parse as -5.
  for (const char c : digits)
    if (c < '0' || c > '9') return "0";
  // The range: parse the text with its sign ("+" is not taken by from_chars).
  std::string_view signed_text = raw->starts_with('+') ? raw->substr(1) : *raw;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return "0";
  // The original spelling is returned, not the parsed value, so "+07" stays "+07". The parse
  // serves only to check the range.
  return std::string(*raw);
}

void set_attr(El& el, std::string_view name, std::string_view value) { el.attrs.push_back({std::string(name), std::string(value)}); }

// For an element that becomes the root of its own part: it has no ancestor there to declare the
// prefixes its content uses.
El with_body_ns(std::string name) {
  El el(std::move(name));
  for (const auto& [n, v] : xml::body_ns()) set_attr(el, n, v);
  return el;
}

}  // namespace

// ------------------------------------------------------------------ helpers

bool keep(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view prefix = name.substr(0, colon);
  for (const std::string_view kept : KEPT_PREFIXES)
    if (prefix == kept) return true;
  return false;
}

// "w:footnote-pr" becomes "w:footnotePr". The fixed renames come first because those names have no
// hyphen to show where the capital belongs. Names outside "w:" are returned unchanged.
std::string rename(std::string_view name) {
  if (name.size() < 2 || !name.starts_with("w:")) return std::string(name);
  if (name == "w:vmerge") return "w:vMerge";
  if (name == "w:hmerge") return "w:hMerge";
  if (name == "w:fareast") return "w:eastAsia";
  std::string out = "w:";
  bool upper_next = false;
  const std::string_view rest = name.substr(2);
  for (size_t k = 0; k < rest.size();) {
    if (rest[k] == '-') {
      upper_next = true;
      ++k;
      continue;
    }
    // Whole code points are decoded, so a letter of several bytes after a hyphen is upper-cased as
    // one and never split. Several hyphens in a row act as one, and a trailing one just
    // disappears.
    const unicode::Decoded d = unicode::decode_utf8(rest, k);
    if (upper_next) unicode::append_upper(out, d.cp);
    else out.append(rest.substr(k, d.len));
    upper_next = false;
    k += d.len;
  }
  return out;
}

std::vector<Attr> attrs(const El& el) {
  std::vector<Attr> out;
  out.reserve(el.attrs.size());
  for (const Attr& a : el.attrs)
    if (keep(a.name)) out.push_back({rename(a.name), a.value});
  return out;
}

El val_el(std::string_view name, std::string_view value) {
  El el{std::string(name)};
  set_attr(el, "w:val", value);
  return el;
}

// The level keeps its name while w:ilfo turns into w:numId. A child that is missing in the source
// is left out, not given a default.
El list_pr(const El& list_pr) {
  El out("w:numPr");
  if (const auto ilvl = list_pr.child_val("w:ilvl")) out.nodes.emplace_back(val_el("w:ilvl", *ilvl));
  if (const auto ilfo = list_pr.child_val("w:ilfo")) out.nodes.emplace_back(val_el("w:numId", *ilfo));
  return out;
}

// "23" gives "bullet". A missing, unreadable or unlisted value gives "decimal", so the caller
// always has a format to write.
std::string_view number_format(std::optional<std::string_view> nfc) {
  const auto value = nfc ? parse_u32(*nfc) : std::nullopt;
  if (value)
    for (const NumberFormat& f : NUMBER_FORMATS)
      if (f.nfc == *value) return f.name;
  return "decimal";
}

// ------------------------------------------------------------------ Conv

namespace {

// A run nested in runs, as LibreOffice writes every hyperlink's text
// ("<w:r><w:rPr>…</w:rPr><w:r><w:rPr>…</w:rPr><w:t>…</w:t></w:r></w:r>"), as
// the flat runs a Word package allows: each stretch of the run's own
// content and each run inside it becomes a run of its own, whose
// properties are those of the runs around it followed by its own (a later
// property replaces an earlier one).
void flatten_run(const El& run, const std::vector<Node>& inherited, uint32_t depth, std::vector<El>& out) {
  // Working on a copy keeps one nested run's properties away from its siblings. With bold outside
  // and italic inside, the outer content carries bold and the inner run carries bold, then italic.
  std::vector<Node> props = inherited;
  if (const El* own = run.child("w:rPr"))
    for (const Node& n : own->nodes)
      if (n.el()) props.push_back(n);
  std::vector<Node> content;
  // Ends the current stretch of content as one run. A stretch without any element, such as the
  // white space between nested runs, is thrown away, so no empty runs appear.
  const auto flush = [&] {
    const bool any = std::any_of(content.begin(), content.end(), [](const Node& n) { return n.el() != nullptr; });
    if (any) {
      El made(run.name);
      made.attrs = run.attrs;
      if (!props.empty()) {
        El rpr("w:rPr");
        rpr.nodes = props;
        made.nodes.emplace_back(std::move(rpr));
      }
      for (Node& n : content) made.nodes.push_back(std::move(n));
      out.push_back(std::move(made));
    }
    content.clear();
  };
  for (const Node& n : run.nodes) {
    const El* child = n.el();
    if (child && child->name == "w:rPr") continue;
    if (child && child->name == "w:r") {
      // The content gathered so far must go out before the nested run does, or the text would
      // change order.
      flush();
      // Below the depth limit a nested run is dropped together with its text, while its siblings
      // are still flattened.
      if (depth < MAX_DEPTH) flatten_run(*child, props, depth + 1, out);
      continue;
    }
    content.push_back(n);
  }
  flush();
}

}  // namespace

// Text is copied as it stands and each child element goes back through node one level deeper. The
// two functions call each other, and this step is what makes the depth limit take hold.
std::vector<Node> Conv::kids(const El& el, size_t part, uint32_t depth) {
  std::vector<Node> out;
  out.reserve(el.nodes.size());
  for (const Node& n : el.nodes) {
    if (const std::string* text = n.text()) {
      out.emplace_back(*text);
      continue;
    }
    for (Node& made : node(*n.el(), part, depth + 1)) out.push_back(std::move(made));
  }
  return out;
}

// Returns a list because one source element can become none, one or several. The `part` index
// selects the relationship list that links and pictures below this element are added to, so it
// must name the part that will hold the result. The named cases stand before the keep test because
// most of them have the prefix "w" and would otherwise be copied across as ordinary elements.
std::vector<Node> Conv::node(const El& el, size_t part, uint32_t depth) {
  std::vector<Node> out;
  if (depth > MAX_DEPTH) return out;
  const std::string& name = el.name;
  if (name == "w:nfc") {
    out.emplace_back(val_el("w:numFmt", number_format(el.attr("w:val"))));
  } else if (name == "wx:sect" || name == "wx:sub-section" || name == "wx:pBdrGroup") {
    // These are mere wrappers: the children take the wrapper's place, so paragraphs inside end up
    // directly in its parent.
    return kids(el, part, depth);
  } else if (name == "w:fonts" || name == "w:docPr" || name == "w:lists" || name == "w:styles" ||
             name == "w:latentStyles" || name == "w:versionOfBuiltInStyleNames" || name == "w:binData") {
  } else if (name == xml::CUT_ELEMENT) {
    ++cut;
  } else if (name == "w:hlink") {
    out.emplace_back(hyperlink(el, part, depth));
  } else if (name == "w:r" && el.child("w:r")) {
    std::vector<El> runs;
    // The runs that come back have no w:r child of their own, so sending them through node below
    // reaches the general case and not this one again.
    flatten_run(el, {}, depth, runs);
    for (const El& run : runs)
      for (Node& made : node(run, part, depth)) out.push_back(std::move(made));
  } else if (name == "w:listPr") {
    out.emplace_back(list_pr(el));
  } else if (name == "w:sectPr") {
    out.emplace_back(section(el, part, depth));
  } else if (name == "w:footnote" || name == "w:endnote") {
    return note(el, part, depth);
  } else if (name == "aml:annotation") {
    return annotation(el, part, depth);
  } else if (keep(name)) {
    El made(rename(name));
    made.attrs = attrs(el);
    made.nodes = kids(el, part, depth);
    // The source element is passed along with the new one, since the picture is looked up by the
    // source's src.
    if (made.name == "v:imagedata") link_picture(el, made, part);
    if (made.name == "w:style")
      for (Attr& a : made.attrs)
        if (a.name == "w:default" && a.value == "on") a.value = "1";
    out.emplace_back(std::move(made));
  }
  return out;
}

// The note's text moves to the footnote or endnote list and only a reference stays in its place. A
// note with a w:type is left out altogether.
std::vector<Node> Conv::note(const El& el, size_t, uint32_t depth) {
  if (el.attr("w:type")) return {};
  // Footnotes and endnotes draw from one counter, so their ids never overlap until it reaches its
  // top. The id is taken before the content is rewritten, so a note met inside gets a later one.
  const std::string id = std::to_string(next_note);
  // The counter stops at the largest 64-bit value instead of overflowing.
  if (next_note < std::numeric_limits<int64_t>::max()) ++next_note;
  const bool foot = el.name == "w:footnote";
  El made(el.name);
  set_attr(made, "w:id", id);
  // The content is rewritten for the notes part, not for the part the note stood in, so links
  // inside get their relationships where the text ends up.
  made.nodes = kids(el, foot ? PART_FOOTNOTES : PART_ENDNOTES, depth);
  (foot ? footnotes : endnotes).emplace_back(std::move(made));
  El ref(foot ? "w:footnoteReference" : "w:endnoteReference");
  set_attr(ref, "w:id", id);
  std::vector<Node> out;
  out.emplace_back(std::move(ref));
  return out;
}

El Conv::hyperlink(const El& el, size_t part, uint32_t depth) {
  El out("w:hyperlink");
  // The target address lives in the relationships of the part being written and the element
  // carries only its id. A link with just a bookmark needs no relationship, and one may have both.
  if (const auto dest = el.attr("w:dest"); dest && !dest->empty() && part < rels.size())
    set_attr(out, "r:id", rels[part].add(uri::REL_HYPERLINK, *dest, true));
  if (const auto v = el.attr("w:bookmark")) set_attr(out, "w:anchor", *v);
  if (const auto v = el.attr("w:screenTip")) set_attr(out, "w:tooltip", *v);
  if (const auto v = el.attr("w:target")) set_attr(out, "w:tgtFrame", *v);
  out.nodes = kids(el, part, depth);
  return out;
}

// Each header or footer becomes a part of its own with its own relationship list, and the section
// keeps a reference to it. Other children are rewritten in place.
El Conv::section(const El& el, size_t part, uint32_t depth) {
  El out("w:sectPr");
  out.attrs = attrs(el);
  std::vector<Node> refs;
  std::vector<Node> rest;
  for (const Node& n : el.nodes) {
    const El* child = n.el();
    if (!child) continue;
    const bool header = child->name == "w:hdr";
    if (!header && child->name != "w:ftr") {
      for (Node& made : node(*child, part, depth + 1)) rest.push_back(std::move(made));
      continue;
    }
    // Past the limit the header or footer is only counted, and the section goes on without a
    // reference to it.
    if (stories >= MAX_STORIES) {
      ++stories_left_out;
      continue;
    }
    ++stories;
    const auto type_attr = child->attr("w:type");
    // Only "first" and "even" are carried over; a missing type or any other value becomes
    // "default".
    const std::string_view type = type_attr && (*type_attr == "first" || *type_attr == "even") ? *type_attr : "default";
    const size_t n_before = headers.size();
    const size_t own = PART_FIRST_HEADER + n_before;
    // The new part's relationship list has to exist before its content is rewritten. Otherwise the
    // index `own` would lie past the end, and links and pictures in the header would lose their
    // targets.
    rels.emplace_back();
    El story = with_body_ns(child->name);
    story.nodes = kids(*child, own, depth + 1);
    // Headers and footers share one numbering: a footer that follows a single header is
    // "footer2.xml".
    const std::string file = (header ? "header" : "footer") + std::to_string(n_before + 1) + ".xml";
    headers.emplace_back(file, std::move(story));
    std::string id;
    if (part < rels.size()) id = rels[part].add(header ? uri::REL_HEADER : uri::REL_FOOTER, file, false);
    El ref(header ? "w:headerReference" : "w:footerReference");
    set_attr(ref, "w:type", type);
    set_attr(ref, "r:id", id);
    refs.emplace_back(std::move(ref));
  }
  // The references go ahead of the other settings wherever they stood in the source, because
  // WordprocessingML expects them first in w:sectPr.
  for (Node& r : rest) refs.push_back(std::move(r));
  out.nodes = std::move(refs);
  return out;
}

// One source element covers comments, tracked changes and bookmarks, and w:type decides which. A
// type not handled here yields nothing, so its content is dropped too.
std::vector<Node> Conv::annotation(const El& el, size_t part, uint32_t depth) {
  std::vector<Node> out;
  const std::string id = annotation_id(el.attr("aml:id"));
  const std::string_view type = el.attr("w:type").value_or("");
  const bool comment = type == "Word.Comment";
  std::vector<Attr> authored{{"w:id", id}};
  if (const auto v = el.attr("aml:author")) authored.push_back({"w:author", std::string(*v)});
  if (const auto v = el.attr("aml:createdate")) authored.push_back({"w:date", std::string(*v)});
  const El* content = el.child("aml:content");

  if (comment) {
    El made("w:comment");
    made.attrs = authored;
    if (const auto v = el.attr("w:initials")) set_attr(made, "w:initials", *v);
    // The comment's body goes to the comments part with that part's relationships, while only the
    // reference with the same id remains in the text.
    if (content) made.nodes = kids(*content, PART_COMMENTS, depth + 1);
    comments.emplace_back(std::move(made));
    El ref("w:commentReference");
    set_attr(ref, "w:id", id);
    out.emplace_back(std::move(ref));
  } else if (type == "Word.Insertion" || type == "Word.Deletion") {
    El made(type == "Word.Insertion" ? "w:ins" : "w:del");
    made.attrs = std::move(authored);
    // Inserted or deleted content stays where it was, so it keeps the caller's part, unlike a
    // comment's.
    if (content) made.nodes = kids(*content, part, depth + 1);
    out.emplace_back(std::move(made));
  } else {
    std::string_view name;
    if (type == "Word.Comment.Start") name = "w:commentRangeStart";
    else if (type == "Word.Comment.End") name = "w:commentRangeEnd";
    else if (type == "Word.Bookmark.Start") name = "w:bookmarkStart";
    else if (type == "Word.Bookmark.End") name = "w:bookmarkEnd";
    else return out;
    El made{std::string(name)};
    set_attr(made, "w:id", id);
    // Only the start carries the bookmark's name; the end is matched to it by the shared id.
    if (type == "Word.Bookmark.Start") set_attr(made, "w:name", el.attr("w:name").value_or(""));
    out.emplace_back(std::move(made));
  }
  return out;
}

}  // namespace brivel::docx::wordml2003
