// One-bit rows: the layout of every bitmap the program keeps or draws (the
// working bitmap, its mask, template and backup planes, the separation's
// maps, the thin skeleton, decoded one-bit rows): eight pixels a byte, the
// leftmost in bit 0x80. The one home of reading and writing such a pixel.
#pragma once

#include <cstdint>

// The bit of pixel `x` within its byte.
inline uint8_t PixelMask(int64_t x) { return static_cast<uint8_t>(0x80 >> (x & 7)); }

// Pixel `x` of `row` (x >= 0): 1 or 0.
inline int GetBit(const uint8_t* row, int64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(uint8_t* row, int64_t x) { row[x >> 3] |= PixelMask(x); }
inline void ClearBit(uint8_t* row, int64_t x) { row[x >> 3] &= static_cast<uint8_t>(~PixelMask(x)); }

// Bytes of a bitmap row of `pixels` pixels: rows are padded to 32 bits.
constexpr int32_t BitmapRowBytes(int32_t pixels) { return ((pixels + 31) & ~31) / 8; }
