// Our data source manager: `DSM_Entry` with the TWAIN triplets an
// application of protocol 1.x uses, the states 2 (manager loaded) to 7
// (transferring), and one kind of source over the scanning devices of
// plugins/twain/device.h with its user interface (plugins/twain/source_ui.h).
// A triplet sent in a state where the standard does not allow it fails with
// the condition code TWCC_SEQERROR, which DAT_STATUS then reports.
//
// Design notes. Capability containers are blocks of the C heap: the source
// allocates them on a get (the application frees them with free) and reads
// the application's on a set. Transfers are in memory only, uncompressed,
// one image per enabling when the source's interface is not shown (the
// source then asks to be closed), as many as the person scans while it is.
// Line-art rows are delivered with 0 = black (pixel flavor chocolate, the
// standard's default). The default source is remembered in the user's
// configuration folder ("tessary/twain-default-source").
#include "plugins/twain/dsm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "plugins/twain/device.h"
#include "plugins/twain/source_ui.h"

namespace {

// The buffer sizes that DAT_SETUPMEMXFER reports. MemoryTransfer itself takes any buffer that
// holds at least one whole row.
constexpr TW_UINT32 kMinBuffer = 4096;
constexpr TW_UINT32 kMaxBuffer = 65536;
constexpr TW_UINT32 kPreferredBuffer = 32768;

// Indexed by ScanMode, so kPixelTypes[settings.mode] is the current TWAIN pixel type; ModeOfType
// maps a pixel type back to its index.
const TW_UINT16 kPixelTypes[3] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};  // by scan mode

// The manager's and its one open source's state.
struct Dsm {
  // Moves up and down through the TWAIN states. Each triplet checks the state before acting and
  // sets it on success.
  int state = 2;  // the library is loaded
  // The condition of the last failure. DAT_STATUS reads it and then resets it to TWCC_SUCCESS.
  TW_UINT16 condition = TWCC_SUCCESS;
  // The identity of the application that opened the manager. Its Id is forced to 1, and DSM_Entry
  // refuses calls whose origin carries another Id.
  TW_IDENTITY app{};
  // The open source's identity. Its Id is the device index plus one, and SourceTriplet compares
  // each destination's Id with it.
  TW_IDENTITY source{};
  // MSG_GETFIRST resets this index to 0; each successful MSG_GETNEXT advances it by one.
  int nextSource = 0;  // of GETFIRST / GETNEXT
  // The open source.
  ScanSettings settings{};
  ScanLimits limits{};
  // Indexed by ScanMode. MSG_OPENDS allows all three modes, an enumeration set of ICAP_PIXELTYPE
  // replaces them, and the dialog is shown with them.
  bool modeAllowed[3]{};
  bool depthAllowed[3][2]{};  // per mode: 8, 16 (line art: 1 always)
  // Set by MSG_ENABLEDS from ShowUI. It decides whether ProcessEvent polls the dialog or scans at
  // once.
  bool showUi = false;
  bool imageDone = false;  // without the interface: the one image was transferred
  // The window handle given with MSG_OPENDSM. The source selection dialog uses it, and so does the
  // source dialog when the application gives no hParent.
  void* parent = nullptr;
  // The pending transfer.
  ScanFrame frame{};
  // Rows handed over so far in the current image; it is also the YOffset of the next buffer.
  int32_t rowsDelivered = 0;
  // True from a successful StartScan until EndScan. It tells EndScan whether the device has a scan
  // to cancel.
  bool scanning = false;
} gDsm;

// Records the condition for the next DAT_STATUS and returns TWRC_FAILURE, so each failure path is
// one expression. A later failure overwrites a condition nobody has read.
TW_UINT16 Fail(TW_UINT16 condition) {
  gDsm.condition = condition;
  return TWRC_FAILURE;
}

// Both bounds are inclusive: InStates(6, 7) accepts states 6 and 7.
bool InStates(int low, int high) { return gDsm.state >= low && gDsm.state <= high; }

// ---------------------------------------------------------------------------
// The default source, kept between runs.

std::string DefaultSourceFile() {
  // Uses $XDG_CONFIG_HOME when it is set and not empty. Otherwise it uses $HOME/.config, or
  // ./.config when HOME is unset.
  const char* config = getenv("XDG_CONFIG_HOME");
  std::string folder = config && *config ? std::string(config) : std::string(getenv("HOME") ? getenv("HOME") : ".") + "/.config";
  return folder + "/tessary/twain-default-source";
}

std::string ReadDefaultSource() {
  // A missing or unreadable file gives no name, and DefaultDevice then falls back to device 0.
  FILE* f = fopen(DefaultSourceFile().c_str(), "r");
  if (!f) return {};
  char line[256] = {};
  // A file with no line leaves the buffer empty rather than holding whatever fgets left in it.
  if (!fgets(line, sizeof line, f)) line[0] = 0;
  fclose(f);
  // Only the first line counts, and its line end is cut, so a name written by WriteDefaultSource
  // reads back unchanged. A line longer than 255 characters is cut there.
  line[strcspn(line, "\r\n")] = 0;
  return line;
}

void WriteDefaultSource(const char* name) {
  std::string file = DefaultSourceFile();
  // The first substring gives the tessary folder, and the second gives the configuration folder
  // above it.
  std::string folder = file.substr(0, file.rfind('/'));
  std::string parent = folder.substr(0, folder.rfind('/'));
  // Creates the two folders one level at a time. mkdir failures, an existing folder included, are
  // ignored; a real problem shows up as fopen failing.
  mkdir(parent.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  // Writes a side file and renames it over the old one, so a failed write leaves the previous name
  // in place. A failed write or close removes the side file instead.
  std::string temp = file + ".new";
  FILE* f = fopen(temp.c_str(), "w");
  if (!f) return;
  bool ok = fprintf(f, "%s\n", name) > 0;
  ok = fclose(f) == 0 && ok;
  if (ok) rename(temp.c_str(), file.c_str());
  else remove(temp.c_str());
}

// Builds the identity of device `index` from scratch. Its Id is index + 1 (device 0 gets Id 1),
// the value later compared with a destination's Id.
void FillIdentity(TW_IDENTITY* id, int index) {
  memset(id, 0, sizeof *id);
  id->Id = static_cast<TW_UINT32>(index + 1);
  id->Version.MajorNum = 1;
  id->Version.Language = TWLG_USA;
  id->Version.Country = TWCY_USA;
  snprintf(id->Version.Info, sizeof id->Version.Info, "Scanner source");
  id->ProtocolMajor = 1;
  id->ProtocolMinor = 9;
  id->SupportedGroups = TWGP_CONTROL_IMAGE;
  snprintf(id->Manufacturer, sizeof id->Manufacturer, "Tessary");
  snprintf(id->ProductFamily, sizeof id->ProductFamily, "Scanner");
  // %.33s cuts the device name to 33 characters. FindDevice compares the same 33 characters, so a
  // cut name still finds its device.
  snprintf(id->ProductName, sizeof id->ProductName, "%.33s", gScanDevices->name(index));
}

// The index of the device named `name`, or -1.
int FindDevice(const char* name) {
  // A linear search: when two names share their first 33 characters, the lower index wins.
  int n = gScanDevices->count();
  for (int i = 0; i < n; ++i)
    if (!strncmp(gScanDevices->name(i), name, 33)) return i;
  return -1;
}

// Gives the remembered device when it is still present and device 0 otherwise. It gives -1 only
// when there is no device at all.
int DefaultDevice() {
  int n = gScanDevices->count();
  if (n == 0) return -1;
  int remembered = FindDevice(ReadDefaultSource().c_str());
  return remembered >= 0 ? remembered : 0;
}

// ---------------------------------------------------------------------------
// Capabilities.

int ModeOfType(TW_UINT32 type) {
  for (int m = 0; m < 3; ++m)
    if (kPixelTypes[m] == type) return m;
  return -1;
}

// The depths the current mode allows, in order.
int Depths(TW_UINT16* out) {
  // `out` needs room for two values. Line art always gives {1}; gray and color list 8 before 16,
  // so out[0] is 8 whenever 8 is allowed.
  if (gDsm.settings.mode == kScanLineArt) {
    out[0] = 1;
    return 1;
  }
  int n = 0;
  if (gDsm.depthAllowed[gDsm.settings.mode][0]) out[n++] = 8;
  if (gDsm.depthAllowed[gDsm.settings.mode][1]) out[n++] = 16;
  return n;
}

// Allocates the container on the C heap and hangs it on `cap`, and the application frees it. When
// calloc fails it returns null and leaves `cap` untouched.
void* OneValue(TW_UINT16 type, TW_UINT32 item, TW_CAPABILITY* cap) {
  auto* v = static_cast<TW_ONEVALUE*>(calloc(1, sizeof(TW_ONEVALUE)));
  if (!v) return nullptr;
  v->ItemType = type;
  v->Item = item;
  cap->ConType = TWON_ONEVALUE;
  cap->hContainer = v;
  return v;
}

// The 2 * count bytes beyond the structure hold the TW_UINT16 items; three pixel types, for
// example, take six more bytes.
void* Enumeration(const TW_UINT16* items, int count, int current, TW_CAPABILITY* cap) {
  auto* e = static_cast<TW_ENUMERATION*>(calloc(1, sizeof(TW_ENUMERATION) + 2 * count));
  if (!e) return nullptr;
  e->ItemType = TWTY_UINT16;
  e->NumItems = static_cast<TW_UINT32>(count);
  // A negative current index becomes 0. Item 0 is always named the default.
  e->CurrentIndex = static_cast<TW_UINT32>(current < 0 ? 0 : current);
  e->DefaultIndex = 0;
  memcpy(e->ItemList, items, 2 * static_cast<size_t>(count));
  cap->ConType = TWON_ENUMERATION;
  cap->hContainer = e;
  return e;
}

// TWAIN carries a TW_FIX32 in the 32-bit Item of a one-value container. memcpy copies its bits
// without a type-punning cast, and ItemFix32 reverses it.
TW_UINT32 Fix32Item(double value) {
  TW_FIX32 f = DoubleToFix32(value);
  TW_UINT32 item;
  memcpy(&item, &f, sizeof f);
  return item;
}

double ItemFix32(TW_UINT32 item) {
  TW_FIX32 f;
  memcpy(&f, &item, sizeof f);
  return Fix32ToDouble(f);
}

// MSG_GET (current false) answers with an enumeration of the allowed values and the current index.
// MSG_GETCURRENT and MSG_GETDEFAULT both answer with a one value of the current setting.
TW_UINT16 GetCapability(TW_CAPABILITY* cap, bool current) {
  void* made = nullptr;
  switch (cap->Cap) {
    case ICAP_PIXELTYPE: {
      TW_UINT16 types[3];
      int n = 0, at = 0;
      for (int m = 0; m < 3; ++m) {
        if (!gDsm.modeAllowed[m]) continue;
        // The position of the current mode among the allowed modes. With gray disallowed and color
        // current, types is {BW, RGB} and at is 1.
        if (m == gDsm.settings.mode) at = n;
        types[n++] = kPixelTypes[m];
      }
      made = current ? OneValue(TWTY_UINT16, kPixelTypes[gDsm.settings.mode], cap) : Enumeration(types, n, at, cap);
      break;
    }
    case ICAP_BITDEPTH: {
      TW_UINT16 depths[2];
      int n = Depths(depths);
      // 16 sits at index 1 only when both depths are listed. With 16 alone the list is {16}, and
      // index 0 points at it.
      int at = n > 1 && gDsm.settings.depth == 16 ? 1 : 0;
      made = current ? OneValue(TWTY_UINT16, static_cast<TW_UINT32>(gDsm.settings.depth), cap)
                     : Enumeration(depths, n, at, cap);
      break;
    }
    case ICAP_XFERMECH: {
      TW_UINT16 memory = TWSX_MEMORY;
      made = current ? OneValue(TWTY_UINT16, TWSX_MEMORY, cap) : Enumeration(&memory, 1, 0, cap);
      break;
    }
    case ICAP_PIXELFLAVOR: made = OneValue(TWTY_UINT16, TWPF_CHOCOLATE, cap); break;
    case ICAP_COMPRESSION: made = OneValue(TWTY_UINT16, TWCP_NONE, cap); break;
    // As a TWTY_INT16 this value reads as -1, TWAIN's value for any number of images.
    case CAP_XFERCOUNT: made = OneValue(TWTY_INT16, 0xFFFF, cap); break;
    case ICAP_XRESOLUTION:
    // Both axes report the single dpi setting.
    case ICAP_YRESOLUTION: made = OneValue(TWTY_FIX32, Fix32Item(gDsm.settings.dpi), cap); break;
    default: return Fail(TWCC_BADCAP);
  }
  // Each case made at most one container, so null here means calloc failed.
  return made ? TWRC_SUCCESS : Fail(TWCC_LOWMEMORY);
}

// The values a set carries: one value, or an enumeration (its items and
// current index).
int SetItems(const TW_CAPABILITY* cap, TW_UINT32* items, int max, int* current) {
  if (!cap->hContainer) return 0;
  if (cap->ConType == TWON_ONEVALUE) {
    items[0] = static_cast<const TW_ONEVALUE*>(cap->hContainer)->Item;
    *current = 0;
    return 1;
  }
  if (cap->ConType != TWON_ENUMERATION) return 0;
  const auto* e = static_cast<const TW_ENUMERATION*>(cap->hContainer);
  if (e->ItemType != TWTY_UINT16 && e->ItemType != TWTY_INT16) return 0;
  // NumItems above `max` is clipped: an enumeration of 20 items yields its first 16.
  int n = e->NumItems < static_cast<TW_UINT32>(max) ? static_cast<int>(e->NumItems) : max;
  for (int i = 0; i < n; ++i) {
    TW_UINT16 v;
    memcpy(&v, e->ItemList + 2 * i, 2);
    items[i] = v;
  }
  *current = e->CurrentIndex < static_cast<TW_UINT32>(n) ? static_cast<int>(e->CurrentIndex) : 0;
  return n;
}

TW_UINT16 SetCapability(const TW_CAPABILITY* cap) {
  TW_UINT32 items[16];
  int current = 0;
  int n = SetItems(cap, items, 16, &current);
  // Each capability handled below needs a value, so this check comes first. An empty container on
  // an unknown capability therefore reports TWCC_BADVALUE, not TWCC_BADCAP.
  if (n == 0) return Fail(TWCC_BADVALUE);
  switch (cap->Cap) {
    case ICAP_XFERMECH:
      // Only memory transfers exist, so only TWSX_MEMORY is accepted.
      return items[current] == TWSX_MEMORY ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    case ICAP_PIXELTYPE: {
      // An enumeration chooses the allowed types anew among those the
      // source scans; one value picks the current type among those allowed.
      int mode = ModeOfType(items[current]);
      // The current item must be a type the sources scan, in an enumeration too, so the current
      // mode is always among the allowed modes.
      if (mode < 0) return Fail(TWCC_BADVALUE);
      if (cap->ConType == TWON_ENUMERATION) {
        bool allowed[3] = {};
        for (int i = 0; i < n; ++i)
          if (int m = ModeOfType(items[i]); m >= 0) allowed[m] = true;
        // Unknown types in the enumeration are skipped. The allowed set is replaced, not merged
        // with the old one.
        memcpy(gDsm.modeAllowed, allowed, sizeof allowed);
      } else if (!gDsm.modeAllowed[mode]) {
        return Fail(TWCC_BADVALUE);
      }
      // A change of mode resets the depth to the first one Depths lists: 1 for line art, 8 when 8
      // is allowed, 16 otherwise.
      gDsm.settings.mode = mode;
      TW_UINT16 depths[2];
      if (Depths(depths) > 0) gDsm.settings.depth = depths[0];
      return TWRC_SUCCESS;
    }
    case ICAP_BITDEPTH: {
      int mode = gDsm.settings.mode;
      // Line art accepts only depth 1 and changes nothing.
      if (mode == kScanLineArt) return items[current] == 1 ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
      bool allowed[2] = {};
      for (int i = 0; i < n; ++i) {
        if (items[i] == 8) allowed[0] = true;
        // 16 counts only when the device offers 16-bit samples.
        if (items[i] == 16 && gDsm.limits.depth16) allowed[1] = true;
      }
      if (cap->ConType == TWON_ENUMERATION) {
        // An enumeration with neither 8 nor 16, such as {1, 24}, is refused and leaves the allowed
        // depths as they were.
        if (!allowed[0] && !allowed[1]) return Fail(TWCC_BADVALUE);
        gDsm.depthAllowed[mode][0] = allowed[0];
        gDsm.depthAllowed[mode][1] = allowed[1];
      }
      // An allowed current item sets the depth. A one value that is not allowed fails. An
      // enumeration {8, 16} with current index 1, on a device without 16-bit samples, falls back
      // to 8.
      TW_UINT32 want = items[current];
      if ((want == 8 && gDsm.depthAllowed[mode][0]) || (want == 16 && gDsm.depthAllowed[mode][1])) {
        gDsm.settings.depth = static_cast<int>(want);
      } else if (cap->ConType == TWON_ONEVALUE) {
        return Fail(TWCC_BADVALUE);
      } else {
        gDsm.settings.depth = allowed[0] ? 8 : 16;
      }
      return TWRC_SUCCESS;
    }
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
      // Only the first item is read. Both axes set the one dpi, so whichever axis is set last
      // wins.
      double dpi = ItemFix32(items[0]);
      if (dpi < gDsm.limits.minDpi || dpi > gDsm.limits.maxDpi) return Fail(TWCC_BADVALUE);
      // The range is checked on the unrounded value. Rounding then gives the nearest whole dpi:
      // 299.6 becomes 300.
      gDsm.settings.dpi = static_cast<int>(dpi + 0.5);
      return TWRC_SUCCESS;
    }
    case ICAP_PIXELFLAVOR:
      return items[current] == TWPF_CHOCOLATE ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    default: return Fail(TWCC_BADCAP);
  }
}

// ---------------------------------------------------------------------------
// The transfer.

// Starts the device's scan with the current settings: the transfer is ready.
bool StartScan() {
  // On success the device reports the frame and the transfer enters state 6. On failure the state
  // stays 5 and `scanning` stays false.
  if (!gScanDevices->start(gDsm.settings, &gDsm.frame)) return false;
  gDsm.rowsDelivered = 0;
  gDsm.scanning = true;
  gDsm.state = 6;
  return true;
}

// Cancels the device only while a scan runs, so a second call does not cancel it again.
void EndScan() {
  if (gDsm.scanning) gScanDevices->cancel();
  gDsm.scanning = false;
  gDsm.rowsDelivered = 0;
}

TW_UINT16 ProcessEvent(TW_EVENT* event) {
  event->TWMessage = MSG_NULL;
  // In states 6 and 7 the transfer has already been announced, so the event belongs to the
  // application.
  if (gDsm.state != 5) return TWRC_NOTDSEVENT;
  if (!gDsm.showUi) {
    // Without the interface the source scans once at once, then asks to be
    // closed.
    if (gDsm.imageDone || !StartScan()) {
      event->TWMessage = MSG_CLOSEDSREQ;
      return TWRC_DSEVENT;
    }
    event->TWMessage = MSG_XFERREADY;
    return TWRC_DSEVENT;
  }
  // The dialog edits a copy, so its choices reach the settings only when it asks for a scan.
  ScanSettings chosen = gDsm.settings;
  int ui = gSourceUi->poll(&chosen);
  if (ui == kUiClosed) {
    event->TWMessage = MSG_CLOSEDSREQ;
    return TWRC_DSEVENT;
  }
  // Any other answer from poll leaves the event to the application.
  if (ui != kUiScan) return TWRC_NOTDSEVENT;
  gDsm.settings = chosen;
  // The chosen settings are kept even when the scan then fails to start and the source asks to be
  // closed.
  event->TWMessage = StartScan() ? MSG_XFERREADY : MSG_CLOSEDSREQ;
  return TWRC_DSEVENT;
}

// Describes the frame the device reported at the start of the scan, not the requested settings.
// The one exception is resolution, which comes from settings.dpi.
void FillImageInfo(TW_IMAGEINFO* info) {
  memset(info, 0, sizeof *info);
  info->XResolution = info->YResolution = DoubleToFix32(gDsm.settings.dpi);
  info->ImageWidth = gDsm.frame.width;
  info->ImageLength = gDsm.frame.height;
  info->SamplesPerPixel = static_cast<TW_INT16>(gDsm.frame.channels);
  for (int i = 0; i < gDsm.frame.channels; ++i) info->BitsPerSample[i] = static_cast<TW_INT16>(gDsm.frame.depth);
  info->BitsPerPixel = static_cast<TW_INT16>(gDsm.frame.depth * gDsm.frame.channels);
  // Chunky: a pixel's channels are interleaved within each row.
  info->Planar = 0;
  // Depth 1 means black and white whatever the channel count. Otherwise 3 channels mean RGB and
  // any other count means gray.
  info->PixelType = static_cast<TW_INT16>(gDsm.frame.depth == 1 ? TWPT_BW : gDsm.frame.channels == 3 ? TWPT_RGB : TWPT_GRAY);
  info->Compression = TWCP_NONE;
}

// Fills the application's buffer with as many whole rows as fit. For example, Length 65536 with
// rowBytes 2550 gives 25 rows, or fewer near the end of the image.
TW_UINT16 MemoryTransfer(TW_IMAGEMEMXFER* xfer) {
  const ScanFrame& f = gDsm.frame;
  if (!xfer->Memory.TheMem || f.rowBytes <= 0) return Fail(TWCC_BADVALUE);
  int32_t rows = static_cast<int32_t>(xfer->Memory.Length / static_cast<TW_UINT32>(f.rowBytes));
  // A buffer shorter than one row fails without reading.
  if (rows <= 0) return Fail(TWCC_BADVALUE);
  // Clips to the rows still owed. Once all rows are delivered this is 0, no read happens and the
  // call reports TWRC_XFERDONE.
  if (rows > f.height - gDsm.rowsDelivered) rows = f.height - gDsm.rowsDelivered;
  auto* out = static_cast<uint8_t*>(xfer->Memory.TheMem);
  int32_t got = rows > 0 ? gScanDevices->readRows(out, rows) : 0;
  // A device failure leaves the state and rowsDelivered as they were.
  if (got < 0) return Fail(TWCC_OPERATIONERROR);
  // The first buffer that is read moves the transfer into state 7.
  gDsm.state = 7;
  if (f.depth == 1)
    for (size_t i = 0; i < static_cast<size_t>(got) * f.rowBytes; ++i) out[i] = static_cast<uint8_t>(~out[i]);
  xfer->Compression = TWCP_NONE;
  xfer->BytesPerRow = static_cast<TW_UINT32>(f.rowBytes);
  xfer->Columns = static_cast<TW_UINT32>(f.width);
  xfer->Rows = static_cast<TW_UINT32>(got);
  xfer->XOffset = 0;
  xfer->YOffset = static_cast<TW_UINT32>(gDsm.rowsDelivered);
  xfer->BytesWritten = static_cast<TW_UINT32>(got * f.rowBytes);
  // Advances only after YOffset was taken, so each buffer's offset counts the rows before it.
  gDsm.rowsDelivered += got;
  // A device that ends early ends the image there.
  return got == 0 || gDsm.rowsDelivered >= f.height ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// ---------------------------------------------------------------------------
// The triplets.

TW_UINT16 ManagerTriplet(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  // Only triplets without a destination reach this function.
  if (dg != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
  switch (dat) {
    case DAT_PARENT:
      if (msg == MSG_OPENDSM) {
        if (gDsm.state != 2) return Fail(TWCC_SEQERROR);
        // The devices are begun before any state changes, so a failing begin leaves the manager in
        // state 2.
        if (!gScanDevices->begin()) return Fail(TWCC_BUMMER);
        gDsm.app = *origin;
        // The application's Id is forced to 1 and written back into its own identity. DSM_Entry
        // checks every later call against that Id.
        gDsm.app.Id = origin->Id = 1;
        // `data` points to the application's window handle; null means there is no parent.
        gDsm.parent = data ? *static_cast<void**>(data) : nullptr;
        gDsm.state = 3;
        return TWRC_SUCCESS;
      }
      if (msg == MSG_CLOSEDSM) {
        // The manager closes only when no source is open.
        if (gDsm.state != 3) return Fail(TWCC_SEQERROR);
        gScanDevices->end();
        gDsm.state = 2;
        return TWRC_SUCCESS;
      }
      return Fail(TWCC_BADPROTOCOL);
    case DAT_STATUS:
      // No state is checked, so the status can be read even before MSG_OPENDSM. Reading clears it:
      // a second read reports TWCC_SUCCESS.
      if (msg != MSG_GET || !data) return Fail(TWCC_BADPROTOCOL);
      static_cast<TW_STATUS*>(data)->ConditionCode = gDsm.condition;
      static_cast<TW_STATUS*>(data)->Reserved = 0;
      gDsm.condition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    case DAT_IDENTITY: {
      if (gDsm.state < 3) return Fail(TWCC_SEQERROR);
      auto* id = static_cast<TW_IDENTITY*>(data);
      if (!id) return Fail(TWCC_BADVALUE);
      switch (msg) {
        case MSG_GETDEFAULT: {
          int d = DefaultDevice();
          if (d < 0) return Fail(TWCC_NODS);
          FillIdentity(id, d);
          return TWRC_SUCCESS;
        }
        case MSG_GETFIRST:
        case MSG_GETNEXT: {
          // After the last device, MSG_GETNEXT keeps returning TWRC_ENDOFLIST until a MSG_GETFIRST
          // starts the list again.
          if (msg == MSG_GETFIRST) gDsm.nextSource = 0;
          if (gDsm.nextSource >= gScanDevices->count()) return TWRC_ENDOFLIST;
          FillIdentity(id, gDsm.nextSource++);
          return TWRC_SUCCESS;
        }
        case MSG_USERSELECT: {
          if (gDsm.state != 3) return Fail(TWCC_SEQERROR);
          int n = gScanDevices->count();
          if (n == 0) return Fail(TWCC_NODS);
          // Choosing a source needs the dialog; without it the call fails rather than picking a
          // source.
          if (!gSourceUi->available()) return Fail(TWCC_OPERATIONERROR);
          const char* names[64];
          // At most 64 names are offered, so a device beyond the 64th cannot be chosen here.
          int shown = n < 64 ? n : 64;
          for (int i = 0; i < shown; ++i) names[i] = gScanDevices->name(i);
          // The remembered default is preselected; a negative answer means the person cancelled.
          int chosen = gSourceUi->select(gDsm.parent, names, shown, DefaultDevice());
          if (chosen < 0) return TWRC_CANCEL;
          // A choice becomes the remembered default for later runs; a cancel leaves the remembered
          // default unchanged.
          WriteDefaultSource(names[chosen]);
          FillIdentity(id, chosen);
          return TWRC_SUCCESS;
        }
        case MSG_OPENDS: {
          // One source at a time: a second open while a source is open reports
          // TWCC_MAXCONNECTIONS.
          if (gDsm.state != 3) return Fail(gDsm.state > 3 ? TWCC_MAXCONNECTIONS : TWCC_SEQERROR);
          // An empty ProductName opens the default device. Any other name must match a device name
          // in its first 33 characters.
          int d = id->ProductName[0] ? FindDevice(id->ProductName) : DefaultDevice();
          if (d < 0) return Fail(TWCC_NODS);
          // The application's identity is overwritten with the source's, Id included, so it
          // carries the Id that later triplets are checked against.
          FillIdentity(id, d);
          // A fresh Dsm drops the previous source's settings, allowances and transfer, and the
          // condition and nextSource start over. gDsm is replaced only after the device opens, so
          // a failed open leaves state 3.
          Dsm fresh;
          fresh.state = 4;
          fresh.app = gDsm.app;
          fresh.parent = gDsm.parent;
          fresh.source = *id;
          if (!gScanDevices->open(gScanDevices->name(d), &fresh.settings, &fresh.limits)) return Fail(TWCC_NODS);
          // Every mode is allowed. Each mode allows 8-bit samples, and 16-bit samples where the
          // device offers them.
          fresh.modeAllowed[0] = fresh.modeAllowed[1] = fresh.modeAllowed[2] = true;
          for (auto& d2 : fresh.depthAllowed) {
            d2[0] = true;
            d2[1] = fresh.limits.depth16;
          }
          gDsm = fresh;
          return TWRC_SUCCESS;
        }
        case MSG_CLOSEDS:
          // A source that is still enabled (state 5 or above) must be disabled before it is
          // closed.
          if (gDsm.state != 4) return Fail(TWCC_SEQERROR);
          if (id->Id != gDsm.source.Id) return Fail(TWCC_BADDEST);
          gScanDevices->close();
          gDsm.state = 3;
          return TWRC_SUCCESS;
        default: return Fail(TWCC_BADPROTOCOL);
      }
    }
    default: return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 SourceTriplet(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  // Source triplets need an open source, state 4 or above.
  if (gDsm.state < 4) return Fail(TWCC_SEQERROR);
  if (dest->Id != gDsm.source.Id) return Fail(TWCC_BADDEST);
  if (!data) return Fail(TWCC_BADVALUE);
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_CAPABILITY: {
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        if (msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT)
          return GetCapability(cap, msg != MSG_GET);
        // Capabilities can be set only in state 4, before enabling; they can be read in every
        // source state.
        if (msg == MSG_SET) return gDsm.state == 4 ? SetCapability(cap) : Fail(TWCC_SEQERROR);
        return Fail(TWCC_BADPROTOCOL);
      }
      case DAT_USERINTERFACE: {
        auto* ui = static_cast<TW_USERINTERFACE*>(data);
        if (msg == MSG_ENABLEDS) {
          if (gDsm.state != 4) return Fail(TWCC_SEQERROR);
          // ShowUI chooses between the dialog and the single immediate scan (see ProcessEvent).
          // Each enabling allows a new image.
          gDsm.showUi = ui->ShowUI != 0;
          gDsm.imageDone = false;
          if (gDsm.showUi) {
            // The application's hParent wins over the manager's parent. A dialog that cannot be
            // shown fails the enabling, and the state stays 4.
            if (!gSourceUi->available() ||
                !gSourceUi->show(ui->hParent ? ui->hParent : gDsm.parent, gDsm.settings, gDsm.limits, gDsm.modeAllowed))
              return Fail(TWCC_OPERATIONERROR);
          }
          gDsm.state = 5;
          return TWRC_SUCCESS;
        }
        if (msg == MSG_DISABLEDS) {
          if (gDsm.state != 5) return Fail(TWCC_SEQERROR);
          // The dialog is hidden only if it was shown.
          if (gDsm.showUi) gSourceUi->hide();
          gDsm.state = 4;
          return TWRC_SUCCESS;
        }
        return Fail(TWCC_BADPROTOCOL);
      }
      case DAT_EVENT:
        if (msg != MSG_PROCESSEVENT) return Fail(TWCC_BADPROTOCOL);
        if (gDsm.state < 5) return Fail(TWCC_SEQERROR);
        return ProcessEvent(static_cast<TW_EVENT*>(data));
      case DAT_SETUPMEMXFER: {
        if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
        // The buffer sizes can be asked for from state 4, before any transfer is ready.
        if (!InStates(4, 6)) return Fail(TWCC_SEQERROR);
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        setup->MinBufSize = kMinBuffer;
        setup->MaxBufSize = kMaxBuffer;
        setup->Preferred = kPreferredBuffer;
        return TWRC_SUCCESS;
      }
      case DAT_PENDINGXFERS: {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        if (msg == MSG_GET) {
          // At most one transfer is pending, and only once the scan has started.
          pending->Count = gDsm.state >= 6 ? 1 : 0;
          return TWRC_SUCCESS;
        }
        if (msg == MSG_ENDXFER || msg == MSG_RESET) {
          // MSG_ENDXFER is allowed in states 6 and 7; MSG_RESET only in state 6, before any buffer
          // was read.
          if (!InStates(6, msg == MSG_RESET ? 6 : 7)) return Fail(TWCC_SEQERROR);
          EndScan();
          // Either way the image counts as done. Without the dialog the next event asks to close;
          // with it, the person may scan again from state 5.
          gDsm.imageDone = true;
          pending->Count = 0;
          gDsm.state = 5;
          return TWRC_SUCCESS;
        }
        return Fail(TWCC_BADPROTOCOL);
      }
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
  if (dg == DG_IMAGE) {
    switch (dat) {
      case DAT_IMAGEINFO:
        if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
        // Image info is given only in state 6, before the first buffer moves the transfer to state
        // 7.
        if (gDsm.state != 6) return Fail(TWCC_SEQERROR);
        FillImageInfo(static_cast<TW_IMAGEINFO*>(data));
        return TWRC_SUCCESS;
      case DAT_IMAGEMEMXFER:
        if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
        if (!InStates(6, 7)) return Fail(TWCC_SEQERROR);
        return MemoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data));
      case DAT_PALETTE8:
        return Fail(TWCC_BADPROTOCOL);  // the sources scan no palette images
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

}  // namespace

int DsmState() { return gDsm.state; }

// Undoes whatever the current state has reached, innermost first: the scan, the dialog, the
// device, then the devices. Then it returns every field to its default, state 2.
void DsmReset() {
  if (gDsm.state >= 6) EndScan();
  if (gDsm.state >= 5 && gDsm.showUi) gSourceUi->hide();
  if (gDsm.state >= 4) gScanDevices->close();
  if (gDsm.state >= 3) gScanDevices->end();
  gDsm = Dsm{};
}

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF data) {
  // A null origin fails before any state is read.
  if (!origin) return Fail(TWCC_BADPROTOCOL);
  // Every call but the opening of the manager comes from the application
  // that opened it.
  if (!(dat == DAT_PARENT && msg == MSG_OPENDSM) && gDsm.state >= 3 && origin->Id != gDsm.app.Id)
    return Fail(TWCC_BADPROTOCOL);
  // A destination marks a source triplet; without one the triplet goes to the manager.
  if (dest) return SourceTriplet(dest, dg, dat, msg, data);
  return ManagerTriplet(origin, dg, dat, msg, data);
}
