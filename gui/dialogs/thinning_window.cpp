// The Skeletonizing window: the prompt, the three buttons (Thin More, Cancel,
// Done) and the step count. A button stores its response and resumes the
// paused conversion through the model; while that conversion runs the window
// takes no clicks: a click beeps and brings the main window forward.
#include "gui/dialogs/thinning_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/host.h"
#include "core/records.h"
#include "engine/thinning_model.h"
#include "gui/dialogs/dialog_common.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/document.h"
#include "shell/tools.h"

namespace {

constexpr int kPlaceSkeletonizing = 18;

QWidget* MainWidget() { return static_cast<QWidget*>(gDocument->mainWindow); }

void RaiseMain() {
  if (QWidget* main = MainWidget()) {
    main->raise();
    main->activateWindow();
  }
}

// A press of one of the buttons (or Escape, or the window's close box, as
// Cancel). Runs the resumed conversion; when it ends or pauses again the
// window may already be gone, so nothing here belongs to it.
void Press(int16_t response) {
  if (ThinningWindowBusy()) {
    Beep();
    RaiseMain();
    return;
  }
  Status result = ThinningWindowPress(response);
  ShowStatus(result);
  PickDefaultTool();
  UpdateWindowTitle();
  RefreshImageWindow();
  gHost.conversionStateChanged();
}

QString StepsText(int16_t steps) { return TableText(kStrThinningSteps) + QStringLiteral(" %1").arg(steps); }

class SkeletonizingWindow : public PlacedDialog {
 public:
  explicit SkeletonizingWindow(QWidget* parent) : PlacedDialog(parent, "skeletonizing", kPlaceSkeletonizing) {
    setModal(false);
    setWindowTitle(TableText(kStrSkeletonizing));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(TableText(kStrEditSkeleton), this));
    auto* row = new QHBoxLayout;
    struct Def {
      const char* name;
      const char* text;
      int16_t response;
    };
    const Def defs[3] = {{"thinMore", kThinMoreButton, kThinMore},
                         {"cancel", kThinningCancelButton, kThinningCancel},
                         {"done", kThinningDoneButton, kThinningDone}};
    for (const Def& d : defs) {
      auto* button = new QPushButton(QString::fromUtf8(d.text), this);
      button->setObjectName(QString::fromUtf8(d.name));
      button->setAutoDefault(false);
      if (d.response == kThinningDone) button->setDefault(true);
      QObject::connect(button, &QPushButton::clicked, [response = d.response] { Press(response); });
      row->addWidget(button);
      button->installEventFilter(this);
    }
    layout->addLayout(row);
    steps_ = new QLabel(this);
    steps_->setObjectName(QStringLiteral("steps"));
    layout->addWidget(steps_);
    installEventFilter(this);
    ShowSteps();
  }

  void ShowSteps() { steps_->setText(StepsText(ThinningWindow().steps)); }

  // Escape and the close box answer Cancel; the window itself closes only
  // when the model says so.
  void reject() override { Press(kThinningCancel); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) && ThinningWindowBusy()) {
      Beep();
      RaiseMain();
      return true;
    }
    return PlacedDialog::eventFilter(watched, e);
  }

 private:
  QLabel* steps_ = nullptr;
};

SkeletonizingWindow* Window() { return static_cast<SkeletonizingWindow*>(gDocument->thinningWindow); }

}  // namespace

QDialog* ThinningDialog() { return Window(); }

void SyncThinningWindow() {
  const ThinningWindowModel& model = ThinningWindow();
  SkeletonizingWindow* window = Window();
  if (!model.open) {
    if (!window) return;
    gDocument->thinningWindow = nullptr;
    window->hide();  // records its place
    window->deleteLater();
    return;
  }
  if (!window) {
    window = new SkeletonizingWindow(MainWidget());
    gDocument->thinningWindow = window;
    window->show();
  }
  window->ShowSteps();
}
