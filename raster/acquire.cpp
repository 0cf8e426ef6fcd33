// The acquire host's reader: one acquisition through a loaded plug-in module.
#include "raster/acquire.h"

#include <cstdio>
#include <cstring>

#include "core/records.h"
#include "core/services.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "raster/sample_store.h"

namespace {

// The figures the host offers: the size of one data block, and the bytes it
// can take for an image (a fixed figure rather than a reading of free
// memory: the pixel budget and the allocations themselves are the real
// limits, and they are checked when the image arrives).
constexpr int32_t kOfferedMaxData = 1048576;
constexpr int32_t kOfferedFreeSpace = 1073741824 - 1048576 - 100000;
constexpr uint32_t kAcceptedModes = 31;  // modes 0 to 4

AcquireRecord* Record() { return static_cast<AcquireRecord*>(gDocument->acquireRecord); }

// The host's callbacks.
int32_t HostAbort() { return 0; }
void HostProgress(int32_t done, int32_t total) { ShowReadProgress(done, total); }
int32_t HostImageBytes() { return Record() ? AcquireImageBytes(*Record()) : -1; }

void FillHostFields(AcquireRecord* r) {
  memset(r, 0, sizeof *r);
  r->maxData = kOfferedMaxData;
  r->wideVersion = ACQUIRE_WIDE_VERSION;
  r->abortProc = HostAbort;
  r->progressProc = HostProgress;
  r->sizeProc = HostImageBytes;
  r->window = &gDocument->mainWindow;
  r->hostFlag = 1;
  r->hostSignature = ACQUIRE_HOST_SIGNATURE;
  r->hostModes = kAcceptedModes;
  for (int16_t i = 0; i < 16; ++i) r->planeMap[i] = i;
  r->freeSpace = kOfferedFreeSpace;
  r->hideInterface = gDocument->acquireQuiet ? 1 : 0;
  memcpy(r->sourceName, gDocument->acquireSource, sizeof r->sourceName);
  r->sourceName[sizeof r->sourceName - 1] = 0;
}

// One acquisition in progress.
struct Acquisition {
  AcquireEntryPoint entry;
  AcquireRecord* record;
  int32_t data;    // the plug-in's data word
  int16_t result;  // the result of the last call
  int samples;     // samples per pixel in the host (1 for one-bit)
  int step;        // bytes of one sample in the blocks (2 for 16-bit samples)
  bool bilevel;
  bool indexed;
  bool cmyk;
  uint8_t* row;  // one row of width x samples, for the sample store
};

bool Call(Acquisition& a, int16_t selector) {
  a.result = 0;
  a.entry(selector, a.record, &a.data, &a.result);
  return a.result == 0;
}

// Samples per pixel of the record's image mode, 0 for a mode the host does
// not take (a color mode with too few planes among them).
int SamplesOfMode(const AcquireRecord& r) {
  switch (r.imageMode) {
    case kAcquireModeBitmap:
    case kAcquireModeGray:
    case kAcquireModeGray16: return 1;
    case kAcquireModeIndexed: return 3;
    case kAcquireModeRGB:
    case kAcquireModeRGB16: return r.planes >= 3 ? 3 : 0;
    case kAcquireModeCMYK: return r.planes >= 4 ? 4 : 0;
    default: return 0;
  }
}

// Whether the depth fits the mode: one bit for the bitmap mode, 8 for
// indexed, 16 for the 16-bit modes, 8 or 16 otherwise.
bool DepthFitsMode(const AcquireRecord& r) {
  switch (r.imageMode) {
    case kAcquireModeBitmap: return r.depth == 1;
    case kAcquireModeIndexed: return r.depth == 8;
    case kAcquireModeGray16:
    case kAcquireModeRGB16: return r.depth == 16;
    default: return r.depth == 8 || r.depth == 16;
  }
}

double ResolutionOf(int32_t fixed) {
  double dpi = fixed / 65536.0;
  return dpi >= kMinFileDpi && dpi <= kMaxFileDpi ? dpi : 72.0;
}

// Sets the image record for the plug-in's image and makes the working
// bitmap and, for gray and color, the sample store, filled white.
Status MakeImage(Acquisition& a) {
  const AcquireRecord& r = *a.record;
  if (r.imageWidth <= 0 || r.imageHeight <= 0 || r.planes <= 0 || !DepthFitsMode(r))
    return Failed(kStrAcquireBadRecord);
  a.bilevel = r.imageMode == kAcquireModeBitmap;
  a.indexed = r.imageMode == kAcquireModeIndexed;
  a.cmyk = r.imageMode == kAcquireModeCMYK;
  a.step = r.depth > 8 ? 2 : 1;
  gImage->width = r.imageWidth;
  gImage->height = r.imageHeight;
  if (!SetRowGeometry()) return ImageTooLarge(r.imageWidth, r.imageHeight);
  if (!a.bilevel) {
    if (Status s = CheckPixelBudget(r.imageWidth, r.imageHeight); !s.ok()) return s;
  }
  // A 16-bit sample arrives as its more significant byte: the store holds
  // 8-bit samples.
  gImage->bitsPerSample = static_cast<int16_t>(a.bilevel ? 1 : 8);
  gImage->samplesPerPixel = static_cast<int16_t>(a.samples);
  // Photometric as TIFF numbers it: one-bit 1 = black (0), gray 0 = black
  // (1), RGB (2), CMYK (5).
  gImage->photometric = static_cast<int16_t>(a.bilevel ? 0 : a.samples == 1 ? 1 : a.samples == 3 ? 2 : 5);
  // A resolution of 0 or less, or one no scanner gives, is taken as 72.
  gImage->resolutionX = ResolutionOf(r.resolutionX);
  gImage->resolutionY = ResolutionOf(r.resolutionY);
  if (!AllocImageBits().ok()) return Failed(kStrAcquireNoMemory);
  if (a.bilevel) return Done();
  Status store = MakeSampleStoreInMemory();
  // The user's stop stays a stop; a store that could not be made is memory.
  if (!store.ok()) return store.kind == kStatusStopped && store.message == 0 ? store : Failed(kStrAcquireNoMemory);
  a.row = static_cast<uint8_t*>(MemAllocPtr(static_cast<size_t>(r.imageWidth) * a.samples));
  if (!a.row) return Failed(kStrAcquireNoMemory);
  // Rows the plug-in never hands over stay white.
  uint8_t white = a.cmyk ? 0 : 255;
  for (int32_t y = 0; y < storeRows; ++y) memset(SampleRow(y), white, static_cast<size_t>(storeRowLength));
  return Done();
}

uint8_t Taken(const uint8_t* sample, const Acquisition& a) {
  // 16-bit samples: the second byte of each pair.
  uint8_t v = sample[a.step - 1];
  return a.cmyk ? static_cast<uint8_t>(255 - v) : v;
}

// Copies the block the plug-in handed over (the record's data, rows top to
// bottom - 1) into the image. Every byte it reads lies within the record's
// maximum data from the block's address, and every row within the image; a
// block described otherwise is refused.
Status TakeBlock(Acquisition& a) {
  const AcquireRecord& r = *a.record;
  const int32_t width = gImage->width;
  if (r.top < 0 || r.bottom > gImage->height || r.top > r.bottom || r.rowBytes < 0 || r.planeBytes < 0)
    return Failed(kStrAcquireBadRecord);
  int32_t rows = r.bottom - r.top;
  if (rows == 0) return Done();
  // A block of one channel at a time (column bytes 1) may hold several
  // planes, plane bytes apart.
  bool oneChannel = !a.bilevel && !a.indexed && r.columnBytes == 1;
  int32_t first = oneChannel ? r.firstPlane : 0;
  int32_t planes = 1;
  if (oneChannel) {
    if (first < 0 || first >= a.samples || r.lastPlane < first) return Failed(kStrAcquireBadRecord);
    if (r.planeBytes >= 2) planes = (r.lastPlane < a.samples ? r.lastPlane : a.samples - 1) - first + 1;
  }
  int64_t rowNeed;
  if (a.bilevel) {
    rowNeed = r.rowBytes < gImage->rowBytes ? r.rowBytes : gImage->rowBytes;
  } else if (a.indexed) {
    rowNeed = width;
  } else if (oneChannel) {
    rowNeed = static_cast<int64_t>(width) * a.step;
  } else {
    // Interleaved channels: each pixel's samples, column bytes apart (more
    // channels than the host keeps are passed over).
    if (r.columnBytes < a.samples * a.step) return Failed(kStrAcquireBadRecord);
    rowNeed = static_cast<int64_t>(width - 1) * r.columnBytes + a.samples * a.step;
  }
  if (r.rowBytes < rowNeed) return Failed(kStrAcquireBadRecord);
  int64_t extent = static_cast<int64_t>(planes - 1) * r.planeBytes + static_cast<int64_t>(rows - 1) * r.rowBytes + rowNeed;
  if (extent > r.maxData) return Failed(kStrAcquireBadRecord);

  const uint8_t* block = static_cast<const uint8_t*>(r.data);
  for (int32_t p = 0; p < planes; ++p, block += r.planeBytes) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const uint8_t* s = block + static_cast<int64_t>(y - r.top) * r.rowBytes;
      if (a.bilevel) {
        memcpy(gWorkBits + static_cast<size_t>(y) * RowBytes(), s, static_cast<size_t>(rowNeed));
        continue;
      }
      uint8_t* out = a.row;
      if (a.indexed) {
        for (int32_t x = 0; x < width; ++x) {
          out[3 * x] = r.redTable[s[x]];
          out[3 * x + 1] = r.greenTable[s[x]];
          out[3 * x + 2] = r.blueTable[s[x]];
        }
        PutSampleRow(y, out, 0, width, 3, 0);
      } else if (oneChannel) {
        for (int32_t x = 0; x < width; ++x) out[x] = Taken(s + x * a.step, a);
        PutSampleRow(y, out, 0, width, 1, first + p);
      } else {
        for (int32_t x = 0; x < width; ++x)
          for (int c = 0; c < a.samples; ++c) out[x * a.samples + c] = Taken(s + x * r.columnBytes + c * a.step, a);
        PutSampleRow(y, out, 0, width, a.samples, 0);
      }
    }
  }
  return Done();
}

// The result of a plug-in's nonzero result word: the plug-in has told the
// user why; 1 is the user's cancel.
Status PluginResult(int16_t result) { return result == kAcquireCancelled ? Cancelled() : Failed(); }

}  // namespace

AcquireEntryPoint FindAcquireEntryPoint(LibHandle module, int item) {
  char name[24];  // the symbol's prefix and any int
  snprintf(name, sizeof name, "ENTRYPOINT%d", item);
  return reinterpret_cast<AcquireEntryPoint>(LibSymbol(module, name));
}

const AcquireEntryInfo* FindAcquireEntryInfo(LibHandle module, int item) {
  char name[24];  // the symbol's prefix and any int
  snprintf(name, sizeof name, "PiMI%d", item);
  return static_cast<const AcquireEntryInfo*>(LibSymbol(module, name));
}

int32_t AcquireImageBytes(const AcquireRecord& r) {
  int64_t pixels = static_cast<int64_t>(r.imageWidth) * r.imageHeight;
  int64_t bytes;
  switch (r.imageMode) {
    case kAcquireModeBitmap: bytes = pixels / 8; break;
    case kAcquireModeGray: bytes = pixels; break;
    case kAcquireModeIndexed:
    case kAcquireModeRGB: bytes = pixels * 3; break;
    case kAcquireModeCMYK: bytes = pixels * 4; break;
    default: return -1;
  }
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

Status AcquireImage(void* module) {
  Acquisition a{};
  a.entry = FindAcquireEntryPoint(module, gDocument->acquireItem);
  if (!a.entry) return Failed(kStrCantOpenResourceFile);
  a.record = static_cast<AcquireRecord*>(MemAllocPtr(sizeof(AcquireRecord)));
  if (!a.record) return Failed(kStrAcquireNoMemory);
  FillHostFields(a.record);
  gDocument->acquireRecord = a.record;

  Status result = Done();
  if (!Call(a, kAcquirePrepare)) {
    result = PluginResult(a.result);  // no finish after a failed prepare
  } else if (!Call(a, kAcquireStart)) {
    result = PluginResult(a.result);
  } else {
    a.samples = SamplesOfMode(*a.record);
    if (a.samples == 0) {
      result = Failed(kStrUnsupportedMode);
    } else {
      result = MakeImage(a);
    }
    while (result.ok()) {
      if (!Call(a, kAcquireContinue)) {
        result = PluginResult(a.result);
        break;
      }
      // Each call may have read from the device for a long time: the stop
      // is looked for after every one, not at most once a second.
      if (!a.record->data || PollUserAbortNow()) break;
      result = TakeBlock(a);
    }
    int16_t lastResult = a.result;
    bool finished = Call(a, kAcquireFinish);
    // A stop that came during the last call or the finish ends the
    // acquisition with no image, as one during any earlier call does.
    if (result.ok() && PollUserAbortNow()) result = StopStatus();
    if (result.ok() && lastResult != 0) result = PluginResult(lastResult);
    if (result.ok() && !finished) result = PluginResult(a.result);
  }
  MemFreePtr(a.row);
  memset(a.record, 0, sizeof *a.record);
  MemFreePtr(a.record);
  gDocument->acquireRecord = nullptr;
  return result;
}

Status ListAcquireSources(void* module, int item, void (*take)(const char* name)) {
  AcquireEntryPoint entry = FindAcquireEntryPoint(module, item);
  if (!entry) return Failed(kStrCantOpenResourceFile);
  auto* record = static_cast<AcquireRecord*>(MemAllocPtr(sizeof(AcquireRecord)));
  if (!record) return Failed(kStrAcquireNoMemory);
  FillHostFields(record);
  record->sourceProc = take;
  int32_t data = 0;
  int16_t result = 0;
  entry(kAcquireListSources, record, &data, &result);
  MemFreePtr(record);
  return result == 0 ? Done() : Failed();
}
