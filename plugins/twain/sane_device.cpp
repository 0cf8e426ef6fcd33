// The scanning devices of SANE behind the table of plugins/twain/device.h.
// Options are found by their standard names ("mode", "depth",
// "resolution", "tl-x", "tl-y", "br-x", "br-y") and set in the type the
// device gives them. Line art is the device's "Lineart" mode, or "Gray"
// at depth 1 when it has none.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/twain/device.h"

namespace {

// State shared by every function below. Begin sets begun, Count fills names, Open sets handle and
// lineArtMode, Start fills params and ReadRows reads them. End puts it all back to its defaults.
struct Sane {
  bool begun = false;
  // Copies of the device names from the last Count. Name returns pointers into these, so they stay
  // valid until the next Count or End.
  std::vector<std::string> names;
  SANE_Handle handle = nullptr;
  // The frame that Start accepted. ReadRows uses its bytes_per_line to turn bytes into whole rows.
  SANE_Parameters params{};
  bool lineArtMode = false;  // the device has a "Lineart" mode
} gSane;

// Option 0 holds the number of options, so the search covers 1 to count-1. It returns -1 when the
// option is missing or inactive, or when the count can't be read. An open handle is needed first.
int FindOption(const char* name) {
  SANE_Int count = 0;
  if (sane_control_option(gSane.handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
    if (d && d->name && !strcmp(d->name, name) && SANE_OPTION_IS_ACTIVE(d->cap)) return i;
  }
  return -1;
}

bool SetNumber(const char* name, double value) {
  int i = FindOption(name);
  if (i < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
  // A fixed-point option gets SANE_FIX(value). An integer option is rounded, so 149.6 becomes 150.
  SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(value + 0.5);
  return sane_control_option(gSane.handle, i, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
}

// On any failure *value is left untouched, and Open relies on that to keep its defaults.
bool GetNumber(const char* name, double* value) {
  int i = FindOption(name);
  if (i < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
  SANE_Word w = 0;
  if (sane_control_option(gSane.handle, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return false;
  *value = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w;
  return true;
}

// The range of a numeric option (its limits, or the ends of its word list).
bool Range(const char* name, double* low, double* high) {
  int i = FindOption(name);
  if (i < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
  auto value = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w); };
  // A range constraint gives its min and max directly. If the option has no constraint or a string
  // list, the function returns false and leaves low and high as they were.
  if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
    *low = value(d->constraint.range->min);
    *high = value(d->constraint.range->max);
    return true;
  }
  // word_list[0] is the count and the values follow it, so {3, 75, 150, 300} gives 75 and 300. An
  // empty list gives false.
  if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list[0] > 0) {
    *low = value(d->constraint.word_list[1]);
    *high = value(d->constraint.word_list[d->constraint.word_list[0]]);
    return true;
  }
  return false;
}

// Only word-list options can answer true. A range-constrained option returns false even when the
// word lies inside its range.
bool HasWord(const char* name, SANE_Word word) {
  int i = FindOption(name);
  if (i < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
  if (d->constraint_type != SANE_CONSTRAINT_WORD_LIST) return false;
  for (int k = 1; k <= d->constraint.word_list[0]; ++k)
    if (d->constraint.word_list[k] == word) return true;
  return false;
}

bool HasString(const char* name, const char* value) {
  int i = FindOption(name);
  if (i < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
  if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return false;
  // The string list ends at a null pointer.
  for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
    if (!strcmp(*s, value)) return true;
  return false;
}

std::string GetString(const char* name) {
  int i = FindOption(name);
  if (i < 0) return {};
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
  if (d->type != SANE_TYPE_STRING || d->size <= 0) return {};
  // One byte more than the declared size keeps the result terminated even when the device fills
  // the whole buffer.
  std::vector<char> buffer(static_cast<size_t>(d->size) + 1, 0);
  if (sane_control_option(gSane.handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD) return {};
  return buffer.data();
}

bool SetString(const char* name, const char* value) {
  int i = FindOption(name);
  if (i < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(gSane.handle, i);
  // The buffer has the device's declared size. A longer value is cut to size-1 characters, and the
  // last byte stays zero. A size of 0 or less falls back to the value's own length plus one.
  std::vector<char> buffer(d->size > 0 ? static_cast<size_t>(d->size) : strlen(value) + 1, 0);
  strncpy(buffer.data(), value, buffer.size() - 1);
  return sane_control_option(gSane.handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD;
}

// sane_init runs only once until End, and no authorization callback is given.
bool Begin() {
  if (gSane.begun) return true;
  SANE_Int version = 0;
  if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
  gSane.begun = true;
  return true;
}

// The device is closed before sane_exit. Resetting gSane also clears names, so Name returns ""
// afterwards.
void End() {
  if (!gSane.begun) return;
  if (gSane.handle) sane_close(gSane.handle);
  gSane.handle = nullptr;
  sane_exit();
  gSane = Sane{};
}

int Count() {
  gSane.names.clear();
  const SANE_Device** list = nullptr;
  // SANE_TRUE asks for local devices only. The names are copied so that they outlive SANE's list.
  if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return 0;
  for (const SANE_Device** d = list; *d; ++d) gSane.names.push_back((*d)->name);
  return static_cast<int>(gSane.names.size());
}

const char* Name(int index) {
  // An index out of range gives "" rather than a null pointer.
  return index >= 0 && index < static_cast<int>(gSane.names.size()) ? gSane.names[index].c_str() : "";
}

bool Open(const char* name, ScanSettings* settings, ScanLimits* limits) {
  // Any device still open is closed first, so only one handle exists at a time.
  if (gSane.handle) sane_close(gSane.handle);
  gSane.handle = nullptr;
  if (sane_open(name, &gSane.handle) != SANE_STATUS_GOOD) {
    gSane.handle = nullptr;
    return false;
  }
  gSane.lineArtMode = HasString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_LINEART);
  // These defaults stay in force when the device lacks an option or gives it no range or word
  // list.
  double low = 75, high = 600, x0 = 0, x1 = 215.9, y0 = 0, y1 = 297, dpi = 150;
  Range(SANE_NAME_SCAN_RESOLUTION, &low, &high);
  // The bed's width and height come from the top of the br-x and br-y ranges. The lower ends x0
  // and y0 are not used.
  Range(SANE_NAME_SCAN_BR_X, &x0, &x1);
  Range(SANE_NAME_SCAN_BR_Y, &y0, &y1);
  GetNumber(SANE_NAME_SCAN_RESOLUTION, &dpi);
  *limits = ScanLimits{low < 1 ? 1 : static_cast<int>(low), static_cast<int>(high), x1, y1,
                       HasWord(SANE_NAME_BIT_DEPTH, 16)};
  // The device's own settings are the source's first ones.
  double depth = 8;
  GetNumber(SANE_NAME_BIT_DEPTH, &depth);
  std::string mode = GetString(SANE_NAME_SCAN_MODE);
  // "Gray" at depth 1 counts as line art. Any mode name other than Color, Lineart or Gray, and
  // Gray at other depths, counts as gray.
  int scanMode = mode == SANE_VALUE_SCAN_MODE_COLOR ? kScanColor
                 : mode == SANE_VALUE_SCAN_MODE_LINEART || (mode == SANE_VALUE_SCAN_MODE_GRAY && depth == 1) ? kScanLineArt
                                                                                                          : kScanGray;
  // Any depth other than 16 becomes 8 outside line art, so 12 gives 8.
  int scanDepth = scanMode == kScanLineArt ? 1 : depth == 16 ? 16 : 8;
  *settings = ScanSettings{scanMode, scanDepth, dpi < 1 ? 150 : static_cast<int>(dpi + 0.5), 0, 0, x1, y1};
  // The area starts as the whole bed, 0,0 to x1,y1, and each corner the device reports replaces
  // the matching default. A resolution below 1 becomes 150; any other is rounded.
  GetNumber(SANE_NAME_SCAN_TL_X, &settings->left);
  GetNumber(SANE_NAME_SCAN_TL_Y, &settings->top);
  GetNumber(SANE_NAME_SCAN_BR_X, &settings->right);
  GetNumber(SANE_NAME_SCAN_BR_Y, &settings->bottom);
  return true;
}

void Close() {
  if (gSane.handle) sane_close(gSane.handle);
  gSane.handle = nullptr;
}

// The mode is set before the depth, and both before the resolution and the area. Line art on a
// device without a Lineart mode becomes Gray at depth 1.
bool Start(const ScanSettings& s, ScanFrame* frame) {
  if (!gSane.handle) return false;
  const char* mode = s.mode == kScanColor  ? SANE_VALUE_SCAN_MODE_COLOR
                     : s.mode == kScanGray ? SANE_VALUE_SCAN_MODE_GRAY
                     : gSane.lineArtMode   ? SANE_VALUE_SCAN_MODE_LINEART
                                           : SANE_VALUE_SCAN_MODE_GRAY;
  if (!SetString(SANE_NAME_SCAN_MODE, mode)) return false;
  // A device with no depth option is not a failure. Only a depth option that refuses the value
  // stops the scan.
  int depth = s.mode == kScanLineArt ? 1 : s.depth;
  // A line-art mode has its own depth; otherwise the depth is set.
  if (!(s.mode == kScanLineArt && gSane.lineArtMode) && FindOption(SANE_NAME_BIT_DEPTH) >= 0 &&
      !SetNumber(SANE_NAME_BIT_DEPTH, depth))
    return false;
  // Failures to set the resolution or the area are ignored, and the device keeps its own values.
  SetNumber(SANE_NAME_SCAN_RESOLUTION, s.dpi);
  SetNumber(SANE_NAME_SCAN_TL_X, s.left);
  SetNumber(SANE_NAME_SCAN_TL_Y, s.top);
  SetNumber(SANE_NAME_SCAN_BR_X, s.right);
  SetNumber(SANE_NAME_SCAN_BR_Y, s.bottom);
  if (sane_start(gSane.handle) != SANE_STATUS_GOOD) return false;
  SANE_Parameters& p = gSane.params;
  // A frame is accepted only if it is single-pass (last_frame), gray or RGB, of known size, and 1,
  // 8 or 16 bits deep.
  bool ok = sane_get_parameters(gSane.handle, &p) == SANE_STATUS_GOOD && p.last_frame &&
            (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) && p.lines > 0 && p.pixels_per_line > 0 &&
            (p.depth == 1 || p.depth == 8 || p.depth == 16);
  if (!ok) {
    // Hand scanners (no height known) and three-pass frames are not taken.
    sane_cancel(gSane.handle);
    return false;
  }
  *frame = ScanFrame{p.pixels_per_line, p.lines, p.bytes_per_line, p.depth, p.format == SANE_FRAME_RGB ? 3 : 1};
  return true;
}

// Start must have succeeded first. Reads are capped at 2^30 bytes so each request fits a SANE_Int.
// EOF ends the loop early, and a partial last row is not counted. For example, 1000-byte rows, 10
// requested and EOF after 9500 bytes gives 9. Any other error gives -1.
int32_t ReadRows(uint8_t* out, int32_t rows) {
  const SANE_Parameters& p = gSane.params;
  int64_t want = static_cast<int64_t>(rows) * p.bytes_per_line, got = 0;
  while (got < want) {
    SANE_Int n = 0;
    int64_t left = want - got;
    SANE_Status status = sane_read(gSane.handle, out + got, static_cast<SANE_Int>(left > (1 << 30) ? (1 << 30) : left), &n);
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD) return -1;
    got += n;
  }
  return static_cast<int32_t>(got / p.bytes_per_line);
}

void Cancel() {
  // This stops the scan in progress; the device stays open.
  if (gSane.handle) sane_cancel(gSane.handle);
}

}  // namespace

// Aggregate initialisation is positional, so this order must match the order of the fields of
// ScanDevices.
const ScanDevices kSaneDevices = {Begin, End, Count, Name, Open, Close, Start, ReadRows, Cancel};
