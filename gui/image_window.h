// The image window: the header band, the image area with its scroll bars,
// the status line naming the tool in effect, and the drawing of the pixel
// image and the art through the platform drawing context into a back
// buffer. The art is drawn by the background redraw in short slices between
// events, so scrolling and clicks never wait for it.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <vector>

#include "art/edit.h"
#include "art/render.h"

class QLabel;
class QPainter;
class QToolButton;

class ImageWindow : public QAbstractScrollArea {
 public:
  explicit ImageWindow(QWidget* parent);
  ~ImageWindow() override;

  // Draw everything again: the pixel image at once, the art in the
  // background.
  void RefreshAll();
  // The scroll bars after the display scale changed.
  void UpdateScrollBars();
  void SetScroll(int32_t x, int32_t y);
  int32_t ScrollX() const;
  int32_t ScrollY() const;
  // The image area's size in screen pixels.
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  // Zooms about a point of the image area by a factor (the zoom rules; with
  // `keepUnderPoint` the image point stays under it rather than coming to
  // the centre). Returns true when the scale changed.
  bool ZoomAbout(double factor, int32_t cx, int32_t cy, bool keepUnderPoint = false);
  // The status line's text, after a tool or key change.
  void UpdateStatus();
  // The view of the art in this window now.
  ArtView View() const;
  // True while the background redraw still has paths to draw.
  bool RedrawRunning() const { return idle_.isActive(); }
  // The back buffer (tests and screenshots).
  const QImage& Canvas() const { return canvas_; }
  // Finishes any background redraw now (tests, and before a save).
  void FinishRedraw();
  // The pixel selection's outline as shown: its screen pixels (within the
  // image area) and the dash phase of the crawl. Empty without a visible
  // selection.
  const std::vector<QPoint>& SelectionOutline() const { return outline_; }
  bool SelectionAnimating() const { return ants_.isActive(); }
  // One step of the crawl (the timer's work).
  void AnimateSelection();
  // Goes on with a background redraw that is pending but not running (one
  // that a command, a dialog or a save interrupted).
  void ResumeRedraw();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void Rebuild();
  void DrawImageArea(const DrawRect& r);
  void StartArt(const DrawRect& r);
  void Slice();
  void PlaceBands();
  void UpdateCursor();
  int ToolNow() const;

  // The Marquee, Lasso and Magic Wand while the document has no art, and the
  // selection's outline (gui/selection_tools.cpp). The mouse handlers return
  // true when the event was theirs.
  bool SelectionPress(QMouseEvent* e);
  bool SelectionMove(QMouseEvent* e);
  bool SelectionRelease(QMouseEvent* e);
  void BuildSelectionOutline();
  void PaintSelection(QPainter& p, const QRegion& region);
  QPoint ImagePixel(QPointF at) const;
  // The Pencil, the Line, the Eraser and the Eyedropper
  // (gui/touchup_tools.cpp): strokes painted into the image as the pointer
  // moves, the Line's rubber band, the Eyedropper's sample.
  bool TouchUpPress(QMouseEvent* e);
  bool TouchUpMove(QMouseEvent* e);
  bool TouchUpRelease(QMouseEvent* e);
  void PaintTouchUp(QPainter& p);
  // Draws image rows top..bottom (columns left..right) of the pixel image
  // again and shows them.
  void RedrawImagePixels(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int touchTool_ = -1;           // the touch-up tool being dragged, or -1
  QPoint touchFrom_, touchLast_;  // image pixels: the press, the last point
  // The mouse work of the selection and path tools over the art: a press
  // picks what the drag works on, the drag shows its feedback in
  // exclusive-or over the canvas, the release commits and redraws only the
  // paths it changed.
  enum class ArtDrag { none, marquee, lasso, moveSelection, anchor, line, curve, deleteRect };
  bool ArtPress(QMouseEvent* e, int tool);
  void ArtMove(QMouseEvent* e);
  void ArtRelease(QMouseEvent* e);
  void DrawArtFeedback();  // draws (or, drawn again, erases) the feedback
  // The document's path-tool bits for the adjust drag under way (none for
  // the other drags).
  void ShowPathToolBits();
  void ClearArtFeedback();
  // Selection changes: the anchor marks erased before and drawn after.
  void BeginSelectionChange();
  void EndSelectionChange();
  // Runs an edit of the art and redraws only `area` (with the edited paths'
  // new places) when nothing else waits to be drawn.
  // `path`: the edited path's index, or -1 for the selected paths.
  void CommitArtEdit(const std::function<bool()>& commit, DrawRect area, int32_t path);
  DrawRect SelectionScreenRect() const;
  ArtDrag artDrag_ = ArtDrag::none;
  bool feedbackShown_ = false;
  bool marksErased_ = false;
  bool pressOnSelection_ = false;  // the Arrow pressed on a selected path
  QPoint artPress_, artNow_;
  int32_t artPath_ = -1, artIndex_ = -1;
  int artKind_ = 0;  // the undo kind of a shape edit
  PathShape artPressed_, artShape_;
  std::vector<int32_t> artLasso_;  // the Lasso over the art: (x, y) pairs

  QWidget* band_ = nullptr;
  QToolButton* display_ = nullptr;
  QLabel* status_ = nullptr;
  QImage canvas_;
  bool dirty_ = true;
  QTimer idle_;
  bool tracking_ = false;
  QPoint pressAt_;
  int32_t pressScrollX_ = 0, pressScrollY_ = 0;
  int pressTool_ = -1;

  int selectTool_ = -1;  // the selection tool being dragged, or -1
  int16_t selectCombine_ = 0;
  QPoint selectFrom_, selectTo_;  // viewport positions of the Marquee
  std::vector<QPoint> lasso_;     // the Lasso's viewport positions
  std::vector<QPoint> outline_;
  QRegion outlineBlocks_;  // the 32 x 32 blocks holding outline pixels
  QImage antsImage_;       // the outline's dashes over its bounding box
  QRect outlineBox_;
  int antsPhase_ = 0;
  QTimer ants_;
  int wheel_ = 0;  // wheel turns not yet zoomed (1/8 degree)
};

// Fills the host's conversion feedback: the polygon edges drawn as they are
// found, the junction squares in exclusive-or, the menus greyed while the
// conversion runs.
void InstallConversionFeedback();
