#include "gui/dialogs/dialog_common.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

#include "platform/platform.h"

namespace {

// Records the window's position each time it is closed or hidden by the
// program (a hide by the window system, such as minimising, is not a close).
constexpr char kRecorderName[] = "positionRecorder";
class PositionRecorder : public QObject {
 public:
  PositionRecorder(QWidget* window, int index) : QObject(window), index_(index) {
    setObjectName(QLatin1String(kRecorderName));
    window->installEventFilter(this);
  }
  int index_;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Hide && !e->spontaneous()) {
      auto* w = static_cast<QWidget*>(watched);
      RecordDialogPosition(index_, w->x(), w->y());
    }
    return false;
  }
};

}  // namespace

std::vector<ScreenGeometry> DesktopScreens(QWidget* home) {
  QScreen* screen = home && home->screen() ? home->screen() : QGuiApplication::primaryScreen();
  std::vector<ScreenGeometry> screens;
  auto add = [&screens](QScreen* s) {
    QRect r = s->availableGeometry();
    screens.push_back({r.left(), r.top(), r.width(), r.height()});
  };
  if (screen) add(screen);
  for (QScreen* s : QGuiApplication::screens())
    if (s != screen) add(s);
  if (screens.empty()) screens.push_back({0, 0, 1024, 768});
  return screens;
}

QString TableText(int stringId) { return QString::fromUtf8(LoadString(stringId)); }

QPushButton* NamedButton(int text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(TableText(text), parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

DialogPlace PlaceDialog(QWidget* window, int index) {
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  std::vector<ScreenGeometry> screens =
      DesktopScreens(window->parentWidget() ? window->parentWidget()->window() : window);
  QSize size = window->frameGeometry().size();
  DialogPlace place = PlaceDialog(index, size.width(), size.height(), screens.data(), static_cast<int>(screens.size()));
  window->move(place.left, place.top);
  if (index < 0) return place;
  // One recorder per window, also when it is placed again.
  if (QObject* recorder = window->findChild<QObject*>(QLatin1String(kRecorderName), Qt::FindDirectChildrenOnly))
    static_cast<PositionRecorder*>(recorder)->index_ = index;
  else
    new PositionRecorder(window, index);
  return place;
}

PlacedDialog::PlacedDialog(QWidget* parent, const char* helpTopic, int placeIndex)
    : QDialog(parent), placeIndex_(placeIndex) {
  setObjectName(QString::fromUtf8(helpTopic));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void PlacedDialog::showEvent(QShowEvent* e) {
  // Placed before the window appears on the screen, once: a dialog shown
  // again keeps the place the user gave it.
  if (!placed_) {
    placed_ = true;
    PlaceDialog(this, placeIndex_);
  }
  QDialog::showEvent(e);
}
