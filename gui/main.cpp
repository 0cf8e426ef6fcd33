// tessary: the desktop program. One instance per user: a second start hands
// its file to the first (which comes forward) and exits with 0.
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiSubWindow>
#include <QScreen>

#include "core/host.h"
#include "core/records.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "platform/qt_backend.h"
#include "raster/pixel_writers.h"
#include "shell/document.h"
#include "shell/startup.h"
#include "shell/tools.h"
#include "shell/view.h"

namespace {

// The local socket that stands for the single instance: named after the
// program and the user.
QString InstanceName() {
  QByteArray user = qgetenv("USER");
  if (user.isEmpty()) user = qgetenv("LOGNAME");
  return QStringLiteral("tessary-") + QString::fromLocal8Bit(user);
}

// True when another instance answered: it was asked to come forward (and
// to open `file`, when one is given).
bool HandOverToRunning(const QString& file) {
  QLocalSocket socket;
  socket.connectToServer(InstanceName());
  if (!socket.waitForConnected(1000)) return false;
  socket.write((QStringLiteral("raise\n") + file + QLatin1Char('\n')).toUtf8());
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

void BringForward(MainWindow* main) {
  if (main->isMinimized()) main->showNormal();
  main->raise();
  main->activateWindow();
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
  if (!server.listen(InstanceName())) {
    // A socket left by an instance that ended without closing it.
    QLocalServer::removeServer(InstanceName());
    server.listen(InstanceName());
  }

  StartProgram();
  InstallDesktop();

  MainWindow window;
  SetQtMessageParent(&window);
  window.PlaceFromPreferences();
  QObject::connect(&server, &QLocalServer::newConnection, &window, [&server, &window] {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::readyRead, &window, [socket, &window] {
        if (!socket->canReadLine()) return;
        QStringList lines = QString::fromUtf8(socket->readAll()).split(QLatin1Char('\n'));
        BringForward(&window);
        if (lines.size() > 1 && !lines.at(1).isEmpty() && !gDocument->Test(Flag::busy)) window.OpenFile(lines.at(1));
      });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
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
