// The appended document: finding the signature after the image, looking chapters up in the
// table, and reading a chapter's text into page lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document_fixture.hpp"
#include "reader/core/MemvVars.hpp"

namespace volumina::testing {
namespace {

using DocumentTest = ReaderTest;

std::vector<FixtureChapter> Named(const std::vector<std::string>& names) {
  std::vector<FixtureChapter> chapters;
  for (const auto& n : names) chapters.push_back({.name = n, .text = "text of " + n});
  return chapters;
}

TEST_F(DocumentTest, ImageLengthRulesPlaceTheTable) {
  struct Case {
    uint32_t image;
    const char* why;
  };
  // An MZ header counts 512-byte pages and the bytes used in the last one. 600 is two pages with
  // 88 bytes in the last, 1024 is two full pages, written as a count of 0, and 70000 is 137 pages.
  for (const Case c : {Case{600, "partial last page"}, Case{1024, "last-page count 0: full pages"},
                       Case{70000, "an image over 64 KB needs 32 bits"}}) {
    TempFile file(BuildDocument(MzImage(c.image), Named({"Sommaire"})));
    OpenFixture("", file.path());
    // The table starts 59 bytes after the image, and a record takes 66 bytes. For the image of 600
    // bytes the table runs from 659 to 725.
    EXPECT_EQ(vars().TableStart, c.image + 59) << c.why;
    EXPECT_EQ(vars().TableEnd, c.image + 59 + 66) << c.why;
  }
}

TEST_F(DocumentTest, FindsEveryChapterOfSmallAndLargerTables) {
  // The names are in ascending order of their byte values: digits, capitals, small letters, then
  // 0x82. Compared as signed characters, the last name would come before the others.
  const std::vector<std::vector<std::string>> tables = {
      {"Sommaire"},
      {"A", "Sommaire"},
      {"1", "A", "B", "C", "Fond001", "Introduction", "Sommaire", "Z", "a", "\x82t\x82"},
  };
  for (const auto& names : tables) {
    TempFile file(BuildDocument(MzImage(512), Named(names)));
    OpenFixture("", file.path());
    for (const auto& name : names) {
      uint32_t position = 0;
      ASSERT_TRUE(FindChapter(name, false, position)) << name << " of " << names.size();
      EXPECT_GE(position, vars().TableEnd);
      std::string padded = name;
      padded.resize(20, ' ');
      EXPECT_EQ(std::string(vars().LookupRecord.name), padded);
    }
    // These fall before, between and after the stored names, or differ in case. "Sommaire " is
    // found all the same, because names are compared padded with spaces to 20 characters.
    for (const char* missing : {"0", "Aa", "Sommaire ", "sommaire", "zzz", ""}) {
      // Starts away from 0, so that the check below shows that a failed search clears the
      // position.
      uint32_t position = 7;
      EXPECT_EQ(FindChapter(missing, false, position), std::string(missing) == "Sommaire ")
          << '"' << missing << "\" in " << names.size();
      if (std::string(missing) != "Sommaire ") {
        EXPECT_EQ(position, 0u);
      }
    }
    pc::reset_machine();
  }
}

TEST_F(DocumentTest, LongNamesAreSearchedByTheirFirstTwentyCharacters) {
  TempFile file(BuildDocument(MzImage(512), Named({"Sommaire", "Un nom de vingt car."})));
  OpenFixture("", file.path());
  uint32_t position = 0;
  // The stored name is exactly 20 characters long, and what follows them in the request is
  // ignored.
  EXPECT_TRUE(FindChapter("Un nom de vingt car.acteres de trop", false, position));
}

TEST_F(DocumentTest, ShortOrDamagedTablesFindNothingAndReadNothingOutside) {
  std::string doc = BuildDocument(MzImage(512), Named({"A", "Sommaire"}));
  struct Case {
    uint32_t table_end;
    const char* why;
  };
  const uint32_t start = 512 + 59;
  for (const Case c : {Case{start - 1, "end below start"}, Case{start + 65, "less than a record"},
                       Case{start + 66 * 1000, "records past the end of the file"},
                       Case{0xFFFFFFFF, "end at the top of the range"}}) {
    // The end of the table is a 32-bit number 39 bytes into the block after the image. Changing it
    // alone leaves the records themselves intact.
    PutLong(doc, 512 + 39, c.table_end);
    TempFile file(doc);
    OpenFixture("", file.path());
    uint32_t position = 1;
    // The results of these two searches are not checked; they just have to return, whatever the
    // table end claims. The third name sorts behind the stored ones and must not be found.
    FindChapter("Sommaire", false, position);
    FindChapter("zzzz", false, position);
    EXPECT_FALSE(FindChapter("\xFF\xFF", false, position)) << c.why;
    pc::reset_machine();
  }
}

TEST_F(DocumentTest, ARecordGivesItsTextPositionOrNothingPastTheTable) {
  TempFile file(BuildDocument(MzImage(512), Named({"A", "Sommaire"})));
  OpenFixture("", file.path());
  // Records are numbered from 1. Record 1 starts at 512 + 59 = 571 and record 2 at 571 + 66 = 637.
  const std::optional<uint32_t> first = ReadChapterRecord(1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, vars().TableEnd);  // the first text follows the table
  EXPECT_EQ(std::string(vars().LookupRecord.name), "A                   ");
  const std::optional<uint32_t> second = ReadChapterRecord(2);
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(*second, *first);
  EXPECT_EQ(std::string(vars().LookupRecord.name), "Sommaire            ");
  // Past the file, and record 0 (the one before the table): nothing, and no record kept.
  for (const uint32_t number : {uint32_t{40}, uint32_t{0}}) {
    EXPECT_FALSE(ReadChapterRecord(number).has_value()) << number;
    EXPECT_EQ(vars().LookupRecord.name[0], 0) << number;
  }
}

TEST_F(DocumentTest, NotFoundBoxNamesThePaddedName) {
  TempFile file(BuildDocument(MzImage(512), Named({"Sommaire"})));
  OpenFixture("key Enter", file.path());
  uint32_t position = 0;
  EXPECT_FALSE(FindChapter("Absent", true, position));
  // The literal is split after \x82 because the f of "fini" is a hexadecimal digit and would be
  // read as part of the escape.
  const std::string text =
      "Absent               n'est pas un chapitre d\x82"
      "fini<\xD9";
  // The message is centered: its 51 characters start at column 40 - 25 = 15.
  const int column = 40 - static_cast<int>(text.size()) / 2;
  EXPECT_EQ(RowText(12, column, static_cast<int>(text.size())), text);
  EXPECT_EQ(AttrAt(12, column), 0x7C);
}

struct TextCase {
  std::string stored;  // plain stored text from the chapter's position
  std::vector<std::string> lines;
  const char* why;
};

TEST_F(DocumentTest, SplitsStoredTextIntoLines) {
  const std::string l220(220, 'x');
  const std::vector<TextCase> cases = {
      {"un\rdeux\r\xFE\r", {"un", "deux", ""}, "CR ends lines, the end line ends the text"},
      {"\xFE\r\xFE"
       "fin\run\r\xFE\r",
       {"un", ""},
       "end lines before the first line are skipped"},
      {l220 + "\r\xFE\r", {l220, "", ""}, "220 characters and CR: a line and an empty one"},
      {l220 + "y\r\xFE\r", {l220, "y", ""}, "221 characters: 220 and 1"},
      {"un\rdeux", {"un"}, "a last piece without CR at the end of the file is dropped"},
      {"", {}, "a position at the end of the file gives an empty page"},
      {"\r\r\xFE\r", {"", "", ""}, "empty lines count"},
  };
  for (const auto& c : cases) {
    // The text under test goes after a complete small document, in the scrambled form in which
    // texts are stored.
    const std::string doc =
        BuildDocument(MzImage(512), {{.name = "Sommaire", .text = "s"}}) + Scramble(c.stored);
    TempFile file(doc);
    OpenFixture("", file.path());
    const uint32_t position = vars().TableEnd + 4;  // after "s\r" and the end line
    pc::Dos& dos = pc::machine().dos;
    // ReadPageText reads from the current file position, so the seek takes the place of a chapter
    // lookup and can point at the very end of the file.
    ASSERT_TRUE(
        dos.seek(vars().DocumentFile, static_cast<int32_t>(position), pc::SeekFrom::start).ok());
    ReadPageText(vars().DocumentFile);
    EXPECT_EQ(PageLines(), c.lines) << c.why;
    // The end line is kept in the page as an empty last line but is not counted. The first case
    // therefore has three lines and a count of 2, while a text that stops without an end line has
    // equal numbers.
    const bool ended = c.stored.find('\xFE') != std::string::npos;
    EXPECT_EQ(vars().Page.line_count, c.lines.size() - (ended ? 1 : 0)) << c.why;
    FreePage();
    InitPage();
    pc::reset_machine();
  }
}

TEST_F(DocumentTest, LinesCutByTheEndOfABlockAreReadAgain) {
  std::string text;
  std::vector<std::string> expected;
  // Longer than a few of the blocks the text is scanned in, whatever their size.
  for (int i = 0; text.size() < (size_t{400} << 10); ++i) {
    // The lines carry 0 to 96 dashes, so their ends fall at shifting places and the block
    // boundaries cut them at different points.
    std::string line = "ligne " + std::to_string(i) + std::string(i % 97, '-');
    expected.push_back(line);
    text += line + "\r";
  }
  TempFile file(BuildDocument(MzImage(512), {{.name = "Sommaire", .text = text}}));
  OpenFixture("", file.path());
  ASSERT_TRUE(OpenByName("Sommaire"));
  expected.push_back("");
  EXPECT_EQ(PageLines(), expected);
  // The end line comes right after the last counted line, so its number is one higher than the
  // count.
  EXPECT_EQ(vars().Page.tail, vars().Page.line_count + 1);  // the end line
  EXPECT_STREQ(ReadLine(vars().Page.tail).c_str(), "");
  EXPECT_EQ(vars().Page.line_count, expected.size() - 1);
}

TEST_F(DocumentTest, TopNumberChoosesTheTopLine) {
  TempFile file(BuildDocument(MzImage(512), {{.name = "Sommaire", .text = "1\r2\r3\r4\r5"}}));
  for (const auto& [top, expected] : {std::pair{3u, "3"}, std::pair{9u, "1"}}) {
    OpenFixture("", file.path());
    uint32_t position = 0;
    ASSERT_TRUE(FindChapter("Sommaire", false, position));
    // This must be set before OpenChapter, which picks the top line from it while it builds the
    // page.
    vars().Page.top_number = top;
    OpenChapter(position);
    EXPECT_STREQ(ReadLine(vars().Page.top_line).c_str(), expected);
    EXPECT_EQ(vars().Page.cursor_line, vars().Page.top_line);
    pc::reset_machine();
  }
}

TEST_F(DocumentTest, ProgressIsShownEveryHundredLines) {
  for (const auto& [lines, shown] : {std::pair{99, false}, std::pair{100, true}}) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "l\r";
    TempFile file(BuildDocument(MzImage(512), {{.name = "Sommaire", .text = text}}));
    OpenFixture("", file.path());
    uint32_t position = 0;
    ASSERT_TRUE(FindChapter("Sommaire", false, position));
    vars().CurrentChapter = vars().LookupRecord;  // the status field of the chapter being read
    pc::Dos& dos = pc::machine().dos;
    ASSERT_TRUE(
        dos.seek(vars().DocumentFile, static_cast<int32_t>(position), pc::SeekFrom::start).ok());
    ReadPageText(vars().DocumentFile);
    EXPECT_EQ(vars().Page.line_count, static_cast<uint32_t>(lines));
    // The count is right-aligned in six columns from column 2 of row 1. With 99 lines the field is
    // still blank.
    EXPECT_EQ(RowText(1, 2, 6), shown ? "   100" : "      ") << lines;
    FreePage();
    InitPage();
    pc::reset_machine();
  }
}

TEST_F(DocumentTest, ATextPositionOnThePreviousEndLineShowsItsOwnFirstLine) {
  std::string doc = BuildDocument(
      MzImage(512), {{.name = "A", .text = "a1\ra2"}, {.name = "B", .text = "b1\rb2"}});
  // B's text position moved back onto A's end line.
  const uint32_t record_b = 512 + 59 + 66;
  // The text position follows the 20-byte name in a record. Its two low bytes are enough in a
  // document this small, and the casts keep bytes of 0x80 and above from turning negative.
  const uint32_t b =
      static_cast<uint8_t>(doc[record_b + 20]) | (static_cast<uint8_t>(doc[record_b + 21]) << 8);
  // An end line takes two bytes, 0xFE and CR, so going back 2 lands on the one that closes A.
  // Reading skips end lines that come before the first line, and B still starts with b1.
  PutLong(doc, record_b + 20, b - 2);
  TempFile file(doc);
  OpenFixture("", file.path());
  ASSERT_TRUE(OpenByName("B"));
  EXPECT_EQ(PageLines(), (std::vector<std::string>{"b1", "b2", ""}));
}

TEST_F(DocumentTest, TextPositionsOutsideTheFileGiveEmptyPages) {
  // The first two positions lie past the end of the file. The other two have the top bit set and
  // would be negative as a signed 32-bit seek offset.
  for (const uint32_t position : {100000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    std::string doc = BuildDocument(MzImage(512), {{.name = "Sommaire", .text = "x"}});
    PutLong(doc, 512 + 59 + 20, position);
    TempFile file(doc);
    OpenFixture("", file.path());
    // The chapter is in the table, so opening it succeeds; it is the page that stays without
    // lines.
    ASSERT_TRUE(OpenByName("Sommaire"));
    EXPECT_EQ(vars().Page.head, kNoLine) << position;
    pc::reset_machine();
  }
}

// Fatal errors end the program: each runs in a child process.
class FatalTest : public ReaderTest {
 protected:
  // Runs the reader on *program* under *dos* and returns the snapshot text of its last screen.
  static void RunReader(const std::string& program, const char* dos, const std::string& snapshot,
                        std::vector<std::string> args = {}) {
    // The answer waits a tick: the question flushes the keyboard twice.
    BootReader("key Enter\nkey Enter\nkey Esc\nkey Esc\nkey Alt-x\nwait 1\nkey O", program);
    pc::machine().set_snapshot_path(snapshot);
    // The version is one digit, a dot and the minor number: "6.22" gives 6 and 22.
    int major = dos[0] - '0', minor = std::atoi(dos + 2);
    pc::machine().dos.set_version(static_cast<uint8_t>(major), static_cast<uint8_t>(minor));
    std::vector<char*> argv = {const_cast<char*>("volumina")};
    for (auto& a : args) argv.push_back(a.data());
    ReaderMain(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(FatalTest, BadDocumentsEndWithCode102) {
  // Offsets in this test count from 512, the length of the image, where the signature begins.
  std::string good = BuildDocument(MzImage(512), Named({"Sommaire"}));
  std::string other_version = good;
  other_version[512 + 12] = '4';  // "2.44"
  std::string longer = good;
  longer[512 + 35] = 'X';  // byte 35 must end the text
  std::string junk_after = good;
  junk_after[512 + 36] = 'j';  // bytes 36-38 are not examined
  junk_after[512 + 37] = 'k';
  const std::string moved = "?" + good;  // the image grew: the document is not where it was
  struct Case {
    std::string bytes;
    int code;
    const char* why;
  };
  const std::vector<Case> cases = {
      {other_version, 102, "another version"},
      {longer, 102, "a longer signature"},
      {moved, 102, "a moved document"},
      {good.substr(0, 520), 102, "a cut file"},
      {"", 102, "an empty file"},
      {junk_after, 0, "bytes after the text"},
  };
  for (const auto& c : cases) {
    TempFile file(c.bytes);
    const std::string snapshot = file.path() + ".txt";
    // The reader has to end the process itself with the given code. In the case that expects 0 the
    // document is accepted, and the keys queued in RunReader lead out of the program.
    EXPECT_EXIT(RunReader(file.path(), "6.22", snapshot), ::testing::ExitedWithCode(c.code), "")
        << c.why;
    std::remove(snapshot.c_str());
  }
}
}  // namespace
}  // namespace volumina::testing
