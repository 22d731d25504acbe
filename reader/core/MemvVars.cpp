/*
 * Resets the document, page, history and cursor state in vars() to start values, so a second
 * reader in one process does not inherit them.
 */
#include "reader/core/MemvVars.hpp"

namespace volumina {

void StartMemvVars() {
  vars().SavedVideoMode = 3;
  vars().RetraceMode = false;
  vars().MonoMode = false;
  vars().ProgramFileName.fill(0);
  // Only forgets the handle; nothing is closed here.
  vars().DocumentFile = 0;
  vars().DocumentOpen = false;
  vars().TableStart = vars().TableEnd = 0;
  vars().LookupRecord = {};
  vars().CurrentChapter = {};
  vars().Window = {};
  vars().Page = {};
  vars().ReadBuffer.fill(0);
  vars().History = {};
  vars().HistoryDepth = 0;
  vars().CursorColumns.fill(0);
  vars().CursorRows.fill(0);
  vars().CursorDepth = 0;
  vars().ListDialogMode = false;
  vars().PageCounter = 0;
}

}  // namespace volumina
