/* The acquire plug-in interface: what crosses between Tessary (the host) and
 * an acquire plug-in module (a shared library named "*.Q7A" in the plug-in
 * folder). Plain C, so that a plug-in can be written in C or C++; the host
 * and every plug-in include this one header. docs/PLUGINS.md tells a plug-in
 * writer how to use it.
 *
 * A module describes each of its acquire entries (up to nine) with an
 * exported data symbol "PiMI<n>" (an AcquireEntryInfo) and serves entry n
 * through the exported function "ENTRYPOINT<n>". The host calls an entry
 * point with a selector, the one parameter record it owns, the plug-in's
 * data word and the result word, in the order prepare, start, continue
 * (until the plug-in hands over no more data), finish. */
#ifndef TESSARY_ACQUIRE_PLUGIN_H
#define TESSARY_ACQUIRE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ACQUIRE_STATIC_ASSERT(cond, text) static_assert(cond, text)
#define ACQUIRE_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define ACQUIRE_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#define ACQUIRE_EXPORT __attribute__((visibility("default")))
#endif

/* The wide block (below) holds 8-byte addresses. */
ACQUIRE_STATIC_ASSERT(sizeof(void*) == 8, "the acquire record is laid out for 8-byte addresses");

/* Selectors. */
enum {
  kAcquireAbout = 0,
  kAcquireStart = 1,
  kAcquireContinue = 2,
  kAcquireFinish = 3,
  kAcquirePrepare = 4,
  kAcquireFinishClosing = 5, /* finish, always closing the source */
  kAcquireListSources = 6    /* names each source through sourceProc (a plug-in without sources answers 0) */
};

/* Results a plug-in puts in the result word. Any nonzero result ends the
 * acquisition; the plug-in has told the user why (the host says nothing). */
enum {
  kAcquireOK = 0,
  kAcquireCancelled = 1,     /* cancelled by the user, or failed after the plug-in's own message */
  kAcquireNoMemory = -108,
  kAcquireUnsupported = -30000, /* bad selector or unsupported condition */
  kAcquireCannotEnable = -30001,
  kAcquireDeviceFailed = -30002
};

/* Image modes. */
enum {
  kAcquireModeBitmap = 0, /* one bit per pixel, 1 = black, bit 0x80 leftmost */
  kAcquireModeGray = 1,   /* 0 = black */
  kAcquireModeIndexed = 2,
  kAcquireModeRGB = 3,
  kAcquireModeCMYK = 4,   /* 0 = full ink, as the host receives it */
  kAcquireModeGray16 = 10,
  kAcquireModeRGB16 = 11
};

/* "Q7IM", first character in the most significant byte. */
#define ACQUIRE_HOST_SIGNATURE 0x5137494Du
/* The version of the wide block this header describes. */
#define ACQUIRE_WIDE_VERSION 1u

/* The parameter record: 1448 bytes, little-endian, zero-filled by the host
 * before each acquisition. Offsets are part of the interface.
 *
 * Addresses. The record was laid out with 4-byte address fields (offsets 4,
 * 8, 804, 1148 and 1192); an address of this platform takes 8 bytes. Those
 * five fields stay in place and are always zero. Their 8-byte counterparts
 * live in the wide block at 832, inside bytes the 4-byte layout leaves
 * unused, under a version word that the host sets to ACQUIRE_WIDE_VERSION:
 * every other offset and size is unchanged. A plug-in reads and writes the
 * addresses only there. */
#pragma pack(push, 1)
typedef struct AcquireRecord {
  uint32_t reserved0;      /*   0 */
  uint32_t abortAddress32; /*   4: zero, see `abortProc` */
  uint32_t progressAddress32; /* 8: zero, see `progressProc` */
  int32_t maxData;         /*  12: bytes of one data block (host offers 1048576; prepare may change it) */
  int16_t imageMode;       /*  16 */
  int16_t imageHeight;     /*  18: rows */
  int16_t imageWidth;      /*  20: columns */
  int16_t depth;           /*  22: bits per sample: 1, 8 or 16 */
  int16_t planes;          /*  24: channels */
  uint8_t unused26[2];     /*  26 */
  int32_t resolutionX;     /*  28: pixels per inch, 16.16 */
  int32_t resolutionY;     /*  32 */
  uint8_t redTable[256];   /*  36: indexed mode */
  uint8_t greenTable[256]; /* 292 */
  uint8_t blueTable[256];  /* 548 */
  uint32_t dataAddress32;  /* 804: zero, see `data` */
  int16_t top;             /* 808: first image row of the block */
  int16_t left;            /* 810: first column (the host uses whole rows) */
  int16_t bottom;          /* 812: row after the block's last */
  int16_t right;           /* 814 */
  int16_t firstPlane;      /* 816: first channel in the block */
  int16_t lastPlane;       /* 818 */
  int16_t columnBytes;     /* 820: bytes from a pixel to the next; 1 for one channel at a time */
  uint8_t unused822[2];    /* 822 */
  int32_t rowBytes;        /* 824: bytes from a row of the block to the next */
  int32_t planeBytes;      /* 828: bytes from one channel's rows to the next channel's */
  /* The wide block (832 to 879). */
  uint32_t wideVersion;    /* 832: host, ACQUIRE_WIDE_VERSION */
  uint32_t wideReserved;   /* 836 */
  const void* data;        /* 840: plug-in: the block handed over by continue; NULL: no more data */
  int32_t (*abortProc)(void); /* 848: host: nonzero asks the plug-in to stop */
  void (*progressProc)(int32_t done, int32_t total); /* 856: host: shows done of total */
  int32_t (*sizeProc)(void);  /* 864: host: bytes the image of the record needs, -1 unknown */
  void* const* window;     /* 872: host: address of the host's main window handle (null handle: no window) */
  /* Beyond the 4-byte layout, for acquisitions run by a script: */
  uint8_t hideInterface;   /* 880: host: 1 asks the plug-in to acquire without showing its own interface */
  uint8_t unused881[3];    /* 881 */
  char sourceName[64];     /* 884: host: the source (device) to acquire from, "" for the plug-in's default */
  uint8_t unused948[4];    /* 948 */
  void (*sourceProc)(const char* name); /* 952: host: takes one source's name (kAcquireListSources) */
  uint8_t unused960[130];  /* 960 */
  uint8_t hostFlag;        /* 1090: host, 1 */
  uint8_t unused1091;      /* 1091 */
  uint32_t hostSignature;  /* 1092: host, ACQUIRE_HOST_SIGNATURE */
  uint32_t reserved1096;   /* 1096 */
  uint32_t hostModes;      /* 1100: host, 31: modes 0 to 4 accepted (bit n for mode n) */
  int16_t planeMap[16];    /* 1104: host, 0 to 15 */
  uint8_t unused1136[8];   /* 1136 */
  int32_t freeSpace;       /* 1144: bytes the host can take; the plug-in may overwrite it */
  uint32_t sizeAddress32;  /* 1148: zero, see `sizeProc` */
  uint8_t unused1152[40];  /* 1152 */
  uint32_t windowAddress32; /* 1192: zero, see `window` */
  uint8_t unused1196[14];  /* 1196 */
  uint8_t pluginState;     /* 1210: the plug-in's, kept between calls */
  uint8_t keepSourceOpen;  /* 1211: host, 0: the plug-in closes its source after each acquisition */
  uint8_t unused1212[236]; /* 1212 */
} AcquireRecord;
#pragma pack(pop)

ACQUIRE_STATIC_ASSERT(sizeof(AcquireRecord) == 1448, "AcquireRecord size");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, maxData) == 12, "maxData");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, imageMode) == 16, "imageMode");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, planes) == 24, "planes");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, resolutionX) == 28, "resolutionX");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, redTable) == 36, "redTable");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, greenTable) == 292, "greenTable");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, blueTable) == 548, "blueTable");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, dataAddress32) == 804, "dataAddress32");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, top) == 808, "top");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, lastPlane) == 818, "lastPlane");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, columnBytes) == 820, "columnBytes");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, rowBytes) == 824, "rowBytes");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, planeBytes) == 828, "planeBytes");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, wideVersion) == 832, "wideVersion");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, data) == 840, "data");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, abortProc) == 848, "abortProc");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, progressProc) == 856, "progressProc");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, sizeProc) == 864, "sizeProc");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, window) == 872, "window");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, hideInterface) == 880, "hideInterface");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, sourceName) == 884, "sourceName");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, sourceProc) == 952, "sourceProc");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, hostFlag) == 1090, "hostFlag");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, hostSignature) == 1092, "hostSignature");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, hostModes) == 1100, "hostModes");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, planeMap) == 1104, "planeMap");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, freeSpace) == 1144, "freeSpace");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, sizeAddress32) == 1148, "sizeAddress32");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, windowAddress32) == 1192, "windowAddress32");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, pluginState) == 1210, "pluginState");
ACQUIRE_STATIC_ASSERT(offsetof(AcquireRecord, keepSourceOpen) == 1211, "keepSourceOpen");

/* An entry point: selector, the host's record, the plug-in's data word (0
 * before the first call of an acquisition, the same word for every call),
 * and the result word the plug-in sets. */
typedef void (*AcquireEntryPoint)(int16_t selector, AcquireRecord* record, int32_t* data, int16_t* result);

/* The description of one entry, exported as "PiMI<n>" (n = 1 to 9). `kind`
 * is the plug-in's own (3 by custom; the host does not read it);
 * `menuText` is the text of the entry's item in File > Acquire. */
typedef struct AcquireEntryInfo {
  uint16_t kind;
  char menuText[62];
} AcquireEntryInfo;
ACQUIRE_STATIC_ASSERT(sizeof(AcquireEntryInfo) == 64, "AcquireEntryInfo size");

/* Declares entry n of a module: its description and its entry point, e.g.
 *   ACQUIRE_ENTRY(1, "My Scanner...")    (no semicolon after it)
 *   ACQUIRE_ENTRYPOINT(1) { ...selector, record, data, result... } */
#ifdef __cplusplus
#define ACQUIRE_ENTRY(n, text)                                                          \
  extern "C" {                                                                          \
  __attribute__((visibility("default"))) extern const AcquireEntryInfo PiMI##n;         \
  const AcquireEntryInfo PiMI##n = {3, text};                                           \
  }
#else
#define ACQUIRE_ENTRY(n, text) ACQUIRE_EXPORT const AcquireEntryInfo PiMI##n = {3, text};
#endif
#define ACQUIRE_ENTRYPOINT(n) \
  ACQUIRE_EXPORT void ENTRYPOINT##n(int16_t selector, AcquireRecord* record, int32_t* data, int16_t* result)

#endif
