/*
 * Converts between buffered content, value trees and written JSON. Each function switches on the
 * kind of the node at hand and calls itself for the children, so the call depth follows the
 * nesting of the input. A number keeps its kind on the way: an unsigned node comes out as
 * unsigned, not as signed or float.
 */
#include "json/content.h"

#include "json/value.h"
#include "json/writer.h"

namespace brivel::json {

void write_content(Writer& w, const Content& c) {
  switch (c.kind()) {
    case Content::Kind::Null: w.null(); return;
    case Content::Kind::Bool: w.boolean(c.bool_value()); return;
    case Content::Kind::Unsigned: w.u64(c.u64_value()); return;
    case Content::Kind::Signed: w.i64(c.i64_value()); return;
    case Content::Kind::Float: w.f64(c.f64_value()); return;
    case Content::Kind::String: w.string(c.string_value()); return;
    case Content::Kind::Seq:
      w.begin_array();
      for (const auto& item : c.seq()) write_content(w, item);
      w.end_array();
      return;
    case Content::Kind::Map:
      w.begin_object();
      // Each buffered member goes to the writer in turn, so a key held twice is passed on twice.
      for (const auto& [key, value] : c.map()) {
        w.key(key);
        write_content(w, value);
      }
      w.end_object();
      return;
  }
}

Value content_to_value(const Content& c) {
  switch (c.kind()) {
    case Content::Kind::Null: return Value();
    case Content::Kind::Bool: return Value(c.bool_value());
    case Content::Kind::Unsigned: return Value(c.u64_value());
    case Content::Kind::Signed: return Value(c.i64_value());
    case Content::Kind::Float: return Value(c.f64_value());
    case Content::Kind::String: return Value(c.string_value());
    case Content::Kind::Seq: {
      Array items;
      items.reserve(c.seq().size());
      for (const auto& item : c.seq()) items.push_back(content_to_value(item));
      return Value(std::move(items));
    }
    case Content::Kind::Map: {
      // The pairs are gathered with their duplicates first, which leaves the choice between
      // repeated keys to Object's constructor.
      std::vector<Object::value_type> members;
      members.reserve(c.map().size());
      for (const auto& [key, value] : c.map()) members.emplace_back(key, content_to_value(value));
      return Value(Object(std::move(members)));
    }
  }
  // The cases above all return; this covers a kind that matches none of them.
  return Value();
}

// Members come out in the tree's own iteration order. Duplicates the tree has dropped cannot come
// back, so content turned into a value and back may hold fewer members than before.
Content value_to_content(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return Content();
    case Value::Kind::Bool: return Content(v.bool_value());
    case Value::Kind::Unsigned: return Content(v.u64_value());
    case Value::Kind::Signed: return Content(v.i64_value());
    case Value::Kind::Float: return Content(v.f64_value());
    case Value::Kind::String: return Content(v.string_value());
    case Value::Kind::Array: {
      ContentSeq items;
      for (const auto& item : *v.as_array()) items.push_back(value_to_content(item));
      return Content(std::move(items));
    }
    case Value::Kind::Object: {
      ContentMap members;
      for (const auto& [key, value] : *v.as_object()) members.emplace_back(key, value_to_content(value));
      return Content(std::move(members));
    }
  }
  return Content();
}

}  // namespace brivel::json
