// The list dialogs: the keyword index (every chapter of the document, in the order of its
// table) and the history list (the chapters left by following links, oldest first).
//
// Both are a box on rows 4-22, columns 30-55, listing 15 entries at a time on rows 6-20 from
// column 32 with a marker (10h) at column 31, over a key hint on row 21 whose parts a click
// turns into keys. Home, End (only the last entry then shows), Up, Down, PgUp and PgDn (29
// steps) move the marker; Enter chooses, Esc or a right click leaves. The screen is given back
// as it was.
#pragma once

#include <cstdint>
#include <string_view>

namespace volumina {

// The screen row (6-20) of the selected entry.
extern uint16_t ListRow;

// Lists the chapter table, read from the document one record per entry. True when the user
// chose a chapter: Page.link_target_position is then its text position (0 when the name cannot
// be found), and LookupRecord holds it. False after Esc, with position 0.
bool KeywordIndex();

// Lists history entries 1 to HistoryDepth. True when the user chose an entry: HistoryDepth is
// then its number, so that going back opens that entry. False after Esc; nothing changes.
bool HistoryList();

// The frame of a list dialog with its title row and key hint.
void DrawListBox(std::string_view title);
// *character* at (ListRow, 31): 10h shows the marker, a blank erases it.
void ShowListMarker(uint8_t character);

}  // namespace volumina
