// What our data source manager drives below the TWAIN layer: scanning
// devices behind a table of plain functions. The SANE devices
// (plugins/twain/sane_device.cpp) are the real table; the manager's tests
// install a table of their own. A source's user interface (the Qt dialog,
// plugins/twain/source_dialog.cpp) works through the same table.
#pragma once

#include <cstdint>

// The kinds of image a device scans.
enum ScanMode : int { kScanLineArt = 0, kScanGray = 1, kScanColor = 2 };

// What to scan: mode, bits per sample (1 for line art; 8 or 16 otherwise),
// resolution in dots per inch and the area in millimetres from the top
// left of the bed.
struct ScanSettings {
  int mode;
  int depth;
  int dpi;
  double left, top, right, bottom;
};

// What a device allows: resolutions and the bed, in millimetres.
struct ScanLimits {
  int minDpi, maxDpi;
  double width, height;
  bool depth16;  // 16-bit samples offered
};

// The frame of a scan that has started: pixels, rows, bytes of one row as
// the device delivers them, bits per sample and channels (1 or 3). Line art
// rows come with 1 = black, bit 0x80 leftmost.
struct ScanFrame {
  int32_t width;
  int32_t height;
  int32_t rowBytes;
  int depth;
  int channels;
};

struct ScanDevices {
  // Starts and ends the use of the devices (the manager's open and close).
  bool (*begin)();
  void (*end)();
  // The devices present now: their number and each one's name.
  int (*count)();
  const char* (*name)(int index);
  // Opens the named device (one at a time), with its settings and limits.
  bool (*open)(const char* name, ScanSettings* settings, ScanLimits* limits);
  void (*close)();
  // Starts a scan; false when the device cannot scan so.
  bool (*start)(const ScanSettings& settings, ScanFrame* frame);
  // Reads up to `rows` whole rows into `out` (rows rowBytes apart); the
  // rows read, 0 at the end of the image, -1 on a failure.
  int32_t (*readRows)(uint8_t* out, int32_t rows);
  // Ends the scan in progress, read to its end or not.
  void (*cancel)();
};

// The table in use: the SANE devices in the manager library (a test links
// its own).
extern const ScanDevices* gScanDevices;
extern const ScanDevices kSaneDevices;
