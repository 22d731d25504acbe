// The document container: record layout, image length, signature, key, table order.
#include "paginor/format.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "test_support.hpp"

namespace paginor {
namespace {

using testing::bytes;
using testing::dos_executable;

// Reads a little-endian number of up to four bytes. Each byte is widened before the shift, so a
// high byte of 80h or more does not overflow an int. The caller must keep the range inside the
// vector.
uint32_t le(const std::vector<uint8_t>& b, size_t at, size_t size) {
  uint32_t v = 0;
  for (size_t i = 0; i < size; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// Most values repeat the decimal offset of their field as hex digits, such as 0x2929 at offset 29,
// so a value that lands in the wrong place tells which field it came from.
TEST(RecordLayout, EveryFieldAtItsOffset) {
  ChapterRecord r;
  r.name = *pad_name("Sommaire");
  // Four different bytes make this field show its byte order as well as its place.
  r.text_position = 0x12345678;
  r.kind = 'E';
  r.reserved = 0x25;
  r.background = 0x26;
  r.frame_style = 0x27;
  r.frame_shadow = 0x28;
  r.frame_top = 0x2929;
  r.frame_left = 0x3131;
  r.frame_bottom = 0x3333;
  r.frame_right = 0x3535;
  r.upper_attribute = 0x3737;
  r.lower_attribute = 0x3939;
  r.text_attribute = 0x4141;
  r.selected_attribute = 0x4343;
  r.button_attribute = 0x4545;
  r.print_allowed = 0x47;
  r.ignored = 0x48;
  r.status_row = 0x4949;
  r.status_column = 0x5151;
  r.status_attribute = 0x5353;
  r.title_row = 0x5555;
  r.title_column = 0x5757;
  r.title_attribute = 0x5959;
  r.button_open = 0x6161;
  r.button_close = 0x6363;
  r.show_delimiters = 0x65;
  const auto a = encode_record(r);
  const std::vector<uint8_t> b(a.begin(), a.end());
  ASSERT_EQ(b.size(), 66u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 20), "Sommaire            ");
  struct Field {
    size_t offset, size;
    uint32_t value;
  };
  const Field fields[] = {
      {20, 4, 0x12345678}, {24, 1, 'E'},    {25, 1, 0x25},   {26, 1, 0x26},   {27, 1, 0x27},
      {28, 1, 0x28},       {29, 2, 0x2929}, {31, 2, 0x3131}, {33, 2, 0x3333}, {35, 2, 0x3535},
      {37, 2, 0x3737},     {39, 2, 0x3939}, {41, 2, 0x4141}, {43, 2, 0x4343}, {45, 2, 0x4545},
      {47, 1, 0x47},       {48, 1, 0x48},   {49, 2, 0x4949}, {51, 2, 0x5151}, {53, 2, 0x5353},
      {55, 2, 0x5555},     {57, 2, 0x5757}, {59, 2, 0x5959}, {61, 2, 0x6161}, {63, 2, 0x6363},
      {65, 1, 0x65},
  };
  // The count starts after the 20 bytes of the name. Reaching 66 shows that the listed fields
  // account for the whole record, with no padding between them.
  size_t covered = 20;
  for (const Field& f : fields) {
    EXPECT_EQ(le(b, f.offset, f.size), f.value) << "offset " << f.offset;
    covered += f.size;
  }
  EXPECT_EQ(covered, 66u);
  // The offsets are distinct from their neighbours: 16-bit fields are little-endian.
  r.frame_top = 0x0102;
  // Repeated bytes such as 29h 29h look the same in either order, so two different ones are needed
  // to show that the low byte comes first.
  EXPECT_EQ(encode_record(r)[29], 0x02);
  EXPECT_EQ(encode_record(r)[30], 0x01);
  EXPECT_EQ(decode_record(encode_record(r)), r);
}

// Decoding must not correct or reject a value, and each of the 66 bytes has to belong to some
// field, or random records would come back changed. The fixed seed makes a failure repeatable.
TEST(RecordLayout, AnySixtySixBytesComeBackUnchanged) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::array<uint8_t, 66> raw;
    for (auto& x : raw) x = static_cast<uint8_t>(rng());
    EXPECT_EQ(encode_record(decode_record(raw)), raw);
  }
}

// A name of 20 characters fits exactly; one of 21 gives no value instead of being cut.
TEST(Names, PaddedToTwentyWithBlanks) {
  EXPECT_EQ(std::string(trimmed_name(*pad_name("F2"))), "F2");
  EXPECT_FALSE(pad_name("123456789012345678901"));
  EXPECT_TRUE(pad_name("12345678901234567890"));
  // Unsigned byte order: blank before digits, upper before lower case, accents after ASCII.
  EXPECT_TRUE(name_less(*pad_name("A"), *pad_name("A0")));
  EXPECT_TRUE(name_less(*pad_name("Z"), *pad_name("a")));
  // 82h sorts after 'z', 7Ah, only as an unsigned byte; as a signed one it would be negative and
  // come first.
  EXPECT_TRUE(name_less(*pad_name("z"), *pad_name("\x82t\x82")));
}

// Builds a document with one record per name, behind a DOS executable when image is not 0. Names
// must fit in 20 characters, because the result of pad_name is used unchecked. The records set no
// text position, so the positions in the result are the writer's work.
std::vector<uint8_t> bound(const std::vector<std::string>& names, std::string_view texts,
                           uint64_t image = 0) {
  DocumentContents parts;
  parts.reserved = default_reserved();
  for (const std::string& n : names) {
    ChapterRecord r;
    r.name = *pad_name(n);
    parts.records.push_back(r);
  }
  parts.text_area = {reinterpret_cast<const uint8_t*>(texts.data()), texts.size()};
  std::vector<uint8_t> file;
  if (image > 0) file = dos_executable(image);
  // The writer needs the image length because positions in the document count from the start of
  // the file, not from the signature.
  const auto doc = write_document(parts, image);
  file.insert(file.end(), doc->begin(), doc->end());
  return file;
}

// The 59-byte header is made of the signature at 0, a zero at 35, the table end at 39 and 16
// reserved bytes at 43. Only the texts are combined with the key; the header and the record fields
// are read here as plain values.
TEST(Document, SignatureTableEndReservedAndKey) {
  const auto f = bound({"Sommaire"}, "AB\r\xFE\r");
  ASSERT_EQ(f.size(), 59u + 66 + 5);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 35), "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE");
  EXPECT_EQ(f[35], 0);
  // With one record the table ends where the texts begin, at 59 + 66 = 125.
  EXPECT_EQ(le(f, 39, 4), 59u + 66);
  EXPECT_EQ(std::string(f.begin() + 43, f.begin() + 59), "////////////////");
  EXPECT_EQ(le(f, 59 + 20, 4), 59u + 66);  // absolute text position
  // Every stored text byte is the plain byte XOR A5h.
  EXPECT_EQ(f[125], 'A' ^ 0xA5);
  EXPECT_EQ(f[126], 'B' ^ 0xA5);
  EXPECT_EQ(f[127], 0x0D ^ 0xA5);
  EXPECT_EQ(f[128], 0xFE ^ 0xA5);
}

// The image of 102400 bytes puts the first text at 102525, a position that would wrap if it were
// kept in 16 bits.
TEST(Document, PositionsAreAbsoluteAfterAnImageOverSixtyFourKilobytes) {
  const size_t image = 100 * 1024;
  const auto f = bound({"Sommaire"}, "x\r", image);
  const auto r = read_document(f);
  ASSERT_TRUE(r.document);
  EXPECT_FALSE(r.has_errors());
  EXPECT_EQ(r.document->image.length, image);
  EXPECT_EQ(r.document->table_end, image + 59 + 66);
  EXPECT_EQ(r.document->records[0].text_position, image + 59 + 66);
}

// The reader's FindChapter, step by step: the halving search over records read one by one.
std::optional<uint32_t> find_chapter(const std::vector<uint8_t>& f, std::string_view name) {
  // The document must be readable, since the optional is used unchecked from here on.
  const auto d = read_document(f).document;
  // Cutting to 20 characters first means that pad_name cannot refuse the name.
  const Name search = *pad_name(name.substr(0, 20));
  // The division drops a partial record at the end of the table.
  const uint64_t n = (d->table_end - d->table_start()) / 66;
  // Records are numbered from 1, hence k - 1 in the offset.
  const auto record = [&](uint64_t k) {
    return decode_record(
        std::span<const uint8_t, 66>(f.data() + d->table_start() + (k - 1) * 66, 66));
  };
  // memcmp compares unsigned bytes, the order in which the table must be sorted. Another order
  // would send the search into the wrong half.
  const auto cmp = [&](const ChapterRecord& r) {
    return std::memcmp(search.data(), r.name.data(), 20);
  };
  if (n == 0) return std::nullopt;
  if (n == 1) {
    const auto r = record(1);
    if (cmp(r) == 0) return r.text_position;
    return std::nullopt;
  }
  uint64_t lo = 1, hi = n;
  while (true) {
    uint64_t probe;
    // With two records left, the lower is probed if the range still reaches the end of the table,
    // otherwise the upper. Either way the other one stays in range for the next round.
    if (hi - lo == 1) {
      probe = hi == n ? lo : hi;
    } else if (hi == lo) {
      probe = lo;
    } else {
      probe = (lo + hi) / 2;
    }
    const auto r = record(probe);
    const int c = cmp(r);
    if (c == 0) return r.text_position;
    if (c < 0) {
      hi = probe - 1;
    } else {
      lo = probe + 1;
    }
    // Each miss takes the probed record out of the range, so the loop ends. A miss below record 1
    // sets hi to 0, which is less than lo and stops the search before the unsigned value could
    // wrap.
    if (probe == lo || lo > hi) return std::nullopt;
  }
}

// One record is handled before the loop, and two go straight to the branch for neighbours. For
// "F2" and "F10" the table holds F10 first, as '1' sorts before '2'; looking for F2 probes record
// 1, moves lo to 2 and finds it there.
TEST(Document, TablesOfOneAndTwoRecordsAreFoundByTheReadersSearch) {
  const auto one = bound({"Sommaire"}, "");
  EXPECT_TRUE(find_chapter(one, "Sommaire"));
  EXPECT_FALSE(find_chapter(one, "sommaire"));
  for (const auto& names : std::vector<std::vector<std::string>>{
           {"Sommaire", "Aide/Help"}, {"b", "a"}, {"F2", "F10"}}) {
    const auto two = bound(names, "");
    for (const std::string& n : names) EXPECT_TRUE(find_chapter(two, n)) << n;
    EXPECT_FALSE(find_chapter(two, "Zzz"));
    // A name of blanks sorts before the others, so the search must also end cleanly below the
    // first record.
    EXPECT_FALSE(find_chapter(two, " "));
  }
}

TEST(Document, WrittenTablesAreSortedForTheSearch) {
  // Whatever order the chapters come in, the reader's search finds every one of them.
  std::mt19937 rng(3);
  // The sizes from 1 to 40 bring odd and even ranges, so the halving meets its different endings.
  for (size_t count = 1; count <= 40; ++count) {
    std::vector<std::string> names;
    while (names.size() < count) {
      std::string n = "Ch" + std::to_string(rng() % 100000);
      // Duplicates are left out, as the strict order checked below could not hold between two
      // equal names.
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    const auto f = bound(names, "");
    const auto r = read_document(f);
    ASSERT_TRUE(r.document);
    const auto& d = r.document;
    for (size_t k = 1; k < d->records.size(); ++k) {
      EXPECT_TRUE(name_less(d->records[k - 1].name, d->records[k].name));
    }
    for (const std::string& n : names) EXPECT_TRUE(find_chapter(f, n)) << count << " " << n;
    // "Ch" is padded with blanks, which sort before digits, so it falls before the first name;
    // "Zz" falls after the last. Both ends of the table are tried for a miss.
    EXPECT_FALSE(find_chapter(f, "Ch"));
    EXPECT_FALSE(find_chapter(f, "Zz"));
  }
}

// A wrong signature or table end leaves no document, while faults in single records, their order
// or stray bytes are reported and the document stays usable.
TEST(ReadDocument, ProblemsAreReportedNotCrashed) {
  struct Case {
    std::string what;
    std::vector<uint8_t> file;
    bool usable;
    std::string message;
  };
  // Two records put the table end at 59 + 132 = 191 and the end of the file at 195; the damaged
  // copies below are measured against these figures.
  auto good = bound({"A", "B"}, "a\rb\r");
  auto version = good;
  version[12] = '2';  // PAGINOR V2.42
  auto byte35 = good;
  byte35[35] = 'X';
  auto tail = good;
  tail[36] = tail[37] = tail[38] = 0xEE;  // not examined
  auto past = good;
  past[39 + 1] = 0x10;  // table end far beyond the file
  auto before = good;
  before[39] = 10;
  before[40] = 0;  // table end before the table start
  auto beyond = good;
  beyond[59 + 20 + 2] = 0x10;  // a text position past the end
  auto inside = good;
  inside[59 + 20] = 60;  // a text position inside the table
  auto stray = good;
  // 191 - 10 = 181, and 181 - 59 leaves 122 bytes of table.
  stray[39] = static_cast<uint8_t>(stray[39] - 10);  // 122 bytes: one record and 56 stray bytes
  // Only the 20-byte names change places, the second record starting at 59 + 66 = 125. The
  // positions stay as they were, so order is the only fault.
  const auto unsorted = [&] {
    auto u = good;
    std::swap_ranges(u.begin() + 59, u.begin() + 59 + 20, u.begin() + 125);
    return u;
  }();
  const Case cases[] = {
      {"empty", {}, false, "no document"},
      {"bare executable", dos_executable(70000), false, "no document"},
      {"another version", version, false, "another version"},
      {"byte 35 not 0", byte35, false, "byte 35 is not 0"},
      {"bytes 36-38", tail, true, ""},
      {"table past the end", past, false, "runs past the end of the file"},
      {"table end before start", before, false, "before the table start"},
      {"position beyond", beyond, true, "beyond the end of the file"},
      {"position inside", inside, true, "inside the document header or chapter table"},
      {"stray", stray, true, "56 bytes after the last record"},
      {"unsorted", unsorted, true, "not in name order"},
      {"cut after the signature", std::vector<uint8_t>(good.begin(), good.begin() + 45), false,
       "no document"},
  };
  // The messages are joined, so a case does not depend on how many problems there are or in which
  // order. An empty message demands that there be none.
  for (const Case& c : cases) {
    const auto r = read_document(c.file);
    EXPECT_EQ(r.document.has_value(), c.usable) << c.what;
    std::string all;
    for (const auto& p : r.problems) all += p.message + "\n";
    if (c.message.empty()) {
      EXPECT_TRUE(r.problems.empty()) << c.what << ": " << all;
    } else {
      EXPECT_NE(all.find(c.message), std::string::npos) << c.what << ": " << all;
    }
  }
}

}  // namespace
}  // namespace paginor
