// The enhanced metafile writer: fixed-layout little-endian records written
// through the output stream; the header is written first with zero counts
// and completed when the file is closed.
#include "output/metafile_writer.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "art/pathstore.h"
#include "art/render.h"
#include "core/records.h"
#include "output/art_writer.h"
#include "output/stream.h"
#include "platform/platform.h"

// The records are written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

struct EmfOneValue {  // SETPOLYFILLMODE, SELECTOBJECT, DELETEOBJECT
  EmfHead head;
  uint32_t value;
};
static_assert(sizeof(EmfOneValue) == 12);

struct EmfBoxRecord {  // RECTANGLE, FILLPATH, STROKEPATH, STROKEANDFILLPATH
  EmfHead head;
  EmfRect box;
};
static_assert(sizeof(EmfBoxRecord) == 24);

struct EmfMoveTo {
  EmfHead head;
  int32_t x, y;
};
static_assert(sizeof(EmfMoveTo) == 16);

struct EmfCreateBrush {
  EmfHead head;
  uint32_t handle;
  uint32_t style;  // BS_SOLID
  uint32_t color;  // 0x00BBGGRR
  uint32_t hatch;
};
static_assert(sizeof(EmfCreateBrush) == 24);

struct EmfExtCreatePen {
  EmfHead head;
  uint32_t handle;
  uint32_t bitmapInfoOffset, bitmapInfoSize, bitsOffset, bitsSize;
  uint32_t penStyle;
  uint32_t width;  // logical units
  uint32_t brushStyle;
  uint32_t color;
  uint32_t brushHatch;
  uint32_t styleEntries;
};
static_assert(sizeof(EmfExtCreatePen) == 52);
static_assert(offsetof(EmfExtCreatePen, penStyle) == 28);

// POLYBEZIERTO16 and POLYLINETO16: this head, then `count` points of two
// 16-bit coordinates.
struct EmfPoly16Head {
  EmfHead head;
  EmfRect bounds;
  uint32_t count;
};
static_assert(sizeof(EmfPoly16Head) == 28);

struct EmfEof {
  EmfHead head;
  uint32_t paletteEntries;
  uint32_t paletteOffset;
  uint32_t sizeLast;
};
static_assert(sizeof(EmfEof) == 20);

constexpr uint32_t kBrushHandle = 1, kPenHandle = 2, kHandleCount = 3;
// The longest run of points in one poly record (a record of under 64 KB).
constexpr int kMaxRunPoints = 16000;

const char kApplication[] = "Quenda Tessary";

void Put(const void* record, int size) { OutWrite(record, size); }

void PutOne(uint32_t type, uint32_t value) {
  EmfOneValue r{{type, sizeof r}, value};
  Put(&r, sizeof r);
}

void PutEmpty(uint32_t type) {
  EmfHead r{type, sizeof r};
  Put(&r, sizeof r);
}

// The image in art units: the reference device's pixels of the picture.
int32_t ArtExtent(int pixels) { return static_cast<int32_t>(std::lround(pixels * (gArtScale > 0 ? gArtScale : 1))); }
double ResolutionX() { return gImage->resolutionX > 0 ? gImage->resolutionX : 72; }
double ResolutionY() { return gImage->resolutionY > 0 ? gImage->resolutionY : 72; }

// The image file's name without its folders.
const char* ImageFileName() {
  const char* name = gImage->path;
  for (const char* p = gImage->path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// The description in UTF-16 code units: application, NUL, file name, NUL,
// NUL. Design note: the name's bytes are the program's 8-bit character set,
// taken as Latin-1 as the SVG writer takes them.
int DescriptionChars() { return static_cast<int>(sizeof kApplication + strlen(ImageFileName()) + 2); }
int DescriptionBytes() { return (DescriptionChars() * 2 + 3) & ~3; }

void PutDescription() {
  uint8_t bytes[4] = {0, 0, 0, 0};
  int n = 0;
  auto unit = [&](unsigned char c) {
    bytes[n++] = c;
    bytes[n++] = 0;
    if (n == 4) {
      Put(bytes, 4);
      n = 0;
    }
  };
  for (const char* p = kApplication; *p; ++p) unit(static_cast<unsigned char>(*p));
  unit(0);
  for (const char* p = ImageFileName(); *p; ++p) unit(static_cast<unsigned char>(*p));
  unit(0);
  unit(0);
  if (n) {
    bytes[2] = bytes[3] = 0;
    Put(bytes, 4);
  }
}

// The reference device: one pixel per art unit, its size in whole
// millimetres (at least the picture's, at least 1) and in pixels at the
// art's density, so that pixels over millimetres is the art's scale to
// within a pixel across the device.
void ReferenceDevice(EmfHeader* h) {
  double unitsPerMmX = (gArtScale > 0 ? gArtScale : 1) * ResolutionX() / 25.4;
  double unitsPerMmY = (gArtScale > 0 ? gArtScale : 1) * ResolutionY() / 25.4;
  int32_t frameRight = 0, frameBottom = 0;
  MetafileFrame(&frameRight, &frameBottom);
  h->millimetresWidth = std::max<int32_t>(1, (frameRight + 99) / 100);
  h->millimetresHeight = std::max<int32_t>(1, (frameBottom + 99) / 100);
  h->deviceWidth = static_cast<int32_t>(std::lround(h->millimetresWidth * unitsPerMmX));
  h->deviceHeight = static_cast<int32_t>(std::lround(h->millimetresHeight * unitsPerMmY));
  h->micrometresWidth = h->millimetresWidth * 1000;
  h->micrometresHeight = h->millimetresHeight * 1000;
}

EmfHeader MakeHeader(uint32_t bytes, uint32_t records) {
  EmfHeader h{};
  h.head = {kEmrHeader, static_cast<uint32_t>(sizeof h + DescriptionBytes())};
  h.bounds = {0, 0, ArtExtent(gImage->width) - 1, ArtExtent(gImage->height) - 1};
  MetafileFrame(&h.frame.right, &h.frame.bottom);
  h.signature = kEmfSignature;
  h.version = 0x10000;
  h.bytes = bytes;
  h.records = records;
  h.handles = kHandleCount;
  h.descriptionChars = static_cast<uint32_t>(DescriptionChars());
  h.descriptionOffset = sizeof h;
  ReferenceDevice(&h);
  return h;
}

// The white background under the art: the stock white brush without an
// outline over every pixel of the image (a rectangle without a pen leaves
// out its right and bottom edges, hence the one more).
constexpr int kBackgroundRecords = 4;
void PutBackground() {
  PutOne(kEmrSetPolyFillMode, kPolyFillWinding);
  PutOne(kEmrSelectObject, kStockWhiteBrush);
  PutOne(kEmrSelectObject, kStockNullPen);
  EmfBoxRecord r{{kEmrRectangle, sizeof r}, {0, 0, ArtExtent(gImage->width) + 1, ArtExtent(gImage->height) + 1}};
  Put(&r, sizeof r);
}

uint32_t ColorRef(const uint8_t cmyk[4]) {
  uint32_t rgb = DisplayColor(cmyk);
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The pen width in art units of a weight in tenths of a point, at the
// image's vertical resolution as on screen; 0 for the zero weight, which
// is the thinnest line the device draws.
uint32_t PenWidth(int weight) {
  if (weight == 0) return 0;
  double units = weight * ResolutionY() * (gArtScale > 0 ? gArtScale : 1) / 720;
  return static_cast<uint32_t>(std::max(1L, std::lround(units)));
}

// One run of segments of one kind (all lines or all curves) from `at`:
// writes its record when `write`, and returns the index after the run.
int PutRun(const int16_t* w, int count, int at, bool curve, bool write) {
  PathSegment s;
  EmfPoly16Head r{{curve ? kEmrPolyBezierTo16 : kEmrPolylineTo16, 0}, {0, 0, 0, 0}, 0};
  int end = at;
  bool first = true;
  auto extend = [&](int16_t x, int16_t y) {
    if (first) {
      r.bounds = {x, y, x, y};
      first = false;
    }
    r.bounds.left = std::min<int32_t>(r.bounds.left, x);
    r.bounds.top = std::min<int32_t>(r.bounds.top, y);
    r.bounds.right = std::max<int32_t>(r.bounds.right, x);
    r.bounds.bottom = std::max<int32_t>(r.bounds.bottom, y);
    ++r.count;
  };
  for (int next = at; r.count + 3 <= kMaxRunPoints && NextPathSegment(w, count, &next, &s) && s.curve == curve;) {
    if (curve) {
      extend(s.c1x, s.c1y);
      extend(s.c2x, s.c2y);
    }
    extend(s.x, s.y);
    end = next;
  }
  if (!write) return end;
  r.head.size = static_cast<uint32_t>(sizeof r + 4 * r.count);
  Put(&r, sizeof r);
  for (int next = at; next < end && NextPathSegment(w, count, &next, &s);) {
    int16_t points[6] = {s.c1x, s.c1y, s.c2x, s.c2y, s.x, s.y};
    Put(curve ? points : points + 4, curve ? 12 : 4);
  }
  return end;
}

// The records of one path; writes them when `write`. Returns their number.
int32_t PutPath(const PathRecord* path, bool write) {
  char op = PaintingOperator(path);
  if (op == 0) return 0;
  bool fill = op != 'S', stroke = op != 'f';
  int32_t records = 0;
  if (fill) {
    if (write) {
      EmfCreateBrush b{{kEmrCreateBrushIndirect, sizeof b}, kBrushHandle, 0, ColorRef(path->fillColor), 0};
      Put(&b, sizeof b);
      PutOne(kEmrSelectObject, kBrushHandle);
    }
    records += 2;
  }
  if (stroke) {
    if (write) {
      uint32_t width = PenWidth(path->strokeWeight);
      EmfExtCreatePen p{};
      p.head = {kEmrExtCreatePen, sizeof p};
      p.handle = kPenHandle;
      // A zero weight is the cosmetic one-pixel pen; every other weight a
      // geometric pen with the EPS file's square caps and mitered joins.
      p.penStyle = width == 0 ? 0 : kPsGeometric | kPsEndcapSquare | kPsJoinMiter;
      p.width = width == 0 ? 1 : width;
      p.color = ColorRef(path->strokeColor);
      Put(&p, sizeof p);
      PutOne(kEmrSelectObject, kPenHandle);
    }
    records += 2;
  }

  const int16_t* w = static_cast<const int16_t*>(MemLock(path->points));
  EmfRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto grow = [&](int32_t x, int32_t y) {
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
  };
  grow(AnchorWord(w[0]), AnchorWord(w[1]));
  // A path that is only stroked is drawn straight with the pen, the current
  // position carrying from record to record; a filled one is built in a path
  // bracket, closed, and filled (and stroked) as a whole. Design note: some
  // players close every bracket they draw, which would add a closing line
  // to an open stroke; without a bracket none does.
  if (write) {
    if (fill) PutEmpty(kEmrBeginPath);
    EmfMoveTo m{{kEmrMoveToEx, sizeof m}, AnchorWord(w[0]), AnchorWord(w[1])};
    Put(&m, sizeof m);
  }
  records += fill ? 2 : 1;
  PathSegment s;
  for (int at = 0;;) {
    int peek = at;
    if (!NextPathSegment(w, path->pointCount, &peek, &s)) break;
    at = PutRun(w, path->pointCount, at, s.curve, write);
    ++records;
  }
  // The bounds of the fill or stroke record: every point of the path.
  for (int at = 0; NextPathSegment(w, path->pointCount, &at, &s);) {
    if (s.curve) {
      grow(s.c1x, s.c1y);
      grow(s.c2x, s.c2y);
    }
    grow(s.x, s.y);
  }
  MemUnlock(path->points);
  if (fill) {
    if (write) {
      PutEmpty(kEmrCloseFigure);
      PutEmpty(kEmrEndPath);
      EmfBoxRecord r{{op == 'f' ? kEmrFillPath : kEmrStrokeAndFillPath, sizeof r}, box};
      Put(&r, sizeof r);
    }
    records += 3;
  }
  // The path's objects are put back to stock ones and deleted, so that the
  // next path's handles are free.
  if (fill) {
    if (write) {
      PutOne(kEmrSelectObject, kStockNullBrush);
      PutOne(kEmrDeleteObject, kBrushHandle);
    }
    records += 2;
  }
  if (stroke) {
    if (write) {
      PutOne(kEmrSelectObject, kStockNullPen);
      PutOne(kEmrDeleteObject, kPenHandle);
    }
    records += 2;
  }
  return records;
}

}  // namespace

void MetafileFrame(int32_t* right, int32_t* bottom) {
  *right = static_cast<int32_t>(gImage->width / ResolutionX() * 2540);
  *bottom = static_cast<int32_t>(gImage->height / ResolutionY() * 2540);
}

bool CreateArtMetafile(const char* path) {
  if (!OutOpen(path).ok()) return false;
  EmfHeader h = MakeHeader(0, 0);
  Put(&h, sizeof h);
  PutDescription();
  PutBackground();
  return true;
}

void WriteMetafilePath(const PathRecord* path) {
  if (path->pointCount >= 2) PutPath(path, true);
}

bool CloseArtMetafile(bool keep) {
  if (keep && !gUserAbort) {
    EmfEof eof{{kEmrEof, sizeof eof}, 0, 16, sizeof eof};
    Put(&eof, sizeof eof);
    // The counts are known now: the same walk over the paths, without
    // writing, gives the number of records each one wrote.
    uint32_t records = 2 + kBackgroundRecords;
    for (int32_t i = 0; i < gPathCount; ++i)
      if (gPaths[i].pointCount >= 2 && ArtPathWritten(&gPaths[i]))
        records += static_cast<uint32_t>(PutPath(&gPaths[i], false));
    OutFlush();
    uint32_t bytes = static_cast<uint32_t>(OutPosition());
    EmfHeader h = MakeHeader(bytes, records);
    if (!gUserAbort) {
      FileSeek(OutFile(), 0, kSeekSet);
      WriteChecked(OutFile(), sizeof h, &h);
    }
  }
  return OutClose().ok() || !keep;
}
