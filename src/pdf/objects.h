#pragma once
// The numbered objects of one PDF file as they are made, in serialised
// form. Object numbers are handed out in order from 1; an object may be
// reserved first and written later (pages refer to their parent before it
// exists).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::pdf {

/// Whether a stream's data is Flate-compressed here (Flate), was compressed
/// by the caller (Deflated: written as it is, marked /FlateDecode) or is
/// left plain (None).
enum class Compression : uint8_t { None, Flate, Deflated };

class ObjectStore {
 public:
  /// A new object number with no body yet.
  uint32_t reserve();
  /// Sets the body (what goes between "N 0 obj" and "endobj").
  void put(uint32_t id, std::string body);
  /// A stream object: `dict_entries` without the brackets and without
  /// /Length and /Filter, which are added.
  void put_stream(uint32_t id, std::string_view dict_entries, std::string_view data, Compression compression);
  /// reserve() and put() in one.
  uint32_t add(std::string body);
  uint32_t add_stream(std::string_view dict_entries, std::string_view data, Compression compression);

  size_t size() const { return m_bodies.size(); }
  /// The body of an object (empty when not yet written).
  const std::string& body(uint32_t id) const { return m_bodies.at(id - 1); }
  bool written(uint32_t id) const { return m_written.at(id - 1); }
  /// Moves the body of an object out, leaving it empty (for the writer's
  /// last step, which needs every body once).
  std::string take(uint32_t id) { return std::move(m_bodies.at(id - 1)); }

 private:
  // Spare bytes a body may keep when it is stored.
  static constexpr size_t SLACK = 64;
  // A deque: a long document has hundreds of thousands of objects, and
  // growing never copies them nor leaves half the room unused.
  std::deque<std::string> m_bodies;
  std::vector<bool> m_written;
};

/// `N 0 R`.
std::string ref(uint32_t id);
/// zlib's compress at the default level.
std::string deflate(std::string_view data);

/// zlib's compress at the default level fed piece by piece, so that a large
/// stream is never held whole before it is compressed: the pieces give the
/// same bytes as `deflate` of them joined.
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  void add(std::string_view data);
  /// The compressed stream; the deflater is spent.
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace brivel::pdf
