/*
 * Judges English words and proposes replacements for misspelt ones. A word is first stripped of
 * outer punctuation and tested against the caller's options, then lower-cased and looked up in the
 * large list, the supplement, the common words and the user's words. If that fails, one ending or
 * one prefix is taken off and the rest is tried again, and a hyphenated word may pass part by
 * part. Suggestions take another path: the list and the supplement are scanned in full for words
 * within two edits, which are ranked and put in the caller's letter case.
 */
#include "proof/english.h"

#include "proof/dictionary.h"
#include "proof/pl.h"
#include "proof/user_words.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace brivel::proof {

namespace {

// Base forms of modern words the list lacks; inflected forms come from the
// rules below.
constexpr std::string_view SUPPLEMENT = R"(# Modern English words that the compiled-in list lacks.
# One lower-case base form per line; the inflection and prefix rules of the
# spelling test find the inflected forms.
# Lines starting with "#" and empty lines are skipped.
airbag
airfare
artcraft
autocomplete
autocorrect
autofill
autoformat
autosave
backend
bitcoin
bitmap
blockchain
blog
blogger
bluetooth
brivel
captcha
caregiver
carpool
cellphone
chatbot
chatroom
checkbox
checklist
childcare
clickable
configurable
copyedit
coronavirus
covid
crowdfunding
crowdsource
crypto
cryptocurrency
customizable
customization
cyber
cybersecurity
cyberspace
database
dataset
daycare
desktop
download
downloadable
downsize
dropdown
earbud
ebook
ecommerce
email
emoji
emoticon
esports
facebook
favicon
fintech
firewall
flowchart
foodie
freeware
frontend
fundraiser
gameplay
gamification
geeky
geolocation
gigabit
gigabyte
github
globalization
google
groupthink
hackathon
hardcode
hashtag
healthcare
homepage
homeschool
hotspot
hyperlink
hypertext
inbox
incentivize
infographic
instagram
internet
interoperability
intranet
ipad
iphone
javascript
kickstart
kilobyte
laptop
lifestyle
linkedin
linux
livestream
lockdown
login
logout
lowercase
makeover
malware
megabyte
megapixel
meme
metadata
microchip
microsoft
middleware
mindset
multicultural
multiplayer
multitask
nerdy
netbook
netflix
newsfeed
offboard
offline
onboard
online
onscreen
outsource
paralegal
passcode
petabyte
phishing
photobomb
playdate
playlist
plugin
podcast
popup
prequel
printout
prioritization
prioritize
ransomware
recyclable
ringtone
roadmap
rollout
runtime
scalability
screencast
screensaver
screenshot
scrollbar
selfie
signup
sitemap
skillset
smartphone
smartwatch
smiley
snowboard
spellcheck
spellchecker
spreadsheet
spyware
stakeholder
standup
startup
subfolder
sunscreen
superfood
superuser
tagline
takeout
techie
telecommute
teleconference
telehealth
telemedicine
terabyte
textbox
timeline
timestamp
toolbar
toolkit
touchpad
touchscreen
trackball
trackpad
upcycle
upload
uppercase
upsell
upskill
usability
username
videoconference
videogame
vlog
vlogger
voicemail
walkthrough
webcam
webcast
webinar
weblog
webmaster
webpage
website
whatsapp
whiteboard
wifi
wiki
wikipedia
wireframe
workaround
workflow
workforce
workplace
workspace
workstation
youtube
)";

// Parted by single spaces, which common_words() relies on. These words match only whole; the
// ending and prefix rules do not build on them.
constexpr std::string_view COMMON_WORDS =
    "a an the and or but if of to in on at by for with from as is am are was were be been being it its we us our "
    "you your he him his she her they them their i me my mine this that these those there here what which who whom "
    "whose when where why how all any both each few more most other some such no nor not only own same so than too "
    "very can will just should now do does did done has have had having may might must shall would could up down "
    "out over under again further then once off into onto upon about above below between through during before "
    "after until while because per via vs etc ok yes yeah oh ah hi hey bye one two three four five six seven eight "
    "nine ten first last next new old get got go goes went gone see saw seen say said make made take took come "
    "came give gave know knew think thought look want need use used find found tell told ask asked feel felt try "
    "left keep let put mean set run show turn move live play pay hear hold bring begin seem help talk start";

// One way to undo an ending: cut the suffix, then append each of the first count endings in turn.
// The count is needed because an empty ending is a real choice, the bare stem.
struct InflectionRow {
  std::string_view suffix;
  std::array<std::string_view, 2> endings;
  uint8_t count;
  /// The stem may carry a doubled final consonant ("zipped").
  bool doubled;
};

// A word may fit several rows, and one hit is enough. "cryptocurrencies" fails under "s" and "es",
// then "ies" leaves "cryptocurrenc", and adding "y" gives a supplement word.
constexpr std::array<InflectionRow, 12> INFLECTIONS = {{
    {"'s", {""}, 1, false},
    {"s", {""}, 1, false},
    {"es", {"", "e"}, 2, false},
    {"ies", {"y"}, 1, false},
    {"ed", {"", "e"}, 2, true},
    {"ied", {"y"}, 1, false},
    {"ing", {"", "e"}, 2, true},
    {"ly", {"", "le"}, 2, false},
    {"ily", {"y"}, 1, false},
    {"er", {"", "e"}, 2, true},
    {"est", {"", "e"}, 2, true},
    {"ness", {""}, 1, false},
}};

constexpr std::array<std::string_view, 8> PREFIXES = {"un", "re", "non", "pre", "over", "under", "co", "mis"};

// Built on first use. The views point into COMMON_WORDS, which lives as long as the program, so no
// text is copied.
const std::unordered_set<std::string_view>& common_words() {
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> out;
    for (size_t at = 0; at < COMMON_WORDS.size();) {
      const size_t space = std::min(COMMON_WORDS.find(' ', at), COMMON_WORDS.size());
      out.insert(COMMON_WORDS.substr(at, space - at));
      at = space + 1;
    }
    return out;
  }();
  return words;
}

bool en_is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool en_letter_or_digit(char32_t c) {
  if (c < 0x80) return en_is_ascii_alnum(c);
  return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

bool en_lower_case(char32_t c) { return c < 0x80 ? (c >= 'a' && c <= 'z') : unicode::is_lowercase(c); }

/// The word without surrounding punctuation: everything but letters,
/// digits and "'" off both ends, then "'" off both ends.
std::string_view trimmed_word(std::string_view word) {
  // An apostrophe stops both of these loops and is removed only afterwards. Punctuation inside the
  // quotes therefore stays: "'(word" becomes "(word".
  while (!word.empty()) {
    const unicode::Decoded d = unicode::decode_utf8(word, 0);
    if (d.cp == '\'' || en_letter_or_digit(d.cp)) break;
    word.remove_prefix(d.len);
  }
  while (!word.empty()) {
    const unicode::Decoded d = unicode::decode_utf8_before(word, word.size());
    if (d.cp == '\'' || en_letter_or_digit(d.cp)) break;
    word.remove_suffix(d.len);
  }
  while (!word.empty() && word.front() == '\'') word.remove_prefix(1);
  while (!word.empty() && word.back() == '\'') word.remove_suffix(1);
  return word;
}

// Accepts what needs no dictionary: an empty word, a single character, or a word without letters
// such as "2024". The options add words with a digit ("mp3") and words with no lower-case letter
// ("NASA"). Expects the result of trimmed_word.
bool accepted_trimmed(std::string_view word, bool ignore_uppercase, bool ignore_numbers) {
  size_t chars = 0;
  bool letter = false, digit = false, lower = false;
  for (auto [cp, off, len] : unicode::Utf8Chars(word)) {
    ++chars;
    if (cp < 0x80 ? ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') : unicode::is_alphabetic(cp)) letter = true;
    if (cp >= '0' && cp <= '9') digit = true;
    if (en_lower_case(cp)) lower = true;
  }
  if (chars <= 1 || !letter) return true;
  if (ignore_numbers && digit) return true;
  if (ignore_uppercase && !lower) return true;
  return false;
}

/// Full lower-casing, with U+2019 as "'".
std::string en_normalized(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  // The curly apostrophe becomes the plain one so that the "'s" rule and words spelt with "'"
  // match either way of typing it.
  for (auto [cp, off, len] : unicode::Utf8Chars(word)) {
    if (cp < 0x80)
      out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
    else if (cp == 0x2019)
      out.push_back('\'');
    else
      unicode::append_lower(out, cp);
  }
  return out;
}

// Unlike en_normalized this keeps U+2019, so in suggest a curly apostrophe differs from a plain
// one by one edit.
std::string en_lowered(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (auto [cp, off, len] : unicode::Utf8Chars(word)) {
    if (cp < 0x80)
      out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
    else
      unicode::append_lower(out, cp);
  }
  return out;
}

}  // namespace

// Builds the set once from the lines of SUPPLEMENT, skipping blank lines and "#" lines. The views
// point into that constant.
const std::unordered_set<std::string_view>& extra_words() {
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> out;
    for (size_t at = 0; at < SUPPLEMENT.size();) {
      const size_t feed = std::min(SUPPLEMENT.find('\n', at), SUPPLEMENT.size());
      const std::string_view line = unicode::trim(SUPPLEMENT.substr(at, feed - at));
      if (!line.empty() && line.front() != '#') out.insert(line);
      at = feed + 1;
    }
    return out;
  }();
  return words;
}

bool base_known(const dict::Dictionary& dictionary, std::string_view word) {
  return dictionary.contains(word) || extra_words().contains(word);
}

// Expects a word already lower-cased with plain apostrophes. A word from the user's dictionary
// passes only as written there; its inflected forms do not follow from it.
bool known_core(std::string_view word) {
  const dict::Dictionary& list = dict::Dictionary::en_us();
  if (base_known(list, word) || common_words().contains(word) || in_user_dictionary(word)) return true;
  // One rule at a time, each against the list and the supplement only.
  std::string candidate;
  for (const InflectionRow& row : INFLECTIONS) {
    if (!word.ends_with(row.suffix)) continue;
    const std::string_view stem = word.substr(0, word.size() - row.suffix.size());
    // A stem of one byte says too little: without this limit "is" would be tried as "i" plus "s".
    if (stem.size() < 2) continue;
    for (uint8_t i = 0; i < row.count; ++i) {
      candidate.assign(stem);
      candidate += row.endings[i];
      if (base_known(list, candidate)) return true;
    }
    // Undoes a doubled consonant by dropping one byte: "blogging" leaves "blogg", and "blog" is in
    // the supplement.
    if (row.doubled && stem.size() >= 3 && stem[stem.size() - 1] == stem[stem.size() - 2] &&
        base_known(list, stem.substr(0, stem.size() - 1)))
      return true;
  }
  // At least three bytes must remain, so "unclickable" passes through "clickable", but "redo" is
  // not accepted by way of "do".
  for (std::string_view prefix : PREFIXES)
    if (word.starts_with(prefix) && word.size() - prefix.size() >= 3 && base_known(list, word.substr(prefix.size())))
      return true;
  return false;
}

bool accepted_by_options(std::string_view word, bool ignore_uppercase, bool ignore_numbers) {
  return accepted_trimmed(trimmed_word(word), ignore_uppercase, ignore_numbers);
}

bool is_correct_with(std::string_view word, const ProofOptions& options) {
  word = trimmed_word(word);
  if (accepted_trimmed(word, options.ignore_uppercase, options.ignore_numbers)) return true;
  bool ascii_letter = false, non_ascii = false;
  // Bytes are enough here, since each byte of a non-ASCII character is 0x80 or above. "café" has
  // ASCII letters and is judged; a wholly Cyrillic word is not.
  for (char ch : word) {
    if (static_cast<uint8_t>(ch) >= 0x80) non_ascii = true;
    else if ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') ascii_letter = true;
  }
  // A word in another script (no ASCII letter at all) is not judged.
  if (non_ascii && !ascii_letter) return true;
  // Lower-casing comes after the option test, which needs the caller's capitals to recognise an
  // upper-case word.
  const std::string normal = en_normalized(word);
  if (known_core(normal)) return true;
  if (normal.find('-') == std::string::npos) return false;
  const std::string_view parts = normal;
  // The parts must each be known: "bitcoin-blog" passes because both halves are in the supplement.
  // Empty parts, as between two hyphens, are skipped.
  for (size_t at = 0; at <= parts.size();) {
    const size_t dash = std::min(parts.find('-', at), parts.size());
    const std::string_view part = parts.substr(at, dash - at);
    if (!part.empty() && !known_core(part)) return false;
    at = dash + 1;
  }
  return true;
}

// ---------------------------------------------------------------- suggestions

namespace {

// The arrays in suggest and osa_distance take their sizes from this limit, so it also bounds the
// stack they use.
constexpr size_t MAX_SUGGEST_CHARS = 40;
constexpr int MAX_DISTANCE = 2;

// The sort keys of a suggestion, in order of weight, and a view of the word in the list or
// supplement, both of which outlive the search.
struct Candidate {
  int distance;
  int other_first;
  size_t length_gap;
  std::string_view word;
};

/// Decodes up to `cap` characters of an ASCII-or-UTF-8 word into `out`;
/// returns the count.
size_t en_decode(std::string_view word, char32_t* out, size_t cap) {
  size_t n = 0;
  for (size_t at = 0; at < word.size() && n < cap;) {
    const auto b = static_cast<uint8_t>(word[at]);
    if (b < 0x80) {
      out[n++] = b;
      ++at;
    } else {
      const unicode::Decoded d = unicode::decode_utf8(word, at);
      out[n++] = d.cp;
      at += d.len;
    }
  }
  return n;
}

// Counts the bytes that start a character. For valid UTF-8 this equals the number of characters
// en_decode produces, so suggest can use it as the cap.
size_t en_char_count(std::string_view word) {
  size_t n = 0;
  for (char ch : word) n += (static_cast<uint8_t>(ch) & 0xC0) != 0x80;
  return n;
}

/// The optimal-string-alignment distance of a and b, or MAX_DISTANCE + 1
/// once a whole row exceeds MAX_DISTANCE. Only the band of cells within
/// MAX_DISTANCE of the diagonal is computed: every cell outside it is above
/// MAX_DISTANCE, so a row's smallest value and any distance up to
/// MAX_DISTANCE come out as they would over whole rows.
int osa_distance(const char32_t* a, size_t n, const char32_t* b, size_t m) {
  constexpr int BEYOND = MAX_DISTANCE + 1;
  constexpr size_t BAND = MAX_DISTANCE;
  // Three rows suffice: the current one, the one above, and the one above that for swapped
  // letters. The caller must keep m at most MAX_SUGGEST_CHARS + 3.
  std::array<int, MAX_SUGGEST_CHARS + 4> rows[3];
  int* before = rows[0].data();
  int* prev = rows[1].data();
  int* cur = rows[2].data();
  for (size_t j = 0; j <= m; ++j) prev[j] = std::min(static_cast<int>(j), BEYOND);
  for (size_t i = 1; i <= n; ++i) {
    // Row 5 against a 10-letter word computes only columns 3 to 7.
    const size_t lo = i > BAND ? i - BAND : 1;
    const size_t hi = std::min(m, i + BAND);
    // The cell left of the band is read by the first step. Column 0 costs i deletions; elsewhere
    // BEYOND must overwrite what an earlier row left in this reused array.
    cur[lo - 1] = lo == 1 ? std::min(static_cast<int>(i), BEYOND) : BEYOND;
    int smallest = cur[lo - 1];
    for (size_t j = lo; j <= hi; ++j) {
      int d = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two adjacent letters swapped count as one edit. For "teh" and "the" at i = j = 3,
      // before[1] is 0 for the matching "t", so the distance is 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = std::min(d, before[j - 2] + 1);
      cur[j] = std::min(d, BEYOND);
      smallest = std::min(smallest, cur[j]);
    }
    // The next row's band reaches one column further right and reads this cell from above.
    if (hi + 1 <= m) cur[hi + 1] = BEYOND;
    // No later row can come back under the limit. A swap does skip this row, but a cell of 1 two
    // rows up would have put at most 2 into this one.
    if (smallest > MAX_DISTANCE) return BEYOND;
    // Rotates the rows: the oldest one becomes the space for the next, and the finished row ends
    // up in prev.
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  // Column m must lie in the last row's band, which holds because suggest drops length gaps above
  // MAX_DISTANCE first.
  return prev[m];
}

/// The candidate in the letter case of the word as the caller wrote it.
std::string en_cased(std::string_view candidate, std::string_view original, size_t n) {
  bool lower = false;
  for (auto [cp, off, len] : unicode::Utf8Chars(original))
    if (en_lower_case(cp)) {
      lower = true;
      break;
    }
  std::string out;
  // "BLGO" gives "BLOG". A single capital says nothing about the rest of the word, so it falls
  // through to the rule that raises only the first letter.
  if (!lower && n > 1) {
    for (auto [cp, off, len] : unicode::Utf8Chars(candidate)) unicode::append_upper(out, cp);
    return out;
  }
  const char32_t first = unicode::decode_utf8(original, 0).cp;
  const bool upper = (first >= 'A' && first <= 'Z') || (first >= 0xC0 && unicode::is_uppercase(first));
  if (!upper || candidate.empty()) return std::string(candidate);
  const unicode::Decoded head = unicode::decode_utf8(candidate, 0);
  unicode::append_upper(out, head.cp);
  out += candidate.substr(head.len);
  return out;
}

}  // namespace

// Scans both word sources in full, with cheap length tests ahead of the distance. A word that is
// itself listed comes back first, at distance 0.
std::vector<std::string> suggest(std::string_view word, size_t limit) {
  const std::string lowered = en_lowered(word);
  // One place more than the limit, so that an overlong word decodes to 41 characters and is
  // refused instead of being cut to 40.
  std::array<char32_t, MAX_SUGGEST_CHARS + 1> w{};
  const size_t n = en_decode(lowered, w.data(), w.size());
  if (n == 0 || n > MAX_SUGGEST_CHARS || limit == 0) return {};
  std::vector<Candidate> found;
  std::array<char32_t, MAX_SUGGEST_CHARS + 3> c{};
  auto consider = [&](std::string_view candidate) {
    // Bytes bound characters from above: a word with too few bytes has too
    // few characters.
    if (candidate.size() + MAX_DISTANCE < n) return;
    const size_t m = en_char_count(candidate);
    const size_t gap = m > n ? m - n : n - m;
    // Each edit changes the length by at most one, so a larger gap cannot be within reach. The
    // test also keeps m at 42 or less, which fits c and the distance rows.
    if (gap > MAX_DISTANCE) return;
    en_decode(candidate, c.data(), m);
    const int distance = osa_distance(w.data(), n, c.data(), m);
    if (distance > MAX_DISTANCE) return;
    found.push_back({distance, c[0] == w[0] ? 0 : 1, gap, candidate});
  };
  const dict::Dictionary& list = dict::Dictionary::en_us();
  for (size_t i = 0; i < list.size(); ++i) consider(list.word(i));
  // A supplement word that the list has too would come out twice.
  for (std::string_view extra : extra_words())
    if (!list.contains(extra)) consider(extra);
  // Closest first, then words with the same first letter, then those nearest in length. Comparing
  // the words last fixes the order of ties, which the unordered supplement set would otherwise
  // leave open.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.other_first != b.other_first) return a.other_first < b.other_first;
    if (a.length_gap != b.length_gap) return a.length_gap < b.length_gap;
    return a.word < b.word;
  });
  std::vector<std::string> out;
  for (size_t i = 0; i < found.size() && i < limit; ++i) out.push_back(en_cased(found[i].word, word, n));
  return out;
}

std::vector<std::string> suggest_in(std::string_view word, size_t limit, ProofLang lang) {
  switch (lang.value()) {
    case ProofLang::English: return suggest(word, limit);
    case ProofLang::Polish: return pl::suggest::suggest_in(*pl::dictionary(), word, limit);
    case ProofLang::Other: return {};
  }
  return {};
}

}  // namespace brivel::proof
