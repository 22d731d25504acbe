#include "reader/tools/Printing.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/cp437.hpp"
#include "pc/machine.hpp"
#include "pc/printer.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/script/ANALLEXI.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina {

namespace {

constexpr uint16_t kLinesBeforeText = 3;  // header, rule and the blank line under it
constexpr std::string_view kEndOfLine = "\r\n";
constexpr std::string_view kFormFeed = "\x0C\r\n";
constexpr std::string_view kTextEndOfLine = "\n";
constexpr std::string_view kTextFormFeed = "\x0C\n";
// The rule under the header, as a run code: 78 horizontal lines.
constexpr std::string_view kRule = "\x03\x4E\xC4";

// The output name: 77 characters, as DOS names were held.
constexpr size_t kOutputNameSize = 77;

size_t TextLength(std::span<const char> text) { return strnlen(text.data(), text.size()); }

// A chapter name as the header shows it: exactly 20 characters.
std::string HeaderName(const char* name) {
  // A name of the full 20 characters may have no NUL, so the scan stops at the field size; shorter
  // names are padded to keep the header columns in place.
  std::string text(name, strnlen(name, kChapterNameLength));
  text.resize(kChapterNameLength, ' ');
  return text;
}

// The record text in the print buffer, cleaned, then its line end.
void AppendCleaned(std::string& record, std::string_view text, const Printout& printout) {
  std::array<char, kPrintBufferSize> buffer = {};
  const size_t length = std::min(text.size(), buffer.size());
  std::copy_n(text.begin(), length, buffer.begin());
  CleanPrintText(buffer, printout.button_open, printout.button_close);
  const std::string_view cleaned(buffer.data(), TextLength(buffer));
  if (!printout.utf8) {
    record.append(cleaned);
    return;
  }
  for (const char c : cleaned) {
    if (c == '\t') {
      record += c;
    } else {
      record += pc::cp437::utf8(static_cast<uint8_t>(c));
    }
  }
}

std::string Header(const Printout& printout, uint16_t page_number) {
  std::string text;
  if (printout.previous_name != nullptr) {
    // The literal is split because a hex escape takes in the hex digits that follow it: the c and
    // d would join \x82.
    text +=
        "Pr\x82"
        "c\x82"
        "dent: ";
    text += HeaderName(printout.previous_name);
  }
  text += " Courant : ";
  text += HeaderName(printout.current_name);
  text += " Page : ";
  char number[8];
  std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(page_number));
  text += number;
  return text;
}

}  // namespace

void ReplaceMarkup(std::span<char> text, std::string_view pattern, char action) {
  if (pattern.empty() || (action != 'A' && action != 'B' && action != 'C')) return;
  size_t length = TextLength(text);
  size_t from = 0;
  for (;;) {
    const std::string_view view(text.data(), length);
    const size_t at = view.find(pattern, from);
    if (at == std::string_view::npos) break;
    if (action == 'C') {
      // With pattern #0, the text a##0xy0zz loses four characters at index 2 and becomes a#0zz;
      // the search restarts at index 1, finds the newly joined code and leaves a.
      const size_t removed = std::min<size_t>(4, length - at);
      std::memmove(text.data() + at, text.data() + at + removed, length - at - removed);
      length -= removed;
      text[length] = '\0';
      // What closed up around the gap may form a new occurrence from the character before it.
      from = at > 0 ? at - 1 : 0;
    } else {
      text[at] = action == 'A' ? '{' : '}';
      // Moving past the replaced character keeps the loop finite even when the pattern is itself a
      // brace.
      from = at + 1;
    }
  }
}

void CleanPrintText(std::span<char> text, uint8_t button_open, uint8_t button_close) {
  // Runs go first because their count and character are raw bytes: a run of 96 zeros holds 60h,
  // the backquote, then 0, which the next step would take for an attribute code.
  ExpandRuns(text);
  for (std::string_view code : {"`0", "`1", "`2"}) ReplaceMarkup(text, code, 'C');
  const char open = static_cast<char>(button_open);
  const char close = static_cast<char>(button_close);
  // A button byte of 0 matches nothing, as the search ends before the NUL.
  ReplaceMarkup(text, std::string_view(&open, 1), 'A');
  ReplaceMarkup(text, std::string_view(&close, 1), 'B');
}

PrintEnd WritePrintout(const Printout& printout, PrintSink& sink) {
  uint16_t line_on_page = 0;
  uint16_t page_number = 1;
  uint32_t printed = 0;
  PageLine current = printout.head;
  std::string record;
  const std::string_view end_of_line = printout.utf8 ? kTextEndOfLine : kEndOfLine;
  const std::string_view form_feed = printout.utf8 ? kTextFormFeed : kFormFeed;
  for (;;) {
    ++printed;
    sink.Progress(printed, printout.line_count);
    record.clear();
    const bool text_line = line_on_page >= kLinesBeforeText;
    if (line_on_page == 0) {
      AppendCleaned(record, Header(printout, page_number), printout);
      record += end_of_line;
      --printed;
      line_on_page = 1;
      ++page_number;
    } else if (line_on_page == 1) {
      AppendCleaned(record, kRule, printout);
      record += end_of_line;
      record += end_of_line;
      --printed;
      line_on_page = kLinesBeforeText;
    } else {
      if (current == kNoLine) return PrintEnd::done;
      AppendCleaned(record, ReadLine(current).c_str(), printout);
      record += end_of_line;
      ++line_on_page;
      if (line_on_page == kPrintedPageLength) record += form_feed;
    }
    // A record cut short by a key is an interruption, not a printing problem.
    const size_t stored = sink.Write(record);
    if (sink.Interrupted()) return PrintEnd::interrupted;
    if (stored < record.size()) return PrintEnd::short_write;
    // The end line after the last page line is not printed.
    if (printed >= printout.line_count && line_on_page >= kLinesBeforeText) {
      return PrintEnd::done;
    }
    if (text_line) {
      current = NextLine(current);
      if (line_on_page == kPrintedPageLength) line_on_page = 0;
    }
  }
}

namespace {

// The printer, or a file the user named.
class OutputSink : public PrintSink {
 public:
  bool Open(std::string_view name) {
    if (pc::is_printer_device(name)) {
      to_printer_ = true;
      // A key pressed while the printer makes the program wait stops the job as it would
      // between two records.
      printer_.interrupt = [this] { return key_stopped_ = key_stopped_ || KeyPressed(); };
      return printer_.open().ok();
    }
    // Host file names are UTF-8; what the user typed is in the code page.
    const pc::DosResult created = pc::machine().dos.create(pc::cp437::to_utf8(name));
    if (!created.ok()) return false;
    handle_ = static_cast<uint16_t>(created.value);
    return true;
  }
  // A file gets UTF-8 text; the printer the DOS byte stream.
  bool to_file() const { return !to_printer_; }
  // False when the printer command reported a failure.
  bool Close() {
    if (to_printer_) return printer_.close().ok();
    // Every record's write was checked; closing the file loses nothing more.
    static_cast<void>(pc::machine().dos.close(handle_));
    return true;
  }

  void Progress(uint32_t done, uint32_t total) override { ShowProgress(done, total); }
  size_t Write(std::string_view record) override {
    const auto count = static_cast<uint32_t>(record.size());
    const pc::DosResult written = to_printer_
                                      ? printer_.write(record.data(), count)
                                      : pc::machine().dos.write(handle_, record.data(), count);
    return written.ok() ? written.value : 0;
  }
  bool Interrupted() override { return key_stopped_ || KeyPressed(); }
  // A key ended the job while the printer made it wait.
  bool KeyStopped() const { return key_stopped_; }

 private:
  bool to_printer_ = false;
  bool key_stopped_ = false;
  pc::Printer printer_;
  uint16_t handle_ = 0;
};

// The file-name entry box: the entry of InputBox, except that the name keeps the letter case
// it was typed in, since host file names tell the cases apart.
void AskFileName(std::span<char> name) {
  constexpr int kWidth = 74, kRow = 17, kCentre = 40;
  SetPointerVisible(false);
  SaveKeyStates();
  const int left = kCentre - (kWidth / 2 + 2);
  DrawFrame({.top = kRow - 1, .left = left, .height = 5, .width = kWidth + 4});
  WriteRepeated(' ', kRow, left + 1, 0x00, kWidth + 2);
  constexpr std::string_view kTitle =
      "Fichier \x85 Cr\x82"
      "er ?";
  WriteString(kTitle, kRow, kCentre - static_cast<int>(kTitle.size()) / 2, 0x0F);
  WriteRepeated(' ', kRow + 2, kCentre - kWidth / 2, 0x0E, kWidth);
  DisableAllKeys();
  for (const char* key : {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"}) EnableKey(key);
  const std::string initial(name.data(), TextLength(name));
  int field_index = 1;
  uint16_t exit_key = 0;
  EditField(1, 1, kWidth, kRow + 2, kCentre - kWidth / 2, 0x0F, initial, "a", name, field_index,
            exit_key);
  RestoreKeyStates();
  SetPointerVisible(true);
}

void PrintTo(std::string_view name) {
  OutputSink output;
  if (!output.Open(name)) {
    MessageBox("Imprimante non pr\x88te ou nom de fichier incorrect.", 'E');
    return;
  }
  ProgressBox("Appuyez sur une touche pour interrompre");
  FlushKeyboard();
  Printout printout;
  printout.head = vars().Page.head;
  printout.line_count = vars().Page.line_count;
  if (vars().HistoryDepth > 0) printout.previous_name = vars().History[vars().HistoryDepth].name;
  printout.current_name = vars().CurrentChapter.name;
  printout.button_open = static_cast<uint8_t>(vars().CurrentChapter.button_open);
  printout.button_close = static_cast<uint8_t>(vars().CurrentChapter.button_close);
  printout.utf8 = output.to_file();
  const PrintEnd end = WritePrintout(printout, output);
  const bool closed = output.Close();
  if (end == PrintEnd::interrupted || output.KeyStopped()) {
    FlushKeyboard();
    MessageBox("Abandon Utilisateur.", 'E');
  } else if (end == PrintEnd::short_write || !closed) {
    MessageBox("Probl\x8Ame en impression - abandon.", 'E');
  }
}

}  // namespace

void PrintChapter() {
  PushCursor();
  static ScreenImage saved;
  CopyScreen(saved, 0);
  DrawFrame({.top = 12, .left = 20, .height = 4, .width = 41});
  if (vars().MousePresent) {
    SetHorizontalRange(160, 464);
    SetVerticalRange(96, 104);
  }
  WriteString("Choix du p\x82riph\x82rique de sortie", 13, 24, 0x7F);
  WriteString("   [I]mprimante     [D]isque   ", 14, 24, 0x70);
  std::array<char, kOutputNameSize + 1> name = {};
  const char answer = AskChoice(14, 28, 14, 45, 0x7F, 0x70, 'I', 'D');
  if (answer == 'I' || answer == 'i') {
    std::strcpy(name.data(), "PRN");
  } else if (answer == 'D' || answer == 'd') {
    AskFileName(std::span<char>(name.data(), kOutputNameSize));
  }
  if (vars().MousePresent) {
    SetHorizontalRange(0, 639);
    SetVerticalRange(0, 199);
  }
  if (name[0] != '\0') {
    CopyScreen(saved, 1);
    PrintTo(name.data());
  }
  CopyScreen(saved, 1);
  PopCursor();
}

}  // namespace volumina
