/*
 * Tone remapping for Levels. BuildLevelsTable turns black point, gamma and white point into a
 * 256-entry map; the marker, box and histogram helpers convert between those values and dialog
 * positions. While `levelsPending` is set, DisplayRow shows the samples through `levelsTable`
 * without changing them. CommitPendingLevels writes the table into the samples through
 * ApplyLevelsToSamples, which first copies the rows it touches into gLevelsUndo. UndoLevels either
 * hides and restores the pending table or swaps the copied rows back.
 */
#include "engine/levels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "art/render.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/separation.h"
#include "raster/sample_store.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "core/host.h"
#include "core/records.h"

namespace {

// What Undo of a Levels change needs: the samples the last write replaced,
// row after row (the rows the write touched: all of them, or the conversion
// area's row span), and the display table put aside while Undo shows a
// pending change unmapped.
struct LevelsUndoState {
  // Handle of the copied rows, each a whole row of `storeRowLength` bytes; kNoMem when nothing is
  // kept.
  MemHandle samples = kNoMem;
  int32_t top = 0;
  int32_t rows = 0;
  // The pending table saved while Undo shows the identity; only meaningful while `tableAside` is
  // true.
  uint8_t shownTable[256] = {};
  bool tableAside = false;
};
LevelsUndoState gLevelsUndo;

bool AreaSelected() { return gDocument->Test(Flag::pixelSelection); }

// With no area selected, every pixel counts as inside.
bool Inside(int x, int y) {
  return !AreaSelected() || ConversionAreaContains(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void IdentityTable(uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

bool LevelsAreIdentity(const LevelsValues& v) { return v.black == 0 && v.white == 255 && std::fabs(v.gamma - 1.0) < 0.005; }

void BuildLevelsTable(const LevelsValues& v, uint8_t table[256]) {
  // Black is clamped to 253 and white to at least black + 2, so `w - b` is never below 2 and
  // `step` is never a division by zero.
  int b = Clamp(v.black, 0, 253), w = Clamp(v.white, b + 2, 255);
  double g = v.gamma < 0.1 ? 0.1 : v.gamma > 9.99 ? 9.99 : v.gamma;
  double step = 1.0 / (w - b), t = 0;
  for (int i = 0; i < 256; ++i) {
    if (i < b) {
      table[i] = 0;
    } else if (i < w) {
      // `t` is raised only after use, so the black point itself maps to 0. With 0, 1.0 and 255,
      // level i gets t = i / 255 and e = i, which is the identity.
      double e = std::pow(t, 1.0 / g) * 255;
      // The steps add up to whole levels: t = (i - b) / (w - b), within
      // rounding, so a level that lands on a whole value is not cut short.
      table[i] = static_cast<uint8_t>(e + 1e-9 > 255 ? 255 : e + 1e-9);
      t += step;
    } else {
      table[i] = 255;
    }
  }
}

int LevelsMidpoint(const LevelsValues& v) {
  // `s` is the gamma marker's fraction of the way from black to white: gamma 1 gives 0.5, gamma 10
  // gives 0 and gamma 0.1 gives 1. For 0, 1.0 and 255 the midpoint is (127.5 + 0.5) = 128.
  double s = 0.5 - 0.5 * std::log10(v.gamma);
  int m = static_cast<int>(v.black * (1 - s) + v.white * s + 0.5);
  return Clamp(m, v.black + 1, v.white - 1);
}

bool ComputeLevelsHistogram(LevelsHistogram* h) {
  memset(h, 0, sizeof *h);
  if (!SampleStoreMade()) return false;
  const int spp = storeSamples;
  uint64_t total = 0;
  for (int y = 0; y < storeRows; ++y) {
    const uint8_t* row = SampleRow(y);
    // Rows not held in memory are fetched; a row that cannot be fetched is left out of the counts.
    if (!row) {
      row = FetchSampleRow(static_cast<int16_t>(y), 0, storeRowLength);
      if (!row) continue;
    }
    for (int x = 0; x < storePixels; ++x) {
      if (!Inside(x, y)) continue;
      const uint8_t* p = row + static_cast<size_t>(x) * spp;
      if (spp == 1) {
        ++h->counts[p[0]];
      } else if (spp == 3) {
        for (int k = 0; k < 3; ++k) ++h->counts[p[k]];
      } else {
        // CMYK samples are inverted so that ink reads as dark, like the gray and RGB levels.
        for (int k = 0; k < 4; ++k) ++h->counts[255 - p[k]];
      }
      total += static_cast<uint64_t>(spp);
    }
  }
  // The scale: the largest count below a 48th of the total, over 48; when
  // that is below 2, a quarter of the 48th.
  uint64_t q = total / 48;
  // Example: a total of 48000 gives q = 1000. If the largest count below that is 960, the scale is
  // 20, and a count of 2000 is drawn as a capped 100-pixel bar.
  uint32_t largest = 0;
  for (uint32_t c : h->counts)
    if (c < q && c > largest) largest = c;
  uint32_t scale = largest / 48;
  if (scale < 2) scale = static_cast<uint32_t>(q / 4);
  h->scale = scale > 0 ? scale : 1;
  return true;
}

int HistogramBar(const LevelsHistogram& h, int column, int width) {
  if (width <= 0) return 0;
  // Rounds column * 256 / width. For width 128, column 64 gives (16384 + 64) / 128 = 128.
  int level = (column * 256 + width / 2) / width;
  if (level > 255) level = 255;
  uint32_t bar = h.counts[level] / h.scale;
  return bar > 100 ? 100 : static_cast<int>(bar);
}

int MarkerX(int level, int width) { return (level * width + 128) / 256; }
int LevelAtX(int x, int width) { return width > 0 ? (x * 256 + width / 2) / width : 0; }

int PickMarker(const LevelsValues& v, int level) {
  int m = LevelsMidpoint(v);
  // The boundaries are halfway between neighbouring markers. For 0, 1.0 and 255 the midpoint is
  // 128: levels up to 64 pick black, up to 191 pick gamma, and the rest pick white.
  if (level <= (v.black + m) / 2) return kMarkerBlack;
  if (level <= (m + v.white) / 2) return kMarkerGamma;
  return kMarkerWhite;
}

bool DragMarker(LevelsValues* v, int marker, int level) {
  LevelsValues before = *v;
  if (marker == kMarkerBlack) {
    // The two-level gap kept here matches the one BuildLevelsTable and CheckLevelsBox enforce.
    v->black = Clamp(level, 0, v->white - 2);
  } else if (marker == kMarkerWhite) {
    v->white = Clamp(level, v->black + 2, 255);
  } else {
    // This inverts LevelsMidpoint: g = 10^(-2(t - 0.5)) makes s equal t. A drop exactly halfway
    // between the points gives gamma 1.
    double t = static_cast<double>(level - v->black) / (v->white - v->black);
    double g = std::pow(10.0, -2 * (t - 0.5));
    v->gamma = g < 0.10 ? 0.10 : g > 9.99 ? 9.99 : g;
  }
  return v->black != before.black || v->white != before.white || v->gamma != before.gamma;
}

void FormatGamma(double gamma, char separator, char* text, int size) {
  // The tiny bias keeps a value like 1.15, stored as slightly less, showing 15 hundredths instead
  // of 14.
  int hundredths = static_cast<int>(gamma * 100 + 1e-6);
  snprintf(text, static_cast<size_t>(size), "%d%c%02d", hundredths / 100, separator, hundredths % 100);
}

bool ParseGamma(const char* text, char separator, double* gamma) {
  char clean[64];
  int n = 0;
  bool digits = false;
  // Stopping at 62 characters leaves room for the terminator in the 64-byte buffer.
  for (const char* p = text; *p && n < 62; ++p) {
    char c = *p == separator ? '.' : *p;
    // Blanks stay: "1 5" is 1, not 15.
    if ((c >= '0' && c <= '9') || c == '.' || c == ' ') {
      clean[n++] = c;
      digits = digits || (c >= '0' && c <= '9');
    }
  }
  clean[n] = 0;
  if (!digits) return false;
  *gamma = atof(clean);
  return true;
}

bool ParseLevelsBox(int box, const char* text, char separator, double* value) {
  if (box == kBoxGamma) return ParseGamma(text, separator, value);
  // A point is a whole number, blanks around it allowed.
  while (*text == ' ' || *text == '\t') ++text;
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  double n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  while (*p == ' ' || *p == '\t') ++p;
  // Anything after the trailing blanks, such as a decimal point, rejects the text.
  if (*p) return false;
  *value = *text == '-' ? -n : n;
  return true;
}

Status LeaveLevelsBox(LevelsValues* v, int box, const char* text, char separator) {
  double typed;
  if (!ParseLevelsBox(box, text, separator, &typed)) {
    // No number: the box gets its value back, with the message of its range.
    return Failed(box == kBoxGamma ? kStrGammaRange : box == kBoxBlack ? kStrBlackPointRange : kStrWhitePointRange);
  }
  return CheckLevelsBox(v, box, typed);
}

Status CheckLevelsBox(LevelsValues* v, int box, double typed) {
  int16_t message = 0;
  if (box == kBoxGamma) {
    // The box shows hundredths: a typed value is taken as shown.
    if (typed < 0.10) typed = 0.10, message = kStrGammaRange;
    else if (typed > 9.99) typed = 9.99, message = kStrGammaRange;
    v->gamma = typed;
  } else {
    int lo = box == kBoxBlack ? 0 : 2, hi = box == kBoxBlack ? 253 : 255;
    // A fractional point value is truncated toward zero after clamping.
    int value = typed < lo ? lo : typed > hi ? hi : static_cast<int>(typed);
    if (typed < lo || typed > hi) message = box == kBoxBlack ? kStrBlackPointRange : kStrWhitePointRange;
    (box == kBoxBlack ? v->black : v->white) = value;
    // The gap repair sets no message. Example: typing black 200 against white 150 leaves black at
    // 148, since 200 is not below 129.
    if (v->white - v->black < 2) {
      if (v->black < 129) v->white = v->black + 2;
      else v->black = v->white - 2;
    }
  }
  return message ? Failed(message) : Done();
}

// ---------------------------------------------------------------------------

int DisplayKind(int kind) {
  int preview = SeparationPreviewShown();
  if (preview == kSepPreviewBits) return kPixelsBits;
  if (preview == kSepPreviewFalseColor) return kPixelsRGB;
  // A pending change turns CMYK into three bytes per pixel in DisplayRow, so the window must draw
  // it as RGB.
  if (gDocument->Test(Flag::levelsPending) && kind == kPixelsCMYK) return kPixelsRGB;
  return kind;
}

const uint8_t* DisplayRow(int y, const uint8_t* samples, int kind, uint8_t* out) {
  const int preview = SeparationPreviewShown();
  const bool levels = gDocument->Test(Flag::levelsPending);
  // The stored row is returned untouched during the black-and-white preview, and when neither a
  // preview nor a pending change maps it.
  if (!samples || preview == kSepPreviewBits || (preview == kSepPreviewNone && !levels)) return samples;
  const int spp = kind == kPixelsCMYK ? 4 : kind == kPixelsRGB ? 3 : 1;
  // Gray stays one byte per pixel only when no separation preview is shown. False colors always
  // need three bytes.
  const int outSpp = kind == kPixelsGray && preview == kSepPreviewNone ? 1 : 3;
  for (int x = 0; x < storePixels; ++x) {
    const uint8_t* p = samples + static_cast<size_t>(x) * spp;
    uint8_t* o = out + static_cast<size_t>(x) * outSpp;
    uint32_t rgb;
    if (preview == kSepPreviewFalseColor) {
      // False colors are shown without the levels table.
      rgb = FalseColorOfPixel(p, spp);
    } else if (spp == 1) {
      o[0] = Inside(x, y) ? levelsTable[p[0]] : p[0];
      // A gray pixel is written in place, and the three-byte store below is skipped.
      continue;
    } else {
      rgb = spp == 3 ? (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2] : DisplayColor(p);
      if (Inside(x, y))
        rgb = (uint32_t{levelsTable[(rgb >> 16) & 255]} << 16) | (uint32_t{levelsTable[(rgb >> 8) & 255]} << 8) |
              levelsTable[rgb & 255];
    }
    o[0] = static_cast<uint8_t>(rgb >> 16);
    o[1] = static_cast<uint8_t>(rgb >> 8);
    o[2] = static_cast<uint8_t>(rgb);
  }
  return out;
}

void DiscardLevelsUndo() {
  if (gLevelsUndo.samples != kNoMem) MemFree(gLevelsUndo.samples);
  gLevelsUndo.samples = kNoMem;
  gLevelsUndo.rows = 0;
}

bool ApplyLevelsToSamples(const uint8_t table[256]) {
  if (!SampleStoreInMemory()) return false;
  // Only one change is kept. An empty area returns true after this discard, leaving nothing for
  // SwapLevelsSamples.
  DiscardLevelsUndo();
  const int spp = storeSamples;
  const size_t L = static_cast<size_t>(storeRowLength);
  // The rows that hold pixels of the area.
  int top = 0, bottom = storeRows - 1;
  if (AreaSelected()) {
    top = storeRows;
    bottom = -1;
    for (int y = 0; y < storeRows; ++y)
      for (int x = 0; x < storePixels; ++x)
        if (Inside(x, y)) {
          if (y < top) top = y;
          bottom = y;
          break;
        }
    if (bottom < top) return true;  // an empty area: nothing to change
  }
  gLevelsUndo.samples = MemAlloc(L * static_cast<size_t>(bottom - top + 1));
  if (gLevelsUndo.samples == kNoMem) return false;
  gLevelsUndo.top = top;
  gLevelsUndo.rows = bottom - top + 1;
  uint8_t* keep = static_cast<uint8_t*>(MemLock(gLevelsUndo.samples));
  for (int y = top; y <= bottom; ++y) {
    uint8_t* row = SampleRow(y);
    // The whole row is copied, pixels outside the area included, so a swap restores it byte for
    // byte.
    memcpy(keep + L * static_cast<size_t>(y - top), row, L);
    for (int x = 0; x < storePixels; ++x) {
      if (!Inside(x, y)) continue;
      uint8_t* p = row + static_cast<size_t>(x) * spp;
      if (spp < 4) {
        for (int k = 0; k < spp; ++k) p[k] = table[p[k]];
      } else {
        uint32_t rgb = DisplayColor(p);
        // CMYK pixels go through their screen RGB, the table, and back to CMYK.
        RgbToCmyk(table[(rgb >> 16) & 255], table[(rgb >> 8) & 255], table[rgb & 255], p);
      }
    }
  }
  MemUnlock(gLevelsUndo.samples);
  return true;
}

bool SwapLevelsSamples() {
  if (gLevelsUndo.samples == kNoMem || !SampleStoreInMemory()) return false;
  const size_t L = static_cast<size_t>(storeRowLength);
  uint8_t* keep = static_cast<uint8_t*>(MemLock(gLevelsUndo.samples));
  for (int32_t i = 0; i < gLevelsUndo.rows; ++i) {
    uint8_t* row = SampleRow(gLevelsUndo.top + i);
    // A row that is not available ends the swap. Rows after it keep their current samples.
    if (!row) break;
    uint8_t* other = keep + L * static_cast<size_t>(i);
    // Swapping instead of copying makes a second call redo what the first undid.
    for (size_t b = 0; b < L; ++b) {
      uint8_t t = row[b];
      row[b] = other[b];
      other[b] = t;
    }
  }
  MemUnlock(gLevelsUndo.samples);
  return true;
}

void CommitPendingLevels() {
  if (!gDocument->Test(Flag::levelsPending)) return;
  if (gLevelsUndo.tableAside) {
    // If Undo has hidden the change, the previewed table is put back first. The commit then writes
    // the change rather than the identity.
    memcpy(levelsTable, gLevelsUndo.shownTable, sizeof gLevelsUndo.shownTable);
    gLevelsUndo.tableAside = false;
  }
  ApplyLevelsToSamples(levelsTable);
  IdentityTable(levelsTable);
  gDocument->Clear(Flag::levelsPending);
}

bool UndoLevels() {
  if (gDocument->Test(Flag::levelsPending)) {
    // Pending: the display shows the image with or without the table.
    if (gLevelsUndo.tableAside) {
      memcpy(levelsTable, gLevelsUndo.shownTable, sizeof gLevelsUndo.shownTable);
    } else {
      // The pending table is saved and the identity shown. The next call restores the saved table.
      memcpy(gLevelsUndo.shownTable, levelsTable, sizeof gLevelsUndo.shownTable);
      IdentityTable(levelsTable);
    }
    gLevelsUndo.tableAside = !gLevelsUndo.tableAside;
  } else if (!SwapLevelsSamples()) {
    return false;
  }
  gHost.refreshImageWindow();
  return true;
}

Status OpenLevels(LevelsDialog* d) {
  d->values = kLevelsIdentity;
  d->previewShown = false;
  if (!SampleStoreInMemory()) return Failed(kStrLevelsNoMemory);
  // `undoKind` is compared in both signs; either one commits the pending change before the dialog
  // starts fresh.
  if (gDocument->undoKind == kUndoLevels || gDocument->undoKind == -kUndoLevels) CommitPendingLevels();
  return Done();
}

void LevelsPreview(LevelsDialog* d) {
  if (!d->previewShown) {
    // The first preview writes any earlier pending change into the samples, so the new table maps
    // the already changed samples.
    CommitPendingLevels();
    gDocument->Set(Flag::levelsPending);
    d->previewShown = true;
  }
  // A freshly built table replaces anything Undo put aside.
  gLevelsUndo.tableAside = false;
  BuildLevelsTable(d->values, levelsTable);
  gDocument->undoKind = kUndoLevels;
  gHost.refreshImageWindow();
}

void LevelsOK(LevelsDialog* d) {
  if (LevelsAreIdentity(d->values)) {
    if (d->previewShown) LevelsCancel(d);
    return;
  }
  gLevelsUndo.tableAside = false;
  BuildLevelsTable(d->values, levelsTable);
  // The flag is clear while `recordUndo` runs and is set again afterwards, leaving the change
  // pending.
  gDocument->Clear(Flag::levelsPending);
  gHost.recordUndo(kUndoLevels);
  gDocument->Set(Flag::levelsPending);
  gHost.refreshImageWindow();
}

void LevelsCancel(LevelsDialog* d) {
  gDocument->Clear(Flag::levelsPending);
  // The undo kind is dropped only when this dialog's preview had set it to Levels.
  if (d->previewShown && (gDocument->undoKind == kUndoLevels || gDocument->undoKind == -kUndoLevels))
    gDocument->undoKind = kUndoNone;
  d->previewShown = false;
  gLevelsUndo.tableAside = false;
  IdentityTable(levelsTable);
  gHost.refreshImageWindow();
}

void LevelsReset(LevelsDialog* d) {
  d->values = kLevelsIdentity;
  // Without a shown preview, only the values are reset.
  if (d->previewShown) LevelsCancel(d);
}
