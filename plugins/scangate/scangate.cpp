// Scangate: the acquire plug-in that brings images from scanners through a
// TWAIN data source manager ("TWAIN_32.so" beside the plug-in, entry
// `DSM_Entry`). Entry 1 scans an image, entry 2 chooses the default source.
// It speaks only TWAIN: memory transfers, one image per acquisition.
//
// Design notes. The manager is looked for in the plug-in's own folder, as
// the published manager is looked for in the system folder. The host's
// main window (the record's window) parents the source's interface. Beyond
// the TWAIN interface of the record, a host may ask for an acquisition
// without the source's interface (the record's hideInterface, as TWAIN
// allows) and from a named source (sourceName), and may list the sources
// (selector kAcquireListSources).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/scangate/scangate_ui.h"
#include "plugins/scangate/support.h"
#include "plugins/sdk/acquire_plugin.h"
#include "plugins/twain/twain.h"

namespace {

// The plug-in's strings.
const char* String(int id) {
  // Ids without a case, such as 6, give an empty string.
  switch (id) {
    case 1: return "Scangate acquires images from scanners through TWAIN.";
    case 2: return "TWAIN_32 Acquire Plug-in";
    case 3: return "Quenda Inc.";
    case 4: return "Application Division";
    case 5: return "Ranvelle";
    case 7: return "Scangate";
    case 8:
      return "Could not initialize TWAIN.  Make sure that the TWAIN_32.DLL is installed in the Windows directory";
    case 9:
      return "Could not open the TWAIN source.  Make sure there is a valid source for your scanner in the TWAIN "
             "directory found in the Windows directory.";
    case 10: return "The scanner software doesn't support in memory transfers";
    case 11: return "Not enough virtual memory space to hold the image. Please resize your scan.";
    case 12: return "Image dimensions exceed the maximum allowed (30000 x 30000 pixels). Please resize your scan.";
    default: return "";
  }
}

// The largest width or height accepted from the source; a larger image is dropped and the person
// can scan again.
constexpr int32_t kMaxSide = 30000;
constexpr int16_t kResultUnsupported = kAcquireUnsupported;
constexpr int16_t kResultCannotEnable = kAcquireCannotEnable;
constexpr int16_t kResultTwainFailed = kAcquireDeviceFailed;

// The state kept between calls.
struct Scangate {
  // Set by LoadManager and cleared by CloseAll, together with entry.
  void* library = nullptr;
  DSMENTRYPROC entry = nullptr;
  // These four flags record how far the TWAIN session has gone, so that CloseAll undoes only the
  // steps that were taken.
  bool managerOpen = false;
  bool sourceOpen = false;
  bool sourceEnabled = false;
  bool transferPending = false;
  TW_IDENTITY app{};
  TW_IDENTITY source{};
  void* parent = nullptr;
  // The ready image's description, read in WaitForImage; Continue uses it again for the plane
  // count and the pixel type.
  TW_IMAGEINFO info{};
  TW_SETUPMEMXFER sizes{};
  uint8_t* buffer = nullptr;
  TW_UINT32 bufferSize = 0;
  // expand4 marks 4-bit samples that Continue widens to 8 bits; invert marks black-and-white data
  // to flip; lastBlock records a reported transfer end; rowsDelivered counts planar rows to find
  // the plane.
  bool expand4 = false;
  bool invert = false;
  bool lastBlock = false;
  int32_t rowsDelivered = 0;
} gScan;

// Every manager call goes out with the plug-in's identity as origin; entry must have been set by
// LoadManager first.
TW_UINT16 Dsm(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return gScan.entry(&gScan.app, dest, dg, dat, msg, data);
}

void BuildIdentity(AcquireRecord* record) {
  TW_IDENTITY& a = gScan.app;
  memset(&a, 0, sizeof a);
  // Id starts at zero; the manager assigns the real one when it is opened.
  a.Id = 0;
  a.Version.MajorNum = 1;
  a.Version.MinorNum = 0;
  a.Version.Language = TWLG_USA;
  a.Version.Country = TWCY_USA;
  snprintf(a.Version.Info, sizeof a.Version.Info, "TWAIN Plugin Filter");
  a.ProtocolMajor = 1;
  a.ProtocolMinor = 5;
  a.SupportedGroups = TWGP_CONTROL_IMAGE;
  snprintf(a.Manufacturer, sizeof a.Manufacturer, "%s", String(3));
  snprintf(a.ProductFamily, sizeof a.ProductFamily, "%s", String(4));
  snprintf(a.ProductName, sizeof a.ProductName, "%s", String(5));
  // The record's window field points to the handle, so it is dereferenced; a null field leaves the
  // interface without a parent.
  gScan.parent = record->window ? *record->window : nullptr;
}

// The folder of this module, ending with '/'.
std::string OwnFolder() {
  Dl_info info{};
  // Calling dladdr on one of this module's own functions gives the path of the loaded plug-in, not
  // of the host program.
  if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return "./";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

bool LoadManager() {
  std::string path = OwnFolder() + "TWAIN_32.so";
  // Only a manager file in this module's folder is tried; a missing file fails before dlopen.
  if (access(path.c_str(), F_OK) != 0) return false;
  gScan.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!gScan.library) return false;
  gScan.entry = reinterpret_cast<DSMENTRYPROC>(dlsym(gScan.library, "DSM_Entry"));
  void* parent = gScan.parent;
  // If the symbol is missing or opening with the parent fails, the library is unloaded and
  // cleared, so CloseAll finds nothing half open.
  if (!gScan.entry || Dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) {
    dlclose(gScan.library);
    gScan.library = nullptr;
    gScan.entry = nullptr;
    return false;
  }
  gScan.managerOpen = true;
  return true;
}

// Ends whatever is open, from a pending transfer down to the manager.
void CloseAll() {
  // Each step runs only when its flag is set, in reverse order of opening: end the transfer,
  // disable the source, close it, close the manager, unload.
  TW_PENDINGXFERS pending{};
  if (gScan.transferPending) Dsm(&gScan.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  gScan.transferPending = false;
  if (gScan.sourceEnabled) {
    TW_USERINTERFACE ui{};
    Dsm(&gScan.source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  }
  gScan.sourceEnabled = false;
  if (gScan.sourceOpen) Dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &gScan.source);
  gScan.sourceOpen = false;
  if (gScan.managerOpen) {
    void* parent = gScan.parent;
    Dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  }
  gScan.managerOpen = false;
  if (gScan.library) dlclose(gScan.library);
  gScan.library = nullptr;
  gScan.entry = nullptr;
}

void FreeBuffer() {
  if (gScan.buffer) DisposPtr(gScan.buffer);
  gScan.buffer = nullptr;
}

// A capability get: the container, which the caller frees with DisposPtr.
void* GetCap(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16* conType) {
  TW_CAPABILITY c{cap, 0, nullptr};
  // On failure the caller gets nullptr and conType is left untouched.
  if (Dsm(&gScan.source, DG_CONTROL, DAT_CAPABILITY, msg, &c) != TWRC_SUCCESS) return nullptr;
  *conType = c.ConType;
  return c.hContainer;
}

bool SetOneValue16(TW_UINT16 cap, TW_UINT16 value) {
  // The container comes from NewPtr and is released with DisposPtr after the call, whether or not
  // the set succeeded.
  auto* v = static_cast<TW_ONEVALUE*>(NewPtr(sizeof(TW_ONEVALUE)));
  if (!v) return false;
  v->ItemType = TWTY_UINT16;
  v->Item = value;
  TW_CAPABILITY c{cap, TWON_ONEVALUE, v};
  bool ok = Dsm(&gScan.source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c) == TWRC_SUCCESS;
  DisposPtr(v);
  return ok;
}

bool SetEnumeration16(TW_UINT16 cap, const TW_UINT16* items, int count, int current) {
  // The item list is two bytes per entry past the header; the default index is always the first
  // item.
  auto* e = static_cast<TW_ENUMERATION*>(NewPtr(sizeof(TW_ENUMERATION) + 2 * count));
  if (!e) return false;
  e->ItemType = TWTY_UINT16;
  e->NumItems = static_cast<TW_UINT32>(count);
  e->CurrentIndex = static_cast<TW_UINT32>(current);
  e->DefaultIndex = 0;
  memcpy(e->ItemList, items, 2 * static_cast<size_t>(count));
  TW_CAPABILITY c{cap, TWON_ENUMERATION, e};
  bool ok = Dsm(&gScan.source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c) == TWRC_SUCCESS;
  DisposPtr(e);
  return ok;
}

// Restricts the bit depths of the current pixel type to those the plug-in
// handles; false for a type it does not handle.
bool RestrictDepths(TW_UINT16 type) {
  // Black and white is held to 1 bit; gray and RGB to 8, 16 or 4; palette, CMY and CMYK to 8 or 4.
  static const TW_UINT16 kBw[] = {1}, kGrayRgb[] = {8, 16, 4}, kOther[] = {8, 4};
  switch (type) {
    case TWPT_BW: return SetEnumeration16(ICAP_BITDEPTH, kBw, 1, 0);
    case TWPT_GRAY:
    case TWPT_RGB: return SetEnumeration16(ICAP_BITDEPTH, kGrayRgb, 3, 0);
    case TWPT_PALETTE:
    case TWPT_CMY:
    case TWPT_CMYK: return SetEnumeration16(ICAP_BITDEPTH, kOther, 2, 0);
    default: return false;
  }
}

bool NegotiatePixelTypes() {
  TW_UINT16 con = 0;
  // The current pixel type is remembered so that it can stay current once the allowed list is
  // narrowed.
  auto* current = static_cast<TW_ONEVALUE*>(GetCap(ICAP_PIXELTYPE, MSG_GETCURRENT, &con));
  if (!current) return false;
  TW_UINT16 was = static_cast<TW_UINT16>(current->Item);
  DisposPtr(current);
  void* allowed = GetCap(ICAP_PIXELTYPE, MSG_GET, &con);
  if (!allowed) return false;
  bool ok = true;
  // A single allowed type only has its depths restricted; a container of any other kind leaves ok
  // true and changes nothing.
  if (con == TWON_ONEVALUE) {
    ok = RestrictDepths(static_cast<TW_UINT16>(static_cast<TW_ONEVALUE*>(allowed)->Item));
  } else if (con == TWON_ENUMERATION) {
    auto* e = static_cast<TW_ENUMERATION*>(allowed);
    TW_UINT16 kept[8];
    int n = 0, at = 0;
    for (TW_UINT32 i = 0; i < e->NumItems && n < 8; ++i) {
      TW_UINT16 type;
      memcpy(&type, e->ItemList + 2 * i, 2);
      // Each candidate is made current first, because the depth restriction applies to the current
      // type; a type refused at either step is dropped. For example, black and white, gray and RGB
      // with gray current keeps all three, with at 1.
      if (!SetOneValue16(ICAP_PIXELTYPE, type) || !RestrictDepths(type)) continue;
      if (type == was) at = n;
      kept[n++] = type;
    }
    // If the earlier type was dropped, at stays 0 and the first kept type becomes current; an
    // empty list fails.
    ok = n > 0 && SetEnumeration16(ICAP_PIXELTYPE, kept, n, at);
  }
  DisposPtr(allowed);
  return ok;
}

// Waits for the source's image: the events are offered to the source until
// it says a transfer is ready (true) or asks to be closed (false).
bool WaitForImage() {
  for (;;) {
    // No native event is passed: the source is polled with a null event, and the loop yields to
    // the host between polls.
    TW_EVENT event{nullptr, MSG_NULL};
    TW_UINT16 rc = Dsm(&gScan.source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_FAILURE) return false;
    if (rc == TWRC_DSEVENT && event.TWMessage == MSG_XFERREADY) {
      // From here a transfer is pending; DropImage, Continue's cancel path or CloseAll must end
      // it.
      gScan.transferPending = true;
      return Dsm(&gScan.source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &gScan.info) == TWRC_SUCCESS;
    }
    if (rc == TWRC_DSEVENT && event.TWMessage == MSG_CLOSEDSREQ) return false;
    DoYield(0);
  }
}

// Ends the transfer that is ready, so that the person can scan again.
void DropImage() {
  TW_PENDINGXFERS pending{};
  // Ending the transfer lets the next WaitForImage deliver another image from the same enabled
  // source.
  Dsm(&gScan.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  gScan.transferPending = false;
}

bool ReadPalette(AcquireRecord* record) {
  TW_PALETTE8 palette{};
  if (Dsm(&gScan.source, DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) != TWRC_SUCCESS) return false;
  for (int i = 0; i < palette.NumColors && i < 256; ++i) {
    const TW_ELEMENT8& c = palette.Colors[i];
    // Colors go to each element's Index, not to its place in the list; at most 256 entries are
    // read.
    record->redTable[c.Index] = c.Channel1;
    record->greenTable[c.Index] = c.Channel2;
    record->blueTable[c.Index] = c.Channel3;
  }
  return true;
}

int16_t Prepare(AcquireRecord* record) {
  BuildIdentity(record);
  if (!LoadManager()) {
    ShowScangateError(gScan.parent, String(7), String(8));
    return kAcquireCancelled;
  }
  memset(&gScan.source, 0, sizeof gScan.source);
  // Only the first 33 characters of the host's source name are copied into ProductName, and the
  // source is opened by that name.
  snprintf(gScan.source.ProductName, sizeof gScan.source.ProductName, "%.33s", record->sourceName);
  if (Dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &gScan.source) != TWRC_SUCCESS) {
    ShowScangateError(gScan.parent, String(7), String(9));
    CloseAll();
    return kAcquireCancelled;
  }
  gScan.sourceOpen = true;
  // Only memory transfers are used, so a source that refuses them cannot be used at all.
  if (!SetOneValue16(ICAP_XFERMECH, TWSX_MEMORY)) {
    ShowScangateError(gScan.parent, String(7), String(10));
    CloseAll();
    return kAcquireCancelled;
  }
  if (Dsm(&gScan.source, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &gScan.sizes) != TWRC_SUCCESS) {
    CloseAll();
    return kResultTwainFailed;
  }
  // maxData is the preferred buffer plus 32768 bytes: a Preferred of 16384 gives 49152.
  record->maxData = static_cast<int32_t>(gScan.sizes.Preferred + 32768);
  // The source is refused here only when both its preferred and its minimum buffer exceed 64 KB.
  if (gScan.sizes.Preferred > 65536 && gScan.sizes.MinBufSize > 65536) {
    CloseAll();
    return kResultUnsupported;
  }
  return kAcquireOK;
}

int16_t WaitAndDescribe(AcquireRecord* record) {
  // A source left enabled by a Finish with keepSourceOpen skips negotiation and enabling, and
  // waits at once for the next image.
  if (!gScan.sourceEnabled) {
    if (!NegotiatePixelTypes()) return kResultTwainFailed;
    // The interface is shown unless the host asked to hide it; the modal field is 0.
    TW_USERINTERFACE ui{static_cast<TW_BOOL>(record->hideInterface ? 0 : 1), 0, gScan.parent};
    if (Dsm(&gScan.source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) return kResultCannotEnable;
    gScan.sourceEnabled = true;
  }
  for (;;) {
    if (!WaitForImage()) return kAcquireCancelled;
    const TW_IMAGEINFO& info = gScan.info;
    // An oversized image, or one the host has no room for, is dropped, and the loop waits for
    // another scan without closing the source.
    if (info.ImageWidth > kMaxSide || info.ImageLength > kMaxSide) {
      ShowScangateError(gScan.parent, String(7), String(12));
      DropImage();
      continue;
    }
    TW_UINT16 con = 0;
    auto* flavor = static_cast<TW_ONEVALUE*>(GetCap(ICAP_PIXELFLAVOR, MSG_GETCURRENT, &con));
    // Black-and-white data is inverted when the flavor is chocolate or the source cannot report
    // the flavor.
    gScan.invert = !flavor || flavor->Item == TWPF_CHOCOLATE;
    if (flavor) DisposPtr(flavor);
    if (info.Compression != TWCP_NONE) return kResultTwainFailed;

    // depth keeps the source's bits per sample; record->depth may then change for black and white,
    // RGB of another depth and 4-bit data.
    int16_t depth = info.BitsPerSample[0];
    record->imageWidth = static_cast<int16_t>(info.ImageWidth);
    record->imageHeight = static_cast<int16_t>(info.ImageLength);
    record->depth = depth;
    gScan.expand4 = false;
    switch (info.PixelType) {
      case TWPT_BW:
        record->imageMode = kAcquireModeBitmap;
        record->depth = 1;
        break;
      case TWPT_GRAY: record->imageMode = depth == 16 ? kAcquireModeGray16 : kAcquireModeGray; break;
      case TWPT_RGB:
        record->imageMode = depth == 16 ? kAcquireModeRGB16 : kAcquireModeRGB;
        if (depth != 8 && depth != 16) record->depth = 8;
        break;
      case TWPT_PALETTE:
        record->imageMode = kAcquireModeIndexed;
        if (!ReadPalette(record)) return kResultTwainFailed;
        break;
      default:
        // CMY and CMYK both map to the CMYK mode; any pixel type numbered past CMYK is refused.
        if (info.PixelType > TWPT_CMYK) return kResultUnsupported;
        record->imageMode = kAcquireModeCMYK;
    }
    // A 4-bit result of any pixel type is delivered as 8-bit gray, and Continue widens the
    // samples.
    if (record->depth == 4) {
      record->depth = 8;
      record->imageMode = kAcquireModeGray;
      gScan.expand4 = true;
    }
    record->planes = info.SamplesPerPixel;
    record->planeBytes = depth == 16 ? 2 : 1;
    // Planar data comes one plane per block, so the planes start at 0 and Continue moves them;
    // chunky data has every plane in each block, with 3 bytes per column for a palette (6 at 16
    // bits) and otherwise BitsPerPixel/8 but at least 1, so 24 bits gives 3.
    if (info.Planar) {
      record->firstPlane = record->lastPlane = 0;
      record->columnBytes = static_cast<int16_t>(depth == 16 ? 2 : 1);
    } else {
      record->columnBytes = info.PixelType == TWPT_PALETTE ? (depth == 16 ? 6 : 3)
                                                           : static_cast<int16_t>(info.BitsPerPixel / 8 > 0 ? info.BitsPerPixel / 8 : 1);
      record->firstPlane = 0;
      record->lastPlane = static_cast<int16_t>(record->planes - 1);
    }
    auto resolution = [](TW_FIX32 f) {
      double v = Fix32ToDouble(f);
      // Resolution becomes 16.16 fixed point, or 72 when the source reports none: 300 dpi gives
      // 19660800.
      return static_cast<int32_t>((v > 0 ? v : 72.0) * 65536.0);
    };
    record->resolutionX = resolution(info.XResolution);
    record->resolutionY = resolution(info.YResolution);
    record->data = nullptr;
    // Without a sizeProc, need is -1, so the free-space check always passes.
    int32_t need = record->sizeProc ? record->sizeProc() : -1;
    if (record->freeSpace < need) {
      ShowScangateError(gScan.parent, String(7), String(11));
      DropImage();
      continue;
    }
    record->freeSpace = -1;
    break;
  }
  // The memory transfer.
  if (Dsm(&gScan.source, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &gScan.sizes) != TWRC_SUCCESS) return kResultTwainFailed;
  // The sizes are read again once the source is enabled, and now a minimum above 64 KB is refused
  // even when the preferred size would fit.
  if (gScan.sizes.MinBufSize > 65536) return kResultUnsupported;
  // With 4-bit data the allocation is twice Preferred, capped at 65536, but the source is offered
  // only a quarter of it: Preferred 16384 allocates 32768 and offers 8192, which doubles to at
  // most 16384.
  TW_UINT32 size = gScan.sizes.Preferred * (gScan.expand4 ? 2 : 1);
  if (size > 65536) size = 65536;
  FreeBuffer();
  gScan.buffer = static_cast<uint8_t*>(NewPtr(size));
  if (!gScan.buffer) return kAcquireNoMemory;
  gScan.bufferSize = gScan.expand4 ? size / 4 : size;
  gScan.lastBlock = false;
  gScan.rowsDelivered = 0;
  return kAcquireOK;
}

// The host calls no finish after a start that failed: whatever the start
// opened is closed here, so that nothing stays open once the host unloads
// the plug-in.
int16_t Start(AcquireRecord* record) {
  int16_t result = WaitAndDescribe(record);
  if (result != kAcquireOK) {
    FreeBuffer();
    CloseAll();
  }
  return result;
}

int16_t Continue(AcquireRecord* record) {
  // After the block that reported XFERDONE, the next call frees the buffer and returns null data.
  if (gScan.lastBlock) {
    FreeBuffer();
    record->data = nullptr;
    return kAcquireOK;
  }
  TW_IMAGEMEMXFER x{};
  // The plug-in owns the buffer and passes it as a pointer; the source fills at most bufferSize
  // bytes per block.
  x.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
  x.Memory.Length = gScan.bufferSize;
  x.Memory.TheMem = gScan.buffer;
  TW_UINT16 rc = Dsm(&gScan.source, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
  if (rc == TWRC_XFERDONE) {
    gScan.lastBlock = true;
  } else if (rc == TWRC_CANCEL) {
    TW_PENDINGXFERS pending{};
    Dsm(&gScan.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    gScan.transferPending = false;
    return kAcquireCancelled;
  } else if (rc != TWRC_SUCCESS) {
    return kResultTwainFailed;
  }
  int32_t rowBytes = static_cast<int32_t>(x.BytesPerRow);
  record->rowBytes = rowBytes;
  // Each block is described by its rectangle in the image, built from the source's offsets and its
  // row and column counts.
  record->left = static_cast<int16_t>(x.XOffset);
  record->top = static_cast<int16_t>(x.YOffset);
  record->right = static_cast<int16_t>(x.XOffset + x.Columns);
  record->bottom = static_cast<int16_t>(x.YOffset + x.Rows);
  if (gScan.info.Planar) {
    // The plane is how many full images of rows were delivered before this block: with ImageLength
    // 1000 and 2500 rows delivered, the block belongs to plane 2.
    int16_t plane = static_cast<int16_t>(gScan.info.ImageLength ? gScan.rowsDelivered / gScan.info.ImageLength : 0);
    record->firstPlane = record->lastPlane = plane;
    gScan.rowsDelivered += static_cast<int32_t>(x.Rows);
  }
  size_t bytes = static_cast<size_t>(rowBytes) * x.Rows;
  if (gScan.expand4) {
    // Each byte becomes two, the high nibble first, each nibble times 17;
    // from the end, so that no byte is overwritten before it is read.
    for (size_t i = bytes; i-- > 0;) {
      uint8_t b = gScan.buffer[i];
      // A byte of 58 has nibbles 3 and 10 and becomes 51 and 170, and a nibble of 15 becomes 255.
      gScan.buffer[2 * i] = static_cast<uint8_t>((b >> 4) * 17);
      gScan.buffer[2 * i + 1] = static_cast<uint8_t>((b & 15) * 17);
    }
    // Rows were packed rowBytes apart; after doubling they are 2 x rowBytes apart.
    record->rowBytes = 2 * rowBytes;
  } else if (gScan.info.PixelType == TWPT_BW && gScan.invert) {
    // Only black-and-white data is inverted, byte by byte over this block's rows.
    for (size_t i = 0; i < bytes; ++i) gScan.buffer[i] = static_cast<uint8_t>(~gScan.buffer[i]);
  }
  record->data = gScan.buffer;
  return kAcquireOK;
}

void Finish(AcquireRecord* record, bool alwaysClose) {
  FreeBuffer();
  // With keepSourceOpen and no forced close, the source stays enabled and the manager stays open
  // for the next Start.
  if (record->keepSourceOpen && !alwaysClose) return;
  // A transfer still pending (the host stopped reading) is ended first: the
  // source cannot be disabled in the middle of one.
  CloseAll();
}

int16_t ListSources(AcquireRecord* record) {
  BuildIdentity(record);
  if (!LoadManager()) return kResultCannotEnable;
  TW_IDENTITY id{};
  // Each source the manager knows is passed to sourceProc by its product name until GETNEXT stops
  // succeeding; the manager is closed afterwards.
  for (TW_UINT16 rc = Dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
       rc = Dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
    if (record->sourceProc) record->sourceProc(id.ProductName);
  }
  CloseAll();
  return kAcquireOK;
}

}  // namespace

ACQUIRE_ENTRY(1, "TWAIN_32...")
ACQUIRE_ENTRY(2, "Select TWAIN_32 Source...")

ACQUIRE_ENTRYPOINT(1) {
  (void)data;
  switch (selector) {
    // About answers 0 after showing its box; any selector this entry does not know gives
    // kResultUnsupported.
    case kAcquireAbout: ShowScangateAbout(record->window ? *record->window : nullptr, String(2), String(1)); *result = 0; break;
    case kAcquirePrepare: *result = Prepare(record); break;
    case kAcquireStart: *result = Start(record); break;
    case kAcquireContinue: *result = Continue(record); break;
    case kAcquireFinish: Finish(record, false); *result = 0; break;
    case kAcquireFinishClosing: Finish(record, true); *result = 0; break;
    case kAcquireListSources: *result = ListSources(record); break;
    default: *result = kResultUnsupported;
  }
}

ACQUIRE_ENTRYPOINT(2) {
  (void)data;
  switch (selector) {
    case kAcquirePrepare: {
      BuildIdentity(record);
      if (!LoadManager()) {
        *result = kResultCannotEnable;
        break;
      }
      TW_IDENTITY id{};
      // The default source's identity is fetched into id before the chooser is shown; this call's
      // result is not checked.
      Dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id);
      TW_UINT16 rc = Dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id);
      // Chosen or cancelled, no document opens.
      *result = rc == TWRC_SUCCESS || rc == TWRC_CANCEL ? static_cast<int16_t>(kAcquireCancelled) : kResultTwainFailed;
      CloseAll();
      break;
    }
    case kAcquireStart:
    // This entry never delivers an image: start and continue always report cancellation.
    case kAcquireContinue: *result = kAcquireCancelled; break;
    case kAcquireAbout:
    case kAcquireFinish:
    case kAcquireFinishClosing: *result = 0; break;
    default: *result = kResultUnsupported;
  }
}
