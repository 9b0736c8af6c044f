// The font database and the catalog of font folders.

#include "fonts/font_db.h"
#include "base/log.h"
#include "support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

namespace brivel::fonts {
namespace {

namespace fs = std::filesystem;
using test::FontBuilder;
using test::TempDir;

TEST(FontDbFamilies, CompiledInFamiliesOnly) {
  const auto db = FontDb::with_font_dirs({});
  // The order is by lower-case name, and the semibold and medium cuts count as families of their
  // own because legacy names are listed. These 8 names are the base that later tests add to, as in
  // 8 + 20.
  EXPECT_EQ(db->families(), (std::vector<std::string>{"Inter", "Inter Medium", "Inter SemiBold", "JetBrains Mono",
                                                      "Source Sans 3", "Source Sans 3 Semibold", "Source Serif 4",
                                                      "Source Serif 4 Semibold"}));
  // The compiled-in faces take places 0 to 12 of the list. Other tests count from this 13, so
  // adding a compiled-in face means changing their totals and start indexes too.
  EXPECT_EQ(db->loaded_faces().size(), 13u);
  EXPECT_EQ(db->catalog_version(), 1u);  // families() scanned the (absent) folders once
}

TEST(FontDbFamilies, HasFamilyByLegacyNameInAnyCase) {
  TempDir missing;
  // The temporary folder exists but the one named inside it does not. A missing folder must count
  // as an empty one and not make the lookup fail.
  const auto db = FontDb::with_font_dirs({missing.path() / "nothing here"});
  EXPECT_TRUE(db->has_family("source serif 4 semibold"));
  EXPECT_TRUE(db->has_family("JETBRAINS MONO"));
  EXPECT_FALSE(db->has_family("Calibri"));
  EXPECT_FALSE(db->has_family(""));
}

TEST(FontDbFamilies, SortedWithoutRepeatsFirstSpellingKept) {
  TempDir dir;
  test::write_file(dir.path() / "a.ttf", FontBuilder().family("zeta", "Regular").build());
  test::write_file(dir.path() / "b.ttf", FontBuilder().family("INTER", "Black").build());
  test::write_file(dir.path() / "c.ttf", FontBuilder().family("Ärger", "Regular").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  const auto families = db->families();
  // "INTER" repeats the compiled-in Inter, which comes first; Ärger sorts by
  // its lower-case bytes, after the ASCII names.
  EXPECT_EQ(std::count(families.begin(), families.end(), "INTER"), 0);
  // Ä starts with the byte 0xC3 in UTF-8, in either case, and z is 0x7A, so the name lands behind
  // every ASCII one.
  EXPECT_EQ(std::count(families.begin(), families.end(), "Inter"), 1);
  EXPECT_EQ(families.back(), "Ärger");
  EXPECT_EQ(families[families.size() - 2], "zeta");
}

// The names fc-scan gives each face of a folder: (file, family, style,
// legacy family).
std::multiset<std::tuple<std::string, std::string, std::string, std::string>> fc_scan_names(const fs::path& dir) {
  // A multiset, because several faces may carry equal names and the comparison must notice when
  // one is missing or doubled.
  std::multiset<std::tuple<std::string, std::string, std::string, std::string>> out;
  // The doubled backslashes leave \t and \n in the shell command as two characters each, for
  // fc-scan itself to turn into tabs and line ends.
  const auto text = test::run("fc-scan --format '%{file}\\t%{family[0]}\\t%{style[0]}\\t%{family[1]}\\n' " +
                              test::shell_quote(dir.string()));
  // A failed run gives an empty set. The caller asserts that the set is not empty, so a failure
  // cannot pass as agreement.
  if (!text) return out;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cols;
    std::istringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    // getline yields no column after a final tab, so a face with a single family name gives three
    // columns. Padding to four makes cols[3] an empty string and keeps the accesses below in
    // range.
    cols.resize(4);
    // Without a second family name the legacy family is the derived one.
    const std::string legacy = cols[3].empty() ? legacy_family(cols[1], cols[2]) : cols[3];
    // Only the file name is kept, which is also how the test reduces the paths of its own entries.
    out.insert({fs::path(cols[0]).filename().string(), cols[1], cols[2], legacy});
  }
  return out;
}

TEST(Catalog, NamesEqualFcScan) {
  if (!test::have_tool("fc-scan")) GTEST_SKIP() << "fc-scan (fontconfig) is not installed";
  TempDir dir;
  const char* sources[] = {"fonts/truetype/dejavu", "fonts/truetype/jetbrains-mono",
                           "texmf/fonts/opentype/public/tex-gyre-math"};
  size_t copied = 0;
  for (const char* src : sources) {
    const auto folder = test::system_font(src);
    if (!folder) continue;
    for (const auto& entry : fs::directory_iterator(*folder)) {
      // Everything goes flat into one folder. copy_file throws when the target exists or the
      // source is not a regular file, so the source folders must hold plain files with names that
      // differ between them.
      fs::copy_file(entry.path(), dir.path() / entry.path().filename());
      ++copied;
    }
  }
  if (copied == 0) GTEST_SKIP() << "no Debian font packages (fonts-dejavu, fonts-texgyre-math) installed";
  // A collection of two faces made here.
  test::write_file(dir.path() / "pair.ttc", test::collection({FontBuilder().family("Pair", "Regular").build(),
                                                             FontBuilder().family("Pair", "Bold").build()}));

  const auto db = FontDb::with_font_dirs({dir.path()});
  // The count returned by a scan must be the size of the catalog it leaves behind, with no
  // compiled-in faces in it.
  const size_t count = db->scan_font_dirs();
  EXPECT_EQ(count, db->catalog().size());
  std::multiset<std::tuple<std::string, std::string, std::string, std::string>> ours;
  for (const CatalogEntry& e : db->catalog()) ours.insert({e.path.filename().string(), e.family, e.style, e.legacy_family});
  const auto theirs = fc_scan_names(dir.path());
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours, theirs);
}

TEST(Catalog, FolderReachableTwiceIsWalkedOnce) {
  TempDir dir;
  test::write_file(dir.path() / "fonts" / "one.ttf", FontBuilder().family("One", "Regular").build());
  fs::create_directory_symlink(dir.path() / "fonts", dir.path() / "link");
  // The one file can be reached four ways: through the folder listed first, through its parent,
  // through the link in that parent, and through the folder listed again. Folders therefore have
  // to be recognised by what they resolve to, not by their spelling.
  const auto db = FontDb::with_font_dirs({dir.path() / "fonts", dir.path(), dir.path() / "fonts"});
  EXPECT_EQ(db->scan_font_dirs(), 1u);
}

TEST(Catalog, FontExtensionsInAnyCase) {
  TempDir dir;
  // The flag says whether the file should be catalogued. The name \".ttf\" is refused because a
  // leading dot starts a hidden file's name, so std::filesystem sees no extension there.
  const std::pair<const char*, bool> files[] = {
      {"a.TTF", true}, {"b.Otc", true}, {"c.otf", true}, {"d.ttc", true}, {".ttf", false},
      {"e.woff", false}, {"f.ttf2", false}, {"g", false}, {"h.ttf.bak", false}};
  // Each file holds a valid font, so only its name can keep it out. The family is the file name,
  // which lets the check below tell the files apart.
  for (const auto& [name, kept] : files) test::write_file(dir.path() / name, FontBuilder().family(name, "Regular").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  db->ensure_catalog();
  std::set<std::string> catalogued;
  for (const CatalogEntry& e : db->catalog()) catalogued.insert(e.family);
  for (const auto& [name, kept] : files) EXPECT_EQ(catalogued.count(name), kept ? 1u : 0u) << name;
}

TEST(Catalog, SubfoldersAndUnreadableFiles) {
  TempDir dir;
  test::write_file(dir.path() / "a" / "b" / "deep.ttf", FontBuilder().family("Deep", "Regular").build());
  // Five bytes cannot hold the 12-byte header of a font file. The next file is long enough for
  // one, but its content is no font. Both must be passed over without stopping the scan.
  test::write_file(dir.path() / "short.ttf", {0, 1, 0, 0, 0});
  test::write_file(dir.path() / "junk.ttf", std::vector<uint8_t>(100, 0x55));
  const auto db = FontDb::with_font_dirs({dir.path()});
  EXPECT_EQ(db->scan_font_dirs(), 1u);
  EXPECT_EQ(db->catalog()[0].family, "Deep");
  EXPECT_EQ(db->catalog()[0].path, dir.path() / "a" / "b" / "deep.ttf");
}

TEST(Catalog, CollectionOf300FacesGives256Entries) {
  TempDir dir;
  test::write_file(dir.path() / "many.ttc", test::collection({FontBuilder().family("Many", "Regular").build()}, 300));
  const auto db = FontDb::with_font_dirs({dir.path()});
  // The header lists 300 faces and the catalog takes at most MAX_CATALOGED_FACES from one file, so
  // 44 are left out.
  EXPECT_EQ(db->scan_font_dirs(), 256u);
  // Loading the file loads each face its header lists (all the same here,
  // so one is appended).
  db->load_cataloged("Many");
  // 13 compiled-in faces and one from the file. The 300 listed faces have the same family and
  // style, so after the first the rest are duplicates.
  EXPECT_EQ(db->loaded_faces().size(), 14u);
}

TEST(Catalog, VariableFontGivesOneEntryPerNamedInstance) {
  TempDir dir;
  // Each instance names its style through a name id: 256 is Light at weight 300, 257 Regular at
  // 400, 258 Bold at 700. The entries come in the order of the instances, not of their names.
  test::write_file(dir.path() / "var.ttf",
                   FontBuilder()
                       .names({{1, "Var"}, {2, "Regular"}, {256, "Light"}, {257, "Regular"}, {258, "Bold"}})
                       .fvar({{"wght", 300, 400, 700}}, {{256, {300}}, {257, {400}}, {258, {700}}})
                       .build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  db->ensure_catalog();
  const auto catalog = db->catalog();
  ASSERT_EQ(catalog.size(), 3u);
  EXPECT_EQ(catalog[0].style, "Light");
  EXPECT_EQ(catalog[1].style, "Regular");
  EXPECT_EQ(catalog[2].style, "Bold");
  EXPECT_EQ(catalog[0].path, catalog[2].path);
  // Light is not one of the styles a legacy family can hold, so it moves into the family name. The
  // same derivation serves the fc-scan comparison when there is no second family name.
  EXPECT_EQ(catalog[0].legacy_family, "Var Light");
}

TEST(Catalog, EastAsianFlagRestsOnOs2) {
  TempDir dir;
  test::Os2 none;
  none.code_pages1 = 0;
  test::Os2 korean;
  korean.code_pages1 = 1u << 19;
  // This font maps three Chinese characters but claims no code page, while the other claims Korean
  // and maps none of them. Only the second is flagged in the catalog, which shows that a scan does
  // not consult character maps.
  test::write_file(dir.path() / "cmap.ttf", FontBuilder().family("ByMap", "Regular").os2(none)
                                                .map({{0x4E2D, 2}, {0x56FD, 2}, {0x65E5, 2}}).build());
  test::write_file(dir.path() / "os2.ttf", FontBuilder().family("ByOs2", "Regular").os2(korean).build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  db->ensure_catalog();
  for (const CatalogEntry& e : db->catalog()) EXPECT_EQ(e.east_asian, e.family == "ByOs2") << e.family;
  // Loaded, the face's character map counts.
  EXPECT_TRUE(db->face("ByMap", "Regular")->is_east_asian());
}

TEST(Catalog, TablesOverOneMebibyte) {
  TempDir dir;
  // One byte over 1 MiB. A name table of this size is not read, and a face without names gets no
  // entry, which is why the catalog below holds only the other font.
  std::vector<uint8_t> huge_name(1024 * 1024 + 1, 0);
  test::write_file(dir.path() / "name.ttf", FontBuilder().family("HugeName", "Regular").table("name", huge_name).build());
  test::Os2 korean;
  korean.code_pages1 = 1u << 19;
  auto big_os2 = FontBuilder().family("BigOs2", "Regular").os2(korean).build();
  // The same font with its OS/2 table grown past 1 MiB: left out of the
  // catalog's reading, so the entry is not East Asian.
  std::vector<uint8_t> os2_bytes;
  {
    // The table is a view into big_os2, so it is copied out before it is lengthened. Its first
    // bytes stay a valid Korean OS/2 table, which leaves the length as the only reason for the
    // flag to be false.
    const auto font = sfnt::Font::open(big_os2, 0);
    const auto os2 = font->table(make_tag("OS/2"));
    os2_bytes.assign(os2->begin(), os2->end());
    os2_bytes.resize(1024 * 1024 + 1, 0);
  }
  test::write_file(dir.path() / "os2.ttf",
                   FontBuilder().family("BigOs2", "Regular").table("OS/2", os2_bytes).build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  db->ensure_catalog();
  const auto catalog = db->catalog();
  ASSERT_EQ(catalog.size(), 1u);
  EXPECT_EQ(catalog[0].family, "BigOs2");
  EXPECT_FALSE(catalog[0].east_asian);
}

TEST(Catalog, LogsTheFaceCount) {
  TempDir dir;
  test::write_file(dir.path() / "one.ttf", FontBuilder().build());
  // Declared outside the block so that the messages outlive the capture, which has to exist before
  // the scan starts and ends with the block.
  std::vector<std::string> logged;
  {
    const ::brivel::test::LogCapture capture;
    FontDb::with_font_dirs({dir.path()})->ensure_catalog();
    logged = capture.messages(log::Level::Debug, "brivel_fonts::fontdb");
  }
  EXPECT_EQ(logged, std::vector<std::string>{"cataloged 1 system font faces"});
}

TEST(Catalog, TwoThreadsCauseOneScan) {
  TempDir dir;
  for (int i = 0; i < 20; ++i)
    test::write_file(dir.path() / ("f" + std::to_string(i) + ".ttf"), FontBuilder().family("F" + std::to_string(i), "Regular").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  // Both calls need the catalog and either may come first. The one that loses the race must wait
  // for the complete scan, or it would miss F7 or count fewer than 28 families.
  std::thread a([&] { EXPECT_TRUE(db->has_family("F7")); });
  std::thread b([&] { EXPECT_EQ(db->families().size(), 8u + 20u); });
  a.join();
  b.join();
  EXPECT_EQ(db->catalog_version(), 1u);
  // With the catalog in place this call must leave it alone, so the version stays at 1.
  db->ensure_catalog();
  EXPECT_EQ(db->catalog_version(), 1u);
}

TEST(Catalog, ReadersOfHeadersInMemory) {
  const auto font = FontBuilder().family("Mem", "Bold").build();
  // The returned reader refers to the vector without copying it, so the vector must outlive every
  // use of the reader.
  const auto reader = [](const std::vector<uint8_t>& bytes) -> ReadAt {
    return [&bytes](uint64_t offset, std::span<uint8_t> out) {
      // The offset is compared first so that the subtraction cannot wrap. A 12-byte read at 0 of
      // the 11-byte file fails, since 11 - 0 is less than 12.
      if (offset > bytes.size() || bytes.size() - offset < out.size()) return false;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
      return true;
    };
  };
  // One byte short of a 12-byte header, so the answer is no value at all. That differs from the
  // empty list given further down for a collection that is recognised but has no usable offsets.
  const std::vector<uint8_t> tiny(11, 0);
  EXPECT_FALSE(fontdb::catalog_face_offsets(reader(tiny)).has_value());
  EXPECT_EQ(fontdb::catalog_face_offsets(reader(font)), std::vector<uint32_t>{0});
  // A collection whose offset list is cut off gives no faces.
  auto ttc = test::collection({font}, 2);
  // 14 bytes leave the 12-byte collection header and half of the first 4-byte offset.
  ttc.resize(14);
  EXPECT_EQ(fontdb::catalog_face_offsets(reader(ttc)), std::vector<uint32_t>{});

  // Offset 7 lies inside the file but starts no table directory, and 1 << 30 lies past its end.
  // Each bad offset is skipped by itself, so the face at 0 is still found.
  const auto found = fontdb::file_face_names(reader(font), std::vector<uint32_t>{0, 7, 1u << 30});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].family, "Mem");
  EXPECT_EQ(found[0].style, "Bold");
}

TEST(Catalog, ClaimedSizesPastTheFileAreNotAllocated) {
  // A 256-face collection whose faces all share one table directory that
  // claims more than the file holds: 65,535 tables (a megabyte of records),
  // or a name table of a megabyte. Nothing as large as the claim is asked
  // of the reader, so a small file costs little however often it repeats.
  const auto font = FontBuilder().family("Mem", "Bold").build();
  const auto ttc = test::collection({font}, fontdb::MAX_CATALOGED_FACES);
  // The first face offset follows the 12 bytes of tag, version and face count. As all faces share
  // one directory, a change made there reaches every one of them.
  const size_t face = sfnt::u32(ttc, 12);
  auto many_tables = ttc;
  // Bytes 4 and 5 of a directory are its table count, high byte first. 0xFFFF records of 16 bytes
  // come to 1,048,560 bytes.
  many_tables[face + 4] = 0xFF;
  many_tables[face + 5] = 0xFF;
  auto long_name = ttc;
  for (size_t i = 0; i < sfnt::u16(ttc, face + 4); ++i) {
    // Records follow the directory's 12-byte header, 16 bytes each: tag, checksum, offset, length.
    // The length is at byte 12 of a record and is written big-endian, with shifts of 24, 16, 8 and
    // 0.
    const size_t rec = face + 12 + 16 * i;
    if (sfnt::u32(ttc, rec) != make_tag("name")) continue;
    const uint32_t len = fontdb::MAX_CATALOG_TABLE_BYTES;
    for (size_t b = 0; b < 4; ++b) long_name[rec + 12 + b] = static_cast<uint8_t>(len >> (24 - 8 * b));
  }
  for (const auto* bytes : {&many_tables, &long_name}) {
    const std::vector<uint8_t>& file = *bytes;
    size_t largest = 0;
    const ReadAt reader = [&](uint64_t offset, std::span<uint8_t> out) {
      // Noted before the bounds check, so a request that is refused counts as well. A caller that
      // sized its buffer by the claim would show up here.
      largest = std::max(largest, out.size());
      if (offset > file.size() || file.size() - offset < out.size()) return false;
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
      return true;
    };
    const auto offsets = fontdb::catalog_face_offsets(reader);
    ASSERT_TRUE(offsets.has_value());
    // The collection header was not altered, so all offsets are still listed. Only reading the
    // names behind them fails.
    EXPECT_EQ(offsets->size(), fontdb::MAX_CATALOGED_FACES);
    EXPECT_TRUE(fontdb::file_face_names(reader, *offsets).empty());
    EXPECT_LE(largest, file.size());
  }
}

TEST(LoadCataloged, LegacyNameLoadsTheWholeTypographicFamily) {
  TempDir dir;
  test::write_file(dir.path() / "Foo-Regular.ttf", FontBuilder().family("Foo", "Regular").build());
  test::write_file(dir.path() / "Foo-Bold.ttf", FontBuilder().family("Foo", "Bold").build());
  // Ids 1 and 2 hold the legacy names, 16 and 17 the typographic ones. This face is thus in the
  // family Foo while older lookups know it as Foo Condensed.
  test::write_file(dir.path() / "Foo-Cond.ttf",
                   FontBuilder().names({{1, "Foo Condensed"}, {2, "Regular"}, {16, "Foo"}, {17, "Condensed"}}).build());
  test::write_file(dir.path() / "Bar.ttf", FontBuilder().family("Bar", "Regular").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  // The legacy name leads to the entry, the entry to its typographic family Foo, and that to all
  // three Foo files. Bar stays unloaded, hence 13 + 3 faces.
  db->load_cataloged("foo condensed");
  const auto faces = db->loaded_faces();
  ASSERT_EQ(faces.size(), 16u);
  std::set<std::string> styles;
  // Loaded faces are appended after the 13 compiled-in ones. Their order among themselves is not
  // fixed here, so the styles are gathered in a set.
  for (size_t i = 13; i < faces.size(); ++i) {
    EXPECT_EQ(faces[i]->family, "Foo");
    EXPECT_FALSE(faces[i]->data.is_compiled_in());
    styles.insert(faces[i]->style);
  }
  EXPECT_EQ(styles, (std::set<std::string>{"Regular", "Bold", "Condensed"}));
  // Loaded already: nothing is read again.
  db->load_cataloged("Foo");
  EXPECT_EQ(db->loaded_faces().size(), 16u);
}

TEST(LoadCataloged, DeletedFilesLoadNothing) {
  TempDir dir;
  test::write_file(dir.path() / "gone.ttf", FontBuilder().family("Gone", "Regular").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  // The scan has to run while the file exists. Without this call the first scan would come after
  // the removal and find nothing.
  db->ensure_catalog();
  fs::remove(dir.path() / "gone.ttf");
  db->load_cataloged("Gone");
  EXPECT_EQ(db->loaded_faces().size(), 13u);
  EXPECT_TRUE(db->has_family("Gone"));  // the catalog keeps what it saw
}

TEST(LoadCataloged, CompiledInFamilyIsNeverLoadedFromDisk) {
  TempDir dir;
  // Even a style under a compiled-in family name is not picked up from a folder.
  test::write_file(dir.path() / "inter.ttf", FontBuilder().family("Inter", "Black").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  db->load_cataloged("Inter");
  EXPECT_EQ(db->loaded_faces().size(), 13u);
  EXPECT_EQ(db->catalog_version(), 0u);  // stopped before looking at the catalog
}

TEST(LoadCataloged, FilesOver40MebibytesAreNotRead) {
  // A font folder is outside input: one huge file must not be read whole.
  TempDir dir;
  const fs::path huge = dir.path() / "huge.ttf";
  test::write_file(huge, FontBuilder().family("Huge", "Regular").build());
  // One byte over the limit. Growing the file only adds zeros at its end, so the font at its start
  // stays intact and size alone decides.
  fs::resize_file(huge, fontdb::MAX_CATALOGED_FILE_BYTES + 1);  // sparse
  // The same family in a second, small file shows that the load skips the large one and goes on:
  // 13 + 1 faces, the last one Bold.
  test::write_file(dir.path() / "fine.ttf", FontBuilder().family("Huge", "Bold").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  EXPECT_TRUE(db->has_family("Huge"));
  db->load_cataloged("Huge");
  const auto faces = db->loaded_faces();
  ASSERT_EQ(faces.size(), 14u);
  EXPECT_EQ(faces.back()->style, "Bold");
}

TEST(LoadCataloged, ConcurrentLookupsLoadEachFamilyOnce) {
  TempDir dir;
  for (int f = 0; f < 10; ++f)
    for (const char* style : {"Regular", "Bold"})
      test::write_file(dir.path() / ("f" + std::to_string(f) + style + ".ttf"),
                       FontBuilder().family("Family " + std::to_string(f), style).build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // Steps of 3 modulo 10 reach all ten families from any start: thread 0 asks for 0, 3, 6,
        // 9, 2, 5, 8, 1, 4, 7 and thread 1 begins 1, 4, 7. The threads meet on the same families
        // at different moments.
        const std::string family = "Family " + std::to_string((i * 3 + t) % 10);
        EXPECT_EQ(db->face(family, "Bold")->family, family);
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto faces = db->loaded_faces();
  EXPECT_EQ(faces.size(), 13u + 20u);
  std::set<std::pair<std::string, std::string>> seen;
  // insert reports false for a pair already present, so a family that two threads both loaded
  // would fail here.
  for (const SharedFace& f : faces) EXPECT_TRUE(seen.insert({f->family, f->style}).second) << f->family;
  EXPECT_EQ(db->catalog_version(), 1u);
}

TEST(AddFonts, SameFileTwiceAppendsOnce) {
  const auto db = FontDb::with_font_dirs({});
  const auto font = FontBuilder().family("Twice", "Regular").build();
  // The return value counts the faces appended, not the fonts passed in, so the repeat gives 0.
  EXPECT_EQ(db->add_fonts({font}), 1u);
  EXPECT_EQ(db->add_fonts({font}), 0u);
  // Within one call too, and case does not matter.
  EXPECT_EQ(db->add_fonts({FontBuilder().family("Once", "Bold").build(), FontBuilder().family("ONCE", "bold").build()}),
            1u);
  // Not fonts: nothing.
  EXPECT_EQ(db->add_fonts({std::vector<uint8_t>(40, 7), {}}), 0u);
  // 13 compiled-in faces plus Twice and Once.
  EXPECT_EQ(db->loaded_faces().size(), 15u);
}

TEST(AddFonts, FacesOfOneFileShareItsBytes) {
  const auto db = FontDb::with_font_dirs({});
  EXPECT_EQ(db->add_fonts({test::collection({FontBuilder().family("Pair", "Regular").build(),
                                             FontBuilder().family("Pair", "Bold").build()})}),
            2u);
  const auto faces = db->loaded_faces();
  // Equal owners mean that both faces refer to one copy of the file, and the index tells them
  // apart within it.
  EXPECT_EQ(faces[13]->data.owner(), faces[14]->data.owner());
  EXPECT_EQ(faces[13]->index, 0u);
  EXPECT_EQ(faces[14]->index, 1u);
}

TEST(EnglishFamily, FromLoadedFacesThenCatalog) {
  TempDir dir;
  test::write_file(dir.path() / "loc.ttf",
                   FontBuilder().names({{1, "Meiryo"}, {2, "Regular"}, {1, "メイリオ", 3, 1, 0x0411}}).build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  // Nothing from the folder has been loaded at this point, so the answer comes from the catalog.
  // The Japanese name is the record with language 0x0411.
  EXPECT_EQ(db->english_family("メイリオ"), "Meiryo");
  // A name that is already the English one gives no value, so callers can tell that there is
  // nothing to replace.
  EXPECT_EQ(db->english_family("Meiryo"), std::nullopt);
  EXPECT_TRUE(db->has_family("メイリオ"));
}

TEST(Generation, FontsChangedAdvancesIt) {
  const auto db = FontDb::with_font_dirs({});
  EXPECT_EQ(db->generation(), 0u);
  // Each call advances the number by one, even though no font was added in between.
  db->fonts_changed();
  db->fonts_changed();
  EXPECT_EQ(db->generation(), 2u);
  EXPECT_TRUE(db->user_fonts().empty());
}

TEST(SystemFontDirs, FromTheEnvironment) {
  // Runs in its own process under ctest; restores what it changes.
  const std::vector<const char*> names = {"WINDIR", "LOCALAPPDATA", "XDG_DATA_HOME", "XDG_DATA_DIRS", "HOME",
                                          "BRIVEL_FONT_DIRS"};
  std::vector<std::optional<std::string>> kept;
  // The values are copied because a later setenv or unsetenv may invalidate the pointer from
  // getenv. An unset variable is kept as nullopt, so that it is unset again at the end and not
  // left empty.
  for (const char* n : names) kept.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;  // unset when the value is null
    std::vector<fs::path> dirs;
  };
  // Joined with the path operator, as the separator it adds depends on the platform.
  const fs::path win_default = fs::path("C:\\Windows") / "Fonts";
  // The order of the folders is part of the result: Windows, local application data, XDG data
  // home, XDG data dirs, then ~/.fonts. An empty XDG_DATA_DIRS counts as unset and gives the two
  // defaults, but an empty BRIVEL_FONT_DIRS counts as set.
  const std::vector<Case> cases = {
      {{}, {win_default, "/usr/local/share/fonts", "/usr/share/fonts"}},
      {{{"HOME", "/h"}}, {win_default, "/h/.local/share/fonts", "/usr/local/share/fonts", "/usr/share/fonts", "/h/.fonts"}},
      {{{"WINDIR", "/win"}, {"LOCALAPPDATA", "/local"}, {"XDG_DATA_HOME", "/dh"}, {"XDG_DATA_DIRS", "/a:/b"}},
       {"/win/Fonts", "/local/Microsoft/Windows/Fonts", "/dh/fonts", "/a/fonts", "/b/fonts"}},
      {{{"HOME", "/h"}, {"XDG_DATA_DIRS", ""}},
       {win_default, "/h/.local/share/fonts", "/usr/local/share/fonts", "/usr/share/fonts", "/h/.fonts"}},
      // The test setting replaces everything; empty means no folder at all.
      {{{"HOME", "/h"}, {"WINDIR", "/win"}, {"BRIVEL_FONT_DIRS", "/x:/y"}}, {"/x", "/y"}},
      {{{"HOME", "/h"}, {"BRIVEL_FONT_DIRS", ""}}, {}},
  };
  for (const Case& c : cases) {
    // All names are cleared first, or a case would inherit variables from the one before it.
    for (const char* n : names) unsetenv(n);
    for (auto [n, v] : c.env) setenv(n, v, 1);
    // EXPECT and not ASSERT: a failed case must not return before the loop that restores the
    // environment.
    EXPECT_EQ(fontdb::system_font_dirs(), c.dirs) << c.env.size();
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (kept[i]) setenv(names[i], kept[i]->c_str(), 1);
    else unsetenv(names[i]);
  }
}

}  // namespace
}  // namespace brivel::fonts
