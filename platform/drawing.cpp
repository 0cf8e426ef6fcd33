// The recording drawing context of the headless backend.
#include <cstdio>

#include "platform/platform.h"

namespace {
// Formats up to six values, each passed as long so every %ld matches; unused ones default to 0 and
// are ignored, and text beyond 159 characters is cut by the buffer.
std::string Fmt(const char* fmt, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  char buf[160];
  snprintf(buf, sizeof buf, fmt, a, b, c, d, e, f);
  return buf;
}
}  // namespace

// The color prints as six hex digits, so SetPen(0xFF0000, 2) records "pen ff0000 2".
void RecordingDrawContext::SetPen(uint32_t rgb, int width) { calls.push_back(Fmt("pen %06lx %ld", rgb, width)); }
void RecordingDrawContext::SetBrush(uint32_t rgb) { calls.push_back(Fmt("brush %06lx", rgb)); }
// The flag is recorded as 1 or 0.
void RecordingDrawContext::SetXorMode(bool on) { calls.push_back(Fmt("xor %ld", on)); }
void RecordingDrawContext::SetClip(const DrawRect* r) {
  // A null rectangle records "clip none"; otherwise its left, top, right and bottom edges.
  calls.push_back(r ? Fmt("clip %ld %ld %ld %ld", r->left, r->top, r->right, r->bottom) : "clip none");
}
void RecordingDrawContext::SetOrigin(int32_t x, int32_t y) { calls.push_back(Fmt("origin %ld %ld", x, y)); }
void RecordingDrawContext::BeginPath() { calls.push_back("beginpath"); }
void RecordingDrawContext::EndPath() { calls.push_back("endpath"); }
void RecordingDrawContext::MoveTo(int32_t x, int32_t y) { calls.push_back(Fmt("moveto %ld %ld", x, y)); }
void RecordingDrawContext::LineTo(int32_t x, int32_t y) { calls.push_back(Fmt("lineto %ld %ld", x, y)); }
void RecordingDrawContext::BezierTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  calls.push_back(Fmt("bezierto %ld %ld %ld %ld %ld %ld", x1, y1, x2, y2, x3, y3));
}
void RecordingDrawContext::CloseFigure() { calls.push_back("close"); }
void RecordingDrawContext::FillPath() { calls.push_back("fill"); }
void RecordingDrawContext::StrokePath() { calls.push_back("stroke"); }
void RecordingDrawContext::FillAndStrokePath() { calls.push_back("fillstroke"); }
// Only the placement and size are recorded, never the bits themselves.
void RecordingDrawContext::BlitBits(int32_t x, int32_t y, const uint8_t*, int32_t rowBytes, int32_t width,
                                    int32_t height) {
  calls.push_back(Fmt("blit %ld %ld %ld %ld %ld", x, y, rowBytes, width, height));
}
void RecordingDrawContext::DrawPixels(const PixelSource& source, int32_t zoomX, int32_t zoomY, int32_t x, int32_t y,
                                      const DrawRect& area) {
  // Nine values exceed one Fmt call's six, so two results are joined, giving for example "pixels 0
  // 65536 65536 10 20 0 0 100 50".
  calls.push_back(Fmt("pixels %ld %ld %ld %ld %ld", source.kind, zoomX, zoomY, x, y) +
                  Fmt(" %ld %ld %ld %ld", area.left, area.top, area.right, area.bottom));
}
