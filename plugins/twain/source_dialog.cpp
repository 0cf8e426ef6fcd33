// The sources' Qt dialogs: the source's own dialog (scan mode, resolution,
// area in millimetres, a preview scan of the whole bed) and the source
// selection list. Shown only where a QApplication runs (the desktop
// program); elsewhere the manager reports that no interface can be shown.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

#include "plugins/twain/source_ui.h"

namespace {

// The buttons and reject() only record a state and never close the dialog. This keeps it on screen
// between scans until Hide deletes it, while Poll reads the state through TakeState.
class SourceDialog : public QDialog {
 public:
  SourceDialog(QWidget* parent, const ScanSettings& settings, const ScanLimits& limits, const bool modes[3])
      : QDialog(parent), settings_(settings), limits_(limits) {
    setObjectName(QStringLiteral("scannerSource"));
    setWindowTitle(QStringLiteral("Scanner"));
    auto* form = new QFormLayout;
    mode_ = new QComboBox;
    mode_->setObjectName(QStringLiteral("mode"));
    const char* names[3] = {"Line art", "Gray", "Color"};
    for (int m = 0; m < 3; ++m)
      if (modes[m]) mode_->addItem(QString::fromLatin1(names[m]), m);
    // findData gives -1 when the current mode isn't offered, and then the first item is chosen.
    mode_->setCurrentIndex(std::max(0, mode_->findData(settings.mode)));
    form->addRow(QStringLiteral("&Mode:"), mode_);
    dpi_ = new QSpinBox;
    dpi_->setObjectName(QStringLiteral("resolution"));
    dpi_->setRange(limits.minDpi, limits.maxDpi);
    dpi_->setValue(settings.dpi);
    dpi_->setSuffix(QStringLiteral(" dpi"));
    form->addRow(QStringLiteral("&Resolution:"), dpi_);
    // Each box runs from 0 to the bed's width or height in millimetres, with one decimal.
    auto area = [form](const char* label, const char* name, double value, double max) {
      auto* box = new QDoubleSpinBox;
      box->setObjectName(QString::fromLatin1(name));
      box->setRange(0, max);
      box->setDecimals(1);
      box->setSuffix(QStringLiteral(" mm"));
      box->setValue(value);
      form->addRow(QString::fromLatin1(label), box);
      return box;
    };
    left_ = area("&Left:", "left", settings.left, limits.width);
    top_ = area("&Top:", "top", settings.top, limits.height);
    right_ = area("R&ight:", "right", settings.right, limits.width);
    bottom_ = area("&Bottom:", "bottom", settings.bottom, limits.height);
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setFixedSize(200, 240);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::Box);
    auto* buttons = new QDialogButtonBox;
    auto* previewButton = buttons->addButton(QStringLiteral("&Preview"), QDialogButtonBox::ActionRole);
    previewButton->setObjectName(QStringLiteral("previewButton"));
    auto* scan = buttons->addButton(QStringLiteral("&Scan"), QDialogButtonBox::AcceptRole);
    scan->setObjectName(QStringLiteral("scan"));
    scan->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(previewButton, &QPushButton::clicked, this, [this] { Preview(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { state_ = kUiScan; });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { state_ = kUiClosed; });
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(preview_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(buttons);
  }

  // Line art forces depth 1, and leaving line art from depth 1 goes back to 8; other depths are
  // kept. Right and bottom stay at least 1 mm past left and top, so left 50 with right 30 gives
  // right 51.
  ScanSettings Chosen() const {
    ScanSettings s = settings_;
    s.mode = mode_->currentData().toInt();
    if (s.mode == kScanLineArt) s.depth = 1;
    else if (s.depth == 1) s.depth = 8;
    s.dpi = dpi_->value();
    s.left = left_->value();
    s.top = top_->value();
    s.right = std::max(right_->value(), s.left + 1);
    s.bottom = std::max(bottom_->value(), s.top + 1);
    return s;
  }

  // Takes the state and lets Scan be pressed again for the next image.
  int TakeState() {
    int s = state_;
    // Only kUiScan is consumed. kUiClosed stays, so every later Poll keeps reporting closed.
    if (s == kUiScan) state_ = kUiWaiting;
    return s;
  }

 protected:
  // Escape and the window's close button mark the dialog closed without hiding it.
  void reject() override { state_ = kUiClosed; }

 private:
  // A scan of the whole bed at a low resolution, shown beside the settings.
  void Preview() {
    ScanSettings s = Chosen();
    s.depth = s.mode == kScanLineArt ? 1 : 8;
    // 25 dpi is clamped into the device's range, so a minimum of 75 gives 75.
    s.dpi = std::max(limits_.minDpi, std::min(limits_.maxDpi, 25));
    s.left = s.top = 0;
    s.right = limits_.width;
    s.bottom = limits_.height;
    ScanFrame f{};
    if (!gScanDevices->start(s, &f)) return;
    // The buffer holds the whole frame, but the image uses only the rows actually read.
    std::vector<uint8_t> rows(static_cast<size_t>(f.rowBytes) * f.height);
    int32_t got = gScanDevices->readRows(rows.data(), f.height);
    // Cancelling after the one read ends the frame, so the next Start begins a new scan.
    gScanDevices->cancel();
    if (got <= 0) return;
    QImage image(f.width, got, QImage::Format_RGB32);
    for (int32_t y = 0; y < got; ++y) {
      const uint8_t* r = rows.data() + static_cast<size_t>(y) * f.rowBytes;
      for (int32_t x = 0; x < f.width; ++x) {
        int v[3];
        for (int c = 0; c < 3; ++c) {
          int channel = f.channels == 3 ? c : 0;
          // At depth 1 each byte holds 8 pixels, high bit first, and a set bit is black; x = 10
          // reads byte 1, bit 5. Otherwise each pixel's first byte per channel is used, and gray's
          // single channel is repeated into red, green and blue.
          v[c] = f.depth == 1 ? ((r[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255) : r[x * f.channels + channel];
        }
        image.setPixel(x, y, qRgb(v[0], v[1], v[2]));
      }
    }
    // The image is scaled to fit the 200 by 240 label with its aspect kept.
    preview_->setPixmap(QPixmap::fromImage(image.scaled(preview_->size(), Qt::KeepAspectRatio)));
  }

  ScanSettings settings_;
  ScanLimits limits_;
  int state_ = kUiWaiting;
  QComboBox* mode_;
  QSpinBox* dpi_;
  QDoubleSpinBox *left_, *top_, *right_, *bottom_;
  QLabel* preview_;
};

// QPointer becomes null once the dialog is deleted, which Poll checks and which makes Hide
// harmless when no dialog exists.
QPointer<SourceDialog> gDialog;

// Only a QApplication counts; a QCoreApplication or QGuiApplication alone gives false.
bool Available() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QWidget* ParentWidget(void* parent) { return static_cast<QWidget*>(parent); }

bool Show(void* parent, const ScanSettings& settings, const ScanLimits& limits, const bool modes[3]) {
  if (!Available()) return false;
  // Any earlier dialog is deleted first, so at most one exists.
  delete gDialog;
  gDialog = new SourceDialog(ParentWidget(parent), settings, limits, modes);
  // Modeless for the caller, but the application's window takes no input
  // while the dialog is up.
  gDialog->setWindowModality(Qt::ApplicationModal);
  gDialog->show();
  gDialog->raise();
  gDialog->activateWindow();
  return true;
}

int Poll(ScanSettings* settings) {
  // Events run in a nested loop for 30 ms, so the dialog stays responsive while the caller keeps
  // polling. gDialog is checked again afterwards in case the dialog was deleted while they ran.
  // Settings are written only on kUiScan.
  if (!gDialog) return kUiClosed;
  // Runs the dialog's events for a moment.
  QEventLoop loop;
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
  if (!gDialog) return kUiClosed;
  int state = gDialog->TakeState();
  if (state == kUiScan) *settings = gDialog->Chosen();
  return state;
}

void Hide() { delete gDialog; }

// The list is not editable. A negative current selects the first item. Cancelling, or having no
// QApplication, gives -1, and duplicate names resolve to the first match.
int Select(void* parent, const char* const* names, int count, int current) {
  if (!Available()) return -1;
  QStringList items;
  for (int i = 0; i < count; ++i) items << QString::fromUtf8(names[i]);
  bool ok = false;
  QString chosen = QInputDialog::getItem(ParentWidget(parent), QStringLiteral("Select Source"),
                                         QStringLiteral("Sources:"), items, current < 0 ? 0 : current, false, &ok);
  return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

}  // namespace

// Aggregate initialisation is positional, so this order must match the order of the fields of
// SourceUi.
const SourceUi kQtSourceUi = {Available, Show, Poll, Hide, Select};
