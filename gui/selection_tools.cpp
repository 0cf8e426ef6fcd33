// The image window's pixel selection while the document has no art: the
// Marquee's rubber band, the Lasso's free-hand line, the Magic Wand's click,
// and the selection shown as a crawling dashed outline ("marching ants").
//
// Window positions become image pixels through the zoom and the scroll
// position (the viewport starts below the header band, so the band needs
// no correction here). The selection itself is made by the shell's
// commands, which take the Undo step and redraw the window.
//
// Design notes:
// - A plain Marquee or Lasso press does not drop the selection at once: the
//   release replaces it, so that the whole drag is one Undo step. The old
//   outline is hidden while such a drag runs, so the screen looks the same.
// - The outline is built for the visible part only, from the screen pixels
//   (each maps to the image pixel under it); the row and column just outside
//   the visible part are looked at too, so a selection reaching past the
//   window's edge shows no false edge there.
// - The crawl repaints only the 32 x 32 blocks that hold outline pixels, and
//   its timer runs only while there is an outline and the program is active.

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/records.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "gui/image_window.h"
#include "shell/pixel_selection.h"
#include "shell/tools.h"

namespace {

bool IsSelectionTool(int tool) { return tool == kToolMarquee || tool == kToolLasso || tool == kToolMagicWand; }

// The dash of the crawl along a diagonal: 4 pixels black, 4 white.
bool DashBlack(int x, int y, int phase) { return ((x + y + phase) & 7) < 4; }

constexpr int kAntsBlock = 32;

}  // namespace

QPoint ImageWindow::ImagePixel(QPointF at) const {
  int64_t x = static_cast<int64_t>(std::floor(at.x())) + ScrollX();
  int64_t y = static_cast<int64_t>(std::floor(at.y())) + ScrollY();
  int64_t zx = std::max<int64_t>(1, gImage->zoomX), zy = std::max<int64_t>(1, gImage->zoomY);
  auto down = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  return QPoint(static_cast<int>(down(x * 65536, zx)), static_cast<int>(down(y * 65536, zy)));
}

bool ImageWindow::SelectionPress(QMouseEvent* e) {
  int tool = ToolNow();
  if (!IsSelectionTool(tool) || gPathCount > 0 || !gWorkBits || gImage->width <= 0) return false;
  if (gDocument->Test(Flag::busy) || gDocument->Test(Flag::wandRunning)) return true;
  int16_t combine = static_cast<int16_t>(((e->modifiers() & Qt::ShiftModifier) ? 1 : 0) +
                                         ((e->modifiers() & Qt::ControlModifier) ? 2 : 0));
  if (tool == kToolMagicWand) {
    // The second press of a double click would drop what the first selected.
    if (e->type() == QEvent::MouseButtonDblClick) return true;
    QPoint p = ImagePixel(e->position());
    if (p.x() < 0 || p.y() < 0 || p.x() >= gImage->width || p.y() >= gImage->height) return true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    MagicWandSelect(p.x(), p.y(), combine);
    QGuiApplication::restoreOverrideCursor();
    return true;
  }
  selectTool_ = tool;
  selectCombine_ = combine;
  selectFrom_ = selectTo_ = e->position().toPoint();
  lasso_.assign(1, selectFrom_);
  tracking_ = true;
  UpdateStatus();
  viewport()->update();
  return true;
}

bool ImageWindow::SelectionMove(QMouseEvent* e) {
  if (selectTool_ < 0) return false;
  QPoint at = e->position().toPoint();
  if (selectTool_ == kToolLasso) {
    if (lasso_.empty() || lasso_.back() != at) lasso_.push_back(at);
  }
  selectTo_ = at;
  viewport()->update();
  return true;
}

bool ImageWindow::SelectionRelease(QMouseEvent* e) {
  if (selectTool_ < 0) return false;
  if (e->button() != Qt::LeftButton) return true;
  int tool = selectTool_;
  selectTool_ = -1;
  tracking_ = false;
  selectTo_ = e->position().toPoint();
  if (tool == kToolMarquee) {
    QPoint a = ImagePixel(selectFrom_), b = ImagePixel(selectTo_);
    MarqueeSelect(a.x(), a.y(), b.x(), b.y(), selectCombine_);
  } else {
    if (lasso_.back() != selectTo_) lasso_.push_back(selectTo_);
    // The polygon through the centres of the screen pixels, in image pixels.
    std::vector<SelectionPoint> polygon;
    polygon.reserve(lasso_.size());
    double zx = std::max(1, gImage->zoomX) / 65536.0, zy = std::max(1, gImage->zoomY) / 65536.0;
    for (QPoint p : lasso_) polygon.push_back({(p.x() + 0.5 + ScrollX()) / zx, (p.y() + 0.5 + ScrollY()) / zy});
    lasso_.clear();
    if (polygon.size() >= 3) {
      LassoSelect(polygon.data(), static_cast<int32_t>(polygon.size()), selectCombine_);
    } else if (selectCombine_ == 0) {
      // A click of the Lasso drops the selection, as the Marquee's does.
      QPoint p = ImagePixel(selectFrom_);
      MarqueeSelect(p.x(), p.y(), p.x(), p.y(), 0);
    }
  }
  lasso_.clear();
  UpdateStatus();
  viewport()->update();
  return true;
}

void ImageWindow::BuildSelectionOutline() {
  outline_.clear();
  outlineBlocks_ = QRegion();
  outlineBox_ = QRect();
  antsPhase_ = 0;
  bool shown = gDocument->imageWindow && gPathCount == 0 && gWorkBits && gImage->width > 0 &&
               gDocument->Test(Flag::pixelSelection) && gImage->zoomX > 0 && gImage->zoomY > 0;
  if (shown) {
    int64_t imageW = int64_t{gImage->width} * gImage->zoomX / 65536 - ScrollX();
    int64_t imageH = int64_t{gImage->height} * gImage->zoomY / 65536 - ScrollY();
    int w = static_cast<int>(std::clamp<int64_t>(imageW, 0, ClientWidth()));
    int h = static_cast<int>(std::clamp<int64_t>(imageH, 0, ClientHeight()));
    // The outline's working block: the image column and row under each
    // screen column and row (one more on each side; -1 where it lies
    // outside the image), and three rows of the screen mask. Without it the
    // selection stays but is not drawn, and the person is told once per
    // image.
    size_t stride = static_cast<size_t>(w) + 2;
    size_t rowsAt = stride * sizeof(int32_t);
    size_t maskAt = rowsAt + (static_cast<size_t>(h) + 2) * sizeof(int32_t);
    auto* block = static_cast<uint8_t*>(MemAllocPtr(maskAt + stride * 3));
    if (!block) {
      if (!gDocument->Test(Flag::outlineMemoryShort)) ShowWarning(kStrNotEnoughMemory);
      gDocument->Set(Flag::outlineMemoryShort);
      AnimateSelection();
      return;
    }
    int32_t* col = reinterpret_cast<int32_t*>(block);
    int32_t* row = reinterpret_cast<int32_t*>(block + rowsAt);
    uint8_t* mask = block + maskAt;
    for (int sx = -1; sx <= w; ++sx) {
      int64_t x = (int64_t{sx} + ScrollX()) * 65536 / gImage->zoomX;
      col[static_cast<size_t>(sx + 1)] = sx + ScrollX() < 0 || x >= gImage->width ? -1 : static_cast<int32_t>(x);
    }
    for (int sy = -1; sy <= h; ++sy) {
      int64_t y = (int64_t{sy} + ScrollY()) * 65536 / gImage->zoomY;
      row[static_cast<size_t>(sy + 1)] = sy + ScrollY() < 0 || y >= gImage->height ? -1 : static_cast<int32_t>(y);
    }
    // Three rows of the screen mask at a time: above, this, below.
    auto fill = [&](int sy, uint8_t* out) {
      int32_t y = row[static_cast<size_t>(sy + 1)];
      if (y < 0) {
        std::fill(out, out + stride, 0);
        return;
      }
      const uint8_t* bits = gWorkBits + static_cast<size_t>(y) * RowBytes();
      for (size_t i = 0; i < stride; ++i) {
        int32_t x = col[i];
        out[i] = x >= 0 && (bits[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0;
      }
    };
    if (w > 0 && h > 0) {
      fill(-1, mask);
      fill(0, mask + stride);
    }
    int left = w, top = h, right = -1, bottom = -1;
    for (int sy = 0; sy < h; ++sy) {
      uint8_t* above = mask + (static_cast<size_t>(sy) % 3) * stride;
      uint8_t* here = mask + (static_cast<size_t>(sy + 1) % 3) * stride;
      uint8_t* below = mask + (static_cast<size_t>(sy + 2) % 3) * stride;
      fill(sy + 1, below);
      for (int sx = 0; sx < w; ++sx) {
        size_t i = static_cast<size_t>(sx) + 1;
        if (!here[i]) continue;
        bool inner = above[i - 1] & above[i] & above[i + 1] & here[i - 1] & here[i + 1] & below[i - 1] & below[i] &
                     below[i + 1];
        if (inner) continue;
        outline_.push_back(QPoint(sx, sy));
        left = std::min(left, sx);
        right = std::max(right, sx);
        top = std::min(top, sy);
        bottom = std::max(bottom, sy);
      }
    }
    if (!outline_.empty()) {
      outlineBox_ = QRect(QPoint(left, top), QPoint(right, bottom));
      antsImage_ = QImage(outlineBox_.size(), QImage::Format_ARGB32_Premultiplied);
      // The blocks holding outline pixels, on a grid fixed to the window.
      int bw = (w + kAntsBlock - 1) / kAntsBlock;
      std::vector<uint8_t> used(static_cast<size_t>(bw) * static_cast<size_t>((h + kAntsBlock - 1) / kAntsBlock));
      for (QPoint p : outline_) used[static_cast<size_t>(p.y() / kAntsBlock) * bw + p.x() / kAntsBlock] = 1;
      for (size_t k = 0; k < used.size(); ++k) {
        if (!used[k]) continue;
        int bx = static_cast<int>(k % bw), by = static_cast<int>(k / bw);
        outlineBlocks_ += QRect(bx * kAntsBlock, by * kAntsBlock, kAntsBlock, kAntsBlock);
      }
    }
    MemFreePtr(block);
  }
  AnimateSelection();
}

void ImageWindow::AnimateSelection() {
  bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  if (outline_.empty() || !active || !isVisible()) {
    ants_.stop();
    return;
  }
  if (!ants_.isActive()) ants_.start();
  antsPhase_ = (antsPhase_ + 1) & 7;
  viewport()->update(outlineBlocks_);
}

void ImageWindow::PaintSelection(QPainter& p, const QRegion& region) {
  bool dragging = selectTool_ >= 0;
  // A plain drag replaces the selection: its old outline is not shown.
  if (!outline_.empty() && !(dragging && selectCombine_ == 0) && region.intersects(outlineBox_)) {
    antsImage_.fill(Qt::transparent);
    int x0 = outlineBox_.left(), y0 = outlineBox_.top();
    for (QPoint q : outline_) {
      auto* line = reinterpret_cast<QRgb*>(antsImage_.scanLine(q.y() - y0));
      line[q.x() - x0] = DashBlack(q.x(), q.y(), antsPhase_) ? 0xFF000000u : 0xFFFFFFFFu;
    }
    p.setClipRegion(region);
    p.drawImage(outlineBox_.topLeft(), antsImage_);
    p.setClipping(false);
  }
  if (!dragging) return;
  // The rubber band and the free-hand line: black dashes on white.
  QPen white(Qt::white, 1);
  QPen black(Qt::black, 1, Qt::DashLine);
  for (const QPen& pen : {white, black}) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (selectTool_ == kToolMarquee) {
      p.drawRect(QRect(selectFrom_, selectTo_).normalized());
    } else if (lasso_.size() > 1) {
      p.drawPolyline(lasso_.data(), static_cast<int>(lasso_.size()));
    }
  }
}
