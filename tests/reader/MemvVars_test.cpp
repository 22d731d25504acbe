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
  SavedVideoMode = 7;
  RetraceMode = MonoMode = true;
  ProgramFileName.fill('x');
  DocumentFile = 5;
  DocumentOpen = true;
  TableStart = 100;
  TableEnd = 200;
  LookupRecord.kind = 'T';
  CurrentChapter.frame_top = 4;
  Window = PageWindow{1, 25, 80, 1, 25, 80};
  Page.top_number = 9;
  Page.line_count = 30;
  std::strcpy(Page.link_target_name, "Suite");
  ReadBuffer.fill(0xA5);
  History[3].top_number = 12;
  History[0].name[0] = 'S';
  HistoryDepth = 3;
  CursorColumns.fill(40);
  CursorRows.fill(12);
  CursorDepth = 2;
  ListDialogMode = true;
  PageCounter = 21;

  StartMemvVars();

  EXPECT_EQ(SavedVideoMode, 3);
  EXPECT_FALSE(RetraceMode);
  EXPECT_FALSE(MonoMode);
  EXPECT_TRUE(AllZero(ProgramFileName));
  EXPECT_EQ(DocumentFile, 0);
  EXPECT_FALSE(DocumentOpen);
  EXPECT_EQ(TableStart, 0u);
  EXPECT_EQ(TableEnd, 0u);
  EXPECT_EQ(LookupRecord.kind, 0);
  EXPECT_EQ(CurrentChapter.frame_top, 0);
  EXPECT_EQ(Window.top, 3);
  EXPECT_EQ(Window.bottom, 23);
  EXPECT_EQ(Window.left, 2);
  EXPECT_EQ(Window.right, 79);
  EXPECT_EQ(Window.height, 21);
  EXPECT_EQ(Window.width, 78);
  EXPECT_EQ(Page.top_number, 1u);
  EXPECT_EQ(Page.line_count, 0u);
  EXPECT_EQ(Page.link_target_name[0], 0);
  EXPECT_TRUE(AllZero(ReadBuffer));
  EXPECT_EQ(History[3].top_number, 1u);
  EXPECT_EQ(History[0].name[0], 0);
  EXPECT_EQ(HistoryDepth, 0);
  EXPECT_TRUE(AllZero(CursorColumns));
  EXPECT_TRUE(AllZero(CursorRows));
  EXPECT_EQ(CursorDepth, 0);
  EXPECT_FALSE(ListDialogMode);
  EXPECT_EQ(PageCounter, 0);
}

}  // namespace
}  // namespace volumina
