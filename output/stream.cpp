#include "output/stream.h"

#include <zlib.h>

#include <cstring>

#include "core/records.h"
#include "core/services.h"
#include "platform/platform.h"
#include "platform/string_ids.h"

int64_t gOutScaleX = 0;
int64_t gOutScaleY = 0;

namespace {

int16_t gOutFile = kNoFile;
MemHandle gOutBuffer = kNoMem;
uint8_t* gOutBytes = nullptr;
int16_t gFill = 0;

// Compression of the bytes written (OutDeflateBegin .. OutDeflateEnd).
z_stream gZip;
bool gDeflating = false;
int32_t gDeflated = 0;  // compressed bytes handed to the buffer

// Appends bytes to the buffer, writing each full block.
void BufferWrite(const void* bytes, int count) {
  if (!gOutBytes || count <= 0) return;
  const uint8_t* src = static_cast<const uint8_t*>(bytes);
  int start = gFill;
  gFill = static_cast<int16_t>(gFill + count);
  if (gFill < kOutBufferSize) {
    memcpy(gOutBytes + start, src, static_cast<size_t>(count));
    return;
  }
  gFill = static_cast<int16_t>(gFill - kOutBufferSize);  // bytes that do not fit
  int first = count - gFill;
  memcpy(gOutBytes + start, src, static_cast<size_t>(first));
  if (!gUserAbort) WriteChecked(gOutFile, kOutBufferSize, gOutBytes);
  memcpy(gOutBytes, src + first, static_cast<size_t>(gFill));
}

// Runs the compressor over its pending input with `flush`, handing what it
// makes to the buffer; with Z_FINISH until the zlib stream is complete.
void Deflate(int flush) {
  uint8_t chunk[1024];
  for (;;) {
    gZip.next_out = chunk;
    gZip.avail_out = sizeof chunk;
    int ret = deflate(&gZip, flush);
    int made = static_cast<int>(sizeof chunk - gZip.avail_out);
    BufferWrite(chunk, made);
    gDeflated += made;
    if (ret == Z_STREAM_END || ret == Z_STREAM_ERROR) return;
    if (flush != Z_FINISH && gZip.avail_in == 0 && gZip.avail_out != 0) return;
  }
}

void EndDeflate() {
  if (gDeflating) deflateEnd(&gZip);
  gDeflating = false;
}

// The product of an art coordinate and its scale factor: tenths of a point
// in 32.32 fixed point, measured up from the bottom edge for axis 1.
int64_t CoordProduct(int16_t value, int axis) {
  if ((axis & 1) == 0) return static_cast<int64_t>(value) * gOutScaleX;
  int64_t imageHeight = static_cast<int64_t>(gImage->height) << gArtScaleShift;
  return (imageHeight - value) * gOutScaleY;
}

// A 32.32 count of tenths of a point, not negative, rounded to whole units
// of 10^-decimals points.
int64_t RoundedUnits(int64_t p, int decimals) {
  if (decimals > 1) p *= 10;
  return (p + (int64_t{1} << 31)) >> 32;
}

// Writes a count of units of 10^-decimals points (not negative) with its
// trailing zero decimals left out: "123.45 ", "123.4 ", "12 ", ".05 ", "0 ".
void WriteDecimalDigits(int64_t n, int decimals) {
  if (n == 0) {
    OutWrite("0 ", 2);
    return;
  }
  char text[24];
  int pos = sizeof text;
  text[--pos] = 0;
  text[--pos] = ' ';
  int64_t whole = n;
  bool digits = false;
  for (int d = 0; d < decimals; ++d) {
    int digit = static_cast<int>(whole % 10);
    whole /= 10;
    if (digit != 0 || digits) {
      text[--pos] = static_cast<char>('0' + digit);
      digits = true;
    }
  }
  if (digits) text[--pos] = '.';
  for (; whole > 0; whole /= 10) text[--pos] = static_cast<char>('0' + whole % 10);
  OutString(text + pos);
}

}  // namespace

Status OutOpen(const char* path) {
  gFill = 0;
  gUserAbort = 0;
  int16_t file = FileCreateReplacing(path);
  if (file == kNoFile) return Failed(CreateFailedMessage());
  gOutBuffer = MemAlloc(kOutBufferSize);
  if (gOutBuffer == kNoMem) {
    FileDiscard(file);
    return Failed(kStrNotEnoughMemory);
  }
  gOutBytes = static_cast<uint8_t*>(MemLock(gOutBuffer));
  gOutFile = file;
  return Done();
}

void OutWrite(const void* bytes, int count) {
  if (!gDeflating) {
    BufferWrite(bytes, count);
    return;
  }
  if (count <= 0) return;
  gZip.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
  gZip.avail_in = static_cast<uInt>(count);
  Deflate(Z_NO_FLUSH);
}

void OutString(const char* text) { OutWrite(text, static_cast<int>(strlen(text))); }

void OutLine(const char* text) {
  OutString(text);
  OutWrite(&kLineEnd, 1);
}

void OutFlush() {
  if (gFill != 0 && gOutBytes) WriteChecked(gOutFile, gFill, gOutBytes);
  gFill = 0;
}

Status OutClose() {
  if (gOutFile == kNoFile) return Failed();
  EndDeflate();
  OutFlush();
  MemUnlock(gOutBuffer);
  MemFree(gOutBuffer);
  gOutBuffer = kNoMem;
  gOutBytes = nullptr;
  FileSeek(gOutFile, 0, kSeekEnd);
  if (gUserAbort) FileDiscard(gOutFile);
  else if (FileCommit(gOutFile) != 0) StopWith(DiskMessage());
  gOutFile = kNoFile;
  return StopStatus();
}

int16_t OutFile() { return gOutFile; }
int16_t OutFillCount() { return gFill; }
int32_t OutPosition() { return gOutFile == kNoFile ? 0 : FileTell(gOutFile) + gFill; }

Status OutDeflateBegin() {
  EndDeflate();
  memset(&gZip, 0, sizeof gZip);
  gZip.zalloc = ZlibAlloc;
  gZip.zfree = ZlibFree;
  gDeflated = 0;
  // zlib's default level: the best level spent seconds over the repetitive
  // text of a page of many small paths, for a few per cent of the size.
  if (deflateInit(&gZip, Z_DEFAULT_COMPRESSION) != Z_OK) {
    StopWith(kStrNotEnoughMemory);
    return Failed(kStrNotEnoughMemory);
  }
  gDeflating = true;
  return Done();
}

int32_t OutDeflateEnd() {
  if (!gDeflating) return 0;
  gZip.next_in = nullptr;
  gZip.avail_in = 0;
  Deflate(Z_FINISH);
  EndDeflate();
  return gDeflated;
}

int CoordDecimals() {
  // The art's finer pixel in 32.32 tenths of a point; a pixel of less than
  // four tenths (above 180 pixels per inch) takes hundredths.
  int64_t scale = gOutScaleX < gOutScaleY || gOutScaleY <= 0 ? gOutScaleX : gOutScaleY;
  double perPixel = static_cast<double>(scale) * (gArtScale > 0 ? gArtScale : 1);
  return perPixel > 0 && perPixel < 4.0 * 4294967296.0 ? 2 : 1;
}

void OutCoord(int16_t value, int axis) {
  int64_t p = CoordProduct(value, axis);
  // The sign is decided before rounding: a small negative value is "-0 ".
  if (p < 0) {
    OutWrite("-", 1);
    p = -p;
  }
  int decimals = CoordDecimals();
  WriteDecimalDigits(RoundedUnits(p, decimals), decimals);
}

int64_t CoordUnits(int16_t value, int axis) {
  int64_t p = CoordProduct(value, axis);
  int decimals = CoordDecimals();
  return p < 0 ? -RoundedUnits(-p, decimals) : RoundedUnits(p, decimals);
}

void OutCoordUnits(int64_t units) {
  if (units < 0) {
    OutWrite("-", 1);
    units = -units;
  }
  WriteDecimalDigits(units, CoordDecimals());
}

void OutTenths(int64_t tenths) {
  if (tenths < 0) {
    OutWrite("-", 1);
    tenths = -tenths;
  }
  WriteDecimalDigits(tenths, 1);
}

void OutFraction(uint8_t component) {
  int q = (component * 100 + 127) / 255;
  if (q == 0) {
    OutWrite("0 ", 2);
    return;
  }
  if (q >= 100) {
    OutWrite("1 ", 2);
    return;
  }
  char text[8];
  text[0] = '0';
  text[1] = '.';
  int len;
  if (q % 10 != 0) {
    text[2] = static_cast<char>('0' + q / 10);
    text[3] = static_cast<char>('0' + q % 10);
    text[4] = ' ';
    len = 5;
  } else {
    text[2] = static_cast<char>('0' + q / 10);
    text[3] = ' ';
    len = 4;
  }
  OutWrite(text, len);
}
