/*
 * Gives the reader's shared variables values unlike their start values, calls StartMemvVars once,
 * then compares every changed field with its start value. All of them are reached through vars(),
 * so the order matters: change, reset, check. A new variable needs a line in both halves, because
 * a check on a field that was not changed first proves nothing.
 */
#include "reader/core/MemvVars.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace volumina {
namespace {

bool AllZero(const auto& array) {
  return std::all_of(array.begin(), array.end(), [](auto v) { return v == 0; });
}

// Tests run many readers in one process: whatever one left behind must not reach the next.
TEST(MemvVars, StartMemvVarsPutsEveryVariableBack) {
  vars().SavedVideoMode = 7;
  vars().RetraceMode = vars().MonoMode = true;
  vars().ProgramFileName.fill('x');
  vars().DocumentFile = 5;
  vars().DocumentOpen = true;
  vars().TableStart = 100;
  vars().TableEnd = 200;
  vars().LookupRecord.kind = 'T';
  vars().CurrentChapter.frame_top = 4;
  vars().Window = PageWindow{1, 25, 80, 1, 25, 80};
  vars().Page.top_number = 9;
  vars().Page.line_count = 30;
  std::strcpy(vars().Page.link_target_name, "Suite");
  vars().ReadBuffer.fill(0xA5);
  vars().History[3].top_number = 12;
  vars().History[0].name[0] = 'S';
  vars().HistoryDepth = 3;
  vars().CursorColumns.fill(40);
  vars().CursorRows.fill(12);
  vars().CursorDepth = 2;
  vars().ListDialogMode = true;
  vars().PageCounter = 21;

  StartMemvVars();

  // Some start values are not zero: this mode, the window and the top line numbers. Filling the
  // variables with zeros would therefore not be enough.
  EXPECT_EQ(vars().SavedVideoMode, 3);
  EXPECT_FALSE(vars().RetraceMode);
  EXPECT_FALSE(vars().MonoMode);
  EXPECT_TRUE(AllZero(vars().ProgramFileName));
  EXPECT_EQ(vars().DocumentFile, 0);
  EXPECT_FALSE(vars().DocumentOpen);
  EXPECT_EQ(vars().TableStart, 0u);
  EXPECT_EQ(vars().TableEnd, 0u);
  EXPECT_EQ(vars().LookupRecord.kind, 0);
  EXPECT_EQ(vars().CurrentChapter.frame_top, 0);
  EXPECT_EQ(vars().Window.top, 3);
  EXPECT_EQ(vars().Window.bottom, 23);
  EXPECT_EQ(vars().Window.left, 2);
  EXPECT_EQ(vars().Window.right, 79);
  // Both edges count: rows 3 to 23 make 21, and columns 2 to 79 make 78.
  EXPECT_EQ(vars().Window.height, 21);
  EXPECT_EQ(vars().Window.width, 78);
  EXPECT_EQ(vars().Page.top_number, 1u);
  EXPECT_EQ(vars().Page.line_count, 0u);
  EXPECT_EQ(vars().Page.link_target_name[0], 0);
  EXPECT_TRUE(AllZero(vars().ReadBuffer));
  // Lines are numbered from 1, so an unused history entry starts at 1, like the page.
  EXPECT_EQ(vars().History[3].top_number, 1u);
  EXPECT_EQ(vars().History[0].name[0], 0);
  EXPECT_EQ(vars().HistoryDepth, 0);
  EXPECT_TRUE(AllZero(vars().CursorColumns));
  EXPECT_TRUE(AllZero(vars().CursorRows));
  EXPECT_EQ(vars().CursorDepth, 0);
  EXPECT_FALSE(vars().ListDialogMode);
  EXPECT_EQ(vars().PageCounter, 0);
}

}  // namespace
}  // namespace volumina
