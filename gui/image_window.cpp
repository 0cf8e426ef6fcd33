#include "gui/image_window.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

#include "art/pathstore.h"
#include "core/host.h"
#include "core/records.h"
#include "engine/junctions.h"
#include "engine/levels.h"
#include "engine/polygon.h"
#include "engine/selection.h"
#include "gui/app.h"
#include "gui/clipboard.h"
#include "gui/icons.h"
#include "platform/qt_backend.h"
#include "platform/string_ids.h"
#include "raster/sample_store.h"
#include "shell/document.h"
#include "shell/editing.h"
#include "shell/tools.h"
#include "shell/view.h"

namespace {

// One slice of the background redraw lasts at most this long; then the
// event loop runs (a click waiting is handled before the next slice).
constexpr qint64 kSliceMs = 12;
// One step of the selection outline's crawl.
constexpr int kAntsStepMs = 120;

QElapsedTimer& SliceClock() {
  static QElapsedTimer clock;
  return clock;
}

// Counts input events: a press or a key while a slice draws stops it.
class InputCounter : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Wheel: ++presses; break;
      default: break;
    }
    return false;
  }
};

InputCounter* Counter() {
  static InputCounter* counter = [] {
    auto* c = new InputCounter;
    c->setParent(qApp);
    qApp->installEventFilter(c);
    return c;
  }();
  return counter;
}

int gSliceStartPresses = 0;

bool InputWaiting() { return Counter()->presses != gSliceStartPresses || SliceClock().elapsed() > kSliceMs; }

std::vector<uint8_t>& RowBuffer() {
  static std::vector<uint8_t> buffer;
  return buffer;
}

const uint8_t* BitsRow(int32_t y, void* plane) { return static_cast<uint8_t*>(plane) + static_cast<size_t>(y) * RowBytes(); }

const uint8_t* SamplesRow(int32_t y, void*) {
  if (uint8_t* row = SampleRow(y)) return row;
  if (!gSampleFileRowReader) return nullptr;
  std::vector<uint8_t>& buffer = RowBuffer();
  buffer.resize(static_cast<size_t>(storeRowLength) + 8);
  return gSampleFileRowReader(static_cast<int16_t>(y), buffer.data()) ? buffer.data() : nullptr;
}

// The rows of the whole image of a one-bit image whose backup plane is on
// disk (the template store), read while a selection holds only its selected
// pixels in the working bitmap. Zoomed out, DrawPixels holds up to three
// image rows at once: each row read gets a buffer of its own from a ring of
// four.
struct BackupStoreRows {
  std::vector<uint8_t> ring[4];
  int next = 0;
};

const uint8_t* BackupStoreRow(int32_t y, void* context) {
  auto* rows = static_cast<BackupStoreRows*>(context);
  std::vector<uint8_t>& buffer = rows->ring[rows->next];
  rows->next = (rows->next + 1) % 4;
  buffer.resize(RowBytes());
  return ReadBackupRow(y, buffer.data()) ? buffer.data() : nullptr;
}

// The samples as the display shows them (a pending Levels change, the
// Color/Grayscale Setup's false colors); `context` holds their own kind.
const uint8_t* ShownSamplesRow(int32_t y, void* context) {
  static std::vector<uint8_t> shown;
  shown.resize(static_cast<size_t>(storePixels) * 3 + 8);
  return DisplayRow(y, SamplesRow(y, nullptr), *static_cast<int*>(context), shown.data());
}

bool ArtShown() { return gPathCount > 0; }
bool TemplateShown() { return !ArtShown() || gDocument->Test(Flag::showTemplate); }

}  // namespace

ImageWindow::ImageWindow(QWidget* parent) : QAbstractScrollArea(parent) {
  Counter();
  setViewportMargins(0, kHeaderBand, 0, kStatusLine);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  setObjectName(QStringLiteral("imageWindow"));

  band_ = new QWidget(this);
  band_->setAutoFillBackground(true);
  display_ = new QToolButton(band_);
  display_->setObjectName(QStringLiteral("displayMenu"));
  display_->setPopupMode(QToolButton::InstantPopup);
  display_->setAutoRaise(true);
  display_->setText(QString::fromUtf8(LoadString(kStrArtAndTemplate)));
  auto* menu = new QMenu(display_);
  // The three ways of showing the document: the pixel image alone, the art
  // alone, the art over the pixel image.
  const int items[3] = {kStrPixelImage, kStrConvertedArt, kStrArtAndTemplate};
  for (int k = 0; k < 3; ++k) {
    QAction* a = menu->addAction(QString::fromUtf8(LoadString(items[k])));
    a->setData(k);
    a->setCheckable(true);
  }
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
    int now = gHiddenPathCount ? 0 : gDocument->Test(Flag::showTemplate) ? 2 : 1;
    for (QAction* a : menu->actions()) {
      a->setChecked(a->data().toInt() == now);
      a->setEnabled(gPathCount > 0 || gHiddenPathCount > 0 || a->data().toInt() == 0);
    }
  });
  QObject::connect(menu, &QMenu::triggered, this, [this](QAction* a) {
    int k = a->data().toInt();
    if (k == 0 && gPathCount) {
      gHiddenPathCount = gPathCount;
      gPathCount = 0;
    } else if (k > 0 && gHiddenPathCount) {
      gPathCount = gHiddenPathCount;
      gHiddenPathCount = 0;
    }
    if (k > 0) gDocument->Put(Flag::showTemplate, k == 2);
    display_->setText(a->text());
    PickDefaultTool();
    RefreshAll();
  });
  display_->setMenu(menu);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("statusLine"));
  status_->setContentsMargins(4, 0, 0, 0);
  QFont small = status_->font();
  small.setPixelSize(10);
  status_->setFont(small);
  display_->setFont(small);
  status_->setFrameShape(QFrame::NoFrame);
  status_->setStyleSheet(QStringLiteral("QLabel { border-top: 1px solid #808080; background: white; }"));

  idle_.setInterval(0);
  QObject::connect(&idle_, &QTimer::timeout, this, [this] { Slice(); });
  ants_.setInterval(kAntsStepMs);
  QObject::connect(&ants_, &QTimer::timeout, this, [this] { AnimateSelection(); });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) {
    AnimateSelection();
  });
  PlaceBands();
  UpdateStatus();
  UpdateCursor();
}

ImageWindow::~ImageWindow() {
  ants_.stop();
  idle_.stop();
  CancelArtRedraw();
  gDocument->Clear(Flag::pathTools);
}

int32_t ImageWindow::ScrollX() const { return horizontalScrollBar()->value(); }
int32_t ImageWindow::ScrollY() const { return verticalScrollBar()->value(); }
int32_t ImageWindow::ClientWidth() const { return viewport()->width(); }
int32_t ImageWindow::ClientHeight() const { return viewport()->height(); }

ArtView ImageWindow::View() const {
  ArtView v;
  v.zoomX = gImage->zoomX;
  v.zoomY = gImage->zoomY;
  v.scrollX = ScrollX();
  v.scrollY = ScrollY();
  v.top = 0;  // the back buffer starts below the header band
  v.clientWidth = ClientWidth();
  v.clientHeight = ClientHeight();
  v.imageWidth = gImage->width;
  v.imageHeight = gImage->height;
  v.viewMode = gDocument->viewMode;
  v.resolutionY = gImage->resolutionY > 0 ? gImage->resolutionY : 72;
  v.inputWaiting = InputWaiting;
  return v;
}

void ImageWindow::PlaceBands() {
  band_->setGeometry(0, 0, width(), kHeaderBand);
  display_->setGeometry(2, 1, 140, kHeaderBand - 2);
  // The status line runs along the image area's bottom edge, above the
  // horizontal scroll bar and left of the vertical one, so that showing a
  // scroll bar never covers it.
  QRect area = viewport()->geometry();
  status_->setGeometry(area.left(), area.bottom() + 1, area.width(), kStatusLine);
}

void ImageWindow::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  PlaceBands();
  UpdateScrollBars();
  RefreshAll();
}

void ImageWindow::UpdateScrollBars() {
  int64_t w = static_cast<int64_t>(gImage->width) * gImage->zoomX / 65536;
  int64_t h = static_cast<int64_t>(gImage->height) * gImage->zoomY / 65536;
  horizontalScrollBar()->setRange(0, static_cast<int>(std::max<int64_t>(0, w - ClientWidth())));
  verticalScrollBar()->setRange(0, static_cast<int>(std::max<int64_t>(0, h - ClientHeight())));
  horizontalScrollBar()->setPageStep(std::max(1, ClientWidth()));
  verticalScrollBar()->setPageStep(std::max(1, ClientHeight()));
  horizontalScrollBar()->setSingleStep(16);
  verticalScrollBar()->setSingleStep(16);
}

void ImageWindow::SetScroll(int32_t x, int32_t y) {
  // Both at once: one rebuild rather than two shifts.
  dirty_ = true;
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
  RefreshAll();
}

void ImageWindow::RefreshAll() {
  int shown = gHiddenPathCount ? kStrPixelImage
              : gPathCount == 0 || gDocument->Test(Flag::showTemplate) ? kStrArtAndTemplate
                                                                        : kStrConvertedArt;
  display_->setText(QString::fromUtf8(LoadString(shown)));
  idle_.stop();
  CancelArtRedraw();
  dirty_ = true;
  viewport()->update();
}

void ImageWindow::FinishRedraw() {
  if (dirty_) Rebuild();
  while (idle_.isActive()) {
    SliceClock().start();
    gSliceStartPresses = Counter()->presses;
    ArtView v = View();
    v.inputWaiting = nullptr;
    QtDrawContext dc(&canvas_);
    DrawContext* kept = gDocument->drawDC;
    gDocument->drawDC = &dc;
    DrawRect r = *reinterpret_cast<const DrawRect*>(gDocument->redrawRect);
    RedrawArt(r, v);
    gDocument->drawDC = kept;
    idle_.stop();
  }
  viewport()->update();
}

void ImageWindow::DrawImageArea(const DrawRect& r) {
  QtDrawContext dc(&canvas_);
  // White everywhere, then the pixel image where it lies.
  dc.SetBrush(0xFFFFFF);
  dc.SetPen(0xFFFFFF, 1);
  DrawRect clip = r;
  dc.SetClip(&clip);
  dc.BeginPath();
  dc.MoveTo(r.left - 1, r.top - 1);
  dc.LineTo(r.right + 1, r.top - 1);
  dc.LineTo(r.right + 1, r.bottom + 1);
  dc.LineTo(r.left - 1, r.bottom + 1);
  dc.CloseFigure();
  dc.EndPath();
  dc.FillPath();
  if (!gDocument->imageWindow || !TemplateShown()) return;
  PixelSource source;
  source.width = gImage->width;
  source.height = gImage->height;
  bool samples = gImage->bitsPerSample > 1 && SampleStoreMade() && storePixels == gImage->width;
  int kind = gImage->samplesPerPixel == 3 ? kPixelsRGB : gImage->samplesPerPixel == 4 ? kPixelsCMYK : kPixelsGray;
  // The black-and-white preview of a gray or color image is in the working
  // bitmap, and so is the skeleton that the interactive pause of a thinning
  // shows for the touch-up tools to edit.
  const bool paused = gDocument->Test(Flag::interactiveThinning);
  BackupStoreRows storeRows;
  if (samples && (paused || DisplayKind(kind) == kPixelsBits)) samples = false;
  if (samples) {
    source.kind = DisplayKind(kind);
    source.row = ShownSamplesRow;
    source.context = &kind;
  } else {
    if (!gWorkBits) return;
    source.kind = kPixelsBits;
    source.row = BitsRow;
    // The whole image, with or without art: while a one-bit image has a
    // selection the working bitmap holds only its selected black pixels,
    // and the image is in the backup plane, in memory or on disk. A
    // conversion at work (its passes, the skeleton of the pause) is shown
    // in the working bitmap.
    const bool converting = gDocument->Test(Flag::busy) || paused;
    source.context = const_cast<uint8_t*>(converting ? gWorkBits : WholeImageBits());
    if (!converting && source.context == gWorkBits && gImage->bitsPerSample == 1 &&
        gDocument->Test(Flag::pixelSelection) && TemplateOnDisk()) {
      source.row = BackupStoreRow;
      source.context = &storeRows;
    }
  }
  dc.DrawPixels(source, gImage->zoomX, gImage->zoomY, -ScrollX(), -ScrollY(), r);
}

void ImageWindow::Rebuild() {
  QSize size = viewport()->size();
  if (canvas_.size() != size) canvas_ = QImage(size, QImage::Format_RGB32);
  if (canvas_.isNull()) return;
  dirty_ = false;
  DrawRect all = {0, 0, size.width(), size.height()};
  DrawImageArea(all);
  if (gDocument->imageWindow && ArtShown()) StartArt(all);
  BuildSelectionOutline();
}

void ImageWindow::StartArt(const DrawRect& r) {
  // The first slice now, the rest between events.
  SliceClock().start();
  gSliceStartPresses = Counter()->presses;
  QtDrawContext dc(&canvas_);
  DrawContext* kept = gDocument->drawDC;
  gDocument->drawDC = &dc;
  bool done = RedrawArt(r, View());
  gDocument->drawDC = kept;
  if (done) idle_.stop();
  else idle_.start();
}

void ImageWindow::Slice() {
  // A save puts a pending redraw aside (the flag is down while the art is
  // written, and the save's progress lets events through): it resumes
  // after the save rather than ending here half drawn.
  if (gDocument->Test(Flag::artOutputRunning)) return;
  if (!gDocument->Test(Flag::redrawPending) || gDocument->redrawNextPath < 0 || canvas_.isNull()) {
    idle_.stop();
    return;
  }
  SliceClock().start();
  gSliceStartPresses = Counter()->presses;
  QtDrawContext dc(&canvas_);
  DrawContext* kept = gDocument->drawDC;
  gDocument->drawDC = &dc;
  DrawRect r = *reinterpret_cast<const DrawRect*>(gDocument->redrawRect);
  bool done = RedrawArt(r, View());
  gDocument->drawDC = kept;
  if (done) idle_.stop();
  viewport()->update();
}

void ImageWindow::ResumeRedraw() {
  if (dirty_) viewport()->update();
  else if (gDocument->Test(Flag::redrawPending) && gDocument->redrawNextPath >= 0 && !idle_.isActive()) idle_.start();
}

void ImageWindow::paintEvent(QPaintEvent* e) {
  // While the art is written the window shows what it has: a redraw begun
  // now would be put aside with the save's own and never finish. The
  // command that saved draws it again afterwards (ResumeRedraw).
  bool saving = gDocument->Test(Flag::artOutputRunning);
  if (!saving && (dirty_ || canvas_.size() != viewport()->size())) Rebuild();
  else if (!saving) ResumeRedraw();  // a redraw that something stopped goes on
  QPainter p(viewport());
  // Only what was asked for: the crawl repaints small blocks many times a second.
  for (const QRect& r : e->region()) p.drawImage(r, canvas_, r);
  PaintSelection(p, e->region());
  PaintTouchUp(p);
}

void ImageWindow::scrollContentsBy(int dx, int dy) {
  if (dirty_ || canvas_.isNull() || gDocument->Test(Flag::redrawPending) || std::abs(dx) >= canvas_.width() ||
      std::abs(dy) >= canvas_.height()) {
    RefreshAll();
    return;
  }
  // Move what is drawn, then draw the strips that came into view.
  QImage moved(canvas_.size(), canvas_.format());
  moved.fill(Qt::white);
  {
    QPainter p(&moved);
    p.drawImage(dx, dy, canvas_);
  }
  canvas_ = moved;
  int w = canvas_.width(), h = canvas_.height();
  DrawRect strip = {0, 0, 0, 0};
  bool any = false;
  auto add = [&](DrawRect r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    DrawImageArea(r);
    strip = any ? DrawRect{std::min(strip.left, r.left), std::min(strip.top, r.top), std::max(strip.right, r.right),
                           std::max(strip.bottom, r.bottom)}
                : r;
    any = true;
  };
  if (dx > 0) add({0, 0, dx, h});
  if (dx < 0) add({w + dx, 0, w, h});
  if (dy > 0) add({0, 0, w, dy});
  if (dy < 0) add({0, h + dy, w, h});
  if (any && ArtShown()) {
    // Both strips of a diagonal move: the box around them is drawn again whole.
    if (dx && dy) DrawImageArea(strip);
    StartArt(strip);
  }
  BuildSelectionOutline();
  viewport()->update();
}

int ImageWindow::ToolNow() const { return EffectiveTool(gDocument->currentTool, tracking_); }

void ImageWindow::UpdateStatus() {
  status_->setText(QString::fromUtf8(StatusLineText(tracking_)));
  UpdateCursor();
}

void ImageWindow::UpdateCursor() {
  switch (ToolNow()) {
    case kToolPan: viewport()->setCursor(tracking_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    case kToolZoom: viewport()->setCursor(ToolCursor(kToolZoom)); break;
    case kToolArrow:
    case kToolAdjustCurve:
    case kToolAdjustLine: viewport()->setCursor(Qt::ArrowCursor); break;
    case kToolEyedropper:
    case kToolPencil:
    case kToolEraser:
    case kToolAddAnchor:
    case kToolDeleteAnchor: viewport()->setCursor(ToolCursor(ToolNow())); break;
    default: viewport()->setCursor(Qt::CrossCursor); break;
  }
}

bool ImageWindow::ZoomAbout(double factor, int32_t cx, int32_t cy, bool keepUnderPoint) {
  ZoomStep z = ::ZoomAbout(factor, cx, cy, ScrollX(), ScrollY(), ClientWidth(), ClientHeight(), keepUnderPoint);
  if (!z.changed) {
    UpdateWindowTitle();
    return false;
  }
  gDocument->Clear(Flag::redrawPending);
  gImage->zoomX = gImage->zoomY = z.zoom;
  UpdateScrollBars();
  SetScroll(z.scrollX, z.scrollY);
  UpdateWindowTitle();
  return true;
}

void ImageWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !gDocument->imageWindow) return;
  gDocument->Clear(Flag::pathTools);  // a press starts afresh, whatever went before
  int tool = ToolNow();
  QPoint at = e->position().toPoint();  // viewport coordinates
  if (tool == kToolZoom) {
    bool out = gDocument->Test(Flag::altDown) || (e->modifiers() & Qt::AltModifier);
    ZoomAbout(out ? kZoomOutFactor : kZoomInFactor, at.x(), at.y());
    return;
  }
  if (SelectionPress(e)) return;
  if (TouchUpPress(e)) return;
  if (tool == kToolPan) {
    pressTool_ = tool;
    tracking_ = true;
    pressAt_ = e->globalPosition().toPoint();
    pressScrollX_ = ScrollX();
    pressScrollY_ = ScrollY();
    UpdateCursor();
    return;
  }
  if (gPathCount > 0 && ArtPress(e, tool)) {
    pressTool_ = tool;
    tracking_ = true;
  }
}

void ImageWindow::mouseMoveEvent(QMouseEvent* e) {
  if (SelectionMove(e)) return;
  if (TouchUpMove(e)) return;
  if (tracking_ && artDrag_ != ArtDrag::none) {
    ArtMove(e);
    return;
  }
  if (!tracking_ || pressTool_ != kToolPan) return;
  QPoint d = e->globalPosition().toPoint() - pressAt_;
  horizontalScrollBar()->setValue(pressScrollX_ - d.x());
  verticalScrollBar()->setValue(pressScrollY_ - d.y());
}

void ImageWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (SelectionRelease(e)) return;
  if (TouchUpRelease(e)) return;
  if (!tracking_) return;
  if (artDrag_ != ArtDrag::none) ArtRelease(e);
  tracking_ = false;
  pressTool_ = -1;
  UpdateStatus();
}

void ImageWindow::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void ImageWindow::wheelEvent(QWheelEvent* e) {
  // Ctrl and the wheel zoom about the pointer, one step of the Zoom tool
  // per notch; the wheel alone scrolls.
  bool ctrl = (e->modifiers() & Qt::ControlModifier) || gDocument->Test(Flag::ctrlDown);
  if (!ctrl || !gDocument->imageWindow) {
    QAbstractScrollArea::wheelEvent(e);
    return;
  }
  e->accept();
  wheel_ += e->angleDelta().y();
  QPoint at = e->position().toPoint();
  for (; wheel_ >= 120; wheel_ -= 120) ZoomAbout(kZoomInFactor, at.x(), at.y(), true);
  for (; wheel_ <= -120; wheel_ += 120) ZoomAbout(kZoomOutFactor, at.x(), at.y(), true);
}
// --- the conversion's own feedback -------------------------------------------

namespace {

ImageWindow* Image() { return static_cast<ImageWindow*>(gDocument->imageWindow); }

// Shows what was drawn at most every 40 ms: the conversion runs between
// rare event pumps, and a repaint per polygon would cost more than the
// polygon.
void ShowFeedback(ImageWindow* image, bool now) {
  static QElapsedTimer last;
  if (!now && last.isValid() && last.elapsed() < 40) return;
  last.start();
  image->viewport()->repaint();
}

int32_t ScreenX(int32_t x, const ArtView& v) { return static_cast<int32_t>(int64_t{x} * v.zoomX / 65536) - v.scrollX; }
int32_t ScreenY(int32_t y, const ArtView& v) { return static_cast<int32_t>(int64_t{y} * v.zoomY / 65536) - v.scrollY; }

void PolygonBuilt() {
  ImageWindow* image = Image();
  if (!image || image->Canvas().isNull() || gRun->polygon.vertexCount < 2) return;
  ArtView v = image->View();
  {
    // The drawing ends before the repaint, which may rebuild the canvas.
    QtDrawContext dc(const_cast<QImage*>(&image->Canvas()));
    dc.SetPen(0x0000FF, 1);
    VertexRecord first = GetVertex(0);
    dc.MoveTo(ScreenX(first.x, v), ScreenY(first.y, v));
    for (int32_t i = 1; i < gRun->polygon.vertexCount; ++i) {
      VertexRecord p = GetVertex(i);
      dc.LineTo(ScreenX(p.x, v), ScreenY(p.y, v));
    }
  }
  ShowFeedback(image, false);
}

void JunctionsCollected() {
  ImageWindow* image = Image();
  if (!image || image->Canvas().isNull() || !gRun->junctions.list) return;
  ArtView v = image->View();
  {
    QtDrawContext dc(const_cast<QImage*>(&image->Canvas()));
    dc.SetXorMode(true);
    dc.SetBrush(0xFFFFFF);
    for (int32_t i = 0; i < gRun->junctions.count; ++i) {
      int32_t x = ScreenX(gRun->junctions.list[i].x, v), y = ScreenY(gRun->junctions.list[i].y, v);
      dc.BeginPath();
      dc.MoveTo(x - 2, y - 2);
      dc.LineTo(x + 3, y - 2);
      dc.LineTo(x + 3, y + 3);
      dc.LineTo(x - 2, y + 3);
      dc.CloseFigure();
      dc.EndPath();
      dc.FillPath();
    }
  }
  ShowFeedback(image, true);
}

void ConversionStateChanged() {
  if (Main()) Main()->RefreshMenus();
  if (ImageWindow* image = Image()) image->UpdateStatus();
}

}  // namespace

void InstallConversionFeedback() {
  gHost.polygonBuilt = PolygonBuilt;
  gHost.junctionsCollected = JunctionsCollected;
  gHost.conversionStateChanged = ConversionStateChanged;
}
// --- the selection and path tools over the art ----------------------------------

namespace {

constexpr int kDragSlop = 3;  // a press that moves no more than this is a click

bool Dragged(const QPoint& a, const QPoint& b) {
  return std::abs(a.x() - b.x()) > kDragSlop || std::abs(a.y() - b.y()) > kDragSlop;
}

DrawRect UnionRect(const DrawRect& a, const DrawRect& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

DrawRect PathRectAt(int32_t path, const ArtView& v) {
  if (path < 0 || path >= gPathCount) return {0, 0, 0, 0};
  return PathScreenRect(&gPaths[path], v);
}

// The segments whose drawing changes when anchor `index` moves.
void SegmentsAtAnchor(const PathShape& s, int32_t index, std::vector<int32_t>* out) {
  int32_t last = s.AnchorCount() - 1;
  for (int32_t k : {index - 1, index}) {
    if (k >= 0 && k < last) out->push_back(k);
  }
  if (s.Closed() && (index == 0 || index == last)) {
    out->push_back(0);
    out->push_back(last - 1);
  }
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

}  // namespace

DrawRect ImageWindow::SelectionScreenRect() const {
  ArtView v = View();
  DrawRect r = {0, 0, 0, 0};
  for (int32_t i = 0; i < gPathCount; ++i)
    if (gPaths[i].pathFlags & PathFlag::selected) r = UnionRect(r, PathScreenRect(&gPaths[i], v));
  return r;
}

void ImageWindow::BeginSelectionChange() {
  marksErased_ = !dirty_ && !canvas_.isNull() && !gDocument->Test(Flag::redrawPending) &&
                 gDocument->viewMode != kViewPreviewSelection;
  if (!marksErased_) return;
  QtDrawContext dc(&canvas_);
  DrawContext* kept = gDocument->drawDC;
  gDocument->drawDC = &dc;
  DrawSelectionMarks({0, 0, canvas_.width(), canvas_.height()}, View());
  gDocument->drawDC = kept;
}

void ImageWindow::EndSelectionChange() {
  if (gDocument->viewMode == kViewPreviewSelection) {
    RefreshAll();  // selected paths are drawn filled there
  } else if (marksErased_) {
    QtDrawContext dc(&canvas_);
    DrawContext* kept = gDocument->drawDC;
    gDocument->drawDC = &dc;
    DrawSelectionMarks({0, 0, canvas_.width(), canvas_.height()}, View());
    gDocument->drawDC = kept;
  }
  marksErased_ = false;
  viewport()->update();
  if (Main()) Main()->RefreshMenus();
}

void ImageWindow::CommitArtEdit(const std::function<bool()>& commit, DrawRect area, int32_t path) {
  bool whole = dirty_ || canvas_.isNull() || gDocument->Test(Flag::redrawPending);
  if (!commit()) return;
  // The edit asked for a whole redraw; only the edited paths' old and new
  // places are drawn again.
  if (!whole && gPathCount > 0) {
    ArtView v = View();
    area = UnionRect(area, path >= 0 ? PathRectAt(path, v) : SelectionScreenRect());
    area = {std::max(0, area.left - 2), std::max(0, area.top - 2), std::min(canvas_.width(), area.right + 2),
            std::min(canvas_.height(), area.bottom + 2)};
    idle_.stop();
    CancelArtRedraw();
    dirty_ = false;
    if (area.right > area.left && area.bottom > area.top) {
      DrawImageArea(area);
      StartArt(area);
    }
  }
  viewport()->update();
  if (Main()) Main()->RefreshMenus();
}

void ImageWindow::DrawArtFeedback() {
  if (canvas_.isNull()) return;
  ArtView v = View();
  QtDrawContext dc(&canvas_);
  dc.SetXorMode(true);
  dc.SetPen(0xFFFFFF, 1);
  auto rect = [&] {
    int32_t l = std::min(artPress_.x(), artNow_.x()), r = std::max(artPress_.x(), artNow_.x());
    int32_t t = std::min(artPress_.y(), artNow_.y()), b = std::max(artPress_.y(), artNow_.y());
    dc.BeginPath();
    dc.MoveTo(l, t);
    dc.LineTo(r, t);
    dc.LineTo(r, b);
    dc.LineTo(l, b);
    dc.CloseFigure();
    dc.EndPath();
    dc.StrokePath();
  };
  switch (artDrag_) {
    case ArtDrag::marquee:
    case ArtDrag::deleteRect: rect(); break;
    case ArtDrag::lasso:
      for (size_t k = 2; k + 1 < artLasso_.size(); k += 2) {
        dc.MoveTo(artLasso_[k - 2], artLasso_[k - 1]);
        dc.LineTo(artLasso_[k], artLasso_[k + 1]);
      }
      break;
    case ArtDrag::moveSelection: {
      // The selected paths' outlines where the drag puts them (their boxes
      // for a large selection).
      ArtView moved = v;
      moved.scrollX -= artNow_.x() - artPress_.x();
      moved.scrollY -= artNow_.y() - artPress_.y();
      DrawContext* kept = gDocument->drawDC;
      gDocument->drawDC = &dc;
      DrawRect all = {0, 0, canvas_.width(), canvas_.height()};
      for (int32_t i = 0; i < gPathCount; ++i) {
        if (!(gPaths[i].pathFlags & PathFlag::selected)) continue;
        if (gDocument->selectedPathCount <= 300) {
          DrawPathOutline(&gPaths[i], moved, all, true);
        }
      }
      gDocument->drawDC = kept;
      if (gDocument->selectedPathCount > 300) {
        DrawRect r = SelectionScreenRect();
        QPoint keptPress = artPress_, keptNow = artNow_;
        artPress_ = QPoint(r.left, r.top) + (keptNow - keptPress);
        artNow_ = QPoint(r.right, r.bottom) + (keptNow - keptPress);
        rect();
        artPress_ = keptPress;
        artNow_ = keptNow;
      }
      break;
    }
    case ArtDrag::anchor:
    case ArtDrag::line:
    case ArtDrag::curve: {
      std::vector<int32_t> segments;
      if (artDrag_ == ArtDrag::anchor) SegmentsAtAnchor(artShape_, artIndex_, &segments);
      else if (artDrag_ == ArtDrag::line) {
        SegmentsAtAnchor(artShape_, artIndex_, &segments);
        SegmentsAtAnchor(artShape_, artIndex_ + 1, &segments);
      } else segments.push_back(artIndex_);
      std::sort(segments.begin(), segments.end());
      segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
      for (int32_t s : segments) {
        const ShapePoint& p = artShape_.anchors[s];
        const ShapePoint& n = artShape_.anchors[s + 1];
        const ShapeSegment& g = artShape_.segments[s];
        int32_t x0, y0, x1, y1;
        ArtToWindow(v, p.x, p.y, &x0, &y0);
        ArtToWindow(v, n.x, n.y, &x1, &y1);
        dc.BeginPath();
        dc.MoveTo(x0, y0);
        if (g.curve) {
          int32_t a, b, c, d;
          ArtToWindow(v, g.c1.x, g.c1.y, &a, &b);
          ArtToWindow(v, g.c2.x, g.c2.y, &c, &d);
          dc.BezierTo(a, b, c, d, x1, y1);
        } else {
          dc.LineTo(x1, y1);
        }
        dc.EndPath();
        dc.StrokePath();
      }
      break;
    }
    case ArtDrag::none: break;
  }
}

void ImageWindow::ClearArtFeedback() {
  if (feedbackShown_) DrawArtFeedback();
  feedbackShown_ = false;
}

void ImageWindow::ShowPathToolBits() {
  gDocument->Put(Flag::anchorMoving, artDrag_ == ArtDrag::anchor);
  gDocument->Put(Flag::curveAdjusting, artDrag_ == ArtDrag::curve);
  gDocument->Put(Flag::curveCircular, artDrag_ == ArtDrag::curve && gDocument->Test(Flag::shiftDown));
  gDocument->Put(Flag::lineAdjusting, artDrag_ == ArtDrag::line);
}

bool ImageWindow::ArtPress(QMouseEvent* e, int tool) {
  QPoint at = e->position().toPoint();
  gDocument->Put(Flag::shiftDown, (e->modifiers() & Qt::ShiftModifier) != 0);
  ArtView v = View();
  int32_t ax, ay;
  WindowToArt(v, at.x(), at.y(), &ax, &ay);
  artPress_ = artNow_ = at;
  feedbackShown_ = false;
  artDrag_ = ArtDrag::none;
  switch (tool) {
    case kToolArrow: {
      // A press on a selected path drags the selection as it is; elsewhere
      // it selects first (Shift adds or takes out), then drags what it hit
      // or, on empty space, a marquee.
      bool shift = gDocument->Test(Flag::shiftDown);
      pressOnSelection_ = !shift && HitPath(v, ax, ay, true, nullptr) >= 0;
      if (pressOnSelection_) {
        artDrag_ = ArtDrag::moveSelection;
        return true;
      }
      BeginSelectionChange();
      bool hit = ClickSelectPath(v, at.x(), at.y(), false);
      EndSelectionChange();
      artDrag_ = hit && gDocument->selectedPathCount > 0 && !shift ? ArtDrag::moveSelection : ArtDrag::marquee;
      return true;
    }
    case kToolLasso:
      artDrag_ = ArtDrag::lasso;
      artLasso_ = {at.x(), at.y()};
      return true;
    case kToolAdjustCurve:
    case kToolAdjustLine: {
      SegmentHit hit;
      if (FindAnchor(v, ax, ay, false, &artPath_, &artIndex_)) {
        artDrag_ = ArtDrag::anchor;
        artKind_ = kUndoMoveAnchorPoint;
      } else if (FindSegment(v, ax, ay, false, &artPath_, &hit)) {
        artDrag_ = tool == kToolAdjustLine ? ArtDrag::line : ArtDrag::curve;
        artKind_ = tool == kToolAdjustLine ? kUndoAdjustLine : kUndoAdjustCurve;
        artIndex_ = hit.segment;
      } else {
        return false;
      }
      if (!ReadPathShape(&gPaths[artPath_], &artPressed_)) {
        artDrag_ = ArtDrag::none;
        return false;
      }
      artShape_ = artPressed_;
      ShowPathToolBits();
      return true;
    }
    case kToolAddAnchor: {
      int32_t path = -1;
      SegmentHit hit;
      if (FindSegment(v, ax, ay, false, &path, &hit))
        CommitArtEdit([&] { return AddAnchorAtClick(v, at.x(), at.y()); }, PathRectAt(path, v), path);
      return false;
    }
    case kToolDeleteAnchor:
      artDrag_ = ArtDrag::deleteRect;
      return true;
    default: return false;
  }
}

void ImageWindow::ArtMove(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  gDocument->Put(Flag::shiftDown, (e->modifiers() & Qt::ShiftModifier) != 0);
  if (artDrag_ == ArtDrag::lasso) {
    // The new piece alone is drawn; the release erases the whole line.
    artLasso_.push_back(at.x());
    artLasso_.push_back(at.y());
    size_t n = artLasso_.size();
    QtDrawContext dc(&canvas_);
    dc.SetXorMode(true);
    dc.SetPen(0xFFFFFF, 1);
    dc.MoveTo(artLasso_[n - 4], artLasso_[n - 3]);
    dc.LineTo(artLasso_[n - 2], artLasso_[n - 1]);
    feedbackShown_ = true;
    viewport()->update();
    return;
  }
  ClearArtFeedback();
  // The selection dragged out of the window leaves it as art for other
  // programs; nothing moves here.
  if (artDrag_ == ArtDrag::moveSelection && !viewport()->rect().contains(at)) {
    artDrag_ = ArtDrag::none;
    tracking_ = false;
    pressTool_ = -1;
    DragArtOut(viewport());
    return;
  }
  artNow_ = at;
  if (!Dragged(artPress_, artNow_) && artDrag_ != ArtDrag::anchor) {
    viewport()->update();
    return;
  }
  ArtView v = View();
  int32_t ax, ay;
  WindowToArt(v, at.x(), at.y(), &ax, &ay);
  bool shift = gDocument->Test(Flag::shiftDown);
  ShowPathToolBits();
  switch (artDrag_) {
    case ArtDrag::anchor:
      artShape_ = artPressed_;
      ShapeMoveAnchor(&artShape_, artIndex_, ax, ay);
      break;
    case ArtDrag::line: ShapeAdjustLine(artPressed_, artIndex_, ax, ay, shift, &artShape_); break;
    case ArtDrag::curve:
      ShapeAdjustCurve(artPressed_, artIndex_, ax, ay, shift, 5000.0 * ArtPerScreen(v), &artShape_);
      break;
    default: break;
  }
  DrawArtFeedback();
  feedbackShown_ = true;
  viewport()->update();
}

void ImageWindow::ArtRelease(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  ClearArtFeedback();
  if (artDrag_ == ArtDrag::lasso) {
    for (size_t k = 2; k + 1 < artLasso_.size(); k += 2) {
      QtDrawContext dc(&canvas_);  // erased piece by piece, as it was drawn
      dc.SetXorMode(true);
      dc.SetPen(0xFFFFFF, 1);
      dc.MoveTo(artLasso_[k - 2], artLasso_[k - 1]);
      dc.LineTo(artLasso_[k], artLasso_[k + 1]);
    }
  }
  ArtDrag drag = artDrag_;
  artDrag_ = ArtDrag::none;
  // The drag ends: the commands are back for the edit's own undo snapshot
  // and everything after it.
  gDocument->Clear(Flag::pathTools);
  ArtView v = View();
  bool dragged = Dragged(artPress_, at);
  switch (drag) {
    case ArtDrag::marquee:
      if (dragged) {
        int32_t a[2], b[2];
        WindowToArt(v, std::min(artPress_.x(), at.x()), std::min(artPress_.y(), at.y()), &a[0], &a[1]);
        WindowToArt(v, std::max(artPress_.x(), at.x()), std::max(artPress_.y(), at.y()), &b[0], &b[1]);
        // The marquee's rectangle in image pixels.
        const int32_t rect[4] = {static_cast<int32_t>(a[0] / gArtScale), static_cast<int32_t>(a[1] / gArtScale),
                                 static_cast<int32_t>(b[0] / gArtScale) + 1, static_cast<int32_t>(b[1] / gArtScale) + 1};
        BeginSelectionChange();
        SelectPathsInRectangle(rect);
        EndSelectionChange();
      }
      break;
    case ArtDrag::lasso:
      BeginSelectionChange();
      SelectPathsInLasso(v, artLasso_.data(), static_cast<int32_t>(artLasso_.size() / 2));
      EndSelectionChange();
      artLasso_.clear();
      break;
    case ArtDrag::moveSelection:
      if (!dragged && pressOnSelection_) {
        // A click without a drag on a selected path selects it alone.
        BeginSelectionChange();
        ClickSelectPath(v, artPress_.x(), artPress_.y(), false);
        EndSelectionChange();
      } else if (dragged) {
        int32_t a[2], b[2];
        WindowToArt(v, artPress_.x(), artPress_.y(), &a[0], &a[1]);
        WindowToArt(v, at.x(), at.y(), &b[0], &b[1]);
        CommitArtEdit([&] { return MoveSelectedPathsBy(b[0] - a[0], b[1] - a[1]); }, SelectionScreenRect(), -1);
      }
      break;
    case ArtDrag::anchor:
    case ArtDrag::line:
    case ArtDrag::curve:
      if (dragged || drag == ArtDrag::anchor) {
        bool same = artShape_.anchors.size() == artPressed_.anchors.size() &&
                    std::equal(artShape_.anchors.begin(), artShape_.anchors.end(), artPressed_.anchors.begin(),
                               [](const ShapePoint& p, const ShapePoint& q) { return p.x == q.x && p.y == q.y; });
        if (drag != ArtDrag::anchor || !same)
          CommitArtEdit([&] { return CommitShapeEdit(artKind_, artPath_, artShape_); }, PathRectAt(artPath_, v),
                        artPath_);
      }
      break;
    case ArtDrag::deleteRect: {
      // Alt on the Add tool reaches this one: a click away from anchors adds.
      bool addElsewhere = gDocument->currentTool == kToolAddAnchor;
      if (dragged)
        CommitArtEdit([&] { return DeleteAnchorsInDrag(v, artPress_.x(), artPress_.y(), at.x(), at.y()); },
                      SelectionScreenRect(), -1);
      else {
        int32_t ax, ay, path = -1, anchor;
        SegmentHit hit;
        WindowToArt(v, at.x(), at.y(), &ax, &ay);
        if (!FindAnchor(v, ax, ay, true, &path, &anchor) && addElsewhere) FindSegment(v, ax, ay, false, &path, &hit);
        DrawRect before = path >= 0 ? PathRectAt(path, v) : DrawRect{0, 0, 0, 0};
        CommitArtEdit([&] { return DeleteAnchorAtClick(v, at.x(), at.y(), addElsewhere); }, before, path);
      }
      break;
    }
    case ArtDrag::none: break;
  }
  viewport()->update();
}
