#include "engine/cmd/citations/citations.h"

#include "engine/cmd/references/references.h"

#include <array>

namespace brivel::engine::cmd::citations {
namespace {

const std::array<CommandSpec, 1> SPECS = {{
    {"references.noteOptions", "Footnote and Endnote", "References › Footnotes", "",
     R"~({"kind"?: "footnote|endnote", "pos"?: "pageBottom|beneathText" (footnotes) | "sectEnd|docEnd" (endnotes), "numFmt"?: "decimal|lowerRoman|upperRoman|lowerLetter|upperLetter|…", "numStart"?: 1-32767, "numRestart"?: "continuous|eachSect|eachPage" (each page: footnotes only), "scope"?: "document|section", "footnoteFormat"?: …, "endnoteFormat"?: …} — no settings: the options in effect at the caret)~",
     always, references::note_options, true},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

std::optional<CitationStyle> find_style(std::string_view) { return std::nullopt; }

}  // namespace brivel::engine::cmd::citations
