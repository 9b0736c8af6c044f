/*
 * Gathers a document's comments into a numbered list and adds that list to the bytes of an
 * exported file. The file extension decides between plain text, Markdown and HTML; the body is
 * then walked once to find where comments start and which words they cover, answers are gathered
 * under the first comment of their thread, and the entries are written out. Bytes come back
 * unchanged when the extension has no list form or there is nothing to list. Fixed limits on open
 * ranges, quote length, answers and entries bound the work that a document can cause.
 */
#include "formats/comments.h"

#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "formats/html/html_writer.h"
#include "formats/markdown/markdown_writer.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace brivel::formats::comments {
namespace {

// In paragraph text this character holds the place of an inline object, which is looked up by its
// byte offset.
constexpr std::string_view ANCHOR = "\xEF\xBF\xBC";  // U+FFFC

// The text split at every run of white space and joined with single
// spaces, so paragraph ends become spaces and the ends are trimmed.
std::string collapse(std::string_view text) {
  std::string out;
  bool gap = false;
  for (size_t at = 0; at < text.size();) {
    const auto d = unicode::decode_utf8(text, at);
    if (unicode::is_white_space(d.cp)) {
      // The space is only noted here and written before the next visible character. White space at
      // the start sets nothing and at the end is never written: " a  b " becomes "a b".
      gap = !out.empty();
    } else {
      if (gap) out += ' ';
      gap = false;
      out.append(text.substr(at, d.len));
    }
    at += d.len;
  }
  return out;
}

// The first `limit` characters and "…" when the text is longer.
std::string shorten(const std::string& text, size_t limit) {
  size_t chars = 0;
  for (size_t at = 0; at < text.size();) {
    // Tested before the next character is read, so a text of exactly the limit stays whole: with
    // limit 3, "abc" is kept and "abcd" becomes "abc…". The cut falls between characters, never
    // inside one.
    if (chars == limit) return text.substr(0, at) + "\u2026";
    at += unicode::decode_utf8(text, at).len;
    ++chars;
  }
  return text;
}

bool valid_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto d = unicode::decode_utf8(text, at);
    // A replacement character really present in the text takes three bytes, so a length of one
    // marks a byte that could not be decoded.
    if (d.cp == unicode::REPLACEMENT_CHARACTER && d.len == 1) return false;
    at += d.len;
  }
  return true;
}

struct Quote {
  std::string text;
  size_t chars = 0;
  void add(std::string_view c) {
    // Lets in one character more than MAX_QUOTE and then stops, however long the range is. Unless
    // collapsing shortens the text, the extra character shows that it went on, and shorten adds
    // the ellipsis.
    if (chars > MAX_QUOTE) return;
    text.append(c);
    ++chars;
  }
};

// The thread's first comment: parents walked up at most 64 steps while
// they exist and differ from where the walk stands.
uint32_t root_of(const doc::CommentMap& comments, uint32_t id) {
  uint32_t at = id;
  // The step limit ends the walk when parents form a loop.
  for (uint32_t step = 0; step < MAX_THREAD_STEPS; ++step) {
    const auto found = comments.find(at);
    if (found == comments.end() || !found->second.parent) break;
    const uint32_t parent = *found->second.parent;
    // An answer whose parent is gone counts as a first comment, so it still gets an entry of its
    // own.
    if (parent == at || !comments.contains(parent)) break;
    at = parent;
  }
  return at;
}

}  // namespace

// Compared exactly: lower case, without a dot. An extension added here is written as plain text
// unless append also assigns it another form.
bool has_list_form(std::string_view extension) {
  return extension == "md" || extension == "markdown" || extension == "htm" || extension == "html" ||
         extension == "xhtml" || extension == "txt" || extension == "text";
}

std::string author(std::string_view author) {
  const std::string_view trimmed = unicode::trim(author);
  if (trimmed.empty()) return "Author";
  return std::string(trimmed);
}

// A part that does not exist gives empty text. Collapsing puts a comment of several paragraphs on
// one line, which the list forms rely on.
std::string text_of(const doc::Document& document, uint32_t part) {
  const auto found = document.parts.find(part);
  if (found == document.parts.end()) return {};
  std::string text;
  doc::text_of(found->second.blocks, text, 0);
  return collapse(text);
}

// Entries come in the order their start marks appear in the body, then those without a mark there.
// An entry's position in the result is the number it is printed with.
std::vector<Note> notes(const doc::Document& document) {
  const doc::CommentMap& comments = document.comments;
  if (comments.empty()) return {};

  // 1. The body in reading order: which comments open where, and the
  // characters inside their ranges.
  std::vector<uint32_t> open;
  std::vector<uint32_t> order;
  std::set<uint32_t> seen;
  std::map<uint32_t, Quote> quotes;
  for (const doc::Path& path : document.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = document.para(doc::StoryRef::body(), path);
    if (!para) continue;
    const std::string_view text = para->text;
    for (size_t at = 0; at < text.size();) {
      const auto d = unicode::decode_utf8(text, at);
      const std::string_view c = text.substr(at, d.len);
      if (c == ANCHOR) {
        const auto object = para->object_at(at);
        if (object) {
          if (const auto* start = object->first->as<doc::InlineObject::CommentStart>()) {
            if (seen.insert(start->id).second) order.push_back(start->id);
            // A comment that starts while MAX_OPEN ranges are open is still listed, but gathers no
            // quote from this mark.
            if (open.size() < MAX_OPEN && std::ranges::find(open, start->id) == open.end()) open.push_back(start->id);
          } else if (const auto* end = object->first->as<doc::InlineObject::CommentEnd>()) {
            std::erase(open, end->id);
          }
        }
      } else {
        // Ranges may overlap, so a character goes to each open one. If 1 covers "b c" and 2 covers
        // "c d", the "c" lands in both quotes.
        for (const uint32_t id : open) quotes[id].add(c);
      }
      at += d.len;
    }
    // Open ranges carry on into the next paragraph; the space keeps the words on either side
    // apart, and collapse removes any surplus.
    for (const uint32_t id : open) quotes[id].add(" ");
  }
  // 2. Comments not anchored in the body follow, by id.
  for (const auto& [id, comment] : comments) {
    if (!seen.contains(id)) order.push_back(id);
  }
  // 3. Threads: each answer goes to its first comment.
  std::map<uint32_t, std::vector<uint32_t>> replies;
  for (const auto& [id, comment] : comments) {
    // Threads become flat: if 3 answers 2 and 2 answers 1, both are listed under 1.
    const uint32_t root = root_of(comments, id);
    if (root == id) continue;
    std::vector<uint32_t>& list = replies[root];
    if (list.size() < MAX_REPLIES) list.push_back(id);
  }
  // 4. One entry per thread's first comment.
  std::vector<Note> out;
  for (const uint32_t id : order) {
    if (out.size() >= MAX_NOTES) break;
    const auto found = comments.find(id);
    // Drops marks whose comment does not exist, and answers, which appear under their first
    // comment instead.
    if (found == comments.end() || root_of(comments, id) != id) continue;
    Note note;
    note.author = author(found->second.author);
    // Collapsed first, so the limit counts the characters that will be shown.
    if (const auto quote = quotes.find(id); quote != quotes.end()) note.quote = shorten(collapse(quote->second.text), MAX_QUOTE);
    note.text = text_of(document, found->second.part);
    if (const auto thread = replies.find(id); thread != replies.end()) {
      for (const uint32_t reply : thread->second) {
        const auto answer = comments.find(reply);
        if (answer == comments.end()) continue;
        note.replies.emplace_back(author(answer->second.author), text_of(document, answer->second.part));
      }
    }
    out.push_back(std::move(note));
  }
  return out;
}

std::vector<uint8_t> append(std::vector<uint8_t> bytes, std::string_view extension, const doc::Document& document) {
  enum class Form { Markdown, Html, Text };
  if (!has_list_form(extension)) return bytes;
  Form form;
  if (extension == "md" || extension == "markdown") form = Form::Markdown;
  else if (extension == "htm" || extension == "html" || extension == "xhtml") form = Form::Html;
  else form = Form::Text;
  const std::vector<Note> list = notes(document);
  if (list.empty()) return bytes;

  std::string added;
  switch (form) {
    case Form::Text:
      added = "\r\n\r\nComments\r\n";
      for (size_t n = 0; n < list.size(); ++n) {
        const Note& note = list[n];
        added += fmt::format("\r\n[{}] {}", n + 1, note.author);
        if (!note.quote.empty()) added += fmt::format(" on \u201c{}\u201d", note.quote);
        added += fmt::format(": {}\r\n", note.text);
        for (const auto& [who, what] : note.replies) added += fmt::format("    {}: {}\r\n", who, what);
      }
      break;
    case Form::Markdown:
      // The line breaks end a last line that has none and leave a blank line, so the heading does
      // not join the text before it.
      added = "\n\n## Comments\n\n";
      for (size_t n = 0; n < list.size(); ++n) {
        const Note& note = list[n];
        added += fmt::format("{}. **{}**", n + 1, markdown::escape(note.author));
        if (!note.quote.empty()) added += fmt::format(" on \u201c{}\u201d", markdown::escape(note.quote));
        added += fmt::format(": {}\n", markdown::escape(note.text));
        for (const auto& [who, what] : note.replies) {
          added += fmt::format("    - **{}**: {}\n", markdown::escape(who), markdown::escape(what));
        }
      }
      break;
    case Form::Html: {
      const std::string_view page(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // The section is UTF-8. A page that is not valid UTF-8 is returned without the list, since
      // mixing encodings would garble one of them.
      if (!valid_utf8(page)) return bytes;
      std::string section = "<section class=\"comments\">\n<h2>Comments</h2>\n<ol>\n";
      for (size_t n = 0; n < list.size(); ++n) {
        const Note& note = list[n];
        section += fmt::format("<li id=\"comment-{}\"><p><strong>{}</strong>", n + 1, html::esc(note.author));
        if (!note.quote.empty()) section += fmt::format(" on <q>{}</q>", html::esc(note.quote));
        section += fmt::format(": {}</p>", html::esc(note.text));
        if (!note.replies.empty()) {
          section += "<ul>";
          for (const auto& [who, what] : note.replies) {
            section += fmt::format("<li><strong>{}</strong>: {}</li>", html::esc(who), html::esc(what));
          }
          section += "</ul>";
        }
        section += "</li>\n";
      }
      section += "</ol>\n</section>\n";
      // The last closing tag is taken, so the same text earlier in the page does not draw the list
      // there. Without one, the list goes at the end.
      const size_t body_end = page.rfind("</body>");
      const size_t at = body_end == std::string_view::npos ? bytes.size() : body_end;
      // The page view points into these bytes and may dangle after the insertion, so the position
      // is worked out before it.
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), section.begin(), section.end());
      return bytes;
    }
  }
  bytes.insert(bytes.end(), added.begin(), added.end());
  return bytes;
}

}  // namespace brivel::formats::comments
