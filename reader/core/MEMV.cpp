/*
 * Runs the hypertext reader: it opens the document stored behind the executable image of the
 * program's own file, shows its chapters in a framed window and turns keys and mouse presses into
 * commands. ReaderMain sets up the screen and calls RunReader, whose Browse loop calls RunPage;
 * RunPage reads commands until one asks to go back or to quit. A chapter is opened in two steps:
 * FindChapter leaves its record in LookupRecord and gives its text position, then OpenChapter
 * loads that text, so no other lookup may come in between. The view (top line, cursor line,
 * selected button, link target) lives in vars().Page, and GoToChapter saves part of it in History
 * for GoBack. Lines and buttons are prepared in PageBuffer and reach the screen with ShowPage.
 */
#include "reader/core/MEMV.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "docformat/docformat.hpp"
#include "pc/cp437.hpp"
#include "pc/exe_image.hpp"
#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/Error.hpp"
#include "reader/input/FNDISQUE.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/input/Ticker.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/screen/Virtual.hpp"
#include "reader/script/Language.hpp"
#include "reader/tools/ListDialogs.hpp"
#include "reader/tools/MemvMore.hpp"
#include "reader/tools/Printing.hpp"
#include "reader/tools/Recherche.hpp"

namespace volumina {

namespace {

// ---- little helpers ----

uint8_t TextAttribute() { return static_cast<uint8_t>(vars().CurrentChapter.text_attribute); }
// The rows are as wide as the page, not the window, so a search over this area also finds buttons
// that are scrolled out of sight to the left or right.
int WindowArea() { return vars().Window.height * kPageColumns; }
// A cell takes two bytes, the character and then its attribute. Cells count from 0 and nothing is
// checked here, so callers keep the index within the buffer.
uint8_t CellChar(int cell) { return vars().PageBuffer[static_cast<size_t>(cell) * 2]; }
uint8_t OpenChar() { return static_cast<uint8_t>(vars().CurrentChapter.button_open); }
uint8_t CloseChar() { return static_cast<uint8_t>(vars().CurrentChapter.button_close); }
// Button rows and columns count from 1 and cells from 0: row 2, column 5 is cell kPageColumns + 4.
// With button_row 0 (nothing selected) the result would be negative, so callers test the row
// first.
int SelectedCell() {
  return (vars().Page.button_row - 1) * kPageColumns + vars().Page.button_column - 1;
}

// A chapter name as the table holds it: cut or blank-padded to 20 characters.
std::string SearchName(std::string_view name) {
  // The name ends at its first NUL before it is padded; otherwise the NUL would stay inside the
  // padded name and end the comparison in FindChapter early. "F2" becomes F, 2 and 18 blanks.
  const size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  std::string padded(name.substr(0, kChapterNameLength));
  padded.resize(kChapterNameLength, ' ');
  return padded;
}

void SetName(char (&to)[kChapterNameLength + 1], std::string_view name) {
  const std::string padded = SearchName(name);
  std::memcpy(to, padded.data(), kChapterNameLength);
  to[kChapterNameLength] = 0;
}

// Reads exactly *count* bytes at *position*; false when the file ends before.
bool ReadAt(uint16_t file, uint32_t position, void* buffer, uint32_t count) {
  auto& dos = pc::machine().dos;
  // The seek takes a signed 32-bit offset, so a larger position would turn negative in the cast
  // below.
  if (position > static_cast<uint32_t>(INT32_MAX)) return false;
  if (!dos.seek(file, static_cast<int32_t>(position), pc::SeekFrom::start).ok()) return false;
  const pc::DosResult got = dos.read(file, buffer, count);
  return got.ok() && got.value == count;
}

// The length of the executable image at the start of the file (pc/exe_image: the DOS header's
// rule, the furthest byte an ELF file's headers cover, else 0); -1 when the header gives no
// sensible length. Only the headers and their tables are read.
int64_t ImageLength(uint16_t file) {
  // Seeking to the end gives the file's size. The file position is left moved, which does no harm
  // to readers that seek first, as ReadAt and LoadChapterText do.
  const pc::DosResult end = pc::machine().dos.seek(file, 0, pc::SeekFrom::end);
  if (!end.ok()) return -1;
  struct FromDocument final : pc::exe_image::ByteReader {
    uint16_t file;
    bool operator()(uint64_t offset, std::span<uint8_t> into) const override {
      // Both limits are tested before the casts to 32 bits; a wider offset cut down would read
      // some other place in the file and take it for a header.
      return offset <= UINT32_MAX && into.size() <= UINT32_MAX &&
             ReadAt(file, static_cast<uint32_t>(offset), into.data(),
                    static_cast<uint32_t>(into.size()));
    }
  } from_document;
  from_document.file = file;
  const pc::exe_image::ImageLengthResult result =
      pc::exe_image::image_length(from_document, end.value);
  // The length becomes a file position in OpenDocument, so one that a signed 32-bit seek cannot
  // reach counts as no length at all.
  if (!result.image || result.image->length > INT32_MAX) return -1;
  return static_cast<int64_t>(result.image->length);
}

// Gives the pointer the whole screen again after AskQuit has confined it: 640 by 200 points at 8 a
// cell are 80 columns and 25 rows.
void PointerRangesBack() {
  if (!vars().MousePresent) return;
  SetHorizontalRange(0, 639);
  SetVerticalRange(0, 199);
}

// The window inside the current chapter's frame, kept on the screen.
void SetWindowFromFrame() {
  // The window is the frame less one cell on each side. Using top and left as the lower limits of
  // bottom and right keeps height and width at 1 or more: frame rows 1 and 24 give window rows 2
  // to 23, height 22, while frame rows 10 and 10 give 11 to 11.
  const ChapterRecord& c = vars().CurrentChapter;
  const int top = std::clamp(c.frame_top + 1, 1, 25);
  const int bottom = std::clamp(c.frame_bottom - 1, top, 25);
  const int left = std::clamp(c.frame_left + 1, 1, 80);
  const int right = std::clamp(c.frame_right - 1, left, 80);
  vars().Window.top = static_cast<uint16_t>(top);
  vars().Window.bottom = static_cast<uint16_t>(bottom);
  vars().Window.left = static_cast<uint16_t>(left);
  vars().Window.right = static_cast<uint16_t>(right);
  vars().Window.height = static_cast<uint16_t>(bottom - top + 1);
  vars().Window.width = static_cast<uint16_t>(right - left + 1);
}

void SetCursorToPage() { SetCursor(vars().Page.cursor_column, vars().Page.cursor_row); }

// The horizontal offset moved by half the window's width, within the single-column moves' range.
void ShiftHalfWindow(bool right) {
  // A window one column wide would halve to a step of 0 and never move, hence the minimum of 1.
  const int step = std::max(1, vars().Window.width / 2);
  const int last = std::max(0, kPageColumns - vars().Window.width);
  const int offset = vars().Page.horizontal_offset;
  // Taking the larger of offset and last keeps a move to the right from jumping left when the
  // offset is already beyond the last one.
  const int moved =
      right ? std::min(offset + step, std::max(offset, last)) : std::max(offset - step, 0);
  if (moved == offset) return;
  vars().Page.horizontal_offset = static_cast<uint16_t>(moved);
  ShowPage();
}

// One step of LineDown on the row *y*; false when there is no further line.
bool StepDown(int& y, bool refresh, bool render) {
  // The loop does not stop after one line: it walks the cursor down to the window's bottom row and
  // then scrolls once. From row 2 in a window that ends at row 23, 21 turns move the cursor and
  // the 22nd scrolls.
  for (;;) {
    const PageLine line = vars().Page.cursor_line;
    const PageLine next = NextLine(line);
    // The tail is never entered, since it is the end line and not text. False can therefore come
    // after the cursor has already moved some rows, and y then holds the row it reached.
    if (line == kNoLine || line == vars().Page.tail || next == kNoLine || next == vars().Page.tail)
      return false;
    vars().Page.cursor_line = next;
    ++vars().Page.cursor_number;
    if (y >= vars().Window.bottom) {
      if (vars().Page.top_line != kNoLine && NextLine(vars().Page.top_line) != kNoLine) {
        vars().Page.top_line = NextLine(vars().Page.top_line);
      }
      ++vars().Page.top_number;
      // The scroll comes first and frees the bottom row; the new line is then rendered there from
      // Page.cursor_line, which was moved on above.
      if (render) {
        ScrollPage(1, TextAttribute(), true);
        RenderLine(y - vars().Window.top + 1, false);
      }
      if (refresh) ShowPage();
      // The selected button goes up with its text. Row 0 means it has left the window and nothing
      // is selected, which LineDown then tidies up.
      vars().Page.button_row = vars().Page.button_row > 1 ? vars().Page.button_row - 1 : 0;
      return true;
    }
    ++y;
  }
}

// Every StepDown up to the last line at once, without rendering: the cursor row first moves
// down to the window's bottom row, then each further line scrolls the top line by one.
void StepToEnd(int& y) {
  const PageLine line = vars().Page.cursor_line;
  // A step never lands on the tail: the last line reached is the one before it.
  if (line == kNoLine || vars().Page.tail == kNoLine || line + 1 >= vars().Page.tail) return;
  const uint32_t steps = vars().Page.tail - 1 - line;
  const uint32_t room =
      y < vars().Window.bottom ? static_cast<uint32_t>(vars().Window.bottom - y) : 0;
  const uint32_t moves = steps < room ? steps : room;
  const uint32_t scrolls = steps - moves;
  y += static_cast<int>(moves);
  vars().Page.cursor_line = line + steps;
  vars().Page.cursor_number += steps;
  // The top line stops at the tail at the latest, so it cannot become a line number the page does
  // not have.
  if (vars().Page.top_line != kNoLine && vars().Page.top_line < vars().Page.tail) {
    const uint32_t can = vars().Page.tail - vars().Page.top_line;
    vars().Page.top_line += scrolls < can ? scrolls : can;
  }
  vars().Page.top_number += scrolls;
  // Has the effect of StepDown's one row for each scroll; the comparison comes first because the
  // unsigned subtraction would wrap below 0.
  vars().Page.button_row = vars().Page.button_row > scrolls
                               ? static_cast<uint16_t>(vars().Page.button_row - scrolls)
                               : 0;
}

}  // namespace

// ---- start-up and shut-down ----

std::string_view ReadSwitch(std::string_view line, char (&buffer)[7]) {
  // Zeroing all seven bytes leaves a NUL behind the six characters that store lets in, whatever
  // the length of the word.
  std::memset(buffer, 0, sizeof buffer);
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t n = 0;
  auto store = [&](char c) {
    // Characters after the sixth are dropped but still consumed, so a long word is cut and its
    // rest is not taken for another word.
    if (n < 6) buffer[n++] = c;
  };
  // A quoted word runs to the same quote character or to the end of the line, so it may hold
  // blanks and slashes.
  if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
    const char quote = line[i++];
    while (i < line.size() && line[i] != quote) store(line[i++]);
  } else {
    // A slash belongs to the word only when it comes first; a later one begins the next switch, so
    // "/CGA/NB" gives "/CGA".
    const size_t first = i;
    while (i < line.size() && line[i] != ' ' && (line[i] != '/' || i == first)) store(line[i++]);
  }
  UpperCase(buffer);
  // The view points into the caller's buffer and is good only as long as that buffer is.
  return std::string_view(buffer, n);
}

// Has to run before the rest of ReaderMain, which relies on vars() and on the screen, mouse and
// keyboard modules from its next steps on.
void StartModules() {
  StartMemvVars();
  StartSOURIS();
  StartQvideo();
  StartSaisie();
  StartFonction();
}

void ReaderMain(int argc, char** argv) {
  StartModules();
  FlushKeyboard();
  InstallHandlers();
  BreakCheckOff();
  // Read before the mode is changed, because both the normal end and FatalError go back to this
  // value.
  vars().SavedVideoMode = GetVideoMode();
  // Mode 7 is the monochrome text mode and is kept; any other mode gives way to mode 3, the 80 by
  // 25 colour text mode.
  if (vars().SavedVideoMode != 7) SetVideoMode(3);
  vars().RetraceMode = false;
  // DOS hands over one command tail; the first argument is read from it.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  char buffer[7];
  // Only the first word of the joined arguments is looked at, so /CGA and /NB cannot both take
  // effect: with "/CGA /NB" the second is ignored.
  const std::string_view word = ReadSwitch(tail, buffer);
  if (word == "/CGA") vars().RetraceMode = true;
  vars().MonoMode = word == "/NB";
  ClearScreen(0x0F);
  RunReader();
  // The old mode comes back before the closing screen is drawn, since setting a mode afterwards
  // could wipe that screen, which is meant to stay after the program has ended.
  SetVideoMode(vars().SavedVideoMode);
  ClearScreen(0x0F);
  DrawClosingScreen();
  RestoreHandlers();
  FlushKeyboard();
  SetCursorShape(6, 7);
  SetCursor(1, 25);
  // Only read from: a failed close loses nothing.
  if (vars().DocumentOpen) static_cast<void>(pc::machine().dos.close(vars().DocumentFile));
  pc::machine().terminate(0);
}

void RunReader() {
  ResetMouse();
  if (vars().MousePresent) {
    SetHorizontalRange(0, 639);
    SetVerticalRange(0, 199);
    SetTextPointer(0, 0xFFFF, 0x7000);
  }
  vars().ProgramFileName.fill(0);
  const auto& dos = pc::machine().dos;
  // The version is compared as one number: 3.30 gives 330 and 2.11 gives 211. DOS before 3.00 does
  // not tell a program its own path, so there a fixed name must exist in the current directory.
  if (dos.major() * 100 + dos.minor() < 300) {
    if (!FileExists("VOLUMINA.EXE")) FatalError(kFatalOldDos);
    // Copies the 12 characters without a NUL; the end of the string comes from the fill with zeros
    // above.
    std::memcpy(vars().ProgramFileName.data(), "VOLUMINA.EXE", 12);
  } else {
    GetProgramPath(vars().ProgramFileName);
  }
  // Tested before OpenDocument so that a missing file gets its own message with its name, not the
  // one for a damaged document.
  if (!FileExists(vars().ProgramFileName.data())) FatalError(kFatalNoProgramFile);
  SetKeyReader(BiosKeyReader);
  // The window is reset before InitPage, which takes the cursor's column and row from it.
  vars().Window = PageWindow{};
  InitPage();
  OpenDocument(vars().ProgramFileName.data());
  if (vars().MousePresent) {
    // Pointer positions count 8 points a cell from 0, so a bottom of 24 gives 192, which is row
    // 25, just below the window.
    SetPointerPosition(static_cast<uint16_t>((vars().Window.right + 1) * 8),
                       static_cast<uint16_t>(vars().Window.bottom * 8));
    ShowPointer();
  }
  vars().HistoryDepth = 0;
  SetCursorToPage();
  Browse();
  SetCursorShape(6, 7);
  SetPointerVisible(false);
}

namespace {

// A fatal box that nobody can see (no terminal, no window) is written to standard error too,
// each line of it in UTF-8 with the program's name in front.
void TellFatalError(const std::vector<std::string>& lines) {
  if (pc::machine().display() != pc::Display::headless) return;
  for (const std::string& line : lines) {
    std::fprintf(stderr, "volumina: %s\n", pc::cp437::to_utf8(line).c_str());
  }
}

}  // namespace

// Shows the message for the code, puts the screen and the handlers back and ends the program with
// the code as its exit status. Callers count on it not coming back: OpenDocument goes on to use
// the opened file with no return after the call. The video mode must have been saved by then.
void FatalError(int code) {
  std::vector<std::string> lines;
  if (code == 100) {
    lines = {"Version de DOS inf\x82rieure \x85 la 3.00.", "Pour faire fonctionner correctement",
             "ce programme avec ce DOS, veuillez", "le renommer en VOLUMINA.EXE."};
    DrawFrame({.top = 10, .left = 20, .height = 8, .width = 40});
    for (size_t i = 0; i < lines.size(); ++i) {
      WriteString(lines[i], 12 + static_cast<int>(i), 24, 0x70);
    }
  } else if (code == 101) {
    // The message keeps the 65-character cut of the DOS file-name variable it was built in.
    std::string text =
        std::string(" Fichier :") + vars().ProgramFileName.data() + " Non-Trouv\x82!!!";
    if (text.size() > 65) text.resize(65);
    // Standard error gets the text without the blank that leads it in the box.
    lines = {text.substr(1)};
    MessageBox(text, 'H');
  } else {
    lines = {
        "Attention !!!  Ce fichier a \x82t\x82 alt\x82r\x82, il ne peut s'ex\x82"
        "cuter",
        "correctement.  Une  compression  du  fichier  \x85  l'aide  d'un",
        "compacteur  d'ex\x82"
        "cutables  peut en  \x88tre  la cause. Dans tous",
        "les cas remplacer le pr\x82sent fichier par sa version originale", "de distribution."};
    DrawFrame({.top = 6, .left = 8, .height = 9, .width = 64});
    for (size_t i = 0; i < lines.size(); ++i) {
      WriteString(lines[i], 8 + static_cast<int>(i), 9, 0x70);
    }
  }
  TellFatalError(lines);
  // The screen is cleared a few steps further on, so the message has to wait here to be read.
  WaitKeyOrClick();
  if (vars().DocumentOpen) {
    static_cast<void>(pc::machine().dos.close(vars().DocumentFile));  // only read from
    vars().DocumentOpen = false;
  }
  SetCursorShape(6, 7);
  SetPointerVisible(false);
  SetVideoMode(vars().SavedVideoMode);
  ClearScreen(0x00);
  RestoreHandlers();
  FlushKeyboard();
  SetCursor(1, 25);
  pc::machine().terminate(code);
}

void ShowCredits() {
  DrawFrame({.top = 7,
             .left = 10,
             .height = 10,
             .width = 60,
             .upper_attribute = 0x1F,
             .interior_attribute = 0x1F,
             .lower_attribute = 0x10});
  WriteRepeated('_', 8, 14, 0x10, 49);
  // PAGINOR in block letters, six cells a letter and a blank between.
  static constexpr const char* kLogo[4] = {
      "\xDB\xDB\xDB\xDB\xDB\xDC  \xDC\xDB\xDB\xDC  \xDC\xDB\xDB\xDB\xDB\xDB "
      "\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDC \xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB "
      "\xDB\xDB\xDB\xDB\xDB\xDC ",
      "\xDB\xDB__\xDB\xDB \xDB\xDB__\xDB\xDB \xDB\xDB____   \xDB\xDB   "
      "\xDB\xDB\xDB\xDC\xDB\xDB \xDB\xDB__\xDB\xDB \xDB\xDB__\xDB\xDB ",
      "\xDB\xDB\xDB\xDB\xDB_ \xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB__\xDC\xDC   \xDB\xDB   "
      "\xDB\xDB_\xDB\xDB\xDB \xDB\xDB__\xDB\xDB \xDB\xDB\xDB\xDB\xDB_ ",
      "\xDB\xDB____ \xDB\xDB__\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB "
      "\xDB\xDB__\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB__\xDB\xDB ",
  };
  // Each view takes 49 characters without looking for a NUL, so a changed logo row must not be
  // shorter than that.
  for (int row = 0; row < 4; ++row) WriteString({kLogo[row], 49}, 9 + row, 14, 0x70);
  // A little shading inside the letters.
  WriteString("_", 10, 16, 0x1F);
  WriteString(" ", 10, 23, 0x1E);
  WriteString("_", 11, 58, 0x10);
  // Seven blanks, then the two characters in turn up to 48: index 7 is odd and gets the line
  // character, index 8 the underscore.
  std::string shadow(7, ' ');
  while (shadow.size() < 48) shadow += shadow.size() % 2 == 1 ? '\xC4' : '_';
  WriteString(shadow, 13, 14, 0x1F);
  constexpr std::string_view kCredit =
      "Lecteur hypertexte de l'\x82"
      "dition, version 2.43";
  std::string credit(46, ' ');
  // Centres the text in 46 cells; its 45 characters leave (46 - 45) / 2 = 0 blanks in front and
  // one behind. A text longer than 46 would make the unsigned subtraction wrap.
  credit.replace((46 - kCredit.size()) / 2, kCredit.size(), kCredit);
  WriteString(credit, 14, 14, 0x10);
  WriteString(kVersionText, 12, 64, 0x10);
  // Repeats characters the shadow already has there, in another attribute: column 23 is shadow
  // index 9, which is odd and so the line character. It must come after the shadow, which would
  // paint over it.
  for (int column = 23; column <= 55; column += 4) WriteString("\xC4_", 13, column, 0x17);
}

void DrawClosingScreen() {
  DrawFrame({.top = 2,
             .left = 10,
             .height = 3,
             .width = 60,
             .upper_attribute = 0x1F,
             .interior_attribute = 0x1F,
             .lower_attribute = 0x10});
  WriteString(
      "Cet Hyper-Texte \x85 \x82t\x82 r\x82"
      "alis\x82 gr\x83"
      "ce au Shareware :",
      3, 15, 0x10);
  ShowCredits();
}

// ---- the document and its chapters ----

void OpenDocument(const char* name) {
  auto& dos = pc::machine().dos;
  const pc::DosResult opened = dos.open(name, pc::OpenMode::read);
  if (!opened.ok()) FatalError(kFatalBadDocument);
  vars().DocumentFile = static_cast<uint16_t>(opened.value);
  vars().DocumentOpen = true;
  const int64_t image = ImageLength(vars().DocumentFile);
  // Zeros stand in for whatever could not be read, so the decoding below works on defined bytes
  // even without an image length.
  uint8_t header[docformat::kTableOffset] = {};
  // A short file leaves the signature wrong, and the signature check refuses it.
  if (image >= 0) ReadAt(vars().DocumentFile, static_cast<uint32_t>(image), header, sizeof header);
  const docformat::DocumentHeader decoded = docformat::decode_header(header);
  vars().TableEnd = decoded.table_end;
  // The chapter table follows the image and the document header. With an image length of -1 this
  // value means nothing, but the check below ends the program before it is used.
  vars().TableStart = static_cast<uint32_t>(image) + kTableHeaderSize;
  if (image < 0 || !docformat::signature_matches(decoded.signature)) FatalError(kFatalBadDocument);
}

// Record numbers start at 1. The fields go to vars().LookupRecord, replacing what the last lookup
// left there, and only the text position is returned.
std::optional<uint32_t> ReadChapterRecord(uint32_t number) {
  uint8_t r[kChapterRecordSize] = {};
  // Worked out in 64 bits, so a high number goes over the limit instead of wrapping to a valid
  // place. Number 0 wraps to the largest 32-bit value and is refused by the same test.
  const uint64_t at = vars().TableStart + static_cast<uint64_t>(number - 1) * kChapterRecordSize;
  if (at > UINT32_MAX || !ReadAt(vars().DocumentFile, static_cast<uint32_t>(at), r, sizeof r)) {
    // After a failed read the record is empty, so no caller can mistake the chapter looked up
    // before for this one.
    vars().LookupRecord = ChapterRecord{};
    return std::nullopt;
  }
  const docformat::ChapterRecord stored = docformat::decode_record(r);
  ChapterRecord& c = vars().LookupRecord;
  std::memcpy(c.name, stored.name.data(), kChapterNameLength);
  c.name[kChapterNameLength] = 0;
  c.reserved = static_cast<char>(stored.reserved);
  c.kind = static_cast<char>(stored.kind);
  c.status_row = stored.status_row;
  c.status_column = stored.status_column;
  c.status_attribute = stored.status_attribute;
  c.title_row = stored.title_row;
  c.title_column = stored.title_column;
  c.title_attribute = stored.title_attribute;
  c.frame_top = stored.frame_top;
  c.frame_bottom = stored.frame_bottom;
  c.frame_left = stored.frame_left;
  c.frame_right = stored.frame_right;
  c.frame_style = stored.frame_style;
  c.upper_attribute = stored.upper_attribute;
  c.lower_attribute = stored.lower_attribute;
  c.text_attribute = stored.text_attribute;
  c.frame_shadow = stored.frame_shadow;
  c.background = stored.background;
  c.selected_button_attribute = stored.selected_attribute;
  c.button_attribute = stored.button_attribute;
  // Only bit 0 of the stored byte counts; a stored 2 forbids printing.
  c.print_allowed = (stored.print_allowed & 1) != 0;
  c.button_open = stored.button_open;
  c.button_close = stored.button_close;
  c.show_delimiters = stored.show_delimiters;
  return stored.text_position;
}

// Searches the table by halving, which needs the records sorted by name in the order strcmp uses.
// On success LookupRecord is the chapter's record and position its text; on a miss position is 0
// and LookupRecord holds whichever record was read last, so callers must look up again before
// opening anything.
bool FindChapter(std::string_view name, bool show_error, uint32_t& position) {
  const std::string search = SearchName(name);
  // The division drops an incomplete record at the end, and a table that ends before it starts
  // counts as empty instead of wrapping to a huge count.
  const uint32_t count = vars().TableEnd >= vars().TableStart
                             ? (vars().TableEnd - vars().TableStart) / kChapterRecordSize
                             : 0;
  bool found = false;
  uint32_t text_position = 0;
  // Compared as strings of unsigned codes, up to the first NUL of either.
  auto compare = [&]() { return std::strcmp(search.c_str(), vars().LookupRecord.name); };
  // Reads the record and takes its text position together, so that when the search stops on a
  // match both belong to the same chapter.
  auto probe_record = [&](uint32_t number, int& order) {
    const std::optional<uint32_t> record = ReadChapterRecord(number);
    if (!record) return false;
    text_position = *record;
    order = compare();
    return true;
  };
  if (count == 1) {
    int order = 1;
    found = probe_record(1, order) && order == 0;
  } else if (count > 1) {
    uint32_t lo = 1, hi = count;
    for (;;) {
      uint32_t probe;
      // With two records left, the lower is tried first only at the table's end. For a name in
      // record 5 of 5, the probes are 3, then 4 (hi equals count), then 5.
      if (hi - lo == 1) {
        probe = hi == count ? lo : hi;
      } else if (hi == lo) {
        probe = lo;
      } else {
        probe = lo + (hi - lo) / 2;
      }
      int order = 0;
      // An unreadable record ends the search as a miss, since without its name there is no telling
      // which half to go on with.
      if (!probe_record(probe, order)) break;
      if (order == 0) {
        found = true;
        break;
      }
      if (order < 0) {
        // Below record 1 there is nothing, and hi would become 0.
        if (probe == 1) break;
        hi = probe - 1;
      } else {
        lo = probe + 1;
      }
      // Ends the search when the range is used up. After a step down past lo, probe still equals
      // lo; after a step up past hi, lo is greater than hi.
      if (probe == lo || lo > hi) break;
    }
  }
  if (found) {
    position = text_position;
    return true;
  }
  position = 0;
  if (show_error)
    MessageBox(search +
                   " n'est pas un chapitre d\x82"
                   "fini",
               'E');
  return false;
}

namespace {
// The page's window from the chapter's frame, the cursor at its top left, the page cleared.
void PlacePage() {
  // The order matters: the cursor's place comes from the new window, and the window from
  // CurrentChapter, which must already be the chapter being shown.
  SetWindowFromFrame();
  vars().Page.cursor_column = vars().Window.left;
  vars().Page.cursor_row = vars().Window.top;
  SetCursorToPage();
  ClearPage(TextAttribute());
}
}  // namespace

// Loads the chapter whose record is in LookupRecord, with its text at position. The caller has
// emptied the page with InitPage and set Page.top_number, which decides the top line while the
// text is read. If position cannot be reached, the page simply stays empty.
void LoadChapterText(uint32_t position, bool framed) {
  auto& dos = pc::machine().dos;
  const bool placed =
      position <= static_cast<uint32_t>(INT32_MAX) &&
      dos.seek(vars().DocumentFile, static_cast<int32_t>(position), pc::SeekFrom::start).ok();
  // The window is still that of the chapter before. If it reached row 25 it covered the bar line,
  // which is drawn again before the message goes on that row.
  if (vars().Window.bottom == 25) DrawBarLine();
  WriteString("Lecture en cours, Patientez... ", 25, 24, 0x7F);
  // Copied before the text is read, because the early drawing during the load takes the frame and
  // the attributes from CurrentChapter.
  vars().CurrentChapter = vars().LookupRecord;
  FirstWindow first_window;
  if (framed) {
    // A long chapter shows its frame and first window while the rest of it is read.
    const int rows = std::clamp(vars().CurrentChapter.frame_bottom - 1, 1, 25) -
                     std::clamp(vars().CurrentChapter.frame_top + 1, 1, 25) + 1;
    first_window.lines = vars().Page.top_number + static_cast<uint32_t>(std::max(rows, 1));
    first_window.draw = [] {
      PlacePage();
      DrawChapterFrame();
      RedrawWindow();
      pc::machine().present();
    };
  }
  if (placed) ReadPageText(vars().DocumentFile, first_window);
  // Done again after the load, also for a framed chapter already drawn once, so that the full
  // drawing in OpenChapter starts from a cleared page and a cursor at the top left.
  PlacePage();
}

void OpenChapter(uint32_t position, bool pause) {
  ClearPage(TextAttribute());
  FreePage();
  InitPage();
  // Kept as a copy because the lookup of the background below overwrites LookupRecord.
  const ChapterRecord chapter = vars().LookupRecord;
  if (chapter.background != 0) {
    // The background is shown from its first line with no button selected, so the view the caller
    // asked for is set aside and put back before the chapter itself loads.
    const uint32_t top = vars().Page.top_number;
    const uint16_t column = vars().Page.button_column, row = vars().Page.button_row;
    const uint16_t offset = vars().Page.horizontal_offset;
    vars().Page.top_number = 1;
    vars().Page.button_column = vars().Page.button_row = vars().Page.horizontal_offset = 0;
    // Has room for "Fond", three digits and the NUL: background 7 gives "Fond007".
    char name[8];
    std::snprintf(name, sizeof name, "Fond%03u", static_cast<unsigned>(chapter.background));
    uint32_t background_position = 0;
    if (FindChapter(name, true, background_position)) {
      LoadChapterText(background_position);
      RedrawWindow();
      DrawBarLine();
      if (pause) Delay(5);
      // The background's lines are released once they are on the screen; the page holds the text
      // of one chapter at a time, and the chapter is drawn over the picture that remains.
      FreePage();
      InitPage();
    }
    vars().Page.top_number = top;
    vars().Page.button_column = column;
    vars().Page.button_row = row;
    vars().Page.horizontal_offset = offset;
  }
  // LoadChapterText takes the chapter from LookupRecord, so its record has to be back there,
  // whether the background was found or not.
  vars().LookupRecord = chapter;
  LoadChapterText(position, chapter.kind == 'T');
  // Only a 'T' chapter is drawn; the lines of any other kind, such as an 'E' script, are loaded
  // but not shown.
  if (vars().CurrentChapter.kind == 'T') {
    DrawChapterFrame();
    RedrawWindow();
  }
  // The pause lets a background chapter be seen; without one the page is ready at once.
  if (pause && chapter.background != 0) Delay(5);
}

void RedrawChapterScreen() {
  // Copies the whole page state, because opening the background and the chapter again resets the
  // cursor, the link target and the horizontal offset.
  const PageState view = vars().Page;
  uint32_t position = 0;
  const std::string_view name(vars().CurrentChapter.name,
                              strnlen(vars().CurrentChapter.name, kChapterNameLength));
  // Besides the position, this lookup brings the chapter's own record back into LookupRecord,
  // which OpenChapter needs.
  if (vars().CurrentChapter.background != 0 && FindChapter(name, false, position)) {
    // The background is only on the screen: it is drawn again from its chapter, then the page.
    // The line numbers are those of the same text, so the view is put back as it was.
    OpenChapter(position, false);
    vars().Page = view;
  } else {
    DrawChapterFrame();
  }
  RedrawWindow();
  ShowStatus(vars().Page.cursor_number, vars().Page.line_count);
}

// ---- page view and navigation ----

void Browse() {
  // Entry 0 stands for "Sommaire" and is never pushed over: GoToChapter fills the entries from 1
  // on.
  vars().History[0] = HistoryEntry{};
  SetName(vars().History[0].name, "Sommaire");
  uint32_t position = 0;
  // A document without "Sommaire" cannot be browsed, since GoBack with an empty history leads
  // there; the reader ends after the message.
  if (!FindChapter("Sommaire", true, position)) return;
  DrawBarLine();
  vars().Page.top_number = 1;
  vars().Page.horizontal_offset = 0;
  vars().Page.button_column = vars().Page.button_row = 0;
  // A miss on "Introduction" sets position to 0 and changes LookupRecord, so "Sommaire" is looked
  // up again and not reused from above.
  if (!FindChapter("Introduction", false, position)) FindChapter("Sommaire", false, position);
  OpenChapter(position);
  SetCursorToPage();
  SelectButton(false);
  for (;;) {
    ShowStatus(vars().Page.cursor_number, vars().Page.line_count);
    const int32_t command = RunPage();
    if (command == kGoBack) {
      GoBack();
    } else if (command == kAskQuit) {
      // On a "no" the loop calls RunPage again, which shows the page over the question box, or
      // runs the script again if the chapter is one.
      if (AskQuit()) return;
    }
    FlushKeyboard();
  }
}

void GoBack() {
  uint32_t position = 0;
  if (vars().HistoryDepth == 0) {
    vars().Page.top_number = 1;
    vars().Page.button_column = vars().Page.button_row = vars().Page.horizontal_offset = 0;
    FindChapter("Sommaire", false, position);
    OpenChapter(position);
    RedrawWindow();
    SelectButton(false);
    return;
  }
  const uint16_t depth = vars().HistoryDepth;
  // The entry at HistoryDepth is the latest one. A copy is used, so opening chapters below cannot
  // disturb it.
  const HistoryEntry entry = vars().History[depth];
  // Set before OpenChapter, because the load picks the top line from top_number and the redraw
  // paints the button at button_row.
  vars().Page.top_number = entry.top_number;
  vars().Page.button_column = entry.button_column;
  vars().Page.button_row = entry.button_row;
  if (FindChapter(entry.name, true, position)) {
    OpenChapter(position);
    // Set only now: InitPage inside OpenChapter puts the offset back to 0.
    vars().Page.horizontal_offset = entry.horizontal_offset;
    // The cursor goes back to its row, so the counter shows what it showed for this view.
    for (int y = vars().Window.top; y < entry.cursor_row && y < vars().Window.bottom; ++y) {
      // The load put the cursor on the top line; each turn takes it one line and one row down. For
      // a saved row 5 in a window that starts at row 2 that is three steps, fewer if the text ends
      // before.
      const PageLine next = NextLine(vars().Page.cursor_line);
      if (vars().Page.cursor_line == kNoLine || next == kNoLine || next == vars().Page.tail) break;
      vars().Page.cursor_line = next;
      ++vars().Page.cursor_number;
      vars().Page.cursor_row = static_cast<uint16_t>(y + 1);
    }
    if (vars().Page.button_column != 0) {
      // InitPage emptied the link target name. One step forward and one back return to the same
      // button, even across the wrap at either end, and fill in the name again.
      SelectButton(false);
      SelectButton(true);
    }
  } else {
    // The chapter in the history can no longer be found, so its saved view is dropped and
    // "Sommaire" opens from its first line.
    vars().Page.link_target_position = vars().TableEnd;
    vars().Page.top_number = 1;
    vars().Page.button_column = vars().Page.button_row = vars().Page.horizontal_offset = 0;
    vars().Page.cursor_column = vars().Window.left;
    vars().Page.cursor_row = vars().Window.top;
    FindChapter("Sommaire", false, position);
    OpenChapter(position);
  }
  SetCursorToPage();
  vars().HistoryDepth = depth - 1;
  ShowStatus(vars().Page.cursor_number, vars().Page.line_count);
  if (vars().Page.button_row != 0) {
    PaintButton(static_cast<uint8_t>(vars().CurrentChapter.selected_button_attribute),
                SelectedCell());
  }
}

bool AskQuit() {
  DrawFrame({.top = 12, .left = 20, .height = 4, .width = 41});
  WriteString("     Voulez-vous quitter ?     ", 13, 24, 0x7F);
  WriteString("[O]ui       [N]on", 14, 31, 0x70);
  WriteString("N", 14, 44, 0x7F);
  if (vars().MousePresent) {
    // Keeps the pointer inside the box: at 8 points a cell, 160 to 464 are columns 21 to 59, and
    // 96 to 104 are rows 13 and 14.
    SetHorizontalRange(160, 464);
    SetVerticalRange(96, 104);
  }
  // Keys typed ahead must not answer a question that has only just appeared.
  FlushKeyboard();
  const char answer = AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N');
  if (answer == 'O') {
    FlushKeyboard();
    WriteString("     Un instant S.V.P.....     ", 13, 24, 0x7F);
    WriteString(" Je fais le m\x82nage en m\x82moire. ", 14, 24, 0x7F);
    // After a "yes" the page is gone, so the caller must leave the browse loop without showing it
    // again.
    FreePage();
    InitPage();
    PointerRangesBack();
    return true;
  }
  PointerRangesBack();
  return false;
}

int32_t CommandOfKey(int32_t value) {
  switch (value) {
    case kKeyEnter:
      return kFollowLink;
    case kKeyTab:
      return kNextButton;
    case kKeyBackspace:
    case kKeyShiftTab:
      return kPreviousButton;
    case kKeyAltP:
      return kPrint;
    case kKeyEsc:
      return kEscape;
    case kKeyAltF1:
      // ReadCommand deals with Alt-F1 itself, before it calls this function, so the key is no
      // command for a page.
      return kNoCommand;
    case kKeyCtrlF:
    case kKeyCtrlG:
      return value;
    default:
      break;
  }
  // Tested before the rule for extended keys, which would pass the key value on unchanged. F3, for
  // one, becomes kFunctionKey1 + 2, the range RunCommand knows.
  if (value >= kKeyF1 && value <= kKeyF10) return value - kKeyF1 + kFunctionKey1;
  if (value > kExtendedKey) return value;
  if (value >= kFirstChapterCharacter && value <= kLastChapterCharacter) return value;
  return kNoCommand;
}

int32_t ReadCommand(uint16_t row) {
  int32_t code = kNoCommand;
  SetCursor(vars().Window.left, row);
  ShowLineNumber(vars().Page.cursor_number);
  HideCursor();
  while (code == kNoCommand) {
    // Makes GetInput treat mouse presses as those of a page, on the window's edge rows and
    // buttons, and not as those of a list dialog.
    vars().ListDialogMode = false;
    const KeyInput input = GetInput();
    const int32_t value = input.extended ? kExtendedKey + input.key : input.key;
    if (value == kKeyAltF1) {
      // Switched here and not through a command, so the reader stays in the same chapter at the
      // same view. The whole chapter is drawn again because the attributes of the buttons are
      // already painted into the cells.
      vars().MonoMode = !vars().MonoMode;
      RedrawChapterScreen();
      SetCursor(vars().Window.left, vars().Page.cursor_row);
    } else {
      code = CommandOfKey(value);
    }
    HideCursor();
  }
  return code;
}

// Opens the chapter the last successful FindChapter found, with its position in
// Page.link_target_position. CurrentChapter and Page must still be those of the chapter being
// left, since they go into the history. A script is loaded but not run; EnterAndRun does that.
void GoToChapter(uint32_t top_number) {
  int index;
  if (vars().HistoryDepth >= kMaxHistory) {
    // A full history loses its oldest entry, number 1, and the others move down one place. The
    // entries run from 0 to kMaxHistory, both included.
    for (int i = 2; i <= kMaxHistory; ++i) vars().History[i - 1] = vars().History[i];
    index = kMaxHistory;
  } else {
    index = ++vars().HistoryDepth;
  }
  HistoryEntry& entry = vars().History[index];
  entry.top_number = vars().Page.top_number;
  entry.button_column = vars().Page.button_column;
  entry.button_row = vars().Page.button_row;
  entry.horizontal_offset = vars().Page.horizontal_offset;
  entry.cursor_row = vars().Page.cursor_row;
  // Has to come before OpenChapter, which replaces CurrentChapter.
  std::memcpy(entry.name, vars().CurrentChapter.name, sizeof entry.name);
  vars().Page.top_number = top_number;
  vars().Page.button_column = vars().Page.button_row = vars().Page.horizontal_offset = 0;
  // The position is passed by value, which matters because InitPage sets link_target_position to 0
  // during the call.
  OpenChapter(vars().Page.link_target_position);
  if (vars().CurrentChapter.kind != 'E') {
    SetCursor(vars().Window.left, vars().Window.top);
    ShowStatus(vars().Page.cursor_number, vars().Page.line_count);
    RedrawWindow();
    SelectButton(false);
  }
}

namespace {

// What RunPage does after a command.
enum class After {
  read,         // reads the next command
  follow_link,  // follows the page's link target name (a script chose it) without reading
  go_back,      // returns kGoBack
  ask_quit,     // returns kAskQuit
};

// Opens a chapter by name; false when there is none.
bool GoTo(std::string_view name, bool show_error) {
  // The position is written straight into the page, so a miss leaves link_target_position at 0
  // while the current chapter stays open.
  if (!FindChapter(name, show_error, vars().Page.link_target_position)) return false;
  GoToChapter();
  return true;
}

// Opens the chapter found just before and runs it when it is a script.
After EnterAndRun() {
  GoToChapter();
  if (vars().CurrentChapter.kind != 'E') return After::read;
  // A script that ends with kFollowLink has put its choice in Page.link_target_name, and
  // OnFollowLink opens that next; any other result goes back to the chapter before.
  return RunScript() == kFollowLink ? After::follow_link : After::go_back;
}

After OnEscape() { return After::go_back; }
After OnQuit() { return After::ask_quit; }

After OnFollowLink() {
  // With no button selected the name is empty, and Enter does nothing.
  if (vars().Page.link_target_name[0] == 0) return After::read;
  // Links followed one after the other with no key read (a script's, or a mouse button held
  // over buttons that lead to each other) go at a tick each past the first few, and hear Esc.
  if (QuitBetweenLinks()) return After::ask_quit;
  const std::string name(vars().Page.link_target_name,
                         strnlen(vars().Page.link_target_name, kChapterNameLength));
  if (FindChapter(name, true, vars().Page.link_target_position)) return EnterAndRun();
  // Nothing was opened, so the window is drawn again where the error box was.
  RedrawWindow();
  return After::read;
}

After OnPrint() {
  if (vars().CurrentChapter.print_allowed) {
    PrintChapter();
    ShowPage();
  }
  return After::read;
}

After OnNextButton() {
  SelectButton(false);
  return After::read;
}

After OnPreviousButton() {
  SelectButton(true);
  return After::read;
}

After OnHelp() {
  GoTo("Aide/Help", true);
  return After::read;
}

After OnHome() {
  GoHome();
  return After::read;
}

After OnEnd() {
  GoEnd();
  return After::read;
}

After OnDown() {
  LineDown(true, true);
  return After::read;
}

After OnUp() {
  LineUp(true);
  return After::read;
}

After OnNextPage() {
  PageDown();
  return After::read;
}

After OnPreviousPage() {
  PageUp();
  return After::read;
}

After OnLeft() {
  if (vars().Page.horizontal_offset > 0) {
    --vars().Page.horizontal_offset;
    ShowPage();
  }
  return After::read;
}

After OnRight() {
  // The same limit as in ShiftHalfWindow: the last offset is the one at which the page's last
  // column stands at the window's right edge.
  if (vars().Page.horizontal_offset + vars().Window.width < kPageColumns) {
    ++vars().Page.horizontal_offset;
    ShowPage();
  }
  return After::read;
}

After OnHalfLeft() {
  ShiftHalfWindow(false);
  return After::read;
}

After OnHalfRight() {
  ShiftHalfWindow(true);
  return After::read;
}

After OnSearch() {
  SearchCommand();
  return After::read;
}

After OnNextHit() {
  NextHitCommand();
  return After::read;
}

// Back to "Sommaire" with an empty history.
After OnContents() {
  uint32_t position = 0;
  if (FindChapter("Sommaire", true, position)) {
    vars().Page.top_number = 1;
    vars().Page.button_column = vars().Page.button_row = 0;
    // The history is emptied only once "Sommaire" is found, so a failed lookup still leaves a way
    // back.
    vars().HistoryDepth = 0;
    OpenChapter(position);
    RedrawWindow();
    SelectButton(false);
    ShowStatus(vars().Page.cursor_number,
               vars().Page.line_count);  // as any chapter opening shows it
  }
  return After::read;
}

After OnIndex() {
  const bool chosen = KeywordIndex();
  // The list has covered the page, so it is drawn again first. LookupRecord and the link target
  // position must still be those of the chosen chapter when EnterAndRun follows.
  RedrawWindow();
  return chosen ? EnterAndRun() : After::read;
}

After OnHistory() {
  if (vars().HistoryDepth == 0) return After::read;
  const bool chosen = HistoryList();
  RedrawWindow();
  // A choice goes out as go_back: Browse then calls GoBack, which opens the entry at HistoryDepth,
  // the one the list has to leave current.
  return chosen ? After::go_back : After::read;
}

struct CommandHandler {
  int32_t code;
  After (*run)();
};

// The commands of a page, each with its handler. F2 to F10 and the chapter characters, which
// open the chapter of their name, are ranges: RunCommand handles them after this table.
constexpr CommandHandler kCommandHandlers[] = {
    {kEscape, OnEscape},        {kKeyAltX, OnQuit},          {kFollowLink, OnFollowLink},
    {kPrint, OnPrint},          {kNextButton, OnNextButton}, {kPreviousButton, OnPreviousButton},
    {kFunctionKey1, OnHelp},    {kKeyHome, OnHome},          {kKeyEnd, OnEnd},
    {kKeyDown, OnDown},         {kKeyPgDn, OnNextPage},      {kKeyUp, OnUp},
    {kKeyPgUp, OnPreviousPage}, {kKeyLeft, OnLeft},          {kKeyRight, OnRight},
    {kKeyCtrlHome, OnContents}, {kKeyCtrlPgDn, OnIndex},     {kKeyCtrlPgUp, OnHistory},
    {kKeyCtrlLeft, OnHalfLeft}, {kKeyCtrlF, OnSearch},       {kKeyCtrlRight, OnHalfRight},
    {kKeyCtrlG, OnNextHit},
};

// The table is tried first, so a code it lists never reaches the name ranges below. A code that
// matches nothing is ignored.
After RunCommand(int32_t code) {
  for (const CommandHandler& handler : kCommandHandlers) {
    if (handler.code == code) return handler.run();
  }
  if (code > kFunctionKey1 && code <= kFunctionKey10) {
    // F2 has the code kFunctionKey1 + 1 and opens the chapter "F2". A missing chapter gives no
    // message, because a document need not define these keys.
    GoTo("F" + std::to_string(code - kFunctionKey1 + 1), false);
  } else if (code >= kFirstChapterCharacter && code <= kLastChapterCharacter) {
    GoTo(std::string(1, static_cast<char>(code)), false);
  }
  return After::read;
}

}  // namespace

// Runs the current chapter until a command leaves it, and returns kGoBack or kAskQuit. Links are
// followed inside this loop, so CurrentChapter may be quite another one at the end than at the
// start.
int32_t RunPage() {
  After next = After::read;
  if (vars().CurrentChapter.kind == 'E') {
    // A script that calls no chapter goes back; that is a hop as well, which a loop of scripts
    // (one back on itself, say) makes without reading a key.
    if (RunScript() != kFollowLink) return QuitBetweenLinks() ? kAskQuit : kGoBack;
    next = After::follow_link;
  } else {
    PushCursor();
    ShowPage();
    PopCursor();
  }
  for (;;) {
    const int32_t code =
        next == After::follow_link ? kFollowLink : ReadCommand(vars().Page.cursor_row);
    // When this gives follow_link, the next turn follows the script's target at once without
    // reading a key, so a chain of scripts runs on by itself.
    next = RunCommand(code);
    if (next == After::go_back) return kGoBack;
    if (next == After::ask_quit) return kAskQuit;
    HideCursor();
  }
}

// ---- scrolling, buttons and mouse ----

void RedrawWindow() {
  PushCursor();
  HideCursor();
  // RenderLine takes its line from Page.cursor_line, so the cursor line and number are borrowed to
  // walk down the window and are put back after the loop.
  const PageLine cursor_line = vars().Page.cursor_line;
  const uint32_t cursor_number = vars().Page.cursor_number;
  vars().Page.cursor_line = vars().Page.top_line;
  vars().Page.cursor_number = vars().Page.top_number;
  for (int r = vars().Window.top; r <= vars().Window.bottom; ++r) {
    const int line = r - vars().Window.top + 1;
    // From the tail on, rows are rendered empty; the tail is the end line, or the last line read
    // so far while a long chapter loads.
    if (vars().Page.cursor_line != kNoLine && vars().Page.cursor_line != vars().Page.tail) {
      RenderLine(line, false);
      vars().Page.cursor_line = NextLine(vars().Page.cursor_line);
    } else {
      RenderLine(line, true);
    }
    ++vars().Page.cursor_number;
  }
  vars().Page.cursor_line = cursor_line;
  vars().Page.cursor_number = cursor_number;
  // Rendering rewrites the cells and their attributes, so the selected button has to be painted
  // after all rows are done.
  if (vars().Page.button_row != 0) {
    PaintButton(static_cast<uint8_t>(vars().CurrentChapter.selected_button_attribute),
                SelectedCell());
  }
  ShowPage();
  ShowLineNumber(vars().Page.cursor_number);
  PopCursor();
  HideCursor();
}

void LineDown(bool refresh, bool render) {
  int x = 1, y = 1;
  // The starting row is the one the screen cursor is on, not Page.cursor_row, so the cursor must
  // be on the page when this is called; GoHome and GoBack place it for that reason.
  GetCursor(x, y);
  HideCursor();
  StepDown(y, refresh, render);
  SetCursor(x, y);
  vars().Page.cursor_column = static_cast<uint16_t>(x);
  vars().Page.cursor_row = static_cast<uint16_t>(y);
  // The selected button has scrolled out, or there was none. PageDown passes refresh as false and
  // so puts off the search for a new button until its last line is done.
  if (vars().Page.button_row == 0) {
    vars().Page.button_column = 0;
    vars().Page.link_target_name[0] = 0;
    if (refresh) SelectButton(false);
  }
  HideCursor();
}

void LineUp(bool refresh) {
  int x = 1, y = 1;
  GetCursor(x, y);
  HideCursor();
  for (;;) {
    const PageLine line = vars().Page.cursor_line;
    // The first line of the chapter ends the walk; the cursor stays there and nothing scrolls.
    if (line == kNoLine || PreviousLine(line) == kNoLine) break;
    vars().Page.cursor_line = PreviousLine(line);
    --vars().Page.cursor_number;
    // On the top row the text scrolls and the walk ends; on any other row the loop only moves the
    // cursor up. One call therefore takes the cursor to the top row and then scrolls one line, as
    // StepDown does downwards.
    if (y <= vars().Window.top) {
      vars().Page.top_line = vars().Page.cursor_line;
      --vars().Page.top_number;
      ScrollPage(1, TextAttribute(), false);
      RenderLine(1, false);
      if (refresh) ShowPage();
      if (vars().Page.button_row > 0 &&
          vars().Page.button_row < vars().Window.bottom - vars().Window.top) {
        ++vars().Page.button_row;
      } else {
        vars().Page.button_row = 0;
      }
      break;
    }
    --y;
  }
  SetCursor(x, y);
  vars().Page.cursor_column = static_cast<uint16_t>(x);
  vars().Page.cursor_row = static_cast<uint16_t>(y);
  if (vars().Page.button_row == 0) {
    vars().Page.button_column = 0;
    vars().Page.link_target_name[0] = 0;
    if (refresh) SelectButton(true);
  }
  HideCursor();
}

void PageDown() {
  // Without a selection the line steps have no button row to move along and no painted button to
  // carry with the text.
  DeselectButton();
  for (vars().PageCounter = 0; vars().PageCounter < vars().Window.height; ++vars().PageCounter)
    LineDown(false, true);
  ShowPage();
  SelectButton(false);
}

void PageUp() {
  DeselectButton();
  // Works as in PageDown: the first step runs to the top row and scrolls one line, the rest scroll
  // one line each, and the page is shown only once at the end.
  for (vars().PageCounter = 0; vars().PageCounter < vars().Window.height; ++vars().PageCounter)
    LineUp(false);
  ShowPage();
  SelectButton(false);
}

void GoHome() {
  HideCursor();
  DeselectButton();
  vars().Page.cursor_number = 1;
  vars().Page.cursor_column = vars().Window.left;
  vars().Page.cursor_row = vars().Window.top;
  SetCursorToPage();
  // In an empty page head is kNoLine, and RedrawWindow then renders blank rows.
  vars().Page.cursor_line = vars().Page.top_line = vars().Page.head;
  vars().Page.top_number = 1;
  PushCursor();
  ClearPage(TextAttribute());
  RedrawWindow();
  PopCursor();
  SelectButton(false);
}

void GoEnd() {
  HideCursor();
  DeselectButton();
  ClearPage(TextAttribute());
  // The cursor is placed once, at the end of the walk.
  int x = 1, y = 1;
  GetCursor(x, y);
  // Only line numbers and the row are worked out here; the window is rendered once by RedrawWindow
  // below, so a long chapter takes no longer than a short one.
  StepToEnd(y);
  SetCursor(x, y);
  vars().Page.cursor_column = static_cast<uint16_t>(x);
  vars().Page.cursor_row = static_cast<uint16_t>(y);
  if (vars().Page.button_row == 0) {
    vars().Page.button_column = 0;
    vars().Page.link_target_name[0] = 0;
  }
  HideCursor();
  RedrawWindow();
  SelectButton(false);
}

void PaintButton(uint8_t attribute, int start) {
  if (vars().MonoMode) {
    // Monochrome has just two looks for a button, 0x0F plain and 0x7F selected. When the chapter
    // gives both states the same attribute they cannot be told apart, and the button is painted as
    // selected.
    const bool plain =
        attribute == vars().CurrentChapter.button_attribute &&
        vars().CurrentChapter.button_attribute != vars().CurrentChapter.selected_button_attribute;
    attribute = plain ? 0x0F : 0x7F;
  }
  const int cells = kPageLines * kPageColumns;
  // start is the cell of the opening character, which is left as it is; painting begins behind it
  // and ends before the closing one. The limit of one page width stops a button that is never
  // closed.
  for (int k = 1, cell = start + 1; k <= kPageColumns && cell >= 0 && cell < cells; ++k, ++cell) {
    if (CellChar(cell) == CloseChar()) break;
    vars().PageBuffer[static_cast<size_t>(cell) * 2 + 1] = attribute;
  }
}

int FindButton(int start, int count, bool backward) {
  int found = kNoCell;
  const int cells = kPageLines * kPageColumns;
  // The cell is tested against the page as well as the count, so a start of -1 or one past the end
  // finds nothing and reads nothing.
  for (int k = 0, cell = start; k < count && cell >= 0 && cell < cells; ++k) {
    if (CellChar(cell) == OpenChar()) {
      found = cell;
      break;
    }
    cell += backward ? -1 : 1;
  }
  vars().ButtonLabel[0] = 0;
  if (found == kNoCell) return kNoCell;
  int n = 0;
  // The label may run on past the cells searched, up to the closing character, the end of the page
  // or 78 characters. It is empty when no button was found.
  for (int cell = found + 1; n < 78 && cell < cells && CellChar(cell) != CloseChar(); ++cell) {
    vars().ButtonLabel[n++] = static_cast<char>(CellChar(cell));
  }
  vars().ButtonLabel[n] = 0;
  return found;
}

void SelectButton(bool backward) {
  // Other kinds have no buttons on a page, so the selection is left as it is.
  if (vars().CurrentChapter.kind != 'T') return;
  int found = kNoCell;
  const int area = WindowArea();
  if (vars().Page.button_row != 0) {
    const int s = SelectedCell();
    PaintButton(static_cast<uint8_t>(vars().CurrentChapter.button_attribute), s);
    if (backward) {
      // Going back there are exactly s cells before cell s, from s - 1 down to 0. With the button
      // in cell 0 the count is 0, nothing is found, and the search goes on from the window's end.
      found = FindButton(s - 1, s, true);
    } else {
      found = FindButton(s + 1, area - (s + 1), false);
    }
  }
  if (found == kNoCell) {
    // Reached with no selection or with no further button in that direction; searching the whole
    // window makes Tab go round, and a single button finds itself again.
    if (backward) {
      found = FindButton(area - 1, area, true);
    } else {
      found = FindButton(0, area, false);
    }
  }
  if (found != kNoCell) {
    // The name of the chapter to open is the button's label, cut at the length of a chapter name.
    // Clearing the whole field first removes the rest of a longer name.
    std::memset(vars().Page.link_target_name, 0, sizeof vars().Page.link_target_name);
    std::memcpy(vars().Page.link_target_name, vars().ButtonLabel,
                strnlen(vars().ButtonLabel, kChapterNameLength));
    // The reverse of SelectedCell: cell kPageColumns + 4 gives row 2, column 5.
    vars().Page.button_row = static_cast<uint16_t>(found / kPageColumns + 1);
    vars().Page.button_column =
        static_cast<uint16_t>(found - (vars().Page.button_row - 1) * kPageColumns + 1);
    PaintButton(static_cast<uint8_t>(vars().CurrentChapter.selected_button_attribute), found);
  } else {
    vars().Page.button_row = vars().Page.button_column = 0;
    vars().Page.link_target_name[0] = 0;
  }
  ShowPage();
}

// Changes only the buffer and the state; the caller shows the page, as PageDown does after its
// last step.
void DeselectButton() {
  if (vars().Page.button_row != 0) {
    PaintButton(static_cast<uint8_t>(vars().CurrentChapter.button_attribute), SelectedCell());
  }
  vars().Page.button_row = vars().Page.button_column = 0;
  vars().Page.link_target_name[0] = 0;
}

namespace {

// Columns count from 1 and both ends belong to the zone. A zone that repeats gives its key again
// while the button is held; the others give it once for each press.
struct BarZone {
  int first, last;
  uint16_t key;
  bool extended;
  bool repeats;
};
// The bar line's parts, as the bar line draws them, and the keys they give.
constexpr BarZone kBarZones[] = {
    {1, 5, kScanHome, true, false},       {7, 9, kScanEnd, true, false},
    {11, 11, kScanPgUp, true, false},     {13, 13, kScanPgDn, true, false},
    {15, 15, kScanUp, true, true},        {17, 17, kScanDown, true, true},
    {19, 19, kScanLeft, true, true},      {21, 21, kScanRight, true, true},
    {32, 35, kCharTab, false, false},     {37, 40, kScanShiftTab, true, false},
    {42, 44, kCharEnter, false, false},   {46, 48, kCharEsc, false, false},
    {50, 54, kScanCtrlPgDn, true, false}, {66, 70, kScanCtrlHome, true, false},
    {72, 80, kScanF1, true, false},
};

// The key of a press on the window's edge rows or, in a list dialog, on its key hint.
void EdgeKeys(KeyInput& input) {
  uint16_t& key = input.key;
  bool& extended = input.extended;
  const int row = vars().PointerRow;
  const int column = vars().PointerColumn;
  // On a page the left button on an edge row moves by a line and the right one by a page. Both
  // buttons together, or any other row, leave the key at 0, which GetInput takes as no key.
  if (!vars().ListDialogMode) {
    const bool left = vars().LeftButton && !vars().RightButton;
    const bool right = vars().RightButton && !vars().LeftButton;
    if (row == vars().Window.bottom && (left || right)) {
      key = left ? kScanDown : kScanPgDn;
    } else if (row == vars().Window.top && (left || right)) {
      key = left ? kScanUp : kScanPgUp;
    } else {
      return;
    }
    extended = true;
    // Sets the pace of the repetition while the button is held.
    Delay(3);
    return;
  }
  if (vars().LeftButton && row == 21) {
    if (column >= 34 && column <= 38) {
      // Waiting for the release keeps the same press from acting again on whatever the dialog
      // gives way to.
      WaitButtonsReleased();
      key = kCharEsc;
    } else if (column == 40) {
      key = kScanPgUp, extended = true;
      Delay(5);
    } else if (column == 42) {
      key = kScanUp, extended = true;
      Delay(2);
    } else if (column == 44) {
      key = kScanDown, extended = true;
      Delay(2);
    } else if (column == 46) {
      key = kScanPgDn, extended = true;
      Delay(5);
    } else if (column >= 48 && column <= 52) {
      WaitButtonsReleased();
      key = kCharEnter;
    }
  } else if (vars().RightButton) {
    WaitButtonsReleased();
    key = kCharEsc;
  }
}

// A left click inside the window: on a button (found walking left from the cell under the
// pointer) it selects that button and gives Enter.
bool ClickOnButton(uint16_t& key) {
  const int row = vars().PointerRow;
  const int column = vars().PointerColumn;
  if (row < vars().Window.top || row > vars().Window.bottom || column < vars().Window.left ||
      column > vars().Window.right) {
    return false;
  }
  const int window_row = row - vars().Window.top + 1;
  // Turns the screen column into a page column, which has to include the part scrolled out on the
  // left: window left 2, pointer column 10 and offset 5 give 10 - 2 + 1 + 5 = 14.
  const int page_column = column - vars().Window.left + 1 + vars().Page.horizontal_offset;
  if (page_column > kPageColumns) return false;
  int open_column = 0;
  for (int c = page_column; c >= 1; --c) {
    const uint8_t ch = CellChar((window_row - 1) * kPageColumns + c - 1);
    if (ch == OpenChar()) {
      open_column = c;
      break;
    }
    // A closing character met first means the pointer is behind a button and not on one.
    if (ch == CloseChar()) break;
  }
  if (open_column == 0) return false;
  for (int attempt = 0; attempt < 26; ++attempt) {
    // Tested before the selection moves on, so a click on the button already selected gives Enter
    // at once. The others are reached by going round with SelectButton, which also sets the link
    // target that Enter will follow.
    if (vars().Page.button_row == window_row && vars().Page.button_column == open_column) {
      key = kCharEnter;
      return true;
    }
    SelectButton(false);
  }
  return true;  // on a button that could not be reached: no key
}

}  // namespace

KeyInput GetInput() {
  KeyInput input;
  // Without a mouse there is nothing to poll, and the reader can simply wait in ReadKey.
  if (!vars().MousePresent) {
    input.extended = ReadKey(input.key);
    return input;
  }
  for (;;) {
    ShowPointer();
    vars().LeftButton = vars().RightButton = false;
    GetMouseState(vars().LeftButton, vars().RightButton, vars().PointerX, vars().PointerY);
    UpdatePointerCell();
    // The bar line can be clicked only while the window leaves row 25 free; otherwise that row is
    // part of the page.
    if (vars().PointerRow == 25 && vars().LeftButton && vars().Window.bottom < 25) {
      for (const BarZone& zone : kBarZones) {
        if (vars().PointerColumn < zone.first || vars().PointerColumn > zone.last) continue;
        input.key = zone.key;
        input.extended = zone.extended;
        if (zone.repeats) {
          Delay(3);
        } else {
          WaitButtonsReleased();
        }
        break;
      }
    } else if (vars().RightButton) {
      // Away from the window's top and bottom rows the right button means Esc; on those two rows
      // EdgeKeys decides, which on a page gives PgUp or PgDn.
      if (vars().PointerRow != vars().Window.top && vars().PointerRow != vars().Window.bottom) {
        WaitButtonsReleased();
        input.key = kCharEsc;
      } else {
        EdgeKeys(input);
      }
    } else if (vars().LeftButton && !vars().ListDialogMode) {
      // The button goes first, so a link on an edge row is followed and does not scroll. When
      // ClickOnButton returns true without a key, the loop just goes round again.
      if (!ClickOnButton(input.key)) EdgeKeys(input);
    } else {
      EdgeKeys(input);
    }
    if (input.key != 0) return input;
    // ReadKey is called only when a key is waiting; otherwise it would block and the mouse would
    // no longer be looked at.
    if (KeyPressed()) {
      input.extended = ReadKey(input.key);
      return input;
    }
  }
}

}  // namespace volumina
