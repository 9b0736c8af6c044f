#include "formats/odt/meta.h"

#include "formats/odt/walk.h"

#include <optional>
#include <vector>

namespace brivel::formats::odt {

std::string finish_date(std::string date) {
  if (date.empty() || date.ends_with('Z')) return date;
  const size_t t = date.find('T');
  const std::string_view time = t == std::string::npos ? std::string_view() : std::string_view(date).substr(t + 1);
  // An offset after the time, "+02:00" or "-05:00", is a zone too: adding
  // "Z" after it would make the date unreadable.
  if (date.find('+') != std::string::npos || time.find('-') != std::string_view::npos) return date;
  if (const size_t dot = date.find('.'); dot != std::string::npos) date.resize(dot);
  return date + "Z";
}

model::Meta read_meta(std::string_view xml, std::string* fault) {
  model::Meta meta;
  std::vector<std::string> keywords;
  // The element whose text is being gathered, and its text so far: one
  // element's text up to the next element boundary counts as one, however
  // many references split it.
  std::optional<std::string> current;
  std::string text;
  bool has_text = false;
  bool author_is_creator = false;
  auto flush = [&] {
    if (!current || !has_text) return;
    const std::string& name = *current;
    if (name == "dc:title") {
      meta.title += text;
    } else if (name == "dc:subject") {
      meta.subject += text;
    } else if (name == "meta:initial-creator") {
      // The first author wins over the last editor, whichever comes first.
      if (author_is_creator) meta.author.clear();
      author_is_creator = false;
      meta.author += text;
    } else if (name == "dc:creator") {
      if (meta.author.empty()) {
        meta.author = text;
        author_is_creator = !text.empty();
      }
    } else if (name == "dc:description") {
      meta.description += text;
    } else if (name == "meta:keyword") {
      keywords.push_back(text);
    } else if (name == "meta:creation-date") {
      meta.created += text;
    }
  };
  auto handler = [&](const Ev& ev) {
    switch (ev.kind) {
      case Ev::Kind::Start:
        flush();
        current = std::string(ev.text);
        text.clear();
        has_text = false;
        break;
      case Ev::Kind::End:
        flush();
        current.reset();
        text.clear();
        has_text = false;
        break;
      case Ev::Kind::Text:
        if (current) {
          text += ev.text;
          has_text = true;
        }
        break;
    }
    return true;
  };
  (void)walk(xml, handler, fault);
  flush();
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (i > 0) meta.keywords += ", ";
    meta.keywords += keywords[i];
  }
  meta.created = finish_date(std::move(meta.created));
  return meta;
}

}  // namespace brivel::formats::odt
