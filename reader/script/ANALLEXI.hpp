// ANALLEXI: the token-level operations of the page-script interpreter on one script line.
//
// Every operation works in place on a fixed-capacity character array (the text ends at its
// first NUL or at the array's end) and consumes it from the front, so the interpreter reads a
// command's numbers one after the other and finds the free text left in the same buffer.
// A blank is the space character only; letters keep their case.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace volumina {

// The numbers of the last ReadParameters, entries 1 to 35 (entry 0 is not used). The
// interpreter may write an entry itself (ECRIT keeps its text length in entry 4).
constexpr int kScriptParamCount = 35;

// What ReadParameters returns when the numbers are not all there; never a count in use.
constexpr uint16_t kParametersFailed = 99;

// The character that opens a run code: marker, count byte, character to repeat.
constexpr char kRunMarker = '\x03';

// Starts the module once; later calls return at once.
void StartANALLEXI();

// Deletes the leading blanks; returns the length of what remains.
uint16_t SkipBlanks(std::span<char> text);

// Skips blanks, then takes 1 to 5 digits (a sixth stays in the text) as an unsigned number up
// to 65535. *rest_length* is the length of the text right after the digits. False when no
// digit was there or the value is above 65535; *value* then means nothing.
bool ReadNumber(std::span<char> text, uint16_t& value, uint16_t& rest_length);

// Reads *count* (1 to 35) blank-separated numbers into ScriptParams 1 to count, after setting
// all 35 entries to 0. Returns count, or kParametersFailed when a number is missing or bad.
// What follows the last number stays in the text without its leading blanks.
uint16_t ReadParameters(std::span<char> text, uint16_t count);

// Replaces every run code by its character repeated: count 255 stands for 13, counts above 78
// are cut to 78, 0 gives nothing. Characters pushed past the array's end are dropped.
void ExpandRuns(std::span<char> text);

}  // namespace volumina
