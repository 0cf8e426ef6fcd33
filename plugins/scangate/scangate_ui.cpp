/*
 * Shows a modal error box or information box over the given parent widget, or, when no
 * QApplication exists, prints "title: text" to standard error instead.
 */
#include "plugins/scangate/scangate_ui.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

// A QCoreApplication, or no application at all, gives false, because qobject_cast yields null for
// either.
bool Windowing() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void ShowScangateError(void* parent, const char* title, const char* text) {
  if (!Windowing()) {
    fprintf(stderr, "%s: %s\n", title, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title), QString::fromUtf8(text), QMessageBox::Ok,
                  static_cast<QWidget*>(parent));
  box.setObjectName(QStringLiteral("scangateError"));
  box.exec();
}

void ShowScangateAbout(void* parent, const char* title, const char* text) {
  if (!Windowing()) {
    fprintf(stderr, "%s: %s\n", title, text);
    return;
  }
  QMessageBox::information(static_cast<QWidget*>(parent), QString::fromUtf8(title), QString::fromUtf8(text));
}
