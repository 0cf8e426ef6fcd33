// A data source manager for Scangate's tests, built as "TWAIN_32.so" beside
// a copy of Scangate: one source that answers the triplets as the test's
// scenario says (transfer mechanisms, the image's kind and size, its rows
// of 4-bit or one-bit samples), and a log of what Scangate asked for.
#include <cstdlib>
#include <cstring>

#include "plugins/twain/twain.h"
#include "tests/plugins/fake_twain_scenario.h"

extern "C" {
// The scenario is exported by name so the test can set it before Scangate runs and read its log
// afterwards.
__attribute__((visibility("default"))) FakeTwainScenario FakeTwain = {};
}

namespace {

// gRow is the next row to hand over in a memory transfer; every DAT_EVENT sets it back to 0.
int gRow = 0;
int gImages = 0;  // images made ready so far

// Appends c and always leaves room for the terminator. Once the log is full, further letters are
// dropped. Appending relies on the array being zero-filled.
void Log(char c) {
  size_t n = strlen(FakeTwain.log);
  if (n + 1 < sizeof FakeTwain.log) FakeTwain.log[n] = c;
}

// Only the first image reports 30001 pixels, and only with firstTooWide. RowBytes always uses the
// scenario width, so the rows sent follow width even then.
int Width() { return gImages == 1 && FakeTwain.firstTooWide ? 30001 : FakeTwain.width; }
// Rounds up to whole bytes: width 10 at 4 bits is (40 + 7) / 8 = 5 bytes.
int RowBytes() { return (FakeTwain.width * FakeTwain.bits + 7) / 8; }

// MSG_SET succeeds for every capability except ICAP_XFERMECH set to TWSX_MEMORY while nativeOnly
// is on. Any other message is answered as a get: a calloc'd one-value container is handed to the
// caller for pixel type and flavor, and is freed and cleared for any other capability.
TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
  if (msg == MSG_SET) {
    if (cap->Cap == ICAP_XFERMECH) {
      auto* v = static_cast<TW_ONEVALUE*>(cap->hContainer);
      if (FakeTwain.nativeOnly && v->Item == TWSX_MEMORY) return TWRC_FAILURE;
    }
    return TWRC_SUCCESS;
  }
  auto* v = static_cast<TW_ONEVALUE*>(calloc(1, sizeof(TW_ONEVALUE)));
  v->ItemType = TWTY_UINT16;
  cap->ConType = TWON_ONEVALUE;
  cap->hContainer = v;
  switch (cap->Cap) {
    case ICAP_PIXELTYPE: v->Item = FakeTwain.pixelType; return TWRC_SUCCESS;
    case ICAP_PIXELFLAVOR: v->Item = FakeTwain.flavor; return TWRC_SUCCESS;
    default: free(v); cap->hContainer = nullptr; return TWRC_FAILURE;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 dg,
                                                                      TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  FakeTwainScenario& s = FakeTwain;
  if (dg == DG_CONTROL && dat == DAT_PARENT) {
    Log(msg == MSG_OPENDSM ? 'M' : 'm');
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
    if (msg == MSG_OPENDS) {
      Log('S');
      // Opening the source resets the image count, so each session replays the same event
      // sequence.
      gImages = 0;
      static_cast<TW_IDENTITY*>(data)->Id = 2;
    }
    if (msg == MSG_CLOSEDS) Log('s');
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY) return Capability(msg, static_cast<TW_CAPABILITY*>(data));
  if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER) {
    auto* m = static_cast<TW_SETUPMEMXFER*>(data);
    m->MinBufSize = 64;
    m->MaxBufSize = 4096;
    m->Preferred = 256;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
    Log(msg == MSG_ENABLEDS ? 'E' : 'e');
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_EVENT) {
    auto* e = static_cast<TW_EVENT*>(data);
    ++gImages;
    gRow = 0;
    // Each event starts a new image and rewinds the row. With firstTooWide two transfers are
    // offered, otherwise one; the next event asks to close. With firstTooWide, events 1 and 2 log
    // R and event 3 logs C.
    e->TWMessage = gImages <= (s.firstTooWide ? 2 : 1) ? MSG_XFERREADY : MSG_CLOSEDSREQ;
    Log(e->TWMessage == MSG_XFERREADY ? 'R' : 'C');
    return TWRC_DSEVENT;
  }
  if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS) {
    Log('X');
    return TWRC_SUCCESS;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGEINFO) {
    auto* i = static_cast<TW_IMAGEINFO*>(data);
    memset(i, 0, sizeof *i);
    i->XResolution = i->YResolution = TW_FIX32{100, 0};
    i->ImageWidth = Width();
    i->ImageLength = s.height;
    i->SamplesPerPixel = 1;
    i->BitsPerSample[0] = s.bits;
    i->BitsPerPixel = s.bits;
    i->PixelType = static_cast<TW_INT16>(s.pixelType);
    return TWRC_SUCCESS;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER) {
    auto* x = static_cast<TW_IMAGEMEMXFER*>(data);
    // Fills as many whole rows as the host's buffer holds, capped at the rows left: a 256-byte
    // buffer with 5-byte rows takes 51 rows. Returns TWRC_XFERDONE once the last row has been
    // sent.
    int rows = static_cast<int>(x->Memory.Length) / RowBytes();
    if (rows > s.height - gRow) rows = s.height - gRow;
    auto* out = static_cast<uint8_t*>(x->Memory.TheMem);
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < RowBytes(); ++b) out[r * RowBytes() + b] = FakeTwainByte(gRow + r, b);
    x->BytesPerRow = static_cast<TW_UINT32>(RowBytes());
    x->Columns = static_cast<TW_UINT32>(s.width);
    x->Rows = static_cast<TW_UINT32>(rows);
    x->YOffset = static_cast<TW_UINT32>(gRow);
    gRow += rows;
    Log('B');
    return gRow >= s.height ? TWRC_XFERDONE : TWRC_SUCCESS;
  }
  return TWRC_FAILURE;
}
