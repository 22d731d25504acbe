// The page-script interpreter: commands, error boxes, links, break keys and the top number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/script/ANALLEXI.hpp"
#include "tests/reader/language_fixture.hpp"

namespace volumina::testing {
namespace {

// Builds one run code: three bytes that stand for *count* copies of *ch*. The count has to fit in
// the one byte it is cast to.
std::string RunCode(unsigned count, char ch) {
  return std::string{kRunMarker, static_cast<char>(count), ch};
}

// Fills the screen with a pattern that every drawing shows up against.
void FillScreen() {
  // Attribute 0x1E differs from the 0x07 that these scripts clear and write with, so a cell that
  // was touched shows even if its character happens to be the same.
  for (int row = 1; row <= kScreenRows; ++row) WriteRepeated('.', row, 1, 0x1E, kScreenColumns);
}

// Counterpart of FillScreen: both the character and the attribute of a cell must be untouched.
bool ScreenIsFilled() {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (CharAt(row, column) != '.' || AttrAt(row, column) != 0x1E) return false;
  return true;
}

using Interpreter = ScriptTest;

TEST_F(Interpreter, EmptyPageReturnsAtOnceAndLeavesTheCursor) {
  Boot("");
  FreePage();
  InitPage();
  // SetCursor and GetCursor take x first, whereas CharAt and AttrAt take the row first.
  SetCursor(7, 9);
  EXPECT_EQ(RunScript(), 0);
  int x = 0, y = 0;
  GetCursor(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
}

TEST_F(Interpreter, ClearThenWrite) {
  Boot("");
  FillScreen();
  // The numbers of ECRIT are row, column and attribute, and the rest of the line is the text. Here
  // that is row 12, column 30 and attribute 14, which is 0x0E.
  SetPage({"CLS 7", "ECRIT 12 30 14 Bonjour"});
  SetCursor(4, 5);
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(RowText(12, 30, 7), "Bonjour");
  // "Bonjour" has seven letters, so it covers columns 30 to 36. The blank in column 29 and the two
  // screen corners checked below show that CLS wiped the dots across the screen.
  for (int column = 30; column < 37; ++column) EXPECT_EQ(AttrAt(12, column), 0x0E);
  EXPECT_EQ(CharAt(12, 29), ' ');
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  EXPECT_EQ(AttrAt(25, 80), 0x07);
  int x = 0, y = 0;
  GetCursor(x, y);  // the run gives the cursor back
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
}

TEST_F(Interpreter, WordsInAnyCaseTextInItsOwn) {
  Boot("");
  SetPage({"ecrit 1 1 7 abc", "   Ecrit 2 5 256 Mixed Case", "ECRIT 3 1 7x",
           "REMARQUE: ecrit 4 1 7 no", "rem", "      ", "", "\t"});
  // The tab line is no command: it names a program that does not exist.
  EXPECT_THROW(RunScript(), NoEventLeft);
  // The exception comes from the box for the missing program, which waits for a key that Boot("")
  // does not supply. The lines before it have run by then, so their output can be checked.
  EXPECT_EQ(RowText(1, 1, 3), "abc");
  EXPECT_EQ(RowText(2, 5, 10), "Mixed Case");
  EXPECT_EQ(AttrAt(2, 5), 0x00);     // 256 passes the check; its low eight bits are used
  EXPECT_EQ(RowText(3, 1, 1), "x");  // a letter right after the number is the text
  EXPECT_EQ(RowText(4, 1, 2), "  ");
  EXPECT_TRUE(recorded_starts.empty());
}

TEST_F(Interpreter, BlankLinesAndCommentsShowNothing) {
  Boot("");  // any box would wait for a key, and there is none
  FillScreen();
  // A CLS value of 300 or 65535 neither clears the screen nor opens a box. ECRIT is stricter: an
  // attribute of 257 gets a box.
  SetPage({"", "     ", "REM ecrit 1 1 7 x", "REMARQUE", "CLS 300", "CLS 65535", "SOURISOFF"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_TRUE(ScreenIsFilled());
  EXPECT_TRUE(recorded_starts.empty());
}

TEST_F(Interpreter, ErrorBoxesShowTheLineAndTheScriptGoesOn) {
  // Three kinds of fault have their own message. A readable number outside its range gives
  // "Valeur(s)", a number that is missing or unreadable gives "Erreur de syntaxe", and an ECRIT
  // whose three numbers are good but have no text after them gives "Nombre de Paramètres".
  const struct {
    std::string line;
    std::string message;  // UTF-8
  } cases[] = {
      {"ECRIT 26 1 7 x", "Valeur(s) Hors-Limites autorisées"},
      {"ECRIT 1 81 7 x", "Valeur(s) Hors-Limites autorisées"},
      {"ECRIT 1 1 257 x", "Valeur(s) Hors-Limites autorisées"},
      {"ECRIT 1 1 7", "Nombre de Paramètres incorrect"},
      {"ECRIT 1 1 7   ", "Nombre de Paramètres incorrect"},
      {"ECRIT 1 x 7 y", "Erreur de syntaxe"},
      {"ECRIT 1,1 7 y", "Erreur de syntaxe"},
      {"CLS", "Erreur de syntaxe"},
      {"TEMPO 501", "Valeur(s) Hors-Limites autorisées"},
      {"TEMPO", "Erreur de syntaxe"},
      {"CADRE 0 1 5 5 127 112 112 1 1", "Valeur(s) Hors-Limites autorisées"},
      {"CADRE 1 1 5 5 256 112 112 1 1", "Valeur(s) Hors-Limites autorisées"},
      {"CADRE 1 1 5 5 127 112 112 1", "Erreur de syntaxe"},
      {"SCROLL 5 10 6 20 26 0", "Valeur(s) Hors-Limites autorisées"},
      {"SCROLL 5 81 6 20 2 0", "Valeur(s) Hors-Limites autorisées"},
      {"BOUTON", "Chapitre à appeler non précisé !"},
      {"   bouton    ", "Chapitre à appeler non précisé !"},
      {"NOSUCHPROGRAM.EXE arg", "Programme Externe non-trouvé !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Boot("wait 1\nkey Enter");
    // The faulty line is the third one. The box must say 3, so the remark and the blank line
    // before it count as lines.
    SetPage({"REM first", "", c.line, "ECRIT 2 1 7 next"});
    EXPECT_EQ(RunScript(), 0);
    // The number is right-aligned in six columns. The words before it fill columns 12 to 38, the
    // field is 39 to 44, and so the digit 3 stands in column 44, where its attribute is checked.
    EXPECT_EQ(RowText(12, 12, 56), "Erreur de syntaxe en ligne      3 du script de cet page.");
    EXPECT_EQ(AttrAt(12, 12), 0x7C);
    EXPECT_EQ(AttrAt(12, 44), 0x7F);  // the number, over the dots
    // The screen holds one code page 437 byte per character, while an accented letter takes two
    // bytes in UTF-8. After the conversion size() is also the width in columns.
    const std::string message = Cp437(c.message);
    EXPECT_EQ(RowText(13, 12, static_cast<int>(message.size())), message);
    EXPECT_EQ(AttrAt(13, 12), 0x7F);
    EXPECT_EQ(CharAt(11, 10), 0xDA);  // the box's corners: 4 rows, 60 columns
    EXPECT_EQ(CharAt(14, 69), 0xD9);
    EXPECT_EQ(RowText(2, 1, 4), "next");  // after the key, the next line ran
    // One faulty line opens one box and that box takes the one Enter, so nothing may be left over.
    EXPECT_TRUE(pc::machine().keyboard.empty());
  }
}

TEST_F(Interpreter, TempoWaitsMoreThanItsTicks) {
  for (const uint16_t ticks : {0, 1, 10, 500}) {
    ProbeHost* host = Boot("");
    SetPage({"TEMPO " + std::to_string(ticks)});
    const uint64_t before = host->inner().clock_ticks();
    EXPECT_EQ(RunScript(), 0);
    // The wait lasts one tick more than the number given: TEMPO 0 takes 1 tick and TEMPO 500, the
    // largest value accepted, takes 501.
    EXPECT_EQ(host->inner().clock_ticks() - before, ticks + 1u) << ticks;
  }
}

TEST_F(Interpreter, ScrollMovesOrBlanksTheRectangle) {
  Boot("");
  for (int row = 1; row <= kScreenRows; ++row)
    WriteRepeated(static_cast<uint8_t>('A' + row - 1), row, 1, 0x1E, kScreenColumns);
  // One cell gets 0x4F while the rest of the screen has 0x1E. The blanked rectangle must take its
  // attribute from this cell, which the loop below checks in column 29 of its rows.
  SetCellAttribute(0x4F, 10, 5);
  // The numbers are top row, left column, height, width, distance and direction. Rows 5 to 10 and
  // columns 10 to 29 are meant, and a distance of 6 equals the height, so nothing of the old text
  // remains.
  SetPage({"SCROLL 5 10 6 20 6 0"});
  EXPECT_EQ(RunScript(), 0);
  for (int row = 5; row <= 10; ++row) {
    EXPECT_EQ(RowText(row, 10, 20), std::string(20, ' ')) << row;
    EXPECT_EQ(AttrAt(row, 29), 0x4F) << row;
    EXPECT_EQ(CharAt(row, 9), 'A' + row - 1);
    EXPECT_EQ(CharAt(row, 30), 'A' + row - 1);
  }
  // Row 4 still holds its D and row 11 its K: the rows just outside the rectangle do not move.
  EXPECT_EQ(CharAt(4, 10), 'D');
  EXPECT_EQ(CharAt(11, 10), 'K');

  // Direction 0 moves the text up and 1 moves it down. In rows 1 to 3, row 1 takes the B of row 2
  // and row 3 goes blank. In rows 20 to 22, row 20 goes blank and row 21 takes its T. Column 6
  // lies outside the width of 5 and keeps its own letter.
  SetPage({"SCROLL 1 1 3 5 1 0", "SCROLL 20 1 3 5 1 1"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(RowText(1, 1, 6), "BBBBBA");
  EXPECT_EQ(RowText(2, 1, 6), "CCCCCB");
  EXPECT_EQ(RowText(3, 1, 6), "     C");
  EXPECT_EQ(RowText(20, 1, 6), "     T");
  EXPECT_EQ(RowText(21, 1, 6), "TTTTTU");
}

TEST_F(Interpreter, FrameOfNineNumbers) {
  Boot("");
  // Row 2 and height 5 end at row 6, and column 3 and width 10 end at column 12. The three
  // attributes show in the top left corner (127), inside (112) and in the bottom right corner
  // (116). The shadow lies one row and one column beyond that last corner.
  SetPage({"CADRE 2 3 5 10 127 112 116 1 1"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(CharAt(2, 3), 0xDA);
  EXPECT_EQ(AttrAt(2, 3), 127);
  EXPECT_EQ(AttrAt(4, 5), 112);
  EXPECT_EQ(CharAt(6, 12), 0xD9);
  EXPECT_EQ(AttrAt(6, 12), 116);
  EXPECT_EQ(AttrAt(7, 13), kShadowAttribute);
}

TEST_F(Interpreter, RunCodesOfAWrittenTextExpandBeforeTheCut) {
  Boot("");
  FillScreen();
  // Expanded, the text has 78 + 10 + 4 = 92 characters, and 80 fit in the row: 78 equals signs and
  // two number signs. Stored it is just 10 bytes, so a cut made before the expansion would remove
  // nothing. The dot in row 2 shows that the rest does not wrap.
  SetPage({"ECRIT 1 1 7 " + RunCode(78, '=') + RunCode(10, '#') + "tail"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(RowText(1, 1, 80), std::string(78, '=') + "##");
  EXPECT_EQ(CharAt(2, 1), '.');
}

TEST_F(Interpreter, LinkToAnExistingChapter) {
  Boot("");
  SetChapters({"Autre", "Sommaire", "Suite du voyage"});
  SetPage({"REM", "   BOUTON   Suite du voyage", "ECRIT 1 1 7 not run"});
  // Cleared first, so that the position checked below must have been written by this run.
  vars().Page.link_target_position = 0;
  EXPECT_EQ(RunScript(), kFollowLink);
  EXPECT_STREQ(vars().Page.link_target_name, "Suite du voyage");
  EXPECT_EQ(vars().Page.link_target_position, 1002u);
  EXPECT_EQ(vars().Page.top_number, 2u);
  EXPECT_EQ(CharAt(1, 1), ' ');
}

TEST_F(Interpreter, LinkNameIsCutToTwentyAndKeepsItsCase) {
  Boot("wait 1\nkey Enter");
  SetChapters({"ABCDEFGHIJKLMNOPQRST", "sommaire"});
  SetPage({"BOUTON ABCDEFGHIJKLMNOPQRSTUVWXYZ", "BOUTON SOMMAIRE", "ECRIT 1 1 7 ran"});
  // The first 20 of the 26 letters, A to T, match the chapter. The link ends the run, so the
  // second BOUTON is not reached, no box opens and the Enter from Boot is still waiting for the
  // second run.
  EXPECT_EQ(RunScript(), kFollowLink);
  EXPECT_STREQ(vars().Page.link_target_name, "ABCDEFGHIJKLMNOPQRST");

  vars().Page.top_number = 1;
  SetPage({"BOUTON SOMMAIRE", "ECRIT 1 1 7 ran"});
  EXPECT_EQ(RunScript(), 0);  // "SOMMAIRE" is not "sommaire": the not-found box, then line 2
  // The name is padded to 20 characters in the message, so 12 spaces of padding and one separating
  // space follow the eight letters of SOMMAIRE.
  EXPECT_EQ(RowText(12, 1, 80).find(Cp437("SOMMAIRE             n'est pas un chapitre défini")) !=
                std::string::npos,
            true);
  EXPECT_EQ(RowText(1, 1, 3), "ran");
  EXPECT_EQ(vars().Page.top_number, 1u);
}

TEST_F(Interpreter, TopNumberChoosesTheFirstLine) {
  const struct {
    uint32_t top_number;
    std::string rows_written;  // which of the six lines wrote their row
  } cases[] = {
      {0, "123456"}, {1, "123456"}, {2, "456"}, {3, "56"}, {5, ""}, {6, ""}, {4000000000u, ""},
  };
  for (const auto& c : cases) {
    Boot("");
    ClearScreen(0x07);
    std::vector<std::string> lines;
    // Line i writes the digit i at the start of row i, so the screen tells which lines ran.
    for (int i = 1; i <= 6; ++i)
      lines.push_back("ECRIT " + std::to_string(i) + " 1 7 " + std::to_string(i));
    SetPage(lines, c.top_number);
    EXPECT_EQ(RunScript(), 0);
    std::string written;
    for (int row = 1; row <= 6; ++row)
      if (CharAt(row, 1) != ' ') written.push_back(static_cast<char>(CharAt(row, 1)));
    EXPECT_EQ(written, c.rows_written) << c.top_number;
  }
}

TEST_F(Interpreter, ComingBackResumesTwoLinesAfterTheLink) {
  Boot("");
  SetChapters({"Page"});
  SetPage({"ECRIT 1 1 7 a", "BOUTON Page", "ECRIT 3 1 7 c", "ECRIT 4 1 7 d"});
  EXPECT_EQ(RunScript(), kFollowLink);
  const uint32_t top = vars().Page.top_number;
  // Wipes the "a" of the first run, which would otherwise look like output of the second.
  ClearScreen(0x07);
  SetPage({"ECRIT 1 1 7 a", "BOUTON Page", "ECRIT 3 1 7 c", "ECRIT 4 1 7 d"}, top);
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(CharAt(1, 1), ' ');
  EXPECT_EQ(CharAt(3, 1), ' ');
  EXPECT_EQ(CharAt(4, 1), 'd');
}

TEST_F(Interpreter, BreakOnEndsTheScriptOnAKey) {
  // The key comes during the TEMPO; it is seen when the line is done.
  Boot("wait 3\nkey a");
  // TEMPO 10 lasts 11 ticks and the key comes after 3, in the middle of the wait. The wait is not
  // cut short by it; the script stops before the ECRIT, and still returns 0.
  SetPage({"BREAKON", "TEMPO 10", "ECRIT 1 1 7 after"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(CharAt(1, 1), ' ');
  EXPECT_TRUE(pc::machine().keyboard.empty());  // the key was discarded

  Boot("key a");
  SetPage({"TEMPO 10", "ECRIT 1 1 7 after"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(RowText(1, 1, 5), "after");
  EXPECT_TRUE(KeyPressed());  // without BREAKON the key stays

  Boot("wait 3\nkey a");
  // BREAKOFF undoes the BREAKON before it, so the same key neither stops the script nor gets
  // discarded.
  SetPage({"BREAKON", "BREAKOFF", "TEMPO 10", "ECRIT 1 1 7 after"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(RowText(1, 1, 5), "after");
  EXPECT_TRUE(KeyPressed());
}

TEST_F(Interpreter, PauseTakesAKeyOrAClick) {
  Boot("wait 1\nkey x");
  SetPage({"PAUSE", "ECRIT 1 1 7 a"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_TRUE(pc::machine().keyboard.empty());
  EXPECT_EQ(CharAt(1, 1), 'a');

  // The second mouse event has no button and so releases the first. PAUSE2 waits just as PAUSE
  // does.
  Boot("wait 1\nmouse 8 8 left\nmouse 8 8");
  SetPage({"PAUSE2", "ECRIT 1 1 7 b"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(CharAt(1, 1), 'b');
}

TEST_F(Interpreter, MousePointerCommands) {
  Boot("");
  SetPage({"SOURISON"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_TRUE(PointerVisible());
  EXPECT_EQ(pc::machine().mouse.x(), 80);
  EXPECT_EQ(pc::machine().mouse.y(), 192);  // 200 lies below the last row: the driver keeps row 25
  SetPage({"sourisoff"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_FALSE(PointerVisible());

  // Without a mouse SOURISON does nothing and gives no error: a box would find no key here and
  // throw.
  Boot("", /*mouse=*/false);
  SetPage({"SOURISON"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_FALSE(PointerVisible());
}

}  // namespace
}  // namespace volumina::testing
