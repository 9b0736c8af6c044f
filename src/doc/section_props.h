#pragma once
// SectionProps: the page setup of a section (page size and margins,
// columns, header and footer references, numbering, ...).
//
// Held as the JSON it was read from until the section model is built, so a
// document keeps every section property it was given and writes it back
// unchanged.

#include "doc/note_props.h"
#include "json/content.h"
#include "json/fwd.h"

namespace brivel::doc {

struct SectionProps {
  json::Content raw = json::Content(json::ContentMap{});
  // Note properties of the section; not yet part of the kept JSON.
  NoteProps footnote_pr;
  NoteProps endnote_pr;

  friend bool operator==(const SectionProps&, const SectionProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::SectionProps)
