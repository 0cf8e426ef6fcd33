/*
 * Shared fixture and helpers for the tests. TessTest::SetUp frees the module stores, resets
 * records, settings, injected failures, messages and the tick source, and makes a fresh temporary
 * folder the scratch folder. It then records the live memory block and open file counts. TearDown
 * clears the injected failures and, when checkLeaks_ is set, frees the module stores again and
 * compares both counts with those from SetUp before deleting the folder. The other functions draw
 * one-bit images into the working bitmap, wrap the color and preset adders, print Status values,
 * and read, write or list files.
 */
#include "tests/support/support.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/records.h"
#include "core/services.h"
#include "art/pathstore.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/settings.h"
#include "raster/open_image.h"
#include "raster/sample_store.h"
#include "shell/batch.h"
#include "shell/prefs.h"
#include "platform/platform.h"

namespace {

// Frees what the modules keep between calls (the path store, the lists, the
// stores of an image), so that what a test leaves allocated beyond that is a
// leak.
void ReleaseModuleStores() {
  DeleteAllPaths();
  ClearCustomColors();
  ClearPresets();
  ClearBatchList();
  FreeSampleStore();
  DeleteScratchStores();
  FreeWorkBits();
}

}  // namespace

void TessTest::SetUp() {
  ReleaseModuleStores();
  ResetRecords();
  SetBuiltInDefaults(gConvSettings);
  *gConvSettingsEdit = *gConvSettings;
  MemResetFailures();
  FileFailWritesAfter(-1);
  ClearMessageLog();
  ScriptAnswers({});
  ProgressClose();
  SetTickSource(nullptr);
  // mkdtemp rewrites the trailing XXXXXX in place, so the template needs a writable buffer; it
  // returns null on failure.
  std::string tmpl = std::string(TempFolder()) + "tess-test-XXXXXX";
  const char* d = mkdtemp(tmpl.data());
  ASSERT_NE(d, nullptr);
  // The trailing slash lets callers append a file or folder name straight onto Dir().
  dir_ = std::string(d) + "/";
  strncpy(gPrefs->scratchFolder, dir_.c_str(), sizeof gPrefs->scratchFolder - 1);
  // Taken after every reset above, so only what the test itself allocates or opens is compared at
  // TearDown.
  memAtStart_ = MemLiveCount();
  filesAtStart_ = FileOpenCount();
}

void TessTest::TearDown() {
  MemResetFailures();
  FileFailWritesAfter(-1);
  SetTickSource(nullptr);
  if (checkLeaks_) {
    // Frees what the modules keep between calls before counting, so that only what is left beyond
    // that shows as a leak.
    ReleaseModuleStores();
    EXPECT_EQ(FileOpenCount(), filesAtStart_) << "file handles left open";
    EXPECT_EQ(MemLiveCount(), memAtStart_) << "memory blocks left allocated";
  }
  std::string cmd = "rm -rf '" + dir_ + "'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir_;
}

std::vector<int> TessTest::MessageIds() const {
  std::vector<int> ids;
  for (const auto& m : MessageLog()) ids.push_back(m.id);
  return ids;
}

void MakeBitmapImage(int width, int height, double dpi) {
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_TRUE(SetBitmapImage(width, height, dpi));
  ASSERT_TRUE(AllocWorkBits());
}

void SetWorkPixel(int x, int y, int on) {
  // Rows are rowBytes apart; x and y must lie inside the image.
  uint8_t* row = gWorkBits + static_cast<size_t>(y) * gImage->rowBytes;
  if (on) SetBit(row, x);
  else ClearBit(row, x);
}

void DrawArt(int x0, int y0, const std::vector<std::string>& art) {
  // Only '#' sets a pixel; every other character leaves the existing bit as it is.
  for (size_t y = 0; y < art.size(); ++y)
    for (size_t x = 0; x < art[y].size(); ++x)
      if (art[y][x] == '#') SetWorkPixel(x0 + static_cast<int>(x), y0 + static_cast<int>(y));
}

void FillRect(int left, int top, int right, int bottom) {
  // Right and bottom are exclusive: FillRect(0, 0, 2, 1) sets (0, 0) and (1, 0).
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) SetWorkPixel(x, y);
}

CustomColorEntry* NewColorEntry(Status* status) {
  CustomColorEntry* added;
  Status made = AddCustomColor(&added);
  // The status is optional; the entry is returned either way.
  if (status) *status = made;
  return added;
}

ConversionSettings* NewPreset(const ConversionSettings* settings, Status* status) {
  ConversionSettings* added;
  Status made = AddPreset(settings, &added);
  if (status) *status = made;
  return added;
}

void PrintTo(const Status& status, std::ostream* os) {
  static const char* const kKinds[] = {"Done", "Failed", "Stopped", "Cancelled"};
  *os << kKinds[status.kind & 3] << "(" << status.message << ")";
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  // A file that cannot be opened yields an empty string.
  return s.str();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  // A folder that cannot be opened gives an empty list.
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SourceDir() {
  const char* s = getenv("TESS_SOURCE_DIR");
  // The environment variable overrides the built-in source folder.
  return s ? s : TESS_SOURCE_DIR;
}

std::string ColorFileBytes(const std::string& colorLines) {
  // The caller's color lines go after the header comments and before %%EndComments.
  return "%!PS-Quenda-3.0\r\n%%BoundingBox: 0 0 0 0\r\n%QV3_ColorUsage: Color\r\n" + colorLines +
         "%%EndComments\r\n%%BeginProlog\r\n%%IncludeResource: procset Quenda_packedarray 2.0 0\r\n"
         "%%IncludeResource: procset Quenda_cmykcolor 1.1 0\r\n%%IncludeResource: procset Quenda_cshow 1.1 0\r\n"
         "%%IncludeResource: procset Quenda_customcolor 1.0 0\r\n"
         "%%IncludeResource: procset Quenda_VexmoorA_QV3 1.0 0\r\n%%EndProlog\r\n%%BeginSetup\r\n%%EndSetup\r\n"
         "1 g\r\n0 0 m\r\n100 100 l\r\nf\r\n%%PageTrailer\r\ngsave annotatepage grestore showpage\r\n%%Trailer\r\n"
         "Quenda_Vexmoor_QV3 /terminate get exec\r\nQuenda_pattern_QV3 /terminate get exec\r\n"
         "Quenda_customcolor /terminate get exec\r\nQuenda_cshow /terminate get exec\r\n"
         "Quenda_cmykcolor /terminate get exec\r\nQuenda_packedarray /terminate get exec\r\n%%EOF\r\n";
}

std::string ScratchFile(int store) {
  char path[kNameBufferSize];
  // An empty string when ScratchPath fails.
  return ScratchPath(ScratchName(store), path) ? path : "";
}
