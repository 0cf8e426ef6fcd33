// What the offscreen window tests share: the one application object of the
// test program, made on first use.
#pragma once

#include <QApplication>

inline QApplication* TestApplication() {
  static int argc = 1;
  static char name[] = "tests_gui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}
