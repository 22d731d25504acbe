// MEMV: the reader core -- start-up and shut-down, the appended document, chapter lookup and
// loading, the command loop with its history, scrolling, button selection and mouse input --
// and the list dialogs (keyword index, history list, printing).
#pragma once

#include <cstdint>
#include <string_view>

namespace volumina {

// ---- start-up and shut-down ----

// The program: starts the modules, reads the switch ("/CGA" or "/NB", any case, only the first
// argument), runs the reader, leaves the closing screen and ends with exit code 0. Fatal errors
// end it with 100 (DOS before 3.00 and no VOLUMINA.EXE here), 101 (program file not found) or
// 102 (no valid document). Never returns.
[[noreturn]] void ReaderMain(int argc, char** argv);
// Reads the first argument the way the switch is read: blanks skipped, a quoted argument up to
// its quote, otherwise up to a blank or a "/" that is not first; at most 6 characters, upper-cased.
std::string_view ReadSwitch(std::string_view command_line, char (&buffer)[7]);
// Mouse set-up, the program file, the document, then Browse.
void RunReader();
// Shows the box of a fatal error (100, 101 or 102), waits for a key or click, restores the
// screen and ends the program with that exit code.
[[noreturn]] void FatalError(int code);
// The logo box of the closing screen.
void ShowCredits();
// The closing screen (frames, texts and logo), drawn on a cleared screen.
void DrawClosingScreen();

// ---- the document and its chapters ----

// Opens the program file, checks the signature after the executable image and sets TableStart
// and TableEnd; FatalError(102) on a bad document.
void OpenDocument(const char* name);
// Looks *name* up (cut or blank-padded to 20 characters) in the sorted table, one record read
// per probe into LookupRecord. Not found: position 0, and with *show_error* the box
// "<name> n'est pas un chapitre défini".
bool FindChapter(std::string_view name, bool show_error, uint32_t& position);
// Reads record number *number* (from 1) into LookupRecord and its text position; false when
// the file does not hold the whole record.
bool ReadChapterRecord(uint32_t number, uint32_t& position);
// Shows the chapter of LookupRecord whose text is at *position*: its background chapter first,
// then its text, frame and window. Releases the page of the chapter leaving the screen.
void OpenChapter(uint32_t position);
// Makes LookupRecord current and reads its text into the page.
void LoadChapterText(uint32_t position);

// ---- page view and navigation ----

void Browse();
// Main-loop commands of RunPage.
constexpr int32_t kGoBack = 0;
constexpr int32_t kAskQuit = 3;
int32_t RunPage();
// Command codes.
constexpr int32_t kFollowLink = 300;
constexpr int32_t kPrint = 303;
constexpr int32_t kNextButton = 304;
constexpr int32_t kPreviousButton = 305;
constexpr int32_t kFunctionKey1 = 309;  // F1 .. F10: 309 .. 318
void ReadCommand(uint16_t row, int32_t& code);
// The command code of one key value (character, or 1000 + scan code), 0 for an ignored key.
// Alt-F1 (1104) gives 0 too: ReadCommand switches mono mode over for it.
int32_t CommandOfKey(int32_t key_value);
void GoToChapter();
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
void FindButton(int start, int count, bool backward, int& found);
extern char ButtonLabel[79];
// Waits for a key or a mouse action turned into a key.
void GetInput(uint16_t& key, bool& extended);

// ---- list dialogs (keyword index, history list, printing) ----

// True when the user chose a chapter (Page.link_target_position is then set).
bool KeywordIndex();
// True when the user chose an entry (the history is left so that going back reaches it).
bool HistoryList();
void PrintChapter();

}  // namespace volumina
