// Help: our own pages (HTML in the program's resources, one file per topic
// in gui/help/) shown in a help window; F1 in a dialog opens the dialog's
// page (the page named by the dialog's object name), elsewhere the contents.
// The About box.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "core/records.h"
#include "gui/app.h"
#include "gui/icons.h"
#include "platform/string_ids.h"

namespace {

QPointer<QTextBrowser>& HelpWindow() {
  static QPointer<QTextBrowser> window;
  return window;
}

QString PageOf(const QString& topic) {
  QString page = QStringLiteral(":/help/%1.html").arg(topic);
  return QFile::exists(page) ? page : QStringLiteral(":/help/index.html");
}

// F1 anywhere in the program: the page of the dialog it was pressed in.
class HelpKey : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    // Only once per key press: the event travels from the focus widget up.
    if (w != QApplication::focusWidget() && w->window() != w) return false;
    QWidget* top = w->window();
    QString topic = QStringLiteral("index");
    if (qobject_cast<QDialog*>(top) && !top->objectName().isEmpty()) topic = top->objectName();
    OpenHelp(topic);
    return true;
  }
};

// How long the start-up splash stays when nothing is pressed.
constexpr int kSplashMs = 5000;

// Closes the splash at the first press of a key or a mouse button. A key
// pressed while the splash has the keyboard goes on to the main window, so
// that Ctrl+O still opens; a click elsewhere reaches what it clicked.
class SplashEnder : public QObject {
 public:
  explicit SplashEnder(QDialog* splash) : QObject(splash), splash_(splash) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    bool key = e->type() == QEvent::KeyPress;
    if (!key && e->type() != QEvent::MouseButtonPress && e->type() != QEvent::NonClientAreaMouseButtonPress)
      return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || done_) return false;
    // Ctrl, Shift and Alt alone wait for the key they go with.
    if (key) {
      int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_AltGr)
        return false;
    }
    done_ = true;
    bool onSplash = w->window() == splash_;
    splash_->close();
    if (!key || !onSplash || !Main()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count());
    Main()->activateWindow();
    QApplication::sendEvent(Main()->focusWidget() ? Main()->focusWidget() : Main(), &copy);
    return true;
  }

 private:
  QDialog* splash_;
  bool done_ = false;
};

}  // namespace

void OpenHelp(const QString& topic) {
  QPointer<QTextBrowser>& window = HelpWindow();
  if (!window) {
    window = new QTextBrowser;
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setOpenExternalLinks(false);
    window->setWindowTitle(QString::fromUtf8(LoadString(kStrHelpTitle)));
    window->resize(560, 620);
  }
  window->setSource(QUrl(QStringLiteral("qrc") + PageOf(topic)));
  window->show();
  window->raise();
  window->activateWindow();
}

void CloseHelp() {
  if (HelpWindow()) HelpWindow()->close();
}

void InstallHelpKey() {
  static HelpKey* filter = nullptr;
  if (filter) return;
  filter = new HelpKey;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

void ShowAbout(bool splash) {
  auto* box = new QDialog(Main());
  box->setObjectName(QStringLiteral("about"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QString::fromUtf8(LoadString(kStrAboutTitle)));
  auto* layout = new QVBoxLayout(box);
  auto* icon = new QLabel(box);
  icon->setPixmap(ProgramIcon().pixmap(64, 64));
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  QString text = QStringLiteral("<h2>%1</h2><p>%2</p>")
                     .arg(QString::fromUtf8(LoadString(kStrAppTitle)).toHtmlEscaped(),
                          QString::fromUtf8(LoadString(kStrAboutText)).toHtmlEscaped());
  if (gDocument->userName[0])
    text += QStringLiteral("<p>%1<br>%2</p>")
                .arg(QString::fromUtf8(gDocument->userName).toHtmlEscaped(),
                     QString::fromUtf8(gDocument->userOrganization).toHtmlEscaped());
  auto* label = new QLabel(text, box);
  label->setAlignment(Qt::AlignHCenter);
  layout->addWidget(label);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
  layout->addWidget(buttons);
  if (splash) {
    // The splash shows itself without stopping the start, and goes by
    // itself after a few seconds or at the first click or key anywhere in
    // the program, which then does what it does without the splash.
    box->setModal(false);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* ender = new SplashEnder(box);
    qApp->installEventFilter(ender);
    QTimer::singleShot(kSplashMs, box, &QWidget::close);
    box->show();
  } else {
    box->exec();
  }
}
