// The main document part, and the styles and numbering parts, in their
// plainest form: until the story writer exists the body is written as the
// text of its paragraphs (tables' paragraphs in reading order), without
// formatting or objects, closed by the last section's page setup.

#include "docx/write/parts.h"

#include "doc/core/document.h"
#include "docx/xml/writer.h"

namespace brivel::docx::write {

namespace {

void text_run(W& w, std::string_view text) {
  if (text.empty()) return;
  w.open("w:r");
  size_t start = 0;
  auto flush = [&](size_t end) {
    if (end > start) w.leaf("w:t", {{"xml:space", "preserve"}}, text.substr(start, end - start));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') continue;
    flush(i);
    start = i + 1;
    if (c == '\t') w.empty("w:tab");
    else if (c == '\f') w.empty("w:br", {{"w:type", "page"}});
    else w.empty("w:br");
  }
  flush(text.size());
  w.close("w:r");
}

void section_props(W& w, const doc::SectionProps& s) {
  w.open("w:sectPr");
  std::vector<xml::AttrPair> size;
  const std::string page_w = twips(s.page_w, 0, 1584);
  const std::string page_h = twips(s.page_h, 0, 1584);
  size.emplace_back("w:w", page_w);
  size.emplace_back("w:h", page_h);
  if (s.landscape) size.emplace_back("w:orient", "landscape");
  w.empty("w:pgSz", size);
  const std::string top = twips(s.margin_top, -1584, 1584);
  const std::string right = twips(s.margin_right, 0, 1584);
  const std::string bottom = twips(s.margin_bottom, -1584, 1584);
  const std::string left = twips(s.margin_left, 0, 1584);
  const std::string header = twips(s.header, 0, 1584);
  const std::string footer = twips(s.footer, 0, 1584);
  const std::string gutter = twips(s.gutter, 0, 1584);
  w.empty("w:pgMar", {{"w:top", top},
                      {"w:right", right},
                      {"w:bottom", bottom},
                      {"w:left", left},
                      {"w:header", header},
                      {"w:footer", footer},
                      {"w:gutter", gutter}});
  w.close("w:sectPr");
}

}  // namespace

std::string main_part(const doc::Document& doc, PartRels& rels) {
  (void)rels;  // the plain body refers to nothing yet
  W w;
  w.open("w:document", xml::body_ns());
  if (doc.settings.page_color) w.empty("w:background", {{"w:color", doc.settings.page_color->hex()}});
  w.open("w:body");
  for (const doc::Path& path : doc.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = doc.para(doc::StoryRef::body(), path);
    w.open("w:p");
    if (para) text_run(w, para->plain_text());
    w.close("w:p");
  }
  section_props(w, doc.last_section);
  w.close("w:body");
  w.close("w:document");
  return std::move(w.buf);
}

std::string styles_part(const doc::Document& doc) {
  (void)doc;
  W w;
  w.open("w:styles", xml::body_ns());
  w.close("w:styles");
  return std::move(w.buf);
}

std::string numbering_part(const doc::Document& doc) {
  (void)doc;
  W w;
  w.open("w:numbering", xml::body_ns());
  w.close("w:numbering");
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
