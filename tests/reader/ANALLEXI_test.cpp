/*
 * Checks the script line helpers, which edit a fixed character array in place: they delete leading
 * spaces, take numbers off the front and expand run codes. A case usually copies its text into a
 * zeroed buffer, makes the call, then checks both the result and the text left behind.
 * ReadParameters also writes to the shared vars().ScriptParams, so its tests look there for the
 * numbers.
 */
#include "reader/script/ANALLEXI.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "reader/core/MemvVars.hpp"

namespace volumina {
namespace {

// A working line of the interpreter's capacity holding *text*.
struct Line {
  // copy adds no NUL; the zeroed buffer supplies it, so the text must stay shorter than 256
  // characters for str() to find its end.
  explicit Line(std::string_view text) { text.copy(buffer.data(), text.size()); }
  std::string str() const { return std::string(buffer.data()); }
  std::array<char, 256> buffer{};
};

TEST(SkipBlanks, DeletesOnlyLeadingSpaces) {
  struct Case {
    std::string_view in, out;
  } cases[] = {{"   abc ", "abc "}, {"", ""}, {"    ", ""}, {"\tx", "\tx"}, {"a b", "a b"}};
  for (const Case& c : cases) {
    Line line(c.in);
    // The return value is the length of the text that remains.
    EXPECT_EQ(SkipBlanks(line.buffer), c.out.size()) << '"' << c.in << '"';
    EXPECT_EQ(line.str(), c.out);
  }
}

TEST(SkipBlanks, TextFillingTheWholeArray) {
  std::array<char, 4> text = {' ', ' ', 'a', 'b'};  // no NUL: the text ends with the array
  EXPECT_EQ(SkipBlanks(text), 2);
  EXPECT_EQ(std::string(text.data(), 2), "ab");
}

// At most five digits are taken, so 123456 gives 12345 and leaves the 6. A five-digit number above
// 65535 fails but is still removed, while text that does not start with a digit stays.
TEST(ReadNumber, Cases) {
  struct Case {
    std::string_view in;
    bool ok;
    uint16_t value;
    std::string_view rest;
  } cases[] = {
      {"   42", true, 42, ""},  {"123456", true, 12345, "6"}, {"65535", true, 65535, ""},
      {"65536", false, 0, ""},  {"99999", false, 0, ""},      {"007", true, 7, ""},
      {"0", true, 0, ""},       {"", false, 0, ""},           {"   ", false, 0, ""},
      {"x12", false, 0, "x12"}, {"-5", false, 0, "-5"},       {"12 34", true, 12, " 34"},
      {"5x", true, 5, "x"},
  };
  for (const Case& c : cases) {
    Line line(c.in);
    // Both start at 1, so an output left unset does not pass for an expected 0.
    uint16_t value = 1, rest_length = 1;
    EXPECT_EQ(ReadNumber(line.buffer, value, rest_length), c.ok) << '"' << c.in << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.in;
    }
    EXPECT_EQ(line.str(), c.rest) << c.in;
    EXPECT_EQ(rest_length, c.rest.size()) << c.in;
  }
}

// 99 is also what ReadParameters returns on failure; a rest of that length must not be mistaken
// for it.
TEST(ReadNumber, RestOfNinetyNineCharactersIsNoFailure) {
  Line line("7" + std::string(99, 'z'));
  uint16_t value = 0, rest_length = 0;
  ASSERT_TRUE(ReadNumber(line.buffer, value, rest_length));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(rest_length, 99);
  Line again("7" + std::string(99, 'z'));
  EXPECT_EQ(ReadParameters(again.buffer, 1), 1);
}

// The result is the requested count, or 99 if a number is missing, too large or followed by
// something other than a space when more are due. Spaces after the last number are removed too.
TEST(ReadParameters, Cases) {
  struct Case {
    std::string_view in;
    uint16_t count, result;
    std::array<uint16_t, 3> entries;
    std::string_view rest;
  } cases[] = {
      {"123456", 2, 2, {12345, 6, 0}, ""},
      {"10 20", 3, 99, {}, ""},
      {"1 1 7   Bonjour le monde", 3, 3, {1, 1, 7}, "Bonjour le monde"},
      {"5x", 1, 1, {5, 0, 0}, "x"},
      {"5x 6", 2, 99, {}, ""},
      {"10,20", 2, 99, {}, ""},
      {"  300  ", 1, 1, {300, 0, 0}, ""},
      {"", 1, 99, {}, ""},
      {"1 2 3 4", 3, 3, {1, 2, 3}, "4"},
      {"1 65536 3", 3, 99, {}, ""},
  };
  for (const Case& c : cases) {
    // Filling with a marker value exposes entries the call leaves untouched.
    vars().ScriptParams.fill(0xABCD);
    Line line(c.in);
    EXPECT_EQ(ReadParameters(line.buffer, c.count), c.result) << '"' << c.in << '"';
    if (c.result == c.count) {
      // The numbers are stored from index 1, not 0.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(vars().ScriptParams[i + 1], c.entries[i]) << c.in;
      EXPECT_EQ(line.str(), c.rest) << c.in;
    }
    // Whatever happened, the entries the call did not fill are 0.
    for (int i = 4; i <= kScriptParamCount; ++i) EXPECT_EQ(vars().ScriptParams[i], 0) << c.in;
  }
}

TEST(ReadParameters, NineNumbersOfAFrame) {
  Line line("2 3 10 40 127 112 112 1 1");
  ASSERT_EQ(ReadParameters(line.buffer, 9), 9);
  const uint16_t expected[] = {2, 3, 10, 40, 127, 112, 112, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(vars().ScriptParams[i + 1], expected[i]);
}

// Builds the three bytes marker, count, character. The braces make a list of characters, so a
// count of 0 stays in the string as a NUL.
std::string RunCode(unsigned count, char ch) {
  return std::string{kRunMarker, static_cast<char>(count), ch};
}

TEST(ExpandRuns, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a" + RunCode(5, '*') + "b", "a*****b"},
      {RunCode(255, '-'), std::string(13, '-')},
      {RunCode(200, '='), std::string(78, '=')},
      {RunCode(79, '='), std::string(78, '=')},
      {RunCode(78, '='), std::string(78, '=')},
      // A count of 0 is a NUL, which ends the text: the marker is the last character left.
      {"x" + RunCode(0, '#') + "y", "x"},
      {"end" + std::string{kRunMarker}, "end"},
      {"end" + std::string{kRunMarker, '\x04'}, "end"},
      {RunCode(2, 'a') + "|" + RunCode(3, 'b'), "aa|bbb"},
      // The repeated character is the marker itself: the copies are not read as run codes.
      {RunCode(2, kRunMarker) + "z", std::string(2, kRunMarker) + "z"},
      {"plain text", "plain text"},
  };
  for (const Case& c : cases) {
    Line line(c.in);
    ExpandRuns(line.buffer);
    EXPECT_EQ(line.str(), c.out);
  }
}

TEST(ExpandRuns, CopiesBeyondTheCapacityAreDropped) {
  std::array<char, 10> text{};
  const std::string in = "ab" + RunCode(20, 'x') + "cd";
  in.copy(text.data(), in.size());
  ExpandRuns(text);
  // The array is full and has no NUL, so the length is given. Eight copies fit after "ab", and
  // "cd" is lost.
  EXPECT_EQ(std::string(text.data(), text.size()), "abxxxxxxxx");

  std::array<char, 10> second{};
  // The 9 coded characters fit; after expansion only the final f falls outside the 10.
  const std::string in2 = "ab" + RunCode(5, 'x') + "cdef";  // 11 characters once expanded
  in2.copy(second.data(), in2.size());
  ExpandRuns(second);
  EXPECT_EQ(std::string(second.data(), second.size()), "abxxxxxcde");
}

}  // namespace
}  // namespace volumina
