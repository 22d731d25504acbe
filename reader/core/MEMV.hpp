// MEMV: the reader core -- start-up and shut-down, the appended document, chapter lookup and
// loading, the command loop with its history, scrolling, button selection and mouse input.
// The list dialogs it opens are in ListDialogs and Printing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "reader/screen/Qvideo.hpp"

namespace volumina {

// ---- start-up and shut-down ----

// The program: starts the modules, reads the switch ("/CGA" or "/NB", any case, only the first
// argument), runs the reader, leaves the closing screen and ends with exit code 0. Fatal errors
// end it with 100 (DOS before 3.00 and no VOLUMINA.EXE here), 101 (program file not found) or
// 102 (no valid document). Never returns.
[[noreturn]] void ReaderMain(int argc, char** argv);
// Starts every module of the reader once, each after the modules it uses: the shared variables
// back to their start values, then SOURIS, Qvideo, Saisie and Fonction (which hooks the timer).
// Needs the machine's host attached; a page still held must be released (FreePage) before.
void StartModules();
// Reads the first argument the way the switch is read: blanks skipped, a quoted argument up to
// its quote, otherwise up to a blank or a "/" that is not first; at most 6 characters, upper-cased.
std::string_view ReadSwitch(std::string_view command_line, char (&buffer)[7]);
// Mouse set-up, the program file, the document, then Browse.
void RunReader();
// The fatal errors, by their exit codes.
constexpr int kFatalOldDos = 100;         // DOS before 3.00 and no VOLUMINA.EXE here
constexpr int kFatalNoProgramFile = 101;  // the program file is not found
constexpr int kFatalBadDocument = 102;    // no valid document after the executable
// Shows the box of a fatal error (one of the codes above), waits for a key or click, restores
// the screen and ends the program with that exit code.
[[noreturn]] void FatalError(int code);
// The logo box of the closing screen.
void ShowCredits();
// The closing screen (frames, texts and logo), drawn on a cleared screen.
void DrawClosingScreen();

// ---- the document and its chapters ----

// Opens the program file, checks the signature after the executable image and sets TableStart
// and TableEnd; FatalError(kFatalBadDocument) on a bad document.
void OpenDocument(const char* name);
// Looks *name* up (cut or blank-padded to 20 characters) in the sorted table, one record read
// per probe into LookupRecord. Not found: position 0, and with *show_error* the box
// "<name> n'est pas un chapitre défini".
bool FindChapter(std::string_view name, bool show_error, uint32_t& position);
// Reads record number *number* (from 1) into LookupRecord; its text position, or nothing when
// the file does not hold the whole record.
[[nodiscard]] std::optional<uint32_t> ReadChapterRecord(uint32_t number);
// Shows the chapter of LookupRecord whose text is at *position*: its background chapter first,
// then its text, frame and window. Releases the page of the chapter leaving the screen.
// *pause*: the background and the page are each given a moment on the screen.
void OpenChapter(uint32_t position, bool pause = true);
// The current chapter's whole screen drawn again (after Alt-F1 switched mono mode over): its
// background, frame, window and status; the view (top line, cursor, button, offset) stays.
void RedrawChapterScreen();
// Makes LookupRecord current and reads its text into the page; a framed (page) chapter shows
// its frame and first window as soon as their lines are read.
void LoadChapterText(uint32_t position, bool framed = false);

// ---- page view and navigation ----

// Key values, as ReadCommand builds them from GetInput: the character code of an ordinary key,
// kExtendedKey + the BIOS scan code of an extended one (character code 0).
constexpr int32_t kExtendedKey = 1000;
constexpr int32_t kKeyBackspace = kCharBackspace;
constexpr int32_t kKeyTab = kCharTab;
constexpr int32_t kKeyEnter = kCharEnter;
constexpr int32_t kKeyEsc = kCharEsc;
constexpr int32_t kKeyCtrlF = 0x06;  // the search, and the next hit of the last one
constexpr int32_t kKeyCtrlG = 0x07;
constexpr int32_t kKeyShiftTab = kExtendedKey + kScanShiftTab;
constexpr int32_t kKeyAltP = kExtendedKey + kScanAltP;
constexpr int32_t kKeyAltX = kExtendedKey + kScanAltX;
constexpr int32_t kKeyF1 = kExtendedKey + kScanF1;  // F1 .. F10: 1059 .. 1068
constexpr int32_t kKeyF10 = kExtendedKey + kScanF10;
constexpr int32_t kKeyHome = kExtendedKey + kScanHome;
constexpr int32_t kKeyUp = kExtendedKey + kScanUp;
constexpr int32_t kKeyPgUp = kExtendedKey + kScanPgUp;
constexpr int32_t kKeyLeft = kExtendedKey + kScanLeft;
constexpr int32_t kKeyRight = kExtendedKey + kScanRight;
constexpr int32_t kKeyEnd = kExtendedKey + kScanEnd;
constexpr int32_t kKeyDown = kExtendedKey + kScanDown;
constexpr int32_t kKeyPgDn = kExtendedKey + kScanPgDn;
constexpr int32_t kKeyAltF1 = kExtendedKey + kScanAltF1;
constexpr int32_t kKeyCtrlLeft = kExtendedKey + kScanCtrlLeft;
constexpr int32_t kKeyCtrlRight = kExtendedKey + kScanCtrlRight;
constexpr int32_t kKeyCtrlPgDn = kExtendedKey + kScanCtrlPgDn;
constexpr int32_t kKeyCtrlHome = kExtendedKey + kScanCtrlHome;
constexpr int32_t kKeyCtrlPgUp = kExtendedKey + kScanCtrlPgUp;
// The characters that open the one-character chapter of their name.
constexpr int32_t kFirstChapterCharacter = 33;
constexpr int32_t kLastChapterCharacter = 166;

// Command codes. Esc, Ctrl-F and Ctrl-G give their key value; every other extended key (above
// kExtendedKey) and every chapter character gives its key value too.
constexpr int32_t kNoCommand = 0;  // an ignored key
constexpr int32_t kEscape = kKeyEsc;
constexpr int32_t kFollowLink = 300;
constexpr int32_t kPrint = 303;
constexpr int32_t kNextButton = 304;
constexpr int32_t kPreviousButton = 305;
constexpr int32_t kFunctionKey1 = 309;  // F1 .. F10: 309 .. 318
constexpr int32_t kFunctionKey10 = 318;

void Browse();
// Main-loop commands of RunPage.
constexpr int32_t kGoBack = 0;
constexpr int32_t kAskQuit = 3;
[[nodiscard]] int32_t RunPage();
// Reads keys until one gives a command, with the cursor on *row* of the window's left column;
// the command code (never kNoCommand).
[[nodiscard]] int32_t ReadCommand(uint16_t row);
// The command code of one key value, kNoCommand for an ignored key. Alt-F1 gives it too:
// ReadCommand switches mono mode over for it.
[[nodiscard]] int32_t CommandOfKey(int32_t key_value);
// Follows a link to the chapter found just before: the one on screen goes into the history, the
// new one opens with line *top_number* at the top of the window.
void GoToChapter(uint32_t top_number = 1);
// Pops the history (or shows "Sommaire" when it is empty).
void GoBack();
// The quit question; true when the answer is "O" (the page is then released).
bool AskQuit();

// ---- scrolling, buttons and mouse ----

void RedrawWindow();
void LineDown(bool refresh, bool render);
void LineUp(bool refresh);
void PageDown();
void PageUp();
void GoHome();
void GoEnd();
void SelectButton(bool backward);
void DeselectButton();
// Gives the cells after the opening character at cell index *start* the attribute, up to the
// closing character (at most 132 cells).
void PaintButton(uint8_t attribute, int start);
// No button found.
constexpr int kNoCell = -1;
// Looks at *count* cells from *start* on, in the given direction, for the opening character;
// on a match copies the label (at most 78 characters, up to the closing one) into ButtonLabel.
// The cell index of the opening character found, or kNoCell.
[[nodiscard]] int FindButton(int start, int count, bool backward);
// One key: a character code, or the BIOS scan code of an extended key (character code 0).
struct KeyInput {
  uint16_t key = 0;
  bool extended = false;
};
// Waits for a key or a mouse action turned into a key.
[[nodiscard]] KeyInput GetInput();

}  // namespace volumina
