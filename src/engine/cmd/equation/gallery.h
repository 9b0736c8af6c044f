#pragma once
// The equation gallery: templates of structures and common formulas in
// eleven galleries, the symbol groups and the built-in example equations.
// All of it is constant data; the templates of the integral, large-operator
// and function sections are made from their pattern tables once, on first
// use.

#include "doc/math/math.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::math_gallery {

/// One gallery entry. Its linear text marks an empty argument with U+2B1A.
struct Template {
  std::string id;
  std::string label;
  std::string linear;
  /// Given to the n-ary operators of the template's top level.
  std::optional<doc::LimLoc> limits;

  /// The template's equation: a new node list on every call.
  doc::NodeList nodes() const;
};

struct Section {
  std::string name;
  std::vector<Template> templates;
};

struct Gallery {
  std::string id;
  /// May hold a line break.
  std::string label;
  std::vector<Section> sections;
};

/// A group of symbols: its characters as stored, one symbol per character.
struct SymbolGroup {
  std::string_view name;
  std::string_view chars;
};

/// A named example equation.
struct Builtin {
  std::string_view id;
  std::string_view label;
  std::string_view linear;
};

/// The galleries in order.
const std::vector<Gallery>& galleries();
/// The template with exactly this id (case matters), or nullptr.
const Template* find_template(std::string_view id);
std::span<const SymbolGroup> symbols();
std::span<const Builtin> builtins();
/// The built-in example with exactly this id, or nullptr.
const Builtin* find_builtin(std::string_view id);

}  // namespace brivel::engine::cmd::math_gallery
