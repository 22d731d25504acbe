// MemvVars: the reader's shared variables -- the document, the two chapter records, the page
// window, the page (a list of numbered lines) and its state, the read buffer, the
// history and the cursor stack.
//
// Every module of the reader reads and writes them through vars(). Positions are 1-based
// screen positions unless a field says otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "docformat/docformat.hpp"
#include "pc/machine.hpp"
#include "reader/script/ANALLEXI.hpp"

namespace volumina {

// The document's constants (docformat), under the reader's names.
constexpr std::string_view kVersionText = docformat::kVersionText;
constexpr std::string_view kSignatureTail = docformat::kSignatureTail;
constexpr std::string_view kSignaturePrefix = docformat::kSignaturePrefix;
constexpr uint8_t kTextKey = docformat::kTextKey;
constexpr uint32_t kSignatureSize = docformat::kSignatureSize;
constexpr uint32_t kTableHeaderSize = docformat::kTableOffset;
constexpr uint32_t kChapterRecordSize = docformat::kRecordSize;
constexpr int kChapterNameLength = docformat::kNameSize;
constexpr int kMaxLineLength = docformat::kMaxLine;
constexpr uint8_t kEndLineMark = docformat::kEndLineMark;

// The page buffer is this wide.
constexpr int kPageColumns = 132;
constexpr int kPageLines = 25;
// ReadPageText reads the stored text in blocks of this size.
constexpr uint32_t kReadBufferSize = 12288;

// The history: entry 0 always describes "Sommaire", entries 1 to kMaxHistory are in use.
constexpr int kMaxHistory = 50;
// The cursor stack holds entries 1 to kMaxCursorDepth.
constexpr int kMaxCursorDepth = 10;

// ---- start-up ----

// The program file's full name, NUL-terminated. It holds a whole host path: a DOS-sized
// name would refuse to start from any deep directory.
constexpr size_t kProgramNameSize = 4096;

// ---- the document ----

// A chapter record in memory, filled from the 66 stored bytes by ReadChapterRecord.
struct ChapterRecord {
  char name[kChapterNameLength + 1] = {};  // blank-padded, then a 0
  char reserved = 0;
  char kind = 0;  // 'T' a text page, 'E' a script chapter
  uint16_t status_row = 0, status_column = 0, status_attribute = 0;
  uint16_t title_row = 0, title_column = 0, title_attribute = 0;
  uint16_t frame_top = 0, frame_bottom = 0, frame_left = 0, frame_right = 0;
  uint16_t frame_style = 0;
  uint16_t upper_attribute = 0, lower_attribute = 0, text_attribute = 0;
  uint16_t frame_shadow = 0;
  uint8_t background = 0;  // 0 none, else "Fond" + three digits is shown first
  uint16_t selected_button_attribute = 0, button_attribute = 0;
  bool print_allowed = false;
  uint16_t button_open = 0, button_close = 0;  // low byte: the delimiter characters
  uint16_t show_delimiters = 0;                // 0: delimiters drawn in the background colour
};

// ---- the page ----

// The inside of the current chapter's frame.
struct PageWindow {
  uint16_t top = 3, bottom = 23, right = 79, left = 2, height = 21, width = 78;
};

// A line of the page by its number from 1; kNoLine is the list's NIL. After a complete load the
// tail is the end line's empty line, number line_count + 1. The text stays in the document
// (LECTMR3 keeps where every line starts); ReadLine, NextLine and PreviousLine walk it.
using PageLine = uint32_t;
inline constexpr PageLine kNoLine = 0;

struct PageState {
  PageLine head = kNoLine;         // first line; kNoLine when the page is empty
  PageLine tail = kNoLine;         // last line (after a full load: the empty end line)
  PageLine cursor_line = kNoLine;  // line at the cursor's row
  PageLine top_line = kNoLine;     // line on the window's first row
  uint32_t top_number = 1;  // number (from 1) of the top line; before a load, the one to become it
  uint16_t cursor_column = 0;      // screen column of the (hidden) cursor
  uint16_t cursor_row = 0;         // screen row of the cursor
  uint16_t horizontal_offset = 0;  // first page column shown (0 = leftmost)
  uint32_t line_count = 0;         // lines of the page, the end line not counted
  uint32_t cursor_number = 0;      // number of the cursor line
  uint16_t button_column = 0;      // 1-132: the selected button's opening character
  uint16_t button_row = 0;         // 1-window height; 0 = no button selected
  uint32_t link_target_position = 0;
  char link_target_name[82] = {};  // the selected button's (or a script's) chapter; 20 used
};

// ---- history ----

struct HistoryEntry {
  uint32_t top_number = 1;
  uint16_t button_column = 0;
  uint16_t button_row = 0;
  uint16_t horizontal_offset = 0;
  char name[kChapterNameLength + 1] = {};
  // The cursor's screen row, so that going back shows the same line number for the same view
  // (0: the window's first row).
  uint16_t cursor_row = 0;
};

// Every variable the reader's modules share, in one place: each module reads and writes its
// fields through vars() (vars().Page, vars().Ticks, ...). Fields keep the modules' names.
struct MemvVars {
  // ---- start-up ----
  uint16_t SavedVideoMode = 3;  // BIOS mode found at start; restored at every exit
  bool RetraceMode = false;     // "/CGA": page copies wait for the display retrace
  bool MonoMode = false;        // "/NB" or Alt-F1: monochrome attributes everywhere
  std::array<char, kProgramNameSize> ProgramFileName{};

  // ---- the document ----
  uint16_t DocumentFile = 0;       // DOS handle of the program file, open for reading
  bool DocumentOpen = false;       // DocumentFile is valid
  uint32_t TableStart = 0;         // absolute offset of the first chapter record
  uint32_t TableEnd = 0;           // absolute offset after the last chapter record
  ChapterRecord LookupRecord{};    // filled by every probe of FindChapter
  ChapterRecord CurrentChapter{};  // the chapter on screen

  // ---- the page ----
  PageWindow Window{};
  PageState Page{};
  // The block ReadPageText reads into; other code uses it as a screen image when no text is read.
  alignas(16) std::array<uint8_t, kReadBufferSize> ReadBuffer{};

  // ---- history ----
  std::array<HistoryEntry, kMaxHistory + 1> History{};
  uint16_t HistoryDepth = 0;  // entries in use above entry 0

  // ---- cursor stack and input state ----
  std::array<uint16_t, kMaxCursorDepth + 1> CursorColumns{};
  std::array<uint16_t, kMaxCursorDepth + 1> CursorRows{};
  uint16_t CursorDepth = 0;
  // Set by the list dialogs while they read input through GetInput; cleared by ReadCommand.
  bool ListDialogMode = false;
  // Counter of PageDown and PageUp.
  uint16_t PageCounter = 0;

  // ---- MEMV: buttons ----
  char ButtonLabel[79] = {};

  // ---- ListDialogs ----
  // The screen row (6-20) of the selected entry.
  uint16_t ListRow = 6;

  // ---- ANALLEXI: the script's numbers ----
  std::array<uint16_t, kScriptParamCount + 1> ScriptParams{};

  // ---- Virtual: the page buffer ----
  // 25 lines of 132 cells, character byte before attribute byte; line 1 is shown on the window's
  // first row.
  std::array<uint8_t, kPageLines * kPageColumns * 2> PageBuffer{};

  // ---- SOURIS: the mouse ----
  // Shared variables of the mouse.
  bool MousePresent = false;   // a driver answered ResetMouse
  bool LeftButton = false;     // left button down at the last GetMouseState into it
  bool RightButton = false;    // right button down at the last GetMouseState into it
  uint16_t PointerX = 0;       // driver units, 8 a column (0-639 in text mode)
  uint16_t PointerY = 0;       // driver units, 8 a row (0-199 in text mode)
  uint16_t PointerColumn = 1;  // 1-based, from UpdatePointerCell
  uint16_t PointerRow = 1;     // 1-based, from UpdatePointerCell

  // ---- Ticker: the timer ----
  // Timer ticks since start-up or the last Delay; wraps from 65535 to 0.
  pc::TickCount Ticks{};
};

// The reader's state, one per process. Constant-initialized: no guard on the way in.
inline MemvVars& vars() {
  static constinit MemvVars state{};
  return state;
}

// Every variable back to its value at program start (tests run many readers in one process).
void StartMemvVars();

}  // namespace volumina
