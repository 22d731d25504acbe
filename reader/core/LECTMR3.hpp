// LECTMR3: reads a chapter's stored text into the page, and empties or releases the page.
//
// Stored text: bytes XOR kTextKey; lines end with CR (0Dh), and a run of kMaxLineLength bytes
// without CR ends a line too. The chapter ends with its end line (first plain byte
// kEndLineMark) or with the end of the file; end lines before the first ordinary line are
// skipped (a text position may point at the previous chapter's end line).
#pragma once

#include <cstdint>

namespace volumina {

// Reads the text from the file's current position, in blocks of *size* bytes (at most
// kReadBufferSize) through *buffer*, appending one LineNode per line to Page. A line cut by the
// end of a block is read again from its start with the next block. Every 100 lines the count
// is shown with ShowLineNumber. The line whose number is Page.top_number becomes the top line
// and the cursor line (else both stay at the first line). A complete load ends with the empty
// node of the end line as Page.tail; a last piece without CR at the end of the file is dropped.
// When memory runs out: "Pas assez de mémoire !" is shown and the page is left empty.
void ReadPageText(uint16_t file, uint8_t* buffer, uint32_t size);

// Releases every line node from Page.head to the end of the list (Page is not reset: call
// InitPage before using it again).
void FreePage();

// Empties the page state: no lines, cursor at the window's top left, no link target,
// horizontal offset 0. The top number and the selected button are left alone.
void InitPage();

}  // namespace volumina
