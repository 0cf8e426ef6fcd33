/*
 * Builds the Info palette's texts from the path records, the document and the image info.
 * ComputeInfoFigures fills in the counts and lets SelectionPaint set the fill, stroke and weight
 * of the selection. It then names the pixel image's mode, size and resolution. PaintText turns one
 * side of a path's paint into its text. Where the selected paths differ, a field shows the Mixed
 * string.
 */
#include "shell/info.h"

#include <cstdio>
#include <cstring>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/sample_store.h"

namespace {

// Rounds a byte of 0 to 255 to the nearest percent: 128 gives (12800 + 127) / 255 = 50, 255 gives
// 100, and 1 gives 0.
int Percent(int b) { return (b * 100 + 127) / 255; }

std::string Number(long n) { return std::to_string(n); }

// The first selected path is the reference that the other selected paths are compared with.
const PathRecord* FirstSelected() {
  for (int32_t i = 0; i < gPathCount; ++i)
    if (gPaths[i].pathFlags & PathFlag::selected) return &gPaths[i];
  return nullptr;
}

bool FillDiffers(const PathRecord& a, const PathRecord& b) {
  // Colors are compared on all four bytes, and the kind, tint and custom index also count.
  return a.fillKind != b.fillKind || memcmp(a.fillColor, b.fillColor, 4) != 0 || a.fillTint != b.fillTint ||
         a.fillCustom != b.fillCustom;
}
bool StrokeDiffers(const PathRecord& a, const PathRecord& b) {
  return a.strokeKind != b.strokeKind || memcmp(a.strokeColor, b.strokeColor, 4) != 0 ||
         a.strokeTint != b.strokeTint || a.strokeCustom != b.strokeCustom;
}

void SelectionPaint(InfoFigures* f) {
  if (!gDocument->imageWindow || gPathCount == 0) return;
  const PathRecord* ref = FirstSelected();
  if (!ref) return;
  bool fill = false, stroke = false, weight = false;
  // The loop ends early once all three fields are known to differ.
  for (int32_t i = 0; i < gPathCount && !(fill && stroke && weight); ++i) {
    const PathRecord& p = gPaths[i];
    if (!(p.pathFlags & PathFlag::selected)) continue;
    fill = fill || FillDiffers(p, *ref);
    stroke = stroke || StrokeDiffers(p, *ref);
    weight = weight || p.strokeWeight != ref->strokeWeight;
  }
  const char* mixed = LoadString(kStrMixed);
  f->fill = fill ? mixed : PaintText(ref->fillKind, ref->fillColor, ref->fillTint, ref->fillCustom);
  f->stroke = stroke ? mixed : PaintText(ref->strokeKind, ref->strokeColor, ref->strokeTint, ref->strokeCustom);
  if (weight) {
    f->weight = mixed;
  } else {
    char text[32];
    // The weight is held in tenths of a point, so 15 prints as 1, the decimal separator, 5, then
    // the unit.
    snprintf(text, sizeof text, "%d%c%d %s", ref->strokeWeight / 10, gDocument->decimalSeparator,
             ref->strokeWeight % 10, LoadString(kStrPointsUnit));
    f->weight = text;
  }
}

}  // namespace

std::string PaintText(int kind, const unsigned char color[4], int tint, int custom) {
  switch (kind) {
    case kPaintNone: return LoadString(kStrPaintNone);
    case kPaintWhite:
    case kPaintBlack: {
      int p = Percent(color[3]);
      // A coverage that rounds to 0 percent is shown as White.
      return p > 0 ? FormatString(kStrPercentBlack, p) : std::string(LoadString(kStrPaintWhite));
    }
    case kPaintProcess: {
      // All four channels at zero is named Process White. Otherwise each channel above zero adds
      // its own formatted part, in channel order.
      if (!color[0] && !color[1] && !color[2] && !color[3]) return LoadString(kStrProcessWhite);
      static const int kParts[4] = {275, 276, 277, 301};
      std::string text;
      for (int k = 0; k < 4; ++k)
        if (color[k] > 0) text += FormatString(kParts[k], Percent(color[k]));
      return text;
    }
    case kPaintCustom: {
      const CustomColorEntry* entry = CustomColorAt(custom);
      // The name is measured only within its field, and an index with no entry gives an empty
      // name.
      std::string name = entry ? std::string(entry->name, strnlen(entry->name, sizeof entry->name)) : "";
      // Any tint other than 255 shows its percent before the name.
      if (tint != 255) return Number(Percent(tint)) + LoadString(kStrPercentUnit) + " " + name;
      return name;
    }
    default: return "";
  }
}

InfoFigures ComputeInfoFigures() {
  InfoFigures f;
  bool doc = gDocument->imageWindow != nullptr;
  SelectionPaint(&f);
  f.selectedPaths = Number(gDocument->selectedPathCount);
  // Without an open document the counts show 0 and the template fields stay empty.
  f.selectedPoints = Number(doc ? CountSelectedAnchors() : 0);
  f.paths = Number(gPathCount);
  f.points = Number(doc ? CountAllAnchors() : 0);
  f.colors = Number(doc ? CountArtColors() : 0);
  if (!doc) return f;
  int spp = gImage->samplesPerPixel;
  // Fewer than 2 bits per sample is named bitmap, whatever the sample count; otherwise the mode
  // follows the samples per pixel.
  if (gImage->bitsPerSample < 2) f.mode = LoadString(kStrModeBitmap);
  else if (spp == 1) f.mode = LoadString(kStrModeGray);
  else if (spp == 3) f.mode = LoadString(kStrModeRgb);
  else if (spp == 4) f.mode = LoadString(kStrModeCmyk);
  else f.mode = FormatString(kStrChannels, spp);  // any other sample count is named by its number
  f.width = Number(gImage->width) + " " + LoadString(kStrPixelsUnit);
  f.height = Number(gImage->height) + " " + LoadString(kStrPixelsUnit);
  // A bitmap's bytes come from its row bits, while other modes multiply rows by storePixels and
  // samples per pixel. The size is shown in whole kilobytes, truncated.
  long bytes = gImage->bitsPerSample < 2
                   ? static_cast<long>(gImage->rowBits) * gImage->height / 8
                   : static_cast<long>(gImage->height) * storePixels * spp;
  f.imageSize = Number(bytes / 1024) + LoadString(kStrBlackInitial);
  f.resolution = Number(static_cast<long>(gImage->resolutionX)) + " " + LoadString(kStrPixelsPerInchUnit);
  return f;
}
