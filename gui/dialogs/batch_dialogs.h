// The batch windows: Batch Select, Save Batch Format, Batch Destination and
// the Prompt asked when an art file exists, as views over the batch model
// (shell/batch.h). The batch run itself (RunBatch) calls them through its
// hooks, which InstallBatchDialogHooks sets.
#pragma once

class QWidget;

// File > Batch Select: selection, destination and run until the list is
// empty or the selection is cancelled. The windows are parented to `parent`.
void RunBatchCommand(QWidget* parent);

// The windows one by one (what the hooks show).
int RunBatchSelect(QWidget* parent);       // 1: Begin Processing
int RunBatchDestination(QWidget* parent);  // 1: continue (Save Batch Format or Batch Destination by the preferences)
int AskExistingArtFile(QWidget* parent, const char* output);  // kAnswerYes Overwrite, kAnswerNo Skip, kAnswerCancel

// Sets the selection, destination and existing-file hooks of the batch.
void InstallBatchDialogHooks();
