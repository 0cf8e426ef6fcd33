// The custom color list, its file format, the best-custom-color vote and the
// automatic colors of a conversion.
#include "engine/custom_colors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "art/pathstore.h"
#include "art/render.h"
#include "core/records.h"
#include "core/services.h"
#include "engine/conversion.h"
#include "engine/plan.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "platform/string_ids.h"

namespace {

// The entries live in one movable block grown and shrunk one entry at a time.
// The document record's `customColorList` points at the locked block; when
// the records are reset (it reads null again) the block is taken up anew with
// the count that the preferences then hold.
MemHandle gListHandle = kNoMem;
// Holds list indices in name order, filled by SortCustomColors and shared through the document
// record's `customColorOrder`; it goes stale whenever entries are added or deleted until the next
// sort.
int16_t gOrder[kMaxCustomColors];

// The block can move, so it is locked on every call and the document's pointer is refreshed each
// time; callers call again after any resize instead of keeping an old pointer.
CustomColorEntry* Entries() {
  if (gListHandle == kNoMem) return nullptr;
  auto* list = static_cast<CustomColorEntry*>(MemLock(gListHandle));
  gDocument->customColorList = list;
  return list;
}

// The count kept in the preferences is clamped to what the block really holds: with 40 in the
// preferences and a block of 30 entries the list has 30, and a negative count or no block gives 0.
int Count() {
  int n = gPrefs->customColorCount;
  if (n < 0 || gListHandle == kNoMem) return 0;
  size_t held = MemSize(gListHandle) / sizeof(CustomColorEntry);
  return n > static_cast<int>(held) ? static_cast<int>(held) : n;
}

// The count is narrowed to 16 bits; callers keep it within kMaxCustomColors.
void SetCount(int n) { gPrefs->customColorCount = static_cast<int16_t>(n); }

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Copies at most kColorNameMax bytes and always terminates, so `dst` needs room for kColorNameMax
// plus one.
void CopyColorName(char* dst, const char* src) {
  size_t n = strlen(src);
  if (n > static_cast<size_t>(kColorNameMax)) n = kColorNameMax;
  memcpy(dst, src, n);
  dst[n] = 0;
}

int Lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Case-insensitive for ASCII letters only; at the end of the shorter name the terminator compares
// lowest, so "Blue" sorts before "blue gray".
int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = Lower(static_cast<unsigned char>(*a));
    int cb = Lower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
}

// Replaces the same-named entry's color in `list` or appends the entry.
// False when the list is full.
bool TakeInto(CustomColorEntry* list, int* count, const CustomColorEntry& e) {
  // Names match exactly, case included; a match keeps the old entry's other fields and takes only
  // the four color bytes.
  for (int i = 0; i < *count; ++i) {
    if (strcmp(list[i].name, e.name) == 0) {
      memcpy(list[i].color, e.color, 4);
      return true;
    }
  }
  if (*count >= kMaxCustomColors) return false;
  list[*count] = e;
  ++*count;
  return true;
}

// Each line has the form the color files use after their keyword: four fractions from 0 to 1 (C,
// M, Y, K), then the name in parentheses, read by ParseColorLine.
const char* const kBuiltInColors[] = {
    "1 0 0.55 0 (Aqua)",          "0 0 0 1 (Black)",           "1 0.50 0 0 (Blue)",
    "0.50 0.40 0.30 0 (Blue Gray)", "0.80 0.05 0 0 (Blue Sky)", "0.50 0.85 1 0 (Brown)",
    "1 0.90 0.10 0 (Dark Blue)",  "1 0.55 1 0 (Forest Green)", "0.05 0.20 0.95 0 (Gold)",
    "0.75 0.05 1 0 (Grass Green)", "0.40 0.40 0.40 0 (Gray)",  "1 0.20 1 0 (Green)",
    "0.45 0 1 0 (Lime Green)",    "0 0.45 1 0 (Orange)",       "0 0.70 1 0 (Orange Red)",
    "0 0.25 1 0 (Orange Yellow)", "0 0.45 0.60 0 (Peach)",     "0 0.50 0.05 0 (Pink)",
    "0.85 1 0 0 (Purple)",        "0.15 1 1 0 (Red)",          "0.40 0.70 1 0 (Rusty Brown)",
    "0 0.90 1 0 (Saturn Red)",    "1 0.40 0.15 0 (Turquoise)", "0.45 0.90 0 0 (Violet)",
    "0.75 0.90 0 0 (Violet Blue)", "0.25 1 0.25 0 (Violet Red)", "0 0 0 0 (White)",
    "0 0 1 0 (Yellow)",           "0.20 0 1 0 (Yellow Green)",
};

}  // namespace

// ---------------------------------------------------------------------------
// The list.

CustomColorEntry* CustomColorList() { return Count() ? Entries() : nullptr; }

// The pointer stays valid only until the next add, delete or clear resizes or frees the block.
CustomColorEntry* CustomColorAt(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return Entries() + index;
}

int CustomColorCount() { return Count(); }

// With no entries Entries() may be null, but the loop then never runs.
int TaggedCustomColorCount() {
  int n = Count(), tagged = 0;
  CustomColorEntry* list = Entries();
  for (int i = 0; i < n; ++i) tagged += list[i].tagged ? 1 : 0;
  return tagged;
}

// Grows the block by exactly one entry and zeroes it for the caller to fill; on failure `*added`
// stays null and the count is unchanged.
Status AddCustomColor(CustomColorEntry** added) {
  *added = nullptr;
  int n = Count();
  if (n >= kMaxCustomColors) return Failed(kStrCustomColorLimit);
  size_t bytes = static_cast<size_t>(n + 1) * sizeof(CustomColorEntry);
  bool ok;
  if (gListHandle == kNoMem) {
    gListHandle = MemAlloc(bytes);
    ok = gListHandle != kNoMem;
  } else {
    ok = MemResize(gListHandle, bytes);
  }
  if (!ok) return Failed(kStrNotEnoughMemory);
  // Taken after the resize because the block may have moved.
  CustomColorEntry* e = Entries() + n;
  memset(e, 0, sizeof *e);
  SetCount(n + 1);
  *added = e;
  return Done();
}

// Later entries move down one place, so every index above `index` shifts by one; deleting the last
// entry releases the block altogether.
void DeleteCustomColor(int index) {
  int n = Count();
  if (index < 0 || index >= n) return;
  CustomColorEntry* list = Entries();
  memmove(list + index, list + index + 1, static_cast<size_t>(n - index - 1) * sizeof *list);
  SetCount(n - 1);
  if (n - 1 == 0) {
    ClearCustomColors();
    return;
  }
  MemResize(gListHandle, static_cast<size_t>(n - 1) * sizeof *list);  // shrinking cannot fail
  // Refreshes the document's pointer after the shrink.
  Entries();
}

// Exact, case-sensitive match; returns the first such entry, or -1.
int FindCustomColor(const char* name) {
  int n = Count();
  CustomColorEntry* list = Entries();
  for (int i = 0; i < n; ++i)
    if (strcmp(list[i].name, name) == 0) return i;
  return -1;
}

void ClearCustomColors() {
  MemFree(gListHandle);
  gListHandle = kNoMem;
  gDocument->customColorList = nullptr;
  SetCount(0);
}

// The old list is cleared first, so a failed allocation leaves an empty list and returns false;
// more than kMaxCustomColors entries are cut to the limit.
bool SetCustomColors(const CustomColorEntry* entries, int count) {
  ClearCustomColors();
  if (count <= 0) return true;
  if (count > kMaxCustomColors) count = kMaxCustomColors;
  gListHandle = MemAlloc(static_cast<size_t>(count) * sizeof(CustomColorEntry));
  if (gListHandle == kNoMem) return false;
  memcpy(Entries(), entries, static_cast<size_t>(count) * sizeof(CustomColorEntry));
  SetCount(count);
  return true;
}

int16_t* SortCustomColors() {
  int n = Count();
  CustomColorEntry* list = Entries();
  // Insertion: a new index goes after every name that is not greater, so
  // equal names keep their list order.
  for (int i = 0; i < n; ++i) {
    int j = i;
    // Shifts every placed index whose name is greater than entry i's. For names "b", "A", "a" the
    // order goes [0], then [1, 0], then [1, 2, 0], since "A" and "a" compare equal.
    while (j > 0 && CompareNames(list[gOrder[j - 1]].name, list[i].name) > 0) {
      gOrder[j] = gOrder[j - 1];
      --j;
    }
    gOrder[j] = static_cast<int16_t>(i);
  }
  gDocument->customColorOrder = gOrder;
  return gOrder;
}

// ---------------------------------------------------------------------------
// Color lines and files.

uint8_t ParseColorFraction(const char* text, const char** end) {
  // A sign belongs to the number: a negative fraction is clamped to 0 like
  // any fraction out of range, and the numbers after it are still read.
  Decimal d = ReadDecimal(text, '.');
  // Without digits nothing is consumed: `*end` stays at `text` and the value is 0.
  if (!d.digits) {
    *end = text;
    return 0;
  }
  *end = d.end;
  double value = d.negative ? -d.magnitude : d.magnitude;
  // Rounds to the nearest byte: 0.55 gives 140.75, so 140; 1.2 gives 306.5 and is clamped to 255.
  double b = value * 255 + 0.5;
  if (b < 0) b = 0;
  if (b > 255) b = 255;
  return static_cast<uint8_t>(b);
}

void ParseColorLine(const char* text, CustomColorEntry* entry) {
  const char* p = text;
  // At most one space is skipped before each of the last three numbers; "1 0 0.55 0 (Aqua)" gives
  // 255, 0, 140, 0 and the name "Aqua".
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p == ' ') ++p;
    entry->color[i] = ParseColorFraction(p, &p);
  }
  // The name starts after " (" behind the fourth number. Lines that lack some
  // numbers still find their name after the first "(".
  const char* name;
  if (p[0] == ' ' && p[1] == '(') {
    name = p + 2;
  } else if (const char* paren = strchr(p, '(')) {
    name = paren + 1;
  } else {
    name = p;
  }
  char decoded[256];
  int n = 0;
  // The name ends at ')' or the end of the text, at most 255 bytes; a backslash followed by three
  // octal digits stands for one byte.
  for (const char* q = name; *q && *q != ')' && n < 255; ++q) {
    if (q[0] == '\\' && q[1] >= '0' && q[1] <= '7' && q[2] >= '0' && q[2] <= '7' && q[3] >= '0' &&
        q[3] <= '7') {
      decoded[n++] = static_cast<char>(((q[1] - '0') << 6) | ((q[2] - '0') << 3) | (q[3] - '0'));
      q += 3;
    } else {
      decoded[n++] = *q;
    }
  }
  decoded[n] = 0;
  // The whole field is zeroed, so the bytes after the terminator are zero as well; CopyColorName
  // then cuts the name to kColorNameMax.
  memset(entry->name, 0, sizeof entry->name);
  CopyColorName(entry->name, decoded);
}

Status TakeColorLine(const char* text) {
  CustomColorEntry e{};
  ParseColorLine(text, &e);
  int found = FindCustomColor(e.name);
  // A known name takes only the new color and keeps its tag; an unknown one is appended, and on
  // failure the status comes back with nothing added.
  if (found >= 0) {
    memcpy(Entries()[found].color, e.color, 4);
    return Done();
  }
  CustomColorEntry* added;
  Status status = AddCustomColor(&added);
  if (added) *added = e;
  return status;
}

Status ReadColorFile(int16_t file, CustomColorEntry* source, int* sourceCount) {
  // A block starts with this keyword and goes on with "%%+ " lines; the first other line after the
  // block, "%%EndComments" or the end of the file stops the reading.
  static const char kFirst[] = "%%CMYKCustomColor:";
  char line[256];
  bool inBlock = false;
  InReset();
  for (;;) {
    int16_t len = InLine(line, 254, file);
    if (len < 0 || StartsWith(line, "%%EndComments")) break;
    const char* text;
    if (!inBlock) {
      if (!StartsWith(line, kFirst)) continue;
      inBlock = true;
      // Offset 19 skips the 18-character keyword and the space after it; a line without text after
      // it reads as an empty color line.
      text = len > 19 ? line + 19 : "";
    } else if (StartsWith(line, "%%+ ")) {
      text = line + 4;
    } else {
      break;
    }
    // With `source` the colors go into the caller's array, and the list stays untouched, stopping
    // quietly when the array is full; without it each line goes straight into the list and a
    // failure is returned.
    if (source) {
      CustomColorEntry e{};
      ParseColorLine(text, &e);
      if (!TakeInto(source, sourceCount, e)) break;
    } else if (Status taken = TakeColorLine(text); !taken.ok()) {
      return taken;
    }
  }
  return Done();
}

Status AddBuiltInColors() {
  // A built-in name already in the list only gets its color replaced; a failure stops the loop and
  // leaves the colors taken before it.
  for (const char* line : kBuiltInColors)
    if (Status taken = TakeColorLine(line); !taken.ok()) return taken;
  return Done();
}

void DefaultCustomColorsPath(char* path) {
  // Either step failing empties the path, which LoadDefaultCustomColors treats as a file it cannot
  // locate.
  if (!CopyName(path, ModuleFolder()) || !AppendName(path, "Default Custom Colors")) path[0] = 0;
}

Status LoadDefaultCustomColors() {
  // Cleared before the file is opened, so a missing file leaves the list empty.
  ClearCustomColors();
  char path[kNameBufferSize];
  DefaultCustomColorsPath(path);
  int16_t file = path[0] ? FileOpen(path, kFileRead) : kNoFile;
  if (file == kNoFile) return Failed(kStrCantLocateColorFile);
  Status read = ReadColorFile(file, nullptr, nullptr);
  FileClose(file);
  return read;
}

void FormatColorFraction(uint8_t component, char* text) {
  // The byte becomes a rounded percent: 140 gives (14000 + 127) / 255 = 55, written "0.55 "; 128
  // gives 50, written "0.5 "; 1 gives 0, written "0 ". Each form ends with a space and fits in six
  // bytes.
  int q = (component * 100 + 127) / 255;
  if (q == 0) {
    strcpy(text, "0 ");
  } else if (q >= 100) {
    strcpy(text, "1 ");
  } else if (q % 10 != 0) {
    text[0] = '0';
    text[1] = '.';
    text[2] = static_cast<char>('0' + q / 10);
    text[3] = static_cast<char>('0' + q % 10);
    text[4] = ' ';
    text[5] = 0;
  } else {
    text[0] = '0';
    text[1] = '.';
    text[2] = static_cast<char>('0' + q / 10);
    text[3] = ' ';
    text[4] = 0;
  }
}

Status ExportCustomColors(const char* path, bool taggedOnly) {
  std::string out;
  auto line = [&out](const char* text) {
    out += text;
    out += "\r\n";
  };
  line("%!PS-Quenda-3.0");
  line("%%BoundingBox: 0 0 0 0");
  line("%QV3_ColorUsage: Color");
  int n = Count();
  CustomColorEntry* list = Entries();
  bool first = true;
  for (int i = 0; i < n; ++i) {
    if (taggedOnly && !list[i].tagged) continue;
    // The same form ReadColorFile reads: the keyword on the first color line, "%%+ " on the rest;
    // lines end in CR LF.
    std::string text = first ? "%%CMYKCustomColor: " : "%%+ ";
    first = false;
    char fraction[8];
    for (int c = 0; c < 4; ++c) {
      FormatColorFraction(list[i].color[c], fraction);
      text += fraction;
    }
    // The last fraction ends with its space, so the parenthesis follows it directly.
    text += "(";
    text += list[i].name;
    text += ")";
    line(text.c_str());
  }
  static const char* const kTail[] = {
      "%%EndComments", "%%BeginProlog", "%%IncludeResource: procset Quenda_packedarray 2.0 0",
      "%%IncludeResource: procset Quenda_cmykcolor 1.1 0", "%%IncludeResource: procset Quenda_cshow 1.1 0",
      "%%IncludeResource: procset Quenda_customcolor 1.0 0",
      "%%IncludeResource: procset Quenda_VexmoorA_QV3 1.0 0", "%%EndProlog", "%%BeginSetup", "%%EndSetup",
      "1 g", "0 0 m", "100 100 l", "f", "%%PageTrailer", "gsave annotatepage grestore showpage", "%%Trailer",
      "Quenda_Vexmoor_QV3 /terminate get exec", "Quenda_pattern_QV3 /terminate get exec",
      "Quenda_customcolor /terminate get exec", "Quenda_cshow /terminate get exec",
      "Quenda_cmykcolor /terminate get exec", "Quenda_packedarray /terminate get exec", "%%EOF"};
  for (const char* t : kTail) line(t);

  // Written as a replacement: a short write (full disk) is reported like a
  // file that cannot be made, and the file being replaced stays as it was.
  int16_t file = FileCreateReplacing(path);
  if (file == kNoFile) return Failed(kStrCantExportColors);
  int32_t written = FileWrite(file, out.data(), static_cast<int32_t>(out.size()));
  if (written != static_cast<int32_t>(out.size())) {
    FileDiscard(file);
    return Failed(kStrCantExportColors);
  }
  // A commit that does not succeed is reported the same way as a short write.
  if (FileCommit(file) != 0) return Failed(kStrCantExportColors);
  return Done();
}

Status ReadImportFile(const char* path, CustomColorEntry* source, int* sourceCount) {
  // The colors read go into `source` when it is given, as ReadColorFile does.
  int16_t file = FileOpen(path, kFileRead);
  if (file == kNoFile) return Failed(kStrCantOpenColorFile);
  Status read = ReadColorFile(file, source, sourceCount);
  FileClose(file);
  return read;
}

Status ImportCustomColors(const CustomColorEntry* colors, int count, bool tag) {
  for (int i = 0; i < count; ++i) {
    CustomColorEntry e = colors[i];
    if (tag) e.tagged = 1;
    int found;
    while ((found = FindCustomColor(e.name)) >= 0 && strlen(e.name) < 30) strcat(e.name, "~");
    // Only a name still clashing at 30 bytes reaches here; it overwrites that entry's tag and
    // color instead of adding one.
    if (found >= 0) {
      CustomColorEntry* old = Entries() + found;
      old->tagged = e.tagged;
      memcpy(old->color, e.color, 4);
      continue;
    }
    CustomColorEntry* added;
    // A failure stops the import; the colors before it stay in the list.
    if (Status status = AddCustomColor(&added); !status.ok()) return status;
    *added = e;
  }
  return Done();
}

Status NewCustomColor(bool tagged, int* index) {
  *index = -1;
  char name[64];
  // Takes the first number not in use with the loaded new-color string, such as the string
  // followed by " 3" when 1 and 2 exist.
  for (int n = 1;; ++n) {
    snprintf(name, sizeof name, "%s %d", LoadString(kStrNewColor), n);
    if (FindCustomColor(name) < 0) break;
  }
  CustomColorEntry* e;
  if (Status status = AddCustomColor(&e); !status.ok()) return status;
  CopyColorName(e->name, name);
  e->tagged = tagged ? 1 : 0;
  *index = Count() - 1;
  return Done();
}

// ---------------------------------------------------------------------------
// Custom Color dialog.

Status CheckColorName(int index, const char* name) {
  // An empty name is refused; a name held by another entry is refused, but an entry may keep its
  // own name.
  if (!name[0]) return Failed(kStrEnterName);
  int found = FindCustomColor(name);
  if (found >= 0 && found != index) return Failed(kStrNameInUse);
  return Done();
}

Status RenameCustomColor(int index, const char* name) {
  CustomColorEntry* e = CustomColorAt(index);
  if (!e) return Failed();
  if (Status checked = CheckColorName(index, name); !checked.ok()) return checked;
  memset(e->name, 0, sizeof e->name);
  CopyColorName(e->name, name);
  return Done();
}

// Entries whose names begin with the new-color string change without asking; any other existing
// entry needs confirmation.
bool SwatchNeedsConfirm(int index) {
  const CustomColorEntry* e = CustomColorAt(index);
  return e && !StartsWith(e->name, LoadString(kStrNewColor));
}

Status SetSwatchColor(int index, const uint8_t cmyk[4], bool replaceConfirmed) {
  CustomColorEntry* e = CustomColorAt(index);
  if (!e) return Failed();
  // Returns that message so the caller can ask, then call again with `replaceConfirmed` set.
  if (SwatchNeedsConfirm(index) && !replaceConfirmed) return Failed(kStrReplaceColorValues);
  memcpy(e->color, cmyk, 4);
  return Done();
}

void SetTintColor(int index, int percent) {
  CustomColorEntry* e = CustomColorAt(index);
  if (!e) return;
  // A tint is black ink only: C, M and Y are zeroed and the percent, clamped to 0 to 100, sets K.
  e->color[0] = e->color[1] = e->color[2] = 0;
  e->color[3] = static_cast<uint8_t>(PercentToByte(percent < 0 ? 0 : percent > 100 ? 100 : percent));
}

bool CustomColorInUse(int index) {
  // Every path in the store is checked for a fill or stroke naming this list index.
  for (int32_t i = 0; i < gPathCount; ++i) {
    const PathRecord& r = gPaths[i];
    if ((r.fillKind == kPaintCustom && r.fillCustom == index) ||
        (r.strokeKind == kPaintCustom && r.strokeCustom == index))
      return true;
  }
  return false;
}

void FormatColorCounts(char* text, int size) {
  int tagged = TaggedCustomColorCount(), total = Count();
  // The singular messages are used only for exactly one; the text is cut to `size`.
  std::string line = FormatString(tagged == 1 ? kStrColorTag : kStrColorTags, tagged);
  line += FormatString(total == 1 ? kStrColorTotal : kStrColorTotals, total);
  snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
}

// ---------------------------------------------------------------------------
// RGB to process color.

namespace {

int Byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The print-oriented rule: magenta boosted where green is low against red, the
// inverse of the adjustment DisplayColor shows such colors with. Every step is
// kept inside a byte: a strong red with little green would otherwise ask for
// more magenta than there is and wrap round to a light one.
void PrintCmyk(int r, int g, int b, uint8_t cmyk[4]) {
  // Starts from the complements of R, G, B. Mid gray 128, 128, 128 gives 127 each; the middle
  // branch leaves magenta at 127, k is 127, and the result is C, M, Y 0 with K 127.
  int c = 255 - r, m = 255 - g, y = 255 - b;
  const int m0 = m, y0 = y;
  if (m >= c) {
    if (y < c) {
      y = 2 * y - c;
    } else if (y >= m) {
      int a = m - (255 - m) / 8, d = 2 * m - (c < y ? c : y);
      m = Byte(a > d ? a : d);
    } else {
      y = 2 * y - m;
    }
  }
  y = Byte(y);
  if (y < 1) {
    // A strong red or magenta keeps its yellow at 0 and gives up a little cyan
    // and magenta instead.
    int d = (160 - y0) / 4;
    // Only when cyan and the first magenta are both at least 251 and the first yellow is at most
    // 156; with yellow 0 both lose 40, so 255 becomes 215.
    if (d >= 1 && c >= 251 && m0 >= 251) {
      c = Byte(c - d);
      m = Byte(m - d);
    }
    y = 0;
  }
  int k = c < m ? c : m;
  if (y < k) k = y;
  // All three at 255 is pure black, which also keeps the division below from dividing by zero.
  if (k >= 255) {
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    cmyk[3] = 255;
    return;
  }
  // The black part is taken out and the rest is rescaled to the range left: 255 - (255 - c) * 255
  // / (255 - k).
  cmyk[0] = static_cast<uint8_t>(Byte(255 - (255 - c) * 255 / (255 - k)));
  cmyk[1] = static_cast<uint8_t>(Byte(255 - (255 - m) * 255 / (255 - k)));
  cmyk[2] = static_cast<uint8_t>(Byte(255 - (255 - y) * 255 / (255 - k)));
  cmyk[3] = static_cast<uint8_t>(k);
}

// The plain rule: all the gray goes into black, and each of C, M, Y is
// rounded so that DisplayColor's rounded inverse gives R, G, B back exactly.
void PlainCmyk(int r, int g, int b, uint8_t cmyk[4]) {
  // The brightest channel sets K = 255 - most and the others are rounded against it: 200, 100, 0
  // gives C 0, M 255 - (25500 + 100) / 200 = 127, Y 255, K 55.
  int most = r > g ? r : g;
  if (b > most) most = b;
  // A black pixel would divide by zero, so it is given pure black directly.
  if (most == 0) {
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    cmyk[3] = 255;
    return;
  }
  const int v[3] = {r, g, b};
  for (int k = 0; k < 3; ++k) cmyk[k] = static_cast<uint8_t>(255 - (v[k] * 255 + most / 2) / most);
  cmyk[3] = static_cast<uint8_t>(255 - most);
}

}  // namespace

void RgbToCmyk(int r, int g, int b, uint8_t cmyk[4]) {
  // Inputs are clamped to bytes first; PrintColorsOn picks the rule.
  if (PrintColorsOn()) PrintCmyk(Byte(r), Byte(g), Byte(b), cmyk);
  else PlainCmyk(Byte(r), Byte(g), Byte(b), cmyk);
}

uint32_t RgbToProcess(int r, int g, int b) {
  uint8_t c[4];
  RgbToCmyk(r, g, b, c);
  // C goes in the low byte and K in the high one, the order CustomColorForProcess unpacks.
  return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16 |
         static_cast<uint32_t>(c[3]) << 24;
}

// ---------------------------------------------------------------------------
// Best custom color.

static_assert(kVoteEntries == kMaxCustomColors, "the vote takes every entry of the list");

bool BestColorBegin(int samplesPerPixel, bool tints, bool taggedOnly) {
  CustomColorRun& vote = gRun->colors;
  // CMYK data gives four samples a pixel; anything else is voted on as three RGB samples.
  vote.samples = samplesPerPixel >= 4 ? 4 : 3;
  vote.tints = tints;
  vote.haveLast = false;
  vote.candidateCount = 0;
  int entries = 0;
  int n = Count();
  CustomColorEntry* list = Entries();
  for (int i = 0; i < n; ++i) {
    if (taggedOnly && !list[i].tagged) continue;
    vote.candidateEntry[entries++] = static_cast<int16_t>(i);
    uint8_t base[4];
    if (vote.samples == 4) {
      memcpy(base, list[i].color, 4);
    } else {
      uint32_t rgb = DisplayColor(list[i].color);
      base[0] = static_cast<uint8_t>(rgb >> 16);
      base[1] = static_cast<uint8_t>(rgb >> 8);
      base[2] = static_cast<uint8_t>(rgb);
      base[3] = 0;
    }
    // With tints each entry gives ten candidates at 10 to 100 percent, so candidate = entry * 10 +
    // step, which BestColorEnd decodes.
    for (int t = 0; t < (tints ? 10 : 1); ++t) {
      int p = tints ? 10 * (t + 1) : 100;
      uint8_t* c = vote.candidate[vote.candidateCount];
      for (int k = 0; k < 4; ++k)
        c[k] = static_cast<uint8_t>(vote.samples == 4 ? base[k] * p / 100 : 255 - (255 - base[k]) * p / 100);
      vote.votes[vote.candidateCount++] = 0;
    }
  }
  // Voting is worth doing only with at least two eligible entries.
  return entries >= 2;
}

void BestColorVote(const uint8_t* samples, const uint8_t* mask, int pixelCount) {
  CustomColorRun& vote = gRun->colors;
  // The sample pointer moves on for masked pixels too; a null mask counts every pixel.
  for (int x = 0; x < pixelCount; ++x, samples += vote.samples) {
    if (mask && !mask[x]) continue;
    // A run of equal pixels reuses the last winner without searching again.
    if (!vote.haveLast || memcmp(samples, vote.lastSample, static_cast<size_t>(vote.samples)) != 0) {
      int best = 0, bestDistance = 1 << 30;
      for (int c = 0; c < vote.candidateCount; ++c) {
        int d = 0;
        // The distance is the sum of the absolute channel differences; the strict compare keeps
        // the earlier candidate on a tie.
        for (int k = 0; k < vote.samples; ++k) d += abs(samples[k] - vote.candidate[c][k]);
        if (d < bestDistance) {
          bestDistance = d;
          best = c;
        }
      }
      memcpy(vote.lastSample, samples, static_cast<size_t>(vote.samples));
      vote.haveLast = true;
      vote.lastWinner = best;
    }
    if (vote.candidateCount) ++vote.votes[vote.lastWinner];
  }
}

CustomPaint BestColorEnd() {
  CustomColorRun& vote = gRun->colors;
  CustomPaint paint{};
  if (vote.candidateCount == 0) return paint;
  int winner = 0;
  // Ties go to the earliest candidate; with no candidates an all-zero paint comes back.
  for (int c = 1; c < vote.candidateCount; ++c)
    if (vote.votes[c] > vote.votes[winner]) winner = c;
  // With tints candidate 23 is entry 2 at 40 percent, a tint of 40 * 255 / 100 = 102.
  int entry = vote.tints ? winner / 10 : winner;
  int p = vote.tints ? 10 * (winner % 10 + 1) : 100;
  paint.index = vote.candidateEntry[entry];
  paint.tint = static_cast<uint8_t>(vote.tints ? p * 255 / 100 : 255);
  const CustomColorEntry* e = CustomColorAt(paint.index);
  for (int k = 0; k < 4; ++k) paint.color[k] = static_cast<uint8_t>(e->color[k] * p / 100);
  return paint;
}

// ---------------------------------------------------------------------------
// Automatic colors.

void RemoveAutoColors() {
  // Runs backwards so that deleting an entry does not skip the one moved into its place.
  for (int i = Count() - 1; i >= 0; --i)
    if (StartsWith(Entries()[i].name, "Auto Color")) DeleteCustomColor(i);
  gRun->colors.autoCounter = 1;
  // Only colors added after this point are searched for reuse, and numbering restarts at 1.
  gRun->colors.autoFirst = Count();
}

Status CustomColorForProcess(uint32_t color, int16_t* index) {
  *index = -1;
  // Unpacked in the byte order RgbToProcess packs.
  uint8_t cmyk[4] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                     static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 24)};
  int n = Count();
  if (gRun->colors.autoFirst > n)
    gRun->colors.autoFirst = n;  // the list was replaced since the conversion began
  CustomColorEntry* list = Entries();
  // An exact CMYK match among this run's automatic colors is reused instead of adding a duplicate.
  for (int i = gRun->colors.autoFirst; i < n; ++i)
    if (memcmp(list[i].color, cmyk, 4) == 0) {
      *index = static_cast<int16_t>(i);
      return Done();
    }
  char name[32];
  snprintf(name, sizeof name, "Auto Color %d", gRun->colors.autoCounter);
  CustomColorEntry* e;
  if (Status status = AddCustomColor(&e); !status.ok()) return status;
  // The counter moves on only when the entry was really added.
  ++gRun->colors.autoCounter;
  CopyColorName(e->name, name);
  memcpy(e->color, cmyk, 4);
  *index = static_cast<int16_t>(Count() - 1);
  return Done();
}
