// The published enhanced metafile (EMF) format as far as the program reads
// and writes it: record types, the header's layout and the stock objects.
// The metafile player (raster/metafile_reader.cpp) and the metafile writer
// (output/metafile_writer.cpp) share it. Every record is little-endian and a
// multiple of 4 bytes long: type, size in bytes, then its fields.
#pragma once

#include <cstddef>
#include <cstdint>

enum EmfRecordType : uint32_t {
  kEmrHeader = 1,
  kEmrPolyBezier = 2,
  kEmrPolygon = 3,
  kEmrPolyline = 4,
  kEmrPolyBezierTo = 5,
  kEmrPolylineTo = 6,
  kEmrPolyPolyline = 7,
  kEmrPolyPolygon = 8,
  kEmrSetWindowExtEx = 9,
  kEmrSetWindowOrgEx = 10,
  kEmrSetViewportExtEx = 11,
  kEmrSetViewportOrgEx = 12,
  kEmrEof = 14,
  kEmrSetMapMode = 17,
  kEmrSetPolyFillMode = 19,
  kEmrMoveToEx = 27,
  kEmrIntersectClipRect = 30,
  kEmrScaleViewportExtEx = 31,
  kEmrScaleWindowExtEx = 32,
  kEmrSaveDc = 33,
  kEmrRestoreDc = 34,
  kEmrSetWorldTransform = 35,
  kEmrModifyWorldTransform = 36,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrEllipse = 42,
  kEmrRectangle = 43,
  kEmrRoundRect = 44,
  kEmrLineTo = 54,
  kEmrSetMiterLimit = 58,
  kEmrBeginPath = 59,
  kEmrEndPath = 60,
  kEmrCloseFigure = 61,
  kEmrFillPath = 62,
  kEmrStrokeAndFillPath = 63,
  kEmrStrokePath = 64,
  kEmrSelectClipPath = 67,
  kEmrAbortPath = 68,
  kEmrExtSelectClipRgn = 75,
  kEmrPolyBezier16 = 85,
  kEmrPolygon16 = 86,
  kEmrPolyline16 = 87,
  kEmrPolyBezierTo16 = 88,
  kEmrPolylineTo16 = 89,
  kEmrPolyPolyline16 = 90,
  kEmrPolyPolygon16 = 91,
  kEmrExtCreatePen = 95,
};

struct EmfRect {
  int32_t left, top, right, bottom;
};
struct EmfHead {
  uint32_t type, size;
};

// The header with both extensions (pixel format, micrometres); the
// description follows it. Readers meet the base header (88 bytes) too.
struct EmfHeader {
  EmfHead head;
  EmfRect bounds;  // device units, inclusive
  EmfRect frame;   // hundredths of a millimetre
  uint32_t signature;
  uint32_t version;
  uint32_t bytes;    // the whole file
  uint32_t records;  // the header and the end-of-file record included
  uint16_t handles;  // object table entries, entry 0 included
  uint16_t reserved;
  uint32_t descriptionChars;
  uint32_t descriptionOffset;
  uint32_t paletteEntries;
  int32_t deviceWidth, deviceHeight;            // reference device pixels
  int32_t millimetresWidth, millimetresHeight;  // its size
  uint32_t pixelFormatSize, pixelFormatOffset, openGL;
  int32_t micrometresWidth, micrometresHeight;
};
static_assert(sizeof(EmfHeader) == 108);
static_assert(offsetof(EmfHeader, bounds) == 8);
static_assert(offsetof(EmfHeader, frame) == 24);
static_assert(offsetof(EmfHeader, signature) == 40);
static_assert(offsetof(EmfHeader, bytes) == 48);
static_assert(offsetof(EmfHeader, records) == 52);
static_assert(offsetof(EmfHeader, handles) == 56);
static_assert(offsetof(EmfHeader, descriptionChars) == 60);
static_assert(offsetof(EmfHeader, deviceWidth) == 72);
static_assert(offsetof(EmfHeader, millimetresWidth) == 80);
static_assert(offsetof(EmfHeader, pixelFormatSize) == 88);
static_assert(offsetof(EmfHeader, micrometresWidth) == 100);
constexpr uint32_t kEmfBaseHeaderSize = 88;

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// Stock objects: the high bit and the object's number.
constexpr uint32_t kEmfStockObject = 0x80000000;
enum EmfStock : uint32_t {
  kStockWhiteBrush = kEmfStockObject | 0,
  kStockLightGrayBrush = kEmfStockObject | 1,
  kStockGrayBrush = kEmfStockObject | 2,
  kStockDarkGrayBrush = kEmfStockObject | 3,
  kStockBlackBrush = kEmfStockObject | 4,
  kStockNullBrush = kEmfStockObject | 5,
  kStockWhitePen = kEmfStockObject | 6,
  kStockBlackPen = kEmfStockObject | 7,
  kStockNullPen = kEmfStockObject | 8,
  kStockDcBrush = kEmfStockObject | 18,
  kStockDcPen = kEmfStockObject | 19,
};

// Fill modes, pen styles and brush styles.
constexpr uint32_t kPolyFillAlternate = 1, kPolyFillWinding = 2;
constexpr uint32_t kPsStyleMask = 0x0000000F, kPsNull = 5;
constexpr uint32_t kPsEndcapMask = 0x00000F00, kPsEndcapRound = 0, kPsEndcapSquare = 0x100, kPsEndcapFlat = 0x200;
constexpr uint32_t kPsJoinMask = 0x0000F000, kPsJoinRound = 0, kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000;
constexpr uint32_t kPsGeometric = 0x00010000;
constexpr uint32_t kBsSolid = 0, kBsNull = 1, kBsHatched = 2;
