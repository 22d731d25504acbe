// Printing: the chapter on screen written to the printer ("PRN") or to a file as plain text
// pages, with a progress box that any key interrupts.
//
// A printout, in code page 437, is made of pages of 66 counted lines:
//   header  ["Précédent: " + previous chapter's name] + " Courant : " + current chapter's name
//           + " Page : " + page number in 6 columns, CR LF
//   rule    78 x C4h, CR LF, CR LF
//   text    up to 63 page lines, markup removed, each + CR LF; after the 63rd: FF, CR LF
// Attribute codes disappear, run codes are expanded and buttons print as {label}. The stream
// ends after the last line's CR LF. Written to a file, the same layout is UTF-8 text with LF
// line ends (a form feed and LF after a full page), each character through the code page's
// Unicode mapping, tabs kept as tabs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "reader/core/MemvVars.hpp"

namespace volumina {

// Room for one record's text: a page line grows when its run codes are expanded.
constexpr size_t kPrintBufferSize = 264;
constexpr uint16_t kPrintedPageLength = 66;  // header, rule, blank line, 63 text lines

// Asks for the device, then prints the page of the current chapter. Everything it reports
// goes through message boxes; the screen is given back as it was.
void PrintChapter();

// Works on the NUL-terminated text in *text*: while *pattern* occurs, acts on its first
// occurrence: 'A' puts "{" in place of its first character, 'B' puts "}", 'C' deletes the four
// characters from there (fewer at the end). A replaced character is not looked at again.
void ReplaceMarkup(std::span<char> text, std::string_view pattern, char action);

// Expands the run codes, removes the attribute codes (a backquote and a digit 0-2, with the
// two characters after them) and puts the chapter's button characters in braces.
void CleanPrintText(std::span<char> text, uint8_t button_open, uint8_t button_close);

// Where the printout goes, record by record.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // How far the printout is: *done* of *total* lines.
  virtual void Progress(uint32_t done, uint32_t total) = 0;
  // Stores the record; the count stored.
  virtual size_t Write(std::string_view record) = 0;
  // Asked after every record: whether the user wants to stop.
  virtual bool Interrupted() = 0;
};

enum class PrintEnd { done, short_write, interrupted };

// What a printout is made of: the page's lines from *head* (the first *line_count* of them:
// the end line is not printed) and the two names of the header (20 characters each; no
// previous chapter with an empty history).
struct Printout {
  PageLine head = kNoLine;
  uint32_t line_count = 0;
  const char* previous_name = nullptr;
  const char* current_name = "";
  uint8_t button_open = 0;
  uint8_t button_close = 0;
  bool utf8 = false;  // UTF-8 text with LF line ends, not the DOS byte stream
};

// Writes the printout to *sink*; stops after the record at which the sink reported an
// interruption, or after a record that was not stored whole.
[[nodiscard]] PrintEnd WritePrintout(const Printout& printout, PrintSink& sink);

}  // namespace volumina
