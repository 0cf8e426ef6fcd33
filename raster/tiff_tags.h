// The numbers of the TIFF format that the TIFF reader and the TIFF writer
// use: tags, field types, compressions and the values of a few tags.
#pragma once

#include <cstdint>

namespace TiffTag {
inline constexpr uint16_t subfileType = 255;
inline constexpr uint16_t imageWidth = 256;
inline constexpr uint16_t imageLength = 257;
inline constexpr uint16_t bitsPerSample = 258;
inline constexpr uint16_t compression = 259;
inline constexpr uint16_t photometric = 262;
inline constexpr uint16_t fillOrder = 266;
inline constexpr uint16_t stripOffsets = 273;
inline constexpr uint16_t samplesPerPixel = 277;
inline constexpr uint16_t rowsPerStrip = 278;
inline constexpr uint16_t stripByteCounts = 279;
inline constexpr uint16_t minSampleValue = 280;
inline constexpr uint16_t maxSampleValue = 281;
inline constexpr uint16_t xResolution = 282;
inline constexpr uint16_t yResolution = 283;
inline constexpr uint16_t planarConfig = 284;
inline constexpr uint16_t t4Options = 292;
inline constexpr uint16_t predictor = 317;
inline constexpr uint16_t colorMap = 320;
inline constexpr uint16_t tileWidth = 322;
inline constexpr uint16_t tileLength = 323;
inline constexpr uint16_t tileOffsets = 324;
inline constexpr uint16_t tileByteCounts = 325;
inline constexpr uint16_t extraSamples = 338;
}  // namespace TiffTag

// Field types of a directory entry.
namespace TiffType {
inline constexpr uint16_t byte = 1;
inline constexpr uint16_t shortValue = 3;
inline constexpr uint16_t longValue = 4;
inline constexpr uint16_t rational = 5;
}  // namespace TiffType

namespace TiffCompression {
inline constexpr int32_t none = 1;
inline constexpr int32_t ccittHuffman = 2;  // CCITT modified Huffman, rows byte-aligned
inline constexpr int32_t ccittGroup3 = 3;   // one- or two-dimensional (T4Options bit 0)
inline constexpr int32_t ccittGroup4 = 4;
inline constexpr int32_t lzw = 5;
inline constexpr int32_t deflate = 8;
inline constexpr int32_t wordAligned = 32771;  // uncompressed rows padded to a word
inline constexpr int32_t packBits = 32773;
inline constexpr int32_t deflateOld = 32946;  // Deflate under its earlier number
}  // namespace TiffCompression

// PhotometricInterpretation.
namespace TiffPhotometric {
inline constexpr int16_t whiteIsZero = 0;
inline constexpr int16_t blackIsZero = 1;
inline constexpr int16_t rgb = 2;
inline constexpr int16_t palette = 3;
inline constexpr int16_t separated = 5;  // CMYK
}  // namespace TiffPhotometric

inline constexpr int32_t kTiffPlanarSeparate = 2;       // PlanarConfiguration: one plane per sample
inline constexpr int32_t kTiffPredictorHorizontal = 2;  // Predictor: horizontal differencing
inline constexpr uint32_t kTiffFillOrderReversed = 2;   // FillOrder: least significant bit first
inline constexpr uint32_t kTiffT4TwoDimensional = 1;    // T4Options bit: rows may be two-dimensional
