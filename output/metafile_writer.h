// The enhanced metafile writer (art format 4): the art as the records of the
// published EMF format, written through the output stream, so that other
// programs place it at the image's physical size. It is the art writer's
// installed metafile writer (gMetafileWriter, output/art_writer.h).
//
// The file: the header (bounds, frame in hundredths of a millimetre, the
// description "Quenda Tessary", NUL, the image's file name, NUL, NUL), the
// winding fill rule, the white background over the whole image, then every
// path in the screen colors of its paints: a filled one as a path bracket
// (move, lines and Beziers, closed) filled or stroked and filled, one only
// stroked as the move, lines and Beziers drawn with the pen; pens are
// geometric with square caps and mitered joins, brushes solid. Last the
// end-of-file record.
//
// Coordinates: the reference device has one device pixel per art unit, so
// the records carry the art's own coordinates (x right, y down, 16-bit
// points) and the frame scales them to the image's physical size.
#pragma once

#include <cstdint>

#include "raster/emf_format.h"

struct PathRecord;

// The metafile writer's three calls (see MetafileWriter): open the output
// stream and write the header; draw one path; patch the header's byte and
// record counts and put the file in place (keep) or discard it.
bool CreateArtMetafile(const char* path);
void WriteMetafilePath(const PathRecord* path);
bool CloseArtMetafile(bool keep);

// The frame of the image in hundredths of a millimetre (right, bottom):
// the true width and height over their resolutions (72 when unknown),
// truncated.
void MetafileFrame(int32_t* right, int32_t* bottom);
