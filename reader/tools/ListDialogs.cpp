/*
 * Runs a scrolling pick list in a box and builds the keyword index and the history list on it.
 * RunListDialog knows nothing of what it lists: it gets a count and two callbacks, one that writes
 * an entry and one that names it for typed searches. The row to write on travels through the
 * shared vars().ListRow, which also holds the marker's row, so it must be set before an entry or
 * the marker is drawn. Entries count from 1, which leaves 0 free to mean that nothing was chosen.
 * The screen and cursor are saved on entry and put back on the way out.
 */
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
#include "reader/tools/Recherche.hpp"

namespace volumina {

namespace {

constexpr int kFirstRow = 6;
constexpr int kLastRow = 20;
constexpr int kVisibleRows = kLastRow - kFirstRow + 1;
constexpr uint8_t kEntryAttribute = 0x70;
constexpr uint8_t kMarker = 0x10;
constexpr int kPageSteps = 29;
// Letters typed within this many ticks (about a second) of the last one extend the prefix.
constexpr uint32_t kTypingPauseTicks = 18;

// The callbacks of KeywordIndex and HistoryList write at this layout's entry column, so it has to
// match the layout their dialogs run with.
constexpr ListLayout kNarrowList = {};

// Blanks entry_width columns and no more, so an entry must not be written wider than that.
void ShowBlankRow(const ListLayout& layout) {
  WriteRepeated(' ', vars().ListRow, layout.entry_column, kEntryAttribute, layout.entry_width);
}

// Entries first, first + 1, ... on rows 6 to 20, blank rows past the last entry.
void Fill(uint32_t first, uint32_t count, const ListLayout& layout, const ShowEntry& show) {
  // With first 1 and count 3, rows 6 to 8 get entries and rows 9 to 20 are blanked. ListRow is
  // left on row 20, so callers must set it again before they draw the marker.
  for (int i = 0; i < kVisibleRows; ++i) {
    vars().ListRow = static_cast<uint16_t>(kFirstRow + i);
    const uint32_t k = first + static_cast<uint32_t>(i);
    if (k <= count) {
      show(k);
    } else {
      ShowBlankRow(layout);
    }
  }
}

// Draws on the current ListRow, so the old marker has to be erased before ListRow changes.
void Marker(const ListLayout& layout, uint8_t character) {
  WriteRepeated(character, vars().ListRow, layout.marker_column, 0x7F, 1);
}

// Whether *name* starts with *prefix* (already folded), case and accents ignored.
bool StartsWithFolded(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only the name is folded here. The casts keep accented characters, which lie above 7Fh, from
    // turning negative where char is signed.
    if (FoldChar(static_cast<uint8_t>(name[i])) != static_cast<uint8_t>(prefix[i])) return false;
  }
  return true;
}

}  // namespace

uint32_t RunListDialog(std::string_view title, uint32_t count, const ShowEntry& show,
                       const EntryName& name_of, const ListLayout& layout) {
  PushCursor();
  // One static image serves every call, so a callback must not open another list dialog: it would
  // overwrite the screen kept here.
  static ScreenImage saved;
  CopyScreen(saved, 0);
  DrawListFrame(title, layout);
  Fill(1, count, layout, show);
  uint32_t selected = 1;
  vars().ListRow = kFirstRow;
  Marker(layout, kMarker);

  // Shows entry *target* selected: in place when it is on the list, else the list from it on
  // (from the last full list near the end).
  auto move_to = [&](uint32_t target) {
    // The top entry is not stored but worked out from the marker: entry 10 on row 8 means that the
    // list starts at entry 8.
    const uint32_t first = selected - (vars().ListRow - kFirstRow);
    Marker(layout, ' ');
    if (target < first || target >= first + kVisibleRows) {
      uint32_t from = target;
      // With 40 entries and target 38, the list starts at 26 and the marker lands on row 6 + 12 =
      // 18. The test on count comes first because the unsigned subtraction would wrap for fewer
      // than 15 entries.
      if (count >= kVisibleRows && from > count - kVisibleRows + 1) {
        from = count - kVisibleRows + 1;
      }
      Fill(from, count, layout, show);
      vars().ListRow = static_cast<uint16_t>(kFirstRow + (target - from));
    } else {
      vars().ListRow = static_cast<uint16_t>(kFirstRow + (target - first));
    }
    selected = target;
    Marker(layout, kMarker);
  };

  std::string prefix;  // folded
  uint32_t last_typed = 0;
  uint32_t chosen = 0;
  for (;;) {
    vars().ListDialogMode = true;
    const auto [key, extended] = GetInput();
    if (!extended) {
      // Both bounds matter for an empty list: selected starts at 1, above the count, and becomes 0
      // after End. Enter then does nothing and Esc is the way out.
      if (key == kCharEnter && selected >= 1 && selected <= count) {
        chosen = selected;
        break;
      }
      if (key == kCharEsc) break;
      if (!name_of || count == 0 || key < 0x20 || key > 0xFF) continue;
      const uint32_t now = pc::machine().bios_tick_count();
      // A gap of 18 ticks still extends the prefix, 19 starts a new one. When the tick count
      // restarts at midnight, the unsigned difference becomes huge and the prefix is cleared too.
      if (now - last_typed > kTypingPauseTicks) prefix.clear();
      last_typed = now;
      prefix.push_back(static_cast<char>(FoldChar(static_cast<uint8_t>(key))));
      // Searches from entry 1 on every letter, so the first match in list order wins. Without a
      // match the marker stays and the letter remains in the prefix. For the keyword index each
      // name tried is a read from the document.
      for (uint32_t k = 1; k <= count; ++k) {
        if (StartsWithFolded(name_of(k), prefix)) {
          if (k != selected) move_to(k);
          break;
        }
      }
      continue;
    }
    prefix.clear();
    switch (key) {
      case kScanHome:
        Marker(layout, ' ');
        Fill(1, count, layout, show);
        selected = 1;
        vars().ListRow = kFirstRow;
        Marker(layout, kMarker);
        break;
      // Puts the last entry alone on the first row; on an empty list nothing is shown and selected
      // becomes 0.
      case kScanEnd:
        Marker(layout, ' ');
        vars().ListRow = kFirstRow;
        if (count > 0) show(count);
        for (int row = kFirstRow + 1; row <= kLastRow; ++row) {
          vars().ListRow = static_cast<uint16_t>(row);
          ShowBlankRow(layout);
        }
        selected = count;
        vars().ListRow = kFirstRow;
        Marker(layout, kMarker);
        break;
      case kScanDown:
      case kScanPgDn:
        Marker(layout, ' ');
        // PgDn is 29 single steps. From entry 1 of 100, 14 steps bring the marker to row 20 and 15
        // more scroll, which ends on entry 30 with 16 at the top.
        for (int step = 0; step < (key == kScanDown ? 1 : kPageSteps); ++step) {
          if (selected >= count) break;
          if (vars().ListRow == kLastRow) {
            // The scrolled area includes the marker column, so the marker must already be erased
            // or a copy would move up with the list.
            ScrollUp(1, layout.inside_width, kVisibleRows, layout.marker_column, kFirstRow);
            show(selected + 1);
          } else {
            ++vars().ListRow;
          }
          ++selected;
        }
        Marker(layout, kMarker);
        break;
      case kScanUp:
      case kScanPgUp:
        Marker(layout, ' ');
        for (int step = 0; step < (key == kScanUp ? 1 : kPageSteps); ++step) {
          if (selected <= 1) break;
          // After End the marker is on the first row, so each step up scrolls the preceding entry
          // into view.
          if (vars().ListRow == kFirstRow) {
            ScrollDown(1, layout.inside_width, kVisibleRows, layout.marker_column, kFirstRow);
            show(selected - 1);
          } else {
            --vars().ListRow;
          }
          --selected;
        }
        Marker(layout, kMarker);
        break;
      default:
        break;
    }
  }
  CopyScreen(saved, 1);
  PopCursor();
  return chosen;
}

namespace {

// The name field of chapter record k, read from the document.
std::array<char, kChapterNameLength> ChapterName(uint32_t k) {
  std::array<char, kChapterNameLength> name = {};
  auto& dos = pc::machine().dos;
  const uint32_t at = vars().TableStart + (k - 1) * kChapterRecordSize;
  // A record the file ends in keeps what was read; an unreadable one lists as an empty name.
  if (!dos.seek(vars().DocumentFile, static_cast<int32_t>(at), pc::SeekFrom::start).ok() ||
      !dos.read(vars().DocumentFile, name.data(), kChapterNameLength).ok()) {
    name = {};
  }
  return name;
}

}  // namespace

// The hint takes columns 34 to 52 whatever the layout, so a layout's box has to span them.
void DrawListFrame(std::string_view title, const ListLayout& layout) {
  const int inside = layout.inside_width;
  DrawFrame({.top = 4,
             .left = layout.marker_column - 1,
             .height = 19,
             .width = inside + 2,
             .interior_attribute = 0x7F});
  WriteRepeated(' ', 5, layout.marker_column, 0x0F, inside);
  WriteString(title, 5, layout.entry_column, 0x0F);
  WriteRepeated(' ', 21, layout.marker_column, 0x0F, inside);
  // The hint stays at the columns where a click on it is read.
  WriteString("[Esc] \x1E \x18 \x19 \x1F [<\xC4\xD9]", 21, 34, 0x0F);
}

void DrawListBox(std::string_view title) { DrawListFrame(title, kNarrowList); }

void ShowListMarker(uint8_t character) { Marker(kNarrowList, character); }

bool KeywordIndex() {
  // The count is the table's length in bytes divided by the record size, which drops a partial
  // record at the end. The comparison keeps a reversed range from wrapping to a huge count.
  const uint32_t count = vars().TableEnd > vars().TableStart
                             ? (vars().TableEnd - vars().TableStart) / kChapterRecordSize
                             : 0;
  const uint32_t chosen = RunListDialog(
      " Mots-Cl\x82s r\x82pertori\x82s ", count,
      [](uint32_t k) {
        const auto name = ChapterName(k);
        WriteString({name.data(), name.size()}, vars().ListRow, kNarrowList.entry_column,
                    kEntryAttribute);
      },
      [](uint32_t k) {
        const auto name = ChapterName(k);
        return std::string(name.data(), name.size());
      });
  // Cleared before the test for Esc, so a position from an earlier link cannot remain.
  vars().Page.link_target_position = 0;
  if (chosen == 0) return false;
  const auto name = ChapterName(chosen);
  FindChapter({name.data(), name.size()}, false, vars().Page.link_target_position);
  return true;
}

bool HistoryList() {
  const uint32_t chosen = RunListDialog(
      "      Historique       ", vars().HistoryDepth,
      [](uint32_t k) {
        const HistoryEntry& entry = vars().History[k];
        WriteString({entry.name, kChapterNameLength}, vars().ListRow, kNarrowList.entry_column,
                    kEntryAttribute);
      },
      [](uint32_t k) { return std::string(vars().History[k].name, kChapterNameLength); });
  if (chosen == 0) return false;
  // Choosing entry 3 of 7 makes the depth 3, which takes entries 4 to 7 off the list.
  vars().HistoryDepth = static_cast<uint16_t>(chosen);
  return true;
}

}  // namespace volumina
