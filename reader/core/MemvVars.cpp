#include "reader/core/MemvVars.hpp"

namespace volumina {

uint16_t SavedVideoMode = 3;
bool RetraceMode = false;
bool MonoMode = false;
std::array<char, kProgramNameSize> ProgramFileName{};

uint16_t DocumentFile = 0;
bool DocumentOpen = false;
uint32_t TableStart = 0;
uint32_t TableEnd = 0;

ChapterRecord LookupRecord;
ChapterRecord CurrentChapter;

PageWindow Window;
PageState Page;
alignas(16) std::array<uint8_t, kReadBufferSize> ReadBuffer{};

std::array<HistoryEntry, kMaxHistory + 1> History{};
uint16_t HistoryDepth = 0;

std::array<uint16_t, kMaxCursorDepth + 1> CursorColumns{};
std::array<uint16_t, kMaxCursorDepth + 1> CursorRows{};
uint16_t CursorDepth = 0;

bool ListDialogMode = false;
uint16_t PageCounter = 0;

void StartMemvVars() {
  SavedVideoMode = 3;
  RetraceMode = false;
  MonoMode = false;
  ProgramFileName.fill(0);
  DocumentFile = 0;
  DocumentOpen = false;
  TableStart = TableEnd = 0;
  LookupRecord = {};
  CurrentChapter = {};
  Window = {};
  Page = {};
  ReadBuffer.fill(0);
  History = {};
  HistoryDepth = 0;
  CursorColumns.fill(0);
  CursorRows.fill(0);
  CursorDepth = 0;
  ListDialogMode = false;
  PageCounter = 0;
}

}  // namespace volumina
