#include "reader/tools/ListDialogs.hpp"

#include <array>
#include <functional>
#include <string>

#include "pc/machine.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina {

uint16_t ListRow = 6;

namespace {

constexpr int kFirstRow = 6;
constexpr int kLastRow = 20;
constexpr int kVisibleRows = kLastRow - kFirstRow + 1;
constexpr int kMarkerColumn = 31;
constexpr int kEntryColumn = 32;
constexpr uint8_t kEntryAttribute = 0x70;
constexpr uint8_t kMarker = 0x10;
constexpr int kPageSteps = 29;

// Writes entry number k (from 1) on the list row.
using ShowEntry = std::function<void(uint32_t k)>;

void ShowBlankRow() { WriteRepeated(' ', ListRow, kEntryColumn, kEntryAttribute, 20); }

// Entries first, first + 1, ... on rows 6 to 20, blank rows past the last entry.
void Fill(uint32_t first, uint32_t count, const ShowEntry& show) {
  for (int i = 0; i < kVisibleRows; ++i) {
    ListRow = static_cast<uint16_t>(kFirstRow + i);
    const uint32_t k = first + static_cast<uint32_t>(i);
    if (k <= count) {
      show(k);
    } else {
      ShowBlankRow();
    }
  }
}

// The list itself: its entry count and how to show an entry. The number of the entry chosen
// with Enter, or 0 after Esc.
uint32_t RunListDialog(std::string_view title, uint32_t count, const ShowEntry& show) {
  PushCursor();
  static ScreenImage saved;
  CopyScreen(saved, 0);
  DrawListBox(title);
  Fill(1, count, show);
  uint32_t selected = 1;
  ListRow = kFirstRow;
  ShowListMarker(kMarker);

  uint32_t chosen = 0;
  for (;;) {
    ListDialogMode = true;
    const auto [key, extended] = GetInput();
    if (!extended) {
      if (key == kCharEnter && selected >= 1 && selected <= count) {
        chosen = selected;
        break;
      }
      if (key == kCharEsc) break;
      continue;
    }
    switch (key) {
      case kScanHome:
        ShowListMarker(' ');
        Fill(1, count, show);
        selected = 1;
        ListRow = kFirstRow;
        ShowListMarker(kMarker);
        break;
      case kScanEnd:
        ShowListMarker(' ');
        ListRow = kFirstRow;
        if (count > 0) show(count);
        for (int row = kFirstRow + 1; row <= kLastRow; ++row) {
          ListRow = static_cast<uint16_t>(row);
          ShowBlankRow();
        }
        selected = count;
        ListRow = kFirstRow;
        ShowListMarker(kMarker);
        break;
      case kScanDown:
      case kScanPgDn:
        ShowListMarker(' ');
        for (int step = 0; step < (key == kScanDown ? 1 : kPageSteps); ++step) {
          if (selected >= count) break;
          if (ListRow == kLastRow) {
            ScrollUp(1, 24, kVisibleRows, kMarkerColumn, kFirstRow);
            show(selected + 1);
          } else {
            ++ListRow;
          }
          ++selected;
        }
        ShowListMarker(kMarker);
        break;
      case kScanUp:
      case kScanPgUp:
        ShowListMarker(' ');
        for (int step = 0; step < (key == kScanUp ? 1 : kPageSteps); ++step) {
          if (selected <= 1) break;
          if (ListRow == kFirstRow) {
            ScrollDown(1, 24, kVisibleRows, kMarkerColumn, kFirstRow);
            show(selected - 1);
          } else {
            --ListRow;
          }
          --selected;
        }
        ShowListMarker(kMarker);
        break;
      default:
        break;
    }
  }
  CopyScreen(saved, 1);
  PopCursor();
  return chosen;
}

// The name field of chapter record k, read from the document.
std::array<char, kChapterNameLength> ChapterName(uint32_t k) {
  std::array<char, kChapterNameLength> name = {};
  auto& dos = pc::machine().dos;
  const uint32_t at = TableStart + (k - 1) * kChapterRecordSize;
  if (dos.seek(DocumentFile, static_cast<int32_t>(at), pc::SeekFrom::start).ok()) {
    dos.read(DocumentFile, name.data(), kChapterNameLength);
  }
  return name;
}

}  // namespace

void DrawListBox(std::string_view title) {
  DrawFrame({.top = 4, .left = 30, .height = 19, .width = 26, .interior_attribute = 0x7F});
  WriteRepeated(' ', 5, 31, 0x0F, 24);
  WriteString(title, 5, 32, 0x0F);
  WriteRepeated(' ', 21, 31, 0x0F, 24);
  WriteString("[Esc] \x1E \x18 \x19 \x1F [<\xC4\xD9]", 21, 34, 0x0F);
}

void ShowListMarker(uint8_t character) {
  WriteRepeated(character, ListRow, kMarkerColumn, 0x7F, 1);
}

bool KeywordIndex() {
  const uint32_t count = TableEnd > TableStart ? (TableEnd - TableStart) / kChapterRecordSize : 0;
  const uint32_t chosen = RunListDialog(" Mots-Cl\x82s r\x82pertori\x82s ", count, [](uint32_t k) {
    const auto name = ChapterName(k);
    WriteString({name.data(), name.size()}, ListRow, kEntryColumn, kEntryAttribute);
  });
  Page.link_target_position = 0;
  if (chosen == 0) return false;
  const auto name = ChapterName(chosen);
  FindChapter({name.data(), name.size()}, false, Page.link_target_position);
  return true;
}

bool HistoryList() {
  const uint32_t chosen = RunListDialog("      Historique       ", HistoryDepth, [](uint32_t k) {
    const HistoryEntry& entry = History[k];
    WriteString({entry.name, kChapterNameLength}, ListRow, kEntryColumn, kEntryAttribute);
  });
  if (chosen == 0) return false;
  HistoryDepth = static_cast<uint16_t>(chosen);
  return true;
}

}  // namespace volumina
