// What the fake data source manager (tests/plugins/fake_twain.cpp) offers
// Scangate, and what it saw.
#pragma once

#include <cstdint>

struct FakeTwainScenario {
  int32_t nativeOnly;    // memory transfers refused
  int32_t firstTooWide;  // the first image is 30001 pixels wide
  uint16_t pixelType;    // TWPT_*
  uint16_t flavor;       // TWPF_*
  int32_t bits;          // bits per sample (1 or 4)
  int32_t width;
  int32_t height;
  // M/m manager opened/closed, S/s source opened/closed, E/e enabled/
  // disabled, R transfer ready, C close requested, B a block, X transfer ended.
  char log[96];
};

// Byte b of row y of the image's rows.
inline uint8_t FakeTwainByte(int y, int b) { return static_cast<uint8_t>(0x0F + 0x10 * ((y + b) % 16)); }
