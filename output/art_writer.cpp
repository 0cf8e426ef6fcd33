// The vector-art document writer: SaveArt, the page scale, the EPS header
// with its prolog and setup, the trailer, and the DOS EPS binary header that
// wraps a TIFF preview.
#include "output/art_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/separation.h"
#include "engine/settings.h"
#include "output/metafile_writer.h"
#include "output/stream.h"
#include "output/svg_pdf_writers.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/pixel_writers.h"

// Both are page sizes in points, set by ComputePageScale and written into the BoundingBox and
// TemplateBox comments.
int32_t gPageWidth = 0;
int32_t gPageHeight = 0;
// The preview kind for the save in progress: SaveArt sets it to header-only for the clipboard
// format and otherwise copies the preferences, and both header and trailer read it instead of the
// preferences.
int16_t gEffectivePreview = 0;
// Used only for the metafile format; SaveArt checks each of the three function pointers for null
// before calling it.
MetafileWriter gMetafileWriter = {CreateArtMetafile, WriteMetafilePath, CloseArtMetafile};
// Byte offsets of the PostScript section: with a TIFF preview the start is 30, just past the
// binary header, and the trailer sets the end from the file position after flushing.
int32_t gPostScriptStart = 0;
int32_t gPostScriptEnd = 0;

namespace {

// The print prolog as raw bytes with no terminator, so its length comes from sizeof.
const uint8_t kProlog[] = {
#include "prolog.inc"
};

// gPrologLoaded is reset at the start of every header and is true only when a preview is written,
// the prolog has not been marked unavailable and it is not empty.
bool gPrologUnavailable = false;
bool gPrologLoaded = false;

int16_t FormatCode() { return gPrefs->outputFormat; }

void Line(const char* text) { OutLine(text); }

// Copies a name without its trailing blanks.
void TrimmedName(const char* name, char* out, size_t size) {
  // strnlen stops at size - 1, so the terminator always fits even when name has none within size;
  // "Ann   " becomes "Ann". size must be at least 1.
  size_t n = strnlen(name, size - 1);
  while (n > 0 && name[n - 1] == ' ') --n;
  memcpy(out, name, n);
  out[n] = 0;
}

// Least significant byte first; 30 is written as 1E 00 00 00. The cast to unsigned keeps the
// shifts defined for negative values.
void PutLittle32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// The prolog for art whose colors are read by the plain rule (the default):
// the process paints k, K, x and X paint the RGB that the screen shows,
// (1 - c)(1 - k) for red and likewise green and blue, instead of handing the
// CMYK to the interpreter's own color conversion, which would show other
// colors. Made once from the print prolog, of which it differs only there.
const std::string& ScreenProlog() {
  // Built on first use and kept for the run. The search resumes past the inserted text, so a
  // replacement is never rescanned; the _rgbk definition goes in only where the anchor is found.
  // Tracing it with c=0.2, m=0, y=1, k=0.5 leaves R=0.4, G=0.5, B=0 for setrgbcolor.
  static const std::string text = [] {
    std::string t(reinterpret_cast<const char*>(kProlog), sizeof kProlog);
    const std::string from = "/setcmykcolor load _paint", to = "/_rgbk cvx _paint";
    for (size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += to.size()) t.replace(at, from.size(), to);
    const std::string anchor = "/_paint { ] cvx } def\r";
    size_t at = t.find(anchor);
    if (at != std::string::npos)
      t.insert(at + anchor.size(),
               "% c m y k -> the RGB the screen shows for it.\r"
               "/_rgbk { 1 exch sub 4 1 roll 3 { 1 exch sub 3 index mul 3 1 roll } repeat 4 -1 roll pop\r"
               "  setrgbcolor } def\r");
    return t;
  }();
  return text;
}

// True when a path paints with a process or custom color: black-and-white
// art keeps the print prolog byte for byte.
bool ArtHasColors() {
  // Any one path with a fill or stroke kind at or above kPaintProcess counts; with no paths the
  // result is false and the print prolog is used.
  for (int32_t i = 0; i < gPathCount; ++i) {
    const PathRecord& p = gPaths[i];
    if (p.fillKind >= kPaintProcess || p.strokeKind >= kPaintProcess) return true;
  }
  return false;
}

}  // namespace

// PrologBytes and PrologSize test the same condition, so a pair of calls names the same text as
// long as the color setting and the paths do not change between them.
const uint8_t* PrologBytes() {
  if (PrintColorsOn() || !ArtHasColors()) return kProlog;
  return reinterpret_cast<const uint8_t*>(ScreenProlog().data());
}
int32_t PrologSize() {
  if (PrintColorsOn() || !ArtHasColors()) return static_cast<int32_t>(sizeof kProlog);
  return static_cast<int32_t>(ScreenProlog().size());
}
void SetPrologUnavailable(bool unavailable) { gPrologUnavailable = unavailable; }

// 12-hour clock: hour 0 shows as 12 AM, hour 12 as 12 PM, and hour 13 with minute 5 as "1:05 PM";
// the month is made 1-based and the year full. "%%%%" prints as "%%".
void FormatCreationDate(const struct tm& when, char* text, int size) {
  int hour = when.tm_hour;
  const char* half = hour < 12 ? "AM" : "PM";
  int shown = hour % 12 == 0 ? 12 : hour % 12;
  snprintf(text, static_cast<size_t>(size), "%%%%CreationDate: (%d/%d/%d) (%d:%02d %s)", when.tm_mon + 1,
           when.tm_mday, when.tm_year + 1900, shown, when.tm_min, half);
}

// Points per pixel are 72 over the resolution, with 72 dpi assumed where none is set. If the
// padded width or the height would pass the format's limit, both axes shrink by the same factor.
// Example: 2000 bits per row at 72 dpi in an EPS3-or-older format gives sx = sy = 1296/2000 =
// 0.648 and a width of 1296. The output scales are fixed point with 32 fraction bits, times 10 and
// divided by gArtScale.
void ComputePageScale() {
  double rx = gImage->resolutionX > 0 ? gImage->resolutionX : 72;
  double ry = gImage->resolutionY > 0 ? gImage->resolutionY : 72;
  double sx = 72 / rx, sy = 72 / ry;
  double limit = FormatCode() <= kFormatEps3 ? 1296 : 72000;
  double padded = gImage->rowBits > 0 ? gImage->rowBits : 1;
  double height = gImage->height > 0 ? gImage->height : 1;
  if (limit / padded < sx) {
    sy = sy * (limit / padded) / sx;
    sx = limit / padded;
  }
  if (limit / height < sy) {
    sx = sx * (limit / height) / sy;
    sy = limit / height;
  }
  double f = gArtScale > 0 ? gArtScale : 1;
  gOutScaleX = std::llround(sx * 10 * 4294967296.0 / f);
  gOutScaleY = std::llround(sy * 10 * 4294967296.0 / f);
  // Adding 0.9 before truncating rounds up any fraction above 0.1.
  gPageWidth = static_cast<int32_t>(padded * sx + 0.9);
  gPageHeight = static_cast<int32_t>(height * sy + 0.9);
}

// Overwrites the first 30 bytes in place. The header writes it once with zero offsets to reserve
// the space, and the trailer writes it again once the offsets are known. Without an open file it
// does nothing.
void WriteDosEpsHeader() {
  int16_t file = OutFile();
  if (file == kNoFile) return;
  uint8_t header[30] = {0xC5, 0xD0, 0xD3, 0xC6};
  PutLittle32(header + 4, gPostScriptStart);
  PutLittle32(header + 8, gPostScriptEnd - gPostScriptStart);
  PutLittle32(header + 12, 0);
  PutLittle32(header + 16, 0);
  PutLittle32(header + 20, gTiffStart);
  PutLittle32(header + 24, gTiffEnd - gTiffStart);
  header[28] = header[29] = 0xFF;
  FileSeek(file, 0, kSeekSet);
  WriteChecked(file, 30, header);
}

// The placeholder binary header must come before any text so the PostScript starts at byte 30. The
// page scale is computed before the early return, so every format gets it.
void WriteArtHeader() {
  int16_t code = FormatCode();
  bool binaryHeader = code < kFormatMetafile && IsTiffPreview(gEffectivePreview);
  gPrologLoaded = false;
  if (binaryHeader) {
    gPostScriptStart = gPostScriptEnd = 0;
    gTiffStart = gTiffEnd = 0;
    WriteDosEpsHeader();
    gPostScriptStart = 30;
  }
  ComputePageScale();
  // These formats write their own headers, so no PostScript comments or prolog are written for
  // them.
  if ((code >= kFormatMetafile && code <= kFormatRetired) || code == kFormatSvg || code == kFormatPdf) return;

  char text[kNameBufferSize * 2 + 64];
  OutString("%!PS-Quenda-");
  OutString(code < kFormatEps3 ? "2.0" : "3.0");
  if (gEffectivePreview != kPreviewNone) OutString(code < kFormatEps3 ? " EPSF-1.2" : " EPSF-3.0");
  Line("\r%%Creator:Quenda Tessary\xAA 4.0");

  char user[kNameBufferSize], organization[kNameBufferSize];
  TrimmedName(gDocument->userName, user, sizeof user);
  TrimmedName(gDocument->userOrganization, organization, sizeof organization);
  snprintf(text, sizeof text, "%%%%For: (%s) (%s)", user, organization);
  Line(text);
  snprintf(text, sizeof text, "%%%%Title: (%s)", gImage->docName);
  Line(text);
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  FormatCreationDate(local, text, sizeof text);
  Line(text);
  snprintf(text, sizeof text, "%%%%BoundingBox:0 0 %d %d", gPageWidth, gPageHeight);
  Line(text);

  WriteColorComments();

  bool preview = gEffectivePreview != kPreviewNone;
  switch (code) {
    case kFormatEps11:
      Line("%%DocumentProcSets: Quenda_Vexmoor_1.1 0 0");
      break;
    case kFormatEps88: {
      static const char* const kSets[] = {"Quenda_packedarray 1.0 0", "Quenda_cmykcolor 1.1 0",
                                          "Quenda_cshow 1.1 0", "Quenda_customcolor 1.0 0",
                                          "Quenda_Vexmoor88 1.19 0"};
      for (const char* set : kSets) {
        snprintf(text, sizeof text, "%%%%DocumentProcSets: %s", set);
        Line(text);
        if (preview) {
          snprintf(text, sizeof text, "%%%%DocumentSuppliedProcSets: %s", set);
          Line(text);
        }
      }
      break;
    }
    case kFormatEps3:
      Line(preview ? "%%DocumentSuppliedResources: procset Quenda_packedarray 2.0 0"
                   : "%%DocumentNeededResources: procset Quenda_packedarray 2.0 0");
      Line("%%+ procset Quenda_cshow 1.1 0");
      Line("%%+ procset Quenda_customcolor 1.0 0");
      Line("%%+ procset Quenda_Vexmoor_QV3 1.0 3");
      break;
    default:  // 3 and 7
      Line(preview ? "%%DocumentSuppliedResources: procset Quenda_level2_QV5 1.0 0"
                   : "%%DocumentNeededResources: procset Quenda_level2_QV5 1.0 0");
      Line("%%+ procset Quenda_VexmoorA_QV5 1.0 0");
      Line("%QV5_FileFormat 1.1");
      break;
  }
  Line("%QV3_IncludePlacedImages");
  // Formats up to EPS88 use the standard %% prefix here; later ones use the program's own prefix.
  OutString(code <= kFormatEps88 ? "%%" : "%QV3_");
  snprintf(text, sizeof text, "TemplateBox:0 0 %d %d", gPageWidth, gPageHeight);
  Line(text);
  static const char* const kPreviewWords[] = {"None", "Header", "Macintosh_Pic", "Macintosh_ColorPic",
                                              "PC_TIFF", "PC_TIFF"};
  int16_t p = gEffectivePreview;
  OutString(code <= kFormatEps88 ? "%%DocumentPreview: " : "%QV3_DocumentPreview: ");
  // Kinds outside 0 to 5 are written as "None"; kinds 4 and 5 give the same word.
  Line(p >= 0 && p <= 5 ? kPreviewWords[p] : "None");
  Line("%%EndComments");

  // The prolog is embedded only alongside a preview. Otherwise EPS3 and later formats name the
  // resources to include, and older formats carry no prolog.
  gPrologLoaded = preview && !gPrologUnavailable && PrologSize() > 0;
  if (code >= kFormatEps3) {
    Line("%%BeginProlog");
    if (!gPrologLoaded) {
      if (code == kFormatEps3) {
        Line("%%IncludeResource: procset Quenda_packedarray 2.0 0");
        Line("Quenda_packedarray /initialize get exec");
        Line("%%IncludeResource: procset Quenda_cshow 1.1 0");
        Line("%%IncludeResource: procset Quenda_customcolor 1.0 0");
        Line("%%IncludeResource: procset Quenda_Vexmoor_QV3 1.0 1");
      } else {
        Line("%%IncludeResource: procset Quenda_level2_QV5 1.0 0");
        Line("%%IncludeResource: procset Quenda_VexmoorA_QV5 1.0 0");
      }
    }
  }
  // Design note: generations 0 and 1 with a header have no prolog of their
  // own; like every other file with a header they carry the one prolog the
  // program has, which defines the generation-3 procsets.
  if (gPrologLoaded) {
    // Buffered text has to reach the file first, or the prolog bytes written straight to it would
    // land ahead of comments still in the buffer.
    OutFlush();
    WriteChecked(OutFile(), PrologSize(), PrologBytes());
  }
  Line("%%EndProlog");
  Line("%%BeginSetup");
  switch (code) {
    case kFormatEps11:
      Line("Quenda_Vexmoor_1.1 begin");
      Line("n");
      break;
    case kFormatEps88:
      Line("Quenda_cshow /initialize get exec");
      Line("Quenda_customcolor /initialize get exec");
      Line("Quenda_Vexmoor88 /initialize get exec");
      break;
    case kFormatEps3:
      Line("Quenda_cshow /initialize get exec");
      Line("Quenda_customcolor /initialize get exec");
      Line("Quenda_Vexmoor_QV3 /initialize get exec");
      break;
    default:
      Line("Quenda_level2_QV5 /initialize get exec");
      Line("Quenda_VexmoorA_QV5 /initialize get exec");
      break;
  }
  Line("%%EndSetup");
  // "0 A" and "0 O" are written for EPS88 and later only.
  if (code >= kFormatEps88) {
    Line("0 A");
    Line("0 O");
  }
  Line("0 g");
  Line("0 G");
  Line("0 i");
  Line("2 J 0 j 1 w 2 M []0 d");
  if (code <= kFormatEps88) {
    Line("%%Note:");
  } else {
    Line("%QV3_Note:");
    Line("0 D");
  }
}

// Each format's terminate calls run in the reverse order of its initialize calls in the setup.
void WriteArtTrailer() {
  int16_t code = FormatCode();
  Line("%%PageTrailer");
  switch (code) {
    case kFormatEps11:
      Line("%%Trailer");
      Line("_E end");
      break;
    case kFormatEps88:
      Line("%%Trailer");
      Line("Quenda_Vexmoor88 /terminate get exec");
      Line("Quenda_customcolor /terminate get exec");
      Line("Quenda_cshow /terminate get exec");
      Line("Quenda_packedarray /terminate get exec");
      break;
    case kFormatEps3:
      Line("gsave annotatepage grestore showpage");
      Line("%%Trailer");
      Line("Quenda_Vexmoor_QV3 /terminate get exec");
      Line("Quenda_customcolor /terminate get exec");
      Line("Quenda_cshow /terminate get exec");
      Line("Quenda_packedarray /terminate get exec");
      break;
    default:
      Line("gsave annotatepage grestore showpage");
      Line("%%Trailer");
      Line("Quenda_VexmoorA_QV5 /terminate get exec");
      Line("Quenda_level2_QV5 /terminate get exec");
      break;
  }
  Line("%%EOF");

  // After the flush, the file position marks where the PostScript ends. The preview is appended
  // there, and the binary header is rewritten last, with gTiffStart and gTiffEnd as they stand
  // after the preview.
  if (code < kFormatMetafile && IsTiffPreview(gEffectivePreview)) {
    OutFlush();
    if (gUserAbort) return;
    gPostScriptEnd = FileSeek(OutFile(), 0, kSeekCur);
    // The black-and-white preview of a gray or color image is its two-level
    // separation (threshold 50 %), made into a bitmap of its own (the
    // working bitmap is the document's) and written as a one-bit image.
    uint8_t* block = nullptr;
    uint8_t* twoLevel = nullptr;
    // A separation is made only for a black-and-white preview of an image with two or more
    // samples; otherwise a null bitmap is passed to the preview writer.
    if (gEffectivePreview == kPreviewTiffBw && gImage->samplesPerPixel >= 2) {
      twoLevel = AllocBitmap(&block);
      // A failed allocation is reported as lack of memory, and a user's stop takes precedence over
      // either failure.
      Status separated = twoLevel ? SeparateTwoLevel(twoLevel) : Failed(kStrInsufficientMemory);
      if (!separated.ok() && !gUserAbort) StopWith(separated.message);
    }
    if (!gUserAbort) WriteTiffPreview(OutFile(), twoLevel);
    if (block) FreeBitmap(&block, &twoLevel);
    // On a stop, the header keeps its zero placeholder offsets.
    if (!gUserAbort) WriteDosEpsHeader();
  }
}

// The clipboard format or the selected-art-only flag limits output to selected paths; otherwise
// every path is written.
bool ArtPathWritten(const PathRecord* path) {
  bool selectedOnly = FormatCode() == kFormatClipboard || gDocument->Test(Flag::selectedArtOnly);
  return !selectedOnly || (path->pathFlags & PathFlag::selected);
}

// A scratch write sets the clipboard flag and leaves the modified and untitled flags alone. Every
// return path clears the clipboard flag again.
Status SaveArt(const char* path, int scratch) {
  gUserAbort = 0;
  if (scratch) gDocument->Set(Flag::writingClipboard);
  int16_t code = FormatCode();
  bool metafile = code == kFormatMetafile;
  if (metafile) {
    if (!gMetafileWriter.create || !gMetafileWriter.create(path)) {
      gDocument->Clear(Flag::writingClipboard);
      return Failed(gMetafileWriter.create ? DiskMessage() : kStrNoMetafileWriter);
    }
  } else if (Status opened = OutOpen(path); !opened.ok()) {
    gDocument->Clear(Flag::writingClipboard);
    return opened;
  }
  // The pending redraw is held off during the write and put back afterwards, whether the save
  // succeeds or fails.
  bool redraw = gDocument->Test(Flag::redrawPending);
  gDocument->Clear(Flag::redrawPending);
  gDocument->Set(Flag::artOutputRunning);
  // Restored after writing, whatever the writers did to it.
  int16_t savedPreview = gPrefs->previewKind;
  gEffectivePreview = code == kFormatClipboard ? int16_t{kPreviewHeaderOnly} : gPrefs->previewKind;

  WriteArtHeader();
  gFlattenedCurves = 0;
  ResetPathWriter();

  PdfDocument pdf;
  // The retired format gets only the open and close: its header returns early and no paths or
  // trailer follow.
  if (!gUserAbort && code != kFormatRetired) {
    if (code == kFormatDxf) WriteDxfHeader();
    if (code == kFormatSvg) WriteSvgHeader();
    if (code == kFormatPdf) WritePdfHeader(&pdf);
    int32_t count = gPathCount;
    for (int32_t i = 0; i < count; ++i) {
      // A stop leaves the loop, and gUserAbort then skips the trailer.
      if (PollUserAbort()) break;
      const PathRecord* r = &gPaths[i];
      if (!ArtPathWritten(r)) {
        // left out of a copy of the selection
      } else if (metafile) {
        if (gMetafileWriter.writePath) gMetafileWriter.writePath(r);
      } else if (code == kFormatDxf) {
        WriteDxfPath(r);
      } else if (code == kFormatSvg) {
        WriteSvgPath(r);
      } else if (code == kFormatPdf) {
        WritePdfPath(&pdf, r);
      } else {
        WritePath(r);
      }
      // count is at least 1 inside the loop; the 64-bit product avoids overflow, and path 3 of 4
      // shows 75.
      ShowProgress(static_cast<int16_t>((i + 1) * int64_t{100} / count), LoadString(kStrProcessing));
    }
    if (!gUserAbort && !metafile) {
      if (code == kFormatDxf) {
        WriteDxfTrailer();
      } else if (code == kFormatSvg) {
        WriteSvgTrailer();
      } else if (code == kFormatPdf) {
        WritePdfTrailer(&pdf);
      } else {
        WriteArtTrailer();
      }
    }
  }

  gPrefs->previewKind = savedPreview;
  // Closing puts the new file in the old one's place only when everything
  // was written; after a failure or a stop the old file stays untouched.
  if (metafile) {
    bool keep = !gUserAbort;
    // A stop closes without keeping the file. A failed close while keeping becomes a disk error.
    if (gMetafileWriter.close && !gMetafileWriter.close(keep) && keep) StopWith(DiskMessage());
  } else {
    OutClose();
  }
  ShowProgress(0, nullptr);

  Status result = StopStatus();
  // The straight-line notice replaces a plain success only for a real save with line type 0 that
  // flattened at least one curve.
  if (result.ok() && gFlattenedCurves > 0 && !scratch && gConvSettings->lineType == 0)
    result = Done(kStrCurvesInStraightFormat);

  gDocument->Clear(Flag::artOutputRunning);
  gDocument->Clear(Flag::writingClipboard);
  gDocument->Put(Flag::redrawPending, redraw);

  // On failure the art stays marked as modified, so the document still counts as unsaved.
  if (!result.ok()) {
    gDocument->Set(Flag::artModified);
    return result;
  }
  if (!scratch) {
    gDocument->Clear(Flag::artModified);
    gDocument->Clear(Flag::artUntitled);
  }
  return result;
}
