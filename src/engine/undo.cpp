/*
 * Builds, copies and destroys one history step; the constructor with arguments takes its four
 * parts by value and moves each into its member.
 */
#include "engine/undo.h"

namespace brivel::engine {

Undo::Undo() = default;
Undo::Undo(std::string label, doc::Document doc, Selection sel, std::optional<doc::CharProps> typing)
    : label(std::move(label)), doc(std::move(doc)), sel(std::move(sel)), typing(std::move(typing)) {}
Undo::Undo(const Undo&) = default;
Undo::Undo(Undo&&) noexcept = default;
Undo& Undo::operator=(const Undo&) = default;
Undo& Undo::operator=(Undo&&) noexcept = default;
Undo::~Undo() = default;

}  // namespace brivel::engine
