/*
 * Harness bodies that feed one fuzz input through the program's readers and conversion. FuzzSetUp
 * must run first to give the process a private folder. Each target writes the input to gInputPath
 * with PutInput, drives the document or settings code, closes what it opened and calls Clean.
 * Output goes to gOutputPath in the same folder, and RemoveFolder clears both files and the folder
 * at exit. Shared records are reset at the end of every target so one input cannot shape the next.
 */
#include "fuzz/targets.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "raster/open_image.h"
#include "raster/readers.h"
#include "shell/document.h"
#include "shell/prefs.h"
#include "shell/startup.h"

namespace {

// The file every input is written to, and the folder of the scratch files.
std::string gInputPath;
std::string gOutputPath;
std::string gFolder;

// Writes the input where the reader under test finds it.
bool PutInput(const uint8_t* data, size_t size) {
  // False on a failed create or a short write; the target then returns without running anything.
  int16_t f = FileCreate(gInputPath.c_str());
  if (f == kNoFile) return false;
  bool ok = FileWrite(f, data, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
  FileClose(f);
  return ok;
}

// Leaves nothing of one input for the next.
void Clean() {
  DeleteAllPaths();
  ClearPresets();
  ClearCustomColors();
  ClearMessageLog();
  ScriptAnswers({});
  // A failed scratch store sets gUserAbort; left set, it would carry into the next input.
  gUserAbort = 0;
}

// The image kinds by extension, from the build ("tif,sun,...").
const char kImageKinds[] = TESS_FUZZ_IMAGE_KINDS;

// A small drawing with a filled shape, a ring and a stroke, as an open
// document holds it.
void OpenDrawing() {
  // 48 x 40 pixels with rows padded to 64 bits (8 bytes), one bit per pixel, and no file behind
  // it.
  gImage->width = 48;
  gImage->height = 40;
  gImage->rowBits = 64;
  gImage->rowBytes = 8;
  gImage->rowWords = 4;
  gImage->bitsPerSample = 1;
  gImage->samplesPerPixel = 1;
  gImage->photometric = 0;
  gImage->resolutionX = gImage->resolutionY = 300;
  gImage->fileHandle = kNoFile;
  ComputeArtScale();
  // Under the memory limit the allocation can fail; the drawing is then skipped and the caller
  // tests gWorkBits.
  if (!AllocWorkBits()) return;
  // Bits run from the high bit: x = 10 sets 0x20 in byte 1 of the row.
  auto ink = [](int x, int y) { gWorkBits[y * 8 + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7)); };
  for (int y = 4; y < 16; ++y)
    for (int x = 4; x < 20; ++x) ink(x, y);
  // A 20 x 16 ring around a 12 x 8 hole, with walls 4 pixels thick. Then a line along row 38,
  // joined by a column at x = 10 running down from row 18.
  for (int y = 20; y < 36; ++y)
    for (int x = 24; x < 44; ++x)
      if (x < 28 || x >= 40 || y < 24 || y >= 32) ink(x, y);
  for (int x = 2; x < 46; ++x) ink(x, 38);
  for (int y = 18; y < 38; ++y) ink(10, y);
  // imageWindow gets a non-null address; FuzzSettingsFile sets it back to nullptr after each
  // conversion.
  static char window;
  gDocument->imageWindow = &window;
}

// The process's folder goes when it ends.
void RemoveFolder() {
  // rmdir succeeds only on an empty folder, so the input, output and scratch files go first.
  FileDelete(gInputPath.c_str());
  FileDelete(gOutputPath.c_str());
  DeleteStaleScratchFiles(gFolder.c_str());
  rmdir(gFolder.c_str());
}

}  // namespace

void FuzzSetUp() {
  StartRecords();
  DefaultPrefsRecord(gPrefs);
  *gPrefsEdit = *gPrefs;
  SetMessageEcho(nullptr);
  std::string tmpl = std::string(TempFolder()) + "tessary-fuzz-XXXXXX";
  // A second set-up removes the first one's folder before making its own.
  if (!gFolder.empty()) RemoveFolder();
  if (mkdtemp(tmpl.data())) {
    gFolder = tmpl + "/";
    static bool registered = false;
    // atexit is registered once per process, however often set-up runs.
    if (!registered) atexit(RemoveFolder);
    registered = true;
  } else {
    gFolder = TempFolder();
  }
  memset(gPrefs->scratchFolder, 0, sizeof gPrefs->scratchFolder);
  CopyName(gPrefs->scratchFolder, gFolder.c_str());
  gInputPath = gFolder + "input";
  gOutputPath = gFolder + "output";
  // 64u << 20 is 67108864 bytes.
  MemFailAbove(64u << 20);
}

int FuzzOpenImage(const uint8_t* data, size_t size) {
  if (!PutInput(data, size)) return 0;
  gDocument->Put(Flag::downsample2to1, size > 0 && (data[size - 1] & 1));
  // The trailing comma lets the loop find the last kind: "tif,sun" becomes "tif,sun," and yields
  // input.tif and input.sun.
  std::string kinds = std::string(kImageKinds) + ",";
  std::string tried;  // the source kinds already tried, as characters
  for (size_t start = 0, comma; (comma = kinds.find(',', start)) != std::string::npos; start = comma + 1) {
    // Kinds the dispatcher tells apart by their contents share a source
    // kind; each source kind is tried once.
    std::string name = "input." + kinds.substr(start, comma - start);
    // The source kind, shifted by 2, is kept as one character of `tried`; it is shifted back when
    // stored in sourceType.
    char type = static_cast<char>(SourceTypeFromName(name.c_str()) + 2);
    if (tried.find(type) != std::string::npos) continue;
    tried += type;
    CopyName(gImage->path, gInputPath.c_str());
    CopyName(gImage->docName, (gOutputPath + ".eps").c_str());
    gImage->sourceType = static_cast<int16_t>(type - 2);
    OpenDocument(nullptr);
    CloseDocument();
    Clean();
  }
  return 0;
}

int FuzzPasteMetafile(const uint8_t* data, size_t size) {
  MetafileBytes source{data, size};
  gImage->sourceType = kSourceMetafile;
  OpenDocument(&source);
  CloseDocument();
  Clean();
  return 0;
}

int FuzzConvertImage(const uint8_t* data, size_t size) {
  if (!PutInput(data, size)) return 0;
  CopyName(gImage->path, gInputPath.c_str());
  CopyName(gImage->docName, (gOutputPath + ".eps").c_str());
  gImage->sourceType = static_cast<int16_t>(SourceTypeFromName("input"));
  bool opened = OpenDocument(nullptr).ok();
  // Larger images only take longer: the readers' own harness meets them.
  if (opened && static_cast<int32_t>(gImage->width) * gImage->height <= 256 * 256) {
    // The fourth round is Outline again with limited-color posterization. Each round starts from
    // the built-in defaults, so nothing carries over, and the edit copy is kept equal to the
    // settings.
    const uint8_t methods[] = {Method::outline, Method::centerline, Method::lineRecognition, Method::outline};
    for (int k = 0; k < 4; ++k) {
      SetBuiltInDefaults(gConvSettings);
      gConvSettings->methodFlags = methods[k];
      if (k == 3) SetPosterizationMode(gConvSettings, kPosterLimited);
      *gConvSettingsEdit = *gConvSettings;
      ConvertImage(false);
      // An abort in one method is cleared so the next method still runs.
      gUserAbort = 0;
    }
  }
  CloseDocument();
  SetBuiltInDefaults(gConvSettings);
  *gConvSettingsEdit = *gConvSettings;
  Clean();
  return 0;
}

int FuzzSettingsFile(const uint8_t* data, size_t size) {
  if (!PutInput(data, size)) return 0;
  int16_t f = FileOpen(gInputPath.c_str(), kFileRead);
  if (f == kNoFile) return 0;
  ReadPrefsFile(f, true);
  FileClose(f);
  int count = PresetCount();
  const int picks[2] = {0, count - 1};
  // A count of 0 runs nothing, 1 runs only preset 0, and anything more runs the first and the
  // last.
  for (int k = 0; k < (count > 1 ? 2 : count); ++k) {
    *gConvSettings = *PresetAt(picks[k]);
    // The pause for interactive thinning waits for a person.
    gConvSettings->optionFlags = static_cast<uint8_t>(gConvSettings->optionFlags & ~Option::interactiveThinning);
    *gConvSettingsEdit = *gConvSettings;
    // A fresh drawing for each preset, freed afterwards, so the second preset never converts what
    // the first left.
    OpenDrawing();
    if (gWorkBits) ConvertImage(false);
    CloseDocument();
    FreeWorkBits();
    gDocument->imageWindow = nullptr;
  }
  SetBuiltInDefaults(gConvSettings);
  *gConvSettingsEdit = *gConvSettings;
  Clean();
  return 0;
}

int FuzzPrefsFile(const uint8_t* data, size_t size) {
  if (!PutInput(data, size)) return 0;
  int16_t f = FileOpen(gInputPath.c_str(), kFileRead);
  if (f == kNoFile) return 0;
  ReadPrefsFile(f, false);
  FileClose(f);
  const ScreenGeometry screens[2] = {{0, 20, 1024, 748}, {1024, 0, 800, 600}};
  for (int index = -1; index <= kDialogPositionCount; ++index) PlaceDialog(index, 300, 200, screens, 2);
  UsableWindowPlace(gPrefs->mainWindow[0], gPrefs->mainWindow[1], gPrefs->mainWindow[2], gPrefs->mainWindow[3], screens, 2);
  // The rewritten file is committed only when the whole write succeeded, otherwise discarded.
  int16_t out = FileCreateReplacing(gOutputPath.c_str());
  if (out != kNoFile) {
    if (WritePrefsFile(out, false).ok()) FileCommit(out);
    else FileDiscard(out);
  }
  DefaultPrefsRecord(gPrefs);
  *gPrefsEdit = *gPrefs;
  Clean();
  return 0;
}

int FuzzColorFile(const uint8_t* data, size_t size) {
  if (!PutInput(data, size)) return 0;
  int16_t f = FileOpen(gInputPath.c_str(), kFileRead);
  if (f == kNoFile) return 0;
  // The same bytes pass through two readers: the color list, and the import dialog's source list,
  // which is then imported, sorted and exported to gOutputPath.
  ReadColorFile(f, nullptr, nullptr);
  FileClose(f);
  static CustomColorEntry source[kMaxCustomColors];
  int sourceCount = 0;
  ReadImportFile(gInputPath.c_str(), source, &sourceCount);
  ImportCustomColors(source, sourceCount, true);
  SortCustomColors();
  ExportCustomColors(gOutputPath.c_str(), false);
  Clean();
  return 0;
}
