// tessary: the desktop program. One instance per user and display: a second
// start hands its file to the first (which comes forward) and exits with 0.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <unistd.h>

#include "core/host.h"
#include "core/records.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "platform/qt_backend.h"
#include "raster/pixel_writers.h"
#include "shell/acquire.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/startup.h"
#include "shell/tools.h"
#include "shell/view.h"

namespace {

// The local socket that stands for the single instance. One instance per
// user and display (or session, without a display): a start in another
// session, on another display or by another user starts its own. The socket
// lives in the user's runtime folder, which only the user can enter; without
// one, in the temporary folder under a name that carries the user id.
QString InstanceName() {
  QString where = qEnvironmentVariable("DISPLAY");
  if (where.isEmpty()) where = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (where.isEmpty()) where = qEnvironmentVariable("XDG_SESSION_ID");
  for (QChar& c : where)
    if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-')) c = QLatin1Char('_');
  QString name = QStringLiteral("tessary-%1-%2").arg(static_cast<qulonglong>(getuid())).arg(where);
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
    return QDir(runtime).filePath(name);
  return QDir(QDir::tempPath()).filePath(name);
}

// True when another instance answered: it was asked to come forward (and
// to open `file`, when one is given).
bool HandOverToRunning(const QString& file) {
  QLocalSocket socket;
  socket.connectToServer(InstanceName());
  if (!socket.waitForConnected(1000)) return false;
  // The name means what it means here: a relative name is made whole
  // against this start's folder, not the running instance's.
  QString whole = file.isEmpty() ? file : QFileInfo(file).absoluteFilePath();
  socket.write((QStringLiteral("raise\n") + whole + QLatin1Char('\n')).toUtf8());
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

// Files handed over by later starts, opened one after the other once
// nothing stands in the way: a modal dialog or message box of ours, or an
// open or conversion running, keeps them waiting (the dialog works on the
// document that is open).
class HandedFiles : public QObject {
 public:
  explicit HandedFiles(MainWindow* window) : window_(window) {
    retry_.setInterval(200);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { OpenWaiting(); });
  }
  void Add(const QString& file) {
    waiting_ << file;
    OpenWaiting();
  }

 private:
  void OpenWaiting() {
    if (QApplication::activeModalWidget() || gDocument->Test(Flag::modalDialogUp) || gDocument->Test(Flag::busy) ||
        MenusGreyed()) {
      retry_.start();
      return;
    }
    retry_.stop();
    while (!waiting_.isEmpty()) window_->OpenFile(waiting_.takeFirst());
  }

  MainWindow* window_;
  QStringList waiting_;
  QTimer retry_;
};

void BringForward(MainWindow* main) {
  if (main->isMinimized()) main->showNormal();
  main->raise();
  // A dialog that is up keeps the keyboard and stays in front of the window.
  QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main;
  front->raise();
  front->activateWindow();
  QApplication::alert(main);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("tessary"));
  QStringList args = app.arguments();
  // The command line names one file (the first argument).
  QString file = args.size() > 1 ? args.at(1) : QString();

  if (HandOverToRunning(file)) return 0;
  QLocalServer server;
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server.listen(InstanceName())) {
    // A socket left by an instance that ended without closing it.
    QLocalServer::removeServer(InstanceName());
    server.listen(InstanceName());
  }

  StartProgram();
  InstallDesktop();
  ScanPlugins();  // File > Acquire is built from the plug-ins found

  MainWindow window;
  SetQtMessageParent(&window);
  window.PlaceFromPreferences();
  HandedFiles handed(&window);
  QObject::connect(&server, &QLocalServer::newConnection, &window, [&server, &window, &handed] {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::readyRead, &window, [socket, &window, &handed] {
        if (!socket->canReadLine()) return;
        QStringList lines = QString::fromUtf8(socket->readAll()).split(QLatin1Char('\n'));
        BringForward(&window);
        if (lines.size() > 1 && !lines.at(1).isEmpty()) handed.Add(lines.at(1));
      });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });

  // Logging out or shutting down asks to save what is unsaved; Cancel asks
  // the session to go on.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager& manager) {
    if (!manager.allowsInteraction()) return;
    bool may = window.MayEndSession();
    manager.release();
    if (!may) manager.cancel();
  });
  CreateToolbox();
  if (gPrefs->flags0 & PrefFlag::infoPaletteOpen) ShowInfoPalette();
  PickDefaultTool();
  gDocument->Set(Flag::appActive);
  if (file.isEmpty()) {
    ShowAbout(true);
  } else {
    // Opened once the window is up, as a dropped file is.
    QMetaObject::invokeMethod(&window, [&window, file] { window.OpenFile(file); }, Qt::QueuedConnection);
  }
  int result = app.exec();
  SetQtMessageParent(nullptr);
  return result;
}
