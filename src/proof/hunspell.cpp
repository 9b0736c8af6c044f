/*
 * Builds an ordered list of folders from an environment, tests a folder for a dictionary pair, and
 * turns the pair's bytes into UTF-8 text for the affix parser. The steps are separate: building
 * the list never touches the disk, finding a pair only asks for file types, and contents are read
 * in the loading step alone. Loading stops at the first error, so the parser receives only
 * complete, decoded texts. The .aff decides how both files are decoded, which is why both are read
 * as raw bytes first. Nothing is cached between calls.
 */
#include "proof/hunspell.h"

#include "base/try.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace brivel::proof::hunspell {

namespace {

// Where the SET line is looked for: Hunspell reads it near the top.
constexpr size_t SET_WINDOW = 8192;

// ISO 8859-2 from 0xA0 to 0xFF.
constexpr std::array<char16_t, 96> LATIN2_HIGH = {
    0xA0,  0x104, 0x2D8, 0x141, 0xA4,  0x13D, 0x15A, 0xA7,  0xA8,  0x160, 0x15E, 0x164,
    0x179, 0xAD,  0x17D, 0x17B, 0xB0,  0x105, 0x2DB, 0x142, 0xB4,  0x13E, 0x15B, 0x2C7,
    0xB8,  0x161, 0x15F, 0x165, 0x17A, 0x2DD, 0x17E, 0x17C, 0x154, 0xC1,  0xC2,  0x102,
    0xC4,  0x139, 0x106, 0xC7,  0x10C, 0xC9,  0x118, 0xCB,  0x11A, 0xCD,  0xCE,  0x10E,
    0x110, 0x143, 0x147, 0xD3,  0xD4,  0x150, 0xD6,  0xD7,  0x158, 0x16E, 0xDA,  0x170,
    0xDC,  0xDD,  0x162, 0xDF,  0x155, 0xE1,  0xE2,  0x103, 0xE4,  0x13A, 0x107, 0xE7,
    0x10D, 0xE9,  0x119, 0xEB,  0x11B, 0xED,  0xEE,  0x10F, 0x111, 0x144, 0x148, 0xF3,
    0xF4,  0x151, 0xF6,  0xF7,  0x159, 0x16F, 0xFA,  0x171, 0xFC,  0xFD,  0x163, 0x2D9,
};

// Adds a "/" only where the text so far is not empty and does not already end in one: "/a/" with
// "b" gives "/a/b", and an empty base gives "b" rather than "/b".
std::string join(std::string_view base, std::initializer_list<std::string_view> parts) {
  std::string out(base);
  for (std::string_view part : parts) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  return out;
}

/// Text with every ill-formed sequence as U+FFFD.
std::string lenient(std::string_view bytes) {
  std::string out;
  for (auto [cp, off, len] : unicode::Utf8Chars(bytes)) unicode::append_utf8(out, cp);
  return out;
}

/// The first ill-formed sequence of a text as (byte offset, length).
std::optional<std::pair<size_t, size_t>> first_invalid(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    // ASCII bytes are valid by themselves, so they are passed over without calling the decoder.
    if (static_cast<uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(bytes, at);
    // The decoder yields U+FFFD for a bad sequence, but a text may also contain a real U+FFFD.
    // Comparing with that character's own three bytes tells the two apart.
    if (d.cp == unicode::REPLACEMENT_CHARACTER && bytes.substr(at, d.len) != "\xEF\xBF\xBD")
      return std::make_pair(at, static_cast<size_t>(d.len));
    at += d.len;
  }
  return std::nullopt;
}

/// The name of the .aff's character set: its first SET line within the
/// first 8 KiB, else UTF-8.
std::string charset_of(std::string_view aff) {
  // The search works on raw bytes, since the character set is not known yet; "SET " is plain ASCII
  // and reads the same in both supported sets.
  const std::string_view window = aff.substr(0, std::min(aff.size(), SET_WINDOW));
  for (size_t at = 0; at < window.size();) {
    // Without a further line feed, find returns npos and the minimum makes the window's end the
    // line's end. The next start then lies past the window and ends the loop.
    const size_t feed = std::min(window.find('\n', at), window.size());
    std::string_view line = window.substr(at, feed - at);
    at = feed + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    while (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    // The keyword must stand at the very start of the line. The value may hold any bytes, so
    // ill-formed ones are replaced before it can appear in an error message.
    if (line.size() > 3 && line.starts_with("SET ")) return lenient(unicode::trim(line.substr(4)));
  }
  return "UTF-8";
}

// Returns the whole file or an error that starts with the path; a partly failed read never yields
// a text.
[[nodiscard]] std::expected<std::string, affix::AffixError> read_file(const std::string& path) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected(affix::AffixError{fmt::format("{}: {}", path, ec.message())});
  // Checked before the buffer is allocated, so a huge file costs no memory. A file of exactly
  // MAX_FILE_BYTES is still accepted.
  if (size > MAX_FILE_BYTES) return std::unexpected(affix::AffixError{fmt::format("{}: too large ({} bytes)", path, size)});
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::unexpected(affix::AffixError{fmt::format("{}: {}", path, std::strerror(errno))});
  std::string out;
  out.resize(static_cast<size_t>(size));
  size_t got = std::fread(out.data(), 1, out.size(), file);
  // A file that grew since its size was asked is read up to one byte past
  // the limit, so that it is refused rather than cut.
  if (got == out.size()) {
    // Reached only when the first read filled the buffer. For a file that has not changed, the
    // next read returns 0 and nothing is appended.
    std::array<char, 65536> more;
    while (out.size() <= MAX_FILE_BYTES) {
      const size_t n = std::fread(more.data(), 1, more.size(), file);
      if (n == 0) break;
      out.append(more.data(), n);
    }
    got = out.size();
  }
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which may overwrite it.
  const int error = errno;
  std::fclose(file);
  if (failed) return std::unexpected(affix::AffixError{fmt::format("{}: {}", path, std::strerror(error))});
  // If the file shrank after its size was asked, got is smaller than the buffer and the unused
  // tail is cut off here.
  out.resize(got);
  if (out.size() > MAX_FILE_BYTES)
    return std::unexpected(affix::AffixError{fmt::format("{}: too large ({} bytes)", path, out.size())});
  return out;
}

}  // namespace

Environment Environment::process() {
  return Environment{[](std::string_view name) -> std::optional<std::string> {
                       // getenv needs a terminated string, which a string_view does not promise,
                       // hence the temporary copy. The lookup happens at each call, not when the
                       // Environment is made.
                       const char* value = std::getenv(std::string(name).c_str());
                       if (value == nullptr) return std::nullopt;
                       return std::string(value);
                     },
                     {"/usr/share/hunspell", "/usr/lib/libreoffice/share/extensions/dict-pl"}};
}

std::vector<std::string> search_dirs(const Environment& env) {
  std::vector<std::string> out;
  // Unset and empty variables both come back as an empty string, so one emptiness test per
  // variable is enough below.
  auto value = [&](std::string_view name) -> std::string {
    // Calling an empty std::function would throw; an Environment without a lookup simply yields
    // the system folders.
    if (!env.var) return {};
    return env.var(name).value_or(std::string());
  };
  // The value is used as one folder and is not split at separators.
  if (const std::string v = value("BRIVEL_DICTIONARIES"); !v.empty()) out.push_back(v);
  for (std::string_view name : {"LOCALAPPDATA", "APPDATA"})
    if (const std::string v = value(name); !v.empty()) {
      out.push_back(join(v, {"Brivel", "dictionaries"}));
      out.push_back(join(v, {"hunspell"}));
    }
  for (std::string_view name : {"ProgramFiles", "ProgramFiles(x86)"})
    if (const std::string v = value(name); !v.empty()) out.push_back(join(v, {"LibreOffice", "share", "extensions", "dict-pl"}));
  // The same meanings on a system without those variables: the user's own
  // dictionaries, then the system's.
  std::string data_home = value("XDG_DATA_HOME");
  // HOME is consulted only when XDG_DATA_HOME gives nothing, so the two never both add folders.
  if (data_home.empty())
    if (const std::string home = value("HOME"); !home.empty()) data_home = join(home, {".local", "share"});
  if (!data_home.empty()) {
    out.push_back(join(data_home, {"brivel", "dictionaries"}));
    out.push_back(join(data_home, {"hunspell"}));
  }
  for (const std::string& dir : env.system_dirs) out.push_back(dir);
  return out;
}

std::vector<std::string> search_dirs() { return search_dirs(Environment::process()); }

// The order of names is the order of preference. A name with only one of its two files is passed
// over, and the next name is tried in the same folder.
std::optional<FilePair> find_in(std::string_view folder, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    FilePair pair{join(folder, {fmt::format("{}.aff", name)}), join(folder, {fmt::format("{}.dic", name)})};
    // With an error code, a missing or unreadable path counts as "not here" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pair.aff, ec) || ec) continue;
    if (!std::filesystem::is_regular_file(pair.dic, ec) || ec) continue;
    return pair;
  }
  return std::nullopt;
}

std::expected<affix::AffixDict, affix::AffixError> load(const std::string& aff, const std::string& dic) {
  const std::string aff_bytes = TRY(read_file(aff));
  const std::string dic_bytes = TRY(read_file(dic));
  // decode needs both files at once, because the .dic is read in the character set named by the
  // .aff.
  auto texts = TRY(decode(aff_bytes, dic_bytes));
  return affix::AffixDict::from_hunspell(texts.first, texts.second);
}

std::expected<std::pair<std::string, std::string>, affix::AffixError> decode(std::string_view aff,
                                                                             std::string_view dic) {
  std::string name = charset_of(aff);
  // ASCII upper-casing lets "utf-8" and "iso8859-2" match the names compared below.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (name == "UTF-8" || name == "UTF8") {
    // UTF-8 input is checked strictly and refused, not repaired. The .aff is checked first, and
    // the offset reported counts bytes from the start of that file.
    for (auto [which, bytes] : {std::pair{".aff", aff}, std::pair{".dic", dic}})
      if (const auto bad = first_invalid(bytes))
        return std::unexpected(affix::AffixError{fmt::format(
            "{}: not UTF-8: invalid sequence of {} byte(s) at byte {}", which, bad->second, bad->first)});
    return std::make_pair(std::string(aff), std::string(dic));
  }
  // This branch cannot fail, since every byte value has a character in the mapping.
  if (name == "ISO8859-2" || name == "ISO-8859-2") return std::make_pair(decode_latin2(aff), decode_latin2(dic));
  return std::unexpected(affix::AffixError{fmt::format("unsupported encoding {}", name)});
}

std::string decode_latin2(std::string_view bytes) {
  std::string out;
  // Each byte from 0x80 up becomes two bytes of UTF-8; the extra eighth is only a guess that
  // spares reallocations, and the string still grows if needed.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    // char may be signed; without the cast a high byte could be negative, pass the ASCII test and
    // be copied undecoded. As an example, 0xB1 - 0xA0 is index 17, which holds 0x105, "ą".
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80)
      out.push_back(c);
    else
      unicode::append_utf8(out, b < 0xA0 ? b : LATIN2_HIGH[b - 0xA0]);
  }
  return out;
}

}  // namespace brivel::proof::hunspell
