// The image readers behind the open dispatcher. Each reads from
// gImage->fileHandle, fills the image record, the working bitmap and (for
// gray and color images) the sample store, and returns Done (with a notice
// for the user when it had one) or its failure with the message that says
// why.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"

Status ReadTiff();
Status ReadMacPaint();
Status ReadPcx();
Status ReadRanvelle();
Status ReadNetpbm();  // P1 to P6
Status ReadBmp();
Status ReadPng();
Status ReadJpeg();
Status ReadGif();   // the first image
Status ReadWebp();  // a still image

// An enhanced metafile held in memory: the source of kind kSourceMetafile
// (Paste as New, a dropped picture).
struct MetafileBytes {
  const uint8_t* data;
  size_t size;
};
// Plays the metafile into an RGB image (raster/metafile_reader.cpp says
// what it draws and at what size). Failed with message 1949 when its
// records are damaged, before anything is landed.
Status ReadMetafile(const MetafileBytes* source);
// The same from gImage->fileHandle, read whole.
Status ReadMetafileFile();
// The header record with the EMF signature opens the bytes (at least the
// 88 bytes of the base header).
bool IsMetafile(const uint8_t* bytes, size_t size);

// PackBits: a count byte n from 0 to 127 copies the next n + 1 bytes, from
// -127 to -1 repeats the next byte 1 - n times, -128 is skipped. Fills
// exactly `count` bytes of `dst` (a run passing the end is cut there) from
// src[0..srcLength). Returns the source bytes used, or -1 when the source
// ends before the row is complete.
int32_t UnpackBits(const uint8_t* src, int32_t srcLength, uint8_t* dst, int32_t count);
