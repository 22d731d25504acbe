// The list dialogs: the keyword index (every chapter of the document, in the order of its
// table) and the history list (the chapters left by following links, oldest first).
//
// Both are a box on rows 4-22, columns 30-55, listing 15 entries at a time on rows 6-20 from
// column 32 with a marker (10h) at column 31, over a key hint on row 21 whose parts a click
// turns into keys. Home, End (only the last entry then shows), Up, Down, PgUp and PgDn (29
// steps) move the marker; letters typed move it to the first entry whose name starts with them
// (case and accents ignored; after a pause of a second the next letter starts again); Enter
// chooses, Esc or a right click leaves. The screen is given back as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace volumina {

// Lists the chapter table, read from the document one record per entry. True when the user
// chose a chapter: Page.link_target_position is then its text position (0 when the name cannot
// be found), and LookupRecord holds it. False after Esc, with position 0.
bool KeywordIndex();

// Lists history entries 1 to HistoryDepth. True when the user chose an entry: HistoryDepth is
// then its number, so that going back opens that entry. False after Esc; nothing changes.
bool HistoryList();

// Where a list dialog stands: the keyword index's box, or a wider one for longer entries. The
// box spans the columns from marker_column - 1 to marker_column + inside_width.
struct ListLayout {
  int marker_column = 31;
  int entry_column = 32;
  int entry_width = 20;
  int inside_width = 24;
};

// Writes entry number k (from 1) on the list row.
using ShowEntry = std::function<void(uint32_t k)>;
// The name by which typing finds entry k (none: typing does nothing).
using EntryName = std::function<std::string(uint32_t k)>;

// The list dialog itself: its title, entry count and how to show and name an entry. The number
// of the entry chosen with Enter, or 0 after Esc.
uint32_t RunListDialog(std::string_view title, uint32_t count, const ShowEntry& show,
                       const EntryName& name_of, const ListLayout& layout = {});
// The frame, title row and key hint of a list dialog of *layout*.
void DrawListFrame(std::string_view title, const ListLayout& layout);

// The frame of a list dialog with its title row and key hint.
void DrawListBox(std::string_view title);
// *character* at (ListRow, 31): 10h shows the marker, a blank erases it.
void ShowListMarker(uint8_t character);

}  // namespace volumina
