/*
 * Takes a script line apart from the front, in place: each reading operation deletes what it has
 * read, so the next one starts at the first character left. ReadParameters drives ReadNumber and
 * SkipBlanks and puts the numbers in the shared ScriptParams, with any free text still in the
 * buffer. ExpandRuns works apart from these and replaces run codes within the array's capacity.
 */
#include "reader/script/ANALLEXI.hpp"

#include <algorithm>
#include <cstring>

#include "reader/core/MemvVars.hpp"

namespace volumina {

namespace {

bool started = false;

constexpr size_t kMaxDigits = 5;
// 255 would be a carriage return inside a stored line, which cannot occur; 78 fills a row.
constexpr unsigned kCountForCarriageReturn = 255;
constexpr unsigned kCarriageReturnRun = 13;
constexpr unsigned kLongestRun = 78;

// A text that fills its array has no NUL; its length is then the array's size.
size_t Length(std::span<const char> text) {
  const auto end = std::find(text.begin(), text.end(), '\0');
  return static_cast<size_t>(end - text.begin());
}

// Drops the first *count* characters of a text of *length* characters.
void DeleteFront(std::span<char> text, size_t length, size_t count) {
  count = std::min(count, length);
  if (count == 0) return;
  std::memmove(text.data(), text.data() + count, length - count);
  // This index is below the old length, so it stays inside even a full array.
  text[length - count] = '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void StartANALLEXI() {
  if (started) return;
  started = true;
}

uint16_t SkipBlanks(std::span<char> text) {
  const size_t length = Length(text);
  size_t blanks = 0;
  while (blanks < length && text[blanks] == ' ') ++blanks;
  DeleteFront(text, length, blanks);
  return static_cast<uint16_t>(std::min<size_t>(length - blanks, UINT16_MAX));
}

bool ReadNumber(std::span<char> text, uint16_t& value, uint16_t& rest_length) {
  SkipBlanks(text);
  const size_t length = Length(text);
  value = 0;
  rest_length = 0;
  size_t digits = 0;
  while (digits < kMaxDigits && digits < length && IsDigit(text[digits])) ++digits;
  uint32_t number = 0;
  for (size_t i = 0; i < digits; ++i) number = number * 10 + static_cast<uint32_t>(text[i] - '0');
  // The digits go even when the value is refused: 65536 is deleted and the result is false.
  DeleteFront(text, length, digits);
  rest_length = static_cast<uint16_t>(std::min<size_t>(length - digits, UINT16_MAX));
  if (digits == 0 || number > UINT16_MAX) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

uint16_t ReadParameters(std::span<char> text, uint16_t count) {
  vars().ScriptParams.fill(0);
  count = std::min<uint16_t>(count, kScriptParamCount);
  for (uint16_t i = 1; i <= count; ++i) {
    uint16_t rest_length = 0;
    if (!ReadNumber(text, vars().ScriptParams[i], rest_length)) return kParametersFailed;
    // An empty rest is accepted only after the last number; earlier, a number is still missing.
    if (SkipBlanks(text) == 0 && i < count) return kParametersFailed;
  }
  return count;
}

void ExpandRuns(std::span<char> text) {
  const size_t capacity = text.size();
  size_t length = Length(text);
  size_t from = 0;
  for (;;) {
    const auto found = std::find(text.begin() + static_cast<std::ptrdiff_t>(from),
                                 text.begin() + static_cast<std::ptrdiff_t>(length), kRunMarker);
    if (found == text.begin() + static_cast<std::ptrdiff_t>(length)) return;
    const size_t at = static_cast<size_t>(found - text.begin());
    unsigned count = at + 1 < length ? static_cast<uint8_t>(text[at + 1]) : 0;
    if (count == kCountForCarriageReturn) count = kCarriageReturnRun;
    count = std::min(count, kLongestRun);
    // A run code cut short by the end of the text has no character to repeat.
    if (at + 2 >= length) count = 0;
    const char repeated = count > 0 ? text[at + 2] : ' ';
    const size_t removed = std::min<size_t>(3, length - at);
    const size_t tail = length - at - removed;
    const size_t inserted = std::min<size_t>(count, capacity - at);
    const size_t kept = std::min(tail, capacity - at - inserted);
    // The tail moves before the run is written, as a growing run would overwrite it. In A, 03h,
    // 05h, -, B the B moves from index 4 to 6, then five dashes fill 1 to 5.
    std::memmove(text.data() + at + inserted, text.data() + at + removed, kept);
    std::memset(text.data() + at, repeated, inserted);
    length = at + inserted + kept;
    if (length < capacity) text[length] = '\0';
    // The search goes on behind the inserted characters, so a repeated 03h is not taken for a new
    // code.
    from = at + inserted;
  }
}

}  // namespace volumina
