// The Polish grammar rules: repeated words, spaces before punctuation,
// double spaces, lower-case sentence starts, missing commas before
// subordinate clauses, "we"/"ze" before hard clusters and doubled marks.

#include "proof/pl.h"

#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace brivel::proof::pl::grammar {

namespace {

// Words that may stand twice in a row ("bardzo bardzo", "tak tak").
constexpr std::array<std::string_view, 26> REPEATABLE_WORDS = {
    "to", "no", "ha", "he", "hi", "oj", "aj", "ej", "pa", "la", "tak", "nie", "hej",
    "ach", "och", "ech", "puk", "hop", "bum", "cyk", "tik", "fiu", "dawno", "bardzo", "daleko", "długo"};

// A full stop after one of these does not end a sentence.
constexpr std::array<std::string_view, 147> ABBREVIATIONS = {
    "np",    "itd",  "itp",   "tzn",   "tj",   "tzw",   "ok",   "ul",   "al",    "pl",    "os",   "in",
    "wg",    "zob",  "por",   "str",   "ss",   "nr",    "pkt",  "ust",  "art",   "par",   "rozdz", "tab",
    "rys",   "il",   "przyp", "red",   "wyd",  "oprac", "tłum", "cyt",  "jw",    "ds",    "im",   "ks",
    "św",    "bł",   "prof",  "dr",    "doc",  "hab",   "inż",  "mgr",  "lek",   "płk",   "gen",  "mjr",
    "kpt",   "ppłk", "sierż", "szer",  "kmdr", "adm",   "abp",  "bp",   "br",    "ub",    "bm",   "pn",
    "płd",   "płn",  "wsch",  "zach",  "gł",   "godz",  "min",  "sek",  "tys",   "mln",   "mld",  "zł",
    "gr",    "kg",   "dag",   "mies",  "tyg",  "pon",   "wt",   "śr",   "czw",   "pt",    "sob",  "niedz",
    "sty",   "lut",  "mar",   "kwi",   "cze",  "lip",   "sie",  "wrz",  "paź",   "lis",   "gru",  "ang",
    "niem",  "franc", "łac",  "ros",   "wł",   "hiszp", "pol",  "lit",  "dosł",  "przen", "pot",  "zdrob",
    "fot",   "ryc",  "tel",   "kom",   "ew",   "ob",    "obyw", "pp",   "zm",    "ur",    "ca",   "vs",
    "etc",   "cdn",  "dot",   "wz",    "zw",   "zał",   "cz",   "rr",   "ww",    "jęz",   "jun",  "sen",
    "mec",   "dyr",  "kier",  "proc",  "poj",  "lp",    "lm",   "zaw",  "woj",   "pow",   "gm",   "wsp",
    "nast",  "poprz", "fr"};

// Conjunctions and relative pronouns that open a clause needing a comma.
constexpr std::array<std::string_view, 20> COMMA_TRIGGERS = {
    "że",    "aby",    "żeby",    "gdyby",  "gdyż",   "jeśli",   "jeżeli", "lecz",   "ponieważ", "który",
    "która", "które",  "którego", "której", "któremu", "którą",  "którym", "którymi", "których", "którzy"};

// Words after which a clause needs no comma ("i że", "tylko że").
constexpr std::array<std::string_view, 87> COMMA_EXEMPT_WORDS = {
    "i",         "a",          "oraz",       "lub",       "albo",      "ani",         "czy",      "bądź",
    "ale",       "lecz",       "bo",         "że",        "aby",       "żeby",        "by",       "niż",
    "jak",       "jako",       "niby",       "tylko",     "nawet",     "właśnie",     "zwłaszcza", "szczególnie",
    "głównie",   "częściowo",  "jedynie",    "wyłącznie", "chyba",     "mianowicie",  "przynajmniej", "również",
    "także",     "też",        "dopiero",    "jeszcze",   "już",       "zaś",         "więc",     "zatem",
    "toteż",     "przecież",   "chociaż",    "choć",      "choćby",    "gdy",         "kiedy",    "jeśli",
    "jeżeli",    "gdyby",      "skoro",      "zanim",     "dopóki",    "póki",        "aż",       "co",
    "tak",       "mimo",       "pomimo",     "wtedy",     "teraz",     "dziś",        "dzisiaj",  "podczas",
    "tym",       "bardziej",   "warunkiem",  "wypadek",   "zamiast",   "byle",        "lada",     "wiadomo",
    "obojętnie", "jedno",      "wszystkim",  "może",      "pewnie",    "prawdopodobnie", "zapewne", "dlatego",
    "tyle",      "dość",       "ponieważ",   "gdyż",      "albowiem",  "oto",         "no"};

// A form of "który" after one of these opens no clause ("w którym").
constexpr std::array<std::string_view, 62> PREPOSITIONS = {
    "w",        "we",       "z",         "ze",         "na",      "do",      "od",      "ode",       "o",
    "u",        "po",       "za",        "przed",      "przede",  "przez",   "przeze",  "przy",      "nad",
    "nade",     "pod",      "pode",      "dla",        "bez",     "beze",    "ku",      "między",    "pomiędzy",
    "wśród",    "spośród",  "spod",      "spoza",      "sprzed",  "znad",    "zza",     "poza",      "ponad",
    "poprzez",  "dzięki",   "według",    "wobec",      "oprócz",  "prócz",   "obok",    "koło",      "około",
    "wokół",    "dookoła",  "naprzeciw", "naprzeciwko", "wzdłuż", "wewnątrz", "zewnątrz", "względem", "przeciw",
    "przeciwko", "wbrew",   "wskutek",   "śród",       "wedle",   "pośród",  "niedaleko", "blisko"};

// May follow or precede a sentence-ending mark; U+0001 stands for an
// object or for text left out of proofing.
constexpr std::u32string_view SENTENCE_CLOSERS = U"\"\u201D\u2019')\u00BB]\u0001";
// May stand before a sentence's first word.
constexpr std::u32string_view SENTENCE_OPENERS = U"\"'([\u201A\u201C\u201E\u00AB";

// Compares bytes exactly, so case matters: callers lower-case the word first where capitals should
// match too.
template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool gr_alphabetic(char32_t c) {
  return c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : unicode::is_alphabetic(c);
}
bool gr_lowercase(char32_t c) { return c < 0x80 ? (c >= 'a' && c <= 'z') : unicode::is_lowercase(c); }
bool gr_white(char32_t c) { return unicode::is_white_space(c); }

// True for empty text, so a rule that needs a real gap between words must test for that itself.
bool all_chars(std::string_view text, bool (*test)(char32_t)) {
  for (auto [cp, off, len] : unicode::Utf8Chars(text))
    if (!test(cp)) return false;
  return true;
}

/// `text` without the leading characters that are in `set`.
std::string_view skip_in(std::string_view text, std::u32string_view set) {
  while (!text.empty()) {
    const unicode::Decoded d = unicode::decode_utf8(text, 0);
    if (set.find(d.cp) == std::u32string_view::npos) break;
    text.remove_prefix(d.len);
  }
  return text;
}

// `start` and `end` are byte offsets into the checked text, with `end` just past the finding.
Issue grammar_issue(uint64_t start, uint64_t end, std::string message, std::vector<std::string> suggestions) {
  return Issue{std::move(message), std::move(suggestions), start, end, IssueKind::Grammar, ProofLang::Polish};
}

/// Whether word w (after word p, with the gap between them) begins a
/// sentence.
bool starts_sentence(std::string_view p, std::string_view gap) {
  // The gap is eaten from the left and must have this shape: closing marks, a sentence mark, more
  // marks, closing marks, white space, opening marks, and then nothing. The gap in "dom.” „ale"
  // fits, so "ale" begins a sentence.
  std::string_view r = skip_in(gap, SENTENCE_CLOSERS);
  if (r.empty() || (r[0] != '.' && r[0] != '!' && r[0] != '?')) return false;
  // After an ellipsis typed as dots the sentence may go on in lower case.
  if (r.size() > 1 && r.starts_with("..")) return false;
  if (r[0] == '.') {
    // Initials, ordinal numbers, Roman numerals and abbreviations take a
    // full stop inside a sentence.
    if (unicode::count_chars(p) < 2) return false;
    // Catches ordinals such as "15."; a single digit has already failed the length test above.
    if (p.find_first_of("0123456789") != std::string_view::npos) return false;
    // Only capitals count as Roman numerals, so "XX." does not end a sentence here.
    if (p.find_first_not_of("CDILMVX") == std::string_view::npos) return false;
    if (listed(ABBREVIATIONS, affix::lower(p))) return false;
  }
  r = skip_in(r, U".!?");
  r = skip_in(r, SENTENCE_CLOSERS);
  // Without white space after the mark, as in "plik.txt", no new sentence begins.
  if (r.empty() || !gr_white(unicode::decode_utf8(r, 0).cp)) return false;
  r = unicode::trim_start(r);
  // Something left over, such as a dash, means the start is unclear, and nothing is reported.
  return skip_in(r, SENTENCE_OPENERS).empty();
}

}  // namespace

bool is_consonant(char32_t c) {
  // Digits and punctuation are neither vowels nor consonants and give false.
  if (!gr_alphabetic(c)) return false;
  char32_t l = c;
  if (c >= 'A' && c <= 'Z') {
    l = c + 32;
  } else if (c >= 0xC0) {
    std::string lowered;
    unicode::append_lower(lowered, c);
    // The full mapping can give more than one character; the first one decides.
    if (!lowered.empty()) l = unicode::decode_utf8(lowered, 0).cp;
  }
  return std::u32string_view(U"aeiouy\u00E1\u00E9\u00ED\u00F3\u00F6\u00FA\u00FC\u0105\u0119").find(l) ==
         std::u32string_view::npos;
}

// Each rule is a pass of its own over the text and appends to `out`; only the sort at the end
// brings the findings into text order. Findings of different rules may overlap: in "tak ,, nie"
// the space rule reports bytes 3 to 5 and the doubled mark rule 4 to 6.
std::vector<Issue> check(std::string_view text) {
  std::vector<Issue> out;
  const std::vector<std::pair<uint64_t, uint64_t>> ws = words(text);
  auto word = [&](size_t k) { return text.substr(ws[k].first, ws[k].second - ws[k].first); };
  // The text between word k - 1 and word k, so k must be at least 1; the rules that compare
  // neighbours start their loops there.
  auto gap = [&](size_t k) { return text.substr(ws[k - 1].second, ws[k].first - ws[k - 1].second); };

  // Repeated words.
  for (size_t k = 1; k < ws.size(); ++k) {
    const std::string_view g = gap(k), w1 = word(k - 1), w2 = word(k);
    // The gap must be white space alone, so "tak, tak" or a repetition across a full stop is no
    // finding.
    if (g.empty() || !all_chars(g, gr_white) || !all_chars(w1, gr_alphabetic)) continue;
    const std::string l1 = affix::lower(w1);
    // Compared in lower case, so "jest Jest" is found as well. The finding covers both words and
    // the suggestion is the first one, which keeps the capital at the start of a sentence.
    if (l1 != affix::lower(w2) || listed(REPEATABLE_WORDS, l1)) continue;
    out.push_back(grammar_issue(ws[k - 1].first, ws[k].second, fmt::format("Powtórzone słowo: „{}”", w2),
                                {std::string(w1)}));
  }

  // A space before a punctuation mark.
  for (size_t i = 0; i < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, i);
    // Only the plain space counts here. It is one byte long, so i + 1 is the start of the next
    // character.
    if (d.cp == ' ' && i + 1 < text.size()) {
      const unicode::Decoded p = unicode::decode_utf8(text, i + 1);
      const size_t after = i + 1 + p.len;
      bool report = false;
      // At the end of the text no following character can show an emoticon or a number, so each of
      // the six marks is reported.
      if (after >= text.size()) {
        report = std::u32string_view(U"!,.:;?").find(p.cp) != std::u32string_view::npos;
      } else {
        const char32_t n = unicode::decode_utf8(text, after).cp;
        switch (p.cp) {
          case ',': report = true; break;
          // Leaves " .5" and " ..." alone.
          case '.': report = n != '.' && !(n >= '0' && n <= '9'); break;
          // Emoticons: ";)", ";-)", ";D", ";P".
          case ';': report = std::u32string_view(U"()-DP").find(n) == std::u32string_view::npos; break;
          case '!':
          case ':':
          case '?':
            // These marks need white space, a closing quotation mark or another "!" or "?" after
            // them; " :)" and " :D" therefore pass.
            report = gr_white(n) || std::u32string_view(U"!\"?\u00BB\u201D\u2019").find(n) != std::u32string_view::npos;
            break;
          default: break;
        }
      }
      // Every mark that can set `report` is ASCII, so space and mark together are exactly the two
      // bytes from i to i + 2.
      if (report)
        out.push_back(grammar_issue(i, i + 2, "Zbędna spacja przed znakiem interpunkcyjnym",
                                    {std::string(text.substr(i + 1, p.len))}));
    }
    i += d.len;
  }

  // Double spaces: one finding per run, at its first two spaces.
  for (size_t p = text.find("  "); p != std::string_view::npos; p = text.find("  ", p + 2))
    if (p == 0 || text[p - 1] != ' ') out.push_back(grammar_issue(p, p + 2, "Podwójna spacja", {" "}));

  // Lower-case sentence starts.
  if (!ws.empty()) {
    // Text that ends in a comma or semicolon is taken as a fragment, such as a list item, whose
    // first word may be lower case. Later sentences in it are still checked.
    const std::string_view trimmed = unicode::trim_end(text);
    const bool fragment = trimmed.ends_with(',') || trimmed.ends_with(';');
    for (size_t k = 0; k < ws.size(); ++k) {
      bool begins;
      if (k == 0) {
        // Only white space and opening marks may stand before the first word; after a list dash,
        // as in "- tak", it is not judged.
        begins = !fragment && all_chars(text.substr(0, ws[0].first), [](char32_t c) {
          return gr_white(c) || SENTENCE_OPENERS.find(c) != std::u32string_view::npos;
        });
      } else {
        begins = starts_sentence(word(k - 1), gap(k));
      }
      const std::string_view w = word(k);
      // The whole word must be letters, so a name such as "mp3" is not given a capital.
      if (!begins || w.empty() || !gr_lowercase(unicode::decode_utf8(w, 0).cp) || !all_chars(w, gr_alphabetic))
        continue;
      out.push_back(grammar_issue(ws[k].first, ws[k].second, "Wielka litera na początku zdania", {affix::capitalize(w)}));
    }
  }

  // A missing comma before a clause.
  for (size_t k = 1; k < ws.size(); ++k) {
    const std::string_view p = word(k - 1), t = word(k), g = gap(k);
    // The trigger is compared as written, so a capitalised "Który", which more likely opens a
    // sentence or a title, does not match.
    if (!listed(COMMA_TRIGGERS, t) || g.empty()) continue;
    // A comma, dash or line break in the gap already separates the clauses, and a number before
    // the trigger is not judged.
    if (!all_chars(g, [](char32_t c) { return c == ' ' || c == 0xA0; }) || !all_chars(p, gr_alphabetic)) continue;
    const std::string lp = affix::lower(p);
    if (listed(COMMA_EXEMPT_WORDS, lp)) continue;
    // "któr" takes 5 bytes, as "ó" has two. The test picks out the forms of "który"; "w którym"
    // and "to które" pass, while "w że" would still be reported.
    if (t.size() >= 5 && t.starts_with("któr") && (listed(PREPOSITIONS, lp) || lp == "to")) continue;
    // The finding starts at the end of the previous word, so the suggestion replaces the gap too:
    // in "Wiem że" it covers bytes 4 to 8, and ", że" turns the text into "Wiem, że".
    out.push_back(grammar_issue(ws[k - 1].second, ws[k].second, fmt::format("Brak przecinka przed „{}”", t),
                                {fmt::format(", {}", t)}));
  }

  // "we" and "ze" before words that are hard to say after "w" or "z".
  for (size_t k = 1; k < ws.size(); ++k) {
    const std::string_view p = word(k - 1), g = gap(k);
    // Exactly one plain or no-break space is allowed, so the preposition really stands directly
    // before the word.
    if (p.size() != 1 || (g != " " && g != "\u00A0")) continue;
    const std::string s = affix::lower(word(k));
    std::u32string cs;
    // Decoded into characters because the tests below look at letters by position, and Polish
    // letters may take two bytes.
    for (auto [cp, off, len] : unicode::Utf8Chars(s)) cs.push_back(cp);
    std::string_view form;
    if (p == "w" || p == "W") {
      // "w wtorek" is reported, since "t" follows the "w"; "w wodzie" is not, since "o" is a
      // vowel. "mnie" does not fit the pattern and is named by itself.
      if ((cs.size() >= 2 && cs[0] == 'w' && is_consonant(cs[1])) || s == "mnie") form = "we";
    } else if (p == "z" || p == "Z") {
      bool hard = false;
      // "sz" is one sound, so the letter after it decides: "z szkoły" is reported, "z szafy" is
      // not. This must come before the plain "s" case, which would take the "z" for a consonant
      // and report both.
      if (cs.size() >= 2 && cs[0] == 's' && cs[1] == 'z')
        hard = cs.size() >= 3 && is_consonant(cs[2]);
      else if (cs.size() >= 2 && cs[0] == 's')
        hard = is_consonant(cs[1]);
      else if (cs.size() >= 2 && std::u32string_view(U"z\u015B\u017A\u017C").find(cs[0]) != std::u32string_view::npos)
        hard = is_consonant(cs[1]);
      // "mną" begins with none of these letters, so it is named by itself.
      if (hard || s == "mną") form = "ze";
    }
    // Still empty when the word is not "w" or "z", or when the next word is easy to say after it.
    if (form.empty()) continue;
    const bool capital = p[0] >= 'A' && p[0] <= 'Z';
    // Only the preposition is covered, and its capital is kept: "W wtorek" gets the suggestion
    // "We".
    out.push_back(grammar_issue(ws[k - 1].first, ws[k - 1].second, fmt::format("Przed tym słowem piszemy „{}”", form),
                                {capital ? affix::capitalize(form) : std::string(form)}));
  }

  // Doubled punctuation; "..." is an ellipsis.
  for (size_t i = 0; i < text.size();) {
    // Stepping by bytes is enough: in UTF-8 an ASCII mark never occurs inside a longer character.
    const char b = text[i];
    if (b != ',' && b != '.' && b != ';') {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < text.size() && text[e] == b) ++e;
    const size_t n = e - i;
    // Full stops are reported only as an exact pair, so three or more pass as an ellipsis; commas
    // and semicolons are reported from two on, however long the run is.
    if ((b == '.' && n == 2) || (b != '.' && n >= 2)) {
      std::vector<std::string> suggestions;
      if (b == ';') {
        suggestions = {";"};
      } else if (b == '.') {
        suggestions = {".", "…"};
      } else {
        // ",,tak" is a Polish opening quotation mark typed as two commas.
        const bool before_word = e < text.size() && gr_alphabetic(unicode::decode_utf8(text, e).cp);
        // The start of the text counts like white space before the run.
        const bool at_start = i == 0 || gr_white(unicode::decode_utf8_before(text, i).cp);
        // Both conditions are needed: ",,tak" after a space gets the quotation mark, but
        // "tak,,nie" has a letter right before the run and gets a single comma.
        suggestions = {before_word && at_start ? "„" : ","};
      }
      out.push_back(grammar_issue(i, e, "Powtórzony znak interpunkcyjny", std::move(suggestions)));
    }
    // Jumps over the whole run, so a run gives one finding at most.
    i = e;
  }

  // The stable sort keeps findings with the same range in the order of the rules above, so the
  // result is the same on each run.
  std::stable_sort(out.begin(), out.end(), [](const Issue& a, const Issue& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return out;
}

}  // namespace brivel::proof::pl::grammar
