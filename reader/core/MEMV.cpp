#include "reader/core/MEMV.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
#include "reader/tools/MemvMore.hpp"
#include "reader/tools/Recherche.hpp"

namespace volumina {

char ButtonLabel[79] = {};

namespace {

// ---- little helpers ----

uint8_t TextAttribute() { return static_cast<uint8_t>(CurrentChapter.text_attribute); }
int WindowArea() { return Window.height * kPageColumns; }
uint8_t CellChar(int cell) { return PageBuffer[static_cast<size_t>(cell) * 2]; }
uint8_t OpenChar() { return static_cast<uint8_t>(CurrentChapter.button_open); }
uint8_t CloseChar() { return static_cast<uint8_t>(CurrentChapter.button_close); }
int SelectedCell() { return (Page.button_row - 1) * kPageColumns + Page.button_column - 1; }

// A chapter name as the table holds it: cut or blank-padded to 20 characters.
std::string SearchName(std::string_view name) {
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

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Long(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly *count* bytes at *position*; false when the file ends before.
bool ReadAt(uint16_t file, uint32_t position, void* buffer, uint32_t count) {
  auto& dos = pc::machine().dos;
  if (position > static_cast<uint32_t>(INT32_MAX)) return false;
  if (!dos.seek(file, static_cast<int32_t>(position), pc::SeekFrom::start).ok()) return false;
  const pc::DosResult got = dos.read(file, buffer, count);
  return got.ok() && got.value == count;
}

// The length of the executable image at the start of the file (the DOS header's rule for an
// MZ file, the furthest byte the headers cover for an ELF file, else 0); -1 when the header gives
// no sensible length.
int64_t ImageLength(uint16_t file) {
  auto& dos = pc::machine().dos;
  const pc::DosResult end = dos.seek(file, 0, pc::SeekFrom::end);
  if (!end.ok()) return -1;
  // The headers' tables end the part of the file the length depends on (an ELF file keeps its
  // section table last); reading just that spares reading the whole document.
  std::vector<uint8_t> bytes(std::min<uint32_t>(end.value, 64));
  if (!ReadAt(file, 0, bytes.data(), static_cast<uint32_t>(bytes.size()))) return -1;
  uint64_t needed = end.value;
  if (bytes.size() == 64 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[4] == 2) {
    uint64_t shoff = 0;
    for (int i = 7; i >= 0; --i) shoff = (shoff << 8) | bytes[40 + i];
    needed = std::min<uint64_t>(end.value,
                                shoff + static_cast<uint64_t>(Word(&bytes[60])) * Word(&bytes[58]));
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    bytes.resize(static_cast<size_t>(needed));
    if (!ReadAt(file, 0, bytes.data(), static_cast<uint32_t>(needed))) return -1;
    const pc::exe_image::ImageLengthResult result = pc::exe_image::image_length(bytes);
    if (result.image && result.image->length <= INT32_MAX) {
      return static_cast<int64_t>(result.image->length);
    }
    if (needed == end.value) break;
    needed = end.value;  // the headers reach further: judge on the whole file
  }
  return -1;
}

void PointerRangesBack() {
  if (!MousePresent) return;
  SetHorizontalRange(0, 639);
  SetVerticalRange(0, 199);
}

// The window inside the current chapter's frame, kept on the screen.
void SetWindowFromFrame() {
  const ChapterRecord& c = CurrentChapter;
  const int top = std::clamp(c.frame_top + 1, 1, 25);
  const int bottom = std::clamp(c.frame_bottom - 1, top, 25);
  const int left = std::clamp(c.frame_left + 1, 1, 80);
  const int right = std::clamp(c.frame_right - 1, left, 80);
  Window.top = static_cast<uint16_t>(top);
  Window.bottom = static_cast<uint16_t>(bottom);
  Window.left = static_cast<uint16_t>(left);
  Window.right = static_cast<uint16_t>(right);
  Window.height = static_cast<uint16_t>(bottom - top + 1);
  Window.width = static_cast<uint16_t>(right - left + 1);
}

void SetCursorToPage() { SetCursor(Page.cursor_column, Page.cursor_row); }

// The horizontal offset moved by half the window's width, within the single-column moves' range.
void ShiftHalfWindow(bool right) {
  const int step = std::max(1, Window.width / 2);
  const int last = std::max(0, kPageColumns - Window.width);
  const int offset = Page.horizontal_offset;
  const int moved =
      right ? std::min(offset + step, std::max(offset, last)) : std::max(offset - step, 0);
  if (moved == offset) return;
  Page.horizontal_offset = static_cast<uint16_t>(moved);
  ShowPage();
}

// One step of LineDown on the row *y*; false when there is no further line.
bool StepDown(int& y, bool refresh, bool render) {
  for (;;) {
    LineNode* line = Page.cursor_line;
    if (line == nullptr || line == Page.tail || line->next == nullptr || line->next == Page.tail) {
      return false;
    }
    Page.cursor_line = line->next;
    ++Page.cursor_number;
    if (y >= Window.bottom) {
      if (Page.top_line != nullptr && Page.top_line->next != nullptr) {
        Page.top_line = Page.top_line->next;
      }
      ++Page.top_number;
      if (render) {
        ScrollPage(1, TextAttribute(), true);
        RenderLine(y - Window.top + 1, false);
      }
      if (refresh) ShowPage();
      Page.button_row = Page.button_row > 1 ? Page.button_row - 1 : 0;
      return true;
    }
    ++y;
  }
}

}  // namespace

// ---- start-up and shut-down ----

std::string_view ReadSwitch(std::string_view line, char (&buffer)[7]) {
  std::memset(buffer, 0, sizeof buffer);
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t n = 0;
  auto store = [&](char c) {
    if (n < 6) buffer[n++] = c;
  };
  if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
    const char quote = line[i++];
    while (i < line.size() && line[i] != quote) store(line[i++]);
  } else {
    const size_t first = i;
    while (i < line.size() && line[i] != ' ' && (line[i] != '/' || i == first)) store(line[i++]);
  }
  UpperCase(buffer);
  return std::string_view(buffer, n);
}

void ReaderMain(int argc, char** argv) {
  StartMemvVars();
  StartSOURIS();
  StartQvideo();
  StartSaisie();
  StartFonction();
  FlushKeyboard();
  InstallHandlers();
  BreakCheckOff();
  SavedVideoMode = GetVideoMode();
  if (SavedVideoMode != 7) SetVideoMode(3);
  RetraceMode = false;
  // DOS hands over one command tail; the first argument is read from it.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  char buffer[7];
  const std::string_view word = ReadSwitch(tail, buffer);
  if (word == "/CGA") RetraceMode = true;
  MonoMode = word == "/NB";
  ClearScreen(0x0F);
  RunReader();
  SetVideoMode(SavedVideoMode);
  ClearScreen(0x0F);
  DrawClosingScreen();
  RestoreHandlers();
  FlushKeyboard();
  SetCursorShape(6, 7);
  SetCursor(1, 25);
  if (DocumentOpen) pc::machine().dos.close(DocumentFile);
  pc::machine().terminate(0);
}

void RunReader() {
  ResetMouse();
  if (MousePresent) {
    SetHorizontalRange(0, 639);
    SetVerticalRange(0, 199);
    SetTextPointer(0, 0xFFFF, 0x7000);
  }
  ProgramFileName.fill(0);
  const auto& dos = pc::machine().dos;
  if (dos.major() * 100 + dos.minor() < 300) {
    if (!FileExists("VOLUMINA.EXE")) FatalError(100);
    std::memcpy(ProgramFileName.data(), "VOLUMINA.EXE", 12);
  } else {
    GetProgramPath(ProgramFileName);
  }
  if (!FileExists(ProgramFileName.data())) FatalError(101);
  SetKeyReader(BiosKeyReader);
  Window = PageWindow{};
  InitPage();
  OpenDocument(ProgramFileName.data());
  if (MousePresent) {
    SetPointerPosition(static_cast<uint16_t>((Window.right + 1) * 8),
                       static_cast<uint16_t>(Window.bottom * 8));
    ShowPointer();
  }
  HistoryDepth = 0;
  SetCursorToPage();
  Browse();
  SetCursorShape(6, 7);
  SetPointerVisible(false);
}

void FatalError(int code) {
  if (code == 100) {
    DrawFrame(10, 20, 8, 40, 0x7F, 0x70, 0x70, 1, 1);
    WriteString("Version de DOS inf\x82rieure \x85 la 3.00.", 12, 24, 0x70);
    WriteString("Pour faire fonctionner correctement", 13, 24, 0x70);
    WriteString("ce programme avec ce DOS, veuillez", 14, 24, 0x70);
    WriteString("le renommer en VOLUMINA.EXE.", 15, 24, 0x70);
  } else if (code == 101) {
    // The message keeps the 65-character cut of the DOS file-name variable it was built in.
    std::string text = std::string(" Fichier :") + ProgramFileName.data() + " Non-Trouv\x82!!!";
    if (text.size() > 65) text.resize(65);
    MessageBox(text, 'H');
  } else {
    DrawFrame(6, 8, 9, 64, 0x7F, 0x70, 0x70, 1, 1);
    WriteString(
        "Attention !!!  Ce fichier a \x82t\x82 alt\x82r\x82, il ne peut s'ex\x82"
        "cuter",
        8, 9, 0x70);
    WriteString("correctement.  Une  compression  du  fichier  \x85  l'aide  d'un", 9, 9, 0x70);
    WriteString(
        "compacteur  d'ex\x82"
        "cutables  peut en  \x88tre  la cause. Dans tous",
        10, 9, 0x70);
    WriteString("les cas remplacer le pr\x82sent fichier par sa version originale", 11, 9, 0x70);
    WriteString("de distribution.", 12, 9, 0x70);
  }
  WaitKeyOrClick();
  if (DocumentOpen) {
    pc::machine().dos.close(DocumentFile);
    DocumentOpen = false;
  }
  SetCursorShape(6, 7);
  SetPointerVisible(false);
  SetVideoMode(SavedVideoMode);
  ClearScreen(0x00);
  RestoreHandlers();
  FlushKeyboard();
  SetCursor(1, 25);
  pc::machine().terminate(code);
}

void ShowCredits() {
  DrawFrame(7, 10, 10, 60, 0x1F, 0x1F, 0x10, 1, 1);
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
  for (int row = 0; row < 4; ++row) WriteString({kLogo[row], 49}, 9 + row, 14, 0x70);
  // A little shading inside the letters.
  WriteString("_", 10, 16, 0x1F);
  WriteString(" ", 10, 23, 0x1E);
  WriteString("_", 11, 58, 0x10);
  std::string shadow(7, ' ');
  while (shadow.size() < 48) shadow += shadow.size() % 2 == 1 ? '\xC4' : '_';
  WriteString(shadow, 13, 14, 0x1F);
  constexpr std::string_view kCredit =
      "Lecteur hypertexte de l'\x82"
      "dition, version 2.43";
  std::string credit(46, ' ');
  credit.replace((46 - kCredit.size()) / 2, kCredit.size(), kCredit);
  WriteString(credit, 14, 14, 0x10);
  WriteString(kVersionText, 12, 64, 0x10);
  for (int column = 23; column <= 55; column += 4) WriteString("\xC4_", 13, column, 0x17);
}

void DrawClosingScreen() {
  DrawFrame(2, 10, 3, 60, 0x1F, 0x1F, 0x10, 1, 1);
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
  if (!opened.ok()) FatalError(102);
  DocumentFile = static_cast<uint16_t>(opened.value);
  DocumentOpen = true;
  const int64_t image = ImageLength(DocumentFile);
  uint8_t header[kSignatureSize + 4] = {};
  if (image >= 0) ReadAt(DocumentFile, static_cast<uint32_t>(image), header, sizeof header);
  header[38] = 0;
  TableEnd = Long(header + kSignatureSize);
  TableStart = static_cast<uint32_t>(image) + kTableHeaderSize;
  const std::string expected =
      std::string(kSignaturePrefix) + std::string(kVersionText) + std::string(kSignatureTail);
  if (image < 0 || std::strcmp(reinterpret_cast<const char*>(header), expected.c_str()) != 0) {
    FatalError(102);
  }
}

bool ReadChapterRecord(uint32_t number, uint32_t& position) {
  uint8_t r[kChapterRecordSize] = {};
  const uint64_t at = TableStart + static_cast<uint64_t>(number - 1) * kChapterRecordSize;
  if (at > UINT32_MAX || !ReadAt(DocumentFile, static_cast<uint32_t>(at), r, sizeof r)) {
    LookupRecord = ChapterRecord{};
    return false;
  }
  ChapterRecord& c = LookupRecord;
  std::memcpy(c.name, r, kChapterNameLength);
  c.name[kChapterNameLength] = 0;
  c.reserved = static_cast<char>(r[25]);
  c.kind = static_cast<char>(r[24]);
  c.status_row = Word(r + 49);
  c.status_column = Word(r + 51);
  c.status_attribute = Word(r + 53);
  c.title_row = Word(r + 55);
  c.title_column = Word(r + 57);
  c.title_attribute = Word(r + 59);
  c.frame_top = Word(r + 29);
  c.frame_bottom = Word(r + 33);
  c.frame_left = Word(r + 31);
  c.frame_right = Word(r + 35);
  c.frame_style = r[27];
  c.upper_attribute = Word(r + 37);
  c.lower_attribute = Word(r + 39);
  c.text_attribute = Word(r + 41);
  c.frame_shadow = r[28];
  c.background = r[26];
  c.selected_button_attribute = Word(r + 43);
  c.button_attribute = Word(r + 45);
  c.print_allowed = (r[47] & 1) != 0;
  c.button_open = Word(r + 61);
  c.button_close = Word(r + 63);
  c.show_delimiters = r[65];
  position = Long(r + 20);
  return true;
}

bool FindChapter(std::string_view name, bool show_error, uint32_t& position) {
  const std::string search = SearchName(name);
  const uint32_t count = TableEnd >= TableStart ? (TableEnd - TableStart) / kChapterRecordSize : 0;
  bool found = false;
  uint32_t text_position = 0;
  // Compared as strings of unsigned codes, up to the first NUL of either.
  auto compare = [&]() { return std::strcmp(search.c_str(), LookupRecord.name); };
  auto probe_record = [&](uint32_t number, int& order) {
    if (!ReadChapterRecord(number, text_position)) return false;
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
      if (hi - lo == 1) {
        probe = hi == count ? lo : hi;
      } else if (hi == lo) {
        probe = lo;
      } else {
        probe = lo + (hi - lo) / 2;
      }
      int order = 0;
      if (!probe_record(probe, order)) break;
      if (order == 0) {
        found = true;
        break;
      }
      if (order < 0) {
        if (probe == 1) break;
        hi = probe - 1;
      } else {
        lo = probe + 1;
      }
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

void LoadChapterText(uint32_t position) {
  auto& dos = pc::machine().dos;
  const bool placed =
      position <= static_cast<uint32_t>(INT32_MAX) &&
      dos.seek(DocumentFile, static_cast<int32_t>(position), pc::SeekFrom::start).ok();
  if (Window.bottom == 25) DrawBarLine();
  WriteString("Lecture en cours, Patientez... ", 25, 24, 0x7F);
  CurrentChapter = LookupRecord;
  if (placed) ReadPageText(DocumentFile, ReadBuffer.data(), kReadBufferSize);
  SetWindowFromFrame();
  Page.cursor_column = Window.left;
  Page.cursor_row = Window.top;
  SetCursorToPage();
  ClearPage(TextAttribute());
}

void OpenChapter(uint32_t position) {
  ClearPage(TextAttribute());
  FreePage();
  InitPage();
  const ChapterRecord chapter = LookupRecord;
  if (chapter.background != 0) {
    const uint32_t top = Page.top_number;
    const uint16_t column = Page.button_column, row = Page.button_row;
    const uint16_t offset = Page.horizontal_offset;
    Page.top_number = 1;
    Page.button_column = Page.button_row = Page.horizontal_offset = 0;
    char name[8];
    std::snprintf(name, sizeof name, "Fond%03u", static_cast<unsigned>(chapter.background));
    uint32_t background_position = 0;
    if (FindChapter(name, true, background_position)) {
      LoadChapterText(background_position);
      RedrawWindow();
      DrawBarLine();
      Delay(5);
      FreePage();
      InitPage();
    }
    Page.top_number = top;
    Page.button_column = column;
    Page.button_row = row;
    Page.horizontal_offset = offset;
  }
  LookupRecord = chapter;
  LoadChapterText(position);
  if (CurrentChapter.kind == 'T') {
    DrawChapterFrame();
    RedrawWindow();
  }
  // The pause lets a background chapter be seen; without one the page is ready at once.
  if (chapter.background != 0) Delay(5);
}

// ---- page view and navigation ----

void Browse() {
  History[0] = HistoryEntry{};
  SetName(History[0].name, "Sommaire");
  uint32_t position = 0;
  if (!FindChapter("Sommaire", true, position)) return;
  DrawBarLine();
  Page.top_number = 1;
  Page.horizontal_offset = 0;
  Page.button_column = Page.button_row = 0;
  if (!FindChapter("Introduction", false, position)) FindChapter("Sommaire", false, position);
  OpenChapter(position);
  SetCursorToPage();
  SelectButton(false);
  for (;;) {
    ShowStatus(Page.cursor_number, Page.line_count);
    const int32_t command = RunPage();
    if (command == kGoBack) {
      GoBack();
    } else if (command == kAskQuit) {
      if (AskQuit()) return;
    }
    FlushKeyboard();
  }
}

void GoBack() {
  uint32_t position = 0;
  if (HistoryDepth == 0) {
    Page.top_number = 1;
    Page.button_column = Page.button_row = Page.horizontal_offset = 0;
    FindChapter("Sommaire", false, position);
    OpenChapter(position);
    RedrawWindow();
    SelectButton(false);
    return;
  }
  const uint16_t depth = HistoryDepth;
  const HistoryEntry entry = History[depth];
  Page.top_number = entry.top_number;
  Page.button_column = entry.button_column;
  Page.button_row = entry.button_row;
  if (FindChapter(entry.name, true, position)) {
    OpenChapter(position);
    Page.horizontal_offset = entry.horizontal_offset;
    if (Page.button_column != 0) {
      SelectButton(false);
      SelectButton(true);
    }
  } else {
    Page.link_target_position = TableEnd;
    Page.top_number = 1;
    Page.button_column = Page.button_row = Page.horizontal_offset = 0;
    Page.cursor_column = Window.left;
    Page.cursor_row = Window.top;
    FindChapter("Sommaire", false, position);
    OpenChapter(position);
  }
  SetCursorToPage();
  HistoryDepth = depth - 1;
  ShowStatus(Page.cursor_number, Page.line_count);
  if (Page.button_row != 0) {
    PaintButton(static_cast<uint8_t>(CurrentChapter.selected_button_attribute), SelectedCell());
  }
}

bool AskQuit() {
  DrawFrame(12, 20, 4, 41, 0x7F, 0x70, 0x70, 1, 1);
  WriteString("     Voulez-vous quitter ?     ", 13, 24, 0x7F);
  WriteString("[O]ui       [N]on", 14, 31, 0x70);
  WriteString("N", 14, 44, 0x7F);
  if (MousePresent) {
    SetHorizontalRange(160, 464);
    SetVerticalRange(96, 104);
  }
  FlushKeyboard();
  const char answer = AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N');
  if (answer == 'O') {
    FlushKeyboard();
    WriteString("     Un instant S.V.P.....     ", 13, 24, 0x7F);
    WriteString(" Je fais le m\x82nage en m\x82moire. ", 14, 24, 0x7F);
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
    case 13:
      return kFollowLink;
    case 9:
      return kNextButton;
    case 8:
    case 1015:
      return kPreviousButton;
    case 1025:
      return kPrint;
    case 27:
      return 27;
    case 1104:
      return 0;
    case kSearchCommand:
    case kNextHitCommand:
      return value;
    default:
      break;
  }
  if (value >= 1059 && value <= 1068) return value - 750;
  if (value > 1000) return value;
  if (value >= 33 && value <= 166) return value;
  return 0;
}

void ReadCommand(uint16_t row, int32_t& code) {
  code = 0;
  SetCursor(Window.left, row);
  ShowLineNumber(Page.cursor_number);
  HideCursor();
  while (code == 0) {
    ListDialogMode = false;
    uint16_t key = 0;
    bool extended = false;
    GetInput(key, extended);
    const int32_t value = extended ? 1000 + key : key;
    if (value == 1104) {
      MonoMode = !MonoMode;
      DrawChapterFrame();
      RedrawWindow();
    } else {
      code = CommandOfKey(value);
    }
    HideCursor();
  }
}

void GoToChapter() {
  int index;
  if (HistoryDepth >= kMaxHistory) {
    for (int i = 2; i <= kMaxHistory; ++i) History[i - 1] = History[i];
    index = kMaxHistory;
  } else {
    index = ++HistoryDepth;
  }
  HistoryEntry& entry = History[index];
  entry.top_number = Page.top_number;
  entry.button_column = Page.button_column;
  entry.button_row = Page.button_row;
  entry.horizontal_offset = Page.horizontal_offset;
  std::memcpy(entry.name, CurrentChapter.name, sizeof entry.name);
  Page.top_number = 1;
  Page.button_column = Page.button_row = Page.horizontal_offset = 0;
  OpenChapter(Page.link_target_position);
  if (CurrentChapter.kind != 'E') {
    SetCursor(Window.left, Window.top);
    ShowStatus(Page.cursor_number, Page.line_count);
    RedrawWindow();
    SelectButton(false);
  }
}

int32_t RunPage() {
  int32_t code = 0;
  if (CurrentChapter.kind == 'E') {
    code = RunScript();
    if (code != kFollowLink) return kGoBack;
  } else {
    PushCursor();
    ShowPage();
    PopCursor();
  }
  // Opens a chapter by name; false when there is none.
  auto go_to = [](std::string_view name, bool show_error) {
    if (!FindChapter(name, show_error, Page.link_target_position)) return false;
    GoToChapter();
    return true;
  };
  // Opens the chosen chapter and runs it when it is a script; true when the script leads back.
  auto enter_and_run = [&code]() {
    GoToChapter();
    if (CurrentChapter.kind != 'E') return false;
    code = RunScript();
    return code != kFollowLink;
  };
  for (;;) {
    if (code != kFollowLink) ReadCommand(Page.cursor_row, code);
    switch (code) {
      case 27:
        return kGoBack;
      case 1045:
        return kAskQuit;
      case kFollowLink:
        code = 0;
        if (Page.link_target_name[0] != 0) {
          const std::string name(Page.link_target_name,
                                 strnlen(Page.link_target_name, kChapterNameLength));
          if (FindChapter(name, true, Page.link_target_position)) {
            if (enter_and_run()) return kGoBack;
          } else {
            RedrawWindow();
          }
        }
        break;
      case kPrint:
        if (CurrentChapter.print_allowed) {
          PrintChapter();
          ShowPage();
        }
        break;
      case kNextButton:
        SelectButton(false);
        break;
      case kPreviousButton:
        SelectButton(true);
        break;
      case kFunctionKey1:
        go_to("Aide/Help", true);
        break;
      case 1071:
        GoHome();
        break;
      case 1079:
        GoEnd();
        break;
      case 1080:
        LineDown(true, true);
        break;
      case 1081:
        PageDown();
        break;
      case 1072:
        LineUp(true);
        break;
      case 1073:
        PageUp();
        break;
      case 1075:
        if (Page.horizontal_offset > 0) {
          --Page.horizontal_offset;
          ShowPage();
        }
        break;
      case 1077:
        if (Page.horizontal_offset + Window.width < kPageColumns) {
          ++Page.horizontal_offset;
          ShowPage();
        }
        break;
      case 1115:  // Ctrl-Left, Ctrl-Right: half a window sideways
      case 1116:
        ShiftHalfWindow(code == 1116);
        break;
      case kSearchCommand:
        SearchCommand();
        break;
      case kNextHitCommand:
        NextHitCommand();
        break;
      case 1119: {
        uint32_t position = 0;
        if (FindChapter("Sommaire", true, position)) {
          Page.top_number = 1;
          Page.button_column = Page.button_row = 0;
          HistoryDepth = 0;
          OpenChapter(position);
          RedrawWindow();
          SelectButton(false);
        }
        break;
      }
      case 1118:
        if (KeywordIndex()) {
          RedrawWindow();
          if (enter_and_run()) return kGoBack;
        } else {
          RedrawWindow();
        }
        break;
      case 1132:
        if (HistoryDepth > 0) {
          const bool chosen = HistoryList();
          RedrawWindow();
          if (chosen) return kGoBack;
        }
        break;
      default:
        if (code >= 310 && code <= 318) {
          const std::string name = "F" + std::to_string(code - 308);
          go_to(name, false);
        } else if (code >= 33 && code <= 166) {
          go_to(std::string(1, static_cast<char>(code)), false);
        }
        break;
    }
    HideCursor();
  }
}

// ---- scrolling, buttons and mouse ----

void RedrawWindow() {
  PushCursor();
  HideCursor();
  LineNode* const cursor_line = Page.cursor_line;
  const uint32_t cursor_number = Page.cursor_number;
  Page.cursor_line = Page.top_line;
  Page.cursor_number = Page.top_number;
  for (int r = Window.top; r <= Window.bottom; ++r) {
    const int line = r - Window.top + 1;
    if (Page.cursor_line != nullptr && Page.cursor_line != Page.tail) {
      RenderLine(line, false);
      Page.cursor_line = Page.cursor_line->next;
    } else {
      RenderLine(line, true);
    }
    ++Page.cursor_number;
  }
  Page.cursor_line = cursor_line;
  Page.cursor_number = cursor_number;
  if (Page.button_row != 0) {
    PaintButton(static_cast<uint8_t>(CurrentChapter.selected_button_attribute), SelectedCell());
  }
  ShowPage();
  ShowLineNumber(Page.cursor_number);
  PopCursor();
  HideCursor();
}

void LineDown(bool refresh, bool render) {
  int x = 1, y = 1;
  GetCursor(x, y);
  HideCursor();
  StepDown(y, refresh, render);
  SetCursor(x, y);
  Page.cursor_column = static_cast<uint16_t>(x);
  Page.cursor_row = static_cast<uint16_t>(y);
  if (Page.button_row == 0) {
    Page.button_column = 0;
    Page.link_target_name[0] = 0;
    if (refresh) SelectButton(false);
  }
  HideCursor();
}

void LineUp(bool refresh) {
  int x = 1, y = 1;
  GetCursor(x, y);
  HideCursor();
  for (;;) {
    LineNode* line = Page.cursor_line;
    if (line == nullptr || line->previous == nullptr) break;
    Page.cursor_line = line->previous;
    --Page.cursor_number;
    if (y <= Window.top) {
      Page.top_line = Page.cursor_line;
      --Page.top_number;
      ScrollPage(1, TextAttribute(), false);
      RenderLine(1, false);
      if (refresh) ShowPage();
      if (Page.button_row > 0 && Page.button_row < Window.bottom - Window.top) {
        ++Page.button_row;
      } else {
        Page.button_row = 0;
      }
      break;
    }
    --y;
  }
  SetCursor(x, y);
  Page.cursor_column = static_cast<uint16_t>(x);
  Page.cursor_row = static_cast<uint16_t>(y);
  if (Page.button_row == 0) {
    Page.button_column = 0;
    Page.link_target_name[0] = 0;
    if (refresh) SelectButton(true);
  }
  HideCursor();
}

void PageDown() {
  DeselectButton();
  for (PageCounter = 0; PageCounter < Window.height; ++PageCounter) LineDown(false, true);
  ShowPage();
  SelectButton(false);
}

void PageUp() {
  DeselectButton();
  for (PageCounter = 0; PageCounter < Window.height; ++PageCounter) LineUp(false);
  ShowPage();
  SelectButton(false);
}

void GoHome() {
  HideCursor();
  DeselectButton();
  Page.cursor_number = 1;
  Page.cursor_column = Window.left;
  Page.cursor_row = Window.top;
  SetCursorToPage();
  Page.cursor_line = Page.top_line = Page.head;
  Page.top_number = 1;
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
  // The walk keeps the cursor row itself and places the cursor once at the end.
  int x = 1, y = 1;
  GetCursor(x, y);
  while (StepDown(y, false, false)) {
  }
  SetCursor(x, y);
  Page.cursor_column = static_cast<uint16_t>(x);
  Page.cursor_row = static_cast<uint16_t>(y);
  if (Page.button_row == 0) {
    Page.button_column = 0;
    Page.link_target_name[0] = 0;
  }
  HideCursor();
  RedrawWindow();
  SelectButton(false);
}

void PaintButton(uint8_t attribute, int start) {
  if (MonoMode) {
    const bool plain = attribute == CurrentChapter.button_attribute &&
                       CurrentChapter.button_attribute != CurrentChapter.selected_button_attribute;
    attribute = plain ? 0x0F : 0x7F;
  }
  const int cells = kPageLines * kPageColumns;
  for (int k = 1, cell = start + 1; k <= kPageColumns && cell >= 0 && cell < cells; ++k, ++cell) {
    if (CellChar(cell) == CloseChar()) break;
    PageBuffer[static_cast<size_t>(cell) * 2 + 1] = attribute;
  }
}

void FindButton(int start, int count, bool backward, int& found) {
  found = kNoCell;
  const int cells = kPageLines * kPageColumns;
  for (int k = 0, cell = start; k < count && cell >= 0 && cell < cells; ++k) {
    if (CellChar(cell) == OpenChar()) {
      found = cell;
      break;
    }
    cell += backward ? -1 : 1;
  }
  ButtonLabel[0] = 0;
  if (found == kNoCell) return;
  int n = 0;
  for (int cell = found + 1; n < 78 && cell < cells && CellChar(cell) != CloseChar(); ++cell) {
    ButtonLabel[n++] = static_cast<char>(CellChar(cell));
  }
  ButtonLabel[n] = 0;
}

void SelectButton(bool backward) {
  if (CurrentChapter.kind != 'T') return;
  int found = kNoCell;
  const int area = WindowArea();
  if (Page.button_row != 0) {
    const int s = SelectedCell();
    PaintButton(static_cast<uint8_t>(CurrentChapter.button_attribute), s);
    if (backward) {
      FindButton(s - 1, s, true, found);
    } else {
      FindButton(s + 1, area - (s + 1), false, found);
    }
  }
  if (found == kNoCell) {
    if (backward) {
      FindButton(area - 1, area, true, found);
    } else {
      FindButton(0, area, false, found);
    }
  }
  if (found != kNoCell) {
    std::memset(Page.link_target_name, 0, sizeof Page.link_target_name);
    std::memcpy(Page.link_target_name, ButtonLabel, strnlen(ButtonLabel, kChapterNameLength));
    Page.button_row = static_cast<uint16_t>(found / kPageColumns + 1);
    Page.button_column = static_cast<uint16_t>(found - (Page.button_row - 1) * kPageColumns + 1);
    PaintButton(static_cast<uint8_t>(CurrentChapter.selected_button_attribute), found);
  } else {
    Page.button_row = Page.button_column = 0;
    Page.link_target_name[0] = 0;
  }
  ShowPage();
}

void DeselectButton() {
  if (Page.button_row != 0) {
    PaintButton(static_cast<uint8_t>(CurrentChapter.button_attribute), SelectedCell());
  }
  Page.button_row = Page.button_column = 0;
  Page.link_target_name[0] = 0;
}

namespace {

struct BarZone {
  int first, last;
  uint16_t key;
  bool extended;
  bool repeats;
};
constexpr BarZone kBarZones[] = {
    {1, 5, 71, true, false},    {7, 9, 79, true, false},    {11, 11, 73, true, false},
    {13, 13, 81, true, false},  {15, 15, 72, true, true},   {17, 17, 80, true, true},
    {19, 19, 75, true, true},   {21, 21, 77, true, true},   {32, 35, 9, false, false},
    {37, 40, 15, true, false},  {42, 44, 13, false, false}, {46, 48, 27, false, false},
    {50, 54, 118, true, false}, {66, 70, 119, true, false}, {72, 80, 59, true, false},
};

void EdgeKeys(uint16_t& key, bool& extended) {
  const int row = PointerRow;
  const int column = PointerColumn;
  if (!ListDialogMode) {
    const bool left = LeftButton && !RightButton;
    const bool right = RightButton && !LeftButton;
    if (row == Window.bottom && (left || right)) {
      key = left ? 80 : 81;
    } else if (row == Window.top && (left || right)) {
      key = left ? 72 : 73;
    } else {
      return;
    }
    extended = true;
    Delay(3);
    return;
  }
  if (LeftButton && row == 21) {
    if (column >= 34 && column <= 38) {
      WaitButtonsReleased();
      key = 27;
    } else if (column == 40) {
      key = 73, extended = true;
      Delay(5);
    } else if (column == 42) {
      key = 72, extended = true;
      Delay(2);
    } else if (column == 44) {
      key = 80, extended = true;
      Delay(2);
    } else if (column == 46) {
      key = 81, extended = true;
      Delay(5);
    } else if (column >= 48 && column <= 52) {
      WaitButtonsReleased();
      key = 13;
    }
  } else if (RightButton) {
    WaitButtonsReleased();
    key = 27;
  }
}

// A left click inside the window: on a button (found walking left from the cell under the
// pointer) it selects that button and gives Enter.
bool ClickOnButton(uint16_t& key) {
  const int row = PointerRow;
  const int column = PointerColumn;
  if (row < Window.top || row > Window.bottom || column < Window.left || column > Window.right) {
    return false;
  }
  const int window_row = row - Window.top + 1;
  const int page_column = column - Window.left + 1 + Page.horizontal_offset;
  if (page_column > kPageColumns) return false;
  int open_column = 0;
  for (int c = page_column; c >= 1; --c) {
    const uint8_t ch = CellChar((window_row - 1) * kPageColumns + c - 1);
    if (ch == OpenChar()) {
      open_column = c;
      break;
    }
    if (ch == CloseChar()) break;
  }
  if (open_column == 0) return false;
  for (int attempt = 0; attempt < 26; ++attempt) {
    if (Page.button_row == window_row && Page.button_column == open_column) {
      key = 13;
      return true;
    }
    SelectButton(false);
  }
  return true;  // on a button that could not be reached: no key
}

}  // namespace

void GetInput(uint16_t& key, bool& extended) {
  key = 0;
  extended = false;
  if (!MousePresent) {
    extended = ReadKey(key);
    return;
  }
  for (;;) {
    ShowPointer();
    LeftButton = RightButton = false;
    GetMouseState(LeftButton, RightButton, PointerX, PointerY);
    UpdatePointerCell();
    if (PointerRow == 25 && LeftButton && Window.bottom < 25) {
      for (const BarZone& zone : kBarZones) {
        if (PointerColumn < zone.first || PointerColumn > zone.last) continue;
        key = zone.key;
        extended = zone.extended;
        if (zone.repeats) {
          Delay(3);
        } else {
          WaitButtonsReleased();
        }
        break;
      }
    } else if (RightButton) {
      if (PointerRow != Window.top && PointerRow != Window.bottom) {
        WaitButtonsReleased();
        key = 27;
      } else {
        EdgeKeys(key, extended);
      }
    } else if (LeftButton && !ListDialogMode) {
      if (!ClickOnButton(key)) EdgeKeys(key, extended);
    } else {
      EdgeKeys(key, extended);
    }
    if (key != 0) return;
    if (KeyPressed()) {
      extended = ReadKey(key);
      return;
    }
  }
}

}  // namespace volumina
