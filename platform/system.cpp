// Ticks, the program's folders and library loading.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// When set, TickCount returns this function's value instead of the clock; SetTickSource installs
// it, and nullptr goes back to the clock.
uint32_t (*gTickSource)() = nullptr;
// Each folder is computed on its first query and then kept; an empty first character marks it as
// not yet computed.
char gModuleFolder[kNameBufferSize] = "";
char gTempFolder[kNameBufferSize] = "";
char gConfigFolder[kNameBufferSize] = "";


}  // namespace

// Returns true at once when the folder already ends with the separator; otherwise it appends one
// and returns AppendName's result.
bool EndWithSeparator(char* folder) {
  size_t n = strlen(folder);
  if (n > 0 && folder[n - 1] == kPathSeparator) return true;
  const char sep[2] = {kPathSeparator, 0};
  return AppendName(folder, sep);
}

uint32_t TickCount() {
  if (gTickSource) return gTickSource();
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Sixty ticks per second: milliseconds times 3/50, so 1000 ms gives 60; the cast keeps only the
  // low 32 bits.
  return static_cast<uint32_t>(ms * 3 / 50);
}

void SetTickSource(uint32_t (*source)()) { gTickSource = source; }

const char* ModuleFolder() {
  if (!gModuleFolder[0]) {
    char exe[PATH_MAX];
    // readlink does not terminate the text, so one byte is kept free and the terminator is written
    // at n.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      exe[n] = 0;
      char* slash = strrchr(exe, kPathSeparator);
      // Cutting after the last slash keeps the slash, so the folder ends with the separator.
      if (slash) slash[1] = 0;
      if (!CopyName(gModuleFolder, exe)) CopyName(gModuleFolder, "./");
    } else {
      CopyName(gModuleFolder, "./");
    }
  }
  return gModuleFolder;
}

void SetModuleFolder(const char* folder) {
  if (CopyName(gModuleFolder, folder)) EndWithSeparator(gModuleFolder);
}

const char* TempFolder() {
  if (!gTempFolder[0]) {
    const char* t = getenv("TMPDIR");
    // An unset or empty TMPDIR, or one that does not fit with its separator, gives /tmp/ instead.
    if (!t || !*t || !CopyName(gTempFolder, t) || !EndWithSeparator(gTempFolder))
      CopyName(gTempFolder, "/tmp/");
  }
  return gTempFolder;
}

const char* ConfigFolder() {
  if (!gConfigFolder[0]) {
    const char* x = getenv("XDG_CONFIG_HOME");
    bool ok = false;
    if (x && *x) {
      ok = CopyName(gConfigFolder, x) && EndWithSeparator(gConfigFolder);
    } else if (const char* home = getenv("HOME"); home && *home) {
      ok = CopyName(gConfigFolder, home) && EndWithSeparator(gConfigFolder) &&
           AppendName(gConfigFolder, ".config/");
    }
    // XDG_CONFIG_HOME is used before HOME plus .config/; when neither gives a path that fits with
    // the subfolder, the temporary folder is used instead.
    if (!ok || !AppendName(gConfigFolder, "tessary/")) CopyName(gConfigFolder, TempFolder());
  }
  return gConfigFolder;
}

bool FolderWritable(const char* folder) { return access(folder, W_OK | X_OK) == 0; }

std::vector<std::string> ScratchFolderPlaces() {
  std::vector<std::string> places;
  // Each offer gets a trailing separator and is kept only when it fits a name buffer, is writable
  // and is not yet listed, so the order of offering is kept without duplicates.
  auto offer = [&places](std::string folder) {
    if (folder.empty()) return;
    if (folder.back() != kPathSeparator) folder += kPathSeparator;
    if (folder.size() < kNameBufferSize && FolderWritable(folder.c_str()) &&
        std::find(places.begin(), places.end(), folder) == places.end())
      places.push_back(folder);
  };
  offer(TempFolder());
  if (const char* home = getenv("HOME")) offer(home);
  offer("/");
  // The mount points of block devices: the local disks. The mounts table
  // writes a blank, tab, newline or backslash of a mount point as a
  // backslash and three octal digits.
  if (FILE* f = fopen("/proc/self/mounts", "r")) {
    char line[1024];
    while (fgets(line, sizeof line, f)) {
      char device[512], point[512];
      // Lines whose device is not under /dev/, such as proc or tmpfs, are skipped.
      if (sscanf(line, "%511s %511s", device, point) != 2 || strncmp(device, "/dev/", 5) != 0) continue;
      std::string folder;
      for (const char* p = point; *p; ++p) {
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
          // An escape of backslash, 0, 4, 0 gives 0*64+4*8+0 = 32.
          folder += static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
          p += 3;
        } else {
          folder += *p;
        }
      }
      offer(folder);
    }
    fclose(f);
  }
  return places;
}

bool MakeFolder(const char* folder) {
  char buf[kNameBufferSize];
  if (!CopyName(buf, folder)) return false;
  // Starting one past the first character keeps a leading separator from being cut into an empty
  // name; each prefix that ends at a separator is created in turn.
  for (char* p = buf + 1; *p; ++p) {
    if (*p != kPathSeparator) continue;
    *p = 0;
    mkdir(buf, 0755);
    *p = kPathSeparator;
  }
  mkdir(buf, 0755);
  struct stat st;
  // mkdir failures, such as for a folder that already exists, are ignored; the result only depends
  // on whether the whole path is now a folder.
  return stat(buf, &st) == 0 && S_ISDIR(st.st_mode);
}

LibHandle LibLoad(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* LibSymbol(LibHandle lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }
void LibFree(LibHandle lib) {
  if (lib) dlclose(lib);
}
