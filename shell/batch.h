// Batch processing: a list of image files that are opened, converted with
// the current settings and saved one after the other, unattended. The dialogs
// that build the list and choose the destination belong to the desktop
// program and plug in through BatchHooks; the list, the run and its rules live
// here, so the command line converter runs exactly the same loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "platform/platform.h"
#include "shell/document.h"
#include "shell/flow.h"
#include "shell/option_dialogs.h"

// One entry of the batch list: the folder (ending with the separator) and
// the file name.
struct BatchEntry {
  char folder[kNameBufferSize];
  char name[kNameBufferSize];
};
static_assert(sizeof(BatchEntry) == 510);

// The list; its count is `batchFileCount` of the document record.
int BatchCount();
const BatchEntry* BatchEntryAt(int index);  // nullptr outside the list
// Appends an entry. Failed when the same folder and name are already
// listed or either does not fit its buffer, or after message 237 when memory
// is short.
Status AddBatchEntry(const char* folder, const char* name);
void RemoveBatchEntry(int index);
void ClearBatchList();  // empties the list and releases its memory

// Moves the first entry's name into `path` and its folder into
// `sourceFolder` (name buffers), sets the image record's source kind from the
// name's extension and removes the entry. False when the list is empty.
bool TakeNextBatchItem(char* path, char* sourceFolder);

// The art file name for an image file name: the extension after the last dot
// (or appended when there is none) becomes ".emf" for output format 4, ".dxf"
// for 5, ".svg" and ".pdf" for SVG and PDF, otherwise ".eps" with a preview
// and ".qv" without. False when the
// result does not fit a name buffer.
bool BatchOutputName(const char* imageName, char* artName);

// The check of Begin Processing: when two entries have the same name up to
// their last dot (case matters), asks question 149 with that name in upper
// case. True to go on.
bool BatchDuplicateCheck();

// What became of one item: ItemStatus (shell/flow.h).
struct BatchItemReport {
  const char* source;  // full path of the image
  const char* output;  // full path of the art file
  int status;
  int32_t droppedPaths;  // paths the conversion had to drop (kItemIncomplete)
  int message = 0;       // why the image could not be opened (the reader's message), or 0
};

// What a run did, for the summary at its end: the items whose art was saved
// (some with paths dropped), those skipped at the existing-file prompt, and
// those not converted, each of these with its file and why.
struct BatchTally {
  int converted = 0;
  int skipped = 0;
  int failed = 0;
  std::string failures;  // one line per item not converted
};
// Counts one item's report into the tally.
void CountBatchItem(BatchTally* tally, const BatchItemReport& report);
// The summary: message kStrBatchSummary with the three counts, then the
// lines of the items not converted.
std::string BatchSummaryText(const BatchTally& tally);

// How a run of the list ended.
enum BatchRunResult : int {
  kBatchDone = 0,       // the list is empty
  kBatchStopped = 1,    // the user stopped; the remaining entries stay
  kBatchCancelled = 2,  // Cancel at the existing-file prompt; that entry and the rest stay
};

// What the desktop program (or the command line) plugs in. Headless defaults:
// the selection dialog cancels, the destination dialog continues, the toolbox
// is not touched and nothing is reported.
struct BatchHooks {
  int (*selectDialog)();       // nonzero: Begin Processing (the list may be empty)
  int (*destinationDialog)();  // nonzero: continue
  void (*showToolbox)(bool show);
  void (*itemDone)(const BatchItemReport& report);
  // Asked before each item, in list order, when set: true when this
  // process converts the item, false to pass it by unreported (a batch
  // spread over worker processes, each holding the whole list).
  bool (*claimItem)();
  // Asked when the art file `output` (full path) exists and existing files
  // are not replaced: kAnswerYes to overwrite it, kAnswerNo to skip the
  // item, kAnswerCancel to go back to the selection. Unset: the
  // three-button question (Yes, No, Cancel) with message 1034 and the name.
  int (*existingFile)(const char* output);
  // The run has ended (RunBatch, after at least one item): the desktop shows
  // the summary, the command line prints it. Unset: nothing.
  void (*runEnded)(const BatchTally& tally);
};
extern BatchHooks gBatchHooks;
void InstallHeadlessBatchHooks();

// Processes the list until it is empty, stopped or cancelled. It sets
// `batchRunning`, which stays set until RunBatch ends the run: a stop or a
// Cancel returns to the selection within the run. An art file is never
// written over one of the images listed when the run started (compared by
// device and inode). Each item reported is counted into `tally` when given.
int RunBatchList(BatchTally* tally = nullptr);
// The Batch Select command: selection, destination and run, until the list is
// empty or the selection is cancelled (which empties the list); then
// `batchRunning` is cleared and, when items were processed, the summary goes
// to the runEnded hook.
void RunBatch();

// ---------------------------------------------------------------------------
// The Batch Select dialog's model. The dialog works on the preferences'
// working copy (BeginPrefsEdit when it opens). Its left side browses a
// source folder for image files of one type; the folder and the type are
// kept from one opening to the next for the life of the program, the folder
// starting as the program's own.
inline constexpr int kBatchTypeCount = 5;
// The file types: "*.TIF", "*.RVD", "*.PCX", "*.PNT" and "*.*" (every file:
// the readers know their kinds by content, and more kinds than those four).
const char* BatchTypePattern(int type);
int BatchSourceType();
void SetBatchSourceType(int type);  // a type out of range is ignored
const char* BatchSourceFolder();    // ends with the separator
// Sets the source folder (a separator is added). False, nothing changed,
// when it is not a folder or does not fit a name buffer.
bool SetBatchSourceFolder(const char* folder);
// The lines of the source list: the files of the folder that match the type
// (the extension compared without regard to case), then its subfolders in
// brackets, "[..]" (the folder above) first; each group sorted without
// regard to case. Hidden names (starting with a dot) are left out.
std::vector<std::string> BatchSourceLines();
bool IsBatchFolderLine(const std::string& line);
// Double click on a line: a folder line moves into that folder ("[..]": the
// folder above); a file line is copied to the list as Copy >> does. False
// when nothing changed.
bool OpenBatchSourceLine(const std::string& line);
// Copy >>: appends the file lines among `lines` (folder lines are passed by)
// with the source folder; a file already listed from that folder is passed
// by. Failed after message 237 when memory ran short (the rest is not added).
Status CopyBatchLines(const std::vector<std::string>& lines);
// The caption of the list: "%d %s" with the count and "File to Convert"
// (one) or "Files to Convert".
std::string BatchCountCaption();
// Remove: the entries at these indices (any order, out of range passed by).
void RemoveBatchEntries(std::vector<int> indices);
// The two check boxes: "Batch Output To Source Folder" and "Replace Files
// With Same Name" over the working copy (PrefBoxChecked, SetPrefBox).
inline constexpr int kBatchSelectBoxCount = 2;
extern const PrefCheckBox kBatchSelectBoxes[kBatchSelectBoxCount];
// Begin Processing: the duplicate check (BatchDuplicateCheck); when the user
// goes on, the working copy is committed. False: the dialog stays open.
bool BeginBatchProcessing();

// ---------------------------------------------------------------------------
// The Format box of the Save Batch Format and Batch Destination dialogs:
// the art types of Save Art As (kArtSaveTypes), the metafile's entry
// reading "Enhanced Metafile (*.emf)".
inline constexpr int kBatchFormatCount = kArtSaveTypeCount;
int BatchFormatLabel(int index);  // string id of the box's entry
// The entry that shows the working copy's format and preview.
int BatchFormatIndex();
// Takes the entry into the working copy (TakeArtSaveType). True when the art
// then carries a preview, so that the EPS Format dialog is to confirm it
// before the dialog closes.
bool SetBatchFormat(int index);
// The folder the destination dialog opens in: the destination chosen
// before, else "" (the current folder).
const char* BatchDestinationStart();
// The destination folder chosen (a separator is added). Failed with message
// 1900 (nothing changed) when it does not fit.
Status SetBatchDestination(const char* folder);
