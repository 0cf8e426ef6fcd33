// The two palettes: the toolbox (the fourteen tools in two columns and the
// paint swatch) and the Info palette (the figures of the selection, the
// artwork and the pixel image).
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "art/render.h"
#include "core/records.h"
#include "gui/app.h"
#include "gui/dialogs/dialog_common.h"
#include "gui/dialogs/pref_dialogs.h"
#include "gui/icons.h"
#include "gui/image_window.h"
#include "platform/string_ids.h"
#include "shell/info.h"
#include "shell/commands.h"
#include "shell/prefs.h"
#include "shell/tools.h"
#include "shell/view.h"

namespace {

// Places a palette by its placement index, and keeps its corner there. A
// palette without a stored place goes to its side of the main window's
// client area (the toolbox left, the Info palette right) rather than to the
// screen's centre, where the two would cover each other and the image.
enum class Side { left, right };
void Place(QWidget* w, int index, Side side) {
  DialogPlace p = PlaceDialog(w, index);
  if (!p.centered || !Main()) return;
  QWidget* area = Main()->centralWidget() ? Main()->centralWidget() : Main();
  QPoint corner = area->mapToGlobal(QPoint(0, 0));
  const int margin = 8;
  int left = side == Side::left ? corner.x() + margin : corner.x() + area->width() - w->width() - margin;
  w->move(std::max(0, left), std::max(0, corner.y() + margin));
}

// The toolbox: 27 x 22 pixel cells, the paint swatch below them.
class Toolbox : public QWidget {
 public:
  explicit Toolbox(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("toolbox"));
    setWindowTitle(QStringLiteral("Toolbox"));
    setFixedSize(2 * kToolCellWidth - 1, kToolSwatchTop + 36);
    setMouseTracking(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 236, 236));
    for (int t = 0; t < kToolCount; ++t) {
      QRect cell((t % 2) * kToolCellWidth, (t / 2) * kToolCellHeight, kToolCellWidth - 1, kToolCellHeight - 1);
      bool current = t == gDocument->currentTool;
      bool effective = t == EffectiveTool(gDocument->currentTool, false) && !current;
      p.fillRect(cell, current ? QColor(40, 40, 40) : effective ? QColor(200, 214, 236) : QColor(250, 250, 250));
      p.setPen(QColor(180, 180, 180));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
      QPixmap icon = ToolPixmap(t, 16, current ? Qt::white : Qt::black);
      p.drawPixmap(cell.left() + (cell.width() - 16) / 2, cell.top() + (cell.height() - 16) / 2, icon);
      // A tool that cannot be chosen now is dimmed by a gray wash.
      if (!ToolCanBeChosen(t)) p.fillRect(cell, QColor(236, 236, 236, 170));
    }
    // The paint swatch: the current paint color inside a frame.
    QRect swatch(4, kToolSwatchTop + 4, width() - 8, 36 - 8);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
    const uint32_t paint = gDocument->paintColor;
    const uint8_t cmyk[4] = {static_cast<uint8_t>(paint), static_cast<uint8_t>(paint >> 8),
                             static_cast<uint8_t>(paint >> 16), static_cast<uint8_t>(paint >> 24)};
    p.fillRect(swatch.adjusted(4, 4, -4, -4), QColor::fromRgb(DisplayColor(cmyk)));
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    ChooseTool(ToolPositionAt(e->position().toPoint().x(), e->position().toPoint().y()));
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    int p = ToolPositionAt(e->position().toPoint().x(), e->position().toPoint().y());
    if (p != kToolSwatch && !ToolCanBeChosen(p)) return;
    ChooseTool(p);
    if (p == kToolPencil || p == kToolLine || p == kToolEraser) {
      RunDrawOptions(Main());
      return;
    }
    if (p == kToolMagicWand) {
      RunMagicWandOptions(Main());
      return;
    }
    if (p == kToolEyedropper) {
      // The swatch's color into the selected pixels.
      if (CommandEnabled(kCmdFill)) DispatchCommand(kCmdFill);
      return;
    }
    auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
    if (!image) return;
    if (p == kToolPan) {
      // One screen pixel per image pixel, whatever the resolution.
      SetDisplayScale(65536, true);
    } else if (p == kToolZoom) {
      bool out = gDocument->Test(Flag::altDown) || (e->modifiers() & Qt::AltModifier);
      image->ZoomAbout(out ? kZoomOutFactor : kZoomInFactor, image->ClientWidth() / 2, image->ClientHeight() / 2);
    }
  }

  void closeEvent(QCloseEvent* e) override {
    // The close box only hides it.
    gDocument->Clear(Flag::toolboxVisible);
    hide();
    e->ignore();
  }
};

// The Info palette: three groups of figures; the knob shows or hides all
// but the Selection group.
class InfoPalette : public QWidget {
 public:
  explicit InfoPalette(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("infoPalette"));
    setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto group = [&](const char* title, std::initializer_list<std::pair<const char*, QLabel**>> rows) {
      auto* box = new QGroupBox(QString::fromUtf8(title), this);
      auto* form = new QFormLayout(box);
      form->setContentsMargins(6, 4, 6, 4);
      form->setVerticalSpacing(1);
      for (const auto& [label, field] : rows) {
        *field = new QLabel(box);
        (*field)->setMinimumWidth(110);
        form->addRow(QString::fromUtf8(label), *field);
      }
      layout->addWidget(box);
      return box;
    };
    group("Selection", {{"Fill:", &fill_}, {"Stroke:", &stroke_}, {"Weight:", &weight_}, {"Paths:", &selPaths_},
                        {"Points:", &selPoints_}});
    knob_ = new QToolButton(this);
    knob_->setObjectName(QStringLiteral("infoKnob"));
    knob_->setArrowType(Qt::RightArrow);
    knob_->setAutoRaise(true);
    knob_->setFixedSize(16, 16);
    layout->addWidget(knob_, 0, Qt::AlignLeft);
    rest_ = new QWidget(this);
    auto* restLayout = new QVBoxLayout(rest_);
    restLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rest_);
    QVBoxLayout* keep = layout;
    layout = restLayout;
    group("Artwork", {{"Paths:", &paths_}, {"Points:", &points_}, {"Colors:", &colors_}});
    group("Template", {{"Mode:", &mode_}, {"Width:", &width_}, {"Height:", &height_}, {"Image Size:", &size_},
                       {"Resolution:", &resolution_}});
    layout = keep;
    // Collapsed or expanded as last set in this run (every run starts
    // collapsed).
    auto show = [this](bool expand) {
      rest_->setVisible(expand);
      knob_->setArrowType(expand ? Qt::DownArrow : Qt::RightArrow);
      adjustSize();
    };
    show(gDocument->Test(Flag::infoExpanded));
    QObject::connect(knob_, &QToolButton::clicked, this, [show] {
      gDocument->Put(Flag::infoExpanded, !gDocument->Test(Flag::infoExpanded));
      show(gDocument->Test(Flag::infoExpanded));
    });
    Refresh();
    adjustSize();
  }

  void Refresh() {
    InfoFigures f = ComputeInfoFigures();
    auto set = [](QLabel* l, const std::string& s) { l->setText(QString::fromUtf8(s.c_str())); };
    set(fill_, f.fill);
    set(stroke_, f.stroke);
    set(weight_, f.weight);
    set(selPaths_, f.selectedPaths);
    set(selPoints_, f.selectedPoints);
    set(paths_, f.paths);
    set(points_, f.points);
    set(colors_, f.colors);
    set(mode_, f.mode);
    set(width_, f.width);
    set(height_, f.height);
    set(size_, f.imageSize);
    set(resolution_, f.resolution);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->accept();
    gDocument->infoWindow = nullptr;
    deleteLater();
  }

 private:
  QLabel *fill_, *stroke_, *weight_, *selPaths_, *selPoints_, *paths_, *points_, *colors_, *mode_, *width_, *height_,
      *size_, *resolution_;
  QToolButton* knob_;
  QWidget* rest_;
};

}  // namespace

void CreateToolbox() {
  if (gDocument->toolboxWindow || !Main()) return;
  auto* box = new Toolbox(Main());
  gDocument->toolboxWindow = box;
  box->adjustSize();
  Place(box, 0, Side::left);
  if (gDocument->Test(Flag::toolboxVisible)) box->show();
}

void ShowToolbox(bool show) {
  auto* box = static_cast<QWidget*>(gDocument->toolboxWindow);
  if (!box) return;
  box->setVisible(show);
}

void RefreshToolbox() {
  if (auto* box = static_cast<QWidget*>(gDocument->toolboxWindow)) box->update();
  if (auto* image = static_cast<ImageWindow*>(gDocument->imageWindow)) image->UpdateStatus();
}

void ShowInfoPalette() {
  if (!gDocument->infoWindow && Main()) {
    auto* info = new InfoPalette(Main());
    gDocument->infoWindow = info;
    Place(info, 10, Side::right);
    info->show();
  }
  RefreshInfoPalette();
}

void CloseInfoPalette() {
  if (auto* info = static_cast<InfoPalette*>(gDocument->infoWindow)) info->close();
  gDocument->infoWindow = nullptr;
}

void RefreshInfoPalette() {
  if (auto* info = static_cast<InfoPalette*>(gDocument->infoWindow)) info->Refresh();
}
