#pragma once
// Paragraph and Run: the unit of text of the model.
//
// A paragraph is one UTF-8 string with its formatting laid over it as runs
// (each a byte length and CharProps, covering the text in order), its own
// ParaProps, the formatting of its mark, the inline objects anchored in the
// text (the n-th U+FFFC anchors objects[n]) and, when a section ends here,
// that section's properties.
//
// Every change renews the edit stamp `rev` from the process-wide counter
// para::REV; copies keep the stamp, so layout can reuse what it cached for
// an unchanged paragraph. The stamp is never compared or written to JSON.
//
// A paragraph read from a file need not be consistent: run lengths may not
// add up to the text and anchors may outnumber objects. Every operation
// here stays within the text, the runs and the objects whatever they hold.

#include "doc/props/char_props.h"
#include "doc/props/props_ref.h"
#include "doc/core/doc_error.h"
#include "doc/object/inline_object.h"
#include "doc/props/para_props.h"
#include "doc/section/section_props.h"
#include "json/fwd.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {

namespace para {
/// The process-wide edit stamp counter; the first stamp taken is 1.
extern std::atomic<uint64_t> REV;
/// Takes the next stamp (the counter's value before adding one).
uint64_t next_rev();
}  // namespace para

struct Run {
  uint64_t len = 0;
  /// Shared with equal runs; change through props.make_mut().
  CharPropsRef props;

  friend bool operator==(const Run&, const Run&) = default;
};

/// A byte range [start, end) of a paragraph's text.
struct ByteRange {
  uint64_t start = 0;
  uint64_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

/// One run with its byte range.
struct RunRange {
  ByteRange range;
  const CharProps* props;
};

/// The anchor character of inline objects, U+FFFC, in UTF-8.
inline constexpr std::string_view OBJECT_ANCHOR = "\xEF\xBF\xBC";

class Paragraph {
 public:
  std::string text;
  std::vector<Run> runs;
  /// Shared with equal paragraphs; change through props.make_mut().
  ParaPropsRef props;
  /// The formatting of the paragraph mark, shared the same way.
  CharPropsRef mark;
  std::vector<InlineObject> objects;
  /// Kept out of line: few paragraphs end a section.
  OptBox<SectionProps> section;
  uint64_t rev;

  /// An empty paragraph with a fresh stamp.
  Paragraph() : rev(para::next_rev()) {}
  // Out of line (defined in the .cpp): the record is large, and inline
  // special members would be generated again in every file that copies it.
  Paragraph(const Paragraph&);
  Paragraph(Paragraph&&) noexcept;
  Paragraph& operator=(const Paragraph&);
  Paragraph& operator=(Paragraph&&) noexcept;
  ~Paragraph();
  /// The text without any U+FFFC, covered by one run of `props` (none when
  /// empty); `props` is also the mark.
  static Paragraph with_text(std::string_view text, CharProps props);
  /// Sets the paragraph style (builder form); keeps the stamp.
  Paragraph styled(std::string style) &&;

  // --- queries
  /// True for 0, the text's length and every offset before a byte that is
  /// not a UTF-8 continuation byte.
  bool is_boundary(uint64_t off) const;
  /// The largest character boundary not beyond min(off, length).
  uint64_t clamp(uint64_t off) const;
  /// The text with each anchor replaced by its object's plain text.
  std::string plain_text() const;
  /// The formatting in force at off (the run holding the byte before it; at
  /// 0 the first run; the mark when no run qualifies).
  const CharProps& props_at(uint64_t off) const;
  /// The runs with their byte ranges, in order.
  std::vector<RunRange> run_ranges() const;
  /// The object anchored at off, with its index; none for anything else.
  std::optional<std::pair<const InlineObject*, size_t>> object_at(uint64_t off) const;
  /// The same for change; the caller renews the stamp.
  std::optional<std::pair<InlineObject*, size_t>> object_at_mut(uint64_t off);
  /// Byte offsets of every U+FFFC, ascending.
  std::vector<uint64_t> object_offsets() const;
  /// Ranges of the runs that carry a tracked deletion, one per run.
  std::vector<ByteRange> deleted_ranges() const;
  /// The mark the paragraph has once its whole text is gone: the look of
  /// the text's first run (`text_props`), with the mark's own insertion,
  /// deletion and recorded earlier state, never the text's.
  CharProps emptied_mark(const CharProps& text_props) const;

  // --- caret stops, words and sentences (these read the text only; an
  // offset is limited to the text and moved back to its character's start)
  /// The next caret stop after off (cluster::next_cluster on the text).
  uint64_t next_boundary(uint64_t off) const;
  /// The previous caret stop before off (cluster::prev_cluster on the text).
  uint64_t prev_boundary(uint64_t off) const;
  /// Where the range that Backspace at off removes starts.
  uint64_t backspace_from(uint64_t off) const;
  /// The word around off with the spaces after it; a non-word character
  /// between non-word characters is a unit of its own.
  ByteRange word_at(uint64_t off) const;
  /// The start of the word before off, or of the word holding it.
  uint64_t word_start(uint64_t off) const;
  /// The start of the next word (or punctuation), past the spaces between.
  uint64_t word_end(uint64_t off) const;
  /// The sentence around off with its terminator and the spaces after it.
  ByteRange sentence_at(uint64_t off) const;

  // --- editing
  /// Puts a run of len bytes at off (the text already holds them); normalizes.
  void insert_run(uint64_t off, uint64_t len, CharPropsRef props);
  /// Inserts text (without U+FFFC) carrying a copy of props; returns the
  /// bytes inserted.
  [[nodiscard]] std::expected<uint64_t, DocError> insert_text(uint64_t off, std::string_view text, const CharPropsRef& props);
  /// Anchors an object at off (the object is dropped on failure).
  [[nodiscard]] std::expected<void, DocError> insert_object(uint64_t off, InlineObject object, const CharPropsRef& props);
  /// Deletes the bytes between a and b (either order) with the objects
  /// anchored there.
  [[nodiscard]] std::expected<void, DocError> delete_range(uint64_t a, uint64_t b);
  /// Deletes between a and b but keeps the object anchors at `keep`.
  [[nodiscard]] std::expected<void, DocError> delete_except(uint64_t a, uint64_t b, std::vector<uint64_t> keep);
  /// The plain text without the characters in any of the ranges.
  std::string text_without(std::vector<ByteRange> ranges) const;
  /// Joins another paragraph to the end of this one.
  void append(Paragraph other);
  /// Cuts at off: this paragraph keeps the head, the tail is returned.
  [[nodiscard]] std::expected<Paragraph, DocError> split_off(uint64_t off);
  /// Applies a change to the formatting of the bytes between a and b.
  template <typename F>
  [[nodiscard]] std::expected<void, DocError> format(uint64_t a, uint64_t b, F&& change) {
    using Fn = std::remove_reference_t<F>;
    return remap_impl(
        a, b,
        [](void* ctx, const CharPropsRef& old) {
          CharPropsRef fresh = old;
          (*static_cast<Fn*>(ctx))(fresh.make_mut());
          return fresh;
        },
        const_cast<void*>(static_cast<const void*>(&change)));
  }
  /// The same with the new formatting of each run given whole: `map` takes
  /// a run's handle and returns the handle the bytes between a and b get
  /// (the same handle leaves them as they are), so that callers can share
  /// one record between equal results. The stamp is renewed only when a
  /// run's formatting changed.
  template <typename F>
  [[nodiscard]] std::expected<void, DocError> remap(uint64_t a, uint64_t b, F&& map) {
    using Fn = std::remove_reference_t<F>;
    return remap_impl(
        a, b, [](void* ctx, const CharPropsRef& old) -> CharPropsRef { return (*static_cast<Fn*>(ctx))(old); },
        const_cast<void*>(static_cast<const void*>(&map)));
  }
  /// Repairs the runs: drops empty ones, merges equal neighbours, makes the
  /// lengths cover the text exactly.
  void normalize();

  /// Equal content; the stamp is not compared.
  friend bool operator==(const Paragraph& a, const Paragraph& b);

 private:
  [[nodiscard]] std::expected<void, DocError> remap_impl(uint64_t a, uint64_t b,
                                                        CharPropsRef (*call)(void*, const CharPropsRef&), void* ctx);
  void touch() { rev = para::next_rev(); }
  size_t anchors_before(uint64_t off) const;
};

}  // namespace brivel::doc

namespace brivel::doc {
/// Writes a paragraph's members into an object the caller has opened (the
/// block writer puts "kind" first).
void write_paragraph_members(json::Writer& w, const Paragraph& p);
/// Adds a paragraph's members to an object value.
void paragraph_members_to_value(json::Value& obj, const Paragraph& p);
}  // namespace brivel::doc

template <>
struct brivel::json::Codec<brivel::doc::Run> {
  static void write(::brivel::json::Writer& w, const brivel::doc::Run& v);
  static ::brivel::json::Value to_value(const brivel::doc::Run& v);
  [[nodiscard]] static ::brivel::json::Result<void> read(::brivel::json::De& de, brivel::doc::Run& out);
  /// The same into a run just made (a list's new element): nothing to reset.
  [[nodiscard]] static ::brivel::json::Result<void> read_fresh(::brivel::json::De& de, brivel::doc::Run& out);
};
/// The paragraph's members (after a block's "kind"); see paragraph_json.cpp.
BRIVEL_JSON_DECLARE(brivel::doc::Paragraph)
