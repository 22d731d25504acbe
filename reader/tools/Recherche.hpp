// Recherche: the search through the whole document. Ctrl-F asks for a text and lists every
// chapter whose name or text holds it, case and accents ignored, in the text as it prints
// (markup cleaned); Enter opens the chosen chapter with the hit's line at the top of the window
// and the hit in inverse, as a followed link (the history keeps the chapter left). Ctrl-G goes
// to the next hit of the last search, in the same chapter or the next ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/core/MemvVars.hpp"

namespace volumina {

// A code page byte as searches and typed prefixes compare it: letters in lower case, accented
// letters as their plain letter (é, É and E are all "e"), every other byte as itself.
uint8_t FoldChar(uint8_t c);

struct SearchHit {
  uint32_t chapter = 0;        // number of the chapter record, from 1
  uint32_t line = 0;           // page line, from 1; 0 for a hit in the chapter's name
  uint32_t occurrence = 0;     // the rank of the hit among those of its line, from 0
  uint32_t column = 0;         // where it starts in the cleaned line (or the name), from 0
  uint32_t line_position = 0;  // where the line's stored text starts in the document
  uint8_t line_length = 0;     // its stored bytes, the CR not counted
  uint8_t button_open = 0;     // the chapter's button characters, to clean the line again
  uint8_t button_close = 0;
  std::array<char, kChapterNameLength> name = {};  // the chapter's name, blank-padded
};

// At most this many hits are kept; the search stops at the last one.
constexpr size_t kMaxSearchHits = 100000;

// Every hit of *needle* (code page 437) in the names and page texts of the chapters of the open
// document, in the order of the chapter table and of the lines; script chapters are left out.
// The text is read straight from the document, so the page on screen and the chapter records
// stay as they were (the file position too).
std::vector<SearchHit> SearchDocument(std::string_view needle, size_t max_hits = kMaxSearchHits);
// The same into *hits*, emptied first (its memory is used again).
void SearchDocument(std::string_view needle, std::vector<SearchHit>& hits,
                    size_t max_hits = kMaxSearchHits);

// The cleaned text of a hit's line, read again from the document (the name, without its
// padding, for a hit in the name).
std::string HitText(const SearchHit& hit);

// Ctrl-F: asks for the text, searches, lists the hits and opens the one chosen. No hit: a box
// says so. The screen is given back as it was when nothing is opened.
void SearchCommand();
// Ctrl-G: the hit after the last one shown (without a search yet, the same as Ctrl-F).
void NextHitCommand();

// Forgets the last search (tests run many readers in one process).
void ResetSearch();

}  // namespace volumina
