/*
 * Runs the current page's script line by line and carries out its drawing, waiting, mouse, linking
 * and program commands. RunScript walks from Page.head to Page.tail and gives each line to
 * RunLine, which matches an upper-cased copy against the command table; a line without a command
 * word goes to RunExternal as a program to start. The handlers read their numbers into the shared
 * ScriptParams and report faults through ScriptError, which shows a box, waits and lets the script
 * go on. A BOUTON that finds its chapter, or a key under BREAKON, ends the run early.
 */
#include "reader/script/Language.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/FNDISQUE.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/script/ANALLEXI.hpp"
#include "reader/script/Loader.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina {
namespace {

// The interpreter's working line: the upper-cased copy of the current line.
constexpr size_t kWorkingLineSize = 256;
using WorkingLine = std::array<char, kWorkingLineSize>;

// The program name and argument text a script line can give (the DOS buffers' sizes).
constexpr size_t kMaxProgramName = 65;
constexpr size_t kMaxArgumentText = 63;
// ECRIT writes at most one screen row's worth, after expanding run codes.
constexpr size_t kMaxWrittenText = 80;
constexpr uint16_t kMaxTempoTicks = 500;
// SOURISON puts the pointer here, in driver units.
constexpr uint16_t kPointerStartX = 80;
constexpr uint16_t kPointerStartY = 200;

constexpr uint8_t kBoxUpper = 0x7F;
constexpr uint8_t kBoxInterior = 0x70;
constexpr uint8_t kBoxErrorText = 0x7C;

// 1-based number of the line being run; the error boxes print it and Link stores it in
// Page.top_number.
uint32_t line_number = 0;
bool break_enabled = false;
bool started = false;

// Texts in code page 437 (82h is e acute, 85h a grave, 8Ah e grave).
constexpr std::string_view kSyntaxBoxText =
    "Erreur de syntaxe en ligne ...... du script de cet page.";
constexpr std::string_view kDosBoxText = "Erreur Dos ..... en ligne ...... du script de cet page.";
// Indexed by the fault code, so the order must match the values of ScriptFault. The literals are
// split after an escape because a following e or c would be read as another hex digit.
constexpr std::string_view kFaultTexts[] = {
    "",
    "Valeur(s) Hors-Limites autoris\x82"
    "es",
    "Nombre de Param\x8A"
    "tres incorrect",
    "Programme Externe non-trouv\x82 !",
    "Erreur de syntaxe",
    "Chapitre \x85 appeler non pr\x82"
    "cis\x82 !",
};

size_t Length(const WorkingLine& text) {
  return static_cast<size_t>(std::find(text.begin(), text.end(), '\0') - text.begin());
}
std::string_view View(const WorkingLine& text) { return {text.data(), Length(text)}; }

// *text* into a working line, cut to what it holds.
void Load(WorkingLine& line, std::string_view text) {
  line.fill('\0');
  // At most 255 characters are taken, so at least one NUL stays behind the text.
  text = text.substr(0, std::min(text.find('\0'), kWorkingLineSize - 1));
  text.copy(line.data(), text.size());
}

void DeleteFront(WorkingLine& line, size_t count) {
  const size_t length = Length(line);
  count = std::min(count, length);
  std::memmove(line.data(), line.data() + count, length - count);
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(length - count), line.end(), '\0');
}

// The command word is deleted, then *count* numbers read; a failure is a syntax error.
bool ReadNumbers(WorkingLine& line, size_t word_length, uint16_t count) {
  // The line must start with the command word, as it does after RunLine has skipped the blanks. On
  // false the error box has already been shown, so callers just return.
  DeleteFront(line, word_length);
  if (ReadParameters(line, count) == count) return true;
  ScriptError(static_cast<uint16_t>(ScriptFault::syntax));
  return false;
}

bool Within(uint16_t value, uint16_t low, uint16_t high) { return value >= low && value <= high; }

void OutOfRange() { ScriptError(static_cast<uint16_t>(ScriptFault::out_of_range)); }

std::string RightAligned(uint32_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*u", width, static_cast<unsigned>(value));
  return text;
}

// The blank after the word is optional: CLS31 and CLS 31 both clear with attribute 31. A number
// from 256 up does nothing and shows no box.
void Clear(WorkingLine& line) {
  if (!ReadNumbers(line, 3, 1)) return;
  if (vars().ScriptParams[1] < 256) ClearScreen(static_cast<uint8_t>(vars().ScriptParams[1]));
}

void Write(WorkingLine& line, std::string_view stored) {
  if (!ReadNumbers(line, 5, 3)) return;
  // Entry 4 is free because only three numbers were read; it holds the length of the text left
  // behind them.
  vars().ScriptParams[4] = static_cast<uint16_t>(Length(line));
  const uint16_t row = vars().ScriptParams[1], column = vars().ScriptParams[2],
                 attribute = vars().ScriptParams[3];
  if (!Within(row, 1, kScreenRows) || !Within(column, 1, kScreenColumns) || attribute > 256) {
    OutOfRange();
    return;
  }
  const size_t text_length = vars().ScriptParams[4];
  if (text_length == 0) {
    ScriptError(static_cast<uint16_t>(ScriptFault::missing_text));
    return;
  }
  // The text in the line's own case: the same characters at the end of the stored line.
  stored = stored.substr(0, std::min(stored.size(), kWorkingLineSize - 1));
  WorkingLine text;
  // The working line is upper-cased, so it serves only to measure. For "ECRIT 3 5 31 Bonjour" it
  // is left with BONJOUR, length 7, and the last 7 characters of the stored line give Bonjour.
  // This needs both lines cut at the same 255 characters and upper-casing that keeps the length.
  Load(text, stored.substr(stored.size() - std::min(text_length, stored.size())));
  ExpandRuns(text);
  const std::string_view shown = View(text).substr(0, kMaxWrittenText);
  WriteString(shown, row, column, static_cast<uint8_t>(attribute & 0xFF));
}

void Frame(WorkingLine& line) {
  if (!ReadNumbers(line, 5, 9)) return;
  const auto& p = vars().ScriptParams;
  // Each number is checked by itself: rows and heights against 25, columns and widths against 80,
  // attributes against a byte.
  if (!Within(p[1], 1, kScreenRows) || !Within(p[2], 1, kScreenColumns) ||
      !Within(p[3], 1, kScreenRows) || !Within(p[4], 1, kScreenColumns) || p[5] > 255 ||
      p[6] > 255 || p[7] > 255) {
    OutOfRange();
    return;
  }
  DrawFrame({.top = p[1],
             .left = p[2],
             .height = p[3],
             .width = p[4],
             .upper_attribute = static_cast<uint8_t>(p[5]),
             .interior_attribute = static_cast<uint8_t>(p[6]),
             .lower_attribute = static_cast<uint8_t>(p[7]),
             .style = p[8],
             .shadow = p[9] == 1});
}

void Tempo(WorkingLine& line) {
  if (!ReadNumbers(line, 5, 1)) return;
  if (vars().ScriptParams[1] > kMaxTempoTicks) {
    OutOfRange();
    return;
  }
  Delay(vars().ScriptParams[1]);
}

void Scroll(WorkingLine& line) {
  if (!ReadNumbers(line, 6, 6)) return;
  const auto& p = vars().ScriptParams;
  const uint16_t top = p[1], left = p[2], height = p[3], width = p[4], direction = p[6];
  uint16_t lines = p[5];
  if (!Within(top, 1, kScreenRows) || !Within(left, 1, kScreenColumns) || height > kScreenRows ||
      width > kScreenColumns || lines > kScreenRows) {
    OutOfRange();
    return;
  }
  // For a height of 5, a count of 5 or 7 becomes 0, since no row of the rectangle would survive
  // the scroll.
  if (lines >= height) lines = 0;  // the BIOS blanks the whole rectangle for 0
  if (direction == 0) {
    // The script gives row before column and height before width; the scroll calls take width
    // before height and x before y, hence the changed order.
    ScrollUp(lines, width, height, left, top);
  } else {
    ScrollDown(lines, width, height, left, top);
  }
}

// True when the chapter was found: the run then ends and the link is followed.
bool Link(std::string_view stored) {
  // Set before the name is looked at, so a BOUTON that fails also leaves its line number here for
  // the next RunScript.
  vars().Page.top_number = line_number;
  WorkingLine name;
  // Starts from the stored line, not the upper-cased one, so the chapter name reaches FindChapter
  // in its own case.
  Load(name, stored);
  SkipBlanks(name);
  DeleteFront(name, 6);
  SkipBlanks(name);
  ExpandRuns(name);
  if (Length(name) == 0) {
    ScriptError(static_cast<uint16_t>(ScriptFault::missing_chapter));
    return false;
  }
  const std::string_view target = View(name).substr(0, kChapterNameLength);
  // Cleared first, so a shorter name leaves no letters of the previous target behind it.
  std::fill(std::begin(vars().Page.link_target_name), std::end(vars().Page.link_target_name), '\0');
  target.copy(vars().Page.link_target_name, target.size());
  return FindChapter(target, true, vars().Page.link_target_position);
}

void PointerOn() {
  if (!vars().MousePresent) return;
  SetPointerPosition(kPointerStartX, kPointerStartY);
  SetPointerVisible(true);
}

enum class Command {
  remark,
  pause,
  clear,
  write,
  frame,
  tempo,
  scroll,
  link,
  pointer_off,
  pointer_on,
  break_on,
  break_off,
};
struct CommandWord {
  std::string_view word;
  Command command;
};
// Matched in this order, each on the start of the line.
constexpr CommandWord kCommands[] = {
    {"REM", Command::remark},
    {"PAUSE", Command::pause},
    {"CLS", Command::clear},
    {"ECRIT", Command::write},
    {"CADRE", Command::frame},
    {"TEMPO", Command::tempo},
    {"SCROLL", Command::scroll},
    {"BOUTON", Command::link},
    {"SOURISOFF", Command::pointer_off},
    {"SOURISON", Command::pointer_on},
    {"BREAKON", Command::break_on},
    {"BREAKOFF", Command::break_off},
};

// Runs one line; true when a BOUTON found its chapter.
bool RunLine(std::string_view stored) {
  WorkingLine line;
  Load(line, stored);
  UpperCase(line);
  SkipBlanks(line);
  const std::string_view text = View(line);
  if (text.empty()) return false;
  const CommandWord* found = nullptr;
  for (const CommandWord& c : kCommands) {
    // Only the start of the line is compared, with no blank required after the word: a line
    // starting with REMOTE is a remark, not a program.
    if (text.starts_with(c.word)) {
      found = &c;
      break;
    }
  }
  if (!found) {
    // The stored line is passed on, so program name and arguments keep their case.
    RunExternal(stored);
    return false;
  }
  switch (found->command) {
    case Command::remark:
      break;
    case Command::pause:
      WaitKeyOrClick();
      break;
    case Command::clear:
      Clear(line);
      break;
    case Command::write:
      Write(line, stored);
      break;
    case Command::frame:
      Frame(line);
      break;
    case Command::tempo:
      Tempo(line);
      break;
    case Command::scroll:
      Scroll(line);
      break;
    case Command::link:
      return Link(stored);
    case Command::pointer_off:
      SetPointerVisible(false);
      break;
    case Command::pointer_on:
      PointerOn();
      break;
    case Command::break_on:
      // Takes effect at once: RunScript tests the flag after this very line.
      break_enabled = true;
      break;
    case Command::break_off:
      break_enabled = false;
      break;
  }
  return false;
}

}  // namespace

void StartLanguage() {
  if (started) return;
  started = true;
  StartANALLEXI();
  StartFonction();
}

// After a run this keeps the number of the last line reached, until the next run starts counting
// again.
uint32_t ScriptLineNumber() { return line_number; }

int32_t RunScript() {
  int32_t result = 0;
  break_enabled = false;
  // Keys typed before the script starts are dropped, so they can neither answer its first PAUSE
  // nor count as a break.
  FlushKeyboard();
  if (vars().Page.head == kNoLine) return 0;

  // Lines 1 to T + 1 are skipped: coming back after a BOUTON on line T resumes two lines later.
  const uint64_t skipped = vars().Page.top_number > 1 ? uint64_t{vars().Page.top_number} + 1 : 0;
  PageLine current = vars().Page.head;
  line_number = 0;
  for (uint64_t i = 0; i < skipped && current != kNoLine; ++i) {
    current = NextLine(current);
    ++line_number;
  }

  // The loop below is left only by its condition or a break, so PopCursor is reached on every way
  // out.
  PushCursor();
  while (current != kNoLine) {
    ++line_number;
    // The temporary from ReadLine lives until the whole condition is evaluated, so the view stays
    // valid throughout RunLine.
    if (RunLine(ReadLine(current).c_str())) {
      result = kFollowLink;
      break;
    }
    // Looked at only between lines, so a key does not cut short a line that is running. The flush
    // keeps that key from being read later as a command.
    if (break_enabled && KeyPressed()) {
      FlushKeyboard();
      break;
    }
    // Tested after the line has run, so the tail line itself is part of the script.
    if (current == vars().Page.tail) break;
    current = NextLine(current);
  }
  PopCursor();
  return result;
}

void ScriptError(uint16_t code) {
  const std::string number = RightAligned(line_number, 6);
  DrawFrame({.top = 11,
             .left = 10,
             .height = 4,
             .width = 60,
             .upper_attribute = kBoxUpper,
             .interior_attribute = kBoxInterior,
             .lower_attribute = kBoxInterior});
  WriteString(kSyntaxBoxText, 12, 12, kBoxErrorText);
  // Overwrites the six dots of the text: they start 27 characters in, and 12 + 27 = 39. A change
  // to the wording must move this column.
  WriteString(number, 12, 39, kBoxUpper);
  if (code < std::size(kFaultTexts)) WriteString(kFaultTexts[code], 13, 12, kBoxUpper);
  WaitKeyOrClick();
}

// Tries in turn the command processor for a leading star, the name as given, then the directories
// of PATH; the fault box comes when none fits. The views all point into the working line, which
// must not change once it has been split.
void RunExternal(std::string_view stored) {
  WorkingLine line;
  Load(line, stored);
  ExpandRuns(line);
  SkipBlanks(line);
  const std::string_view text = View(line);
  const size_t blank = text.find(' ');
  const size_t word_length = blank == std::string_view::npos ? text.size() : blank;
  std::string_view name, arguments;
  // A first word of 65 characters or more is cut at 65, and what is left of it opens the
  // arguments.
  if (word_length >= kMaxProgramName) {
    name = text.substr(0, kMaxProgramName);
    arguments = text.substr(kMaxProgramName);
  } else {
    name = text.substr(0, word_length);
    // Just one blank is dropped; further blanks stay at the front of the arguments.
    if (blank != std::string_view::npos) arguments = text.substr(blank + 1);
  }
  arguments = arguments.substr(0, kMaxArgumentText);

  if (name.starts_with('*')) {
    // The command is all the line after the star (and one blank after it): "*echo x" runs
    // "echo x", as "* echo x" does.
    std::string_view command = text.substr(1);
    if (command.starts_with(' ')) command.remove_prefix(1);
    command = command.substr(0, kMaxArgumentText);
    // A star with nothing behind it gives an empty command line, so the processor is started
    // without /C.
    const std::string command_line = command.empty() ? "" : "/C " + std::string(command);
    ShowExecResult(CommandProcessor(), command_line);
    return;
  }
  if (FileExists(name)) {
    ShowExecResult(name, arguments);
    return;
  }
  std::string found;
  if (FindAlongPath(name, "PATH", found)) {
    ShowExecResult(found, arguments);
    return;
  }
  ScriptError(static_cast<uint16_t>(ScriptFault::program_not_found));
}

void ShowExecResult(std::string_view program_name, std::string_view argument_text) {
  uint16_t code = 0;
  ExecuteProgram(program_name, argument_text, code);
  // Any code from kChildRan up returns without a box; lower ones are shown as a DOS error with the
  // script line.
  if (code >= kChildRan) return;
  DrawFrame({.top = 11,
             .left = 10,
             .height = 3,
             .width = 60,
             .upper_attribute = kBoxUpper,
             .interior_attribute = kBoxInterior,
             .lower_attribute = kBoxInterior});
  WriteString(kDosBoxText, 12, 12, kBoxErrorText);
  // The line number covers the six dots at column 12 + 26 = 38 and the code the five dots at 12 +
  // 11 = 23, so both must be written after the text.
  WriteString(RightAligned(line_number, 6), 12, 38, kBoxUpper);
  WriteString(RightAligned(code, 5), 12, 23, kBoxUpper);
  WaitKeyOrClick();
}

}  // namespace volumina
