// What the test acquire plug-in hands over, set by the test before an
// acquisition, and what it saw (tests/plugins/test_acquire.cpp).
#pragma once

#include <cstdint>

struct TestAcquireScenario {
  int16_t mode;
  int16_t width;
  int16_t height;
  int16_t depth;
  int16_t planes;
  int16_t planar;        // 1: one channel at a time (column bytes 1)
  int16_t rowsPerBlock;
  int16_t failSelector;  // the selector whose call returns failResult (-1 none)
  int16_t failResult;
  int16_t badBlock;      // 1 bottom below the image, 2 row bytes too short, 3 a plane out of range
  int16_t nullFirst;     // no data at the first continue
  int16_t cancelAtContinue;  // the continue (1-based) that returns 1 (cancelled)
  int16_t stopAtContinue;    // the continue (1-based) during which stopAction runs
  void (*stopAction)();      // the host's stop arriving during that call (the test's)
  int32_t resolution;    // 16.16
  int32_t maxData;       // set in prepare when nonzero
  // Seen by the plug-in:
  char log[64];          // the selectors called, as digits; 'X' bad host fields, 'D' a changed data word
  int32_t imageBytes;    // the host's size callback after start
  int32_t continues;
  int32_t blocksLive;    // 1 while its block is allocated
};

// The pattern: sample c of pixel (x, y), a pixel of the one-bit image, an
// index of the indexed image and its table.
inline uint8_t TestSample(int x, int y, int c) { return static_cast<uint8_t>(x * 3 + y * 5 + c * 60); }
inline bool TestBlack(int x, int y) { return ((x ^ y) & 4) != 0; }
inline uint8_t TestIndex(int x, int y) { return static_cast<uint8_t>(x + 2 * y); }
inline uint8_t TestRed(int i) { return static_cast<uint8_t>(i); }
inline uint8_t TestGreen(int i) { return static_cast<uint8_t>(255 - i); }
inline uint8_t TestBlue(int i) { return static_cast<uint8_t>(i / 2); }
