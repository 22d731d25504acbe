#include "reader/tools/Recherche.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/screen/Virtual.hpp"
#include "reader/tools/ListDialogs.hpp"
#include "reader/tools/MemvMore.hpp"
#include "reader/tools/Printing.hpp"

namespace volumina {

namespace {

// Code page 437's letters folded: A-Z to a-z, the accented letters to their plain one.
constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> table = {};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 'a');
  constexpr struct {
    uint8_t code;
    char plain;
  } kAccented[] = {
      {0x80, 'c'}, {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'},
      {0x87, 'c'}, {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'},
      {0x8E, 'a'}, {0x8F, 'a'}, {0x90, 'e'}, {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'},
      {0x97, 'u'}, {0x98, 'y'}, {0x99, 'o'}, {0x9A, 'u'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'},
      {0xA3, 'u'}, {0xA4, 'n'}, {0xA5, 'n'},
  };
  for (const auto& a : kAccented) table[a.code] = static_cast<uint8_t>(a.plain);
  table[0x92] = 0x91;  // Æ as æ
  return table;
}
constexpr std::array<uint8_t, 256> kFold = MakeFoldTable();

// Bytes after which a page line differs from its printed text: attribute and run codes, tabs
// are left alone by printing, the button characters are checked per chapter.
constexpr uint8_t kAttributeCode = '`';
constexpr uint8_t kRunCode = 0x03;

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return out;
}

// The occurrences of *needle* (folded) in *text* (folded), one after the other.
template <typename Found>
void EachOccurrence(std::string_view text, std::string_view needle, Found found) {
  uint32_t rank = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    if (!found(rank++, static_cast<uint32_t>(at))) return;
  }
}

std::string NameOf(const ChapterRecord& record) {
  return std::string(record.name, strnlen(record.name, kChapterNameLength));
}

// What ReadPageText changes besides the page, kept while the search reads other chapters.
class PageKeeper {
 public:
  PageKeeper() : page_(Page), lookup_(LookupRecord), status_row_(CurrentChapter.status_row) {
    // The line count shown while a chapter loads would land in the status of the page on screen.
    CurrentChapter.status_row = 0;
    const pc::DosResult here = pc::machine().dos.seek(DocumentFile, 0, pc::SeekFrom::current);
    file_position_ = here.ok() ? here.value : 0;
    Page = PageState{};  // the page on screen is only put aside
  }
  ~PageKeeper() {
    FreePage();
    Page = page_;
    LookupRecord = lookup_;
    CurrentChapter.status_row = status_row_;
    pc::machine().dos.seek(DocumentFile, static_cast<int32_t>(file_position_), pc::SeekFrom::start);
  }
  PageKeeper(const PageKeeper&) = delete;
  PageKeeper& operator=(const PageKeeper&) = delete;

  // An empty page for the next chapter's text.
  void Empty() {
    FreePage();
    Page = PageState{};
    InitPage();
    Page.top_number = 0;  // no line becomes the top line: nothing is shown
  }

 private:
  PageState page_;
  ChapterRecord lookup_;
  uint16_t status_row_;
  uint32_t file_position_ = 0;
};

}  // namespace

uint8_t FoldChar(uint8_t c) { return kFold[c]; }

std::vector<SearchHit> SearchDocument(std::string_view needle_text) {
  std::vector<SearchHit> hits;
  const std::string needle = Folded(needle_text);
  if (needle.empty() || !DocumentOpen || TableEnd <= TableStart) return hits;
  const uint32_t count = (TableEnd - TableStart) / kChapterRecordSize;
  PageKeeper keeper;
  auto& dos = pc::machine().dos;
  bool needs_cleaning[256] = {};
  needs_cleaning[kAttributeCode] = needs_cleaning[kRunCode] = true;
  std::array<char, kPrintBufferSize> cleaned;
  std::string folded;
  for (uint32_t k = 1; k <= count && hits.size() < kMaxSearchHits; ++k) {
    uint32_t position = 0;
    if (!ReadChapterRecord(k, position)) break;
    const ChapterRecord record = LookupRecord;
    if (record.kind == 'E') continue;
    const std::string name = NameOf(record);
    const std::string padded = std::string(record.name, kChapterNameLength);
    EachOccurrence(Folded(name), needle, [&](uint32_t rank, uint32_t at) {
      hits.push_back({k, 0, rank, at, padded, name});
      return hits.size() < kMaxSearchHits;
    });
    if (position > static_cast<uint32_t>(INT32_MAX) ||
        !dos.seek(DocumentFile, static_cast<int32_t>(position), pc::SeekFrom::start).ok()) {
      continue;
    }
    keeper.Empty();
    ReadPageText(DocumentFile, ReadBuffer.data(), kReadBufferSize);
    const auto open = static_cast<uint8_t>(record.button_open);
    const auto close = static_cast<uint8_t>(record.button_close);
    needs_cleaning[open] = needs_cleaning[close] = true;
    uint32_t number = 0;
    for (const LineNode* line = Page.head; line != nullptr && number < Page.line_count;
         line = line->next) {
      ++number;
      const char* text = line->Text();
      size_t length = 0;
      bool markup = false;
      for (; text[length] != 0; ++length)
        markup |= needs_cleaning[static_cast<uint8_t>(text[length])];
      std::string_view plain(text, length);
      if (markup) {
        cleaned.fill(0);
        std::memcpy(cleaned.data(), text, std::min(length, cleaned.size() - 1));
        CleanPrintText(cleaned, open, close);
        plain = std::string_view(cleaned.data(), strnlen(cleaned.data(), cleaned.size()));
      }
      folded.resize(plain.size());
      for (size_t i = 0; i < plain.size(); ++i) {
        folded[i] = static_cast<char>(kFold[static_cast<uint8_t>(plain[i])]);
      }
      EachOccurrence(folded, needle, [&](uint32_t rank, uint32_t at) {
        hits.push_back({k, number, rank, at, padded, std::string(plain)});
        return hits.size() < kMaxSearchHits;
      });
      if (hits.size() >= kMaxSearchHits) break;
    }
    needs_cleaning[open] = needs_cleaning[close] = false;
    needs_cleaning[kAttributeCode] = needs_cleaning[kRunCode] = true;
  }
  return hits;
}

namespace {

constexpr size_t kNoneShown = static_cast<size_t>(-1);

// The last search: its text, its hits and the one shown last.
struct LastSearch {
  std::string text;  // as typed, code page 437
  std::vector<SearchHit> hits;
  size_t shown = kNoneShown;
};
LastSearch Last;

constexpr int kTextWidth = 40;
constexpr ListLayout kHitList = {
    .marker_column = 3, .entry_column = 4, .entry_width = 74, .inside_width = 76};

// Asks for the text in a box like the file-name entry; false after Esc or an empty text.
bool AskText(std::string& text) {
  constexpr int kRow = 12, kCentre = 40;
  SetPointerVisible(false);
  SaveKeyStates();
  const int left = kCentre - (kTextWidth / 2 + 2);
  DrawFrame({.top = kRow - 1, .left = left, .height = 5, .width = kTextWidth + 4});
  WriteRepeated(' ', kRow, left + 1, 0x00, kTextWidth + 2);
  constexpr std::string_view kTitle = "Texte \x85 rechercher ?";
  WriteString(kTitle, kRow, kCentre - static_cast<int>(kTitle.size()) / 2, 0x0F);
  WriteRepeated(' ', kRow + 2, kCentre - kTextWidth / 2, 0x0E, kTextWidth);
  DisableAllKeys();
  for (const char* key : {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"}) EnableKey(key);
  std::array<char, kTextWidth + 1> typed = {};
  int field_index = 1;
  uint16_t exit_key = 0;
  // Letters keep their case: the text is shown as typed, the search ignores case anyway.
  EditField(1, 1, kTextWidth, kRow + 2, kCentre - kTextWidth / 2, 0x0F, text, "a", typed,
            field_index, exit_key);
  RestoreKeyStates();
  SetPointerVisible(true);
  if (exit_key == 0x1B) return false;
  const std::string result(typed.data(), strnlen(typed.data(), typed.size()));
  if (result.find_first_not_of(' ') == std::string::npos) return false;
  text = result;
  return true;
}

// One row of the hit list: the chapter's name, then the line from a little before the hit.
void ShowHit(uint32_t k) {
  const SearchHit& hit = Last.hits[k - 1];
  constexpr size_t kShown = kHitList.entry_width - kChapterNameLength - 1;
  size_t from = 0;
  const size_t end = hit.column + Last.text.size();
  if (end > kShown) from = std::min<size_t>(hit.column, end - kShown + 10);
  std::string row = hit.name + ' ';
  if (from < hit.text.size()) row += hit.text.substr(from, kShown);
  row.resize(kHitList.entry_width, ' ');
  WriteString(row, ListRow, kHitList.entry_column, 0x70);
}

// The inverse of a cell's colours (nothing blinks).
uint8_t Inverse(uint8_t attribute) {
  if (MonoMode) return 0x70;
  return static_cast<uint8_t>(((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07));
}

// Puts the hit, on the window's first row, in inverse; the horizontal offset moves when the
// hit would be outside the window.
void PaintHit(const SearchHit& hit) {
  if (hit.line == 0) return;
  const std::string needle = Folded(Last.text);
  std::string row(kPageColumns, ' ');
  for (int c = 0; c < kPageColumns; ++c) row[c] = static_cast<char>(kFold[PageBuffer[c * 2]]);
  int start = -1;
  EachOccurrence(row, needle, [&](uint32_t rank, uint32_t at) {
    if (rank < hit.occurrence) return true;
    start = static_cast<int>(at);
    return false;
  });
  if (start < 0) return;
  const int length = static_cast<int>(needle.size());
  for (int c = start; c < start + length && c < kPageColumns; ++c) {
    PageBuffer[c * 2 + 1] = Inverse(PageBuffer[c * 2 + 1]);
  }
  const int width = Window.width;
  if (start < Page.horizontal_offset || start + length > Page.horizontal_offset + width) {
    Page.horizontal_offset =
        static_cast<uint16_t>(std::clamp(start + length - width, 0, kPageColumns - width));
    if (start < Page.horizontal_offset) Page.horizontal_offset = static_cast<uint16_t>(start);
  }
  ShowPage();
}

// The current page with line *number* on the window's first row, its first button selected
// and the hit shown.
void ShowHitLine(const SearchHit& hit) {
  LineNode* line = Page.head;
  uint32_t number = 1;
  while (line != nullptr && number < hit.line && line->next != nullptr && line->next != Page.tail) {
    line = line->next;
    ++number;
  }
  if (line == nullptr) return;
  DeselectButton();
  Page.top_line = Page.cursor_line = line;
  Page.top_number = Page.cursor_number = number;
  Page.cursor_column = Window.left;
  Page.cursor_row = Window.top;
  SetCursor(Page.cursor_column, Page.cursor_row);
  ClearPage(static_cast<uint8_t>(CurrentChapter.text_attribute));
  RedrawWindow();
  SelectButton(false);
  PaintHit(hit);
  ShowStatus(Page.cursor_number, Page.line_count);
}

// Shows hit number *index*; *follow* opens its chapter as a link even when it is on screen.
void OpenHit(size_t index, bool follow) {
  const SearchHit& hit = Last.hits[index];
  Last.shown = index;
  const bool here = std::strncmp(CurrentChapter.name, hit.name.c_str(), kChapterNameLength) == 0;
  if (follow || !here) {
    if (!FindChapter(hit.name, true, Page.link_target_position)) {
      RedrawWindow();
      return;
    }
    GoToChapter();
  }
  ShowHitLine(hit);
}

// A box that waits, then the screen as it was.
void Tell(const std::string& text) {
  static ScreenImage saved;
  CopyScreen(saved, 0);
  MessageBox(text, 'E');
  CopyScreen(saved, 1);
}

}  // namespace

void SearchCommand() {
  PushCursor();
  static ScreenImage saved;
  CopyScreen(saved, 0);
  std::string text = Last.text;
  const bool asked = AskText(text);
  CopyScreen(saved, 1);
  if (!asked) {
    PopCursor();
    return;
  }
  WriteString("Recherche en cours, Patientez... ", 25, 24, 0x7F);
  Last = LastSearch{text, SearchDocument(text), kNoneShown};
  DrawBarLine();
  if (Last.hits.empty()) {
    Tell("Texte introuvable : " + text);
    PopCursor();
    return;
  }
  std::string title = " Recherche : " + text + " (" + std::to_string(Last.hits.size()) + ") ";
  if (title.size() > static_cast<size_t>(kHitList.entry_width)) title.resize(kHitList.entry_width);
  const uint32_t chosen = RunListDialog(
      title, static_cast<uint32_t>(Last.hits.size()), ShowHit,
      [](uint32_t k) { return Last.hits[k - 1].name; }, kHitList);
  PopCursor();
  if (chosen != 0) OpenHit(chosen - 1, true);
}

void NextHitCommand() {
  if (Last.hits.empty()) {
    SearchCommand();
    return;
  }
  // The first hit when none was opened yet (the index wraps to 0).
  if (Last.shown + 1 >= Last.hits.size()) {
    Tell("Pas d'autre occurrence de : " + Last.text);
    return;
  }
  OpenHit(Last.shown + 1, false);
}

void ResetSearch() { Last = LastSearch{}; }

}  // namespace volumina
