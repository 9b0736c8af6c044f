#pragma once
// TaggedVariant<Self>: the accessors of a record that is one of several
// kinds held in a `std::variant` member named `value` (an inline object, a
// content control's kind, an equation node, a drawing item). The record
// derives from it and keeps its own kind list, names and constructors:
//
//     struct Item : TaggedVariant<Item> {
//       using Kind = std::variant<Shape, Path>;
//       Kind value;
//     };
//     item.index(); item.is<Shape>(); item.as<Shape>();  // nullptr if not

#include <cstddef>
#include <variant>

namespace brivel {

template <typename Self>
struct TaggedVariant {
  /// The kind's index in the variant's order.
  size_t index() const { return self().value.index(); }
  template <typename K>
  bool is() const {
    return std::holds_alternative<K>(self().value);
  }
  /// The kind's record, or nullptr when the value is of another kind.
  template <typename K>
  const K* as() const {
    return std::get_if<K>(&self().value);
  }
  template <typename K>
  K* as() {
    return std::get_if<K>(&static_cast<Self*>(this)->value);
  }

  // Holds nothing: lets the record default its own comparison.
  friend constexpr bool operator==(const TaggedVariant&, const TaggedVariant&) = default;

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

}  // namespace brivel
